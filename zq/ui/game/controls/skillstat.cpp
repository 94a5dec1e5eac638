// The selection frame, the skill stat control and the skill edit box.
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmskhelpers.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/uiart.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Provides three frame procedures and their text helpers: an overlay that paints from two flags, a
// skill stat shown as an icon beside a value, and an edit box that clears the focus on certain
// notifications. A stat's kind selects icon and tooltip text from s_kinds, while
// SkillStatValueText reads the value from the skill's row. Frame and tooltip both take the value
// from that function, so they agree. Per-frame state hangs on *hdr.param from FRAME_MSG_CREATE to
// FRAME_MSG_DESTROY; the icon image list is shared by the stat frames until FRAME_MSG_CLASS_TERM.
struct Selection {
    FrameId frame;
    uint32_t state; // bit 0 highlighted, bit 1 selected
};

// Stays on the heap until the frame's FRAME_MSG_DESTROY, because the tooltip's factory parameter
// points at param.
struct Stat {
    FrameId frame;
    GmCtlSkillStatParam param; // the tooltip's argument
};

struct StatKind {
    unsigned icon;
    uint32_t tooltip;
};
// Indexed directly by kind, so the rows must stay in the order of the SKILL_STAT values. Kind 3,
// for example, gives icon 1 and tooltip text 907.
const StatKind s_kinds[SKILL_STAT_KINDS] = {
    { 8, 3 },
    { 4, 905 },
    { 5, 906 },
    { 1, 907 },
    { 7, 73188 },
    { 2, 910 },
    { 3, 908 },
    { 0, 909 },
    { 6, 3 },
    { 10, 3 },
};

constexpr FileId STAT_ICONS_FILE = 9131;
// Created by the first stat frame and reused by later ones. It is reset to null when the class
// ends, so that a later create loads it again.
HFrameImageList s_iconImageList;

const wchar_t * Number (uint32_t n) {
    return TextEncodeFormat(4, 1, n, 0);
}

// The tooltip text object of a stat: its text only.
class StatTip final : public UiTipSource {
public:
    StatTip(uint32_t skillId, uint32_t kind)
        : m_skillId(skillId), m_kind(kind) {}
    // The object was built with placement new in an ALLOC block, so it is torn down by an explicit
    // destructor call and FREE; delete would not match. No member may be touched afterwards.
    void Destroy (uint32_t) override {
        this->~StatTip();
        FREE(this);
    }
    // The text is built anew on each call from the two stored ids.
    const wchar_t * GetText () override { return SkillStatTooltip(m_skillId, m_kind); }
    // The ids never change after construction, so no message makes this tooltip out of date.
    bool IsStale (const FrameMsgHdr &, const void *) override { return false; }
    void GetMessages (TArray<uint32_t> *) override {}

private:
    uint32_t m_skillId;
    uint32_t m_kind;
};

// Copies the ids out of the argument, so the tooltip object keeps no pointer into the frame's
// Stat.
UiTipSource * StatTipFactory (void * argument) {
    const auto * p = static_cast<const GmCtlSkillStatParam *>(argument);
    return new (ALLOC(sizeof(StatTip))) StatTip(p->skillId, p->kind);
}

} // namespace

// Each case reads one field of the skill's row, except case 2 and the upkeep, which are formatted
// from constants. A kind without a case gets text 3 instead of failing.
const wchar_t * SkillStatValueText (unsigned skillId, uint32_t kind) {
    const SkillData & row = ConstSkillGetData(skillId);
    switch (kind) {
        case SKILL_STAT_ADRENALINE:
            return Number(SkillStatStrikes(row.Adrenaline()));
        case 2:
            return TextEncodeFormat(858, 10, Number(5), 0);
        case SKILL_STAT_ENERGY:
            return Number(ConstSkillGetEnergyCost(row.EnergyIndex()));
        case SKILL_STAT_SACRIFICE:
            return TextEncodeFormat(858, 10, Number(row.Sacrifice()), 0);
        case SKILL_STAT_ACTIVATION:
            return GmFormatQuarters(row.Activation());
        case SKILL_STAT_RECHARGE:
            return Number(row.Recharge());
        case SKILL_STAT_UPKEEP:
            return TextEncodeFormat(5, 1, 1, 0);
        case SKILL_STAT_EXTRA:
            return Number(row.Extra());
        default:
            return TextEncode(3);
    }
}

