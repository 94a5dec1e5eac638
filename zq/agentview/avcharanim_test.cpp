// Animation data: sequences by weapon kind through the kind's fallbacks,
// the remaining kinds and the sequence fallbacks, a missing animation
// remembered as none, variants of one id, skills, attachment keys and
// fidgets, and the cache keeping an idle table a minute.
#include "zq/agentview/avcharanim.h"

#include "zq/agentview/avtrigger.h"
#include "zq/agentview/avutil.h"

#include "zq/agentview/test/avmodels.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/handle.h"

#include <algorithm>
#include <vector>

using namespace avtest;

namespace {

// The rows here name bases, not ids a model carries: a model holds a base extended by a weapon
// letter, so the tests pass each base through SeqExtendId with the letter they want found.
constexpr uint32_t IDLE = 0x33e46f23; // row 2
constexpr uint32_t ATTACK = 0x337c96c1; // row 41
// This row is tried with the own kind only on its first attempt. When that fails, the search goes
// on to the sequence fallback, ATTACK, rather than to other letters of this base.
constexpr uint32_t ATTACK_OWN = 0x34d2901f; // row 44, own kind first
constexpr uint32_t HIT = 0x338019b5; // row 53

// Fixture that gives each test an empty table cache and its own models. The cache is shared by the
// whole process, so the counts in AnIdleTableStaysAMinute hold only because TearDown shuts it down
// after every test. The models stay open until then, which lets a test release a table and ask for
// the same model's table again.
class CharAnim : public testing::Test {
protected:
    void SetUp () override {
        AvTriggerClockReset();
        SeqInitialize();
    }
    void TearDown () override {
        for (HModel m : m_models)
            HandleClose(m);
        CharAnimShutdown();
        AvTriggerClearAll();
    }
    // A model with these sequence ids (sorted as the model keeps them).
    HModel Model (std::vector<uint32_t> ids, std::vector<uint32_t> keys = {}) {
        // Expected indices are positions in this sorted order, not in the order a test lists its
        // ids. The vector is a copy, so a test that needs the positions has to sort its own list
        // too.
        std::sort(ids.begin(), ids.end());
        TestModel file;
        file.sequences.clear();
        // Duplicate ids are kept, each as a sequence of its own. That is how the variants test
        // gets three sequences under one id.
        for (uint32_t id : ids)
            file.sequences.push_back({ id, 1 });
        for (uint32_t key : keys)
            file.attachmentKeys.push_back(key);
        // The fixture owns the handle from here on, and TearDown closes it, so tests must not
        // close what Model returns.
        m_models.push_back(ModelFileCreate(file));
        return m_models.back();
    }
    std::vector<HModel> m_models;
};

// Each case resolves one animation against a model that holds only the sequences listed. Released
// tables stay cached and the clock stands still, so the cases depend on every model having a table
// of its own.
TEST_F(CharAnim, ByWeaponKindThroughTheFallbacks) {
    struct Case {
        const char * what;
        std::vector<uint32_t> ids;
        unsigned kind;
        unsigned animation;
        uint32_t expected; // 0xffffffff: none
    };
    // Letters seen here and below are u for kind 0, s for 1 and h for 3. Kind 3 finds its own h
    // although s is present too, while kind 6 finds only s and has to fall back to it. In the row
    // 44 case the s sequence is passed over for kind 0, and the answer is ATTACK with u.
    const Case cases[] = {
        { "the own letter", { SeqExtendId(IDLE, 'u') }, 0, 2, SeqExtendId(IDLE, 'u') },
        { "the fourth fallback", { SeqExtendId(IDLE, 'u') }, 1, 2, SeqExtendId(IDLE, 'u') },
        { "the own letter first", { SeqExtendId(ATTACK, 's'), SeqExtendId(ATTACK, 'h') }, 3, 41, SeqExtendId(ATTACK, 'h') },
        { "the fifth fallback", { SeqExtendId(ATTACK, 's') }, 6, 41, SeqExtendId(ATTACK, 's') },
        { "a kind past the eight", { SeqExtendId(ATTACK, 'y') }, 0, 41, SeqExtendId(ATTACK, 'y') },
        { "the own kind only, then the sequence fallback", { SeqExtendId(ATTACK_OWN, 's'), SeqExtendId(ATTACK, 'u') }, 0, 44, SeqExtendId(ATTACK, 'u') },
        { "the own kind when present", { SeqExtendId(ATTACK_OWN, 'u'), SeqExtendId(ATTACK, 'u') }, 0, 44, SeqExtendId(ATTACK_OWN, 'u') },
        { "base B", { SeqExtendId(0x36d2d133, 'u') }, 0, 55, SeqExtendId(0x36d2d133, 'u') },
        { "none", { SeqExtendId(IDLE, 'u') }, 0, 53, 0xffffffff },
        { "a supplied sequence is never looked up", { SeqExtendId(IDLE, 'u') }, 0, 59, 0xffffffff },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        CharAnimData * d = CharAnimGet(Model(c.ids), false);
        // Both outputs start at values that a failing call must replace, 0 by 0xffffffff and 99 by
        // 0, so a call that left them untouched would be noticed.
        uint32_t id = 0;
        unsigned index = 99;
        EXPECT_EQ(CharAnimResolve(d, c.kind, c.animation, &id, &index), c.expected != 0xffffffff);
        EXPECT_EQ(id, c.expected);
        if (c.expected == 0xffffffff) {
            EXPECT_EQ(index, 0u);
            // Remembered as none.
            EXPECT_FALSE(CharAnimResolve(d, c.kind, c.animation, &id, &index));
        }
        CharAnimRelease(d);
    }
}

// A resolved row is remembered, so the marks for "not resolved yet" and "nothing found" must never
// equal a real row number. Rows 0 and 255 are the ones at risk if the marks were 0 or a byte's
// highest value.
TEST_F(CharAnim, RowsZeroAnd255AreFoundAgain) {
    // The first data row is found on every call, not taken for unresolved.
    CharAnimData * d = CharAnimGet(Model({ SeqExtendId(IDLE, 'u'), SeqExtendId(HIT, 'u') }), false);
    // The first pass searches and the later ones read what was remembered. With two sequences in
    // the model, one of the two animations must sit in row 0.
    for (int i = 0; i < 3; ++i) {
        uint32_t id;
        unsigned index;
        ASSERT_TRUE(CharAnimResolve(d, 0, 2, &id, &index));
        ASSERT_TRUE(CharAnimResolve(d, 0, 53, &id, &index));
    }
    // The capture has to exist before the refused calls, since it is what the log check reads.
    // Both arguments are one past the last valid value: kind 12 of 0..11, then animation 63 of
    // 0..62.
    CLogCapture log;
    uint32_t id;
    unsigned index;
    EXPECT_FALSE(CharAnimResolve(d, CHAR_WEAPON_KINDS, 2, &id, &index));
    EXPECT_FALSE(CharAnimResolve(d, 0, CHAR_ANIMATIONS, &id, &index));
    EXPECT_TRUE(log.Contains("Animation 2 of weapon kind 12 refused"));
    CharAnimRelease(d);
    // Nor is row 255 taken for none.
    std::vector<uint32_t> many;
    // Ids 1 to 255 take indices 0 to 254, which puts the idle at 255 and 0xf0000000 behind it at
    // 256. All ids are distinct, so row and index agree.
    for (uint32_t i = 1; i <= 255; ++i)
        many.push_back(i);
    many.push_back(SeqExtendId(IDLE, 'u'));
    many.push_back(0xf0000000);
    d = CharAnimGet(Model(many), false);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(CharAnimResolve(d, 0, 2, &id, &index));
        EXPECT_EQ(index, 255u);
    }
    CharAnimRelease(d);
}

