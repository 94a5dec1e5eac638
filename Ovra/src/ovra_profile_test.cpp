#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_dspi.h"
#include "Ovra/src/ovra_profile.h"
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/win32/src/ovra_net.h"
#include <winsock2.h>

#include "Ovra/src/ovra_testwait.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

using namespace ovra;

namespace {

uint32_t s_now = 0;
OvraResult TestClock (uint32_t * outMs) {
    *outMs = s_now;
    return ResultOk;
}

struct Received {
    ProfilePacket m_header;
    std::vector<uint8_t> m_body;
};

// A system on the non-real-time NoSound output with the profiler on a port
// of the tests' own, served by hand on the tests' clock; and its clients.
class Profiler : public ::testing::Test {
protected:
    void SetUp () override {
        s_now = 1000;
        ProfileServerSetClock(TestClock);
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        m_system->m_profilerPort = PORT;
        ASSERT_EQ(OvraSystemSetOutput(m_system, 4), ResultOk);
        ASSERT_EQ(OvraSystemInit(m_system, 4, OVRA_INIT_PROFILE, nullptr), ResultOk);
        ASSERT_TRUE(ProfileServerRunning());
    }
    void TearDown () override {
        for (NetSocket s : m_clients)
            NetCloseSocket(s);
        EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
        EXPECT_FALSE(ProfileServerRunning());
        ProfileServerSetClock(nullptr);
    }
    NetSocket connect () {
        NetSocket s = OVRA_NET_NO_SOCKET;
        EXPECT_EQ(NetConnectTimeout("127.0.0.1", PORT, 2000, &s), ResultOk);
        m_clients.push_back(s);
        return s;
    }
    // A service 50 ms on.
    void service () {
        s_now += 50;
        ASSERT_EQ(ProfileServerUpdate(m_system, 50), ResultOk);
    }
    static void request (NetSocket s, uint8_t type, uint8_t subtype, uint32_t interval, uint32_t size = OVRA_PROFILE_REQUEST_BYTES) {
        uint8_t packet[OVRA_PROFILE_REQUEST_BYTES] = {};
        std::memcpy(packet, &size, 4);
        packet[12] = type;
        packet[13] = subtype;
        std::memcpy(packet + 14, &interval, 4);
        uint32_t written = 0;
        ASSERT_EQ(NetWrite(s, packet, sizeof(packet), &written), ResultOk);
    }
    // The bytes waiting on the client's socket once the loopback settles.
    static uint32_t pending (NetSocket s) {
        u_long last = 0, now = 0;
        for (int i = 0; i < 20; ++i) {
            Sleep(5);
            ioctlsocket((SOCKET)s, FIONREAD, &now);
            if (i > 2 && now == last)
                break;
            last = now;
        }
        return (uint32_t)now;
    }
    static std::vector<Received> receive (NetSocket s) {
        std::vector<Received> packets;
        for (uint32_t bytes = pending(s); bytes >= OVRA_PROFILE_HEADER_BYTES; bytes = pending(s)) {
            Received r;
            uint32_t got = 0;
            EXPECT_EQ(NetRead(s, &r.m_header, sizeof(r.m_header), &got), ResultOk);
            if (r.m_header.m_size < OVRA_PROFILE_HEADER_BYTES || r.m_header.m_size > 1 << 20)
                break;
            r.m_body.resize(r.m_header.m_size - OVRA_PROFILE_HEADER_BYTES);
            if (!r.m_body.empty()) {
                EXPECT_EQ(NetRead(s, r.m_body.data(), (uint32_t)r.m_body.size(), &got), ResultOk);
            }
            packets.push_back(r);
        }
        return packets;
    }
    // Whether the server closed the client's connection.
    static bool closed (NetSocket s) {
        pending(s);
        char byte = 0;
        u_long nonBlocking = 1;
        ioctlsocket((SOCKET)s, FIONBIO, &nonBlocking);
        int got = recv((SOCKET)s, &byte, 1, 0);
        return got == 0 || (got == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK);
    }
    static constexpr uint16_t PORT = 29302;
    OvraSystemHandle m_system = nullptr;
    std::vector<NetSocket> m_clients;
};

TEST_F(Profiler, ListensOnTheLoopbackInterfaceOnly) {
    sockaddr_in at = {};
    int length = sizeof(at);
    ASSERT_EQ(getsockname((SOCKET)ProfileServerSocket(), (sockaddr *)&at, &length), 0);
    EXPECT_EQ(at.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(ntohs(at.sin_port), PORT);
}

// Subscribed to CPU packets at 100 ms, a client gets one whenever more
// than 100 ms have passed since the last: every third service of 50 ms.
TEST_F(Profiler, CpuPacketsFollowTheSubscriptionsInterval) {
    NetSocket client = connect();
    request(client, OVRA_PROFILE_TYPE_CPU, 0, 100);
    service(); // accepted, the request read
    EXPECT_EQ(ProfileServerClientCount(), 1);
    for (int i = 0; i < 9; ++i)
        service();
    std::vector<Received> packets = receive(client);
    ASSERT_EQ(packets.size(), 3u);
    uint32_t previous = 0;
    for (const Received & p : packets) {
        EXPECT_EQ(p.m_header.m_size, 24u);
        EXPECT_EQ(p.m_header.m_type, OVRA_PROFILE_TYPE_CPU);
        EXPECT_EQ(p.m_header.m_zero, 0);
        EXPECT_EQ(p.m_header.m_stamp - previous, 150u);
        previous = p.m_header.m_stamp;
        float usage[3] = {};
        std::memcpy(usage, p.m_body.data(), sizeof(usage));
        for (float u : usage)
            EXPECT_TRUE(u >= 0.0f && u <= 100.0f) << u;
    }
}

// An interval of 0 for a kind without a subscription makes one that gets
// every packet; another cancels it. Packets of kinds not asked for stay
// away, and requests of another type are passed over.
TEST_F(Profiler, AnIntervalOfZeroSubscribesAndThenCancels) {
    NetSocket client = connect();
    request(client, OVRA_PROFILE_TYPE_CPU, 0, 0);
    request(client, OVRA_PROFILE_TYPE_DSP, 7, 0); // no such kind is made
    service();
    for (int i = 0; i < 4; ++i)
        service();
    std::vector<Received> packets = receive(client);
    ASSERT_EQ(packets.size(), 4u);
    for (const Received & p : packets)
        EXPECT_EQ(p.m_header.m_type, OVRA_PROFILE_TYPE_CPU);
    request(client, OVRA_PROFILE_TYPE_CPU, 0, 0);
    service(); // its packet goes before the request is read
    service();
    service();
    EXPECT_EQ(receive(client).size(), 1u);
    EXPECT_EQ(ProfileServerClientCount(), 1);
}

// A request whose size is not a request's, or whose body does not come,
// drops its client without reading past the request or holding the
// service; so does a client that went away.
TEST_F(Profiler, BadStalledAndGoneClientsAreDropped) {
    struct Case {
        const char * name;
        uint32_t size;
        bool whole;
    };
    const Case cases[] = { { "short", 11, true }, { "long", 40, true }, { "stalled", OVRA_PROFILE_REQUEST_BYTES, false } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        NetSocket client = connect();
        service();
        ASSERT_EQ(ProfileServerClientCount(), 1);
        uint8_t packet[OVRA_PROFILE_REQUEST_BYTES] = {};
        std::memcpy(packet, &c.size, 4);
        packet[12] = OVRA_PROFILE_TYPE_CPU;
        uint32_t written = 0;
        ASSERT_EQ(NetWrite(client, packet, c.whole ? sizeof(packet) : OVRA_PROFILE_HEADER_BYTES, &written), ResultOk);
        pending(client);
        service();
        EXPECT_EQ(ProfileServerClientCount(), 0);
        EXPECT_TRUE(closed(client));
    }
    NetSocket gone = connect();
    service();
    ASSERT_EQ(ProfileServerClientCount(), 1);
    NetCloseSocket(gone);
    m_clients.back() = OVRA_NET_NO_SOCKET;
    EXPECT_TRUE(OvraTestWaitFor([&] {
        service();
        return ProfileServerClientCount() == 0;
    }));
}

TEST_F(Profiler, ConnectionsPastTheLimitAreClosed) {
    for (int i = 0; i <= OVRA_PROFILE_MAX_CLIENTS; ++i) {
        connect();
        service();
    }
    EXPECT_EQ(ProfileServerClientCount(), OVRA_PROFILE_MAX_CLIENTS);
    EXPECT_TRUE(closed(m_clients.back()));
    EXPECT_FALSE(closed(m_clients.front()));
}

struct Entry {
    uint32_t m_unit;
    std::string m_name;
    uint32_t m_inputs;
    int32_t m_level;
};

std::vector<Entry> Entries (const Received & packet) {
    std::vector<Entry> entries;
    for (size_t at = 0; at + OVRA_PROFILE_DSP_ENTRY_BYTES <= packet.m_body.size(); at += OVRA_PROFILE_DSP_ENTRY_BYTES) {
        ProfileDspEntry e;
        std::memcpy(&e, packet.m_body.data() + at, sizeof(e));
        entries.push_back({ e.m_unit, std::string(e.m_name, strnlen(e.m_name, sizeof(e.m_name))), e.m_inputs, e.m_treeLevel });
    }
    return entries;
}

// The graph from the head down, each unit's first input next; a unit that
// feeds two others is listed under both and expanded under the first.
TEST_F(Profiler, TheDspGraphIsListedFromTheHeadDown) {
    auto make = [this] (const char * name) {
        DspDescription d = {};
        std::strncpy(d.m_name, name, sizeof(d.m_name) - 1);
        d.m_channels = 2;
        auto * unit = OvraNew<DSPI>();
        EXPECT_EQ(unit->init(m_system, &d), ResultOk);
        return unit;
    };
    DSPI * b = make("test b");
    DSPI * c = make("test c");
    DSPI * shared = make("test shared");
    DSPI * leaf = make("test leaf");
    ASSERT_EQ(m_system->m_channelGroupTarget->addInput(b, nullptr), ResultOk);
    ASSERT_EQ(m_system->m_channelGroupTarget->addInput(c, nullptr), ResultOk);
    ASSERT_EQ(b->addInput(shared, nullptr), ResultOk);
    ASSERT_EQ(c->addInput(shared, nullptr), ResultOk);
    ASSERT_EQ(shared->addInput(leaf, nullptr), ResultOk);
    NetSocket client = connect();
    request(client, OVRA_PROFILE_TYPE_DSP, 0, 0);
    service();
    service();
    std::vector<Received> packets = receive(client);
    ASSERT_EQ(packets.size(), 1u);
    const Received & packet = packets[0];
    EXPECT_EQ(packet.m_header.m_type, OVRA_PROFILE_TYPE_DSP);
    ASSERT_EQ((packet.m_header.m_size - OVRA_PROFILE_HEADER_BYTES) % OVRA_PROFILE_DSP_ENTRY_BYTES, 0u);
    std::vector<Entry> entries = Entries(packet);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].m_unit, (uint32_t)(uintptr_t)m_system->m_soundCard);
    int sharedSeen = 0, leafSeen = 0;
    size_t firstShared = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].m_name == "test shared" && sharedSeen++ == 0)
            firstShared = i;
        if (entries[i].m_name == "test leaf") {
            ++leafSeen;
            EXPECT_EQ(i, firstShared + 1); // under the first listing
        }
    }
    EXPECT_EQ(sharedSeen, 2);
    EXPECT_EQ(leafSeen, 1);
    for (const Entry & e : entries) {
        if (e.m_name == "test shared") {
            EXPECT_EQ(e.m_inputs, 1u);
        }
    }
    for (DSPI * unit : { leaf, shared, b, c })
        unit->release(true);
}

} // namespace

