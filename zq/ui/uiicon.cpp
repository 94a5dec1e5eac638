// The skills' and items' icon files.
#include "zq/ui/ui.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grtex2d.h"
#include "zq/composite/composite.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missioncli.h"

uint32_t UiGetSkillIconFileId (unsigned skillId) {
    if (!skillId || skillId >= SKILLS)
        return 0;
    const SkillData & row = ConstSkillGetData(skillId);
    if (MissionCliIsSpecialClient() && row.IconFileAlt())
        return row.IconFileAlt();
    return row.IconFile();
}

// The items' icon files and textures.
namespace {

constexpr uint32_t ICON_TEXTURE_FLAGS = 0x20;

HGrTexture LoadIcon (uint32_t fileId) {
    if (!fileId)
        return nullptr;
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(fileId, path);
    return GrTextureCreateFromFile(path, ICON_TEXTURE_FLAGS);
}

// Icon pictures are 64 x 64; an image takes their middle.
constexpr unsigned PICTURE_SIDE = 64;
constexpr unsigned FRAME_BAND = 4;
constexpr uint32_t PICTURE_TEXTURE_FLAGS = 0x10;

} // namespace

uint32_t UiIconGetItemFileId (uint32_t type, unsigned id) {
    uint32_t fileId = 0, flags = 0;
    switch (type) {
        case 0: {
            const ItemData & data = ItemCliGetData(id);
            fileId = data.fileId;
            flags = data.flags;
            break;
        }
        case 1: {
            const ConstPvpItem & row = ConstItemPvpGetItem(id);
            fileId = row.iconFileId;
            flags = row.flags;
            break;
        }
        case 2: {
            const ConstPvpUnlock & row = ConstItemPvpGetUnlock(id);
            fileId = row.iconFileId;
            flags = row.flags;
            break;
        }
        default:
            return 0;
    }
    if (fileId && (flags & ITEM_FLAG_COMPOSITE))
        fileId = CompositeGetGeometry(fileId);
    return fileId;
}

uint32_t UiIconGetItemFlags (uint32_t type, unsigned id) {
    switch (type) {
        case 0:
            return ItemCliGetData(id).flags;
        case 1:
            return ConstItemPvpGetItem(id).flags;
        default:
            return 0;
    }
}

HGrTexture UiIconGetItemTexture (unsigned itemId) {
    return LoadIcon(UiIconGetItemFileId(0, itemId));
}

HGrTexture UiIconGetPvpItemTexture (unsigned pvpIndex, uint32_t) {
    // The parameter (the dye the item will have) does not change the icon.
    return LoadIcon(UiIconGetItemFileId(1, pvpIndex));
}

HGrTexture UiIconGetUnlockTexture (unsigned unlockIndex) {
    return LoadIcon(UiIconGetItemFileId(2, unlockIndex));
}

HFrameImageList UiIconCreateImageList (unsigned count, uint32_t flags) {
    ASSERT(count <= UI_ICON_LIST_IMAGES_MAX);
    const unsigned side = (unsigned)UI_ICON_SIDE;
    HFrameImageList list = FrameImageListCreateBlank(GR_FORMAT_ARGB8888, 7, 0, { side, side });
    FrameImageListSetOwnerWord(list, flags & UI_ICON_FRAMED);
    // Each image's page is made now, clear, so that an image draws (as
    // nothing) before its picture arrives.
    // (A source of its own data: a blit from a modifiable texture that was
    // never written waits for it, and every texture change after it too.)
    const uint32_t transparent = 0;
    HGrTexture clear = count ? GrTextureCreateSolid(&transparent) : nullptr;
    const uint32_t rect[4] = { 0, 0, 4, 4 };
    for (unsigned i = 0; i < count; ++i) {
        const unsigned index = FrameImageListAllocImage(list);
        if (clear)
            FrameImageListUpdateRect(list, index, { 0, 0 }, clear, rect, 0, 0);
    }
    HandleCloseSafe(clear);
    return list;
}

bool UiIconSetImageFile (HFrameImageList list, unsigned index, uint32_t fileId) {
    ASSERT(list);
    if (!fileId)
        return false;
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(fileId, path);
    HGrTexture picture = GrTextureCreateFromFile(path, PICTURE_TEXTURE_FLAGS);
    if (!picture)
        return false;
    const unsigned band = FrameImageListGetOwnerWord(list) & UI_ICON_FRAMED ? FRAME_BAND : 0;
    const unsigned side = (unsigned)UI_ICON_SIDE - 2 * band;
    const unsigned x0 = (PICTURE_SIDE - side) / 2;
    const uint32_t rect[4] = { x0, x0, x0 + side, x0 + side };
    FrameImageListUpdateRect(list, index, { band, band }, picture, rect, 0, 0);
    HandleClose(picture);
    return true;
}

bool UiIconSetSkillImage (HFrameImageList list, unsigned index, unsigned skillId, uint32_t) {
    return UiIconSetImageFile(list, index, UiGetSkillIconFileId(skillId));
}
