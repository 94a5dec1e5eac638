// A party list refresh's plan and row texts at 10, 100 and 1,000 parties
// in the paired view, half of them in pairs. Not a test.
#include "zq/ui/game/autotourn/atn.h"

#include <chrono>
#include <cstdio>
#include <vector>

// Fills a synthetic party list for each size, then times repeated passes that plan the rows and
// format every planned row, and prints the mean per pass.
int main () {
    for (unsigned count : { 10u, 100u, 1000u }) {
        std::vector<AtnParty> parties(count);
        for (unsigned i = 0; i < count; ++i) {
            AtnParty & p = parties[i];
            p.name = L"Party";
            p.tag = i % 3 ? L"TAG" : L"";
            // Flipping the low bit makes 0 and 1 face each other, then 2 and 3; of 10 parties, 4
            // names 5, which names nobody, so 4 stays single.
            p.opponent = i < count / 2 ? (int32_t)(i ^ 1) : -1;
            p.out = 1;
            p.status = 1 + i % 13;
            p.position = i + 1;
            for (unsigned k = 0; k < 6; ++k)
                p.a[k] = p.b[k] = i + k;
        }
        const unsigned reps = count >= 1000 ? 20 : 200;
        TArray<AtnPartyRow> rows;
        AtnPartyTexts texts;
        unsigned sink = 0;
        const auto start = std::chrono::steady_clock::now();
        for (unsigned r = 0; r < reps; ++r) {
            // State 2 fills both categories, so 10 parties, all out, give 20 rows.
            AtnPartyListPlan(parties.data(), count, 2, 0, &rows);
            for (const AtnPartyRow & row : rows) {
                AtnPartyFormat(parties[row.party], row.category, 2, &texts);
                // The sum is printed, so the formatting cannot be optimised away as unused.
                sink += texts.name.Count();
            }
        }
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / reps;
        std::printf("party list refresh: %4u parties, %4u rows: %10.1f us (%u)\n", count, rows.Count(), us, sink / reps);
    }
    return 0;
}
