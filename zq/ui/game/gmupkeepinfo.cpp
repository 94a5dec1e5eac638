// The upkeep tooltip.
#include "zq/ui/game/gmupkeepinfo.h"

#include "base/rtl/err.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charagent.h"
#include "zq/const/const.h"
#include "zq/ui/controls/uictl.h"

namespace {

// Builds a tooltip of three text lines once, at creation, and afterwards only measures and places
// them. The class query puts the frame on top of UiCtlTipProc, creation turns the
// GmUpkeepInfoCreate into coded texts, and later messages work on the children alone. Nothing
// encodes the texts again, so a changed target or name shows only in a newly created tooltip.
constexpr uint32_t CHILD_STYLE = 0x300;
constexpr uint32_t PLACE_FLAGS = 0x114;
// Layout and measure both walk this list with one margins rectangle shared by the children, so its
// order matters to both. A child created but not listed here would be neither placed nor measured.
const int32_t s_children[] = { GM_UPKEEP_INFO_CHILD_SKILL, GM_UPKEEP_INFO_CHILD_TARGET, GM_UPKEEP_INFO_CHILD_LINE };

void Text (FrameId parent, int32_t childId, uint32_t color, const wchar_t coded[]) {
    const FrameId child = FrameCreate(parent, CHILD_STYLE, childId, CtlTextProc, nullptr, nullptr);
    if (!child)
        return;
    // Set on the child itself, so the line does not follow the text style of the tooltip's parent.
    FrameSetTextStyle(child, 0);
    CtlTextSetColor(child, color);
    CtlTextSetCodedText(child, coded);
}

// The target's name as the server gave it, for a character; a name that
// is no valid coded text shows as its letters.
const wchar_t * TargetName (unsigned agentId) {
    // Only a character is asked for its name; another type gives null here and ends at the no-name
    // text, even if a name is stored for it.
    const wchar_t * name = AvGetType(agentId) == GM_UPKEEP_INFO_AGENT_TYPE_CHARACTER ? CharCliAgentGetName(agentId) : nullptr;
    if (!name || !name[0])
        return TextEncode(GM_UPKEEP_INFO_TEXT_NO_NAME);
    // The caller passes the result on as coded text, so a plain name such as Mara Wood has to
    // travel as the literal parameter of text 8.
    return TextValidateCoded(name) ? name : TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, name, 0);
}

void Create (FrameId frame, const GmUpkeepInfoCreate & create) {
    FrameSetMouseFlags(frame, 0, 0xffffffff);
    Text(frame, GM_UPKEEP_INFO_CHILD_SKILL, GM_UPKEEP_INFO_SKILL_COLOR, TextEncode(ConstSkillGetData(create.skillId).NameText()));
    Text(frame, GM_UPKEEP_INFO_CHILD_TARGET, GM_UPKEEP_INFO_TEXT_COLOR, TargetName(create.targetAgentId));
    Text(frame, GM_UPKEEP_INFO_CHILD_LINE, GM_UPKEEP_INFO_TEXT_COLOR, TextEncode(GM_UPKEEP_INFO_TEXT_LINE));
}

} // namespace

int32_t GmUpkeepInfoProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY: {
            auto * query = static_cast<FrameClassQuery *>(msg);
            *query->baseProc = UiCtlTipProc;
            *query->baseFlags |= GM_UPKEEP_INFO_CLASS_FLAG;
            break;
        }
        case FRAME_MSG_CREATE: {
            // The message holds a pointer to the creation parameter, hence the double dereference;
            // a null message reaches the assert as a null record.
            const auto * create = msg ? static_cast<const GmUpkeepInfoCreate *>(*static_cast<void **>(msg)) : nullptr;
            ASSERT(create);
            Create(hdr.frameId, *create);
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            MathRect margins = { 0, 0, l->width, l->height };
            for (int32_t c : s_children)
                if (const FrameId child = FrameGetChild(hdr.frameId, c)) {
                    FrameMarginsParams params = {};
                    FrameMarginsPlace(child, PLACE_FLAGS, &margins, &params);
                }
            return 1;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            MathRect margins = { 0, 0, m->width, m->height };
            // Starts at zero and is handed to each child in turn, so without children the reported
            // size is 0 by 0.
            MathVec2 occupied = { 0, 0 };
            for (int32_t c : s_children)
                if (const FrameId child = FrameGetChild(hdr.frameId, c)) {
                    FrameMarginsParams params = {};
                    FrameMarginsPlaceMeasure(child, PLACE_FLAGS, &margins, &occupied, &params);
                }
            if (m->size)
                *m->size = occupied;
            return 1;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
