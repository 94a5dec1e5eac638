/*
 * Runs whole model files through the expansion and checks the streams that land in a temporary
 * archive. The helpers build packed chunks word by word, mdlwriter wraps them into a container,
 * and ModelBloatFile writes streams that the fixture reads back. The fixture makes its archive the
 * default one, which the code under test reaches by passing a null archive. Log queues capture the
 * failure messages, so the tests also fix their order and wording. Fault injection uses an archive
 * of its own.
 */
#include "engine/model/mdlbloat.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/log.h"
#include "engine/model/writer/mdlwriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Copies the words as they lie in memory, matching the way the expansion writes its own words.
std::vector<uint8_t> U32s (std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> b(4 * words.size());
    memcpy(b.data(), words.begin(), b.size());
    return b;
}

// An absent chunk gives an empty vector, so callers can't tell it from a chunk that was left empty
// after a failure.
std::vector<uint8_t> Chunk (HRiff riff, uint32_t id) {
    unsigned bytes = 0;
    const auto * data = (const uint8_t *)RiffLockChunk(riff, id, &bytes);
    std::vector<uint8_t> out(data, data + bytes);
    if (data)
        RiffUnlockChunk(riff, id);
    return out;
}

// A minimal skeleton chunk: one cylinder, sequences of the given ids,
// each with its start time.
std::vector<uint8_t> Skeleton (uint32_t signature = 1, std::vector<uint32_t> ids = { 5 }, uint32_t start = 0) {
    // The header is 11 words, 44 bytes. The signature is what animation files are matched by, and
    // 0x77 is the flags value that comes back in the class flags chunk.
    std::vector<uint8_t> b = U32s({ 38, 0, 0, signature, 2, 1, (uint32_t)ids.size(), 0x77, 0, 0, 0 });
    std::vector<uint8_t> cylinder = U32s({ 0, 0x42100000, 0x42900000, 0 });
    b.insert(b.end(), cylinder.begin(), cylinder.end());
    for (uint32_t id : ids) {
        // Each packed row is 22 bytes: three words, two single bytes and two more words. The
        // expanded row has 23, as the index of the skeleton it came from is put in front.
        std::vector<uint8_t> row = U32s({ id, start, 100 });
        b.insert(b.end(), row.begin(), row.end());
        b.push_back(0);
        b.push_back(0);
        std::vector<uint8_t> tail = U32s({ 0, 0 });
        b.insert(b.end(), tail.begin(), tail.end());
    }
    return b;
}

// Chunk 3005 naming files by id path.
std::vector<uint8_t> AnimList (std::vector<FileId> ids) {
    std::vector<uint8_t> b = U32s({ 1, (uint32_t)ids.size() });
    for (FileId id : ids) {
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(id, path);
        // The 1 is added before the cast, so it counts a whole character and takes the terminator
        // along.
        b.insert(b.end(), (const uint8_t *)path, (const uint8_t *)(path + wcslen(path) + 1));
    }
    return b;
}

std::vector<uint8_t> Names () {
    std::vector<uint8_t> b = U32s({ 1, 1 });
    const wchar_t name[] = L"a.tex";
    // sizeof includes the terminator, which the list needs to end the name.
    b.insert(b.end(), (const uint8_t *)name, (const uint8_t *)name + sizeof(name));
    return b;
}

class MdlBloatTest : public testing::Test {
protected:
    CFileTestDir m_dir{ L"mdlbloat" };
    HArchive m_archive = nullptr;

    void SetUp () override {
        int error = 0;
        m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        // Needed before any test body, because ModelBloatFile and the stream helpers address files
        // through the default archive.
        ArchiveSetDefault(m_archive);
    }
    void TearDown () override { FileTestCloseArchive(m_archive); }

    std::vector<uint8_t> Stream (FileId id, unsigned stream) {
        // A stream that was not written gives an empty vector instead of a test failure.
        if (!ArchiveHasFile(nullptr, id, stream))
            return {};
        HFile file = FileOpenIdStream(nullptr, id, stream, FILE_OPEN_READ, nullptr);
        EXPECT_TRUE(file);
        // ASSERT macros can't be used in a function that returns a value, so the helper reports
        // the failure and returns by hand.
        if (!file)
            return {};
        unsigned bytes = 0;
        const auto * data = (const uint8_t *)FileLock(file, &bytes);
        // The bytes are copied while the file is locked; the pointer must not be used after the
        // unlock.
        std::vector<uint8_t> out(data, data + bytes);
        FileUnlock(file, data);
        EXPECT_TRUE(FileClose(file));
        return out;
    }
};

