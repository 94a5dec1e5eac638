// For the input tests: a frame system started in an event context with an
// injected platform, input events raised through the event system, and a
// procedure that logs the input messages its frames receive.
#pragma once

#include "engine/frame/frgrtest.h"
#include "engine/frame/frtest.h"

#include "engine/event/eventtest.h"

#include <functional>
#include <vector>

namespace frtest {

// One input message as a frame received it.
struct Input {
    FrameId frameId;
    uint32_t msgId;
    // What these hold depends on msgId, as InputProc fills them. Words a message does not use stay
    // 0.
    uint32_t words[3];

    // Compares all three words, so an expected record must give 0 for those its message leaves
    // unused.
    bool operator== (const Input &) const = default;
};

// One log for the whole test program, in order of arrival. InputTest::SetUp empties it, so a test
// sees only its own messages.
inline std::vector<Input> & Inputs () {
    static std::vector<Input> s_inputs;
    return s_inputs;
}

// Called for every message the input procedure gets, before logging.
inline std::function<void(const FrameMsgHdr &, void *)> & InputHook () {
    static std::function<void(const FrameMsgHdr &, void *)> s_hook;
    return s_hook;
}

// The element a frame's hit test answers at a client point (1: client).
inline std::function<uint32_t(float, float)> & HitElements () {
    static std::function<uint32_t(float, float)> s_hit;
    return s_hit;
}

// Copies the telling fields of each input message into a record, then passes the message on to
// FrameDefProc, so frames still behave as usual. msgId decides what msg points to, so each case
// must cast to the type of its own message.
inline int32_t InputProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Input in = { hdr.frameId, hdr.msgId, { 0, 0, 0 } };
    switch (hdr.msgId) {
        case FRAME_MSG_HIT_TEST: {
            FrameMsgHitTest * hit = static_cast<FrameMsgHitTest *>(msg);
            // Asks the test's function only where the answer so far is 1, so other results stand.
            // This runs before FrameDefProc, which then sees the replaced element. Hit tests
            // return from here and are not logged.
            if (HitElements() && *hit->result == 1)
                *hit->result = HitElements()(hit->x, hit->y);
            return FrameDefProc(hdr, msg, result);
        }
        case FRAME_MSG_NONCLIENT: {
            const FrameMsgNonclient * nc = static_cast<const FrameMsgNonclient *>(msg);
            in.words[0] = nc->changed;
            in.words[1] = nc->clickElement;
            in.words[2] = nc->trackElement;
            break;
        }
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent * update = static_cast<const FrameMsgUpdateContent *>(msg);
            in.words[0] = update->invalidLayers;
            in.words[1] = update->clickElement;
            in.words[2] = update->trackElement;
            break;
        }
        case FRAME_MSG_MOVE_BEGIN:
        case FRAME_MSG_MOVE_END:
        case FRAME_MSG_SIZE_BEGIN:
        case FRAME_MSG_SIZE_END:
            break;
        case FRAME_MSG_CHAR:
        case FRAME_MSG_KEY_DOWN:
        case FRAME_MSG_KEY_UP: {
            const FrameMsgKey * key = static_cast<const FrameMsgKey *>(msg);
            in.words[0] = key->code;
            in.words[1] = key->second;
            in.words[2] = key->modifiers;
            break;
        }
        case FRAME_MSG_FOCUS:
        case FRAME_MSG_MOUSE_OVER:
        case FRAME_MSG_DROP_TARGET:
            // These messages carry their value in the msg pointer itself, not behind it, so it
            // must not be dereferenced. The low 32 bits are kept.
            in.words[0] = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            break;
        case FRAME_MSG_MOUSE_DOWN:
        case FRAME_MSG_MOUSE_MOVE:
        case FRAME_MSG_MOUSE_DELTA:
        case FRAME_MSG_MOUSE_UP:
        case FRAME_MSG_WHEEL: {
            const FrameMsgMouse * mouse = static_cast<const FrameMsgMouse *>(msg);
            in.words[0] = mouse->button;
            in.words[1] = mouse->underMouse;
            in.words[2] = mouse->buttonState;
            break;
        }
        case FRAME_MSG_MOUSE_OP_END:
        case FRAME_MSG_DRAG_MOVE:
            in.words[0] = static_cast<const FrameMsgDrag *>(msg)->code;
            // Logs the pointer, not what it points to, so a test can tell whether accept was
            // given. DRAG_OVER and DRAG_DROP below log only the code.
            in.words[1] = (uint32_t) reinterpret_cast<uintptr_t>(static_cast<const FrameMsgDrag *>(msg)->accept);
            break;
        case FRAME_MSG_DRAG_OVER:
        case FRAME_MSG_DRAG_DROP:
            in.words[0] = static_cast<const FrameMsgDrag *>(msg)->code;
            break;
        case FRAME_MSG_IME_STATUS: {
            const FrameMsgImeStatus * status = static_cast<const FrameMsgImeStatus *>(msg);
            in.words[0] = status->status;
            in.words[1] = status->language;
            break;
        }
        case FRAME_MSG_INPUT_LANGUAGE: {
            const FrameMsgInputLanguage * change = static_cast<const FrameMsgInputLanguage *>(msg);
            in.words[0] = change->previous;
            in.words[1] = change->current;
            break;
        }
        case FRAME_MSG_IME_CANDIDATE_CHANGE:
        case FRAME_MSG_IME_CANDIDATE_CLOSE:
        case FRAME_MSG_IME_CANDIDATE_OPEN:
        case FRAME_MSG_IME_READING_CLOSE:
        case FRAME_MSG_IME_READING:
        case FRAME_MSG_IME_SELECTION:
        case FRAME_MSG_IME_COMPOSITION:
        case FRAME_MSG_KEY_REMAP:
            // Only the arrival is logged, with all words 0; a test that needs the contents can
            // read msg in InputHook.
            break;
        default:
            // Messages not listed above are neither logged nor shown to the hook.
            return FrameDefProc(hdr, msg, result);
    }
    // The record goes in before the hook runs, so a hook finds its own message last in Inputs(),
    // and messages it sets off are logged after it.
    Inputs().push_back(in);
    if (InputHook())
        InputHook()(hdr, msg);
    return FrameDefProc(hdr, msg, result);
}

