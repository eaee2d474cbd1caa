// settings_test.cpp: reading and writing the four values of Video_Settings.cfg.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fake_libc.h"
#include "platform/sdl.h"
#include "test_support.h"

using namespace test_support;

namespace {

struct settings_values {
    int32_t width;
    int32_t height;
    int32_t bpp;
    bool fullscreen;
};

std::ostream& operator<<(std::ostream& out, const settings_values& v) {
    return out << v.width << "/" << v.height << "/" << v.bpp << "/" << v.fullscreen;
}

bool operator==(const settings_values& a, const settings_values& b) {
    return a.width == b.width && a.height == b.height && a.bpp == b.bpp &&
           a.fullscreen == b.fullscreen;
}

settings_values current() {
    return {sdl.width, sdl.height, sdl.bpp, sdl.fullscreen};
}

void set_current(const settings_values& v) {
    sdl.width = v.width;
    sdl.height = v.height;
    sdl.bpp = v.bpp;
    sdl.fullscreen = v.fullscreen;
}

void put_file(const char* name, const std::string& text) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << text;
}

struct read_case {
    const char* name;
    std::string text;
    settings_values before;
    settings_values after;
};

std::ostream& operator<<(std::ostream& out, const read_case& c) {
    return out << c.name;
}

// Prior values differ from everything the texts hold, so a field that is wrongly
// overwritten or wrongly kept shows.
constexpr settings_values prior_off = {11, 22, 33, false};
constexpr settings_values prior_on = {11, 22, 33, true};

const read_case read_cases[] = {
    {"four_lines", "640\n480\n16\n1\n", prior_off, {640, 480, 16, true}},
    {"one_line", "640 480 16 1", prior_off, {640, 480, 16, true}},
    {"blanks_and_tabs", " \t800\t\t600 \n\n \t24\t 0 \n", prior_on, {800, 600, 24, false}},
    {"crlf", "1024\r\n768\r\n32\r\n1\r\n", prior_off, {1024, 768, 32, true}},
    {"plus_one_is_on", "1 2 3 +1", prior_off, {1, 2, 3, true}},
    {"double_zero_is_off", "1 2 3 00", prior_on, {1, 2, 3, false}},
    {"two_is_no_flag", "1 2 3 2", prior_off, {1, 2, 3, false}},
    {"two_keeps_on", "1 2 3 2", prior_on, {1, 2, 3, true}},
    {"minus_one_is_no_flag", "1 2 3 -1", prior_off, {1, 2, 3, false}},
    {"word_true_is_no_flag", "1 2 3 true", prior_off, {1, 2, 3, false}},
    {"missing_flag", "1 2 3\n", prior_on, {1, 2, 3, true}},
    {"number_then_letter", "800x600 32 1", prior_on, {800, 22, 33, true}},
    {"flag_then_letter", "1 2 3 1x", prior_off, {1, 2, 3, true}},
    {"too_big_for_32_bits", "4294967296 300 32 0", prior_on, {11, 22, 33, true}},
    {"too_small_for_32_bits", "400 -2147483649 32 0", prior_on, {400, 22, 33, true}},
    {"just_fits_32_bits",
     "2147483647 -2147483648 -32 0",
     prior_on,
     {INT32_MAX, INT32_MIN, -32, false}},
    {"signs", "+400 -300 -0 0", prior_on, {400, -300, 0, false}},
    {"empty_file", "", prior_on, {11, 22, 33, true}},
    {"only_white_space", " \r\n\t\n", prior_on, {11, 22, 33, true}},
    {"starts_with_a_word", "wide 300 32 1", prior_off, {11, 22, 33, false}},
    {"two_values", "640 480", prior_on, {640, 480, 33, true}},
    {"rest_ignored", "640 480 16 1 999 junk\n", prior_off, {640, 480, 16, true}},
    {"decimal_point", "640.5 480 16 1", prior_off, {640, 22, 33, false}},
    {"leading_zeros_are_decimal", "0800 0600 016 01", prior_off, {800, 600, 16, true}},
    {"no_hexadecimal", "0x20 300 32 1", prior_on, {0, 22, 33, true}},
    // Some editors save a text file with a UTF-8 byte-order mark (EF BB BF); it is no value.
    {"byte_order_mark", "\357\273\277640\n480\n16\n1\n", prior_off, {640, 480, 16, true}},
    {"byte_order_mark_alone", "\357\273\277", prior_on, {11, 22, 33, true}},
    {"half_a_byte_order_mark", "\357\273640 480 16 1", prior_off, {11, 22, 33, false}},
    {"byte_order_mark_after_a_blank", " \357\273\277640 480 16 1", prior_off, {11, 22, 33, false}},
    {"two_byte_order_marks",
     "\357\273\277\357\273\277640 480 16 1",
     prior_off,
     {11, 22, 33, false}},
};

class settings_reading : public testing::TestWithParam<read_case> {};

