// Throughput and size of the program's coder beside zlib at its default
// level, over the same generated inputs.
#include "base/compress/cmp.h"

#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// A xorshift generator: the shifts and XORs map every nonzero state to another nonzero one, while
// a state of 0 would yield 0 forever, so a seed must not be 0. Draws passed on as seeds keep that
// rule.
struct Rng {
    uint32_t state;
    uint32_t Next () {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

Bytes Text (unsigned bytes, uint32_t seed) {
    // The list holds 18 words, and the draw below takes its index modulo a literal 18, so the two
    // must change together.
    static const char * const s_words[] = { "the ", "archive ", "stores ", "every ", "file ", "of ", "game ", "data ", "and ", "repairs ", "itself ", "when ", "damaged. ", "\r\n", "model ", "texture ", "sound ", "map " };
    Rng rng{ seed };
    Bytes out;
    while (out.size() < bytes) {
        const char * w = s_words[rng.Next() % 18];
        out.insert(out.end(), w, w + strlen(w));
    }
    // The loop runs until at least the wanted size is there, so the last word may be cut short
    // here.
    out.resize(bytes);
    return out;
}

Bytes Random (unsigned bytes, uint32_t seed) {
    Rng rng{ seed };
    Bytes out(bytes);
    for (uint8_t & b : out)
        b = (uint8_t)rng.Next();
    return out;
}

// Structured binary: records of small integers and floats, like model data.
Bytes Records (unsigned bytes, uint32_t seed) {
    Rng rng{ seed };
    Bytes out;
    float x = 0;
    while (out.size() < bytes) {
        // x only grows, by 0 to 0.099 a record, so neighbouring records share most of the bytes of
        // their first field.
        x += (float)(rng.Next() % 100) / 1000.0f;
        uint8_t rec[16];
        memcpy(rec, &x, 4);
        // The id lies in 0 to 63 and flags is a single bit, one of 1, 2, 4 or 8, so the upper
        // bytes of both fields stay zero and repeat from record to record.
        const uint32_t id = rng.Next() % 64, flags = 1u << (rng.Next() % 4);
        memcpy(rec + 4, &id, 4);
        memcpy(rec + 8, &flags, 4);
        memset(rec + 12, 0, 4);
        out.insert(out.end(), rec, rec + 16);
    }
    out.resize(bytes);
    return out;
}

Bytes Mixed (unsigned bytes, uint32_t seed) {
    Rng rng{ seed };
    Bytes out;
    while (out.size() < bytes) {
        // Stretches run from 1 to 20000 bytes. Kinds 2 and 3 both give text, so about half of the
        // stretches are text and a quarter each random bytes and records.
        const unsigned n = 1 + rng.Next() % 20000;
        const unsigned kind = rng.Next() % 4;
        Bytes part = kind == 0 ? Random(n, rng.Next()) : kind == 1 ? Records(n, rng.Next())
                                                                   : Text(n, rng.Next());
        out.insert(out.end(), part.begin(), part.end());
    }
    out.resize(bytes);
    return out;
}

// A new version of old: scattered edits and an inserted stretch.
Bytes Edited (const Bytes & old, uint32_t seed) {
    // The old data must not be empty, since its size is the divisor that picks the bytes to edit.
    Rng rng{ seed };
    Bytes out = old;
    for (int i = 0; i < 200; ++i)
        out[rng.Next() % out.size()] ^= 0x55;
    // The insertion goes in the middle, so everything behind it moves by 4000 bytes and a delta
    // coder has to find the old data at shifted positions.
    Bytes inserted = Random(4000, seed);
    out.insert(out.begin() + out.size() / 2, inserted.begin(), inserted.end());
    return out;
}

double Seconds (Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double MiBps (size_t bytes, double seconds, unsigned rounds) {
    // The byte count becomes a double before it is multiplied, so large inputs cannot overflow. 4
    // MiB over 3 rounds in 0.5 seconds gives 24; a time of 0 gives 0 instead of a division by
    // zero.
    return seconds > 0 ? (double)bytes * rounds / (1024.0 * 1024.0) / seconds : 0;
}

struct Result {
    size_t packed;
    double packMiBps;
    double unpackMiBps;
    bool ok;
};

Result RunCmp (const Bytes & source, const Bytes * old, unsigned rounds) {
    // CmpCompress takes an output as large as the source and stores what does not shrink, so no
    // extra room is needed.
    Bytes packed(source.size());
    unsigned packedBytes = 0;
    Clock::time_point start = Clock::now();
    for (unsigned r = 0; r < rounds; ++r)
        CmpCompress(packed.data(), &packedBytes, source.data(), (unsigned)source.size(), old ? old->data() : nullptr, old ? (unsigned)old->size() : 0, 0);
    const double pack = Seconds(start);
    packed.resize(packedBytes);
    Bytes output(source.size());
    bool ok = true;
    // The clock restarts after the buffers are made, so allocation and the final comparison stay
    // out of both times.
    start = Clock::now();
    // The call stands left of && so that each round really expands the block, even after an
    // earlier round has failed; otherwise the remaining rounds would cost nothing and inflate the
    // speed.
    for (unsigned r = 0; r < rounds; ++r)
        ok = CmpDecompress(output.data(), (unsigned)output.size(), packed.data(), packedBytes, old ? old->data() : nullptr, old ? (unsigned)old->size() : 0) && ok;
    const double unpack = Seconds(start);
    return { packedBytes, MiBps(source.size(), pack, rounds), MiBps(source.size(), unpack, rounds), ok && output == source };
}

Result RunZlib (const Bytes & source, unsigned rounds) {
    // Unlike CmpCompress, zlib can make random data larger than its source, so the buffer takes
    // the worst case.
    Bytes packed(compressBound((uLong)source.size()));
    uLongf packedBytes = 0;
    Clock::time_point start = Clock::now();
    for (unsigned r = 0; r < rounds; ++r) {
        // compress2 reads the capacity from this variable and overwrites it with the packed size,
        // so it is set again in each round. The same goes for outBytes with uncompress below.
        packedBytes = (uLongf)packed.size();
        compress2(packed.data(), &packedBytes, source.data(), (uLong)source.size(), Z_DEFAULT_COMPRESSION);
    }
    const double pack = Seconds(start);
    Bytes output(source.size());
    bool ok = true;
    start = Clock::now();
    for (unsigned r = 0; r < rounds; ++r) {
        uLongf outBytes = (uLongf)output.size();
        ok = uncompress(output.data(), &outBytes, packed.data(), packedBytes) == Z_OK && ok;
    }
    const double unpack = Seconds(start);
    return { packedBytes, MiBps(source.size(), pack, rounds), MiBps(source.size(), unpack, rounds), ok && output == source };
}

} // namespace

int main () {
    const unsigned mib = 1u << 20;
    // The last input keeps a pointer to this data, so it must outlive the table.
    const Bytes old = Mixed(4 * mib, 77);
    const struct {
        const char * name;
        Bytes data;
        const Bytes * old;
    } inputs[] = {
        { "text 4 MiB", Text(4 * mib, 1), nullptr },
        { "records 4 MiB", Records(4 * mib, 2), nullptr },
        { "mixed 4 MiB", Mixed(4 * mib, 3), nullptr },
        { "random 1 MiB", Random(mib, 4), nullptr },
        { "zeros 4 MiB", Bytes(4 * mib, 0), nullptr },
        { "delta of mixed 4 MiB", Edited(old, 5), &old },
    };
    printf("%-22s %-6s %12s %7s %12s %12s\n", "input", "coder", "packed", "ratio", "pack MiB/s", "unpack MiB/s");
    // Both coders get the same bytes, but only RunCmp is handed the old version.
    for (const auto & input : inputs) {
        const unsigned rounds = 3;
        const Result cmp = RunCmp(input.data, input.old, rounds);
        const Result zlib = RunZlib(input.data, rounds);
        for (int i = 0; i < 2; ++i) {
            const Result & r = i ? zlib : cmp;
            // The ratio is the packed size as a percentage of the source, so smaller is better: 1
            // MiB from 4 MiB prints 25.0%. The size is cast because %u expects an unsigned, not a
            // size_t. The input's name appears on the first of its two rows only.
            printf("%-22s %-6s %12u %6.1f%% %12.1f %12.1f%s\n", i ? "" : input.name, i ? "zlib" : "Cmp", (unsigned)r.packed, 100.0 * (double)r.packed / (double)input.data.size(), r.packMiBps, r.unpackMiBps, r.ok ? "" : "  ROUND TRIP FAILED");
        }
    }
    printf("zlib %s at level Z_DEFAULT_COMPRESSION; the delta input is coded by zlib without its old version.\n", zlibVersion());
    return 0;
}
