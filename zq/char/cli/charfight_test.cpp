// The fight records as the server sends them: each good one reaches the
// sink as the call it names, each bad one is refused with a log line,
// reaching nothing, and no record ends the connection.
#include "zq/char/cli/charfight.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/math.h"
#include "net/msg/msg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Feeds hand-built arrays of 32-bit words to CharCliOnFightRecord and checks what comes out: the
// calls a recording sink receives, or the lines a log capture holds. The sink's entries turn a
// call into text in s_calls, so a test can compare a whole call, arguments included, with a plain
// string. The list and the installed sink are shared by the whole program, so the fixture empties
// the one and installs the other before a test and takes the sink out afterwards. The last test
// leaves the handler aside and compares the sizes of the registered message formats with a table
// of word counts.
std::vector<std::string> s_calls;

// Writes the name, the agent and four numbers, whatever the call carried; those not given stay 0.
// A stop for agent 5 therefore reads "stopAttack 5 0 0 0 0", and the expected strings must carry
// the same zeros. The numbers pass through double, which holds every uint32_t exactly, but %g
// keeps six digits: 1.33f prints as 1.33, while 1000000 would print as 1e+06.
void Call (const char what[], uint32_t agent, double a = 0, double b = 0, double c = 0, double d = 0) {
    // Room enough for the longest line: a name of 18 letters, ten digits of agent and four numbers
    // of up to 13 characters come to 85 with the spaces.
    char text[128];
    snprintf(text, sizeof(text), "%s %u %g %g %g %g", what, agent, a, b, c, d);
    s_calls.push_back(text);
}

// The entries are matched to the members of CharFightSink by position alone. Several neighbours
// share a signature, such as the five waits, so two of them swapped would still compile and show
// up only as a wrong name in a test. A member added to the sink needs its entry here at the same
// place, or the later ones shift or the last stays null.
const CharFightSink s_sink = {
    [] (uint32_t agent, uint32_t target, uint32_t value) { Call("attack", agent, target, value); },
    [] (uint32_t agent) { Call("awaitHit", agent); },
    [] (uint32_t agent) { Call("awaitImpact", agent); },
    [] (uint32_t agent) { Call("skillAwaitHit", agent); },
    [] (uint32_t agent) { Call("skillAwaitImpact", agent); },
    [] (uint32_t agent) { Call("skillAwaitHitQuiet", agent); },
    [] (uint32_t agent) { Call("stopAttack", agent); },
    [] (uint32_t agent, uint32_t source, float amount, uint32_t skill, uint32_t flags) { Call("damage", agent, source, amount, skill, flags); },
    [] (uint32_t agent, float seconds) { Call("castTime", agent, seconds); },
    [] (uint32_t agent, uint32_t target, uint32_t skill) { Call("cast", agent, target, skill); },
    [] (uint32_t agent) { Call("cancel", agent); },
    [] (uint32_t agent) { Call("interrupt", agent); },
    [] (uint32_t agent, float interval, float modifier) { Call("attackSpeed", agent, interval, modifier); },
    [] (uint32_t agent, uint32_t target, uint32_t skill) { Call("skillAttack", agent, target, skill); },
    [] (uint32_t agent, float x, float y, uint32_t plane, float flight, uint32_t effect, uint32_t key) {
        // A launch has six values after its agent, two more than Call takes, so it leaves two
        // lines. The second puts the effect where the agent normally stands: effect 143 with key 9
        // gives "launched 143 9 0 0 0".
        Call("launch", agent, x, y, plane, flight);
        Call("launched", effect, key);
    },
    [] (uint32_t agent, uint32_t key, uint32_t sound) { Call("group", agent, key, sound); },
    [] (uint32_t victim, uint32_t attacker, uint32_t result) { Call("hitResult", victim, attacker, result); },
    [] (uint32_t agent, uint32_t status) { Call("status", agent, status); },
    [] (uint32_t agent, float seconds) { Call("knockDown", agent, seconds); },
    [] (uint32_t agent, uint32_t level) { Call("level", agent, level); },
    [] (uint32_t agent, uint32_t stat, uint32_t maximum, float fraction, float regeneration) { Call("stat", agent, stat, maximum, fraction, regeneration); },
};

class CharFight : public testing::Test {
protected:
    void SetUp () override {
        s_calls.clear();
        CharCliSetFightSink(&s_sink);
    }
    // s_sink stays installed until it is replaced, so without this a later test in the same
    // program could still write to s_calls.
    void TearDown () override { CharCliSetFightSink(nullptr); }
    // Passes the words as the raw bytes of a record, with the size in bytes: the four words of an
    // attack make 16. Float slots must be given as their bit patterns (MathFloatBits), since a
    // plain float in the list would be converted to an integer. Owner and connection are null, so
    // the handler has to manage without them for these records.
    static unsigned Receive (const std::vector<uint32_t> & words) {
        return CharCliOnFightRecord(nullptr, nullptr, words.data(), (unsigned)(words.size() * 4));
    }
};

