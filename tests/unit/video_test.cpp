// video_test.cpp: the video set-up's outcomes, the fullscreen mode list and its nodes.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fake_libc.h"
#include "fake_sdl.h"
#include "platform/sdl.h"
#include "test_support.h"

using namespace test_support;

namespace {

const char* const infinite_line =
    "DEBUG:  Infinite Potential Fullscreen Resolutions (How Did You Manage That?) \n";
const char* const no_modes_line = "DEBUG:  No Available Fullscreen Resolutions \n";
const char* const title_line = "DEBUG:  Setting Window Title \n";
const char* const default_line =
    "DEBUG:  Attempting to Init SDL Window at 400 x 300, 32 bit depth \n";
const char* const created_line = "DEBUG:  SDL Window Created Sucessfully \n";
const char* const refused_line = "CRITICAL EXISTANCE FAILURE: Unable to Create SDL Window \n";
const char* const no_default_line =
    "SUPER CRITICAL EXISTANCE FAILURE: Unable to Create SDL Window with Default Values \n";
const char* const no_file_line =
    "ERROR:  SDL.ReadConfig -> Unable to Read From File: Video_Settings.cfg - Reverting to "
    "Defaults\n";
const char* const write_error_line =
    "ERROR:  SDL.WriteConfig -> Unable to Write to File: Video_Settings.cfg\n";
const char* const no_init_line = "CRITICAL EXISTANCE FAILURE: Unable to Init SDL \n";
const char* const defaults_text = "400\n300\n32\n0\n";
// Expected in place of a file's text: nothing stands at the file's name.
const char* const no_file = "(no file)";

std::string attempt_line(int w, int h, int bpp) {
    return "DEBUG:  Attempting to make SDL Window at " + std::to_string(w) + " x " +
           std::to_string(h) + ", " + std::to_string(bpp) + " bit depth \n";
}

// What stands in the settings file's place.
// A text the player may write but not read, and a text whose reads fail as on a failing disk.
enum class in_place { nothing, text, folder, fifo, device_link, unreadable_text, failing_text };

// Who answers the first request for a window: the library, or the test in its place, so
// that both answers the libraries give to the same request are seen on either library.
enum class first_answer { library, refused, granted_640x480 };

// The display surface expected; width 0 means none.
struct screen_shape {
    int w, h, bpp;
    bool fullscreen;
};
constexpr screen_shape default_screen = {400, 300, 32, false};
constexpr screen_shape no_screen = {0, 0, 0, false};

struct setup_case {
    const char* name;
    const char* driver;  // null: none chosen, and a dead X display
    in_place file;
    const char* text;
    first_answer answer;
    std::vector<std::string> lines;
    screen_shape screen;
    const char* file_after;  // nullptr: the file cannot be read back; no_file: none was made
    bool quit;
};

std::ostream& operator<<(std::ostream& out, const setup_case& c) {
    return out << c.name;
}

// A file read and its mode granted: the window as read, the file rewritten as four lines.
setup_case accepted(const char* name, const char* text, screen_shape screen,
                    const char* file_after) {
    return {name,
            "dummy",
            in_place::text,
            text,
            first_answer::library,
            {infinite_line, attempt_line(screen.w, screen.h, screen.bpp), created_line, title_line},
            screen,
            file_after,
            false};
}

// A file read and its w x h x bpp mode refused: the default window and the defaults written.
setup_case refused(const char* name, const char* text, int w, int h, int bpp) {
    return {name,
            "dummy",
            in_place::text,
            text,
            first_answer::library,
            {infinite_line, attempt_line(w, h, bpp), refused_line, default_line, title_line},
            default_screen,
            defaults_text,
            false};
}

// A folder, a FIFO (which would hold the start in open() for ever) or a device holds no
// settings: none is read, and none is written over.
setup_case unusable(const char* name, in_place file) {
    return {name,
            "dummy",
            file,
            nullptr,
            first_answer::library,
            {infinite_line, no_file_line, default_line, write_error_line, title_line},
            default_screen,
            nullptr,
            false};
}

// A settings file that is there but cannot be read is the player's still: the default window,
// and the file is not written over, as a read-only one is not.
setup_case cannot_be_read(const char* name, in_place file) {
    return {name,
            "dummy",
            file,
            "640\n480\n32\n0\n",
            first_answer::library,
            {infinite_line, no_file_line, default_line, write_error_line, title_line},
            default_screen,
            "640\n480\n32\n0\n",
            false};
}

// An empty file leaves all four fields 0; whether a 0 x 0 x 0 window is granted is the
// library's choice (see video_setup_empty_file).
const setup_case empty_file_refused = [] {
    setup_case c = refused("empty_file_asks_for_zeros_refused", "", 0, 0, 0);
    c.answer = first_answer::refused;
    return c;
}();
const setup_case empty_file_granted = [] {
    setup_case c =
        accepted("empty_file_asks_for_zeros_granted", "", {640, 480, 32, false}, "0\n0\n0\n0\n");
    c.answer = first_answer::granted_640x480;
    c.lines[1] = attempt_line(0, 0, 0);
    return c;
}();

const std::vector<setup_case> setup_cases = {
    accepted("read_and_accepted", "320\n240\n16\n0\n", {320, 240, 16, false}, "320\n240\n16\n0\n"),
    accepted("fullscreen_on_one_line", "1024 768 32 1", {1024, 768, 32, true},
             "1024\n768\n32\n1\n"),
    accepted("flag_two_asks_for_a_window", "640\n480\n32\n2\n", {640, 480, 32, false},
             "640\n480\n32\n0\n"),
    refused("read_and_refused", "-400\n300\n32\n0\n", -400, 300, 32),
    // Sizes beyond 16 bits would reach the window system cut short; they are refused.
    refused("width_beyond_16_bits", "65536\n10\n32\n0\n", 65536, 10, 32),
    refused("height_beyond_16_bits", "100 65536 32 0", 100, 65536, 32),
    refused("width_far_beyond_16_bits", "131072 300 32 0", 131072, 300, 32),
    empty_file_refused,
    empty_file_granted,
    {"file_missing",
     "dummy",
     in_place::nothing,
     nullptr,
     first_answer::library,
     {infinite_line, no_file_line, default_line, title_line},
     default_screen,
     defaults_text,
     false},
    unusable("folder_in_place_of_the_file", in_place::folder),
    unusable("fifo_in_place_of_the_file", in_place::fifo),
    unusable("link_to_a_device", in_place::device_link),
    cannot_be_read("file_without_read_permission", in_place::unreadable_text),
    cannot_be_read("file_whose_reads_fail", in_place::failing_text),
    // No window at all says nothing about the settings: the file stays as it was, or unmade.
    {"no_display_file_missing",
     "no-such-driver",
     in_place::nothing,
     nullptr,
     first_answer::library,
     {no_init_line, no_modes_line, no_file_line, default_line, no_default_line, title_line},
     no_screen,
     no_file,
     true},
    // A display named but dead (no server there), with no driver chosen by the player: the
    // libraries would fall back to a text-mode or offscreen driver that no one sees.
    {"dead_display_and_no_driver_chosen",
     nullptr,
     in_place::text,
     "640\n480\n32\n1\n",
     first_answer::library,
     {no_init_line, no_modes_line, attempt_line(640, 480, 32), refused_line, default_line,
      no_default_line, title_line},
     no_screen,
     "640\n480\n32\n1\n",
     true},
    {"no_display_file_read",
     "no-such-driver",
     in_place::text,
     "640\n480\n32\n1\n",
     first_answer::library,
     {no_init_line, no_modes_line, attempt_line(640, 480, 32), refused_line, default_line,
      no_default_line, title_line},
     no_screen,
     "640\n480\n32\n1\n",
     true},
};

// The test's answers stand in for the first request only; the library answers the rest.
SDL_Surface* refuse_once(int, int, int, Uint32) {
    fake_sdl::set_video_mode = nullptr;
    return nullptr;
}

SDL_Surface* grant_640x480_once(int, int, int, Uint32 flags) {
    fake_sdl::set_video_mode = nullptr;
    return fake_sdl::library_set_video_mode(640, 480, 32, flags);
}

SDL_Surface* refuse_all_but_the_default(int w, int h, int bpp, Uint32 flags) {
    if (w == 400 && h == 300 && bpp == 32 && flags == 0) {
        return fake_sdl::library_set_video_mode(w, h, bpp, flags);
    }
    return nullptr;
}

// The uid and gid of a player who is not root, for a test run as root.
constexpr uid_t a_player = 65534;

// Runs fn as a player: as itself when it is not root, and otherwise with the player's
// effective ids, in a folder the player may write and with the settings file given to them.
void as_player(const std::string& folder, const std::function<void()>& fn) {
    if (geteuid() != 0) {
        fn();
        return;
    }
    EXPECT_EQ(chmod(folder.c_str(), 0777), 0);
    EXPECT_EQ(chown(settings_file_name, a_player, a_player), 0);
    EXPECT_EQ(setegid(a_player), 0);
    EXPECT_EQ(seteuid(a_player), 0);
    fn();
    EXPECT_EQ(seteuid(0), 0);
    EXPECT_EQ(setegid(0), 0);
}

// Prepares the folder and the driver, runs the set-up and returns what it printed.
std::string run_setup(const setup_case& c) {
    const std::string folder = enter_scratch_dir();
    if (c.driver != nullptr) {
        setenv("SDL_VIDEODRIVER", c.driver, 1);
    } else {
        // A display number no server answers on, and no driver chosen.
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        setenv("DISPLAY", ":9999", 1);
        setenv("TERM", "xterm", 1);
    }
    if (c.file == in_place::text || c.file == in_place::unreadable_text ||
        c.file == in_place::failing_text) {
        std::ofstream(settings_file_name, std::ios::binary) << c.text;
    }
    if (c.file == in_place::unreadable_text) {
        EXPECT_EQ(chmod(settings_file_name, 0200), 0);
    } else if (c.file == in_place::folder) {
        EXPECT_EQ(mkdir(settings_file_name, 0755), 0);
    } else if (c.file == in_place::fifo) {
        EXPECT_EQ(mkfifo(settings_file_name, 0644), 0);
    } else if (c.file == in_place::device_link) {
        EXPECT_EQ(symlink("/dev/zero", settings_file_name), 0);
    }
    fake_sdl::video_requests.clear();
    fake_sdl::set_video_mode = c.answer == first_answer::refused           ? refuse_once
                               : c.answer == first_answer::granted_640x480 ? grant_640x480_once
                                                                           : nullptr;
    // Should the set-up ever wait on a FIFO again, the test ends here instead of hanging.
    alarm(60);
    std::string printed;
    if (c.file == in_place::unreadable_text) {
        as_player(folder, [&] { printed = capture_stdout([] { sdl.init(SDL_INIT_VIDEO); }); });
        EXPECT_EQ(chmod(settings_file_name, 0600), 0) << "to read it back";
    } else if (c.file == in_place::failing_text) {
        printed = capture_stdout([] {
            fake_libc::read_error = EIO;
            sdl.init(SDL_INIT_VIDEO);
            fake_libc::reset();
        });
    } else {
        printed = capture_stdout([] { sdl.init(SDL_INIT_VIDEO); });
    }
    alarm(0);
    return printed;
}

// The file type of what stands in the settings file's place, links not followed; 0 for none.
mode_t type_in_place() {
    struct stat info;
    return lstat(settings_file_name, &info) == 0 ? info.st_mode & S_IFMT : 0;
}

void expect_outcome(const setup_case& c, const std::string& printed) {
    std::string expected;
    for (const std::string& line : c.lines) {
        expected += line;
    }
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(sdl.quit, c.quit);
    if (c.screen.w == 0) {
        EXPECT_EQ(sdl.screen, nullptr);
    } else {
        ASSERT_NE(sdl.screen, nullptr);
        EXPECT_EQ(sdl.screen->w, c.screen.w);
        EXPECT_EQ(sdl.screen->h, c.screen.h);
        EXPECT_EQ(sdl.screen->format->BitsPerPixel, c.screen.bpp);
        EXPECT_EQ((sdl.screen->flags & SDL_FULLSCREEN) != 0, c.screen.fullscreen);
        EXPECT_EQ(caption(), "Vexlorn");
    }
    if (c.file_after == no_file) {
        EXPECT_EQ(type_in_place(), 0u) << "no settings file was made";
    } else if (c.file_after != nullptr) {
        EXPECT_EQ(file_text(settings_file_name), c.file_after);
    }
}

class video_setup : public testing::TestWithParam<setup_case> {};

TEST_P(video_setup, prints_its_lines_in_order_and_leaves_window_and_file) {
    const setup_case& c = GetParam();
    std::string printed = run_setup(c);
    expect_outcome(c, printed);
    const mode_t unusable_type = c.file == in_place::folder        ? S_IFDIR
                                 : c.file == in_place::fifo        ? S_IFIFO
                                 : c.file == in_place::device_link ? S_IFLNK
                                                                   : 0;
    if (unusable_type != 0) {
        EXPECT_EQ(type_in_place(), unusable_type) << "what stood in the file's place is left alone";
    }
    for (const fake_sdl::video_request& r : fake_sdl::video_requests) {
        EXPECT_LE(r.w, 65535) << "a width the library cannot hold reached it";
        EXPECT_LE(r.h, 65535) << "a height the library cannot hold reached it";
    }
}

INSTANTIATE_TEST_SUITE_P(outcomes, video_setup, testing::ValuesIn(setup_cases),
                         [](const testing::TestParamInfo<setup_case>& info) {
                             return std::string(info.param.name);
                         });

// Classic SDL 1.2 refuses a 0 x 0 x 0 window on the dummy driver, sdl12-compat grants one of
// the desktop's size: either way the game takes the path that belongs to the answer.
TEST(video_setup_empty_file, follows_the_librarys_own_answer) {
    setup_case c = empty_file_refused;
    c.answer = first_answer::library;
    std::string printed = run_setup(c);
    ASSERT_FALSE(fake_sdl::video_requests.empty());
    const fake_sdl::video_request first = fake_sdl::video_requests.front();
    EXPECT_EQ(first.w, 0);
    EXPECT_EQ(first.h, 0);
    EXPECT_EQ(first.bpp, 0);
    if (first.granted) {
        SCOPED_TRACE("the library granted 0 x 0");
        c = empty_file_granted;
        ASSERT_NE(sdl.screen, nullptr);
        // The size of a granted 0 x 0 window is the library's to choose.
        c.screen.w = sdl.screen->w;
        c.screen.h = sdl.screen->h;
        c.screen.bpp = sdl.screen->format->BitsPerPixel;
        EXPECT_GT(c.screen.w, 0);
        EXPECT_GT(c.screen.h, 0);
    } else {
        SCOPED_TRACE("the library refused 0 x 0");
    }
    expect_outcome(c, printed);
}

TEST(video_mode, a_size_reaches_the_library_only_when_it_fits_in_16_bits) {
    struct size_case {
        int w, h;
        bool asked;
    };
    const size_case cases[] = {
        {65535, 10, true},      {10, 65535, true},   {65536, 10, false}, {10, 65536, false},
        {131072, 300, false},   {-65536, 300, true},  // negative sizes are the library's to refuse
        {2147483647, 1, false},
    };
    enter_scratch_dir();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    for (const size_case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << " x " << k.h);
        fake_sdl::video_requests.clear();
        // Refused in the library's place, so that no huge surface is made.
        fake_sdl::set_video_mode = refuse_all_but_the_default;
        std::string printed = capture_stdout([&] { sdl.set_video(k.w, k.h, 8, 0); });
        EXPECT_EQ(printed, attempt_line(k.w, k.h, 8) + refused_line + default_line);
        ASSERT_EQ(fake_sdl::video_requests.size(), k.asked ? 2u : 1u);
        if (k.asked) {
            EXPECT_EQ(fake_sdl::video_requests[0].w, k.w);
            EXPECT_EQ(fake_sdl::video_requests[0].h, k.h);
        }
        const fake_sdl::video_request defaults = fake_sdl::video_requests.back();
        EXPECT_EQ(defaults.w, 400);
        EXPECT_EQ(defaults.h, 300);
        EXPECT_TRUE(defaults.granted);
        EXPECT_EQ(file_text(settings_file_name), defaults_text);
    }
}

