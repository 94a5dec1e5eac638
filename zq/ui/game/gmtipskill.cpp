// The skill tooltip.
#include "zq/ui/game/gmtipskill.h"

#include "base/rtl/err.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charattrib.h"
#include "zq/char/cli/chartitle.h"
#include "zq/const/const.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmskhelpers.h"

#include <algorithm>

namespace {

// Builds the tooltip of one skill, sizes and places its parts and keeps its description current.
// GmTipSkillProc makes a TipSkill for the frame on the create message and deletes it on the
// destroy message. Create adds a control for each cost or time the skill has, then the name and
// the description. Measure and Layout look the children up by id, skip missing stats and must
// share the same line arithmetic. Later broadcasts rewrite only the description, through
// SetDescription.
constexpr uint32_t CHILD_STYLE = 0x300;
// A limit far wider than a tooltip, so that a child reports the size it takes when nothing
// confines it.
constexpr float UNCONSTRAINED = 100000;

// Holds the create record by value, because broadcasts need it long after the create message is
// over.
struct TipSkill {
    FrameId frame;
    TipSkillMsgCreate create;
};

// The stat controls in the order they are placed right of the name.
const int32_t s_statOrder[] = {
    TIP_SKILL_CHILD_RECHARGE,
    TIP_SKILL_CHILD_ACTIVATION,
    TIP_SKILL_CHILD_ADRENALINE,
    TIP_SKILL_CHILD_ENERGY,
    TIP_SKILL_CHILD_UPKEEP,
    TIP_SKILL_CHILD_SACRIFICE,
    TIP_SKILL_CHILD_UPKEEP_CODE,
};

FrameId Child (FrameId parent, uint32_t style, int32_t childId, FrameProc proc, void * param) {
    const FrameId child = FrameCreate(parent, style, childId, proc, param, nullptr);
    if (child)
        FrameSetMouseFlags(child, 0, 0xffffffff);
    return child;
}

// The stat type serves as the child id too, which is how Measure and Layout find the controls
// again.
void CreateStats (const TipSkill & tip) {
    const SkillData & row = ConstSkillGetData(tip.create.m_skillId);
    // Indexed by stat type, so the order of the entries matters; types 0, 2 and 8 get no control.
    // Energy is judged by the cost its index stands for, recharge has a second value for none, and
    // upkeep needs both a value and its flag.
    const bool present[TIP_SKILL_CHILD_STAT_TERM] = {
        false,
        row.Adrenaline() != 0,
        false,
        ConstSkillGetEnergyCost(row.EnergyIndex()) != 0,
        row.Sacrifice() != 0,
        row.Activation() != 0,
        row.Recharge() != 0 && row.Recharge() != SKILL_RECHARGE_NONE,
        row.UpkeepCode() == SKILL_UPKEEP_CODE_ENERGY,
        false,
        row.Upkeep() != 0 && (row.Flags() & SKILLFLAG_UPKEEP),
    };
    for (int32_t type = 0; type < TIP_SKILL_CHILD_STAT_TERM; ++type) {
        if (!present[type])
            continue;
        GmCtlSkillStatParam stat = { tip.create.m_skillId, (uint32_t)type };
        (void)Child(tip.frame, CHILD_STYLE, type, GmCtlSkillStatProc, &stat);
    }
}

const wchar_t * KeyName () {
    unsigned index = 0;
    uint32_t osKey = 0;
    // The key bound to the command if there is one, otherwise the command number itself is looked
    // up as a key.
    const uint32_t key = FrameFindOsKey(TIP_SKILL_KEY_HERO_SKILL_TOGGLE, &index, &osKey) ? osKey : TIP_SKILL_KEY_HERO_SKILL_TOGGLE;
    const wchar_t * name = ConstKeyGetName(key);
    return name ? TextEncodeFormat(GM_SKILL_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, name, 0) : TextEncode(GM_SKILL_TEXT_EMPTY);
}

// Rebuilds the whole text each time, so it serves both the creation and every later change. The
// description child must exist by then.
void SetDescription (const TipSkill & tip) {
    const TipSkillMsgCreate & c = tip.create;
    const wchar_t * text = nullptr;
    switch (c.m_powerType) {
        case TIP_SKILL_POWER_AGENT:
            // Without an agent the description is given at rank 0.
            text = GmSkillGetDescriptionAtRank(c.m_skillId, c.m_agentId ? GmSkillGetAttribRank(c.m_skillId, c.m_agentId) : 0);
            break;
        case TIP_SKILL_POWER_RANGE:
            text = GmSkillGetDescriptionRange(c.m_skillId);
            break;
        case TIP_SKILL_POWER_EXPLICIT:
            text = GmSkillGetDescriptionAtRank(c.m_skillId, c.m_powerValue);
            break;
        default:
            ASSERT(!"No valid case for switch variable 'm_powerType'");
            return;
    }
    // 0 means no hint; otherwise the hint is appended to the description with the key's name as
    // its parameter.
    uint32_t hint = 0;
    if (c.m_tipSkillFlags & TipSkillMsgCreate::FLAG_SHOW_DISABLE_AI_HINT) {
        ASSERT(!(c.m_tipSkillFlags & TipSkillMsgCreate::FLAG_SHOW_ENABLE_AI_HINT));
        hint = TIP_SKILL_TEXT_DISABLE_AI_HINT;
    } else if (c.m_tipSkillFlags & TipSkillMsgCreate::FLAG_SHOW_ENABLE_AI_HINT) {
        hint = TIP_SKILL_TEXT_ENABLE_AI_HINT;
    }
    if (hint)
        text = TextConcatFormat(TextConcat(text, 7), hint, TEXT_PARAM_CODED_FIRST, KeyName(), 0);
    CtlTextMlSetCodedText(FrameGetChild(tip.frame, TIP_SKILL_CHILD_DESCRIPTION), text);
}

void Create (TipSkill * tip) {
    FrameSetMouseFlags(tip->frame, 0, 0xffffffff);
    CreateStats(*tip);
    const FrameId name = Child(tip->frame, CHILD_STYLE, TIP_SKILL_CHILD_NAME, CtlTextMlProc, nullptr);
    CtlTextMlSetTextColor(name, TIP_SKILL_NAME_COLOR);
    CtlTextMlSetCodedText(name, TextEncode(ConstSkillGetData(tip->create.m_skillId).NameText()));
    const FrameId description = Child(tip->frame, CHILD_STYLE, TIP_SKILL_CHILD_DESCRIPTION, CtlTextMlProc, nullptr);
    CtlTextMlSetTextColor(description, TIP_SKILL_DESCRIPTION_COLOR);
    SetDescription(*tip);
    // Only an agent's rank can change while the tooltip is open; a range or an explicit rank stays
    // as the caller gave it.
    if (tip->create.m_powerType == TIP_SKILL_POWER_AGENT) {
        FrameSubscribe(tip->frame, UI_MSG_ATTRIB_CHANGED);
        FrameSubscribe(tip->frame, UI_MSG_CHAR_TITLE_CHANGED);
    }
    // The concise preference affects the description whatever the power type, so this subscription
    // is unconditional.
    FrameSubscribe(tip->frame, UI_MSG_PREF_FLAG_CHANGED);
}

// A missing child measures as zero and so adds nothing.
MathVec2 MeasureChild (FrameId child, float width) {
    MathVec2 size = { 0, 0 };
    if (child)
        FrameMeasure(&size, child, { width, UNCONSTRAINED });
    return size;
}

// With a name 120 wide and one stat the line is 120 + 2 + 35 = 157. That is below 200, so the
// description is measured at 200; if it takes 180, the tooltip becomes 180 wide.
void Measure (const TipSkill & tip, const FrameMsgMeasure & m) {
    const MathVec2 name = MeasureChild(FrameGetChild(tip.frame, TIP_SKILL_CHILD_NAME), UNCONSTRAINED);
    float statWidth = 0, tallest = 0;
    for (int32_t type = 0; type < TIP_SKILL_CHILD_STAT_TERM; ++type) {
        const FrameId stat = FrameGetChild(tip.frame, type);
        if (!stat)
            continue;
        const MathVec2 size = MeasureChild(stat, UNCONSTRAINED);
        statWidth += std::max(TIP_SKILL_STAT_WIDTH, size.x);
        tallest = std::max(tallest, size.y);
    }
    // Layout lifts the stats by 4, so a stat 20 tall takes up 16 of the line.
    const float statHeight = std::max(0.0f, tallest - 4);
    const FrameId description = FrameGetChild(tip.frame, TIP_SKILL_CHILD_DESCRIPTION);
    float width = name.x + 2 + statWidth;
    if (width < TIP_SKILL_MIN_WIDTH)
        width = std::max(width, MeasureChild(description, TIP_SKILL_MIN_WIDTH).x);
    // Measured again at the final width, since the height depends on where the lines break.
    const MathVec2 d = MeasureChild(description, width);
    if (m.size)
        *m.size = { width, std::max(name.y, statHeight) + 5 + d.y };
}

void Layout (const TipSkill & tip, const FrameMsgLayout & l) {
    MathRect margins = l.rect;
    FrameMarginsParams params = {};
    const FrameId name = FrameGetChild(tip.frame, TIP_SKILL_CHILD_NAME);
    float line = 0;
    if (name) {
        FrameMarginsPlace(name, 0x94, &margins, &params);
        line = params.outHeight;
    }
    // Placing the stats uses the margins up; the description starts again from this copy, below
    // the line and over the full width.
    const MathRect saved = margins;
    // Lifts the stats by the 4 units that are taken off their height below.
    margins.y1 += 4;
    float tallest = 0;
    for (int32_t type : s_statOrder) {
        const FrameId stat = FrameGetChild(tip.frame, type);
        if (!stat)
            continue;
        FrameMarginsParams statParams = {};
        statParams.inputMask = 4;
        statParams.width = TIP_SKILL_STAT_WIDTH;
        FrameMarginsPlace(stat, 0x98, &margins, &statParams);
        tallest = std::max(tallest, statParams.outHeight);
    }
    line = std::max(line, std::max(0.0f, tallest - 4));
    margins = saved;
    margins.x0 = l.rect.x0;
    margins.x1 = l.rect.x1;
    // The same 5 units between the line and the description that Measure adds.
    FrameMarginsConsume(line + 5, FRAME_MARGINS_TOP, &margins);
    if (const FrameId description = FrameGetChild(tip.frame, TIP_SKILL_CHILD_DESCRIPTION)) {
        FrameMarginsParams d = {};
        FrameMarginsPlace(description, 0x14, &margins, &d);
    }
}

void OnBroadcast (const TipSkill & tip, uint32_t msgId, const void * msg) {
    const SkillData & row = ConstSkillGetData(tip.create.m_skillId);
    switch (msgId) {
        case UI_MSG_ATTRIB_CHANGED: {
            const auto * m = static_cast<const UiMsgAttribChanged *>(msg);
            // Both the agent and the skill's own attribute must match, so other changes cost no
            // rebuild.
            if (m && m->agentId == tip.create.m_agentId && m->attrib && m->attrib->attribute == row.Attribute())
                SetDescription(tip);
            break;
        }
        case UI_MSG_CHAR_TITLE_CHANGED:
            // This message carries the title's number in the pointer itself, so msg must not be
            // dereferenced.
            if ((uint32_t)(uintptr_t)msg == row.Title())
                SetDescription(tip);
            break;
        case UI_MSG_PREF_FLAG_CHANGED: {
            const auto * m = static_cast<const PrefMsgChanged *>(msg);
            if (m && m->id == GM_SKILL_PREF_CONCISE)
                SetDescription(tip);
            break;
        }
    }
}

} // namespace

int32_t GmTipSkillProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Answered before the instance slot is looked at, as the class query needs no tooltip.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlTipProc;
        return FrameDefProc(hdr, msg, result);
    }
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * tip = static_cast<TipSkill *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!tip);
            // The message holds the address of a pointer to the create record, hence the double
            // step.
            const auto * create = msg ? static_cast<const TipSkillMsgCreate *>(*static_cast<void **>(msg)) : nullptr;
            ASSERT(create);
            ASSERT(create->m_skillId);
            tip = new TipSkill{ hdr.frameId, *create };
            *hdr.param = tip;
            Create(tip);
            break;
        }
        case FRAME_MSG_DESTROY:
            delete tip;
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_MEASURE:
            // A handled measure or layout returns 1 and does not reach FrameDefProc.
            if (tip && msg) {
                Measure(*tip, *static_cast<const FrameMsgMeasure *>(msg));
                return 1;
            }
            break;
        case FRAME_MSG_LAYOUT:
            if (tip && msg) {
                Layout(*tip, *static_cast<const FrameMsgLayout *>(msg));
                return 1;
            }
            break;
        default:
            if (tip && hdr.msgId >= FRAME_MSG_INTERFACE)
                OnBroadcast(*tip, hdr.msgId, msg);
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
