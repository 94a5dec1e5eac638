#include "net/filecli/filecli.h"

#include "base/rtl/crc.h"
#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/mem.h"
#include "base/rtl/testmutate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

// The channel's tables go at exit, as the program's do.
class ChannelEnvironment : public testing::Environment {
public:
    void TearDown () override { MsgChannelDestroyAll(); }
};
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new ChannelEnvironment);

// What a test server does with a request.
enum class Serve {
    FILES,
    WRONG_ID,
    LIAR,
    SKIP_PIECE,
    HUGE,
    HEADER_ONLY, // a header that claims the largest file, and no piece
    SILENT // no answer: the test sends its own
};

struct Done {
    uint32_t fileId;
    bool ok;
    std::vector<uint8_t> bytes;
    bool hasPacked; // FileCliPacked during the callback
    std::vector<uint8_t> packed;
};

class FileCliTest : public testing::Test {
protected:
    FileCli * m_client = nullptr;
    MsgConn * m_server = nullptr;
    std::vector<Done> m_done;
    unsigned m_ended = 0;
    std::map<uint32_t, std::vector<uint8_t>> m_files;
    Serve m_serve = Serve::FILES;

    void SetUp () override {
        m_client = FileCliCreate(
            [] (void * param, uint32_t id, bool ok, const void * data, unsigned bytes) {
                auto * t = static_cast<FileCliTest *>(param);
                const auto * d = static_cast<const uint8_t *>(data);
                unsigned packedBytes = 0;
                const auto * p = static_cast<const uint8_t *>(FileCliPacked(t->m_client, &packedBytes));
                t->m_done.push_back({ id, ok, std::vector<uint8_t>(d, d + bytes), p != nullptr, std::vector<uint8_t>(p, p + packedBytes) });
            },
            [] (void * param, unsigned) { ++static_cast<FileCliTest *>(param)->m_ended; }, this);
        ASSERT_TRUE(m_client);
        m_server = MsgConnCreate(MSG_PROTOCOL_FILE, MSG_ROLE_SERVER, MSG_CONN_MIRRORED | MSG_CONN_FLUSH_EXPLICIT, { nullptr, nullptr }, nullptr);
        MsgConnSetMirrorHandler(m_server, OnRequest, this);
        MsgMemPair(FileCliConn(m_client), m_server);
        Deliver();
    }
    void TearDown () override {
        FileCliDestroy(m_client);
        MsgConnClose(m_server);
    }
    void Deliver () {
        for (int round = 0; round < 1000; ++round) {
            MsgConnFlush(FileCliConn(m_client));
            MsgConnFlush(m_server);
            if (!MsgMemDeliver(m_server) + !MsgMemDeliver(FileCliConn(m_client)) == 2)
                return;
        }
    }
    static unsigned OnRequest (void * owner, MsgConn * conn, const void * record, unsigned) {
        auto * t = static_cast<FileCliTest *>(owner);
        FileCliMsgRequest request;
        std::memcpy(&request, record, sizeof(request));
        if (request.code != FILE_CLI_MSG_REQUEST || t->m_serve == Serve::SILENT)
            return 1;
        FileCliMsgHeader h = { FILE_CLI_MSG_HEADER, request.fileId, FILE_CLI_RESULT_MISSING, 0, 0, 0 };
        auto found = t->m_files.find(request.fileId);
        if (found == t->m_files.end()) {
            MsgConnSend(conn, sizeof(h), &h);
            return 1;
        }
        const std::vector<uint8_t> & bytes = found->second;
        std::vector<uint8_t> packed(bytes.size() + 1);
        FileCliPack(bytes.data(), (unsigned)bytes.size(), &h, packed.data());
        h.fileId = request.fileId;
        if (t->m_serve == Serve::WRONG_ID)
            h.fileId ^= 1;
        if (t->m_serve == Serve::LIAR)
            h.crc ^= 1;
        if (t->m_serve == Serve::HUGE)
            h.bytes = h.packedBytes = FILE_CLI_MAX_FILE_BYTES + 1;
        if (t->m_serve == Serve::HEADER_ONLY)
            h.bytes = h.packedBytes = FILE_CLI_MAX_FILE_BYTES;
        MsgConnSend(conn, sizeof(h), &h);
        unsigned offset = 0;
        bool skipped = false;
        while (offset < h.packedBytes && t->m_serve != Serve::HUGE && t->m_serve != Serve::HEADER_ONLY) {
            FileCliMsgData d = {};
            d.code = FILE_CLI_MSG_DATA;
            d.fileId = h.fileId;
            d.offset = offset;
            d.count = std::min(FILE_CLI_PIECE_BYTES, h.packedBytes - offset);
            std::memcpy(d.data, packed.data() + offset, d.count);
            offset += d.count;
            if (t->m_serve == Serve::SKIP_PIECE && !skipped) {
                skipped = true;
                continue;
            }
            MsgConnSend(conn, sizeof(d), &d);
            MsgConnFlush(conn);
        }
        return 1;
    }
};

