#pragma once
// Libraries that are loaded when they are first used, not when the process starts: the
// history's libgit2 and the printout's cairo (with what they pull in, some thirty libraries)
// cost every process that links them milliseconds before main(), and most zovdisk commands use
// neither. The code that uses such a library calls it through a table of its functions, filled
// from the library on first use; in a program that links the library (the window) the table is
// filled from the copy that is loaded already.
namespace zov {

// The library `soname`, loaded once. A library or function that cannot be had means a broken
// installation: the reason goes to stderr and the process ends with exit status 1.
void* lazy_library(const char* soname);
void* lazy_symbol(void* library, const char* soname, const char* name);

}  // namespace zov

// In a source file, inside an unnamed namespace: the table `Type` of the functions that the
// X-macro `LIST` names, filled from the library `soname` on the first call of `accessor()`.
#define ZOV_LAZY_FUNCTIONS(Type, accessor, soname, LIST)   \
    struct Type {                                          \
        LIST(ZOV_LAZY_MEMBER)                              \
    };                                                     \
    const Type& accessor() {                               \
        static const Type table = [] {                     \
            const char* const lib_name = soname;           \
            void* const lib = zov::lazy_library(lib_name); \
            Type t;                                        \
            LIST(ZOV_LAZY_LOAD)                            \
            return t;                                      \
        }();                                               \
        return table;                                      \
    }
#define ZOV_LAZY_MEMBER(f) decltype(&::f) f;
#define ZOV_LAZY_LOAD(f) t.f = reinterpret_cast<decltype(&::f)>(zov::lazy_symbol(lib, lib_name, #f));