TEST(video_mode, accepted_mode_with_unwritable_file_keeps_the_window) {
    enter_scratch_dir();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    ASSERT_EQ(mkdir(settings_file_name, 0755), 0);
    sdl.width = 320;
    sdl.height = 240;
    sdl.bpp = 16;
    std::string printed = capture_stdout([] { sdl.set_video(320, 240, 16, 0); });
    EXPECT_EQ(printed, attempt_line(320, 240, 16) + created_line + write_error_line);
    ASSERT_NE(sdl.screen, nullptr);
    EXPECT_EQ(sdl.screen->w, 320);
    EXPECT_EQ(sdl.width, 320) << "a failed write does not revert to the defaults";
    EXPECT_FALSE(sdl.quit);
}

TEST(video_mode, set_video_writes_the_fields_not_its_arguments) {
    enter_scratch_dir();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    sdl.width = 1;
    sdl.height = 2;
    sdl.bpp = 3;
    sdl.fullscreen = true;
    capture_stdout([] { sdl.set_video(320, 240, 16, 0); });
    ASSERT_NE(sdl.screen, nullptr);
    EXPECT_EQ(sdl.screen->w, 320);
    EXPECT_EQ(file_text(settings_file_name), "1\n2\n3\n1\n");
}

// Arms a fake mode list for the duration of a test.
class mode_listing : public testing::Test {
protected:
    std::vector<SDL_Rect> rects;
    std::vector<SDL_Rect*> list;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    }
    void TearDown() override { fake_sdl::reset(); }

    void offer(const std::vector<std::pair<int, int>>& sizes) {
        rects.clear();
        for (auto [w, h] : sizes) {
            rects.push_back(SDL_Rect{0, 0, Uint16(w), Uint16(h)});
        }
        list.clear();
        for (SDL_Rect& r : rects) {
            list.push_back(&r);
        }
        list.push_back(nullptr);
        fake_sdl::modes = list.data();
        fake_sdl::list_modes_armed = true;
    }

    std::vector<std::string> kept_labels() {
        std::vector<std::string> labels;
        for (resolution* node = sdl.modes_head; node != nullptr; node = node->next) {
            labels.push_back(std::string(node->label) + "=" + std::to_string(node->w) + "," +
                             std::to_string(node->h));
        }
        return labels;
    }
};

