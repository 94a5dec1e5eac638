/*
 * Builds small model files in memory with the test writer, feeds them to the loader and checks the
 * filled objects, the load codes and the log lines. The skeleton and geometry tests patch a good
 * processed chunk at fixed byte offsets and pass it straight to the section loaders. The fixture
 * tests go through ModelLoadData instead, with files stored in a temporary default archive, and so
 * also cover expansion, the data cache and lineage skeletons. The data cache and its unused list
 * are shared by these tests, so each one releases what it loaded. The last test runs seeded
 * mutations through both section loaders.
 */
#include "engine/model/mdlload.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/log.h"
#include "base/rtl/testmutate.h"
#include "engine/gr/grmat.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdltestcodec.h"
#include "engine/model/writer/mdlwriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The words are copied in the machine's own byte order, so the result stands for a file chunk only
// where that order is the file's.
std::vector<uint8_t> U32s (std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> b(4 * words.size());
    memcpy(b.data(), words.begin(), b.size());
    return b;
}

// Builds both forms of a name list. Version 0 leaves the version word out, which gives the
// processed form (count, then names); any other value puts the version first, the packed form.
// Names follow one another with their terminating zero and no padding: count 2 gives the word 2,
// then "n0" and "n1", each three wide characters long with its zero.
std::vector<uint8_t> NameList (unsigned count, uint32_t version = 0) {
    std::vector<uint8_t> b = version ? U32s({ version, count }) : U32s({ count });
    for (unsigned i = 0; i < count; ++i) {
        std::wstring name = L"n" + std::to_wstring(i);
        b.insert(b.end(), (const uint8_t *)name.c_str(), (const uint8_t *)(name.c_str() + name.size() + 1));
    }
    return b;
}

// The processed skeleton of the test writer's packed one.
std::vector<uint8_t> ProcessedSkeleton (const mdlwriter::Skeleton & s = {}) {
    // A function that returns a value can't use ASSERT_TRUE, so a failed expansion is only
    // recorded here and the caller goes on with whatever was written to the output.
    std::vector<uint8_t> packed = s.Pack();
    TArray<uint8_t> out, cylinders;
    uint32_t classFlags;
    EXPECT_TRUE(IMdlDecompSkeleton(packed.data(), (unsigned)packed.size(), L"x", nullptr, &out, &classFlags, &cylinders));
    return std::vector<uint8_t>(out.Ptr(), out.Ptr() + out.Count());
}

// The packed model file of the writer's skeleton with its name lists.
std::vector<uint8_t> PackedModel (const mdlwriter::Skeleton & s = {}) {
    // Six names in each list are what the writer's events need: the loader refuses the same
    // skeleton with three sound names or with five spawn names.
    return mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_PACKED_SKELETON, s.Pack() }, { MODEL_CHUNK_PACKED_SOUND_NAMES, NameList(6, 1) }, { MODEL_CHUNK_PACKED_SPAWN_NAMES, NameList(6, 1) } });
}

// Runs the skeleton loader alone, without archive or cache, and returns its load code. The
// container and the bytes behind it are gone when this returns, so whatever a test then reads from
// the skeleton must be the skeleton's own and must not point into the chunk.
int LoadCode (const std::vector<uint8_t> & skeleton, ModelSkel * skel) {
    std::vector<uint8_t> file = mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_SKELETON, skeleton }, { MODEL_CHUNK_SOUND_NAMES, NameList(6) }, { MODEL_CHUNK_SPAWN_NAMES, NameList(6) } });
    HRiff riff = RiffOpen(0, (unsigned)file.size(), file.data());
    int code = IMdlLoadSkeleton(skel, L"test", riff);
    HandleClose(riff);
    return code;
}

// Overwrites sizeof(T) bytes, so the type chosen at the call sets the width of the patch. There is
// no bounds check: the caller must keep at + sizeof(T) within the vector.
template <class T>
void Set (std::vector<uint8_t> * b, unsigned at, T value) {
    memcpy(b->data() + at, &value, sizeof(T));
}

