// fake_libc.cpp: test-owned replacements for C library functions.
#include "fake_libc.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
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
int read_error;
int fchmod_error;
int fchown_error;
int fsetxattr_error;
bool record_steps;
std::vector<std::string> steps;
int end_after_steps;

void reset() {
    rename_error = 0;
    before_open = nullptr;
    watched_path = nullptr;
    watched_opens = 0;
    read_interruptions = 0;
    read_error = 0;
    fchmod_error = 0;
    fchown_error = 0;
    fsetxattr_error = 0;
    record_steps = false;
    steps.clear();
    end_after_steps = 0;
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

// Counts a step that has just been made, and ends the process there when the test asked.
void step(const char* name) {
    if (fake_libc::record_steps) {
        fake_libc::steps.push_back(name);
    }
    if (fake_libc::end_after_steps > 0 && --fake_libc::end_after_steps == 0) {
        _exit(fake_libc::exit_status);
    }
}

// Whether an error seam is armed; if so, errno is set to it.
bool fails(int error) {
    if (error != 0) {
        errno = error;
    }
    return error != 0;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto library = library_function<int (*)(const char*, const char*)>("rename");
    const int result = fails(fake_libc::rename_error) ? -1 : library(from, to);
    step("rename");
    return result;
}

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    if (on_game_thread() && fake_libc::read_interruptions > 0) {
        --fake_libc::read_interruptions;
        errno = EINTR;
        return -1;
    }
    struct stat info;
    if (fake_libc::read_error != 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        errno = fake_libc::read_error;
        return -1;
    }
    static const auto library = library_function<ssize_t (*)(int, void*, size_t)>("read");
    return library(fd, buffer, count);
}

extern "C" int fflush(FILE* stream) {
    static const auto library = library_function<int (*)(FILE*)>("fflush");
    const int result = library(stream);
    if (stream != nullptr && stream != stdout && stream != stderr) {
        step("fflush");
    }
    return result;
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    static const auto library =
        library_function<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const ssize_t result = library(fd, buffer, count, offset);
    step("pwrite");
    return result;
}

extern "C" int ftruncate(int fd, off_t length) noexcept {
    static const auto library = library_function<int (*)(int, off_t)>("ftruncate");
    const int result = library(fd, length);
    step("ftruncate");
    return result;
}

extern "C" int fsync(int fd) {
    static const auto library = library_function<int (*)(int)>("fsync");
    struct stat info;
    const bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    const int result = library(fd);
    step(folder ? "fsync folder" : "fsync file");
    return result;
}

extern "C" int fchmod(int fd, mode_t mode) noexcept {
    static const auto library = library_function<int (*)(int, mode_t)>("fchmod");
    const int result = fails(fake_libc::fchmod_error) ? -1 : library(fd, mode);
    step("fchmod");
    return result;
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) noexcept {
    static const auto library = library_function<int (*)(int, uid_t, gid_t)>("fchown");
    const int result = fails(fake_libc::fchown_error) ? -1 : library(fd, owner, group);
    step("fchown");
    return result;
}

extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size,
                         int flags) noexcept {
    static const auto library =
        library_function<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    const int result =
        fails(fake_libc::fsetxattr_error) ? -1 : library(fd, name, value, size, flags);
    step("fsetxattr");
    return result;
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