// The remembered answer is the group of equal ids, not one sequence of it, so repeated calls must
// still vary the index.
TEST_F(CharAnim, VariantsOfOneIdAreDrawnAtRandom) {
    const uint32_t idle = SeqExtendId(IDLE, 'u');
    // Sorted, id 5 takes index 0 and the three idles take 1 to 3, so an index of 0 would mean a
    // sequence of another id was returned.
    CharAnimData * d = CharAnimGet(Model({ 5, idle, idle, idle }), false);
    bool seen[3] = {};
    for (int i = 0; i < 200; ++i) {
        uint32_t id;
        unsigned index;
        ASSERT_TRUE(CharAnimResolve(d, 0, 2, &id, &index));
        // These bounds must stay assertions that end the test, because index - 1 subscripts seen
        // on the next step.
        ASSERT_GE(index, 1u);
        ASSERT_LE(index, 3u);
        seen[index - 1] = true;
    }
    // With an even draw, the chance that 200 calls miss a given variant is (2/3)^200, so a failure
    // here points at the draw and not at bad luck.
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    CharAnimRelease(d);
}

TEST_F(CharAnim, SkillsKeysAndFidgets) {
    const uint32_t skill = 0x30321b82;
    std::vector<uint32_t> ids = { SeqExtendId(skill, 'u'), SeqExtendId(skill, 'h'), 0x3036f616, 0x313ac9d1, 0x30000004 };
    HModel m = Model(ids, { 9, 3, 7 });
    // Model sorted its own copy, so the list is sorted again here for indexOf to give the
    // positions the model uses.
    std::sort(ids.begin(), ids.end());
    auto indexOf = [&ids] (uint32_t id) { return (unsigned)(std::find(ids.begin(), ids.end(), id) - ids.begin()); };
    CharAnimData * d = CharAnimGet(m, true);
    unsigned index = 99;
    // Kind 4 (b) falls to its second kind, 1 (s), its third, 2 (w), then
    // the unarmed letter; kind 3 has its own.
    EXPECT_TRUE(CharAnimFindSkillSequence(d, 4, skill, &index));
    EXPECT_EQ(index, indexOf(SeqExtendId(skill, 'u')));
    EXPECT_TRUE(CharAnimFindSkillSequence(d, 3, skill, &index));
    EXPECT_EQ(index, indexOf(SeqExtendId(skill, 'h')));
    EXPECT_FALSE(CharAnimFindSkillSequence(d, 3, 0x12345, &index));
    EXPECT_EQ(index, 0u);
    for (uint32_t key : { 3u, 7u, 9u })
        EXPECT_TRUE(CharAnimHasAttachKey(d, key)) << key;
    EXPECT_FALSE(CharAnimHasAttachKey(d, 8));
    // Only the fixed fidget ids count.
    for (int i = 0; i < 50; ++i) {
        const uint32_t v = CharAnimRandomIdle(d);
        EXPECT_TRUE(v == 0x3036f616 || v == 0x313ac9d1) << std::hex << v;
    }
    // The released table would stay cached with the fidgets it collected. The shutdown that
    // follows drops it, so the next request has to build a new one.
    CharAnimRelease(d);
    // Without asking for them, none.
    CharAnimShutdown();
    d = CharAnimGet(m, false);
    EXPECT_EQ(CharAnimRandomIdle(d), 0xffffffffu);
    CharAnimRelease(d);
}

