// The score-box list beside the mission status: one box per score entry
// of the mission client, with a caption, a value, a team-tinted icon, a
// clock and a panel, arranged along the screen edge nearest to the list.
#include "zq/ui/game/score/score.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/teamscore.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/compass/compass.h"

#include <algorithm>
#include <string>

namespace {

// Two frame classes work together here. The list takes a set or remove message for an entry index
// and keeps a child box whose id is that index, creating it on the first set and forwarding later
// ones. The box's Apply creates, updates or destroys its text, icon, clock and flash children to
// match the record, and Arrange serves both measuring and placing them. The list derives
// orientation flags from its place on screen in OnRectChanged and passes them to ScoreBoxListSlot
// at layout. The boxes share one icon image list, counted by s_boxes.
constexpr float ICON = SCORE_BOX_ICON;
constexpr uint32_t TEXT_FORMAT = 8;
constexpr uint32_t TEXT_STYLE_SMALL = 8;
constexpr uint32_t TEXT_STYLE_LARGE = 10;
constexpr uint32_t ICON_TEX_FLAGS = 0x12;
constexpr uint32_t MATERIAL_FLAGS = 0x3e0;

// The record of UI_MSG_SCORE_BOX_SET and of the box's message 70.
struct BoxMsg {
    uintptr_t index;
    const ScoreEntry * entry;
};
// The words of a score entry, in the box's terms.
struct BoxRecord {
    uint32_t flags;
    uint32_t timeLimit;
    const wchar_t * caption;
    uint32_t captionColor;
    const wchar_t * value;
    uint32_t valueColor;
    uint32_t icon;
    uint32_t iconColor;
};
// The initialiser is positional, so its order has to follow the fields of BoxRecord: e.value lands
// in timeLimit, e.text in caption, e.text2 in value. The text pointers are borrowed, so the record
// must not outlive the texts of the entry.
BoxRecord RecordOf (const ScoreEntry & e) {
    return { e.flags, e.value, e.text, e.value2, e.text2, e.more[0], e.more[1], e.more[2] };
}

bool Empty (const wchar_t * text) {
    return !text || !*text;
}

bool IconHasImage (uint32_t icon) {
    return icon <= 10 || icon == 14 || icon == 16 || icon == 17;
}

// Shared by the boxes: the first one created fills it and the last one destroyed closes it.
HFrameImageList s_iconImageList;
unsigned s_boxes;

FrameId CreateText (FrameId parent, uint32_t style, int32_t id, uint32_t textStyle) {
    const FrameId t = FrameCreate(parent, style, id, CtlTextProc, nullptr, nullptr);
    FrameSendMessage(t, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)TEXT_FORMAT), nullptr);
    FrameSetTextStyle(t, textStyle);
    FrameSetMouseFlags(t, 0, 0xffffffffu);
    return t;
}

// Returns a copy, since the array dies with the function. The text in the array has to end in a
// zero because the string is built from the bare pointer.
std::wstring CodedOf (FrameId text) {
    TArray<wchar_t> coded{ 128 };
    CtlTextGetCodedText(text, &coded);
    return coded.Count() ? coded.Ptr() : L"";
}

class CScoreBox : public UiCtlInstance {
public:
    unsigned m_panelClass = 0; // 0: none pushed
    uint32_t m_index = 0;
    uint32_t m_lastSeconds = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    void Destroy (int32_t id) const {
        if (const FrameId c = Child(id))
            FrameDestroy(c);
    }

