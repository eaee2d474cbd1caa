// sheet_test.cpp: images kept in the screen's layout test as loaded and draw the file's exact
// colours (the loaded ones can be one step off where they overlap brighter pixels); the alpha read
// agrees with SDL in every pixel layout; draw copies draw exactly as what they copy; the
// invaders' kept outlines equal fresh ones.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fleet_fixture.h"
#include "platform/base_collision.h"
#include "platform/surface.h"

using namespace test_support;

namespace {

// The bytes of every pixel row, without the padding at the end of a row.
std::vector<uint8_t> pixel_rows(SDL_Surface* s) {
    std::vector<uint8_t> bytes;
    const int row = s->w * s->format->BytesPerPixel;
    for (int y = 0; y < s->h; ++y) {
        const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        bytes.insert(bytes.end(), p, p + row);
    }
    return bytes;
}

// Every pixel as SDL decomposes it, so that surfaces of different layouts can be compared.
std::vector<uint32_t> decomposed(SDL_Surface* s) {
    std::vector<uint32_t> colours;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(surface.get_pixel(s, x, y), s->format, &r, &g, &b, &a);
            colours.push_back(uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a);
        }
    }
    return colours;
}

// The colours of the screen's top-left w x h pixels, row by row.
std::vector<uint32_t> screen_colours(int w, int h) {
    std::vector<uint32_t> colours;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            colours.push_back(screen_rgb(x, y));
        }
    }
    return colours;
}

// ---- the alpha read ------------------------------------------------------------------------

struct layout {
    const char* name;
    int bpp;
    Uint32 rmask, gmask, bmask, amask;
};

