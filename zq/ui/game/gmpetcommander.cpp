// The pet commander window and its behaviour buttons.
#include "zq/ui/game/gmagentstatus.h"
#include "zq/ui/game/gmcommander.h"
#include "zq/ui/game/gmdoll.h"
#include "zq/ui/game/gmhud.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avselect.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charhero.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/controls/uitip.h"

#include <cwchar>
#include <string>

namespace {

// Shows a window for one pet, with a doll, health, effects and a button for each behaviour mode.
// The window keeps the state: the pet, the behaviour to go back to and the locked target. The
// buttons store their mode alone and ask the window for the rest through parent notifications,
// which write the answer into a word the button supplies. A click turns the mode, the current
// target and the lock into one request, stores the lock in the window and sends lock and behaviour
// to the character client. Pet messages that arrive later correct the window's state and repaint
// the buttons.
constexpr uint32_t TEXT_TITLE = 63271;
constexpr uint32_t TEXT_NO_NAME = 704;
constexpr uint32_t TEXT_TIP_MODE = 58774; // + mode for modes 1 and 2
constexpr uint32_t TEXT_TIP_LOCKED = 56286;
constexpr uint32_t TEXT_TIP_TARGET = 56285;
constexpr uint32_t TEXT_TIP_NONE = 56287;
constexpr uint32_t ART_BUTTONS = 283999;
constexpr uint32_t ART_HIGHLIGHT = 152636;
constexpr float EFFECT_ICON = 26;

HFrameImageList s_images;
HFrameImageList s_highlight;

// The record is a local of this call, so a receiver has to read the agent during the broadcast and
// may not keep the pointer.
void Post (uint32_t msgId, uint32_t agent) {
    uint32_t record = agent;
    FrameBroadcast(msgId, &record, nullptr);
}

// The size is in bytes and counts the terminator: with a two-byte wchar_t, five characters give (5
// + 1) * 2 = 12.
void SetTip (FrameId frame, const wchar_t coded[]) {
    FrameSetTooltip(frame, 0, UiTipProc, coded, (unsigned)((wcslen(coded) + 1) * sizeof(wchar_t)));
}

std::wstring PetName (unsigned pet) {
    const wchar_t * name = pet && AvIsCharView(pet) ? CharCliAgentGetName(pet) : nullptr;
    if (name && name[0] && TextValidateCoded(name))
        return name;
    return TextEncode(TEXT_NO_NAME);
}

// The mode is set once, in OnCreate. Pet, lock and behaviour are asked for at each use, so a
// button has no copy that could go stale when the window's state changes.
class CPetButton final : public UiCtlInstance {
public:
    unsigned m_mode = 0;

    // The answer starts at 0, so a question nobody answers reads as no pet or no lock. Setting the
    // lock goes through here too, although its answer is not used, because the window ignores a
    // notification without an output word.
    uint32_t Ask (uint32_t notifyId, uint32_t value = 0) {
        uint32_t out = 0;
        FrameNotifyParent(m_frameId, notifyId, value, &out);
        return out;
    }

    // Gives a click message the same path as a press of the mouse button. Other messages return
    // false with the answer untouched.
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t * answer) {
        if (hdr.msgId != PET_COMMANDER_AI_MSG_CLICK)
            return false;
        static_cast<CPetButton *>(Ptr(hdr))->GmPetCommanderAiButtonClick();
        *answer = 0;
        return true;
    }

    void OnCreate (void * param) override {
        // The creation parameter is the mode itself, not an address. A value out of range is
        // logged and m_mode stays 0.
        const uintptr_t mode = reinterpret_cast<uintptr_t>(param);
        if (mode >= CHAR_AI_MODES)
            LogMsg(2, "GmPetCommander: button mode %u refused", (unsigned)mode);
        else
            m_mode = (unsigned)mode;
        // The other modes' tips and requests do not depend on the selected agent, so they need no
        // word of a new selection.
        if (m_mode == CHAR_AI_MODE_AGGRESSIVE)
            FrameSubscribe(m_frameId, UI_MSG_AGENT_SELECTED);
    }

