// The dictionary coder: literals, back-references into a sliding window of
// 32768 bytes and, in the delta mode, references into an old source, coded
// in blocks with canonical prefix codes.
#include "base/compress/cmplocal.h"

#include "base/rtl/err.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"

#include <cstring>

namespace {

constexpr unsigned MIN_LENGTH = 3;
constexpr unsigned MIN_LENGTH_DELTA = 6;
constexpr unsigned MAX_LENGTH = 258;
constexpr unsigned MAX_LENGTH_DELTA = 261;
constexpr unsigned WINDOW_SIZE = 32768;
constexpr unsigned WINDOW_HASH_MASK = 0x7FFF;
constexpr unsigned WINDOW_HASHES = WINDOW_HASH_MASK + 1;
// Positions sorted at a time, the window before the first search among
// them included; a sorted entry keeps the hash above the position's offset.
constexpr unsigned STRETCH_BITS = 17;
constexpr unsigned STRETCH = 1u << STRETCH_BITS;
constexpr unsigned STRETCH_MASK = STRETCH - 1;
// Sources up to this size link their positions in 16-bit chains instead.
constexpr unsigned SHORT_SOURCE_BYTES = 0xFFFF;
constexpr unsigned CHAIN_NONE = 0xFFFF;
constexpr unsigned HASH4_BITS = 12;
constexpr unsigned HASH4_ENTRIES = 1u << HASH4_BITS;
constexpr unsigned DELTA_HASH_SIZE = 1u << 18;
constexpr unsigned DELTA_HASH_MASK = DELTA_HASH_SIZE - 1;
constexpr uint32_t DELTA_CHAIN_END = (uint32_t)-1;

// A search walks its candidates newest first, hash collisions included. At
// each checkpoint (the candidates whose index is one below a multiple of
// SEARCH_CHECKPOINT_STEP) it stops once its best match is longer than the
// mode's good length, and it never examines the candidate at
// SEARCH_LAST_CHECKPOINT.
constexpr unsigned SEARCH_CHECKPOINT_STEP = 64;
constexpr unsigned SEARCH_FIRST_CHECKPOINT = SEARCH_CHECKPOINT_STEP - 1;
constexpr unsigned SEARCH_LAST_CHECKPOINT = 4 * SEARCH_CHECKPOINT_STEP - 1;
constexpr unsigned WINDOW_GOOD_LENGTH = 9;
constexpr unsigned DELTA_GOOD_LENGTH = 12;
// Candidates that may be longer than the best match are tested first at
// the four bytes ending at its last byte.
constexpr unsigned TAIL_BYTES = 4;

constexpr unsigned LENGTH_CODES = 29;
constexpr unsigned LIT_LEN_SYMBOLS_PLAIN = 256 + LENGTH_CODES;
constexpr unsigned LIT_LEN_SYMBOLS_DELTA = 256 + 2 * LENGTH_CODES;
constexpr unsigned DIST_WINDOW_SYMBOLS = 32;
constexpr unsigned DIST_WINDOW_CODES = 30;
constexpr unsigned DIST_DELTA_SYMBOLS = 124;

constexpr unsigned BLOCK_STEP = 4096;
constexpr unsigned BLOCK_MAX_OPS = 65536;
constexpr unsigned OP_WINDOW = 256;
constexpr unsigned OP_DELTA = 512;

const uint8_t s_baseLength[LENGTH_CODES] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28,
    32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 255
};
const uint8_t s_extraBitsLength[LENGTH_CODES] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
    3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0
};

struct LengthCodes {
    uint8_t code[256];
    constexpr LengthCodes()
        : code() {
        for (unsigned c = 0; c < LENGTH_CODES; ++c) {
            const unsigned last = c + 1 < LENGTH_CODES ? s_baseLength[c + 1] : 256;
            for (unsigned v = s_baseLength[c]; v < last; ++v)
                code[v] = (uint8_t)c;
        }
    }
};
constexpr LengthCodes s_codeLengthTable;
const uint8_t (&s_codeLength)[256] = s_codeLengthTable.code;

// Distance codes, shared by the window (codes 0-29) and, carried on to code
// 61, by the magnitude of delta values.
constexpr unsigned DIST_CODES_ALL = 62;
struct DistanceCodes {
    uint32_t base[DIST_CODES_ALL];
    uint8_t extra[DIST_CODES_ALL];
    uint8_t small[32];
    constexpr DistanceCodes()
        : base(), extra(), small() {
        for (unsigned k = 0; k < DIST_CODES_ALL; ++k) {
            base[k] = k < 4 ? k : (2 + (k & 1)) << (k / 2 - 1);
            extra[k] = (uint8_t)(k < 4 ? 0 : k / 2 - 1);
        }
        for (unsigned v = 0; v < 32; ++v) {
            unsigned h = 0;
            while ((v >> h) > 1)
                ++h;
            small[v] = (uint8_t)(v < 4 ? v : 2 * h + ((v >> (h - 1)) & 1));
        }
    }
};
constexpr DistanceCodes s_dist;

// Extra bits of each delta distance symbol: those of its magnitude's code.
struct DeltaExtraBits {
    uint8_t bits[DIST_DELTA_SYMBOLS];
    constexpr DeltaExtraBits()
        : bits() {
        for (unsigned w = 0; w < DIST_DELTA_SYMBOLS; ++w)
            bits[w] = DistanceCodes().extra[w / 2];
    }
};
constexpr DeltaExtraBits s_deltaExtra;
const uint8_t (&s_extraBitsDistanceDelta)[DIST_DELTA_SYMBOLS] = s_deltaExtra.bits;
const uint8_t s_extraBitsDistance[DIST_WINDOW_CODES] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13
};

inline unsigned DistanceCode (uint32_t value) {
    if (value < 32)
        return s_dist.small[value];
    const unsigned h = MathHighBitPos(value);
    return 2 * h + ((value >> (h - 1)) & 1);
}

// Distinct pseudo-random values of the byte hashes (xorshift32: no value
// repeats within its period).
struct HashTable {
    uint32_t value[256];
    constexpr HashTable()
        : value() {
        uint32_t x = 0x9E3779B9;
        for (uint32_t & v : value) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            v = x;
        }
    }
};
constexpr HashTable s_hash;

struct DictEncoder {
    CmpBitWriter * writer;
    bool delta;
    const uint8_t * source;
    unsigned sourceBytes;
    const uint8_t * oldSource;
    unsigned oldSourceBytes;

