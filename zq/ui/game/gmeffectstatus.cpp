// The effects window's status icons: the mission's progress, the agent's
// counter and its morale, each with a tooltip that follows its broadcasts.
#include "zq/ui/game/gmeffectlocal.h"
#include "zq/ui/game/gmlocal.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuff.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charmission.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmchat.h"
#include "zq/ui/ui.h"

#include <cmath>
#include <cstdio>

namespace {

// Drives three kinds of status icon frame through one shared Proc, which thin exported wrappers
// call with a fixed Kind. Class init builds the image list that icons of a kind share, and
// creation puts an Icon in the frame's instance slot. From then on broadcasts make the icon read
// its value again from the client state and redraw. Counter and morale icons tell the parent
// window when they have nothing to show or have become active, while an activate message plays the
// pop animation. The tooltip text comes from a separate Source, which reads the same client state
// itself and not the Icon.
enum Kind : uint32_t {
    MISSION,
    COUNTER,
    MORALE
};

constexpr int32_t CHILD_FLOATER = 0;
constexpr int32_t CHILD_IMAGE = 1;
// Counter and morale icons use this same id for their value text, so code that touches the child
// must know the icon's kind first.
constexpr int32_t CHILD_TEXT = 2; // the mission icon's bar
constexpr int32_t CHILD_COUNT = 3; // the mission icon's count
constexpr uint32_t TEXT_NUMBER = 4;
constexpr uint32_t TEXT_LITERAL = 8;
constexpr uint32_t MISSION_ART = 293028;
constexpr uint32_t COUNTER_FILE = 193167;
constexpr uint32_t MORALE_UP_FILE = 32745, MORALE_DOWN_FILE = 32746;
constexpr uint32_t ACTION_MISSION = 4, ACTION_COUNTER = 6, ACTION_MORALE = 7;
constexpr uint32_t COLOR_GOOD = 0xffccaa00, COLOR_BAD = 0xffcc0000;

// One list per kind, shared by its icons. ClassInit fills the slot and ClassTerm empties it; no
// icon owns a list.
HFrameImageList s_missionImages, s_counterImages, s_moraleImages;

// State of one icon frame, allocated in Create, kept through hdr.param and deleted on
// FRAME_MSG_DESTROY.
struct Icon {
    FrameId frame;
    Kind kind;
    unsigned agentId;
    // For the mission this is the count from the previous update, which UpdateMission compares
    // with the new one to notice progress.
    uint32_t value; // counter, morale, or the mission's done count
};

Icon * IconOf (const FrameMsgHdr & hdr) {
    return GmInstanceOf<Icon>(hdr);
}

// Builds an icon's tooltip text and tells which broadcasts make it out of date. It holds just the
// kind and the agent, so the text reflects the client state at the time of the call.
class Source final : public UiTipSource {
public:
    Source(Kind kind, unsigned agentId)
        : m_kind(kind), m_agentId(agentId) {}
    void Destroy (uint32_t) override { delete this; }
    const wchar_t * GetText () override {
        // The controlled agent gets texts without a name; other agents get variants that take the
        // name as a parameter.
        const bool self = m_agentId == CharCliAgentGetControlled();
        const wchar_t * name = CharCliAgentGetName(m_agentId);
        // The name is inserted as coded text, so a missing name or one that fails the coded check
        // is replaced by text 704.
        const wchar_t * coded = name && TextValidateCoded(name) ? name : TextEncode(704);
        switch (m_kind) {
            case COUNTER: {
                const uint32_t value = CharCliGetAgentCounter(m_agentId);
                return self ? TextEncodeFormat(50499, 1, value, 0) : TextEncodeFormat(50498, 1, value, TEXT_PARAM_CODED_FIRST, coded, 0);
            }
            case MORALE: {
                const uint32_t m = CharCliGetMorale(m_agentId);
                // Neutral falls on the low side here. The icon itself asks to be removed at
                // neutral, so this mainly serves values below it.
                if (m <= CHAR_MORALE_NEUTRAL)
                    return self ? TextEncode(50503) : TextEncodeFormat(50502, TEXT_PARAM_CODED_FIRST, coded, 0);
                return self ? TextEncode(50501) : TextEncodeFormat(50500, TEXT_PARAM_CODED_FIRST, coded, 0);
            }
            default: {
                // A counted mission is described by its counts alone; the completion state is
                // looked at just for missions without that flag.
                if (MissionCliGetMissionFlags() & MISSION_FLAG_COUNTED)
                    return TextEncodeFormat(CharCliGetMissionCountLeft() ? 64880 : 64879, 1, CharCliGetMissionCountDone(), 0);
                const GmEffectMissionState state = GmEffectGetMissionState();
                if (state.complete)
                    return TextEncode(64875);
                if (state.canComplete)
                    return TextEncode(state.usesMedals ? 64876 : 64877);
                return TextEncode(64878);
            }
        }
    }
    // Agent broadcasts carry the agent id in their first word, so a change to another agent leaves
    // this tooltip as it is. A null payload never makes a counter or morale tooltip stale.
    bool IsStale (const FrameMsgHdr & hdr, const void * payload) override {
        const auto * w = static_cast<const uint32_t *>(payload);
        switch (m_kind) {
            case COUNTER:
                return hdr.msgId == UI_MSG_AGENT_COUNTER && w && w[0] == m_agentId;
            case MORALE:
                return hdr.msgId == UI_MSG_AGENT_MORALE && w && w[0] == m_agentId;
            default:
                return hdr.msgId == UI_MSG_MISSION_COUNT || hdr.msgId == UI_MSG_MISSION_STATE_BITS;
        }
    }
    // Must list the same messages that IsStale tests for the kind. The mission has two of them,
    // hence the second add below.
    void GetMessages (TArray<uint32_t> * messages) override {
        messages->ArrayAdd(m_kind == COUNTER ? UI_MSG_AGENT_COUNTER : m_kind == MORALE ? UI_MSG_AGENT_MORALE
                                                                                       : UI_MSG_MISSION_COUNT);
        if (m_kind == MISSION)
            messages->ArrayAdd(UI_MSG_MISSION_STATE_BITS);
    }

private:
    // Private, so an instance can be made just with new and ended through Destroy, which deletes
    // it.
    ~Source() = default;
    Kind m_kind;
    unsigned m_agentId;
};

// The factory gets a single argument, taken up by the agent id, so the kind is fixed as a template
// parameter and each kind has its own function.
template <Kind K>
UiTipSource * Factory (void * argument) {
    return new Source(K, (unsigned)(uintptr_t)argument);
}

// Sets or clears the tooltip by the preference flag. It runs at creation and again when that
// preference changes.
void Tooltip (const Icon & i) {
    if (PrefGetFlag(GM_EFFECT_PREF_NO_TIPS)) {
        FrameClearTooltip(i.frame);
        return;
    }
    const FUiTipFactory factory = i.kind == COUNTER ? Factory<COUNTER> : i.kind == MORALE ? Factory<MORALE>
                                                                                          : Factory<MISSION>;
    // The agent id itself is carried in the pointer's bits; nothing may dereference it.
    const UiTipFactoryParam param = { factory, reinterpret_cast<void *>((uintptr_t)i.agentId) };
    FrameSetTooltip(i.frame, 0x1000, UiTipFactoryProc, &param, sizeof(param));
}

void SetText (FrameId frame, int32_t child, const wchar_t coded[]) {
    if (const FrameId text = FrameGetChild(frame, child))
        CtlTextSetCodedText(text, coded);
}

// The index counts within the kind's own list: the mission uses 1 for good and 0 otherwise, morale
// 0 for raised and 1 for lowered, and the counter has image 0 alone.
void ShowImage (const Icon & i, int32_t index) {
    if (const FrameId image = FrameGetChild(i.frame, CHILD_IMAGE))
        CtlImageListSetImage(image, i.kind == MISSION ? s_missionImages : i.kind == COUNTER ? s_counterImages
                                                                                            : s_moraleImages,
            index);
}

// Zero means there is nothing to show. The parent is then asked to remove the icon, and the early
// return keeps the icon from being touched after that request.
void UpdateCounter (Icon & i) {
    i.value = CharCliGetAgentCounter(i.agentId);
    if (!i.value) {
        FrameNotifyParent(i.frame, GM_EFFECT_NOTIFY_REMOVE, 0, nullptr);
        return;
    }
    SetText(i.frame, CHILD_TEXT, TextEncodeFormat(TEXT_NUMBER, 1, i.value, 0));
    FrameNotifyParent(i.frame, GM_EFFECT_NOTIFY_ACTIVATE, 0, nullptr);
}

// Follows the pattern of UpdateCounter, with neutral morale in the role of zero, and picks the
// image as well because it depends on the direction.
void UpdateMorale (Icon & i) {
    i.value = CharCliGetMorale(i.agentId);
    if (i.value == CHAR_MORALE_NEUTRAL) {
        FrameNotifyParent(i.frame, GM_EFFECT_NOTIFY_REMOVE, 0, nullptr);
        return;
    }
    ShowImage(i, i.value > CHAR_MORALE_NEUTRAL ? 0 : 1);
    wchar_t text[8];
    GmEffectMoraleText(i.value, text);
    SetText(i.frame, CHILD_TEXT, TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, text, 0));
    FrameNotifyParent(i.frame, GM_EFFECT_NOTIFY_ACTIVATE, 0, nullptr);
}

