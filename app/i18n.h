#pragma once
// The language of the program's texts. The German texts in the code are the source texts; an
// English catalogue ("zovfloppy" domain, gettext) translates them. German stays the default:
// English is used only when it is chosen ("Sprache" = "en" in the window's settings, or an
// English LANGUAGE/LC_MESSAGES for zovdisk).
#include <string>

namespace zov {

// Binds the "zovfloppy" domain to the folder that holds its catalogues (UTF-8 output). Called
// once before the first translated text; further calls do nothing.
void init_translation();

// zovdisk: English when LANGUAGE (unless the locale is plain C/POSIX) or else LC_ALL /
// LC_MESSAGES / LANG names English; German otherwise.
void use_environment_language();

// The window: "en" for English, anything else for German.
void use_language(const std::string& code);

// "en" or "de": the language in use.
const std::string& language();

// The folder the catalogues are read from (`<dir>/<lang>/LC_MESSAGES/zovfloppy.mo`).
const std::string& catalogue_dir();

// The text in the language in use (the German source text when there is no translation).
const char* tr(const char* german);
// Singular or plural by n ("1 Datei", "2 Dateien").
const char* trn(const char* singular, const char* plural, unsigned long n);

}  // namespace zov
