// The data set's sounds as signals: two footsteps (short bursts of
// decaying noise), an ambient loop (a soft wind with a bird now and then)
// and the music stream (a slow tune of plucked notes over a drone). The
// system's encoder makes MP3 files of them.
#include "tools/dataset/dsfiles.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

namespace {

constexpr float TWO_PI = 2 * std::numbers::pi_v<float>;

int16_t Clip (float v) {
    return (int16_t)std::lround(std::fmax(-1.0f, std::fmin(1.0f, v)) * 32767);
}

DsSignal Step (FileId id, uint32_t seed, float tone) {
    DsSignal s = { id, 22050, 1, {}, "-b 64 -m m --resample 22.05" };
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-1, 1);
    const unsigned n = s.rate / 4;
    float low = 0;
    for (unsigned i = 0; i < n; ++i) {
        const float t = (float)i / s.rate;
        low += 0.25f * (noise(rng) - low);
        const float thump = std::sin(TWO_PI * tone * t) * std::exp(-t * 40);
        s.samples.push_back(Clip((0.6f * low + 0.5f * thump) * std::exp(-t * 18)));
    }
    return s;
}

DsSignal Ambient () {
    DsSignal s = { DS_SOUND_AMBIENT, 22050, 1, {}, "-b 64 -m m --resample 22.05" };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(-1, 1);
    const unsigned n = s.rate * 6;
    float wind = 0;
    for (unsigned i = 0; i < n; ++i) {
        const float t = (float)i / s.rate;
        wind += 0.02f * (noise(rng) - wind);
        // The gusts follow a whole number of cycles over the loop, so that
        // its end meets its start.
        const float gust = 0.6f + 0.4f * std::sin(TWO_PI * t / 6);
        float bird = 0;
        for (float at : { 1.2f, 1.35f, 4.1f }) {
            const float u = t - at;
            if (u >= 0 && u < 0.12f)
                bird += 0.25f * std::sin(TWO_PI * (2600 + 1800 * u / 0.12f) * u) * std::sin(std::numbers::pi_v<float> * u / 0.12f);
        }
        s.samples.push_back(Clip(3.0f * wind * gust + bird));
    }
    return s;
}

DsSignal Music () {
    DsSignal s = { DS_MUSIC, 22050, 2, {}, "-b 96 -m j --resample 22.05" };
    // A pentatonic tune, half a second a note, four times round: 32 s, a
    // file long enough for the engine to stream it.
    static const int s_tune[] = { 0, 2, 4, 7, 9, 7, 4, 2, 0, 4, 7, 12, 9, 7, 4, 0 };
    const unsigned tune = (unsigned)(sizeof s_tune / sizeof s_tune[0]);
    const unsigned notes = 4 * tune;
    const unsigned perNote = s.rate / 2;
    for (unsigned i = 0; i < notes * perNote; ++i) {
        const float t = (float)i / s.rate;
        const unsigned note = i / perNote;
        const float u = (float)(i % perNote) / s.rate;
        const float f = 220.0f * std::pow(2.0f, s_tune[note % tune] / 12.0f);
        const float pluck = std::exp(-u * 5) * (std::sin(TWO_PI * f * u) + 0.3f * std::sin(TWO_PI * 2 * f * u));
        const float drone = 0.15f * std::sin(TWO_PI * 110 * t) + 0.08f * std::sin(TWO_PI * 165 * t);
        // The tune leans left, the drone right.
        s.samples.push_back(Clip(0.35f * pluck + 0.5f * drone));
        s.samples.push_back(Clip(0.2f * pluck + 0.7f * drone));
    }
    return s;
}

template <class T>
void Put (std::vector<uint8_t> * out, T value) {
    const auto * p = reinterpret_cast<const uint8_t *>(&value);
    out->insert(out->end(), p, p + sizeof value);
}

} // namespace

std::vector<DsSignal> DsWorldSignals () {
    return { Step(DS_SOUND_STEP, 3, 90), Step(DS_SOUND_STEP + 1, 5, 110), Ambient(), Music() };
}

std::vector<uint8_t> DsWaveFile (const DsSignal & s) {
    const uint32_t data = (uint32_t)(s.samples.size() * 2);
    std::vector<uint8_t> out;
    out.insert(out.end(), { 'R', 'I', 'F', 'F' });
    Put(&out, 36 + data);
    out.insert(out.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    Put(&out, (uint32_t)16);
    Put(&out, (uint16_t)1);
    Put(&out, (uint16_t)s.channels);
    Put(&out, (uint32_t)s.rate);
    Put(&out, (uint32_t)(s.rate * s.channels * 2));
    Put(&out, (uint16_t)(s.channels * 2));
    Put(&out, (uint16_t)16);
    out.insert(out.end(), { 'd', 'a', 't', 'a' });
    Put(&out, data);
    const size_t at = out.size();
    out.resize(at + data);
    std::memcpy(out.data() + at, s.samples.data(), data);
    return out;
}
