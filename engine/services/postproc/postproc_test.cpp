// Post-processing on the graphics core over its recording back end: the
// effect values, the pass chain as the back end is given it, and the
// render targets' life.
#include "engine/services/postproc/postproclocal.h"

#include "base/rtl/math.h"
#include "engine/gr/dx9/dx9shadercache.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grddi.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtrans.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// SupportTest varies this value. Without bit 0x4000, or with bit 0x200 added, PostProcInit makes
// no targets.
constexpr uint32_t CAPS_SUPPORTED = 0x84000;
constexpr uint32_t VIDEO_MEMORY = 0x4000000;

// Values only: no device.
class PostProcValues : public testing::Test {
protected:
    // The effect state is static to the process, so it is cleared on both sides of each test.
    // PostProcTerm is called here with no PostProcInit before it.
    void SetUp () override { PostProcTerm(); }
    void TearDown () override { PostProcTerm(); }
};

// Pins the number of fade steps in one update by running a second spring next to the real one.
// Both use the same step function, so a mismatch means a different count of steps or a different
// smoothing time.
TEST_F(PostProcValues, FadeWeightStepsTwiceWhileActiveOnceWhileIdle) {
    MathSpring1 expected = { 1.0f, { 0 }, { 1 }, { 0 } };
    PostProcFadeIn(1.0f);
    PostProcUpdate(0.25f);
    // The target is 1, so the fade counts as active and the weight advances by 0.25 s twice within
    // the single update.
    MathSpringUpdate1(&expected, 0.25f);
    MathSpringUpdate1(&expected, 0.25f);
    EXPECT_FLOAT_EQ(IPostProcGetFrame().fadeWeight, expected.position[0]);

    // Barely above 0 and fading out: after its first step the weight is
    // idle, so there is no second.
    PostProcTerm();
    MathSpring1 idle = { 1.0f, { 0 }, { 1 }, { 0 } };
    PostProcFadeIn(1.0f);
    // Leaves a tiny weight above 0. The target is still 1, so even this small weight is active and
    // takes two steps.
    PostProcUpdate(1e-4f);
    MathSpringUpdate1(&idle, 1e-4f);
    MathSpringUpdate1(&idle, 1e-4f);
    PostProcFadeOut(1.0f);
    // The smoothing time stays at 1 s, since both fade calls pass 1.0, so changing the target
    // alone keeps the reference spring in step.
    idle.target[0] = 0;
    PostProcUpdate(0.01f);
    MathSpringUpdate1(&idle, 0.01f);
    // This is the condition for the single step. Above 1/512 the update would step again, and the
    // comparison below would test another case.
    ASSERT_LE(idle.position[0], 1.0f / 512);
    EXPECT_FLOAT_EQ(IPostProcGetFrame().fadeWeight, idle.position[0]);
}

