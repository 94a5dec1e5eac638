/*
 * Runs the file layer against known bytes and checks what comes back through plain, buffered,
 * descrambled and thread-filled reads. The bytes come from a computed pattern, so a test can tell
 * from a value which offset was really read. They reach the layer as a temporary disk file, a
 * memory block or callbacks over a vector. The callbacks find their source through a file-scope
 * pointer, which a test sets before open and clears after close. Since the file thread runs the
 * same callbacks, the gate and counters that steer it are atomic.
 */
#include "Ovra/src/ovra_file.h"
#include "Ovra/src/ovra_testwait.h"
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

using namespace ovra;

namespace {

// The second term shifts the sequence by 13 every 256 bytes, so data read 256 bytes off doesn't
// match: index 0 gives 3 and index 256 gives 16. The pattern repeats after 65536 bytes.
uint8_t PatternByte (uint32_t i) {
    return (uint8_t)(i * 7 + (i >> 8) * 13 + 3);
}

std::vector<uint8_t> Pattern (uint32_t bytes) {
    std::vector<uint8_t> data(bytes);
    for (uint32_t i = 0; i < bytes; ++i)
        data[i] = PatternByte(i);
    return data;
}

// Opens in binary mode so that no byte is translated as a line end. A failed open is recorded as a
// test failure but the path is still returned. The calling test deletes the file.
std::string TempFile (const char * name, const std::vector<uint8_t> & data) {
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    std::string full = std::string(path) + name;
    FILE * out = fopen(full.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    if (out) {
        fwrite(data.data(), 1, data.size(), out);
        fclose(out);
    }
    return full;
}

// Bit 0 goes to bit 7 and so on, so 0x03 becomes 0xC0. Applying it twice gives the byte back,
// which is why the same function can prepare data for a reader that reverses bits.
uint8_t ReverseBits (uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1 << i))
            r |= (uint8_t)(0x80 >> i);
    return r;
}

// A user file over a vector, with a gate that holds reads while set and a
// length the tests choose (unknown for a stream).
struct UserSource {
    std::vector<uint8_t> data;
    uint32_t position = 0;
    // Handed to the layer by SourceOpen as it stands; it need not agree with the size of data.
    uint32_t reportedSize = 0;
    std::atomic<int> holdReads{ 0 };
    std::atomic<int> readsInFlight{ 0 };
    std::atomic<int> reads{ 0 };
};
// The open callback here takes nothing from its arguments, so this is how it finds the source.
// Read and seek get the source through the handle instead.
UserSource * s_source = nullptr;

OvraResult SourceOpen (const void *, int, uint32_t * outSize, void ** outHandle, void ** outUserData) {
    *outSize = s_source->reportedSize;
    *outHandle = s_source;
    *outUserData = nullptr;
    return ResultOk;
}

// Counts itself in before waiting at the gate, so a test can see that a read has started. A short
// read delivers its bytes together with ResultEndOfData: with 5000 bytes and position 4900, a
// request for 700 yields 100 and the end. A read that exactly empties the data still answers
// ResultOk.
OvraResult SourceRead (void * handle, void * buffer, uint32_t bytes, uint32_t * outRead, void *) {
    auto * source = (UserSource *)handle;
    ++source->readsInFlight;
    ++source->reads;
    // The gate opens by itself after five seconds, so a test that fails to release it doesn't
    // hang.
    DWORD deadline = GetTickCount() + 5000;
    while (source->holdReads && GetTickCount() < deadline)
        Sleep(1);
    // The comparison comes before the subtraction because a position beyond the data would wrap to
    // a huge count.
    uint32_t available = source->position < source->data.size() ? (uint32_t)source->data.size() - source->position : 0;
    uint32_t count = bytes < available ? bytes : available;
    memcpy(buffer, source->data.data() + source->position, count);
    source->position += count;
    *outRead = count;
    // Counted out only after the copy and the position change, so a count of zero means no read is
    // still using the source.
    --source->readsInFlight;
    return count < bytes ? ResultEndOfData : ResultOk;
}

OvraResult SourceSeek (void * handle, uint32_t position, void *) {
    ((UserSource *)handle)->position = position;
    return ResultOk;
}

