// settings_file.cpp: reading the settings file's start, and replacing the file whole.
#include "platform/settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#ifndef __EMSCRIPTEN__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The four values stand at the start of the file; a file larger than this is read no
// further, so that no settings file can exhaust the memory.
constexpr size_t most_bytes_read = 1 << 20;

// As many links as the kernel itself follows before it gives up.
constexpr int most_links = 40;

// Temporary names tried beside the settings file before the write is given up.
constexpr int most_temporary_names = 100;

// An open file, closed when it goes out of scope unless it was handed on with release().
struct owned_fd {
    int fd;

    explicit owned_fd(int opened) : fd(opened) {}
    owned_fd(owned_fd&& other) : fd(other.release()) {}
    owned_fd(const owned_fd&) = delete;
    owned_fd& operator=(const owned_fd&) = delete;
    ~owned_fd() {
        if (fd >= 0) {
            close(fd);
        }
    }
    int release() {
        int handed = fd;
        fd = -1;
        return handed;
    }
};

// A temporary file, removed when it goes out of scope unless it was kept, e.g. by renaming
// it into place.
struct unlink_unless_kept {
    std::string path;
    bool kept = false;

    unlink_unless_kept() = default;
    unlink_unless_kept(const unlink_unless_kept&) = delete;
    unlink_unless_kept& operator=(const unlink_unless_kept&) = delete;
    ~unlink_unless_kept() {
        if (!kept && !path.empty()) {
            unlink(path.c_str());
        }
    }
};

// Opens the file only when it is a regular file or a link to one: a FIFO would hold the
// start in open() for ever, and a device or a folder holds no settings. The type is checked
// before opening, so that no device is ever opened, and again on the opened file, which
// cannot be swapped in between; the open itself never waits.
owned_fd open_regular_for_reading(const char* name) {
    struct stat info;
    if (stat(name, &info) != 0 || !S_ISREG(info.st_mode)) {
        return owned_fd(-1);
    }
    owned_fd file(open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    if (file.fd >= 0 && (fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        return owned_fd(-1);
    }
    return file;
}

// The old file, opened for reading once its start was read; closed when it cannot be read (no
// read permission, a failing disk). Such a file was not read at start-up either, so the game
// plays with the defaults; its values are still the player's, and are never written over with
// those defaults.
owned_fd open_readable(const std::string& target) {
    owned_fd file = open_regular_for_reading(target.c_str());
    char start[64];
    ssize_t got = -1;
    while (file.fd >= 0 && (got = read(file.fd, start, sizeof start)) < 0 && errno == EINTR) {
    }
    return got >= 0 ? std::move(file) : owned_fd(-1);
}

// The folder part of a path, with its final slash; empty for a bare name.
std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path a name finally stands for when every link on the way is followed, relative
// links from their own folder. Players keep settings in dotfile repositories through a link;
// replacing the link with a file would quietly cut it. Empty when a link cannot be read.
std::string final_target(std::string path) {
    for (int hops = 0; hops <= most_links; ++hops) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        char target[PATH_MAX];
        ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || size_t(length) >= sizeof target) {
            return std::string();
        }
        std::string next(target, size_t(length));
        path = next[0] == '/' ? next : folder_of(path) + next;
    }
    return std::string();
}

// Each value on its line with a flush after it, from the file's start, and the file cut where
// the last line ends; true only when every step succeeded and the data reached the disk. The
// file is closed in every case.
bool write_values(owned_fd file, const int32_t (&values)[4]) {
    std::FILE* out = fdopen(file.fd, "w");
    if (out == nullptr) {
        return false;
    }
    file.release();
    bool written = true;
    for (int32_t value : values) {
        written = written && std::fprintf(out, "%d\n", value) >= 0 && std::fflush(out) == 0;
    }
    const long end = written ? std::ftell(out) : -1;
    written = end >= 0 && ftruncate(fileno(out), off_t(end)) == 0 && fsync(fileno(out)) == 0;
    return std::fclose(out) == 0 && written;
}

// The four lines as write_values writes them.
std::string text_of(const int32_t (&values)[4]) {
    std::string text;
    for (int32_t value : values) {
        text += std::to_string(value) + "\n";
    }
    return text;
}