TEST(MdlLoadSkeleton, FillsTheSkeleton) {
    ModelSkel * skel = IMdlSkelCreate(L"fills");
    ASSERT_EQ(LoadCode(ProcessedSkeleton(), skel), 0);
    EXPECT_EQ(skel->m_sequences.size(), 3u);
    EXPECT_EQ(skel->m_sequences[1].id, 10u);
    EXPECT_EQ(skel->m_sequences[1].startTime, 100u);
    EXPECT_EQ(skel->m_sequences[1].loopOffset, 8u);
    EXPECT_EQ(skel->m_sequences[1].value, 2.5f);
    EXPECT_EQ(skel->m_sequences[1].eventCount, 1u);
    ASSERT_TRUE(skel->m_sequences[1].events);
    EXPECT_EQ(skel->m_sequences[1].events->kind, 3u);
    // The expected time is a scaled product, 30 x 0.00001 = 0.0003 seconds, so it is compared with
    // a rounding tolerance, unlike the exact floats around it.
    EXPECT_FLOAT_EQ(skel->m_sequences[1].events->seconds, 30 * 0.00001f);
    EXPECT_EQ(skel->m_boneCount, 2u);
    EXPECT_EQ(skel->m_soundEventCount, 4u);
    EXPECT_EQ(skel->m_trackCounts[0], 1u);
    EXPECT_EQ(skel->m_trackCounts[1], 1u);
    EXPECT_EQ(skel->m_spawnEvents.size(), 4u);
    EXPECT_EQ(skel->m_attachmentKey, 0xabcu);
    EXPECT_EQ(skel->m_classFlags, 0xc1a55u);
    EXPECT_EQ(skel->m_modelSignature, 0x51u);
    EXPECT_TRUE(skel->m_skeletonFlags & MODEL_SKELETON_FLAG_ANIMATED);
    // The writer's one cylinder (36, 72) fills the three slots; distance 0
    // is derived: 3000.
    EXPECT_EQ(skel->m_cylinders[2].top, 72.0f);
    EXPECT_EQ(skel->m_impostorDistance, 3000.0f);
    EXPECT_EQ(skel->m_soundPaths.size(), 6u);
    // Creating or loading an object gives the caller no counted reference, so one is taken first
    // to make the release balance. Releasing with true keeps the object itself off the unused
    // list; LineageSkeletonsAreHeld counts only the lineage there after such a release.
    IMdlDataAddRef(skel);
    IMdlDataRelease(skel, true);
}

TEST(MdlLoadSkeleton, CylinderSlots) {
    // Records for slots 0 and 2: slot 1 repeats the first record.
    std::vector<uint8_t> skeleton = ProcessedSkeleton();
    // The count at header offset 20 has to agree with the record inserted below. With the old
    // count of 1 the loader would take the second cylinder for the start of the next section.
    Set<uint32_t>(&skeleton, 20, 2);
    // A cylinder record is 16 bytes: the slot, then three floats, here 2.0, 3.0 and 4.0, of which
    // the first is the radius and the last the bottom.
    std::vector<uint8_t> second = U32s({ 2, 0x40000000, 0x40400000, 0x40800000 });
    // The new record goes in at 88 + 16 = 104, right behind the header and the first record, and
    // moves all later sections by 16 bytes. The patch after it writes to 92, the radius of the
    // first record, which lies before the insertion and so has not moved.
    skeleton.insert(skeleton.begin() + 88 + 16, second.begin(), second.end());
    Set<float>(&skeleton, 88 + 4, 50.0f);
    ModelSkel * skel = IMdlSkelCreate(L"slots");
    ASSERT_EQ(LoadCode(skeleton, skel), 0);
    EXPECT_EQ(skel->m_cylinders[0].radius, 50.0f);
    EXPECT_EQ(skel->m_cylinders[1].radius, 50.0f);
    EXPECT_EQ(skel->m_cylinders[2].radius, 2.0f);
    EXPECT_EQ(skel->m_cylinders[2].bottom, 4.0f);
    // max(100, 72) x 5.2083335 / 0.767327 is below 3000.
    EXPECT_EQ(skel->m_impostorDistance, 3000.0f);
    IMdlDataAddRef(skel);
    IMdlDataRelease(skel, true);
}

// Each row spoils one header field of a good skeleton and expects the code of the section that
// field belongs to. Most values are counts far too large for the chunk: 0x1000000 cylinders of 16
// bytes would need 256 MB. Zero bones and zero sequences are refused as well, and version 37 is
// one below the accepted 38.
TEST(MdlLoadSkeleton, LoadCodes) {
    struct Case {
        const char * name;
        unsigned at;
        uint32_t value;
        // The width keeps a patch off its neighbours. Model events sit at 60 and spawn events at
        // 62, two bytes each, so a four-byte write at 60 would change both counts and the code
        // could come from the wrong section. The four counts at 84 to 87 are single bytes.
        unsigned width;
        int code;
    };
    const Case cases[] = {
        { "version", 0, 37, 4, MDL_LOAD_VERSION },
        { "cylinders", 20, 0x1000000, 4, MDL_LOAD_CYLINDERS },
        { "attachments", 52, 0x1000000, 4, MDL_LOAD_ATTACHMENTS },
        { "no bones", 44, 0, 4, MDL_LOAD_BONES },
        { "bones", 44, 0x100000, 4, MDL_LOAD_BONES },
        { "visibility", 56, 0x100000, 4, MDL_LOAD_VISIBILITY_TRACKS },
        { "model events", 60, 0xffff, 2, MDL_LOAD_MODEL_EVENTS },
        { "no sequences", 24, 0, 4, MDL_LOAD_SEQUENCES },
        { "sequences", 24, 0x100000, 4, MDL_LOAD_SEQUENCES },
        { "deformers", 82, 0xffff, 2, MDL_LOAD_DEFORMERS },
        { "sound events", 64, 0x100000, 4, MDL_LOAD_SOUND_EVENTS },
        { "texture animations", 72, 0x100000, 4, MDL_LOAD_TEXTURE_ANIMATIONS },
        { "colour tracks", 80, 0xffff, 2, MDL_LOAD_COLOR_TRACKS },
        { "scalar tracks", 84, 0xff, 1, MDL_LOAD_SCALAR_TRACKS },
        { "float tracks", 85, 0xff, 1, MDL_LOAD_FLOAT_TRACKS },
        { "byte tracks", 86, 0xff, 1, MDL_LOAD_BYTE_TRACKS },
        { "four-float tracks", 87, 0xff, 1, MDL_LOAD_VECTOR_TRACKS },
        { "spawn events", 62, 0xffff, 2, MDL_LOAD_SPAWN_EVENTS },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> skeleton = ProcessedSkeleton();
        // Copying the first width bytes of a 32-bit value takes its low bytes on a little-endian
        // machine, so 0xffff with width 2 arrives whole.
        memcpy(skeleton.data() + c.at, &c.value, c.width);
        ModelSkel * skel = IMdlSkelCreate(L"codes");
        EXPECT_EQ(LoadCode(skeleton, skel), c.code);
        // A failed skeleton is emptied, with the placeholder cylinders.
        EXPECT_TRUE(skel->m_sequences.empty());
        EXPECT_EQ(skel->m_cylinders[0].radius, 36.0f);
        IMdlDataAddRef(skel);
        IMdlDataRelease(skel, true);
    }
    ModelSkel * skel = IMdlSkelCreate(L"short");
    std::vector<uint8_t> full = ProcessedSkeleton();
    // The first 60 bytes of a good skeleton still hold a valid version, but fall short of the
    // 88-byte header.
    EXPECT_EQ(LoadCode(std::vector<uint8_t>(full.begin(), full.begin() + 60), skel), MDL_LOAD_SHORT_HEADER);
    IMdlDataAddRef(skel);
    IMdlDataRelease(skel, true);
}

