/*
 * Builds a table, indexed by statement id, that lists the parameters of cinematic statements as
 * target and type pairs, and hands out its entries by id. The constructor fills it through the two
 * Set overloads; after that the table is const and lookups only read it. Because it is filled
 * during static initialisation, a lookup made from another source file's static initialiser may
 * run too early.
 */
#include "zq/cinematic/cli/cinecli.h"

#include <initializer_list>

namespace {

struct P {
    uint32_t target;
    uint32_t type;
};
constexpr uint32_t B = CINE_VALUE_BYTE;
constexpr uint32_t W = CINE_VALUE_UINT16;
constexpr uint32_t D = CINE_VALUE_UINT32;
constexpr uint32_t S = CINE_VALUE_STRING;

// The statements, built at start-up. Every entry but 8 and 9 starts with
// the statement id, the option (in the stream only with the header flag),
// the track and the time in ms.
struct CineStatementTable {
    CineStatementDef defs[CINE_STATEMENTS] = {};
    bool present[CINE_STATEMENTS] = {};

    // Nothing is bounds-checked here: id must be below CINE_STATEMENTS, and params must have room
    // for the list, the four common entries and the terminator. Statement 23 is the longest, 4 + 4
    // + 1 = 9 entries.
    void Set (unsigned id, bool common, std::initializer_list<P> params) {
        CineStatementDef & def = defs[id];
        unsigned n = 0;
        // The common entries go in first, so for statement 12 they take indexes 0 to 3, targets 16
        // and 17 take 4 and 5, and the end mark takes 6.
        if (common)
            for (P p : { P{ 0, B }, P{ 23, B }, P{ 1, B }, P{ 2, D } })
                def.params[n++] = { p.target, p.type, 0 };
        for (P p : params)
            def.params[n++] = { p.target, p.type, 0 };
        def.params[n] = { CINE_TARGET_END, 0, 0 };
        present[id] = true;
    }
    // Gives several ids the same layout, always with the common entries. An empty list, as for 28,
    // leaves just those four and the end mark.
    void Set (std::initializer_list<unsigned> ids, std::initializer_list<P> params) {
        for (unsigned id : ids)
            Set(id, true, params);
    }

    CineStatementTable() {
        Set({ 1 }, { { 16, D } });
        Set(8, false, { { 0, B }, { 19, B }, { 20, D }, { 21, D }, { 22, D } });
        Set(9, false, { { 0, B }, { 19, B }, { 20, D }, { 21, D } });
        Set({ 10, 11 }, { { 16, W } });
        Set({ 12 }, { { 16, W }, { 17, B } });
        Set({ 13 }, { { 16, B }, { 17, B }, { 18, W } });
        Set({ 14, 16, 18 }, { { 16, D }, { 17, B } });
        Set({ 15, 17, 19 }, { { 16, D }, { 17, D }, { 18, B } });
        Set({ 20 }, { { 16, W }, { 17, W }, { 18, W } });
        Set({ 21 }, { { 16, B }, { 17, D } });
        Set({ 22 }, { { 16, B }, { 17, B }, { 18, D } });
        Set({ 23 }, { { 7, W }, { 8, W }, { 9, B }, { 10, B } });
        Set({ 24 }, { { 10, B } });
        Set({ 25 }, { { 11, B }, { 12, B } });
        Set({ 26 }, { { 12, B } });
        Set({ 27 }, { { 16, D } });
        Set({ 28 }, {});
        Set({ 29, 30 }, { { 14, B }, { 13, B } });
        Set({ 31 }, { { 14, B }, { 13, B }, { 15, B } });
        Set({ 32 }, { { 13, B } });
        Set({ 33 }, { { 14, B } });
        Set({ 34 }, { { 16, S }, { 17, B } });
        Set({ 37 }, { { 16, D }, { 17, B }, { 18, W } });
        Set({ 40 }, { { 16, D }, { 17, S } });
        Set({ 41 }, { { 16, D }, { 17, S }, { 18, S } });
        Set({ 44 }, { { 16, D }, { 17, B } });
        Set({ 50, 51, 55, 56, 58 }, { { 16, D }, { 17, D } });
        Set({ 52, 53 }, { { 16, D }, { 17, D }, { 18, D } });
        Set({ 54 }, { { 16, D } });
        Set({ 57 }, { { 16, D }, { 17, D }, { 18, B } });
        Set({ 76 }, { { 16, S }, { 17, S }, { 18, W } });
        Set({ 82, 85 }, { { 16, W } });
        Set({ 83, 89, 90 }, { { 16, B } });
        Set({ 84 }, { { 16, B }, { 17, B } });
        Set({ 86 }, { { 16, B }, { 17, B }, { 18, B } });
    }
};
const CineStatementTable s_statements;

} // namespace

// Ids inside the range but never set, such as 0 or 35, also give null. A returned pointer stays
// valid until the program's statics are destroyed.
const CineStatementDef * CineCommandGetStatement (unsigned statementId) {
    if (statementId >= CINE_STATEMENTS || !s_statements.present[statementId])
        return nullptr;
    return &s_statements.defs[statementId];
}
