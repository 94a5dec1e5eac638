/*
 * Exercises the debug modes through the device's public calls and checks what comes out: the
 * performance-display words and clear records that reach the back end, and the material values a
 * set puts in place of a submodel's. The helpers that read recorded commands submit or flush
 * first, because setting a mode or clearing only queues commands, and they reset the recorder
 * before returning so that the next check starts empty. Each test ends by setting mode 0, which
 * releases the attached set before teardown closes the device.
 */
#include "engine/gr/grdebug.h"

#include "engine/gr/grddi.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grtest/grrecord.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

class GrDebugTest : public testing::Test {
protected:
    HGrDevice m_device = nullptr;

    void SetUp () override {
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        // Creating the device already submitted a command, so the record is emptied again and a
        // test sees only its own commands.
        GrRecordReset();
    }
    void TearDown () override {
        HandleClose(m_device);
        EXPECT_EQ(GrRecordSizeErrors(), 0u);
        GrRecordReset();
    }
    // Null while mode 0 or 1 is set. The device keeps the reference, so the result must not be
    // released or held across a mode change.
    CIGrDebugSet * Set () { return IGrDeviceFromHandle(m_device)->m_debugSet; }
    // The words of the performance-display commands sent so far.
    std::vector<uint32_t> HudWords () {
        (void)IGrDeviceSubmit(IGrDeviceFromHandle(m_device));
        std::vector<uint32_t> words;
        for (const GrRecordedCmd & cmd : GrRecordCommands()) {
            if (cmd.type == DDI_CMD_PERF_HUD)
                words.push_back(cmd.payload.at(0));
        }
        GrRecordReset();
        return words;
    }
    struct Choice {
        uint32_t collageId;
        uint32_t materialFlags;
        uint32_t shaderId;
    };
    Choice Choose (uint32_t shaderFlags, uint32_t materialFlags) {
        // Marker values that the set should overwrite; a test that still finds them knows that
        // nothing was replaced.
        uint32_t shaderId = 0xdead, collageId = 0xbeef;
        IGrDebugGetMaterial(Set(), &shaderId, &shaderFlags, &collageId, &materialFlags);
        return { collageId, materialFlags, shaderId };
    }
    // The clear record a clear with the caller's flags 2 and colour makes.
    std::vector<uint32_t> ClearPayload () {
        uint32_t color = 0xff336699;
        GrDeviceClear(m_device, GR_CLEAR_DEPTH, &color);
        (void)GrDeviceFlush(m_device);
        // The flush may send other commands before the clear, such as the pending state applied
        // when the sub-frame opens, so the clear is found by its type.
        for (const GrRecordedCmd & cmd : GrRecordCommands()) {
            if (cmd.type == DDI_CMD_CLEAR) {
                GrRecordReset();
                return cmd.payload;
            }
        }
        GrRecordReset();
        return {};
    }
};

TEST_F(GrDebugTest, EveryModeSwitchesThePerformanceDisplay) {
    GrDeviceSetDebugMode(m_device, 1);
    EXPECT_FALSE(Set());
    EXPECT_EQ(HudWords(), (std::vector<uint32_t>{ 1 }));
    GrDeviceSetDebugMode(m_device, 0);
    EXPECT_EQ(HudWords(), (std::vector<uint32_t>{ 0 }));
    GrDeviceSetDebugMode(m_device, 4);
    EXPECT_TRUE(Set());
    // The display was already off, yet the switch is sent again: each mode change sends one word.
    EXPECT_EQ(HudWords(), (std::vector<uint32_t>{ 0 }));
    EXPECT_EQ(GrDeviceGetDebugMode(m_device), 4u);
    GrDeviceSetDebugMode(m_device, 0);
    EXPECT_FALSE(Set());
}

// Two-entry sets choose by the no-culling material flag.
TEST_F(GrDebugTest, TwoEntrySetsChooseByCulling) {
    for (unsigned mode : { 2u, 3u, 4u }) {
        SCOPED_TRACE(mode);
        GrDeviceSetDebugMode(m_device, mode);
        // The first call sets bits that would change the choice in mode 5; here material bit 0x80
        // alone decides.
        Choice plain = Choose(0x4000000, 0x20000);
        Choice noCull = Choose(0, 0x80);
        EXPECT_EQ(plain.materialFlags & 0x180, 0x100u);
        EXPECT_EQ(noCull.materialFlags & 0x180, 0x180u);
        EXPECT_NE(plain.shaderId, 0xdeadu);
        EXPECT_NE(plain.collageId, 0xbeefu);
        // Both entries use the same textures.
        EXPECT_EQ(plain.collageId, noCull.collageId);
    }
    GrDeviceSetDebugMode(m_device, 0);
}

TEST_F(GrDebugTest, SixEntrySetChoosesByMaterialAndShaderFlags) {
    GrDeviceSetDebugMode(m_device, 5);
    struct Case {
        uint32_t shaderFlags;
        uint32_t materialFlags;
        unsigned entry;
    };
    // Any of the material bits 0x20000, 0x40000 and 0x80000 selects the pair 4 and 5 and makes the
    // shader flag irrelevant; otherwise shader flag 0x4000000 adds 2. Bit 0x80 then adds 1, so
    // 0x4000000 with 0x80 gives 2 + 1 = 3.
    const Case cases[] = {
        { 0, 0, 0 },
        { 0, 0x80, 1 },
        { 0x4000000, 0, 2 },
        { 0x4000000, 0x80, 3 },
        { 0, 0x20000, 4 },
        { 0x4000000, 0x80000, 4 },
        { 0, 0x40080, 5 },
    };
    std::vector<Choice> byEntry(6, Choice{ 0, 0, 0 });
    std::set<uint32_t> collages;
    for (const Case & c : cases) {
        SCOPED_TRACE(c.entry);
        Choice choice = Choose(c.shaderFlags, c.materialFlags);
        EXPECT_EQ(choice.materialFlags & 0x180, (c.entry & 1) ? 0x180u : 0x100u);
        // Collage 0 marks an entry not met yet. Entry 4 comes up twice, and the second time must
        // give the same collage.
        if (byEntry[c.entry].collageId) {
            EXPECT_EQ(byEntry[c.entry].collageId, choice.collageId);
        }
        byEntry[c.entry] = choice;
        collages.insert(choice.collageId);
    }
    // One flat texture per entry.
    EXPECT_EQ(collages.size(), 6u);
    GrDeviceSetDebugMode(m_device, 0);
}

TEST_F(GrDebugTest, ModesTwoAndThreeOverrideTheClear) {
    EXPECT_EQ(ClearPayload(), (std::vector<uint32_t>{ GR_CLEAR_DEPTH, 0xff336699 }));
    for (unsigned mode : { 2u, 3u }) {
        GrDeviceSetDebugMode(m_device, mode);
        GrRecordReset();
        EXPECT_EQ(ClearPayload(), (std::vector<uint32_t>{ GR_CLEAR_DEPTH | GR_CLEAR_COLOR, 0x00000080 }));
    }
    for (unsigned mode : { 4u, 5u }) {
        GrDeviceSetDebugMode(m_device, mode);
        GrRecordReset();
        EXPECT_EQ(ClearPayload(), (std::vector<uint32_t>{ GR_CLEAR_DEPTH, 0xff336699 }));
    }
    GrDeviceSetDebugMode(m_device, 0);
}

} // namespace
