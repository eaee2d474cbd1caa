// icon_gen.cpp: writes the browser page's favicon and app icons into the folder named on the
// command line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "icon_art.h"

namespace {

struct icon_file {
    const char* name;
    int size;
    bool maskable;
};

// The tab's icon, the two sizes a web app manifest needs to be installable, and the one a
// launcher may cut to its own shape.
const icon_file icon_files[] = {
    {"favicon.png", 32, false},
    {"icon-192.png", 192, false},
    {"icon-512.png", 512, false},
    {"icon-maskable-512.png", 512, true},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: icon_gen OUTPUT_FOLDER\n");
        return 2;
    }
    std::filesystem::path folder(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::printf("icon_gen: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    bool all_written = true;
    for (const icon_file& file : icon_files) {
        std::filesystem::path path = folder / file.name;
        image icon = file.maskable ? make_maskable_icon(file.size) : make_icon(file.size);
        if (!icon.write_png(path)) {
            std::printf("icon_gen: cannot write %s\n", path.c_str());
            all_written = false;
        }
    }
    return all_written ? 0 : 1;
}
