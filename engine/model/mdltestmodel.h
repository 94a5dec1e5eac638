// The model records' test fixture: a packed model file of the writer's
// sections, stored in a scratch archive, and records made from it over
// the recording back end.
#pragma once

#include "base/rtl/exe/filetestutil.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdlmodel.h"
#include "engine/model/mdltestwriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

unsigned s_now = 1000;
unsigned TestClock () {
    return s_now;
}

std::wstring IdPath (FileId id) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(id, path);
    return path;
}

// A packed model file: the writer's skeleton and, unless empty, a
// geometry of grids with one one-layer material each.
struct ModelFile {
    mdltest::Skeleton skeleton;
    mdltest::Geometry geometry;
    std::vector<std::wstring> textures = { L"skin.dds", L"cloth.dds" };
    std::vector<std::wstring> spawnNames = { L"a", L"b", L"c", L"d", L"e", L"f" };
    bool withGeometry = true;

    ModelFile() {
        geometry.flags = MDL_GEOMETRY_GEOSETS;
        geometry.layeredLayers = { 1, 1 };
        mdltest::Geoset a = mdltest::Grid(2, 2), b = mdltest::Grid(1, 1);
        a.material = 0;
        b.material = 1;
        geometry.geosets = { a, b };
        // The skeleton's model and visibility signatures.
        geometry.headerBytes = { { 12, 0x51 }, { 16, 0x52 } };
    }

    std::vector<uint8_t> Pack () const {
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> chunks = { { MODEL_CHUNK_PACKED_SKELETON, skeleton.Pack() }, { MODEL_CHUNK_PACKED_SOUND_NAMES, mdltest::NameList({ L"a", L"b", L"c", L"d", L"e", L"f" }, 1) }, { MODEL_CHUNK_PACKED_SPAWN_NAMES, mdltest::NameList(spawnNames, 1) } };
        if (withGeometry) {
            chunks.push_back({ MODEL_CHUNK_PACKED_GEOMETRY, geometry.Pack() });
            chunks.push_back({ MODEL_CHUNK_PACKED_TEXTURE_NAMES, mdltest::NameList(textures, 1) });
            chunks.push_back({ MODEL_CHUNK_PACKED_MATERIAL_NAMES, mdltest::NameList({ L"m.amat" }, 1) });
        }
        return mdltest::RiffFile(MODEL_RIFF_TYPE, chunks);
    }
};

class MdlModelTest : public testing::Test {
protected:
    CFileTestDir m_dir{ L"mdlmodel" };
    HArchive m_archive = nullptr;
    HGrDevice m_device = nullptr;

    void SetUp () override {
        int error = 0;
        m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        IMdlSetClock(TestClock);
        ModelSetKeepUnused(0);
    }
    void TearDown () override {
        EXPECT_EQ(IModelCount(), 0u);
        ModelShutdown();
        IMdlSetClock(nullptr);
        (void)GrDeviceFlush(m_device);
        HandleClose(m_device);
        GrRecordReset();
        FileTestCloseArchive(m_archive);
    }
    void Store (FileId id, const ModelFile & file) {
        HFile f = FileOpenIdStream(nullptr, id, MODEL_STREAM_SOURCE, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(f);
        std::vector<uint8_t> bytes = file.Pack();
        EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
        EXPECT_TRUE(FileClose(f));
    }
    HModel Create (FileId id, uint32_t flags = 0) {
        MathVec3 at = { 1, 2, 3 };
        return ModelCreate(IdPath(id).c_str(), &at, flags, nullptr);
    }
    static unsigned Submodels (HModel model) { return IGrModelGetSubmodelCount(IGrModelFromHandle(IModelFromHandle(model)->m_grModel)); }
    static CIGrMaterial * SubmodelMaterial (HModel model, unsigned i) { return IGrModelGetSubmodel(IGrModelFromHandle(IModelFromHandle(model)->m_grModel), i)->material; }
};

} // namespace
