#include "engine/gr/grlocal.h"
#include "engine/gr/grtest/grtexdata.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/img/img.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The back end's fallback walk: k = 1, 2, ... until the answer is false.
std::vector<uint32_t> Fallbacks (uint32_t format) {
    HGrTexture texture = GrTestTextureCreate(0, format);
    uint32_t id = IGrTextureGetId(IGrTextureFromHandle(texture));
    std::vector<uint32_t> out;
    uint32_t answer = 0;
    unsigned bits = 0;
    EXPECT_TRUE(DdiTextureGetFormat(id, 0, &answer, &bits));
    EXPECT_EQ(answer, format);
    for (unsigned k = 1; k < 16; ++k) {
        if (!DdiTextureGetFormat(id, k, &answer, &bits)) {
            EXPECT_EQ(answer, GR_FORMATS);
            EXPECT_EQ(bits, 0u);
            break;
        }
        EXPECT_EQ(bits, ImgFmtGetBitCount(answer));
        out.push_back(answer);
    }
    HandleClose(texture);
    return out;
}

} // namespace

TEST(GrTextureFormat, FallbackListsByFormat) {
    struct Case {
        uint32_t format;
        std::vector<uint32_t> fallbacks;
    };
    const Case cases[] = {
        { GR_FORMAT_DXT1, { GR_FORMAT_DXT3, GR_FORMAT_ARGB1555, GR_FORMAT_ARGB4444, GR_FORMAT_ARGB8888 } },
        { GR_FORMAT_RGB565, { GR_FORMAT_RGB555, GR_FORMAT_ARGB1555, GR_FORMAT_ARGB4444, GR_FORMAT_RGB888, GR_FORMAT_XRGB8888, GR_FORMAT_ARGB8888 } },
        { GR_FORMAT_RGB888, { GR_FORMAT_ARGB8888, GR_FORMAT_RGB565, GR_FORMAT_RGB555, GR_FORMAT_ARGB1555, GR_FORMAT_ARGB4444 } },
        { GR_FORMAT_VU88, {} },
        { GR_FORMAT_RGB555, { GR_FORMAT_ARGB1555, GR_FORMAT_RGB565, GR_FORMAT_ARGB4444, GR_FORMAT_RGB888, GR_FORMAT_XRGB8888, GR_FORMAT_ARGB8888 } },
        { GR_FORMAT_ARGB8888, { GR_FORMAT_ARGB4444 } },
        { GR_FORMAT_ARGB4444, { GR_FORMAT_ARGB8888 } },
        { GR_FORMAT_DXTA, { GR_FORMAT_DXT5, GR_FORMAT_ARGB4444, GR_FORMAT_ARGB8888 } },
        { GR_FORMAT_L8, { GR_FORMAT_AL88, GR_FORMAT_RGB565, GR_FORMAT_RGB555, GR_FORMAT_ARGB1555, GR_FORMAT_ARGB4444, GR_FORMAT_RGB888, GR_FORMAT_XRGB8888, GR_FORMAT_ARGB8888 } },
    };
    for (const Case & c : cases)
        EXPECT_EQ(Fallbacks(c.format), c.fallbacks) << "format " << c.format;
}

TEST(GrTextureFormat, NoFormatYetAnswersNone) {
    HGrTexture texture = GrTestTextureCreate(0, GR_FORMATS);
    uint32_t id = IGrTextureGetId(IGrTextureFromHandle(texture));
    uint32_t format = 0;
    unsigned bits = 7;
    EXPECT_FALSE(DdiTextureGetFormat(id, 0, &format, &bits));
    EXPECT_EQ(format, GR_FORMATS);
    EXPECT_EQ(bits, 0u);
    EXPECT_FALSE(DdiTextureGetFormat(id, 1, &format, &bits));
    HandleClose(texture);
}