// Besides ordinary values the rows take limits that must still pass: agent 65535, the last below
// the limit, target 0 for none, a level of 0 and a regeneration of -10. Flags are printed in
// decimal, so 0x10000 with 0x2 is expected as 65538.
TEST_F(CharFight, EachRecordReachesTheSinkAsItsCall) {
    const struct {
        std::vector<uint32_t> record;
        const char * call;
    } cases[] = {
        { { CHAR_MSG_FIGHT_ATTACK, 5, 6, 2 }, "attack 5 6 2 0 0" },
        { { CHAR_MSG_FIGHT_ATTACK, 5, 0, 0 }, "attack 5 0 0 0 0" },
        { { CHAR_MSG_FIGHT_AWAIT, 5, CHAR_FIGHT_AWAIT_HIT }, "awaitHit 5 0 0 0 0" },
        { { CHAR_MSG_FIGHT_AWAIT, 5, CHAR_FIGHT_AWAIT_IMPACT }, "awaitImpact 5 0 0 0 0" },
        { { CHAR_MSG_FIGHT_AWAIT, 5, CHAR_FIGHT_AWAIT_SKILL_HIT }, "skillAwaitHit 5 0 0 0 0" },
        { { CHAR_MSG_FIGHT_AWAIT, 5, CHAR_FIGHT_AWAIT_SKILL_IMPACT }, "skillAwaitImpact 5 0 0 0 0" },
        { { CHAR_MSG_FIGHT_AWAIT, 65535, CHAR_FIGHT_AWAIT_SKILL_HIT_QUIET }, "skillAwaitHitQuiet 65535 0 0 0 0" },
        { { CHAR_MSG_FIGHT_STOP_ATTACK, 5 }, "stopAttack 5 0 0 0 0" },
        { { CHAR_MSG_FIGHT_DAMAGE, 6, 5, MathFloatBits(-0.25f), 12, CHAR_FIGHT_DAMAGE_CRITICAL }, "damage 6 5 -0.25 12 1" },
        { { CHAR_MSG_FIGHT_DAMAGE, 6, 0, MathFloatBits(-1), 0, CHAR_FIGHT_DAMAGE_NO_REACTION | CHAR_FIGHT_DAMAGE_SHOW_ONLY }, "damage 6 0 -1 0 65538" },
        { { CHAR_MSG_FIGHT_CAST_TIME, 5, MathFloatBits(1.5f) }, "castTime 5 1.5 0 0 0" },
        { { CHAR_MSG_FIGHT_CAST_TIME, 5, MathFloatBits(0) }, "castTime 5 0 0 0 0" },
        { { CHAR_MSG_FIGHT_CAST, 5, 6, 300 }, "cast 5 6 300 0 0" },
        { { CHAR_MSG_FIGHT_SKILL_END, 5, CHAR_FIGHT_SKILL_CANCEL }, "cancel 5 0 0 0 0" },
        { { CHAR_MSG_FIGHT_SKILL_END, 5, CHAR_FIGHT_SKILL_INTERRUPT }, "interrupt 5 0 0 0 0" },
        { { CHAR_MSG_FIGHT_ATTACK_SPEED, 5, MathFloatBits(1.33f), MathFloatBits(0.5f) }, "attackSpeed 5 1.33 0.5 0 0" },
        { { CHAR_MSG_FIGHT_SKILL_ATTACK, 5, 6, 312 }, "skillAttack 5 6 312 0 0" },
        { { CHAR_MSG_FIGHT_HIT_RESULT, 6, 5, 4 }, "hitResult 6 5 4 0 0" },
        { { CHAR_MSG_FIGHT_STATUS, 6, 0x10 }, "status 6 16 0 0 0" },
        { { CHAR_MSG_FIGHT_KNOCK_DOWN, 6, MathFloatBits(2.5f) }, "knockDown 6 2.5 0 0 0" },
        { { CHAR_MSG_FIGHT_LEVEL, 6, 20 }, "level 6 20 0 0 0" },
        { { CHAR_MSG_FIGHT_LEVEL, 6, 0 }, "level 6 0 0 0 0" },
        { { CHAR_MSG_FIGHT_STAT, 6, CHAR_FIGHT_STAT_HEALTH, 480, MathFloatBits(0.75f), MathFloatBits(0.01f) }, "stat 6 1 480 0.75 0.01" },
        { { CHAR_MSG_FIGHT_STAT, 6, CHAR_FIGHT_STAT_ENERGY, 0, MathFloatBits(0), MathFloatBits(-10) }, "stat 6 0 0 0 -10" },
    };
    for (const auto & c : cases) {
        s_calls.clear();
        // Non-zero is the answer that keeps the connection; the refused records below are held to
        // it as well.
        EXPECT_NE(Receive(c.record), 0u) << c.call;
        // Comparing the whole list, not just its first entry, also catches a record that reaches
        // the sink twice or makes a second call.
        EXPECT_EQ(s_calls, std::vector<std::string>{ c.call });
    }
    // Kept out of the table because a launch leaves two lines. Sending the group right after it
    // also checks that the calls keep the order of the records.
    s_calls.clear();
    Receive({ CHAR_MSG_FIGHT_LAUNCH, 5, MathFloatBits(600.5f), MathFloatBits(-20), 2, MathFloatBits(0.75f), 143, 9 });
    Receive({ CHAR_MSG_FIGHT_GROUP, 5, 9, 3 });
    // The extra parentheses keep the commas inside the braces from being read as separators of
    // macro arguments.
    EXPECT_EQ(s_calls, (std::vector<std::string>{ "launch 5 600.5 -20 2 0.75", "launched 143 9 0 0 0", "group 5 9 3 0 0" }));
}

