// The game window base: handlers, the message going on, private messages,
// the veto and the instance word's life.
#include "zq/ui/controls/uictlinstance.h"

#include "engine/controls/ctltest.h"

#include <string>
#include <vector>

using namespace ctltest;

namespace {

// What reached a handler, and what reached the class below the window.
struct Seen {
    // The handler's name as text, compared with the name in the test's table.
    std::string handler;
    // Kept only to be compared, never read through, so it may outlive what it points to. Handlers
    // that take a flag store the window for true and null for false.
    const void * arg;
};
// Static, so the list is shared by the tests and has to be cleared between them.
std::vector<Seen> & Handled () {
    static std::vector<Seen> s_handled;
    return s_handled;
}
std::vector<uint32_t> & Below () {
    static std::vector<uint32_t> s_below;
    return s_below;
}

// The class placed under the window in most tests. It notes the ids that reach it and passes the
// message on, so an id in Below means that the window let the message through.
int32_t BelowProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // A message whose header has no frame id is passed on but not noted.
    if (hdr.frameId)
        Below().push_back(hdr.msgId);
    // A query that arrives already vetoed leaves a second entry, 1000 plus the veto: a veto of 1
    // gives 1001. That proves the window's handler ran first and its result came down with the
    // message.
    if (hdr.msgId == FRAME_MSG_CLOSE_QUERY && result && *static_cast<uint32_t *>(result))
        Below().push_back(1000 + *static_cast<uint32_t *>(result));
    return FrameDefProc(hdr, msg, result);
}

// A global switch, because UiCtlInstanceProc builds the window with its default constructor and
// leaves the test no way to hand it a setting.
bool s_veto;

// Overrides each handler that Dispatch can call and notes the address it was given. A test can
// then check that the very pointer it sent arrived, not just that the right handler ran.
class Logger : public UiCtlInstance {
public:
    void Log (const char * name, const void * arg) { Handled().push_back({ name, arg }); }
    void OnFrame (const FrameMsgFrame & m) override { Log("OnFrame", &m); }
    void OnTick (const FrameMsgTick & m) override { Log("OnTick", &m); }
    void OnPaint (const FrameElement & m) override { Log("OnPaint", &m); }
    void OnChar (const FrameMsgKey & m) override { Log("OnChar", &m); }
    // The call is noted either way, but the veto is written only on request; otherwise the record
    // stays as the sender left it.
    void OnCloseQuery (uint32_t * veto) override {
        Log("OnCloseQuery", veto);
        if (s_veto)
            *veto = 1;
    }
    void OnPaintLayers (const FrameMsgUpdateContent & m) override { Log("OnPaintLayers", &m); }
    void OnCreate (void * param) override { Log("OnCreate", param); }
    void OnDestroy () override { Log("OnDestroy", this); }
    // The flag is turned into a pointer so that it fits the same log entry.
    void OnEnable (bool on) override { Log("OnEnable", on ? this : nullptr); }
    void OnGetMargins (MathRect * m) override { Log("OnGetMargins", m); }
    void OnKeyDown (const FrameMsgKey & m) override { Log("OnKeyDown", &m); }
    void OnKeyRemap () override { Log("OnKeyRemap", nullptr); }
    void OnLanguage (const FrameMsgLanguage & m) override { Log("OnLanguage", &m); }
    void OnMouseDown (const FrameMsgMouse & m) override { Log("OnMouseDown", &m); }
    void OnMouseOver (bool over) override { Log("OnMouseOver", over ? this : nullptr); }
    void OnMouseMove (const FrameMsgMouse & m) override { Log("OnMouseMove", &m); }
    void OnMouseUp (const FrameMsgMouse & m) override { Log("OnMouseUp", &m); }
    void OnAppMessage (const FrameMsgAppMessage & m) override { Log("OnAppMessage", &m); }
    void OnChildNotify (const FrameNotify & m) override { Log("OnChildNotify", &m); }
    // Notes the out pointer instead of the notification, which is why the table marks this message
    // as one whose argument is the result.
    void OnNotify (const FrameNotify &, void * out) override { Log("OnNotify", out); }
    void OnRectChanged (const FrameMsgRectChanged & m) override { Log("OnRectChanged", &m); }
    void OnPreDraw (const FrameMsgPreDraw & m) override { Log("OnPreDraw", &m); }
    void OnRender (const FrameMsgRender & m) override { Log("OnRender", &m); }
    void OnShow (bool shown) override { Log("OnShow", shown ? this : nullptr); }
    void OnLayout (const FrameMsgLayout & m) override { Log("OnLayout", &m); }
    void OnMeasure (const FrameMsgMeasure & m) override { Log("OnMeasure", &m); }
    void OnDecodedText (const FrameMsgDecodedText & m) override { Log("OnDecodedText", &m); }
    void OnTimer (const FrameMsgTimer & m) override { Log("OnTimer", &m); }