// Whether the player may write the file. Root may write any file, but a file without a single
// write bit was made read-only on purpose, and root is held to that as the kernel holds it to
// the execute bits. For everyone else the kernel answers, which also refuses an immutable file.
bool may_write(const std::string& target, const struct stat& info) {
    return (info.st_mode & 0222) != 0 && access(target.c_str(), W_OK) == 0;
}

// A file with more than one name is written where it stands, so that every name sees the new
// values; a new file renamed over one name would split it from the others. The room for the
// new bytes is reserved first, so that a full disk stops the write before an old byte changes.
// The new text goes in one write, padded with line ends over the rest of the old text, which
// the reader skips as blanks: a kill at any moment leaves the old four values or the new ones,
// never the first new lines before the last old ones. The cut to the new length comes after.
bool write_in_place(const owned_fd& file, const struct stat& old, const int32_t (&values)[4]) {
    const std::string text = text_of(values);
    std::string padded = text;
    const size_t old_length =
        size_t(old.st_size) < most_bytes_read ? size_t(old.st_size) : most_bytes_read;
    if (padded.size() < old_length) {
        padded.resize(old_length, '\n');
    }
    return posix_fallocate(file.fd, 0, off_t(text.size())) == 0 &&
           pwrite(file.fd, padded.data(), padded.size(), 0) == ssize_t(padded.size()) &&
           ftruncate(file.fd, off_t(text.size())) == 0 && fsync(file.fd) == 0;
}

bool write_in_place(const std::string& target, const int32_t (&values)[4]) {
    owned_fd file(open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY));
    struct stat info;
    if (file.fd < 0 || fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !write_in_place(file, info, values)) {
        return false;
    }
    return close(file.release()) == 0;
}

// The old file's owner and group where this process may give them: root may give both, a
// player only a group of their own. False when the owner or the group could not be given; the
// new file then stays the player's, as a file they made would be.
bool take_owner(int fd, const struct stat& old) {
    if (fchown(fd, old.st_uid, old.st_gid) == 0) {
        return true;
    }
    const int error = errno;
    if (fchown(fd, uid_t(-1), old.st_gid) == 0) {
        errno = error;
    }
    return false;
}

#ifdef __EMSCRIPTEN__
// The browser's file system keeps no ACLs, and its C library has no calls for them.
bool take_acl(int, int) {
    return true;
}
#else
// Where the kernel keeps a file's access ACL; copying it whole copies every entry and the mask.
constexpr const char* acl_attribute = "system.posix_acl_access";

// The old file's access ACL, read from the file that was opened, or none when it had none (a
// default ACL of the folder may have given the new file one). A file system without ACLs has
// nothing to copy. False when an ACL the old file has cannot be given to the new one.
bool take_acl(int fd, int old_fd) {
    ssize_t size = fgetxattr(old_fd, acl_attribute, nullptr, 0);
    if (size < 0) {
        const bool none = errno == ENODATA || errno == ENOTSUP;
        return none &&
               (fremovexattr(fd, acl_attribute) == 0 || errno == ENODATA || errno == ENOTSUP);
    }
    std::vector<char> acl(static_cast<size_t>(size));
    size = fgetxattr(old_fd, acl_attribute, acl.data(), acl.size());
    return size >= 0 && fsetxattr(fd, acl_attribute, acl.data(), size_t(size), 0) == 0;
}
#endif

// Owner and group first, since a change of owner clears the set-id bits; the mode last, so
// that the ACL's mask and the group bits agree as they did on the old file. What cannot be
// kept (a file system that keeps no owners, no ACLs or no modes) does not stop the save: the
// values matter more. One line on standard error names what was lost.
void take_over(int fd, int old_fd, const struct stat& old, const char* name) {
    std::string lost;
    int error = 0;
    const auto note = [&](bool kept, const char* what) {
        if (!kept) {
            error = error != 0 ? error : errno;
            lost += lost.empty() ? what : std::string(", ") + what;
        }
    };
    note(take_owner(fd, old), "owner");
    note(take_acl(fd, old_fd), "ACL");
    note(fchmod(fd, old.st_mode & 07777) == 0, "mode");
    if (!lost.empty()) {
        std::fprintf(stderr, "vexlorn: %s is saved, but without its old %s (%s)\n", name,
                     lost.c_str(), std::strerror(error));
    }
}

// The start of the names of this game's temporary files beside the target, before the
// process id and the counter.
std::string temporary_stem(const std::string& target, const std::string& folder) {
    return "." + target.substr(folder.size()) + ".";
}

