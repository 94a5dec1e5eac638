// The skills' icon files and the items' icon textures.
#include "zq/ui/ui.h"

#include "base/rtl/exe/file.h"
#include "engine/gr/grtex2d.h"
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

HGrTexture UiIconGetItemTexture (unsigned itemId) {
    if (!ItemCliValidate(itemId))
        return nullptr;
    const ItemData & data = ItemCliGetData(itemId);
    if (!data.fileId || (data.flags & ITEM_FLAG_COMPOSITE))
        return nullptr;
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(data.fileId, path);
    return GrTextureCreateFromFile(path, 0);
}