// Time moves only through AvTriggerUpdate, whose argument is the seconds to add. Purging happens
// inside CharAnimGet, so each step forward is followed by a get and release of b to trigger it.
TEST_F(CharAnim, AnIdleTableStaysAMinute) {
    HModel a = Model({ 1 }), b = Model({ 2 });
    CharAnimData * first = CharAnimGet(a, false);
    // The second get adds a reference to the same table, which is why the first release below
    // leaves nothing idle and only the second does.
    EXPECT_EQ(CharAnimGet(a, false), first);
    EXPECT_EQ(CharAnimCacheCount(), 1u);
    CharAnimRelease(first);
    EXPECT_EQ(CharAnimIdleCount(), 0u);
    CharAnimRelease(first);
    EXPECT_EQ(CharAnimIdleCount(), 1u);
    // Another look-up 59 seconds later keeps it; taken again, it is no
    // longer idle.
    AvTriggerUpdate(59);
    CharAnimRelease(CharAnimGet(b, false));
    EXPECT_EQ(CharAnimCacheCount(), 2u);
    EXPECT_EQ(CharAnimGet(a, false), first);
    AvTriggerUpdate(120);
    // At 179 seconds b has been idle for 120, so this call drops its old table and builds another.
    // The count stays 2 because a is held and cannot be purged.
    CharAnimRelease(CharAnimGet(b, false));
    EXPECT_EQ(CharAnimCacheCount(), 2u);
    CharAnimRelease(first);
    // A minute after its release (the purge runs every 15 seconds), it goes.
    AvTriggerUpdate(61);
    // Both tables were released at 179 seconds and it is now 240. The purge drops both, and the
    // same call rebuilds b, which leaves one.
    CharAnimRelease(CharAnimGet(b, false));
    EXPECT_EQ(CharAnimCacheCount(), 1u);
    CharAnimRelease(CharAnimGet(b, false));
    EXPECT_EQ(CharAnimIdleCount(), 1u);
    // The cache's own reference is not the callers'.
    CLogCapture log;
    CharAnimData * idle = CharAnimGet(b, false);
    CharAnimRelease(idle);
    // This release has no reference of a caller's left to give back. It must be logged and
    // otherwise ignored, leaving the table in the cache.
    CharAnimRelease(idle);
    EXPECT_TRUE(log.Contains("Animation data released once too often"));
    EXPECT_EQ(CharAnimCacheCount(), 1u);
}

} // namespace