// Redraws image, count and bar from the two counters. With 3 done and 2 left the total is 5, the
// count shows 3 and the bar stands at 3 of 5.
void UpdateMission (Icon & i) {
    const uint32_t done = CharCliGetMissionCountDone(), left = CharCliGetMissionCountLeft();
    const bool good = GmEffectMissionIsGood(left);
    ShowImage(i, good ? 1 : 0);
    if (const FrameId count = FrameGetChild(i.frame, CHILD_COUNT)) {
        // The number disappears once nothing is left, while the bar stays as long as there is a
        // total.
        FrameShow(count, left != 0);
        CtlTextSetCodedText(count, TextEncodeFormat(TEXT_NUMBER, 1, done, 0));
    }
    if (const FrameId bar = FrameGetChild(i.frame, CHILD_TEXT)) {
        const uint32_t total = done + left;
        FrameShow(bar, total != 0);
        if (total) {
            const uint32_t old = i.value;
            FrameSendMessage(bar, 74, reinterpret_cast<void *>((uintptr_t)total), nullptr);
            FrameSendMessage(bar, 72, reinterpret_cast<void *>((uintptr_t)done), nullptr);
            // Flashes on a rise only. A new icon starts with value 0, so a mission that already
            // has progress flashes at creation too.
            if (old < done)
                FrameSendMessage(bar, UI_CTL_PROGRESS_MSG_FLASH, nullptr, nullptr);
            FrameSendMessage(bar, UI_CTL_PROGRESS_MSG_SET_COLOR, reinterpret_cast<void *>((uintptr_t)(good ? COLOR_GOOD : COLOR_BAD)), nullptr);
        }
    }
    // Stored after the comparison above; storing it earlier would hide the rise and the flash
    // would never come.
    i.value = done;
}