const layout layouts[] = {
    {"32-bit, alpha in the high byte", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
    {"32-bit, alpha in the low byte", 32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF},
    {"32-bit, red low, alpha high", 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
    {"32-bit, four-bit alpha", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0x0F000000},
    {"32-bit without alpha", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
    {"24-bit", 24, 0xFF0000, 0x00FF00, 0x0000FF, 0},
    {"16-bit with alpha", 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {"16-bit", 16, 0xF800, 0x07E0, 0x001F, 0},
    {"8-bit", 8, 0, 0, 0, 0},
};

// Fills every byte with a different value, so that every alpha value appears somewhere.
void fill_bytes(SDL_Surface* s) {
    uint8_t* p = static_cast<uint8_t*>(s->pixels);
    for (int i = 0; i < s->pitch * s->h; ++i) {
        p[i] = uint8_t(i * 7 + i / 256);
    }
}

TEST(surface_alpha, agrees_with_sdl_and_warns_as_a_pixel_read_in_every_layout) {
    for (const layout& l : layouts) {
        SCOPED_TRACE(l.name);
        SDL_Surface* s = SDL_CreateRGBSurface(0, 32, 16, l.bpp, l.rmask, l.gmask, l.bmask, l.amask);
        ASSERT_NE(s, nullptr);
        fill_bytes(s);
        std::vector<uint8_t> expected;
        std::string warned_by_reads = capture_stdout([&] {
            for (int y = 0; y < s->h; ++y) {
                for (int x = 0; x < s->w; ++x) {
                    Uint8 r, g, b, a;
                    SDL_GetRGBA(surface.get_pixel(s, x, y), s->format, &r, &g, &b, &a);
                    expected.push_back(a);
                }
            }
        });
        std::vector<uint8_t> read;
        std::string warned = capture_stdout([&] {
            for (int y = 0; y < s->h; ++y) {
                for (int x = 0; x < s->w; ++x) {
                    read.push_back(surface.get_alpha(s, x, y));
                }
            }
        });
        EXPECT_EQ(read, expected);
        EXPECT_EQ(warned, warned_by_reads);
        SDL_FreeSurface(s);
    }
}

TEST(surface_alpha, pixel_tests_still_read_both_pixels_of_every_pair) {
    // A 24-bit image is solid everywhere and warns on every read; the clear one never does.
    SDL_Surface* deep = SDL_CreateRGBSurface(0, 6, 5, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    SDL_Surface* clear = make_rgba(4, 4, 0xFFFFFF00);
    const std::string warning = "WARNING: Using a 24-bit image - surface->get_pixel\n";

    bool hit = true;
    std::string tested =
        capture_stdout([&] { hit = collision.per_pixel(deep, 0, 0, clear, 3, 2); });
    EXPECT_FALSE(hit);
    EXPECT_EQ(count_lines(tested, warning), 3 * 3);  // the overlap is x 3..5, y 2..4

    shields.destroy(clear, 0, 0, clear, 0, 0);  // nothing solid: nothing printed, nothing lost
    std::string eroded = capture_stdout([&] { shields.destroy(deep, 3, 2, clear, 0, 0); });
    EXPECT_EQ(count_lines(eroded, warning), 1 * 2);  // the overlap is x 3, y 2..3
    SDL_FreeSurface(deep);
    SDL_FreeSurface(clear);
}

// ---- images in the screen's layout -------------------------------------------------------

TEST(surface_load_sheet, keeps_an_image_with_alpha_in_the_screens_layout) {
    SDL_Surface* screen = open_screen();
    SDL_Surface* loaded = surface.load_image("IMG/VX-Sprites.png");
    SDL_Surface* sheet = surface.load_sheet("IMG/VX-Sprites.png");
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(loaded->format->Rmask, screen->format->Rmask) << "the staged sheet loads as RGBA";

    EXPECT_EQ(sheet->format->BitsPerPixel, 32);
    EXPECT_EQ(sheet->format->Rmask, screen->format->Rmask);
    EXPECT_EQ(sheet->format->Gmask, screen->format->Gmask);
    EXPECT_EQ(sheet->format->Bmask, screen->format->Bmask);
    EXPECT_NE(sheet->format->Amask, 0u);
    EXPECT_NE(sheet->flags & SDL_SRCALPHA, 0u);
    EXPECT_EQ(sheet->w, loaded->w);
    EXPECT_EQ(sheet->h, loaded->h);
    EXPECT_EQ(decomposed(sheet), decomposed(loaded)) << "every colour and alpha as in the file";

    // Drawn on the cleared screen, both give the same picture.
    SDL_FillRect(screen, nullptr, 0);
    surface.draw(loaded, screen, 7, 3);
    std::vector<uint8_t> from_loaded = pixel_rows(screen);
    SDL_FillRect(screen, nullptr, 0);
    surface.draw(sheet, screen, 7, 3);
    EXPECT_EQ(pixel_rows(screen), from_loaded);
    SDL_FreeSurface(loaded);
    SDL_FreeSurface(sheet);
}

// The one place where the kept layout draws differently. Over a screen pixel brighter than
// the sprite's, SDL 1.2.15's generic blend of the image as loaded gives the sprite's channel
// plus one; the screen-layout routine copies an opaque pixel exactly. So the converted sheets
// draw the file's colours exactly, and the as-loaded image is off by one in such overlaps
// (a burst over a bunker: 94eea3 against 94efa3). sdl12-compat's generic blend is exact and
// draws both alike.
TEST(surface_load_sheet, an_opaque_pixel_over_a_brighter_one_is_exact_only_in_the_screens_layout) {
    SDL_Surface* screen = open_screen();
    SDL_Surface* bunker = surface.load_sheet("IMG/Shield.png");
    SDL_Surface* loaded = surface.load_image("IMG/Bullet_Explode.png");
    SDL_Surface* sheet = surface.load_sheet("IMG/Bullet_Explode.png");
    ASSERT_NE(bunker, nullptr);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(loaded->format->Rmask, screen->format->Rmask) << "the staged sheet loads as RGBA";

    // The burst over the bunker's top left corner, where both are solid.
    std::vector<uint32_t> under, from_loaded, from_sheet;
    for (SDL_Surface* burst : {loaded, sheet}) {
        SDL_FillRect(screen, nullptr, 0);
        surface.draw(bunker, screen, 0, 0);
        under = screen_colours(loaded->w, loaded->h);
        surface.draw(burst, screen, 0, 0);
        (burst == loaded ? from_loaded : from_sheet) = screen_colours(loaded->w, loaded->h);
    }

    int brighter_below = 0;
    int off_by_one = 0;
    int exact_in_loaded = 0;
    for (int y = 0; y < loaded->h; ++y) {
        for (int x = 0; x < loaded->w; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const size_t i = size_t(y * loaded->w + x);
            const uint32_t sprite = rgba_at(loaded, x, y);
            if ((sprite & 0xFF) == 0) {
                EXPECT_EQ(from_sheet[i], under[i]);
                EXPECT_EQ(from_loaded[i], under[i]);
                continue;
            }
            ASSERT_EQ(sprite & 0xFF, 0xFFu) << "the sheets are opaque or clear";
            const uint32_t colour = sprite >> 8;
            EXPECT_EQ(from_sheet[i], colour) << "the screen's layout draws the file's colour";
            // The generic blend's rounding: one more in each channel the screen beats.
            uint32_t rounded = 0;
            for (int shift : {16, 8, 0}) {
                const uint32_t s = colour >> shift & 0xFF;
                const uint32_t d = under[i] >> shift & 0xFF;
                rounded |= (d > s ? s + 1 : s) << shift;
            }
            brighter_below += rounded != colour;
            off_by_one += rounded != colour && from_loaded[i] == rounded;
            exact_in_loaded += rounded != colour && from_loaded[i] == colour;
            EXPECT_TRUE(from_loaded[i] == colour || from_loaded[i] == rounded);
        }
    }
    ASSERT_GT(brighter_below, 0) << "the case must occur: the bunker is brighter than the burst";
    // Either the library rounds every such pixel up (SDL 1.2.15), or none (sdl12-compat).
    EXPECT_TRUE(off_by_one == brighter_below || exact_in_loaded == brighter_below)
        << off_by_one << " rounded up, " << exact_in_loaded << " exact, of " << brighter_below;
    SDL_FreeSurface(bunker);
    SDL_FreeSurface(loaded);
    SDL_FreeSurface(sheet);
}

TEST(surface_load_sheet, leaves_the_image_as_loaded_without_a_screen_or_without_alpha) {
    enter_scratch_dir();
    SDL_Surface* opaque = make_opaque(5, 4, 0x123456);
    ASSERT_EQ(SDL_SaveBMP(opaque, "opaque.bmp"), 0);
    SDL_FreeSurface(opaque);

    struct load_case {
        const char* path;
        bool with_screen;
    };
    const load_case cases[] = {{"opaque.bmp", true}, {"opaque.bmp", false}};
    for (const load_case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.path << (k.with_screen ? " with" : " without") << " a screen");
        if (k.with_screen) {
            open_screen();
        } else {
            close_screen();
        }
        SDL_Surface* loaded = surface.load_image(k.path);
        SDL_Surface* sheet = surface.load_sheet(k.path);
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->format->BitsPerPixel, loaded->format->BitsPerPixel);
        EXPECT_EQ(sheet->format->Rmask, loaded->format->Rmask);
        EXPECT_EQ(sheet->format->Amask, loaded->format->Amask);
        EXPECT_EQ(pixel_rows(sheet), pixel_rows(loaded));
        SDL_FreeSurface(loaded);
        SDL_FreeSurface(sheet);
    }
}

TEST(surface_load_sheet, an_image_with_alpha_stays_as_loaded_before_the_screen_exists) {
    close_screen();
    SDL_Surface* loaded = surface.load_image("IMG/VX-UFO.png");
    SDL_Surface* sheet = surface.load_sheet("IMG/VX-UFO.png");
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->format->Rmask, loaded->format->Rmask);
    EXPECT_EQ(sheet->format->Amask, loaded->format->Amask);
    EXPECT_EQ(pixel_rows(sheet), pixel_rows(loaded));
    SDL_FreeSurface(loaded);
    SDL_FreeSurface(sheet);
}

// The loaded image is one surface; with no memory for a second, the sheet stays as it loaded
// and still draws, rather than being lost.
TEST(surface_load_sheet, without_memory_for_the_converted_copy_keeps_the_image_as_loaded) {
    ASSERT_NE(open_screen(), nullptr);
    SDL_Surface* loaded = surface.load_image("IMG/VX-UFO.png");
    ASSERT_NE(loaded, nullptr);
    fake_sdl::surfaces_before_failure = 1;
    SDL_Surface* sheet = surface.load_sheet("IMG/VX-UFO.png");
    fake_sdl::surfaces_before_failure = -1;
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->format->Rmask, loaded->format->Rmask);
    EXPECT_EQ(sheet->format->Amask, loaded->format->Amask);
    EXPECT_EQ(pixel_rows(sheet), pixel_rows(loaded));
    SDL_FreeSurface(loaded);
    SDL_FreeSurface(sheet);
}

TEST(surface_load_sheet, a_missing_file_is_named_once_and_gives_null) {
    enter_scratch_dir();
    open_screen();
    SDL_Surface* first = nullptr;
    SDL_Surface* again = nullptr;
    std::string printed = capture_stdout([&] {
        first = surface.load_sheet("IMG/none.png");
        again = surface.load_sheet("IMG/none.png");
    });
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(count_lines(printed, "WARNING: Unable to load image IMG/none.png"), 1) << printed;
}

// ---- draw copies ---------------------------------------------------------------------------

// A background whose every pixel differs from its neighbours, so that a pixel drawn where it
// should not be, or left out, shows.
void paint_pattern(SDL_Surface* screen) {
    static test_support::surface_holder pattern;
    if (pattern == nullptr || pattern->w != screen->w || pattern->h != screen->h) {
        pattern.reset(make_opaque(screen->w, screen->h, 0));
        for (int y = 0; y < screen->h; ++y) {
            for (int x = 0; x < screen->w; ++x) {
                put_rgba(pattern.get(), x, y,
                         uint32_t(x * 5 % 256) << 24 | uint32_t(y * 3 % 256) << 16 |
                             uint32_t((x ^ y) % 256) << 8 | 0xFF);
            }
        }
    }
    surface.draw(pattern.get(), screen, 0, 0);
}

// A w x h image with alpha in the screen's layout, every pixel rgba (0xRRGGBBAA).
SDL_Surface* make_screen_rgba(int w, int h, uint32_t rgba) {
    SDL_Surface* loaded = make_rgba(w, h, rgba);
    SDL_Surface* converted = SDL_DisplayFormatAlpha(loaded);
    SDL_FreeSurface(loaded);
    return converted;
}

struct placement {
    const char* name;
    int x, y;
    bool pattern;  // false: the cleared screen the fleet draws on
};

const placement placements[] = {
    {"inside, on the cleared screen", 7, 3, false},
    {"inside, on a pattern", 40, 30, true},
    {"cut at the top left", -10, -5, true},
    {"cut at the bottom right", 390, 290, true},
};

// The screen's colours after drawing the part, and after drawing the copy, for each
// placement. The byte that the screen's layout leaves unused is not shown, and the libraries
// fill it differently.
void expect_copy_draws_as_part(SDL_Surface* image, SDL_Rect part, SDL_Surface* copy) {
    SDL_Surface* screen = sdl.screen;
    for (const placement& p : placements) {
        SCOPED_TRACE(p.name);
        std::vector<uint32_t> drawn[2];
        for (int way = 0; way < 2; ++way) {
            if (p.pattern) {
                paint_pattern(screen);
            } else {
                SDL_FillRect(screen, nullptr, 0);
            }
            if (way == 0) {
                surface.draw_partial(image, part.w, part.h, part.x, part.y, screen, p.x, p.y);
            } else {
                surface.draw_partial(copy, part.w, part.h, 0, 0, screen, p.x, p.y);
            }
            drawn[way] = screen_colours(screen->w, screen->h);
        }
        EXPECT_EQ(drawn[1], drawn[0]);
    }
}

TEST(surface_draw_copy, every_cell_of_the_sheets_draws_exactly_as_the_cell) {
    open_screen();
    for (const char* path : {"IMG/VX-Sprites.png", "IMG/Shield.png", "IMG/VX-UFO.png"}) {
        SDL_Surface* image = surface.load_sheet(path);
        ASSERT_NE(image, nullptr) << path;
        const int cell = std::min(25, std::min(image->w, image->h));
        for (int y = 0; y + cell <= image->h; y += cell) {
            for (int x = 0; x + cell <= image->w; x += cell) {
                SCOPED_TRACE(testing::Message() << path << " cell " << x << "," << y);
                SDL_Surface* copy = surface.draw_copy(image, cell, cell, x, y);
                ASSERT_NE(copy, nullptr) << "the staged art is opaque or clear";
                expect_copy_draws_as_part(
                    image, SDL_Rect{Sint16(x), Sint16(y), Uint16(cell), Uint16(cell)}, copy);
                SDL_FreeSurface(copy);
            }
        }
        SDL_FreeSurface(image);
    }
}

// Black, the first colour tried as the key, is one of the part's own colours here.
TEST(surface_draw_copy, finds_a_key_that_no_opaque_pixel_has) {
    SDL_Surface* screen = open_screen();
    SDL_Surface* image = make_screen_rgba(9, 7, 0x00000000);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->format->Rmask, screen->format->Rmask);
    for (int x = 0; x < 9; ++x) {
        put_rgba(image, x, 2, 0x000000FF);
        put_rgba(image, x, 4, uint32_t(x) << 8 | 0xFF);  // 0x000001, 0x000002, ...
    }
    SDL_Surface* copy = surface.draw_copy(image, 9, 7, 0, 0);
    ASSERT_NE(copy, nullptr);
    expect_copy_draws_as_part(image, SDL_Rect{0, 0, 9, 7}, copy);
    SDL_FreeSurface(copy);
    SDL_FreeSurface(image);
}