    // Other modes have a fixed tip, such as 58774 + 2 = 58776 for mode 2. The aggressive button
    // names the pet and, in this order, its locked target, the current target if it can be
    // attacked, or no target. Without a pet the tip is cleared; without a pet record the last tip
    // stays.
    void GmPetCommanderAiButtonSetTip () {
        if (m_mode != CHAR_AI_MODE_AGGRESSIVE) {
            SetTip(m_frameId, TextEncode(TEXT_TIP_MODE + m_mode));
            return;
        }
        const unsigned pet = Ask(PET_NOTIFY_GET_PET);
        if (!pet) {
            FrameClearTooltip(m_frameId);
            return;
        }
        const CharPet * record = CharCliPetFind(pet);
        if (!record)
            return;
        const std::wstring name = PetName(pet);
        const unsigned target = AvGetTarget();
        if (record->lockedTarget) {
            const std::wstring locked = PetName(record->lockedTarget);
            // The names sit in local strings because the format call takes bare pointers, which
            // must stay valid until it returns.
            SetTip(m_frameId, TextEncodeFormat(TEXT_TIP_LOCKED, TEXT_PARAM_CODED_FIRST, name.c_str(), TEXT_PARAM_CODED_FIRST + 1, locked.c_str(), 0));
        } else if (target && GmAgentCommanderIsTargetable(target)) {
            const std::wstring current = PetName(target);
            SetTip(m_frameId, TextEncodeFormat(TEXT_TIP_TARGET, TEXT_PARAM_CODED_FIRST, name.c_str(), TEXT_PARAM_CODED_FIRST + 1, current.c_str(), 0));
        } else
            SetTip(m_frameId, TextEncodeFormat(TEXT_TIP_NONE, TEXT_PARAM_CODED_FIRST, name.c_str(), 0));
    }

    void OnPaintLayers (const FrameMsgUpdateContent & u) override {
        // The 1 asks for the behaviour to show, where a held lock counts as mode 0; the click asks
        // with 0 for the remembered one.
        const uint32_t effective = Ask(PET_NOTIFY_GET_BEHAVIOUR, 1);
        // The image list has two pictures a mode, the plain one first: mode 2 uses picture 4, or 5
        // while it is in effect. Bit n of invalidLayers stands for layer n, so the picture belongs
        // to layer 0 and the highlight below to layer 5.
        if (s_images && (u.invalidLayers & 1))
            FrameAddImageContent(m_frameId, u.client, s_images, m_mode * 2 + (effective == m_mode ? 1 : 0), 0, nullptr);
        if (s_highlight && (u.invalidLayers & (1u << 5)) && FrameIsMouseOver(m_frameId))
            FrameAddImageContent(m_frameId, u.client, s_highlight, 0, 5, nullptr);
        // Setting the tip here means that a repaint asked for by the window after a lock or
        // behaviour change renews the tip as well.
        GmPetCommanderAiButtonSetTip();
    }

    void OnMouseOver (bool) override { FrameInvalidate(m_frameId); }

    void OnMouseDown (const FrameMsgMouse & mouse) override {
        if (mouse.button == 0)
            GmPetCommanderAiButtonClick();
    }

    // The remembered behaviour comes back through an unsigned word, so the cast restores a -1.
    void GmPetCommanderAiButtonClick () {
        const unsigned pet = Ask(PET_NOTIFY_GET_PET);
        if (!pet)
            return;
        const int32_t remembered = (int32_t)Ask(PET_NOTIFY_GET_BEHAVIOUR, 0);
        const GmPetRequest request = GmPetCommanderRequest(m_mode, AvGetTarget(), Ask(PET_NOTIFY_GET_LOCK), remembered);
        // The lock is stored before the two client calls, so a behaviour change reported
        // afterwards is judged against the new lock and does not overwrite the behaviour to return
        // to.
        Ask(PET_NOTIFY_SET_LOCK, request.target);
        (void)CharCliAgentLockTarget(pet, request.target);
        (void)CharCliAgentSetBehaviour(pet, request.mode);
    }

    void OnInterface (uint32_t msgId) {
        if (msgId != UI_MSG_AGENT_SELECTED)
            return;
        const unsigned pet = Ask(PET_NOTIFY_GET_PET);
        const CharPet * record = pet ? CharCliPetFind(pet) : nullptr;
        const unsigned target = AvGetTarget();
        // Enabled while there is something to act on: a lock that can be released or a current
        // target that can be locked. Without a pet record it is disabled.
        FrameEnable(m_frameId, record && (record->lockedTarget || (target && GmAgentCommanderIsTargetable(target))));
        GmPetCommanderAiButtonSetTip();
        FrameInvalidate(m_frameId);
    }
};