// Plays the pop with a copy of the current image. While a floater child exists a further request
// is dropped, so pops do not stack.
void Pop (Icon & i) {
    if (FrameGetChild(i.frame, CHILD_FLOATER))
        return;
    HFrameImageList list = i.kind == MISSION ? s_missionImages : i.kind == COUNTER ? s_counterImages
                                                                                   : s_moraleImages;
    // The mission's index is read back from its image child, as its Icon does not store it. Morale
    // derives it from the value, and the counter always uses 0.
    const int32_t index = i.kind == MISSION ? (int32_t)CtlImageListGetIndex(FrameGetChild(i.frame, CHILD_IMAGE)) : i.kind == MORALE && i.value < CHAR_MORALE_NEUTRAL ? 1
                                                                                                                                                                     : 0;
    if (!list || index < 0)
        return;
    MathVec2 texDims = {}, texPos = {};
    HGrMaterial material = FrameImageListGetImage(list, (unsigned)index, &texDims, &texPos);
    if (!material)
        return;
    HGrModel model = SkillImageCreateQuadModel({ 0, 0, 1, 1 }, material, texPos, texDims);
    HandleCloseSafe(material);
    // The bar and count are hidden during the pop; Restore brings them back.
    if (i.kind == MISSION)
        for (int32_t c : { CHILD_TEXT, CHILD_COUNT })
            if (const FrameId k = FrameGetChild(i.frame, c))
                FrameShow(k, 0);
    // The floater's layer is one above the highest layer Create gives to a child: the mission's
    // bar is on 2, the text of the other kinds on 1.
    GmEffectIconPop(i.frame, CHILD_IMAGE, CHILD_FLOATER, i.kind == MISSION ? 3 : 2, model);
    HandleCloseSafe(model);
}

