// screen_depth_test.cpp: opaque images and the score line on a screen of every depth the
// settings file may ask for, 8-bit with its palette included.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_sdl.h"
#include "game/player.h"
#include "platform/sdl.h"
#include "platform/surface.h"
#include "test_support.h"

using namespace test_support;

namespace {

struct depth_case {
    const char* name;
    int bpp;
};

std::ostream& operator<<(std::ostream& out, const depth_case& c) {
    return out << c.name;
}

const depth_case depth_cases[] = {
    {"palette_of_8_bits", 8},
    {"high_colour_16_bits", 16},
    {"true_colour_24_bits", 24},
    {"true_colour_32_bits", 32},
};

// Pure colours, which every depth shows exactly, 8-bit's 3-3-2 palette included.
const uint32_t colours[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
constexpr int colour_count = int(sizeof colours / sizeof colours[0]);

// What `rgb` (0xRRGGBB) becomes on the screen: the screen's own pixel for it, read back.
uint32_t as_shown(uint32_t rgb) {
    const SDL_PixelFormat* f = sdl.screen->format;
    Uint8 r, g, b;
    SDL_GetRGB(SDL_MapRGB(f, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb)), f, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// Pixel (x, y) of the screen as 0xRRGGBB; the pixel service's warnings for 16- and 24-bit
// surfaces are not what these tests are about.
uint32_t shown(int x, int y) {
    uint32_t rgb = 0;
    capture_stdout([&] { rgb = screen_rgb(x, y); });
    return rgb;
}

// A 32-bit image without alpha, as the score box, the ground line and the game-over panel
// are: pixel (x, y) has colour (x + y) modulo the colour list.
SDL_Surface* make_stripes(int w, int h) {
    SDL_Surface* s = make_opaque(w, h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t rgb = colours[(x + y) % colour_count];
            SDL_Rect one = {Sint16(x), Sint16(y), 1, 1};
            SDL_FillRect(s, &one,
                         SDL_MapRGB(s->format, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb)));
        }
    }
    return s;
}

class screen_depth : public testing::TestWithParam<depth_case> {
protected:
    void SetUp() override {
        fake_sdl::reset(10000);
        ASSERT_NE(open_screen(400, 300, GetParam().bpp), nullptr);
        ASSERT_EQ(sdl.screen->format->BitsPerPixel, GetParam().bpp);
        SDL_FillRect(sdl.screen, nullptr, 0);
    }
    void TearDown() override { close_screen(); }
};

TEST_P(screen_depth, an_opaque_image_is_copied_pixel_for_pixel) {
    surface_holder stripes(make_stripes(12, 4));
    struct copy_case {
        const char* name;
        bool partial;
        int src_x, src_y, w, h;  // the part copied (the whole image for draw)
        int x, y;                // where the part's top-left corner goes, clipped or not
    };
    const copy_case cases[] = {
        {"whole_image", false, 0, 0, 12, 4, 10, 20},
        {"part_of_the_image", true, 3, 1, 6, 2, 40, 50},
        {"clipped_at_the_left_edge", false, 0, 0, 12, 4, -5, 70},
        {"part_clipped_at_the_bottom", true, 2, 0, 8, 4, 100, 298},
    };
    for (const copy_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string printed = capture_stdout([&] {
            if (c.partial) {
                surface.draw_partial(stripes.get(), c.w, c.h, c.src_x, c.src_y, sdl.screen, c.x,
                                     c.y);
            } else {
                surface.draw(stripes.get(), sdl.screen, c.x, c.y);
            }
        });
        EXPECT_EQ(printed, "");
        int compared = 0;
        for (int y = -1; y <= c.h; ++y) {
            for (int x = -1; x <= c.w; ++x) {
                const int sx = c.x + x;
                const int sy = c.y + y;
                if (sx < 0 || sy < 0 || sx >= 400 || sy >= 300) {
                    continue;
                }
                const bool inside = x >= 0 && y >= 0 && x < c.w && y < c.h;
                const uint32_t want =
                    inside ? as_shown(colours[(c.src_x + x + c.src_y + y) % colour_count]) : 0;
                ASSERT_EQ(shown(sx, sy), want) << "at (" << sx << ", " << sy << ")";
                compared += inside;
            }
        }
        EXPECT_GT(compared, 0);
    }
}

// The score as the game makes and draws it: the player's own box, rendered at start-up.
TEST_P(screen_depth, the_score_line_shows_as_rendered) {
    ASSERT_EQ(TTF_Init(), 0);
    player = {};
    capture_stdout([] {
        player.init();
        player.draw();
    });
    SDL_Surface* box = player.score_surface;
    ASSERT_NE(box, nullptr);
    ASSERT_NE(player.font, nullptr) << "the staged font is missing from the working folder";
    const int left = 400 - box->w;
    int lit = 0;
    for (int y = 285; y < 300; ++y) {
        for (int x = left; x < 400; ++x) {
            const uint32_t want = as_shown(rgb_at(box, x - left, y - 285));
            ASSERT_EQ(shown(x, y), want) << "at (" << x << ", " << y << ")";
            lit += want != 0;
        }
    }
    EXPECT_GT(lit, 20) << "the text \"SCORE: 0\" is on the screen";
    free_assets(player.base_image, player.shot_image, player.shot_mask, player.explosion_image,
                player.explosion_mask, player.score_surface);
    TTF_CloseFont(player.font);
    player.font = nullptr;
    TTF_Quit();
}

INSTANTIATE_TEST_SUITE_P(depths, screen_depth, testing::ValuesIn(depth_cases),
                         [](const testing::TestParamInfo<depth_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

// On an 8-bit screen an opaque image goes through a 24-bit bridge; without memory for the
// bridge the library's own copy still draws it, quietly, rather than nothing at all.
TEST(screen_depth_bridge, without_memory_for_the_bridge_the_library_draws_directly) {
    fake_sdl::reset(10000);
    ASSERT_NE(open_screen(400, 300, 8), nullptr);
    SDL_FillRect(sdl.screen, nullptr, 0);
    surface_holder stripes(make_stripes(12, 4));
    const size_t live_before = fake_sdl::live_surface_count();
    fake_sdl::surfaces_before_failure = 0;
    std::string printed = capture_stdout(
        [&] { surface.draw_partial(stripes.get(), 11, 4, 1, 0, sdl.screen, 10, 20); });
    fake_sdl::surfaces_before_failure = -1;
    EXPECT_EQ(printed, "");
    EXPECT_EQ(fake_sdl::live_surface_count(), live_before);
    // The library's own copy, with its fault: every row of the part in its first colour.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 12; ++x) {
            const uint32_t want = x < 11 ? as_shown(colours[(1 + y) % colour_count]) : 0;
            ASSERT_EQ(shown(10 + x, 20 + y), want) << "at (" << x << ", " << y << ")";
        }
    }
    close_screen();
}

// A copy through the bridge that the library refuses, either half, is reported as the direct
// copy's refusal would be and draws nothing; a part wholly outside the image draws nothing,
// quietly, as the library's own copy would. The bridge is freed in every case.
TEST(screen_depth_bridge, a_refused_or_empty_copy_draws_nothing) {
    struct bridge_case {
        const char* name;
        int blits_before_failure;
        int src_x;
        const char* printed;
    };
    const bridge_case cases[] = {
        {"into the bridge refused", 0, 1,
         "ERROR: Surface.DrawPartial -> Unable to blit surface \n"},
        {"out of the bridge refused", 1, 1,
         "ERROR: Surface.DrawPartial -> Unable to blit surface \n"},
        {"part outside the image", -1, 40, ""},
    };
    fake_sdl::reset(10000);
    ASSERT_NE(open_screen(400, 300, 8), nullptr);
    surface_holder stripes(make_stripes(12, 4));
    for (const bridge_case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_FillRect(sdl.screen, nullptr, 0);
        const size_t live_before = fake_sdl::live_surface_count();
        fake_sdl::blits_before_failure = c.blits_before_failure;
        std::string printed = capture_stdout(
            [&] { surface.draw_partial(stripes.get(), 11, 4, c.src_x, 0, sdl.screen, 10, 20); });
        fake_sdl::blits_before_failure = -1;
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(fake_sdl::live_surface_count(), live_before);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 12; ++x) {
                ASSERT_EQ(shown(10 + x, 20 + y), 0u) << "at (" << x << ", " << y << ")";
            }
        }
    }
    close_screen();
}
