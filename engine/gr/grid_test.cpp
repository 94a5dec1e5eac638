#include "engine/gr/grid.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grtest/grrecord.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

namespace {

class CTestIdObject : public CIGrIdObject {
public:
    explicit CTestIdObject(unsigned type)
        : CIGrIdObject(type) {}
    CTestIdObject() = default;
};

class GrIdTest : public testing::Test {
protected:
    HGrDevice m_devices[2] = {};

    void SetUp () override {
        GrRecordReset();
        for (HGrDevice & device : m_devices) {
            device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
            ASSERT_TRUE(device);
        }
        for (HGrDevice device : m_devices)
            EXPECT_TRUE(GrDeviceValidate(device));
        GrRecordReset();
    }
    void TearDown () override {
        for (HGrDevice device : m_devices)
            HandleClose(device);
        EXPECT_EQ(GrRecordSizeErrors(), 0u);
        GrRecordReset();
    }
    uint32_t Id (unsigned i) { return IGrDeviceFromHandle(m_devices[i])->m_id; }
    CIGrDevice * Dev (unsigned i) { return IGrDeviceFromHandle(m_devices[i]); }
};

TEST_F(GrIdTest, IdsOfAKindStartAtOneAndReturnLastInFirstOut) {
    // A kind no other test uses.
    CTestIdObject * objs[5];
    for (auto & obj : objs)
        obj = new CTestIdObject(DDI_ID_VERTEX_PROGRAM);
    EXPECT_EQ(objs[0]->GetId(), 1u);
    EXPECT_EQ(objs[4]->GetId(), 5u);
    delete objs[2];
    delete objs[4];
    auto * a = new CTestIdObject(DDI_ID_VERTEX_PROGRAM);
    auto * b = new CTestIdObject(DDI_ID_VERTEX_PROGRAM);
    EXPECT_EQ(a->GetId(), 5u);
    EXPECT_EQ(b->GetId(), 3u);
    EXPECT_EQ(IGrIdFromId(DDI_ID_VERTEX_PROGRAM, 3), b);
    for (CIGrIdObject * obj : { (CIGrIdObject *)objs[0], (CIGrIdObject *)objs[1], (CIGrIdObject *)objs[3], (CIGrIdObject *)a, (CIGrIdObject *)b })
        delete obj;
}

TEST_F(GrIdTest, RegistrationKeepsIdAndKindTogether) {
    CTestIdObject obj;
    EXPECT_EQ(obj.GetId(), DDI_INVALID_ID);
    EXPECT_EQ(obj.GetType(), DDI_IDS);
    obj.IdRegister(DDI_ID_VIEW);
    EXPECT_NE(obj.GetId(), DDI_INVALID_ID);
    EXPECT_EQ(AssertionOf([&] { obj.IdRegister(DDI_ID_VIEW); }), "m_id == DDI_INVALID_ID");
    uint32_t id = obj.GetId();
    obj.IdUnregister();
    EXPECT_FALSE(IGrIdIsValid(DDI_ID_VIEW, id));
    EXPECT_EQ(AssertionOf([&] { obj.IdUnregister(); }), "m_id != DDI_INVALID_ID");
    EXPECT_EQ(AssertionOf([&] { IGrIdFromId(DDI_ID_VIEW, id); }), "ptr");
    CTestIdObject model(DDI_ID_MODEL);
    EXPECT_EQ(AssertionOf([&] { IGrIdFromId(DDI_ID_GEOSET, model.GetId()); }), "ptr");
}

TEST_F(GrIdTest, FreeIdGoesOnlyToDevicesHoldingTheId) {
    auto * geoset = new CTestIdObject(DDI_ID_GEOSET);
    uint32_t id = geoset->GetId();
    DdiIdSetResident(Id(1), DDI_ID_GEOSET, id);
    EXPECT_TRUE(IGrIdIsResident(Id(1), DDI_ID_GEOSET, id));
    EXPECT_FALSE(IGrIdIsResident(Id(0), DDI_ID_GEOSET, id));
    delete geoset;
    EXPECT_EQ(Dev(0)->m_queues[0].Count(), 0u);
    EXPECT_EQ(Dev(1)->m_queues[0].Count(), (unsigned)sizeof(DdiCmdFreeId));
    EXPECT_FALSE(IGrIdIsResident(Id(1), DDI_ID_GEOSET, id));
    // A second release of the same id queues nothing more.
    IGrIdRelease(DDI_ID_GEOSET, id);
    EXPECT_EQ(Dev(1)->m_queues[0].Count(), (unsigned)sizeof(DdiCmdFreeId));
    // Queue 0 reaches the back end first.
    uint32_t black = 0;
    GrDeviceClear(m_devices[1], 0, &black);
    EXPECT_TRUE(GrDeviceFlush(m_devices[1]));
    std::vector<GrRecordedCmd> cmds = GrRecordCommands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].type, (uint32_t)DDI_CMD_FREE_ID);
    EXPECT_EQ(cmds[0].payload, (std::vector<uint32_t>{ DDI_ID_GEOSET, id }));
    EXPECT_EQ(cmds[1].type, (uint32_t)DDI_CMD_CLEAR);
    GrDeviceEndFrame(m_devices[1]);
    // A kind that no device ever held costs nothing.
    CTestIdObject collage(DDI_ID_COLLAGE);
    IGrIdRelease(DDI_ID_COLLAGE, collage.GetId());
    EXPECT_EQ(Dev(0)->m_queues[0].Count() + Dev(1)->m_queues[0].Count(), 0u);
    EXPECT_EQ(AssertionOf([&] { DdiIdSetResident(Id(0), DDI_IDS, 1); }), "type < DDI_IDS");
}

