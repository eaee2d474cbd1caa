// memory_blit.h: SDL 1.2's software blit and fill on 32-bit pixels in memory. The browser's
// emulation draws on canvases, which know neither colour keys nor surfaces without alpha, so
// there the platform layer draws in memory through this class, as SDL 1.2 does on the
// desktop. The desktop build compiles it too, and a unit test holds it against the real
// library's blits and fills of the same surfaces.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

class memory_blit {
public:
    // What a blit or a fill needs of a surface, in SDL 1.2's terms.
    struct image {
        uint8_t* pixels = nullptr;
        int w = 0;
        int h = 0;
        int pitch = 0;
        uint32_t rmask = 0;
        uint32_t gmask = 0;
        uint32_t bmask = 0;
        uint32_t amask = 0;
        SDL_Rect clip = {0, 0, 0, 0};
        bool keyed = false;  // SDL_SRCCOLORKEY
        uint32_t key = 0;
        bool blended = false;  // SDL_SRCALPHA
        uint8_t alpha = SDL_ALPHA_OPAQUE;
    };

    // The surface as SDL 1.2 describes it (in the browser: as the emulation's surface and
    // this class's own entry points keep it). Null pixels where it is not 32-bit.
    image of(SDL_Surface* s);
    // SDL_UpperBlit: clips the part (the whole source where `from` is null) to the source and
    // the destination's clip rectangle, writes the part drawn back into `to`, and copies or
    // blends it by SDL 1.2's rules for the two surfaces' formats and flags. -1 where a surface
    // is missing or not 32-bit.
    int blit(const image& src, const SDL_Rect* from, image& dst, SDL_Rect* to);
    // SDL_FillRect: the pixel value as it is, in the rectangle (the clip rectangle where
    // `rect` is null) cut to the clip rectangle, which is written back into `rect`.
    int fill(image& dst, SDL_Rect* rect, uint32_t pixel);
    // The screen as a page's canvas takes it at a flip: `shown` holds the frame given last,
    // each pixel with an opaque alpha byte (SDL 1.2's screen leaves that byte to the program).
    // The pixels of `screen` that differ are copied into it, and the rectangle around them is
    // returned, empty when none did. A `shown` of another size starts again: every pixel.
    SDL_Rect show(const image& screen, std::vector<uint32_t>& shown);
};

extern class memory_blit memory_blit;