    void SetIcon (const BoxRecord & r) {
        if (r.icon == SCORE_BOX_ICON_NONE || !IconHasImage(r.icon) || !s_iconImageList) {
            Destroy(SCORE_BOX_CHILD_ICON);
            return;
        }
        // A private copy of the icon's pixels, tinted for the team.
        MathVec2 dims = {}, pos = {};
        HGrTexture tinted = FrameImageListGetImageBits(s_iconImageList, r.icon, &dims, &pos);
        HGrMaterial material = nullptr;
        if (tinted) {
            UiArtAdjustForTeam(tinted, r.iconColor);
            const uint32_t op = 7, flags = ICON_TEX_FLAGS;
            material = GrMaterialCreate(1, &tinted, &op, &flags, nullptr, nullptr, MATERIAL_FLAGS, 0);
            HandleClose(tinted);
        }
        // Covers both failures, no pixels and no material. The old icon goes too, so a stale
        // picture or tint can't stay beside the new value.
        if (!material) {
            Destroy(SCORE_BOX_CHILD_ICON);
            return;
        }
        FrameId icon = Child(SCORE_BOX_CHILD_ICON);
        if (!icon) {
            icon = FrameCreate(m_frameId, 0x300, SCORE_BOX_CHILD_ICON, CtlImgProc, nullptr, nullptr);
            FrameSetMouseFlags(icon, 0, 0xffffffffu);
        }
        CtlImgImage image = { material, dims, pos, { ICON, ICON } };
        FrameSendMessage(icon, CTL_IMG_MSG_SET_IMAGE, &image, nullptr);
        HandleClose(material);
    }

    void ShowClock () {
        m_lastSeconds = MissionCliGetScoreTimer(m_index) / 1000;
        CtlTextSetCodedText(Child(SCORE_BOX_CHILD_CLOCK), ConstTimeFormatDuration(m_lastSeconds));
    }

    // Brings the children in line with the record, whatever the previous one left behind. OnCreate
    // passes flash as false, so a new box appears without the effect; a set message to an existing
    // box passes true.
    void Apply (const BoxRecord & r, bool flash) {
        if (r.flags & SCORE_BOX_FLAG_PANEL) {
            // The class is added once and its id kept, so repeated records with the panel flag
            // don't stack it.
            if (!m_panelClass)
                m_panelClass = FrameAddClass(m_frameId, UiCtlTipProc, 0);
        } else if (m_panelClass) {
            FrameRemoveClass(m_frameId, m_panelClass);
            m_panelClass = 0;
        }
        FrameInvalidateLayout(m_frameId);
        // Stopped in either case: a record without a clock leaves no timer running, and one with a
        // clock starts a fresh interval.
        FrameKillTimer(m_frameId, SCORE_BOX_TIMER_CLOCK);
        if (r.flags & SCORE_BOX_FLAG_CLOCK) {
            if (!Child(SCORE_BOX_CHILD_CLOCK))
                CreateText(m_frameId, 0x80300, SCORE_BOX_CHILD_CLOCK, TEXT_STYLE_SMALL);
            ShowClock();
            FrameSetTimer(m_frameId, SCORE_BOX_TIMER_CLOCK, SCORE_BOX_CLOCK_SECONDS);
        } else {
            Destroy(SCORE_BOX_CHILD_CLOCK);
        }
        if (!Empty(r.value)) {
            FrameId value = Child(SCORE_BOX_CHILD_VALUE);
            // A value child made just now counts as changed. An existing one does only if its text
            // differs, which has to be tested before the new text is written.
            bool changed = true;
            if (value)
                changed = CodedOf(value) != r.value;
            else
                value = CreateText(m_frameId, 0x20300, SCORE_BOX_CHILD_VALUE, 0);
            CtlTextSetCodedText(value, r.value);
            CtlTextSetColor(value, r.valueColor);
            FrameSetTextStyle(value, (r.flags & SCORE_BOX_FLAG_STYLE) ? TEXT_STYLE_LARGE : 0);
            if (flash && changed) {
                Destroy(SCORE_BOX_CHILD_FLASH);
                const float size = 2 * FrameGetTextHeight(value);
                const FrameId f = FrameCreate(m_frameId, 0x100, SCORE_BOX_CHILD_FLASH, CompassQuestEffectProc, const_cast<float *>(&size), nullptr);
                FrameSetLayer(f, 1);
            }
        } else {
            Destroy(SCORE_BOX_CHILD_VALUE);
        }
        SetIcon(r);
        if (!Empty(r.caption)) {
            FrameId caption = Child(SCORE_BOX_CHILD_CAPTION);
            if (!caption)
                caption = CreateText(m_frameId, 0x4300, SCORE_BOX_CHILD_CAPTION, TEXT_STYLE_SMALL);
            CtlTextSetCodedText(caption, r.caption);
            CtlTextSetColor(caption, r.captionColor);
        } else {
            Destroy(SCORE_BOX_CHILD_CAPTION);
        }
    }

