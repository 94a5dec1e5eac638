// The graphics stand-in keeps the core's contract where the frame system
// relies on it: its checks, the transform arithmetic and the font widths.
#include "engine/frame/test/grstandin.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grfont.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class GrStandin : public testing::Test {
protected:
    void SetUp () override { grstandin::Reset(); }
    void TearDown () override { grstandin::Reset(); }
};

TEST_F(GrStandin, DeviceChecks) {
    HGrDevice device = grstandin::CreateDevice();
    EXPECT_EQ(AssertionOf([&] { GrDeviceSetMode(device, GR_MODES); }), "mode < GR_MODES");
    EXPECT_EQ(AssertionOf([&] { GrDeviceGetModeMetric(device, 0, GR_METRICS); }), "metric < GR_METRICS");
    EXPECT_EQ(AssertionOf([&] { GrDeviceSetViewport(device, { 0, 0, 1.5f, 1 }); }), "viewport.x1 <= 1");
    EXPECT_EQ(AssertionOf([&] { GrDeviceSetViewport(device, { 0.5f, 0, 0.25f, 1 }); }), "viewport.x1 >= viewport.x0");
    EXPECT_EQ(AssertionOf([&] { GrDeviceCaptureScreen(device, 0, { 4, 4 }, nullptr); }), "bits");
    uint32_t bits[16];
    EXPECT_EQ(AssertionOf([&] { GrDeviceCaptureScreen(device, 15, { 4, 4 }, bits); }), "!(flags & IMG_FMT_COMPRESSED)");
    // A null handle names the current device; selecting the current mode
    // does nothing.
    GrDeviceSetModeMetric(nullptr, 2, GR_METRIC_WIDTH, 800);
    EXPECT_EQ(GrDeviceGetModeMetric(device, 2, GR_METRIC_WIDTH), 800u);
    GrDeviceSetMode(device, 2);
    grstandin::ClearCalls();
    GrDeviceSetMode(device, 2);
    EXPECT_TRUE(grstandin::Calls().empty());
}

TEST_F(GrStandin, TransformsPostMultiplyAndUnprojectThroughTheView) {
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, { 1, 2, 3 });
    GrTransformScaleTranslate(GR_TRANSFORM_WORLD, { 2, 2, 2 }, { 1, 0, 0 });
    // T(1,2,3) . [2 | (1,0,0)]: a point p goes to 2p + (1,0,0) + (1,2,3).
    const GrMatrix & m = grstandin::Transform(GR_TRANSFORM_WORLD);
    EXPECT_EQ(m.m[0][0], 2.0f);
    EXPECT_EQ(m.m[0][3], 2.0f);
    EXPECT_EQ(m.m[1][3], 2.0f);
    EXPECT_EQ(m.m[2][3], 3.0f);
    EXPECT_EQ(AssertionOf([] { GrTransformIdentity(GR_TRANSFORMS); }), "transform < GR_TRANSFORMS");

    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 2048, 1.5f, GR_PERSPECTIVE_HORIZONTAL);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    MathVec3 out;
    GrTransformUnproject(&out, 0, 0, false);
    EXPECT_NEAR(out.z, 2.0f, 1e-5); // the near distance d / 1024
    GrTransformUnproject(&out, 1, 0, true);
    EXPECT_NEAR(out.x, 2048 * std::tan(0.5f), 1e-2);
    GrTransformTranslate(GR_TRANSFORM_VIEW, { 0, 0, -10 });
    GrTransformUnproject(&out, 0, 0, false);
    EXPECT_NEAR(out.z, 12.0f, 1e-4);
    // The same view under the other type at that aspect.
    float vertical = GrTransformConvertFov(1.0f, 1.5f, GR_PERSPECTIVE_HORIZONTAL, GR_PERSPECTIVE_VERTICAL);
    EXPECT_NEAR(std::tan(vertical / 2) * 1.5f, std::tan(0.5f), 1e-6);
    EXPECT_EQ(GrTransformConvertFov(1.0f, 1.5f, GR_PERSPECTIVE_VERTICAL, GR_PERSPECTIVE_VERTICAL), 1.0f);
    EXPECT_EQ(AssertionOf([] { GrTransformConvertFov(1, 1, (EGrPerspectiveType)7, GR_PERSPECTIVE_VERTICAL); }), "No valid case for switch variable 'EGrPerspectiveType'");
}

TEST_F(GrStandin, FontsHaveFixedWidths) {
    HGrFont font = GrFontCreateDefault();
    GrDims metrics;
    GrFontGetMetrics(&metrics, font);
    EXPECT_EQ(metrics.y, 14u);
    unsigned chars;
    float width;
    GrFontMeasure(font, L"abcdef", 6, 26, 10, 0, &chars, &width);
    EXPECT_EQ(chars, 5u);
    EXPECT_EQ(width, 25.0f);
    GrFontMeasure(font, L"abc", 3, 4, 10, 0, &chars, nullptr);
    EXPECT_EQ(chars, 0u);
    EXPECT_EQ(AssertionOf([&] { GrFontMeasure(font, L"a", 1, 4, 0, 0, &chars, nullptr); }), "height > 0");
    EXPECT_EQ(AssertionOf([&] { GrFontMeasure(font, L"a", 1, 4, 10, 0, nullptr, nullptr); }), "chars || width");
    EXPECT_EQ(AssertionOf([&] { GrFontMeasure(nullptr, L"a", 1, 4, 10, 0, &chars, nullptr); }), "fontPtr");
    HGrModel model = GrFontBuildModel(font, L"hello", 3, 12, { 1, 2, 0 }, { 0, 0, 100, 100 }, 0xFFFFFFFF, 0);
    EXPECT_EQ(grstandin::ModelOf(model)->text, L"hel");
    IGrModelCache(1, &model);
    IGrModelUncache(1, &model);
    EXPECT_EQ(AssertionOf([&] { IGrModelUncache(1, &model); }), "m_cachedCount");
    HandleClose(model);
    HandleClose(font);
}

} // namespace