    // The window's candidates: the positions of a stretch of the source
    // sorted by hash and, within a hash, by position (see BuildWindow).
    unsigned hashable; // positions with three bytes to hash: sourceBytes - 2
    unsigned windowLo; // the stretch's first position
    unsigned windowHi; // one past its last
    uint32_t * sorted; // (hash << STRETCH_BITS) | (position - windowLo)
    uint32_t * scratch; // the sort's second buffer
    uint32_t * rank; // the index in sorted of each position of the stretch
    // For short sources instead: the previous position of each position's
    // hash, each position's place in its hash's chain, and the previous
    // position whose first four bytes may be the same (see BuildChains).
    uint32_t * chain;
    uint16_t * chainRank;
    uint16_t * links4;
    uint32_t * deltaHead;
    uint32_t * deltaLink;

    uint16_t * ops;
    unsigned opCount;
    uint16_t * distances;
    unsigned distanceCount;
    int32_t * deltas;
    unsigned deltaCount;
    unsigned lastCheck;
    uint32_t m_litLenFreq[LIT_LEN_SYMBOLS_DELTA];
    uint32_t m_distWindowFreq[DIST_WINDOW_SYMBOLS];
    uint32_t m_distDeltaFreq[DIST_DELTA_SYMBOLS];

    int64_t cursor;
    int64_t lastDeltaPos;
};

inline uint32_t Hash3 (const uint8_t * p) {
    return (s_hash.value[p[0]] + s_hash.value[p[1]] + s_hash.value[p[2]]) & WINDOW_HASH_MASK;
}

inline uint32_t Hash6 (const uint8_t * p, unsigned available) {
    uint32_t sum = 0;
    for (unsigned i = 0; i < 6 && i < available; ++i)
        sum += s_hash.value[p[i]];
    return sum & DELTA_HASH_MASK;
}

// Calls visit(q, Hash3(src + q)) for q from 0 to count - 1, the sum of the
// three bytes' values slid along.
template <class TVisit>
inline void ForEachHash3 (const uint8_t * src, unsigned count, TVisit visit) {
    if (!count)
        return;
    uint32_t sum = s_hash.value[src[0]] + s_hash.value[src[1]];
    for (unsigned q = 0; q < count; ++q) {
        sum += s_hash.value[src[q + 2]];
        visit(q, sum & WINDOW_HASH_MASK);
        sum -= s_hash.value[src[q]];
    }
}

// Sorts the positions from the one WINDOW_SIZE before `from` to the end of
// a stretch of STRETCH positions by hash and, within a hash, by position
// (two stable counting passes over the hash bits), and records each
// position's place in the order. The entries before a position's own place
// that share its hash are then the chain a linked hash table would walk
// from it (every earlier position of that hash, newest first), read from
// consecutive memory. Every position before a search's has been entered
// into the window by then, so no entry needs a mark of its own.
void BuildWindow (DictEncoder * enc, unsigned from) {
    const unsigned lo = from > WINDOW_SIZE ? from - WINDOW_SIZE : 0;
    const unsigned hi = enc->hashable - lo > STRETCH ? lo + STRETCH : enc->hashable;
    enc->windowLo = lo;
    enc->windowHi = hi;
    const unsigned count = hi - lo;
    const uint8_t * src = enc->source + lo;
    uint32_t * keys = enc->scratch;
    unsigned lowCount[256 + 1] = {};
    unsigned highCount[128 + 1] = {};
    ForEachHash3(src, count, [&] (unsigned q, uint32_t h) {
        keys[q] = (h << STRETCH_BITS) | q;
        ++lowCount[(h & 0xFF) + 1];
        ++highCount[(h >> 8) + 1];
    });
    for (unsigned k = 0; k < 256; ++k)
        lowCount[k + 1] += lowCount[k];
    for (unsigned k = 0; k < 128; ++k)
        highCount[k + 1] += highCount[k];
    uint32_t * sorted = enc->sorted;
    for (unsigned q = 0; q < count; ++q)
        sorted[lowCount[(keys[q] >> STRETCH_BITS) & 0xFF]++] = keys[q];
    uint32_t * rank = enc->rank;
    for (unsigned q = 0; q < count; ++q) {
        const uint32_t entry = sorted[q];
        const unsigned index = highCount[entry >> (STRETCH_BITS + 8)]++;
        keys[index] = entry;
        rank[entry & STRETCH_MASK] = index;
    }
    // The order is in keys now: swap the buffers' roles.
    enc->scratch = sorted;
    enc->sorted = keys;
}

inline uint32_t Load32 (const uint8_t * p) {
    uint32_t v;
    memcpy(&v, p, sizeof(v));
    return v;
}