// Covers one valid chunk of several kinds and passes no state, so the single call does all the
// work.
TEST_F(MdlBloatTest, WritesTheProcessedAndCollisionStreams) {
    std::vector<uint8_t> file = mdlwriter::RiffFile(MODEL_RIFF_TYPE, {
                                                                         { MODEL_CHUNK_PACKED_SKELETON, Skeleton() },
                                                                         { MODEL_CHUNK_PACKED_TEXTURE_NAMES, Names() },
                                                                         { MODEL_CHUNK_PACKED_EXTRA, U32s({ 1, 9 }) },
                                                                         { MODEL_CHUNK_PACKED_COLLISION_POINTS, U32s({ 2, 1, 1, 2, 3, 4 }) },
                                                                         { MODEL_CHUNK_PACKED_COLLISION_PLANES, U32s({ 1, 1, 3, 1, 5, 6, 7, 8 }) },
                                                                     });
    ASSERT_TRUE(ModelBloatFile(0x1234, (unsigned)file.size(), file.data(), nullptr));
    std::vector<uint8_t> processed = Stream(0x1234, MODEL_STREAM_PROCESSED);
    std::vector<uint8_t> collision = Stream(0x1234, MODEL_STREAM_COLLISION);
    // The vectors have to outlive these containers, which are opened over their bytes.
    HRiff p = RiffOpen(0, (unsigned)processed.size(), processed.data());
    HRiff c = RiffOpen(0, (unsigned)collision.size(), collision.data());
    ASSERT_TRUE(p && c);
    EXPECT_EQ(RiffGetType((unsigned)collision.size(), collision.data()), MODEL_RIFF_TYPE);
    // An 88-byte header, one 16-byte cylinder and one 23-byte sequence row: 127 bytes.
    EXPECT_EQ(Chunk(p, MODEL_CHUNK_SKELETON).size(), 88u + 16 + 23);
    std::vector<uint8_t> names = Names();
    // Name lists lose their version word, while the extra chunk checked next keeps it.
    EXPECT_EQ(Chunk(p, MODEL_CHUNK_TEXTURE_NAMES), std::vector<uint8_t>(names.begin() + 4, names.end()));
    EXPECT_EQ(Chunk(p, MODEL_CHUNK_EXTRA), U32s({ 1, 9 }));
    // The file has no packed geometry, so no geometry chunk is made and the call still succeeds.
    EXPECT_TRUE(Chunk(p, MODEL_CHUNK_GEOMETRY).empty());
    // Version 1, then geometry flags 0 because there is no geometry, then the skeleton's flags.
    EXPECT_EQ(Chunk(c, MODEL_CHUNK_CLASS_FLAGS), U32s({ 1, 0, 0x77 }));
    EXPECT_EQ(Chunk(c, MODEL_CHUNK_COLLISION_POINTS), U32s({ 2, 1, 1, 2, 3, 4 }));
    EXPECT_EQ(Chunk(c, MODEL_CHUNK_COLLISION_PLANES), U32s({ 1, 1, 3, 1, 5, 6, 7, 8 }));
    // Version, the count from 16 bytes of cylinder data, then the cylinder as it was packed.
    EXPECT_EQ(Chunk(c, MODEL_CHUNK_BOUNDING_CYLINDERS), U32s({ 1, 1, 0, 0x42100000, 0x42900000, 0 }));
    HandleClose(p);
    HandleClose(c);
}

TEST_F(MdlBloatTest, AFailedChunkLeavesTheOthers) {
    // Three bytes are too few for the version word, so the list fails before any of it is read.
    std::vector<uint8_t> badNames = { 1, 0, 0 };
    std::vector<uint8_t> file = mdlwriter::RiffFile(MODEL_RIFF_TYPE, {
                                                                         { MODEL_CHUNK_PACKED_SKELETON, Skeleton() },
                                                                         { MODEL_CHUNK_PACKED_SOUND_NAMES, badNames },
                                                                         { MODEL_CHUNK_PACKED_COLLISION_PLANES, U32s({ 1, 0, 0 }) },
                                                                     });
    // Created before the call so that it receives the call's messages.
    LogQueue * log = LogQueueCreate(0);
    EXPECT_FALSE(ModelBloatFile(0x1235, (unsigned)file.size(), file.data(), nullptr));
    std::vector<std::wstring> lines;
    int severity;
    while (const wchar_t * line = LogQueueNext(log, &severity))
        lines.push_back(line);
    LogQueueDestroy(log);
    // Two failed chunks with two lines each; the checksum lines are at indexes 1 and 3.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], L"Model Decomp failed on '0x001235' chunk 3004 size 3 flags 0");
    EXPECT_EQ(lines[2], L"Model Decomp failed on '0x001235' chunk 3007 size 12 flags 0");
    std::vector<uint8_t> processed = Stream(0x1235, MODEL_STREAM_PROCESSED);
    HRiff p = RiffOpen(0, (unsigned)processed.size(), processed.data());
    ASSERT_TRUE(p);
    EXPECT_FALSE(Chunk(p, MODEL_CHUNK_SKELETON).empty());
    // The output chunk of a failed expansion is emptied, while the skeleton beside it keeps its
    // data.
    EXPECT_TRUE(Chunk(p, MODEL_CHUNK_SOUND_NAMES).empty());
    HandleClose(p);
}