// Every case starts from an image that gets a copy, and spoils one thing.
struct refusal_case {
    const char* name;
    void (*spoil)(SDL_Surface*& image, SDL_Rect& part);
};

const refusal_case refusals[] = {
    {"nothing spoilt: a copy", [](SDL_Surface*&, SDL_Rect&) {}},
    {"a pixel half transparent",
     [](SDL_Surface*& image, SDL_Rect&) { put_rgba(image, 3, 2, 0x40C08080); }},
    {"blending switched off", [](SDL_Surface*& image, SDL_Rect&) { SDL_SetAlpha(image, 0, 0); }},
    {"not in the screen's layout",
     [](SDL_Surface*& image, SDL_Rect&) {
         SDL_FreeSurface(image);
         image = make_rgba(10, 8, 0x336699FF);
     }},
    {"no alpha channel",
     [](SDL_Surface*& image, SDL_Rect&) {
         SDL_Surface* opaque = SDL_DisplayFormat(image);
         SDL_FreeSurface(image);
         image = opaque;
     }},
    {"the part reaches past the right edge", [](SDL_Surface*&, SDL_Rect& part) { part.x = 4; }},
    {"the part starts above the image", [](SDL_Surface*&, SDL_Rect& part) { part.y = -1; }},
    {"no image",
     [](SDL_Surface*& image, SDL_Rect&) {
         SDL_FreeSurface(image);
         image = nullptr;
     }},
    {"a library without colour keys",
     [](SDL_Surface*&, SDL_Rect&) { fake_sdl::ignore_colour_keys = true; }},
    // After a start without any window the library may still answer a screen of its own (seen
    // on sdl12-compat 1.2.68, which then crashed the copy); only the game's window counts.
    {"the game opened no window", [](SDL_Surface*&, SDL_Rect&) { sdl.screen = nullptr; }},
    // Out of memory for the copy itself, then for each of the two trial surfaces.
    {"no memory for the copy",
     [](SDL_Surface*&, SDL_Rect&) { fake_sdl::surfaces_before_failure = 0; }},
    {"no memory for the part's trial",
     [](SDL_Surface*&, SDL_Rect&) { fake_sdl::surfaces_before_failure = 1; }},
    {"no memory for the copy's trial",
     [](SDL_Surface*&, SDL_Rect&) { fake_sdl::surfaces_before_failure = 2; }},
    // The library refuses the copy itself, the key, then each of the two trial copies.
    {"the part's copy refused",
     [](SDL_Surface*&, SDL_Rect&) { fake_sdl::blits_before_failure = 0; }},
    {"the key refused", [](SDL_Surface*&, SDL_Rect&) { fake_sdl::refuse_colour_keys = true; }},
    {"the part's trial refused",
     [](SDL_Surface*&, SDL_Rect&) { fake_sdl::blits_before_failure = 1; }},
    {"the copy's trial refused",
     [](SDL_Surface*&, SDL_Rect&) { fake_sdl::blits_before_failure = 2; }},
};