TEST_F(mode_listing, dummy_driver_offers_any_size) {
    std::string printed = capture_stdout([] { sdl.fullscreen_check(); });
    EXPECT_EQ(printed, infinite_line);
    EXPECT_EQ(sdl.modes_head, nullptr);
}

TEST_F(mode_listing, keeps_wide_landscape_modes_in_the_library_order) {
    offer({{1920, 1080}, {799, 600}, {800, 600}, {800, 801}, {800, 800}, {640, 480}, {1280, 1024}});
    std::string printed = capture_stdout([] { sdl.fullscreen_check(); });
    EXPECT_EQ(printed,
              "DEBUG:  Available Fullscreen Video Modes: \n"
              "        1920 x 1080\n"
              "        800 x 600\n"
              "        800 x 800\n"
              "        1280 x 1024\n"
              "DEBUG:  Fullscreen Resolutions Available: 4 \n");
    EXPECT_EQ(kept_labels(),
              std::vector<std::string>({"1920 x 1080=1920,1080", "800 x 600=800,600",
                                        "800 x 800=800,800", "1280 x 1024=1280,1024"}));
    ASSERT_NE(sdl.modes_tail, nullptr);
    EXPECT_EQ(sdl.modes_tail->next, nullptr);
    EXPECT_EQ(sdl.modes_tail->w, 1280);
}

