#pragma once
#include <cstdio>
#include <cstdlib>

// Reports the failed property with its line, then aborts so the fuzzer keeps the input.
inline void check_at(bool ok, const char* file, int line) {
    if (!ok) {
        std::fprintf(stderr, "property failed at %s:%d\n", file, line);
        std::abort();
    }
}
#define check(ok) check_at((ok), __FILE__, __LINE__)
