// wave.cpp: sample buffer and its WAV (RIFF, PCM mono) writers.
#include "wave.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

// Every sample starts at 0.0, so a new wave is silence of the given length.
wave::wave(int sample_count) : samples(static_cast<std::size_t>(sample_count), 0.0f) {}

// Returns the largest absolute sample, or 0 for an empty or silent wave.
float wave::peak() const {
    float highest = 0.0f;
    for (float sample : samples)
        highest = std::fmax(highest, std::fabs(sample));
    return highest;
}

void wave::normalise(float target_peak) {
    float highest = peak();
    // A zero peak would make the division below divide by zero, so a silent or empty wave is left
    // unchanged.
    if (highest <= 0.0f)
        return;
    // For example, a peak of 0.5 with a target of 0.9 gives a gain of 1.8.
    float gain = target_peak / highest;
    for (float& sample : samples)
        sample *= gain;
}

namespace {

// Writes the low byte first, the little-endian order a RIFF file uses.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_tag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// Clamps symmetrically to ±32767, so -32768 is never written. For example, 1.2 scales to 39320 and
// is clamped to 32767.
std::int16_t to_pcm(float sample) {
    float scaled = std::nearbyint(sample * 32767.0f);
    if (scaled > 32767.0f)
        scaled = 32767.0f;
    if (scaled < -32767.0f)
        scaled = -32767.0f;
    return static_cast<std::int16_t>(scaled);
}

// Writes a 44-byte header. The RIFF size of 36 + data counts "WAVE", the 24-byte fmt chunk and the
// data chunk's 8-byte heading. The block is 2 bytes for 16 bits and 1 byte for 8 bits.
void put_header(std::vector<std::uint8_t>& out, std::uint32_t data_bytes, std::uint32_t rate,
                std::uint16_t bits) {
    const std::uint16_t channels = 1;
    const std::uint16_t block = channels * bits / 8;
    put_tag(out, "RIFF");
    put_u32(out, 36 + data_bytes);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_u32(out, 16);
    put_u16(out, 1);  // PCM
    put_u16(out, channels);
    put_u32(out, rate);
    put_u32(out, rate * block);
    put_u16(out, block);
    put_u16(out, bits);
    put_tag(out, "data");
    put_u32(out, data_bytes);
}

// 8-bit WAV samples are unsigned, silence at 128.
std::uint8_t to_pcm8(float sample) {
    // For example, 0.5 becomes 64, stored as 192, and -1.0 becomes -127, stored as 1.
    float scaled = std::nearbyint(sample * 127.0f);
    if (scaled > 127.0f)
        scaled = 127.0f;
    if (scaled < -127.0f)
        scaled = -127.0f;
    return static_cast<std::uint8_t>(static_cast<int>(scaled) + 128);
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing can fail while flushing buffered bytes, so a file only counts as written if both the
    // write and the close succeed.
    return std::fclose(file) == 0 && written;
}

}  // namespace

bool wave::write_wav(const std::string& path) const {
    std::vector<std::uint8_t> bytes;
    put_header(bytes, static_cast<std::uint32_t>(samples.size() * 2), sample_rate, 16);
    for (float sample : samples)
        put_u16(bytes, static_cast<std::uint16_t>(to_pcm(sample)));
    return write_file(path, bytes);
}

// Half the rate: each kept sample is its neighbourhood weighted 1-2-1, which takes away most
// of what lies above the new rate's limit (that would otherwise fold back as whistles).
bool wave::write_small_wav(const std::string& path) const {
    std::vector<std::uint8_t> bytes;
    // For example, 5 samples keep indices 0, 2 and 4, giving 3. At one byte each, this is also the
    // data size.
    const int kept = (size() + 1) / 2;
    put_header(bytes, static_cast<std::uint32_t>(kept), sample_rate / 2, 8);
    for (int i = 0; i < kept; ++i) {
        const int at = 2 * i;
        // At the edges a missing neighbour counts as 0. Samples 0.4 and 0.8 at the start give (0 +
        // 0.8 + 0.8) / 4 = 0.4.
        const float before = at > 0 ? this->at(at - 1) : 0.0f;
        const float after = at + 1 < size() ? this->at(at + 1) : 0.0f;
        bytes.push_back(to_pcm8((before + 2.0f * this->at(at) + after) / 4.0f));
    }
    return write_file(path, bytes);
}