TEST_F(CharFight, RecordsOutOfRangeAreRefusedAndLogged) {
    // NaN compares false with everything, so a check that only asks whether a value is below the
    // minimum or above the maximum would let it pass. That is why the float limits are tried with
    // it as well as with numbers just outside.
    const float nan = std::nanf("");
    const struct {
        // The last three rows never get as far as a field: one is too short to hold an agent, and
        // the other two have codes one past either end of the fight range. Their log lines give
        // the size in bytes in place of the agent.
        std::vector<uint32_t> record;
        const char * line;
    } cases[] = {
        { { CHAR_MSG_FIGHT_ATTACK, 0, 6, 0 }, "fight record 0x7e70 for agent 0 refused: agent out of range" },
        { { CHAR_MSG_FIGHT_ATTACK, 65536, 6, 0 }, "for agent 65536 refused: agent out of range" },
        { { CHAR_MSG_FIGHT_ATTACK, 5, 65536, 0 }, "for agent 5 refused: target out of range" },
        { { CHAR_MSG_FIGHT_CAST, 5, 0xffffffff, 1 }, "target out of range" },
        { { CHAR_MSG_FIGHT_SKILL_ATTACK, 5, 65536, 1 }, "target out of range" },
        { { CHAR_MSG_FIGHT_LAUNCH, 5, MathFloatBits(nan), MathFloatBits(1), 0, MathFloatBits(1), 1, 1 }, "point out of range" },
        { { CHAR_MSG_FIGHT_LAUNCH, 5, MathFloatBits(1), MathFloatBits(INFINITY), 0, MathFloatBits(1), 1, 1 }, "point out of range" },
        { { CHAR_MSG_FIGHT_LAUNCH, 5, MathFloatBits(1), MathFloatBits(1), 0, MathFloatBits(-0.5f), 1, 1 }, "flight out of range" },
        { { CHAR_MSG_FIGHT_LAUNCH, 5, MathFloatBits(1), MathFloatBits(1), 0, MathFloatBits(61), 1, 1 }, "flight out of range" },
        { { CHAR_MSG_FIGHT_LAUNCH, 5, MathFloatBits(1), MathFloatBits(1), 0, MathFloatBits(1), 0xffffffff, 1 }, "effect out of range" },
        { { CHAR_MSG_FIGHT_GROUP, 0, 1, 1 }, "agent out of range" },
        { { CHAR_MSG_FIGHT_HIT_RESULT, 6, 65536, 0 }, "attacker out of range" },
        { { CHAR_MSG_FIGHT_HIT_RESULT, 6, 5, 5 }, "unknown result" },
        { { CHAR_MSG_FIGHT_STATUS, 0, 0x10 }, "agent out of range" },
        { { CHAR_MSG_FIGHT_KNOCK_DOWN, 6, MathFloatBits(0) }, "knock-down out of range" },
        { { CHAR_MSG_FIGHT_KNOCK_DOWN, 6, MathFloatBits(nan) }, "knock-down out of range" },
        { { CHAR_MSG_FIGHT_KNOCK_DOWN, 6, MathFloatBits(61) }, "knock-down out of range" },
        { { CHAR_MSG_FIGHT_AWAIT, 5, CHAR_FIGHT_AWAITS }, "unknown wait" },
        { { CHAR_MSG_FIGHT_SKILL_END, 5, 2 }, "unknown end" },
        { { CHAR_MSG_FIGHT_DAMAGE, 6, 70000, MathFloatBits(-0.5f), 0, 0 }, "source out of range" },
        { { CHAR_MSG_FIGHT_DAMAGE, 6, 5, MathFloatBits(nan), 0, 0 }, "amount out of range" },
        { { CHAR_MSG_FIGHT_DAMAGE, 6, 5, MathFloatBits(-INFINITY), 0, 0 }, "amount out of range" },
        { { CHAR_MSG_FIGHT_DAMAGE, 6, 5, MathFloatBits(-101), 0, 0 }, "amount out of range" },
        { { CHAR_MSG_FIGHT_DAMAGE, 6, 5, MathFloatBits(-0.5f), 0, 0x20000 }, "unknown flags" },
        { { CHAR_MSG_FIGHT_CAST_TIME, 5, MathFloatBits(-1) }, "cast time out of range" },
        { { CHAR_MSG_FIGHT_CAST_TIME, 5, MathFloatBits(61) }, "cast time out of range" },
        { { CHAR_MSG_FIGHT_CAST_TIME, 5, MathFloatBits(nan) }, "cast time out of range" },
        { { CHAR_MSG_FIGHT_ATTACK_SPEED, 5, MathFloatBits(0), MathFloatBits(1) }, "interval out of range" },
        { { CHAR_MSG_FIGHT_ATTACK_SPEED, 5, MathFloatBits(INFINITY), MathFloatBits(1) }, "interval out of range" },
        { { CHAR_MSG_FIGHT_ATTACK_SPEED, 5, MathFloatBits(1), MathFloatBits(-1) }, "modifier out of range" },
        { { CHAR_MSG_FIGHT_ATTACK_SPEED, 5, MathFloatBits(1), MathFloatBits(nan) }, "modifier out of range" },
        { { CHAR_MSG_FIGHT_LEVEL, 6, CHAR_FIGHT_LEVEL_MAX + 1 }, "level out of range" },
        { { CHAR_MSG_FIGHT_STAT, 6, 2, 100, MathFloatBits(1), 0 }, "unknown stat" },
        { { CHAR_MSG_FIGHT_STAT, 6, CHAR_FIGHT_STAT_HEALTH, CHAR_FIGHT_STAT_MAX + 1, MathFloatBits(1), 0 }, "maximum out of range" },
        { { CHAR_MSG_FIGHT_STAT, 6, CHAR_FIGHT_STAT_HEALTH, 100, MathFloatBits(1.5f), 0 }, "fraction out of range" },
        { { CHAR_MSG_FIGHT_STAT, 6, CHAR_FIGHT_STAT_HEALTH, 100, MathFloatBits(nan), 0 }, "fraction out of range" },
        { { CHAR_MSG_FIGHT_STAT, 6, CHAR_FIGHT_STAT_ENERGY, 100, MathFloatBits(1), MathFloatBits(INFINITY) }, "regeneration out of range" },
        { { CHAR_MSG_FIGHT_ATTACK }, "fight record 0x7e70 of 4 bytes refused" },
        { { 0x7e80, 5 }, "fight record 0x7e80 of 8 bytes refused" },
        { { 0x7e6f, 5 }, "fight record 0x7e6f of 8 bytes refused" },
    };
    for (const auto & c : cases) {
        // A fresh capture for each row, because many rows expect the same words; with a shared
        // one, an earlier "target out of range" could satisfy a later row.
        CLogCapture log;
        EXPECT_NE(Receive(c.record), 0u) << c.line;
        EXPECT_TRUE(log.Contains(c.line)) << c.line;
        // The list is not cleared between rows, so one stray call fails its own row and all that
        // follow; the first failure is the one to look at.
        EXPECT_TRUE(s_calls.empty()) << c.line;
    }
    // Without a sink a good record goes nowhere, logged.
    CharCliSetFightSink(nullptr);
    // The record sent here is a good one, so the line says "dropped" and gives the missing views
    // as the reason, where a bad record is "refused".
    CLogCapture log;
    EXPECT_NE(Receive({ CHAR_MSG_FIGHT_STOP_ATTACK, 5 }), 0u);
    EXPECT_TRUE(log.Contains("fight record 0x7e72 for agent 5 dropped: no character views"));
    EXPECT_TRUE(s_calls.empty());
}

// The records as they travel: each fight code is a received format of the
// game protocol, of the words the handler reads.
TEST_F(CharFight, EveryFightCodeIsAGameFormat) {
    // Word counts by code, starting at CHAR_MSG_FIGHT_ATTACK and counting the code itself: an
    // attack has 4 words, so 16 bytes, and the launch at index 9 has 8, so 32. If the loop's last
    // code is raised, its count must be added here, or the index runs past the array.
    const uint32_t words[] = { 4, 3, 2, 6, 3, 4, 3, 4, 4, 8, 4, 4, 3, 3 };
    for (uint32_t code = CHAR_MSG_FIGHT_ATTACK; code <= CHAR_MSG_FIGHT_KNOCK_DOWN; ++code)
        EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, code), 4 * words[code - CHAR_MSG_FIGHT_ATTACK]) << code;
}

} // namespace