TEST_F(mode_listing, an_empty_list_and_no_list) {
    offer({});
    EXPECT_EQ(capture_stdout([] { sdl.fullscreen_check(); }),
              "DEBUG:  Available Fullscreen Video Modes: \n"
              "DEBUG:  Fullscreen Resolutions Available: 0 \n");
    fake_sdl::modes = nullptr;
    EXPECT_EQ(capture_stdout([] { sdl.fullscreen_check(); }), no_modes_line);
    EXPECT_EQ(sdl.modes_head, nullptr);
}

TEST(resolution_add, appends_nodes_with_their_labels) {
    sdl.resolution_add(800, 600);
    sdl.resolution_add(65535, 65535);
    sdl.resolution_add(1024, 768);
    ASSERT_NE(sdl.modes_head, nullptr);
    const resolution* first = sdl.modes_head;
    const resolution* second = first->next;
    ASSERT_NE(second, nullptr);
    const resolution* third = second->next;
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->next, nullptr);
    EXPECT_EQ(sdl.modes_tail, third);
    EXPECT_STREQ(first->label, "800 x 600");
    EXPECT_EQ(first->w, 800);
    EXPECT_EQ(first->h, 600);
    EXPECT_STREQ(second->label, "65535 x 65535");
    EXPECT_STREQ(third->label, "1024 x 768");
    EXPECT_EQ(third->w, 1024);
    EXPECT_EQ(third->h, 768);
}

