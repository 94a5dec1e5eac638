// The message layer: record sizes, wire bytes, parsing across packets,
// protocol errors, the output window and its flushing, and the keys.
#include "net/msg/msglocal.h"

#include "base/rtl/log.h"
#include "base/rtl/testcatch.h"
#include "base/services/bignum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr unsigned P = 1; // the tests' protocol

// Formats of the game channels, as their tables give them.
const uint32_t s_item13b[] = { 0x13b, 0x404, 0x104, 0x817, 0x817, 0x817, 0x817 };
const uint32_t s_item71[] = { 0x71, 0x404, 0x42b, 0x6 };
const uint32_t s_item164[] = { 0x164, 0x404, 0x404, 0x404, 0x4017, 0x400c, 0x404 };
const uint32_t s_item8d[] = { 0x8d, 0x204, 0x204, 0x41b, 0x6, 0x104, 0x104, 0x104 };
const uint32_t s_guildC6[] = { 0xc6, 0x404, 0x10017 };
const uint32_t s_feat198[] = { 0x198, 0x204, 0x104, 0x104, 0x104, 0x404, 0x4017, 0x80c, 0x1417 };
const uint32_t s_party1dd[] = { 0x1dd, 0x101b, 0x6, 0x100c, 0x404, 0x404, 0x404 };
const uint32_t s_mission19b[] = { 0x19b, 0x404, 0x12, 0x204, 0x104, 0x104, 0x805 };
const uint32_t s_plain[] = { 0x20, 0x10, 0x51, 0x13, 0x304, 0x305, 0x309, 0x308, 0x617 };
const uint32_t s_wide[] = { 0x21, 0xc80c, 0x104 }; // an array whose count says 200

struct Received {
    unsigned code;
    std::vector<uint8_t> record;
};
std::vector<Received> s_received;
unsigned s_handlerResult = 1;

unsigned Record (void *, MsgConn *, const void * record, unsigned bytes) {
    const uint8_t * b = static_cast<const uint8_t *>(record);
    uint32_t code;
    std::memcpy(&code, b, 4);
    s_received.push_back({ code, std::vector<uint8_t>(b, b + bytes) });
    return s_handlerResult;
}

// The server side sends what the client receives: the tables below are
// the client's, and mirrored connections read them the other way.
const MsgSendFormat s_send[] = {
    { s_item71, 4 },
    { s_guildC6, 3 },
    { s_item8d, 8 },
};
const MsgRecvFormat s_recv[] = {
    { s_item13b, 7, Record },
    { s_item164, 7, Record },
    { s_feat198, 9, Record },
    { s_party1dd, 7, Record },
    { s_mission19b, 7, Record },
    { s_plain, 9, Record },
    { s_wide, 3, Record },
};

int s_owner;

// Little-endian record building.
struct Rec {
    std::vector<uint8_t> b;
    Rec & U32 (uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back((uint8_t)(v >> (8 * i)));
        return *this;
    }
    Rec & Str (const wchar_t * s, unsigned chars) {
        for (unsigned i = 0; i < chars; ++i) {
            unsigned c = i < wcslen(s) ? s[i] : 0;
            b.push_back((uint8_t)c);
            b.push_back((uint8_t)(c >> 8));
        }
        return *this;
    }
    Rec & Bytes (std::initializer_list<uint8_t> v, unsigned slot) {
        std::vector<uint8_t> x(v);
        x.resize(slot);
        b.insert(b.end(), x.begin(), x.end());
        return *this;
    }
};

std::vector<uint8_t> Hex (const char * text) {
    std::vector<uint8_t> out;
    for (const char * p = text; *p; p += 2) {
        if (*p == ' ') {
            --p;
            continue;
        }
        out.push_back((uint8_t)std::stoul(std::string(p, 2), nullptr, 16));
    }
    return out;
}

// Fixed exponents: the client's bytes 01..40, the server's 80..bf.
unsigned s_randomCalls;
bool FixedRandom (void * buffer, unsigned bytes) {
    uint8_t * b = static_cast<uint8_t *>(buffer);
    for (unsigned i = 0; i < bytes; ++i)
        b[i] = (uint8_t)((s_randomCalls % 2 ? 0x80 : 1) + i);
    ++s_randomCalls;
    return true;
}

unsigned s_now;
unsigned Now () {
    return s_now;
}

struct Write {
    MsgConn * conn;
    std::vector<uint8_t> bytes;
};
std::vector<Write> s_writes;
void Tap (MsgConn * conn, const void * data, unsigned bytes) {
    const uint8_t * b = static_cast<const uint8_t *>(data);
    s_writes.push_back({ conn, std::vector<uint8_t>(b, b + bytes) });
}

std::vector<unsigned> s_ended;
unsigned s_established;
const MsgConnNotify s_notify = {
    [] (MsgConn *, void *) { ++s_established; },
    [] (MsgConn *, void *, unsigned reason) { s_ended.push_back(reason); },
};

