// mixer_base.h: the audio device and the game's sound effects.
// Channel plan: 0 the player's shot, 1 the mystery ship's flight loop, 2 and 3 unused,
// -1 (any free channel, 4 to 63) for everything else.
#pragma once

#include <SDL_mixer.h>

#include <cstdint>
#include <set>
#include <string>

class mixer_base {
public:
    int32_t channels;
    int32_t sfx_volume;
    int32_t music_volume;
    // The sound files already named as not loaded, each named once per run.
    std::set<std::string> reported_sounds;

    void init();
    void reserve_channels(int count);
    void cleanup();
    void sfx_play(Mix_Chunk* chunk, int channel);
    void sfx_loop(Mix_Chunk* chunk, int channel, int loops);

    // Opens the WAV file in mode "rb" and loads it; names a file it could not load, once. The
    // header is read first, and only plain PCM that both SDL 1.2 libraries play safely reaches
    // the mixer (8 or 16 bits, 1 or 2 channels, 8,000 to 192,000 Hz, a block align of one
    // sample frame, the format found alike with and without chunk padding); any other file
    // counts as not loaded.
    Mix_Chunk* load_sfx(const char* path);
};

extern mixer_base mixer;
