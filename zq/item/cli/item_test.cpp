#include "zq/item/cli/itemcli.h"

#include "zq/comm/gameservertest.h"
#include "zq/net/cli/gc.h"

#include "engine/text/text.h"
#include "net/msg/msglocal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

MsgConn * GcGetGameConn () {
    return gstest::GameServerTest::GameConn();
}

namespace {

struct SizeCase {
    uint32_t code;
    unsigned bytes;
};
// The largest record of each message: arrays at their limit.
const SizeCase s_sendSizes[] = {
    { 0x6c, 8 },
    { 0x6d, 16 },
    { 0x6e, 20 },
    { 0x6f, 8 },
    { 0x70, 8 },
    { 0x71, 28 },
    { 0x72, 12 },
    { 0x73, 12 },
    { 0x74, 12 },
    { 0x75, 12 },
    { 0x76, 12 },
    { 0x77, 8 },
    { 0x78, 12 + 6 * 8 },
    { 0x79, 16 },
    { 0x7a, 8 },
    { 0x7b, 12 },
    { 0x7c, 20 },
    { 0x7e, 16 },
    { 0x7f, 4 },
    { 0x80, 4 },
    { 0x81, 4 },
    { 0x82, 8 },
    { 0x83, 12 },
    { 0x86, 12 },
    { 0x87, 12 },
    { 0x88, 4 },
    { 0x89, 4 },
    { 0x8a, 8 },
    { 0x84, 16 },
    { 0x85, 8 },
    { 0x8b, 12 },
    { 0x8c, 8 },
    { 0x8d, 36 },
    { 0x8e, 16 },
};
const SizeCase s_recvSizes[] = {
    { 0x138, 16 },
    { 0x139, 8 },
    { 0x13a, 12 },
    { 0x13b, 76 },
    { 0x13c, 12 },
    { 0x13d, 72 },
    { 0x13e, 12 },
    { 0x13f, 12 },
    { 0x140, 16 },
    { 0x141, 20 },
    { 0x142, 28 },
    { 0x143, 12 },
    { 0x144, 12 },
    { 0x145, 8 },
    { 0x146, 12 },
    { 0x147, 12 },
    { 0x148, 8 },
    { 0x149, 24 },
    { 0x14a, 20 },
    { 0x14b, 12 },
    { 0x14c, 16 },
    { 0x14e, 20 },
    { 0x14f, 16 },
    { 0x150, 12 },
    { 0x151, 12 },
    { 0x152, 12 },
    { 0x153, 12 },
    { 0x154, 12 },
    { 0x155, 16 },
    { 0x157, 20 },
    { 0x158, 16 },
    { 0x159, 12 },
    { 0x15a, 8 },
    { 0x15b, 20 },
    { 0x15c, 12 },
    { 0x15d, 12 },
    { 0x15e, 12 },
    { 0x15f, 12 },
    { 0x161, 12 },
    { 0x160, 12 + 7 * 28 },
    { 0x162, 40 },
    { 0x163, 40 },
    { 0x164, 148 + 64 * 4 },
    { 0x165, 180 + 64 * 4 },
    { 0x166, 180 + 64 * 4 },
    { 0x167, 28 },
    { 0x168, 4 },
    { 0x169, 4 },
    { 0x16a, 4 },
    { 0x16b, 8 },
    { 0x16c, 12 },
    { 0x16d, 12 },
    { 0x16e, 28 },
    { 0x16f, 4 },
    { 0x170, 4 },
    { 0x171, 8 },
};

TEST(ItemChannel, RecordSizesOfEveryMessage) {
    for (const SizeCase & c : s_sendSizes)
        EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, c.code, true), c.bytes) << std::hex << c.code;
    for (const SizeCase & c : s_recvSizes)
        EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, c.code), c.bytes) << std::hex << c.code;
    EXPECT_EQ(std::size(s_sendSizes), 34u);
    EXPECT_EQ(std::size(s_recvSizes), 56u);
    // Codes the table leaves out are not registered.
    for (uint32_t code : { 0x7du, 0x14du, 0x156u })
        EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, code) + MsgRecvRecordBytes(MSG_PROTOCOL_GAME, code, true), 0u) << std::hex << code;
}