// The bone rows' flags: levels climbed and attachment points per bone.
TEST(MdlLoadSkeleton, BoneClimbsAndAttachmentCounts) {
    struct Case {
        const char * name;
        // The low byte is the climb and the bits from 8 up are the attachment count, so 0x101
        // climbs one level and owns one point. The first bone may climb 1 but not 2. After a first
        // bone that climbs 0, the second may climb 1 but not 3. The points of both bones must add
        // up to the header's single one: 0 + 0 and 1 + 1 are refused, 1 + 0 and 0 + 1 load.
        uint32_t flags[2];
        int code;
    } cases[] = {
        { "the writer's", { 0x100, 1 }, 0 },
        { "the first bone climbs back to the caller's level", { 0x101, 1 }, 0 },
        { "the first bone climbs past the stack", { 0x102, 0 }, MDL_LOAD_BONES },
        { "the second bone climbs past the stack", { 0x100, 3 }, MDL_LOAD_BONES },
        { "the points at the second bone", { 0, 0x100 }, 0 },
        { "too few attachment points", { 0, 0 }, MDL_LOAD_ATTACHMENTS },
        { "too many attachment points", { 0x100, 0x101 }, MDL_LOAD_ATTACHMENTS },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> skeleton = ProcessedSkeleton();
        // After the header, one cylinder and one attachment point.
        const unsigned rows = MDL_SKELETON_HEADER_BYTES + 16 + 24;
        // Bone headers are 16 bytes with the flags in the last word. The rows start at 88 + 16 +
        // 24 = 128, so the two patches land at 140 and 156.
        for (unsigned b = 0; b < 2; ++b)
            Set(&skeleton, rows + 16 * b + 12, c.flags[b]);
        ModelSkel * skel = IMdlSkelCreate(L"bones");
        EXPECT_EQ(LoadCode(skeleton, skel), c.code);
        IMdlDataAddRef(skel);
        IMdlDataRelease(skel, true);
    }
}

TEST(MdlLoadSkeleton, IndicesPastTheirTablesAreRefused) {
    struct Case {
        const char * name;
        unsigned soundNames, spawnNames;
        int code;
    };
    const Case cases[] = {
        { "sound path past the names", 3, 6, MDL_LOAD_SOUND_EVENTS },
        { "spawn model past the names", 6, 5, MDL_LOAD_SPAWN_EVENTS },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // The skeleton is the same good one in both cases and only the length of a name list
        // changes, so the refusal must come from checking the event indices against the lists.
        std::vector<uint8_t> file = mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_SKELETON, ProcessedSkeleton() }, { MODEL_CHUNK_SOUND_NAMES, NameList(c.soundNames) }, { MODEL_CHUNK_SPAWN_NAMES, NameList(c.spawnNames) } });
        HRiff riff = RiffOpen(0, (unsigned)file.size(), file.data());
        ModelSkel * skel = IMdlSkelCreate(L"indices");
        EXPECT_EQ(IMdlLoadSkeleton(skel, L"indices", riff), c.code);
        HandleClose(riff);
        IMdlDataAddRef(skel);
        IMdlDataRelease(skel, true);
    }
    // A sequence row of a skeleton index past the lineage.
    std::vector<uint8_t> skeleton = ProcessedSkeleton();
    // Header, cylinder, attachment, bone headers and blocks (one keyed: a
    // translation and three rotations), visibility track, model events.
    const unsigned rowsAt = 88 + 16 + 24 + 32 + (6 + 16 + 60) + 6 + 16 + 15;
    // The offset adds up to 279, and a sequence row starts with one byte of skeleton index
    // followed by its id. Reading back id 10 at 280 proves that the sum still lands on a row; if
    // the writer's sections change size, the assertion stops the test before it patches some other
    // byte.
    uint32_t id;
    memcpy(&id, skeleton.data() + rowsAt + 1, 4);
    ASSERT_EQ(id, 10u);
    // Index 0 is the model's own skeleton and 1 the first of its lineage. This container lists no
    // animation files, so index 1 has nothing to refer to.
    skeleton[rowsAt] = 1;
    ModelSkel * skel = IMdlSkelCreate(L"lineage index");
    EXPECT_EQ(LoadCode(skeleton, skel), MDL_LOAD_SEQUENCES);
    IMdlDataAddRef(skel);
    IMdlDataRelease(skel, true);
}

