// shields_test.cpp: the bunkers and the ground line: loading, layout, erosion and reset.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fake_sdl.h"
#include "game/shields.h"
#include "platform/sdl.h"
#include "test_support.h"

namespace {

using test_support::make_rgba;
using test_support::put_rgba;
using test_support::rgba_at;
using test_support::screen_rgb;

// Opaque green and opaque black in the packed 0xRRGGBBAA layout that rgba_at returns; the ground
// line starts all green and turns black where it is eroded.
constexpr uint32_t green_rgba = 0x00FF00FF;
constexpr uint32_t black_rgba = 0x000000FF;

// --- A minimal PNG writer (stored deflate blocks), so that a bunker fixture with an alpha
// channel can be loaded through the real image loader.

void put32(std::string& s, uint32_t v) {
    // Writes the value most significant byte first, the byte order PNG uses for its lengths, sizes
    // and checksums.
    for (int shift = 24; shift >= 0; shift -= 8) {
        s += char((v >> shift) & 0xFF);
    }
}

uint32_t crc32_of(const std::string& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        c ^= byte;
        for (int k = 0; k < 8; ++k) {
            // The bitwise reflected CRC-32: `0u - (c & 1u)` is all ones when the low bit is set
            // and zero otherwise, so the polynomial is applied without a branch.
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
    }
    return ~c;
}

// A PNG chunk is a big-endian length of the data alone, then the type and data, then a CRC taken
// over the type and data together, which is why `body` joins them before the checksum.
void put_chunk(std::string& png, const std::string& type, const std::string& data) {
    put32(png, uint32_t(data.size()));
    std::string body = type + data;
    png += body;
    put32(png, crc32_of(body));
}

// Wraps the bytes in a zlib stream of uncompressed stored blocks of at most 65535 bytes, each with
// a final-block flag and its length and that length's complement little-endian. The do-while emits
// one block even for empty input; the bunker's 16 rows of 1 + 22 × 4 bytes make 1424 bytes, so a
// single final block.
std::string zlib_stored(const std::string& raw) {
    std::string z = "\x78\x01";
    size_t pos = 0;
    do {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z += char(last ? 1 : 0);
        z += char(n & 0xFF);
        z += char(n >> 8);
        z += char(~n & 0xFF);
        z += char((~n >> 8) & 0xFF);
        z += raw.substr(pos, n);
        pos += n;
    } while (pos < raw.size());
    // The Adler-32 checksum of the uncompressed bytes closes the stream, written big-endian.
    uint32_t a = 1, b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, b << 16 | a);
    return z;
}

void write_png(const std::string& path, SDL_Surface* image) {
    std::string raw;
    for (int y = 0; y < image->h; ++y) {
        // Each scanline starts with a filter type byte; 0 stores the row unfiltered.
        raw += '\0';
        for (int x = 0; x < image->w; ++x) {
            // Going most significant byte first turns a 0xRRGGBBAA value into the R, G, B, A byte
            // order of an 8-bit RGBA image.
            put32(raw, rgba_at(image, x, y));
        }
    }
    std::string header;
    put32(header, uint32_t(image->w));
    put32(header, uint32_t(image->h));
    // After width and height come bit depth 8 and colour type 6 (RGBA), then zero compression,
    // filter and interlace methods.
    header += std::string("\x08\x06\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", zlib_stored(raw));
    put_chunk(png, "IEND", "");
    std::ofstream(path, std::ios::binary) << png;
}

// --- The bunker fixture: opaque, coloured by position, with a transparent arch at the
// bottom.

constexpr int bunker_w = 22;
constexpr int bunker_h = 16;

// The arch is the 6 × 6 block x 8 to 13, y 10 to 15; those fixture pixels are fully transparent.
bool in_arch(int x, int y) {
    return y >= 10 && x >= 8 && x < 14;
}