namespace {

// What has come on a socket so far, without waiting.
void Drain (NetSocket s, std::vector<uint8_t> * into) {
    for (;;) {
        u_long waiting = 0;
        ioctlsocket((SOCKET)s, FIONREAD, &waiting);
        if (waiting == 0)
            return;
        size_t at = into->size();
        into->resize(at + waiting);
        int got = recv((SOCKET)s, reinterpret_cast<char *>(into->data() + at), (int)waiting, 0);
        into->resize(at + (got > 0 ? (size_t)got : 0));
        if (got <= 0)
            return;
    }
}

// The sequence numbers of the whole packets in a stream of them.
std::vector<uint32_t> Sequence (const std::vector<uint8_t> & stream, bool * outWhole) {
    std::vector<uint32_t> numbers;
    size_t at = 0;
    while (at + OVRA_PROFILE_HEADER_BYTES + 4 <= stream.size()) {
        ProfilePacket header;
        std::memcpy(&header, stream.data() + at, sizeof(header));
        if (header.m_size < OVRA_PROFILE_HEADER_BYTES + 4 || at + header.m_size > stream.size())
            break;
        uint32_t number = 0;
        std::memcpy(&number, stream.data() + at + OVRA_PROFILE_HEADER_BYTES, 4);
        numbers.push_back(number);
        at += header.m_size;
    }
    *outWhole = at == stream.size();
    return numbers;
}

} // namespace