// Ends a pop when the floater notifies. Visibility is worked out anew by UpdateMission's rules,
// since the counts may have changed meanwhile: with none left the number stays hidden.
void Restore (Icon & i) {
    if (const FrameId image = FrameGetChild(i.frame, CHILD_IMAGE))
        FrameShow(image, 1);
    if (i.kind == MISSION) {
        if (const FrameId count = FrameGetChild(i.frame, CHILD_COUNT))
            FrameShow(count, CharCliGetMissionCountLeft() != 0);
        if (const FrameId bar = FrameGetChild(i.frame, CHILD_TEXT))
            FrameShow(bar, CharCliGetMissionCountDone() + CharCliGetMissionCountLeft() != 0);
    }
    // Removing the floater is also what lets the next Pop start.
    if (const FrameId floater = FrameGetChild(i.frame, CHILD_FLOATER))
        FrameDestroy(floater);
}

void Create (const FrameMsgHdr & hdr, Kind kind, void * msg) {
    ASSERT(!*hdr.param);
    // The message points to a slot whose value is the agent id; without a message the id is 0.
    const unsigned agentId = (unsigned)(uintptr_t)(msg ? *static_cast<void **>(msg) : nullptr);
    Icon * i = new Icon{ hdr.frameId, kind, agentId, 0 };
    *hdr.param = i;
    const FrameId image = FrameCreate(hdr.frameId, kind == MISSION ? 0x100 : 0x80, CHILD_IMAGE, CtlImageListProc, nullptr, nullptr);
    FrameSetLayer(image, 0);
    FrameSetMouseFlags(image, 0, 0xffffffff);
    if (kind == MISSION) {
        const FrameId bar = FrameCreate(hdr.frameId, 0x100, CHILD_TEXT, UiCtlProgressRectProc, nullptr, nullptr);
        FrameSetLayer(bar, 2);
        const FrameId count = FrameCreate(hdr.frameId, 0x100, CHILD_COUNT, CtlTextProc, nullptr, nullptr);
        FrameSetTextStyle(count, 0);
        FrameSendMessage(count, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)8), nullptr);
        CtlTextSetColor(count, 0xffffffff);
        FrameSetLayer(count, 1);
        UpdateMission(*i);
        FrameSubscribe(hdr.frameId, UI_MSG_MISSION_COUNT);
        FrameSubscribe(hdr.frameId, UI_MSG_MISSION_STATE_BITS);
    } else {
        const FrameId text = FrameCreate(hdr.frameId, 0x94080, CHILD_TEXT, CtlTextProc, nullptr, nullptr);
        FrameSetTextStyle(text, FrameTestStyles(hdr.frameId, 0x1000) ? 0 : 8);
        FrameSetLayer(text, 1);
        FrameSetMouseFlags(text, 0, 0xffffffff);
        if (kind == COUNTER) {
            // The counter's image never changes, so it is set once here and UpdateCounter leaves
            // it alone.
            ShowImage(*i, 0);
            UpdateCounter(*i);
            FrameSubscribe(hdr.frameId, UI_MSG_AGENT_COUNTER);
        } else {
            UpdateMorale(*i);
            FrameSubscribe(hdr.frameId, UI_MSG_AGENT_MORALE);
        }
    }
    // The updates above may have asked the parent to remove this icon, and destroying the frame
    // deletes the Icon, so i may be used here only while the frame is still valid.
    if (FrameIsValid(hdr.frameId)) {
        Tooltip(*i);
        FrameSubscribe(hdr.frameId, UI_MSG_PREF_FLAG_CHANGED);
    }
}