// Follows one set of overrides through several updates. The later parts rely on the weight and
// flags left by the earlier ones, so the order of the blocks matters.
TEST_F(PostProcValues, OverridesBlendByTheWeight) {
    PostProcSetBloom(0.5f, false);
    PostProcBlendBloom(1.5f);
    // A smoothing time of 0.001 s against an update of 0.5 s takes the weight practically to 1,
    // which leaves the bloom spring as the one value still moving.
    PostProcFadeIn(0.001f);
    // The weight reaches 1 at once; the override spring starts at the base
    // and moves with its own smoothing time of 1 s.
    PostProcUpdate(0.5f);
    MathSpring1 bloom = { 1.0f, { 0.5f }, { 1.5f }, { 0 } };
    // The bloom spring takes one step per update, unlike the fade.
    MathSpringUpdate1(&bloom, 0.5f);
    // The reference stays valid for the whole test, and each later check through it sees the
    // values of the latest update.
    const PostProcFrame & f = IPostProcGetFrame();
    EXPECT_NEAR(f.fadeWeight, 1.0f, 1e-3f);
    EXPECT_NEAR(f.bloom, 0.5f + (bloom.position[0] - 0.5f) * f.fadeWeight, 1e-6f);
    EXPECT_EQ(f.overrideFlags, POSTPROC_OVERRIDE_BLOOM);

    // Motion blur and tint start at their targets.
    const uint8_t red[3] = { 0, 0, 255 };
    // These overrides begin while the weight is already near 1, so their first update should show
    // the targets themselves.
    PostProcBlendMotionBlur(0.5f, 2.0f);
    PostProcBlendTint(0.25f, red, 0.5f);
    PostProcUpdate(0.1f);
    EXPECT_NEAR(f.motionBlur[0], 0.5f, 1e-3f);
    EXPECT_NEAR(f.motionBlur[1], 2.0f, 1e-3f);
    EXPECT_NEAR(f.tint[0], 0.25f, 1e-3f);
    // Component 0 is red, taken from byte 2 of the colour, so 255 there gives 1.0 here.
    EXPECT_NEAR(f.tintColor[0], 1.0f, 1e-3f);
    EXPECT_NEAR(f.tintColor[1], 0.0f, 1e-3f);
    EXPECT_EQ(f.overrideFlags, POSTPROC_OVERRIDE_BLOOM | POSTPROC_OVERRIDE_MOTION_BLUR | POSTPROC_OVERRIDE_TINT);

    // A wave starts flat and its phase runs with its speed.
    PostProcBlendWave(0.1f, 3.0f, 2.0f);
    // The phase is cleared by the call that starts the wave, before an update has run.
    EXPECT_EQ(f.wavePhase, 0.0f);
    PostProcUpdate(0.5f);
    // The speed starts at its target, so the phase after the first update is exact: 0.5 s at speed
    // 2 gives 1.0.
    EXPECT_FLOAT_EQ(f.wavePhase, 0.5f * 2.0f);
    // The amplitude starts at 0 and is still on its way to 0.1, so after 0.5 s it lies strictly
    // between the two.
    EXPECT_GT(f.waveAmplitude, 0.0f);
    EXPECT_LT(f.waveAmplitude, 0.1f);

    // The cinematic scripts' name for the motion blur override.
    PostProcBlendContrast(0.75f, 1.0f);
    // The motion blur override is already running, so the new strength is approached by the
    // spring. A hundred updates of 0.1 s are ten smoothing times, enough to come within the
    // tolerance.
    for (int i = 0; i < 100; ++i)
        PostProcUpdate(0.1f);
    EXPECT_NEAR(f.motionBlur[0], 0.75f, 1e-3f);
}

// Checks that an immediate fade out drops the flags and returns the base values themselves, not a
// blend close to them. That is why the comparisons are exact.
TEST_F(PostProcValues, FadeOutOverZeroSecondsEndsEveryOverride) {
    PostProcSetBloom(0.25f, true);
    PostProcBlendBloom(2.0f);
    const uint8_t grey[3] = { 128, 128, 128 };
    PostProcBlendTint(1.0f, grey, 0.0f);
    PostProcFadeIn(0.5f);
    PostProcUpdate(0.1f);
    const PostProcFrame & f = IPostProcGetFrame();
    // Shows that an override was running, so the zero flags checked later are the work of the fade
    // out.
    EXPECT_NE(f.overrideFlags, 0u);
    PostProcFadeOut(0);
    // PostProcFadeOut zeroes the weight, but the flags and the frame's values change in this
    // update.
    PostProcUpdate(0.1f);
    EXPECT_EQ(f.overrideFlags, 0u);
    EXPECT_EQ(f.fadeWeight, 0.0f);
    EXPECT_EQ(f.bloom, 0.25f);
    EXPECT_TRUE(f.bloomAddSmooth);
    EXPECT_EQ(f.tint[0], 0.0f);
    // No base tint was set here, so saturation and colour return to their neutral defaults of 1.
    EXPECT_EQ(f.tint[1], 1.0f);
    EXPECT_EQ(f.tintColor[0], 1.0f);
}

