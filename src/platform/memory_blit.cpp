// memory_blit.cpp: SDL 1.2.15's clipping, its choice of blitter for two 32-bit formats, and the
// arithmetic of each blitter it chooses, one pixel at a time.
#include "platform/memory_blit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

enum class rule {
    copy_same_format,     // SDL_BlitCopy: the whole pixel
    copy_rgb_set_alpha,   // Blit4to4MaskAlpha into a surface with alpha
    copy_rgb_only,        // Blit4to4MaskAlpha into a surface without alpha
    copy_with_alpha,      // BlitNtoNCopyAlpha
    copy_converted,       // BlitNtoN: the colour, and the surface's alpha where there is room
    key_with_alpha,       // BlitNtoNKeyCopyAlpha
    key_converted,        // BlitNtoNKey
    pixel_alpha_fast,     // BlitRGBtoRGBPixelAlpha
    pixel_alpha,          // BlitNtoNPixelAlpha
    surface_alpha_fast,   // BlitRGBtoRGBSurfaceAlpha (and its halving variant at 128)
    surface_alpha,        // BlitNtoNSurfaceAlpha
    surface_alpha_keyed,  // BlitNtoNSurfaceAlphaKey
};

int shift_of(uint32_t mask) {
    return mask == 0 ? 0 : __builtin_ctz(mask);
}

// Only whole bytes are channels of the 32-bit formats this class draws.
bool byte_mask(uint32_t mask) {
    return mask == 0 || (mask >> shift_of(mask)) == 0xFF;
}

bool drawable(const memory_blit::image& s) {
    return s.pixels != nullptr && byte_mask(s.rmask) && byte_mask(s.gmask) && byte_mask(s.bmask) &&
           byte_mask(s.amask);
}

uint32_t channel(uint32_t pixel, uint32_t mask) {
    return (pixel & mask) >> shift_of(mask);
}

uint32_t place(uint32_t value, uint32_t mask) {
    return mask == 0 ? 0 : (value << shift_of(mask)) & mask;
}

uint32_t assemble(const memory_blit::image& f, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return place(r, f.rmask) | place(g, f.gmask) | place(b, f.bmask) | place(a, f.amask);
}

bool same_rgb(const memory_blit::image& a, const memory_blit::image& b) {
    return a.rmask == b.rmask && a.gmask == b.gmask && a.bmask == b.bmask;
}

// SDL_CalculateBlit and the choices under it, for a 32-bit source and destination.
rule choose(const memory_blit::image& src, const memory_blit::image& dst) {
    const bool alpha = src.blended && (src.alpha != SDL_ALPHA_OPAQUE || src.amask != 0);
    if (alpha && src.amask != 0) {
        return same_rgb(src, dst) && src.amask == 0xFF000000 ? rule::pixel_alpha_fast
                                                             : rule::pixel_alpha;
    }
    if (alpha) {
        if (src.keyed) {
            return rule::surface_alpha_keyed;
        }
        return same_rgb(src, dst) && (src.rmask | src.gmask | src.bmask) == 0xFFFFFF
                   ? rule::surface_alpha_fast
                   : rule::surface_alpha;
    }
    if (src.keyed) {
        return src.amask != 0 && dst.amask != 0 ? rule::key_with_alpha : rule::key_converted;
    }
    if (same_rgb(src, dst) && src.amask == dst.amask) {
        return rule::copy_same_format;
    }
    if (same_rgb(src, dst)) {
        return dst.amask != 0 ? rule::copy_rgb_set_alpha : rule::copy_rgb_only;
    }
    return src.amask != 0 && dst.amask != 0 ? rule::copy_with_alpha : rule::copy_converted;
}

// ALPHA_BLEND of SDL 1.2's generic blitters, in their unsigned arithmetic: it rounds toward
// the source, and where the source is darker the value wraps, carrying 2^24 past the channel.
uint32_t blend_generic(uint32_t s, uint32_t d, uint32_t a) {
    return (((s - d) * a + 255) >> 8) + d;
}

// The fast blitters' blend, which rounds down and keeps each channel to its byte.
uint32_t blend_fast(uint32_t s, uint32_t d, uint32_t a) {
    return (uint32_t(((int(s) - int(d)) * int(a)) >> 8) + d) & 0xFF;
}

