#pragma once
// Text between bytes and wxString, defined once for the window and the dialogs.
//
// - Program text, store names and paths are single-byte (Latin-1) characters: every byte 0-255
//   is one character of the wxString and back, so unchanged text saves byte for byte.
// - U() makes a wxString of a UTF-8 literal of the source (German texts with umlauts).
// - to_bytes() gives the Latin-1 bytes of a text, one byte per character, never re-encoded as a
//   whole: saving refuses text with a character beyond Latin-1 before it gets here
//   (text_fits_latin1); anywhere else such a character becomes '?'. Paths do not come here:
//   they leave the window in the file system's encoding (path_bytes in app/paths.h).
#include <wx/string.h>
#include <string>

#include "app/i18n.h"
#include "app/messages.h"
#include "app/strutil.h"

inline wxString latin1(const char* data, size_t len) { return wxString(data, wxConvISO8859_1, len); }
inline wxString latin1(const std::string& s) { return latin1(s.data(), s.size()); }
inline wxString latin1(const char* s) { return s ? wxString(s, wxConvISO8859_1) : wxString(); }

inline wxString U(const char* s) { return wxString::FromUTF8(s); }
inline wxString U(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// UT() is a German source text of the window in the language in use: the catalogue's
// translation when English is chosen, the text itself otherwise. UTN() chooses singular or
// plural by n ("1 Datei", "2 Dateien"). Both are extracted into the texts' template.
inline wxString UT(const char* german) { return wxString::FromUTF8(zov::tr(german)); }
inline wxString UTN(const char* singular, const char* plural, unsigned long n) {
    return wxString::FromUTF8(zov::trn(singular, plural, n));
}

inline std::string to_bytes(const wxString& s) {
    std::string out;
    out.reserve(s.length());
    for (wxString::const_iterator i = s.begin(); i != s.end(); ++i) {
        const wxUint32 c = (*i).GetValue();
        out += c <= 0xFF ? static_cast<char>(c) : '?';
    }
    return out;
}

// A problem of the core as the window's text: names from disks and stores (Latin-1 bytes) go in
// as the characters they are.
inline wxString message_text(const zov::Problem& p) {
    return U(zov::message(p, [](const std::string& n) { return zov::latin1_to_utf8(n); }));
}
