// fake_libc.cpp: test-owned replacements for C library functions.
#include "fake_libc.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace fake_libc {

// Namespace-scope objects start zeroed or empty, so every seam passes its calls on to the library
// even before reset() is first called.
std::string link_content;
void (*before_open)(const char* path);
const char* watched_path;
int watched_opens;
int read_interruptions;
int read_error;
bool record_steps;
std::vector<std::string> steps;
int end_after_steps;

// The armed faults; an entry whose call is null is free.
fault armed[4];

// Takes the first slot whose call is null; a fifth armed fault aborts the process at once, so a
// test that arms too many dies instead of losing one.
void arm(const fault& f) {
    for (fault& slot : armed) {
        if (slot.call == nullptr) {
            slot = f;
            return;
        }
    }
    std::abort();
}

// A value-initialized fault has a null call, so every slot reads as free again.
void disarm() {
    std::fill(std::begin(armed), std::end(armed), fault{});
}

void reset() {
    disarm();
    link_content.clear();
    before_open = nullptr;
    watched_path = nullptr;
    watched_opens = 0;
    read_interruptions = 0;
    read_error = 0;
    record_steps = false;
    steps.clear();
    end_after_steps = 0;
}

}  // namespace fake_libc

namespace {

// RTLD_NEXT finds the next definition after this object in lookup order, which is the C library's,
// so a seam can pass its call on without calling itself.
template <typename fn>
fn library_function(const char* name) {
    return reinterpret_cast<fn>(dlsym(RTLD_NEXT, name));
}

// Only the thread that runs the game sees the seams; the libraries' own threads never do.
const pthread_t game_thread = pthread_self();

// game_thread is captured during static initialization, so the game thread is whichever thread ran
// that; faults, interruptions, link content and the open hook apply only to its calls.
bool on_game_thread() {
    return pthread_equal(pthread_self(), game_thread) != 0;
}

// Counts a step that has just been made, and ends the process there when the test asked.
void step(const char* name) {
    if (fake_libc::record_steps) {
        fake_libc::steps.push_back(name);
    }
    // The counter drops only while positive. With end_after_steps 3, the third step brings it to
    // 0, and _exit runs right after that step's real call has returned, skipping atexit handlers
    // and stdio flushing.
    if (fake_libc::end_after_steps > 0 && --fake_libc::end_after_steps == 0) {
        _exit(fake_libc::exit_status);
    }
}

// Whether the game's call to `call` fails now; if so, errno is set to the fault's error.
bool fails_now(const char* call) {
    if (!on_game_thread()) {
        return false;
    }
    // Every branch after a match returns, so only the first slot armed for a call decides; a
    // second fault for the same call is never reached.
    for (fake_libc::fault& f : fake_libc::armed) {
        if (f.call == nullptr || std::strcmp(f.call, call) != 0) {
            continue;
        }
        // With after 2 and times 1, calls one and two only count after down to 0, call three drops
        // times to 0 and fails, and call four passes. Times -1 is never decremented, so it fails
        // for good.
        if (f.after > 0) {
            --f.after;
            return false;
        }
        if (f.times == 0) {
            return false;
        }
        if (f.times > 0) {
            --f.times;
        }
        errno = f.error;
        return true;
    }
    return false;
}

// fstat as the library answers it, for the seams' own questions.
int library_fstat(int fd, struct stat* info) {
    // The seams' own fstat questions go straight to the library, so they neither count against nor
    // trip an armed fstat fault.
    static const auto library = library_function<int (*)(int, struct stat*)>("fstat");
    return library(fd, info);
}

}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto library = library_function<int (*)(const char*, const char*)>("rename");
    // A failed call never reaches the library, yet its step is still recorded, and errno comes
    // from the fault.
    const int result = fails_now("rename") ? -1 : library(from, to);
    step("rename");
    return result;
}

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    if (fails_now("read")) {
        return -1;
    }
    // Checks run in order: an armed fault, then interruptions, then read_error. read_error is
    // checked on every thread, and only for what fstat reports as a regular file; if fstat fails,
    // the read goes through.
    if (on_game_thread() && fake_libc::read_interruptions > 0) {
        --fake_libc::read_interruptions;
        errno = EINTR;
        return -1;
    }
    struct stat info;
    if (fake_libc::read_error != 0 && library_fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        errno = fake_libc::read_error;
        return -1;
    }
    static const auto library = library_function<ssize_t (*)(int, void*, size_t)>("read");
    return library(fd, buffer, count);
}

extern "C" int fflush(FILE* stream) {
    static const auto library = library_function<int (*)(FILE*)>("fflush");
    const int result = library(stream);
    // fflush(nullptr) flushes every stream; only explicit flushes of streams other than stdout and
    // stderr count as a save step, so console output leaves the step list alone. fflush itself
    // cannot be made to fail.
    if (stream != nullptr && stream != stdout && stream != stderr) {
        step("fflush");
    }
    return result;
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    static const auto library =
        library_function<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const ssize_t result = fails_now("pwrite") ? -1 : library(fd, buffer, count, offset);
    step("pwrite");
    return result;
}