TEST(surface_draw_copy, is_null_where_the_copy_could_not_draw_exactly) {
    SDL_Surface* screen = open_screen();
    for (const refusal_case& k : refusals) {
        SCOPED_TRACE(k.name);
        fake_sdl::reset();
        sdl.screen = screen;
        const size_t live_before = fake_sdl::live_surface_count();
        SDL_Surface* image = make_screen_rgba(10, 8, 0x00000000);
        ASSERT_NE(image, nullptr);
        for (int x = 2; x < 8; ++x) {
            put_rgba(image, x, 2, 0xC08040FF);
        }
        SDL_Rect part{0, 0, 8, 6};
        k.spoil(image, part);
        SDL_Surface* copy = surface.draw_copy(image, part.w, part.h, part.x, part.y);
        EXPECT_EQ(copy != nullptr, k.spoil == refusals[0].spoil);
        fake_sdl::surfaces_before_failure = -1;
        fake_sdl::blits_before_failure = -1;
        fake_sdl::refuse_colour_keys = false;
        SDL_FreeSurface(copy);
        SDL_FreeSurface(image);
        EXPECT_EQ(fake_sdl::live_surface_count(), live_before) << "every trial surface is freed";
    }
    sdl.screen = screen;
    fake_sdl::reset();
}

// ---- the invaders' kept outlines ----------------------------------------------------------

