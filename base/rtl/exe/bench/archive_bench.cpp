// Benchmark of the program's coder beside zlib at its default level, and of
// the archive beside plain files. Not a test: it prints figures.
//
// Run it (built only when zlib for MinGW is found):
//   ZQ_BUILD=build bash -c 'source tools/wineenv.sh; wine build/bin/archive_bench.exe'
//
// For each input: compress and expand throughput (MB/s of content) and the
// compressed size of CmpCompress / CmpDecompress and of zlib's compress2 at
// Z_DEFAULT_COMPRESSION / uncompress, and the ratios of the coder's
// throughput to zlib's (above 1: the coder is faster). Then write and read throughput of many
// small and a few large files, in the archive and as plain files, through
// the file interface.
//
// --quick: smaller inputs, fewer files and shorter timing, a run of a few
// seconds.
#include "base/compress/cmp.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/exe/fileobj.h"

#include <windows.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

double Now () {
    static LARGE_INTEGER s_frequency;
    if (!s_frequency.QuadPart)
        QueryPerformanceFrequency(&s_frequency);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return (double)counter.QuadPart / (double)s_frequency.QuadPart;
}

struct Lcg {
    uint32_t state;
    uint32_t Next () {
        state = state * 1664525 + 1013904223;
        return state >> 8;
    }
};

std::vector<uint8_t> Text (unsigned bytes, uint32_t seed) {
    static const char * const s_words[] = {
        "the",
        "of",
        "and",
        "to",
        "a",
        "in",
        "is",
        "that",
        "for",
        "it",
        "as",
        "with",
        "was",
        "on",
        "be",
        "at",
        "by",
        "this",
        "had",
        "not",
        "are",
        "but",
        "from",
        "or",
        "have",
        "an",
        "they",
        "which",
        "one",
        "you",
        "were",
        "her",
        "all",
        "she",
        "there",
        "would",
        "their",
        "we",
        "him",
        "been",
        "has",
        "when",
        "who",
        "will",
        "more",
        "no",
        "if",
        "out",
        "so",
        "said",
        "what",
        "up",
        "its",
        "about",
        "into",
        "than",
        "them",
        "can",
        "only",
        "other",
        "new",
        "some",
        "could",
        "time",
        "these",
        "two",
        "may",
        "then",
        "do",
        "first",
        "any",
        "my",
        "now",
        "such",
        "like",
        "our",
        "over",
        "man",
        "me",
        "even",
        "most",
        "made",
        "mission",
        "guild",
        "party",
        "skill",
        "energy",
        "health",
        "outpost",
        "district",
        "quest",
        "reward",
    };
    Lcg rng{ seed };
    std::vector<uint8_t> out;
    out.reserve(bytes);
    unsigned sentence = 0;
    while (out.size() < bytes) {
        const char * word = s_words[rng.Next() % (sizeof(s_words) / sizeof(s_words[0]))];
        for (const char * p = word; *p && out.size() < bytes; ++p)
            out.push_back((uint8_t)(sentence == 0 && p == word ? *p - 32 : *p));
        ++sentence;
        const uint32_t r = rng.Next() % 16;
        const char * gap = r == 0 ? ".\r\n" : r == 1 ? ", "
                                                     : " ";
        if (r == 0)
            sentence = 0;
        for (const char * p = gap; *p && out.size() < bytes; ++p)
            out.push_back((uint8_t)*p);
    }
    return out;
}

// Records of a table: ids counting up, small values, flags.
std::vector<uint8_t> Records (unsigned bytes, uint32_t seed) {
    Lcg rng{ seed };
    std::vector<uint8_t> out(bytes);
    for (unsigned i = 0; i + 32 <= bytes; i += 32) {
        const uint32_t fields[8] = { i / 32, rng.Next() % 100, rng.Next() % 4, 0x3F800000u + (rng.Next() % 256) * 4096, 0, i / 32 * 3, rng.Next() % 2, 0xFFFFFFFF };
        memcpy(&out[i], fields, 32);
    }
    return out;
}

std::vector<uint8_t> Random (unsigned bytes, uint32_t seed) {
    Lcg rng{ seed };
    std::vector<uint8_t> out(bytes);
    for (uint8_t & b : out)
        b = (uint8_t)(rng.Next() >> 4);
    return out;
}

double s_minSeconds = 0.25;

