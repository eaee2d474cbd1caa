// fake_libc.cpp: test-owned replacements for C library functions.
#include "fake_libc.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>

namespace fake_libc {

int rename_error;

void reset() {
    rename_error = 0;
}

}  // namespace fake_libc

extern "C" int rename(const char* from, const char* to) noexcept {
    if (fake_libc::rename_error != 0) {
        errno = fake_libc::rename_error;
        return -1;
    }
    using rename_fn = int (*)(const char*, const char*);
    static const rename_fn library = reinterpret_cast<rename_fn>(dlsym(RTLD_NEXT, "rename"));
    return library(from, to);
}