// PIXEL_FROM_RGBA of the generic blitters, which does not mask: the carry of a wrapped
// channel lands in the byte above it (the alpha byte, above the channel in the lowest byte).
uint32_t assemble_unmasked(const memory_blit::image& f, uint32_t r, uint32_t g, uint32_t b,
                           uint32_t a) {
    return r << shift_of(f.rmask) | g << shift_of(f.gmask) | b << shift_of(f.bmask) |
           (f.amask == 0 ? 0 : a << shift_of(f.amask));
}

uint32_t blend_generic_channels(const memory_blit::image& src, const memory_blit::image& dst,
                                uint32_t s, uint32_t d, uint32_t a, uint32_t dst_alpha) {
    return assemble_unmasked(dst, blend_generic(channel(s, src.rmask), channel(d, dst.rmask), a),
                             blend_generic(channel(s, src.gmask), channel(d, dst.gmask), a),
                             blend_generic(channel(s, src.bmask), channel(d, dst.bmask), a),
                             dst_alpha);
}

uint32_t blend_fast_channels(const memory_blit::image& src, const memory_blit::image& dst,
                             uint32_t s, uint32_t d, uint32_t a) {
    return assemble(dst, blend_fast(channel(s, src.rmask), channel(d, dst.rmask), a),
                    blend_fast(channel(s, src.gmask), channel(d, dst.gmask), a),
                    blend_fast(channel(s, src.bmask), channel(d, dst.bmask), a), 0);
}

// One source pixel over one destination pixel, by the rule; false where the destination
// keeps its pixel.
bool draw_pixel(rule r, const memory_blit::image& src, const memory_blit::image& dst, uint32_t s,
                uint32_t& d) {
    const uint32_t colour = src.rmask | src.gmask | src.bmask;
    switch (r) {
        case rule::copy_same_format:
            d = s;
            return true;
        case rule::copy_rgb_set_alpha:
            d = s | place(src.alpha, dst.amask);
            return true;
        case rule::copy_rgb_only:
            d = s & colour;
            return true;
        case rule::copy_with_alpha:
            d = assemble(dst, channel(s, src.rmask), channel(s, src.gmask), channel(s, src.bmask),
                         channel(s, src.amask));
            return true;
        case rule::copy_converted:
            d = assemble(dst, channel(s, src.rmask), channel(s, src.gmask), channel(s, src.bmask),
                         src.alpha);
            return true;
        case rule::key_with_alpha:
        case rule::key_converted:
            if ((s & ~src.amask) == (src.key & ~src.amask)) {
                return false;
            }
            d = assemble(dst, channel(s, src.rmask), channel(s, src.gmask), channel(s, src.bmask),
                         r == rule::key_with_alpha ? channel(s, src.amask) : src.alpha);
            return true;
        case rule::pixel_alpha_fast: {
            const uint32_t a = channel(s, src.amask);
            if (a == SDL_ALPHA_TRANSPARENT) {
                return false;
            }
            const uint32_t kept = d & ~colour;
            d = a == SDL_ALPHA_OPAQUE ? (s & colour) | kept
                                      : blend_fast_channels(src, dst, s, d, a) | kept;
            return true;
        }
        case rule::pixel_alpha: {
            const uint32_t a = channel(s, src.amask);
            if (a == SDL_ALPHA_TRANSPARENT) {
                return false;
            }
            d = blend_generic_channels(src, dst, s, d, a, channel(d, dst.amask));
            return true;
        }
        case rule::surface_alpha_fast:
            if (src.alpha == 128) {
                d = ((((s & 0x00FEFEFE) + (d & 0x00FEFEFE)) >> 1) + (s & d & 0x00010101)) |
                    0xFF000000;
            } else {
                d = blend_fast_channels(src, dst, s, d, src.alpha) | 0xFF000000;
            }
            return true;
        case rule::surface_alpha_keyed:
            if ((s & ~src.amask) == (src.key & ~src.amask)) {
                return false;
            }
            [[fallthrough]];
        case rule::surface_alpha:
            if (src.alpha == SDL_ALPHA_TRANSPARENT) {
                return false;
            }
            d = blend_generic_channels(src, dst, s, d, src.alpha, SDL_ALPHA_OPAQUE);
            return true;
    }
    return false;
}

