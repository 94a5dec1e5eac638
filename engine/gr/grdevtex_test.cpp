// The device's texture and material work on the recording back end: the
// dirty rectangles each submission sends, the end of frame's upkeep, the
// texture slots of the callback table and material validation.
#include "engine/gr/grdev.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtest/grtexdata.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

uint32_t Id (HGrTexture texture) {
    return IGrTextureGetId(IGrTextureFromHandle(texture));
}

HGrTexture Filled (uint32_t color) {
    void ** bits = GrImageAlloc(GR_FORMAT_ARGB8888, { 8, 8 }, 1, nullptr);
    auto * p = static_cast<uint32_t *>(bits[0]);
    for (unsigned i = 0; i < 64; ++i)
        p[i] = color;
    HGrTexture t = GrTextureCreate({ bits, GR_FORMAT_ARGB8888, { 8, 8 }, 1, GR_TEXTURE_ENABLE_MODIFICATION });
    GrImageFree(bits);
    return t;
}

// What the back end reads through the table: the info, then level 0.
std::vector<uint32_t> Read (HGrTexture texture) {
    const IGrDdiCallbacks * table = IGrDdiGetCallbacks();
    GrDims dims{};
    unsigned levels = 0;
    uint32_t flags = 0;
    table->DdiTextureGetInfo(Id(texture), &dims, &levels, &flags);
    std::vector<uint32_t> out(dims.x * dims.y);
    table->DdiTextureBlt(Id(texture), out.data(), GR_FORMAT_ARGB8888, dims.x * 4, 0);
    return out;
}

std::vector<GrRecordedCmd> Of (uint32_t type) {
    std::vector<GrRecordedCmd> out;
    for (const GrRecordedCmd & cmd : GrRecordCommands())
        if (cmd.type == type)
            out.push_back(cmd);
    return out;
}

class GrDeviceTextureTest : public testing::Test {
protected:
    HGrDevice m_device = nullptr;

    void SetUp () override {
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        EXPECT_TRUE(GrDeviceValidate(m_device));
        IGrTextureEndFrame();
        GrTextureSetModificationBudget(true);
        GrRecordReset();
    }
    void TearDown () override {
        if (m_device)
            HandleClose(m_device);
        EXPECT_EQ(GrRecordSizeErrors(), 0u);
        GrRecordReset();
    }
    CIGrDevice * Dev () { return IGrDeviceFromHandle(m_device); }
};

} // namespace

TEST_F(GrDeviceTextureTest, EverySubmissionSendsTheDirtyRectangles) {
    HGrTexture texture = GrTextureCreateModifiable(GR_FORMAT_ARGB8888, { 16, 16 }, 0, 0);
    (void)Read(texture);
    DdiIdSetResident(Dev()->m_id, DDI_ID_TEXTURE, Id(texture));
    const uint32_t rect[4] = { 4, 4, 8, 8 };
    IGrTextureGrowDirty(IGrTextureFromHandle(texture), rect);
    EXPECT_TRUE(GrDeviceFlush(m_device));
    std::vector<GrRecordedCmd> syncs = Of(DDI_CMD_TEXTURE_SYNC);
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_EQ(syncs[0].payload, (std::vector<uint32_t>{ Id(texture), 4, 4, 8, 8 }));
    // Sent once: the next submission has nothing more.
    GrRecordReset();
    EXPECT_TRUE(GrDeviceFlush(m_device));
    EXPECT_TRUE(Of(DDI_CMD_TEXTURE_SYNC).empty());
    GrDeviceEndFrame(m_device);
    HandleClose(texture);
}

// The end of frame resets the change budget before the per-frame pass,
// so a change held back this frame runs in that same call.
TEST_F(GrDeviceTextureTest, TheEndOfFrameRunsTheChangesTheBudgetHeldBack) {
    HGrTexture t = Filled(0xff000000);
    for (unsigned i = 0; i < 60; ++i)
        GrTextureAdjustColor(t, 0, 1, 0, 1, 1);
    GrTextureAdjustColor(t, 1, 1, 0, 1, 1);
    ASSERT_EQ(IGrTextureGetModCount(), 1u);
    GrDeviceEndFrame(m_device);
    EXPECT_EQ(IGrTextureGetModCount(), 0u);
    EXPECT_EQ(Read(t)[5], 0xffffffffu);
    HandleClose(t);
}

TEST_F(GrDeviceTextureTest, TheTableServesTheTextureBlits) {
    const IGrDdiCallbacks * table = IGrDdiGetCallbacks();
    EXPECT_EQ(table->DdiTextureCubeBlt, &DdiTextureCubeBlt);
    EXPECT_EQ(table->DdiTextureBltStaging, &DdiTextureBltStaging);
    HGrTexture t = Filled(0xff336699);
    EXPECT_EQ(Read(t), std::vector<uint32_t>(64, 0xff336699u));
    HandleClose(t);
}

