// The tournament window's reading of the mission client's records: the
// tournament's fields, its state, the detail's texts, the party list's
// plan of categories and pairs, and a party row's texts.
#include "zq/ui/game/autotourn/atn.h"

#include "base/os/win32/ostime.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"

#include <algorithm>
#include <cstdio>

namespace {

// Returned by AtnPartyStatusText for a status without a text of its own.
constexpr uint32_t TEXT_NONE = 100298;
constexpr unsigned LOGGED_MAX = 64;

// Logs a server value the tables lack once per value (of the first 64).
void LogOnce (const char what[], uint32_t value) {
    // Kept for the whole run and shared by all tournaments, so a value already reported for one is
    // not reported again for another.
    static uint32_t s_logged[LOGGED_MAX][2];
    static unsigned s_count;
    // Only the first two characters of the name go into the key, "ty" for "type" and "pe" for
    // "period". A new name must differ from these in its first two characters, or its values would
    // be taken as already logged.
    const uint32_t kind = (uint32_t)what[0] << 8 | (uint32_t)what[1];
    for (unsigned i = 0; i < s_count; ++i)
        if (s_logged[i][0] == kind && s_logged[i][1] == value)
            return;
    // Once the table is full, a new value is logged on each call, because nothing remembers it.
    if (s_count < LOGGED_MAX) {
        s_logged[s_count][0] = kind;
        s_logged[s_count][1] = value;
        ++s_count;
    }
    LogMsg(2, "AutoTourn: a tournament %s of %u has no text", what, value);
}

uint64_t FileTimeOf (uint32_t seconds) {
    return TimeSecondsToFileTime(seconds);
}

// The buffer is emptied first because the text is appended, so a reused buffer would otherwise
// keep its old text in front.
const wchar_t * Clock (uint32_t seconds, TArray<wchar_t> * buffer) {
    buffer->ArraySetCount(0);
    return TextAppendCoded(buffer, ConstTimeFormatClock(FileTimeOf(seconds), CONST_CLOCK_AM_PM));
}
const wchar_t * Date (uint32_t seconds, unsigned form, TArray<wchar_t> * buffer) {
    buffer->ArraySetCount(0);
    return TextAppendCoded(buffer, ConstTimeFormatDate(FileTimeOf(seconds), form));
}

// One row per month, in calendar order. The thirteenth row serves month numbers outside 1 to 12.
const AtnMonthTexts s_months[13] = {
    { 41160, 39732, 10696, 10690, 10666 },
    { 39738, 22084, 22072, 22078, 10696 },
    { 10660, 10666, 41564, 39732, 10690 },
    { 10702, 41564, 22078, 22084, 39738 },
    { 39738, 22078, 22072, 10690, 10666 },
    { 22066, 22084, 10690, 22078, 39732 },
    { 10660, 22078, 39732, 41564, 39738 },
    { 10702, 10690, 22072, 10666, 41160 },
    { 41564, 10696, 41160, 22066, 39732 },
    { 22072, 39732, 22084, 10702, 41564 },
    { 41160, 22078, 10678, 22072, 22084 },
    { 10660, 10696, 10690, 10666, 39732 },
    { 10666, 10666, 10666, 10666, 10666 },
};

// Indexed by a party's status. Statuses 0 and 11 are known but have no text; 14 and above fall
// outside the table and are caught in AtnPartyStatusText.
const uint32_t s_statusText[14] = { TEXT_NONE, 61760, 61761, 61762, 61763, 63121, 63126, 61764, 61765, 63123, 63122, TEXT_NONE, 63125, 63247 };

} // namespace

// Times the server sends relative to the record's reception, as the start
// delay is, count from the tournament's start time.
const AtnTournField g_atnTournFields[ATN_TOURN_FIELDS] = {
    { "end", 6, &AtnTourn::end },
    { "next", 7, &AtnTourn::next },
    { "instanceCount", 9, &AtnTourn::instanceCount },
    { "kindParam1", 14, &AtnTourn::kindParam1 },
    { "kindParam2", 15, &AtnTourn::kindParam2 },
    { "requirement", 16, &AtnTourn::requirement },
    { "ticketCount", 17, &AtnTourn::ticketCount },
    { "ticketType", 18, &AtnTourn::ticketType },
};

