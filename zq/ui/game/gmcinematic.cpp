// The cinematic effects layer: letterbox bars, the skip button and its
// vote count, subtitles, the title label and the coloured fade overlay, all
// driven by the cinematic client's broadcasts.
#include "zq/ui/game/gmview.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmat.h"
#include "engine/text/text.h"
#include "zq/cinematic/cli/cinecli.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"

// The cinematic client posts the layer's messages under its own names.
static_assert(UI_MSG_CINEMATIC_SKIP_COUNT == UI_MSG_CINE_SKIP_COUNT);
static_assert(UI_MSG_CINEMATIC_START == UI_MSG_CINE_STARTED);
static_assert(UI_MSG_CINEMATIC_SUBTITLE == UI_MSG_CINE_TEXT);
static_assert(UI_MSG_CINEMATIC_TITLE == UI_MSG_CINE_DIALOG);
static_assert(UI_MSG_CINEMATIC_END == UI_MSG_CINE_ENDED);
static_assert(UI_MSG_CINEMATIC_SKIP_DISABLE == UI_MSG_CINE_SHOW_SKIP);
// Both fade names speak of the overlay: fading out takes it from opaque to clear and reveals the
// view, fading in covers the view.
static_assert(UI_MSG_CINEMATIC_FADE_OUT == UI_MSG_CINE_OVERLAY_FADE_IN);
static_assert(UI_MSG_CINEMATIC_FADE_IN == UI_MSG_CINE_FADE);
static_assert(UI_MSG_MISSION_FLAGS_CHANGED == UI_MSG_MISSION_PLAYER_FLAGS);

namespace {

// Child ids double as the layer's state. No frame ids are stored; each function looks a child up
// by its id and takes a missing one to mean that the part is not up.
constexpr int32_t CHILD_BUTTON_SKIP = 0;
constexpr int32_t CHILD_IMAGE_BAR_BOTTOM = 1;
constexpr int32_t CHILD_IMAGE_BAR_TOP = 2;
constexpr int32_t CHILD_FADE = 3;
constexpr int32_t CHILD_TITLE = 4;
constexpr int32_t CHILD_TEXT_SKIP_COUNT = 5;
constexpr int32_t CHILD_SUBTITLE = 6;
constexpr uint32_t KEY_BARS = 66;
constexpr uint32_t TIMER_SUBTITLE = 0;

// Allocated zeroed when the frame is created, kept in the frame's parameter slot and freed when
// the frame is destroyed.
struct Layer {
    FrameId frame;
    // The value of the latest start. Zero means that the start put up its own black overlay and
    // title, and tells OnEnd to take the title down.
    uint32_t startValue;
};

// Fills a picture with one colour through a solid texture and material. If either can't be made,
// the picture keeps what it had.
void SetSolid (FrameId picture, uint32_t color, uint32_t texOp, const MathVec2 & texDims) {
    HGrTexture texture = GrTextureCreateSolidEx(&color, 18);
    if (!texture)
        return;
    const uint32_t texFlags = 18;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 992, 0);
    // Closed before the material is checked, so the texture handle is released on the failing path
    // too.
    HandleClose(texture);
    if (!material)
        return;
    // The whole texture, stretched over the frame.
    CtlImgSetImage(picture, material, texDims, texDims, MathVec2{ 0, 0 });
    HandleClose(material);
}

// Safe to repeat in either direction: the bottom bar stands for the pair, so asking for bars that
// are up, or removing absent ones, does nothing.
void Bars (FrameId frame, bool on) {
    if (on) {
        if (FrameGetChild(frame, CHILD_IMAGE_BAR_BOTTOM))
            return;
        ASSERT(!FrameGetChild(frame, CHILD_IMAGE_BAR_TOP));
        for (int32_t child : { CHILD_IMAGE_BAR_BOTTOM, CHILD_IMAGE_BAR_TOP }) {
            const FrameId bar = FrameCreate(frame, 0x100, child, CtlImgProc, nullptr, nullptr);
            if (!bar)
                continue;
            // The children's layers run from the overlay at -1 through the title at 0 and the bars
            // at 1 to the skip button, vote count and subtitle at 2, which are placed over the
            // bars.
            FrameSetLayer(bar, 1);
            SetSolid(bar, 0xff000000, 0, MathVec2{ 1, 1 });
        }
        return;
    }
    if (const FrameId bottom = FrameGetChild(frame, CHILD_IMAGE_BAR_BOTTOM)) {
        FrameDestroy(bottom);
        const FrameId top = FrameGetChild(frame, CHILD_IMAGE_BAR_TOP);
        ASSERT(top);
        FrameDestroy(top);
    }
}