// Gives each test a fresh directory and archive. The archive is made the default one because the
// stream calls here pass a null archive and the loader takes only a path, so Store works only
// after SetUp has run.
class MdlLoadTest : public testing::Test {
protected:
    CFileTestDir m_dir{ L"mdlload" };
    HArchive m_archive = nullptr;

    void SetUp () override {
        int error = 0;
        m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
    }
    // The unused list outlives a single test, and the lineage test leaves a skeleton on it. It is
    // emptied here so that the next test doesn't start with data from an archive that has been
    // closed.
    void TearDown () override {
        IMdlDestroyUnused();
        FileTestCloseArchive(m_archive);
    }
    // A failed ASSERT_TRUE leaves only this helper, not the test that called it; the test then
    // goes on without the stored stream.
    void Store (FileId id, unsigned stream, const std::vector<uint8_t> & bytes) {
        HFile f = FileOpenIdStream(nullptr, id, stream, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(f);
        EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
        EXPECT_TRUE(FileClose(f));
    }
    static std::wstring IdPath (FileId id) {
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(id, path);
        return path;
    }
    static void Drop (ModelSkel * skel) {
        IMdlDataAddRef(skel);
        IMdlDataRelease(skel, true);
    }
};

TEST_F(MdlLoadTest, ExpandsTheDeliveredFileAndCaches) {
    Store(0x4001, MODEL_STREAM_SOURCE, PackedModel());
    ModelSkel * skel = nullptr;
    HFile file = nullptr;
    ModelLoadData(IdPath(0x4001).c_str(), nullptr, &skel, &file);
    ASSERT_TRUE(skel);
    EXPECT_TRUE(file);
    EXPECT_TRUE(FileClose(file));
    EXPECT_EQ(skel->m_sequences.size(), 3u);
    EXPECT_TRUE(ArchiveHasFile(nullptr, 0x4001, MODEL_STREAM_PROCESSED));
    // No reference is taken between the two loads, so this also shows that an object nobody holds
    // stays in the cache. Both calls hand out the same pointer without counting it, which is why
    // one Drop at the end is enough.
    ModelSkel * again = nullptr;
    ModelLoadData(IdPath(0x4001).c_str(), nullptr, &again, nullptr);
    EXPECT_EQ(again, skel);
    Drop(skel);
}

// A delivered file that is no model leaves the archive, so that the next
// start fetches it again; the model loads empty.
TEST_F(MdlLoadTest, ADeliveredFileThatIsNoModelLeavesTheArchive) {
    Store(0x4003, MODEL_STREAM_SOURCE, std::vector<uint8_t>(64, 0x5A));
    LogQueue * log = LogQueueCreate(0);
    ModelSkel * skel = nullptr;
    ModelLoadData(IdPath(0x4003).c_str(), nullptr, &skel, nullptr);
    bool refused = false;
    int severity;
    // The loop reads the queue to its end even after a match, since other lines may come before or
    // after the one looked for.
    while (const wchar_t * line = LogQueueNext(log, &severity))
        refused = refused || std::wstring(line).find(L"00004003 refused (not a model file): deleted") != std::wstring::npos;
    LogQueueDestroy(log);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(ArchiveHasFile(nullptr, 0x4003, MODEL_STREAM_SOURCE));
    ASSERT_TRUE(skel);
    EXPECT_TRUE(skel->m_sequences.empty());
    Drop(skel);
}

TEST_F(MdlLoadTest, ABadProcessedSkeletonIsRebloatedOnce) {
    Store(0x4002, MODEL_STREAM_SOURCE, PackedModel());
    std::vector<uint8_t> bad = ProcessedSkeleton();
    Set<uint32_t>(&bad, 0, 37);
    Store(0x4002, MODEL_STREAM_PROCESSED, mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_SKELETON, bad } }));
    LogQueue * log = LogQueueCreate(0);
    ModelSkel * skel = nullptr;
    ModelLoadData(IdPath(0x4002).c_str(), nullptr, &skel, nullptr);
    std::vector<std::wstring> lines;
    int severity;
    while (const wchar_t * line = LogQueueNext(log, &severity))
        lines.push_back(line);
    LogQueueDestroy(log);
    // The comparison is exact on purpose. Code 6 is the version failure of the stored processed
    // stream, followed by one rebloat; a second failure would add another line. The last line
    // comes from the load that succeeded: one of the writer's sound events names a sequence its
    // skeleton doesn't have.
    EXPECT_EQ(lines, (std::vector<std::wstring>{ L"Model: load failed on '0x004002' (6)", L"Model: rebloating '0x004002'", L"Model (0x004002): Sound effect missing sequence 20:1" }));
    ASSERT_TRUE(skel);
    EXPECT_EQ(skel->m_sequences.size(), 3u);
    Drop(skel);
}