    // Private message 70 is answered here; others are not the window's.
    static bool Private (const FrameMsgHdr &, void * msg, void *, int32_t * answer) {
        // The number travels in msg itself and is compared, not followed. False sends the message
        // on to Dispatch, true ends it with the answer 7.
        if (msg != reinterpret_cast<void *>(70))
            return false;
        *answer = 7;
        return true;
    }
};

// A window without overrides.
class Plain : public UiCtlInstance {};

class UiCtl : public CtlTest {
protected:
    // The logs and the veto switch outlive a single test, so each one starts by resetting them.
    void SetUp () override {
        CtlTest::SetUp();
        Handled().clear();
        Below().clear();
        s_veto = false;
    }
    // A frame whose top class is the window, over the logging class.
    FrameId Window () {
        FrameId id = 0;
        In([&] {
            // The logging class goes in first and the window is added over it, so the window is
            // asked first and FrameDefProc leads from it to BelowProc.
            id = FrameCreate(0, 0, 0, BelowProc, nullptr, nullptr);
            FrameAddClass(id, UiCtlInstanceProc<Logger>, 0);
        });
        // Creating the frame and adding the class already send messages; dropping them lets a test
        // count only its own.
        Handled().clear();
        Below().clear();
        return id;
    }
    // The message as the frame system's dispatch hands it to the top class.
    int32_t Deliver (FrameId id, uint32_t msgId, void * msg, void * result) {
        int32_t r = 0;
        In([&] {
            Frame * frame = IFrameLookup(id);
            // With the two classes from Window this is index 1, the class added last.
            const unsigned top = frame->msg.m_classes.Count() - 1;
            // Taken by reference, since the header must carry the address of the frame's real
            // instance word and not of a copy.
            FrameClass & entry = frame->msg.m_classes[top];
            // The header names the class's own place in the stack, which lets the message go on
            // from there to the class below.
            FrameMsgHdr hdr = { id, msgId, &entry.param, 0, entry.flags, top };
            // Calling the procedure directly delivers this one message and returns the window's
            // own answer.
            r = entry.proc(hdr, msg, result);
        });
        return r;
    }
};

