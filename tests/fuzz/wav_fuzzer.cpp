// wav_fuzzer.cpp: arbitrary bytes as one of the game's sound files, loaded the way the game
// loads them: the header check first and, for what it admits, SDL_mixer's own reader and
// converter. A refusal is an answer; a crash, a hang or a memory fault is a finding, because
// the check exists to keep every file the libraries cannot take away from them.
#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/mixer_base.h"

namespace {

std::string sound_path;

void remove_sound_file() {
    unlink(sound_path.c_str());
}

// The device as the game opens it, on the dummy driver, and one scratch file to load from: the
// check reads the file by name, as the game does.
bool open_audio_and_scratch_file() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 4096) != 0) {
        std::fprintf(stderr, "wav_fuzzer: no audio device: %s\n", SDL_GetError());
        return false;
    }
    char name[] = "/tmp/vexlorn-wav-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        std::perror("wav_fuzzer: mkstemp");
        return false;
    }
    close(fd);
    sound_path = name;
    std::atexit(remove_sound_file);
    // Only the first refusal of a path is printed; sfx_volume above 0 lets it print at all.
    mixer.sfx_volume = 1;
    return true;
}

bool write_sound_file(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(sound_path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = size == 0 || std::fwrite(data, size, 1, file) == 1;
    return std::fclose(file) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = open_audio_and_scratch_file();
    if (!ready || !write_sound_file(data, size)) {
        std::abort();
    }
    Mix_Chunk* chunk = mixer.load_sfx(sound_path.c_str());
    if (chunk != nullptr) {
        Mix_FreeChunk(chunk);
    }
    return 0;
}
