// The skill progress control and its glow pieces.
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmtipskill.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Shows a skill's icon beside a bar that fills over a given time, with glows over the icon when
// the action completes or is interrupted. GmCtlSkillProgressProc keeps a Progress on the frame
// from create to destroy and turns each message into messages to the child bar. Glows spawns
// short-lived frames that run their own fades and then go away. Placement comes from
// SkillProgressPlace, fed by the frame's size, the bar's measured height and which half of the
// screen the control is in. A finished bar and mouse presses are reported to the parent.
struct Progress {
    FrameId frame;
    // Starts at 0, so a first request for skill 0 counts as no change.
    unsigned skillId;
    // True while the control's centre is in the upper half of the root frame. In the narrow layout
    // the bar then goes below the icon instead of above it.
    bool flag;
};

struct GlowParam {
    FileId art;
    FrameDims artSize;
    float borders[4];
    float fadeIn;
    float opacity;
    // An infinite value means no fade-out timer is set, so the glow stays until something else
    // destroys it.
    float fadeOut;
};

struct Glow {
    FrameId frame;
    GlowParam p;
};

struct GlowDef {
    int32_t child;
    int32_t layer;
    GlowParam param;
};
// Entry 0 plays on completion, entries 1 and 2 together on interruption. The first rises to
// opacity 0.8 over 0.2, then fades over 1.1. Child ids must stay distinct, because Layout finds
// glows by them.
const GlowDef s_glows[3] = {
    { 1, 4, { 155927, { 16, 16 }, { 8, 4, 8, 4 }, 0.2f, 0.8f, 1.1f } },
    { 2, 3, { 155929, { 16, 16 }, { 8, 4, 8, 4 }, 0.2f, 1.0f, 0.7f } },
    { 3, 2, { 155931, { 16, 16 }, { 8, 4, 8, 4 }, 1.3f, 0.7f, 2.5f } },
};

constexpr uint32_t TIMER_FADE_OUT = 0;

void Glows (const Progress & p, unsigned first, unsigned last) {
    // Glows cover the icon's rectangle, so a control without an icon gets none.
    if (FrameTestStyles(p.frame, GM_CTL_SKILL_PROGRESS_STYLE_NO_ICON))
        return;
    // Both bounds are inclusive: 1 and 2 create two glows.
    for (unsigned i = first; i <= last; ++i) {
        GlowParam param = s_glows[i].param;
        const FrameId glow = FrameCreate(p.frame, 0x100, s_glows[i].child, GmCtlSkillProgressGlowProc, &param, nullptr);
        if (FrameIsValid(glow))
            FrameSetLayer(glow, s_glows[i].layer);
    }
    // New glows get their rectangle only in Layout, so a fresh pass has to be requested.
    FrameInvalidateLayout(p.frame);
}

FrameId Bar (const Progress & p) {
    return FrameGetChild(p.frame, GM_CTL_SKILL_PROGRESS_CHILD_BAR);
}

// Sends a plain number in the message pointer and does nothing without a bar. Messages that expect
// a pointer to data, such as the rate, are sent directly instead.
void BarMsg (const Progress & p, uint32_t id, uintptr_t value) {
    if (const FrameId bar = Bar(p))
        FrameSendMessage(bar, id, reinterpret_cast<void *>(value), nullptr);
}

void Layout (Progress & p, float w, float h) {
    const FrameId icon = FrameGetChild(p.frame, GM_CTL_SKILL_PROGRESS_CHILD_ICON);
    const FrameId bar = Bar(p);
    MathVec2 measured = {};
    if (bar)
        FrameMeasure(&measured, bar, { 0, 0 });
    const SkillProgressLayout l = SkillProgressPlace(w, h, measured.y, p.flag, icon != 0);
    if (icon)
        FrameSetRect(icon, l.iconPos, l.iconSize);
    if (bar)
        FrameSetRect(bar, l.barPos, l.barSize);
    for (const GlowDef & g : s_glows) {
        if (const FrameId glow = FrameGetChild(p.frame, g.child))
            FrameSetRect(glow, l.iconPos, l.iconSize);
    }
    if (icon) {
        // The offset runs from the icon's corner to the bar, plus the bar's height when it lies
        // below. In a 50 by 60 frame with a 12 high bar, the icon starts at y 10 and the bar at
        // 60, giving 62, the bar's lower edge.
        MathVec2 offset = { l.barPos.x - l.iconPos.x, l.barPos.y - l.iconPos.y + (p.flag ? measured.y : 0) };
        FrameSetTooltipPlacement(icon, 3, p.flag ? 3 : 10, offset);
    }
}

} // namespace

// Converts seconds to whole milliseconds, rounding up so that a tiny positive time is not lost:
// 0.0001 gives 1 and 2.25 gives 2250. Zero is accepted.
bool SkillProgressMaximum (float seconds, uint32_t * maximum) {
    const double ms = std::ceil((double)seconds * 1000);
    // NaN, infinite, negative and too large values are refused before the cast, whose result would
    // be undefined for them. The output is left untouched on failure.
    if (!std::isfinite(seconds) || seconds < 0 || ms > 4294967295.0)
        return false;
    *maximum = (uint32_t)ms;
    return true;
}