// Sends each message straight to the top class and checks three things: one handler ran, it got
// the expected pointer, and the message reached the class below exactly once.
TEST_F(UiCtl, EachMessageReachesItsHandlerAndGoesOn) {
    FrameId id = Window();
    // One zeroed buffer stands for every kind of record; the logging handlers take its address and
    // read nothing from it.
    uint8_t record[64] = {};
    uint32_t out[8] = {};
    struct Case {
        uint32_t msgId;
        const char * handler;
        bool argIsResult; // the handler gets the out record
    };
    // Create and destroy are left to their own test, and the three flag messages to the loop
    // further down, because their argument is not a record.
    const Case cases[] = {
        { FRAME_MSG_FRAME, "OnFrame", false },
        { FRAME_MSG_TICK, "OnTick", false },
        { FRAME_MSG_ADD_ELEMENT, "OnPaint", false },
        { FRAME_MSG_CHAR, "OnChar", false },
        { FRAME_MSG_CLOSE_QUERY, "OnCloseQuery", true },
        { FRAME_MSG_UPDATE_CONTENT, "OnPaintLayers", false },
        { FRAME_MSG_GET_MARGINS, "OnGetMargins", true },
        { FRAME_MSG_KEY_DOWN, "OnKeyDown", false },
        { FRAME_MSG_KEY_REMAP, "OnKeyRemap", false },
        { FRAME_MSG_LANGUAGE, "OnLanguage", false },
        { FRAME_MSG_MOUSE_DOWN, "OnMouseDown", false },
        { FRAME_MSG_MOUSE_MOVE, "OnMouseMove", false },
        { FRAME_MSG_MOUSE_UP, "OnMouseUp", false },
        { FRAME_MSG_APP_MESSAGE, "OnAppMessage", false },
        { FRAME_MSG_CHILD_NOTIFY, "OnChildNotify", false },
        { FRAME_MSG_NOTIFY, "OnNotify", true },
        { FRAME_MSG_RECT_CHANGED, "OnRectChanged", false },
        { FRAME_MSG_PRE_DRAW, "OnPreDraw", false },
        { FRAME_MSG_RENDER, "OnRender", false },
        { FRAME_MSG_LAYOUT, "OnLayout", false },
        { FRAME_MSG_MEASURE, "OnMeasure", false },
        { FRAME_MSG_DECODED_TEXT, "OnDecodedText", false },
        { FRAME_MSG_TIMER, "OnTimer", false },
    };
    for (const Case & c : cases) {
        Handled().clear();
        Below().clear();
        FrameMsgMeasure * measure = reinterpret_cast<FrameMsgMeasure *>(record);
        MathVec2 size = {};
        // A measure answer is written through this pointer, so it has to lead to real storage when
        // the message goes on below. The vector lives for one round of the loop, hence the new
        // pointer each time.
        measure->size = &size;
        Deliver(id, c.msgId, record, out);
        // Stops the test here if nothing was logged, as the next lines read the first entry.
        ASSERT_EQ(Handled().size(), 1u) << c.handler;
        EXPECT_EQ(Handled()[0].handler, c.handler);
        // The remap handler takes no argument and logs null, so there is no pointer to compare.
        if (c.msgId != FRAME_MSG_KEY_REMAP) {
            EXPECT_EQ(Handled()[0].arg, c.argIsResult ? (const void *)out : (const void *)record) << c.handler;
        }
        // The whole list is compared, so a message passed on twice would fail. The close query
        // leaves no 1000 entry, because s_veto is off and the veto stays 0.
        EXPECT_EQ(Below(), std::vector<uint32_t>{ c.msgId }) << c.handler;
    }
    // The word messages give the flag.
    for (uint32_t msgId : { FRAME_MSG_ENABLE, FRAME_MSG_MOUSE_OVER, FRAME_MSG_SHOW }) {
        // The flag is sent as the pointer value itself, 0 or 1, just as Dispatch tests it.
        for (uintptr_t flag : { 0u, 1u }) {
            Handled().clear();
            Deliver(id, msgId, reinterpret_cast<void *>(flag), nullptr);
            ASSERT_EQ(Handled().size(), 1u);
            EXPECT_EQ(Handled()[0].arg != nullptr, flag != 0) << msgId;
        }
    }
    // A message no handler takes goes straight on.
    Handled().clear();
    Below().clear();
    // Dispatch has no case for this message, so it takes the default branch.
    Deliver(id, FRAME_MSG_BOUNDS_TEST, record, nullptr);
    EXPECT_TRUE(Handled().empty());
    EXPECT_EQ(Below(), std::vector<uint32_t>{ FRAME_MSG_BOUNDS_TEST });
}

// Private runs before Dispatch, so an answered message shows up in neither log and its answer
// comes back unchanged.
TEST_F(UiCtl, PrivateMessagesAnsweredByTheWindowStopThere) {
    FrameId id = Window();
    EXPECT_EQ(Deliver(id, FRAME_MSG_EX, reinterpret_cast<void *>(70), nullptr), 7);
    EXPECT_TRUE(Below().empty());
    EXPECT_TRUE(Handled().empty());
    // One it does not know is dispatched, reaches no handler and goes on.
    Deliver(id, FRAME_MSG_EX + 1, nullptr, nullptr);
    // The null msg is not 70, so Private returned false and the message took the normal way.
    EXPECT_TRUE(Handled().empty());
    EXPECT_EQ(Below(), std::vector<uint32_t>{ FRAME_MSG_EX + 1 });
}

