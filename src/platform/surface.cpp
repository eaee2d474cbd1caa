// surface.cpp: blits, scratch surfaces and pixel access in every pixel size SDL uses.
#include "platform/surface.h"

#include "platform/sdl.h"

#include <SDL_image.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

SDL_Rect rect_at(int x, int y) {
    SDL_Rect r;
    r.x = Sint16(x);
    r.y = Sint16(y);
    r.w = 0;
    r.h = 0;
    return r;
}

Uint8* pixel_address(SDL_Surface* s, int x, int y) {
    return static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
}

void store_pixel(SDL_Surface* s, int x, int y, uint32_t pixel) {
    Uint8* p = pixel_address(s, x, y);
    switch (s->format->BytesPerPixel) {
        case 1:
            *p = Uint8(pixel);
            break;
        case 2: {
            std::printf("WARNING: Using a 16-bit image - surface->set_pixel\n");
            Uint16 value = Uint16(pixel);
            std::memcpy(p, &value, sizeof value);
            break;
        }
        case 3:
            std::printf("WARNING: Using a 24-bit image - surface->set_pixel\n");
            p[0] = Uint8(pixel);
            p[1] = Uint8(pixel >> 8);
            p[2] = Uint8(pixel >> 16);
            break;
        case 4:
            std::memcpy(p, &pixel, sizeof pixel);
            break;
        default:
            std::printf("ERROR: Surface.SetPixel -> Nonstandard pixel format\n");
            break;
    }
}

// SDL's copy from a 32-bit surface without alpha or colour key onto an 8-bit one repeats each
// row's first pixel across the whole row when the 8-bit surface holds the default 3-3-2
// palette, as every 8-bit screen does; both SDL 1.2 libraries share the fault. The score, the
// ground line and the game-over panel showed as rows of their left edge's colour: the text
// was not drawn at all. A 24-bit surface takes the libraries' other path, which maps every
// pixel to the same palette entry the faulty path would have.
bool repeats_first_pixel(SDL_Surface* src, SDL_Surface* dst) {
    return src != nullptr && dst != nullptr && src->format->BytesPerPixel == 4 &&
           dst->format->BytesPerPixel == 1 && (src->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA)) == 0;
}

