// The character stat line and the attribute tooltip.
#include "zq/ui/game/attributes/attrib.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charattrib.h"
#include "zq/char/cli/charstat.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

#include <new>

namespace {

// Runs two frame procs that show character numbers: a stat line with a tooltip made on demand, and
// an attribute tooltip that rewrites its own text. Each proc allocates its record on create, hangs
// it on hdr.param and frees it on destroy. The records hold only the keys of what is shown; the
// numbers are read from the character client again whenever a change message matches those keys.
// The text builders are separate functions, so the same wording can be had without a frame.
constexpr uint32_t TEXT_NONE = 3;
constexpr uint32_t TEXT_BREAK = 2;
constexpr uint32_t TEXT_LEVEL_LABEL = 768;
constexpr uint32_t TEXT_LEVEL_TIP = 769;
constexpr uint32_t TEXT_SKILL_POINTS_LABEL = 772;
constexpr uint32_t TEXT_SKILL_POINTS_TIP = 773;
constexpr uint32_t TEXT_LEVEL_EQUAL = 707;
constexpr uint32_t TEXT_LEVEL_CHANGED = 708;
constexpr uint32_t TEXT_DEC = 709;
constexpr uint32_t TEXT_DEC_LOCKED = 710;
constexpr uint32_t TEXT_INC = 711;
constexpr uint32_t TEXT_INC_SHORT = 712;
constexpr unsigned STAT_LEVEL = 9;
constexpr float TIP_TEXT_WIDTH = 400;

struct StatLine {
    FrameId frame;
    uint32_t stat;
};

struct AttribTip {
    FrameId frame;
    uint32_t agentId;
    uint32_t attribute;
    uint32_t parts;
};

class StatTip final : public UiTipSource {
public:
    explicit StatTip(uint32_t stat)
        : m_stat(stat) {}
    // Pairs with the ALLOC and placement new in StatTipFactory, so the destructor is run by hand
    // and the block goes back through FREE. Nothing may touch the object afterwards.
    void Destroy (uint32_t) override {
        this->~StatTip();
        FREE(this);
    }
    const wchar_t * GetText () override { return GmCharStatTipText(m_stat); }
    bool IsStale (const FrameMsgHdr & hdr, const void * payload) override {
        const uint32_t stat = (uint32_t)(uintptr_t)payload;
        // The skill points tip quotes both spent and earned points, so a change of either makes it
        // stale. The level tip is a fixed string and never goes stale.
        return hdr.msgId == UI_MSG_CHAR_STAT_CHANGED && m_stat == CHAR_STAT_SKILL_POINTS && (stat == CHAR_STAT_SKILL_POINTS || stat == CHAR_STAT_SKILL_POINTS_EARNED);
    }
    void GetMessages (TArray<uint32_t> * messages) override { messages->ArrayAdd(UI_MSG_CHAR_STAT_CHANGED); }

private:
    uint32_t m_stat;
};

UiTipSource * StatTipFactory (void * argument) {
    // The argument is the stat number itself carried in a pointer, as GmCharStat packs it, and
    // must not be dereferenced.
    return new (ALLOC(sizeof(StatTip))) StatTip((uint32_t)(uintptr_t)argument);
}

uint32_t StatLabel (uint32_t stat) {
    switch (stat) {
        case STAT_LEVEL:
            return TEXT_LEVEL_LABEL;
        case CHAR_STAT_SKILL_POINTS:
            return TEXT_SKILL_POINTS_LABEL;
        default:
            // GmCharStat accepts any stat below CHAR_STATS, so one without a label can get here;
            // it is logged and the line is still built with the placeholder text.
            LogMsg(2, "GmCharStat has no name for stat %u.", stat);
            return TEXT_NONE;
    }
}

void ShowStat (const StatLine & s) {
    const FrameId child = FrameGetChild(s.frame, GM_CHAR_STAT_CHILD);
    FrameSendMessage(child, UI_CTL_STAT_MSG_SET_NUMBER, (void *)(uintptr_t)CharCliGetStat(s.stat), nullptr);
}

void RebuildTip (const AttribTip & t) {
    // Child 0 is the text frame made on create, so that frame has to exist before the first call.
    // The whole text is replaced each time.
    CtlTextMlSetCodedText(FrameGetChild(t.frame, 0), GmTipCharAttribText(t.agentId, t.attribute, t.parts));
}

} // namespace