// Closes the same frame twice, first with the veto on and then off, to show that the veto alone
// kept it alive.
TEST_F(UiCtl, TheVetoKeepsTheWindowAndTheQueryStillGoesOn) {
    FrameId id = Window();
    s_veto = true;
    In([&] { FrameClose(id); });
    In([&] { EXPECT_TRUE(FrameIsValid(id)); });
    // 1001 is 1000 plus the veto of 1, so the class below saw the query after the handler had
    // written to it. The log is searched because closing may bring other messages too.
    EXPECT_NE(std::find(Below().begin(), Below().end(), 1001u), Below().end());
    s_veto = false;
    In([&] { FrameClose(id); });
    In([&] { EXPECT_FALSE(FrameIsValid(id)); });
}

// Follows the instance word from create to destroy and one message beyond. The window is the
// frame's only class here, so nothing goes to Below.
TEST_F(UiCtl, CreateTakesTheParamAndDestroyClearsTheWord) {
    int param = 0;
    FrameId id = 0;
    In([&] { id = FrameCreate(0, 0, 0, UiCtlInstanceProc<Logger>, &param, nullptr); });
    ASSERT_FALSE(Handled().empty());
    EXPECT_EQ(Handled()[0].handler, "OnCreate");
    // The address given to FrameCreate arrives unwrapped, not as a pointer to it.
    EXPECT_EQ(Handled()[0].arg, &param);
    void ** slot = nullptr;
    In([&] {
        Frame * frame = IFrameLookup(id);
        FrameClass & entry = frame->msg.m_classes[frame->msg.m_classes.Count() - 1];
        // The word's address is kept so that the headers built by hand below work on the frame's
        // real slot.
        slot = &entry.param;
        EXPECT_EQ(static_cast<UiCtlInstance *>(entry.param)->m_frameId, id);
    });
    Handled().clear();
    // The word as the destroy leaves it, to read after the frame is gone.
    void * word = reinterpret_cast<void *>(1);
    // The word starts as a non-null value, so finding null at the end proves that it was read from
    // a cleared slot.
    In([&] {
        FrameMsgHdr hdr = { id, FRAME_MSG_DESTROY, slot, 0, 0, 0 };
        UiCtlInstanceProc<Logger>(hdr, nullptr, nullptr);
        word = *slot;
        // A later message to the emptied slot does nothing.
        FrameMsgHdr later = { id, FRAME_MSG_TIMER, slot, 0, 0, 0 };
        FrameMsgTimer timer = { 0, 0 };
        // With the word empty the procedure returns 0 before Dispatch, so OnTimer is not logged.
        EXPECT_EQ(UiCtlInstanceProc<Logger>(later, &timer, nullptr), 0);
        // The real destroy finds the slot already empty, so the window is neither told nor deleted
        // a second time; the single log entry checked below depends on it.
        FrameDestroy(id);
    });
    EXPECT_EQ(word, nullptr);
    ASSERT_EQ(Handled().size(), 1u);
    EXPECT_EQ(Handled()[0].handler, "OnDestroy");
}

// The default handlers do nothing, yet a drawing pass must still bring the content message to the
// class below.
TEST_F(UiCtl, APlainWindowShowsNothingAndPassesEverythingOn) {
    FrameId id = 0;
    In([&] {
        id = FrameCreate(0, 0, 0, BelowProc, nullptr, nullptr);
        FrameAddClass(id, UiCtlInstanceProc<Plain>, 0);
        // Gives the frame an area of 50 by 50 before the pass.
        FrameSetRect(id, { 0, 0 }, { 50, 50 });
    });
    Below().clear();
    Pass();
    EXPECT_NE(std::find(Below().begin(), Below().end(), FRAME_MSG_UPDATE_CONTENT), Below().end());
    In([&] { FrameDestroy(id); });
}

} // namespace