// Rounds up to whole strikes of 25 units: 0 gives 0, 1 and 25 give 1, 26 gives 2 and 100 gives 4.
// The sum is unsigned and would wrap for inputs within 24 of the 32-bit limit.
uint32_t SkillStatStrikes (uint32_t adrenaline) {
    return (adrenaline + 24) / 25;
}

// A kind past the table falls back to row 0, the same row GmCtlSkillStatProc uses when it narrows
// the kind.
unsigned SkillStatIcon (uint32_t kind) {
    return kind < SKILL_STAT_KINDS ? s_kinds[kind].icon : s_kinds[0].icon;
}

uint32_t SkillStatTooltipText (uint32_t kind) {
    return kind < SKILL_STAT_KINDS ? s_kinds[kind].tooltip : 3;
}

// The value text is itself encoded, and is nested as an argument in the kind's tooltip text.
const wchar_t * SkillStatTooltip (unsigned skillId, uint32_t kind) {
    return TextEncodeFormat(SkillStatTooltipText(kind), 10, SkillStatValueText(skillId, kind), 0);
}

// The two set messages use msg as a plain yes or no: any non-null pointer sets the bit, null
// clears it. Handled messages still go on to FrameDefProc.
int32_t GmCtlSelectionProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Selection * s = hdr.param ? static_cast<Selection *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!s);
            *hdr.param = new (ALLOC(sizeof(Selection))) Selection{ hdr.frameId, 0 };
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            break;
        case FRAME_MSG_DESTROY:
            if (s) {
                FREE(s);
                *hdr.param = nullptr;
                s = nullptr;
            }
            break;
        case GM_CTL_SELECTION_MSG_SET_HIGHLIGHT:
        case GM_CTL_SELECTION_MSG_SET_SELECTED: {
            if (!s)
                break;
            const uint32_t bit = hdr.msgId == GM_CTL_SELECTION_MSG_SET_HIGHLIGHT ? 1 : 2;
            // Only the addressed bit changes. From state 1, setting selected gives 3; clearing the
            // highlight then gives 2.
            const uint32_t state = msg ? s->state | bit : s->state & ~bit;
            // A repeated request leaves the state equal and so causes no repaint.
            if (state != s->state) {
                s->state = state;
                FrameInvalidate(hdr.frameId);
            }
            break;
        }
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto * u = static_cast<const FrameMsgUpdateContent *>(msg);
            // Paints only when layer bit 0 is among the invalid ones.
            if (s && (u->invalidLayers & 1))
                UiArtAddHighlight(hdr.frameId, u->rect, 0, (s->state & 2) != 0, (s->state & 1) != 0, nullptr);
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The frame itself paints nothing here: it owns an icon child and a text child, and only places
// and measures them.
int32_t GmCtlSkillStatProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_TERM:
            // Belongs to the class and not to one frame, which is why FRAME_MSG_DESTROY leaves the
            // list alone.
            HandleCloseSafe(s_iconImageList);
            s_iconImageList = nullptr;
            return 0;
        case FRAME_MSG_CREATE: {
            ASSERT(!*hdr.param);
            // msg points at a slot that holds the creation parameter's address, hence the double
            // indirection. A GmCtlSkillStatParam is required.
            const auto * p = msg ? static_cast<const GmCtlSkillStatParam *>(*static_cast<void **>(msg)) : nullptr;
            ASSERT(p);
            // Narrowed once, before it is stored, so that the icon, the value and the tooltip all
            // work from the same kind.
            const uint32_t kind = p->kind < SKILL_STAT_KINDS ? p->kind : 0;
            Stat * s = new (ALLOC(sizeof(Stat))) Stat{ hdr.frameId, { p->skillId, kind } };
            *hdr.param = s;
            if (!s_iconImageList) {
                wchar_t path[FILE_ID_PATH_CHARS];
                FileMakeIdPath(STAT_ICONS_FILE, path);
                s_iconImageList = FrameImageListCreate(GR_FORMAT_DXT5, 7, 0x12, { 16, 16 }, { 128, 32 }, path, 11);
            }
            CtlImageListImage image = { s_iconImageList, (int32_t)SkillStatIcon(kind) };
            FrameCreate(hdr.frameId, 0x300, GM_CTL_SKILL_STAT_CHILD_ICON, CtlImageListProc, &image, nullptr);
            const FrameId text = FrameCreate(hdr.frameId, 0x88300, GM_CTL_SKILL_STAT_CHILD_TEXT, CtlTextProc, nullptr, nullptr);
            // The text is set once, at creation; no message handled here changes the skill or the
            // kind later.
            if (FrameIsValid(text)) {
                FrameSetTextStyle(text, 1);
                CtlTextSetCodedText(text, SkillStatValueText(s->param.skillId, kind));
            }
            // The argument points into the Stat block and not at the caller's parameter, so it
            // remains valid until the frame is destroyed.
            const UiTipFactoryParam tip = { StatTipFactory, &s->param };
            FrameSetTooltip(hdr.frameId, 0, UiTipFactoryProc, &tip, sizeof(tip));
            break;
        }
        case FRAME_MSG_DESTROY:
            if (Stat * s = static_cast<Stat *>(*hdr.param)) {
                FREE(s);
                *hdr.param = nullptr;
                s = nullptr;
            }
            break;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            MathRect m = { 0, 0, l->width, l->height };
            if (const FrameId icon = FrameGetChild(hdr.frameId, GM_CTL_SKILL_STAT_CHILD_ICON))
                FrameMarginsPlace(icon, 0x8A, &m, nullptr);
            // Takes 16 units off the rectangle after the icon is placed, so the text is placed in
            // what remains. The order matters: consuming first would move the icon too.
            FrameMarginsConsume(4, 0x10, &m);
            if (const FrameId text = FrameGetChild(hdr.frameId, GM_CTL_SKILL_STAT_CHILD_TEXT))
                FrameMarginsPlace(text, 0x8A, &m, nullptr);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            // Both sizes start at zero, so a missing child adds nothing. The frame is as wide as
            // both together and as high as the taller: an icon of 16 x 16 and a text of 20 x 12
            // give 36 x 16.
            MathVec2 icon = {}, text = {};
            if (const FrameId f = FrameGetChild(hdr.frameId, GM_CTL_SKILL_STAT_CHILD_ICON))
                FrameMeasure(&icon, f, { 0, 0 });
            if (const FrameId f = FrameGetChild(hdr.frameId, GM_CTL_SKILL_STAT_CHILD_TEXT))
                FrameMeasure(&text, f, { 0, 0 });
            *m->size = { icon.x + text.x, std::max(icon.y, text.y) };
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmCtlSkillEditProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Names UiCtlEditProc as the base class, so this procedure adds only the focus rule below.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        if (auto * query = static_cast<FrameClassQuery *>(msg))
            *query->baseProc = UiCtlEditProc;
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_NOTIFY && msg) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        // Maps notifications 9, 10 and 11 to the class flags 1, 2 and 4. With class flags 2,
        // notification 10 keeps the focus while 9 and 11 clear it; any other id gives 0 and leaves
        // the focus alone.
        const uint32_t keep = n->notifyId == 9 ? 1 : n->notifyId == 10 ? 2
            : n->notifyId == 11                                        ? 4
                                                                       : 0;
        if (keep && !(hdr.classFlags & keep))
            FrameSetFocus(0);
    }
    return FrameDefProc(hdr, msg, result);
}
