#pragma once
// Text between bytes and wxString, defined once for the window and the dialogs.
//
// - Program text, store names and paths are single-byte (Latin-1) characters: every byte 0-255
//   is one character of the wxString and back, so unchanged text saves byte for byte.
// - U() makes a wxString of a UTF-8 literal of the source (German texts with umlauts).
// - to_bytes() gives the Latin-1 bytes of a text; a character outside Latin-1 (only possible
//   in a path typed by the user) makes the whole text UTF-8, so no path gets lost.
#include <wx/string.h>
#include <string>

inline wxString latin1(const char* data, size_t len) { return wxString(data, wxConvISO8859_1, len); }
inline wxString latin1(const std::string& s) { return latin1(s.data(), s.size()); }
inline wxString latin1(const char* s) { return s ? wxString(s, wxConvISO8859_1) : wxString(); }

inline wxString U(const char* s) { return wxString::FromUTF8(s); }

inline std::string to_bytes(const wxString& s) {
    wxCharBuffer b = s.mb_str(wxConvISO8859_1);
    if (b.data() && (b.length() == s.length() || s.empty())) return std::string(b.data(), b.length());
    wxScopedCharBuffer u = s.utf8_str();
    return std::string(u.data(), u.length());
}