TEST(fleet_row_shapes, kept_outlines_equal_fresh_ones_in_every_frame_and_row) {
    fleet_fixture::set_up();
    invaders.make_row_shapes();
    for (uint8_t frame : {0, 1, 2}) {
        invaders.frame = frame;
        for (int r = 0; r < fleet::rows; ++r) {
            SCOPED_TRACE(testing::Message() << "frame " << int(frame) << " row " << r);
            SDL_Surface* fresh = invaders.row_shape(r);
            SDL_Surface* kept = invaders.take_row_shape(r);
            ASSERT_NE(fresh, nullptr);
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(pixel_rows(kept), pixel_rows(fresh));
            EXPECT_EQ(kept->format->Amask, fresh->format->Amask);
            invaders.give_back_row_shape(kept);
            SDL_FreeSurface(fresh);
            // Frames 0 and 1 are kept and served again; the explosion frame is made anew. A new
            // surface may reuse a freed one's address, so the kept ones are named by the fleet.
            SDL_Surface* again = invaders.take_row_shape(r);
            bool among_kept = false;
            for (auto& of_frame : invaders.row_shapes) {
                for (SDL_Surface* k : of_frame) {
                    among_kept = among_kept || k == again;
                }
            }
            EXPECT_EQ(among_kept, frame < 2);
            if (frame < 2) {
                EXPECT_EQ(again, kept);
            }
            invaders.give_back_row_shape(again);
        }
    }
}