// A client that reads nothing fills its buffers: it misses the packets
// that do not fit, whole, and stays connected; a client that reads gets
// every packet.
TEST_F(Profiler, AClientWhoseBufferIsFullMissesPacketsWhole) {
    NetSocket reader = connect();
    // A small receive window, set before connecting so that it holds.
    SOCKET raw = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(raw, INVALID_SOCKET);
    int size = 4096;
    setsockopt(raw, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&size), sizeof(size));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(PORT);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(raw, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    auto stalled = (NetSocket)raw;
    m_clients.push_back(stalled);
    request(reader, OVRA_PROFILE_TYPE_DSP, 7, 0);
    request(stalled, OVRA_PROFILE_TYPE_DSP, 7, 0);
    service();
    service(); // one connection taken a service
    ASSERT_EQ(ProfileServerClientCount(), 2);
    constexpr uint32_t BYTES = 6000;
    std::vector<uint8_t> packet(BYTES, 0xAB);
    auto * header = reinterpret_cast<ProfilePacket *>(packet.data());
    std::vector<uint8_t> read;
    uint32_t sent = 0, full = 0;
    for (; sent < 20000 && full < 5; ++sent) {
        header->m_size = BYTES;
        header->m_type = OVRA_PROFILE_TYPE_DSP;
        header->m_subtype = 7;
        header->m_zero = 0;
        std::memcpy(packet.data() + OVRA_PROFILE_HEADER_BYTES, &sent, 4);
        ++s_now; // a subscription of interval 0 takes a packet a millisecond
        OvraResult result = ProfileServerSend(header);
        ASSERT_TRUE(result == ResultOk || result == ResultNetWouldBlock) << result;
        if (result == ResultNetWouldBlock)
            ++full;
        Drain(reader, &read);
    }
    ASSERT_EQ(full, 5u) << "the stalled client's buffers never filled, clients " << ProfileServerClientCount();
    service();
    pending(reader);
    Drain(reader, &read);
    bool whole = false;
    std::vector<uint32_t> got = Sequence(read, &whole);
    EXPECT_TRUE(whole);
    ASSERT_EQ(got.size(), sent);
    for (uint32_t i = 0; i < sent; ++i)
        ASSERT_EQ(got[i], i);
    EXPECT_EQ(ProfileServerClientCount(), 2);
    // The stalled client, read at last: whole packets in order, some gone.
    std::vector<uint8_t> late;
    for (int i = 0; i < 50; ++i) {
        Drain(stalled, &late);
        service();
        Sleep(2);
    }
    Drain(stalled, &late);
    std::vector<uint32_t> kept = Sequence(late, &whole);
    EXPECT_TRUE(whole);
    ASSERT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), (size_t)sent);
    for (size_t i = 1; i < kept.size(); ++i)
        EXPECT_LT(kept[i - 1], kept[i]);
}