TEST_F(PostProcValues, ResetRestoresTheBase) {
    const uint8_t color[3] = { 10, 20, 30 };
    PostProcSetTint(0.5f, color, 0.25f);
    PostProcSetBloom(1, true);
    PostProcUpdate(0.1f);
    // The colour bytes are blue, green, red and the frame holds red, green, blue: byte 2, with
    // value 30, lands in component 0.
    EXPECT_FLOAT_EQ(IPostProcGetFrame().tintColor[0], 30 / 255.0f);
    EXPECT_FLOAT_EQ(IPostProcGetFrame().tintColor[2], 10 / 255.0f);
    PostProcReset();
    // The active mask is worked out in the update, so the reset needs one before the mask can be
    // checked.
    PostProcUpdate(0.1f);
    const PostProcFrame & f = IPostProcGetFrame();
    EXPECT_EQ(f.bloom, 0.0f);
    EXPECT_FALSE(f.bloomAddSmooth);
    EXPECT_EQ(f.tint[1], 1.0f);
    EXPECT_EQ(f.activeMask, 0u);
}

// One row of effect values and the mask expected from them. Bloom and tint go in as base values,
// while motion blur has no base setter and goes in as an override.
struct ActiveCase {
    const char * name;
    float bloom;
    float tintAmount;
    float saturation;
    float motionBlur;
    uint32_t mask;
};

TEST_F(PostProcValues, ActiveMask) {
    const ActiveCase cases[] = {
        { "nothing", 0, 0, 1, 0, 0 },
        { "bloom at the threshold", 1.0f / 512, 0, 1, 0, 0 },
        { "bloom", 0.01f, 0, 1, 0, POSTPROC_ACTIVE_BLOOM },
        { "tint amount", 0, 0.01f, 1, 0, POSTPROC_ACTIVE_TINT },
        { "saturation 0.97 without amount", 0, 0, 0.97f, 0, POSTPROC_ACTIVE_TINT },
        { "saturation 0.98", 0, 0, 0.98f, 0, 0 },
        { "motion blur", 0, 0, 1, 0.5f, POSTPROC_ACTIVE_MOTION_BLUR },
        { "all", 1, 1, 0, 1, POSTPROC_ACTIVE_BLOOM | POSTPROC_ACTIVE_TINT | POSTPROC_ACTIVE_MOTION_BLUR },
    };
    for (const ActiveCase & c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the override and the weight of the row before. A motion blur left running would
        // add its bit to the next mask.
        PostProcTerm();
        const uint8_t white[3] = { 255, 255, 255 };
        PostProcSetBloom(c.bloom, false);
        PostProcSetTint(c.tintAmount, white, c.saturation);
        // Starting the fade in the same step keeps the override alive. With the weight and its
        // target at 0, the update would drop it.
        if (c.motionBlur) {
            PostProcBlendMotionBlur(c.motionBlur, 1);
            PostProcFadeIn(0.001f);
        }
        PostProcUpdate(0.1f);
        EXPECT_EQ(IPostProcGetFrame().activeMask, c.mask);
    }
}

// One row for the choice of passes: the render's mask, the frame values that steer the choice, and
// the exact list expected.
struct PassCase {
    const char * name;
    uint32_t mask;
    uint32_t overrideFlags;
    float tintAmount;
    bool addSmooth;
    std::vector<EPostProcPass> passes;
};

