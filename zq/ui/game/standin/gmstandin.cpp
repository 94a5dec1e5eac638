// Empty frames for the game view's children and dialogs not built yet.
#include "zq/ui/game/standin/gmstandin.h"
#include "zq/ui/game/gm.h"

#include "base/rtl/err.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "zq/char/cli/charcli.h"
#include "zq/const/const.h"

#include <algorithm>
#include <cmath>

int32_t ObserveAutoProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t PtObservedPartiesHudProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmBundleProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmEffectProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmLevelProgressProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmMissionProgressProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmSkillBarProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmSkillWarmupProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmWeaponBarProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmDamageMonitorProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t UiCtlDistrictProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmSkillMonitorProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmStartMenuButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmAgentDollProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t AttribFrameProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t AtnMainProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmDeckBuilderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmDyeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t FeatBoardProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GuildWindowProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmHairStyleProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t InvProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t InvAccountProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t InvAggregateProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t InvAuxProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t InvEquipSetProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t InvUpgradeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmMapWindowProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmMercenaryRosterProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t ObserveSelectProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t PtBattleGuideProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t PtMinionRosterProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t PtSearchProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t PvpItemCreateProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t QuestLogProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t InvSalvageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t ScoreChartTopProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmSelectMissionProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmSkillCaptureProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmSkPlaceProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmSkillTomeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmTradeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t VnVendorProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmVoteProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t ScoreSummaryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmMapWorldProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t GmPerfProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
// The mission table's names are not the client's yet: every mission is
// named by text 0.
uint32_t GmMissionGetNameText (unsigned) {
    return 0;
}
int32_t PtFrameProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}

int32_t GmCtlItemImageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == GM_CTL_ITEM_IMAGE_MSG_SET_IMAGE) {
        if (const auto * image = static_cast<const GmCtlItemImage *>(msg))
            FrameSetUserData(hdr.frameId, image->kind << 24 | (image->id & 0xffffff));
        return 0;
    }
    if (hdr.msgId == GM_CTL_ITEM_IMAGE_MSG_SET_FLAGS)
        return 0;
    return FrameDefProc(hdr, msg, result);
}

int32_t GmTipSkillProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}

unsigned GmItemGetAgentEquip (unsigned agentId) {
    return agentId;
}

void GmClockInit (GmClock * clock, uint32_t mode) {
    *clock = { mode, 0, 0, nullptr };
}

void GmClockTerm (GmClock * clock) {
    *clock = {};
}

bool GmClockAdvance (GmClock * clock, float seconds) {
    clock->elapsed = std::min(clock->elapsed + seconds, clock->total);
    return clock->elapsed < clock->total;
}

void GmClockSet (GmClock * clock, float elapsed, float total) {
    ASSERT(elapsed <= total);
    clock->elapsed = elapsed;
    clock->total = total;
}

HGrModel__ * GmClockCreateModel (GmClock * clock, const MathRect & rect) {
    const uint32_t shade = 0x80000000;
    HGrMaterial material = GrMaterialCreateSolidEx(&shade, 0x3e0, 0);
    HGrGeoset quad = GrGeosetCreateQuad(rect, 0, 0);
    HGrModel model = quad && material ? GrModelCreate(1, &quad, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(quad);
    HandleCloseSafe(material);
    if (model) {
        GrModelSetLayer(model, 6);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(model, 0);
    }
    clock->model = model;
    return model;
}

const wchar_t * GmSkillHelpText (unsigned skillId, unsigned mode, uint32_t flag) {
    return TextEncodeFormat(20000 + skillId, 1, mode, 2, flag, 0);
}

bool GmSkillIsUsable (unsigned skillId) {
    return skillId && skillId < SKILLS;
}

const wchar_t * GmFormatQuarters (float seconds) {
    const float quarters = std::round(seconds * 4);
    if (quarters >= 4 || quarters <= 0)
        return TextEncodeFormat(4, 1, (uint32_t)std::max(0.0f, std::round(seconds)), 0);
    return TextEncodeFormat(58922, 1, (uint32_t)quarters, 0);
}

uint32_t GmSkillGetAttribRank (unsigned skillId, unsigned agentId) {
    const CharAttrib a = CharCliAttribGet(agentId, ConstSkillGetData(skillId).Attribute());
    return (uint32_t)std::max(0, a.level);
}

const wchar_t * GmSkillGetDescriptionAtRank (unsigned skillId, uint32_t rank) {
    return TextEncodeFormat(ConstSkillGetData(skillId).DescriptionText(), 1, rank, 0);
}

const wchar_t * GmSkillGetDescriptionRange (unsigned skillId) {
    return TextEncode(ConstSkillGetData(skillId).DescriptionText());
}

const wchar_t * GmSkillGetAttribText (unsigned attribute) {
    return TextEncode(ConstAttribGetName(attribute));
}

const wchar_t * GmSkillGetTypeText (unsigned skillId) {
    return TextEncode(1000 + ConstSkillGetData(skillId).Type());
}