// The type is tested before any stream is opened. That is why an unrelated container and three
// bytes of junk both give true and leave no streams behind.
TEST_F(MdlBloatTest, OtherContainersWriteNothing) {
    std::vector<uint8_t> file = mdlwriter::RiffFile(8, { { MODEL_CHUNK_PACKED_SKELETON, Skeleton() } });
    EXPECT_TRUE(ModelBloatFile(0x1236, (unsigned)file.size(), file.data(), nullptr));
    EXPECT_FALSE(ArchiveHasFile(nullptr, 0x1236, MODEL_STREAM_PROCESSED));
    const uint8_t junk[3] = { 1, 2, 3 };
    EXPECT_TRUE(ModelBloatFile(0x1236, 3, junk, nullptr));
    EXPECT_FALSE(ArchiveHasFile(nullptr, 0x1236, MODEL_STREAM_COLLISION));
}

// Follows the state through both calls: the first expands the model and keeps the state, the
// second writes the images and clears the pointer.
TEST_F(MdlBloatTest, InterfaceImagesWaitForTheSecondCall) {
    std::vector<uint8_t> image = U32s({ 1, 0, 1, 16, 0xabcdef });
    std::vector<uint8_t> file = mdlwriter::RiffFile(MODEL_RIFF_TYPE_UI, { { MODEL_CHUNK_PACKED_SKELETON, Skeleton() }, { MODEL_CHUNK_UI_IMAGE, image }, { MODEL_CHUNK_UI_IMAGE2, U32s({ 42 }) } });
    ModelBloatState * state = nullptr;
    EXPECT_TRUE(ModelBloatFile(0x1237, (unsigned)file.size(), file.data(), &state));
    EXPECT_TRUE(state);
    // The first call returns before the images are unpacked, so stream 1 must not exist yet.
    EXPECT_FALSE(ArchiveHasFile(nullptr, 0x1237, MODEL_STREAM_UI_IMAGE));
    EXPECT_TRUE(ModelBloatFile(0x1237, (unsigned)file.size(), file.data(), &state));
    EXPECT_FALSE(state);
    EXPECT_EQ(Stream(0x1237, MODEL_STREAM_UI_IMAGE), image);
    EXPECT_EQ(Stream(0x1237, MODEL_STREAM_UI_IMAGE2), U32s({ 42 }));
    EXPECT_FALSE(Stream(0x1237, MODEL_STREAM_PROCESSED).empty());

    // Without a state everything is written at once.
    EXPECT_TRUE(ModelBloatFile(0x1238, (unsigned)file.size(), file.data(), nullptr));
    // With a null state pointer there is no early return, so the same call goes on to the images.
    EXPECT_EQ(Stream(0x1238, MODEL_STREAM_UI_IMAGE), image);

    // The interface texture loader's own unpack reads stream 0.
    HFile source = FileOpenIdStream(nullptr, 0x1239, MODEL_STREAM_SOURCE, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(source);
    EXPECT_TRUE(FileWrite(source, file.data(), (unsigned)file.size()));
    EXPECT_TRUE(FileClose(source));
    // Only stream 0 is stored under this id, so the images can come from nowhere else.
    EXPECT_TRUE(IMdlDecompUnpackUiImpostor(0x1239));
    EXPECT_EQ(Stream(0x1239, MODEL_STREAM_UI_IMAGE2), U32s({ 42 }));
    // Nothing was stored under this id, so opening its stream 0 fails.
    EXPECT_FALSE(IMdlDecompUnpackUiImpostor(0x123a));
}

// Empties the queue, so a second call returns only lines logged since.
std::vector<std::wstring> Lines (LogQueue * log) {
    std::vector<std::wstring> lines;
    int severity;
    while (const wchar_t * line = LogQueueNext(log, &severity))
        lines.push_back(line);
    return lines;
}

// Combines a model with its animation files and checks which are accepted, which of two equal
// sequence ids wins, and what is logged for the refused ones.
TEST_F(MdlBloatTest, AnimationFilesCombine) {
    // Stream 0 and the processed stream of each animation file.
    auto store = [this] (FileId id, const std::vector<uint8_t> & file) {
        // Both streams are needed: the skeleton is taken from the processed stream, and the nested
        // list from stream 0.
        HFile f = FileOpenIdStream(nullptr, id, MODEL_STREAM_SOURCE, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(f);
        EXPECT_TRUE(FileWrite(f, file.data(), (unsigned)file.size()));
        EXPECT_TRUE(FileClose(f));
        EXPECT_TRUE(ModelBloatFile(id, (unsigned)file.size(), file.data(), nullptr));
    };
    // B lists itself and A: a file on its own path is refused.
    store(0x2001, mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_PACKED_SKELETON, Skeleton(1, { 5, 7 }, 1000) } }));
    store(0x2002, mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_PACKED_SKELETON, Skeleton(1, { 3, 7 }, 2000) }, { MODEL_CHUNK_ANIM_FILES, AnimList({ 0x2002 }) } }));
    // Signature 9 differs from the model's 1, so this file opens but is refused.
    store(0x2003, mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_PACKED_SKELETON, Skeleton(9, { 4 }, 3000) } }));
    std::vector<uint8_t> model = mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_PACKED_SKELETON, Skeleton(1, { 5 }, 0) }, { MODEL_CHUNK_ANIM_FILES, AnimList({ 0x2001, 0x2003, 0x2002, 0x2009 }) } });
    // Created after the files are stored, because expanding 0x2002 on its own already logs a
    // refusal of itself.
    LogQueue * log = LogQueueCreate(0);
    // Refused files don't make the call fail, so the result is still true.
    ASSERT_TRUE(ModelBloatFile(0x2000, (unsigned)model.size(), model.data(), nullptr));
    std::vector<std::wstring> lines = Lines(log);
    LogQueueDestroy(log);
    // 0x2003 gives a reason and a refusal. 0x2002 is accepted silently, but its own list names it
    // again, which gives one refusal. 0x2009 is not in the archive and gives three lines.
    EXPECT_EQ(lines, (std::vector<std::wstring>{ L"MdlBloat: Model signatures differ", L"failed to combine skeleton 0x002003", L"failed to combine skeleton 0x002002", L"MdlBloat: unable to find anim file 0x2009", L"MdlBloat: Parse error", L"failed to combine skeleton 0x002009" }));

    std::vector<uint8_t> processed = Stream(0x2000, MODEL_STREAM_PROCESSED);
    HRiff p = RiffOpen(0, (unsigned)processed.size(), processed.data());
    ASSERT_TRUE(p);
    std::vector<uint8_t> skel = Chunk(p, MODEL_CHUNK_SKELETON);
    ASSERT_GE(skel.size(), 88u + 16);
    uint32_t rows;
    // The row count is at byte 24 of the expanded skeleton.
    memcpy(&rows, skel.data() + 24, 4);
    // Ids 3 (B, index 2), 5 (the model's; A's loses), 7 (A, index 1; B's
    // loses).
    ASSERT_EQ(rows, 3u);
    ASSERT_EQ(skel.size(), 88u + 16 + 3 * 23);
    const uint8_t * row = skel.data() + 88 + 16;
    struct Expected {
        uint8_t skel;
        uint32_t id, start;
    };
    // Rows are ordered by id. Where two files share an id, the lower skeleton index wins: id 5
    // keeps the model's start of 0 over 1000, and id 7 keeps 1000 over 2000.
    const Expected expected[] = { { 2, 3, 2000 }, { 0, 5, 0 }, { 1, 7, 1000 } };
    for (const Expected & e : expected) {
        uint32_t id, start;
        // A row starts with its one-byte index, so the words after it are not aligned and are
        // copied out.
        memcpy(&id, row + 1, 4);
        memcpy(&start, row + 5, 4);
        EXPECT_EQ(row[0], e.skel);
        EXPECT_EQ(id, e.id);
        EXPECT_EQ(start, e.start);
        row += 23;
    }
    std::vector<uint8_t> names = Chunk(p, MODEL_CHUNK_ANIM_FILE_NAMES);
    std::vector<uint8_t> expectedNames = U32s({ 2 });
    // Accepted files alone are listed, in order of acceptance, so 0x2003 and 0x2009 must not
    // appear.
    for (FileId id : { 0x2001, 0x2002 }) {
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(id, path);
        expectedNames.insert(expectedNames.end(), (const uint8_t *)path, (const uint8_t *)(path + wcslen(path) + 1));
    }
    EXPECT_EQ(names, expectedNames);
    HandleClose(p);
}

