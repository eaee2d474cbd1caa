// fake_libc.cpp: test-owned replacements for C library functions.
#include "fake_libc.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace fake_libc {

int rename_error;
void (*before_open)(const char* path);
const char* watched_path;
int watched_opens;
int read_interruptions;

void reset() {
    rename_error = 0;
    before_open = nullptr;
    watched_path = nullptr;
    watched_opens = 0;
    read_interruptions = 0;
}

}  // namespace fake_libc

namespace {

template <typename fn>
fn library_function(const char* name) {
    return reinterpret_cast<fn>(dlsym(RTLD_NEXT, name));
}

// Only the thread that runs the game sees the seams; the libraries' own threads never do.
const pthread_t game_thread = pthread_self();

bool on_game_thread() {
    return pthread_equal(pthread_self(), game_thread) != 0;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
    if (fake_libc::rename_error != 0) {
        errno = fake_libc::rename_error;
        return -1;
    }
    static const auto library = library_function<int (*)(const char*, const char*)>("rename");
    return library(from, to);
}

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list rest;
        va_start(rest, flags);
        mode = static_cast<mode_t>(va_arg(rest, int));
        va_end(rest);
    }
    if (on_game_thread()) {
        if (fake_libc::watched_path != nullptr && std::strcmp(path, fake_libc::watched_path) == 0) {
            ++fake_libc::watched_opens;
        }
        if (fake_libc::before_open != nullptr) {
            fake_libc::before_open(path);
        }
    }
    static const auto library = library_function<int (*)(const char*, int, ...)>("open");
    return library(path, flags, mode);
}

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    if (on_game_thread() && fake_libc::read_interruptions > 0) {
        --fake_libc::read_interruptions;
        errno = EINTR;
        return -1;
    }
    static const auto library = library_function<ssize_t (*)(int, void*, size_t)>("read");
    return library(fd, buffer, size);
}
