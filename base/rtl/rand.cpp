// Random numbers: the per-context generator and the private Lehmer stream.
#include "base/rtl/rand.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"

namespace {

// The default property context's record: its destroyer leaves it alone.
RandomContext s_defaultRecord = {
    RANDOM_DEFAULT_SEED_A,
    RANDOM_DEFAULT_SEED_B,
    RANDOM_DEFAULT_SEED_A,
    RANDOM_DEFAULT_SEED_B,
};

void * RandomContextCreate () {
    RandomContext * record = static_cast<RandomContext *>(ALLOC(sizeof(RandomContext)));
    record->m_seedA = RANDOM_DEFAULT_SEED_A;
    record->m_seedB = RANDOM_DEFAULT_SEED_B;
    record->m_z = RANDOM_DEFAULT_SEED_A;
    record->m_w = RANDOM_DEFAULT_SEED_B;
    return record;
}

void RandomContextDestroy (void * value) {
    if (value != &s_defaultRecord)
        MemFree(value);
}

// Registered before the program's entry; the thread that runs file-scope
// initialisers has no current context, so the store reaches the default one.
[[maybe_unused]] const unsigned s_registered = (PropRegisterCreate(PROP_SLOT_RAND, RandomContextCreate),
    PropRegisterDestroy(PROP_SLOT_RAND, RandomContextDestroy),
    PropSet(PROP_SLOT_RAND, &s_defaultRecord));

RandomContext * GetRandomContext () {
    RandomContext * context = static_cast<RandomContext *>(PropGet(PROP_SLOT_RAND));
    ASSERT(context);
    return context;
}

uint32_t Step (RandomContext * context) {
    uint32_t w = 36969 * (context->m_w & 0xFFFF) + (context->m_w >> 16);
    if (!w)
        w = RANDOM_DEFAULT_SEED_B;
    context->m_w = w;
    uint32_t z = 18000 * (context->m_z & 0xFFFF) + (context->m_z >> 16);
    if (!z)
        z = RANDOM_DEFAULT_SEED_A;
    context->m_z = z;
    return z + ((w & 0xFFFF) << 16);
}

} // namespace

uint32_t RandomU32 () {
    return Step(GetRandomContext());
}

uint32_t RandomRange (uint32_t low, uint32_t high) {
    return low + RandomU32() % (high - low);
}

float RandomFloat () {
    // (2^24 - 1) * 2^-56 is exact in single precision, and 2^32 (the
    // rounded largest draw) times it is just below 1.
    const float scale = (float)0xFFFFFF * 0x1p-56f;
    volatile float value = (float)Step(GetRandomContext());
    return value * scale;
}

float RandomFloatRange (float a, float b) {
    return (float)(a + (double)RandomFloat() * ((double)b - a));
}

void RandomContextSeed (uint32_t seedA, uint32_t seedB) {
    RandomContext * context = GetRandomContext();
    context->m_seedA = seedA ? seedA : RANDOM_DEFAULT_SEED_A;
    context->m_seedB = seedB ? seedB : RANDOM_DEFAULT_SEED_B;
    context->m_z = context->m_seedA;
    context->m_w = context->m_seedB;
}

uint32_t RandomSeed (TRandom * rand, uint32_t seed) {
    rand->m_seed = seed ? seed : RANDOM_ZERO_SEED;
    rand->m_state = rand->m_seed;
    return seed;
}

uint32_t RandomNext (TRandom * rand) {
    uint32_t s = rand->m_state;
    uint32_t t = s * 48271u - (s / 44488u) * 0x7FFFFFFFu;
    if (t > 0x7FFFFFFF)
        t += 0x80000000u;
    if (!t)
        t = RANDOM_ZERO_SEED;
    rand->m_state = t;
    return t;
}

float RandomNextFloat (TRandom * rand) {
    // The largest draws round up to 2^31 in single precision; they give the
    // largest value below 1 so that the result stays in [0, 1). The store
    // rounds the x87 register to single precision before the comparison.
    volatile float value = (float)RandomNext(rand) * 0x1p-31f;
    return value < 1.0f ? value : 0x1.fffffep-1f;
}

uint32_t RandomNextRange (TRandom * rand, uint32_t low, uint32_t high) {
    return low + RandomNext(rand) % (high - low + 1);
}