std::vector<uint8_t> ReadAll (File * file, uint32_t piece) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(piece);
    // Bounds the loop if a reader never reports an end. The limit leaves room for the 20000
    // single-byte reads of the smallest piece size.
    for (int guard = 0; guard < 100000; ++guard) {
        uint32_t got = 0;
        OvraResult result = file->read(buffer.data(), 1, piece, &got);
        // Appended before the result is looked at, because the last read can bring bytes along
        // with its end result.
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
        if (result != ResultOk)
            break;
    }
    return out;
}

} // namespace

TEST(OvraFile, SeeksClampToTheWindow) {
    std::vector<uint8_t> data = Pattern(1000);
    std::string path = TempFile("ovra_file_seek.bin", data);
    DiskFile file;
    ASSERT_EQ(file.open(path.c_str(), 0, false, nullptr), ResultOk);
    uint32_t size = 0, at = 0;
    EXPECT_EQ(file.getSize(&size), ResultOk);
    EXPECT_EQ(size, 1000u);
    // Positions and sizes count from the window's start from here on: file byte 100 is position 0
    // and 900 bytes remain.
    file.setStartOffset(100);
    EXPECT_EQ(file.getSize(&size), ResultOk);
    EXPECT_EQ(size, 900u);

    EXPECT_EQ(file.seek(-50, OVRA_SEEK_SET), ResultOk);
    file.tell(&at);
    EXPECT_EQ(at, 0u); // before the beginning: the window's first byte
    EXPECT_EQ(file.seek(5000, OVRA_SEEK_SET), ResultOk);
    file.tell(&at);
    EXPECT_EQ(at, 900u);
    EXPECT_EQ(file.seek(-10, OVRA_SEEK_END), ResultOk);
    file.tell(&at);
    EXPECT_EQ(at, 890u);
    EXPECT_EQ(file.seek(4, OVRA_SEEK_CUR), ResultOk);
    file.tell(&at);
    EXPECT_EQ(at, 894u);
    EXPECT_EQ(file.seek(0, 3), ResultInvalidParameter);
    EXPECT_EQ(file.tell(nullptr), ResultInvalidParameter);

    uint8_t buffer[16];
    // Starts at a value no read here could give, so the check for 0 proves that an empty read
    // writes its count.
    uint32_t got = 99;
    EXPECT_EQ(file.read(buffer, 1, 0, &got), ResultOk);
    EXPECT_EQ(got, 0u);
    // Position 894 leaves 6 of the 900 bytes, and the first of them is file byte 100 + 894 = 994.
    EXPECT_EQ(file.read(buffer, 1, 16, &got), ResultEndOfData);
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(buffer[0], PatternByte(994));
    EXPECT_EQ(file.read(buffer, 1, 16, &got), ResultEndOfData); // exactly at the end
    EXPECT_EQ(got, 0u);
    // The position is 900 now. Standing exactly at the length is an ordinary end, but standing
    // beyond it has to be an error.
    file.m_length = 500; // the window shrinks behind the position
    EXPECT_EQ(file.read(buffer, 1, 1, &got), ResultFileBad);
    EXPECT_EQ(file.read(nullptr, 1, 1, &got), ResultInvalidParameter);
    EXPECT_EQ(file.close(), ResultOk);

    DiskFile missing;
    EXPECT_EQ(missing.open("no_such_sound.wav", 0, false, nullptr), ResultFileNotFound);
    EXPECT_EQ(missing.open("", 0, false, nullptr), ResultFileNotFound);
    DeleteFileA(path.c_str());
}

