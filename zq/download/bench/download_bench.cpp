// The downloader's throughput: 1,000 files of 16 KiB and 10 of 4 MiB
// fetched from the loopback file server over 127.0.0.1 into a fresh
// archive, timed from the requests until every file is stored and then
// until the archive is closed (its last commit on disk). Not a test. The
// files are written to the folder of ZQ_DOWNLOAD_BENCH_DIR (a scratch
// folder without it) and stay there, so that another fetcher can serve the
// same files; each is named by its id in eight hexadecimal digits. Prints
// one line a case: case, files, MiB, seconds to stored, seconds to closed,
// MiB/s to closed.
#include "zq/download/download.h"

#include "net/filecli/filecli.h"
#include "net/msg/msg.h"
#include "zq/netsrv/gcsrv.h"

#include "base/compress/cmp.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/exe/filetestutil.h"
#include "engine/event/eventtest.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace evtest;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds (Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The file client registers its channel on its first connection; the
// registry must be empty again before the exit-time check.
class ChannelEnvironment : public testing::Environment {
public:
    void TearDown () override { MsgChannelDestroyAll(); }
};
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new ChannelEnvironment);

void CreateHandler (const EventHdr &, const void *) {
    MsgStartup();
}

// Bytes of a game file: half its nibbles noise, so that it packs to
// about half.
std::vector<uint8_t> Content (unsigned bytes, uint32_t seed) {
    std::vector<uint8_t> v(bytes);
    uint32_t x = seed * 2654435761u + 1;
    for (unsigned i = 0; i < bytes; ++i) {
        x = x * 1664525u + 1013904223u;
        v[i] = (uint8_t)((x >> 28) | ((i & 0xf0) & 0x30));
    }
    return v;
}

struct Case {
    const char * name;
    unsigned count;
    unsigned bytes;
    uint32_t firstId;
};
const Case s_cases[] = {
    { "1000x16KiB", 1000, 16 * 1024, 0x100000 },
    { "10x4MiB", 10, 4 * 1024 * 1024, 0x200000 },
};

class DownloadBench : public EventTest {
public:
    CFileTestDir m_scratch{ L"download_bench" };
    std::wstring m_files;
    void SetUp () override {
        EventTest::SetUp();
        const char * dir = std::getenv("ZQ_DOWNLOAD_BENCH_DIR");
        if (dir && *dir) {
            m_files.assign(dir, dir + strlen(dir));
        } else
            m_files = m_scratch.Path(L"files");
        CreateDirectoryW(m_files.c_str(), nullptr);
    }
    void Run (const Case & c);
    void Write (uint32_t id, const std::vector<uint8_t> & bytes) {
        wchar_t name[16];
        swprintf(name, 16, L"%08x", id);
        FILE * f = _wfopen((m_files + L"\\" + name).c_str(), L"wb");
        ASSERT_TRUE(f);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
};

// One case: its files written and served, fetched into a fresh archive.
void DownloadBench::Run(const Case & c) {
    for (unsigned i = 0; i < c.count; ++i)
        Write(c.firstId + i, Content(c.bytes, c.firstId + i));
    GcSrv * srv = GcSrvStartFiles(0, m_files.c_str());
    ASSERT_TRUE(srv);
    const std::wstring archivePath = m_scratch.Path(L"bench.dat");
    DeleteFileW(archivePath.c_str());
    HArchive archive = ArchiveOpen(archivePath.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    ASSERT_TRUE(archive);
    ArchiveSetDefault(archive);
    EventContext * context = EventTest::Create(0, CreateHandler);
    EventTest::Idle(1000);
    ExeAddr addr;
    ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(srv)));
    std::vector<uint32_t> ids(c.count);
    for (unsigned i = 0; i < c.count; ++i)
        ids[i] = c.firstId + i;
    static bool s_idle;
    s_idle = false;
    const Clock::time_point start = Clock::now();
    In(context, [&] {
        DownloadStartup(&addr);
        DownloadRequest(c.count, ids.data(), 0);
        DownloadWhenIdle([] { s_idle = true; }, 0);
    });
    const Clock::time_point deadline = start + std::chrono::seconds(120);
    while (!s_idle && Clock::now() < deadline) {
        In(context, [] { DownloadPoll(); });
        EventTest::Idle(F().ms);
    }
    const Clock::time_point stored = Clock::now();
    unsigned present = 0;
    for (uint32_t id : ids)
        present += ArchiveHasFile(archive, id, 0) != 0;
    EXPECT_EQ(present, c.count);
    In(context, [] {
        DownloadShutdown();
        DownloadTrackReset();
        MsgShutdown();
    });
    GcSrvStop(srv);
    FileTestCloseArchive(archive);
    const Clock::time_point closed = Clock::now();
    const double mib = (double)c.count * c.bytes / (1024.0 * 1024.0);
    std::printf("%-12s %6u %8.1f %12.3f %12.3f %10.1f\n", c.name, present, mib, Seconds(stored - start), Seconds(closed - start), mib / Seconds(closed - start));
    std::fflush(stdout);
}

TEST_F(DownloadBench, SmallFiles) {
    std::printf("%-12s %6s %8s %12s %12s %10s\n", "case", "files", "MiB", "stored s", "closed s", "MiB/s");
    Run(s_cases[0]);
}

TEST_F(DownloadBench, LargeFiles) {
    Run(s_cases[1]);
}

// Where a large file's time goes: its packing (the file server's) and its
// checking and expanding (the client's), seconds a file.
TEST_F(DownloadBench, PackAndExpandOfALargeFile) {
    const std::vector<uint8_t> data = Content(s_cases[1].bytes, 1);
    std::vector<uint8_t> packed(data.size());
    FileCliMsgHeader header = {};
    const Clock::time_point start = Clock::now();
    FileCliPack(data.data(), (unsigned)data.size(), &header, packed.data());
    const Clock::time_point packedAt = Clock::now();
    std::vector<uint8_t> expanded(data.size());
    ASSERT_TRUE(CmpDecompress(expanded.data(), (unsigned)expanded.size(), packed.data(), header.packedBytes, nullptr, 0));
    const Clock::time_point expandedAt = Clock::now();
    EXPECT_EQ(expanded, data);
    std::printf("4 MiB file: packed to %u bytes in %.3f s, expanded in %.3f s\n", header.packedBytes, Seconds(packedAt - start), Seconds(expandedAt - packedAt));
}

} // namespace