uint32_t bunker_pixel(int x, int y) {
    if (in_arch(x, y)) {
        return 0;
    }
    // Red grows with x and green with y, so each pixel tells its position: (0, 0) gives 0x108010FF
    // and (21, 15) gives 0xE280F1FF. Both channels stay below 0x100, so no value spills into its
    // neighbour.
    return uint32_t(0x10 + 10 * x) << 24 | 0x80u << 16 | uint32_t(0x10 + 15 * y) << 8 | 0xFF;
}

SDL_Surface* make_bunker() {
    SDL_Surface* s = make_rgba(bunker_w, bunker_h, 0);
    for (int y = 0; y < bunker_h; ++y) {
        for (int x = 0; x < bunker_w; ++x) {
            put_rgba(s, x, y, bunker_pixel(x, y));
        }
    }
    return s;
}

// Each test that needs the bunker image writes it into its own scratch folder, and the mkdir
// assertion fails if IMG already exists.
void write_bunker_file() {
    ASSERT_EQ(mkdir("IMG", 0755), 0);
    SDL_Surface* bunker = make_bunker();
    write_png("IMG/Shield.png", bunker);
    SDL_FreeSurface(bunker);
}

// The number of pixels that differ from the fixture; a bunker must be at least as large.
int bunker_differences(SDL_Surface* s) {
    // Returns -1 for a missing or wrongly sized surface, so only a bunker of the fixture's exact
    // size can score 0.
    if (s == nullptr || s->w != bunker_w || s->h != bunker_h) {
        return -1;
    }
    int differences = 0;
    for (int y = 0; y < bunker_h; ++y) {
        for (int x = 0; x < bunker_w; ++x) {
            differences += rgba_at(s, x, y) != bunker_pixel(x, y);
        }
    }
    return differences;
}

// Counts over the whole 400 × 2 ground line, 800 pixels in all.
int ground_count_of(uint32_t rgba) {
    int count = 0;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 400; ++x) {
            count += rgba_at(shields.ground, x, y) == rgba;
        }
    }
    return count;
}

class shields_test : public ::testing::Test {
protected:
    // Each test gets a fresh fake library, an open screen and a scratch folder before anything is
    // loaded or drawn.
    void SetUp() override {
        fake_sdl::reset(1000);
        test_support::open_screen();
        test_support::enter_scratch_dir();
    }
};

TEST_F(shields_test, init_loads_four_separate_bunkers_and_a_green_ground_line) {
    write_bunker_file();

    shields.init();

    for (int i = 0; i < shields::count; ++i) {
        SCOPED_TRACE("bunker " + std::to_string(i));
        EXPECT_EQ(bunker_differences(shields.bunker[i]), 0);
    }
    // Eroding one bunker leaves the others whole: each is a copy of its own.
    SDL_Surface* everything = make_rgba(bunker_w, bunker_h, 0xFFFFFFFF);
    // A fully opaque mask the size of the bunker, placed at the same origin, erodes every solid
    // pixel of bunker 1. If the bunkers shared one surface, bunkers 0, 2 and 3 would be emptied
    // too.
    shields.destroy(everything, 0, 0, shields.bunker[1], 0, 0);
    EXPECT_EQ(test_support::solid_count(shields.bunker[1]), 0);
    EXPECT_EQ(bunker_differences(shields.bunker[0]), 0);
    EXPECT_EQ(bunker_differences(shields.bunker[2]), 0);
    EXPECT_EQ(bunker_differences(shields.bunker[3]), 0);
    SDL_FreeSurface(everything);

    ASSERT_NE(shields.ground, nullptr);
    EXPECT_EQ(shields.ground->w, 400);
    EXPECT_EQ(shields.ground->h, 2);
    EXPECT_EQ(shields.ground->format->BitsPerPixel, 32);
    // No alpha mask on the ground: erosion can only blacken it, as the erosion test checks.
    EXPECT_EQ(shields.ground->format->Amask, 0u);
    EXPECT_EQ(ground_count_of(green_rgba), 800);
}

