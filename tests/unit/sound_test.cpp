// sound_test.cpp: the sound service with the device closed and open on the dummy driver:
// its lines, the reserved channels, looping and a full mixer.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "platform/mixer_base.h"
#include "test_support.h"

using namespace test_support;

namespace {

void real_sleep_ms(int ms) {
    timespec span{0, long(ms) * 1000000L};
    nanosleep(&span, nullptr);
}

int playing_among(int first, int last) {
    int count = 0;
    for (int channel = first; channel <= last; ++channel) {
        count += Mix_Playing(channel) != 0;
    }
    return count;
}

TEST(sound_closed, plays_nothing_and_says_nothing) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Mix_Chunk* chunk = nullptr;
    // With the device open, a null chunk would print the play failure; closed, nothing may.
    std::string printed = capture_stdout([&] {
        mixer.sfx_play(chunk, -1);
        mixer.sfx_play(chunk, 0);
        mixer.sfx_loop(chunk, 1, -1);
        mixer.sfx_loop(chunk, -1, 3);
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(mixer.sfx_volume, 0);
    EXPECT_EQ(mixer.channels, 0);
}

TEST(sound_closed, a_device_that_cannot_open_costs_only_the_sound) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::string printed = capture_stdout([] { mixer.init(); });
    EXPECT_EQ(printed, std::string("DEBUG:  Attempting to Init SDL_Mixer \n") +
                           "CRITICAL EXISTANCE FAILURE: Error initializing SDL_Mixer: " +
                           SDL_GetError() + "\n");
    EXPECT_EQ(mixer.channels, 0);
    EXPECT_EQ(mixer.sfx_volume, 0);
    EXPECT_EQ(mixer.music_volume, 0);
    printed = capture_stdout([] {
        mixer.sfx_play(nullptr, -1);
        mixer.sfx_loop(nullptr, 1, -1);
        mixer.load_sfx("SFX/Missing.wav");
    });
    EXPECT_EQ(printed, "");
}

TEST(sound_closed, the_volume_guard_alone_silences_an_open_device) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    capture_stdout([] { mixer.init(); });
    mixer.sfx_volume = 0;
    std::string printed = capture_stdout([] {
        mixer.sfx_play(nullptr, -1);
        mixer.sfx_loop(nullptr, 1, -1);
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(Mix_Playing(-1), 0);
    mixer.cleanup();
}

class sound_open : public testing::Test {
protected:
    std::string init_printed;
    // The samples stay with the fixture; the chunks only point at them.
    std::vector<std::vector<Uint8>> buffers;
    std::vector<Mix_Chunk*> chunks;

    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        init_printed = capture_stdout([] { mixer.init(); });
        ASSERT_GT(mixer.sfx_volume, 0) << init_printed;
    }
    void TearDown() override {
        // Freeing a chunk halts the channels that play it, so it goes while the device is open.
        for (Mix_Chunk* chunk : chunks) {
            Mix_FreeChunk(chunk);
        }
        mixer.cleanup();
        SDL_Quit();
    }

    // A chunk of silence lasting `ms` at the opened rate, built in the test.
    Mix_Chunk* make_chunk(int ms) {
        buffers.emplace_back(size_t(44100) * 4 * size_t(ms) / 1000, Uint8(0));
        chunks.push_back(Mix_QuickLoad_RAW(buffers.back().data(), Uint32(buffers.back().size())));
        return chunks.back();
    }
};

TEST_F(sound_open, init_opens_sixty_four_channels_at_the_game_volumes) {
    EXPECT_EQ(init_printed,
              "DEBUG:  Attempting to Init SDL_Mixer \n"
              "DEBUG:  Attemptint to allocate 64 sound channels for use\n"
              "DEBUG:  64 sound channels allocated\n"
              "DEBUG:  SDL_Mixer Initialized sucessfully \n");
    EXPECT_EQ(mixer.channels, 64);
    EXPECT_EQ(Mix_AllocateChannels(-1), 64);
    EXPECT_EQ(mixer.sfx_volume, 25);
    EXPECT_EQ(mixer.music_volume, 100);
    EXPECT_EQ(Mix_Volume(0, -1), 25);
    EXPECT_EQ(Mix_Volume(63, -1), 25);
    EXPECT_EQ(Mix_VolumeMusic(-1), 100);
    int frequency = 0;
    Uint16 format = 0;
    int output_channels = 0;
    ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &output_channels), 1);
    EXPECT_EQ(frequency, 44100);
    EXPECT_EQ(format, 0x8010);
    EXPECT_EQ(output_channels, 2);
}

