// fake_libc.h: seams in the C library, owned by the test.
// fake_libc.cpp defines rename, open, read, fstat, readlink, access, opendir, fdopen, fclose,
// fflush, pwrite, ftruncate, fsync, fchmod, fchown, fgetxattr, fsetxattr and fremovexattr;
// linked into a test executable they replace the C library's for every call the game makes,
// and pass each call on to the library until a test arms them.
// fake_sdl::reset disarms these seams together with the SDL ones.
#pragma once

#include <string>
#include <vector>

namespace fake_libc {

// A call that fails on request, as a failing disk, a full one or a file system that keeps
// less would make it fail: of the calls of the game's thread to the function named `call`
// (one of those above but fflush), the first `after` go to the library, the next `times` fail
// with `error` without being made (fclose still closes its stream, as the library does), and
// the rest go to the library again.
struct fault {
    const char* call;
    int error;
    int after = 0;
    int times = -1;  // -1: every call after the first `after`
};
// Arms a fault; at most four at a time, for different calls.
void arm(const fault& f);
// Every call goes to the library again; the other seams stay as they are.
void disarm();

// While not empty, readlink() reads this as the content of every link, cut to the caller's
// buffer as the kernel cuts a longer one, and answers the length it copied.
extern std::string link_content;

// Called with the path just before every open() of the game's thread, e.g. to swap the file
// for another kind between a check and the open; null: nothing.
extern void (*before_open)(const char* path);
// How often open() was asked for watched_path (null: none is watched).
extern const char* watched_path;
extern int watched_opens;

// The next read_interruptions calls of read() fail with EINTR, as a signal would make them,
// before the library is asked again.
extern int read_interruptions;

// While not 0, read() of a regular file fails with this error number (EIO: a failing disk);
// reads of anything else, and every read while it is 0, go to the library.
extern int read_error;

// The steps of a save as they reach the file system, in order, while record_steps is set:
// "fflush", "pwrite", "ftruncate", "fsync file", "fsync folder", "rename", "fchown",
// "fchmod", "fsetxattr" (a failed call is recorded too).
extern bool record_steps;
extern std::vector<std::string> steps;

// While not 0, the process ends with exit_status right after that many of the steps above
// have been made, as a kill at that moment would leave the files. For a forked child only.
extern int end_after_steps;
constexpr int exit_status = 86;

// Every seam passes its calls on to the library.
void reset();

}  // namespace fake_libc