// Tries to make a temporary file beside the target, as the file would be made in its place:
// mode 0666 less the process's umask. Names are the target's, hidden, with this process's id
// and a counter; an existing file is never opened. Closed when no file could be made.
owned_fd create_beside(const std::string& target, unlink_unless_kept& temporary) {
    const std::string folder = folder_of(target);
    const std::string stem =
        folder + temporary_stem(target, folder) + std::to_string(getpid()) + ".";
    for (int attempt = 0; attempt < most_temporary_names; ++attempt) {
        const std::string name = stem + std::to_string(attempt);
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666);
        if (fd >= 0) {
            temporary.path = name;
        }
        if (fd >= 0 || errno != EEXIST) {
            return owned_fd(fd);
        }
    }
    return owned_fd(-1);
}

#ifndef __EMSCRIPTEN__
// Whether a folder entry is a temporary file of this game whose process is gone, which a kill
// during an earlier save left behind: the target's hidden name, a process id and a counter.
bool left_by_a_gone_process(const std::string& entry, const std::string& stem) {
    if (entry.compare(0, stem.size(), stem) != 0) {
        return false;
    }
    const char* rest = entry.c_str() + stem.size();
    char* end = nullptr;
    const long pid = std::strtol(rest, &end, 10);
    if (end == rest || *end != '.' || end[1] == '\0' || pid <= 0 || pid == getpid()) {
        return false;
    }
    for (const char* digit = end + 1; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') {
            return false;
        }
    }
    return kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

#endif

// Removes the temporary files that earlier saves of this game left beside the target when
// they were killed; a process that still runs may still be saving, and keeps its file.
void remove_stale_temporaries(const std::string& target) {
#ifndef __EMSCRIPTEN__
    const std::string folder = folder_of(target);
    const std::string stem = temporary_stem(target, folder);
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        struct stat info;
        const std::string path = folder + entry->d_name;
        if (left_by_a_gone_process(entry->d_name, stem) && lstat(path.c_str(), &info) == 0 &&
            S_ISREG(info.st_mode)) {
            unlink(path.c_str());
        }
    }
    closedir(listing);
#else
    (void)target;
#endif
}

// A rename reaches the disk with its folder: without this a power loss can undo the save.
void sync_folder(const std::string& target) {
    const std::string folder = folder_of(target);
    owned_fd listing(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY));
    if (listing.fd >= 0) {
        fsync(listing.fd);
    }
}

}  // namespace

namespace settings_file {

std::optional<std::string> read_start(const char* name) {
    owned_fd file = open_regular_for_reading(name);
    if (file.fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char chunk[4096];
    while (text.size() < most_bytes_read) {
        ssize_t got = read(file.fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        text.append(chunk, size_t(got));
    }
    return text;
}

// Writes the values in full to a new file beside the target and renames it over the target,
// so that a full disk or any other failure leaves the old file exactly as it was. Only a
// regular file (or a link to one) is replaced, and a new one is made where none is. What the
// in-place write kept is kept: a file the player may not write is not written, a file with
// more than one name, or one in a folder where no file can be made beside it, is written in
// place, and a replaced file's owner, group, ACL and mode pass to the new one.
bool replace(const char* name, const int32_t (&values)[4]) {
    const std::string target = final_target(name);
    if (target.empty()) {
        return false;
    }
    remove_stale_temporaries(target);
    struct stat info;
    const bool exists = lstat(target.c_str(), &info) == 0;
    if (exists ? !S_ISREG(info.st_mode) || !may_write(target, info) : errno != ENOENT) {
        return false;
    }
    const owned_fd old(exists ? open_readable(target).release() : -1);
    if (exists && (old.fd < 0 || fstat(old.fd, &info) != 0)) {
        return false;
    }
    if (exists && info.st_nlink > 1) {
        return write_in_place(target, values);
    }
    unlink_unless_kept temporary;
    owned_fd file = create_beside(target, temporary);
    if (file.fd < 0) {
        // A folder the player may not write can hold a file they may: the file is then
        // written where it stands, as safely as a write in place allows.
        return exists && write_in_place(target, values);
    }
    if (exists) {
        take_over(file.fd, old.fd, info, name);
    }
    if (!write_values(std::move(file), values) ||
        rename(temporary.path.c_str(), target.c_str()) != 0) {
        return false;
    }
    temporary.kept = true;
    sync_folder(target);
    return true;
}

}  // namespace settings_file
