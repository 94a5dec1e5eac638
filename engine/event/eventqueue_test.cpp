// Event queues and posting.
#include "engine/event/eventtest.h"

#include "base/rtl/log.h"
#include "base/rtl/testcatch.h"

#include <thread>

using namespace evtest;

namespace {

std::vector<uint8_t> Bytes (unsigned count, uint8_t seed) {
    std::vector<uint8_t> bytes(count);
    for (unsigned index = 0; index < count; ++index)
        bytes[index] = (uint8_t)(seed + index * 7);
    return bytes;
}

unsigned DataChunks (CEventQueue & queue) {
    unsigned count = 0;
    for (EventQueueChunk * chunk = queue.m_data.Head(); chunk; chunk = queue.m_data.ListNext(chunk))
        ++count;
    return count;
}

TEST(EventQueue, ChunkSizesForRecords) {
    struct Case {
        unsigned payload;
        unsigned chunk;
    };
    static const Case s_cases[] = {
        { 0, 8192 },
        { 8188, 8192 }, // with its header exactly one chunk
        { 8189, 9216 },
        { 9212, 9216 },
        { 9213, 10240 },
        { 65535 - 4, 65536 },
    };
    for (const Case & k : s_cases) {
        SCOPED_TRACE(k.payload);
        EXPECT_EQ(EventQueueChunkSize(k.payload + 4), k.chunk);
        CEventQueue queue;
        std::vector<uint8_t> payload = Bytes(k.payload, 1);
        ASSERT_TRUE(queue.Append(EVENT_MESSAGE, k.payload, payload.data()));
        EXPECT_EQ(queue.m_data.Head()->dataSize, k.chunk);
        std::vector<Record> records = Drain(&queue);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].data, payload);
    }
}

TEST(EventQueue, RecordsKeepOrderAndAlignmentAcrossChunks) {
    CEventQueue queue;
    queue.m_flags |= EVENT_QUEUE_MARK_SOURCE;
    std::vector<std::vector<uint8_t>> sent;
    for (unsigned index = 0; index < 300; ++index) {
        sent.push_back(Bytes((index * 37) % 301, (uint8_t)index));
        ASSERT_TRUE(queue.Append(EVENT_MESSAGE, (unsigned)sent.back().size(), sent.back().data()));
    }
    EXPECT_GT(DataChunks(queue), 3u);
    EXPECT_EQ(queue.BytesQueued() % 4, 0u);

    CEventQueueReader reader;
    queue.TakeAll(&reader);
    EXPECT_TRUE(queue.IsEmpty());
    unsigned id;
    unsigned bytes;
    bool source;
    for (const std::vector<uint8_t> & expected : sent) {
        const void * data = reader.Next(&id, &bytes, &source);
        ASSERT_TRUE(data);
        EXPECT_EQ((uintptr_t)data % 4, 0u);
        EXPECT_EQ(id, EVENT_MESSAGE);
        EXPECT_TRUE(source);
        ASSERT_EQ(bytes, expected.size());
        EXPECT_EQ(0, std::memcmp(data, expected.data(), bytes));
    }
    EXPECT_EQ(reader.Next(&id, &bytes, &source), nullptr);
    reader.Release();
    // The chunks wait on the free list, and the next take with new records
    // lets them go.
    EXPECT_TRUE(queue.m_free.Head());
    uint32_t value = 1;
    ASSERT_TRUE(queue.Append(EVENT_TICK, sizeof(value), &value));
    EXPECT_EQ(Drain(&queue).size(), 1u);
    unsigned spare = 0;
    for (EventQueueChunk * chunk = queue.m_free.Head(); chunk; chunk = queue.m_free.ListNext(chunk))
        ++spare;
    EXPECT_EQ(spare, 1u);
}

TEST(EventQueue, MessageThatDoesNotFitMovesWholeIntoANewChunk) {
    CEventQueue queue;
    std::vector<uint8_t> first = Bytes(8000, 3);
    ASSERT_TRUE(queue.Append(EVENT_MESSAGE, (unsigned)first.size(), first.data()));
    std::vector<uint8_t> a = Bytes(100, 5);
    std::vector<uint8_t> b = Bytes(300, 9);
    EventPiece pieces[2] = { { a.data(), (unsigned)a.size() }, { b.data(), (unsigned)b.size() } };
    ASSERT_TRUE(queue.AppendMessage(12, 34, pieces, 2));
    EXPECT_EQ(DataChunks(queue), 2u);
    std::vector<Record> records = Drain(&queue);
    ASSERT_EQ(records.size(), 2u);
    const Record & msg = records[1];
    EXPECT_EQ(msg.id, EVENT_MESSAGE);
    ASSERT_EQ(msg.data.size(), 12 + a.size() + b.size());
    EventMessage header;
    std::memcpy(&header, msg.data.data(), sizeof(header));
    EXPECT_EQ(header.code, 12u);
    EXPECT_EQ(header.source, 34u);
    EXPECT_EQ(header.bytes, a.size() + b.size());
    EXPECT_EQ(0, std::memcmp(msg.data.data() + 12, a.data(), a.size()));
    EXPECT_EQ(0, std::memcmp(msg.data.data() + 12 + a.size(), b.data(), b.size()));
}

