// The hint balloon and the bullet.
#include "zq/ui/controls/uictl.h"

#include "engine/controls/ctltest.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtex2d.h"

using namespace ctltest;

namespace {

// Checks the balloon's art, margins and close box for several class flags, and the bullet's image
// and size. The balloon's art is recognised by comparing the texture recorded for its layer with
// one loaded from the expected file. Bullets are checked through the image index and the measured
// size.
class Hint : public CtlTest {
protected:
    // Hands the texture to the caller through `keep`, so it is still alive while its id is
    // compared. The caller must close it.
    uint32_t ArtId (uint32_t fileId, HGrTexture * keep) {
        uint32_t id = 0;
        In([&] {
            *keep = GrTextureCreateFromFile(UiArtPath(fileId).chars, 0x30);
            id = GrRecordTextureId(*keep);
        });
        return id;
    }
    // Looks at the first item of the layer, which therefore must not be empty; an item without
    // textures gives 0.
    uint32_t ArtOf (FrameId id, unsigned layer) {
        uint32_t out = 0;
        In([&] {
            frgr::Material m = frgr::MaterialOf(Layer(id, layer)[0]);
            out = m.textureIds.empty() ? 0 : m.textureIds[0];
        });
        return out;
    }
};

TEST_F(Hint, BalloonsByLookWithTheirCloseBox) {
    FrameId parent = Parent();
    struct Case {
        uint32_t flags;
        uint32_t art;
        int top;
    };
    // The last column is the fourth margin: 26 with a close box, 12 without.
    const Case cases[] = {
        { 0, UI_ART_HINT, 12 },
        { UI_CTL_HINT_WARNING | UI_CTL_HINT_CLOSE, UI_ART_HINT_WARNING, 26 },
        { UI_CTL_HINT_ALT, UI_ART_HINT_ALT, 12 },
    };
    for (const Case & c : cases) {
        FrameId hint = Create(parent, 0, 1, nullptr, nullptr, { 10, 10, 210, 110 });
        // The frame is created without a procedure, and the class is added afterwards because that
        // call carries the flags.
        In([&] { FrameAddClass(hint, UiCtlHintProc, c.flags); });
        Pass();
        HGrTexture keep = nullptr;
        EXPECT_EQ(ArtOf(hint, 1), ArtId(c.art, &keep)) << c.flags;
        MathRect m = {};
        In([&] { FrameGetMargins(hint, &m); });
        EXPECT_EQ(RectOfInts(m), (std::vector<int>{ 10, 12, 10, c.top }));
        // Just the case with the close flag may put anything on the close layer.
        EXPECT_EQ(Layer(hint, 2).Count(), (c.flags & UI_CTL_HINT_CLOSE) ? 1u : 0u);
        In([&] {
            // Texture and frame are released in each round, so the next hint can use child id 1
            // again.
            HandleClose(keep);
            FrameDestroy(hint);
        });
    }
}

TEST_F(Hint, BulletsShowImage0ForTrue) {
    FrameId parent = Parent();
    FrameId bullet = Create(parent, 0, 1, UiCtlBulletProc, nullptr, { 10, 10, 22, 22 });
    // Starts from -1, so an index that was not read cannot pass for image 0.
    auto index = [&] {
        int32_t i = -1;
        In([&] { i = CtlImageListGetIndex(bullet); });
        return i;
    };
    // A new bullet shows image 0 before any state has been sent.
    EXPECT_EQ(index(), 0);
    Send(bullet, UI_CTL_BULLET_MSG_SET_STATE, Word(0));
    EXPECT_EQ(index(), 1);
    Send(bullet, UI_CTL_BULLET_MSG_SET_STATE, Word(1));
    EXPECT_EQ(index(), 0);
    MathVec2 size = {};
    In([&] { FrameMeasure(&size, bullet, { 100, 100 }); });
    EXPECT_EQ(size.x, 12); // 10 and the right margin of 2
    EXPECT_EQ(size.y, 10);
}

} // namespace
