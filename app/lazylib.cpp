/*
 * Wraps dlopen and dlsym so that a caller gets either a pointer or the end of the process, and has
 * no error to handle.
 */
#include "app/lazylib.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace zov {

namespace {

[[noreturn]] void broken(const char* soname, const char* what) {
    std::fprintf(stderr, "Die Bibliothek %s kann nicht geladen werden: %s\n", soname, what ? what : "");
    // _Exit does not promise to flush streams, so this comes first.
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

void* lazy_library(const char* soname) {
    void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!lib) broken(soname, dlerror());
    return lib;
}

void* lazy_symbol(void* library, const char* soname, const char* name) {
    void* f = dlsym(library, name);
    if (!f) broken(soname, name);
    return f;
}

}  // namespace zov