TEST(ItemTypes, TableRowsAndClasses) {
    // Filler rows, and the row with the empty name but flags.
    for (unsigned type : { 3u, 14u, 23u }) {
        const ItemTypeDef & d = ItemTypeGetDef(type);
        EXPECT_EQ(d.equipSlot, 9u);
        EXPECT_EQ(d.nameTextId, ITEM_TEXT_EMPTY);
        EXPECT_EQ(d.flags | d.classMask, 0u) << type;
    }
    EXPECT_EQ(ItemTypeGetNameText(33), ITEM_TEXT_EMPTY);
    EXPECT_EQ(ItemTypeGetDef(33).flags, 0x1000000u);
    EXPECT_EQ(ItemTypeGetNameText(45), 89032u);
    // Slots and masks, past the table too.
    const struct {
        unsigned type, slot;
        uint32_t mask;
    } slots[] = { { 0, 2, 0x4 }, { 1, 0, 0x1 }, { 44, 7, 0x80 }, { 45, 8, 0x100 }, { 8, 9, 0 }, { 46, 9, 0 }, { 1000, 9, 0 } };
    for (const auto & s : slots) {
        EXPECT_EQ(ItemTypeGetEquipSlot(s.type), s.slot) << s.type;
        EXPECT_EQ(ItemTypeGetSlotMask(s.type), s.mask) << s.type;
    }
    auto members = [] (unsigned itemClass) {
        std::vector<unsigned> types;
        for (unsigned t = 0; t < ITEM_TYPES + 2; ++t)
            if (ItemTypeIsClass(t, itemClass))
                types.push_back(t);
        return types;
    };
    EXPECT_EQ(members(0), (std::vector<unsigned>{ 0, 4, 7, 13, 16, 19, 44, 45 }));
    EXPECT_EQ(members(40), (std::vector<unsigned>{ 2, 5, 12, 15, 22, 24, 26, 27, 32, 35, 36, 40 }));
    EXPECT_EQ(members(41), (std::vector<unsigned>{ 22, 26, 41 }));
    EXPECT_EQ(members(39), (std::vector<unsigned>{ 12, 24, 39 }));
    EXPECT_EQ(members(38), (std::vector<unsigned>{ 2, 5, 15, 27, 32, 35, 36, 38 }));
    EXPECT_EQ(members(37), (std::vector<unsigned>{ 2, 5, 15, 22, 26, 27, 32, 35, 36, 37 }));
    // Any other class holds only the type itself, whatever its mask.
    EXPECT_EQ(members(1), (std::vector<unsigned>{ 1 }));
    EXPECT_EQ(members(46), (std::vector<unsigned>{ 46 }));
}

class ItemMsg : public gstest::GameServerTest {
protected:
    std::vector<std::vector<uint32_t>> Words () {
        std::vector<std::vector<uint32_t>> messages;
        for (const gstest::Sent & s : Received()) {
            std::vector<uint32_t> words(s.record.size() / 4);
            std::memcpy(words.data(), s.record.data(), words.size() * 4);
            messages.push_back(words);
        }
        return messages;
    }
    void Raw (const std::vector<uint8_t> & bytes) {
        In([&] {
            IMsgConnSendRaw(m_server, bytes.data(), (unsigned)bytes.size());
            MsgConnFlush(m_server);
            MsgMemDeliver(m_client);
        });
    }
    // A new pair in place of an ended connection.
    void Repair () {
        static const MsgConnNotify s_notify = { [] (MsgConn *, void *) {}, [] (MsgConn *, void *, unsigned) {} };
        In([this] {
            MsgConnClose(m_client);
            MsgConnClose(m_server);
            m_client = MsgConnCreate(MSG_PROTOCOL_GAME, MSG_ROLE_CLIENT, MSG_CONN_FLUSH_EXPLICIT, s_notify, nullptr);
            m_server = MsgConnCreate(MSG_PROTOCOL_GAME, MSG_ROLE_SERVER, MSG_CONN_MIRRORED | MSG_CONN_FLUSH_EXPLICIT, s_notify, nullptr);
            MsgMemPair(m_client, m_server);
            MsgMemDeliver(m_server);
            MsgMemDeliver(m_client);
        });
        GameConn() = m_client;
    }
    bool Ended () {
        bool ended = false;
        In([&] { ended = MsgConnIsEnded(m_client); });
        return ended;
    }
};

