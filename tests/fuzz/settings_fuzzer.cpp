// settings_fuzzer.cpp: arbitrary bytes as a settings file, read by the settings reader. The
// reading rules themselves are the unit tests' table (settings_test.cpp); here only what holds
// for any text: each field is either read, the same whatever it held before, or left alone,
// and once one is left alone so are the fields after it; and what was read, written back as
// the game writes it (four decimal lines), reads back the same. Any breach or memory fault
// is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/sdl.h"

namespace {

struct fields {
    int32_t width;
    int32_t height;
    int32_t bpp;
    bool fullscreen;
};

fields read_from(const std::string& text, const fields& start) {
    sdl.width = start.width;
    sdl.height = start.height;
    sdl.bpp = start.bpp;
    sdl.fullscreen = start.fullscreen;
    std::istringstream in(text);
    sdl.read_values(in);
    return {sdl.width, sdl.height, sdl.bpp, sdl.fullscreen};
}

// True when the field was read (both readings agree) and false when it was left alone (each
// reading kept its own start); anything else aborts.
template <typename T>
bool was_read(T a, T b, T a_start, T b_start) {
    if (a == b) {
        return true;
    }
    if (a == a_start && b == b_start) {
        return false;
    }
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Two starts that differ in every field show a field that is wrongly written or kept.
    const fields a_start = {-7, -8, -9, false};
    const fields b_start = {7, 8, 9, true};
    const fields a = read_from(text, a_start);
    const fields b = read_from(text, b_start);
    const bool read[] = {
        was_read(a.width, b.width, a_start.width, b_start.width),
        was_read(a.height, b.height, a_start.height, b_start.height),
        was_read(a.bpp, b.bpp, a_start.bpp, b_start.bpp),
        was_read(a.fullscreen, b.fullscreen, a_start.fullscreen, b_start.fullscreen),
    };
    for (int i = 1; i < 4; ++i) {
        if (read[i] && !read[i - 1]) {
            std::abort();
        }
    }

    std::ostringstream written;
    written << a.width << "\n"
            << a.height << "\n"
            << a.bpp << "\n"
            << (a.fullscreen ? 1 : 0) << "\n";
    const fields again = read_from(written.str(), b_start);
    if (again.width != a.width || again.height != a.height || again.bpp != a.bpp ||
        again.fullscreen != a.fullscreen) {
        std::abort();
    }
    return 0;
}