class Msg : public testing::Test {
protected:
    MsgConn * m_client = nullptr;
    MsgConn * m_server = nullptr;

    void SetUp () override {
        s_received.clear();
        s_handlerResult = 1;
        s_randomCalls = 0;
        s_writes.clear();
        s_ended.clear();
        s_established = 0;
        s_now = 1000;
        MsgSetClock(Now);
        MsgSetRandom(FixedRandom);
        MsgSetWriteTap(Tap);
        MsgQueueSetFlushMs(MSG_DEFAULT_FLUSH_MS);
        MsgChannelRegister(P, &s_owner, s_send, std::size(s_send), s_recv, std::size(s_recv));
    }
    void TearDown () override {
        MsgConnClose(m_client);
        MsgConnClose(m_server);
        MsgChannelUnregister(P, &s_owner);
        MsgSetClock(nullptr);
        MsgSetRandom(nullptr);
        MsgSetWriteTap(nullptr);
    }

    // A client and a mirrored server with their keys in place.
    void Pair () {
        s_established = 0;
        s_randomCalls = 0;
        m_client = MsgConnCreate(P, MSG_ROLE_CLIENT, 0, s_notify, nullptr);
        m_server = MsgConnCreate(P, MSG_ROLE_SERVER, MSG_CONN_MIRRORED | MSG_CONN_FLUSH_EXPLICIT, s_notify, nullptr);
        MsgConnSetMirrorHandler(m_server, Record, nullptr);
        MsgMemPair(m_client, m_server);
        MsgMemDeliver(m_server);
        MsgMemDeliver(m_client);
        ASSERT_EQ(s_established, 2u);
        s_writes.clear();
    }

    // The server sends plain bytes; the client receives them in pieces.
    void ServerRaw (const std::vector<uint8_t> & plain) {
        IMsgConnSendRaw(m_server, plain.data(), (unsigned)plain.size());
        MsgConnFlush(m_server);
    }
};

// What a field code reads as: its record slot and its largest wire form.
struct FieldCase {
    uint32_t code;
    unsigned slot;
    unsigned wire;
};
const FieldCase s_fieldCases[] = {
    { 0x10, 4, 4 }, // one value
    { 0x51, 4, 4 }, // type 1 reads as 0
    { 0x12, 8, 8 },
    { 0x13, 12, 12 },
    { 0x104, 4, 1 },
    { 0x204, 4, 2 },
    { 0x404, 4, 4 },
    { 0x308, 4, 3 }, // type 8 reads as 4
    { 0x805, 8, 8 },
    { 0x1809, 24, 24 }, // type 9 reads as 5
    { 0x1417, 40, 40 }, // fewer than 20 characters: 2 + 2 * 19
    { 0x10017, 512, 512 },
};

TEST_F(Msg, FieldCodesGiveTheirSlotsAndWireForms) {
    for (const FieldCase & c : s_fieldCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        static uint32_t fields[2];
        fields[0] = 0x300;
        fields[1] = c.code;
        const MsgSendFormat send = { fields, 2 };
        MsgChannelRegister(2, &s_owner, &send, 1, nullptr, 0);
        EXPECT_EQ(MsgRecvRecordBytes(2, 0x300, true), 4 + c.slot);
        // The largest value packs to the largest wire form.
        std::vector<uint8_t> record(4 + c.slot, 0x41);
        std::memcpy(record.data(), fields, 4);
        if (MsgFieldType(c.code) == MSG_FIELD_STRING)
            record[record.size() - 2] = record[record.size() - 1] = 0;
        uint8_t out[MSG_MAX_PACKED_BYTES];
        EXPECT_EQ(IMsgPack(*IMsgFindSend(2, 0x300), record.data(), (unsigned)record.size(), out), 2 + c.wire);
        MsgChannelUnregister(2, &s_owner);
    }
}

TEST_F(Msg, RecordSizesOfTheGameChannels) {
    EXPECT_EQ(MsgRecvRecordBytes(P, 0x13b), 76u);
    EXPECT_EQ(MsgRecvRecordBytes(P, 0x71, true), 28u);
    EXPECT_EQ(MsgRecvRecordBytes(P, 0xc6, true), 520u);
    EXPECT_EQ(MsgRecvRecordBytes(P, 0x8d, true), 36u);
    // 148 + 4 per element, at most 64 elements.
    EXPECT_EQ(MsgRecvRecordBytes(P, 0x164), 148u + 4 * 64);
    EXPECT_EQ(MsgRecvRecordBytes(P, 0x999), 0u);
    EXPECT_EQ(MsgRecvRecordBytes(P, 0x13b, true), 0u);
}

// Wire forms worked by hand.
struct WireCase {
    const char * name;
    unsigned code;
    std::vector<uint8_t> record;
    const char * wire;
};