TEST_F(ItemMsg, SendersBuildTheirRecords) {
    const uint32_t values[5] = { 11, 12, 13, 14, 15 };
    const ItemMsg78Element elements[2] = { { 1, 100 }, { 2, 200 } };
    const uint16_t shorts[3] = { 7, 8, 9 };
    In([&] {
        EXPECT_TRUE(ItemCliSendMsg6e(0x12345678, 0x1ff, 0x1ffff, 3)); // values cut to their widths
        EXPECT_TRUE(ItemCliSendRequest127());
        EXPECT_TRUE(ItemCliSendMsg71(5, 4, values));
        EXPECT_TRUE(ItemCliSendMsg71(6, 0, values));
        EXPECT_FALSE(ItemCliSendMsg71(7, 5, values));
        EXPECT_TRUE(ItemCliSendMsg78(3, 2, elements));
        EXPECT_FALSE(ItemCliSendMsg78(3, 7, elements));
        EXPECT_TRUE(ItemCliSendMsg8d(1, 2, 3, shorts, 4, 5, 6));
        EXPECT_FALSE(ItemCliSendMsg8d(1, 2, 5, shorts, 4, 5, 6));
        EXPECT_TRUE(ItemCliSendMsg8e(1, 2, 3));
    });
    const std::vector<std::vector<uint32_t>> expected = {
        { 0x6e, 0x12345678, 0xff, 0xffff, 3 },
        { 0x7f },
        { 0x71, 5, 4, 11, 12, 13, 14 },
        { 0x71, 6, 0, 0, 0, 0, 0 },
        { 0x78, 3, 2, 1, 100, 2, 200 },
        { 0x8d, 1, 2, 3, 7 | 8u << 16, 9, 4, 5, 6 },
        { 0x8e, 1, 2, 3 },
    };
    EXPECT_EQ(Words(), expected);
    // Without a game connection nothing is sent.
    GameConn() = nullptr;
    In([] { EXPECT_FALSE(ItemCliSendMsg6c(1)); });
}

TEST_F(ItemMsg, ServerMessagesAreAcceptedUpToTheirLimits) {
    // Every server message at its largest record.
    for (const SizeCase & c : s_recvSizes) {
        std::vector<uint32_t> record(c.bytes / 4, 0);
        record[0] = c.code;
        if (c.code == 0x160)
            record[2] = 7;
        if (c.code == 0x164)
            record[36] = 64;
        if (c.code == 0x165 || c.code == 0x166)
            record[44] = 64;
        if (c.code == 0x167 || c.code == 0x16e)
            record[3] = 3;
        ServerWords(record);
        ASSERT_FALSE(Ended()) << std::hex << c.code;
    }
}

TEST_F(ItemMsg, OverLimitIsAProtocolError) {
    // Checked by the message layer: the handler never runs and the
    // connection ends; each case on a new connection.
    const struct {
        const char * name;
        std::vector<uint8_t> wire;
    } cases[] = {
        // 0x164 with 65 elements: three words, an empty string, count 65.
        { "0x164 over 64", { 0x64, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 65 } },
        // 0x167 with a count of 4 (at most 3).
        { "0x167 over 3", { 0x67, 0x81, 0, 0, 0, 0, 0, 0, 4, 0 } },
        // 0x13d with a 32-character string (fewer than 32).
        { "0x13d string", { 0x3d, 0x81, 0, 0, 0, 0, 32, 0 } },
    };
    for (const auto & c : cases) {
        Raw(c.wire);
        EXPECT_TRUE(Ended()) << c.name;
        Repair();
    }
}

} // namespace

// Every server message of the channels this program registers, with random
// fields and damaged bytes: refused or handled, never a failed check.
TEST_F(ItemMsg, RandomServerMessagesNeverReachACheck) {
    ServerMutations(94, TestMutationCount(2000));
}