// Turns a client record into the form the window works with. The numbers in g_atnTournFields count
// from 1, so field 6, "end", is read from fields[5].
AtnTourn AtnTournRead (const Tournament & t) {
    AtnTourn a = {};
    a.tournamentId = t.tournamentId;
    a.type = t.tournamentKind;
    a.name = t.nameTextId;
    a.description = t.tournamentValue4;
    a.roundTotal = t.displayNumber1;
    a.roundKind = t.roundFormat;
    a.currentRound = t.displayNumber2;
    a.period = t.tournamentState;
    for (const AtnTournField & f : g_atnTournFields)
        a.*f.member = t.fields[f.field - 1];
    // The loop above left end and next as offsets, so the start time is added only after it. With
    // a start time of 1000, a delay of 60 and an end field of 3600, start becomes 1060 and end
    // 4600; the delay does not move the end.
    a.start = t.startTime + t.startDelay;
    a.end += t.startTime;
    a.next += t.startTime;
    return a;
}

// Sums up period and round as a state from 0 to 3. Period 1 wins over any round number. Otherwise,
// with 5 rounds in total, round 0 gives 1, rounds 1 to 4 give 2 and round 5 or later gives 3.
uint32_t AtnTournState (const AtnTourn & t) {
    if (t.period == 1)
        return 0;
    if (t.currentRound == 0)
        return 1;
    if (t.currentRound >= t.roundTotal)
        return 3;
    return 2;
}

// Splits the record's flat field array: 0 to 5 go to a, 6 to 11 to b, and 12 to 15 to the single
// values. The name and tag are handled as pointers, so the record's texts must outlive the result.
AtnParty AtnPartyRead (const MatchRecord & m) {
    AtnParty p = {};
    p.name = m.name;
    p.tag = m.tag;
    p.opponent = m.field4;
    for (unsigned i = 0; i < 6; ++i) {
        p.a[i] = m.fields[i];
        p.b[i] = m.fields[6 + i];
    }
    p.seed = m.fields[12];
    p.out = m.fields[13];
    p.position = m.fields[14];
    p.status = m.fields[15];
    return p;
}

// The formatter takes a client record, so a temporary one is filled with the three round values.
// The rest of it is not set here, so the formatter has to manage with these three.
void AtnTournFormatRound (const AtnTourn & t, TArray<wchar_t> * out) {
    Tournament record;
    record.roundFormat = 0;
    record.roundFormat = t.roundKind;
    record.displayNumber1 = t.roundTotal;
    record.displayNumber2 = t.currentRound;
    out->ArraySetCount(0);
    TextAppendCoded(out, ConstTournamentFormatRound(record));
}

void AtnTournFormatTitle (const AtnTourn & t, TArray<wchar_t> * out) {
    TArray<wchar_t> name, date;
    TextEncodeTo(&name, t.name);
    Date(t.start, 0, &date);
    TextEncodeFormatTo(out, 61756, TEXT_PARAM_CODED_FIRST, name.Ptr(), TEXT_PARAM_CODED_FIRST + 1, date.Ptr(), 0);
}

void AtnTournFormatKind (const AtnTourn & t, TArray<wchar_t> * out) {
    // Emptied before the type is checked, so an unknown type yields no text. Refresh passes the
    // buffer that just held the title, which would otherwise show a second time as the kind.
    out->ArraySetCount(0);
    if (t.type > 1) {
        LogOnce("type", t.type);
        return;
    }
    TextEncodeFormatTo(out, t.type == 0 ? 59856 : 61748, 1, t.kindParam1, 2, t.kindParam2, 0);
}

// The period decides which times appear: start and end for 0, the next time for 1, the round for 2
// to 4 and a fixed text for 5. Another period is logged and leaves the output empty.
void AtnTournFormatSchedule (const AtnTourn & t, TArray<wchar_t> * out) {
    out->ArraySetCount(0);
    TArray<wchar_t> line, a, b, c;
    switch (t.period) {
        case 0:
            Clock(t.start, &a);
            Date(t.start, 1, &b);
            Clock(t.end, &c);
            TextEncodeFormatTo(&line, 59861, 10, a.Ptr(), 11, b.Ptr(), 12, c.Ptr(), 0);
            break;
        case 1:
            Clock(t.next, &a);
            Date(t.next, 1, &b);
            TextEncodeFormatTo(&line, 59862, 10, a.Ptr(), 11, b.Ptr(), 0);
            break;
        case 2:
        case 3:
        case 4:
            AtnTournFormatRound(t, &a);
            TextEncodeFormatTo(&line, t.period == 4 ? 73511 : 73510, 10, a.Ptr(), 0);
            break;
        case 5:
            TextEncodeTo(&line, 59879);
            break;
        default:
            LogOnce("period", t.period);
            return;
    }
    // The period's text is wrapped in a common outer text, so a new period only has to fill line.
    TextEncodeFormatTo(out, 62465, 10, line.Ptr(), 0);
}