TEST(resolution_add, a_label_never_outgrows_its_sixteen_characters) {
    sdl.resolution_add(-2147483647, -2147483647);
    ASSERT_NE(sdl.modes_head, nullptr);
    const char* label = sdl.modes_head->label;
    ASSERT_NE(std::memchr(label, '\0', sizeof sdl.modes_head->label), nullptr);
    EXPECT_EQ(std::string("-2147483647 x -2147483647").rfind(label, 0), 0u)
        << "the label is the start of the text: " << label;
    EXPECT_EQ(sdl.modes_head->w, -2147483647);
}

// With no driver chosen the game takes the first desktop driver that really starts: a library
// that falls back to a window no one sees (sdl12-compat's offscreen one) has not started it.
TEST(video_driver_choice, only_a_desktop_driver_that_starts_is_kept) {
    struct driver_case {
        const char* working;
        std::vector<std::string> tried;
        bool started;
        bool empty_variable;  // set but empty, as by `SDL_VIDEODRIVER= vexlorn`: no choice
    };
    const driver_case cases[] = {
        {"x11", {"x11"}, true, false},
        {"wayland", {"x11", "wayland"}, true, false},
        {"", {"x11", "wayland"}, false, false},
        {"x11", {"x11"}, true, true},
    };
    for (const driver_case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.working[0] != '\0' ? c.working : "none works")
                                        << (c.empty_variable ? ", variable empty" : ""));
        reset_process_state();
        enter_scratch_dir();
        if (c.empty_variable) {
            setenv("SDL_VIDEODRIVER", "", 1);
        } else {
            unsetenv("SDL_VIDEODRIVER");
        }
        fake_sdl::working_desktop_driver = c.working;
        const std::string printed = capture_stdout([] { sdl.init(SDL_INIT_VIDEO); });
        const char* variable = std::getenv("SDL_VIDEODRIVER");
        EXPECT_EQ(printed.find(no_init_line) == std::string::npos, c.started) << printed;
        if (c.started) {
            EXPECT_EQ(fake_sdl::desktop_drivers_tried, c.tried);
            EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
            EXPECT_EQ(variable, nullptr) << "the variable is left as the player had it";
        } else {
            // The window asked for later starts the video again on its own, with the last
            // driver tried and no other.
            ASSERT_GE(fake_sdl::desktop_drivers_tried.size(), c.tried.size());
            EXPECT_TRUE(std::equal(c.tried.begin(), c.tried.end(),
                                   fake_sdl::desktop_drivers_tried.begin()));
            EXPECT_STREQ(variable, "wayland");
        }
    }
    reset_process_state();
}

}  // namespace