TEST_P(settings_reading, from_the_settings_file) {
    const read_case& c = GetParam();
    enter_scratch_dir();
    put_file("Video_Settings.cfg", c.text);
    set_current(c.before);
    bool read = false;
    std::string printed = capture_stdout([&] { read = sdl.read_config(); });
    EXPECT_TRUE(read);
    EXPECT_EQ(current(), c.after);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(sdl.screen, nullptr) << "reading alone sets no mode";
    EXPECT_EQ(file_text("Video_Settings.cfg"), c.text) << "reading leaves the file alone";
}

INSTANTIATE_TEST_SUITE_P(cases, settings_reading, testing::ValuesIn(read_cases),
                         [](const testing::TestParamInfo<read_case>& info) {
                             return std::string(info.param.name);
                         });

TEST(settings_writing, writes_four_lines_in_decimal) {
    struct write_case {
        settings_values values;
        const char* text;
    };
    const write_case cases[] = {
        {{400, 300, 32, false}, "400\n300\n32\n0\n"},
        {{1024, 768, 16, true}, "1024\n768\n16\n1\n"},
        {{-5, -300, 0, false}, "-5\n-300\n0\n0\n"},
        {{INT32_MIN, INT32_MAX, -1, true}, "-2147483648\n2147483647\n-1\n1\n"},
    };
    enter_scratch_dir();
    for (const write_case& c : cases) {
        SCOPED_TRACE(c.text);
        // A longer old file shows whether the write truncates.
        put_file("Video_Settings.cfg", "99999\n99999\n99999\n1\nleftover line\n");
        set_current(c.values);
        std::string printed = capture_stdout([] { sdl.write_config(); });
        EXPECT_EQ(file_text("Video_Settings.cfg"), c.text);
        EXPECT_EQ(printed, "");
        EXPECT_EQ(current(), c.values) << "writing changes no field";
    }
}

TEST(settings_writing, what_is_written_reads_back_the_same) {
    enter_scratch_dir();
    const settings_values values = {-640, 2147483647, 24, true};
    set_current(values);
    sdl.write_config();
    set_current(prior_off);
    ASSERT_TRUE(sdl.read_config());
    EXPECT_EQ(current(), values);
}

TEST(settings_writing, unwritable_file_prints_one_error_and_changes_nothing) {
    enter_scratch_dir();
    ASSERT_EQ(mkdir("Video_Settings.cfg", 0755), 0);
    set_current({400, 300, 32, false});
    std::string printed = capture_stdout([] { sdl.write_config(); });
    EXPECT_EQ(printed, "ERROR:  SDL.WriteConfig -> Unable to Write to File: Video_Settings.cfg\n");
    EXPECT_EQ(current(), settings_values({400, 300, 32, false}));
}

// ---- replacing the file whole --------------------------------------------------------------

const char* const write_error_line =
    "ERROR:  SDL.WriteConfig -> Unable to Write to File: Video_Settings.cfg\n";

// Every name in a folder, so that a temporary file left behind shows.
std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Runs fn with files limited to `bytes`: a write beyond fails as on a full disk. The limit is
// lifted before fn's printing is flushed into the captured output, which is a file too.
void with_file_size_limit(rlim_t bytes, const std::function<void()>& fn) {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = bytes;
    std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    fn();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
}

TEST(settings_writing, a_disk_full_at_any_byte_leaves_the_old_file_as_it_was) {
    const std::string old_text = "640\n480\n16\n0\n";
    const std::string new_text = "1024\n768\n32\n1\n";
    for (bool old_file : {true, false}) {
        for (size_t room = 0; room <= new_text.size(); ++room) {
            SCOPED_TRACE(testing::Message()
                         << (old_file ? "old file, " : "no file, ") << room << " bytes of room");
            enter_scratch_dir();
            if (old_file) {
                put_file("Video_Settings.cfg", old_text);
            }
            set_current({1024, 768, 32, true});
            std::string printed =
                capture_stdout([&] { with_file_size_limit(room, [] { sdl.write_config(); }); });
            const bool fits = room == new_text.size();
            EXPECT_EQ(printed, fits ? "" : write_error_line);
            EXPECT_EQ(file_text("Video_Settings.cfg"), fits ? new_text : old_file ? old_text : "");
            const std::set<std::string> left = fits || old_file
                                                   ? std::set<std::string>{"Video_Settings.cfg"}
                                                   : std::set<std::string>{};
            EXPECT_EQ(names_in("."), left) << "no temporary file is left";
        }
    }
}