class CPetCommander final : public UiCtlInstance {
public:
    unsigned m_pet = 0;
    // The behaviour that releasing a lock goes back to; -1 until OnCreate has read the pet's
    // record. It is not changed while a lock is held.
    int32_t m_remembered = -1;
    // The agent the pet is locked on, 0 for none. A click sets it at once and
    // UI_MSG_PET_TARGET_CHANGED replaces it with the reported one.
    unsigned m_lock = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t * answer) {
        if (hdr.msgId != PET_COMMANDER_MSG_GET_PET)
            return false;
        if (msg)
            *static_cast<uint32_t *>(msg) = static_cast<CPetCommander *>(Ptr(hdr))->m_pet;
        *answer = 0;
        return true;
    }

    void OnCreate (void * param) override {
        m_pet = (unsigned)reinterpret_cast<uintptr_t>(param);
        const CharPet * record = CharCliPetFind(m_pet);
        if (!record) {
            // A pet can go before its window opens, and the own pet key
            // names none when the player has no pet.
            LogMsg(1, "GmPetCommander: no record of pet %u: no window", m_pet);
            // Zero makes GmPetCommanderProc destroy the window after its creation, and keeps
            // OnCloseQuery from announcing the close of a window that was not announced as open.
            m_pet = 0;
            return;
        }
        m_remembered = (int32_t)record->behaviour;
        // The child id is the first id plus the mode, which OnChildNotify, OnLayout and
        // InvalidateButtons rely on. The mode travels as the creation parameter itself.
        for (uintptr_t mode = 0; mode < CHAR_AI_MODES; ++mode)
            FrameCreate(m_frameId, 0x100, PET_COMMANDER_CHILD_AI_FIRST + (int32_t)mode, GmPetCommanderAiButtonProc, reinterpret_cast<void *>(mode), nullptr);
        const FrameId doll = FrameCreate(m_frameId, 0x2000, PET_COMMANDER_CHILD_DOLL, GmAgentDollProc, nullptr, nullptr);
        const uint32_t framing[3] = { 0, 0, 14 };
        // The numbers 88, 84 and 90 sent to the doll here are those gmposseroster.cpp names
        // DOLL_MSG_SET_MOUSE, DOLL_MSG_SET_AGENT and DOLL_MSG_SET_PRESET.
        FrameSendMessage(doll, 88, const_cast<uint32_t *>(framing), nullptr);
        FrameCreate(m_frameId, 0x4100, PET_COMMANDER_CHILD_EFFECTS, GmEffectProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0xa0100, PET_COMMANDER_CHILD_HEALTH, GmAgentStatusProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x6100, PET_COMMANDER_CHILD_EFFECTS2, GmEffectProc, nullptr, nullptr);
        for (int32_t id : { PET_COMMANDER_CHILD_EFFECTS, PET_COMMANDER_CHILD_HEALTH, PET_COMMANDER_CHILD_EFFECTS2 })
            FrameSendMessage(Child(id), 70, reinterpret_cast<void *>((uintptr_t)m_pet), nullptr);
        FrameSendMessage(doll, 84, reinterpret_cast<void *>((uintptr_t)m_pet), nullptr);
        const uint32_t preset[2] = { 3, 1 };
        FrameSendMessage(doll, 90, const_cast<uint32_t *>(preset), nullptr);
        GmPetCommanderUpdateTitle();
        FrameInvalidate(m_frameId);
        for (uint32_t id : { UI_MSG_PET_RENAMED, UI_MSG_PET_REMOVED, UI_MSG_PET_BEHAVIOUR_CHANGED, UI_MSG_PET_TARGET_CHANGED, UI_MSG_PET_COMMANDER_IS_OPEN })
            FrameSubscribe(m_frameId, id);
        // Sent last, when the children, the title and the subscriptions are in place, so a
        // listener that queries the window at once gets a full answer.
        Post(UI_MSG_PET_COMMANDER_OPENED, m_pet);
    }

    // The party number is asked for by a broadcast whose answer is written through a pointer to a
    // local; it stays 0 if nobody answers.
    void GmPetCommanderUpdateTitle () {
        const CharPet * record = CharCliPetFind(m_pet);
        const std::wstring name = record && record->name[0] && TextValidateCoded(record->name) ? std::wstring(record->name) : std::wstring(TextEncode(TEXT_NO_NAME));
        uint32_t number = 0;
        UiMsgPetPartyNumber ask = { m_pet, &number };
        FrameBroadcast(UI_MSG_PET_GET_PARTY_NUMBER, &ask, nullptr);
        FrameSetTitle(m_frameId, TextEncodeFormat(TEXT_TITLE, TEXT_PARAM_NUMBER_FIRST, number, TEXT_PARAM_CODED_FIRST, name.c_str(), 0));
    }

    void InvalidateButtons () {
        for (int32_t mode = 0; mode < (int32_t)CHAR_AI_MODES; ++mode)
            if (const FrameId b = Child(PET_COMMANDER_CHILD_AI_FIRST + mode))
                FrameInvalidate(b);
    }

    void OnCloseQuery (uint32_t *) override {
        if (m_pet)
            Post(UI_MSG_PET_COMMANDER_CLOSED, m_pet);
    }

    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId < PET_COMMANDER_CHILD_AI_FIRST || n.childId >= PET_COMMANDER_CHILD_AI_FIRST + (int32_t)CHAR_AI_MODES || !n.param)
            return;
        uint32_t & out = *static_cast<uint32_t *>(n.param);
        switch (n.notifyId) {
            case PET_NOTIFY_GET_PET:
                out = m_pet;
                break;
            case PET_NOTIFY_GET_BEHAVIOUR:
                // With behaviour 2 remembered and a lock held, value 1 gives 0 and value 0 gives
                // 2.
                out = n.value == 1 && m_lock ? 0u : (uint32_t)m_remembered;
                break;
            case PET_NOTIFY_GET_LOCK:
                out = m_lock;
                break;
            case PET_NOTIFY_SET_LOCK:
                m_lock = n.value;
                break;
            default:
                break;
        }
    }

    // Returns true when the window went.
    bool OnInterface (uint32_t msgId, void * msg) {
        const uint32_t * words = static_cast<const uint32_t *>(msg);
        if (!m_pet || !words)
            return false;
        switch (msgId) {
            case UI_MSG_PET_COMMANDER_IS_OPEN: {
                UiMsgAgentCommanderIsOpen * query = static_cast<UiMsgAgentCommanderIsOpen *>(msg);
                // Sets the flag on a match and leaves it alone otherwise, so one window does not
                // wipe out another's yes.
                if (query->agentId == m_pet)
                    query->open = 1;
                break;
            }
            case UI_MSG_PET_RENAMED:
                if (words[0] == m_pet)
                    GmPetCommanderUpdateTitle();
                break;
            case UI_MSG_PET_REMOVED:
                if (words[0] == m_pet) {
                    // Destroying the window can end this object, so nothing may touch a member
                    // after it; true makes GmPetCommanderProc stop as well.
                    FrameDestroy(m_frameId);
                    return true;
                }
                break;
            case UI_MSG_PET_BEHAVIOUR_CHANGED:
                if (words[0] == m_pet) {
                    // With 2 remembered, locking a target makes the pet aggressive, but that
                    // report arrives under the lock and is not stored, so the release still
                    // returns to 2.
                    if (!m_lock && words[1] < CHAR_AI_MODES)
                        m_remembered = (int32_t)words[1];
                    InvalidateButtons();
                }
                break;
            case UI_MSG_PET_TARGET_CHANGED:
                if (words[0] == m_pet) {
                    m_lock = words[1];
                    InvalidateButtons();
                }
                break;
            default:
                break;
        }
        return false;
    }

    void OnLayout (const FrameMsgLayout & layout) override {
        MathRect m = { 0, 0, layout.width, layout.height };
        FrameMarginsConsume(3, FRAME_MARGINS_LEFT, &m);
        float dollRight = m.x0;
        if (const FrameId doll = Child(PET_COMMANDER_CHILD_DOLL)) {
            const float side = m.y1 - m.y0;
            FrameMarginsParams p = { 1 | 8, side, side, 0, 0, 0, 0 };
            FrameMarginsPlace(doll, 0x94, &m, &p);
            dollRight = m.x0;
        }
        FrameMarginsConsume(2, FRAME_MARGINS_BOTTOM | FRAME_MARGINS_TOP, &m);
        const float side = MathMax(0.0f, m.y1 - m.y0 - 16 - 4);
        // The buttons are taken out of a copy, so m keeps its full width for the health display
        // under them. With 56 left in height the buttons are 56 - 16 - 4 = 36 square, and 36 + 2
        // is then consumed above the health.
        MathRect row = m;
        for (int32_t mode = 0; mode < (int32_t)CHAR_AI_MODES; ++mode)
            if (const FrameId b = Child(PET_COMMANDER_CHILD_AI_FIRST + mode)) {
                FrameMarginsParams p = { 1 | 8, side, side, 0, 0, 0, 0 };
                FrameMarginsPlace(b, 0x94, &row, &p);
            }
        FrameMarginsConsume(side + 2, FRAME_MARGINS_TOP, &m);
        if (const FrameId health = Child(PET_COMMANDER_CHILD_HEALTH)) {
            MathRect rest = { dollRight, m.y0, m.x1, m.y1 };
            // In a window narrower than the doll the rect would turn inside out; it is cut to zero
            // width instead.
            if (rest.x1 < rest.x0)
                rest.x1 = rest.x0;
            FrameMarginsPlace(health, 0x30, &rest, nullptr);
        }
        // The effects lie outside the window at negative y, stacked with a gap of 3. Two displays
        // 26 high land at -9 - 26 = -35 and -35 - 3 - 26 = -64.
        float below = -9;
        for (int32_t id : { PET_COMMANDER_CHILD_EFFECTS2, PET_COMMANDER_CHILD_EFFECTS })
            if (const FrameId effects = Child(id)) {
                float icon = EFFECT_ICON;
                FrameSendMessage(effects, 71, &icon, nullptr);
                MathVec2 size = { 0, 0 };
                FrameMeasure(&size, effects, { layout.width, layout.height });
                FrameSetRect(effects, { 0, below - size.y }, size);
                below = below - size.y - 3;
            }
    }
};

} // namespace