// A 10 x 10 target, opaque except for a scatter of transparent pixels that carry a colour of
// their own, under a mask with a scatter of alpha-0 pixels. A target pixel is cleared exactly
// when it is solid and lies under a solid mask pixel.
TEST_F(shields_test, destroy_clears_only_solid_pixels_under_solid_mask_pixels) {
    struct placement {
        const char* name;
        int target_x, target_y;
        int mask_x, mask_y;
        int mask_w, mask_h;
        bool changes;
    };
    // Each case sets the two surfaces' origins and the mask size. The first six only touch or miss
    // the target, so no target pixel is cleared and nothing is locked.
    const placement cases[] = {
        {"touching the right edge", 0, 0, 10, 0, 4, 4, false},
        {"touching the left edge", 0, 0, -4, 3, 4, 4, false},
        {"touching the top edge", 0, 0, 3, -4, 4, 4, false},
        {"touching the bottom edge", 0, 0, 3, 10, 4, 4, false},
        {"touching a corner", 0, 0, 10, 10, 4, 4, false},
        {"apart", 0, 0, 11, 0, 4, 4, false},
        {"over the bottom right corner", 0, 0, 8, 8, 4, 4, true},
        {"over the top left corner", 0, 0, -2, -1, 4, 4, true},
        {"inside", 0, 0, 3, 3, 4, 4, true},
        {"larger than the target", 0, 0, -2, -3, 14, 15, true},
        {"inside, both placed on the screen", 45, 220, 50, 225, 4, 4, true},
        {"over the top edge, both placed on the screen", 135, 220, 140, 217, 4, 4, true},
    };
    auto target_pixel = [](int x, int y) {
        // Every fifth pixel by `x * 7 + y` is transparent yet coloured, so a cleared pixel (0)
        // differs from a skipped one.
        return (x * 7 + y) % 5 == 0 ? 0x12345600u : 0x336699FFu;
    };
    // Alpha-0 mask pixels stay white, so the code must go by alpha and not by colour. In "inside",
    // target (4, 4) lies under mask (1, 1), which is solid; 4 × 7 + 4 = 32 is not a multiple of 5,
    // so that pixel is cleared. Target (3, 4) lies under solid mask (0, 1) but is itself
    // transparent (25), so it stays.
    auto mask_solid = [](int x, int y) { return (x + y) % 3 != 0; };

    for (const placement& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Surface* target = make_rgba(10, 10, 0);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                put_rgba(target, x, y, target_pixel(x, y));
            }
        }
        SDL_Surface* mask = make_rgba(c.mask_w, c.mask_h, 0);
        for (int y = 0; y < c.mask_h; ++y) {
            for (int x = 0; x < c.mask_w; ++x) {
                put_rgba(mask, x, y, mask_solid(x, y) ? 0xFFFFFFFFu : 0xFFFFFF00u);
            }
        }

        fake_sdl::locked.clear();
        fake_sdl::unlocked.clear();
        shields.destroy(mask, c.mask_x, c.mask_y, target, c.target_x, c.target_y);
        // One lock for the whole erosion (a browser copies the surface at every unlock), and
        // none where nothing is cleared.
        const std::vector<SDL_Surface*> once(c.changes ? 1 : 0, target);
        EXPECT_EQ(fake_sdl::locked, once);
        EXPECT_EQ(fake_sdl::unlocked, once);

        int cleared = 0;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                // Maps each target pixel into mask coordinates from the two placements; anything
                // outside the mask rectangle is left alone.
                int mx = c.target_x + x - c.mask_x;
                int my = c.target_y + y - c.mask_y;
                bool under_mask =
                    mx >= 0 && mx < c.mask_w && my >= 0 && my < c.mask_h && mask_solid(mx, my);
                bool target_solid = (target_pixel(x, y) & 0xFF) != 0;
                uint32_t expected = under_mask && target_solid ? 0u : target_pixel(x, y);
                EXPECT_EQ(rgba_at(target, x, y), expected) << "at " << x << ", " << y;
                cleared += expected != target_pixel(x, y);
            }
        }
        EXPECT_EQ(cleared > 0, c.changes);
        // The mask is read only and must come back exactly as it was built.
        for (int y = 0; y < c.mask_h; ++y) {
            for (int x = 0; x < c.mask_w; ++x) {
                EXPECT_EQ(rgba_at(mask, x, y), mask_solid(x, y) ? 0xFFFFFFFFu : 0xFFFFFF00u)
                    << "mask changed at " << x << ", " << y;
            }
        }
        SDL_FreeSurface(target);
        SDL_FreeSurface(mask);
    }
}