extern "C" int ftruncate(int fd, off_t length) noexcept {
    static const auto library = library_function<int (*)(int, off_t)>("ftruncate");
    const int result = fails_now("ftruncate") ? -1 : library(fd, length);
    step("ftruncate");
    return result;
}

extern "C" int fsync(int fd) {
    static const auto library = library_function<int (*)(int)>("fsync");
    struct stat info;
    // fstat is asked before the fsync, so the label holds even when the fsync is made to fail; if
    // fstat fails, the step reads "fsync file".
    const bool folder = library_fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    const int result = fails_now("fsync") ? -1 : library(fd);
    step(folder ? "fsync folder" : "fsync file");
    return result;
}

extern "C" int fchmod(int fd, mode_t mode) noexcept {
    static const auto library = library_function<int (*)(int, mode_t)>("fchmod");
    const int result = fails_now("fchmod") ? -1 : library(fd, mode);
    step("fchmod");
    return result;
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) noexcept {
    static const auto library = library_function<int (*)(int, uid_t, gid_t)>("fchown");
    const int result = fails_now("fchown") ? -1 : library(fd, owner, group);
    step("fchown");
    return result;
}

extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size,
                         int flags) noexcept {
    static const auto library =
        library_function<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    const int result = fails_now("fsetxattr") ? -1 : library(fd, name, value, size, flags);
    step("fsetxattr");
    return result;
}

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // A mode passed through the ellipsis is promoted to int, so it is read as int and narrowed;
    // when it is not read, 0 is passed on.
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list rest;
        va_start(rest, flags);
        mode = static_cast<mode_t>(va_arg(rest, int));
        va_end(rest);
    }
    // The watch count and the hook run before the fault check, so an open that is made to fail
    // still counts and still runs the hook.
    if (on_game_thread()) {
        if (fake_libc::watched_path != nullptr && std::strcmp(path, fake_libc::watched_path) == 0) {
            ++fake_libc::watched_opens;
        }
        if (fake_libc::before_open != nullptr) {
            fake_libc::before_open(path);
        }
    }
    if (fails_now("open")) {
        return -1;
    }
    static const auto library = library_function<int (*)(const char*, int, ...)>("open");
    return library(path, flags, mode);
}

extern "C" int fstat(int fd, struct stat* info) noexcept {
    return fails_now("fstat") ? -1 : library_fstat(fd, info);
}

extern "C" ssize_t readlink(const char* path, char* buffer, size_t size) noexcept {
    if (fails_now("readlink")) {
        return -1;
    }
    // The copy has no terminator, as the real call has none. With link_content "abcdef" and size
    // 4, "abcd" is copied and 4 returned.
    if (on_game_thread() && !fake_libc::link_content.empty()) {
        const size_t length = std::min(size, fake_libc::link_content.size());
        std::memcpy(buffer, fake_libc::link_content.data(), length);
        return ssize_t(length);
    }
    static const auto library =
        library_function<ssize_t (*)(const char*, char*, size_t)>("readlink");
    return library(path, buffer, size);
}

extern "C" int access(const char* path, int mode) noexcept {
    static const auto library = library_function<int (*)(const char*, int)>("access");
    return fails_now("access") ? -1 : library(path, mode);
}

extern "C" DIR* opendir(const char* path) {
    static const auto library = library_function<DIR* (*)(const char*)>("opendir");
    return fails_now("opendir") ? nullptr : library(path);
}

extern "C" FILE* fdopen(int fd, const char* mode) noexcept {
    static const auto library = library_function<FILE* (*)(int, const char*)>("fdopen");
    return fails_now("fdopen") ? nullptr : library(fd, mode);
}

// The stream is closed in any case, as the library closes it even when its last flush fails.
extern "C" int fclose(FILE* stream) {
    static const auto library = library_function<int (*)(FILE*)>("fclose");
    // The library closes first and the fault is checked afterwards, so the stream is freed either
    // way, and a failure answers EOF with the fault's errno.
    const int result = library(stream);
    return fails_now("fclose") ? EOF : result;
}

extern "C" ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) noexcept {
    static const auto library =
        library_function<ssize_t (*)(int, const char*, void*, size_t)>("fgetxattr");
    // fgetxattr and fremovexattr can fail on request but are not save steps, so they never count
    // toward end_after_steps.
    return fails_now("fgetxattr") ? -1 : library(fd, name, value, size);
}

extern "C" int fremovexattr(int fd, const char* name) noexcept {
    static const auto library = library_function<int (*)(int, const char*)>("fremovexattr");
    return fails_now("fremovexattr") ? -1 : library(fd, name);
}