TEST(ItemData, RecordsAndTheirBound) {
    ItemCliRemoveAllData();
    EXPECT_FALSE(ItemCliValidate(10));
    EXPECT_EQ(ItemCliGetData(10).fileId, 0u);
    ASSERT_TRUE(ItemCliSetData(10, { 2801, 7, 3, 57400, 0, ITEM_FLAG_COMPOSITE }));
    EXPECT_TRUE(ItemCliValidate(10));
    EXPECT_EQ(ItemCliGetData(10).fileId, 2801u);
    EXPECT_EQ(ItemCliGetData(10).dyeColor, 57400u);
    ASSERT_TRUE(ItemCliSetData(10, { 5, 1, 0, 0, 0, 0 }));
    EXPECT_EQ(ItemCliGetData(10).fileId, 5u);
    EXPECT_FALSE(ItemCliSetData(0, { 5, 1, 0, 0, 0, 0 }));
    for (unsigned id = 11; id < 10 + ITEM_DATA_MAX; ++id)
        ASSERT_TRUE(ItemCliSetData(id, { id, 1, 0, 0, 0, 0 })) << id;
    EXPECT_FALSE(ItemCliSetData(10 + ITEM_DATA_MAX, { 1, 1, 0, 0, 0, 0 }));
    ItemCliRemoveData(10);
    EXPECT_FALSE(ItemCliValidate(10));
    EXPECT_TRUE(ItemCliSetData(10 + ITEM_DATA_MAX, { 1, 1, 0, 0, 0, 0 }));
    ItemCliRemoveAllData();
}

// An item's names need its record, are kept when its data is set again,
// go with the record (also into a record that reuses its place) and are
// refused whole when a text is too long.
TEST(ItemData, NamesFollowTheirRecord) {
    ItemCliRemoveAllData();
    auto text = [] (const wchar_t * coded) { return std::wstring(coded ? coded : L"(null)"); };
    const std::wstring sword = TextEncodeFormat(1, 7, L"sword", 0), old = TextEncodeFormat(1, 7, L"of old", 0), axe = TextEncodeFormat(1, 7, L"axe", 0);
    EXPECT_FALSE(ItemCliSetNames(10, sword.c_str(), nullptr));
    ASSERT_TRUE(ItemCliSetData(10, { 5, 1, 0, 0, 0, 0 }));
    EXPECT_EQ(text(ItemCliGetRecordName(10)), L"(null)");
    ASSERT_TRUE(ItemCliSetNames(10, sword.c_str(), old.c_str()));
    ASSERT_TRUE(ItemCliSetData(10, { 6, 1, 0, 0, 0, 0 }));
    EXPECT_EQ(text(ItemCliGetRecordName(10)), sword);
    EXPECT_EQ(text(ItemCliGetNameText(10, 255)), old);
    // Refused whole: a text too long, or not coded text.
    std::wstring tooLong = TextEncodeFormat(1, 7, std::wstring(ITEM_NAME_CHARS_MAX, L'x').c_str(), 0);
    EXPECT_FALSE(ItemCliSetNames(10, axe.c_str(), tooLong.c_str()));
    EXPECT_FALSE(ItemCliSetNames(10, L"plain", nullptr));
    EXPECT_FALSE(ItemCliSetNames(10, axe.c_str(), L"plain"));
    EXPECT_EQ(text(ItemCliGetRecordName(10)), sword);
    ASSERT_TRUE(ItemCliSetNames(10, axe.c_str(), L""));
    EXPECT_EQ(text(ItemCliGetRecordName(10)), axe);
    // Without details of its own the interface shows the record's name.
    EXPECT_EQ(text(ItemCliGetNameSimple(10, 255, 0)), axe);
    EXPECT_EQ(text(ItemCliGetNameText(10, 255)), L"(null)");
    ItemCliRemoveData(10);
    EXPECT_EQ(text(ItemCliGetRecordName(10)), L"(null)");
    ASSERT_TRUE(ItemCliSetData(11, { 5, 1, 0, 0, 0, 0 }));
    EXPECT_EQ(text(ItemCliGetRecordName(11)), L"(null)");
    ItemCliRemoveAllData();
}

