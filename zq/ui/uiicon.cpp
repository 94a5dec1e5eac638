// The skills' icon files.
#include "zq/ui/ui.h"

#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"

uint32_t UiGetSkillIconFileId (unsigned skillId) {
    if (!skillId || skillId >= SKILLS)
        return 0;
    const SkillData & row = ConstSkillGetData(skillId);
    if (MissionCliIsSpecialClient() && row.IconFileAlt())
        return row.IconFileAlt();
    return row.IconFile();
}
