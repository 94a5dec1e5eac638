// Seeded mutations of archive files, opened and read through the file
// interface. Most damaged files get their checksums recomputed, so that the
// damage passes the checks and reaches the tables, the directory and the
// trailers behind them. No input reaches a failed check.
#include "base/rtl/crc.h"
#include "base/rtl/exe/archfmt.h"
#include "base/rtl/exe/archobj.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/mem.h"
#include "base/rtl/testmutate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr unsigned ARCHIVE_MUTATION_MAX_REQUEST = 64u << 20;

template <class T>
bool ReadAt (const TestBytes & image, uint64_t offset, T * value) {
    if (offset > image.size() || sizeof(T) > image.size() - offset)
        return false;
    memcpy(value, image.data() + offset, sizeof(T));
    return true;
}

template <class T>
void WriteAt (TestBytes * image, uint64_t offset, const T & value) {
    memcpy(image->data() + offset, &value, sizeof(T));
}

uint32_t CrcOf (const TestBytes & image, uint64_t offset, uint32_t bytes) {
    if (offset > image.size() || bytes > image.size() - offset)
        return 0;
    return Crc32(0, image.data() + offset, bytes);
}

// Recomputes every checksum the damaged file still locates: the streams',
// the directory's, the table's and the header's.
void Reseal (TestBytes * image) {
    ArchiveHeader header;
    if (!ReadAt(*image, 0, &header))
        return;
    const uint64_t offset = header.tableOffset;
    const uint32_t size = header.tableSize;
    if (size % sizeof(ArchiveEntry) == 0 && size / sizeof(ArchiveEntry) >= INDEX_FIRST_FILE && offset <= image->size() && size <= image->size() - offset) {
        const unsigned count = size / sizeof(ArchiveEntry);
        std::vector<ArchiveEntry> entries(count);
        memcpy(entries.data(), image->data() + offset, size);
        for (unsigned i = INDEX_DIRECTORY; i < count; ++i) {
            if (i == INDEX_MFT || !entries[i].size || !entries[i].crc)
                continue;
            entries[i].crc = CrcOf(*image, entries[i].offset, entries[i].size);
        }
        entries[INDEX_MFT].crc = ArchiveTableCrc(entries.data(), count);
        memcpy(image->data() + offset, entries.data(), size);
    }
    header.headerCrc = ArchiveHeaderCrc(header);
    WriteAt(image, 0, header);
}

class ArchiveMutationTest : public testing::Test {
protected:
    CFileTestDir m_dir{ L"zq-archmut" };

    static void Store (HArchive archive, FileId fileId, unsigned stream, const std::string & data) {
        HFile file = FileOpenIdStream(archive, fileId, stream, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        EXPECT_TRUE(FileWrite(file, data.data(), (unsigned)data.size()));
        EXPECT_TRUE(FileClose(file));
    }

    // An archive with compressed and stored streams, several streams of
    // one file, linked ids and free space left by a deletion.
    TestBytes MakeArchive (const std::wstring & path) {
        HArchive archive = ArchiveOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        EXPECT_TRUE(archive);
        std::string random(700, 0);
        uint32_t seed = 5;
        for (char & c : random) {
            seed = seed * 1103515245 + 12345;
            c = (char)(seed >> 16);
        }
        Store(archive, 1, 0, std::string(3000, 'a') + "tail");
        Store(archive, 1, 11, "stream eleven");
        Store(archive, 1, 255, random);
        Store(archive, 2, 0, random.substr(0, 40));
        Store(archive, 3, 0, "to be deleted");
        Store(archive, 4, 0, std::string(5000, 0));
        EXPECT_TRUE(ArchiveLinkFile(ArchiveFromFileObj(FileGetArchive(archive)), 9, 2));
        EXPECT_TRUE(ArchiveDeleteFile(archive, 3));
        FileTestCloseArchive(archive);
        const std::string bytes = TestReadFile(path);
        return TestBytes(bytes.begin(), bytes.end());
    }
};

TEST_F(ArchiveMutationTest, DamagedArchives) {
    const std::wstring source = m_dir.Path(L"source.dat");
    const std::vector<TestBytes> corpus = { MakeArchive(source) };
    const std::wstring path = m_dir.Path(L"mutated.dat");
    unsigned serial = 0, opened = 0, streams = 0, nonEmpty = 0;
    TestMutations(50, corpus, TestMutationCount(2000), [&] (TestBytes input) {
        ++serial;
        // One in four keeps its damaged checksums, for the repair's paths.
        if (serial % 4)
            Reseal(&input);
        ASSERT_TRUE(TestWriteFile(path, std::string(input.begin(), input.end())));
        MemResetLargestRequest();
        // Writable opens repair and commit; most opens only read.
        const bool writable = serial % 8 == 0;
        int error = -1;
        HArchive archive = ArchiveOpen(path.c_str(), writable ? FILE_OPEN_READ | FILE_OPEN_WRITE : FILE_OPEN_READ, &error, nullptr);
        if (!archive) {
            ASSERT_LT(MemGetLargestRequest(), ARCHIVE_MUTATION_MAX_REQUEST) << "input " << serial << " of " << input.size() << " bytes";
            return;
        }
        ++opened;
        TArray<ArchiveFileInfo> files;
        ArchiveListFiles(ArchiveFromFileObj(FileGetArchive(archive)), &files);
        for (const ArchiveFileInfo & info : files) {
            HFile file = FileOpenIdStream(archive, info.highestFileId, info.stream, FILE_OPEN_READ, nullptr);
            if (!file)
                continue;
            unsigned bytes;
            const void * data = FileLock(file, &bytes);
            ++streams;
            nonEmpty += bytes != 0;
            FileUnlock(file, data);
            HandleClose(file);
        }
        if (writable) {
            HFile file = FileOpenIdStream(archive, 20, 0, FILE_OPEN_WRITE, nullptr);
            if (file) {
                (void)FileWrite(file, "new", 3);
                (void)FileClose(file);
            }
            (void)ArchiveDeleteFile(archive, 2);
        }
        FileTestCloseArchive(archive);
        // An input of a few KB never makes the program ask for more than
        // a bounded block, whatever sizes it claims.
        ASSERT_LT(MemGetLargestRequest(), ARCHIVE_MUTATION_MAX_REQUEST) << "input " << serial << " of " << input.size() << " bytes";
    });
    // How deep the damage reached, for whoever tunes the mutations.
    printf("%u inputs: %u archives opened, %u streams read, %u of them with content\n", serial, opened, streams, nonEmpty);
}

} // namespace