// SDL_UpperBlit, through a 24-bit copy of the part where the library's own copy would fail.
int blit(SDL_Surface* src, SDL_Rect* from, SDL_Surface* dst, SDL_Rect* to) {
    if (!repeats_first_pixel(src, dst)) {
        return SDL_UpperBlit(src, from, dst, to);
    }
    const int w = from != nullptr ? from->w : src->w;
    const int h = from != nullptr ? from->h : src->h;
    SDL_Surface* bridge = SDL_CreateRGBSurface(0, w, h, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    if (bridge == nullptr) {
        return SDL_UpperBlit(src, from, dst, to);
    }
    // The library clips the part to the source and says where in the bridge it landed; that
    // piece goes to the same place on the destination as a direct copy would put it.
    SDL_Rect part = rect_at(0, 0);
    int result = SDL_UpperBlit(src, from, bridge, &part);
    if (result == 0 && part.w > 0 && part.h > 0) {
        SDL_Rect at = rect_at(to->x + part.x, to->y + part.y);
        result = SDL_UpperBlit(bridge, &part, dst, &at);
    }
    SDL_FreeSurface(bridge);
    return result;
}

// The layout in which an opaque pixel of an image with alpha draws its exact colour. The
// screen is the game's own window: after a start that opened none, sdl12-compat 1.2.68 still
// answers SDL_GetVideoSurface with a surface whose format cannot be read.
bool in_screen_layout(const SDL_PixelFormat* f) {
    const SDL_Surface* screen = sdl.screen;
    if (screen == nullptr) {
        return false;
    }
    const SDL_PixelFormat* s = screen->format;
    return f->BytesPerPixel == 4 && s->BytesPerPixel == 4 && f->Rmask == s->Rmask &&
           f->Gmask == s->Gmask && f->Bmask == s->Bmask;
}

bool inside(SDL_Surface* s, const SDL_Rect& part) {
    return part.x >= 0 && part.y >= 0 && part.w > 0 && part.h > 0 && part.x + part.w <= s->w &&
           part.y + part.h <= s->h;
}

// A 32-bit surface in the screen's colour layout without alpha.
SDL_Surface* create_like_screen(int w, int h) {
    const SDL_PixelFormat* s = sdl.screen->format;
    return SDL_CreateRGBSurface(0, w, h, 32, s->Rmask, s->Gmask, s->Bmask, 0);
}

// Only a blend can draw an alpha between clear and opaque.
bool all_or_nothing(SDL_Surface* src, const SDL_Rect& part) {
    for (int y = 0; y < part.h; ++y) {
        for (int x = 0; x < part.w; ++x) {
            const uint8_t alpha = surface.get_alpha(src, part.x + x, part.y + y);
            if (alpha != SDL_ALPHA_TRANSPARENT && alpha != SDL_ALPHA_OPAQUE) {
                return false;
            }
        }
    }
    return true;
}

// The first colour that no opaque pixel of the part has.
Uint32 unused_colour(SDL_Surface* src, const SDL_Rect& part, const SDL_PixelFormat* f) {
    const Uint32 colour_bits = src->format->Rmask | src->format->Gmask | src->format->Bmask;
    std::set<Uint32> used;
    for (int y = 0; y < part.h; ++y) {
        for (int x = 0; x < part.w; ++x) {
            if (surface.get_alpha(src, part.x + x, part.y + y) != SDL_ALPHA_TRANSPARENT) {
                used.insert(surface.get_pixel(src, part.x + x, part.y + y) & colour_bits);
            }
        }
    }
    for (Uint32 c = 0;; ++c) {
        Uint32 key = SDL_MapRGB(f, Uint8(c >> 16), Uint8(c >> 8), Uint8(c));
        if (used.count(key) == 0) {
            return key;
        }
    }
}

// Alike in every colour. The byte that the screen's layout leaves unused is never shown, and
// the libraries fill it differently: over a cleared screen classic SDL leaves it zero both
// ways, while sdl12-compat's blend sets it and its colour-keyed copy clears it.
bool same_colours(SDL_Surface* a, SDL_Surface* b) {
    const Uint32 colour_bits = a->format->Rmask | a->format->Gmask | a->format->Bmask;
    SDL_LockSurface(a);
    SDL_LockSurface(b);
    bool same = true;
    for (int y = 0; y < a->h && same; ++y) {
        for (int x = 0; x < a->w && same; ++x) {
            same = ((surface.get_pixel(a, x, y) ^ surface.get_pixel(b, x, y)) & colour_bits) == 0;
        }
    }
    SDL_UnlockSurface(b);
    SDL_UnlockSurface(a);
    return same;
}

// Draws the part and its copy side by side on a background that differs from the key, so
// that a library which ignores the key, or blends otherwise, shows it.
bool draws_alike(SDL_Surface* src, const SDL_Rect& part, SDL_Surface* copy, Uint32 key) {
    SDL_Surface* from_part = create_like_screen(part.w, part.h);
    SDL_Surface* from_copy = create_like_screen(part.w, part.h);
    bool alike = false;
    if (from_part != nullptr && from_copy != nullptr) {
        const SDL_PixelFormat* f = from_part->format;
        const Uint32 background = key ^ (f->Rmask | f->Gmask | f->Bmask);
        SDL_FillRect(from_part, nullptr, background);
        SDL_FillRect(from_copy, nullptr, background);
        SDL_Rect from = part;
        SDL_Rect to = rect_at(0, 0);
        SDL_Rect copy_to = rect_at(0, 0);
        alike = SDL_UpperBlit(src, &from, from_part, &to) == 0 &&
                SDL_UpperBlit(copy, nullptr, from_copy, &copy_to) == 0 &&
                same_colours(from_part, from_copy);
    }
    SDL_FreeSurface(from_part);
    SDL_FreeSurface(from_copy);
    return alike;
}

}  // namespace

void surface::draw(SDL_Surface* src, SDL_Surface* dst, int x, int y) {
    SDL_Rect to = rect_at(x, y);
    if (blit(src, nullptr, dst, &to) != 0) {
        std::printf("ERROR: Surface.Draw -> Unable to blit surface \n");
    }
}

void surface::draw_partial(SDL_Surface* src, int w, int h, int src_x, int src_y, SDL_Surface* dst,
                           int x, int y) {
    SDL_Rect from;
    from.x = Sint16(src_x);
    from.y = Sint16(src_y);
    from.w = Uint16(w);
    from.h = Uint16(h);
    SDL_Rect to = rect_at(x, y);
    if (blit(src, &from, dst, &to) != 0) {
        std::printf("ERROR: Surface.DrawPartial -> Unable to blit surface \n");
    }
}