TEST_F(shields_test, eroding_the_ground_line_blackens_it_and_it_stays_solid) {
    write_bunker_file();
    shields.init();
    SDL_Surface* mask = make_rgba(3, 3, 0xFFFFFFFF);

    // With the ground at screen rows 280 and 281, as the drawing test expects, the 3 × 3 mask at y
    // 279 covers both rows for x 100 to 102: 6 pixels turn black, leaving 794 green. All 800 stay
    // solid.
    shields.destroy(mask, 100, 279, shields.ground, ground_x, ground_y);

    for (int x = 99; x <= 103; ++x) {
        bool under = x >= 100 && x <= 102;
        EXPECT_EQ(rgba_at(shields.ground, x, 0), under ? black_rgba : green_rgba) << "x " << x;
        EXPECT_EQ(rgba_at(shields.ground, x, 1), under ? black_rgba : green_rgba) << "x " << x;
    }
    EXPECT_EQ(ground_count_of(green_rgba), 794);
    EXPECT_EQ(test_support::solid_count(shields.ground), 800);

    // This mask covers rows 280 to 282 and x 101 to 103; only x = 103 is new, adding 2 black
    // pixels for 8 in all.
    shields.destroy(mask, 101, 280, shields.ground, ground_x, ground_y);
    EXPECT_EQ(ground_count_of(black_rgba), 6 + 2);
    EXPECT_EQ(ground_count_of(green_rgba), 792);
    EXPECT_EQ(test_support::solid_count(shields.ground), 800);
    SDL_FreeSurface(mask);
}

TEST_F(shields_test, reset_restores_all_four_bunkers_and_the_whole_ground_line) {
    write_bunker_file();
    shields.init();
    SDL_Surface* ground = shields.ground;
    // A mask the size of a 400 × 300 screen at the origin covers every bunker and the ground
    // wherever they sit.
    SDL_Surface* wide = make_rgba(400, 300, 0xFFFFFFFF);
    for (int i = 0; i < shields::count; ++i) {
        shields.destroy(wide, 0, 0, shields.bunker[i], bunker_x(i), bunker_y);
        EXPECT_EQ(test_support::solid_count(shields.bunker[i]), 0);
    }
    shields.destroy(wide, 0, 0, shields.ground, ground_x, ground_y);
    ASSERT_EQ(ground_count_of(black_rgba), 800);

    const size_t live = fake_sdl::live_surface_count();
    shields.reset();
    // Reset replaces the bunker surfaces, so an unchanged live count shows the old ones are freed.
    EXPECT_EQ(fake_sdl::live_surface_count(), live) << "a reset frees the bunkers it replaces";
    shields.reset();
    EXPECT_EQ(fake_sdl::live_surface_count(), live) << "a second reset too";

    for (int i = 0; i < shields::count; ++i) {
        SCOPED_TRACE("bunker " + std::to_string(i));
        EXPECT_EQ(bunker_differences(shields.bunker[i]), 0);
    }
    // The ground keeps its surface and is repainted green in place.
    EXPECT_EQ(shields.ground, ground);
    EXPECT_EQ(ground_count_of(green_rgba), 800);
    SDL_FreeSurface(wide);
}

