// fleet_art.cpp: the invader sheet: three kinds in two frames, a burst, and the lower-band
// recolour.
#include "art.h"
#include "pixel_art.h"

namespace {

// Each sprite gets a 25 by 25 cell, so the sheet is three cells wide and two bands of three cells
// tall, 75 by 150 pixels.
constexpr int cell = 25;
// Each pattern character becomes a 2 by 2 block. The widest pattern is 12 characters, or 24
// pixels, so every sprite fits inside a 25-pixel cell.
constexpr int scale = 2;

}  // namespace

// Frame 0 and frame 1 of each kind; '#' body, 'o' eye, '*' pupil, '^' glow.
const pattern orb_frames[2] = {
    {
        ".#......#.",
        "..#....#..",
        "..######..",
        ".########.",
        "##oo**oo##",
        "##oo**oo##",
        ".########.",
        "..######..",
        "...^..^...",
    },
    {
        "#........#",
        ".#......#.",
        "..######..",
        ".########.",
        "##o**ooo##",
        "##o**ooo##",
        ".########.",
        "..######..",
        "....^^....",
    },
};

namespace {

// Both manta frames are 12 by 8 characters, which draw as 24 by 16 pixels.
const pattern manta_frames[2] = {
    {
        ".....##.....",
        "....####....",
        ".##.#oo#.##.",
        "############",
        "#####**#####",
        "##.######.##",
        "#...#..#...#",
        "....#..#....",
    },
    {
        "#....##....#",
        "##..####..##",
        ".####oo####.",
        "..########..",
        "...##**##...",
        "...######...",
        "....#..#....",
        "...#....#...",
    },
};

const pattern crawler_frames[2] = {
    {
        "...######...",
        ".##########.",
        "##o*o##o*o##",
        "############",
        ".##.####.##.",
        "..##.##.##..",
        ".#..#..#..#.",
        "#..#....#..#",
    },
    {
        "...######...",
        ".##########.",
        "##o*o##o*o##",
        "############",
        ".##.####.##.",
        "..##.##.##..",
        "..#.#..#.#..",
        ".#..#..#..#.",
    },
};

// At 12 by 12 characters the burst fills 24 by 24 pixels, the largest sprite that still fits one
// cell.
const pattern burst_pattern = {
    "....#.......", ".#..#...#...", "..#.##.##..#", "...####^#.#.", "#.##^^^^##..", ".###^**^^###",
    "..##^**^^##.", "###^^^^^#...", "..#.#^##.#..", ".#..##.##..#", "#...#...#...", ".......#....",
};

// Pairs a kind's two frames with its body colour. The palette for both frames is built from that
// colour.
struct kind_look {
    const pattern* frames;
    rgba body;
};

// The glow '^' is the body colour passed through shade at 1.5, so it follows each kind's colour.
palette invader_palette(rgba body) {
    return {{'#', body},
            {'o', opaque(255, 255, 255)},
            {'*', opaque(40, 20, 60)},
            {'^', shade(body, 1.5f)}};
}

// Centres the scaled pattern in a fresh cell. For the orb, w = 20 and h = 18, so x = (25 - 20) / 2
// = 2 and y = (25 - 18 + 1) / 2 = 4. The +1 puts an odd spare row above the sprite rather than
// below it.
image draw_centred(const pattern& rows, const palette& colours) {
    image result(cell, cell);
    int w = pattern_width(rows) * scale;
    int h = static_cast<int>(rows.size()) * scale;
    int x = (cell - w) / 2;
    int y = (cell - h + 1) / 2;
    draw_pattern(result, rows, colours, x, y, scale);
    // Covers exactly the sprite's rows, from y to y + h - 1, with factors 1.25 and 0.8.
    shade_rows(result, y, y + h - 1, 1.25f, 0.8f);
    return result;
}

// Kinds go down the rows and frames across columns 0 and 1, all offset by `top`. Column 2 holds
// the burst, in the band's first row only.
void draw_band(image& sheet, int top, const kind_look (&kinds)[3]) {
    for (int kind = 0; kind < 3; ++kind)
        for (int frame = 0; frame < 2; ++frame)
            sheet.paste(draw_centred(kinds[kind].frames[frame], invader_palette(kinds[kind].body)),
                        frame * cell, top + kind * cell);
    sheet.paste(make_invader_burst(), 2 * cell, top);
}

}  // namespace

image make_invader_burst() {
    palette colours = {
        {'#', opaque(255, 120, 40)}, {'^', opaque(255, 220, 80)}, {'*', opaque(255, 255, 255)}};
    return draw_centred(burst_pattern, colours);
}

// The upper band is drawn once. The lower band, starting 75 pixels down, is a copy tinted green,
// burst included, so both bands have the same shapes in the same places.
image make_invader_sheet() {
    const kind_look kinds[3] = {{orb_frames, opaque(255, 80, 208)},
                                {manta_frames, opaque(64, 216, 255)},
                                {crawler_frames, opaque(255, 208, 64)}};
    image upper(3 * cell, 3 * cell);
    draw_band(upper, 0, kinds);
    image sheet(3 * cell, 6 * cell);
    sheet.paste(upper, 0, 0);
    sheet.paste(tinted(upper, opaque(70, 255, 90)), 0, 3 * cell);
    return sheet;
}