SkillProgressLayout SkillProgressPlace (float w, float h, float bh, bool flag, bool icon) {
    SkillProgressLayout l = {};
    const float s = icon ? std::min(w, h) : 0;
    // The icon is a square as large as the shorter side allows, set against the bottom left: in a
    // 40 by 60 frame it starts at y 20.
    l.iconPos = { 0, h - s };
    l.iconSize = { s, s };
    // The height test guards the division. From a ratio of 1.2 the bar goes to the right of the
    // icon, centred vertically: 200 by 40 with a 12 high bar puts it at (40, 14), sized 160 by 12.
    if (h > 0 && w / h >= 1.2f) {
        const float b = std::min(bh, h);
        l.barPos = { s, h / 2 - b / 2 };
        l.barSize = { w - s, b };
    } else {
        // In the narrow layout the bar starts at the frame's bottom edge or ends at the icon's
        // top, so it can lie outside the frame's own height.
        l.barPos = { 0, flag ? h : h - s - bh };
        l.barSize = { s, bh };
    }
    return l;
}

int32_t GmCtlSkillProgressGlowProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Glow * g = hdr.param ? static_cast<Glow *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!g);
            // On create the message points to the creation argument, itself a pointer, hence the
            // double step. The parameters are copied into the Glow because the caller's are a
            // local variable in Glows.
            const auto * p = msg ? static_cast<const GlowParam *>(*static_cast<void **>(msg)) : nullptr;
            ASSERT(p && p->art);
            g = new (ALLOC(sizeof(Glow))) Glow{ hdr.frameId, *p };
            *hdr.param = g;
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            FrameFade(hdr.frameId, 0, g->p.opacity, g->p.fadeIn, FRAME_FADE_FROM_SOURCE);
            // The timer lasts as long as the fade-in, so fading out begins when fading in ends.
            if (!std::isinf(g->p.fadeOut))
                FrameSetTimer(hdr.frameId, TIMER_FADE_OUT, g->p.fadeIn);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (g) {
                FREE(g);
                *hdr.param = nullptr;
                g = nullptr;
            }
            break;
        case FRAME_MSG_TIMER:
            if (g && static_cast<const FrameMsgTimer *>(msg)->code == TIMER_FADE_OUT) {
                // Starts from the current opacity, not the target, to avoid a jump. The destroy
                // flag lets the glow remove itself, and the destroy message then frees its state.
                FrameFade(hdr.frameId, FrameGetOpacity(hdr.frameId), 0, g->p.fadeOut, FRAME_FADE_DESTROY);
                return 0;
            }
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto * u = static_cast<const FrameMsgUpdateContent *>(msg);
            // Content is added only when layer 5 needs it; other updates are answered without
            // drawing.
            if (g && (u->invalidLayers & (1u << 5))) {
                wchar_t path[FILE_ID_PATH_CHARS];
                FileMakeIdPath(g->p.art, path);
                FrameAddArtGridContent(hdr.frameId, u->rect, g->p.borders, path, g->p.artSize, 4, 0, 5, nullptr);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmCtlSkillProgressProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Progress * p = hdr.param ? static_cast<Progress *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!p);
            p = new (ALLOC(sizeof(Progress))) Progress{ hdr.frameId, 0, false };
            *hdr.param = p;
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            // The icon child exists only without this style, and the skill message asserts it
            // under the same condition. It sits on layer 1, above the bar on 0 and below the glows
            // on 2 to 4.
            if (!(hdr.style & GM_CTL_SKILL_PROGRESS_STYLE_NO_ICON)) {
                const FrameId icon = FrameCreate(hdr.frameId, 0x100, GM_CTL_SKILL_PROGRESS_CHILD_ICON, GmCtlSkillImageProc, nullptr, nullptr);
                if (FrameIsValid(icon))
                    FrameSetLayer(icon, 1);
            }
            const FrameId bar = FrameCreate(hdr.frameId, 0x100, GM_CTL_SKILL_PROGRESS_CHILD_BAR, UiCtlProgressActionProc, nullptr, nullptr);
            if (FrameIsValid(bar)) {
                FrameSetLayer(bar, 0);
                FrameSetMouseFlags(bar, 0, 0xffffffff);
                FrameSendMessage(bar, UI_CTL_PROGRESS_MSG_SET_ACTION_SKIN, reinterpret_cast<void *>((uintptr_t)3), nullptr);
            }
            break;
        }
        case FRAME_MSG_DESTROY:
            if (p) {
                FREE(p);
                *hdr.param = nullptr;
                p = nullptr;
            }
            break;
        default:
            break;
    }
    // Destroy clears the pointer above, so that message leaves here for default handling; create
    // goes on with its new state.
    if (!p)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case GM_CTL_SKILL_PROGRESS_MSG_COMPLETE:
        case GM_CTL_SKILL_PROGRESS_MSG_COMPLETE_FULL:
            Glows(*p, 0, 0);
            BarMsg(*p, UI_CTL_PROGRESS_MSG_SET_ACTION_SKIN, 2);
            BarMsg(*p, UI_CTL_PROGRESS_MSG_PULSE_ALT, 0);
            // The full variant sets maximum and current to 1, which shows a filled bar whatever
            // time had been running.
            if (hdr.msgId == GM_CTL_SKILL_PROGRESS_MSG_COMPLETE_FULL) {
                BarMsg(*p, CTL_PROGRESS_MSG_SET_MAX, 1);
                BarMsg(*p, CTL_PROGRESS_MSG_SET_CURR, 1);
            }
            return 0;
        case GM_CTL_SKILL_PROGRESS_MSG_INTERRUPT:
            // Stops the bar where it stands before the glows, skin and pulse mark the
            // interruption.
            if (const FrameId bar = Bar(*p))
                CtlProgressSetRate(bar, 0);
            Glows(*p, 1, 2);
            BarMsg(*p, UI_CTL_PROGRESS_MSG_SET_ACTION_SKIN, 0);
            BarMsg(*p, UI_CTL_PROGRESS_MSG_PULSE, 0);
            return 0;
        case GM_CTL_SKILL_PROGRESS_MSG_GET_SKILL:
            if (result)
                *static_cast<unsigned *>(result) = p->skillId;
            return 0;
        case GM_CTL_SKILL_PROGRESS_MSG_SET_SKILL: {
            const unsigned skill = (unsigned)reinterpret_cast<uintptr_t>(msg);
            // Repeating the current skill returns early, leaving icon, tooltip and text alone.
            if (skill == p->skillId)
                return 0;
            if (!FrameTestStyles(hdr.frameId, GM_CTL_SKILL_PROGRESS_STYLE_NO_ICON)) {
                const FrameId icon = FrameGetChild(hdr.frameId, GM_CTL_SKILL_PROGRESS_CHILD_ICON);
                ASSERT(icon);
                FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, msg, nullptr);
                const TipSkillMsgCreate tip = { skill, 0, 1, 0, 0 };
                FrameSetTooltip(icon, 0, GmTipSkillProc, &tip, sizeof(tip));
            }
            if (const FrameId bar = Bar(*p))
                FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT, const_cast<wchar_t *>(TextEncode(ConstSkillGetData(skill).NameText())), nullptr);
            p->skillId = skill;
            return 0;
        }
        case GM_CTL_SKILL_PROGRESS_MSG_START: {
            uint32_t maximum = 0;
            // A missing time becomes -1, which SkillProgressMaximum refuses, so the message is
            // logged and the bar keeps its previous state.
            const float seconds = msg ? *static_cast<const float *>(msg) : -1;
            if (!SkillProgressMaximum(seconds, &maximum)) {
                LogMsg(1, L"Skill progress: a time of %g s fills nothing", (double)seconds);
                return 0;
            }
            BarMsg(*p, CTL_PROGRESS_MSG_SET_MAX, maximum);
            BarMsg(*p, CTL_PROGRESS_MSG_SET_CURR, 0);
            // The maximum is in milliseconds, so 1000 units a second fills the bar in the
            // requested time: 2.5 s gives 2500.
            float rate = 1000;
            if (const FrameId bar = Bar(*p))
                FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_RATE, &rate, nullptr);
            // Restores the running skin, since completion leaves 2 and interruption leaves 0.
            BarMsg(*p, UI_CTL_PROGRESS_MSG_SET_ACTION_SKIN, 3);
            return 0;
        }
        case FRAME_MSG_RECT_CHANGED: {
            MathVec2 pos, size, root;
            FrameGetRects(hdr.frameId, &pos, &size, nullptr, nullptr);
            MathVec2 centre;
            FrameMapPoint(&centre, hdr.frameId, { size.x / 2, size.y / 2 }, 0);
            FrameGetRects(0, nullptr, &root, nullptr, nullptr);
            // The centre is mapped to root coordinates first. With a root 600 high, 299 counts as
            // the upper half and 300 does not. Layout is invalidated only when the answer changes.
            const bool flag = centre.y < root.y / 2;
            if (flag != p->flag) {
                p->flag = flag;
                FrameInvalidateLayout(hdr.frameId);
            }
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            Layout(*p, l->width, l->height);
            return 0;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            // A press on any child is passed up as 7 with its value and parameter, so the parent
            // need not know the children. The bar's completion goes up as 6.
            if (n->notifyId == FRAME_NOTIFY_MOUSE_DOWN) {
                FrameNotifyParent(hdr.frameId, 7, n->value, n->param);
                return 0;
            }
            if (n->childId == GM_CTL_SKILL_PROGRESS_CHILD_BAR && n->notifyId == CTL_PROGRESS_NOTIFY_DONE) {
                FrameNotifyParent(hdr.frameId, 6, 0, nullptr);
                return 0;
            }
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