// An element count whose product with the element size passes 32 bits is
// refused, not wrapped into a small read.
TEST(OvraFile, RefusesAReadWhoseSizeWraps) {
    std::vector<uint8_t> data = Pattern(64);
    MemoryFile file;
    ASSERT_EQ(file.open(data.data(), 64, false, nullptr), ResultOk);
    std::vector<uint8_t> buffer(64);
    uint32_t got = 0;
    // 4 * 0x40000001 is 0x100000004, which would wrap to a read of 4 bytes. The next product,
    // 0x100010000, would wrap to 65536.
    EXPECT_EQ(file.read(buffer.data(), 4, 0x40000001u, &got), ResultInvalidParameter);
    EXPECT_EQ(file.read(buffer.data(), 0x10000, 0x10001, &got), ResultInvalidParameter);
    // The count that comes back is in elements, not bytes: 800 bytes are asked, 64 are there, and
    // 64 / 8 gives 8.
    EXPECT_EQ(file.read(buffer.data(), 8, 100, &got), ResultEndOfData);
    EXPECT_EQ(got, 8u);
    EXPECT_EQ(buffer, data);

    // Unbuffered and unable to seek: still read straight through.
    MemoryFile once;
    once.m_flags &= ~OVRA_FILE_SEEKABLE;
    ASSERT_EQ(once.open(data.data(), 64, false, nullptr), ResultOk);
    std::vector<uint8_t> all(64);
    EXPECT_EQ(once.read(all.data(), 1, 30, &got), ResultOk);
    // The second read has to continue at byte 30 by itself, and it ends exactly at byte 64, which
    // is still ResultOk.
    EXPECT_EQ(once.read(all.data() + 30, 1, 34, &got), ResultOk);
    EXPECT_EQ(all, data);
}

// A memory file is as long as the length asked; a start offset leaves what
// lies behind it.
TEST(OvraFile, MemoryFileKeepsTheLengthAsked) {
    std::vector<uint8_t> data = Pattern(300);
    MemoryFile file;
    // The vector holds 300 bytes but only 200 are offered, so a reader that runs past the length
    // would bring back pattern bytes 200 and up.
    ASSERT_EQ(file.open(data.data(), 200, false, nullptr), ResultOk);
    file.setStartOffset(100);
    uint32_t size = 0;
    file.getSize(&size);
    EXPECT_EQ(size, 100u);
    ASSERT_EQ(file.seek(0, OVRA_SEEK_SET), ResultOk);
    std::vector<uint8_t> all = ReadAll(&file, 64);
    ASSERT_EQ(all.size(), 100u);
    EXPECT_TRUE(std::equal(all.begin(), all.end(), data.begin() + 100));
    // Window position 95 is byte 195 of the data, so the last of the five bytes is byte 199.
    EXPECT_EQ(file.seek(-5, OVRA_SEEK_END), ResultOk);
    uint8_t tail[5];
    uint32_t got = 0;
    EXPECT_EQ(file.read(tail, 1, 5, &got), ResultOk);
    EXPECT_EQ(tail[4], data[199]);
    file.setStartOffset(250); // past the data: an empty window, not a wrapped one
    file.getSize(&size);
    EXPECT_EQ(size, 0u);

    NullFile null;
    ASSERT_EQ(null.open(nullptr, 50, false, nullptr), ResultOk);
    uint8_t untouched[64] = {};
    EXPECT_EQ(null.read(untouched, 1, 64, &got), ResultEndOfData);
    EXPECT_EQ(got, 50u);
}

// The key position follows the file position whatever the reads and seeks.
TEST(OvraFile, DescramblesWithAKeyThatFollowsThePosition) {
    const char key[] = "k3y!Z";
    std::vector<uint8_t> plain = Pattern(5000);
    std::vector<uint8_t> scrambled(plain.size());
    // Reverses the bits first and applies the key second, so the reader has to undo the key before
    // it reverses. The key index is the file offset modulo the five key characters, without the
    // terminator.
    for (size_t i = 0; i < plain.size(); ++i)
        scrambled[i] = ReverseBits(plain[i]) ^ (uint8_t)key[i % 5];
    std::string path = TempFile("ovra_file_key.bin", scrambled);
    DiskFile file;
    ASSERT_EQ(file.open(path.c_str(), 0, false, key), ResultOk);
    EXPECT_EQ(file.m_keyLength, 5u);
    // The steps jump back and forth so that a key position carried over from the previous read
    // would show. { 3, 4 } wraps from the key's last character to its first, { 2047, 2 } crosses
    // offset 2048, and { 4999, 1 } takes the last byte, which is not yet an end.
    static const struct {
        int32_t at;
        uint32_t bytes;
    } s_steps[] = { { 0, 10 }, { 3, 4 }, { 7, 1 }, { 2047, 2 }, { 1, 4500 }, { 4999, 1 }, { 2, 2048 }, { 0, 4096 } };
    for (const auto & step : s_steps) {
        SCOPED_TRACE(step.at);
        ASSERT_EQ(file.seek(step.at, OVRA_SEEK_SET), ResultOk);
        std::vector<uint8_t> buffer(step.bytes);
        uint32_t got = 0;
        EXPECT_EQ(file.read(buffer.data(), 1, step.bytes, &got), ResultOk);
        ASSERT_EQ(got, step.bytes);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), plain.begin() + step.at));
    }
    file.close();
    DeleteFileA(path.c_str());
}