std::vector<uint8_t> Noise (unsigned bytes, uint32_t seed) {
    std::vector<uint8_t> v(bytes);
    for (uint8_t & b : v) {
        seed = seed * 1103515245u + 12345u;
        b = (uint8_t)(seed >> 24);
    }
    return v;
}

} // namespace

// Files arrive whole in the order asked for: one that packs small, one
// that does not shrink (sent as it is), an empty one; a file the server
// lacks ends as not done and the next still comes.
TEST_F(FileCliTest, FilesArriveWholeInOrder) {
    std::vector<uint8_t> text;
    for (int i = 0; i < 3000; ++i)
        text.insert(text.end(), { 'g', 'r', 'a', 's', 's', ' ' });
    m_files[0x100] = text;
    m_files[0x101] = Noise(10000, 7);
    m_files[0x102] = {};
    for (uint32_t id : { 0x100u, 0x101u, 0x999u, 0x102u })
        ASSERT_TRUE(FileCliRequest(m_client, id));
    EXPECT_EQ(FileCliPending(m_client), 4u);
    Deliver();
    ASSERT_EQ(m_done.size(), 4u);
    EXPECT_EQ(m_done[0].fileId, 0x100u);
    EXPECT_TRUE(m_done[0].ok);
    EXPECT_EQ(m_done[0].bytes, text);
    EXPECT_EQ(m_done[1].bytes, m_files[0x101]);
    EXPECT_TRUE(m_done[1].ok);
    EXPECT_EQ(m_done[2].fileId, 0x999u);
    EXPECT_FALSE(m_done[2].ok);
    EXPECT_TRUE(m_done[3].ok);
    EXPECT_TRUE(m_done[3].bytes.empty());
    EXPECT_EQ(FileCliPending(m_client), 0u);
    EXPECT_EQ(m_ended, 0u);
    // The packed block as it came goes with a packed file only, and only
    // during its callback.
    std::vector<uint8_t> packed(text.size());
    FileCliMsgHeader h;
    FileCliPack(text.data(), (unsigned)text.size(), &h, packed.data());
    packed.resize(h.packedBytes);
    EXPECT_TRUE(m_done[0].hasPacked);
    EXPECT_EQ(m_done[0].packed, packed);
    for (unsigned i = 1; i < 4; ++i)
        EXPECT_FALSE(m_done[i].hasPacked) << i;
    unsigned packedBytes = 1;
    EXPECT_FALSE(FileCliPacked(m_client, &packedBytes));
    EXPECT_EQ(packedBytes, 0u);
}

// A server that answers wrongly is not believed: a checksum that does not
// match fails the file (the connection goes on); a file not asked for, a
// piece out of its place or a size past the limit ends the connection,
// and every file still asked for ends as not done.
TEST_F(FileCliTest, AServerThatLiesIsRefused) {
    const struct {
        const char * what;
        Serve serve;
        bool connectionEnds;
    } cases[] = {
        { "bad checksum", Serve::LIAR, false },
        { "another file", Serve::WRONG_ID, true },
        { "a piece missing", Serve::SKIP_PIECE, true },
        { "too large", Serve::HUGE, true },
    };
    CLogCapture log;
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        m_done.clear();
        m_ended = 0;
        SetUp();
        m_serve = c.serve;
        m_files[0x200] = Noise(9000, 3);
        ASSERT_TRUE(FileCliRequest(m_client, 0x200));
        ASSERT_TRUE(FileCliRequest(m_client, 0x201));
        Deliver();
        ASSERT_GE(m_done.size(), 1u);
        EXPECT_EQ(m_done[0].fileId, 0x200u);
        EXPECT_FALSE(m_done[0].ok);
        EXPECT_EQ(m_ended, c.connectionEnds ? 1u : 0u);
        EXPECT_EQ(FileCliIsEnded(m_client), c.connectionEnds);
        if (c.connectionEnds) {
            ASSERT_EQ(m_done.size(), 2u);
            EXPECT_FALSE(m_done[1].ok);
            EXPECT_FALSE(FileCliRequest(m_client, 0x202)) << "nothing is sent on an ended connection";
        }
    }
    EXPECT_TRUE(log.Contains("FileCli"));
}

// A header alone claims no memory: the buffer grows as the pieces come,
// and the progress count moves with every answer and piece taken.
TEST_F(FileCliTest, TheBufferGrowsAsThePiecesCome) {
    m_serve = Serve::HEADER_ONLY;
    m_files[0x400] = Noise(100, 5);
    const uint32_t before = FileCliProgress(m_client);
    MemResetLargestRequest();
    ASSERT_TRUE(FileCliRequest(m_client, 0x400));
    Deliver();
    EXPECT_LT(MemGetLargestRequest(), 1u << 20);
    EXPECT_EQ(FileCliProgress(m_client), before + 1);
    EXPECT_TRUE(m_done.empty());
    EXPECT_EQ(FileCliPending(m_client), 1u);
    // Pieces of a file that does arrive move the count on.
    TearDown();
    SetUp();
    m_done.clear();
    m_serve = Serve::FILES;
    m_files[0x401] = Noise(3 * FILE_CLI_PIECE_BYTES, 6);
    ASSERT_TRUE(FileCliRequest(m_client, 0x401));
    Deliver();
    ASSERT_EQ(m_done.size(), 1u);
    EXPECT_TRUE(m_done[0].ok);
    EXPECT_EQ(FileCliProgress(m_client), 4u);
}