uint32_t* row(const memory_blit::image& s, int x, int y) {
    return reinterpret_cast<uint32_t*>(s.pixels + y * s.pitch) + x;
}

// SDL_Rect's fields are 16-bit in SDL 1.2 and int in the browser's headers.
template <typename field>
void set(field& f, int value) {
    f = field(value);
}

// The rows of the two blitters nearly every frame of the game runs through (the sprites onto
// the screen, the ground line and the score box copied), in loops of their own; every other
// rule pixel by pixel.
void copy_row(const uint32_t* s, uint32_t* d, int w) {
    std::memmove(d, s, size_t(w) * sizeof *d);
}

// Whether any pixel of a row of the screen has another colour than the frame shown: most rows
// of a frame are unchanged, and this is the test they all take, two pixels at a time.
bool row_differs(const uint32_t* from, const uint32_t* shown, int w, uint32_t opaque) {
    const uint64_t colour = ~(uint64_t(opaque) << 32 | opaque);
    uint64_t differing = 0;
    int x = 0;
    for (; x + 2 <= w; x += 2) {
        uint64_t a;
        uint64_t b;
        std::memcpy(&a, from + x, sizeof a);
        std::memcpy(&b, shown + x, sizeof b);
        differing |= (a ^ b) & colour;
    }
    if (x < w) {
        differing |= (from[x] ^ shown[x]) & ~opaque;
    }
    return differing != 0;
}

// One row of the screen into the frame shown: the pixels that differ from it, with the bits
// that hold no colour set (`opaque`), and the first and last of them (first > last where the row
// is unchanged).
void update_row(const uint32_t* from, uint32_t* shown, int w, uint32_t opaque, int& first,
                int& last) {
    first = 0;
    while (first < w && (from[first] | opaque) == shown[first]) {
        ++first;
    }
    last = w - 1;
    while (last > first && (from[last] | opaque) == shown[last]) {
        --last;
    }
    for (int x = first; x <= last; ++x) {
        shown[x] = from[x] | opaque;
    }
}

void blend_row_fast(const memory_blit::image& src, const memory_blit::image& dst, const uint32_t* s,
                    uint32_t* d, int w) {
    const uint32_t colour = src.rmask | src.gmask | src.bmask;
    for (int x = 0; x < w; ++x) {
        const uint32_t a = s[x] >> 24;
        if (a == SDL_ALPHA_OPAQUE) {
            d[x] = (s[x] & colour) | (d[x] & ~colour);
        } else if (a != SDL_ALPHA_TRANSPARENT) {
            d[x] = blend_fast_channels(src, dst, s[x], d[x], a) | (d[x] & ~colour);
        }
    }
}

void draw_row(rule r, const memory_blit::image& src, const memory_blit::image& dst,
              const uint32_t* s, uint32_t* d, int w) {
    for (int x = 0; x < w; ++x) {
        uint32_t pixel = d[x];
        if (draw_pixel(r, src, dst, s[x], pixel)) {
            d[x] = pixel;
        }
    }
}

// SDL_IntersectRect.
bool intersect(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect& out) {
    const int x = a.x > b.x ? a.x : b.x;
    const int right = a.x + int(a.w) < b.x + int(b.w) ? a.x + int(a.w) : b.x + int(b.w);
    const int y = a.y > b.y ? a.y : b.y;
    const int bottom = a.y + int(a.h) < b.y + int(b.h) ? a.y + int(a.h) : b.y + int(b.h);
    set(out.x, x);
    set(out.w, right > x ? right - x : 0);
    set(out.y, y);
    set(out.h, bottom > y ? bottom - y : 0);
    return out.w != 0 && out.h != 0;
}

// The part's run on one axis cut to the source: a start before the source moves the place it
// is drawn at by as much.
void clip_to_source(int& from, int& length, int& to, int size) {
    if (from < 0) {
        length += from;
        to -= from;
        from = 0;
    }
    length = std::min(length, size - from);
}

// Cuts one axis of a blit to the destination's clip: the part before the clip's start moves
// the destination and the source on, and the part past its end is dropped.
void clip_axis(int& to, int& length, int& from, int clip_start, int clip_length) {
    const int before = clip_start - to;
    if (before > 0) {
        length -= before;
        to += before;
        from += before;
    }
    const int after = to + length - clip_start - clip_length;
    if (after > 0) {
        length -= after;
    }
}

}  // namespace