TEST(fleet_row_shapes, a_sheet_in_the_screens_layout_gives_the_same_outlines) {
    fleet_fixture::set_up();
    SDL_Surface* loaded = invaders.sprites;
    SDL_Surface* converted = SDL_DisplayFormatAlpha(loaded);
    ASSERT_NE(converted, nullptr);
    for (uint8_t frame : {0, 1}) {
        invaders.frame = frame;
        for (int r = 0; r < fleet::rows; ++r) {
            SCOPED_TRACE(testing::Message() << "frame " << int(frame) << " row " << r);
            invaders.sprites = loaded;
            SDL_Surface* from_loaded = invaders.row_shape(r);
            invaders.sprites = converted;
            SDL_Surface* from_converted = invaders.row_shape(r);
            EXPECT_EQ(pixel_rows(from_converted), pixel_rows(from_loaded));
            SDL_FreeSurface(from_loaded);
            SDL_FreeSurface(from_converted);
        }
    }
    invaders.sprites = loaded;
    SDL_FreeSurface(converted);
}

TEST(fleet_row_shapes, another_sheet_is_never_served_the_old_outlines) {
    fleet_fixture::set_up();
    invaders.make_row_shapes();
    SDL_Surface* other = make_rgba(75, 150, 0xFFFFFFFF);  // opaque everywhere
    invaders.sprites = other;
    SDL_Surface* shape = invaders.take_row_shape(0);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(solid_count(shape), 25 * 25);
    invaders.give_back_row_shape(shape);
    invaders.sprites = nullptr;
    SDL_FreeSurface(other);
}

