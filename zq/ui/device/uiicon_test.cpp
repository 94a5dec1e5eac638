// The icon image lists on the device: one 64 by 64 picture written into an
// unframed and a framed list, each image drawn twice its size.
#include "zq/ui/device/uidevice.h"

#include "engine/controls/ctl.h"
#include "zq/ui/ui.h"

namespace {

using namespace uidevice;

constexpr FileId PICTURE = 0x7d0101;

TEST_F(UiOnDevice, IconListsTakeThePicturesMiddle) {
    // A red edge 4 texels wide round checks of blue and yellow: the
    // unframed image shows the checks to its edge, the framed one inside a
    // clear band of 4 units.
    StoreArt(PICTURE, 64, 64, [] (unsigned x, unsigned y) {
        if (x < 4 || y < 4 || x >= 60 || y >= 60)
            return 0xffe02020u;
        return (x / 8 + y / 8) % 2 ? 0xff3060e0u : 0xffe0c040u;
    });
    HFrameImageList lists[2] = {};
    In([&] {
        HideRootChildren();
        for (unsigned i = 0; i < 2; ++i) {
            lists[i] = UiIconCreateImageList(2, i ? UI_ICON_FRAMED : 0);
            EXPECT_TRUE(UiIconSetImageFile(lists[i], 1, PICTURE));
            EXPECT_FALSE(UiIconSetImageFile(lists[i], 0, 0));
            const FrameId image = FrameCreate(UiGetRootFrame(), 0, 700 + (int32_t)i, CtlImageListProc, nullptr, nullptr);
            CtlImageListSetImage(image, lists[i], 1);
            FrameSetRect(image, { 200 + 200 * (float)i, 200 }, { 112, 112 });
        }
    });
    Draw(0.016f);
    const std::vector<uint32_t> pixels = Draw(0.016f);
    In([&] {
        for (int32_t child : { 700, 701 })
            FrameDestroy(FrameGetChild(UiGetRootFrame(), child));
        for (HFrameImageList list : lists)
            HandleCloseSafe(list);
    });
    CheckGolden("icon_lists", pixels);
}

} // namespace