// Reuses an overlay that is already there and changes its colour at once. A timed fade starts from
// the current opacity, so one begun at 0.4 runs from 0.4 to 1 without a jump; zero or negative
// seconds cover the view immediately.
void FadeIn (FrameId frame, uint32_t color, uint32_t texOp, float seconds) {
    FrameId fade = FrameGetChild(frame, CHILD_FADE);
    if (!fade) {
        fade = FrameCreate(frame, FRAME_STYLE_FILL_PARENT, CHILD_FADE, CtlImgProc, nullptr, nullptr);
        if (!fade)
            return;
        // A new overlay starts clear, so that a timed fade has somewhere to begin.
        FrameSetOpacity(fade, 0);
        FrameSetLayer(fade, -1);
    }
    SetSolid(fade, color, texOp, MathVec2{ 4, 4 });
    if (seconds > 0)
        FrameFade(fade, FrameGetOpacity(fade), 1, seconds, 0);
    else
        FrameFade(fade, 1, 1, 0, 4);
}

// The timer is stopped along with the text; left running, it would take down the next subtitle too
// early.
void RemoveSubtitle (FrameId frame) {
    if (const FrameId subtitle = FrameGetChild(frame, CHILD_SUBTITLE))
        FrameDestroy(subtitle);
    FrameKillTimer(frame, TIMER_SUBTITLE);
}

// The old title goes first, as both would use the same child id.
void ShowTitle (FrameId frame, const wchar_t title[], const wchar_t subtitle[], float seconds) {
    if (const FrameId old = FrameGetChild(frame, CHILD_TITLE))
        FrameDestroy(old);
    if (const FrameId created = GmLabelCreate(frame, CHILD_TITLE, { title, subtitle, false, seconds, 0 }))
        FrameSetLayer(created, 0);
}

// Clears before adding, so repeated calls never bind the key twice. This drops every hotkey on the
// frame, so any new one has to be added here as well. It runs again whenever the mission flags
// change.
void BindBarKey (FrameId frame) {
    FrameClearHotkeys(frame);
    if (MissionCliIsFlag04Set())
        FrameAddHotkey(frame, KEY_BARS, 41);
}

void RemoveSkipChildren (FrameId frame) {
    if (const FrameId skip = FrameGetChild(frame, CHILD_BUTTON_SKIP))
        FrameDestroy(skip);
    if (const FrameId count = FrameGetChild(frame, CHILD_TEXT_SKIP_COUNT))
        FrameDestroy(count);
}

void OnStart (Layer & layer, uint32_t value) {
    const FrameId frame = layer.frame;
    // The cinematic client may start a script whose predecessor never
    // began: the new start replaces the skip children.
    if (FrameGetChild(frame, CHILD_BUTTON_SKIP) || FrameGetChild(frame, CHILD_TEXT_SKIP_COUNT)) {
        LogMsg(1, L"Cinematic effects: a start before the last one ended replaces it");
        RemoveSkipChildren(frame);
    }
    if (const FrameId skip = FrameCreate(frame, 0x222100, CHILD_BUTTON_SKIP, UiCtlBtnProc, nullptr, nullptr)) {
        FrameSetLayer(skip, 2);
        FrameSetTitle(skip, TextEncode(755));
    }
    // Created hidden; OnSkipCount shows it once the first number of a count is not zero.
    if (const FrameId count = FrameCreate(frame, 0x101, CHILD_TEXT_SKIP_COUNT, CtlTextProc, nullptr, nullptr)) {
        FrameSetLayer(count, 2);
        FrameShow(count, 0);
    }
    Bars(frame, true);
    if (value == 0) {
        FadeIn(frame, 0xff000000, 7, 0);
        ShowTitle(frame, TextEncode(47340), TextEncode(47341), 5000);
    }
    // Stored for OnEnd, which has no value of its own to go by.
    layer.startValue = value;
}

// The two skip children are the proof that a start was heard. Bars, subtitle and overlay go
// whatever the start value was, but a title is removed only after a start with zero.
void OnEnd (Layer & layer) {
    const FrameId frame = layer.frame;
    // A view made while a cinematic ran hears only its end.
    if (!FrameGetChild(frame, CHILD_BUTTON_SKIP) || !FrameGetChild(frame, CHILD_TEXT_SKIP_COUNT)) {
        LogMsg(1, L"Cinematic effects: an end without a start changes nothing");
        return;
    }
    RemoveSkipChildren(frame);
    Bars(frame, false);
    RemoveSubtitle(frame);
    if (const FrameId fade = FrameGetChild(frame, CHILD_FADE))
        FrameFade(fade, 1, 0, 0.5f, 1);
    if (layer.startValue == 0) {
        if (const FrameId title = FrameGetChild(frame, CHILD_TITLE))
            FrameDestroy(title);
    }
}