// Runs f until at least s_minSeconds have passed; seconds per run.
template <class F>
double Time (F f) {
    unsigned runs = 0;
    const double start = Now();
    double elapsed;
    do {
        f();
        ++runs;
        elapsed = Now() - start;
    } while (elapsed < s_minSeconds);
    return elapsed / runs;
}

double MBps (uint64_t bytes, double seconds) {
    return seconds > 0 ? (double)bytes / (1024.0 * 1024.0) / seconds : 0;
}

void BenchCoder (const char name[], const std::vector<uint8_t> & input) {
    const unsigned n = (unsigned)input.size();
    std::vector<uint8_t> packed(n), expanded(n);
    unsigned packedBytes = 0;
    const double cmpPack = Time([&] { CmpCompress(packed.data(), &packedBytes, input.data(), n, nullptr, 0, 0); });
    bool ok = true;
    const double cmpExpand = Time([&] { ok = CmpDecompress(expanded.data(), n, packed.data(), packedBytes, nullptr, 0) && ok; });
    ok = ok && expanded == input;

    std::vector<uint8_t> zpacked(compressBound(n)), zexpanded(n);
    uLongf zBytes = 0;
    const double zPack = Time([&] {
        zBytes = (uLongf)zpacked.size();
        compress2(zpacked.data(), &zBytes, input.data(), n, Z_DEFAULT_COMPRESSION);
    });
    bool zok = true;
    const double zExpand = Time([&] {
        uLongf out = n;
        zok = uncompress(zexpanded.data(), &out, zpacked.data(), zBytes) == Z_OK && out == n && zok;
    });
    zok = zok && zexpanded == input;

    printf("%-10s %8u | %8u %6.1f%% %7.1f %7.1f %s | %8lu %6.1f%% %7.1f %7.1f %s | %6.2f %6.2f\n", name, n, packedBytes, 100.0 * packedBytes / n, MBps(n, cmpPack), MBps(n, cmpExpand), ok ? "ok" : "BAD", (unsigned long)zBytes, 100.0 * zBytes / n, MBps(n, zPack), MBps(n, zExpand), zok ? "ok" : "BAD", zPack / cmpPack, zExpand / cmpExpand);
}

// Waits until the archive's commits and every buffer I/O are done.
void WaitArchive (HArchive archive) {
    ExeFile * object = FileGetArchive(archive);
    for (;;) {
        {
            CFileLock lock;
            if (!object->m_ioCount && !FileGetBytesInFlight())
                return;
        }
        Sleep(1);
    }
}

// Waits until every plain file has been written out and closed.
void WaitClosed () {
    while (FileTableCount())
        Sleep(1);
}

struct Set {
    const char * name = "";
    std::vector<std::vector<uint8_t>> files;
    uint64_t bytes = 0;
};