TEST_F(GrIdTest, TextureMarksFollowTheMaskBelowThirtyTwoEntries) {
    uint32_t ids40[40];
    for (unsigned i = 0; i < 40; ++i)
        ids40[i] = i % 5 == 4 ? DDI_INVALID_ID : 100 + i;
    IGrIdMarkTextures(Id(0), 40, ids40, 0, 0);
    EXPECT_EQ(IGrIdGetUpdateCount(Id(0)), 32u);
    // Marking again counts nothing new.
    IGrIdMarkTextures(Id(0), 40, ids40, 0, 0);
    EXPECT_EQ(IGrIdGetUpdateCount(Id(0)), 32u);
    const uint32_t ids3[3] = { 7, 8, 9 };
    IGrIdMarkTextures(Id(1), 3, ids3, 0x5, 1.5f);
    EXPECT_EQ(IGrIdGetUpdateCount(Id(1)), 2u);
    EXPECT_TRUE(IGrDeviceSubmit(Dev(1)));
    std::vector<GrRecordedCmd> cmds = GrRecordCommands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].type, (uint32_t)DDI_CMD_TEXTURE_UPDATE);
    EXPECT_EQ(cmds[0].payload, (std::vector<uint32_t>{ 1, (1u << 7) | (1u << 9) }));
    EXPECT_EQ(IGrIdGetUpdateCount(Id(1)), 0u);
    // The cleared set keeps its length.
    GrRecordReset();
    EXPECT_TRUE(IGrDeviceSubmit(Dev(1)));
    cmds = GrRecordCommands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].payload, (std::vector<uint32_t>{ 1, 0 }));
    EXPECT_EQ(AssertionOf([&] { IGrIdMarkTextures(Id(1), 3, ids3, 1, -1); }), "depth >= 0");
    GrRecordReset();
    EXPECT_TRUE(IGrDeviceSubmit(Dev(0)));
    EXPECT_EQ(GrRecordCommands()[0].payload[0], 5u);
}

TEST_F(GrIdTest, PreloadedTexturesReachTheBackEndInOneUpdate) {
    HGrTexture textures[2] = { GrRecordTextureCreate(), GrRecordTextureCreate() };
    GrDevicePreloadTextures(m_devices[0], 2, textures);
    std::vector<GrRecordedCmd> cmds = GrRecordCommands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].type, (uint32_t)DDI_CMD_TEXTURE_UPDATE);
    for (HGrTexture texture : textures) {
        uint32_t id = GrRecordTextureId(texture);
        ASSERT_LT(id / 32 + 1, cmds[0].payload.size());
        EXPECT_TRUE(cmds[0].payload[1 + id / 32] & (1u << (id % 32)));
        HandleClose(texture);
    }
}

TEST_F(GrIdTest, TextureSyncGoesToHoldersInQueueOne) {
    auto * texture = new CTestIdObject(DDI_ID_TEXTURE);
    DdiIdSetResident(Id(0), DDI_ID_TEXTURE, texture->GetId());
    const uint32_t change[4] = { 1, 2, 3, 4 };
    IGrIdSyncTexture(texture->GetId(), change);
    EXPECT_EQ(Dev(0)->m_queues[1].Count(), (unsigned)sizeof(DdiCmdTextureSync));
    EXPECT_EQ(Dev(1)->m_queues[1].Count(), 0u);
    // The texture stays resident.
    EXPECT_TRUE(IGrIdIsResident(Id(0), DDI_ID_TEXTURE, texture->GetId()));
    EXPECT_TRUE(IGrDeviceSubmit(Dev(0)));
    std::vector<GrRecordedCmd> cmds = GrRecordCommands();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds[0].type, (uint32_t)DDI_CMD_TEXTURE_SYNC);
    EXPECT_EQ(cmds[0].payload, (std::vector<uint32_t>{ texture->GetId(), 1, 2, 3, 4 }));
    delete texture;
}

TEST_F(GrIdTest, DestroyedDeviceForgetsWhatItHeld) {
    CTestIdObject geoset(DDI_ID_GEOSET);
    DdiIdSetResident(Id(1), DDI_ID_GEOSET, geoset.GetId());
    uint32_t gone = Id(1);
    HandleClose(m_devices[1]);
    m_devices[1] = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    EXPECT_FALSE(IGrIdIsResident(gone, DDI_ID_GEOSET, geoset.GetId()));
}

} // namespace