TEST_F(GrDeviceTextureTest, ValidationSendsTheShaderOfDrawableMaterialsOnly) {
    HGrTexture texture = GrTestTextureCreate();
    const uint32_t ops[1] = { 0 };
    HGrMaterial good = GrMaterialCreate(1, &texture, ops, nullptr, nullptr, nullptr, 0, 0);
    ASSERT_TRUE(good);
    uint32_t shaderId = 0, shaderFlags = 0, collageId = 0, materialFlags = 0;
    unsigned sort = 0;
    IGrMaterialGetDrawInfo(IGrMaterialFromHandle(good), &shaderId, &shaderFlags, &collageId, &materialFlags, &sort);

    EXPECT_TRUE(GrDeviceValidateMaterial(m_device, good));
    std::vector<GrRecordedCmd> cmds = Of(DDI_CMD_VALIDATE_MATERIAL);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].payload, (std::vector<uint32_t>{ shaderId }));

    // The back end's refusal is the answer.
    GrRecordReset();
    GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, DDI_NOT_AVAILABLE);
    EXPECT_FALSE(GrDeviceValidateMaterial(m_device, good));
    GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, 0);

    // A file material without usable data never reaches the back end.
    GrRecordReset();
    const char junk[3] = { 'x', 'y', 'z' };
    HGrMaterial bad = GrMaterialCreateFromData(sizeof(junk), junk, 1, &texture, 0, nullptr, 0);
    ASSERT_TRUE(bad);
    EXPECT_FALSE(GrDeviceValidateMaterial(m_device, bad));
    EXPECT_TRUE(Of(DDI_CMD_VALIDATE_MATERIAL).empty());

    // Inside a sub-frame it talks to nobody.
    const uint32_t black = 0;
    GrDeviceClear(m_device, 1, &black);
    GrRecordReset();
    EXPECT_EQ(AssertionOf([&] { GrDeviceValidateMaterial(m_device, good); }), "!ptr->InSubFrame()");
    EXPECT_TRUE(Of(DDI_CMD_VALIDATE_MATERIAL).empty());
    GrDeviceEndFrame(m_device);

    HandleClose(bad);
    HandleClose(good);
    HandleClose(texture);
}

// The back end hands its table of level pointers and level 0's pitch; a
// rectangle lands at the same place in every level, the rest untouched.
TEST_F(GrDeviceTextureTest, StagingCopiesTheRectangleIntoEveryLevel) {
    void ** bits = GrImageAlloc(GR_FORMAT_ARGB8888, { 8, 8 }, 1, nullptr);
    auto * p = static_cast<uint32_t *>(bits[0]);
    for (unsigned i = 0; i < 64; ++i)
        p[i] = 0xff000000u | (i * 0x030201u);
    HGrTexture t = GrTextureCreate({ bits, GR_FORMAT_ARGB8888, { 8, 8 }, 1, 0 });
    GrImageFree(bits);
    const IGrDdiCallbacks * table = IGrDdiGetCallbacks();
    GrDims dims{};
    unsigned levels = 0;
    uint32_t flags = 0;
    table->DdiTextureGetInfo(Id(t), &dims, &levels, &flags);
    ASSERT_EQ(levels, 4u);
    std::vector<uint32_t> source[2] = { std::vector<uint32_t>(64), std::vector<uint32_t>(16) };
    table->DdiTextureBlt(Id(t), source[0].data(), GR_FORMAT_ARGB8888, 32, 0);
    table->DdiTextureBlt(Id(t), source[1].data(), GR_FORMAT_ARGB8888, 16, 1);

    std::vector<uint32_t> dest[2] = { std::vector<uint32_t>(64, 7), std::vector<uint32_t>(16, 7) };
    void * levelBits[2] = { dest[0].data(), dest[1].data() };
    const GrPoint pos = { 4, 0 };
    const GrDims destDims = { 8, 8 };
    const uint32_t rect[4] = { 0, 4, 4, 8 };
    table->DdiTextureBltStaging(Id(t), levelBits, GR_FORMAT_ARGB8888, &pos, &destDims, 32, rect, 2);
    for (unsigned level = 0; level < 2; ++level) {
        unsigned side = 8 >> level, half = side / 2;
        for (unsigned y = 0; y < side; ++y)
            for (unsigned x = 0; x < side; ++x) {
                bool inside = x >= half && y < half;
                uint32_t want = inside ? source[level][(y + half) * side + (x - half)] : 7u;
                EXPECT_EQ(dest[level][y * side + x], want) << "level " << level << " at " << x << "," << y;
            }
    }

    // A dead id leaves the buffers alone.
    uint32_t dead = Id(t);
    HandleClose(t);
    ASSERT_FALSE(DdiTextureExists(dead));
    std::vector<uint32_t> before = dest[0];
    table->DdiTextureBltStaging(dead, levelBits, GR_FORMAT_ARGB8888, &pos, &destDims, 32, rect, 2);
    EXPECT_EQ(dest[0], before);

    HGrTexture target = GrTextureCreateRenderTarget({ 8, 8 }, true);
    EXPECT_EQ(AssertionOf([&] { table->DdiTextureBltStaging(Id(target), levelBits, GR_FORMAT_ARGB8888, &pos, &destDims, 32, rect, 1); }), "!data->IsRenderTarget()");
    HandleClose(target);
}