memory_blit::image memory_blit::of(SDL_Surface* s) {
    image m;
    if (s == nullptr || s->format->BytesPerPixel != 4) {
        return m;
    }
    const SDL_PixelFormat* f = s->format;
    m.pixels = static_cast<uint8_t*>(s->pixels);
    m.w = s->w;
    m.h = s->h;
    m.pitch = s->pitch;
    m.rmask = f->Rmask;
    m.gmask = f->Gmask;
    m.bmask = f->Bmask;
    m.amask = f->Amask;
    m.keyed = (s->flags & SDL_SRCCOLORKEY) != 0;
    m.blended = (s->flags & SDL_SRCALPHA) != 0;
#ifdef __EMSCRIPTEN__
    // The emulation's surface has no room for SDL 1.2's key and per-surface alpha; the
    // browser's entry points below keep them in two fields that it leaves to the program.
    m.key = uint32_t(reinterpret_cast<uintptr_t>(s->userdata));
    m.alpha = uint8_t(reinterpret_cast<uintptr_t>(s->lock_data));
    // The emulation sets every clip rectangle to the page's canvas; SDL 1.2's is the surface.
    const SDL_Rect whole = {0, 0, s->w, s->h};
    intersect(whole, s->clip_rect, m.clip);
#else
    m.key = f->colorkey;
    m.alpha = f->alpha;
    m.clip = s->clip_rect;
#endif
    return m;
}

int memory_blit::blit(const image& src, const SDL_Rect* from, image& dst, SDL_Rect* to) {
    if (!drawable(src) || !drawable(dst)) {
        return -1;
    }
    SDL_Rect whole = {0, 0, 0, 0};
    if (to == nullptr) {
        to = &whole;
    }
    int src_x = 0;
    int src_y = 0;
    int w = src.w;
    int h = src.h;
    int to_x = to->x;
    int to_y = to->y;
    if (from != nullptr) {
        src_x = from->x;
        w = from->w;
        clip_to_source(src_x, w, to_x, src.w);
        src_y = from->y;
        h = from->h;
        clip_to_source(src_y, h, to_y, src.h);
    }
    // The destination's clip rectangle, with the same 16-bit positions as the library's.
    set(to->x, to_x);
    set(to->y, to_y);
    to_x = to->x;
    to_y = to->y;
    const SDL_Rect& clip = dst.clip;
    clip_axis(to_x, w, src_x, clip.x, clip.w);
    clip_axis(to_y, h, src_y, clip.y, clip.h);
    set(to->x, to_x);
    set(to->y, to_y);
    if (w <= 0 || h <= 0) {
        set(to->w, 0);
        set(to->h, 0);
        return 0;
    }
    set(to->w, w);
    set(to->h, h);
    const rule r = choose(src, dst);
    for (int y = 0; y < h; ++y) {
        const uint32_t* s = row(src, src_x, src_y + y);
        uint32_t* d = row(dst, to_x, to_y + y);
        switch (r) {
            case rule::copy_same_format:
                copy_row(s, d, w);
                break;
            case rule::pixel_alpha_fast:
                blend_row_fast(src, dst, s, d, w);
                break;
            default:
                draw_row(r, src, dst, s, d, w);
                break;
        }
    }
    return 0;
}

int memory_blit::fill(image& dst, SDL_Rect* rect, uint32_t pixel) {
    if (dst.pixels == nullptr) {
        return -1;
    }
    SDL_Rect area = dst.clip;
    if (rect != nullptr) {
        if (!intersect(*rect, dst.clip, *rect)) {
            return 0;
        }
        area = *rect;
    }
    for (int y = 0; y < int(area.h); ++y) {
        std::fill_n(row(dst, area.x, area.y + y), int(area.w), pixel);
    }
    return 0;
}