void AtnTournFormatTicket (const AtnTourn & t, TArray<wchar_t> * out) {
    TArray<wchar_t> name;
    TextEncodeTo(&name, ConstTournamentGetTicketName(t.ticketType));
    TextEncodeFormatTo(out, 69946, 1, t.ticketCount, 10, name.Ptr(), 0);
}

// Formats a requirement of 0 like any other; it is Refresh that hides the line then.
void AtnTournFormatRequirement (const AtnTourn & t, TArray<wchar_t> * out) {
    TextEncodeFormatTo(out, 63452, 1, t.requirement, 0);
}

// Accepts any number: 1 gives the first row and 12 the twelfth, while 0 and 13 both give the
// thirteenth.
AtnMonthTexts AtnTournMonthTexts (unsigned month) {
    return month >= 1 && month <= 12 ? s_months[month - 1] : s_months[12];
}

// The tournament's own description text is the frame, and parameters 10 to 12 fill it. Type 0 uses
// fixed texts, and the other types use those of the month in which the tournament ends.
void AtnTournFormatDescription (const AtnTourn & t, TArray<wchar_t> * out) {
    TArray<wchar_t> a, b, c, inner1, inner2, inner3;
    if (t.type == 0) {
        TextEncodeTo(&a, 76871);
        TextEncodeTo(&b, 76873);
        TextEncodeTo(&c, 76875);
    } else {
        // Starts out zeroed, so if the conversion leaves it untouched, month 0 leads to the
        // fallback row.
        OsDate date = {};
        OsTimeFileTimeToDate(FileTimeOf(t.end), &date);
        const AtnMonthTexts m = AtnTournMonthTexts((unsigned)date.month);
        TextEncodeTo(&a, m.a);
        TextEncodeTo(&inner1, m.c);
        TextEncodeTo(&inner2, m.s);
        TextEncodeTo(&inner3, m.r);
        TextEncodeFormatTo(&b, 88057, 10, inner1.Ptr(), 11, inner2.Ptr(), 12, inner3.Ptr(), 0);
        TextEncodeTo(&c, m.p);
    }
    TextEncodeFormatTo(out, t.description, 10, a.Ptr(), 11, b.Ptr(), 12, c.Ptr(), 0);
}

// A strict order, as sorting needs: equal start times are decided by the id, and a tournament does
// not come after itself.
bool AtnTournAfter (const AtnTourn & a, const AtnTourn & b) {
    if (a.start != b.start)
        return a.start > b.start;
    return a.tournamentId > b.tournamentId;
}