void BenchFiles (const std::wstring & dir, const Set & set) {
    const unsigned count = (unsigned)set.files.size();
    std::vector<HFile> handles(count);

    // Archive: written in one commit, the way bulk stores are made.
    const std::wstring archivePath = dir + L"\\bench.dat";
    DeleteFileW(archivePath.c_str());
    double start = Now();
    HArchive archive = ArchiveOpen(archivePath.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    ArchiveSetSyncFlag(archive, 0);
    for (unsigned i = 0; i < count; ++i) {
        HFile file = FileOpenIdStream(archive, 100 + i, 0, FILE_OPEN_WRITE, nullptr);
        (void)FileWrite(file, set.files[i].data(), (unsigned)set.files[i].size());
        HandleClose(file);
    }
    ArchiveSetSyncFlag(archive, 1);
    WaitArchive(archive);
    HandleClose(archive);
    const double archiveWrite = Now() - start;

    start = Now();
    archive = ArchiveOpen(archivePath.c_str(), FILE_OPEN_READ, nullptr, nullptr);
    for (unsigned i = 0; i < count; ++i)
        handles[i] = FileOpenIdStream(archive, 100 + i, 0, FILE_OPEN_READ, nullptr);
    uint64_t archiveRead = 0;
    for (unsigned i = 0; i < count; ++i) {
        unsigned bytes;
        const void * data = FileLock(handles[i], &bytes);
        archiveRead += bytes;
        FileUnlock(handles[i], data);
        HandleClose(handles[i]);
    }
    HandleClose(archive);
    const double archiveReadTime = Now() - start;
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    GetFileAttributesExW(archivePath.c_str(), GetFileExInfoStandard, &attributes);
    const uint64_t archiveSize = attributes.nFileSizeLow | ((uint64_t)attributes.nFileSizeHigh << 32);

    // Plain files, one per data file.
    const std::wstring plainDir = dir + L"\\plain";
    CreateDirectoryW(plainDir.c_str(), nullptr);
    auto PlainPath = [&plainDir] (unsigned i) { return plainDir + L"\\f" + std::to_wstring(i) + L".bin"; };
    start = Now();
    for (unsigned i = 0; i < count; ++i) {
        HFile file = FileOpen(PlainPath(i).c_str(), FILE_OPEN_WRITE | FILE_OPEN_TRUNCATE, nullptr);
        (void)FileWrite(file, set.files[i].data(), (unsigned)set.files[i].size());
        HandleClose(file);
    }
    WaitClosed();
    const double plainWrite = Now() - start;
    start = Now();
    for (unsigned i = 0; i < count; ++i)
        handles[i] = FileOpen(PlainPath(i).c_str(), FILE_OPEN_READ, nullptr);
    uint64_t plainRead = 0;
    for (unsigned i = 0; i < count; ++i) {
        unsigned bytes;
        const void * data = FileLock(handles[i], &bytes);
        plainRead += bytes;
        FileUnlock(handles[i], data);
        HandleClose(handles[i]);
    }
    WaitClosed();
    const double plainReadTime = Now() - start;
    for (unsigned i = 0; i < count; ++i)
        DeleteFileW(PlainPath(i).c_str());
    RemoveDirectoryW(plainDir.c_str());
    DeleteFileW(archivePath.c_str());

    printf("%-22s %5u files %8.1f MB | archive %10llu bytes: write %7.1f MB/s read %7.1f MB/s%s | plain: write %7.1f MB/s read %7.1f MB/s%s\n", set.name, count, set.bytes / (1024.0 * 1024.0), (unsigned long long)archiveSize, MBps(set.bytes, archiveWrite), MBps(archiveRead, archiveReadTime), archiveRead == set.bytes ? "" : " (SHORT)", MBps(set.bytes, plainWrite), MBps(plainRead, plainReadTime), plainRead == set.bytes ? "" : " (SHORT)");
}

} // namespace

int main (int argc, char ** argv) {
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--quick")) {
            quick = true;
        } else {
            printf("usage: archive_bench [--quick]\n");
            return 2;
        }
    }
    if (quick)
        s_minSeconds = 0.05;
    printf("Coder beside zlib (level %d), sizes in bytes, throughput in MB/s of content\n", Z_DEFAULT_COMPRESSION);
    printf("%-10s %8s | %8s %7s %7s %7s    | %8s %7s %7s %7s    | %6s %6s\n", "input", "bytes", "cmp", "ratio", "pack", "expand", "zlib", "ratio", "pack", "expand", "pack", "expand");
    const unsigned size = quick ? 1 << 20 : 4 << 20;
    BenchCoder("text", Text(size, 1));
    BenchCoder("records", Records(size, 2));
    BenchCoder("random", Random(size, 3));
    BenchCoder("zeros", std::vector<uint8_t>(size, 0));
    BenchCoder("text-64K", Text(65536, 4));
    BenchCoder("text-4K", Text(4096, 5));

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring dir = std::wstring(temp) + L"zq-bench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
    printf("\nArchive beside plain files, through the file interface\n");
    Set small;
    small.name = "small (4 KiB text)";
    const unsigned smallCount = quick ? 200 : 2000;
    for (unsigned i = 0; i < smallCount; ++i)
        small.files.push_back(Text(4096, 100 + i));
    Set large;
    large.name = quick ? "large (2 MiB mixed)" : "large (8 MiB mixed)";
    const unsigned largeCount = quick ? 1 : 4;
    const unsigned largeScale = quick ? 4 : 1;
    for (unsigned i = 0; i < largeCount; ++i) {
        std::vector<uint8_t> data = Text((6 << 20) / largeScale, 200 + i);
        const std::vector<uint8_t> tail = Random((2 << 20) / largeScale, 300 + i);
        data.insert(data.end(), tail.begin(), tail.end());
        large.files.push_back(data);
    }
    for (Set * set : { &small, &large }) {
        for (const std::vector<uint8_t> & file : set->files)
            set->bytes += file.size();
        BenchFiles(dir, *set);
    }
    RemoveDirectoryW(dir.c_str());
    return 0;
}