// The processed and collision streams of a model with every section the
// writers make, against the golden files in testdata (rewritten with
// ZQ_MODEL_GOLDEN_WRITE=1).
TEST_F(MdlBloatTest, GoldenStreams) {
    mdlwriter::Geometry geometry = mdlwriter::RichGeometry();
    geometry.reduce[0] = 1e-3f;
    geometry.reduce[1] = 1e-2f;
    geometry.geosets.push_back(mdlwriter::Grid(6, 6));
    std::vector<uint8_t> file = mdlwriter::RiffFile(MODEL_RIFF_TYPE, {
                                                                         { MODEL_CHUNK_PACKED_GEOMETRY, geometry.Pack() },
                                                                         { MODEL_CHUNK_PACKED_SKELETON, mdlwriter::Skeleton().Pack() },
                                                                         { MODEL_CHUNK_PACKED_TEXTURE_NAMES, Names() },
                                                                         { MODEL_CHUNK_PACKED_COLLISION_POINTS, U32s({ 2, 1, 1, 2, 3, 4 }) },
                                                                         { MODEL_CHUNK_PACKED_COLLISION_PLANES, U32s({ 1, 1, 3, 1, 5, 6, 7, 8 }) },
                                                                     });
    ASSERT_TRUE(ModelBloatFile(0x3000, (unsigned)file.size(), file.data(), nullptr));
    const struct {
        unsigned stream;
        const char * name;
    } golden[] = { { MODEL_STREAM_PROCESSED, "golden.processed" }, { MODEL_STREAM_COLLISION, "golden.collision" } };
    for (const auto & g : golden) {
        SCOPED_TRACE(g.name);
        std::vector<uint8_t> stream = Stream(0x3000, g.stream);
        // Checked before the write mode below, so an empty stream can't become a golden file.
        ASSERT_FALSE(stream.empty());
        std::string path = std::string(ZQ_MODEL_TESTDATA) + "/" + g.name;
        if (getenv("ZQ_MODEL_GOLDEN_WRITE")) {
            FILE * f = fopen(path.c_str(), "wb");
            ASSERT_TRUE(f) << path;
            fwrite(stream.data(), 1, stream.size(), f);
            fclose(f);
            // Write mode skips the comparison, so a run that rewrites the files proves nothing
            // about their contents. Run the test again without the variable to compare.
            continue;
        }
        std::vector<uint8_t> expected;
        // A file that can't be opened leaves expected empty, and the assertion after this block
        // names its path.
        if (FILE * f = fopen(path.c_str(), "rb")) {
            uint8_t buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
                expected.insert(expected.end(), buffer, buffer + n);
            fclose(f);
        }
        ASSERT_FALSE(expected.empty()) << "missing " << path;
        EXPECT_EQ(stream, expected);
    }
}