// Checks which passes a mask leads to and their order. The wave takes the place of the bloom
// composition, a tint amount of 0 gives the saturation pass, and an amount above 0 gives the tint
// pass even with add-smooth bloom.
TEST_F(PostProcValues, PassChoice) {
    const std::vector<EPostProcPass> blur = { POSTPROC_PASS_DOWNSAMPLE, POSTPROC_PASS_BLUR_H, POSTPROC_PASS_BLUR_V, POSTPROC_PASS_BLUR_H, POSTPROC_PASS_BLUR_V };
    // Builds an expected chain as the leading passes, the shared downsample and blurs, then one
    // composition. Motion blur with bloom gives 1 + 5 + 1 = 7 passes, within POSTPROC_PASSES_MAX.
    auto with = [&blur] (std::vector<EPostProcPass> before, EPostProcPass compose) {
        before.insert(before.end(), blur.begin(), blur.end());
        before.push_back(compose);
        return before;
    };
    const PassCase cases[] = {
        { "nothing", 0, 0, 0, false, {} },
        { "post models only", POSTPROC_ACTIVE_POST, 0, 0, false, { POSTPROC_PASS_COPY } },
        { "bloom", POSTPROC_ACTIVE_BLOOM, 0, 0, false, with({}, POSTPROC_PASS_BLOOM) },
        { "add-smooth bloom", POSTPROC_ACTIVE_BLOOM | POSTPROC_ACTIVE_POST, 0, 0, true, with({}, POSTPROC_PASS_BLOOM_ADD_SMOOTH) },
        { "saturation", POSTPROC_ACTIVE_TINT, 0, 0, false, with({}, POSTPROC_PASS_SATURATION) },
        { "tint", POSTPROC_ACTIVE_TINT | POSTPROC_ACTIVE_BLOOM, 0, 0.5f, false, with({}, POSTPROC_PASS_TINT) },
        { "tint with add-smooth bloom", POSTPROC_ACTIVE_TINT | POSTPROC_ACTIVE_BLOOM, 0, 0.5f, true, with({}, POSTPROC_PASS_TINT) },
        { "wave inside the composition", POSTPROC_ACTIVE_BLOOM, POSTPROC_OVERRIDE_WAVE, 0, false, with({}, POSTPROC_PASS_WAVE) },
        { "wave alone draws nothing", 0, POSTPROC_OVERRIDE_WAVE, 0, false, {} },
        { "motion blur", POSTPROC_ACTIVE_MOTION_BLUR, 0, 0, false, { POSTPROC_PASS_MOTION_BLUR } },
        { "motion blur and bloom", POSTPROC_ACTIVE_MOTION_BLUR | POSTPROC_ACTIVE_BLOOM, 0, 0, false, with({ POSTPROC_PASS_MOTION_BLUR }, POSTPROC_PASS_BLOOM) },
    };
    for (const PassCase & c : cases) {
        SCOPED_TRACE(c.name);
        // The mask is an argument of its own, because the render adds the post bit to it. The
        // frame's own activeMask stays 0 here.
        PostProcFrame frame = {};
        frame.overrideFlags = c.overrideFlags;
        frame.tint[0] = c.tintAmount;
        frame.bloomAddSmooth = c.addSmooth;
        EPostProcPass out[POSTPROC_PASSES_MAX];
        unsigned count = IPostProcChoosePasses(c.mask, frame, out);
        EXPECT_EQ(std::vector<EPostProcPass>(out, out + count), c.passes);
    }
}

// A bloom of 0 gives 128, and 0.5 raises that by 31, or by 15 with add-smooth.
TEST_F(PostProcValues, FallbackGrey) {
    EXPECT_EQ(IPostProcFallbackGrey(0.5f, false), 159);
    EXPECT_EQ(IPostProcFallbackGrey(0.5f, true), 143);
    EXPECT_EQ(IPostProcFallbackGrey(0.0f, false), 128);
    EXPECT_EQ(IPostProcFallbackGrey(4.0f, false), 255);
    // Converting a float beyond the integer's range is undefined in C++, so a huge bloom has to be
    // limited before the conversion.
    EXPECT_EQ(IPostProcFallbackGrey(1e30f, false), 255);
}

