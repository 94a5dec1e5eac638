// A stand-in music plug-in for the tests: the eight entry points of the
// music system's library, playing a tone in a format the test chooses.
// VantrethSetup and VantrethGetLog are the tests' own controls.
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

struct Format {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};

struct Setup {
    Format format;
    int refuseInit;
    int refuseStart;
    int32_t volume;
};

struct Log {
    int inits;
    int destroys;
    int starts;
    int stops;
    int32_t lastRecord[6];
    uint32_t lastVolumeToken;
    uint64_t bytes;
};

Setup s_setup = { { 1, 2, 22050, 88200, 4, 16, 0 }, 0, 0, -500 };
Log s_log;
bool s_playing;
uint32_t s_phase;

} // namespace

extern "C" {

__declspec(dllexport) void VantrethSetup(const Setup * setup) {
    s_setup = *setup;
}

__declspec(dllexport) void VantrethGetLog(Log * log) {
    *log = s_log;
}

__declspec(dllexport) int CantoraInitialize() {
    ++s_log.inits;
    return !s_setup.refuseInit;
}

__declspec(dllexport) void CantoraDestroy() {
    ++s_log.destroys;
    s_playing = false;
}

__declspec(dllexport) void CantoraSetLogging(int) {}

__declspec(dllexport) int CantoraStart(const int32_t * record) {
    std::memcpy(s_log.lastRecord, record, sizeof(s_log.lastRecord));
    if (s_setup.refuseStart)
        return 0;
    ++s_log.starts;
    s_playing = true;
    s_phase = 0;
    return 1;
}

__declspec(dllexport) void CantoraStop() {
    ++s_log.stops;
    s_playing = false;
}

__declspec(dllexport) int CantoraGetFormat(Format * format) {
    *format = s_setup.format;
    return 1;
}

// A 440 Hz tone, 16-bit, in the channels of the format; whole frames only.
__declspec(dllexport) unsigned CantoraGetData(void * dest, unsigned bytes) {
    if (!s_playing)
        return 0;
    unsigned channels = s_setup.format.nChannels ? s_setup.format.nChannels : 1;
    unsigned frame = 2 * channels;
    unsigned frames = bytes / frame;
    int16_t * out = (int16_t *)dest;
    double rate = s_setup.format.nSamplesPerSec ? s_setup.format.nSamplesPerSec : 22050;
    for (unsigned i = 0; i < frames; ++i, ++s_phase) {
        int16_t v = (int16_t)(8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * s_phase / rate));
        for (unsigned c = 0; c < channels; ++c)
            *out++ = v;
    }
    s_log.bytes += (uint64_t)frames * frame;
    return frames * frame;
}

__declspec(dllexport) int32_t CantoraGetVolume(uint32_t token) {
    s_log.lastVolumeToken = token;
    return s_setup.volume;
}

} // extern "C"