// A mode other than aggressive drops the lock and is requested as it is. Aggressive with target 40
// and no lock gives { 40, aggressive }. Pressed again with 40 both target and lock, or with no
// target, it releases: with 1 remembered that gives { 0, 1 }. A remembered value out of range,
// such as -1, falls back to aggressive.
GmPetRequest GmPetCommanderRequest (unsigned buttonMode, unsigned currentTarget, unsigned cachedLock, int32_t remembered) {
    GmPetRequest r = { 0, buttonMode };
    if (buttonMode != CHAR_AI_MODE_AGGRESSIVE)
        return r;
    r.target = currentTarget;
    if (!currentTarget || currentTarget == cachedLock) {
        r.target = 0;
        r.mode = remembered >= 0 && remembered < (int32_t)CHAR_AI_MODES ? (unsigned)remembered : CHAR_AI_MODE_AGGRESSIVE;
    }
    return r;
}

int32_t GmPetCommanderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The window's own handler runs first. When it reports the window destroyed, the message must
    // not go on to UiCtlInstanceProc, which would work on the instance that went. The param checks
    // pass over messages that come while there is no instance.
    if (hdr.msgId >= FRAME_MSG_INTERFACE && hdr.param && *hdr.param && static_cast<CPetCommander *>(UiCtlInstance::Ptr(hdr))->OnInterface(hdr.msgId, msg))
        return 0;
    const int32_t answer = UiCtlInstanceProc<CPetCommander>(hdr, msg, result);
    // A window made without a pet goes once it is made.
    if (hdr.msgId == FRAME_MSG_CREATED && hdr.param && *hdr.param && !static_cast<CPetCommander *>(UiCtlInstance::Ptr(hdr))->m_pet)
        FrameDestroy(hdr.frameId);
    return answer;
}

// The two image lists belong to the button class, not to one button: they are made at class init,
// shared by the buttons and closed at class term. Setting them to null keeps the assertion true
// for a later init.
int32_t GmPetCommanderAiButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_INIT) {
        ASSERT(!s_images && !s_highlight);
        s_images = FrameImageListCreate(2, 7, 0x12, { 32, 32 }, { 128, 64 }, UiArtPath(ART_BUTTONS).chars, 6);
        s_highlight = FrameImageListCreate(21, 14, 0x100000, { 32, 32 }, { 32, 32 }, UiArtPath(ART_HIGHLIGHT).chars, 1);
    } else if (hdr.msgId == FRAME_MSG_CLASS_TERM) {
        HandleCloseSafe(s_images);
        s_images = nullptr;
        HandleCloseSafe(s_highlight);
        s_highlight = nullptr;
    } else if (hdr.msgId >= FRAME_MSG_INTERFACE && hdr.param && *hdr.param)
        static_cast<CPetButton *>(UiCtlInstance::Ptr(hdr))->OnInterface(hdr.msgId);
    return UiCtlInstanceProc<CPetButton>(hdr, msg, result);
}