// The layout is fixed in pixels whatever the screen size; a bunker's arch shows the black
// screen behind it.
TEST_F(shields_test, bunkers_and_ground_line_are_drawn_at_fixed_positions) {
    write_bunker_file();
    shields.init();
    struct screen_size {
        int w;
        int h;
    };
    const screen_size sizes[] = {{400, 300}, {1024, 768}};
    const int left_edges[] = {45, 135, 225, 315};
    for (const screen_size& size : sizes) {
        SCOPED_TRACE("screen " + std::to_string(size.w) + " x " + std::to_string(size.h));
        test_support::open_screen(size.w, size.h);
        SDL_FillRect(sdl.screen, nullptr, 0);

        shields.draw();

        for (int left : left_edges) {
            SCOPED_TRACE("bunker at x " + std::to_string(left));
            // Shifting out the alpha byte leaves the RGB that the screen shows for the bunker's
            // top-left corner.
            EXPECT_EQ(screen_rgb(left, 220), bunker_pixel(0, 0) >> 8);
            EXPECT_EQ(screen_rgb(left + bunker_w - 1, 220 + bunker_h - 1),
                      bunker_pixel(bunker_w - 1, bunker_h - 1) >> 8);
            // Fixture pixel (10, 12) lies in the transparent arch, so the black fill shows
            // through.
            EXPECT_EQ(screen_rgb(left + 10, 220 + 12), 0u) << "arch";
            EXPECT_EQ(screen_rgb(left - 1, 220), 0u);
            EXPECT_EQ(screen_rgb(left + bunker_w, 220), 0u);
            EXPECT_EQ(screen_rgb(left, 219), 0u);
        }
        // The ground line is 400 pixels wide even on a 1024-wide screen. ASSERT stops at the first
        // wrong column instead of reporting hundreds.
        for (int x = 0; x < size.w; ++x) {
            uint32_t expected = x < 400 ? 0x00FF00u : 0u;
            ASSERT_EQ(screen_rgb(x, 280), expected) << "x " << x;
            ASSERT_EQ(screen_rgb(x, 281), expected) << "x " << x;
            ASSERT_EQ(screen_rgb(x, 279), 0u) << "x " << x;
            ASSERT_EQ(screen_rgb(x, 282), 0u) << "x " << x;
        }
    }
}

// No image is written here, so IMG/Shield.png is missing for both init and reset. The file must
// still be named on only one line.
TEST_F(shields_test, a_missing_bunker_image_is_reported_once_and_nothing_crashes) {
    std::string output = test_support::capture_stdout([] {
        shields.init();
        shields.reset();
    });
    int lines_naming_the_file = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        lines_naming_the_file += line.find("IMG/Shield.png") != std::string::npos;
    }
    EXPECT_EQ(lines_naming_the_file, 1) << output;
    for (int i = 0; i < shields::count; ++i) {
        EXPECT_EQ(shields.bunker[i], nullptr);
    }

    SDL_Surface* mask = make_rgba(3, 3, 0xFFFFFFFF);
    // Eroding a missing bunker, and eroding with no mask, must both do nothing without crashing;
    // the ground stays fully green.
    shields.destroy(mask, 50, 220, shields.bunker[0], bunker_x(0), bunker_y);
    shields.destroy(nullptr, 50, 280, shields.ground, ground_x, ground_y);
    EXPECT_EQ(ground_count_of(green_rgba), 800);

    SDL_FillRect(sdl.screen, nullptr, 0);
    std::string drawing = test_support::capture_stdout([] { shields.draw(); });
    const std::string blit_error = "ERROR: Surface.Draw -> Unable to blit surface \n";
    std::string four_errors;
    for (int i = 0; i < shields::count; ++i) {
        four_errors += blit_error;
    }
    // Drawing reports one blit error per missing bunker and still draws the ground line.
    EXPECT_EQ(drawing, four_errors);
    EXPECT_EQ(screen_rgb(0, 280), 0x00FF00u);
    EXPECT_EQ(screen_rgb(399, 281), 0x00FF00u);
    SDL_FreeSurface(mask);
}

}  // namespace