TEST(fleet_row_shapes, without_a_sheet_every_outline_still_reports_its_failed_copy) {
    fleet_fixture::set_up();
    invaders.sprites = nullptr;
    invaders.make_row_shapes();
    for (int i = 0; i < shields::count; ++i) {
        shields.bunker[i] = nullptr;
    }
    std::string printed = capture_stdout([] { invaders.erode_bunkers(); });
    EXPECT_EQ(count_lines(printed, "ERROR: Surface.DrawPartial -> Unable to blit surface \n"),
              fleet::rows);
}

// The same shots and the same march over the bunkers, with and without kept outlines.
struct fleet_outcome {
    std::vector<uint8_t> cells;
    std::vector<uint8_t> bunker;
};

fleet_outcome play(bool kept, uint8_t frame, int shot_x, int shot_y) {
    fleet_fixture::set_up();
    if (kept) {
        invaders.make_row_shapes();
    }
    invaders.frame = frame;
    invaders.y = 130.0f;  // rows 3 and 4 reach into the bunkers' band
    invaders.x = 30.0f;
    shields.bunker[1] = make_rgba(36, 26, 0x00FF00FF);
    for (int i = 0; i < shields::count; ++i) {
        if (i != 1) {
            shields.bunker[i] = nullptr;
        }
    }
    invaders.erode_bunkers();
    player.shot_active = true;
    invaders.kill_check(shot_x, shot_y);
    fleet_outcome outcome{{invaders.cell, invaders.cell + sizeof invaders.cell},
                          pixel_rows(shields.bunker[1])};
    SDL_FreeSurface(shields.bunker[1]);
    shields.bunker[1] = nullptr;
    // The sheet and the shot mask belong to the fixture, which frees them.
    invaders.sprites = nullptr;
    invaders.make_row_shapes();  // lets the kept outlines go
    return outcome;
}