    void OnCreate (void * param) override {
        const auto * m = static_cast<const BoxMsg *>(param);
        ASSERT(m && m->entry); // "create.data"
        FrameSetMouseFlags(m_frameId, 0, 0xffffffffu);
        // The image list must exist before Apply runs, because SetIcon drops the icon when there
        // is no list.
        if (!s_boxes++) {
            ASSERT(!s_iconImageList); // "!s_iconImageList"
            s_iconImageList = FrameImageListCreate(19, 7, 18, { (unsigned)ICON, (unsigned)ICON }, { 512, 128 }, UiArtPath(SCORE_BOX_ICON_ART).chars, SCORE_BOX_ICON_NONE);
        }
        m_index = (uint32_t)m->index;
        Apply(RecordOf(*m->entry), false);
    }
    void OnDestroy () override {
        if (!--s_boxes) {
            HandleCloseSafe(s_iconImageList);
            s_iconImageList = nullptr;
        }
    }
    void OnTimer (const FrameMsgTimer & t) override {
        if (t.code != SCORE_BOX_TIMER_CLOCK)
            return;
        const uint32_t seconds = MissionCliGetScoreTimer(m_index) / 1000;
        if (seconds != m_lastSeconds) {
            m_lastSeconds = seconds;
            if (const FrameId clock = Child(SCORE_BOX_CHILD_CLOCK))
                CtlTextSetCodedText(clock, ConstTimeFormatDuration(seconds));
        }
        FrameSetTimer(m_frameId, SCORE_BOX_TIMER_CLOCK, SCORE_BOX_CLOCK_SECONDS);
    }

    // The text beside or below the icon: the value, else the clock.
    FrameId MainText () const {
        const FrameId value = Child(SCORE_BOX_CHILD_VALUE);
        return value ? value : Child(SCORE_BOX_CHILD_CLOCK);
    }

    // Places the children in a box of the size (y grows upward); returns
    // the height used.
    float Arrange (float width, float height, bool place) {
        // top is the upper edge of the free space and moves down as rows are taken. In a height of
        // 100, a caption 12 high goes to y 88 and leaves top at 84; a clock 20 high then sits at y
        // 64, and the result is 36. With place false the same sums are done without moving a
        // child.
        float top = height;
        if (const FrameId caption = Child(SCORE_BOX_CHILD_CAPTION)) {
            MathVec2 s;
            FrameMeasure(&s, caption, { width, height });
            if (place)
                FrameSetRect(caption, { 0, top - s.y }, { width, s.y });
            top -= s.y + 4;
        }
        const FrameId text = MainText(), icon = Child(SCORE_BOX_CHILD_ICON);
        // The flash covers the value text, so it is ignored while the clock stands in as the main
        // text.
        const FrameId flash = Child(SCORE_BOX_CHILD_VALUE) ? Child(SCORE_BOX_CHILD_FLASH) : 0;
        const bool panel = m_panelClass != 0;
        if (text && icon) {
            MathVec2 s;
            // In a panel the text has to fit beside the icon, and max keeps that limit from going
            // negative in a narrow box. Otherwise 1e6 acts as no limit.
            FrameMeasure(&s, text, panel ? MathVec2{ std::max(0.0f, width - ICON), top } : MathVec2{ 1e6f, 1e6f });
            const float rowHeight = std::max(ICON, s.y);
            if (place) {
                // Centres the text alone: 40 wide in a box of 150, it starts at 55. In a panel
                // half the icon width is taken off, which centres text and icon as a pair; outside
                // one the icon hangs to the right of the centred text.
                float left = (width - s.x) / 2;
                if (panel)
                    left -= ICON / 2;
                FrameSetRect(text, { left, top - s.y }, s);
                if (flash)
                    FrameSetRect(flash, { left, top - s.y }, s);
                FrameSetRect(icon, { left + s.x, top - ICON }, { ICON, ICON });
            }
            top -= rowHeight;
        } else if (text) {
            MathVec2 s;
            FrameMeasure(&s, text, panel ? MathVec2{ width, top } : MathVec2{ 1e6f, 1e6f });
            if (place) {
                FrameSetRect(text, { (width - s.x) / 2, top - s.y }, s);
                if (flash)
                    FrameSetRect(flash, { (width - s.x) / 2, top - s.y }, s);
            }
            top -= s.y;
        } else if (icon) {
            if (place)
                FrameSetRect(icon, { (width - ICON) / 2, top - ICON }, { ICON, ICON });
            top -= ICON;
        }
        return height - top;
    }
    void OnLayout (const FrameMsgLayout & m) override { Arrange(m.width, m.height, true); }
    void OnMeasure (const FrameMsgMeasure & m) override {
        const float used = Arrange(m.width, m.height, false);
        *m.size = { m.width, used };
    }
    // The index is stored before Apply because ShowClock reads the score timer through it. A null
    // entry changes nothing but the index.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != SCORE_BOX_MSG_SET || !msg)
            return false;
        auto * box = static_cast<CScoreBox *>(Ptr(hdr));
        const auto * m = static_cast<const BoxMsg *>(msg);
        box->m_index = (uint32_t)m->index;
        if (m->entry)
            box->Apply(RecordOf(*m->entry), true);
        return true;
    }
};