TEST_F(MdlLoadTest, AStandAloneFileWithoutSkeletonIsEmpty) {
    std::wstring path = m_dir.Path(L"empty.mdl");
    std::vector<uint8_t> bytes = mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_TEXTURE_NAMES, NameList(1) } });
    HFile f = FileOpen(path.c_str(), FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(f);
    EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
    EXPECT_TRUE(FileClose(f));
    ModelSkel * skel = nullptr;
    ModelLoadData(path.c_str(), nullptr, &skel, nullptr);
    ASSERT_TRUE(skel);
    EXPECT_TRUE(skel->m_sequences.empty());
    Drop(skel);
    // A file that is not there.
    LogQueue * log = LogQueueCreate(0);
    // The pointer is used again, which is fine only because the first skeleton was dropped just
    // above. A missing file still yields an empty object that has to be dropped too.
    ModelLoadData(m_dir.Path(L"missing.mdl").c_str(), nullptr, &skel, nullptr);
    int severity;
    const wchar_t * line = LogQueueNext(log, &severity);
    ASSERT_TRUE(line);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the path in the line open.
    EXPECT_EQ(std::wstring(line).rfind(L"Model: file '", 0), 0u);
    LogQueueDestroy(log);
    Drop(skel);
}

TEST_F(MdlLoadTest, LineageSkeletonsAreHeld) {
    // The animation file: the same signatures and bones, other sequences.
    mdlwriter::Skeleton anim;
    anim.sequences = { { 40, 0, 10, 0, 0, 1, 0 } };
    anim.sounds.clear();
    Store(0x4010, MODEL_STREAM_SOURCE, PackedModel(anim));
    ASSERT_TRUE(ModelBloatFile(0x4010, (unsigned)PackedModel(anim).size(), PackedModel(anim).data(), nullptr));
    std::wstring animPath = IdPath(0x4010);
    // The list has the same layout as a versioned name list: version 1, count 1, then the id path
    // with its terminating zero.
    std::vector<uint8_t> list = U32s({ 1, 1 });
    list.insert(list.end(), (const uint8_t *)animPath.c_str(), (const uint8_t *)(animPath.c_str() + animPath.size() + 1));
    mdlwriter::Skeleton model;
    std::vector<uint8_t> packed = mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_PACKED_SKELETON, model.Pack() }, { MODEL_CHUNK_PACKED_SOUND_NAMES, NameList(6, 1) }, { MODEL_CHUNK_PACKED_SPAWN_NAMES, NameList(6, 1) }, { MODEL_CHUNK_ANIM_FILES, list } });
    Store(0x4011, MODEL_STREAM_SOURCE, packed);
    ModelSkel * skel = nullptr;
    ModelLoadData(IdPath(0x4011).c_str(), nullptr, &skel, nullptr);
    ASSERT_TRUE(skel);
    ASSERT_EQ(skel->m_lineage.size(), 1u);
    ASSERT_TRUE(skel->m_lineage[0]);
    EXPECT_EQ(skel->m_lineage[0]->m_instanceCount, 1u);
    // The combined rows: the model's three and the file's id 40.
    EXPECT_EQ(skel->m_sequences.size(), 4u);
    EXPECT_EQ(skel->m_sequences.back().skelIndex, 1u);
    // The pointer is saved before the drop because the m_lineage array goes away with the model.
    // Reading it afterwards is valid since the lineage skeleton is only moved to the unused list;
    // it must not be used once that list has been emptied.
    ModelSkel * lineage = skel->m_lineage[0];
    Drop(skel);
    // Released with the model, the lineage waits in the unused list.
    EXPECT_EQ(lineage->m_instanceCount, 0u);
    EXPECT_EQ(IMdlUnusedCount(), 1u);
}

} // namespace

