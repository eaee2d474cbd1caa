// fake_libc.cpp: test-owned replacements for C library functions.
#include "fake_libc.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace fake_libc {

int rename_error;
int read_error;

void reset() {
    rename_error = 0;
    read_error = 0;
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

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    struct stat info;
    if (fake_libc::read_error != 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        errno = fake_libc::read_error;
        return -1;
    }
    using read_fn = ssize_t (*)(int, void*, size_t);
    static const read_fn library = reinterpret_cast<read_fn>(dlsym(RTLD_NEXT, "read"));
    return library(fd, buffer, count);
}
