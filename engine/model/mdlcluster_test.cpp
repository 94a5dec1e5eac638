/*
 * Stores small models under file ids, passes their paths to ModelGetClusterInfo and checks the
 * geosets, texture sharing, flags and log lines that come back. The fixture's helper builds a
 * model that qualifies as a cluster, so each test varies only the texture name or adds a file that
 * must fail. The log capture has to exist before the call, and the tests close the handles they
 * receive.
 */
#include "engine/model/mdlapi.h"

#include "base/rtl/exe/filetestutil.h"
#include "engine/model/mdltestmodel.h"

#include <gtest/gtest.h>

namespace {

class MdlClusterTest : public MdlModelTest {
protected:
    // One geoset of one binary material, its texture by the name given.
    void Cluster (FileId id, const std::wstring & texture) {
        // One binary material and no layered ones, with the geoset pointing at material 0, is what
        // passes the single-material check.
        ModelFile file;
        file.geometry.layeredLayers = {};
        file.geometry.binary = { { 0, 0, 0 } };
        mdlwriter::Geoset g = mdlwriter::Grid(1, 1);
        g.material = 0;
        file.geometry.geosets = { g };
        file.textures = { texture };
        Store(id, file);
    }
};

TEST_F(MdlClusterTest, GeosetsTexturesAndFlags) {
    Cluster(0x7501, L"art\\grass.dds");
    Cluster(0x7502, L"ART\\GRASS.dds");
    Cluster(0x7503, L"other\\grass.dds");
    ModelFile two;
    Store(0x7504, two);
    // The last id is never stored, which exercises the missing file path.
    const std::wstring names[] = { IdPath(0x7501), IdPath(0x7502), IdPath(0x7503), IdPath(0x7504), IdPath(0x7599) };
    const wchar_t * files[5];
    for (int i = 0; i < 5; ++i)
        files[i] = names[i].c_str();
    HGrGeoset geosets[5] = {};
    HGrTexture textures[5];
    // Starts at a wrong value so that the check on 2 proves the call wrote it.
    unsigned indices[5], count = 9;
    uint32_t flags[5];
    CLogCapture log;
    ModelGetClusterInfo(5, files, geosets, &count, indices, textures, flags);
    // The first two share a texture; the third's folder differs.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(indices[0], 0u);
    EXPECT_EQ(indices[1], 0u);
    EXPECT_EQ(indices[2], 1u);
    EXPECT_TRUE(textures[0] && textures[1]);
    EXPECT_FALSE(textures[2]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(geosets[i]) << i;
        EXPECT_EQ(flags[i] & 0x1, 0x1u) << i;
    }
    // Two geosets: refused. A file that is not there: nothing, silently.
    EXPECT_FALSE(geosets[3]);
    EXPECT_EQ(indices[3], 0u);
    EXPECT_TRUE(log.Contains("GetClusterInfo failed on"));
    EXPECT_TRUE(log.Contains("(undefined)"));
    EXPECT_FALSE(geosets[4]);
    EXPECT_EQ(indices[4], 0u);
    for (HGrGeoset g : geosets)
        HandleCloseSafe(g);
    for (HGrTexture t : textures)
        HandleCloseSafe(t);
}

TEST_F(MdlClusterTest, TextureNamesOutsideTheDataFolderAreRefused) {
    // Two share spellings, a drive path and a climb out of the folder: each must lose its texture
    // but keep its geoset.
    const wchar_t * const names[] = { L"\\\\host\\share\\grass.dds", L"//host/share/grass.dds", L"c:\\art\\grass.dds", L"..\\..\\grass.dds" };
    for (const wchar_t * name : names) {
        SCOPED_TRACE(testing::Message() << name);
        Cluster(0x7511, name);
        const std::wstring path = IdPath(0x7511);
        const wchar_t * files[1] = { path.c_str() };
        HGrGeoset geoset = nullptr;
        HGrTexture texture = nullptr;
        unsigned index = 9, count = 9;
        uint32_t flags = 0;
        CLogCapture log;
        ModelGetClusterInfo(1, files, &geoset, &count, &index, &texture, &flags);
        EXPECT_TRUE(log.Contains("is not a data file name: refused"));
        EXPECT_TRUE(geoset);
        EXPECT_FALSE(texture);
        HandleCloseSafe(geoset);
        HandleCloseSafe(texture);
    }
}

} // namespace
