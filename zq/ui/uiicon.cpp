// The skills' and items' icon files.
#include "zq/ui/ui.h"

#include "base/rtl/exe/file.h"
#include "engine/gr/grtex2d.h"
#include "zq/composite/composite.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missioncli.h"

// Maps skills, items, PvP entries and unlocks to icon file ids, and territories to text ids. The
// texture getters ask UiIconGetItemFileId for the id of their own type and pass it to LoadIcon. A
// file id of 0 means no icon all the way through and ends as a null texture.
uint32_t UiGetSkillIconFileId (unsigned skillId) {
    if (!skillId || skillId >= SKILLS)
        return 0;
    const SkillData & row = ConstSkillGetData(skillId);
    // The alternate icon needs both the special client and a row that has one; otherwise the
    // ordinary icon is used.
    if (MissionCliIsSpecialClient() && row.IconFileAlt())
        return row.IconFileAlt();
    return row.IconFile();
}

// The items' icon files and textures.
namespace {

constexpr uint32_t ICON_TEXTURE_FLAGS = 0x20;

HGrTexture LoadIcon (uint32_t fileId) {
    // Id 0 has to stop here, before a path is built from it.
    if (!fileId)
        return nullptr;
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(fileId, path);
    return GrTextureCreateFromFile(path, ICON_TEXTURE_FLAGS);
}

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
    // A composite item's id is first exchanged through CompositeGetGeometry. An id of 0 skips that
    // lookup.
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

uint32_t UiGetTerritoryText (int territory) {
    static const uint32_t s_names[UI_TERRITORIES] = { 2700, 2701, 2702, 2703, 2704, 2705, 2706 };
    // Tested before the range check, so this territory gets its own text even if its value lies
    // outside the table.
    if (territory == UI_TERRITORY_INTERNATIONAL)
        return 2707;
    // The cast keeps the comparison signed. Territory 2 reads 2702, and -1 gets the "none" text.
    if (territory < 0 || territory >= (int)UI_TERRITORIES)
        return UI_TERRITORY_TEXT_NONE;
    return s_names[territory];
}