TEST_F(sound_open, reserving_four_says_how_many_it_got) {
    EXPECT_EQ(capture_stdout([] { mixer.reserve_channels(4); }),
              "DEBUG:  Reserved 4 of 4 sound channels requested\n");
}

TEST_F(sound_open, any_free_channel_is_one_of_four_to_sixty_three_until_all_are_busy) {
    capture_stdout([] { mixer.reserve_channels(4); });
    // Holding the mixing still keeps every started sound busy for the rest of the test.
    SDL_PauseAudio(1);
    Mix_Chunk* chunk = make_chunk(100);
    ASSERT_NE(chunk, nullptr);
    std::string printed = capture_stdout([&] {
        for (int n = 0; n < 60; ++n) {
            mixer.sfx_play(chunk, -1);
            ASSERT_EQ(playing_among(0, 3), 0) << "after " << n + 1 << " sounds";
        }
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(playing_among(4, 63), 60);

    printed = capture_stdout([&] { mixer.sfx_play(chunk, -1); });
    const std::string prefix = "DEBUG:  Unable to play sound: ";
    EXPECT_EQ(printed, prefix + Mix_GetError() + " \n");
    EXPECT_GT(printed.size(), prefix.size() + 2) << "the library's reason is given";
    EXPECT_EQ(playing_among(0, 3), 0);

    EXPECT_EQ(capture_stdout([&] { mixer.sfx_loop(chunk, -1, -1); }), printed);
    EXPECT_EQ(capture_stdout([&] { mixer.sfx_play(chunk, 0); }), "")
        << "a reserved channel is still played when asked for by number";
    EXPECT_EQ(Mix_Playing(0), 1);
}

TEST_F(sound_open, a_sound_on_a_busy_channel_replaces_the_one_there) {
    SDL_PauseAudio(1);
    Mix_Chunk* first = make_chunk(100);
    Mix_Chunk* second = make_chunk(100);
    mixer.sfx_play(first, 0);
    ASSERT_EQ(Mix_GetChunk(0), first);
    mixer.sfx_play(second, 0);
    EXPECT_EQ(Mix_GetChunk(0), second);
    EXPECT_EQ(Mix_Playing(0), 1);
}

TEST_F(sound_open, a_null_chunk_prints_the_play_failure) {
    std::string printed = capture_stdout([] { mixer.sfx_play(nullptr, 5); });
    EXPECT_EQ(printed, std::string("DEBUG:  Unable to play sound: ") + Mix_GetError() + " \n");
}

TEST_F(sound_open, an_endless_loop_plays_until_its_channel_is_halted) {
    capture_stdout([] { mixer.reserve_channels(4); });
    Mix_Chunk* chunk = make_chunk(20);
    mixer.sfx_loop(chunk, 1, -1);
    mixer.sfx_play(chunk, 5);
    mixer.sfx_loop(chunk, 6, 1);
    ASSERT_EQ(Mix_Playing(1), 1);
    // The mixer runs on its own thread in real time; wait for the single plays to end.
    for (int waited = 0; waited < 10000 && (Mix_Playing(5) || Mix_Playing(6)); waited += 5) {
        real_sleep_ms(5);
    }
    ASSERT_EQ(Mix_Playing(5), 0) << "a single play ends";
    ASSERT_EQ(Mix_Playing(6), 0) << "a play repeated once ends";
    EXPECT_EQ(Mix_Playing(1), 1) << "the endless loop goes on";
    Mix_HaltChannel(1);
    EXPECT_EQ(Mix_Playing(1), 0);
}

TEST(sound_load, a_missing_file_gives_a_null_chunk_named_once) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    enter_scratch_dir();
    capture_stdout([] { mixer.init(); });
    ASSERT_GT(mixer.sfx_volume, 0);
    Mix_Chunk* first = reinterpret_cast<Mix_Chunk*>(1);
    Mix_Chunk* second = reinterpret_cast<Mix_Chunk*>(1);
    std::string printed = capture_stdout([&] {
        first = mixer.load_sfx("SFX/Missing.wav");
        second = mixer.load_sfx("SFX/Missing.wav");
    });
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    ASSERT_EQ(printed.rfind("WARNING: ", 0), 0u) << printed;
    EXPECT_NE(printed.find("SFX/Missing.wav"), std::string::npos);
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << "one line: " << printed;
    mixer.cleanup();
}

// ---- the format header ----------------------------------------------------------------------

void put_le(std::string& bytes, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        bytes += char(value >> (8 * i) & 0xFF);
    }
}