// The file channel's wire form of a file's answer: its header and its
// pieces, each message its code (with the unpacked flag) and its fields.
TestBytes WireAnswer (uint32_t fileId, const std::vector<uint8_t> & bytes) {
    TestBytes out;
    auto put16 = [&] (uint32_t v) {
        out.push_back((uint8_t)v);
        out.push_back((uint8_t)(v >> 8));
    };
    auto put32 = [&] (uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    std::vector<uint8_t> packed(bytes.size() + 1);
    FileCliMsgHeader h = {};
    FileCliPack(bytes.data(), (unsigned)bytes.size(), &h, packed.data());
    put16(FILE_CLI_MSG_HEADER | 0x8000);
    for (uint32_t v : { fileId, h.result, h.bytes, h.packedBytes, h.crc })
        put32(v);
    for (uint32_t offset = 0; offset < h.packedBytes;) {
        const uint32_t count = std::min(FILE_CLI_PIECE_BYTES, h.packedBytes - offset);
        put16(FILE_CLI_MSG_DATA | 0x8000);
        put32(fileId);
        put32(offset);
        put16(count);
        out.insert(out.end(), packed.begin() + offset, packed.begin() + offset + count);
        offset += count;
    }
    return out;
}

// Damaged answers, as the wire carries them, to a request: a file comes
// whole and checked, or not at all, and a connection the client ends as a
// protocol error is made anew.
TEST_F(FileCliTest, DamagedAnswersAreTakenWholeOrRefused) {
    m_serve = Serve::SILENT;
    const std::vector<uint8_t> small = Noise(100, 8), large = Noise(3 * FILE_CLI_PIECE_BYTES + 17, 9);
    const std::vector<uint8_t> zeros(20000, 0);
    // The wire form as written is taken.
    ASSERT_TRUE(FileCliRequest(m_client, 0x500));
    const TestBytes wire = WireAnswer(0x500, large);
    MsgConnSendRaw(m_server, (unsigned)wire.size(), wire.data());
    Deliver();
    ASSERT_EQ(m_done.size(), 1u);
    EXPECT_TRUE(m_done[0].ok);
    EXPECT_EQ(m_done[0].bytes, large);
    unsigned remade = 0, taken = 0;
    TestMutations(0x46494c45, { WireAnswer(0x500, small), WireAnswer(0x500, large), WireAnswer(0x500, zeros) }, TestMutationCount(3000), [&] (const TestBytes & input) {
        if (FileCliIsEnded(m_client) || FileCliPending(m_client) >= FILE_CLI_MAX_PENDING) {
            TearDown();
            SetUp();
            m_serve = Serve::SILENT;
            ++remade;
        }
        m_done.clear();
        if (!FileCliRequest(m_client, 0x500))
            return;
        MsgConnSendRaw(m_server, (unsigned)input.size(), input.data());
        Deliver();
        for (const Done & d : m_done) {
            if (!d.ok)
                continue;
            ++taken;
            EXPECT_TRUE(d.bytes == small || d.bytes == large || d.bytes == zeros) << "a file taken that is not the one sent";
        }
    });
    printf("%u connections made anew, %u files taken\n", remade, taken);
}

// At most FILE_CLI_MAX_PENDING requests wait at once.
TEST_F(FileCliTest, PendingRequestsAreBounded) {
    for (unsigned i = 0; i < FILE_CLI_MAX_PENDING; ++i)
        ASSERT_TRUE(FileCliRequest(m_client, 0x300 + i));
    EXPECT_FALSE(FileCliRequest(m_client, 0x999));
    Deliver();
    EXPECT_EQ(m_done.size(), FILE_CLI_MAX_PENDING);
    EXPECT_TRUE(FileCliRequest(m_client, 0x999));
}

// A packed file keeps its checksum of the expanded bytes.
TEST(FileCliPackTest, TheHeaderCarriesSizesAndTheChecksum) {
    const std::vector<uint8_t> zeros(5000, 0);
    std::vector<uint8_t> packed(zeros.size());
    FileCliMsgHeader h = {};
    FileCliPack(zeros.data(), (unsigned)zeros.size(), &h, packed.data());
    EXPECT_EQ(h.bytes, 5000u);
    EXPECT_LT(h.packedBytes, 1000u);
    EXPECT_EQ(h.crc, Crc32(0, zeros.data(), 5000));
}
