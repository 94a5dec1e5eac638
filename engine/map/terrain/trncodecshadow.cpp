/*
 * Packs a bitmap of shadow rows into alternating run lengths, one byte each, and unpacks it again.
 * A row stands alone: it starts as a run of zero bits, and its lengths have to add up to exactly
 * its bit count. Both directions share the byte 255, which carries 254 bits and leaves the bit
 * value unchanged.
 */
#include "engine/map/terrain/trnlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <cstring>

namespace {

struct Emitter {
    uint8_t * out;
    unsigned outBytes;
    unsigned count;

    void Put (uint8_t byte) {
        // Bytes past the end are counted but not stored, so a result above outBytes tells the
        // caller the output was cut.
        if (count < outBytes)
            out[count] = byte;
        ++count;
    }

    // A run of 600 goes out as 255, 255, 92; one of 254 still takes a single byte.
    void Run (unsigned n) {
        while (n > 254) {
            Put(255);
            n -= 254;
        }
        Put((uint8_t)n);
    }
};

} // namespace

unsigned TerrainShadowCompress (const uint8_t * image, unsigned rows, unsigned bits, unsigned stride, uint8_t * out, unsigned outBytes) {
    Emitter emit = { out, outBytes, 0 };
    for (unsigned row = 0; row < rows; ++row) {
        TerrainBitReader reader;
        TerrainBitReaderInit(&reader, image + row * stride, (bits + 7) / 8);
        uint32_t value = TerrainBitReaderRead(&reader, 1);
        // The zero-length run flips the decoder's starting value to one.
        if (value)
            emit.Put(0);
        unsigned run = 1;
        for (unsigned i = 1; i < bits; ++i) {
            const uint32_t bit = TerrainBitReaderRead(&reader, 1);
            if (bit == value) {
                ++run;
                continue;
            }
            emit.Run(run);
            value = bit;
            run = 1;
        }
        emit.Run(run);
    }
    return emit.count;
}

bool TerrainShadowDecompress (const uint8_t * data, unsigned bytes, unsigned rows, unsigned bits, unsigned stride, uint8_t * image, unsigned * used) {
    unsigned pos = 0;
    bool ok = true;
    for (unsigned row = 0; row < rows && ok; ++row) {
        TerrainBitWriter writer;
        TerrainBitWriterInit(&writer, image + row * stride, (bits + 7) / 8);
        uint32_t value = 0;
        unsigned total = 0;
        while (total < bits && pos < bytes) {
            const uint8_t byte = data[pos++];
            const unsigned run = byte == 255 ? 254 : byte;
            // An overlong run leaves total above bits, so the row fails before anything is written
            // past its end.
            if (total + run > bits) {
                total += run;
                break;
            }
            for (unsigned left = run; left;) {
                // Pieces of 31 keep the shift below 32.
                const unsigned n = left < 31 ? left : 31;
                TerrainBitWriterWrite(&writer, n, value ? (1u << n) - 1 : 0);
                left -= n;
            }
            total += run;
            if (byte != 255)
                value ^= 1;
        }
        ok = total == bits;
        if (ok)
            TerrainBitWriterFlush(&writer);
    }
    *used = pos;
    return ok;
}