TEST(settings_writing, keeps_the_permissions_of_the_file_it_replaces) {
    enter_scratch_dir();
    put_file("Video_Settings.cfg", "640\n480\n16\n0\n");
    ASSERT_EQ(chmod("Video_Settings.cfg", 0604), 0);
    set_current({400, 300, 32, false});
    sdl.write_config();
    struct stat info;
    ASSERT_EQ(stat("Video_Settings.cfg", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);

    // A new file gets what the process's file mask allows, as an ordinary new file does.
    ASSERT_EQ(unlink("Video_Settings.cfg"), 0);
    const mode_t mask = umask(027);
    sdl.write_config();
    umask(mask);
    ASSERT_EQ(stat("Video_Settings.cfg", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(file_text("Video_Settings.cfg"), "400\n300\n32\n0\n");
}

struct link_case {
    const char* name;
    // Links to make, in order: where, and what it points to.
    std::vector<std::pair<std::string, std::string>> links;
    const char* target;  // the file that finally holds the settings
    bool target_exists;
};

std::ostream& operator<<(std::ostream& out, const link_case& c) {
    return out << c.name;
}

class settings_link : public testing::TestWithParam<link_case> {};

// Players keep their settings in a dotfile repository behind a link; the link must stay.
TEST_P(settings_link, stays_a_link_and_its_target_is_replaced) {
    const link_case& c = GetParam();
    const std::string folder = enter_scratch_dir();
    ASSERT_EQ(mkdir("dotfiles", 0755), 0);
    ASSERT_EQ(mkdir("links", 0755), 0);
    if (c.target_exists) {
        put_file(c.target, "640\n480\n16\n0\n");
    }
    for (const auto& [where, to] : c.links) {
        std::string pointed = to;
        if (pointed.rfind("ABS/", 0) == 0) {
            pointed = folder + "/" + pointed.substr(4);
        }
        ASSERT_EQ(symlink(pointed.c_str(), where.c_str()), 0) << where;
    }
    const auto names_before = names_in(".");
    const auto links_before = names_in("links");
    set_current({1024, 768, 32, true});
    std::string printed = capture_stdout([] { sdl.write_config(); });
    EXPECT_EQ(printed, "");
    for (const auto& [where, to] : c.links) {
        struct stat info;
        ASSERT_EQ(lstat(where.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << where << " is still a link";
    }
    EXPECT_EQ(file_text(c.target), "1024\n768\n32\n1\n");
    EXPECT_EQ(file_text("Video_Settings.cfg"), "1024\n768\n32\n1\n");
    EXPECT_EQ(names_in("."), names_before);
    EXPECT_EQ(names_in("links"), links_before);
    EXPECT_EQ(names_in("dotfiles"), std::set<std::string>({"vexlorn.cfg"}))
        << "the target, and no temporary file beside it";
}

INSTANTIATE_TEST_SUITE_P(
    kinds, settings_link,
    testing::Values(link_case{"relative",
                              {{"Video_Settings.cfg", "dotfiles/vexlorn.cfg"}},
                              "dotfiles/vexlorn.cfg",
                              true},
                    link_case{"absolute",
                              {{"Video_Settings.cfg", "ABS/dotfiles/vexlorn.cfg"}},
                              "dotfiles/vexlorn.cfg",
                              true},
                    // The second link's target is relative to its own folder, not to the game's.
                    link_case{"chain",
                              {{"links/second", "../dotfiles/vexlorn.cfg"},
                               {"Video_Settings.cfg", "links/second"}},
                              "dotfiles/vexlorn.cfg",
                              true},
                    link_case{"to_a_file_not_yet_made",
                              {{"Video_Settings.cfg", "dotfiles/vexlorn.cfg"}},
                              "dotfiles/vexlorn.cfg",
                              false}),
    [](const testing::TestParamInfo<link_case>& info) { return std::string(info.param.name); });

TEST(settings_writing, a_loop_of_links_is_not_written) {
    enter_scratch_dir();
    ASSERT_EQ(symlink("other", "Video_Settings.cfg"), 0);
    ASSERT_EQ(symlink("Video_Settings.cfg", "other"), 0);
    std::string printed = capture_stdout([] { sdl.write_config(); });
    EXPECT_EQ(printed, write_error_line);
    EXPECT_EQ(names_in("."), std::set<std::string>({"Video_Settings.cfg", "other"}));
}

// A link that cannot be read (or reads longer than any path) is not followed, and not
// replaced with a file either.
TEST(settings_writing, a_link_that_cannot_be_read_is_not_written) {
    for (bool unreadable : {true, false}) {
        SCOPED_TRACE(unreadable ? "unreadable" : "longer than a path");
        enter_scratch_dir();
        ASSERT_EQ(mkdir("dotfiles", 0755), 0);
        put_file("dotfiles/vexlorn.cfg", "640\n480\n16\n0\n");
        ASSERT_EQ(symlink("dotfiles/vexlorn.cfg", "Video_Settings.cfg"), 0);
        set_current({1024, 768, 32, true});
        std::string printed = capture_stdout([&] {
            if (unreadable) {
                fake_libc::arm({"readlink", EIO});
            } else {
                fake_libc::link_content = std::string(PATH_MAX, 'a');
            }
            sdl.write_config();
            fake_libc::reset();
        });
        EXPECT_EQ(printed, write_error_line);
        struct stat info;
        ASSERT_EQ(lstat("Video_Settings.cfg", &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        EXPECT_EQ(file_text("dotfiles/vexlorn.cfg"), "640\n480\n16\n0\n");
        EXPECT_EQ(names_in("."), std::set<std::string>({"Video_Settings.cfg", "dotfiles"}));
        EXPECT_EQ(names_in("dotfiles"), std::set<std::string>({"vexlorn.cfg"}));
    }
}

// ---- what the in-place write kept ----------------------------------------------------------

const char* const old_text = "640\n480\n16\n0\n";
const char* const new_text = "1024\n768\n32\n1\n";

struct stat stat_of(const char* name) {
    struct stat info = {};
    EXPECT_EQ(stat(name, &info), 0) << name;
    return info;
}

// An old settings file with `names` names (a second one made as a hard link) and the given
// mode, and new values to write over it.
void prepare_old_file(int names, mode_t mode) {
    put_file("Video_Settings.cfg", old_text);
    ASSERT_EQ(chmod("Video_Settings.cfg", mode), 0);
    if (names == 2) {
        ASSERT_EQ(link("Video_Settings.cfg", "second_name"), 0);
    }
    set_current({1024, 768, 32, true});
}

std::set<std::string> names_after(int names) {
    return names == 2 ? std::set<std::string>{"Video_Settings.cfg", "second_name"}
                      : std::set<std::string>{"Video_Settings.cfg"};
}

struct mode_case {
    const char* name;
    mode_t mode;
    bool written;
};

std::ostream& operator<<(std::ostream& out, const mode_case& c) {
    return out << c.name;
}

// Root may write any file, yet a file without a write bit was made read-only by the player
// and stays so for root too; so those rows mean the same for root and for a player. A file
// the player cannot read is not written over either; root can read any.
const mode_case mode_cases[] = {
    {"read_only_for_everyone", 0444, false},
    {"read_only_for_the_owner", 0400, false},
    {"no_permission_at_all", 0000, false},
    {"owner_may_write", 0644, true},
    {"only_the_owner_may_write", 0200, geteuid() == 0},
    {"owner_may_read_and_write", 0600, true},
};

class settings_file_mode : public testing::TestWithParam<std::tuple<mode_case, int>> {};

TEST_P(settings_file_mode, a_file_the_player_may_not_write_is_not_written) {
    const auto& [c, names] = GetParam();
    enter_scratch_dir();
    prepare_old_file(names, c.mode);
    const ino_t inode = stat_of("Video_Settings.cfg").st_ino;
    std::string printed = capture_stdout([] { sdl.write_config(); });
    ASSERT_EQ(chmod("Video_Settings.cfg", 0600), 0) << "to read it back";
    EXPECT_EQ(printed, c.written ? "" : write_error_line);
    EXPECT_EQ(file_text("Video_Settings.cfg"), c.written ? new_text : old_text);
    EXPECT_EQ(names_in("."), names_after(names)) << "no temporary file is left";
    if (!c.written) {
        EXPECT_EQ(stat_of("Video_Settings.cfg").st_ino, inode) << "the file was not replaced";
    }
}

INSTANTIATE_TEST_SUITE_P(modes, settings_file_mode,
                         testing::Combine(testing::ValuesIn(mode_cases), testing::Values(1, 2)),
                         [](const testing::TestParamInfo<std::tuple<mode_case, int>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == 2 ? "_with_two_names"
                                                                  : "_with_one_name");
                         });

struct old_size_case {
    const char* name;
    const char* old;
};

std::ostream& operator<<(std::ostream& out, const old_size_case& c) {
    return out << c.name;
}

const old_size_case old_size_cases[] = {
    {"old_file_shorter", "1\n2\n3\n0\n"},
    {"old_file_as_long", "9999\n999\n99\n0\n"},
    {"old_file_longer", "99999\n99999\n99999\n1\nleftover line\n"},
};

class settings_hard_link : public testing::TestWithParam<old_size_case> {};

// Every name of the file sees the new values, and the file stays one file.
TEST_P(settings_hard_link, a_file_with_two_names_is_written_in_place) {
    const old_size_case& c = GetParam();
    enter_scratch_dir();
    put_file("Video_Settings.cfg", c.old);
    ASSERT_EQ(chmod("Video_Settings.cfg", 0640), 0);
    ASSERT_EQ(link("Video_Settings.cfg", "second_name"), 0);
    const ino_t inode = stat_of("Video_Settings.cfg").st_ino;
    set_current({1024, 768, 32, true});
    EXPECT_EQ(capture_stdout([] { sdl.write_config(); }), "");
    const struct stat after = stat_of("Video_Settings.cfg");
    EXPECT_EQ(after.st_ino, inode);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(file_text("Video_Settings.cfg"), new_text);
    EXPECT_EQ(file_text("second_name"), new_text);
    EXPECT_EQ(names_in("."), names_after(2));
}

INSTANTIATE_TEST_SUITE_P(sizes, settings_hard_link, testing::ValuesIn(old_size_cases),
                         [](const testing::TestParamInfo<old_size_case>& info) {
                             return std::string(info.param.name);
                         });

// The room is reserved before a byte is written, so a full disk leaves the old bytes.
TEST(settings_hard_link_full_disk, a_disk_full_at_any_byte_leaves_the_old_file_as_it_was) {
    for (size_t room = 0; room <= std::strlen(new_text); ++room) {
        SCOPED_TRACE(testing::Message() << room << " bytes of room");
        enter_scratch_dir();
        prepare_old_file(2, 0644);
        std::string printed =
            capture_stdout([&] { with_file_size_limit(room, [] { sdl.write_config(); }); });
        const bool fits = room == std::strlen(new_text);
        EXPECT_EQ(printed, fits ? "" : write_error_line);
        EXPECT_EQ(file_text("Video_Settings.cfg"), fits ? new_text : old_text);
        EXPECT_EQ(file_text("second_name"), fits ? new_text : old_text);
        EXPECT_EQ(stat_of("Video_Settings.cfg").st_nlink, 2u);
    }
}

// An access ACL as the kernel stores it: a version, then tag, permissions and id per entry.
struct acl_entry {
    uint16_t tag;
    uint16_t perm;
    uint32_t id;
};

std::string acl_bytes(const std::vector<acl_entry>& entries) {
    std::string bytes(4, '\0');
    const uint32_t version = 2;
    std::memcpy(bytes.data(), &version, 4);
    for (const acl_entry& e : entries) {
        char raw[8];
        std::memcpy(raw, &e.tag, 2);
        std::memcpy(raw + 2, &e.perm, 2);
        std::memcpy(raw + 4, &e.id, 4);
        bytes.append(raw, 8);
    }
    return bytes;
}

constexpr uint32_t no_id = 0xffffffff;
constexpr uint16_t acl_user_obj = 0x01, acl_user = 0x02, acl_group_obj = 0x04, acl_mask = 0x10,
                   acl_other = 0x20;

// The player's own entries, user 4242 may read and write, under a mask that allows reading
// only; the mode's group bits show the mask (0640).
const std::string player_acl = acl_bytes({{acl_user_obj, 6, no_id},
                                          {acl_user, 6, 4242},
                                          {acl_group_obj, 4, no_id},
                                          {acl_mask, 4, no_id},
                                          {acl_other, 0, no_id}});

// The access ACL of a file as stored, or "(none)".
std::string acl_of(const char* name) {
    char raw[256];
    ssize_t size = getxattr(name, "system.posix_acl_access", raw, sizeof raw);
    return size < 0 ? "(none)" : std::string(raw, size_t(size));
}

struct takeover_case {
    const char* name;
    bool needs_root;
    // Prepares the old file (already holding old_text) and its folder; false when the file
    // system cannot hold what the case needs.
    bool (*prepare)();
};

std::ostream& operator<<(std::ostream& out, const takeover_case& c) {
    return out << c.name;
}

bool another_owner() {
    return chown("Video_Settings.cfg", 4242, 4343) == 0 && chmod("Video_Settings.cfg", 0664) == 0;
}

bool an_acl() {
    return setxattr("Video_Settings.cfg", "system.posix_acl_access", player_acl.data(),
                    player_acl.size(), 0) == 0;
}

// The folder's default ACL would give a new file entries the old one never had.
bool a_folder_default_acl() {
    const std::string folder_default = acl_bytes({{acl_user_obj, 7, no_id},
                                                  {acl_user, 7, 4242},
                                                  {acl_group_obj, 5, no_id},
                                                  {acl_mask, 7, no_id},
                                                  {acl_other, 5, no_id}});
    return setxattr(".", "system.posix_acl_default", folder_default.data(), folder_default.size(),
                    0) == 0 &&
           chmod("Video_Settings.cfg", 0604) == 0;
}

bool set_group_id() {
    return chown("Video_Settings.cfg", 4242, 4343) == 0 && chmod("Video_Settings.cfg", 02664) == 0;
}

const takeover_case takeover_cases[] = {
    {"owner_and_group_of_another_user", true, another_owner},
    {"set_group_id_bit_with_another_owner", true, set_group_id},
    {"acl_entries_and_mask", false, an_acl},
    {"no_acl_where_the_folder_would_give_one", false, a_folder_default_acl},
};

class settings_takeover : public testing::TestWithParam<takeover_case> {};

TEST_P(settings_takeover, the_new_file_takes_the_old_ones_owner_group_acl_and_mode) {
    const takeover_case& c = GetParam();
    if (c.needs_root && geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    enter_scratch_dir();
    put_file("Video_Settings.cfg", old_text);
    if (!c.prepare()) {
        GTEST_SKIP() << "this file system cannot hold the case: " << std::strerror(errno);
    }
    const struct stat before = stat_of("Video_Settings.cfg");
    const std::string acl_before = acl_of("Video_Settings.cfg");
    set_current({1024, 768, 32, true});
    EXPECT_EQ(capture_stdout([] { sdl.write_config(); }), "");
    const struct stat after = stat_of("Video_Settings.cfg");
    EXPECT_NE(after.st_ino, before.st_ino) << "the file was replaced whole";
    EXPECT_EQ(file_text("Video_Settings.cfg"), new_text);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(acl_of("Video_Settings.cfg"), acl_before);
    EXPECT_EQ(names_in("."), names_after(1));
}

INSTANTIATE_TEST_SUITE_P(cases, settings_takeover, testing::ValuesIn(takeover_cases),
                         [](const testing::TestParamInfo<takeover_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

// ---- a save cut short, and what a save cannot keep -----------------------------------------

namespace {

// The four values a settings file holds, as the game reads them.
settings_values values_in(const char* name) {
    set_current({-1, -1, -1, false});
    std::istringstream in(file_text(name));
    sdl.read_values(in);
    return current();
}

// Saves the current values in a child process that ends right after `steps` steps of the
// save, as a kill at that moment would; true when the save ended before it could finish.
bool save_cut_after(int steps) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        fake_libc::end_after_steps = steps;
        sdl.write_config();
        _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    return WIFEXITED(status) && WEXITSTATUS(status) == fake_libc::exit_status;
}

}  // namespace

// The old values are 12345, 54321, 7, 0: a first new line written over them alone would read
// as 400, 5, 54321, 7. The next save removes whatever a killed one left beside the file.
TEST(settings_cut_short, a_kill_at_any_step_leaves_the_old_or_the_new_values_and_no_litter) {
    const settings_values old_values = {12345, 54321, 7, false};
    const settings_values new_values = {400, 300, 32, true};
    for (int names : {1, 2}) {
        bool finished = false;
        for (int steps = 1; !finished && steps < 40; ++steps) {
            SCOPED_TRACE(testing::Message() << names << " names, cut after " << steps << " steps");
            enter_scratch_dir();
            put_file("Video_Settings.cfg", "12345\n54321\n7\n0\n");
            if (names == 2) {
                ASSERT_EQ(link("Video_Settings.cfg", "second_name"), 0);
            }
            set_current(new_values);
            finished = !save_cut_after(steps);
            const settings_values left = values_in("Video_Settings.cfg");
            EXPECT_TRUE(left == old_values || left == new_values) << left;
            EXPECT_EQ(left, finished ? new_values : left);
            if (names == 2) {
                EXPECT_EQ(values_in("second_name"), left);
            }
            set_current(new_values);
            EXPECT_EQ(capture_stdout([] { sdl.write_config(); }), "");
            EXPECT_EQ(names_in("."), names_after(names)) << "nothing is left beside the file";
            EXPECT_EQ(values_in("Video_Settings.cfg"), new_values);
        }
        EXPECT_TRUE(finished);
    }
}

TEST(settings_cut_short, a_temporary_file_of_a_running_process_or_another_name_is_kept) {
    enter_scratch_dir();
    put_file("Video_Settings.cfg", "640\n480\n16\n0\n");
    // Process 1 always runs; the other names are not this game's temporary files.
    const std::set<std::string> kept = {
        ".Video_Settings.cfg.1.0",          ".Video_Settings.cfg.x.0",
        ".Video_Settings.cfg.999999999.",   "Video_Settings.cfg.9.0",
        ".other.cfg.999999999.0",           ".Video_Settings.cfg.999999999x0",
        ".Video_Settings.cfg.-999999999.0", ".Video_Settings.cfg.999999999.0x",
        ".Video_Settings.cfg.999999999.0-"};
    for (const std::string& name : kept) {
        put_file(name.c_str(), "1\n");
    }
    // Named as a killed save's file, but only a regular file is one.
    const std::string link_name = ".Video_Settings.cfg.999999999.1";
    ASSERT_EQ(symlink("Video_Settings.cfg", link_name.c_str()), 0);
    set_current({400, 300, 32, false});
    sdl.write_config();
    std::set<std::string> expected = kept;
    expected.insert("Video_Settings.cfg");
    expected.insert(link_name);
    EXPECT_EQ(names_in("."), expected);
}

TEST(settings_cut_short, the_folder_reaches_the_disk_after_the_rename) {
    enter_scratch_dir();
    put_file("Video_Settings.cfg", "640\n480\n16\n0\n");
    set_current({400, 300, 32, false});
    fake_libc::record_steps = true;
    sdl.write_config();
    const std::vector<std::string> steps = fake_libc::steps;
    fake_libc::reset();
    const auto renamed = std::find(steps.begin(), steps.end(), "rename");
    ASSERT_NE(renamed, steps.end());
    EXPECT_NE(std::find(renamed, steps.end(), "fsync folder"), steps.end());
}

// Saves with the given calls failing, and gives what the save printed.
std::string save_with_faults(const std::vector<fake_libc::fault>& faults) {
    return capture_stdout([&] {
        for (const fake_libc::fault& f : faults) {
            fake_libc::arm(f);
        }
        sdl.write_config();
        fake_libc::disarm();
    });
}

struct lost_case {
    const char* name;
    std::vector<fake_libc::fault> faults;
    bool (*prepare)();  // null: nothing to prepare
    const char* line;
    bool (*kept)();  // what the new file kept all the same; null: nothing to check
};

std::ostream& operator<<(std::ostream& out, const lost_case& c) {
    return out << c.name;
}

bool group_of_another_user() {
    return stat_of("Video_Settings.cfg").st_gid == 4343;
}

// The error named is the first one met.
const lost_case lost_cases[] = {
    {"mode",
     {{"fchmod", EPERM}},
     nullptr,
     "vexlorn: Video_Settings.cfg is saved, but without its old mode (Operation not permitted)\n",
     nullptr},
    {"owner",
     {{"fchown", EPERM}},
     nullptr,
     "vexlorn: Video_Settings.cfg is saved, but without its old owner (Operation not "
     "permitted)\n",
     nullptr},
    // A player may give a new file the group of the old one but not its owner.
    {"owner_but_not_the_group",
     {{"fchown", EPERM, 0, 1}},
     another_owner,
     "vexlorn: Video_Settings.cfg is saved, but without its old owner (Operation not "
     "permitted)\n",
     group_of_another_user},
    {"owner_and_mode",
     {{"fchown", EPERM}, {"fchmod", EROFS}},
     nullptr,
     "vexlorn: Video_Settings.cfg is saved, but without its old owner, mode (Operation not "
     "permitted)\n",
     nullptr},
    {"acl",
     {{"fsetxattr", EPERM}},
     an_acl,
     "vexlorn: Video_Settings.cfg is saved, but without its old ACL (Operation not permitted)\n",
     nullptr},
    {"acl_unreadable",
     {{"fgetxattr", EIO}},
     nullptr,
     "vexlorn: Video_Settings.cfg is saved, but without its old ACL (Input/output error)\n",
     nullptr},
    // The ACL grew between the question for its size and its read.
    {"acl_changed_while_read",
     {{"fgetxattr", ERANGE, 1}},
     an_acl,
     "vexlorn: Video_Settings.cfg is saved, but without its old ACL (Numerical result out of "
     "range)\n",
     nullptr},
    // The new file keeps the entries the folder gave it, which the old one never had.
    {"acl_of_the_folder_kept",
     {{"fremovexattr", EPERM}},
     a_folder_default_acl,
     "vexlorn: Video_Settings.cfg is saved, but without its old ACL (Operation not permitted)\n",
     nullptr},
};

class settings_lost : public testing::TestWithParam<lost_case> {};

// A file system that keeps no owners, ACLs or modes (some FUSE and FAT ones) still keeps the
// values, which matter more.
TEST_P(settings_lost, what_cannot_be_kept_does_not_stop_the_save_and_one_line_says_so) {
    const lost_case& c = GetParam();
    enter_scratch_dir();
    put_file("Video_Settings.cfg", old_text);
    if (c.prepare != nullptr && !c.prepare()) {
        GTEST_SKIP() << "this file system or user cannot hold the case: " << std::strerror(errno);
    }
    set_current({1024, 768, 32, true});
    testing::internal::CaptureStderr();
    const std::string printed = save_with_faults(c.faults);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "");
    EXPECT_EQ(said, c.line);
    EXPECT_EQ(file_text("Video_Settings.cfg"), new_text);
    EXPECT_EQ(names_in("."), names_after(1));
    if (c.kept != nullptr) {
        EXPECT_TRUE(c.kept());
    }
}

INSTANTIATE_TEST_SUITE_P(cases, settings_lost, testing::ValuesIn(lost_cases),
                         [](const testing::TestParamInfo<lost_case>& info) {
                             return std::string(info.param.name);
                         });

// ---- a call that fails ---------------------------------------------------------------------

struct fault_case {
    const char* name;
    int names;  // 2: a second name, made as a hard link, so that the file is written in place
    std::vector<fake_libc::fault> faults;
    bool saved;
    // What the file holds after the save: the old text when the save stopped before a byte
    // of it changed, the new one when the save got past its one write.
    const char* left;
    bool in_place = false;  // saved where the file stands: it keeps its inode
};

std::ostream& operator<<(std::ostream& out, const fault_case& c) {
    return out << c.name;
}

const fault_case fault_cases[] = {
    {"old_file_read_interrupted_by_signals", 1, {{"read", EINTR, 0, 2}}, true, new_text},
    // The old values are the player's until the old file is known to be one they may replace.
    {"old_file_not_checked_once_open", 1, {{"fstat", EIO}}, false, old_text},
    {"old_file_not_checked_after_its_read", 1, {{"fstat", EIO, 1}}, false, old_text},
    {"read_only_file_system", 1, {{"access", EROFS}}, false, old_text},
    // The new file is written whole beside the old one before it takes its name. A folder
    // that refuses it (one the player may not write) leaves the write in place to the file.
    {"no_new_file_may_be_made_so_written_in_place",
     1,
     {{"open", EACCES, 1, 1}},
     true,
     new_text,
     true},
    {"no_new_file_and_the_file_not_opened_in_place", 1, {{"open", EACCES, 1, 2}}, false, old_text},
    {"no_stream_for_the_new_file", 1, {{"fdopen", ENOMEM}}, false, old_text},
    {"new_file_not_cut", 1, {{"ftruncate", EIO}}, false, old_text},
    {"new_file_not_on_the_disk", 1, {{"fsync", EIO}}, false, old_text},
    {"new_file_not_closed", 1, {{"fclose", EIO}}, false, old_text},
    {"rename_refused_as_across_file_systems", 1, {{"rename", EXDEV}}, false, old_text},
    // Once renamed the new file stands; what follows cannot undo the save.
    {"folder_not_listed", 1, {{"opendir", EACCES}}, true, new_text},
    {"folder_not_opened_for_its_sync", 1, {{"open", EACCES, 2}}, true, new_text},
    // A file system without ACLs has none to copy and none to remove, and loses nothing.
    {"no_acls_on_the_file_system",
     1,
     {{"fgetxattr", ENOTSUP}, {"fremovexattr", ENOTSUP}},
     true,
     new_text},
    // Written in place: nothing changes until the one write.
    {"in_place_not_opened", 2, {{"open", EACCES, 1}}, false, old_text},
    {"in_place_not_checked_once_open", 2, {{"fstat", EIO, 2}}, false, old_text},
    {"in_place_write_fails", 2, {{"pwrite", EIO}}, false, old_text},
    // After it the new values stand, though the save cannot tell that they reached the disk.
    {"in_place_not_cut", 2, {{"ftruncate", EIO}}, false, new_text},
    {"in_place_not_on_the_disk", 2, {{"fsync", EIO}}, false, new_text},
};

// The file's text, less the zero bytes after `expected` that the room reserved for a write in
// place may leave when the write then fails; any other byte stays.
std::string left_in(const char* name, const char* expected) {
    const std::string text = file_text(name);
    const size_t length = std::strlen(expected);
    const bool only_reserved_room =
        text.size() > length && text.find_first_not_of('\0', length) == std::string::npos;
    return only_reserved_room ? text.substr(0, length) : text;
}

class settings_fault : public testing::TestWithParam<fault_case> {};

TEST_P(settings_fault, a_failed_call_leaves_the_old_values_or_the_new_ones_and_no_litter) {
    const fault_case& c = GetParam();
    enter_scratch_dir();
    prepare_old_file(c.names, 0644);
    const ino_t inode = stat_of("Video_Settings.cfg").st_ino;
    testing::internal::CaptureStderr();
    const std::string printed = save_with_faults(c.faults);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(printed, c.saved ? "" : write_error_line);
    EXPECT_EQ(left_in("Video_Settings.cfg", c.left), c.left);
    if (c.names == 2) {
        EXPECT_EQ(left_in("second_name", c.left), c.left);
        EXPECT_EQ(stat_of("Video_Settings.cfg").st_nlink, 2u);
    }
    if (!c.saved || c.in_place) {
        EXPECT_EQ(stat_of("Video_Settings.cfg").st_ino, inode) << "the old file keeps its name";
    }
    EXPECT_EQ(names_in("."), names_after(c.names)) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(cases, settings_fault, testing::ValuesIn(fault_cases),
                         [](const testing::TestParamInfo<fault_case>& info) {
                             return std::string(info.param.name);
                         });

// The file is swapped between its checks and the open that writes it in place: for a FIFO
// that a reader holds open, which the opened file's check refuses, or for a folder, which
// cannot be opened for writing.
TEST(settings_fault_swap, a_file_swapped_after_its_check_is_not_written) {
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
        enter_scratch_dir();
        prepare_old_file(2, 0644);
        static bool swap_for_a_fifo;
        static int opens;
        static int reader;
        swap_for_a_fifo = fifo;
        opens = 0;
        reader = -1;
        fake_libc::before_open = [](const char* path) {
            // The first open reads the old file; the second writes it in place.
            if (std::string(path) == "Video_Settings.cfg" && ++opens == 2) {
                unlink(path);
                if (swap_for_a_fifo) {
                    mkfifo(path, 0644);
                    reader = open(path, O_RDONLY | O_NONBLOCK);
                } else {
                    mkdir(path, 0755);
                }
            }
        };
        const std::string printed = capture_stdout([] { sdl.write_config(); });
        fake_libc::before_open = nullptr;
        char got[64];
        const ssize_t read_back = reader >= 0 ? read(reader, got, sizeof got) : -1;
        if (reader >= 0) {
            close(reader);
        }
        EXPECT_EQ(opens, fifo ? 3 : 2) << "the reader's open is the third";
        EXPECT_EQ(printed, write_error_line);
        EXPECT_EQ(file_text("second_name"), old_text) << "the other name keeps the old values";
        struct stat info;
        ASSERT_EQ(lstat("Video_Settings.cfg", &info), 0);
        EXPECT_TRUE(fifo ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode)) << "nothing replaced it";
        if (fifo) {
            EXPECT_EQ(read_back, 0) << "nothing was written into the FIFO";
        }
    }
}

// Every temporary name beside the file is taken, each by a file this process made: the save
// tries them all, and after the last one writes the file in place, touching none of them.
TEST(settings_fault_names, a_save_takes_the_first_free_temporary_name_or_writes_in_place) {
    for (int taken : {99, 100}) {
        SCOPED_TRACE(testing::Message() << taken << " names taken");
        enter_scratch_dir();
        prepare_old_file(1, 0644);
        const ino_t inode = stat_of("Video_Settings.cfg").st_ino;
        std::set<std::string> names = names_after(1);
        for (int n = 0; n < taken; ++n) {
            const std::string name =
                ".Video_Settings.cfg." + std::to_string(getpid()) + "." + std::to_string(n);
            put_file(name.c_str(), "taken\n");
            names.insert(name);
        }
        const std::string printed = capture_stdout([] { sdl.write_config(); });
        EXPECT_EQ(printed, "");
        EXPECT_EQ(file_text("Video_Settings.cfg"), new_text);
        const bool in_place = taken == 100;
        EXPECT_EQ(stat_of("Video_Settings.cfg").st_ino == inode, in_place);
        EXPECT_EQ(names_in("."), names) << "every taken name is kept, and nothing is left";
    }
}
