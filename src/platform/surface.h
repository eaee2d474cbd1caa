// surface.h: blits, scratch surfaces and single-pixel access for every game object.
// The only code that knows how SDL lays pixels out in memory.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

class surface {
public:
    // The image files already named as not loaded, each named once per run.
    std::set<std::string> reported_images;

    void draw(SDL_Surface* src, SDL_Surface* dst, int x, int y);
    void draw_partial(SDL_Surface* src, int w, int h, int src_x, int src_y, SDL_Surface* dst, int x,
                      int y);
    SDL_Surface* create_transparent(int w, int h);
    uint32_t get_pixel(SDL_Surface* s, int x, int y);
    void set_pixel(SDL_Surface* s, int x, int y, uint32_t pixel);
    // A run of pixel writes into one surface under one lock: the first write locks it, and
    // the end of the scope unlocks it when anything was written. set_pixel takes the lock for
    // every pixel.
    class pixel_writes {
    public:
        explicit pixel_writes(SDL_Surface* s) : target(s) {}
        ~pixel_writes();
        pixel_writes(const pixel_writes&) = delete;
        pixel_writes& operator=(const pixel_writes&) = delete;
        // set_pixel on the target, with its warnings.
        void set_pixel(int x, int y, uint32_t pixel);

        SDL_Surface* target;
        bool locked = false;
    };
    // The pixel's alpha as SDL_GetRGBA gives it (255 where the surface has no alpha channel),
    // read straight from memory for 32-bit surfaces: the pixel tests and the erosion call this
    // for every pixel, so the common case is inline.
    uint8_t get_alpha(SDL_Surface* s, int x, int y) {
        const SDL_PixelFormat* f = s->format;
        if (f->BytesPerPixel == 4 && f->palette == nullptr && f->Amask != 0 && f->Aloss == 0) {
            Uint32 pixel;
            std::memcpy(&pixel, static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4,
                        sizeof pixel);
            return uint8_t((pixel & f->Amask) >> f->Ashift);
        }
        return get_alpha_any_format(s, x, y);
    }
    // get_alpha for every other layout, with get_pixel's warnings.
    uint8_t get_alpha_any_format(SDL_Surface* s, int x, int y);

    // IMG_Load that names a file it could not load, once per file name, so that a missing
    // asset is reported without flooding the console when it is loaded again.
    SDL_Surface* load_image(const char* path);
    // load_image for an image that is only drawn: once a screen exists, an image with an alpha
    // channel is kept in the screen's own layout, which SDL blends several times faster than
    // the loaded one. Colours and alpha stay as in the file, and an opaque pixel draws them
    // exactly; SDL 1.2.15's generic blend of the image as loaded gave one more per channel
    // where the screen below was brighter, so overlaps differ from the as-loaded picture.
    SDL_Surface* load_sheet(const char* path);
    // A copy of the w x h part at (src_x, src_y) of an image that draws exactly as that part
    // does and several times faster: SDL blends every pixel of an image with alpha, but copies
    // a colour-keyed, run-length encoded image run by run and skips its clear runs. Made only
    // where that is exact: the image blends in the screen's own layout, its alpha in the part
    // is all or nothing, and a trial blit on this library gives the same pixels (a library
    // may ignore colour keys). Null otherwise; the caller then draws the part itself. The
    // copy's pixels are kept encoded, so nothing may read or write them.
    SDL_Surface* draw_copy(SDL_Surface* src, int w, int h, int src_x, int src_y);
};

extern class surface surface;