namespace {

class ItemPlaces : public ItemMsg {
protected:
    void SetUp () override {
        ItemMsg::SetUp();
        In([] {
            ItemCliRemoveAllData();
            ItemCliRemoveAllBags();
            ItemCliSetInventory(900);
            ASSERT_TRUE(ItemCliSetBag(0, { 0x70, 0, 20 }));
            ASSERT_TRUE(ItemCliSetBag(1, { 0x71, 60, 10 }));
            ASSERT_TRUE(ItemCliSetData(50, { 1, 2, 0, 0, 0, 0 }));
            ASSERT_TRUE(ItemCliSetPlace(50, { 900, 0, 3, ITEM_EQUIP_SLOTS, 10 }));
            ASSERT_TRUE(ItemCliSetData(60, { 1, 2, 0, 0, 0, 0 }));
            ASSERT_TRUE(ItemCliSetPlace(60, { 900, 0, 4, ITEM_EQUIP_SLOTS, 1 }));
        });
    }
    void TearDown () override {
        In([] {
            ItemCliRemoveAllBags();
            ItemCliRemoveAllData();
            ItemCliSetGold(0);
            ItemCliSetStorageGold(0);
        });
        ItemMsg::TearDown();
    }
};

TEST_F(ItemPlaces, GettersAnswerForLiveItemsOnly) {
    In([] {
        EXPECT_EQ(ItemCliGetQuantity(50), 10u);
        EXPECT_EQ(ItemCliGetBagSlot(50), 0u);
        EXPECT_EQ(ItemCliGetBagPosition(50), 3u);
        EXPECT_EQ(ItemCliGetEquippedSlot(50), ITEM_EQUIP_SLOTS);
        EXPECT_EQ(ItemCliGetItemInventoryId(50), 900u);
        EXPECT_TRUE(ItemCliIsInInventory(50));
        unsigned slot, count;
        ItemCliGetBagOfItem(60, &slot, &count);
        EXPECT_EQ(slot, 1u);
        EXPECT_EQ(count, 0u);
        ASSERT_TRUE(ItemCliSetData(51, { 1, 2, 0, 0, 0, 0 }));
        ASSERT_TRUE(ItemCliSetPlace(51, { 900, 1, 0, ITEM_EQUIP_SLOTS, 1 }));
        ItemCliGetBagOfItem(60, &slot, &count);
        EXPECT_EQ(count, 1u);
        ItemCliGetBagOfItem(50, &slot, &count);
        EXPECT_EQ(slot, ITEM_BAG_SLOTS);
        // Refused: no data record, slots past their tables.
        EXPECT_FALSE(ItemCliSetPlace(52, { 900, 0, 0, ITEM_EQUIP_SLOTS, 1 }));
        EXPECT_FALSE(ItemCliSetPlace(51, { 900, ITEM_BAG_SLOTS + 1, 0, ITEM_EQUIP_SLOTS, 1 }));
        EXPECT_FALSE(ItemCliSetPlace(51, { 900, 0, 0, ITEM_EQUIP_SLOTS + 1, 1 }));
        EXPECT_FALSE(ItemCliSetBag(ITEM_BAG_SLOTS, { 1, 0, 1 }));
        EXPECT_EQ(ItemCliGetBagIdOfSlot((unsigned)-1), 0u);
        EXPECT_EQ(ItemCliGetBagIdOfSlot(1), 0x71u);
        // Gone: placed nowhere.
        ItemCliRemoveItem(50);
        EXPECT_FALSE(ItemCliValidate(50));
        EXPECT_EQ(ItemCliGetQuantity(50), 0u);
        EXPECT_EQ(ItemCliGetBagSlot(50), ITEM_BAG_SLOTS);
        EXPECT_FALSE(ItemCliIsInInventory(50));
    });
}

TEST_F(ItemPlaces, MovesSplitsAndBagMovesGoOutOnlyWhenTheyChangeSomething) {
    In([] {
        EXPECT_TRUE(ItemCliSplitStack(50, 3, 1, 2));
        EXPECT_TRUE(ItemCliMoveItem(50, 1, 2));
        EXPECT_TRUE(ItemCliMoveBagItem(60, 0, 7));
        EXPECT_FALSE(ItemCliMoveItem(50, 0, 3)); // already there
        EXPECT_FALSE(ItemCliSplitStack(50, 10, 1, 2)); // the whole stack
        EXPECT_FALSE(ItemCliSplitStack(50, 0, 1, 2));
        EXPECT_FALSE(ItemCliMoveItem(50, 2, 0)); // no bag in slot 2
        EXPECT_FALSE(ItemCliMoveItem(50, ITEM_BAG_SLOTS, 0));
        EXPECT_FALSE(ItemCliMoveItem(77, 1, 0)); // no such item
    });
    const std::vector<std::vector<uint32_t>> expected = {
        { 0x7c, 50, 3, 0x71, 2 },
        { 0x79, 50, 0x71, 2 },
        { 0x84, 60, 0x70, 8 },
    };
    EXPECT_EQ(Words(), expected);
}

TEST_F(ItemPlaces, GoldIsClampedAndBroadcastOnChange) {
    In([] {
        ItemCliSetGold(ITEM_GOLD_CHARACTER_MAX + 1);
        EXPECT_EQ(ItemCliGetGold(), ITEM_GOLD_CHARACTER_MAX);
        ItemCliSetStorageGold(0xffffffff);
        EXPECT_EQ(ItemCliGetStorageGold(), ITEM_GOLD_STORAGE_MAX);
        ItemCliSetGold(999);
        EXPECT_EQ(ItemCliGetGold(), 999u);
        const std::wstring plat(ItemCliFormatGold(12000, 0));
        EXPECT_EQ(plat, std::wstring(TextEncodeFormat(2088, 1, 12, 0)));
        const std::wstring both(ItemCliFormatGold(12345, 0));
        EXPECT_EQ(both, std::wstring(TextEncodeFormat(2087, 1, 12, 2, 345, 0)));
        const std::wstring plain(ItemCliFormatGold(12345, ITEM_GOLD_FORMAT_PLAIN));
        EXPECT_EQ(plain, std::wstring(TextEncodeFormat(2089, 1, 12345, 0)));
        EXPECT_EQ(std::wstring(ItemCliFormatGold(999, 0)), std::wstring(TextEncodeFormat(2089, 1, 999, 0)));
    });
}

} // namespace

