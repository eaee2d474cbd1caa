// memory_blit_test.cpp: the browser's blit and fill, held against the SDL 1.2 library's own
// for the same surfaces: every pair of the 32-bit formats the game and the browser use, with
// and without colour keys and per-surface alpha, clipped at every edge.
//
// memory_blit follows the classic SDL 1.2.15, whose every blend the table checks. sdl12-compat
// blends by SDL2's rules, which round otherwise, set the alpha byte otherwise and keep a
// colour key beside alpha, and since 1.2.68 (over SDL2 2.32) it copies the key's pixels of a
// source with an alpha channel. The two libraries agree, and so the table checks there, on
// what the game draws: copies, colour keys on sources without alpha (the desktop's keyed
// copies), and pixels clear or opaque blended onto a surface without alpha in the same colour
// layout (a sheet onto the screen).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory_blit.h"

namespace {

struct format {
    const char* name;
    uint32_t r, g, b, a;
};

// The desktop's screen and converted sheets, the browser's surfaces and scratch surfaces, and
// one layout with its alpha in the low byte.
const format formats[] = {
    {"XRGB", 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
    {"ARGB", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
    {"XBGR", 0x000000FF, 0x0000FF00, 0x00FF0000, 0},
    {"ABGR", 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
    {"RGBA", 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF},
};

struct flags {
    const char* name;
    bool blended;  // SDL_SetAlpha's flag
    uint8_t alpha;
    bool keyed;
};

// Whether the library linked is the classic SDL 1.2 (1.2.15) rather than sdl12-compat (1.2.50
// and later).
bool classic_library() {
    return SDL_Linked_Version()->patch < 50;
}

const flags settings[] = {
    {"no alpha flag", false, 0, false},  {"alpha flag, opaque", true, 255, false},
    {"alpha flag, 0", true, 0, false},   {"alpha flag, 128", true, 128, false},
    {"alpha flag, 77", true, 77, false}, {"key", false, 0, true},
    {"key, alpha 255", true, 255, true}, {"key, alpha 77", true, 77, true},
    {"key, alpha 128", true, 128, true},
};

// Where sdl12-compat draws as the classic library does (above).
bool both_libraries_agree(const format& sf, const flags& fl, const format& df) {
    if (!fl.blended) {
        return !fl.keyed || sf.a == 0;
    }
    if (fl.keyed || fl.alpha != SDL_ALPHA_OPAQUE) {
        return false;
    }
    return sf.a == 0 || (df.a == 0 && sf.r == df.r && sf.g == df.g && sf.b == df.b);
}

struct placement {
    const char* name;
    bool partial;
    SDL_Rect from;
    int x, y;
    bool clipped;  // the destination's clip rectangle is {3, 2, 9, 7}
};

const placement placements[] = {
    {"whole, inside", false, {0, 0, 0, 0}, 2, 1, false},
    {"whole, past the top left", false, {0, 0, 0, 0}, -3, -2, false},
    {"whole, past the bottom right", false, {0, 0, 0, 0}, 10, 9, false},
    {"part, inside", true, {2, 1, 4, 3}, 5, 5, false},
    {"part starting before the source", true, {-2, -1, 6, 5}, 1, 1, false},
    {"part running past the source", true, {5, 4, 9, 9}, 0, 0, false},
    {"whole, in a clip rectangle", false, {0, 0, 0, 0}, 1, 1, true},
    {"nothing left", false, {0, 0, 0, 0}, 40, 1, false},
};

constexpr int src_w = 8;
constexpr int src_h = 6;
constexpr int dst_w = 14;
constexpr int dst_h = 12;

// A 32-bit surface's pixel as it is in memory, every byte.
uint32_t raw_pixel(SDL_Surface* s, int x, int y) {
    uint32_t pixel;
    std::memcpy(&pixel, static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, 4);
    return pixel;
}

void set_raw_pixel(SDL_Surface* s, int x, int y, uint32_t pixel) {
    std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, &pixel, 4);
}

// A small generator of its own, so that the pixels are the same on every machine.
uint32_t next(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8 ^ state << 13;
}

// Pixels of every colour, with the alpha values that take each branch of the blends: clear,
// opaque, low, half and high; every fifth pixel is the colour key with some alpha.
void paint(SDL_Surface* s, uint32_t seed, uint32_t key) {
    static const uint8_t alphas[] = {0, 255, 1, 128, 200, 37, 255, 0};
    static const uint8_t clear_or_opaque[] = {0, 255, 0, 255, 255, 0, 255, 0};
    const uint8_t* const chosen = classic_library() ? alphas : clear_or_opaque;
    uint32_t state = seed;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            const uint32_t random = next(state);
            const uint8_t alpha = chosen[(x + 3 * y) % 8];
            Uint32 pixel = SDL_MapRGBA(s->format, Uint8(random), Uint8(random >> 8),
                                       Uint8(random >> 16), alpha) |
                           (random & ~(s->format->Rmask | s->format->Gmask | s->format->Bmask |
                                       s->format->Amask));
            if ((x + y * s->w) % 5 == 0) {
                pixel = key | (pixel & s->format->Amask);
            }
            set_raw_pixel(s, x, y, pixel);
        }
    }
}

SDL_Surface* make(const format& f, int w, int h) {
    return SDL_CreateRGBSurface(0, w, h, 32, f.r, f.g, f.b, f.a);
}

// What a player sees of a pixel: its colour, and its alpha where the surface has one. The
// byte that a layout without alpha leaves unused is never shown, and the libraries fill it
// differently.
uint32_t shown(SDL_Surface* s, int x, int y) {
    const SDL_PixelFormat* f = s->format;
    return raw_pixel(s, x, y) & (f->Rmask | f->Gmask | f->Bmask | f->Amask);
}

std::string differences(SDL_Surface* expected, SDL_Surface* actual) {
    std::string found;
    int count = 0;
    for (int y = 0; y < expected->h; ++y) {
        for (int x = 0; x < expected->w; ++x) {
            if (shown(expected, x, y) != shown(actual, x, y) && ++count <= 3) {
                char line[96];
                std::snprintf(line, sizeof line, " (%d,%d) library %08x, ours %08x", x, y,
                              shown(expected, x, y), shown(actual, x, y));
                found += line;
            }
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ:" + found;
}

bool same_rect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// One blit by the library and by memory_blit, of the same source onto two copies of the same
// destination; the pixels and the rectangle written back must agree.
void compare_blit(const format& sf, const flags& fl, const format& df, const placement& p,
                  int& cases) {
    SDL_Surface* src = make(sf, src_w, src_h);
    SDL_Surface* by_library = make(df, dst_w, dst_h);
    SDL_Surface* by_us = make(df, dst_w, dst_h);
    ASSERT_TRUE(src && by_library && by_us);
    const Uint32 key = SDL_MapRGB(src->format, 0x40, 0x80, 0xC0);
    paint(src, 7, key);
    paint(by_library, 11, key);
    paint(by_us, 11, key);
    SDL_SetAlpha(src, fl.blended ? SDL_SRCALPHA : 0, fl.alpha);
    if (fl.keyed) {
        SDL_SetColorKey(src, SDL_SRCCOLORKEY, key);
    }
    if (p.clipped) {
        SDL_Rect clip = {3, 2, 9, 7};
        SDL_SetClipRect(by_library, &clip);
        SDL_SetClipRect(by_us, &clip);
    }
    SDL_Rect from = p.from;
    SDL_Rect to_library = {Sint16(p.x), Sint16(p.y), 0, 0};
    SDL_Rect to_us = to_library;
    const int library_result =
        SDL_UpperBlit(src, p.partial ? &from : nullptr, by_library, &to_library);
    const memory_blit::image s = memory_blit.of(src);
    memory_blit::image d = memory_blit.of(by_us);
    const int our_result = memory_blit.blit(s, p.partial ? &from : nullptr, d, &to_us);
    const std::string what =
        std::string(sf.name) + " (" + fl.name + ") onto " + df.name + ", " + p.name;
    EXPECT_EQ(our_result, library_result) << what;
    EXPECT_TRUE(same_rect(to_us, to_library))
        << what << ": rect " << to_us.x << "," << to_us.y << " " << to_us.w << "x" << to_us.h
        << ", library's " << to_library.x << "," << to_library.y << " " << to_library.w << "x"
        << to_library.h;
    const std::string diff = differences(by_library, by_us);
    EXPECT_EQ(diff, "") << what;
    SDL_FreeSurface(src);
    SDL_FreeSurface(by_library);
    SDL_FreeSurface(by_us);
    ++cases;
}

TEST(memory_blit_table, every_blit_draws_the_librarys_pixels) {
    int cases = 0;
    int skipped = 0;
    for (const format& sf : formats) {
        for (const flags& fl : settings) {
            for (const format& df : formats) {
                if (!classic_library() && !both_libraries_agree(sf, fl, df)) {
                    skipped += 8;
                    continue;
                }
                for (const placement& p : placements) {
                    compare_blit(sf, fl, df, p, cases);
                }
            }
        }
    }
    EXPECT_EQ(cases + skipped, 5 * 9 * 5 * 8);
    // At the least every plain copy, and every keyed one from the two layouts without alpha.
    EXPECT_GE(cases, (5 + 2) * 5 * 8);
}

TEST(memory_blit_table, every_fill_writes_the_librarys_pixels) {
    struct fill_case {
        const char* name;
        bool whole;
        SDL_Rect rect;
        bool clipped;
        Uint32 pixel;
    };
    const fill_case cases[] = {
        {"whole surface, black with no alpha byte", true, {0, 0, 0, 0}, false, 0},
        {"whole surface, a colour with its alpha byte", true, {0, 0, 0, 0}, false, 0x80FF2040},
        {"inside", false, {2, 3, 4, 5}, false, 0x00123456},
        {"past the top left", false, {-3, -2, 6, 5}, false, 0xFFFFFFFF},
        {"past the bottom right", false, {10, 9, 9, 9}, false, 0x7F00FF00},
        {"outside", false, {20, 1, 3, 3}, false, 0x00FF0000},
        {"in a clip rectangle", false, {0, 0, 8, 8}, true, 0x11223344},
        {"whole clip rectangle", true, {0, 0, 0, 0}, true, 0x55667788},
    };
    for (const format& f : formats) {
        for (const fill_case& c : cases) {
            SDL_Surface* by_library = make(f, dst_w, dst_h);
            SDL_Surface* by_us = make(f, dst_w, dst_h);
            ASSERT_TRUE(by_library && by_us);
            paint(by_library, 5, 0);
            paint(by_us, 5, 0);
            if (c.clipped) {
                SDL_Rect clip = {3, 2, 9, 7};
                SDL_SetClipRect(by_library, &clip);
                SDL_SetClipRect(by_us, &clip);
            }
            SDL_Rect rect_library = c.rect;
            SDL_Rect rect_us = c.rect;
            const int library_result =
                SDL_FillRect(by_library, c.whole ? nullptr : &rect_library, c.pixel);
            memory_blit::image d = memory_blit.of(by_us);
            const int our_result = memory_blit.fill(d, c.whole ? nullptr : &rect_us, c.pixel);
            const std::string what = std::string(f.name) + ", " + c.name;
            EXPECT_EQ(our_result, library_result) << what;
            EXPECT_TRUE(same_rect(rect_us, rect_library)) << what;
            EXPECT_EQ(differences(by_library, by_us), "") << what;
            SDL_FreeSurface(by_library);
            SDL_FreeSurface(by_us);
        }
    }
}

// The frame a page's canvas is given at each flip: after every step the frame kept is the
// screen with the bits that hold no colour set, and the rectangle returned is exactly the one
// around the pixels whose colour changed.
TEST(memory_blit_table, a_flip_gives_the_canvas_what_changed) {
    struct step {
        const char* name;
        int w, h;
        std::vector<std::pair<int, int>> touched;  // pixels given a new colour
        bool unused_byte_only;                     // only the byte that holds no colour
        SDL_Rect expected;
    };
    const step steps[] = {
        {"the first frame, black", 9, 7, {}, false, {0, 0, 9, 7}},
        {"nothing drawn", 9, 7, {}, false, {0, 0, 0, 0}},
        {"one pixel", 9, 7, {{4, 3}}, false, {4, 3, 1, 1}},
        {"the unused byte alone", 9, 7, {{2, 5}}, true, {0, 0, 0, 0}},
        {"two corners", 9, 7, {{0, 6}, {8, 0}}, false, {0, 0, 9, 7}},
        {"a row's last pixel and a column's first", 9, 7, {{8, 2}, {5, 4}}, false, {5, 2, 4, 3}},
        {"a new size", 5, 4, {}, false, {0, 0, 5, 4}},
        {"the first pixel", 5, 4, {{0, 0}}, false, {0, 0, 1, 1}},
    };
    for (const format& f : {formats[0], formats[2]}) {
        std::vector<uint32_t> shown;
        uint32_t colour = 1;
        SDL_Surface* screen = nullptr;
        for (const step& st : steps) {
            if (screen == nullptr || screen->w != st.w) {
                SDL_FreeSurface(screen);
                screen = make(f, st.w, st.h);
                ASSERT_TRUE(screen);
            }
            const uint32_t unused = ~(f.r | f.g | f.b);
            for (const auto& [x, y] : st.touched) {
                const uint32_t p = raw_pixel(screen, x, y);
                set_raw_pixel(screen, x, y,
                              st.unused_byte_only ? p ^ unused : (colour++ * 0x010305u) & ~unused);
            }
            const SDL_Rect changed = memory_blit.show(memory_blit.of(screen), shown);
            const std::string what = std::string(f.name) + ", " + st.name;
            EXPECT_TRUE(same_rect(changed, st.expected))
                << what << ": " << changed.x << "," << changed.y << " " << changed.w << "x"
                << changed.h;
            ASSERT_EQ(shown.size(), size_t(st.w * st.h)) << what;
            for (int y = 0; y < st.h; ++y) {
                for (int x = 0; x < st.w; ++x) {
                    EXPECT_EQ(shown[size_t(y * st.w + x)], raw_pixel(screen, x, y) | unused)
                        << what << " at " << x << "," << y;
                }
            }
        }
        SDL_FreeSurface(screen);
    }
}

TEST(memory_blit_table, a_missing_or_unsupported_surface_is_refused) {
    SDL_Surface* deep = SDL_CreateRGBSurface(0, 4, 4, 32, 0xFF, 0xFF00, 0xFF0000, 0);
    SDL_Surface* shallow = SDL_CreateRGBSurface(0, 4, 4, 16, 0xF800, 0x07E0, 0x001F, 0);
    ASSERT_TRUE(deep && shallow);
    memory_blit::image d = memory_blit.of(deep);
    const memory_blit::image s = memory_blit.of(shallow);
    const memory_blit::image none = memory_blit.of(nullptr);
    SDL_Rect to = {0, 0, 0, 0};
    EXPECT_EQ(memory_blit.blit(none, nullptr, d, &to), -1);
    EXPECT_EQ(memory_blit.blit(s, nullptr, d, &to), -1);
    SDL_FreeSurface(deep);
    SDL_FreeSurface(shallow);
}

}  // namespace