SDL_Rect memory_blit::show(const image& screen, std::vector<uint32_t>& shown) {
    SDL_Rect changed = {0, 0, 0, 0};
    if (screen.pixels == nullptr) {
        return changed;
    }
    const size_t size = size_t(screen.w) * size_t(screen.h);
    const bool whole = shown.size() != size;
    if (whole) {
        shown.assign(size, 0);  // no pixel shown is transparent: all differ
    }
    const uint32_t opaque = ~(screen.rmask | screen.gmask | screen.bmask);
    int left = screen.w;
    int right = -1;
    int top = screen.h;
    int bottom = -1;
    for (int y = 0; y < screen.h; ++y) {
        const uint32_t* from = row(screen, 0, y);
        uint32_t* to = shown.data() + size_t(y) * size_t(screen.w);
        if (!whole && !row_differs(from, to, screen.w, opaque)) {
            continue;
        }
        int first;
        int last;
        update_row(from, to, screen.w, opaque, first, last);
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (bottom >= 0) {
        set(changed.x, left);
        set(changed.y, top);
        set(changed.w, right - left + 1);
        set(changed.h, bottom - top + 1);
    }
    return changed;
}

class memory_blit memory_blit;

#ifdef __EMSCRIPTEN__
// The browser's blit, fill, per-surface alpha and colour key. Defined here, they take the place
// of the emulation's, which draw on the surfaces' canvases; web/sdl_mends.js keeps every
// surface's picture in its pixel memory and shows the screen's at each flip. SDL 1.2's colour
// key and per-surface alpha live in two fields of the emulation's surface that it never uses
// (the mends set them for each new surface: no key, alpha opaque).
static_assert(offsetof(SDL_Surface, userdata) == 24 && offsetof(SDL_Surface, lock_data) == 32,
              "web/sdl_mends.js sets the key and the alpha at these offsets");

extern "C" int SDL_UpperBlit(SDL_Surface* src, const SDL_Rect* from, SDL_Surface* dst,
                             SDL_Rect* to) {
    const memory_blit::image s = memory_blit.of(src);
    memory_blit::image d = memory_blit.of(dst);
    return memory_blit.blit(s, from, d, to);
}

// The emulation's header declares the rectangle constant, so the clipped one is not written
// back (no caller reads it).
extern "C" int SDL_FillRect(SDL_Surface* dst, const SDL_Rect* rect, Uint32 pixel) {
    memory_blit::image d = memory_blit.of(dst);
    if (rect == nullptr) {
        return memory_blit.fill(d, nullptr, pixel);
    }
    SDL_Rect area = *rect;
    return memory_blit.fill(d, &area, pixel);
}

extern "C" int SDL_SetAlpha(SDL_Surface* s, Uint32 flag, Uint8 alpha) {
    if ((flag & SDL_SRCALPHA) != 0) {
        s->flags |= SDL_SRCALPHA;
        s->lock_data = reinterpret_cast<void*>(uintptr_t(alpha));
    } else {
        s->flags &= ~Uint32(SDL_SRCALPHA);
        s->lock_data = reinterpret_cast<void*>(uintptr_t(SDL_ALPHA_OPAQUE));
    }
    return 0;
}

// The screen as the page's canvas last took it, and the rectangle of it the last flip changed,
// which is all the canvas is given. The emulation's screen holds red, green and blue in its
// first three bytes, as a canvas does.
struct shown_frame {
    uint32_t* pixels;
    int32_t x, y, w, h;
};

// `whole` forgets the frame shown (a new canvas, or one the browser cleared).
extern "C" EMSCRIPTEN_KEEPALIVE const shown_frame* vexlorn_opaque_frame(SDL_Surface* screen,
                                                                        int whole) {
    static std::vector<uint32_t> frame;
    static shown_frame changed;
    if (whole != 0) {
        frame.clear();
    }
    const SDL_Rect r = memory_blit.show(memory_blit.of(screen), frame);
    changed = {frame.data(), r.x, r.y, r.w, r.h};
    return &changed;
}

extern "C" int SDL_SetColorKey(SDL_Surface* s, int flag, Uint32 key) {
    if ((flag & SDL_SRCCOLORKEY) != 0) {
        s->flags |= SDL_SRCCOLORKEY;
        s->userdata = reinterpret_cast<void*>(uintptr_t(key));
    } else {
        s->flags &= ~Uint32(SDL_SRCCOLORKEY);
        s->userdata = nullptr;
    }
    return 0;
}
#endif
