/*
 * Turns one level per speaker into a table of mixing gains, with a row for each speaker the output
 * mode has and columns for the n channels. BuildSpeakerMatrix tries the two special mappings
 * first, then fills the table for the mode and channel count. Writes go through Matrix, which
 * drops speakers the mode lacks, so one branch can serve several modes. The answer is ResultOk
 * even when there is no table, so a caller must look at the count: 0 means the matrix was not
 * written.
 */
#include "Ovra/src/ovra_speakermatrix.h"
#include <cmath>
#include <cstring>

using namespace ovra;

namespace {

// The row of each speaker in each mode, -1 where the mode has none.
const int s_rows[8][8] = {
    { -1, -1, -1, -1, -1, -1, -1, -1 },
    { 0, -1, -1, -1, -1, -1, -1, -1 },
    { 0, 1, -1, -1, -1, -1, -1, -1 },
    { 0, 1, -1, -1, 2, 3, -1, -1 },
    { 0, 1, 2, -1, 3, 4, -1, -1 },
    { 0, 1, 2, 3, 4, 5, -1, -1 },
    { 0, 1, 2, 3, 4, 5, 6, 7 },
    { 0, 1, -1, -1, -1, -1, -1, -1 },
};

class Matrix {
public:
    Matrix(float * m, int mode, int count)
        : m_m(m), m_mode(mode), m_count(count) {}
    // The entry of speaker's row (a level index; the mono and stereo rows
    // are FL and FR) in column col.
    void set (int speaker, int col, float value) {
        // Rows are packed with m_count as the stride: in mode 3 with 4 columns BL is row 2, so its
        // entry for column 2 lands at 2 * 4 + 2 = 10.
        int row = s_rows[m_mode][speaker];
        if (row >= 0 && col < m_count)
            m_m[row * m_count + col] = value;
    }

private:
    float * m_m;
    int m_mode;
    int m_count;
};

float Sq (float v) {
    return v * v;
}

} // namespace