// The pass programs are material files the graphics core accepts.
TEST_F(PostProcValues, PassProgramsAreMaterialFiles) {
    for (unsigned p = 0; p < POSTPROC_PASS_KINDS; ++p) {
        SCOPED_TRACE(p);
        const uint8_t * bytes = nullptr;
        unsigned byteCount = 0, textureCount = 0;
        IPostProcPassProgram((EPostProcPass)p, &bytes, &byteCount, &textureCount);
        ASSERT_GT(byteCount, 16u);
        EXPECT_EQ(memcmp(bytes, "AMAT", 4), 0);
        EXPECT_GE(textureCount, 1u);
        EXPECT_LE(textureCount, 2u);
        // The back end's own check of the program chunk and its shaders.
        const uint8_t * program = nullptr;
        // Walks the chunks from byte 8, after the file tag and one word. A chunk is a tag, a size
        // and that many bytes, the size leaving out the 8 bytes of tag and size. The first chunk
        // holds 24 bytes, so the second begins at 8 + 8 + 24 = 40.
        for (unsigned at = 8; at + 8 <= byteCount;) {
            uint32_t tag, size;
            memcpy(&tag, bytes + at, 4);
            memcpy(&size, bytes + at + 4, 4);
            // Keeps the walk inside the data: a size larger than the remaining bytes would send
            // the next read past the end.
            ASSERT_LE(size, byteCount - at - 8);
            if (tag == AMAT_DATA_CHUNK_DX9S)
                program = bytes + at;
            at += 8 + size;
        }
        ASSERT_TRUE(program);
        EXPECT_TRUE(IDxProgramShaderValidate(program));
    }
}

// ------------------------------------------------------- on a device

class PostProcDevice : public testing::Test {
protected:
    HGrDevice m_device = nullptr;
    HGrModel m_scene = nullptr;

    // Builds a recorded device of 640 by 480 that passes the support test, and a one-quad scene.
    // PostProcInit is left to the tests, so that each can change the metrics first.
    void SetUp () override {
        PostProcTerm();
        IGrTransformResetStacks();
        GrRecordReset();
        GrRecordSetAdapter(0, 0);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        SetSize(640, 480);
        // Metrics 19 and 25 are the two that SupportTest varies; the values here are its supported
        // row.
        Metric(19, CAPS_SUPPORTED);
        Metric(25, VIDEO_MEMORY);
        Metric(GR_METRIC_TEXTURE_LEVEL, 3);
        (void)GrDeviceValidate(m_device);
        const uint32_t color = 0xff808080;
        HGrMaterial material = GrMaterialCreateSolid(&color);
        m_scene = GrModelCreateQuad({ 0, 0, 1, 1 }, 0, GR_BUILD_TEXMODE_UNIT, material);
        HandleClose(material);
        ASSERT_TRUE(m_scene);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, { 0, 0, 1, 1 }, 1);
        GrModelSetTransform(m_scene, 0);
        GrModelBindTransforms(1, &m_scene);
        // Drops the calls recorded during set-up, so that the counts in a test cover its own work.
        GrRecordClearCalls();
    }
    void TearDown () override {
        // The effects go first, while the device their targets were made on is still open.
        PostProcTerm();
        HandleCloseSafe(m_scene);
        HandleCloseSafe(m_device);
        GrRecordReset();
    }
    void Metric (unsigned metric, uint32_t value) { GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, metric, value); }
    // Changes the metrics alone. The targets react when the next frame is rendered.
    void SetSize (uint32_t width, uint32_t height) {
        Metric(GR_METRIC_WIDTH, width);
        Metric(GR_METRIC_HEIGHT, height);
    }
    void Frame () {
        // The render draws with the values the update leaves, so the update comes first. The post
        // list is empty in these tests.
        PostProcUpdate(0.1f);
        PostProcRender(1, &m_scene, 0, nullptr, true, 0xff000000);
        GrDeviceEndFrame(m_device);
    }
    static std::vector<GrRecordedCmd> Of (uint32_t type) {
        std::vector<GrRecordedCmd> out;
        for (const GrRecordedCmd & cmd : GrRecordCommands()) {
            if (cmd.type == type)
                out.push_back(cmd);
        }
        return out;
    }
    // The texture ids the render target was set to, in order (0: the back
    // buffer).
    static std::vector<uint32_t> TargetIds () {
        std::vector<uint32_t> ids;
        // An invalid id in the command stands for the back buffer. Mapping it to 0 lets the tests
        // compare whole sequences of targets.
        for (const GrRecordedCmd & cmd : Of(DDI_CMD_SET_RENDER_TARGET))
            ids.push_back(cmd.payload[0] == DDI_INVALID_ID ? 0 : cmd.payload[0]);
        return ids;
    }
    // A snapshot of the texture handles in all slots. Equal snapshots before and after a frame
    // show that the targets were kept.
    std::vector<HGrTexture> Targets () const {
        std::vector<HGrTexture> out;
        for (unsigned slot = 0; slot < POSTPROC_TARGETS; ++slot)
            out.push_back(PostProcGetRenderTarget(slot));
        return out;
    }
};