TEST(fleet_row_shapes, kept_outlines_hit_and_erode_exactly_as_fresh_ones) {
    int kills = 0;
    int misses = 0;
    SDL_Surface* whole = make_rgba(36, 26, 0x00FF00FF);
    const std::vector<uint8_t> untouched = pixel_rows(whole);
    SDL_FreeSurface(whole);
    for (uint8_t frame : {0, 1}) {
        for (int shot_y = 128; shot_y < 260; shot_y += 7) {
            for (int shot_x = 28; shot_x < 120; shot_x += 5) {
                SCOPED_TRACE(testing::Message()
                             << "frame " << int(frame) << " shot at " << shot_x << "," << shot_y);
                fleet_outcome fresh = play(false, frame, shot_x, shot_y);
                fleet_outcome kept = play(true, frame, shot_x, shot_y);
                ASSERT_EQ(kept.cells, fresh.cells);
                ASSERT_EQ(kept.bunker, fresh.bunker);
                ASSERT_NE(kept.bunker, untouched) << "the march must eat into the bunker";
                bool killed =
                    std::find(kept.cells.begin(), kept.cells.end(), 0) != kept.cells.end();
                (killed ? kills : misses) += 1;
            }
        }
    }
    // The grid must cover both outcomes for the comparison to mean anything.
    EXPECT_GT(kills, 50);
    EXPECT_GT(misses, 50);
}

// The fixture's sheet in the screen's layout, where every cell gets a draw copy.
void use_sheet_in_screen_layout(test_support::surface_holder& holder) {
    holder.reset(SDL_DisplayFormatAlpha(invaders.sprites));
    ASSERT_NE(holder.get(), nullptr);
    invaders.sprites = holder.get();
}

TEST(fleet_drawn_cells, draw_the_formation_and_the_burst_exactly_as_the_sheet) {
    struct draw_case {
        const char* name;
        uint8_t frame;
        float y;
        int32_t explosion_y;
    };
    const draw_case cases[] = {
        {"frame 0, upper band", 0, 25.0f, 100},
        {"frame 1, upper band", 1, 25.0f, 100},
        {"frame 0, rows in the lower band", 0, 120.0f, 230},
        {"frame 1, rows in the lower band", 1, 120.0f, 230},
    };
    for (const draw_case& k : cases) {
        SCOPED_TRACE(k.name);
        fleet_fixture::set_up();
        test_support::surface_holder sheet;
        use_sheet_in_screen_layout(sheet);
        invaders.make_drawn_cells();
        for (auto& of_row : invaders.drawn_cells) {
            for (SDL_Surface* copy : of_row) {
                ASSERT_NE(copy, nullptr);
            }
        }
        invaders.frame = k.frame;
        invaders.y = k.y;
        invaders.x = 17.0f;
        fleet_fixture::cell(4, 2) = 0;
        invaders.explosion_ticks = SDL_GetTicks();
        invaders.explosion_x = 137;
        invaders.explosion_y = k.explosion_y;

        std::vector<uint32_t> drawn[2];
        for (int way = 0; way < 2; ++way) {
            invaders.drawn_cells_sheet = way == 0 ? nullptr : invaders.sprites;
            SDL_FillRect(sdl.screen, nullptr, 0);
            invaders.draw();
            drawn[way] = screen_colours(sdl.screen->w, sdl.screen->h);
        }
        EXPECT_EQ(drawn[1], drawn[0]);
        invaders.sprites = nullptr;
        invaders.make_drawn_cells();  // lets the copies go
    }
}

TEST(fleet_init, keeps_the_outlines_of_the_sheet_it_loaded) {
    open_screen();
    fake_sdl::reset(100);
    invaders.init();
    ASSERT_NE(invaders.sprites, nullptr);
    EXPECT_EQ(invaders.row_shapes_sheet, invaders.sprites);
    for (auto& of_frame : invaders.row_shapes) {
        for (SDL_Surface* shape : of_frame) {
            ASSERT_NE(shape, nullptr);
            EXPECT_GT(solid_count(shape), 0);
        }
    }
    EXPECT_EQ(invaders.sprites->format->Rmask, sdl.screen->format->Rmask);
    // Every cell is drawn from its copy, on both libraries.
    EXPECT_EQ(invaders.drawn_cells_sheet, invaders.sprites);
    for (auto& of_row : invaders.drawn_cells) {
        for (SDL_Surface* copy : of_row) {
            EXPECT_NE(copy, nullptr);
        }
    }
}

}  // namespace
