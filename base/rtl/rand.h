// Random numbers.
//
// The context generator keeps its state in property slot 0 of the calling
// thread's property context, so that every event context (and thread) draws
// from its own stream and a recorded run replays with the same numbers.
// TRandom is a small generator that a module embeds where it needs a
// private stream that a seed reproduces.
#pragma once

#include <cstdint>

// The record in property slot 0: a multiply-with-carry pair.
struct RandomContext {
    uint32_t m_seedA;
    uint32_t m_seedB;
    uint32_t m_z; // multiplier 18000
    uint32_t m_w; // multiplier 36969
};
static_assert(sizeof(RandomContext) == 16);

constexpr uint32_t RANDOM_DEFAULT_SEED_A = 0x1F123BB5;
constexpr uint32_t RANDOM_DEFAULT_SEED_B = 0x159A55E5;

// Each draw from the context generator asserts that the current property
// context (or the default one) holds a random record.

// The next 32-bit value.
uint32_t RandomU32 ();
// low + RandomU32() % (high - low): a value in [low, high); high > low.
uint32_t RandomRange (uint32_t low, uint32_t high);
// A value in [0, 1).
float RandomFloat ();
// a + RandomFloat() * (b - a).
float RandomFloatRange (float a, float b);
// Seeds the current context's generator; 0 stands for the default seed.
void RandomContextSeed (uint32_t seedA, uint32_t seedB);

// A private generator: a Lehmer stream modulo 2^31 - 1.
struct TRandom {
    uint32_t m_seed;
    uint32_t m_state;
};

constexpr uint32_t RANDOM_ZERO_SEED = 123459876;

// Starts the stream from seed (0 stands for RANDOM_ZERO_SEED); returns seed.
uint32_t RandomSeed (TRandom * rand, uint32_t seed);
// The next value, in [1, 0x7FFFFFFF].
uint32_t RandomNext (TRandom * rand);
// The next value times 2^-31: [0, 1).
float RandomNextFloat (TRandom * rand);
// low + next % (high - low + 1): a value in [low, high], inclusive.
uint32_t RandomNextRange (TRandom * rand, uint32_t low, uint32_t high);