TEST(GrTextureView, DuplicatingAModifiableTextureCopiesOnWrite) {
    HGrTexture a = GrTestTextureCreate(GR_TEXTURE_ENABLE_MODIFICATION);
    GrTestTextureData(a)->m_pixels[3] = 0x11223344;
    HGrTexture b = GrTextureDuplicate(a);
    CIGrTextureView * va = IGrTextureFromHandle(a);
    CIGrTextureView * vb = IGrTextureFromHandle(b);
    EXPECT_NE(va, vb);
    EXPECT_EQ(va->m_data, vb->m_data);
    uint32_t copies = IGrTextureGetCopyCount();

    // Filling b: b gets a copy first, a keeps its pixels.
    IGrTextureMakeUnique(vb);
    GrTestTextureData(b)->m_pixels[3] = 0x55;
    EXPECT_EQ(IGrTextureGetCopyCount(), copies + 1);
    EXPECT_NE(va->m_data, vb->m_data);
    EXPECT_EQ(GrTestTextureData(a)->m_pixels[3], 0x11223344u);
    EXPECT_EQ(GrTestTextureData(b)->m_pixels[3], 0x55u);
    EXPECT_EQ(GrTestTextureData(b)->m_flags, GR_TEXTURE_ENABLE_MODIFICATION);
    EXPECT_NE(IGrTextureGetId(va), IGrTextureGetId(vb));

    // The sole view changes in place.
    IGrTextureMakeUnique(vb);
    EXPECT_EQ(IGrTextureGetCopyCount(), copies + 1);

    unsigned live = CGrTestTextureData::s_live;
    HandleClose(a);
    HandleClose(b);
    EXPECT_EQ(CGrTestTextureData::s_live, live - 2);
}

TEST(GrTextureView, DuplicatingAFixedTextureSharesTheView) {
    HGrTexture a = GrTestTextureCreate();
    HGrTexture b = GrTextureDuplicate(a);
    EXPECT_EQ(IGrTextureFromHandle(a), IGrTextureFromHandle(b));
    HandleClose(a);
    EXPECT_EQ(GrTestTextureData(b)->m_owners, 1u);
    HandleClose(b);
    EXPECT_EQ(AssertionOf([] { (void)GrTextureDuplicate(nullptr); }), "texturePtr");
}

namespace {
struct ReleaseSeen {
    CIGrTextureData * data = nullptr;
    unsigned owners = 0;
    uintptr_t value = 0;
};
ReleaseSeen s_seen;
void NoteRelease (CIGrTextureView * view, uintptr_t value) {
    s_seen.data = view->m_data;
    s_seen.owners = static_cast<CGrTestTextureData *>(view->m_data)->m_owners;
    s_seen.value = value;
}
} // namespace

TEST(GrTextureView, LastReleaseCallsBackWhileTheDataIsStillAttached) {
    HGrTexture texture = GrTestTextureCreate();
    CIGrTextureView * view = IGrTextureFromHandle(texture);
    CIGrTextureData * data = view->m_data;
    uint32_t id = data->GetId();
    IGrTextureSetReleaseCallback(view, NoteRelease, 42);
    IGrTextureAddRef(view);
    HandleClose(texture);
    EXPECT_EQ(s_seen.data, nullptr);
    EXPECT_TRUE(DdiTextureExists(id));
    IGrTextureRelease(view);
    EXPECT_EQ(s_seen.data, data);
    EXPECT_EQ(s_seen.owners, 1u);
    EXPECT_EQ(s_seen.value, 42u);
    // The data died with its last view; the back end's question is
    // answered, the others are fatal.
    EXPECT_FALSE(DdiTextureExists(id));
    EXPECT_EQ(AssertionOf([&] { DdiTextureGetType(id); }), "ptr");
    EXPECT_EQ(AssertionOf([&] { DdiTextureReleaseBits(id); }), "ptr");
}

TEST(GrTextureView, CallbacksReachTheData) {
    HGrTexture texture = GrTestTextureCreate(GR_TEXTURE_BLIT_SOURCE, GR_FORMAT_RGB565);
    CIGrTextureView * view = IGrTextureFromHandle(texture);
    uint32_t id = IGrTextureGetId(view);
    CGrTestTextureData * data = GrTestTextureData(texture);
    DdiTextureReleaseBits(id);
    EXPECT_EQ(data->m_released, 1u);
    GrDims dims{};
    unsigned levels = 0;
    uint32_t flags = 0;
    EXPECT_EQ(DdiTextureGetInfo(id, &dims, &levels, &flags), 1);
    EXPECT_EQ(flags, GR_TEXTURE_BLIT_SOURCE);
    EXPECT_EQ(DdiTextureGetType(id), DDI_TEXTURE_2D);
    EXPECT_EQ(IGrTextureGetType(view), DDI_TEXTURE_2D);
    IGrTextureMakeReady(view);
    EXPECT_EQ(data->m_ready, 1u);
    EXPECT_TRUE(IGrTextureIsLoaded(view));
    data->m_loaded = false;
    EXPECT_FALSE(IGrTextureIsLoaded(view));
    const IGrDdiCallbacks * table = IGrDdiGetCallbacks();
    EXPECT_EQ(table->DdiTextureGetFormat, DdiTextureGetFormat);
    EXPECT_EQ(table->DdiTextureExists, DdiTextureExists);
    HandleClose(texture);
}