TEST_F(ItemMsg, TheDyeRequestNeedsKnownItemsAndOneToFourDyes) {
    const uint32_t dyes[5] = { 21, 22, 23, 24, 25 };
    In([&] {
        for (const unsigned id : { 20u, 21u, 22u, 23u, 24u, 25u })
            ASSERT_TRUE(ItemCliSetData(id, ItemData{ 1, 10, 0, 0, 0, 0 }));
        EXPECT_TRUE(ItemCliDyeItem(20, 2, dyes));
        EXPECT_FALSE(ItemCliDyeItem(20, 0, dyes)) << "no dye";
        EXPECT_FALSE(ItemCliDyeItem(20, 5, dyes)) << "five dyes";
        EXPECT_FALSE(ItemCliDyeItem(99, 1, dyes)) << "an unknown item";
        const uint32_t unknown[1] = { 98 };
        EXPECT_FALSE(ItemCliDyeItem(20, 1, unknown)) << "an unknown dye";
        ItemCliRemoveAllData();
    });
    EXPECT_EQ(Words(), (std::vector<std::vector<uint32_t>>{ { 0x71, 20, 2, 21, 22, 0, 0 } }));
}

TEST_F(ItemMsg, TheSalvageStartNeedsAKnownKitAndItem) {
    In([&] {
        for (const unsigned id : { 30u, 31u })
            ASSERT_TRUE(ItemCliSetData(id, ItemData{ 1, 29, 0, 0, 0, 0 }));
        EXPECT_TRUE(ItemCliSalvageStart(30, 900, 31));
        EXPECT_FALSE(ItemCliSalvageStart(97, 900, 31)) << "an unknown kit";
        EXPECT_FALSE(ItemCliSalvageStart(30, 900, 97)) << "an unknown item";
        ItemCliRemoveAllData();
    });
    EXPECT_EQ(Words(), (std::vector<std::vector<uint32_t>>{ { 0x7e, 30, 900, 31 } }));
}

