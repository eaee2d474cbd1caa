// mixer_base.cpp: the audio device and the game's sound effects.
#include "platform/mixer_base.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include <sys/types.h>

namespace {

constexpr int requested_channels = 64;
constexpr int effect_volume = 25;
constexpr int background_volume = 100;

// What both SDL 1.2 libraries play safely, and nothing else: a list of what is known to work
// rather than of what is known to crash. The classic library's converter crashed on a rate of
// 0 to 86 Hz or a format without channels, and its ADPCM decoder divided by a block align of
// 0; sdl12-compat refused some of those files and played others.
constexpr Uint32 pcm_format = 1;
constexpr Uint32 most_channels = 2;
constexpr Uint32 lowest_rate = 8000;
constexpr Uint32 highest_rate = 192000;

// Chunks that may stand before the format chunk are skipped; a file with more is no sound.
constexpr int most_chunks_before_format = 64;
constexpr std::uint64_t riff_header_size = 12;
constexpr std::uint64_t chunk_header_size = 8;

Uint32 little_endian(const Uint8* bytes, int count) {
    Uint32 value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

bool read_at(std::FILE* file, std::uint64_t at, Uint8* bytes, std::size_t count) {
    return fseeko(file, off_t(at), SEEK_SET) == 0 && std::fread(bytes, count, 1, file) == 1;
}

// The format chunk's first 16 bytes: tag, channels, rate, byte rate, block align, bits.
struct format_chunk {
    bool found;
    std::uint64_t at;
    Uint8 fields[16];
};

// Walks the chunks after the RIFF/WAVE header to the first format chunk; found only when it
// holds a whole format. RIFF pads every odd-sized chunk to an even size, and SDL2 under
// sdl12-compat walks so; the classic library does not pad. The caller walks both ways.
format_chunk find_format(std::FILE* file, bool padded) {
    format_chunk chunk{};
    std::uint64_t at = riff_header_size;
    for (int chunks = 0; chunks <= most_chunks_before_format; ++chunks) {
        Uint8 header[chunk_header_size];
        if (!read_at(file, at, header, sizeof header)) {
            return chunk;
        }
        const Uint32 size = little_endian(header + 4, 4);
        at += chunk_header_size;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            chunk.at = at;
            chunk.found =
                size >= sizeof chunk.fields && read_at(file, at, chunk.fields, sizeof chunk.fields);
            return chunk;
        }
        at += size + (padded ? size % 2 : 0);
    }
    return chunk;
}

struct wav_format {
    Uint32 tag;
    Uint32 channels;
    Uint32 rate;
    Uint32 block_align;
    Uint32 bits;
};

bool admitted(const wav_format& f) {
    return f.tag == pcm_format && (f.bits == 8 || f.bits == 16) && f.channels >= 1 &&
           f.channels <= most_channels && f.rate >= lowest_rate && f.rate <= highest_rate &&
           f.block_align == f.channels * (f.bits / 8);
}

// True when the file holds a format that both libraries play safely; false, with the reason
// as the library's error, otherwise.
bool admitted_wav(std::FILE* file) {
    Uint8 riff[riff_header_size];
    if (!read_at(file, 0, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        SDL_SetError("Unplayable WAV file: no RIFF WAVE header");
        return false;
    }
    const format_chunk padded = find_format(file, true);
    const format_chunk unpadded = find_format(file, false);
    if (padded.found != unpadded.found || (padded.found && padded.at != unpadded.at)) {
        // One library would read a format the other never sees.
        SDL_SetError("Unplayable WAV file: its format is found only with or only without padding");
        return false;
    }
    if (!padded.found) {
        SDL_SetError("Unplayable WAV file: no whole format chunk");
        return false;
    }
    wav_format f;
    f.tag = little_endian(padded.fields, 2);
    f.channels = little_endian(padded.fields + 2, 2);
    f.rate = little_endian(padded.fields + 4, 4);
    f.block_align = little_endian(padded.fields + 12, 2);
    f.bits = little_endian(padded.fields + 14, 2);
    if (!admitted(f)) {
        SDL_SetError("Unplayable WAV format (tag %u, %u bits, %u channels, %u Hz, block align %u)",
                     unsigned(f.tag), unsigned(f.bits), unsigned(f.channels), unsigned(f.rate),
                     unsigned(f.block_align));
        return false;
    }
    return true;
}

// False, with the reason as the library's error, for a file that the mixer is not to see: one
// that cannot be opened or read, and every file but the plain PCM WAV files that both
// libraries play safely. The header is read with the C library rather than through SDL's file
// reader, whose browser build has no read or seek of its own to call.
bool playable(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        SDL_SetError("Couldn't open %s: %s", path, std::strerror(errno));
        return false;
    }
    bool plays = admitted_wav(file);
    if (std::ferror(file) != 0) {
        // A folder opens, and then fails at the first read.
        SDL_SetError("Couldn't read %s: %s", path, std::strerror(errno));
        plays = false;
    }
    std::fclose(file);
    return plays;
}

}  // namespace

void mixer_base::init() {
    std::printf("DEBUG:  Attempting to Init SDL_Mixer \n");
    if (Mix_OpenAudio(44100, 0x8010, 2, 4096) < 0) {
        std::printf("CRITICAL EXISTANCE FAILURE: Error initializing SDL_Mixer: %s\n",
                    SDL_GetError());
        return;
    }
    std::printf("DEBUG:  Attemptint to allocate %i sound channels for use\n", requested_channels);
    channels = Mix_AllocateChannels(requested_channels);
    std::printf("DEBUG:  %i sound channels allocated\n", channels);
    sfx_volume = effect_volume;
    Mix_Volume(-1, sfx_volume);
    music_volume = background_volume;
    Mix_VolumeMusic(music_volume);
    std::printf("DEBUG:  SDL_Mixer Initialized sucessfully \n");
}

void mixer_base::reserve_channels(int count) {
    int reserved = Mix_ReserveChannels(count);
    std::printf("DEBUG:  Reserved %i of %i sound channels requested\n", reserved, count);
}

void mixer_base::cleanup() {
    Mix_CloseAudio();
}

void mixer_base::sfx_play(Mix_Chunk* chunk, int channel) {
    sfx_loop(chunk, channel, 0);
}

void mixer_base::sfx_loop(Mix_Chunk* chunk, int channel, int loops) {
    if (sfx_volume <= 0) {
        return;
    }
    if (Mix_PlayChannelTimed(channel, chunk, loops, -1) < 0) {
        std::printf("DEBUG:  Unable to play sound: %s \n", Mix_GetError());
    }
}

Mix_Chunk* mixer_base::load_sfx(const char* path) {
    Mix_Chunk* chunk = playable(path) ? Mix_LoadWAV_RW(SDL_RWFromFile(path, "rb"), 1) : nullptr;
    // With no audio device every load fails; init has already said why.
    if (chunk == nullptr && sfx_volume > 0) {
        if (reported_sounds.insert(path).second) {
            std::printf("WARNING: Unable to load sound %s - playing on without it: %s\n", path,
                        Mix_GetError());
        }
    }
    return chunk;
}