// Each test gets a new event context, recording device and frame system. Tests act through the
// helpers, which enter m_context, and then read the log with Inputs() or Got().
class InputTest : public testing::Test {
protected:
    EventContext * m_context = nullptr;
    HGrDevice m_device = nullptr;
    // What the adapter answers: 0x40, the device shows the cursor.
    uint32_t m_adapterCaps = 0;

    // The fake platform must be in place before the event context is created, and the device must
    // exist before FrameInit takes it. m_adapterCaps is read here, so a derived fixture must set
    // it before this runs.
    void SetUp () override {
        frgr::Reset();
        ResetScripts();
        IFrameResetForTest();
        Inputs().clear();
        InputHook() = nullptr;
        HitElements() = nullptr;
        evtest::F() = evtest::Fake();
        EventSetPlatformOps(&evtest::FakeOps());
        EventResetForTest();
        m_context = EventContextCreateEx(
            EVENT_CTX_INTERACTIVE, [] (const EventHdr &, const void *) {}, 0, nullptr, nullptr, nullptr, nullptr, 0);
        EventIdleProc(evtest::F().ms, 1);
        m_device = frgr::CreateDevice(m_adapterCaps);
        In([&] { FrameInit(m_device); });
    }

    void TearDown () override {
        // The hooks go first: ending the frame system can still send messages, and a hook may
        // refer to locals of a test body that has already returned.
        InputHook() = nullptr;
        HitElements() = nullptr;
        // Gives back the render references of drawn models before FrameTerm closes the frames that
        // own them.
        frgr::Submit();
        In([] { FrameTerm(); });
        EventQuitAll();
        // Contexts close over idle rounds, with the fake clock moving 1 ms each time. The limit of
        // 100 turns a context that never closes into a failed check below instead of a hang.
        for (unsigned round = 0; round < 100 && EventContextCount(); ++round) {
            EventIdleProc(evtest::F().ms, 1);
            evtest::F().ms += 1;
        }
        EXPECT_EQ(EventContextCount(), 0u);
        PropContextSet(nullptr);
        EventResetForTest();
        EventSetPlatformOps(nullptr);
        ResetScripts();
        CMsg::ReleaseIds();
        IFrameResetForTest();
        // Closed only after FrameTerm, since the frame system was started on this device.
        HandleClose(m_device);
        frgr::Reset();
    }

    template <class T>
    void In (T f) {
        evtest::In(m_context, f);
    }

    void Raise (unsigned id, unsigned bytes, const void * data) {
        In([&] { EventRaise(m_context, id, bytes, data, true, false); });
    }

    void Key (unsigned id, uint32_t key, uint32_t second = 0, uint32_t modifiers = 0) {
        EventKey evt = { key, second, modifiers };
        Raise(id, sizeof(evt), &evt);
    }
    // The order differs from Key: modifiers come before repeat here. Down(k, 4, 1) raises an event
    // with second 1 and modifiers 4.
    void Down (uint32_t key, uint32_t modifiers = 0, uint32_t repeat = 0) { Key(EVENT_KEY_DOWN, key, repeat, modifiers); }
    void Up (uint32_t key) { Key(EVENT_KEY_UP, key); }
    void Char (uint32_t ch, uint32_t second = 0) { Key(EVENT_CHAR, ch, second); }

    // A frame of the input procedure with a rect, so that it is drawn.
    FrameId Make (FrameId parent = 0, uint32_t style = 0, float x = 0) {
        FrameId id = 0;
        In([&] {
            id = FrameCreate(parent, style, 0, InputProc, nullptr, nullptr);
            // Creation can leave no valid frame, and then no rect is set; the caller gets the id
            // as it is and can check it.
            if (FrameIsValid(id))
                FrameSetRect(id, { x, 0 }, { 10, 10 });
        });
        return id;
    }

    // Mouse events at a point of the 1024 x 768 root.
    void Mouse (unsigned id, uint32_t button, float x, float y, uint32_t buttons) {
        // The event takes positions as fractions of the root, so the point (512, 384) goes in as
        // (0.5, 0.5).
        EventMouse evt = { button, 0, x / 1024, y / 768, buttons, 0 };
        Raise(id, sizeof(evt), &evt);
    }
    void Move (float x, float y, uint32_t buttons = 0) { Mouse(EVENT_MOUSE_MOVE, 0, x, y, buttons); }
    // buttons: the held buttons after the press or release.
    void Press (uint32_t button, float x, float y, uint32_t buttons) { Mouse(EVENT_BUTTON_DOWN, button, x, y, buttons); }
    void Release (uint32_t button, float x, float y, uint32_t buttons) { Mouse(EVENT_BUTTON_UP, button, x, y, buttons); }
    void Layout () {
        In([] { IFrameLayoutPass(); });
    }

    // The input messages of one id.
    static std::vector<Input> Got (uint32_t msgId) {
        // Copies the matching records in order of arrival, from all frames together; check frameId
        // to tell them apart. The result is empty if none came, and later input does not change
        // it.
        std::vector<Input> found;
        for (const Input & in : Inputs())
            if (in.msgId == msgId)
                found.push_back(in);
        return found;
    }
};

} // namespace frtest