TEST(OvraFile, BufferedAndDirectReadsMatchTheFile) {
    std::vector<uint8_t> data = Pattern(20000);
    std::string path = TempFile("ovra_file_read.bin", data);
    // Sizes below, at and just above 2048 and well beyond it. 1 and 5000 divide the 20000 bytes
    // evenly, so there the end comes with an empty read; the others end in a short one.
    for (uint32_t piece : { 1u, 7u, 2048u, 2049u, 5000u, 16384u }) {
        SCOPED_TRACE(piece);
        DiskFile file;
        ASSERT_EQ(file.open(path.c_str(), 0, false, nullptr), ResultOk);
        EXPECT_EQ(ReadAll(&file, piece), data);
        file.close();
    }
    DeleteFileA(path.c_str());
}

TEST(OvraFile, DoubleBufferSizes) {
    std::vector<uint8_t> data = Pattern(30000);
    std::string path = TempFile("ovra_file_async.bin", data);
    // A small request is raised to 2048, 5000 comes down to 4096 and 16384 stays. The buffer is
    // two blocks in each case.
    static const struct {
        uint32_t asked, block, buffer;
    } s_cases[] = { { 100, 2048, 4096 }, { 5000, 4096, 8192 }, { 16384, 16384, 32768 } };
    for (const auto & c : s_cases) {
        SCOPED_TRACE(c.asked);
        DiskFile file;
        ASSERT_EQ(file.open(path.c_str(), 0, false, nullptr), ResultOk);
        uint8_t head[44];
        uint32_t got = 0;
        // Moves the position to 44 before the switch to double buffering, so the later reads must
        // go on from there and not from the start of a block.
        ASSERT_EQ(file.read(head, 1, sizeof(head), &got), ResultOk);
        ASSERT_EQ(file.enableAsync(c.asked, nullptr), ResultOk);
        EXPECT_EQ(file.m_blockSize, c.block);
        EXPECT_EQ(file.m_bufferSize, c.buffer);
        EXPECT_EQ(FileLayerThreadCount(), 1u); // the shared thread
        std::vector<uint8_t> rest = ReadAll(&file, 3000);
        ASSERT_EQ(rest.size(), data.size() - 44);
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), data.begin() + 44));
        // Back to the start: the buffer is refilled there.
        ASSERT_EQ(file.seek(10, OVRA_SEEK_SET), ResultOk);
        ASSERT_EQ(file.read(head, 1, sizeof(head), &got), ResultOk);
        EXPECT_EQ(head[0], data[10]);
        EXPECT_EQ(file.close(), ResultOk);
    }
    DeleteFileA(path.c_str());
}

// A lent probing buffer is copied into the file's own; a stream that cannot
// seek keeps the bytes it already read.
TEST(OvraFile, LentBufferAndKeptBytesOfAStream) {
    UserSource source;
    // The length is no multiple of 2048, so the stream ends inside a block.
    source.data = Pattern(12345);
    source.reportedSize = OVRA_FILE_LENGTH_UNKNOWN;
    s_source = &source;
    UserFile file(SourceOpen, nullptr, SourceRead, nullptr); // no seek callback
    file.m_flags &= ~OVRA_FILE_SEEKABLE;
    alignas(32) uint8_t lent[2048];
    file.lendBuffer(lent);
    ASSERT_EQ(file.open("stream", 0, false, nullptr), ResultOk);
    uint8_t head[100];
    uint32_t got = 0;
    ASSERT_EQ(file.read(head, 1, sizeof(head), &got), ResultOk);
    ASSERT_EQ(file.enableAsync(5000, lent), ResultOk);
    // The file must hold a buffer of its own by now, as the lent one is a local array of the test.
    EXPECT_NE(file.m_buffer, lent);
    std::vector<uint8_t> rest = ReadAll(&file, 1000);
    ASSERT_EQ(rest.size(), source.data.size() - 100);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), source.data.begin() + 100));
    // The stream's length is learned at its end.
    uint32_t size = 0;
    file.getSize(&size);
    EXPECT_EQ(size, 12345u);
    file.close();
    s_source = nullptr;
}