namespace {

// The processed geometry of the writer's rich geometry, without clouds
// (their zero records name no emitters).
std::vector<uint8_t> ProcessedGeometry () {
    mdlwriter::Geometry g = mdlwriter::RichGeometry();
    g.flags &= ~MDL_GEOMETRY_CLOUDS;
    std::vector<uint8_t> packed = g.Pack();
    TArray<uint8_t> out;
    uint32_t classFlags;
    EXPECT_TRUE(IMdlDecompGeometry(packed.data(), (unsigned)packed.size(), &out, &classFlags));
    return std::vector<uint8_t>(out.Ptr(), out.Ptr() + out.Count());
}

// The name lists must be filled before the load, because the material indices in the chunk are
// checked against their lengths; an empty list turns a good chunk into code 11. The geometry is
// released before returning, so a caller gets the code and nothing else.
int GeometryCode (const std::vector<uint8_t> & chunk, unsigned textureNames = 1, unsigned materialNames = 1) {
    ModelGeom * g = IMdlGeomCreate(L"geometry");
    g->m_textureNames.assign(textureNames, L"t");
    g->m_materialNames.assign(materialNames, L"m");
    int code = IMdlLoadGeometry(g, chunk.data(), (unsigned)chunk.size());
    IMdlDataAddRef(g);
    IMdlDataRelease(g, true);
    return code;
}

// The bone count checked here is one past the highest bone index the geometry uses, so index 3
// gives 4.
TEST(MdlLoadGeometry, Sections) {
    std::vector<uint8_t> chunk = ProcessedGeometry();
    ModelGeom * g = IMdlGeomCreate(L"sections");
    g->m_textureNames = { L"a.tex" };
    g->m_materialNames = { L"a.amat" };
    ASSERT_EQ(IMdlLoadGeometry(g, chunk.data(), (unsigned)chunk.size()), 0);
    EXPECT_EQ(g->m_lightCount, 2u);
    EXPECT_EQ(g->m_layeredMaterials.size(), 2u * 7);
    EXPECT_EQ(g->m_layeredMaterials[2], 2u);
    EXPECT_EQ(g->m_layers[MODEL_LAYER_TEX_OP].size(), 3u);
    EXPECT_EQ(g->m_binaryMaterials.size(), 9u);
    EXPECT_EQ(g->m_binaryMaterials[6], 0u);
    EXPECT_EQ(g->m_binaryMaterials[7], 2u);
    EXPECT_EQ(g->m_constantNames, (std::vector<std::string>{ "Const", "Const" }));
    EXPECT_EQ(g->m_constantRows[3], GrMaterialConstantGetId("Const"));
    // A transform entry of second word 0 reserves the identity slot.
    EXPECT_TRUE(g->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM);
    EXPECT_EQ(g->m_geosetOffsets.size(), 2u);
    EXPECT_EQ(g->m_collision.size(), 2u);
    EXPECT_TRUE(g->m_collision[0]);
    EXPECT_EQ(g->m_streakCount, 2u);
    EXPECT_EQ(g->m_visibilityListCount, 3u);
    // The geosets' bone 3 and the streaks' bone 0.
    EXPECT_EQ(g->m_boneCount, 4u);
    EXPECT_EQ(g->m_classFlags, 0x9000u);
    EXPECT_TRUE(g->m_geometryFlags & 0x20);
    EXPECT_TRUE(g->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM);
    IMdlDataAddRef(g);
    IMdlDataRelease(g, true);
}

TEST(MdlLoadGeometry, LoadCodes) {
    const std::vector<uint8_t> good = ProcessedGeometry();
    EXPECT_EQ(GeometryCode(good), 0);
    struct Case {
        const char * name;
        std::function<void(std::vector<uint8_t> *)> change;
        unsigned textureNames, materialNames;
        int code;
    };
    // The first layered material follows the 84-byte header and two lights of 28 bytes, at offset
    // 140. The cases below patch its pixel program at 146 and its layer count at 147; another
    // number of lights would move both.
    const unsigned layered = 84 + 2 * 28;
    const Case cases[] = {
        { "short header", [] (std::vector<uint8_t> * b) { b->resize(80); }, 1, 1, 3 },
        { "a byte left", [] (std::vector<uint8_t> * b) { b->push_back(0); }, 1, 1, 4 },
        { "five lights", [] (std::vector<uint8_t> * b) { (*b)[48] = 5; }, 1, 1, 20 },
        { "pixel program 3", [layered] (std::vector<uint8_t> * b) { (*b)[layered + 6] = 3; }, 1, 1, 11 },
        { "layers not adding up", [layered] (std::vector<uint8_t> * b) { (*b)[layered + 7] = 1; }, 1, 1, 11 },
        { "a texture past the names", [] (std::vector<uint8_t> *) {}, 0, 1, 11 },
        { "a material file past the names", [] (std::vector<uint8_t> *) {}, 1, 0, 11 },
        { "256 clouds", [] (std::vector<uint8_t> * b) {
             // The good chunk was made with the cloud flag cleared, so this case has to set the
             // flag along with the count.
             uint32_t flags;
             memcpy(&flags, b->data() + 8, 4);
             flags |= MDL_GEOMETRY_CLOUDS;
             memcpy(b->data() + 8, &flags, 4);
             uint32_t clouds = 257;
             memcpy(b->data() + 56, &clouds, 4);
         },
            1, 1, 15 },
        { "streak emitter past the streaks", [] (std::vector<uint8_t> * b) { (*b)[49] = 0; }, 1, 1, 29 },
        { "geosets past the limit", [] (std::vector<uint8_t> * b) { (*b)[68] = 255; }, 1, 1, 14 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes its own copy, so the changes don't add up from row to row.
        std::vector<uint8_t> chunk = good;
        c.change(&chunk);
        EXPECT_EQ(GeometryCode(chunk, c.textureNames, c.materialNames), c.code);
    }
}

// The table shows that bits depend on each other. 0x1 lasts only together with 0x4, which becomes
// 0x8, or with 0x800, which becomes 0x10; 0x800 alone gives 0, and so do 0x1 and 0x2 together even
// with 0x4. Others map on their own, such as 0x10 to 0x200000, and 0x1000000 has no counterpart
// and is dropped.
TEST(MdlLoadGeometry, FlagConversions) {
    struct TexCase {
        uint32_t file, flags;
    };
    const TexCase texCases[] = {
        { 0, 0 },
        // An argument bit without an operation-argument bit is cleared.
        { 0x1, 0 },
        { 0x1 | 0x4, 0x1 | 0x8 },
        { 0x3 | 0x4, 0 },
        { 0x10, 0x200000 },
        { 0x800, 0 },
        { 0x1 | 0x800, 0x1 | 0x10 },
        { 0x8000, 0x20000 },
        { 0x1000000 | 0x10, 0x200000 },
    };
    for (const TexCase & c : texCases)
        EXPECT_EQ(IMdlTexFlagsFromFile(c.file), c.flags) << std::hex << c.file;
    // Bits 0x2 and 0x4 are converted as a pair: alone they give 0x20000 and 0x80000, together
    // 0x40000 and not the two combined. For the last byte, 0xd, the expected second word is (3 &
    // 0xc) | 0 = 0, so the 2 left by the first call must have been replaced, not added to.
    uint32_t second = 0;
    EXPECT_EQ(IMdlRenderFlagsFromByte(0x2, &second), 0x20000u);
    EXPECT_EQ(second, 0x2u);
    EXPECT_EQ(IMdlRenderFlagsFromByte(0x6, &second), 0x40000u);
    EXPECT_EQ(IMdlRenderFlagsFromByte(0x4 | 0x1 | 0x8, &second), 0x80000u | 0x80 | 0x40);
    EXPECT_EQ(second, (0xdu >> 2 & 0xc) | (0xd & 2));
}

TEST_F(MdlLoadTest, GeometryAndSkeletonTogether) {
    mdlwriter::Geometry geometry = mdlwriter::RichGeometry();
    geometry.flags &= ~MDL_GEOMETRY_CLOUDS;
    std::vector<uint8_t> packed = mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_PACKED_GEOMETRY, geometry.Pack() }, { MODEL_CHUNK_PACKED_SKELETON, mdlwriter::Skeleton().Pack() }, { MODEL_CHUNK_PACKED_TEXTURE_NAMES, NameList(2, 1) }, { MODEL_CHUNK_PACKED_MATERIAL_NAMES, NameList(1, 1) }, { MODEL_CHUNK_PACKED_SOUND_NAMES, NameList(6, 1) }, { MODEL_CHUNK_PACKED_SPAWN_NAMES, NameList(6, 1) } });
    Store(0x4020, MODEL_STREAM_SOURCE, packed);
    ModelGeom * geom = nullptr;
    ModelSkel * skel = nullptr;
    ModelLoadData(IdPath(0x4020).c_str(), &geom, &skel, nullptr);
    ASSERT_TRUE(geom && skel);
    EXPECT_EQ(geom->m_textureNames.size(), 2u);
    EXPECT_EQ(geom->m_geosetOffsets.size(), 2u);
    EXPECT_FALSE(geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_STAND_ALONE);
    EXPECT_EQ(skel->m_sequences.size(), 3u);
    ModelGeom * cached = nullptr;
    ModelLoadData(IdPath(0x4020).c_str(), &cached, nullptr, nullptr);
    EXPECT_EQ(cached, geom);
    // Drop takes skeletons only, so the geometry is released by hand. Asking for it alone above
    // returned the same object, which shows that geometry and skeleton are cached separately.
    IMdlDataAddRef(geom);
    IMdlDataRelease(geom, true);
    Drop(skel);
}