namespace {

// The server's carried items, gold and bags, as the messages bring them.
class ItemCarried : public ItemMsg {
protected:
    void SetUp () override {
        ItemMsg::SetUp();
        In([] {
            ItemCliRemoveAllData();
            ItemCliRemoveAllDetails();
            ItemCliRemoveAllBags();
            ItemCliSetInventory(0);
        });
    }
    void TearDown () override {
        In([] {
            ItemCliRemoveAllBags();
            ItemCliRemoveAllData();
            ItemCliRemoveAllDetails();
            ItemCliSetGold(0);
            ItemCliSetStorageGold(0);
        });
        ItemMsg::TearDown();
    }
    static ItemMsgCarried Carried (uint32_t item, uint32_t bagSlot, uint32_t quantity, const wchar_t name[]) {
        ItemMsgCarried m = { ITEM_MSG_CARRIED, 900, item, 0x40000 + item, 3, ITEM_FLAG_STACKABLE, 25, quantity, bagSlot, 2, {} };
        wcsncpy(m.name, name, ITEM_MSG_NAME_CHARS - 1);
        return m;
    }
};

TEST_F(ItemCarried, ItemsGoldAndBagsArriveAndBroadcast) {
    Server(ItemMsgBag{ ITEM_MSG_BAG, 0, 0x70, 0, 20 });
    Server(Carried(500, 0, 12, L"Lantern Oil"));
    // One the player is only shown: in no bag, no inventory needed.
    ItemMsgCarried shown = Carried(501, ITEM_BAG_SLOTS, 1, L"Trail Bread");
    shown.inventory = 0;
    Server(shown);
    ServerWords({ ITEM_MSG_GOLD, 750, 3000 });
    In([] {
        EXPECT_EQ(ItemCliGetBagIdOfSlot(0), 0x70u);
        EXPECT_EQ(ItemCliGetInventory(), 900u);
        EXPECT_EQ(ItemCliGetBagSlot(500), 0u);
        EXPECT_EQ(ItemCliGetBagPosition(500), 2u);
        EXPECT_EQ(ItemCliGetQuantity(500), 12u);
        EXPECT_EQ(ItemCliGetValue(500), 25u);
        EXPECT_EQ(ItemCliGetData(500).type, 3u);
        EXPECT_EQ(std::wstring(ItemCliGetNameSimple(500, 0, 0)), std::wstring(TextEncodeFormat(8, 7, L"Lantern Oil", 0)));
        uint32_t items[4];
        ASSERT_EQ(ItemCliGetBagInfo(0, items, 4), 1u);
        EXPECT_EQ(items[0], 500u);
        EXPECT_TRUE(ItemCliValidate(501));
        EXPECT_FALSE(ItemCliIsInInventory(501));
        EXPECT_EQ(ItemCliGetValue(501), 25u);
        EXPECT_EQ(ItemCliGetGold(), 750u);
        EXPECT_EQ(ItemCliGetStorageGold(), 3000u);
    });
    // Gone from its bag: the bag no longer lists it.
    ServerWords({ ITEM_MSG_GONE, 500 });
    In([] {
        uint32_t items[4];
        EXPECT_EQ(ItemCliGetBagInfo(0, items, 4), 0u);
        EXPECT_FALSE(ItemCliValidate(500));
    });
    // A bag id of 0 takes the bag away.
    Server(ItemMsgBag{ ITEM_MSG_BAG, 0, 0, 0, 0 });
    In([] { EXPECT_EQ(ItemCliGetBagIdOfSlot(0), 0u); });
}

TEST_F(ItemCarried, OutOfRangeItemsAndBagsAreRefused) {
    struct Case {
        const char * what;
        ItemMsgCarried msg;
    };
    ItemMsgCarried noInventory = Carried(10, 0, 1, L"A");
    noInventory.inventory = 0;
    ItemMsgCarried type = Carried(11, 0, 1, L"B");
    type.type = ITEM_TYPES;
    const Case cases[] = {
        { "item 0", Carried(0, 0, 1, L"C") },
        { "type past the table", type },
        { "bag slot past the table", Carried(12, ITEM_BAG_SLOTS + 1, 1, L"D") },
        { "quantity 0", Carried(13, 0, 0, L"E") },
        { "quantity above a stack", Carried(14, 0, ITEM_STACK_MAX + 1, L"F") },
        { "placed in no inventory", noInventory },
    };
    In([&] {
        for (const Case & c : cases) {
            EXPECT_FALSE(ItemCliApplyCarried(c.msg)) << c.what;
            EXPECT_FALSE(c.msg.itemId && ItemCliValidate(c.msg.itemId)) << c.what;
        }
        EXPECT_FALSE(ItemCliApplyBag({ ITEM_MSG_BAG, ITEM_BAG_SLOTS, 1, 0, 10 }));
        // A name that fills its slot is cut, not read past.
        ItemMsgCarried full = Carried(15, ITEM_BAG_SLOTS, 1, L"");
        for (wchar_t & c : full.name)
            c = L'x';
        EXPECT_TRUE(ItemCliApplyCarried(full));
        EXPECT_TRUE(ItemCliValidate(15));
    });
}

} // namespace