OvraResult ovra::BuildSpeakerMatrix(const float levels[8], int mode, int n, int mapType, float * matrix, int * outCount) {
    *outCount = 0;
    if (mode < 1 || mode > 7 || n < 1)
        return ResultOk;
    const float FL = levels[LEVEL_FL], FR = levels[LEVEL_FR], C = levels[LEVEL_C], LFE = levels[LEVEL_LFE];
    const float BL = levels[LEVEL_BL], BR = levels[LEVEL_BR], SL = levels[LEVEL_SL], SR = levels[LEVEL_SR];
    auto begin = [&] (int count) {
        // The capped count is both the stride and what the caller gets back, so n = 20 yields 16
        // columns.
        if (count > 16)
            count = 16;
        memset(matrix, 0, OVRA_SPEAKER_MATRIX_FLOATS * sizeof(float));
        *outCount = count;
        return Matrix(matrix, mode, count);
    };
    if (mode != 1 && mapType == OVRA_MAP_ALL_MONO) {
        Matrix m = begin(n);
        for (int c = 0; c < n; ++c) {
            // Modes without a centre row send the centre level to both fronts; 0.707 squared is
            // about 0.5, so the two together carry the power of one speaker.
            if (mode == 2 || mode == 3 || mode == 7) {
                m.set(LEVEL_FL, c, 0.707f * C);
                m.set(LEVEL_FR, c, 0.707f * C);
            } else {
                m.set(LEVEL_C, c, C);
            }
        }
        return ResultOk;
    }
    // This is also the fallback for more than 8 channels, which have no table of their own. Mode 1
    // skips it, so with n = 10 that mode ends at the check below with a count of 0.
    if (mode != 1 && (mapType == OVRA_MAP_ALTERNATING || n > 8)) {
        Matrix m = begin(n);
        for (int c = 0; c < n && c < 16; ++c)
            m.set(c % 2 ? LEVEL_FR : LEVEL_FL, c, c % 2 ? FR : FL);
        return ResultOk;
    }
    if (n != 1 && n != 2 && n != 4 && n != 6 && n != 8)
        return ResultOk;
    if (mode == 7 && n == 8)
        return ResultOk;
    // Mode 1 and 2 rows are FL (mono, left) and FR (right).
    if (mode == 1) {
        // One and two channels share a single column in mode 1, so *outCount can be smaller than
        // n.
        Matrix m = begin(n <= 2 ? 1 : n);
        if (n <= 2) {
            m.set(LEVEL_FL, 0, std::sqrt(Sq(FL) + 0.5f * Sq(C) + 0.25f * Sq(BL)));
        } else if (n == 4) {
            m.set(LEVEL_FL, 0, FL);
            m.set(LEVEL_FL, 2, 0.5f * BL);
        } else {
            for (int k = 0; k < n; ++k)
                m.set(LEVEL_FL, k, levels[k]);
        }
        return ResultOk;
    }
    Matrix m = begin(n);
    // Modes 3 to 5 have no side rows, so columns 6 and 7 are split over front and back: SL = 0.8
    // with factor 0.5 puts 0.4 in FL and 0.4 in BL.
    auto sides = [&] (float factor, bool backToo) {
        m.set(LEVEL_FL, 6, factor * SL);
        m.set(LEVEL_FR, 7, factor * SR);
        if (backToo) {
            m.set(LEVEL_BL, 6, factor * SL);
            m.set(LEVEL_BR, 7, factor * SR);
        }
    };
    switch (mode) {
        case 2: {
            // Levels are folded by power, with the weights under the root: C = 1 and the rest 0
            // gives sqrt(0.5), about 0.707, on each side.
            float left = std::sqrt(Sq(FL) + 0.25f * Sq(BL) + 0.5f * Sq(C));
            float right = std::sqrt(Sq(FR) + 0.25f * Sq(BR) + 0.5f * Sq(C));
            if (n == 1) {
                m.set(LEVEL_FL, 0, left);
                m.set(LEVEL_FR, 0, right);
            } else if (n == 2) {
                m.set(LEVEL_FL, 0, left);
                m.set(LEVEL_FR, 1, right);
            } else if (n == 4) {
                m.set(LEVEL_FL, 0, FL);
                m.set(LEVEL_FL, 2, 0.5f * BL);
                m.set(LEVEL_FR, 1, FR);
                m.set(LEVEL_FR, 3, 0.5f * BR);
            } else {
                m.set(LEVEL_FL, 0, FL);
                m.set(LEVEL_FL, 2, 0.5f * C);
                m.set(LEVEL_FL, 3, 0.5f * LFE);
                m.set(LEVEL_FL, 4, 0.5f * BL);
                m.set(LEVEL_FR, 1, FR);
                m.set(LEVEL_FR, 2, 0.5f * C);
                m.set(LEVEL_FR, 3, 0.5f * LFE);
                m.set(LEVEL_FR, 5, 0.5f * BR);
                if (n == 8) {
                    m.set(LEVEL_FL, 6, 0.75f * SL);
                    m.set(LEVEL_FR, 7, 0.75f * SR);
                }
            }
            break;
        }
        case 3:
            if (n == 1) {
                m.set(LEVEL_FL, 0, FL + C);
                m.set(LEVEL_FR, 0, FR + C);
                m.set(LEVEL_BL, 0, BL);
                m.set(LEVEL_BR, 0, BR);
            } else if (n == 2) {
                m.set(LEVEL_FL, 0, FL);
                m.set(LEVEL_FR, 1, FR);
                m.set(LEVEL_BL, 0, BL);
                m.set(LEVEL_BR, 1, BR);
            } else if (n == 4) {
                m.set(LEVEL_FL, 0, FL);
                m.set(LEVEL_FR, 1, FR);
                m.set(LEVEL_BL, 2, 0.5f * BL);
                m.set(LEVEL_BR, 3, 0.5f * BR);
            } else {
                m.set(LEVEL_FL, 0, FL);
                m.set(LEVEL_FL, 2, 0.5f * C);
                m.set(LEVEL_FL, 3, 0.25f * LFE);
                m.set(LEVEL_FR, 1, FR);
                m.set(LEVEL_FR, 2, 0.5f * C);
                m.set(LEVEL_FR, 3, 0.25f * LFE);
                m.set(LEVEL_BL, 3, 0.25f * LFE);
                m.set(LEVEL_BL, 4, BL);
                m.set(LEVEL_BR, 3, 0.25f * LFE);
                m.set(LEVEL_BR, 5, BR);
                if (n == 8)
                    sides(0.5f, true);
            }
            break;
        case 4:
        case 5:
        case 6:
            if (n == 1) {
                for (int k = 0; k < 8; ++k)
                    m.set(k, 0, levels[k]);
            } else if (n == 2 || n == 4) {
                m.set(LEVEL_FL, 0, FL);
                m.set(LEVEL_FR, 1, FR);
                m.set(LEVEL_C, 0, 0.5f * C);
                m.set(LEVEL_C, 1, 0.5f * C);
                if (mode != 4) {
                    m.set(LEVEL_LFE, 0, 0.5f * LFE);
                    m.set(LEVEL_LFE, 1, 0.5f * LFE);
                }
                // With four channels in mode 6, columns 2 and 3 feed both back and side, so each
                // takes half. With two channels the back and side rows reuse columns 0 and 1 at
                // full level.
                float back = mode == 6 && n == 4 ? 0.5f : 1.0f;
                int bl = n == 2 ? 0 : 2, br = n == 2 ? 1 : 3;
                m.set(LEVEL_BL, bl, back * BL);
                m.set(LEVEL_BR, br, back * BR);
                if (mode == 6) {
                    m.set(LEVEL_SL, bl, (n == 4 ? 0.5f : 1.0f) * SL);
                    m.set(LEVEL_SR, br, (n == 4 ? 0.5f : 1.0f) * SR);
                }
            } else if (mode == 6 && n == 8) {
                for (int k = 0; k < 8; ++k)
                    m.set(k, k, levels[k]);
            } else {
                for (int k = 0; k < 6; ++k) {
                    if (mode != 4 || k != LEVEL_LFE)
                        m.set(k, k, levels[k]);
                }
                // Only n = 6 gets here in mode 6. It has no side columns, so each side row takes
                // half of the front and half of the back column on its side.
                if (mode == 6) {
                    m.set(LEVEL_SL, 0, 0.5f * SL);
                    m.set(LEVEL_SL, 4, 0.5f * SL);
                    m.set(LEVEL_SR, 1, 0.5f * SR);
                    m.set(LEVEL_SR, 5, 0.5f * SR);
                } else if (n == 8) {
                    sides(0.5f, true);
                }
            }
            break;
        case 7: {
            // Mode 7 works on squared levels and, for one or two channels, encodes the back by
            // sign: subtracted on the left, added on the right. BL = 1 alone with n = 1 gives
            // -0.872 and +0.49, whose squares add up to about 1.
            const float c2 = 0.707f * Sq(C);
            if (n == 1) {
                m.set(LEVEL_FL, 0, Sq(FL) + c2 - 0.872f * Sq(BL) - 0.49f * Sq(BR));
                m.set(LEVEL_FR, 0, Sq(FR) + c2 + 0.49f * Sq(BL) + 0.872f * Sq(BR));
            } else if (n == 2) {
                m.set(LEVEL_FL, 0, Sq(FL) + c2 - 0.872f * Sq(BL));
                m.set(LEVEL_FL, 1, c2 - 0.49f * Sq(BR));
                m.set(LEVEL_FR, 0, c2 + 0.49f * Sq(BL));
                m.set(LEVEL_FR, 1, Sq(FR) + c2 + 0.872f * Sq(BR));
            } else if (n == 4) {
                m.set(LEVEL_FL, 0, Sq(FL));
                m.set(LEVEL_FL, 2, 0.5f * Sq(BL));
                m.set(LEVEL_FR, 1, Sq(FR));
                m.set(LEVEL_FR, 3, 0.5f * Sq(BR));
            } else {
                m.set(LEVEL_FL, 0, Sq(FL));
                m.set(LEVEL_FL, 2, 0.5f * Sq(C));
                m.set(LEVEL_FL, 3, 0.5f * LFE);
                m.set(LEVEL_FL, 4, Sq(BL));
                m.set(LEVEL_FR, 1, Sq(FR));
                m.set(LEVEL_FR, 2, 0.5f * Sq(C));
                m.set(LEVEL_FR, 3, 0.5f * LFE);
                m.set(LEVEL_FR, 5, Sq(BR));
            }
            break;
        }
        default:
            break;
    }
    return ResultOk;
}

// Modes 4 and 7 are never returned. Other channel counts, 5 included, give 0, a mode for which
// BuildSpeakerMatrix leaves the matrix alone.
int ovra::SpeakerModeOfChannels(int channels) {
    switch (channels) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 4:
            return 3;
        case 6:
            return 5;
        case 8:
            return 6;
        default:
            return 0;
    }
}