// A file that is not there yet (the downloader brings it later) is looked
// for again: the empty objects made meanwhile, still held by the model
// made before it came, do not stand for the file once it is there.
TEST_F(MdlLoadTest, AFileMissingAtFirstIsReadOnceDelivered) {
    const std::wstring path = IdPath(0x4030);
    ModelGeom * emptyGeom = nullptr;
    ModelSkel * emptySkel = nullptr;
    ModelLoadData(path.c_str(), &emptyGeom, &emptySkel, nullptr);
    ASSERT_TRUE(emptyGeom && emptySkel);
    EXPECT_TRUE(emptySkel->m_sequences.empty());
    EXPECT_EQ(emptyGeom->GeosetCount(), 0u);
    // Holding the empty objects keeps their memory in use during the second load. Without that, a
    // new object could be given the same address and the pointer comparisons below would mean
    // nothing.
    IMdlDataAddRef(emptyGeom);
    IMdlDataAddRef(emptySkel);
    mdlwriter::Geometry geometry = mdlwriter::RichGeometry();
    geometry.flags &= ~MDL_GEOMETRY_CLOUDS;
    Store(0x4030, MODEL_STREAM_SOURCE, mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_PACKED_GEOMETRY, geometry.Pack() }, { MODEL_CHUNK_PACKED_SKELETON, mdlwriter::Skeleton().Pack() }, { MODEL_CHUNK_PACKED_TEXTURE_NAMES, NameList(2, 1) }, { MODEL_CHUNK_PACKED_MATERIAL_NAMES, NameList(1, 1) }, { MODEL_CHUNK_PACKED_SOUND_NAMES, NameList(6, 1) }, { MODEL_CHUNK_PACKED_SPAWN_NAMES, NameList(6, 1) } }));
    ModelGeom * geom = nullptr;
    ModelSkel * skel = nullptr;
    ModelLoadData(path.c_str(), &geom, &skel, nullptr);
    ASSERT_TRUE(geom && skel);
    EXPECT_NE(skel, emptySkel);
    EXPECT_NE(geom, emptyGeom);
    EXPECT_EQ(skel->m_sequences.size(), 3u);
    EXPECT_EQ(geom->m_geosetOffsets.size(), 2u);
    // The file's objects are the cached ones now; the empty ones go with
    // their last holder.
    EXPECT_EQ(IMdlDataCacheFind(MODEL_DATA_KIND_SKELETON, path.c_str()), skel);
    EXPECT_EQ(IMdlDataCacheFind(MODEL_DATA_KIND_GEOMETRY, path.c_str()), geom);
    // Releasing with false would normally put an object that lost its last holder on the unused
    // list, to be found again by name. The empty ones are no longer the cached objects for this
    // path, so the count must stay as it is.
    const unsigned unused = IMdlUnusedCount();
    IMdlDataRelease(emptyGeom, false);
    IMdlDataRelease(emptySkel, false);
    EXPECT_EQ(IMdlUnusedCount(), unused);
    IMdlDataAddRef(geom);
    IMdlDataRelease(geom, true);
    Drop(skel);
}

} // namespace

