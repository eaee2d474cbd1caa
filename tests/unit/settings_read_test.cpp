// settings_read_test.cpp: how the settings file's start is read: only a regular file is
// opened, the check is made before the open and again on the opened file, and a read that a
// signal interrupted is tried again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "fake_libc.h"
#include "platform/settings_file.h"
#include "test_support.h"

namespace {

constexpr const char* name = "Video_Settings.cfg";
const std::string values = "640\n480\n16\n0\n";

void write_file(const std::string& text) {
    std::FILE* f = std::fopen(name, "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

}  // namespace

TEST(settings_read, a_read_interrupted_by_a_signal_is_tried_again) {
    test_support::enter_scratch_dir();
    write_file(values);
    fake_libc::read_interruptions = 2;
    EXPECT_EQ(settings_file::read_start(name), values);
    EXPECT_EQ(fake_libc::read_interruptions, 0);
}

TEST(settings_read, a_fifo_in_place_of_the_file_is_never_opened) {
    test_support::enter_scratch_dir();
    ASSERT_EQ(mkfifo(name, 0600), 0);
    fake_libc::watched_path = name;
    EXPECT_EQ(settings_file::read_start(name), std::nullopt);
    EXPECT_EQ(fake_libc::watched_opens, 0) << "the type is checked before the open";
}

// The file is swapped for a FIFO between the check and the open: the opened file is checked
// again, and the open itself does not wait for a writer.
TEST(settings_read, a_file_swapped_for_a_fifo_after_its_check_is_not_read) {
    test_support::enter_scratch_dir();
    write_file(values);
    fake_libc::before_open = [](const char* path) {
        if (std::string(path) == name) {
            unlink(name);
            mkfifo(name, 0600);
        }
    };
    EXPECT_EQ(settings_file::read_start(name), std::nullopt);
    fake_libc::before_open = nullptr;
    struct stat info;
    ASSERT_EQ(lstat(name, &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the swap took place";
}

// The values stand at the start; a larger file is read no further than its first MiB, so
// that no settings file can take all the memory.
TEST(settings_read, only_the_first_mebibyte_is_read) {
    test_support::enter_scratch_dir();
    const std::string mebibyte(1 << 20, '\n');
    write_file(values + mebibyte);
    const std::optional<std::string> start = settings_file::read_start(name);
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->size(), size_t(1 << 20));
    EXPECT_EQ(*start, (values + mebibyte).substr(0, 1 << 20));
}