const wchar_t * GmCharStatTipText (unsigned stat) {
    switch (stat) {
        case STAT_LEVEL:
            return TextEncode(TEXT_LEVEL_TIP);
        case CHAR_STAT_SKILL_POINTS: {
            // Spent points are not stored anywhere here but derived: 30 earned with 12 unspent
            // gives 18 spent of 30.
            const uint32_t unspent = CharCliGetStat(CHAR_STAT_SKILL_POINTS);
            const uint32_t earned = CharCliGetStat(CHAR_STAT_SKILL_POINTS_EARNED);
            // Spent points: never below 0 when the server reports more unspent than earned.
            return TextEncodeFormat(TEXT_SKILL_POINTS_TIP, 1, earned >= unspent ? earned - unspent : 0, 2, earned, 0);
        }
        default:
            return TextEncode(TEXT_NONE);
    }
}

int32_t GmCharStat (const FrameMsgHdr & hdr, void * msg, void * result) {
    StatLine * s = hdr.param ? static_cast<StatLine *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!s);
            // The create argument is the stat number in pointer form; with no argument at all the
            // line shows stat 0.
            const uint32_t stat = (uint32_t)(uintptr_t) static_cast<void *>(msg ? *static_cast<void **>(msg) : nullptr);
            ASSERT(stat < CHAR_STATS);
            s = new (ALLOC(sizeof(StatLine))) StatLine{ hdr.frameId, stat };
            *hdr.param = s;
            const FrameId child = FrameCreate(hdr.frameId, 0x280, GM_CHAR_STAT_CHILD, UiCtlStatProc, nullptr, nullptr);
            FrameSendMessage(child, UI_CTL_STAT_MSG_SET_NAME, const_cast<wchar_t *>(TextEncode(StatLabel(stat))), nullptr);
            // ShowStat looks the child up by its id, so it can run only after the child has been
            // created.
            ShowStat(*s);
            UiTipFactoryParam tip = { StatTipFactory, (void *)(uintptr_t)stat };
            FrameSetTooltip(child, 0, UiTipFactoryProc, &tip, sizeof(tip));
            FrameSubscribe(hdr.frameId, UI_MSG_CHAR_STAT_CHANGED);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (s) {
                FREE(s);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_MEASURE: {
            auto * m = static_cast<FrameMsgMeasure *>(msg);
            FrameMeasure(m->size, FrameGetChild(hdr.frameId, GM_CHAR_STAT_CHILD), { m->width, m->height });
            return 1;
        }
        case UI_MSG_CHAR_STAT_CHANGED:
            // The message carries the number of the changed stat in msg itself. A change of the
            // earned points alone refreshes the tip but not a skill points line.
            if (s && (uint32_t)(uintptr_t)msg == s->stat)
                ShowStat(*s);
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The result points into one static array that the next call empties and refills, so a caller must
// use or copy it before asking for another text. RebuildTip hands it on at once.
const wchar_t * GmTipCharAttribText (unsigned agentId, unsigned attribute, uint32_t parts) {
    const CharAttrib a = CharCliAttribGet(agentId, attribute);
    const uint32_t current = a.level < 0 ? 0 : (uint32_t)a.level;
    const wchar_t * name = TextEncode(ConstAttribGetName(attribute));
    static TArray<wchar_t> s_text;
    s_text.ArrayTruncate(0);
    // Puts two breaks between parts but none before the first: with only the decrease and increase
    // parts asked for, the decrease text opens the tip and the increase text is set off from it.
    auto separate = [] {
        if (s_text.Count()) {
            TextAppend(&s_text, TEXT_BREAK);
            TextAppend(&s_text, TEXT_BREAK);
        }
    };
    // Asking for no part is a valid request and yields the plain name and description.
    if (!(parts & (GM_TIP_ATTRIB_LEVEL | GM_TIP_ATTRIB_DEC | GM_TIP_ATTRIB_INC))) {
        TextAppend(&s_text, ConstAttribGetName(attribute));
        TextAppend(&s_text, TEXT_BREAK);
        TextAppend(&s_text, ConstAttribGetDescription(attribute));
        return s_text.Ptr();
    }
    if (parts & GM_TIP_ATTRIB_LEVEL) {
        // The level text depends on whether the effective level differs from the bought rank: rank
        // 12 at level 14 takes the changed text with both numbers, rank 12 at level 12 the equal
        // one.
        const uint32_t text = current == a.baseRank ? TEXT_LEVEL_EQUAL : TEXT_LEVEL_CHANGED;
        TextAppendFormat(&s_text, text, 1, a.baseRank, 2, current, 10, name, 0);
    }
    if (parts & GM_TIP_ATTRIB_DEC) {
        separate();
        // Parameter 3 is the rank after the refund, held at 0 for an attribute that has no rank to
        // give back.
        TextAppendFormat(&s_text, TEXT_DEC, 1, a.refund, 2, a.baseRank, 3, a.baseRank ? a.baseRank - 1 : 0, 10, name, 0);
        if (MissionCliGetMap() != MISSION_MAP_OUTPOST && !MissionCliGetOption())
            TextAppend(&s_text, TEXT_DEC_LOCKED);
    }
    if (parts & GM_TIP_ATTRIB_INC) {
        separate();
        const uint32_t cost = a.cost < 0 ? 0 : (uint32_t)a.cost;
        TextAppendFormat(&s_text, TEXT_INC, 1, cost, 2, a.baseRank, 3, a.baseRank + 1, 10, name, 0);
        const uint32_t avail = CharCliAttribGetPointsAvail(agentId);
        // The test also keeps the unsigned difference from wrapping: a cost of 16 with 10 points
        // available reports 6 missing.
        if (avail < cost)
            TextAppendFormat(&s_text, TEXT_INC_SHORT, 10, name, 1, cost - avail, 0);
    }
    return s_text.Ptr();
}

int32_t GmTipCharAttrib (const FrameMsgHdr & hdr, void * msg, void * result) {
    AttribTip * t = hdr.param ? static_cast<AttribTip *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlTipProc;
            break;
        case FRAME_MSG_CREATE: {
            ASSERT(!t);
            // Here the create argument is a real pointer to a parameter block. Its fields are
            // copied into the record, so the block need not outlive the create message.
            const auto * param = static_cast<const AttribRowParam *>(msg ? *static_cast<void **>(msg) : nullptr);
            ASSERT(param);
            ASSERT(param->attribute < CHAR_ATTRIBS);
            // The wanted parts come in as style bits; the mask drops the other style bits so they
            // can't be taken for parts.
            t = new (ALLOC(sizeof(AttribTip))) AttribTip{ hdr.frameId, param->agentId, param->attribute, hdr.style & (GM_TIP_ATTRIB_LEVEL | GM_TIP_ATTRIB_DEC | GM_TIP_ATTRIB_INC) };
            *hdr.param = t;
            FrameCreate(hdr.frameId, 0x280, 0, CtlTextMlProc, nullptr, nullptr);
            RebuildTip(*t);
            FrameSubscribe(hdr.frameId, UI_MSG_ATTRIB_POINTS_CHANGED);
            FrameSubscribe(hdr.frameId, UI_MSG_ATTRIB_CHANGED);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (t) {
                FREE(t);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_MEASURE: {
            auto * m = static_cast<FrameMsgMeasure *>(msg);
            // Caps the text width so long descriptions wrap: an offer of 1000 is measured at 400,
            // an offer of 250 stays 250.
            FrameMeasure(m->size, FrameGetChild(hdr.frameId, 0), { m->width < TIP_TEXT_WIDTH ? m->width : TIP_TEXT_WIDTH, m->height });
            return 1;
        }
        case UI_MSG_ATTRIB_POINTS_CHANGED:
            // The available points belong to the agent, not to one attribute, so the shortfall
            // line can change whichever attribute the tip is for.
            if (t && static_cast<const UiMsgAttribPoints *>(msg)->agentId == t->agentId)
                RebuildTip(*t);
            break;
        case UI_MSG_ATTRIB_CHANGED: {
            const auto * m = static_cast<const UiMsgAttribChanged *>(msg);
            if (t && m->agentId == t->agentId && m->attrib->attribute == t->attribute)
                RebuildTip(*t);
            break;
        }
    }
    return FrameDefProc(hdr, msg, result);
}