TEST_F(Msg, PacksStringsCountedBlocksAndStructArrays) {
    const WireCase cases[] = {
        // 0xc6: a 4-byte integer, then "Hi" as length 2 and two characters.
        { "string", 0xc6, Rec().U32(0xc6).U32(0x01020304).Str(L"Hi", 256).b, "c680 04030201 0200 4800 6900" },
        // 0x71: two 4-byte elements: the count, then 8 bytes of the
        // 16-byte slot.
        { "counted block", 0x71, Rec().U32(0x71).U32(7).U32(2).Bytes({ 1, 2, 3, 4, 5, 6, 7, 8, 0xEE }, 16).b, "7180 07000000 0200 0102030405060708" },
        { "empty counted block", 0x71, Rec().U32(0x71).U32(7).U32(0).Bytes({}, 16).b, "7180 07000000 0000" },
    };
    for (const WireCase & c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t out[MSG_MAX_PACKED_BYTES];
        unsigned n = IMsgPack(*IMsgFindSend(P, c.code), c.record.data(), (unsigned)c.record.size(), out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), Hex(c.wire));
    }
    // A struct array, received: 0x198 with two names.
    std::vector<uint8_t> wire = Hex("9881 0500 01 02 03 78563412 0200 4100 4200 02 0100 5800 0000");
    TArray<uint8_t, ArrayWiping> record;
    MsgParseResult result;
    IMsgParse(P, false, wire.data(), (unsigned)wire.size(), &record, &result);
    ASSERT_EQ(result.status, MSG_PARSE_OK);
    EXPECT_EQ(result.consumed, wire.size());
    // code, five words, the 64-character text, the count, two names.
    std::vector<uint8_t> expect = Rec().U32(0x198).U32(5).U32(1).U32(2).U32(3).U32(0x12345678).Str(L"AB", 64).U32(2).Str(L"X", 20).Str(L"", 20).b;
    EXPECT_EQ(result.recordBytes, expect.size());
    EXPECT_EQ(std::vector<uint8_t>(record.Ptr(), record.Ptr() + expect.size()), expect);
    // The slots of the six elements not sent stay zero.
    EXPECT_EQ(record.Count(), expect.size() + 6 * 40);
    for (unsigned i = (unsigned)expect.size(); i < record.Count(); ++i)
        ASSERT_EQ(record[i], 0) << i;
}

// The messages of one stream, as the server packs them.
std::vector<std::vector<uint8_t>> SampleRecords () {
    return {
        Rec().U32(0x13b).U32(0xdeadbeef).U32(0x7f).Str(L"abc", 8).Str(L"", 8).Str(L"1234567", 8).Str(L"z", 8).b,
        Rec().U32(0x164).U32(1).U32(2).U32(3).Str(L"sixty-four", 64).U32(3).U32(10).U32(20).U32(30).b,
        Rec().U32(0x1dd).U32(2).Bytes({ 9, 0, 8, 0 }, 32).U32(1).U32(4).U32(5).U32(6).b,
        Rec().U32(0x19b).U32(77).U32(1).U32(2).U32(3).U32(4).U32(5).Bytes({ 1, 2, 3, 4, 5, 6, 7, 8 }, 8).b,
        Rec().U32(0x20).U32(1).U32(2).U32(3).U32(4).U32(5).U32(0xabcd).Bytes({ 1, 2, 3 }, 3).Bytes({ 4, 5, 6 }, 3).U32(0x123456).Str(L"hi", 6).b,
    };
}

TEST_F(Msg, SplitsAtEveryByteBoundaryGiveTheSameRecords) {
    // Unsplit, then in pieces of every size up to a whole message.
    std::vector<Received> whole;
    for (unsigned piece = 0; piece <= 140; piece += piece < 20 ? 1 : 40) {
        SCOPED_TRACE(piece);
        Pair();
        s_received.clear();
        for (const auto & r : SampleRecords())
            MsgConnSend(m_server, (unsigned)r.size(), r.data());
        MsgConnFlush(m_server);
        MsgMemDeliver(m_client, piece);
        ASSERT_EQ(s_received.size(), SampleRecords().size());
        if (!piece)
            whole = s_received;
        for (size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(s_received[i].code, whole[i].code);
            EXPECT_EQ(s_received[i].record, whole[i].record);
        }
        EXPECT_TRUE(s_ended.empty());
        MsgConnClose(m_client);
        MsgConnClose(m_server);
        m_client = m_server = nullptr;
    }
    // What arrives is what was sent, slot for slot (records of arrays as
    // long as their elements).
    auto sent = SampleRecords();
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(whole[i].record, sent[i]) << i;
}

TEST_F(Msg, EveryPrefixOfAMessageAsksForMore) {
    std::vector<uint8_t> wire = Hex("9881 0500 01 02 03 78563412 0200 4100 4200 02 0100 5800 0000");
    TArray<uint8_t, ArrayWiping> record;
    MsgParseResult result;
    for (unsigned n = 0; n < wire.size(); ++n) {
        // An exact-size copy: nothing past it may be read.
        std::vector<uint8_t> prefix(wire.begin(), wire.begin() + n);
        IMsgParse(P, false, prefix.data(), n, &record, &result);
        EXPECT_EQ(result.status, MSG_PARSE_MORE) << n;
        // What it asks for is more than it has and no more than the message.
        EXPECT_GT(result.needBytes, n);
        EXPECT_LE(result.needBytes, wire.size());
    }
}