TEST(EventQueue, QuitClosesTheQueue) {
    CEventQueue queue;
    uint32_t value = 5;
    ASSERT_TRUE(queue.Append(EVENT_TICK, sizeof(value), &value));
    ASSERT_TRUE(queue.Append(EVENT_QUIT, 0, nullptr));
    EXPECT_FALSE(queue.Append(EVENT_TICK, sizeof(value), &value));
    EventPiece piece = { &value, sizeof(value) };
    EXPECT_FALSE(queue.AppendMessage(1, 0, &piece, 1));
    // A stream stops at the point where its append fails.
    const uint8_t stream[] = { EVENT_TICK, 1, 0, 0, 0, EVENT_FRAME, 1, 0, 0, 0 };
    unsigned bytes = sizeof(stream);
    EXPECT_FALSE(queue.AppendStream(stream, &bytes));
    EXPECT_EQ(bytes, 0u);
    std::vector<Record> records = Drain(&queue);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].id, EVENT_QUIT);
    EXPECT_FALSE(queue.Append(EVENT_TICK, sizeof(value), &value)); // never reopened
}

TEST(EventQueue, ChecksIdsAndStepsBack) {
    CEventQueue queue;
    uint32_t value = 5;
    // An id that would set the source flag's bit.
    EXPECT_EQ(AssertionOf([&] { (void)queue.Append(EVENT_QUEUE_SOURCE_FLAG, sizeof(value), &value); }), "hdr.id < SOURCE_FLAG");
    EXPECT_TRUE(queue.IsEmpty());
    // A step back past the start of the chunk.
    ASSERT_TRUE(queue.Append(EVENT_TICK, sizeof(value), &value));
    CEventQueueReader reader;
    queue.TakeAll(&reader);
    unsigned id;
    unsigned bytes;
    bool source;
    ASSERT_TRUE(reader.Next(&id, &bytes, &source));
    EXPECT_EQ(AssertionOf([&] { reader.Unread(id, bytes + 4, source); }), "(int)(bytes + sizeof(Hdr)) <= node->curr - node->data");
    reader.Unread(id, bytes, source);
    EXPECT_TRUE(reader.Next(&id, &bytes, &source));
    EXPECT_EQ(id, EVENT_TICK);
    reader.Release();
}

TEST(EventQueue, StreamTakesWholeRecordsWithTheirOwnSourceFlag) {
    CEventQueue queue;
    // tick 7 (source), a message of 2 bytes (no source), and a tick cut short.
    const uint8_t stream[] = {
        EVENT_TICK | 0x80,
        7,
        0,
        0,
        0,
        EVENT_MESSAGE,
        14,
        0,
        1,
        0,
        0,
        0,
        2,
        0,
        0,
        0,
        2,
        0,
        0,
        0,
        'h',
        'i',
        EVENT_TICK,
        1,
        0,
    };
    unsigned bytes = sizeof(stream);
    EXPECT_TRUE(queue.AppendStream(stream, &bytes));
    EXPECT_EQ(bytes, sizeof(stream) - 3);
    std::vector<Record> records = Drain(&queue);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, EVENT_TICK);
    EXPECT_TRUE(records[0].source);
    EXPECT_EQ(records[1].id, EVENT_MESSAGE);
    EXPECT_FALSE(records[1].source);
    EXPECT_EQ(records[1].data.size(), 14u);
}