void OnSkipCount (FrameId frame, const uint32_t * counts) {
    const FrameId text = FrameGetChild(frame, CHILD_TEXT_SKIP_COUNT);
    if (!text) {
        LogMsg(1, L"Cinematic effects: a skip count without a running cinematic is ignored");
        return;
    }
    FrameShow(text, counts[0] != 0);
    // The text is updated even while hidden, so it is right when the count is shown.
    CtlTextSetCodedText(text, TextEncodeFormat(756, 1, counts[0], 2, counts[1], 0));
}

// A new subtitle replaces the one on screen, and a null text only clears it. Removing the old one
// first also stops its timer before the new one is set.
void OnSubtitle (FrameId frame, const UiMsgCineText & text) {
    RemoveSubtitle(frame);
    if (!text.text)
        return;
    const FrameId subtitle = FrameCreate(frame, 0x100, CHILD_SUBTITLE, CtlTextMlProc, nullptr, nullptr);
    if (!subtitle)
        return;
    FrameSetLayer(subtitle, 2);
    CtlTextMlSetCodedText(subtitle, text.text);
    // The cast comes before the division so that fractions survive: 2500 ms gives 2.5 seconds.
    FrameSetTimer(frame, TIMER_SUBTITLE, (float)text.ms / 1000.0f);
}

// The vertical axis runs upward, so the bottom bar is at 0. The skip button sits at the right end
// of the bottom bar, the subtitle is centred in it within 80% of the width, and the count is
// centred in the top bar. The overlay fills its parent by style and needs no place here.
void Layout (FrameId frame, float width, float height) {
    const float b = GmCinematicGetBarHeight(width, height);
    if (const FrameId bottom = FrameGetChild(frame, CHILD_IMAGE_BAR_BOTTOM))
        FrameSetRect(bottom, MathVec2{ 0, 0 }, MathVec2{ width, b });
    if (const FrameId top = FrameGetChild(frame, CHILD_IMAGE_BAR_TOP))
        FrameSetRect(top, MathVec2{ 0, height - b }, MathVec2{ width, b });
    MathVec2 size;
    if (const FrameId skip = FrameGetChild(frame, CHILD_BUTTON_SKIP)) {
        FrameMeasure(&size, skip, MathVec2{ width, b });
        FrameSetRect(skip, MathVec2{ width - size.x, 0 }, size);
    }
    if (const FrameId count = FrameGetChild(frame, CHILD_TEXT_SKIP_COUNT)) {
        FrameMeasure(&size, count, MathVec2{ width, b });
        FrameSetRect(count, MathVec2{ (width - size.x) / 2, height - b / 2 - size.y / 2 }, size);
    }
    if (const FrameId subtitle = FrameGetChild(frame, CHILD_SUBTITLE)) {
        FrameMeasure(&size, subtitle, MathVec2{ 0.8f * width, b });
        FrameSetRect(subtitle, MathVec2{ (width - size.x) / 2, b / 2 - size.y / 2 }, size);
    }
}

// The broadcasts the layer subscribes to on creation. A new entry also needs its case in
// GmCinematicEffectsProc, and a new case is not reached by broadcast without an entry here.
const uint32_t s_messages[] = {
    UI_MSG_CINEMATIC_SKIP_COUNT,
    UI_MSG_CINEMATIC_START,
    UI_MSG_CINEMATIC_SUBTITLE,
    UI_MSG_CINEMATIC_TITLE,
    UI_MSG_CINEMATIC_BARS,
    UI_MSG_CINEMATIC_END,
    UI_MSG_CINEMATIC_SKIP_DISABLE,
    UI_MSG_CINEMATIC_FADE_OUT,
    UI_MSG_CINEMATIC_FADE_IN,
    UI_MSG_MISSION_FLAGS_CHANGED,
};

} // namespace

float GmCinematicGetBarHeight (float width, float height) {
    float total = height - width / 1.85f;
    if (total > height / 2)
        total = height / 2;
    if (total < height / 8)
        total = height / 8;
    return total / 2;
}

// Measures the root frame rather than the cinematic layer, so it can be called when no layer
// exists.
void GmCinematicGetBarMargins (MathRect * margins) {
    MathVec2 root;
    FrameGetRootSize(&root);
    const float bar = GmCinematicGetBarHeight(root.x, root.y);
    *margins = { 0, bar, 0, bar };
}

