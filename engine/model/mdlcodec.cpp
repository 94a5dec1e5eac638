// The packed encodings of model files.
#include "engine/model/mdlcodec.h"

#include "base/rtl/log.h"

#include <cmath>

// The first byte holds 6 value bits, the sign in 0x40 and a continue bit in 0x80; a second adds 7
// bits and a third the last 3, making 16. Work is done on a local pointer, so *cursor and *out
// stay untouched on failure. The result wraps at 16 bits: prev 2 with byte 0x45 gives 2 - 5 =
// 65533.
bool ExpandSignedDeltaVLEToWord (const uint8_t ** cursor, const uint8_t * end, uint16_t * out, uint16_t prev) {
    const uint8_t * p = *cursor;
    int level = 0;
    uint32_t value = 0;
    bool negative = false;
    if (p >= end)
        goto fail;
    negative = (*p & 0x40) != 0;
    value = *p & 0x3f;
    if (*p++ & 0x80) {
        level = 1;
        if (p >= end)
            goto fail;
        value |= (uint32_t)(*p & 0x7f) << 6;
        if (*p++ & 0x80) {
            level = 2;
            if (p >= end)
                goto fail;
            // Only 3 bits are left for the third byte, so 8 or more would overflow the word.
            if (*p >= 8) {
                level = 3;
                goto fail;
            }
            value |= (uint32_t)*p++ << 13;
        }
    }
    *out = (uint16_t)(negative ? prev - value : prev + value);
    *cursor = p;
    return true;
fail:
    LogMsg(2, "ExpandSignedDeltaVLEToWord() parse error lvl(%d)", level);
    return false;
}

// Each value is stored as its distance from a straight-line prediction through the two before it.
// Bit 0x40 means add here, the opposite of its sense in the signed word decoder. Dwords may
// already be written when it fails, but neither cursor has moved.
bool ExpandUnsignedDeltaDeltaVLEToDword (uint32_t ** outCursor, const uint8_t ** cursor, const uint8_t * end, unsigned count) {
    const uint8_t * p = *cursor;
    uint32_t * out = *outCursor;
    // With both at zero the first prediction is 0, so the first value is stored whole.
    uint32_t last1 = 0;
    uint32_t last2 = 0;
    for (unsigned n = 0; n < count; ++n) {
        if (p >= end)
            return false;
        bool add = (*p & 0x40) != 0;
        uint32_t value = *p & 0x3f;
        unsigned shift = 6;
        bool more = (*p++ & 0x80) != 0;
        for (int level = 0; more; ++level) {
            if (p >= end) {
                LogMsg(2, "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(%d)", level);
                return false;
            }
            // The first byte and three more carry 6 + 7 + 7 + 7 = 27 bits, which leaves 5 for this
            // last one; hence the limit of 32.
            if (level == 3) {
                if (*p >= 32) {
                    LogMsg(2, "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(%d)", 4);
                    return false;
                }
                value |= (uint32_t)*p++ << 27;
                break;
            }
            value |= (uint32_t)(*p & 0x7f) << shift;
            shift += 7;
            more = (*p++ & 0x80) != 0;
        }
        // The arithmetic wraps at 32 bits. After 0 and 10 the prediction is 20, so a subtracted 15
        // gives 5, which the next check rejects as smaller than 10.
        uint32_t predicted = last1 + (last1 - last2);
        uint32_t result = add ? predicted + value : predicted - value;
        if (result < last1) {
            LogMsg(2, "ExpandUnsignedDeltaDeltaVLEToDword() decomp error %u %u %u %u", result, last1, last2, value);
            LogMsg(2, "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(%d)", 5);
            return false;
        }
        *out++ = result;
        last2 = last1;
        last1 = result;
    }
    *cursor = p;
    *outCursor = out;
    return true;
}

// The first word is x, the low 15 bits of the second are y, and its top bit is the sign of z. *out
// is written even when the result is false.
bool MdlDecodeUnitVector (const uint8_t bytes[4], MathVec3 * out) {
    uint16_t a = (uint16_t)(bytes[0] | bytes[1] << 8);
    uint16_t b = (uint16_t)(bytes[2] | bytes[3] << 8);
    float x = a * (2.0f / 65535) - 1;
    float y = (b & 0x7fff) * (2.0f / 32767) - 1;
    float squared = x * x + y * y;
    // z is derived from x and y. Clamping keeps the root real when they already exceed length 1; z
    // is then 0 and the length test decides.
    float z = std::sqrt(1 - (squared < 1 ? squared : 1));
    if (b & 0x8000)
        z = -z;
    *out = { x, y, z };
    float length = x * x + y * y + z * z;
    return std::fabs(length - 1) <= 0.14f;
}

