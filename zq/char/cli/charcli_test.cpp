// The appearance word and the summary codec.
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charinteract.h"
#include "zq/char/cli/charmove.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/char/cli/charworld.h"

#include "net/msg/msg.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The character channel registers itself before the entry; it is emptied
// at the end, as every program does at exit.
class ChannelEnvironment : public testing::Environment {
public:
    // GoogleTest calls this after the last test, so the formats that static objects registered
    // before main stay available to every test, CharWire's lookups included. Emptying the channels
    // inside a test would take them away from the tests that follow.
    void TearDown () override { MsgChannelDestroyAll(); }
};
// The call runs during static initialisation, ahead of the test run. GoogleTest takes ownership of
// the environment and deletes it, so nothing here may delete the pointer.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new ChannelEnvironment);

} // namespace

namespace {

// A sample with the item list filled to its limit and no location byte left at zero.
// TheLargestSummaryFitsAndMoreItemsDoNot expects it to pack to exactly 62 bytes, so a changed
// value here can shift that number.
CharSummaryData Full () {
    CharSummaryData d{};
    d.appearance = 0x7fffffff;
    d.chapter = 3;
    for (unsigned i = 0; i < 16; ++i)
        d.locationId[i] = (uint8_t)(0xf0 + i);
    d.itemCount = CHAR_SUMMARY_ITEMS_MAX;
    for (unsigned i = 0; i < CHAR_SUMMARY_ITEMS_MAX; ++i) {
        // 0x123456 takes 21 bits, three groups of seven. The ids stay below 0x200000, the value at
        // which the size test expects one byte more.
        d.itemIds[i] = 0x00123456 + i;
        d.itemColors[i] = 0xffff;
        // These values stay within one byte; the size test expects 0x100 to be refused.
        d.itemValues[i] = 0xf0 + i;
    }
    d.level = 20;
    d.mapId = 876;
    d.locationCode = 0x6E657762;
    d.isPvp = 1;
    d.secondaryProfession = 10;
    d.extraFlag = 1;
    return d;
}

// Packs three shapes of summary and compares the unpacked struct byte for byte: everything filled,
// almost everything zero, and no location with a short item list.
TEST(CharSummaryCodec, RoundTrips) {
    CharSummaryData full = Full();
    CharSummaryData plain{};
    plain.chapter = 1;
    CharSummaryData noLocation = Full();
    std::memset(noLocation.locationId, 0, 16);
    // The count drops to two while the arrays still hold Full's data in the later slots, which
    // gives the clearing loop below something to clear.
    noLocation.itemCount = 2;
    const CharSummaryData * cases[] = { &full, &plain, &noLocation };
    for (const CharSummaryData * c : cases) {
        uint8_t bytes[CHAR_SUMMARY_BYTES_MAX];
        const unsigned n = CharSummaryPack(*c, bytes, sizeof(bytes));
        ASSERT_GT(n, 0u);
        // Left uninitialised on purpose of the comparison: the memcmp below covers the whole
        // struct, so Unpack has to write all of it and not just the fields that the bytes carry.
        CharSummaryData back;
        // Starts as the opposite of the expected answer, so the check fails if Unpack leaves the
        // flag alone. OlderVersionDecodesAsOutdated starts from false for the same reason.
        bool outdated = true;
        ASSERT_TRUE(CharSummaryUnpack(&back, n, bytes, &outdated));
        EXPECT_FALSE(outdated);
        CharSummaryData expect = *c;
        // Items past itemCount are not carried in the packed form and must come back as zero. For
        // noLocation, slots 2 and up hold leftovers in the source, so comparing with the source
        // itself would fail.
        for (unsigned i = c->itemCount; i < CHAR_SUMMARY_ITEMS_MAX; ++i)
            expect.itemIds[i] = expect.itemColors[i] = expect.itemValues[i] = 0;
        EXPECT_EQ(std::memcmp(&back, &expect, sizeof(back)), 0);
    }
}

// Walks the size limits in steps, changing one thing at a time; a return of 0 from Pack means
// refused.
TEST(CharSummaryCodec, TheLargestSummaryFitsAndMoreItemsDoNot) {
    CharSummaryData d = Full();
    uint8_t bytes[CHAR_SUMMARY_BYTES_MAX];
    EXPECT_EQ(CharSummaryPack(d, bytes, sizeof(bytes)), 62u);
    // 0x200000 is 1 << 21, the first id that no longer fits three groups of seven bits. It needs a
    // fourth byte, which takes the total from 62 to 63.
    d.itemIds[0] = 0x200000;
    EXPECT_EQ(CharSummaryPack(d, bytes, sizeof(bytes)), 63u);
    d.itemValues[0] = 0x100;
    EXPECT_EQ(CharSummaryPack(d, bytes, sizeof(bytes)), 0u);
    // Back to the 62-byte sample, so that the next refusal can come from the 20-byte buffer alone
    // and not from the item value set above.
    d = Full();
    // Too little room is refused, never written past.
    uint8_t small[20];
    EXPECT_EQ(CharSummaryPack(d, small, sizeof(small)), 0u);
    d.itemCount = CHAR_SUMMARY_ITEMS_MAX + 1;
    EXPECT_EQ(CharSummaryPack(d, bytes, sizeof(bytes)), 0u);
}

// Bytes of an earlier version must still decode, with the outdated flag telling the caller about
// it; they are not refused like an unknown version.
TEST(CharSummaryCodec, OlderVersionDecodesAsOutdated) {
    // Version 1: flags, appearance, chapter, level, map, code, no items.
    const uint8_t old[] = { 1, 0x1, 0x05, 0, 0, 0, 2, 7, 0x10, 0x62, 0x77, 0x65, 0x6e, 0 };
    CharSummaryData d;
    bool outdated = false;
    ASSERT_TRUE(CharSummaryUnpack(&d, sizeof(old), old, &outdated));
    EXPECT_TRUE(outdated);
    EXPECT_EQ(d.appearance, 5u);
    EXPECT_EQ(d.chapter, 2u);
    EXPECT_EQ(d.level, 7u);
    EXPECT_EQ(d.mapId, 0x10u);
    // The code is stored low byte first: 0x62, 0x77, 0x65, 0x6e reads back as 0x6E657762. The
    // appearance bytes 5, 0, 0, 0 give 5 in the same way.
    EXPECT_EQ(d.locationCode, 0x6E657762u);
    // Comes from the second byte, the flags, where bit 0 is set.
    EXPECT_EQ(d.isPvp, 1u);
    EXPECT_EQ(d.secondaryProfession, 0u);
}

// Unpack must consume exactly the bytes it is given: both a shortened and a lengthened summary are
// refused. Passing null for the outdated flag is allowed, as these calls do.
TEST(CharSummaryCodec, DamagedBytesAreRefused) {
    uint8_t bytes[CHAR_SUMMARY_BYTES_MAX];
    const unsigned n = CharSummaryPack(Full(), bytes, sizeof(bytes));
    ASSERT_GT(n, 0u);
    CharSummaryData d;
    // Every cut is refused.
    for (unsigned cut = 0; cut < n; ++cut)
        EXPECT_FALSE(CharSummaryUnpack(&d, cut, bytes, nullptr)) << cut;
    // A single zero byte after a valid summary is enough for a refusal, so the length passed in
    // has to be the packed length and not the size of the buffer.
    std::vector<uint8_t> longer(bytes, bytes + n);
    longer.push_back(0);
    EXPECT_FALSE(CharSummaryUnpack(&d, (unsigned)longer.size(), longer.data(), nullptr));
    struct Case {
        const char * what;
        std::vector<uint8_t> bytes;
    };
    // The chapter starts at index 6, after version, flags and four appearance bytes, in groups of
    // seven bits. In ff ff ff ff 1f the fifth byte holds bits 28 to 32, so bit 32 is set and the
    // value overflows. The six-byte chapter is worth zero and is refused for its length alone. The
    // six-items case is complete, four bytes to an item, so its count is the reason for refusal.
    const Case cases[] = {
        { "unknown version", { 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "unknown flag", { 2, 0x8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "six items", { 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 } },
        { "a chapter past 32 bits", { 2, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0x1f, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "a chapter of six bytes", { 2, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0, 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (const Case & c : cases)
        EXPECT_FALSE(CharSummaryUnpack(&d, (unsigned)c.bytes.size(), c.bytes.data(), nullptr)) << c.what;
}

// Feeds Unpack altered and cut copies of a valid summary. Either answer is accepted; what counts
// is that it returns, and that an accepted summary keeps its item count in range.
TEST(CharSummaryCodec, RandomBytesNeverAssert) {
    // The fixed seed makes each run go through the same sequence, so a failing round can be
    // repeated.
    uint32_t seed = 0x2468ace1;
    uint8_t bytes[CHAR_SUMMARY_BYTES_MAX];
    const unsigned n = CharSummaryPack(Full(), bytes, sizeof(bytes));
    ASSERT_GT(n, 0u);
    for (unsigned round = 0; round < 20000; ++round) {
        uint8_t mutated[CHAR_SUMMARY_BYTES_MAX];
        std::memcpy(mutated, bytes, sizeof(mutated));
        seed = seed * 1664525 + 1013904223;
        // Bits 8 and up choose the byte, the top eight bits the mask. The remainder by n keeps the
        // change inside the packed bytes; a mask of zero leaves that round's bytes as they were.
        mutated[(seed >> 8) % n] ^= (uint8_t)(seed >> 24);
        seed = seed * 1664525 + 1013904223;
        // The + 1 lets the length reach the full buffer size as well as 0. The seed is stepped
        // again first, so the length is not tied to the byte just changed.
        const unsigned length = (seed >> 16) % (CHAR_SUMMARY_BYTES_MAX + 1);
        CharSummaryData d;
        if (CharSummaryUnpack(&d, length, mutated, nullptr)) {
            EXPECT_LE(d.itemCount, CHAR_SUMMARY_ITEMS_MAX);
        }
    }
}

} // namespace

// The last answer and its counter are shared by the whole program, so the test compares with the
// count read at the start and does not assume zero.
TEST(CharInteract, AnswersGoOnlyWithAControlledCharacter) {
    CharInteractAnswer before;
    CharCliGetLastInteract(&before);
    // Agent 0 stands for no controlled character; the interaction below must leave the counter
    // where it was.
    CharCliAgentSetControlled(0);
    CharCliSendInteract(5);
    CharInteractAnswer answer;
    CharCliGetLastInteract(&answer);
    EXPECT_EQ(answer.count, before.count);

    CharCliAgentSetControlled(12);
    CharCliSendInteract(5);
    CharCliGetLastInteract(&answer);
    EXPECT_EQ(answer.count, before.count + 1);
    EXPECT_EQ(answer.kind, CHAR_INTERACT_CHARACTER);
    EXPECT_EQ(answer.value, 5u);
    CharCliSendGadgetInteract(9);
    CharCliGetLastInteract(&answer);
    // Character and gadget answers share one counter and one last record, so the gadget's answer
    // replaces the character's.
    EXPECT_EQ(answer.count, before.count + 2);
    EXPECT_EQ(answer.kind, CHAR_INTERACT_GADGET);
    EXPECT_EQ(answer.value, 9u);
    // A blocked character answers nothing; the block goes with the control.
    CharCliControlledSetFlags(CHAR_RECORD_FLAG_BLOCKED);
    CharCliSendInteract(6);
    CharCliSendGadgetInteract(6);
    CharCliGetLastInteract(&answer);
    EXPECT_EQ(answer.count, before.count + 2);
    CharCliAgentSetControlled(13);
    EXPECT_EQ(CharCliControlledGetFlags(), 0u);
    CharCliSendInteract(6);
    CharCliGetLastInteract(&answer);
    EXPECT_EQ(answer.count, before.count + 3);
    // Leaves no character controlled, so the state does not leak into later tests.
    CharCliAgentSetControlled(0);
}

// A hero can be looked up by hero id or by agent id, and both ways must lead to the same record.
TEST(CharHero, RecordsByHeroIdAndAgent) {
    EXPECT_EQ(CharCliHeroFindById(3), nullptr);
    ASSERT_TRUE(CharCliHeroSet({ 3, 70, 1, 0 }));
    ASSERT_NE(CharCliHeroFindById(3), nullptr);
    EXPECT_EQ(CharCliHeroFindById(3)->behaviour, 1u);
    // Compares pointers, not contents: two separate copies of the record would fail here.
    EXPECT_EQ(CharCliHeroFind(70), CharCliHeroFindById(3));
    EXPECT_EQ(CharCliHeroFind(0), nullptr);
    // Ids and behaviours out of range are refused and change nothing.
    const CharHero refused[] = { { 0, 1, 0, 0 }, { CHAR_HERO_ID_LAST + 1, 1, 0, 0 }, { 3, 71, CHAR_AI_MODES, 0 } };
    for (const CharHero & hero : refused)
        EXPECT_FALSE(CharCliHeroSet(hero)) << hero.heroId;
    // The last refused entry names the existing hero 3 with agent 71 and a bad behaviour. Agent 70
    // must remain, so a set has to check everything before it writes.
    EXPECT_EQ(CharCliHeroFindById(3)->agentId, 70u);
    CharCliHeroRemove(3);
    EXPECT_EQ(CharCliHeroFindById(3), nullptr);
    CharCliHeroRemoveAll();
}

TEST(CharPet, RecordsAreBoundedAndChecked) {
    EXPECT_EQ(CharCliPetFind(40), nullptr);
    ASSERT_TRUE(CharCliPetSet(40, 7, L"x", 1, 0));
    EXPECT_STREQ(CharCliPetFind(40)->name, L"x");
    EXPECT_EQ(CharCliPetFind(40)->ownerAgentId, 7u);
    // Set again: the same record.
    ASSERT_TRUE(CharCliPetSet(40, 7, nullptr, 2, 3));
    // A null name empties the name stored before; it does not keep the old one.
    EXPECT_EQ(CharCliPetFind(40)->name[0], 0);
    EXPECT_FALSE(CharCliPetSet(41, 7, nullptr, CHAR_AI_MODES, 0));
    // A name of exactly CHAR_AGENT_NAME_CHARS characters leaves no room for the terminator and is
    // refused, not cut.
    EXPECT_FALSE(CharCliPetSet(41, 7, std::wstring(CHAR_AGENT_NAME_CHARS, L'n').c_str(), 0, 0));
    EXPECT_EQ(CharCliPetFind(41), nullptr);
    // Counts from 1 because pet 40 already holds one place; the loop fills the remaining
    // CHAR_PETS_MAX - 1.
    for (unsigned i = 1; i < CHAR_PETS_MAX; ++i)
        ASSERT_TRUE(CharCliPetSet(100 + i, 7, nullptr, 0, 0)) << i;
    EXPECT_FALSE(CharCliPetSet(200, 7, nullptr, 0, 0));
    CharCliPetRemove(40);
    // The agent refused a moment ago is accepted once pet 40 has gone, which shows that removal
    // frees the place.
    EXPECT_TRUE(CharCliPetSet(200, 7, nullptr, 0, 0));
    CharCliPetRemoveAll();
    EXPECT_EQ(CharCliPetFind(200), nullptr);
}

// Each record the channel's headers declare is the record the message
// layer hands its handler (a server's message) or packs (the client's),
// so that the client and the loopback servers, which build and read
// through the same declarations, agree with the formats the channel
// registered.
TEST(CharWire, RecordsAreTheRegisteredFormats) {
    // A row ties a code and direction to the struct used for it; a record without a row goes
    // unchecked. One struct may serve several codes, as CharMsgHeroFlag does for command and
    // answer. Its size is 24 bytes: code, agent and a position of four words.
    const struct {
        uint32_t code;
        size_t bytes;
        bool sent; // the client's message
    } records[] = {
        { CHAR_MSG_CONTROLLED_AGENT, sizeof(CharMsgControlledAgent), false },
        { CHAR_MSG_PREVIEW_PROFESSION, sizeof(CharMsgPreviewProfession), true },
        { CHAR_MSG_SKILL_INVENTORY, sizeof(CharMsgSkillInventory), false },
        { CHAR_MSG_STAT, sizeof(CharMsgStat), false },
        { CHAR_MSG_AGENT_PROFESSIONS, sizeof(CharMsgAgentProfessions), false },
        { CHAR_MSG_MONSTER_CLASS, sizeof(CharMsgMonsterClass), false },
        { CHAR_MSG_HAND_ITEM, sizeof(CharMsgHandItem), false },
        { CHAR_MSG_PLAYER, sizeof(CharMsgPlayer), false },
        { CHAR_MSG_PLAYER_GONE, sizeof(CharMsgPlayerGone), false },
        { CHAR_MSG_HERO_LOOK, sizeof(CharMsgHeroLook), false },
        { CHAR_MSG_PET_LOOK, sizeof(CharMsgPetLook), false },
        { CHAR_MSG_COMBO_STATE, sizeof(CharMsgCombo), false },
        { CHAR_MSG_MOVE_TO_POINT, sizeof(CharMsgMoveToPoint), true },
        { CHAR_MSG_MOVE, sizeof(CharMsgMove), true },
        { CHAR_MSG_STOP, sizeof(CharMsgStop), true },
        { CHAR_MSG_TURN, sizeof(CharMsgTurn), true },
        { CHAR_MSG_INTERACT, sizeof(CharMsgInteract), true },
        { CHAR_MSG_VENDOR_DONE, sizeof(CharMsgVendorDone), false },
        { CHAR_MSG_VENDOR_FAILED, sizeof(CharMsgVendorFailed), false },
        { CHAR_MSG_VENDOR_REQUEST_QUOTE, sizeof(CharMsgVendorRequestQuote), true },
        { CHAR_MSG_VENDOR_QUOTE, sizeof(CharMsgVendorQuote), false },
        { CHAR_MSG_VENDOR_PRICE_LIST, sizeof(CharMsgVendorPriceList), false },
        { CHAR_MSG_COMMAND_PARTY_FLAG, sizeof(CharMsgPartyFlag), true },
        { CHAR_MSG_PARTY_FLAG, sizeof(CharMsgPartyFlag), false },
        { CHAR_MSG_COMMAND_HERO_FLAG, sizeof(CharMsgHeroFlag), true },
        { CHAR_MSG_HERO_FLAG, sizeof(CharMsgHeroFlag), false },
        { CHAR_MSG_MINIMAP_DRAW, sizeof(CharMsgMinimapDraw), true },
        { CHAR_MSG_MINIMAP_DRAWN, sizeof(CharMsgMinimapDrawn), false },
        { CHAR_MSG_MINIMAP_PINGED, sizeof(CharMsgMinimapPinged), false },
        { CHAR_MSG_QUEST_ABANDON, sizeof(CharMsgQuestId), true },
        { CHAR_MSG_QUEST_REQUEST_DETAILS, sizeof(CharMsgQuestId), true },
        { CHAR_MSG_QUEST_REMOVED, sizeof(CharMsgQuestId), false },
        { CHAR_MSG_QUEST_STORE, sizeof(CharMsgQuestStore), false },
        { CHAR_MSG_QUEST_DETAILS, sizeof(CharMsgQuestDetails), false },
        { CHAR_MSG_QUEST_MARKER, sizeof(CharMsgQuestMarker), false },
        { CHAR_MSG_QUEST_ACTIVE, sizeof(CharMsgQuestId), false },
        { CHAR_MSG_QUEST_LOG_ADD, sizeof(CharMsgQuestLogAdd), false },
        { CHAR_MSG_QUEST_LOG_COMPLETE, sizeof(CharMsgQuestId), false },
        { CHAR_MSG_QUEST_LOG_TEXT, sizeof(CharMsgQuestLogText), false },
        { CHAR_MSG_FIGHT_ATTACK, sizeof(CharMsgFightAttack), false },
        { CHAR_MSG_FIGHT_AWAIT, sizeof(CharMsgFightAwait), false },
        { CHAR_MSG_FIGHT_STOP_ATTACK, sizeof(CharMsgFightStopAttack), false },
        { CHAR_MSG_FIGHT_DAMAGE, sizeof(CharMsgFightDamage), false },
        { CHAR_MSG_FIGHT_CAST_TIME, sizeof(CharMsgFightCastTime), false },
        { CHAR_MSG_FIGHT_CAST, sizeof(CharMsgFightCast), false },
        { CHAR_MSG_FIGHT_SKILL_END, sizeof(CharMsgFightSkillEnd), false },
        { CHAR_MSG_FIGHT_ATTACK_SPEED, sizeof(CharMsgFightAttackSpeed), false },
        { CHAR_MSG_FIGHT_SKILL_ATTACK, sizeof(CharMsgFightSkillAttack), false },
        { CHAR_MSG_FIGHT_LAUNCH, sizeof(CharMsgFightLaunch), false },
        { CHAR_MSG_FIGHT_GROUP, sizeof(CharMsgFightGroup), false },
        { CHAR_MSG_FIGHT_HIT_RESULT, sizeof(CharMsgFightHitResult), false },
        { CHAR_MSG_FIGHT_STATUS, sizeof(CharMsgFightStatus), false },
        { CHAR_MSG_FIGHT_KNOCK_DOWN, sizeof(CharMsgFightKnockDown), false },
        { CHAR_MSG_FIGHT_LEVEL, sizeof(CharMsgFightLevel), false },
        { CHAR_MSG_FIGHT_STAT, sizeof(CharMsgFightStat), false },
    };
    // The direction is part of the lookup, so a row with the wrong sent value asks for the wrong
    // format. The code is printed in hex to match the header's constants.
    for (const auto & r : records)
        EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, r.code, r.sent), r.bytes) << std::hex << r.code;
}