TEST_F(PostProcDevice, SupportTest) {
    struct Case {
        uint32_t caps;
        uint32_t memory;
        bool targets;
    };
    const Case cases[] = {
        { CAPS_SUPPORTED, VIDEO_MEMORY, true },
        { 0x80000, VIDEO_MEMORY, false },
        { CAPS_SUPPORTED | 0x200, VIDEO_MEMORY, false },
        { CAPS_SUPPORTED, 0x1ffffff, false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.caps);
        PostProcTerm();
        Metric(19, c.caps);
        Metric(25, c.memory);
        PostProcInit();
        // Initialised does not mean supported: the flag is set for the unsupported rows too, where
        // the targets stay null.
        EXPECT_TRUE(PostProcIsInitialized());
        EXPECT_EQ(PostProcGetRenderTarget(3) != nullptr, c.targets);
        EXPECT_EQ(PostProcGetRenderTarget(1) != nullptr, c.targets);
        EXPECT_EQ(PostProcGetRenderTarget(2) != nullptr, c.targets);
        // Slot 4 stays empty after initialisation even on a supported device.
        EXPECT_EQ(PostProcGetRenderTarget(4), nullptr);
        EXPECT_EQ(PostProcGetRenderTarget(0), nullptr);
    }
    PostProcTerm();
    EXPECT_FALSE(PostProcIsInitialized());
    EXPECT_EQ(PostProcGetRenderTarget(3), nullptr);
}

TEST_F(PostProcDevice, TargetsFollowSizeAndResetCount) {
    PostProcInit();
    std::vector<HGrTexture> made = Targets();
    ASSERT_TRUE(made[3]);
    // Making them ended with a device reset of its own.
    EXPECT_EQ(Of(DDI_CMD_RESET).size(), 1u);
    PostProcSetBloom(1, false);
    // Removes the reset made by PostProcInit, so that the next count covers the frame alone.
    GrRecordClearCalls();
    Frame();
    EXPECT_EQ(Targets(), made);
    EXPECT_EQ(Of(DDI_CMD_RESET).size(), 0u);

    // Another reset count with the same size: the targets are validated
    // again, not remade.
    (void)GrDeviceReset(m_device);
    GrRecordClearCalls();
    Frame();
    EXPECT_EQ(Targets(), made);
    EXPECT_EQ(Of(DDI_CMD_RESET).size(), 0u);

    // A resize remakes them and resets the device.
    SetSize(800, 600);
    GrRecordClearCalls();
    Frame();
    EXPECT_NE(Targets()[3], nullptr);
    EXPECT_EQ(Of(DDI_CMD_RESET).size(), 1u);
}

// At sizes 3 and 2 a quarter rounds down to 0, so the small targets would have no pixels. Unlike a
// failed validation, such a size leaves the effects able to return when the window grows, without
// another PostProcInit.
TEST_F(PostProcDevice, ZeroAndTinySizesAreRetried) {
    PostProcInit();
    PostProcSetBloom(1, false);
    for (auto size : { std::pair<uint32_t, uint32_t>{ 0, 480 }, { 640, 0 }, { 3, 480 }, { 640, 2 } }) {
        SCOPED_TRACE(size.first * 1000 + size.second);
        SetSize(size.first, size.second);
        GrRecordClearCalls();
        Frame();
        // The frame falls back: no target is bound.
        EXPECT_EQ(PostProcGetRenderTarget(3), nullptr);
        EXPECT_TRUE(TargetIds().empty());
        SetSize(640, 480);
        Frame();
        EXPECT_NE(PostProcGetRenderTarget(3), nullptr);
    }
}