namespace {

// Seeded mutations of the golden processed stream, loaded from memory that
// ends at a guard page.
TEST(MdlLoadMutation, GoldenProcessedStream) {
    std::vector<uint8_t> golden;
    if (FILE * f = fopen(ZQ_MODEL_TESTDATA "/golden.processed", "rb")) {
        uint8_t buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
            golden.insert(golden.end(), buffer, buffer + n);
        fclose(f);
    }
    // A golden file that can't be opened leaves the vector empty; failing here keeps the test from
    // passing without real input.
    ASSERT_FALSE(golden.empty());
    unsigned geomBytes = 0;
    HRiff riff = RiffOpen(0, (unsigned)golden.size(), golden.data());
    ASSERT_TRUE(riff);
    const auto * geometry = (const uint8_t *)RiffLockChunk(riff, MODEL_CHUNK_GEOMETRY, &geomBytes);
    // The chunk is copied while it is locked, since the pointer belongs to the container, which is
    // closed two lines on.
    std::vector<uint8_t> geometryChunk(geometry, geometry + geomBytes);
    RiffUnlockChunk(riff, MODEL_CHUNK_GEOMETRY);
    HandleClose(riff);
    // The fixed seeds repeat the same inputs from run to run. The load codes are ignored: any
    // refusal is a good answer, and the test is about reads outside the input.
    TestMutations(51, { golden }, TestMutationCount(1500), [] (const TestBytes & input) {
        mdltest::CGuarded guarded(input);
        // NOCOPY matters here: the loader has to read the guarded memory itself, as an overrun in
        // a private copy would miss the guard page. The container must therefore be closed before
        // the guarded buffer goes at the end of the function.
        HRiff container = RiffOpen(RIFF_CREATE_NOCOPY, (unsigned)input.size(), guarded.Ptr());
        if (!container)
            return;
        ModelSkel * skel = IMdlSkelCreate(L"mutated");
        (void)IMdlLoadSkeleton(skel, L"mutated", container);
        IMdlDataAddRef(skel);
        IMdlDataRelease(skel, true);
        HandleClose(container);
    });
    // The geometry chunk is mutated by itself, so that every change falls inside geometry data and
    // none is spent on the container or the other chunks.
    TestMutations(52, { geometryChunk }, TestMutationCount(1500), [] (const TestBytes & input) {
        mdltest::CGuarded guarded(input);
        ModelGeom * g = IMdlGeomCreate(L"mutated");
        // Three names in each list let indices 0 to 2 pass, so that mutated input gets beyond the
        // material checks.
        g->m_textureNames.assign(3, L"t");
        g->m_materialNames.assign(3, L"m");
        (void)IMdlLoadGeometry(g, guarded.Ptr(), (unsigned)input.size());
        IMdlDataAddRef(g);
        IMdlDataRelease(g, true);
    });
}

} // namespace