class CScoreBoxList : public UiCtlInstance {
public:
    uint32_t m_flags = 0;

    void OnCreate (void *) override {
        FrameSetMouseFlags(m_frameId, 0, 0xffffffffu);
        FrameSubscribe(m_frameId, UI_MSG_SCORE_BOX_SET);
        FrameSubscribe(m_frameId, UI_MSG_SCORE_BOX_REMOVE);
    }
    void OnRectChanged (const FrameMsgRectChanged & r) override {
        MathVec2 centre;
        FrameMapPoint(&centre, m_frameId, { r.parentWidth / 2, r.parentHeight / 2 }, 0);
        MathVec2 root;
        FrameGetRootSize(&root);
        // The comparisons are strict, so a point exactly in the middle sets neither RIGHT nor
        // LOWER, and a square parent is not tall. Each bit is added at most once, which makes the
        // sum equal to an or.
        const uint32_t flags = (centre.x > root.x / 2 ? SCORE_BOX_LIST_RIGHT : 0) + (centre.y < root.y / 2 ? SCORE_BOX_LIST_LOWER : 0) + (r.parentWidth < r.parentHeight ? SCORE_BOX_LIST_TALL : 0);
        if (flags != m_flags) {
            m_flags = flags;
            FrameInvalidateLayout(m_frameId);
        }
    }
    void OnLayout (const FrameMsgLayout & m) override {
        for (unsigned i = 0; i < SCORE_BOX_SLOTS; ++i) {
            const FrameId box = FrameGetChild(m_frameId, (int32_t)i);
            if (!box)
                continue;
            MathVec2 s;
            FrameMeasure(&s, box, { SCORE_BOX_SLOT_WIDTH, SCORE_BOX_SLOT_HEIGHT });
            const MathVec2 at = ScoreBoxListSlot(i, m_flags, m.width, m.height);
            // Aligns the box to the top of its slot. With y upward, a box 36 high in a slot of 100
            // is raised by 64.
            FrameSetRect(box, { at.x, at.y + SCORE_BOX_SLOT_HEIGHT - s.y }, { SCORE_BOX_SLOT_WIDTH, s.y });
        }
    }
    void OnMeasure (const FrameMsgMeasure & m) override { *m.size = ScoreBoxListMeasure(m.width, m.height); }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * list = static_cast<CScoreBoxList *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_SCORE_BOX_SET: {
                if (!msg)
                    return true;
                const auto * m = static_cast<const BoxMsg *>(msg);
                if (!m->entry) {
                    LogMsg(1, "ScoreBox: entry %u without a record", (unsigned)m->index);
                    return true;
                }
                // A known index updates its box in place; a new one creates the box, which takes
                // the same record as its create data.
                if (const FrameId box = FrameGetChild(list->m_frameId, (int32_t)m->index))
                    FrameSendMessage(box, SCORE_BOX_MSG_SET, const_cast<BoxMsg *>(m), nullptr);
                else
                    FrameCreate(list->m_frameId, 0x100, (int32_t)m->index, ScoreBoxProc, const_cast<BoxMsg *>(m), nullptr);
                return true;
            }
            case UI_MSG_SCORE_BOX_REMOVE:
                // Here the message points at a bare 32-bit index, not at a BoxMsg. Removing an
                // index that has no box does nothing.
                if (msg)
                    if (const FrameId box = FrameGetChild(list->m_frameId, (int32_t) * static_cast<const uint32_t *>(msg)))
                        FrameDestroy(box);
                return true;
            default:
                return false;
        }
    }
};

} // namespace