// Plans the party list as rows of category, kind and an index into parties; no texts are made
// here. Four parties with opponents 1, 0, -1 and 7 in state 3 and view mode 0 give a pair of 0 and
// 1, then 2 and 3 as singles, and party 3 is logged.
void AtnPartyListPlan (const AtnParty parties[], unsigned count, uint32_t state, uint32_t viewMode, TArray<AtnPartyRow> * rows) {
    rows->ArraySetCount(0);
    if (!count)
        return;
    if (count > ATN_PARTIES_MAX) {
        LogMsg(2, "AutoTourn: %u parties in one instance; the first %u are listed", count, ATN_PARTIES_MAX);
        count = ATN_PARTIES_MAX;
    }
    // State 2 is the only one that lists two categories, so two entries are enough.
    uint32_t categories[2] = {};
    unsigned n = 0;
    switch (state) {
        case 0:
            categories[n++] = 0;
            break;
        case 1:
            categories[n++] = 1;
            break;
        case 2:
            categories[n++] = 1;
            categories[n++] = 2;
            break;
        default:
            categories[n++] = 2;
            break;
    }
    TArray<uint8_t> placed;
    TArray<unsigned> singles;
    for (unsigned ci = 0; ci < n; ++ci) {
        const uint32_t c = categories[ci];
        // Pairs are made only in view mode 0, not in category 0, and in state 2 only for category
        // 1.
        const bool paired = c != 0 && viewMode == 0 && !(state == 2 && c == 2);
        if (!paired) {
            for (unsigned i = 0; i < count; ++i)
                if (c != 1 || parties[i].out)
                    rows->ArrayAdd({ c, ATN_KIND_SINGLE, i });
            continue;
        }
        // Cleared for each category, because in state 2 a party can be listed in both.
        placed.ArraySetCount(count);
        for (unsigned i = 0; i < count; ++i)
            placed[i] = 0;
        singles.ArraySetCount(0);
        uint32_t kind = ATN_KIND_PAIR_FIRST;
        for (unsigned i = 0; i < count; ++i) {
            const AtnParty & p = parties[i];
            if ((c == 1 && !p.out) || placed[i])
                continue;
            // A pair needs an index inside the list, a different party, an opponent that names
            // this party in return, and not both at status 5. The range checks come first because
            // parties[o] is read after them.
            const int32_t o = p.opponent;
            // The opponent index is the server's: one past the list makes
            // the party a single.
            if (o >= 0 && (unsigned)o < count && (unsigned)o != i && parties[o].opponent == (int32_t)i && !(p.status == 5 && parties[o].status == 5)) {
                rows->ArrayAdd({ c, kind, i });
                // The second half of a pair is the kind of its first half plus 1, so the
                // enumeration must keep each pair of kinds adjacent.
                rows->ArrayAdd({ c, kind + 1, (unsigned)o });
                placed[i] = 1;
                placed[(unsigned)o] = 1;
                // Neighbouring pairs alternate between the two sets of kinds, starting afresh with
                // each category.
                kind = kind == ATN_KIND_PAIR_FIRST ? ATN_KIND_PAIR_FIRST_ALT : ATN_KIND_PAIR_FIRST;
            } else {
                // A negative index goes to the singles without a message; only one beyond the list
                // is logged.
                if (o >= 0 && (unsigned)o >= count)
                    LogMsg(1, "AutoTourn: party %u faces party %d of %u", i, o, count);
                // Set aside so that the singles come after all the pairs of their category.
                singles.ArrayAdd(i);
            }
        }
        for (unsigned i : singles)
            if (!placed[i])
                rows->ArrayAdd({ c, ATN_KIND_SINGLE, i });
    }
}

uint32_t AtnPartyStatusText (uint32_t status) {
    return status < std::size(s_statusText) ? s_statusText[status] : TEXT_NONE;
}

// Makes the texts of one row. Name and colour are set in each state, the numbers only when the
// state is not 0.
void AtnPartyFormat (const AtnParty & p, uint32_t category, uint32_t state, AtnPartyTexts * out) {
    TArray<wchar_t> plain;
    if (p.tag && *p.tag)
        TextEncodeFormatTo(&plain, 2654, 7, p.name, 8, p.tag, 0);
    else
        TextEncodeFormatTo(&plain, 8, 7, p.name ? p.name : L"", 0);
    // A seed of 0 means none, and the name then takes a form without a number. In state 0 the name
    // is used as it is.
    if (p.seed)
        TextEncodeFormatTo(&out->name, 61757, 10, plain.Ptr(), 1, p.seed, 0);
    else if (state)
        TextEncodeFormatTo(&out->name, 64873, 10, plain.Ptr(), 0);
    else
        out->name = plain;
    out->color = state == 2 && category == 2 ? 0xffa0a0a0 : 0xfff0f0f0;
    out->numbers = state != 0;
    // Emptied before the early return, so a reused output does not carry another party's numbers
    // into state 0.
    out->position.ArraySetCount(0);
    out->record.ArraySetCount(0);
    out->score.ArraySetCount(0);
    out->status = TEXT_NONE;
    if (!out->numbers)
        return;
    // Category 1 shows the second set of six values and the others the first.
    const uint32_t * x = category == 1 ? p.b : p.a;
    if (p.position)
        TextEncodeFormatTo(&out->position, 4, 1, p.position, 0);
    else
        TextEncodeTo(&out->position, 63455);
    // The first figure is a sum: with x[0] = 3 and x[3] = 4 it is 7, followed by x[1] and x[2] as
    // they are.
    TextEncodeFormatTo(&out->record, 59857, 1, x[3] + x[0], 2, x[1], 3, x[2], 0);
    wchar_t digits[16];
    // Pads x[4] to three digits, so 7 becomes "007", while a longer value keeps all its digits. A
    // 32-bit number has at most ten, which fits the 16 characters.
    swprintf(digits, 16, L"%03u", x[4]);
    TextEncodeFormatTo(&out->score, 59855, 1, x[5], 7, digits, 0);
    out->status = AtnPartyStatusText(p.status);
}
