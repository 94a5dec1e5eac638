// The agent view's test models: files written by the model library's own
// test writers, records made by the model library.
#include "zq/agentview/test/avmodels.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/writer/mdlwriter.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/handle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace avtest {

namespace {

CFileTestDir * s_dir;
HArchive s_archive;
HGrDevice s_device;
// Counts up for the whole run and is not set back between tests, so files stored without a fixed
// id get names of their own: first 0x7000, then 0x7001.
FileId s_nextId = 0x7000;

// Overwrites four bytes in place and does not grow the vector, so offset + 4 must lie within it.
void Patch (std::vector<uint8_t> * bytes, size_t offset, const void * value) {
    std::memcpy(bytes->data() + offset, value, 4);
}

std::vector<uint8_t> Pack (const TestModel & file) {
    mdlwriter::Skeleton skeleton;
    skeleton.sequences.clear();
    // Lengths are kept in hundred-thousandths of a second, rounded to the nearest: 0.5 s becomes
    // 50000.
    for (const TestSequence & s : file.sequences)
        skeleton.sequences.push_back({ s.id, 0, (uint32_t)std::lround(s.seconds * 100000), s.firstEvent, s.lastEvent, 0, 0 });
    skeleton.attachmentKeys = file.attachmentKeys;
    skeleton.extraBones = file.extraBones;
    // With its sounds cleared the writer emits the fixed placeholder section that the search below
    // looks for.
    if (!file.soundFiles.empty())
        skeleton.sounds.clear();
    std::vector<uint8_t> skel = skeleton.Pack();
    if (!file.soundFiles.empty()) {
        // The writer's sound section without events: its count, one
        // record that names no file. The records take its place.
        const uint32_t empty[5] = { 0, 1, 0x77, 0x77, 0x77 };
        std::vector<uint8_t> records(8);
        const uint32_t head[2] = { 0, (uint32_t)file.soundFiles.size() };
        std::memcpy(records.data(), head, 8);
        for (const auto & [key, name] : file.soundFiles) {
            // The pair holds key then name, the row name then key, and the one-byte name is
            // widened to fill four bytes.
            const uint32_t row[3] = { name, 0, key };
            records.insert(records.end(), (const uint8_t *)row, (const uint8_t *)row + 12);
        }
        // Two sound files make 8 + 2 * 12 = 32 bytes in place of the placeholder's 20. The
        // expectation only records a failure and goes on, so the end is tested again before
        // erasing there.
        auto at = std::search(skel.begin(), skel.end(), (const uint8_t *)empty, (const uint8_t *)empty + sizeof(empty));
        EXPECT_NE(at, skel.end());
        if (at != skel.end()) {
            at = skel.erase(at, at + sizeof(empty));
            skel.insert(at, records.begin(), records.end());
        }
    }
    // The data id and the one cylinder's radius, top and bottom.
    Patch(&skel, 36, &file.dataId);
    Patch(&skel, 48, &file.radius);
    Patch(&skel, 52, &file.top);
    Patch(&skel, 56, &file.bottom);

    mdlwriter::Geometry geometry;
    geometry.flags = MDL_GEOMETRY_GEOSETS;
    geometry.layeredLayers = { 1 };
    mdlwriter::Geoset grid = mdlwriter::Grid(1, 1);
    grid.material = 0;
    geometry.geosets = { grid };
    geometry.headerBytes = { { 12, 0x51 }, { 16, 0x52 } };
    geometry.classFlags = file.fileFlags;
    // The name lists are the same for every test model. The six sound names repeat
    // TEST_SOUND_NAMES, so the two must change together.
    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> chunks = {
        { MODEL_CHUNK_PACKED_SKELETON, skel },
        { MODEL_CHUNK_PACKED_SOUND_NAMES, mdlwriter::NameList({ L"a", L"b", L"c", L"d", L"e", L"f" }, 1) },
        { MODEL_CHUNK_PACKED_SPAWN_NAMES, mdlwriter::NameList({ L"a", L"b", L"c", L"d", L"e", L"f" }, 1) },
        { MODEL_CHUNK_PACKED_GEOMETRY, geometry.Pack() },
        { MODEL_CHUNK_PACKED_TEXTURE_NAMES, mdlwriter::NameList({ L"skin.dds" }, 1) },
        { MODEL_CHUNK_PACKED_MATERIAL_NAMES, mdlwriter::NameList({ L"m.amat" }, 1) },
    };
    return mdlwriter::RiffFile(MODEL_RIFF_TYPE, chunks);
}

} // namespace

FileId ModelFileStoreId (const TestModel & file) {
    const FileId id = s_nextId++;
    ModelFileStoreAt(id, file);
    return id;
}

// Needs the scratch archive that ModelEnvironment::SetUp makes the default. A file that does not
// open fails the expectation, and nothing is written or closed.
void ModelFileStoreAt (FileId id, const TestModel & file) {
    HFile f = FileOpenIdStream(nullptr, id, MODEL_STREAM_SOURCE, FILE_OPEN_WRITE, nullptr);
    EXPECT_TRUE(f);
    if (f) {
        const std::vector<uint8_t> bytes = Pack(file);
        EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
        EXPECT_TRUE(FileClose(f));
    }
}

std::wstring ModelFileName (FileId id) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(id, path);
    return path;
}

std::wstring ModelFileStore (const TestModel & file) {
    return ModelFileName(ModelFileStoreId(file));
}

// Writes a new file on each call, so two models made from equal descriptions still have different
// file names.
HModel ModelFileCreate (const TestModel & file, uint32_t flags) {
    return ModelCreate(ModelFileStore(file).c_str(), nullptr, flags, nullptr);
}

IModel * ModelRecordOf (HModel model) {
    return IModelFromHandle(model);
}

unsigned ModelLiveCount () {
    return IModelCount();
}

void ModelEnvironment::SetUp() {
    s_dir = new CFileTestDir(L"avmodels");
    int error = 0;
    s_archive = ArchiveOpen(s_dir->Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(s_archive) << error;
    ArchiveSetDefault(s_archive);
    GrRecordReset();
    s_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_TRUE(s_device);
    // The AgentView fixture expects no live record after each test, which a model kept past its
    // last use would break.
    ModelSetKeepUnused(0);
}

// Undoes SetUp in reverse: models go while the device and archive still exist, and the archive
// closes before the directory holding its file is deleted. The handles are tested because a failed
// assertion in SetUp returns early and leaves the later ones null.
void ModelEnvironment::TearDown() {
    ModelShutdown();
    if (s_device) {
        (void)GrDeviceFlush(s_device);
        HandleClose(s_device);
    }
    GrRecordReset();
    if (s_archive)
        FileTestCloseArchive(s_archive);
    delete s_dir;
}

} // namespace avtest