namespace {

TEST(CharAnimChoice, MovementByDirectionAndSpeed) {
    struct Case {
        const char * what;
        MathVec2 velocity;
        uint32_t flags, status;
        bool player, alert;
        unsigned expected;
    };
    // Facing +x.
    const Case cases[] = {
        { "standing", { 0, 0 }, 0, 0, false, false, CHAR_ANIM_NONE },
        { "turning left", { 0, 0 }, 0x2000, 0, false, false, 31 },
        { "turning right", { 0, 0 }, 0x4000, 0, false, false, 32 },
        { "walking ahead", { 100, 0 }, 0, 0, false, false, 17 },
        { "running ahead", { 200, 0 }, 0, 0, false, false, 24 },
        { "running ahead on alert", { 200, 0 }, 0, 0, false, true, 21 },
        { "a player's sprint", { 320, 0 }, 0, 0, true, false, 30 },
        { "another's sprint runs", { 320, 0 }, 0, 0, false, false, 24 },
        { "backward", { -200, 0 }, 0, 0, false, false, 18 },
        { "the walk status", { 320, 0 }, 0, 0x8, true, false, 29 },
        { "ahead to one side", { 150, 150 }, 0, 0, false, false, 27 },
        { "ahead to the other", { 150, -150 }, 0, 0, false, false, 28 },
        { "sideways", { 0, 200 }, 0, 0, false, false, 25 },
        { "sideways the other way", { 0, -200 }, 0, 0, false, false, 26 },
        { "back to one side", { -150, 150 }, 0, 0, false, false, 19 },
        { "back to the other", { -150, -150 }, 0, 0, false, false, 20 },
    };
    for (const Case & c : cases)
        EXPECT_EQ(CharAnimMovement(c.velocity, { 1, 0 }, c.flags, c.status, c.player, c.alert), c.expected) << c.what;
}

TEST(CharAnimChoice, IdlesByStatusAndAlert) {
    // These calls fix the precedence: 0x10 wins over 0x4000, and 0x4000 wins over the alert.
    EXPECT_EQ(CharAnimIdle(0x10 | 0x4000, true, true), 61u);
    EXPECT_EQ(CharAnimIdle(0x4000, true, false), 0u);
    EXPECT_EQ(CharAnimIdle(0x2000, false, false), 1u);
    EXPECT_EQ(CharAnimIdle(0, false, false), 2u);
    // Slot 1 of alertIdles counts idle 7 and slot 0 idle 3; restless counts idles 2, 3 and 7 in
    // that order.
    unsigned alertIdles[2] = {}, restless[3] = {};
    for (int i = 0; i < 400; ++i) {
        const unsigned a = CharAnimIdle(0, true, false);
        ASSERT_TRUE(a == 7 || a == 3) << a;
        ++alertIdles[a == 7];
        const unsigned r = CharAnimIdle(0, false, true);
        ASSERT_TRUE(r == 2 || r == 3 || r == 7) << r;
        ++restless[r == 2 ? 0 : r == 3 ? 1
                                       : 2];
    }
    // 5 in 8 of the alert idles are the variant; a restless class mostly stands.
    EXPECT_GT(alertIdles[1], alertIdles[0]);
    EXPECT_GT(restless[0], restless[1] + restless[2]);
    // Idle 3 gets no check of its own, since the restless draw is only required to produce 7 at
    // least once.
    EXPECT_GT(restless[2], 0u);
}

} // namespace
