// The downloader against the loopback file server, over real sockets on
// 127.0.0.1, in an event context on an injected clock.
#include "zq/download/download.h"

#include "net/filecli/filecli.h"
#include "net/msg/msg.h"
#include "zq/netsrv/gcsrv.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/exe/filetestutil.h"
#include "engine/event/eventtest.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace evtest;

namespace {

class ChannelEnvironment : public testing::Environment {
public:
    void TearDown () override { MsgChannelDestroyAll(); }
};
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new ChannelEnvironment);

void CreateHandler (const EventHdr &, const void *) {
    MsgStartup();
}

// The stall watch's clock in the tests that set it.
unsigned s_clockMs;

std::vector<uint8_t> Bytes (unsigned n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (unsigned i = 0; i < n; ++i)
        v[i] = (uint8_t)(seed + i * 7 + (i >> 5));
    return v;
}

class Downloads : public EventTest {
protected:
    EventContext * m_context = nullptr;
    GcSrv * m_srv = nullptr;
    CFileTestDir m_dir{ L"download" };
    HArchive m_archive = nullptr;
    std::wstring m_files;
    ExeAddr m_addr = {};

    void SetUp () override {
        EventTest::SetUp();
        int error = 0;
        m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
        m_files = m_dir.Path(L"files");
        CreateDirectoryW(m_files.c_str(), nullptr);
        m_srv = GcSrvStartFiles(0, m_files.c_str());
        ASSERT_TRUE(m_srv);
        m_context = Create(0, CreateHandler);
        Idle(1000);
        ASSERT_TRUE(ExeAddrParse(&m_addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In(m_context, [&] { DownloadStartup(&m_addr); });
    }
    void TearDown () override {
        In(m_context, [] {
            DownloadShutdown();
            DownloadTrackReset();
            MsgShutdown();
        });
        GcSrvStop(m_srv);
        EventTest::TearDown();
        FileTestCloseArchive(m_archive);
    }
    void Serve (uint32_t fileId, const std::vector<uint8_t> & bytes) {
        wchar_t name[16];
        swprintf(name, 16, L"%08x", fileId);
        FILE * f = _wfopen((m_files + L"\\" + name).c_str(), L"wb");
        ASSERT_TRUE(f);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    std::vector<uint8_t> Stored (uint32_t fileId) {
        std::vector<uint8_t> out;
        HFile f = FileOpenIdStream(nullptr, fileId, 0, FILE_OPEN_READ, nullptr);
        if (!f)
            return out;
        for (DWORD start = GetTickCount(); !FileIsLoaded(f) && GetTickCount() - start < FILE_TEST_DEADLINE_MS;)
            Sleep(1);
        if (!FileIsLoaded(f)) {
            (void)FileClose(f);
            ADD_FAILURE() << "file " << fileId << " did not load";
            return out;
        }
        unsigned bytes = 0;
        const auto * data = static_cast<const uint8_t *>(FileLock(f, &bytes));
        if (data)
            out.assign(data, data + bytes);
        FileUnlock(f, data);
        (void)FileClose(f);
        return out;
    }
    template <class T>
    bool Pump (T done) {
        return evtest::PumpRealTime(
            [&] (unsigned) {
                In(m_context, [] { DownloadPoll(); });
                Idle(F().ms);
            },
            done);
    }
    void Settle () {
        for (DWORD start = GetTickCount(); GetTickCount() - start < 200;) {
            In(m_context, [] { DownloadPoll(); });
            Idle(F().ms);
            Sleep(2);
        }
    }
    bool Has (uint32_t fileId) { return ArchiveHasFile(nullptr, fileId, 0) != 0; }
    // The next run of the program: the downloader ends its run, the
    // archive is closed and opened again, and a new run begins.
    void NextRun () {
        In(m_context, [] { DownloadShutdown(); });
        FileTestCloseArchive(m_archive);
        int error = 0;
        m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
        In(m_context, [&] { DownloadStartup(&m_addr); });
    }
    // Files the downloader did not store (written here, as an archive from
    // before the record holds them) that leave room bytes of the budget,
    // in pieces of the largest size a connection takes.
    void Fill (uint64_t room, uint32_t firstId) {
        const uint64_t target = DOWNLOAD_ARCHIVE_BUDGET_BYTES - room;
        std::vector<uint8_t> piece(FILE_CLI_MAX_FILE_BYTES);
        for (uint32_t id = firstId;; ++id) {
            const uint64_t stored = ArchiveGetStoredBytes(nullptr);
            ASSERT_LT(stored, target);
            const uint64_t left = target - stored;
            piece.resize(left < FILE_CLI_MAX_FILE_BYTES ? (size_t)left : FILE_CLI_MAX_FILE_BYTES);
            for (size_t i = 0; i < piece.size(); i += 4096)
                piece[i] = (uint8_t)(id + i / 4096);
            Write(id, piece);
            if (piece.size() == left)
                break;
        }
        ASSERT_EQ(ArchiveGetStoredBytes(nullptr), target);
    }
    void Write (uint32_t fileId, const std::vector<uint8_t> & bytes) {
        HFile f = FileOpenIdStream(nullptr, fileId, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(f);
        EXPECT_TRUE(FileWritePacked(f, bytes.data(), (unsigned)bytes.size(), nullptr, 0));
        EXPECT_TRUE(FileClose(f));
    }
};

} // namespace

// Files asked for come from the file server into the archive, whole; a
// file already there or asked for twice is fetched once; one the server
// lacks fails, logged; the tracker counts the bytes stored and ends once
// the downloader is idle, running the procedures that waited for it.
TEST_F(Downloads, MissingFilesComeIntoTheArchive) {
    const std::vector<uint8_t> a = Bytes(20000, 1), b(30000, 'z');
    Serve(0x5001, a);
    Serve(0x5002, b);
    static unsigned s_idle = 0;
    s_idle = 0;
    CLogCapture log;
    In(m_context, [] {
        DownloadTrackSet(0, 0);
        const uint32_t ids[] = { 0x5001, 0x5002, 0x5001, 0x5003 };
        DownloadRequest(4, ids, DOWNLOAD_FLAG_LOW_PRIORITY);
        EXPECT_TRUE(DownloadIsActive());
        DownloadWhenIdle([] { ++s_idle; }, 0);
    });
    EXPECT_EQ(s_idle, 0u);
    ASSERT_TRUE(Pump([&] { return Has(0x5001) && Has(0x5002) && log.Contains("5003"); }));
    EXPECT_EQ(Stored(0x5001), a);
    EXPECT_EQ(Stored(0x5002), b);
    EXPECT_FALSE(Has(0x5003));
    ASSERT_TRUE(Pump([] { return s_idle == 1; }));
    uint32_t amount = 0;
    In(m_context, [&] {
        amount = DownloadTrackGet();
        EXPECT_FALSE(DownloadIsActive());
    });
    EXPECT_EQ(amount, 50000u);
    // Once stored, a file is not asked for again.
    const unsigned asked = GcSrvMessages(m_srv);
    EXPECT_EQ(asked, 3u);
    In(m_context, [] {
        const uint32_t again = 0x5001;
        DownloadRequest(1, &again, 0);
    });
    Settle();
    EXPECT_EQ(GcSrvMessages(m_srv), asked);
}

// A transfer counts as running before anything tracks it: the network
// indicator starts its tracker only on seeing one, and then counts the
// bytes stored from there.
TEST_F(Downloads, ATransferRunsBeforeTheTrackerStarts) {
    Serve(0x5101, Bytes(4000, 5));
    In(m_context, [] {
        EXPECT_FALSE(DownloadIsActive());
        const uint32_t id = 0x5101;
        DownloadRequest(1, &id, 0);
        EXPECT_TRUE(DownloadIsActive());
        DownloadTrackSet(0, 0);
    });
    ASSERT_TRUE(Pump([&] { return Has(0x5101); }));
    Settle();
    uint32_t amount = 0;
    In(m_context, [&] {
        amount = DownloadTrackGet();
        EXPECT_FALSE(DownloadIsActive());
    });
    EXPECT_EQ(amount, 4000u);
}

// High-priority files go ahead of those waiting; without a file server
// every request fails, logged, and nothing waits.
TEST_F(Downloads, HighPriorityFirstAndNoServerFails) {
    Serve(0x6001, Bytes(100, 3));
    Serve(0x6002, Bytes(100, 4));
    In(m_context, [] {
        const uint32_t low = 0x6001, high = 0x6002;
        DownloadRequest(1, &low, 0);
        DownloadRequest(1, &high, DOWNLOAD_FLAG_HIGH_PRIORITY);
    });
    ASSERT_TRUE(Pump([&] { return Has(0x6001) && Has(0x6002); }));
    uint32_t first[2] = {};
    ASSERT_GE(GcSrvGetMessage(m_srv, 0, first, sizeof(first)), 8u);
    EXPECT_EQ(first[1], 0x6002u);

    CLogCapture log;
    In(m_context, [] {
        DownloadStartup(nullptr);
        const uint32_t id = 0x6003;
        DownloadRequest(1, &id, 0);
        DownloadPoll();
    });
    EXPECT_TRUE(log.Contains("no file server"));
    static bool s_ran = false;
    In(m_context, [] { DownloadWhenIdle([] { s_ran = true; }, 0); });
    EXPECT_TRUE(s_ran) << "nothing waits";
}

// A file the server does not hold, and one asked for with no file server,
// are told to the failure procedure, once each; a file that came is not.
std::vector<uint32_t> & FailedFiles () {
    static std::vector<uint32_t> s_failed;
    return s_failed;
}
TEST_F(Downloads, FilesGivenUpOnAreTold) {
    FailedFiles().clear();
    Serve(0x6101, Bytes(50, 1));
    In(m_context, [] {
        DownloadSetFailedProc([] (uint32_t fileId) { FailedFiles().push_back(fileId); });
        const uint32_t ids[] = { 0x6101, 0x6102 };
        DownloadRequest(2, ids, 0);
    });
    ASSERT_TRUE(Pump([&] { return Has(0x6101) && !FailedFiles().empty(); }));
    EXPECT_EQ(FailedFiles(), std::vector<uint32_t>{ 0x6102 });
    In(m_context, [] {
        DownloadStartup(nullptr);
        const uint32_t id = 0x6103;
        DownloadRequest(1, &id, 0);
        DownloadPoll();
    });
    EXPECT_EQ(FailedFiles(), (std::vector<uint32_t>{ 0x6102, 0x6103 }));
    In(m_context, [] { DownloadSetFailedProc(nullptr); });
}

// A transfer that stalls (the header came, no piece follows) is closed
// after DOWNLOAD_STALL_MS and its file asked for again, at most
// DOWNLOAD_MAX_TRIES times in all.
TEST_F(Downloads, AStalledTransferIsAskedForAgain) {
    s_clockMs = 5000;
    In(m_context, [] { DownloadSetClock([] { return s_clockMs; }); });
    const std::vector<uint8_t> a = Bytes(50000, 9);
    Serve(0x7001, a);
    Serve(0x7002, a);
    GcSrvSetMode(m_srv, GC_SRV_SILENT);
    CLogCapture log;
    In(m_context, [] {
        const uint32_t id = 0x7001;
        DownloadRequest(1, &id, 0);
    });
    ASSERT_TRUE(Pump([this] { return GcSrvMessages(m_srv) == 1; }));
    Settle();
    s_clockMs += DOWNLOAD_STALL_MS - 100;
    Settle();
    EXPECT_FALSE(log.Contains("took nothing"));
    GcSrvSetMode(m_srv, GC_SRV_ANSWER);
    s_clockMs += 200;
    ASSERT_TRUE(Pump([&] { return Has(0x7001); })) << "the stalled transfer waits for ever";
    EXPECT_TRUE(log.Contains("Download: the file connection took nothing in 30 s"));
    EXPECT_EQ(Stored(0x7001), a);
    EXPECT_EQ(GcSrvMessages(m_srv), 2u);
    // A server that always stalls: the file fails after the last try.
    GcSrvSetMode(m_srv, GC_SRV_SILENT);
    In(m_context, [] {
        const uint32_t id = 0x7002;
        DownloadRequest(1, &id, 0);
    });
    for (unsigned i = 0; i < DOWNLOAD_MAX_TRIES; ++i) {
        ASSERT_TRUE(Pump([&] { return GcSrvMessages(m_srv) == 3 + i; })) << i;
        Settle();
        s_clockMs += DOWNLOAD_STALL_MS + 10;
    }
    ASSERT_TRUE(Pump([&] { return log.Contains("Download: file 00007002 failed"); }));
    EXPECT_EQ(GcSrvMessages(m_srv), 2u + DOWNLOAD_MAX_TRIES);
    EXPECT_FALSE(Has(0x7002));
    In(m_context, [] { DownloadSetClock(nullptr); });
}

// The queue holds at most DOWNLOAD_MAX_QUEUED files; more are dropped,
// logged, as are ids that name no file of the archive.
TEST_F(Downloads, TheQueueIsBounded) {
    CLogCapture log;
    In(m_context, [] {
        DownloadStartup(nullptr);
        std::vector<uint32_t> ids(DOWNLOAD_MAX_QUEUED + 10);
        for (unsigned i = 0; i < ids.size(); ++i)
            ids[i] = 0x10000 + i;
        ids.push_back(FILE_ID_PATH_MAX + 1);
        ids.push_back(0xFFFFFFFF);
        DownloadRequest((unsigned)ids.size(), ids.data(), 0);
    });
    EXPECT_TRUE(log.Contains("10 files dropped"));
    EXPECT_TRUE(log.Contains("2 file ids past the highest id refused"));
    In(m_context, [] { DownloadPoll(); });
}

// The file server packs the files of its folder at its start: one left as
// it was comes from that packing, one rewritten since (the same size, new
// bytes) comes as it is now.
TEST_F(Downloads, AFileChangedAfterTheServerStartedComesAsItIsNow) {
    const std::vector<uint8_t> kept = Bytes(30000, 3), before = Bytes(20000, 4), after = Bytes(20000, 5);
    Serve(0x6001, kept);
    Serve(0x6002, before);
    GcSrvStop(m_srv);
    m_srv = GcSrvStartFiles(0, m_files.c_str());
    ASSERT_TRUE(m_srv);
    Serve(0x6002, after);
    ExeAddr addr;
    ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
    In(m_context, [&] {
        DownloadStartup(&addr);
        const uint32_t ids[] = { 0x6001, 0x6002 };
        DownloadRequest(2, ids, 0);
    });
    ASSERT_TRUE(Pump([&] { return Has(0x6001) && Has(0x6002); }));
    EXPECT_EQ(Stored(0x6001), kept);
    EXPECT_EQ(Stored(0x6002), after);
}

namespace {

// Bytes that do not pack.
std::vector<uint8_t> Noise (unsigned n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed | 1;
    for (unsigned i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v[i] = (uint8_t)x;
    }
    return v;
}

// A file its reader refuses leaves the archive and comes again, once: a
// second refusal leaves it missing, and nothing asks for it again.
TEST_F(Downloads, ARefusedFileIsFetchedAgainOnce) {
    const std::vector<uint8_t> bytes = Bytes(9000, 7);
    Serve(0x7001, bytes);
    In(m_context, [] {
        const uint32_t id = 0x7001;
        DownloadRequest(1, &id, 0);
    });
    ASSERT_TRUE(Pump([&] { return Has(0x7001); }));
    CLogCapture log;
    bool again = false;
    In(m_context, [&] { again = FileRefuse(0x7001, "test reader"); });
    EXPECT_TRUE(again);
    EXPECT_TRUE(log.Contains("7001 refused (test reader): deleted, fetched again"));
    ASSERT_TRUE(Pump([&] { return Has(0x7001); }));
    EXPECT_EQ(Stored(0x7001), bytes);
    const unsigned asked = GcSrvMessages(m_srv);
    In(m_context, [&] { again = FileRefuse(0x7001, "test reader"); });
    EXPECT_FALSE(again);
    EXPECT_TRUE(log.Contains("7001 refused (test reader): deleted, not fetched again"));
    Settle();
    EXPECT_FALSE(Has(0x7001));
    EXPECT_EQ(GcSrvMessages(m_srv), asked);
    // Without a downloader nothing fetches it; the archive keeps nothing.
    In(m_context, [&] { DownloadShutdown(); });
    EXPECT_FALSE(FileRefuse(0x7001, "test reader"));
}

// Eight files of the largest size a connection takes fill the archive's
// budget: a ninth is not stored (logged), while a small file still is.
TEST_F(Downloads, TheArchivesBudgetKeepsOutTheNinthLargeFile) {
    std::vector<uint8_t> large = Noise(FILE_CLI_MAX_FILE_BYTES, 11);
    for (uint32_t id = 0x7100; id < 0x7108; ++id) {
        large[0] = (uint8_t)id;
        HFile f = FileOpenIdStream(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(f);
        EXPECT_TRUE(FileWritePacked(f, large.data(), (unsigned)large.size(), nullptr, 0));
        EXPECT_TRUE(FileClose(f));
    }
    EXPECT_GE(ArchiveGetStoredBytes(nullptr), 8ull * FILE_CLI_MAX_FILE_BYTES);
    Serve(0x7200, Noise(FILE_CLI_MAX_FILE_BYTES, 12));
    Serve(0x7201, Bytes(5000, 9));
    CLogCapture log;
    In(m_context, [] {
        const uint32_t ids[] = { 0x7200, 0x7201 };
        DownloadRequest(2, ids, 0);
    });
    ASSERT_TRUE(Pump([&] { return Has(0x7201) && log.Contains("7200 of"); }));
    EXPECT_TRUE(log.Contains("not stored: the archive holds"));
    EXPECT_FALSE(Has(0x7200));
    EXPECT_LE(ArchiveGetStoredBytes(nullptr), DOWNLOAD_ARCHIVE_BUDGET_BYTES);
}

constexpr unsigned USE_TEST_FILE_BYTES = 1u << 20;

// The record of use as stored: a header {signature, version, run, count},
// then {file id, stored run, read run, bytes} a file.
std::vector<uint8_t> UseRecord (uint32_t run, const std::vector<std::array<uint32_t, 4>> & entries) {
    std::vector<uint32_t> words = { 0x65735544, 1, run, (uint32_t)entries.size() };
    for (const auto & e : entries)
        words.insert(words.end(), e.begin(), e.end());
    std::vector<uint8_t> bytes(words.size() * 4);
    memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

} // namespace

// The program's first run stores two files; the next reads one of them, and
// a file that needs room takes the place of the one never read; one more
// finds no room (the one read and the one stored in this run are kept) and
// is not stored; in a third run the file stored in the second and never
// read goes before the one read there. The files the downloader did not
// store stay throughout.
TEST_F(Downloads, FilesNeverReadMakeRoomForNeededOnesAndReadOnesAreKept) {
    const uint32_t a = 0x7300, b = 0x7301, c = 0x7302, d = 0x7303;
    std::vector<std::vector<uint8_t>> bytes;
    for (uint32_t id = a; id <= d; ++id) {
        bytes.push_back(Noise(USE_TEST_FILE_BYTES, id));
        Serve(id, bytes.back());
    }
    // Room for two and a half of them.
    Fill(5ull * USE_TEST_FILE_BYTES / 2, 0x7400);
    if (HasFatalFailure())
        return;
    auto fetch = [&] (uint32_t id) {
        In(m_context, [id] { DownloadRequest(1, &id, DOWNLOAD_FLAG_HIGH_PRIORITY); });
        return Pump([&] { return Has(id) && !DownloadIsActive(); });
    };
    ASSERT_TRUE(fetch(a));
    ASSERT_TRUE(fetch(b));

    NextRun();
    EXPECT_EQ(Stored(a), bytes[0]);
    CLogCapture log;
    ASSERT_TRUE(fetch(c));
    Settle();
    EXPECT_TRUE(Has(a));
    EXPECT_FALSE(Has(b));
    // Not read here: it stays a file never read.
    EXPECT_TRUE(Has(c));
    EXPECT_TRUE(log.Contains("1 files of earlier runs not read since removed from the archive"));
    In(m_context, [d] { DownloadRequest(1, &d, 0); });
    ASSERT_TRUE(Pump([&] { return log.Contains("7303 of"); }));
    EXPECT_TRUE(log.Contains("not stored: the archive holds"));
    EXPECT_FALSE(Has(d));
    EXPECT_TRUE(Has(a));
    EXPECT_TRUE(Has(c));

    NextRun();
    ASSERT_TRUE(fetch(d));
    EXPECT_TRUE(Has(a));
    EXPECT_FALSE(Has(c));
    EXPECT_EQ(Stored(d), bytes[3]);
    for (uint32_t id = 0x7400; Has(id) || id == 0x7400; ++id)
        EXPECT_TRUE(Has(id)) << id;
    EXPECT_LE(ArchiveGetStoredBytes(nullptr), DOWNLOAD_ARCHIVE_BUDGET_BYTES);
}

// An archive past its budget gives back, as the run begins, files of
// earlier runs recorded as never read, then the least recently read, until
// it is within it; files the record does not name, or names but the
// archive lacks, change nothing.
TEST_F(Downloads, AnArchivePastItsBudgetGivesBackUnreadFilesAsTheRunBegins) {
    In(m_context, [] { DownloadShutdown(); });
    Fill(3ull * USE_TEST_FILE_BYTES / 2, 0x7400);
    if (HasFatalFailure())
        return;
    // Read in run 1, stored in run 2 and never read, read in run 1 and
    // lacking: half a file past the budget.
    const uint32_t read = 0x7500, unread = 0x7501, gone = 0x7502;
    Write(read, Noise(USE_TEST_FILE_BYTES, 1));
    Write(unread, Noise(USE_TEST_FILE_BYTES, 2));
    Write(DOWNLOAD_USE_FILE_ID, UseRecord(2, { { read, 1, 1, USE_TEST_FILE_BYTES }, { unread, 2, 0, USE_TEST_FILE_BYTES }, { gone, 1, 1, 100 } }));
    ASSERT_GT(ArchiveGetStoredBytes(nullptr), DOWNLOAD_ARCHIVE_BUDGET_BYTES);
    CLogCapture log;
    In(m_context, [&] { DownloadStartup(&m_addr); });
    EXPECT_TRUE(log.Contains("1 files of earlier runs not read since removed"));
    EXPECT_FALSE(log.Contains("damaged"));
    EXPECT_TRUE(Has(read));
    EXPECT_FALSE(Has(unread));
    EXPECT_LE(ArchiveGetStoredBytes(nullptr), DOWNLOAD_ARCHIVE_BUDGET_BYTES);
    for (uint32_t id = 0x7400; Has(id) || id == 0x7400; ++id)
        EXPECT_TRUE(Has(id)) << id;
}

// An archive whose record of use is damaged still opens: the record is
// begun anew (logged) and the files already there stay; what is stored
// next is recorded whole, read again at the next run. No server's file
// takes the record's place.
TEST_F(Downloads, ADamagedRecordOfUseIsBegunAnewAndKeepsTheFiles) {
    In(m_context, [] { DownloadShutdown(); });
    Write(0x7600, Bytes(3000, 1));
    Write(DOWNLOAD_USE_FILE_ID, Bytes(37, 2));
    CLogCapture log;
    In(m_context, [&] { DownloadStartup(&m_addr); });
    EXPECT_TRUE(log.Contains("record of use is damaged (37 bytes)"));
    EXPECT_TRUE(Has(0x7600));
    Serve(0x7601, Bytes(4000, 3));
    Serve(DOWNLOAD_USE_FILE_ID, Bytes(64, 4));
    In(m_context, [] {
        const uint32_t ids[] = { 0x7601, DOWNLOAD_USE_FILE_ID };
        DownloadRequest(2, ids, 0);
    });
    ASSERT_TRUE(Pump([&] { return Has(0x7601) && !DownloadIsActive(); }));
    EXPECT_TRUE(log.Contains("is the archive's record of use: not fetched"));
    NextRun();
    EXPECT_EQ(Stored(0x7601), Bytes(4000, 3));
    EXPECT_TRUE(Has(0x7600));
    const std::vector<uint8_t> record = Stored(DOWNLOAD_USE_FILE_ID);
    ASSERT_EQ(record.size(), 32u);
    // Its size is as stored, which the server's packing decides.
    const std::vector<uint8_t> expected = UseRecord(1, { { 0x7601, 1, 0, 0 } });
    EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 28), std::vector<uint8_t>(expected.begin(), expected.begin() + 28));
    unsigned damaged = 0;
    for (const std::string & line : log.Lines())
        damaged += line.find("damaged") != std::string::npos;
    EXPECT_EQ(damaged, 1u);
}

// A recorded file read in a run is recorded as read in it; one another
// module writes (its main stream) is that module's from then on: the
// record lets go of it, and no room is made with it. A stream a reader
// adds changes nothing.
TEST_F(Downloads, TheRecordNotesReadsAndLetsGoOfFilesOthersWrite) {
    In(m_context, [] { DownloadShutdown(); });
    const uint32_t read = 0x7700, written = 0x7701, streamed = 0x7702;
    for (uint32_t id = read; id <= streamed; ++id)
        Write(id, Bytes(2000, (uint8_t)id));
    Write(DOWNLOAD_USE_FILE_ID, UseRecord(1, { { read, 1, 0, 2000 }, { written, 1, 0, 2000 }, { streamed, 1, 0, 2000 } }));
    In(m_context, [&] { DownloadStartup(&m_addr); });
    EXPECT_EQ(Stored(read), Bytes(2000, (uint8_t)read));
    Write(written, Bytes(3000, 9));
    HFile f = FileOpenIdStream(nullptr, streamed, 2, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(f);
    EXPECT_TRUE(FileWrite(f, "processed", 9));
    EXPECT_TRUE(FileClose(f));
    NextRun();
    EXPECT_EQ(Stored(DOWNLOAD_USE_FILE_ID), UseRecord(2, { { read, 1, 2, 2000 }, { streamed, 1, 0, 2000 } }));
}