std::string le(uint32_t value, int count) {
    std::string bytes;
    put_le(bytes, value, count);
    return bytes;
}

// A chunk as RIFF writes it, an odd-sized body followed by a pad byte; `padded` false leaves
// the pad byte out, as some writers do.
std::string chunk(const char* id, const std::string& body, bool padded = true) {
    std::string bytes = id + le(uint32_t(body.size()), 4) + body;
    if (padded && body.size() % 2 == 1) {
        bytes += '\0';
    }
    return bytes;
}

std::string riff_wave(const std::string& chunks) {
    return "RIFF" + le(uint32_t(4 + chunks.size()), 4) + "WAVE" + chunks;
}

// The fields of a format chunk. A block align of -1 stands for the right one: channels x
// bytes per sample.
struct fmt_fields {
    uint32_t tag;
    uint32_t channels;
    uint32_t rate;
    uint32_t bits;
    int64_t block_align;
};

fmt_fields pcm(uint32_t channels, uint32_t rate, uint32_t bits = 16, int64_t block_align = -1) {
    return {1, channels, rate, bits, block_align};
}

std::string fmt_body(const fmt_fields& f) {
    const uint32_t align =
        f.block_align >= 0 ? uint32_t(f.block_align) : f.channels * ((f.bits + 7) / 8);
    return le(f.tag, 2) + le(f.channels, 2) + le(f.rate, 4) + le(f.rate * align, 4) + le(align, 2) +
           le(f.bits, 2);
}

// A short tone: 400 bytes of a square wave in 16-bit samples.
std::string tone() {
    std::string samples;
    for (int i = 0; i < 200; ++i) {
        put_le(samples, i % 20 < 10 ? 0x2000 : 0xE000, 2);
    }
    return samples;
}

// A WAV file with the given format and a short tone; `before` chunks stand between the RIFF
// header and the format chunk.
std::string wav_bytes(const fmt_fields& f, const std::string& before = "") {
    return riff_wave(before + chunk("fmt ", fmt_body(f)) + chunk("data", tone()));
}

// A LIST chunk with a body of `size` bytes.
std::string list_chunk(size_t size, bool padded = true) {
    return chunk("LIST", std::string("INFOISFT") + std::string(size - 8, 'a'), padded);
}

std::string repeated(const std::string& bytes, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += bytes;
    }
    return all;
}

// The two files found crashing the classic library at start-up: an IMA ADPCM format with a
// block align of 0 (a division by zero), and a LIST chunk of odd size without its pad byte
// before a format at 86 Hz, which a padded walk never finds.
const std::string ima_adpcm_align_0 =
    riff_wave(chunk("fmt ", le(0x11, 2) + le(1, 2) + le(44100, 4) + le(22050, 4) + le(0, 2) +
                                le(4, 2) + le(2, 2) + le(0, 2)) +
              chunk("data", std::string(256, '\0')));
const std::string unpadded_list_before_86_hz =
    riff_wave(chunk("LIST", "x", false) + chunk("fmt ", fmt_body(pcm(1, 86))) +
              chunk("data", std::string(256, '\0')));

// MS ADPCM, block align 0, with its table of seven coefficient pairs.
std::string ms_adpcm_align_0() {
    std::string body = le(2, 2) + le(1, 2) + le(22050, 4) + le(11025, 4) + le(0, 2) + le(4, 2) +
                       le(32, 2) + le(500, 2) + le(7, 2);
    const int coefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                    {240, 0}, {460, -208}, {392, -232}};
    for (const auto& pair : coefficients) {
        body += le(uint32_t(pair[0]), 2) + le(uint32_t(pair[1]), 2);
    }
    return riff_wave(chunk("fmt ", body) + chunk("data", std::string(256, '\0')));
}

struct format_case {
    const char* name;
    std::string bytes;
    const char* refusal;  // part of the warning's reason; nullptr: the file loads
};

std::ostream& operator<<(std::ostream& out, const format_case& c) {
    return out << c.name;
}