TEST(OvraFile, UnknownLengthEndsWith22AndLearnsIt) {
    UserSource source;
    source.data = Pattern(5000);
    source.reportedSize = OVRA_FILE_LENGTH_UNKNOWN;
    s_source = &source;
    UserFile file(SourceOpen, nullptr, SourceRead, SourceSeek);
    ASSERT_EQ(file.open("stream", 0, false, nullptr), ResultOk);
    std::vector<uint8_t> buffer(3000);
    uint32_t got = 0, total = 0;
    OvraResult result = ResultOk;
    // Seven reads of 700 give 4900 bytes and the eighth brings the last 100 with the end result.
    // The limit of ten only stops a reader that never ends.
    for (int i = 0; i < 10 && result == ResultOk; ++i) {
        result = file.read(buffer.data(), 1, 700, &got);
        total += got;
    }
    EXPECT_EQ(result, ResultEndOfData);
    EXPECT_EQ(total, 5000u);
    uint32_t size = 0;
    file.getSize(&size);
    EXPECT_EQ(size, 5000u);
    file.close();
    s_source = nullptr;
}

// Closing while the file thread fills the file waits for that fill and
// leaves the thread's list to its other files.
TEST(OvraFile, CloseDuringAFillWaitsForIt) {
    std::vector<uint8_t> data = Pattern(40000);
    std::string path = TempFile("ovra_file_other.bin", data);
    // This file joins the shared thread first and stays open while the second one closes.
    DiskFile other;
    ASSERT_EQ(other.open(path.c_str(), 0, false, nullptr), ResultOk);
    ASSERT_EQ(other.enableAsync(4096, nullptr), ResultOk);

    UserSource source;
    source.data = Pattern(100000);
    source.reportedSize = 100000;
    s_source = &source;
    UserFile file(SourceOpen, nullptr, SourceRead, SourceSeek);
    ASSERT_EQ(file.open("slow", 0, false, nullptr), ResultOk);
    ASSERT_EQ(file.enableAsync(4096, nullptr), ResultOk);
    // Closed only after enableAsync has returned; a read made inside that call would otherwise sit
    // at the gate for up to five seconds.
    source.holdReads = 1;
    uint8_t buffer[64];
    uint32_t got = 0;
    ASSERT_EQ(file.read(buffer, 1, sizeof(buffer), &got), ResultOk); // asks the thread for the next block
    DWORD deadline = GetTickCount() + 5000;
    // Close must meet a fill that is already running, so the test waits until the callback has
    // counted itself in.
    while (source.readsInFlight == 0 && GetTickCount() < deadline)
        Sleep(1);
    ASSERT_EQ(source.readsInFlight, 1) << "the file thread never started the fill";
    // close() blocks this thread until the fill ends, so another thread has to open the gate. The
    // pause gives close() time to start waiting.
    std::thread release([&] {
        Sleep(50);
        source.holdReads = 0;
    });
    EXPECT_EQ(file.close(), ResultOk);
    // Would still be 1 if close() had returned without waiting for the held read.
    EXPECT_EQ(source.readsInFlight, 0);
    release.join();
    EXPECT_EQ(FileLayerThreadCount(), 1u);
    EXPECT_EQ(ReadAll(&other, 5000).size(), data.size());
    EXPECT_EQ(other.close(), ResultOk);
    s_source = nullptr;
    DeleteFileA(path.c_str());
}