// Plain streams that end the connection, and their neighbours at the
// limit that do not.
struct CorruptCase {
    const char * name;
    const char * wire;
    bool error;
};
const CorruptCase s_corruptCases[] = {
    { "unknown code", "3381", true },
    { "no top bit", "3b01", true },
    { "code of a sent message", "7180", true },
    { "string at its count", "3b81 00000000 00 0800 41004100410041004100410041004100", true },
    { "string over its count", "3b81 00000000 00 0900", true },
    { "string below its count", "3b81 00000000 00 0700 4100410041004100410041004100 0000 0000 0000", false },
    { "count over its maximum", "dd81 1100", true },
    { "count at its maximum", "dd81 1000 0000000000000000000000000000000000000000000000000000000000000000 00", false },
    { "array over its count", "6481 000000000000000000000000 0000 41", true },
    { "array at its count", "6481 000000000000000000000000 0000 40", false },
    { "array over 128", "2180 81", true },
    { "array at 128", "2180 80", false },
};

TEST_F(Msg, CorruptInputEndsTheConnection) {
    for (const CorruptCase & c : s_corruptCases) {
        SCOPED_TRACE(c.name);
        Pair();
        s_received.clear();
        s_ended.clear();
        std::vector<uint8_t> wire = Hex(c.wire);
        if (!c.error && std::string(c.name) == "array at its count")
            wire.insert(wire.end(), 64 * 4, 0);
        if (!c.error && std::string(c.name) == "array at 128")
            wire.insert(wire.end(), 128, 0);
        ServerRaw(wire);
        MsgMemDeliver(m_client);
        if (c.error) {
            EXPECT_EQ(s_ended, std::vector<unsigned>{ MSG_END_PROTOCOL });
            EXPECT_TRUE(s_received.empty());
            EXPECT_TRUE(MsgConnIsEnded(m_client));
        } else {
            EXPECT_TRUE(s_ended.empty());
            EXPECT_EQ(s_received.size(), 1u);
        }
        MsgConnClose(m_client);
        MsgConnClose(m_server);
        m_client = m_server = nullptr;
    }
}

TEST_F(Msg, ARefusingHandlerAndAStreamEndingInsideAMessageEndTheConnection) {
    Pair();
    s_handlerResult = 0;
    auto r = SampleRecords()[0];
    MsgConnSend(m_server, (unsigned)r.size(), r.data());
    MsgConnSend(m_server, (unsigned)r.size(), r.data());
    MsgConnFlush(m_server);
    MsgMemDeliver(m_client);
    // The second message is never handled.
    EXPECT_EQ(s_received.size(), 1u);
    EXPECT_EQ(s_ended, std::vector<unsigned>{ MSG_END_PROTOCOL });
    MsgConnClose(m_client);
    MsgConnClose(m_server);

    Pair();
    s_ended.clear();
    s_handlerResult = 1;
    ServerRaw(Hex("3b81 0000"));
    MsgMemBreak(m_server);
    MsgMemDeliver(m_client);
    EXPECT_EQ(s_ended, std::vector<unsigned>{ MSG_END_PROTOCOL });

    // A stream that ends between messages is a lost connection.
    MsgConnClose(m_client);
    MsgConnClose(m_server);
    Pair();
    s_ended.clear();
    MsgMemBreak(m_server);
    MsgMemDeliver(m_client);
    EXPECT_EQ(s_ended, std::vector<unsigned>{ MSG_END_LOST });
}

TEST_F(Msg, AFullWindowLeavesAtOnceAndTheRestAfterTheInterval) {
    Pair();
    // 0xc6 with 200 characters packs to 2 + 4 + 2 + 400 = 408 bytes:
    // three fit a window, the fourth crosses into the next.
    std::wstring text(200, L'x');
    std::vector<uint8_t> r = Rec().U32(0xc6).U32(0).Str(text.c_str(), 256).b;
    for (int i = 0; i < 3; ++i)
        MsgConnSend(m_client, (unsigned)r.size(), r.data());
    EXPECT_TRUE(s_writes.empty());
    MsgConnSend(m_client, (unsigned)r.size(), r.data());
    ASSERT_EQ(s_writes.size(), 1u);
    EXPECT_EQ(s_writes[0].bytes.size(), MSG_WINDOW_BYTES);

    // The rest waits for the interval since the last flush.
    MsgQueueFlush(); // at 1000: the first flush runs
    ASSERT_EQ(s_writes.size(), 2u);
    EXPECT_EQ(s_writes[1].bytes.size(), 4 * 408 - MSG_WINDOW_BYTES);
    MsgConnSend(m_client, (unsigned)r.size(), r.data());
    s_now = 1015;
    MsgQueueFlush();
    EXPECT_EQ(s_writes.size(), 2u);
    s_now = 1016;
    MsgQueueFlush();
    EXPECT_EQ(s_writes.size(), 3u);
    // A longer interval, once set.
    MsgQueueSetFlushMs(100);
    MsgConnSend(m_client, (unsigned)r.size(), r.data());
    s_now = 1100;
    MsgQueueFlush();
    EXPECT_EQ(s_writes.size(), 3u);
    s_now = 1116;
    MsgQueueFlush();
    EXPECT_EQ(s_writes.size(), 4u);

    // Everything arrives, in order.
    MsgMemDeliver(m_server);
    ASSERT_EQ(s_received.size(), 6u);
    for (const Received & got : s_received)
        EXPECT_EQ(got.record, r);
}