const char* const no_header = "Unplayable WAV file: no RIFF WAVE header";
const char* const no_format = "Unplayable WAV file: no whole format chunk";
const char* const walks_disagree = "Unplayable WAV file: its format is found only with";

const format_case format_cases[] = {
    // What the game's own sounds are, and the rest of what both libraries play safely.
    {"mono_16_bit_at_44100_hz", wav_bytes(pcm(1, 44100)), nullptr},
    {"stereo_16_bit_at_22050_hz", wav_bytes(pcm(2, 22050)), nullptr},
    {"mono_8_bit", wav_bytes(pcm(1, 11025, 8)), nullptr},
    {"stereo_8_bit", wav_bytes(pcm(2, 11025, 8)), nullptr},
    // Format tag: plain PCM only.
    {"ima_adpcm_with_block_align_0_that_crashed", ima_adpcm_align_0, "tag 17"},
    {"ms_adpcm_with_block_align_0_and_coefficients", ms_adpcm_align_0(), "tag 2,"},
    {"ieee_float", wav_bytes({3, 1, 44100, 32, -1}), "tag 3,"},
    {"extensible_pcm", wav_bytes({0xFFFE, 2, 44100, 16, -1}), "tag 65534"},
    {"format_tag_0", wav_bytes({0, 1, 44100, 16, -1}), "tag 0,"},
    // Bits per sample: 8 or 16.
    {"no_bits", wav_bytes(pcm(1, 44100, 0, 2)), "0 bits"},
    {"4_bits", wav_bytes(pcm(1, 44100, 4, 1)), "4 bits"},
    {"12_bits", wav_bytes(pcm(1, 44100, 12)), "12 bits"},
    {"24_bits", wav_bytes(pcm(1, 44100, 24)), "24 bits"},
    {"32_bits", wav_bytes(pcm(1, 44100, 32)), "32 bits"},
    // Channels: 1 or 2.
    {"no_channels", wav_bytes(pcm(0, 44100)), "0 channels"},
    {"three_channels", wav_bytes(pcm(3, 44100)), "3 channels"},
    {"six_channels", wav_bytes(pcm(6, 48000)), "6 channels"},
    // Rate: 8,000 to 192,000 Hz.
    {"lowest_rate", wav_bytes(pcm(1, 8000)), nullptr},
    {"highest_rate", wav_bytes(pcm(2, 192000)), nullptr},
    {"one_below_the_lowest_rate", wav_bytes(pcm(1, 7999)), "7999 Hz"},
    {"one_above_the_highest_rate", wav_bytes(pcm(1, 192001)), "192001 Hz"},
    {"rate_zero", wav_bytes(pcm(1, 0)), " 0 Hz"},
    {"rate_86_the_highest_that_crashed", wav_bytes(pcm(2, 86)), "86 Hz"},
    {"rate_far_beyond", wav_bytes(pcm(1, 0xFFFFFFFFu)), "4294967295 Hz"},
    // Block align: exactly one sample frame.
    {"block_align_0", wav_bytes(pcm(2, 44100, 16, 0)), "block align 0"},
    {"block_align_of_one_channel_for_stereo", wav_bytes(pcm(2, 44100, 16, 2)), "block align 2"},
    {"block_align_of_two_frames", wav_bytes(pcm(2, 44100, 16, 8)), "block align 8"},
    {"block_align_of_16_bit_for_8_bit", wav_bytes(pcm(1, 11025, 8, 2)), "block align 2"},
    // The format found alike whether odd-sized chunks are padded or not.
    {"format_after_an_even_list_chunk", wav_bytes(pcm(1, 11025), list_chunk(16)), nullptr},
    {"format_after_64_chunks", wav_bytes(pcm(1, 11025), repeated(list_chunk(16), 64)), nullptr},
    {"unpadded_odd_chunk_at_86_hz_that_crashed", unpadded_list_before_86_hz, walks_disagree},
    {"unpadded_odd_chunk_before_a_good_format", wav_bytes(pcm(1, 44100), chunk("LIST", "x", false)),
     walks_disagree},
    {"padded_odd_chunk_before_a_good_format", wav_bytes(pcm(1, 44100), list_chunk(13)),
     walks_disagree},
    {"padded_odd_chunk_before_rate_zero", wav_bytes(pcm(1, 0), list_chunk(13)), walks_disagree},
    // No format at all.
    {"format_after_65_chunks", wav_bytes(pcm(1, 11025), repeated(list_chunk(16), 65)), no_format},
    {"data_but_no_format_chunk", riff_wave(chunk("data", tone())), no_format},
    {"format_chunk_of_14_bytes",
     riff_wave(chunk("fmt ", fmt_body(pcm(1, 44100)).substr(0, 14)) + chunk("data", tone())),
     no_format},
    {"cut_inside_the_format_chunk", wav_bytes(pcm(1, 44100)).substr(0, 30), no_format},
    {"riff_but_not_wave", "RIFF" + le(4, 4) + "AVI ", no_header},
    {"text_file", "This is a text file, not what the game expects.\n", no_header},
    {"empty_file", "", no_header},
};