void ClassInit (Kind kind) {
    HFrameImageList & list = kind == MISSION ? s_missionImages : kind == COUNTER ? s_counterImages
                                                                                 : s_moraleImages;
    ASSERT(!list);
    if (kind == MISSION) {
        list = FrameImageListCreate(0x11, 7, 0, { 56, 56 }, { 128, 64 }, UiArtPath(MISSION_ART).chars, 2);
    } else if (kind == COUNTER) {
        list = UiIconCreateImageList(1, UI_ICON_FRAMED);
        UiIconSetImageFile(list, 0, COUNTER_FILE);
    } else {
        // Image 0 is raised morale and 1 lowered; UpdateMorale and Pop rely on this order.
        list = UiIconCreateImageList(2, UI_ICON_FRAMED);
        UiIconSetImageFile(list, 0, MORALE_UP_FILE);
        UiIconSetImageFile(list, 1, MORALE_DOWN_FILE);
    }
}

// Clearing the slot lets a later ClassInit pass its assertion.
void ClassTerm (Kind kind) {
    HFrameImageList & list = kind == MISSION ? s_missionImages : kind == COUNTER ? s_counterImages
                                                                                 : s_moraleImages;
    HandleCloseSafe(list);
    list = nullptr;
}

} // namespace

// Types other than 5 and 6 give an all-false state. For those two, worlds outside the cases keep
// complete false: type 5 in world 3 yields canComplete alone, so the tooltip uses text 64877.
GmEffectMissionState GmEffectGetMissionState () {
    GmEffectMissionState state = {};
    const uint32_t kind = MissionCliGetMissionType();
    if (kind != 5 && kind != 6)
        return state;
    state.canComplete = true;
    const unsigned mission = MissionCliGetMissionId();
    switch (MissionCliGetWorld()) {
        case 0:
            state.complete = CharCliMissionGetState(mission) == 3;
            break;
        case 2:
        case 4:
        case 5:
        case 6:
            state.usesMedals = true;
            state.complete = CharCliMissionGetState(mission) == 3;
            break;
        default:
            break;
    }
    return state;
}

// Items left in a counted mission decide at once. Otherwise a mission that cannot be completed
// counts as good, and one that can must be complete.
bool GmEffectMissionIsGood (uint32_t left) {
    if ((MissionCliGetMissionFlags() & MISSION_FLAG_COUNTED) && left)
        return false;
    const GmEffectMissionState state = GmEffectGetMissionState();
    return !state.canComplete || state.complete;
}

