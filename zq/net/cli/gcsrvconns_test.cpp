// The loopback servers' bounds: the records they keep, and the connections
// that came and went, which they free.
#include "zq/netsrv/gcsrv.h"
#include "zq/netsrv/gcsrvlocal.h"

#include "base/rtl/mem.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <chrono>
#include <thread>

namespace {

// The bytes of every live block of the allocator.
uint64_t LiveBytes () {
    uint64_t bytes = 0;
    MemWalkBlocks([] (void * param, const void *, unsigned size, const char *, int) { *static_cast<uint64_t *>(param) += size; }, &bytes);
    return bytes;
}

// Opens count connections to the server, one after another, each closed at
// once; true once the server has accepted them all and holds none.
bool Cycle (GcSrv * srv, unsigned count) {
    const unsigned accepted = GcSrvAccepted(srv);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons((u_short)GcSrvPort(srv));
    for (unsigned i = 0; i < count; ++i) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET)
            return false;
        const bool connected = connect(s, (const sockaddr *)&addr, sizeof(addr)) == 0;
        // A few bytes that are no message of the protocol.
        if (connected)
            (void)send(s, "abcd", 4, 0);
        closesocket(s);
        if (!connected)
            return false;
        // The listener's backlog is short: the server takes them as they come.
        for (int wait = 0; wait < 1000 && GcSrvAccepted(srv) < accepted + i + 1; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int wait = 0; wait < 10000; ++wait) {
        if (GcSrvAccepted(srv) == accepted + count && GcSrvHeld(srv) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(GcSrvBounds, AThousandConnectionsMadeAndClosedHoldNoMoreThanTen) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    GcSrv * srv = GcSrvStart(0, GC_SRV_ANSWER);
    ASSERT_TRUE(srv);
    ASSERT_TRUE(Cycle(srv, 10)) << "accepted " << GcSrvAccepted(srv) << ", held " << GcSrvHeld(srv);
    const uint64_t afterTen = LiveBytes();
    ASSERT_TRUE(Cycle(srv, 1000)) << "accepted " << GcSrvAccepted(srv) << ", held " << GcSrvHeld(srv);
    const uint64_t afterThousand = LiveBytes();
    // A connection's records take a few kilobytes: 990 of them kept would
    // be megabytes.
    EXPECT_LE(afterThousand, afterTen + 64 * 1024) << afterTen << " bytes after 10, " << afterThousand << " after 1,000";
    EXPECT_EQ(GcSrvOpen(srv), 0u);
    GcSrvStop(srv);
    WSACleanup();
}

TEST(GcSrvBounds, KeptRecordsDropTheOldestPastTheBound) {
    std::vector<std::vector<uint8_t>> kept;
    for (unsigned i = 0; i < GC_SRV_MESSAGES_MAX + 5; ++i) {
        const uint8_t record[4] = { (uint8_t)i, (uint8_t)(i >> 8), 0, 0 };
        GcSrvKeep(kept, record, sizeof(record));
    }
    ASSERT_EQ(kept.size(), GC_SRV_MESSAGES_MAX);
    EXPECT_EQ(kept.front()[0], 5u);
    EXPECT_EQ(kept.back()[0], (uint8_t)(GC_SRV_MESSAGES_MAX + 4));
}

} // namespace
