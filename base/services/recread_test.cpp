#include "base/services/recread.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const uint8_t FIELDS[] = { 0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01 };

} // namespace

TEST(RecordReader, ReadsLittleEndianFieldsInOrder) {
    RecordReader r = { FIELDS, FIELDS + sizeof(FIELDS) };
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    float f = 0;
    uint64_t u64 = 0;
    ASSERT_TRUE(r.U8(&u8) && r.U16(&u16) && r.U32(&u32) && r.F32(&f) && r.U64(&u64));
    EXPECT_EQ(u8, 1u);
    EXPECT_EQ(u16, 0x1234u);
    EXPECT_EQ(u32, 0x12345678u);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(u64, 0x0123456789ABCDEFull);
    EXPECT_TRUE(r.Done());
}

// Each read short of what it needs fails and moves nothing.
TEST(RecordReader, AReadPastTheEndFailsAndLeavesTheCursor) {
    struct Case {
        const char * name;
        size_t left;
        bool (*read)(RecordReader *);
    };
    const Case cases[] = {
        { "U8", 0, [] (RecordReader * r) { uint8_t v; return r->U8(&v); } },
        { "U16", 1, [] (RecordReader * r) { uint16_t v; return r->U16(&v); } },
        { "U32", 3, [] (RecordReader * r) { uint32_t v; return r->U32(&v); } },
        { "U64", 7, [] (RecordReader * r) { uint64_t v; return r->U64(&v); } },
        { "F32", 3, [] (RecordReader * r) { float v; return r->F32(&v); } },
        { "record", 5, [] (RecordReader * r) { struct { uint16_t a; uint32_t b; } v; return r->Get(&v); } },
        { "bytes", 4, [] (RecordReader * r) { uint8_t v[5]; return r->Bytes(v, 5); } },
        { "skip", 4, [] (RecordReader * r) { return r->Skip(5); } },
        { "take", 4, [] (RecordReader * r) { RecordReader body; return r->Take(5, &body); } },
        { "array", 7, [] (RecordReader * r) { TArray<uint32_t> a; return r->Array(&a, 2); } },
        // A count whose byte size passes 32 bits.
        { "huge array", 7, [] (RecordReader * r) { TArray<uint32_t> a; return r->Array(&a, 0x40000001ull); } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        RecordReader r = { FIELDS, FIELDS + c.left };
        EXPECT_FALSE(c.read(&r));
        EXPECT_EQ(r.at, FIELDS);
        EXPECT_EQ(r.Left(), c.left);
    }
}

TEST(RecordReader, TakesASpanAndArraysOfRecords) {
    RecordReader r = { FIELDS, FIELDS + sizeof(FIELDS) };
    RecordReader body;
    ASSERT_TRUE(r.Skip(1));
    ASSERT_TRUE(r.Take(6, &body));
    EXPECT_EQ(r.Left(), sizeof(FIELDS) - 7);
    TArray<uint16_t> words;
    ASSERT_TRUE(body.Array(&words, 3));
    EXPECT_EQ(std::vector<uint16_t>(words.begin(), words.end()), (std::vector<uint16_t>{ 0x1234, 0x5678, 0x1234 }));
    EXPECT_TRUE(body.Done());
    EXPECT_TRUE(body.Array(&words, 0));
    EXPECT_EQ(words.Count(), 0u);
}

// A field at an offset reads from the cursor without moving it; one that
// would pass the end, or an offset whose sum wraps, reads as zero.
TEST(RecordReader, ReadsAFieldAtAnOffset) {
    RecordReader r = { FIELDS, FIELDS + sizeof(FIELDS) };
    ASSERT_TRUE(r.Skip(1));
    EXPECT_EQ(r.At<uint16_t>(0), 0x1234u);
    EXPECT_EQ(r.At<uint32_t>(2), 0x12345678u);
    EXPECT_EQ(r.At<float>(6), 1.0f);
    EXPECT_EQ(r.At<uint16_t>(sizeof(FIELDS) - 3), 0x0123u);
    EXPECT_EQ(r.At<uint16_t>(sizeof(FIELDS) - 2), 0u);
    EXPECT_EQ(r.At<uint32_t>(sizeof(FIELDS)), 0u);
    EXPECT_EQ(r.At<uint32_t>(~0ull - 1), 0u);
    EXPECT_EQ(r.at, FIELDS + 1);
}