TEST_F(PostProcDevice, FailedValidationTurnsItOffUntilInit) {
    PostProcInit();
    PostProcSetBloom(1, false);
    // The new size forces the targets to be made again inside the frame, which is where the
    // injected failure strikes.
    SetSize(800, 600);
    GrRecordFailType(DDI_CMD_SET_RENDER_TARGET, DDI_ERROR);
    Frame();
    // The failure is lifted before the later frames, so their missing targets come from the
    // effects having been turned off, not from a new error.
    GrRecordFailType(DDI_CMD_SET_RENDER_TARGET, 0);
    EXPECT_EQ(PostProcGetRenderTarget(3), nullptr);
    GrRecordClearCalls();
    Frame();
    Frame();
    EXPECT_TRUE(TargetIds().empty());
    EXPECT_EQ(PostProcGetRenderTarget(3), nullptr);
    // Initialising again, with no PostProcTerm between, is enough to turn the effects back on.
    PostProcInit();
    EXPECT_NE(PostProcGetRenderTarget(3), nullptr);
}

TEST_F(PostProcDevice, BloomChainBindsTheTargetsInOrder) {
    PostProcInit();
    PostProcSetBloom(1, false);
    // The first frame is drawn and its calls discarded, so that the sequence checked is that of a
    // settled frame.
    Frame();
    GrRecordClearCalls();
    Frame();
    std::vector<uint32_t> ids = TargetIds();
    ASSERT_FALSE(ids.empty());
    // Scene into slot 3, downsample into 1, blurs 1 -> 2 -> 1 twice, the
    // composition onto the back buffer.
    ASSERT_EQ(ids.size(), 7u);
    EXPECT_NE(ids[0], 0u);
    uint32_t scene = ids[0];
    uint32_t quarter1 = ids[1];
    uint32_t quarter2 = ids[2];
    EXPECT_NE(quarter1, scene);
    EXPECT_NE(quarter2, quarter1);
    // The ids are compared by role: the two quarter targets take turns, and the last pass has to
    // end on the back buffer.
    EXPECT_EQ(std::vector<uint32_t>(ids.begin() + 1, ids.end()), (std::vector<uint32_t>{ quarter1, quarter2, quarter1, quarter2, quarter1, 0 }));
    // Every pass was drawn: scene, six passes.
    EXPECT_GE(Of(DDI_CMD_DRAW_BATCH).size(), 7u);
}

TEST_F(PostProcDevice, UnsupportedDrawsTheSceneWithTheQuad) {
    Metric(19, 0);
    PostProcInit();
    PostProcSetBloom(0.5f, false);
    Frame();
    EXPECT_TRUE(TargetIds().empty());
    EXPECT_GE(Of(DDI_CMD_DRAW_BATCH).size(), 1u);
    // No motion blur is active, so the frame is not copied to a texture either.
    EXPECT_EQ(Of(DDI_CMD_COPY_TO_TEXTURE).size(), 0u);
}

TEST_F(PostProcDevice, MotionBlurDrawsOnTheBackBufferAndKeepsTheFrame) {
    PostProcInit();
    PostProcBlendMotionBlur(0.5f, 1.0f);
    PostProcFadeIn(0.001f);
    GrRecordClearCalls();
    Frame();
    // One copy saves the finished frame for the next frame's blend.
    EXPECT_EQ(Of(DDI_CMD_COPY_TO_TEXTURE).size(), 1u);
    for (uint32_t id : TargetIds())
        EXPECT_EQ(id, 0u);
}

} // namespace
