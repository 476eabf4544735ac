#pragma once
// Program text, store names and paths are single-byte (Latin-1) characters: every byte 0-255
// is one character of the wxString and back.
#include <wx/string.h>
#include <string>

inline wxString latin1(const char* data, size_t len) { return wxString(data, wxConvISO8859_1, len); }
inline wxString latin1(const std::string& s) { return latin1(s.data(), s.size()); }
inline wxString latin1(const char* s) { return s ? wxString(s, wxConvISO8859_1) : wxString(); }