MdlQuat MdlRotationFromWords (const uint16_t words[3]) {
    float angle[3];
    // Maps 0..65535 onto -pi..pi, so a word of 0 is -pi and not a zero angle.
    for (unsigned i = 0; i < 3; ++i)
        angle[i] = words[i] * 9.5875264e-05f - 3.1415927f;
    float cx = std::cos(angle[0]), sx = std::sin(angle[0]);
    float cy = std::cos(angle[1]), sy = std::sin(angle[1]);
    float cz = std::cos(angle[2]), sz = std::sin(angle[2]);
    // Rx Ry.
    const float rx[3][3] = { { 1, 0, 0 }, { 0, cx, sx }, { 0, -sx, cx } };
    const float ry[3][3] = { { cy, 0, -sy }, { 0, 1, 0 }, { sy, 0, cy } };
    const float rz[3][3] = { { cz, sz, 0 }, { -sz, cz, 0 }, { 0, 0, 1 } };
    float xy[3][3], m[3][3];
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 3; ++j)
            xy[i][j] = rx[i][0] * ry[0][j] + rx[i][1] * ry[1][j] + rx[i][2] * ry[2][j];
    }
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 3; ++j)
            m[i][j] = xy[i][0] * rz[0][j] + xy[i][1] * rz[1][j] + xy[i][2] * rz[2][j];
    }
    MdlQuat q;
    float t = m[0][0] + m[1][1] + m[2][2];
    auto half = [] (float e) { return e != 0 ? 0.5f / e : 0.0f; };
    // A positive trace makes e greater than 1, so the plain division holds. Otherwise the largest
    // diagonal element picks the component to take from the root, which keeps the divisor away
    // from zero; half covers the case where it is zero anyway.
    if (t > 0) {
        float e = std::sqrt(t + 1);
        float k = 0.5f / e;
        q = { k * (m[1][2] - m[2][1]), k * (m[2][0] - m[0][2]), k * (m[0][1] - m[1][0]), e / 2 };
    } else if (m[1][1] < m[0][0] && m[0][0] > m[2][2]) {
        float e = std::sqrt(m[0][0] - m[1][1] - m[2][2] + 1);
        float k = half(e);
        q = { e / 2, k * (m[1][0] + m[0][1]), k * (m[2][0] + m[0][2]), k * (m[1][2] - m[2][1]) };
    } else if (m[1][1] > m[2][2]) {
        float e = std::sqrt(m[1][1] - m[0][0] - m[2][2] + 1);
        float k = half(e);
        q = { k * (m[1][0] + m[0][1]), e / 2, k * (m[2][1] + m[1][2]), k * (m[2][0] - m[0][2]) };
    } else {
        float e = std::sqrt(m[2][2] - m[0][0] - m[1][1] + 1);
        float k = half(e);
        q = { k * (m[2][0] + m[0][2]), k * (m[2][1] + m[1][2]), e / 2, k * (m[0][1] - m[1][0]) };
    }
    return q;
}

// The words carry over from key to key, and the first key is a delta from zero. On failure *cursor
// is unchanged, though earlier keys are already in out.
bool MdlDecodeRotationTrack (const uint8_t ** cursor, const uint8_t * end, unsigned count, MdlQuat out[]) {
    const uint8_t * p = *cursor;
    uint16_t words[3] = { 0, 0, 0 };
    for (unsigned k = 0; k < count; ++k) {
        for (unsigned i = 0; i < 3; ++i) {
            if (!ExpandSignedDeltaVLEToWord(&p, end, &words[i], words[i]))
                return false;
        }
        MdlQuat q = MdlRotationFromWords(words);
        float squared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        // Written as a negated comparison so that a NaN length fails too.
        if (!(std::fabs(squared - 1) <= 0.1f)) {
            LogMsg(2, "Model rotation key %u has squared length %g", k, (double)squared);
            return false;
        }
        // q and -q are the same rotation. The first key is given w >= 0 and each later one a
        // non-negative dot product with its predecessor, so neighbours never jump between signs.
        bool flip = k == 0 ? q.w < 0 : q.x * out[k - 1].x + q.y * out[k - 1].y + q.z * out[k - 1].z + q.w * out[k - 1].w < 0;
        if (flip)
            q = { -q.x, -q.y, -q.z, -q.w };
        out[k] = q;
    }
    *cursor = p;
    return true;
}