SDL_Surface* surface::create_transparent(int w, int h) {
    return SDL_CreateRGBSurface(0, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
}

uint32_t surface::get_pixel(SDL_Surface* s, int x, int y) {
    Uint8* p = pixel_address(s, x, y);
    switch (s->format->BytesPerPixel) {
        case 1:
            return *p;
        case 2: {
            std::printf("WARNING: Using a 16-bit image - surface->get_pixel\n");
            Uint16 value;
            std::memcpy(&value, p, sizeof value);
            return value;
        }
        case 3:
            std::printf("WARNING: Using a 24-bit image - surface->get_pixel\n");
            return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        case 4: {
            Uint32 value;
            std::memcpy(&value, p, sizeof value);
            return value;
        }
        default:
            std::printf("ERROR: Surface.GetPixel -> Nonstandard pixel format\n");
            return 0;
    }
}

// Locked for the write, as SDL asks of code that writes pixels.
void surface::set_pixel(SDL_Surface* s, int x, int y, uint32_t pixel) {
    pixel_writes writes(s);
    writes.set_pixel(x, y, pixel);
}

void surface::pixel_writes::set_pixel(int x, int y, uint32_t pixel) {
    if (!locked) {
        SDL_LockSurface(target);
        locked = true;
    }
    store_pixel(target, x, y, pixel);
}

surface::pixel_writes::~pixel_writes() {
    if (locked) {
        SDL_UnlockSurface(target);
    }
}

uint8_t surface::get_alpha_any_format(SDL_Surface* s, int x, int y) {
    SDL_PixelFormat* f = s->format;
    if (f->BytesPerPixel == 4 && f->palette == nullptr && f->Amask == 0) {
        return SDL_ALPHA_OPAQUE;
    }
    Uint8 r, g, b, a;
    SDL_GetRGBA(get_pixel(s, x, y), f, &r, &g, &b, &a);
    return a;
}

SDL_Surface* surface::load_image(const char* path) {
    SDL_Surface* image = IMG_Load(path);
    if (image == nullptr) {
        // Bunkers are reloaded for every wave; one line per missing file is enough.
        if (reported_images.insert(path).second) {
            std::printf("WARNING: Unable to load image %s - playing on without it: %s\n", path,
                        IMG_GetError());
        }
    }
    return image;
}

SDL_Surface* surface::load_sheet(const char* path) {
    SDL_Surface* image = load_image(path);
    if (image == nullptr || sdl.screen == nullptr || image->format->Amask == 0) {
        return image;
    }
    // Without a converted copy the loaded image still draws, more slowly, and over a brighter
    // screen pixel up to one step lighter per channel.
    SDL_Surface* converted = SDL_DisplayFormatAlpha(image);
    if (converted == nullptr) {
        return image;
    }
    SDL_FreeSurface(image);
    return converted;
}

SDL_Surface* surface::draw_copy(SDL_Surface* src, int w, int h, int src_x, int src_y) {
#ifdef __EMSCRIPTEN__
    // Every surface the browser's emulation makes comes with a canvas element, and each copy
    // takes three, which held the first frame back; the browser's blend in memory draws the
    // same pixels (the unit test memory_blit_table holds it to the library's).
    return nullptr;
#endif
    SDL_Rect part;
    part.x = Sint16(src_x);
    part.y = Sint16(src_y);
    part.w = Uint16(w);
    part.h = Uint16(h);
    if (src == nullptr || (src->flags & SDL_SRCALPHA) == 0 || src->format->Amask == 0 ||
        (src->flags & SDL_SRCCOLORKEY) != 0 || !in_screen_layout(src->format) ||
        !inside(src, part)) {
        return nullptr;
    }
    SDL_Surface* copy = create_like_screen(w, h);
    if (copy == nullptr) {
        return nullptr;
    }
    SDL_LockSurface(src);
    const bool exact = all_or_nothing(src, part);
    const Uint32 key = unused_colour(src, part, copy->format);
    SDL_UnlockSurface(src);
    // The opaque pixels as the library's own blend writes them, the key everywhere else.
    SDL_FillRect(copy, nullptr, key);
    SDL_Rect from = part;
    SDL_Rect to = rect_at(0, 0);
    if (!exact || SDL_UpperBlit(src, &from, copy, &to) != 0 ||
        SDL_SetColorKey(copy, SDL_SRCCOLORKEY | SDL_RLEACCEL, key) != 0 ||
        !draws_alike(src, part, copy, key)) {
        SDL_FreeSurface(copy);
        return nullptr;
    }
    return copy;
}