TEST_F(Msg, AMessageLongerThanAWindowCrossesWindows) {
    Pair();
    // 0x8d then a 0xc6 that starts in the first window and ends in the
    // third: many messages back to back keep their order.
    std::wstring text(255, L'y');
    std::vector<std::vector<uint8_t>> sent;
    for (uint32_t i = 0; i < 8; ++i)
        sent.push_back(Rec().U32(0xc6).U32(i).Str(text.c_str(), 256).b);
    for (auto & r : sent)
        MsgConnSend(m_client, (unsigned)r.size(), r.data());
    // 8 x 518 bytes: two full windows left at once.
    EXPECT_EQ(s_writes.size(), 2u);
    MsgConnFlush(m_client);
    EXPECT_EQ(s_writes.size(), 3u);
    MsgMemDeliver(m_server, 700);
    ASSERT_EQ(s_received.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(s_received[i].record, sent[i]) << i;
}

TEST_F(Msg, SendingWithoutAConnectionSendsNothing) {
    auto r = Rec().U32(0xc6).U32(0).Str(L"", 256).b;
    MsgConnSend(nullptr, (unsigned)r.size(), r.data());
    Pair();
    MsgConnDisconnect(m_client);
    EXPECT_EQ(s_ended, std::vector<unsigned>{ MSG_END_LOCAL });
    MsgConnSend(m_client, (unsigned)r.size(), r.data());
    MsgConnFlush(m_client);
    EXPECT_TRUE(s_writes.empty());
    // The peer sees the connection lost.
    MsgMemDeliver(m_server);
    EXPECT_EQ(s_ended, (std::vector<unsigned>{ MSG_END_LOCAL, MSG_END_LOST }));
}

// A channel unregistered while its connections live (a module shutting
// down on one thread while the loopback server answers on another): what
// either side sends of it is dropped, said in the log, and the
// connections go on.
TEST_F(Msg, AMessageOfAnUnregisteredChannelIsDroppedAndTheConnectionGoesOn) {
    Pair();
    auto fromServer = SampleRecords()[0];
    auto fromClient = Rec().U32(0xc6).U32(0).Str(L"", 256).b;
    MsgChannelUnregister(P, &s_owner);
    MsgConnSend(m_server, (unsigned)fromServer.size(), fromServer.data());
    MsgConnSend(m_client, (unsigned)fromClient.size(), fromClient.data());
    MsgConnFlush(m_server);
    MsgConnFlush(m_client);
    EXPECT_TRUE(s_writes.empty());
    EXPECT_TRUE(s_ended.empty());

    MsgChannelRegister(P, &s_owner, s_send, std::size(s_send), s_recv, std::size(s_recv));
    MsgConnSend(m_server, (unsigned)fromServer.size(), fromServer.data());
    MsgConnFlush(m_server);
    MsgMemDeliver(m_client);
    ASSERT_EQ(s_received.size(), 1u);
    EXPECT_EQ(s_received[0].code, 0x13bu);
}

// A client given a handler of its own takes every record through it: the
// registered handler sees none; the records of other clients still go
// there.
TEST_F(Msg, AClientWithAHandlerOfItsOwnTakesItsRecordsThere) {
    Pair();
    static std::vector<unsigned> s_own;
    s_own.clear();
    MsgConnSetMirrorHandler(
        m_client, [] (void *, MsgConn *, const void * record, unsigned) -> unsigned {
            uint32_t code;
            std::memcpy(&code, record, 4);
            s_own.push_back(code);
            return 1;
        },
        nullptr);
    const auto fromServer = SampleRecords()[0];
    MsgConnSend(m_server, (unsigned)fromServer.size(), fromServer.data());
    MsgConnFlush(m_server);
    MsgMemDeliver(m_client);
    EXPECT_EQ(s_own, (std::vector<unsigned>{ 0x13b }));
    EXPECT_TRUE(s_received.empty());
    EXPECT_TRUE(s_ended.empty());
    MsgConnSetMirrorHandler(m_client, nullptr, nullptr);
    MsgConnSend(m_server, (unsigned)fromServer.size(), fromServer.data());
    MsgConnFlush(m_server);
    MsgMemDeliver(m_client);
    ASSERT_EQ(s_received.size(), 1u);
    EXPECT_EQ(s_own.size(), 1u);
}

// Formats that cannot be registered, and records that cannot be sent:
// the program's own mistakes.
const uint32_t s_big[] = { 0x300, 0x10017, 0x10017, 0x10017, 0x10017, 0x10017, 0x10017, 0x10017, 0x10017, 0x10017, 0x10017, 0x10017, 0x10017, 0x10017, 0x10017, 0x10017, 0x10017 };
const uint32_t s_loneBlock[] = { 0x301, 0x404, 0x6 };
const uint32_t s_nested[] = { 0x302, 0x20c, 0x104, 0x20c, 0x104 };
const uint32_t s_badType[] = { 0x303, 0x10d };
const uint32_t s_wideInt[] = { 0x304, 0x504 };

TEST_F(Msg, FormatsThatCannotBePackedAreRefusedAtRegistration) {
    struct Case {
        const char * name;
        MsgSendFormat format;
    } cases[] = {
        { "code registered twice", { s_item71, 4 } },
        { "over 8192 bytes", { s_big, 17 } },
        { "variable block without its count", { s_loneBlock, 3 } },
        { "array inside an array", { s_nested, 5 } },
        { "unknown type", { s_badType, 2 } },
        { "integer of five bytes", { s_wideInt, 2 } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(AssertionOf([&] { MsgChannelRegister(P, &s_owner, &c.format, 1, nullptr, 0); }), "");
        EXPECT_EQ(MsgRecvRecordBytes(P, c.format.fields[0], true), c.format.fields[0] == 0x71 ? 28u : 0u);
    }
    // 16 strings of 256 characters pack to 2 + 16 x 512 = 8194 bytes; 15 fit.
    const MsgSendFormat fits = { s_big, 16 };
    EXPECT_EQ(AssertionOf([&] { MsgChannelRegister(P, &s_owner, &fits, 1, nullptr, 0); }), "");
    EXPECT_EQ(MsgRecvRecordBytes(P, 0x300, true), 4u + 15 * 512);
}

TEST_F(Msg, RecordsThatDoNotFitTheirFormatAreNotSent) {
    Pair();
    std::vector<uint8_t> shortRecord = Rec().U32(0x71).U32(7).U32(0).b; // no room for the block
    std::vector<uint8_t> overCount = Rec().U32(0x71).U32(7).U32(5).Bytes({}, 16).b;
    std::vector<uint8_t> unterminated = Rec().U32(0xc6).U32(0).b;
    unterminated.resize(520, 0x41);
    for (const auto * r : { &shortRecord, &overCount, &unterminated })
        EXPECT_NE(AssertionOf([&] { MsgConnSend(m_client, (unsigned)r->size(), r->data()); }), "");
    // A code the table does not hold may be one whose channel another
    // thread has just unregistered: it is dropped, not asserted.
    std::vector<uint8_t> unknown = Rec().U32(0x13b).b; // received, never sent
    EXPECT_EQ(AssertionOf([&] { MsgConnSend(m_client, (unsigned)unknown.size(), unknown.data()); }), "");
    MsgConnFlush(m_client);
    EXPECT_TRUE(s_writes.empty());
}

// Miller-Rabin with the big integers.
bool IsProbablePrime (const Bignum & n) {
    Bignum one, two, nMinus1, d, x, a;
    BignumInitValue(&one, 1);
    BignumInitValue(&two, 2);
    // n - 1: the prime's lowest limb is odd, so only it changes.
    unsigned bytes;
    std::vector<uint8_t> b((const uint8_t *)BignumGetData(&n, &bytes), (const uint8_t *)BignumGetData(&n, &bytes) + bytes);
    b[0] ^= 1;
    BignumFromBytes(&nMinus1, (unsigned)b.size(), b.data());
    unsigned s = 0;
    BignumCopy(&d, nMinus1);
    while (!(d[0] & 1)) {
        BignumShiftRight(&d, d, 1);
        ++s;
    }
    for (uint32_t base : { 2u, 3u, 5u, 7u, 11u, 13u, 17u, 19u, 23u, 29u, 31u, 37u, 41u, 43u, 47u, 53u }) {
        BignumSetValue(&a, base);
        BignumModPow(&x, a, d, n);
        if (!BignumCompare(x, one) || !BignumCompare(x, nMinus1))
            continue;
        bool witness = true;
        for (unsigned r = 1; r < s && witness; ++r) {
            BignumModPow(&x, x, two, n);
            if (!BignumCompare(x, nMinus1))
                witness = false;
        }
        if (witness)
            return false;
    }
    return true;
}

TEST(MsgKey, ThePrimeIsASafePrimeOf512Bits) {
    Bignum p, q;
    BignumFromBytes(&p, MSG_DH_BYTES, MSG_DH_PRIME);
    ASSERT_EQ(p.Count(), 16u);
    EXPECT_TRUE(p[15] & 0x80000000);
    EXPECT_EQ(p[0] & 7, 7u);
    EXPECT_EQ(p[15], 0xc90fdaa2u);
    EXPECT_TRUE(IsProbablePrime(p));
    BignumShiftRight(&q, p, 1);
    EXPECT_TRUE(IsProbablePrime(q));
    // The test itself tells a composite: p + 2 is divisible by 3 (p = 2 mod 3).
    Bignum composite;
    std::vector<uint8_t> c(MSG_DH_PRIME, MSG_DH_PRIME + MSG_DH_BYTES);
    c[0] += 2;
    BignumFromBytes(&composite, MSG_DH_BYTES, c.data());
    EXPECT_FALSE(IsProbablePrime(composite));
}

// The session of the fixed exponents, computed independently.
const char s_publicClient[] = "3353450e4fd350d27d5d97d7a675f911b27b3179e0100e06594d2956bfc99644d73e8334dce4834f7b6cbde2f9cf805445ea252d5c832cb334a4b59d3d4e5842";
const char s_publicServer[] = "bf4e867b6c0166b8104678fe65ef86545783d924b8d785ec619684a972c3b23070b24029315457449b9e7607d19161055518c89adedb5add9df4844a3b1cb5b9";
const char s_secret[] = "1deaaf82ffb7cfd2a932a3f858fbc7965eca02331bd44a719acdca049a41634eb0ddf25ca699bd0ceb35ef0776f6cb848936d9918189eec96c65eb3b537eb910";
const char s_keyClient[] = "73c30d24ee166179b34d243b5b055a5b67c0ad63";
const char s_keyServer[] = "20ef64dc244073b4a7ee3ea284bf0194d123faff";
const char s_streamClient[] = "00fdd7c3344a000b"; // the first bytes of each direction's RC4 stream
const char s_streamServer[] = "29c5c4f1033f6fa5";

TEST(MsgKey, FixedExponentsGiveTheKnownSecretAndKeys) {
    uint8_t xa[MSG_DH_BYTES], xb[MSG_DH_BYTES], pa[MSG_DH_BYTES], pb[MSG_DH_BYTES], s1[MSG_DH_BYTES], s2[MSG_DH_BYTES];
    for (unsigned i = 0; i < MSG_DH_BYTES; ++i) {
        xa[i] = (uint8_t)(1 + i);
        xb[i] = (uint8_t)(0x80 + i);
    }
    MsgKeyPublic(xa, pa);
    MsgKeyPublic(xb, pb);
    EXPECT_EQ(std::vector<uint8_t>(pa, pa + 64), Hex(s_publicClient));
    EXPECT_EQ(std::vector<uint8_t>(pb, pb + 64), Hex(s_publicServer));
    ASSERT_TRUE(MsgKeySecret(xa, pb, s1));
    ASSERT_TRUE(MsgKeySecret(xb, pa, s2));
    EXPECT_EQ(std::vector<uint8_t>(s1, s1 + 64), Hex(s_secret));
    EXPECT_EQ(std::vector<uint8_t>(s2, s2 + 64), Hex(s_secret));
    uint8_t kc[MSG_KEY_BYTES], ks[MSG_KEY_BYTES];
    MsgKeyDerive(MSG_KEY_CLIENT_TO_SERVER, s1, kc);
    MsgKeyDerive(MSG_KEY_SERVER_TO_CLIENT, s1, ks);
    EXPECT_EQ(std::vector<uint8_t>(kc, kc + 20), Hex(s_keyClient));
    EXPECT_EQ(std::vector<uint8_t>(ks, ks + 20), Hex(s_keyServer));
}

TEST(MsgKey, PublicValuesOutsideTheGroupAreRefused) {
    std::vector<uint8_t> p(MSG_DH_PRIME, MSG_DH_PRIME + 64);
    auto minus = [&] (unsigned k) {
        std::vector<uint8_t> v = p;
        v[0] = (uint8_t)(v[0] - k);
        return v;
    };
    std::vector<uint8_t> one(64, 0), zero(64, 0), two(64, 0), ones(64, 0xff);
    one[0] = 1;
    two[0] = 2;
    struct Case {
        const char * name;
        std::vector<uint8_t> value;
        bool valid;
    } cases[] = {
        { "0", zero, false },
        { "1", one, false },
        { "2", two, true },
        { "p-2", minus(2), true },
        { "p-1", minus(1), false },
        { "p", p, false },
        { "2^512-1", ones, false },
    };
    uint8_t x[64] = { 5 };
    uint8_t secret[64];
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MsgKeyIsValidPublic(c.value.data()), c.valid);
        EXPECT_EQ(MsgKeySecret(x, c.value.data(), secret), c.valid);
    }
}

