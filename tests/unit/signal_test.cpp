// signal_test.cpp: a termination request from outside (SIGTERM, Ctrl+C's SIGINT, a closed
// terminal's SIGHUP, Ctrl+Backslash's SIGQUIT) reaches the event drain as the library's quit
// event, and so ends the game as the close button does; a closed pipe's SIGPIPE ends nothing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "app/program.h"
#include "fake_sdl.h"
#include "platform/sdl.h"
#include "test_support.h"

using namespace test_support;

namespace {

struct signal_case {
    const char* name;
    int number;
};

std::ostream& operator<<(std::ostream& out, const signal_case& c) {
    return out << c.name;
}

const signal_case signal_cases[] = {
    {"terminate", SIGTERM},
    {"interrupt_from_the_keyboard", SIGINT},
    {"hang_up", SIGHUP},
    {"quit_from_the_keyboard", SIGQUIT},
};

class termination_signal : public testing::TestWithParam<signal_case> {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        ASSERT_NE(SDL_SetVideoMode(400, 300, 32, 0), nullptr);
        catch_end_signals();
        sdl.quit = false;
    }
    void TearDown() override {
        SDL_Quit();
        sdl.quit = false;
    }
};

TEST_P(termination_signal, is_the_quit_event_and_prints_the_close_button_line) {
    const int number = GetParam().number;
    // The game catches every one of them; without that the signal would end this test's
    // process.
    struct sigaction now;
    ASSERT_EQ(sigaction(number, nullptr, &now), 0);
    ASSERT_NE(now.sa_handler, SIG_DFL) << "the signal is not taken";
    ASSERT_NE(now.sa_handler, SIG_IGN) << "the signal is ignored";

    ASSERT_EQ(raise(number), 0);
    std::string printed = capture_stdout([] { event_update(); });
    EXPECT_EQ(printed, "DEBUG:  Close Button Exit Command Received \n");
    EXPECT_TRUE(sdl.quit);
    EXPECT_EQ(capture_stdout([] { event_update(); }), "") << "one request, one line";
}

INSTANTIATE_TEST_SUITE_P(signals, termination_signal, testing::ValuesIn(signal_cases),
                         [](const testing::TestParamInfo<signal_case>& info) {
                             return std::string(info.param.name);
                         });

// The two signals the libraries would take themselves, sent at the worst moment of the
// start-up: the video has started, so the library's own handler would have queued the quit
// event, and the pads' events are not yet turned off, which empties the classic library's
// queue. The game still ends at its first drain.
const signal_case library_signal_cases[] = {
    {"terminate", SIGTERM},
    {"interrupt_from_the_keyboard", SIGINT},
};

class signal_during_start_up : public testing::TestWithParam<signal_case> {};

TEST_P(signal_during_start_up, ends_the_game_at_the_first_drain) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    enter_scratch_dir();
    fake_sdl::reset(1000);
    catch_end_signals();
    static int number;
    number = GetParam().number;
    fake_sdl::set_video_mode = [](int w, int h, int bpp, Uint32 flags) {
        raise(number);
        return fake_sdl::library_set_video_mode(w, h, bpp, flags);
    };
    const std::string started = capture_stdout([] { program_init(); });
    fake_sdl::set_video_mode = nullptr;
    ASSERT_NE(sdl.screen, nullptr) << started;
    EXPECT_EQ(capture_stdout([] { event_update(); }),
              "DEBUG:  Close Button Exit Command Received \n");
    EXPECT_TRUE(sdl.quit);
    capture_stdout([] { program_cleanup(); });
}

INSTANTIATE_TEST_SUITE_P(signals, signal_during_start_up, testing::ValuesIn(library_signal_cases),
                         [](const testing::TestParamInfo<signal_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

TEST(broken_pipe, is_ignored_so_that_a_closed_output_never_ends_the_game) {
    catch_end_signals();
    struct sigaction now;
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    ASSERT_EQ(raise(SIGPIPE), 0);
    sdl.quit = false;
    EXPECT_EQ(capture_stdout([] { event_update(); }), "");
    EXPECT_FALSE(sdl.quit);
}

// Started under nohup, the game keeps the hang-up ignored as it was asked, and still takes
// the other signals.
TEST(hang_up_ignored_before_the_start, stays_ignored) {
    struct sigaction hang_up_before;
    struct sigaction quit_before;
    ASSERT_EQ(sigaction(SIGHUP, nullptr, &hang_up_before), 0);
    ASSERT_EQ(sigaction(SIGQUIT, nullptr, &quit_before), 0);
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGQUIT, SIG_DFL);
    catch_end_signals();
    struct sigaction hang_up;
    struct sigaction quit;
    ASSERT_EQ(sigaction(SIGHUP, nullptr, &hang_up), 0);
    ASSERT_EQ(sigaction(SIGQUIT, nullptr, &quit), 0);
    sigaction(SIGHUP, &hang_up_before, nullptr);
    sigaction(SIGQUIT, &quit_before, nullptr);
    EXPECT_EQ(hang_up.sa_handler, SIG_IGN);
    EXPECT_NE(quit.sa_handler, SIG_DFL);
    EXPECT_NE(quit.sa_handler, SIG_IGN);
}