// A file of a system read from another thread takes the global disk lock;
// the layer's shutdown ends every file thread, and the next stream starts
// the shared one again.
TEST(OvraFile, DiskLockAndShutdown) {
    ASSERT_EQ(FileLayerStartup(), ResultOk);
    std::vector<uint8_t> data = Pattern(10000);
    std::string path = TempFile("ovra_file_lock.bin", data);
    DiskFile file;
    int system = 0;
    file.setSystem(&system, 0xFFFFFFFF); // no thread has that id
    ASSERT_EQ(file.open(path.c_str(), 0, false, nullptr), ResultOk);
    EXPECT_EQ(ReadAll(&file, 3000), data);
    // The reads must have given the lock back.
    EXPECT_FALSE(FileLayerDiskBusy());
    ASSERT_EQ(file.enableAsync(4096, nullptr), ResultOk);
    EXPECT_GE(FileLayerThreadCount(), 1u);
    EXPECT_EQ(file.close(), ResultOk);
    EXPECT_EQ(FileLayerShutdown(), ResultOk);
    EXPECT_EQ(FileLayerThreadCount(), 0u);

    DiskFile again;
    ASSERT_EQ(again.open(path.c_str(), 0, false, nullptr), ResultOk);
    ASSERT_EQ(again.enableAsync(4096, nullptr), ResultOk);
    EXPECT_EQ(FileLayerThreadCount(), 1u);
    EXPECT_EQ(ReadAll(&again, 3000), data);
    EXPECT_EQ(again.close(), ResultOk);
    DeleteFileA(path.c_str());
}

namespace {

// A user file that fails every read past a byte; the file thread's failing
// read answers only once the reader waits for it.
struct FailingSource {
    std::vector<uint8_t> data;
    uint32_t position = 0;
    // A read that would end beyond this byte fails as a whole.
    uint32_t failFrom = 0;
    // Lets the read callback watch the file's flags to see when the reader waits.
    File * file = nullptr;
    // The test's own thread, which tells its reads from those of the file thread.
    DWORD reader = 0;
};
FailingSource * s_failing = nullptr;

OvraResult FailingOpen (const void *, int, uint32_t * outSize, void ** outHandle, void ** outUserData) {
    *outSize = (uint32_t)s_failing->data.size();
    *outHandle = s_failing;
    *outUserData = nullptr;
    return ResultOk;
}

// Delivers all the bytes or none. With failFrom at 16384, a read of 4096 at 12288 ends exactly
// there and succeeds, and the next one fails.
OvraResult FailingRead (void * handle, void * buffer, uint32_t bytes, uint32_t * outRead, void *) {
    auto * source = (FailingSource *)handle;
    *outRead = 0;
    if (source->position + bytes > source->failFrom) {
        // Only the file thread waits for the reader. The reader itself would be waiting for its
        // own flag.
        if (GetCurrentThreadId() != source->reader)
            OvraTestWaitFor([source] { return (source->file->flags() & OVRA_FILE_WAITING) != 0; });
        return ResultFileBad;
    }
    memcpy(buffer, source->data.data() + source->position, bytes);
    source->position += bytes;
    *outRead = bytes;
    return ResultOk;
}

OvraResult FailingSeek (void * handle, uint32_t position, void *) {
    ((FailingSource *)handle)->position = position;
    return ResultOk;
}

} // namespace

// A fill on the file thread that fails while the reader waits for it
// answers its failure: the reader never gets the stale half it left.
TEST(OvraFile, AFillThatFailsWhileTheReaderWaitsAnswersTheFailure) {
    FailingSource source;
    source.data = Pattern(40000);
    // Four whole blocks of 4096 succeed, so the failure falls on a block boundary.
    source.failFrom = 16384;
    // Set before the file is opened, since FailingRead compares thread ids.
    source.reader = GetCurrentThreadId();
    s_failing = &source;
    UserFile file(FailingOpen, nullptr, FailingRead, FailingSeek);
    source.file = &file;
    ASSERT_EQ(file.open("failing", 0, false, nullptr), ResultOk);
    ASSERT_EQ(file.enableAsync(4096, nullptr), ResultOk);
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(1000);
    OvraResult result = ResultOk;
    for (int guard = 0; guard < 100 && result == ResultOk; ++guard) {
        uint32_t got = 0;
        result = file.read(buffer.data(), 1, (uint32_t)buffer.size(), &got);
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
    EXPECT_EQ(result, ResultFileBad);
    ASSERT_LE(out.size(), 16384u);
    // At least the first three blocks must have arrived. Bytes from a stale half would either pass
    // the upper limit or differ from the pattern.
    EXPECT_GE(out.size(), 12288u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), source.data.begin()));
    file.close();
    s_failing = nullptr;
}