// Works on two axes: along the list (L, S) and across it (c, with d as the step to the second row,
// away from the edge). With slots 150 wide in a width of 466, a is 0, so slot 1 starts at 0, slot
// 0 at 158 and slot 2 at 316.
MathVec2 ScoreBoxListSlot (unsigned index, uint32_t flags, float width, float height) {
    const bool tall = (flags & SCORE_BOX_LIST_TALL) != 0;
    const float L = tall ? height : width;
    const float S = tall ? SCORE_BOX_SLOT_HEIGHT : SCORE_BOX_SLOT_WIDTH;
    float c = 0, d = 0;
    if (!tall) {
        // A wide list looks only at LOWER and a tall one only at RIGHT. The steps 108 and 158 are
        // written out, as are the sizes in ScoreBoxListMeasure, so a change to the slot constants
        // has to reach them too.
        if (flags & SCORE_BOX_LIST_LOWER) {
            c = 0;
            d = 108;
        } else {
            c = height - SCORE_BOX_SLOT_HEIGHT;
            d = -108;
        }
    } else if (flags & SCORE_BOX_LIST_RIGHT) {
        c = width - SCORE_BOX_SLOT_WIDTH;
        d = -158;
    } else {
        c = 0;
        d = 158;
    }
    const float a = L / 2 - (1.5f * S + 8);
    float along = 0;
    switch (index) {
        case 0:
            along = a + S + 8;
            break;
        case 1:
            along = a;
            break;
        case 2:
            along = a + 2 * (S + 8);
            break;
        case 3:
            along = L / 2 - S / 2;
            c += d;
            break;
        // Slot 4 and the default case form a centred pair in the first row, ending 4 units before
        // the middle and starting 4 units after it.
        case 4:
            along = L / 2 - (S + 4);
            break;
        default:
            along = L / 2 + 4;
            break;
    }
    return tall ? MathVec2{ c, along } : MathVec2{ along, c };
}

MathVec2 ScoreBoxListMeasure (float width, float height) {
    return width < height ? MathVec2{ 308, 316 } : MathVec2{ 466, 208 };
}

uint32_t ScoreBoxListGetFlags (FrameId list) {
    if (!FrameHasClass(list, ScoreBoxListProc))
        return 0;
    uint32_t flags = 0;
    FrameSendMessage(list, SCORE_BOX_LIST_MSG_GET_FLAGS, nullptr, &flags);
    return flags;
}

int32_t ScoreBoxProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CScoreBox>(hdr, msg, result);
}

int32_t ScoreBoxListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Answered before the shared instance code, as the value goes out through result. The instance
    // is dereferenced, so without one the message takes the general path.
    if (hdr.msgId == SCORE_BOX_LIST_MSG_GET_FLAGS && hdr.param && *hdr.param) {
        if (result)
            *static_cast<uint32_t *>(result) = static_cast<CScoreBoxList *>(UiCtlInstance::Ptr(hdr))->m_flags;
        return 0;
    }
    return UiCtlInstanceProc<CScoreBoxList>(hdr, msg, result);
}
