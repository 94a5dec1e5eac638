// Shared by engine/sound/mp3/*.cpp only: the frame decoder, its tables and
// the numeric kernels.
#pragma once

#include "engine/sound/mp3/mp3api.h"

#include <cstdint>

enum : unsigned {
    MP3_HUFF_CODE_COUNT = 1410,
    MP3_HUFF_BOOK_COUNT = 17,
    MP3_POW43_COUNT = 8208,
};

// Processor feature bits of Mp3CpuFeatures.
enum : unsigned {
    MP3_CPU_MMX = 1u << 0,
    MP3_CPU_3DNOW = 1u << 1,
    MP3_CPU_SSE = 1u << 2,
};

// Kernel variants, as Mp3KernelVariant reports them.
enum Mp3Variant : int {
    MP3_VARIANT_PLAIN = 0,
    MP3_VARIANT_SSE = 2,
};

// The operations of one kernel family.
enum Mp3Kernel : int {
    MP3_KERNEL_IMDCT_LONG = 0,
    MP3_KERNEL_IMDCT_SHORT,
    MP3_KERNEL_SYNTH_MATRIX,
    MP3_KERNEL_SYNTH_WINDOW,
    MP3_KERNEL_COUNT,
};

struct Mp3HuffBook {
    uint16_t first;
    uint16_t count;
};

extern const uint32_t s_mp3HuffCodes[MP3_HUFF_CODE_COUNT];
extern const Mp3HuffBook s_mp3HuffBooks[MP3_HUFF_BOOK_COUNT];
extern const int32_t s_mp3SynthWindowQ16[257];

// Numeric kernels (see mp3deckernel.cpp for the layouts).
using FMp3ImdctLong = void (*)(float * lines, int subband, float * out, float * overlap, const float * window);
using FMp3ImdctShort = void (*)(float * lines, int subband, float * out, float * overlap);
using FMp3SynthMatrix = void (*)(const float * samples, const float * constants, int slot, float * thisColumn, float * otherColumn);
using FMp3SynthWindow = void (*)(const float * half, const float * window, int position, int16_t * out, int stride, int parity);

struct Mp3Kernels {
    FMp3ImdctLong imdctLong;
    FMp3ImdctShort imdctShort;
    FMp3SynthMatrix synthMatrix;
    FMp3SynthWindow synthWindow;
};

// The processor's features: 0 without CPUID or without MMX.
unsigned Mp3CpuFeatures ();

// Sets the kernels from feature bits (Mp3Startup passes Mp3CpuFeatures()).
// No 3DNow! kernels are built: that bit selects nothing.
void Mp3ChooseKernels (unsigned features);
Mp3Variant Mp3KernelVariant (Mp3Kernel kernel);

extern Mp3Kernels s_mp3Kernels;

// The four operations, through the variants chosen at start-up.
inline void Mp3ImdctLong (float * lines, int subband, float * out, float * overlap, const float * window) {
    s_mp3Kernels.imdctLong(lines, subband, out, overlap, window);
}

inline void Mp3ImdctShort (float * lines, int subband, float * out, float * overlap) {
    s_mp3Kernels.imdctShort(lines, subband, out, overlap);
}

inline void Mp3SynthMatrix (const float * samples, const float * constants, int slot, float * thisColumn, float * otherColumn) {
    s_mp3Kernels.synthMatrix(samples, constants, slot, thisColumn, otherColumn);
}

inline void Mp3SynthWindow (const float * half, const float * window, int position, int16_t * out, int stride, int parity) {
    s_mp3Kernels.synthWindow(half, window, position, out, stride, parity);
}
extern float * s_mp3SynthWindow; // 17 rows x 32 floats, 16-byte aligned
extern float s_mp3MatrixConstants[32];

// With the matrixing's factor 2, the window's scale makes the output 32767
// times the standard's synthesis output.
constexpr double MP3_WINDOW_SCALE = 16383.5;

// Builds the kernels' tables (the synthesis window, the cosine tables).
void Mp3KernelStartup ();

// Rebuilds the synthesis window with another scale (tests compare against a
// decoder whose output is 32768 times the standard's).
void Mp3BuildSynthWindow (double scale);

void Mp3SynthMatrixPlain (const float * samples, const float * constants, int slot, float * thisColumn, float * otherColumn);
void Mp3SynthWindowPlain (const float * half, const float * window, int position, int16_t * out, int stride, int parity);
void Mp3SynthWindowSse (const float * half, const float * window, int position, int16_t * out, int stride, int parity);
void Mp3ImdctLongPlain (float * lines, int subband, float * out, float * overlap, const float * window);
void Mp3ImdctShortPlain (float * lines, int subband, float * out, float * overlap);

// Frame decoding (mp3decode.cpp).
void Mp3DecodeStartup ();
void Mp3DecodeShutdown ();
[[nodiscard]] uint32_t Mp3ReadInput (Mp3Stream * mp, void * dst, uint32_t count, int64_t position);
[[nodiscard]] int Mp3FindHeader (Mp3Stream * mp, int64_t startOffset);
int Mp3ReadSideInfo (Mp3Stream * mp);
int Mp3DecodeFrame (Mp3Stream * mp);

// Reads n (1..25) bits, most significant first, at *bitPos of a buffer of
// limitBytes bytes; bits past the buffer read as 0.
uint32_t Mp3GetBits (const uint8_t * buffer, int32_t * bitPos, int n, int32_t limitBytes);
uint32_t Mp3PeekByte (const uint8_t * buffer, int32_t bitPos, int32_t limitBytes);

// For tests: the Huffman decoding of one pair (table 1..31) or quadruple
// (32, 33) at *bitPos of buffer, with the sign bits and linbits.
void Mp3HuffmanPairForTest (int table, const uint8_t * buffer, int32_t * bitPos, int32_t limitBytes, int * x, int * y);