int32_t GmCinematicEffectsProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    Layer * layer = static_cast<Layer *>(*hdr.param);
    const FrameId frame = hdr.frameId;
    // Without its state the layer can't act, so apart from creation such messages go to the
    // default procedure.
    if (!layer && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!*hdr.param);
            layer = static_cast<Layer *>(ALLOCZERO(sizeof(Layer)));
            layer->frame = frame;
            *hdr.param = layer;
            FrameSetMouseFlags(frame, 0, 0xffffffff);
            BindBarKey(frame);
            if (FrameTestStyles(frame, GM_CINEMATIC_STYLE_BLACK))
                FadeIn(frame, 0xff000000, 7, 0);
            for (uint32_t id : s_messages)
                FrameSubscribe(frame, id);
            break;
        }
        case FRAME_MSG_DESTROY:
            // The slot is cleared after the free, so a later message finds no layer and takes the
            // default path above.
            FREE(layer);
            *hdr.param = nullptr;
            break;
        case UI_MSG_CINEMATIC_START:
            // The start value travels in the message pointer itself. Null is therefore the valid
            // value 0, which is why this case has no null check, unlike those that read through
            // the pointer.
            OnStart(*layer, (uint32_t) reinterpret_cast<uintptr_t>(msg));
            return 0;
        case UI_MSG_CINEMATIC_END:
            OnEnd(*layer);
            return 0;
        case UI_MSG_CINEMATIC_SKIP_COUNT:
            if (msg)
                OnSkipCount(frame, static_cast<const uint32_t *>(msg));
            return 0;
        case UI_MSG_CINEMATIC_SUBTITLE:
            if (msg)
                OnSubtitle(frame, *static_cast<const UiMsgCineText *>(msg));
            return 0;
        case UI_MSG_CINEMATIC_TITLE:
            if (const UiMsgCineDialog * title = static_cast<const UiMsgCineDialog *>(msg))
                ShowTitle(frame, title->speaker, title->line, (float)title->ms / 1000.0f);
            return 0;
        case UI_MSG_CINEMATIC_BARS:
            if (msg)
                Bars(frame, *static_cast<const uint32_t *>(msg) != 0);
            return 0;
        case UI_MSG_CINEMATIC_SKIP_DISABLE:
            // The button is greyed, not removed, because OnEnd looks for it; the next start makes
            // a fresh one.
            if (const FrameId skip = FrameGetChild(frame, CHILD_BUTTON_SKIP))
                FrameEnable(skip, 0);
            return 0;
        case UI_MSG_CINEMATIC_FADE_OUT:
            if (const FrameId fade = FrameGetChild(frame, CHILD_FADE); fade && msg)
                FrameFade(fade, 1, 0, *static_cast<const float *>(msg), 1);
            return 0;
        case UI_MSG_CINEMATIC_FADE_IN:
            if (const UiMsgCineFade * fade = static_cast<const UiMsgCineFade *>(msg))
                FadeIn(frame, fade->color, fade->mode, fade->seconds);
            return 0;
        case UI_MSG_MISSION_FLAGS_CHANGED:
            BindBarKey(frame);
            return 0;
        case FRAME_MSG_KEY_DOWN: {
            const FrameMsgKey * key = static_cast<const FrameMsgKey *>(msg);
            // The mission flag is tested again here, so a key press that arrives after the flag
            // has gone does nothing to the bars.
            if (key && key->code == KEY_BARS && MissionCliIsFlag04Set()) {
                Bars(frame, !FrameGetChild(frame, CHILD_IMAGE_BAR_BOTTOM));
                return 0;
            }
            break;
        }
        case FRAME_MSG_TIMER:
            // Other timer codes go on to the default procedure.
            if (msg && static_cast<const FrameMsgTimer *>(msg)->code == TIMER_SUBTITLE) {
                RemoveSubtitle(frame);
                return 0;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify * note = static_cast<const FrameNotify *>(msg);
            if (note && note->childId == CHILD_BUTTON_SKIP && note->notifyId == 6) {
                // Disabled before the request goes out, so one cinematic's button can't ask twice.
                FrameEnable(note->frameId, 0);
                CineCliRequestSkip();
                return 0;
            }
            break;
        }
        case FRAME_MSG_LAYOUT:
            if (const FrameMsgLayout * l = static_cast<const FrameMsgLayout *>(msg))
                Layout(frame, l->width, l->height);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