namespace {

int32_t Proc (Kind kind, const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            ClassInit(kind);
            return 0;
        case FRAME_MSG_CLASS_TERM:
            ClassTerm(kind);
            return 0;
        case FRAME_MSG_CREATE:
            Create(hdr, kind, msg);
            return 0;
        case FRAME_MSG_DESTROY:
            // With the slot cleared, the lookup below finds no icon and the message goes on to the
            // default handler.
            delete IconOf(hdr);
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    Icon * i = IconOf(hdr);
    if (!i)
        return FrameDefProc(hdr, msg, result);
    const auto * w = static_cast<const uint32_t *>(msg);
    switch (hdr.msgId) {
        case GM_EFFECT_ICON_MSG_ACTIVATE:
            Pop(*i);
            return 0;
        case GM_EFFECT_ICON_MSG_PLACEMENT:
            GmEffectIconPlacement(hdr.frameId, (uint32_t)(uintptr_t)msg);
            return 0;
        case UI_MSG_AGENT_COUNTER:
            if (kind == COUNTER && w && w[0] == i->agentId)
                UpdateCounter(*i);
            return 0;
        case UI_MSG_AGENT_MORALE:
            if (kind == MORALE && w && w[0] == i->agentId)
                UpdateMorale(*i);
            return 0;
        case UI_MSG_MISSION_COUNT:
            if (kind == MISSION) {
                UpdateMission(*i);
                // Pops when the first word is set and the second is zero: {5, 0} pops, while {4,
                // 1} just updates.
                if (w && w[0] && !w[1])
                    Pop(*i);
            }
            return 0;
        case UI_MSG_MISSION_STATE_BITS:
            if (kind == MISSION)
                UpdateMission(*i);
            return 0;
        case UI_MSG_PREF_FLAG_CHANGED:
            if (const auto * p = static_cast<const PrefMsgChanged *>(msg); p && p->id == GM_EFFECT_PREF_NO_TIPS)
                Tooltip(*i);
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->childId == CHILD_FLOATER && n->notifyId == FRAME_NOTIFY_EX)
                Restore(*i);
            return 0;
        case FRAME_MSG_MOUSE_DOWN:
            // A plain click does nothing; the chat's hold key must be down for the action to be
            // sent.
            if (GmChatIsHoldKeyDown())
                CharCliSendAgentAction(kind == MISSION ? ACTION_MISSION : kind == COUNTER ? ACTION_COUNTER
                                                                                          : ACTION_MORALE,
                    i->agentId);
            return 0;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            for (int32_t c : { CHILD_FLOATER, CHILD_IMAGE })
                if (const FrameId k = FrameGetChild(hdr.frameId, c))
                    FrameSetRect(k, { 0, 0 }, { l->width, l->height });
            if (kind != MISSION) {
                if (const FrameId text = FrameGetChild(hdr.frameId, CHILD_TEXT))
                    FrameSetRect(text, { 0, 0 }, { l->width, l->height });
            } else {
                if (const FrameId bar = FrameGetChild(hdr.frameId, CHILD_TEXT)) {
                    MathVec2 measured;
                    FrameMeasure(&measured, bar, { 0.85f * l->width, l->height });
                    const float pixel = FrameGetPixelScale();
                    // The bar is inset 7.5% on each side, and its offset is rounded down to whole
                    // pixels. For height 100 and pixel scale 0.75, 4 / 0.75 is 5.33, which gives 5
                    // pixels or 3.75 units.
                    FrameSetRect(bar, { 0.075f * l->width, std::floor(0.04f * l->height / pixel) * pixel }, { 0.85f * l->width, measured.y });
                }
                if (const FrameId count = FrameGetChild(hdr.frameId, CHILD_COUNT)) {
                    MathVec2 measured;
                    FrameMeasure(&measured, count, { l->width, l->height });
                    // The number is aligned by its right edge at 89% of the width: at width 100, a
                    // number 20 wide starts at 69.
                    FrameSetRect(count, { 0.89f * l->width - measured.x, l->height / 8 }, measured);
                }
            }
            return 1;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

} // namespace

void GmEffectMoraleText (uint32_t morale, wchar_t out[8]) {
    // The casts come before the subtraction so that values under neutral turn negative. Ten above
    // neutral gives "+10%", fifteen below "-15%".
    swprintf(out, 7, L"%+i%%", (int)morale - (int)CHAR_MORALE_NEUTRAL);
}

int32_t GmEffectMissionProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return Proc(MISSION, hdr, msg, result);
}

int32_t GmEffectCounterProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return Proc(COUNTER, hdr, msg, result);
}

int32_t GmEffectMoraleProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return Proc(MORALE, hdr, msg, result);
}