TEST(EventQueue, ReaderThatStopsEarlyLeavesTheRestAtTheFront) {
    CEventQueue queue;
    for (uint32_t value = 1; value <= 4; ++value)
        ASSERT_TRUE(queue.Append(EVENT_TICK, sizeof(value), &value));
    CEventQueueReader reader;
    queue.TakeAll(&reader);
    unsigned id;
    unsigned bytes;
    bool source;
    ASSERT_TRUE(reader.Next(&id, &bytes, &source));
    const void * second = reader.Next(&id, &bytes, &source);
    ASSERT_TRUE(second);
    reader.Unread(id, bytes, source);
    // Appended while the reader holds the records: comes after them.
    uint32_t late = 99;
    ASSERT_TRUE(queue.Append(EVENT_TICK, sizeof(late), &late));
    reader.Release();
    std::vector<Record> records = Drain(&queue);
    std::vector<uint32_t> values;
    for (const Record & r : records) {
        uint32_t v;
        std::memcpy(&v, r.data.data(), sizeof(v));
        values.push_back(v);
    }
    EXPECT_EQ(values, (std::vector<uint32_t>{ 2, 3, 4, 99 }));
}

TEST(EventQueue, AppendsFromManyThreadsAreAllRead) {
    CEventQueue queue;
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([&queue, t] {
            for (uint32_t n = 0; n < 500; ++n) {
                uint32_t value = t * 1000 + n;
                ASSERT_TRUE(queue.Append(EVENT_TICK, sizeof(value), &value));
            }
        });
    }
    std::vector<uint32_t> last(4, 0);
    unsigned read = 0;
    while (read < 2000) {
        for (const Record & r : Drain(&queue)) {
            uint32_t v;
            std::memcpy(&v, r.data.data(), sizeof(v));
            // Each thread's records arrive in its order.
            EXPECT_EQ(v % 1000, last[v / 1000]);
            last[v / 1000] = v % 1000 + 1;
            ++read;
        }
    }
    for (std::thread & t : threads)
        t.join();
    EXPECT_EQ(read, 2000u);
}

// Posting.

class Posting : public EventTest {};

TEST_F(Posting, LargestPostIsDeliveredAndALargerOneRefused) {
    EventContext * c = Create(0);
    std::vector<uint8_t> largest = Bytes(EVENT_MAX_POST_BYTES, 11);
    LogQueue * log = LogQueueCreate(0);
    EXPECT_TRUE(EventPost(c, 0, 1, largest.data(), (unsigned)largest.size()));
    std::vector<uint8_t> larger = Bytes(EVENT_MAX_POST_BYTES + 1, 12);
    EXPECT_FALSE(EventPost(c, 0, 2, larger.data(), (unsigned)larger.size()));
    EXPECT_FALSE(EventPost(c, 0, 3, larger.data(), 0x10000));
    uint32_t small = 0x5A5A5A5A;
    EXPECT_TRUE(EventPost(c, 0, 4, &small, sizeof(small)));

    int severity;
    const wchar_t * line = LogQueueNext(log, &severity);
    ASSERT_TRUE(line);
    EXPECT_EQ(severity, 2);
    EXPECT_TRUE(wcsstr(line, L"65524 bytes"));
    LogQueueDestroy(log);

    std::vector<Record> records = Drain(&c->m_eventQueue);
    ASSERT_EQ(records.size(), 3u); // the clock start and the two posts
    EXPECT_EQ(records[1].data.size(), 65535u);
    EXPECT_EQ(0, std::memcmp(records[1].data.data() + 12, largest.data(), largest.size()));
    ASSERT_EQ(records[2].data.size(), 16u);
    uint32_t after;
    std::memcpy(&after, records[2].data.data() + 12, sizeof(after));
    EXPECT_EQ(after, small);
}

TEST_F(Posting, ReplayDropsLivePostsButKeepsPostsWithASource) {
    EventContext * c = Create(EVENT_CTX_INTERACTIVE | EVENT_CTX_PLAYBACK);
    uint32_t value = 1;
    EXPECT_TRUE(EventPost(c, 0, 1, &value, sizeof(value)));
    EXPECT_TRUE(c->m_eventQueue.IsEmpty());
    EXPECT_TRUE(EventPost(c, 7, 2, &value, sizeof(value)));
    std::vector<Record> records = Drain(&c->m_eventQueue);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].source); // a replaying context marks nothing live
}

TEST_F(Posting, PostToAQuitContextFails) {
    EventContext * c = Create(0);
    In(c, [] { EventPostQuit(); });
    uint32_t value = 1;
    EXPECT_FALSE(EventPost(c, 0, 1, &value, sizeof(value)));
}

TEST_F(Posting, MarkerIsQueuedWhileLiveWithoutWaking) {
    EventContext * c = Create(0);
    Idle(1000);
    uint32_t due = c->m_due;
    EventSignalMarker(c, 12);
    EXPECT_EQ(c->m_due, due);
    std::vector<Record> records = Drain(&c->m_eventQueue);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, EVENT_MARKER);
    EXPECT_TRUE(records[0].source);
}

} // namespace