TEST_F(Msg, TheSessionUsesTheKnownKeysAndRefusesABadPublicValue) {
    // With the fixed exponents each direction's bytes are the plain bytes
    // XORed with the known key stream.
    Pair();
    std::vector<uint8_t> r = Rec().U32(0x71).U32(0x11223344).U32(0).Bytes({}, 16).b;
    MsgConnSend(m_client, (unsigned)r.size(), r.data());
    MsgConnFlush(m_client);
    ASSERT_EQ(s_writes.size(), 1u);
    std::vector<uint8_t> plain = Hex("7180 44332211 0000");
    std::vector<uint8_t> stream = Hex(s_streamClient);
    ASSERT_EQ(s_writes[0].bytes.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(s_writes[0].bytes[i] ^ plain[i], stream[i]) << i;
    ServerRaw(Hex("3b81"));
    stream = Hex(s_streamServer);
    EXPECT_EQ(s_writes[1].bytes[0] ^ 0x3b, stream[0]);
    EXPECT_EQ(s_writes[1].bytes[1] ^ 0x81, stream[1]);
    MsgConnClose(m_client);
    MsgConnClose(m_server);

    // A client that sends p - 1 as its public value is refused.
    m_client = MsgConnCreate(P, MSG_ROLE_SERVER, MSG_CONN_MIRRORED | MSG_CONN_FLUSH_EXPLICIT, s_notify, nullptr);
    m_server = MsgConnCreate(P, MSG_ROLE_SERVER, MSG_CONN_MIRRORED | MSG_CONN_FLUSH_EXPLICIT, s_notify, nullptr);
    s_established = 0;
    s_ended.clear();
    MsgMemPair(m_client, m_server);
    std::vector<uint8_t> bad(MSG_DH_PRIME, MSG_DH_PRIME + 64);
    bad[0] ^= 1;
    MsgConnReceive(m_server, bad.data(), 64);
    EXPECT_EQ(s_established, 0u);
    EXPECT_EQ(s_ended, std::vector<unsigned>{ MSG_END_PROTOCOL });
}

TEST_F(Msg, NoKeyByteReachesTheLog) {
    LogQueue * log = LogQueueCreate(0);
    Pair();
    auto r = SampleRecords()[0];
    MsgConnSend(m_server, (unsigned)r.size(), r.data());
    MsgConnFlush(m_server);
    MsgMemDeliver(m_client);
    ServerRaw(Hex("3381"));
    MsgMemDeliver(m_client);
    std::vector<std::wstring> lines;
    int severity;
    while (const wchar_t * line = LogQueueNext(log, &severity))
        lines.push_back(line);
    LogQueueDestroy(log);
    ASSERT_FALSE(lines.empty()); // the protocol error was logged
    // Neither the keys, the secret nor the exponent, in either case of hex,
    // four bytes at a time.
    for (const char * secret : { s_keyClient, s_keyServer, s_secret, "01020304", "80818283" }) {
        for (size_t at = 0; at + 8 <= strlen(secret); at += 8) {
            std::string lower(secret + at, 8);
            std::string upper = lower;
            for (char & ch : upper)
                ch = (char)toupper(ch);
            for (const std::wstring & line : lines) {
                std::string narrow(line.begin(), line.end());
                EXPECT_EQ(narrow.find(lower), std::string::npos) << narrow;
                EXPECT_EQ(narrow.find(upper), std::string::npos) << narrow;
            }
        }
    }
}

} // namespace