// Starts the mixer on the dummy driver in a scratch folder; the device is closed at the end.
class sound_load_file : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        enter_scratch_dir();
        capture_stdout([] { mixer.init(); });
        ASSERT_GT(mixer.sfx_volume, 0);
    }
    void TearDown() override { mixer.cleanup(); }

    // Loads `path` and checks that it was refused with one warning line naming it, whose
    // reason holds `reason`.
    void expect_refused(const char* path, const std::string& reason) {
        Mix_Chunk* chunk = nullptr;
        std::string printed = capture_stdout([&] { chunk = mixer.load_sfx(path); });
        EXPECT_EQ(chunk, nullptr);
        const std::string warning =
            std::string("WARNING: Unable to load sound ") + path + " - playing on without it: ";
        ASSERT_EQ(printed.rfind(warning, 0), 0u) << printed;
        EXPECT_EQ(printed.find('\n'), printed.size() - 1) << "one line: " << printed;
        EXPECT_NE(printed.find(reason, warning.size()), std::string::npos) << printed;
    }
};

class sound_format : public sound_load_file, public testing::WithParamInterface<format_case> {};

TEST_P(sound_format, only_what_both_libraries_play_safely_reaches_the_mixer) {
    const format_case& c = GetParam();
    std::ofstream("sound.wav", std::ios::binary) << c.bytes;
    if (c.refusal != nullptr) {
        expect_refused("sound.wav", c.refusal);
        return;
    }
    Mix_Chunk* chunk = nullptr;
    std::string printed = capture_stdout([&] { chunk = mixer.load_sfx("sound.wav"); });
    EXPECT_NE(chunk, nullptr) << printed;
    EXPECT_EQ(printed, "");
    Mix_FreeChunk(chunk);
}

INSTANTIATE_TEST_SUITE_P(headers, sound_format, testing::ValuesIn(format_cases),
                         [](const testing::TestParamInfo<format_case>& info) {
                             return std::string(info.param.name);
                         });

// A file the check could not open or read is named once, with the reason, and never reaches
// the mixer, which would only say that it was handed nothing.
TEST_F(sound_load_file, a_sound_that_cannot_be_read_is_named_with_the_reason) {
    ASSERT_EQ(mkdir("folder.wav", 0755), 0);
    struct unreadable_case {
        const char* path;
        std::string reason;
    };
    const unreadable_case cases[] = {
        {"missing.wav", std::string("Couldn't open missing.wav: ") + std::strerror(ENOENT)},
        {"folder.wav", std::string("Couldn't read folder.wav: ") + std::strerror(EISDIR)},
    };
    for (const unreadable_case& c : cases) {
        SCOPED_TRACE(c.path);
        expect_refused(c.path, c.reason);
        EXPECT_EQ(capture_stdout([&] { mixer.load_sfx(c.path); }), "") << "named once";
    }
}

TEST(sound_load_staged, the_games_own_sounds_reach_the_mixer) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    capture_stdout([] { mixer.init(); });
    ASSERT_GT(mixer.sfx_volume, 0);
    for (const char* path : {"SFX/1.wav", "SFX/2.wav", "SFX/3.wav", "SFX/4.wav", "SFX/explode.wav",
                             "SFX/shoot.wav", "SFX/Ufo.wav", "SFX/Ufo-2.wav"}) {
        Mix_Chunk* chunk = nullptr;
        EXPECT_EQ(capture_stdout([&] { chunk = mixer.load_sfx(path); }), "") << path;
        EXPECT_NE(chunk, nullptr) << path;
        Mix_FreeChunk(chunk);
    }
    mixer.cleanup();
}

}  // namespace
