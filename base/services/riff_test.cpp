#include "base/services/riff.h"

#include "base/rtl/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

static void Put32 (Bytes * out, uint32_t v) {
    for (unsigned i = 0; i < 4; ++i)
        out->push_back((uint8_t)(v >> (8 * i)));
}

static Bytes Header (uint8_t type) {
    return Bytes{ 'f', 'f', 'v', 'h', type };
}

static void Chunk (Bytes * out, uint32_t id, const std::string & data) {
    Put32(out, id);
    Put32(out, (uint32_t)data.size());
    out->insert(out->end(), data.begin(), data.end());
}

static Bytes Save (HRiff riff) {
    TArray<uint8_t> buffer;
    RiffSave(riff, &buffer);
    return Bytes(buffer.begin(), buffer.end());
}

static std::string Read (HRiff riff, uint32_t id) {
    unsigned bytes = 99;
    const char * data = (const char *)RiffLockChunk(riff, id, &bytes);
    if (!data) {
        EXPECT_EQ(bytes, 0u);
        return "<none>";
    }
    std::string text(data, bytes);
    RiffUnlockChunk(riff, id);
    return text;
}

// The log lines a call produces.
static std::vector<std::wstring> LogLines (void (*proc)(const Bytes &), const Bytes & input) {
    LogQueue * reader = LogQueueCreate(0);
    proc(input);
    std::vector<std::wstring> lines;
    int severity;
    while (const wchar_t * line = LogQueueNext(reader, &severity))
        lines.push_back(line);
    LogQueueDestroy(reader);
    return lines;
}

TEST(Riff, HeaderOnly) {
    Bytes file = Header(3);
    HRiff riff = RiffOpen(RIFF_CREATE_NOCOPY, (unsigned)file.size(), file.data());
    ASSERT_TRUE(riff);
    EXPECT_EQ(Save(riff), file);
    EXPECT_EQ(Read(riff, 1), "<none>");
    HandleClose(riff);
}

TEST(Riff, RoundTripsByteForByte) {
    Bytes file = Header(8);
    Chunk(&file, 0x7770, "first chunk");
    Chunk(&file, 2, "b");
    Chunk(&file, 0xFFFFFFFF, std::string(300, 'z'));
    for (unsigned flags : { 0u, RIFF_CREATE_NOCOPY, RIFF_CREATE_NOCOPY | RIFF_CREATE_WRITE }) {
        Bytes copy = file;
        HRiff riff = RiffOpen(flags, (unsigned)copy.size(), copy.data());
        ASSERT_TRUE(riff);
        EXPECT_EQ(Save(riff), file) << flags;
        EXPECT_EQ(Read(riff, 2), "b");
        // Opened in place, chunks point into the caller's buffer; copied,
        // they do not.
        copy[5 + 8] = 'F';
        EXPECT_EQ(Read(riff, 0x7770)[0], (flags & RIFF_CREATE_NOCOPY) ? 'F' : 'f') << flags;
        HandleClose(riff);
    }
}

static void OpenAndClose (const Bytes & file) {
    HRiff riff = RiffOpen(0, (unsigned)file.size(), file.data());
    if (riff)
        HandleClose(riff);
}

TEST(Riff, ZeroSizeChunksAreDropped) {
    Bytes file = Header(1);
    Chunk(&file, 5, "");
    Chunk(&file, 6, "six");
    Chunk(&file, 5, "five");
    std::vector<std::wstring> lines = LogLines(OpenAndClose, file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"Riff: Discarding zero byte chunk 5");

    HRiff riff = RiffOpen(0, (unsigned)file.size(), file.data());
    EXPECT_EQ(Read(riff, 5), "five");
    Bytes expect = Header(1);
    Chunk(&expect, 6, "six");
    Chunk(&expect, 5, "five");
    EXPECT_EQ(Save(riff), expect);
    HandleClose(riff);
}

TEST(Riff, RepeatedIdKeepsTheLastAtTheFirstPlace) {
    Bytes file = Header(2);
    Chunk(&file, 1, "one");
    Chunk(&file, 2, "two");
    Chunk(&file, 1, "uno!");
    HRiff riff = RiffOpen(0, (unsigned)file.size(), file.data());
    EXPECT_EQ(Read(riff, 1), "uno!");
    Bytes expect = Header(2);
    Chunk(&expect, 1, "uno!");
    Chunk(&expect, 2, "two");
    EXPECT_EQ(Save(riff), expect);
    HandleClose(riff);
}