// The byte rates over the last complete windows of a second: nothing until
// a window ends, then the mean of up to four windows, quiet windows
// counting as empty; each direction on its own.
TEST(MsgPerf, RatesOverTheLastWindows) {
    IMsgPerfReset();
    EXPECT_EQ(IMsgPerfGetRate(MSG_PERF_RECEIVED, 500), 0u);
    IMsgPerfReset();
    IMsgPerfCount(MSG_PERF_RECEIVED, 1000, 1000);
    IMsgPerfCount(MSG_PERF_SENT, 40, 1200);
    EXPECT_EQ(IMsgPerfGetRate(MSG_PERF_RECEIVED, 1500), 0u);
    EXPECT_EQ(IMsgPerfGetRate(MSG_PERF_RECEIVED, 2000), 1000u);
    EXPECT_EQ(IMsgPerfGetRate(MSG_PERF_SENT, 2000), 40u);
    IMsgPerfCount(MSG_PERF_RECEIVED, 3000, 2999);
    EXPECT_EQ(IMsgPerfGetRate(MSG_PERF_RECEIVED, 3000), 2000u);
    // Two quiet seconds later: four windows, two of them empty.
    EXPECT_EQ(IMsgPerfGetRate(MSG_PERF_RECEIVED, 5000), 1000u);
    // Long after: every window empty.
    EXPECT_EQ(IMsgPerfGetRate(MSG_PERF_RECEIVED, 60000), 0u);
    EXPECT_EQ(IMsgPerfGetRate(2, 60000), 0u);
    IMsgPerfReset();
}