// How many bytes from `from` on agree between a and b, up to limit.
inline unsigned MatchLength (const uint8_t * a, const uint8_t * b, unsigned from, unsigned limit) {
    unsigned length = from;
    while (length + 4 <= limit) {
        const uint32_t diff = Load32(a + length) ^ Load32(b + length);
        if (diff)
            return length + (unsigned)__builtin_ctz(diff) / 8;
        length += 4;
    }
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

// Links every position of a short source to the previous position with
// the same hash, and records its place in that chain; a position without
// one links to CHAIN_NONE, which lies past every position and so fails the
// window test of any search. A search walks the chain to its first match
// and goes on among the positions that share its first four bytes.
void BuildChains (DictEncoder * enc) {
    uint16_t * head = static_cast<uint16_t *>(ALLOC(WINDOW_HASHES * sizeof(uint16_t)));
    memset(head, 0xFF, WINDOW_HASHES * sizeof(uint16_t));
    static_assert(CHAIN_NONE == 0xFFFF);
    const uint8_t * src = enc->source;
    uint32_t * chain = enc->chain;
    const unsigned count = enc->hashable;
    uint16_t * chainRank = enc->chainRank;
    ForEachHash3(src, count, [&] (unsigned q, uint32_t h) {
        const uint32_t previous = head[h];
        chain[q] = previous;
        chainRank[q] = previous == CHAIN_NONE ? 0 : (uint16_t)(chainRank[previous] + 1);
        head[h] = (uint16_t)q;
    });
    // Positions with four bytes, chained by a hash of those four bytes: the
    // positions that share them are in the chain, among others.
    memset(head, 0xFF, HASH4_ENTRIES * sizeof(uint16_t));
    uint16_t * links4 = enc->links4;
    const unsigned count4 = enc->sourceBytes > 3 ? enc->sourceBytes - 3 : 0;
    for (unsigned q = 0; q < count4; ++q) {
        const uint32_t h = (Load32(src + q) * 2654435761u) >> (32 - HASH4_BITS);
        links4[q] = head[h];
        head[h] = (uint16_t)q;
    }
    if (count > count4)
        links4[count4] = CHAIN_NONE;
    FREE(head);
}

// Passes the checkpoints up to the candidate at index, *checkpoint being
// the first one not yet passed and no greater than index: false when the
// search stops there instead.
inline bool PassCheckpoints (unsigned index, unsigned best, unsigned goodLength, unsigned * checkpoint) {
    do {
        if (best > goodLength || *checkpoint == SEARCH_LAST_CHECKPOINT)
            return false;
        *checkpoint += SEARCH_CHECKPOINT_STEP;
    } while (*checkpoint <= index);
    return true;
}

// What a walk's Scan found: the end of the candidates, one whose index
// reaches the next checkpoint, or one that passes the test.
constexpr unsigned SCAN_END = 0;
constexpr unsigned SCAN_CHECKPOINT = 1;
constexpr unsigned SCAN_PASS = 2;

// The candidates of one window search, newest first. Next gives the next
// one's offset from the walk's base, or false once they are exhausted.
// Once a first match is found, Extend turns the walk to the candidates
// that may be longer: Scan goes on to the next of them that agrees with
// tail at baseTail + offset or whose index (Index) reaches checkpoint. A
// candidate it gives is known to share its first KNOWN_BYTES bytes with
// the search's.
//
// The sorted positions of a long source, every candidate in turn.
struct SortedWalk {
    static constexpr unsigned KNOWN_BYTES = 0;
    const uint32_t * sorted;
    const uint32_t * start; // one past the first candidate
    const uint32_t * c; // the entry last given (start before the first)
    uint32_t limit; // entries below it are another hash or out of the window
    bool Next (unsigned * offset) {
        if (c == sorted)
            return false;
        const uint32_t entry = *--c;
        if (entry < limit)
            return false;
        *offset = entry & STRETCH_MASK;
        return true;
    }
    void Extend (const uint8_t *) {}
    unsigned Index () const { return (unsigned)(start - c) - 1; }
    unsigned Scan (const uint8_t * baseTail, uint32_t tail, unsigned checkpoint, unsigned * offset) {
        // The entry of the candidate at checkpoint, if the table holds one.
        const uint32_t * const stop = checkpoint < (unsigned)(start - sorted) ? start - 1 - checkpoint : nullptr;
        for (;;) {
            if (!Next(offset))
                return SCAN_END;
            if (c == stop)
                return SCAN_CHECKPOINT;
            if (Load32(baseTail + *offset) == tail)
                return SCAN_PASS;
        }
    }
};

// The chains of a short source. Once the first match is found at p, only
// the candidates that share the search's first four bytes can be longer:
// they are walked on the four-byte chains, each one's index among all
// candidates being its distance in the hash's chain.
struct ChainWalk {
    static constexpr unsigned KNOWN_BYTES = 4;
    const uint32_t * chain;
    unsigned p;
    unsigned t;
    const uint8_t * src;
    const uint16_t * chainRank;
    const uint16_t * links4;
    unsigned first = 0; // the first match: later ones lie before it
    unsigned head = 0;
    unsigned rank = 0;
    unsigned q = 0; // the next candidate of the four-byte chain
    unsigned index = 0; // of the candidate last scanned

    bool Next (unsigned * offset) {
        p = chain[p];
        if (t - p > WINDOW_SIZE)
            return false;
        *offset = p;
        return true;
    }
    void Extend (const uint8_t * here) {
        first = p;
        head = Load32(here);
        rank = chainRank[t];
        q = links4[t];
    }
    unsigned Index () const { return index; }
    unsigned Scan (const uint8_t * srcTail, uint32_t tail, unsigned checkpoint, unsigned * offset) {
        for (; t - q <= WINDOW_SIZE; q = links4[q]) {
            if (q >= first || Load32(src + q) != head)
                continue;
            index = rank - 1 - chainRank[q];
            unsigned found;
            if (index >= checkpoint)
                found = SCAN_CHECKPOINT;
            else if (Load32(srcTail + q) == tail)
                found = SCAN_PASS;
            else
                continue;
            *offset = q;
            q = links4[q];
            return found;
        }
        return SCAN_END;
    }
};

// Longest earlier match at here (position t) among the walk's candidates;
// 0 when none of at least MIN_LENGTH bytes. t + MIN_LENGTH - 1 < n. The
// search stops once the best match reaches the end of the source or
// MAX_LENGTH.
template <class TWalk>
unsigned SearchCandidates (TWalk walk, const uint8_t * base, const uint8_t * here, unsigned t, unsigned n, unsigned * distValue) {
    static_assert(WINDOW_GOOD_LENGTH >= MIN_LENGTH - 1 && MIN_LENGTH + 1 >= TAIL_BYTES);
    static_assert((SEARCH_CHECKPOINT_STEP & SEARCH_FIRST_CHECKPOINT) == 0);
    const unsigned maxLength = n - t < MAX_LENGTH ? n - t : MAX_LENGTH;
    unsigned best;
    unsigned checkpoint;
    unsigned offset;

    // Until a match is found, a candidate needs only its first three bytes,
    // and only the last checkpoint can end the search.
    const uint32_t head = here[0] | (here[1] << 8) | (here[2] << 16);
    for (unsigned index = 0;; ++index) {
        if (!walk.Next(&offset) || index == SEARCH_LAST_CHECKPOINT)
            return 0;
        const uint8_t * there = base + offset;
        if ((Load32(there) & 0xFFFFFF) != head)
            continue;
        best = MatchLength(there, here, MIN_LENGTH, maxLength);
        *distValue = (unsigned)(here - there) - 1;
        if (best == MAX_LENGTH || t + best >= n)
            return best;
        // The first checkpoint after index.
        checkpoint = (index + 1) | SEARCH_FIRST_CHECKPOINT;
        break;
    }

    // A candidate can replace the best only if it agrees with here in every
    // byte up to and including offset best: the four bytes ending there are
    // compared first.
    walk.Extend(here);
    const uint8_t * baseTail = base + best - (TAIL_BYTES - 1);
    uint32_t tail = Load32(here + best - (TAIL_BYTES - 1));
    for (;;) {
        const unsigned found = walk.Scan(baseTail, tail, checkpoint, &offset);
        if (found == SCAN_END)
            break;
        if (found == SCAN_CHECKPOINT) {
            if (!PassCheckpoints(walk.Index(), best, WINDOW_GOOD_LENGTH, &checkpoint))
                break;
            if (Load32(baseTail + offset) != tail)
                continue;
        }
        const uint8_t * there = base + offset;
        const unsigned length = MatchLength(there, here, TWalk::KNOWN_BYTES, maxLength);
        if (length > best) {
            best = length;
            *distValue = (unsigned)(here - there) - 1;
            if (length == MAX_LENGTH || t + best >= n)
                break;
            baseTail = base + best - (TAIL_BYTES - 1);
            tail = Load32(here + best - (TAIL_BYTES - 1));
        }
    }
    return best;
}

// Longest earlier match at t within the window; 0 when none of at least
// MIN_LENGTH bytes. Short sources walk their chains, others the sorted
// positions.
unsigned WindowSearch (DictEncoder * enc, unsigned t, unsigned * distValue) {
    const uint8_t * src = enc->source;
    const unsigned n = enc->sourceBytes;
    if ((uint64_t)t + MIN_LENGTH > n)
        return 0;
    if (enc->chain)
        return SearchCandidates(ChainWalk{ enc->chain, t, t, src, enc->chainRank, enc->links4 }, src, src + t, t, n, distValue);
    if (t >= enc->windowHi)
        BuildWindow(enc, t);
    const uint32_t * const sorted = enc->sorted;
    const unsigned offset = t - enc->windowLo;
    const unsigned i = enc->rank[offset];
    // Entries before position t's own are earlier positions of the same
    // hash while they are at least this (the hash sits above the offset):
    // one comparison ends both the hash's run and the window.
    const uint32_t limit = (sorted[i] & ~STRETCH_MASK) | (offset > WINDOW_SIZE ? offset - WINDOW_SIZE : 0);
    return SearchCandidates(SortedWalk{ sorted, sorted + i, sorted + i, limit }, src + enc->windowLo, src + t, t, n, distValue);
}

// Longest match of the source at t in the old source; 0 when none of at
// least MIN_LENGTH_DELTA bytes.
unsigned DeltaSearch (const DictEncoder * enc, unsigned t, unsigned * oldPos) {
    const uint8_t * src = enc->source;
    const uint8_t * old = enc->oldSource;
    const unsigned n = enc->sourceBytes;
    const unsigned oldBytes = enc->oldSourceBytes;
    if ((uint64_t)t + MIN_LENGTH_DELTA > n)
        return 0;
    unsigned best = MIN_LENGTH_DELTA - 1;
    unsigned checkpoint = SEARCH_FIRST_CHECKPOINT;
    const unsigned limit = oldBytes < n ? oldBytes : n;
    unsigned index = 0;
    for (uint32_t p = enc->deltaHead[Hash6(src + t, 6)]; p != DELTA_CHAIN_END; p = enc->deltaLink[p], ++index) {
        if (t + best >= n)
            break;
        if (index == checkpoint && !PassCheckpoints(index, best, DELTA_GOOD_LENGTH, &checkpoint))
            break;
        if ((uint64_t)p + best >= limit || old[p + best] != src[t + best] || memcmp(old + p, src + t, MIN_LENGTH_DELTA))
            continue;
        unsigned maxLength = oldBytes - p;
        if (n - t < maxLength)
            maxLength = n - t;
        if (MAX_LENGTH_DELTA < maxLength)
            maxLength = MAX_LENGTH_DELTA;
        const unsigned length = MatchLength(old + p, src + t, MIN_LENGTH_DELTA, maxLength);
        if (length > best) {
            best = length;
            *oldPos = p;
            if (length == MAX_LENGTH_DELTA)
                break;
        }
    }
    return best >= MIN_LENGTH_DELTA ? best : 0;
}

void WriteBlock (DictEncoder * enc) {
    CmpBitWriter * writer = enc->writer;
    const unsigned litLenSymbols = enc->delta ? LIT_LEN_SYMBOLS_DELTA : LIT_LEN_SYMBOLS_PLAIN;
    CmpHuffCode litLenCodes[LIT_LEN_SYMBOLS_DELTA];
    CmpHuffCode windowCodes[DIST_WINDOW_SYMBOLS];
    CmpHuffCode deltaCodes[DIST_DELTA_SYMBOLS];
    CmpHuffBuildCodes(enc->m_litLenFreq, litLenSymbols, litLenCodes, writer);
    CmpHuffBuildCodes(enc->m_distWindowFreq, DIST_WINDOW_SYMBOLS, windowCodes, writer);
    if (enc->delta)
        CmpHuffBuildCodes(enc->m_distDeltaFreq, DIST_DELTA_SYMBOLS, deltaCodes, writer);
    const unsigned totalCode = (enc->opCount + BLOCK_STEP - 1) / BLOCK_STEP - 1;
    ASSERT(totalCode < 0x10);
    CmpBitWrite(writer, totalCode, 4);

    unsigned distIndex = 0;
    unsigned deltaIndex = 0;
    for (unsigned i = 0; i < enc->opCount; ++i) {
        const unsigned op = enc->ops[i];
        if (op < OP_WINDOW) {
            CmpHuffWriteSymbol(litLenCodes, litLenSymbols, writer, op);
            continue;
        }
        const unsigned length = op < OP_DELTA ? op - OP_WINDOW : op - OP_DELTA;
        ASSERT(length < arrsize(s_codeLength));
        const unsigned code = s_codeLength[length];
        ASSERT(code < arrsize(s_extraBitsLength));
        const unsigned lengthExtra = s_extraBitsLength[code];
        if (op < OP_DELTA) {
            CmpHuffWriteSymbol(litLenCodes, litLenSymbols, writer, 256 + code);
            CmpBitWrite(writer, length & ((1u << lengthExtra) - 1), lengthExtra);
            const unsigned distValue = enc->distances[distIndex++];
            const unsigned distCode = DistanceCode(distValue);
            ASSERT(distCode < arrsize(s_extraBitsDistance));
            const unsigned extra = s_extraBitsDistance[distCode];
            CmpHuffWriteSymbol(windowCodes, DIST_WINDOW_SYMBOLS, writer, distCode);
            CmpBitWrite(writer, distValue & ((1u << extra) - 1), extra);
        } else {
            CmpHuffWriteSymbol(litLenCodes, litLenSymbols, writer, 256 + LENGTH_CODES + code);
            CmpBitWrite(writer, length & ((1u << lengthExtra) - 1), lengthExtra);
            const int32_t value = enc->deltas[deltaIndex++];
            const uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
            const unsigned magnitudeCode = DistanceCode(magnitude);
            const unsigned deltaCode = 2 * magnitudeCode + (value <= 0 ? 1 : 0);
            const unsigned code = deltaCode;
            ASSERT(code < arrsize(s_extraBitsDistanceDelta));
            const unsigned extra = s_extraBitsDistanceDelta[code];
            CmpHuffWriteSymbol(deltaCodes, DIST_DELTA_SYMBOLS, writer, deltaCode);
            CmpBitWrite(writer, magnitude & ((1u << extra) - 1), extra);
        }
    }

    enc->opCount = 0;
    enc->distanceCount = 0;
    enc->deltaCount = 0;
    enc->lastCheck = 0;
    memset(enc->m_litLenFreq, 0, sizeof(enc->m_litLenFreq));
    memset(enc->m_distWindowFreq, 0, sizeof(enc->m_distWindowFreq));
    memset(enc->m_distDeltaFreq, 0, sizeof(enc->m_distDeltaFreq));
}

// Writes the block when it is full, or when its share of matches has grown
// enough since the last check that a new set of codes pays.
void CheckBlock (DictEncoder * enc) {
    if (enc->opCount % BLOCK_STEP)
        return;
    if (enc->opCount == BLOCK_MAX_OPS) {
        WriteBlock(enc);
        return;
    }
    const unsigned distances = enc->distanceCount + enc->deltaCount;
    if (2 * (int64_t)distances - (int64_t)enc->lastCheck >= 5120)
        WriteBlock(enc);
    else
        enc->lastCheck = distances;
}

void EmitLiteral (DictEncoder * enc, uint8_t byte) {
    enc->ops[enc->opCount++] = byte;
    const unsigned litLenCode = byte;
    ASSERT(litLenCode < arrsize(enc->m_litLenFreq));
    ++enc->m_litLenFreq[litLenCode];
    enc->cursor += 1;
    CheckBlock(enc);
}

void EmitWindowMatch (DictEncoder * enc, unsigned spanLength, unsigned distValue) {
    ASSERT(!spanLength || (spanLength >= MIN_LENGTH));
    const unsigned length = spanLength - MIN_LENGTH;
    ASSERT(length < arrsize(s_codeLength));
    enc->ops[enc->opCount++] = (uint16_t)(OP_WINDOW + length);
    const unsigned litLenCode = 256 + s_codeLength[length];
    ASSERT(litLenCode < arrsize(enc->m_litLenFreq));
    ++enc->m_litLenFreq[litLenCode];
    enc->distances[enc->distanceCount++] = (uint16_t)distValue;
    const unsigned distCode = DistanceCode(distValue);
    ASSERT(distCode < arrsize(enc->m_distWindowFreq));
    ++enc->m_distWindowFreq[distCode];
    enc->cursor += spanLength;
    CheckBlock(enc);
}

void EmitDeltaMatch (DictEncoder * enc, unsigned spanLength, unsigned oldPos) {
    ASSERT(spanLength >= MIN_LENGTH_DELTA);
    const unsigned length = spanLength - MIN_LENGTH_DELTA;
    ASSERT(length < arrsize(s_codeLength));
    enc->ops[enc->opCount++] = (uint16_t)(OP_DELTA + length);
    const unsigned litLenCode = 256 + LENGTH_CODES + s_codeLength[length];
    ASSERT(litLenCode < arrsize(enc->m_litLenFreq));
    ++enc->m_litLenFreq[litLenCode];
    const int64_t value = (int64_t)oldPos - enc->cursor;
    ASSERT(value > INT32_MIN && value <= INT32_MAX);
    enc->deltas[enc->deltaCount++] = (int32_t)value;
    const uint32_t magnitude = value < 0 ? (uint32_t)-value : (uint32_t)value;
    const unsigned distCode = 2 * DistanceCode(magnitude) + (value <= 0 ? 1 : 0);
    ASSERT(distCode < arrsize(enc->m_distDeltaFreq));
    ++enc->m_distDeltaFreq[distCode];
    const int64_t jump = (int64_t)oldPos - enc->lastDeltaPos;
    if (jump > (int64_t)MAX_LENGTH_DELTA || -jump > (int64_t)MAX_LENGTH_DELTA)
        enc->cursor += spanLength;
    else
        enc->cursor = (int64_t)oldPos + spanLength;
    enc->lastDeltaPos = oldPos;
    CheckBlock(enc);
}

void Compress (CmpBitWriter * writer, const uint8_t source[], unsigned sourceBytes, const uint8_t oldSource[], unsigned oldSourceBytes, bool delta) {
    DictEncoder * enc = static_cast<DictEncoder *>(ALLOCZERO(sizeof(DictEncoder)));
    enc->writer = writer;
    enc->delta = delta;
    enc->source = source;
    enc->sourceBytes = sourceBytes;
    enc->oldSource = oldSource;
    enc->oldSourceBytes = oldSourceBytes;

    CmpBitWrite(writer, MIN_LENGTH - 1, 4);
    if (delta)
        CmpBitWrite(writer, MIN_LENGTH_DELTA - 1, 4);

    enc->hashable = sourceBytes > 2 ? sourceBytes - 2 : 0;
    const bool shortSource = sourceBytes <= SHORT_SOURCE_BYTES;
    if (shortSource) {
        // A short source's chains fit in 16-bit links, read from the cache.
        enc->chain = static_cast<uint32_t *>(ALLOC((enc->hashable ? enc->hashable : 1) * sizeof(uint32_t)));
        enc->chainRank = static_cast<uint16_t *>(ALLOC((enc->hashable ? enc->hashable : 1) * sizeof(uint16_t)));
        enc->links4 = static_cast<uint16_t *>(ALLOC((enc->hashable ? enc->hashable : 1) * sizeof(uint16_t)));
        BuildChains(enc);
    } else {
        const unsigned stretch = enc->hashable < STRETCH ? enc->hashable : STRETCH;
        enc->sorted = static_cast<uint32_t *>(ALLOC(stretch * sizeof(uint32_t)));
        enc->scratch = static_cast<uint32_t *>(ALLOC(stretch * sizeof(uint32_t)));
        enc->rank = static_cast<uint32_t *>(ALLOC(stretch * sizeof(uint32_t)));
        enc->windowLo = 0;
        enc->windowHi = 0;
    }
    // A block holds at most one operation per source byte.
    const unsigned maxOps = sourceBytes < BLOCK_MAX_OPS ? sourceBytes + 1 : BLOCK_MAX_OPS;
    enc->ops = static_cast<uint16_t *>(ALLOC(maxOps * sizeof(uint16_t)));
    enc->distances = static_cast<uint16_t *>(ALLOC(maxOps * sizeof(uint16_t)));
    if (delta) {
        enc->deltas = static_cast<int32_t *>(ALLOC(maxOps * sizeof(int32_t)));
        enc->deltaHead = static_cast<uint32_t *>(ALLOC(DELTA_HASH_SIZE * sizeof(uint32_t)));
        enc->deltaLink = static_cast<uint32_t *>(ALLOC((oldSourceBytes ? oldSourceBytes : 1) * sizeof(uint32_t)));
        for (unsigned i = 0; i < DELTA_HASH_SIZE; ++i)
            enc->deltaHead[i] = DELTA_CHAIN_END;
        // Every position below oldSourceBytes - 6, in unsigned arithmetic:
        // all positions of an old source shorter than 6 bytes.
        const unsigned filled = oldSourceBytes - MIN_LENGTH_DELTA;
        for (unsigned p = 0; p < oldSourceBytes && p < filled; ++p) {
            const uint32_t h = Hash6(oldSource + p, oldSourceBytes - p);
            enc->deltaLink[p] = enc->deltaHead[h];
            enc->deltaHead[h] = p;
        }
    }

    unsigned t = 0;
    unsigned pendingLength = 0;
    unsigned pendingStart = 0;
    unsigned pendingValue = 0; // distance value or old-source position
    bool pendingDelta = false;
    while (t < sourceBytes) {
        unsigned distValue = 0;
        unsigned oldPos = 0;
        const unsigned windowLength = WindowSearch(enc, t, &distValue);
        const unsigned deltaLength = delta ? DeltaSearch(enc, t, &oldPos) : 0;
        if (pendingLength && pendingLength >= windowLength && pendingLength >= deltaLength) {
            if (pendingDelta)
                EmitDeltaMatch(enc, pendingLength, pendingValue);
            else
                EmitWindowMatch(enc, pendingLength, pendingValue);
            const unsigned end = pendingStart + pendingLength;
            t = end;
            pendingLength = 0;
            continue;
        }
        if (pendingLength)
            EmitLiteral(enc, source[t - 1]);
        else if (!windowLength && !deltaLength)
            EmitLiteral(enc, source[t]);
        if (windowLength || deltaLength) {
            pendingDelta = deltaLength > windowLength;
            pendingLength = pendingDelta ? deltaLength : windowLength;
            pendingValue = pendingDelta ? oldPos : distValue;
            pendingStart = t;
        } else {
            pendingLength = 0;
        }
        ++t;
    }
    ASSERT(!pendingLength);
    if (enc->opCount)
        WriteBlock(enc);

    FREE(enc->sorted);
    FREE(enc->scratch);
    FREE(enc->rank);
    FREE(enc->chain);
    FREE(enc->chainRank);
    FREE(enc->links4);
    FREE(enc->ops);
    FREE(enc->distances);
    FREE(enc->deltas);
    FREE(enc->deltaHead);
    FREE(enc->deltaLink);
    FREE(enc);
}

// The decoding state that the fast loop and the careful one share.
struct DictDecoder {
    uint8_t * output;
    unsigned outputBytes;
    unsigned produced;
    const uint8_t * oldSource;
    unsigned oldSourceBytes;
    unsigned windowMin;
    unsigned deltaMin;
    bool delta;
    int64_t cursor;
    int64_t lastDeltaPos;
    const CmpHuffDecoder * litLen;
    const CmpHuffDecoder * window;
    const CmpHuffDecoder * deltaDist;
};

// Margins of the fast loop: one symbol with its extra bits and distance
// (at most 31 + 5 + 31 + 29 bits) loads at most three words, which must
// lie within the stream; a match may be copied in words that overrun its
// end by up to 15 bytes.
constexpr unsigned FAST_INPUT_WORDS = 6;
constexpr unsigned FAST_OUTPUT_BYTES = MAX_LENGTH_DELTA + 32;
// The most one symbol takes from the input (in whole bytes) and gives to
// the output: a match of the largest length value over a minimum length of
// up to 16, as a stream's header may set.
constexpr unsigned FAST_SYMBOL_BYTES = 12;
constexpr unsigned FAST_SYMBOL_OUTPUT = 255 + 16;
static_assert(FAST_SYMBOL_OUTPUT + 15 <= FAST_OUTPUT_BYTES);

inline uint32_t LoadLittle (const uint8_t * p) {
    uint32_t v;
    memcpy(&v, p, sizeof(v));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

// Copies length bytes from `from`, which lies at least 8 bytes before `to`
// or in another buffer, eight bytes at a time: up to 15 bytes past the end
// are written (and, from another buffer, read). The first 16 bytes are
// copied unconditionally: most matches are no longer.
inline void CopyWords8 (uint8_t * to, const uint8_t * from, unsigned length) {
    uint64_t v;
    memcpy(&v, from, 8);
    memcpy(to, &v, 8);
    memcpy(&v, from + 8, 8);
    memcpy(to + 8, &v, 8);
    for (unsigned k = 16; k < length; k += 8) {
        memcpy(&v, from + k, 8);
        memcpy(to + k, &v, 8);
    }
}

// The same for a distance of 4 to 7 bytes, four bytes at a time (up to 3
// bytes past the end).
inline void CopyWords4 (uint8_t * to, const uint8_t * from, unsigned length) {
    for (unsigned k = 0; k < length; k += 4) {
        uint32_t v;
        memcpy(&v, from + k, 4);
        memcpy(to + k, &v, 4);
    }
}

// Decodes symbols of the current block from the reader's position while the
// input holds FAST_INPUT_WORDS whole words past it and the output
// FAST_OUTPUT_BYTES bytes, reading the words directly. *done counts the
// block's symbols; returns false on corrupt data.
bool DecodeFast (DictDecoder * dec, CmpBitReader * reader, unsigned * done, unsigned symbols) {
    const uint8_t * words = reader->begin;
    const unsigned wordCount = (unsigned)((reader->end - reader->begin) / 4);
    if (wordCount < FAST_INPUT_WORDS)
        return true;
    const unsigned lastWord = wordCount - FAST_INPUT_WORDS;
    const uint64_t position = CmpBitTell(reader);
    if (position / 32 > lastWord)
        return true;
    // The next 64 bits of the stream in hi:lo, left-aligned, of which valid
    // (33 to 64) are, and p the next word to load into them.
    const uint8_t * p = words + (size_t)(position / 32) * 4;
    const uint8_t * const pLast = words + (size_t)lastWord * 4;
    const unsigned skip = (unsigned)(position % 32);
    uint32_t hi = (LoadLittle(p) << skip) | ((LoadLittle(p + 4) >> 1) >> (31 - skip));
    uint32_t lo = LoadLittle(p + 4) << skip;
    unsigned valid = 64 - skip;
    p += 8;

    uint8_t * const output = dec->output;
    const unsigned outputBytes = dec->outputBytes;
    if (outputBytes - dec->produced < FAST_OUTPUT_BYTES)
        return true;
    // The output position as a pointer, and the last one at which a symbol
    // may start.
    uint8_t * out = output + dec->produced;
    uint8_t * const outLimit = output + (outputBytes - FAST_OUTPUT_BYTES);
    uint8_t * const outEnd = output + outputBytes;
    // Literals and window matches move the cursor with the output; only
    // old-source matches move it otherwise.
    int64_t cursorLead = dec->cursor - dec->produced;
    const uint32_t * litLenWide = dec->litLen->wide;
    const uint32_t * windowWide = dec->window->wide;
    const unsigned windowMin = dec->windowMin;
    unsigned i = *done;
    bool ok = true;

#define PEEK() hi
// Shifts n < 32 bits out; when no more than 32 valid bits are left (all in
// hi), the next word goes in behind them.
#define CONSUME(n)                                        \
    do {                                                  \
        const unsigned shift = (n);                       \
        hi = (hi << shift) | ((lo >> 1) >> (31 - shift)); \
        lo <<= shift;                                     \
        valid -= shift;                                   \
        if (valid <= 32) {                                \
            const uint32_t word = LoadLittle(p);          \
            p += 4;                                       \
            hi |= (word >> 1) >> (valid - 1);             \
            lo = word << (32 - valid);                    \
            valid += 32;                                  \
        }                                                 \
    } while (0)
// The next code of decoder (wide table, then the slow road) into sym.
#define DECODE(wide, decoder, sym)                                   \
    do {                                                             \
        const uint32_t x = PEEK();                                   \
        const uint32_t entry = (wide)[x >> (32 - CMP_WIDE_BITS)];    \
        if (entry != CMP_WIDE_SLOW) {                                \
            sym = entry >> 8;                                        \
            CONSUME(entry & 0xFF);                                   \
        } else {                                                     \
            unsigned bitCount;                                       \
            if (!CmpHuffDecodeBits((decoder), x, &sym, &bitCount)) { \
                ok = false;                                          \
                break;                                               \
            }                                                        \
            CONSUME(bitCount);                                       \
        }                                                            \
    } while (0)
// The top n < 32 bits of x (0 for n = 0).
#define TOP_BITS(x, n) (((x) >> (31 - (n))) >> 1)
// The next n < 32 bits as a value.
#define READ(n, value)                   \
    do {                                 \
        const unsigned count = (n);      \
        value = TOP_BITS(PEEK(), count); \
        CONSUME(count);                  \
    } while (0)

    // Symbols that may be decoded before the margins are checked again: each
    // takes at most FAST_SYMBOL_BYTES of input and produces at most
    // FAST_SYMBOL_OUTPUT bytes.
    unsigned budget = 0;
    unsigned granted = 0;
    for (;;) {
        if (!budget) {
            i += granted;
            granted = 0;
            if (i >= symbols || p > pLast || out > outLimit)
                break;
            const unsigned byInput = (unsigned)(pLast - p) / FAST_SYMBOL_BYTES + 1;
            const unsigned byOutput = (unsigned)(outLimit - out) / FAST_SYMBOL_OUTPUT + 1;
            granted = symbols - i;
            if (byInput < granted)
                granted = byInput;
            if (byOutput < granted)
                granted = byOutput;
            budget = granted;
        }
        --budget;
        unsigned symbol;
        DECODE(litLenWide, dec->litLen, symbol);
        if (!ok)
            break;
        if (symbol < 256) {
            *out++ = (uint8_t)symbol;
            continue;
        }
        if (symbol < LIT_LEN_SYMBOLS_PLAIN) {
            const unsigned c = symbol - 256;
            // The length's extra bits, a distance code of up to
            // CMP_WIDE_BITS bits and its extra bits come from one peek:
            // together they take at most 5 + 10 + 13 bits.
            uint32_t x = PEEK();
            const unsigned lengthBits = s_extraBitsLength[c];
            const unsigned length = (s_baseLength[c] | TOP_BITS(x, lengthBits)) + windowMin;
            x <<= lengthBits;
            const uint32_t entry = windowWide[x >> (32 - CMP_WIDE_BITS)];
            unsigned k;
            uint32_t d;
            if (entry != CMP_WIDE_SLOW) {
                k = entry >> 8;
                if (k >= DIST_WINDOW_CODES) {
                    ok = false;
                    break;
                }
                const unsigned codeBits = entry & 0xFF;
                x <<= codeBits;
                const unsigned distBits = s_dist.extra[k];
                d = s_dist.base[k] | TOP_BITS(x, distBits);
                CONSUME(lengthBits + codeBits + distBits);
            } else {
                CONSUME(lengthBits);
                DECODE(windowWide, dec->window, k);
                if (!ok || k >= DIST_WINDOW_CODES) {
                    ok = false;
                    break;
                }
                uint32_t distExtra;
                READ(s_dist.extra[k], distExtra);
                d = s_dist.base[k] | distExtra;
            }
            if (length > (unsigned)(outEnd - out) || d >= (unsigned)(out - output)) {
                ok = false;
                break;
            }
            uint8_t * to = out;
            const uint8_t * from = to - d - 1;
            if (d >= 7) {
                CopyWords8(to, from, length);
            } else if (d >= 3) {
                CopyWords4(to, from, length);
            } else if (!d) {
                // A run of one byte, eight at a time.
                const uint64_t v = from[0] * 0x0101010101010101ull;
                for (unsigned k = 0; k < length; k += 8)
                    memcpy(to + k, &v, 8);
            } else {
                for (unsigned j = 0; j < length; ++j)
                    to[j] = from[j];
            }
            out += length;
            continue;
        }
        if (!dec->delta || symbol >= LIT_LEN_SYMBOLS_DELTA) {
            ok = false;
            break;
        }
        const int64_t cursor = (int64_t)(out - output) + cursorLead;
        const unsigned c = symbol - LIT_LEN_SYMBOLS_PLAIN;
        unsigned extra;
        READ(s_extraBitsLength[c], extra);
        const unsigned length = (s_baseLength[c] | extra) + dec->deltaMin;
        unsigned wsym;
        DECODE(dec->deltaDist->wide, dec->deltaDist, wsym);
        if (!ok || wsym >= DIST_DELTA_SYMBOLS) {
            ok = false;
            break;
        }
        uint32_t magnitudeExtra;
        READ(s_dist.extra[wsym / 2], magnitudeExtra);
        int64_t v = s_dist.base[wsym / 2] | magnitudeExtra;
        if (wsym & 1)
            v = -v;
        const int64_t from = cursor + v;
        if (length > (unsigned)(outEnd - out) || from < 0 || from + length > (int64_t)dec->oldSourceBytes) {
            ok = false;
            break;
        }
        if (from + length + 16 <= (int64_t)dec->oldSourceBytes)
            CopyWords8(out, dec->oldSource + from, length);
        else
            memcpy(out, dec->oldSource + from, length);
        out += length;
        const int64_t jump = from - dec->lastDeltaPos;
        if (jump <= (int64_t)dec->deltaMin + 255 && -jump <= (int64_t)dec->deltaMin + 255)
            cursorLead = from + length - (int64_t)(out - output);
        dec->lastDeltaPos = from;
    }
#undef READ
#undef TOP_BITS
#undef DECODE
#undef CONSUME
#undef PEEK

    dec->produced = (unsigned)(out - output);
    dec->cursor = (int64_t)dec->produced + cursorLead;
    *done = i;
    CmpBitSeek(reader, (uint64_t)(p - words) * 8 - valid);
    return ok;
}

// Decodes one symbol of the current block through the reader, which reads
// zero bits past the end of the stream; returns false on corrupt data.
bool DecodeCareful (DictDecoder * dec, CmpBitReader * reader) {
    uint8_t * output = dec->output;
    const unsigned outputBytes = dec->outputBytes;
    unsigned symbol;
    if (!CmpHuffDecodeSymbol(dec->litLen, reader, &symbol))
        return false;
    if (symbol < 256) {
        if (output)
            output[dec->produced] = (uint8_t)symbol;
        ++dec->produced;
        dec->cursor += 1;
        return true;
    }
    if (symbol < LIT_LEN_SYMBOLS_PLAIN) {
        const unsigned c = symbol - 256;
        const unsigned length = (s_baseLength[c] | CmpBitRead(reader, s_extraBitsLength[c])) + dec->windowMin;
        unsigned k;
        if (!CmpHuffDecodeSymbol(dec->window, reader, &k) || k >= DIST_WINDOW_CODES)
            return false;
        const uint32_t d = s_dist.base[k] | CmpBitRead(reader, s_dist.extra[k]);
        if (length > outputBytes - dec->produced || d >= dec->produced)
            return false;
        if (output) {
            const uint8_t * from = output + dec->produced - d - 1;
            if (d + 1 >= length) {
                memcpy(output + dec->produced, from, length);
            } else {
                // The match overlaps the bytes it produces.
                for (unsigned j = 0; j < length; ++j)
                    output[dec->produced + j] = from[j];
            }
        }
        dec->produced += length;
        dec->cursor += length;
        return true;
    }
    if (!dec->delta || symbol >= LIT_LEN_SYMBOLS_DELTA)
        return false;
    const unsigned c = symbol - LIT_LEN_SYMBOLS_PLAIN;
    const unsigned length = (s_baseLength[c] | CmpBitRead(reader, s_extraBitsLength[c])) + dec->deltaMin;
    unsigned w;
    if (!CmpHuffDecodeSymbol(dec->deltaDist, reader, &w) || w >= DIST_DELTA_SYMBOLS)
        return false;
    int64_t v = s_dist.base[w / 2] | CmpBitRead(reader, s_dist.extra[w / 2]);
    if (w & 1)
        v = -v;
    const int64_t from = dec->cursor + v;
    if (length > outputBytes - dec->produced || from < 0 || from + length > (int64_t)dec->oldSourceBytes)
        return false;
    if (output)
        memcpy(output + dec->produced, dec->oldSource + from, length);
    dec->produced += length;
    const int64_t jump = from - dec->lastDeltaPos;
    if (jump > (int64_t)dec->deltaMin + 255 || -jump > (int64_t)dec->deltaMin + 255)
        dec->cursor += length;
    else
        dec->cursor = from + length;
    dec->lastDeltaPos = from;
    return true;
}

bool Decompress (uint8_t output[], unsigned outputBytes, CmpBitReader * reader, const uint8_t oldSource[], unsigned oldSourceBytes, bool delta, bool fast) {
    DictDecoder dec;
    dec.output = output;
    dec.outputBytes = outputBytes;
    dec.produced = 0;
    dec.oldSource = oldSource;
    dec.oldSourceBytes = oldSourceBytes;
    dec.windowMin = CmpBitRead(reader, 4) + 1;
    dec.deltaMin = delta ? CmpBitRead(reader, 4) + 1 : 0;
    dec.delta = delta;
    dec.cursor = 0;
    dec.lastDeltaPos = 0;
    const unsigned litLenSymbols = delta ? LIT_LEN_SYMBOLS_DELTA : LIT_LEN_SYMBOLS_PLAIN;
    // The delta distance table only in the delta mode.
    CmpHuffDecoder * decoders = static_cast<CmpHuffDecoder *>(ALLOC((delta ? 3 : 2) * sizeof(CmpHuffDecoder)));
    CmpHuffDecoder * litLen = &decoders[0];
    CmpHuffDecoder * window = &decoders[1];
    CmpHuffDecoder * deltaDist = delta ? &decoders[2] : nullptr;
    dec.litLen = litLen;
    dec.window = window;
    dec.deltaDist = deltaDist;
    bool ok = true;
    while (ok && dec.produced < outputBytes) {
        if (!CmpHuffReadTable(litLen, reader, litLenSymbols) || !CmpHuffReadTable(window, reader, DIST_WINDOW_SYMBOLS) || (delta && !CmpHuffReadTable(deltaDist, reader, DIST_DELTA_SYMBOLS))) {
            ok = false;
            break;
        }
        const unsigned symbols = (CmpBitRead(reader, 4) + 1) * BLOCK_STEP;
        if (CmpBitOverrun(reader)) {
            ok = false;
            break;
        }
        unsigned i = 0;
        while (ok && i < symbols && dec.produced < outputBytes) {
            if (fast)
                ok = DecodeFast(&dec, reader, &i, symbols);
            // One symbol carefully, then the fast loop again if it can.
            if (ok && i < symbols && dec.produced < outputBytes) {
                ok = DecodeCareful(&dec, reader);
                ++i;
            }
        }
    }
    FREE(decoders);
    return ok && !CmpBitOverrun(reader);
}

} // namespace

unsigned CmpLengthCode (unsigned lengthValue) {
    ASSERT(lengthValue < arrsize(s_codeLength));
    return s_codeLength[lengthValue];
}

unsigned CmpLengthExtraBits (unsigned code) {
    ASSERT(code < arrsize(s_extraBitsLength));
    return s_extraBitsLength[code];
}

unsigned CmpDistanceCode (uint32_t value) {
    return DistanceCode(value);
}

unsigned CmpDeltaCode (int32_t value) {
    const uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    return 2 * DistanceCode(magnitude) + (value <= 0 ? 1 : 0);
}

void CmpDictCompressPlain (CmpBitWriter * writer, const uint8_t source[], unsigned sourceBytes) {
    Compress(writer, source, sourceBytes, nullptr, 0, false);
}

void CmpDictCompressDelta (CmpBitWriter * writer, const uint8_t source[], unsigned sourceBytes, const uint8_t oldSource[], unsigned oldSourceBytes) {
    Compress(writer, source, sourceBytes, oldSource, oldSourceBytes, true);
}

bool CmpDictDecompressPlain (uint8_t output[], unsigned outputBytes, CmpBitReader * reader) {
    return Decompress(output, outputBytes, reader, nullptr, 0, false, true);
}

bool CmpDictDecompressDelta (uint8_t output[], unsigned outputBytes, CmpBitReader * reader, const uint8_t oldSource[], unsigned oldSourceBytes) {
    return Decompress(output, outputBytes, reader, oldSource, oldSourceBytes, true, true);
}

bool CmpDictDecompressCareful (uint8_t output[], unsigned outputBytes, CmpBitReader * reader, const uint8_t oldSource[], unsigned oldSourceBytes, bool delta) {
    return Decompress(output, outputBytes, reader, oldSource, oldSourceBytes, delta, false);
}