// Damaged files: a bad header gives no container; a damaged chunk list
// keeps every chunk before the damage.
TEST(Riff, CorruptInput) {
    Bytes good = Header(4);
    Chunk(&good, 1, "kept");

    struct CorruptCase {
        const char * name;
        Bytes file;
        bool opens;
        const char * chunk2; // what chunk 2 reads as
    };
    Bytes tooLong = good, hugeSize = good, partialHeader = good, exact = good, trailing = good;
    Put32(&tooLong, 2);
    Put32(&tooLong, 5);
    tooLong.insert(tooLong.end(), { 'a', 'b', 'c', 'd' });
    Put32(&hugeSize, 2);
    Put32(&hugeSize, 0xFFFFFFFF);
    hugeSize.insert(hugeSize.end(), { 'a', 'b' });
    Put32(&hugeSize, 0xFFFFFFF8);
    partialHeader.insert(partialHeader.end(), { 2, 0, 0, 0, 1, 0, 0 });
    Chunk(&exact, 2, "x");
    trailing.insert(trailing.end(), { 9, 9, 9 });
    Bytes badSignature = good, type0 = good, type9 = good, type255 = good;
    badSignature[3] = 'H';
    type0[4] = 0;
    type9[4] = 9;
    type255[4] = 255;

    const CorruptCase s_cases[] = {
        { "empty", {}, false, nullptr },
        { "four bytes", Bytes{ 'f', 'f', 'v', 'h' }, false, nullptr },
        { "bad signature", badSignature, false, nullptr },
        { "type 0", type0, false, nullptr },
        { "type 9", type9, false, nullptr },
        { "type 255", type255, false, nullptr },
        { "chunk past the end", tooLong, true, "<none>" },
        { "size near 2^32", hugeSize, true, "<none>" },
        { "partial chunk header", partialHeader, true, "<none>" },
        { "chunk to the last byte", exact, true, "x" },
        { "trailing bytes", trailing, true, "<none>" },
    };
    for (const CorruptCase & c : s_cases) {
        SCOPED_TRACE(c.name);
        const uint8_t * data = c.file.empty() ? (const uint8_t *)"" : c.file.data();
        HRiff riff = RiffOpen(RIFF_CREATE_NOCOPY, (unsigned)c.file.size(), data);
        ASSERT_EQ(riff != nullptr, c.opens);
        if (!riff) {
            EXPECT_EQ(LogLines(OpenAndClose, c.file).size(), 1u);
            continue;
        }
        EXPECT_EQ(Read(riff, 1), "kept");
        EXPECT_EQ(Read(riff, 2), c.chunk2);
        Bytes saved = Save(riff);
        Bytes expect = good;
        if (std::string(c.chunk2) != "<none>")
            Chunk(&expect, 2, c.chunk2);
        EXPECT_EQ(saved, expect);
        HandleClose(riff);
    }
}

TEST(Riff, GetType) {
    Bytes file = Header(7);
    EXPECT_EQ(RiffGetType((unsigned)file.size(), file.data()), 7u);
    EXPECT_EQ(RiffGetType(4, file.data()), 0u);
    file[4] = 9;
    EXPECT_EQ(RiffGetType(5, file.data()), 0u);
    file[4] = 8;
    file[0] = 'F';
    EXPECT_EQ(RiffGetType(5, file.data()), 0u);
    // An empty input is no container, with or without a pointer.
    EXPECT_EQ(RiffGetType(0, nullptr), 0u);
    EXPECT_EQ(RiffGetType(0, file.data()), 0u);
}

TEST(Riff, WriteChunks) {
    HRiff riff = RiffCreate(5);
    ASSERT_TRUE(riff);
    EXPECT_EQ(Save(riff), Header(5));

    TArray<uint8_t> * buffer = RiffLockChunkWrite(riff, 10);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(Read(riff, 10), "<none>"); // write-locked
    buffer->ArrayAppend((const uint8_t *)"hello", 5);
    RiffUnlockChunkWrite(riff, 10);
    buffer = RiffLockChunkWrite(riff, 20);
    buffer->ArrayAppend((const uint8_t *)"world", 5);
    RiffUnlockChunkWrite(riff, 20);

    Bytes expect = Header(5);
    Chunk(&expect, 10, "hello");
    Chunk(&expect, 20, "world");
    Bytes saved = Save(riff);
    EXPECT_EQ(saved, expect);

    // Replacing: new contents in place; empty contents remove the chunk.
    buffer = RiffLockChunkWrite(riff, 10);
    EXPECT_EQ(buffer->Count(), 0u);
    buffer->ArrayAppend((const uint8_t *)"HELLO!", 6);
    RiffUnlockChunkWrite(riff, 10);
    RiffLockChunkWrite(riff, 20);
    RiffUnlockChunkWrite(riff, 20);
    EXPECT_EQ(Read(riff, 20), "<none>");
    expect = Header(5);
    Chunk(&expect, 10, "HELLO!");
    EXPECT_EQ(Save(riff), expect);
    HandleClose(riff);

    // The saved bytes open again.
    HRiff reopened = RiffOpen(0, (unsigned)saved.size(), saved.data());
    EXPECT_EQ(Read(reopened, 20), "world");
    HandleClose(reopened);
}

TEST(Riff, ChunksAddedToAParsedFileFollowIt) {
    Bytes file = Header(6);
    Chunk(&file, 1, "a");
    Chunk(&file, 2, "b");
    HRiff riff = RiffOpen(RIFF_CREATE_NOCOPY | RIFF_CREATE_APPEND, (unsigned)file.size(), file.data());
    TArray<uint8_t> * buffer = RiffLockChunkWrite(riff, 0);
    buffer->ArrayAppend((const uint8_t *)"new", 3);
    RiffUnlockChunkWrite(riff, 0);
    Bytes expect = file;
    Chunk(&expect, 0, "new");
    EXPECT_EQ(Save(riff), expect);
    HandleClose(riff);
}

TEST(RiffDeathTest, ReplacingInAnAppendOnlyContainerIsAsserted) {
    Bytes file = Header(6);
    Chunk(&file, 1, "a");
    HRiff riff = RiffOpen(RIFF_CREATE_NOCOPY | RIFF_CREATE_APPEND, (unsigned)file.size(), file.data());
    EXPECT_EXIT(RiffLockChunkWrite(riff, 1), testing::ExitedWithCode(1), "");
    HandleClose(riff);
}

TEST(Riff, ManyChunksKeepTheirOrder) {
    Bytes file = Header(1);
    for (uint32_t id = 0; id < 500; ++id)
        Chunk(&file, id * 64, std::string(1 + id % 7, (char)('a' + id % 26)));
    HRiff riff = RiffOpen(0, (unsigned)file.size(), file.data());
    for (uint32_t id = 0; id < 500; ++id)
        ASSERT_EQ(Read(riff, id * 64), std::string(1 + id % 7, (char)('a' + id % 26))) << id;
    EXPECT_EQ(Save(riff), file);
    HandleClose(riff);
}