// Stands outside the fixture because the fault injection has to be in place before its archive is
// opened.
TEST(MdlBloatFaults, AFailedStreamWriteGivesFalse) {
    CFileTestDir dir(L"mdlbloatfaults");
    CFileFaults faults(L"faulty.dat");
    faults.FailWritesAfter(-1);
    int error = 0;
    HArchive archive = ArchiveOpen(dir.Path(L"faulty.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(archive) << error;
    ArchiveSetDefault(archive);
    std::vector<uint8_t> file = mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_PACKED_SKELETON, Skeleton() } });
    // Faults are switched on just for the expansion; opening and closing the archive run without
    // them.
    faults.FailWritesAfter(0);
    EXPECT_FALSE(ModelBloatFile(0x5000, (unsigned)file.size(), file.data(), nullptr));
    // Shows that the injected fault was really hit, so the false result did not come from
    // something else.
    EXPECT_GT(faults.FailedWrites(), 0);
    faults.FailWritesAfter(-1);
    FileTestCloseArchive(archive);
}

TEST(MdlBloat, Checksum) {
    // With zero bytes the loop does not run, so the null pointer is not read and the starting
    // value comes back.
    EXPECT_EQ(IMdlDecompChecksum(nullptr, 0), 0xA20B56F5u);
    // One byte 1: (0xA20B56F5 ^ (1 ^ 4)) * 2.
    const uint8_t one = 1;
    EXPECT_EQ(IMdlDecompChecksum(&one, 1), (0xA20B56F5u ^ 5u) * 2);
}

} // namespace
