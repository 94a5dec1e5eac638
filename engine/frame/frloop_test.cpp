// The frame loop drawing through the graphics core on its recording back
// end, driven by an event context
// with an injected platform.
#include "engine/frame/frgrtest.h"
#include "engine/frame/frtest.h"

#include "engine/event/eventtest.h"
#include "engine/event/evtgr.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"

#include "base/os/win32/osfile.h"
#include "base/rtl/exe/file.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace frtest;

namespace {

using Seqs = std::vector<std::string>;

// Broadcast records as a subscriber saw them.
struct Seen {
    // msgId is set for every record. The other members depend on the message, so a test must know
    // which ones RecordBroadcast fills before it indexes them.
    uint32_t msgId;
    std::vector<float> floats;
    std::vector<uint32_t> words;
    void * pointer = nullptr;
};

// The hook is a plain function with no test object to write to, so the log is one static vector
// shared by every test; SetUp empties it.
std::vector<Seen> & SeenLog () {
    static std::vector<Seen> s_seen;
    return s_seen;
}

// A frame whose content is one solid quad, and the quad's model.
FrameId s_quadFrame;
// Written when RecordBroadcast builds the content of s_quadFrame, so it stays null until that
// frame has first been asked for its content.
HGrModel s_quad;

// Installed by SetUp as the hook of ScriptOf<3>. It gives s_quadFrame its quad when content is
// asked for, and copies the values of broadcast messages into SeenLog. It never writes the answer
// and returns false on every path, unlike the hook in RootProcAnswersElementsWithASolidQuad, which
// answers and returns true.
bool RecordBroadcast (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
    if (hdr.msgId == FRAME_MSG_UPDATE_CONTENT && hdr.frameId == s_quadFrame) {
        const uint32_t color = 0xFF102030;
        HGrMaterial material = GrMaterialCreateSolidEx(&color, 0x3e0, 0);
        FrameAddMaterialContent(hdr.frameId, static_cast<FrameMsgUpdateContent *>(msg)->rect, material, { 1, 1 }, { 0, 0 }, 0, &s_quad);
        // Only this function's own handle is dropped; the model built from the material goes on
        // using it.
        HandleClose(material);
        return false;
    }
    Seen seen = { hdr.msgId, {}, {}, nullptr };
    switch (hdr.msgId) {
        case FRAME_MSG_FRAME: {
            FrameMsgFrame * f = static_cast<FrameMsgFrame *>(msg);
            seen.floats = { f->smoothed, f->raw };
            seen.pointer = f->frame;
            break;
        }
        case FRAME_MSG_TICK: {
            FrameMsgTick * t = static_cast<FrameMsgTick *>(msg);
            seen.floats = { t->smoothed, t->raw };
            break;
        }
        case FRAME_MSG_PRE_DRAW:
            seen.floats = { static_cast<FrameMsgPreDraw *>(msg)->renderSeconds };
            break;
        case FRAME_MSG_LANGUAGE: {
            FrameMsgLanguage * l = static_cast<FrameMsgLanguage *>(msg);
            seen.words = { l->language, l->flag };
            break;
        }
        case FRAME_MSG_APP_MESSAGE: {
            FrameMsgAppMessage * a = static_cast<FrameMsgAppMessage *>(msg);
            seen.words = { a->code, a->source, a->bytes };
            seen.pointer = const_cast<void *>(a->data);
            // The data is read only when its size is not zero, so words holds three entries for an
            // empty message and four otherwise, the last being the first data byte.
            if (a->bytes)
                seen.words.push_back(*static_cast<const uint8_t *>(a->data));
            break;
        }
        case FRAME_MSG_TIMER: {
            FrameMsgTimer * t = static_cast<FrameMsgTimer *>(msg);
            seen.words = { t->code };
            seen.floats = { t->elapsed };
            break;
        }
        default:
            // Messages with no case of their own are kept by id alone if they lie between
            // FRAME_MSG_FRAME and FRAME_MSG_SCREEN_SIZE, as FRAME_MSG_END_FRAME does. Those
            // outside the range, content requests for other frames among them, are not logged.
            if (hdr.msgId < FRAME_MSG_FRAME || hdr.msgId > FRAME_MSG_SCREEN_SIZE)
                return false;
    }
    SeenLog().push_back(seen);
    return false;
}

std::vector<uint32_t> SeenIds () {
    std::vector<uint32_t> ids;
    for (const Seen & s : SeenLog())
        ids.push_back(s.msgId);
    return ids;
}

// Gives each test a fresh event context on a fake platform and a recording device. The frame
// system itself is left to Start, so that a test can raise a display size or set context flags
// before FrameInit runs.
class FrameLoop : public testing::Test {
protected:
    EventContext * m_context = nullptr;
    HGrDevice m_device = nullptr;

    // Scripts, logs and the fake platform are global and outlive a test, so all are put back
    // first. The context is created only after the fake operations are in place, and the hook is
    // installed after ResetScripts.
    void SetUp () override {
        frgr::Reset();
        ResetScripts();
        IFrameResetForTest();
        Log().clear();
        SeenLog().clear();
        s_quadFrame = 0;
        s_quad = nullptr;
        evtest::F() = evtest::Fake();
        EventSetPlatformOps(&evtest::FakeOps());
        EventResetForTest();
        m_context = EventContextCreateEx(
            EVENT_CTX_INTERACTIVE, [] (const EventHdr &, const void *) {}, 0, nullptr, nullptr, nullptr, nullptr, 0);
        // The first step starts the context's clock.
        EventIdleProc(evtest::F().ms, 1);
        m_device = frgr::CreateDevice();
        ScriptOf<3>().hook = RecordBroadcast;
    }

    // The device shows the cursor and it is hidden, so that the passes
    // hold only the frame loop's own calls.
    void Start () {
        GrRecordSetAdapter(0, 0x40);
        In([&] {
            FrameInit(m_device);
            FrameShowCursor(false);
        });
        // Drops what initialisation and hiding the cursor recorded, so the first Sent of a test
        // reports only what came after Start.
        frgr::ClearCalls();
    }
    // The types of the records the device sent since the last look.
    static std::vector<uint32_t> Sent () {
        // The types are copied before the record is emptied, so each call consumes what it
        // returns. SeenLog is separate and is not touched.
        std::vector<uint32_t> types = frgr::Types();
        frgr::ClearCalls();
        return types;
    }

    // Takes things down in the reverse order of their making: the frame system inside the context,
    // then the context, then the fixture's device handle. FrameTerm is also reached by tests that
    // never called Start or have already terminated the frame system, so it has to accept both.
    void TearDown () override {
        In([] { FrameTerm(); });
        // The context's end detaches the event system's device.
        EventQuitAll();
        // Contexts do not end at once: each round runs the idle procedure and moves the fake clock
        // on by 1 ms. The limit of 100 rounds turns a context that never ends into a failed
        // expectation instead of a hang.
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
        HandleClose(m_device);
        frgr::Reset();
    }

    // Runs f through evtest::In on the fixture's context. Calls that create, change or destroy
    // frames go through here.
    template <class T>
    void In (T f) {
        evtest::In(m_context, f);
    }

    // bytes has to be the exact size of the event's data; the handlers for ticks and display sizes
    // assert on it.
    void Raise (unsigned id, unsigned bytes, const void * data) {
        In([&] { EventRaise(m_context, id, bytes, data, true, false); });
    }

    // ms is the raw time in milliseconds: 16 arrives in FRAME_MSG_TICK as a raw time of 0.016.
    void Tick (uint32_t ms) { Raise(EVENT_TICK, 4, &ms); }

    // The 16 given here is fixed and does not set the time of the pass. That comes from the ticks
    // before it: three steps of 200 ms bring a timer to 0.6 s, not 0.048 s.
    void Pass () {
        uint32_t elapsed = 16;
        Raise(EVENT_FRAME, 4, &elapsed);
    }

    // The tick has to come first, because the pass works with the time the tick brought.
    void Step (uint32_t ms) {
        Tick(ms);
        Pass();
    }

    // Can be raised before or after Start. Raised before, the size is already in force and the
    // first pass sends no clear; raised after, the next pass clears once.
    void Display (uint32_t width, uint32_t height) {
        EventSize size = { width, height };
        Raise(EVENT_DISPLAY_SIZE, sizeof(size), &size);
    }

    // Passes of ms each until one presents nothing (at most 1000): how
    // many presented, and the render time they drew.
    unsigned PresentsUntilIdle (uint32_t ms, float * seconds = nullptr) {
        // seconds adds up the render times in FRAME_MSG_PRE_DRAW, so it stays 0 unless a frame is
        // subscribed to that message. The log is emptied before each pass so that no time is added
        // twice. The idle pass that ends the loop is not counted, and a result of 1000 means the
        // loop never went idle.
        unsigned presented = 0;
        float drawn = 0;
        for (unsigned pass = 0; pass < 1000; ++pass) {
            SeenLog().clear();
            Step(ms);
            std::vector<uint32_t> sent = Sent();
            if (std::count(sent.begin(), sent.end(), uint32_t(DDI_CMD_PRESENT)) == 0)
                break;
            ++presented;
            for (const Seen & seen : SeenLog())
                drawn += seen.msgId == FRAME_MSG_PRE_DRAW ? seen.floats[0] : 0;
        }
        if (seconds)
            *seconds = drawn;
        return presented;
    }

    // A frame of procedure D under the root, subscribed to ids.
    FrameId Subscriber (std::vector<uint32_t> ids) {
        // Every call makes a new frame, even with no ids, which lets a test see which id is handed
        // out next.
        FrameId id = 0;
        In([&] {
            id = FrameCreate(0, 0, 0, D, nullptr, nullptr);
            for (uint32_t msgId : ids)
                FrameSubscribe(id, msgId);
        });
        return id;
    }
};

TEST_F(FrameLoop, InitAttachesTheDeviceAndBuildsTheRoot) {
    Start();
    EXPECT_TRUE(FrameIsValid(1));
    EXPECT_EQ(FrameGetParent(1), 0u);
    // A second FrameInit without a FrameTerm between them asserts.
    In([&] { EXPECT_EQ(AssertionOf([&] { FrameInit(m_device); }), "!s_initialized"); });
    // The event system holds its own reference to the device.
    EXPECT_EQ(AssertionOf([&] { EventGrAttachDevice(m_device); }), "!s_grDevice");
}

TEST_F(FrameLoop, InitWithoutADisplayUses1024By768AndDrawsNothing) {
    Start();
    float w, h;
    IFrameGetRootSize(&w, &h);
    EXPECT_EQ(w, 1024.0f);
    EXPECT_EQ(h, 768.0f);
    Subscriber({ FRAME_MSG_FRAME, FRAME_MSG_PRE_DRAW, FRAME_MSG_END_FRAME });
    Step(16);
    // Of the three messages subscribed to, only FRAME_MSG_FRAME arrives: without a display the
    // pass stops before the drawing messages.
    EXPECT_EQ(SeenIds(), (std::vector<uint32_t>{ FRAME_MSG_FRAME }));
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{}));
}

// Each tick moves an average an eighth of the way to the raw time and adds an eighth of the carry,
// the raw time not yet paid out. First tick: 0.016 / 8 = 0.002, leaving a carry of 0.014. Second:
// the average becomes 0.002 + 0.014 / 8 = 0.00375, and 0.014 / 8 = 0.00175 of carry makes 0.0055.
TEST_F(FrameLoop, TicksAreSmoothedAndTheCarryPaidOut) {
    Start();
    Subscriber({ FRAME_MSG_TICK });
    Tick(16);
    Tick(16);
    ASSERT_EQ(SeenLog().size(), 2u);
    EXPECT_FLOAT_EQ(SeenLog()[0].floats[0], 0.002f);
    EXPECT_FLOAT_EQ(SeenLog()[1].floats[0], 0.0055f);
    EXPECT_FLOAT_EQ(SeenLog()[1].floats[1], 0.016f);
    for (int i = 0; i < 6; ++i)
        Tick(16);
    float sum = 0;
    for (const Seen & s : SeenLog())
        sum += s.floats[0];
    // A long tick pays the whole carry out at once: the smoothed times
    // then add up to the raw ones.
    Tick(1000);
    // Whatever the long tick reports above its own second is the carry it paid out. It is positive
    // because the smoothed times lag behind the raw ones while the average climbs from zero.
    float carried = SeenLog().back().floats[0] - 1.0f;
    EXPECT_NEAR(sum + SeenLog().back().floats[0], 8 * 0.016f + 1.0f, 1e-5);
    EXPECT_GT(carried, 0.0f);
    // The average is left alone by it: the next tick starts from it with
    // no carry.
    float averageBefore = 0;
    // Repeats the average over the eight ticks of 16 ms, leaving out the long one. It reaches
    // about 0.0105, so the next tick should report about 0.0112.
    for (int i = 0; i < 8; ++i)
        averageBefore += (0.016f - averageBefore) * 0.125f;
    Tick(16);
    EXPECT_NEAR(SeenLog().back().floats[0], averageBefore + (0.016f - averageBefore) * 0.125f, 1e-6);
}

TEST_F(FrameLoop, AZeroTickBroadcastsNothingAndReleasesNoIds) {
    Start();
    Subscriber({ FRAME_MSG_TICK, FRAME_MSG_FRAME });
    FrameId doomed = Subscriber({});
    In([&] { FrameDestroy(doomed); });
    Step(0);
    EXPECT_EQ(SeenIds(), (std::vector<uint32_t>{}));
    // The id of a destroyed frame is not free for reuse at once. The zero tick released nothing,
    // so the new frame gets another id; after the tick of 16 ms the old one is handed out again.
    EXPECT_NE(Subscriber({}), doomed);
    Tick(16);
    EXPECT_EQ(Subscriber({}), doomed);
}

TEST_F(FrameLoop, APassBroadcastsInOrderAndDrawsThroughTheDevice) {
    Display(1024, 768);
    Start();
    // Subscribed in roughly the reverse of the expected order, so the sequence seen below comes
    // from the loop and not from the order of subscribing.
    FrameId id = Subscriber({ FRAME_MSG_END_FRAME, FRAME_MSG_PRE_DRAW, FRAME_MSG_FRAME, FRAME_MSG_TICK });
    In([&] { FrameSetTimer(id, 7, 0); });
    Subscriber({}); // subscribed to nothing: receives nothing
    Tick(16);
    Pass(); // the timer of 0 s is first examined here
    EXPECT_EQ(SeenIds(), (std::vector<uint32_t>{ FRAME_MSG_TICK, FRAME_MSG_FRAME, FRAME_MSG_TIMER, FRAME_MSG_PRE_DRAW, FRAME_MSG_END_FRAME }));
    // Counts deliveries of FRAME_MSG_FRAME to frames other than the subscriber, using the script
    // log, which notes the receiving frame.
    unsigned receivers = 0;
    for (const Msg & m : Log())
        receivers += m.msgId == FRAME_MSG_FRAME && m.frameId != id;
    EXPECT_EQ(receivers, 0u);
    // Entry 1 is FRAME_MSG_FRAME, after the tick. Its pointer is the address of the context's own
    // member, not of a copy.
    EXPECT_EQ(SeenLog()[1].pointer, &m_context->m_frame);
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{ DDI_CMD_SET_VIEWPORT, DDI_CMD_APPLY_STATE, DDI_CMD_PRESENT }));
}

TEST_F(FrameLoop, DisplaySizeChangesClearOnceAndAZeroSideStopsDrawing) {
    Start();
    Display(1280, 1024);
    Step(16);
    std::vector<GrRecordedCmd> clears = frgr::Of(DDI_CMD_CLEAR);
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{ DDI_CMD_CLEAR, DDI_CMD_SET_VIEWPORT, DDI_CMD_PRESENT }));
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].payload, (std::vector<uint32_t>{ 2, 0 }));
    // Cleared once; drawn again while the resized window settles.
    Step(16);
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{ DDI_CMD_SET_VIEWPORT, DDI_CMD_APPLY_STATE, DDI_CMD_PRESENT }));
    Display(0, 1024);
    Step(16);
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{}));
    float w, h;
    IFrameGetRootSize(&w, &h);
    // A display with a zero side stops the drawing but leaves the root at its last usable size.
    EXPECT_EQ(w, 1280.0f);
    // Large enough for both wrong sizes: 12 bytes where a display size has 8, and 8 where a tick
    // has 4.
    uint32_t wrong[3] = {};
    In([&] { EXPECT_EQ(AssertionOf([&] { EventDispatch(m_context, 0, EVENT_DISPLAY_SIZE, 12, wrong, nullptr); }), "hdr.bytes == sizeof(*data)"); });
    In([&] { EXPECT_EQ(AssertionOf([&] { EventDispatch(m_context, 0, EVENT_TICK, 8, wrong, nullptr); }), "hdr.bytes == sizeof(*data)"); });
}

TEST_F(FrameLoop, TimeWithoutAScreenIsDrawnAsOneStepOfAtMostASecond) {
    Start();
    Subscriber({ FRAME_MSG_PRE_DRAW });
    Step(100);
    Step(100);
    Step(100);
    // Passes without a screen send no FRAME_MSG_PRE_DRAW, but their time is kept for the first
    // pass that can draw.
    EXPECT_EQ(SeenIds(), (std::vector<uint32_t>{}));
    Display(1024, 768);
    Step(16);
    ASSERT_EQ(SeenLog().size(), 1u);
    // The three owed smoothed times, not the pass's own.
    float owed = 0, average = 0, carry = 0;
    // The same smoothing as in TicksAreSmoothedAndTheCarryPaidOut. Ticks of 0.1 s give 0.0125,
    // 0.034375 and about 0.0521, so about 0.099 s is owed, not the raw 0.3 s.
    for (int i = 0; i < 3; ++i) {
        average += (0.1f - average) * 0.125f;
        float smoothed = average + carry * 0.125f;
        carry += 0.1f - smoothed;
        owed += smoothed;
    }
    EXPECT_FLOAT_EQ(SeenLog()[0].floats[0], owed);
    // More than a second owed is drawn as one second.
    Display(0, 0);
    for (int i = 0; i < 3; ++i)
        Step(600);
    Display(1024, 768);
    Step(16);
    EXPECT_FLOAT_EQ(SeenLog().back().floats[0], 1.0f);
}

// The root keeps the screen's proportions, but pixelScale is not always rootWidth / width. For
// 1024 x 600 it is 1137.78 / 1024 = 1.1111; for 640 x 480 the root is 792 / 640 = 1.2375 times the
// screen and the scale is still 1.
struct ScreenCase {
    uint32_t width, height;
    float rootWidth, rootHeight, pixelScale;
};

TEST_F(FrameLoop, ScreenSizesGiveRootSizesAndPixelScales) {
    static const ScreenCase s_cases[] = {
        { 640, 480, 792, 594, 1 },
        { 1024, 768, 1024, 768, 1 },
        { 1280, 1024, 1280, 1024, 1 },
        { 1024, 600, 1137.78f, 666.67f, 1.11111f },
        { 800, 500, 857.6f, 536, 1 },
    };
    Start();
    for (const ScreenCase & c : s_cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Display(c.width, c.height);
        // The root size follows the display event itself; no tick or pass is needed in between.
        float w, h;
        IFrameGetRootSize(&w, &h);
        EXPECT_NEAR(w, c.rootWidth, 0.01);
        EXPECT_NEAR(h, c.rootHeight, 0.01);
        EXPECT_NEAR(FrameGetPixelScale(), c.pixelScale, 1e-5);
    }
}

TEST_F(FrameLoop, OnlyANewScreenSizeIsBroadcast) {
    Start();
    Subscriber({ FRAME_MSG_SCREEN_SIZE });
    Display(1024, 768); // the size the frame system started with
    EXPECT_EQ(SeenIds(), (std::vector<uint32_t>{}));
    Display(1280, 1024);
    // Repeats the size just set, which must add no second message.
    Display(1280, 1024);
    EXPECT_EQ(SeenIds(), (std::vector<uint32_t>{ FRAME_MSG_SCREEN_SIZE }));
    Display(800, 600);
    EXPECT_EQ(SeenLog().size(), 2u);
}

TEST_F(FrameLoop, UiScaleAndSnapping) {
    Display(1280, 1024);
    Start();
    // With a pixel scale of 1, FrameSnapValue goes up to the next whole number but forgives a
    // small excess: 10.005 stays at 10 and 10.02 becomes 11. FrameSnapPoint rounds to the nearest
    // instead, so 10.4 gives 10.
    EXPECT_EQ(FrameSnapValue(10.005f), 10.0f);
    EXPECT_EQ(FrameSnapValue(10.02f), 11.0f);
    float point[2] = { 10.4f, 10.6f };
    FrameSnapPoint(point);
    EXPECT_EQ(point[0], 10.0f);
    EXPECT_EQ(point[1], 11.0f);
    In([] { FrameSetUiScale(-1); });
    EXPECT_EQ(FrameGetUiScale(), -1);
    EXPECT_FALSE(FrameIsUiScaleAuto());
    // A step of -1 makes the factor 0.9. The root grows to 1280 / 0.9 = 1422.2 units and one pixel
    // covers 1 / 0.9 = 1.1111 units.
    EXPECT_NEAR(FrameGetUiScaleFactor(), 0.9f, 1e-6);
    EXPECT_NEAR(FrameGetPixelScale(), 1 / 0.9f, 1e-5);
    float w, h;
    IFrameGetRootSize(&w, &h);
    EXPECT_NEAR(w, 1280 / 0.9f, 0.01);
    // Snapping follows the pixel scale.
    float rect[4] = { 0.5f, 1.2f, 2.3f, 3.4f };
    FrameSnapRect(rect);
    float ps = FrameGetPixelScale();
    // A snapped edge is a whole number of pixels, so v / ps + 0.5 has a fraction of 0.5. The added
    // half keeps a tiny rounding error, such as 2.99999 for 3, from wrapping the fraction to
    // nearly 1.
    for (float v : rect)
        EXPECT_NEAR(std::fmod(v / ps + 0.5f, 1.0f), 0.5f, 1e-4);
    // 2.3 units are 2.07 pixels, and the edge goes up to 3, not to the nearest pixel.
    EXPECT_NEAR(rect[2], 3 * ps, 1e-5);
}

TEST_F(FrameLoop, UiScaleWithoutADisplayKeepsTheLastScreenSize) {
    Start();
    In([] { FrameSetUiScale(-2); });
    float w, h;
    IFrameGetRootSize(&w, &h);
    // A step of -2 makes the factor 0.8, so the starting 1024 x 768 becomes 1280 x 960 units.
    EXPECT_NEAR(w, 1024 / 0.8f, 0.01);
    EXPECT_NEAR(h, 768 / 0.8f, 0.01);
}

TEST_F(FrameLoop, LanguageChangesAreBroadcast) {
    Display(1280, 1024);
    Start();
    Subscriber({ FRAME_MSG_LANGUAGE, FRAME_MSG_SCREEN_SIZE });
    In([] { FrameSetLanguage(3, 1); });
    In([] { FrameSetLanguage(4, 2); });
    // Exactly two records also shows that a language change sends no FRAME_MSG_SCREEN_SIZE. The
    // second argument does not arrive as given: 1 is seen as 0, and 2 as 1.
    ASSERT_EQ(SeenLog().size(), 2u);
    EXPECT_EQ(SeenLog()[0].words, (std::vector<uint32_t>{ 3, 0 }));
    EXPECT_EQ(SeenLog()[1].words, (std::vector<uint32_t>{ 4, 1 }));
}

TEST_F(FrameLoop, ApplicationMessagesAreBroadcastWithTheirBytes) {
    Start();
    Subscriber({ FRAME_MSG_APP_MESSAGE });
    // The event is a 12 byte header followed at once by its data, here 3 bytes. The header's last
    // field has to agree with the number of bytes that follow.
    uint8_t payload[12 + 3] = {};
    EventMessage header = { 0x1234, 5, 3 };
    std::memcpy(payload, &header, sizeof(header));
    payload[12] = 0xAB;
    Raise(EVENT_MESSAGE, sizeof(payload), payload);
    ASSERT_EQ(SeenLog().size(), 1u);
    EXPECT_EQ(SeenLog()[0].words, (std::vector<uint32_t>{ 0x1234, 5, 3, 0xAB }));
}

TEST_F(FrameLoop, TimersRunOnTheRawSecondsOfEachPass) {
    Start();
    FrameId id = Subscriber({});
    In([&] { FrameSetTimer(id, 9, 0.5f); });
    // The timer stands at 0.2, 0.4 and 0.6 s after the three passes, so it first passes 0.5 s in
    // the third. The message carries the whole 0.6 s and reaches the frame although it subscribed
    // to nothing.
    for (int i = 0; i < 3; ++i)
        Step(200);
    ASSERT_EQ(SeenLog().size(), 1u);
    EXPECT_EQ(SeenLog()[0].words[0], 9u);
    EXPECT_NEAR(SeenLog()[0].floats[0], 0.6f, 1e-6);
    EXPECT_EQ(Of(FRAME_MSG_TIMER).size(), 1u);
}

TEST_F(FrameLoop, CaptureModeSavesEachPassAsABitmap) {
    // A replay finds the folder "Capture" in the current directory.
    wchar_t temp[260], testDir[260], previous[260], path[300];
    GetDir(260, previous);
    OsGetTempPath(260, temp);
    StrPrintf(testDir, 260, L"%szq-frame-capture", temp);
    StrPrintf(path, 300, L"%s\\Capture", testDir);
    OsCreateDirectory(testDir);
    OsCreateDirectory(path);
    ASSERT_TRUE(OsSetCurrentDir(testDir));
    // The flag has to be set while FrameInit runs, since that is where capture mode is chosen; it
    // is taken off again right after Start.
    m_context->m_flags |= EVENT_CTX_PLAYBACK;
    Display(1024, 768);
    Start();
    m_context->m_flags &= ~EVENT_CTX_PLAYBACK;
    EXPECT_EQ(GrDeviceGetModeMetric(m_device, 1, GR_METRIC_WIDTH), 640u);
    EXPECT_EQ(GrDeviceGetModeMetric(m_device, 1, GR_METRIC_HEIGHT), 480u);
    EXPECT_EQ(GrDeviceGetMode(m_device), 1u);
    // The screen the back end captures: pixel i is 0xFF000000 | i.
    std::vector<uint32_t> screen(640 * 480);
    for (uint32_t i = 0; i < screen.size(); ++i)
        screen[i] = 0xFF000000u | i;
    GrRecordSetCaptureSource(screen.data(), GR_FORMAT_ARGB8888, { 640, 480 }, 640 * 4);
    frgr::ClearCalls();
    Step(16);
    // The capture is sent before the present, so each pass saves its own picture.
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{ DDI_CMD_SET_VIEWPORT, DDI_CMD_CAPTURE, DDI_CMD_APPLY_STATE, DDI_CMD_PRESENT }));
    Step(16);
    const wchar_t * names[] = { L"Capture\\00000000.bmp", L"Capture\\00000001.bmp" };
    for (const wchar_t * name : names) {
        void ** bits = nullptr;
        uint32_t format = 0;
        GrDims dims{};
        ASSERT_TRUE(GrImageLoadFile(name, &bits, nullptr, &format, &dims, nullptr));
        EXPECT_EQ(dims.x, 640u);
        EXPECT_EQ(dims.y, 480u);
        // Pixel 0x0102 of the screen, whichever way the file stores rows.
        const uint8_t * level = static_cast<const uint8_t *>(bits[0]);
        // The file's format decides the step between pixels. Pixel 0x102 is the 259th of the first
        // row; its bytes are stored blue, green, red, so the value 0xFF000102 reads as 02, 01, 00.
        unsigned bytes = ImgFmtGetBitCount(format) / 8;
        EXPECT_EQ(level[bytes * 0x102], 0x02);
        EXPECT_EQ(level[bytes * 0x102 + 1], 0x01);
        EXPECT_EQ(level[bytes * 0x102 + 2], 0x00);
        GrImageFree(bits);
        // The bitmaps have to go, because a folder can be removed only when it is empty.
        EXPECT_TRUE(FileDelete(name, nullptr));
    }
    GrRecordSetCaptureSource(nullptr, 0, { 0, 0 }, 0);
    // Windows does not remove a process's current directory, so the previous one is restored
    // before the folders are deleted.
    OsSetCurrentDir(previous);
    OsRemoveDirectory(path);
    OsRemoveDirectory(testDir);
    In([] { FrameTerm(); });
}

// The root procedure's element content.

TEST_F(FrameLoop, RootProcAnswersElementsWithASolidQuad) {
    Display(1024, 600); // pixel scale 1.1111
    Start();
    static HGrModel s_model;
    // The hook captures nothing and reaches the model through this static, which is reset because
    // it would keep its value if the test ran again in the same process.
    s_model = nullptr;
    // Replaces RecordBroadcast for this test. Bit 8 of invalidLayers is 1 << 3, so the extra
    // element is added only when layer 3 has to be rebuilt. Every message is then passed on to
    // FrameRootProc, whose result becomes the answer.
    ScriptOf<3>().hook = [] (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
        if (hdr.msgId == FRAME_MSG_UPDATE_CONTENT && (static_cast<FrameMsgUpdateContent *>(msg)->invalidLayers & 8)) {
            float rect[4] = { 0.5f, 1, 3, 4.5f };
            FrameAddElementContent(hdr.frameId, 0, 0, rect, 3, &s_model);
        }
        *answer = FrameRootProc(hdr, msg, result);
        return true;
    };
    FrameId id = Subscriber({});
    In([&] { FrameSetRect(id, { 0, 0 }, { 10, 10 }); });
    Step(16);
    HGrModel model = s_model;
    ASSERT_TRUE(model);
    CIGrModel * m = frgr::Model(model);
    EXPECT_EQ(IGrModelGetDebugId(m), 0x66726d65u);
    EXPECT_EQ(IGrModelGetLayer(m), 6u);
    const GrMatrix * slot = IGrModelGetWorldTransform(m, 0);
    EXPECT_EQ(slot->m[0][0], 1.0f);
    EXPECT_EQ(slot->m[0][3], 0.0f);
    ASSERT_EQ(IGrModelGetSubmodelCount(m), 1u);
    frgr::Material material = frgr::MaterialOf(model);
    EXPECT_EQ(material.flags, 0x3e0u);
    // A solid white texture of the primitive builders.
    HGrTexture white = nullptr;
    {
        uint32_t color = 0xffffffff;
        white = GrTextureCreateSolid(&color);
    }
    // A DXT1 block of 4 x 4 pixels takes 8 bytes, so comparing one block of each texture is enough
    // for a solid colour.
    uint8_t want[8], got[8];
    DdiTextureBlt(IGrTextureGetId(IGrTextureFromHandle(white)), want, GR_FORMAT_DXT1, 8, 0);
    DdiTextureBlt(material.textureIds.at(0), got, GR_FORMAT_DXT1, 8, 0);
    EXPECT_EQ(std::memcmp(want, got, 8), 0);
    HandleClose(white);
    EXPECT_EQ(IGrGeosetGetFvf(frgr::Submodel(model)->geoset), 0x101u);
    // Two triangles that share the edge between corners 1 and 2.
    EXPECT_EQ(frgr::Indices(model), (std::vector<uint16_t>{ 0, 2, 1, 1, 2, 3 }));
    // The corners snapped to whole pixels of 1.1111 units: bottom left
    // first, the texture's top row at the top edge.
    struct Corner {
        // Position x, y, z, then the texture coordinates.
        float c[5];
    };
    std::vector<Corner> v = frgr::Vertices<Corner>(model);
    ASSERT_EQ(v.size(), 4u);
    float corners[4][5];
    std::memcpy(corners, v.data(), sizeof(corners));
    float ps = FrameGetPixelScale();
    // With 1.1111 units to a pixel, x0 is 0.45 pixels and goes up to 1, while y1 is 4.05 pixels
    // and goes up to 5.
    EXPECT_NEAR(corners[0][0], 1 * ps, 1e-5); // x0 0.5
    EXPECT_NEAR(corners[0][1], 1 * ps, 1e-5); // y0 1
    EXPECT_NEAR(corners[3][0], 3 * ps, 1e-5); // x1 3
    EXPECT_NEAR(corners[3][1], 5 * ps, 1e-5); // y1 4.5
    EXPECT_EQ(corners[0][3], 0.0f);
    EXPECT_EQ(corners[0][4], 1.0f);
    EXPECT_EQ(corners[3][3], 1.0f);
    EXPECT_EQ(corners[3][4], 0.0f);
    EXPECT_EQ(CMsg::Lookup(id)->content.CountModels(3), 1u);
    // Each material is held by its model only: layer 0 got the root
    // procedure's quad as well.
    EXPECT_EQ(CMsg::Lookup(id)->content.CountModels(0), 1u);
    // The handle returned through s_model is a reference of the test's own. It has to be closed
    // here, or the geometry would outlive the frame and the last check would fail.
    HandleClose(model);
    float rect[4] = { 0.5f, 1, 3, 4.5f };
    In([&] { EXPECT_EQ(AssertionOf([&] { FrameAddElementContent(id, 0, 0, rect, 10, nullptr); }), "add.layer < arrsize(s_layerColor)"); });
    GrSubmodel * sub = frgr::Submodel(CMsg::Lookup(id)->content.m_layers[3][0]);
    // The id is read while the frame still exists, since the submodel goes away with it.
    uint32_t geosetId = IGrGeosetGetId(sub->geoset);
    In([&] { FrameDestroy(id); });
    // The frame held the last references: the geometry's id is dead.
    EXPECT_FALSE(IGrIdIsValid(DDI_ID_GEOSET, geosetId));
}

TEST_F(FrameLoop, ADeviceThatCannotBeValidatedIsFatal) {
    // Makes the recording back end answer this command with an error, so validation fails inside
    // EventGrAttachDevice. Start is not called, because FrameInit would attach the device itself.
    GrRecordFailType(DDI_CMD_APPLY_STATE, DDI_ERROR);
    GrDeviceSetTitle(m_device, L"pending");
    In([&] { EXPECT_EQ(AssertionOf([&] { EventGrAttachDevice(m_device); }), "Failed to validate Gr device"); });
    // The context's end still drops the reference taken.
}

} // namespace

// Whether the device was sent a present since the last look.
bool Presented (const std::vector<uint32_t> & sent) {
    // Exactly one present counts; a pass that presented twice gives false as well.
    return std::count(sent.begin(), sent.end(), uint32_t(DDI_CMD_PRESENT)) == 1;
}

TEST_F(FrameLoop, APassThatWouldShowTheSameSendsNothingAndEveryChangeShows) {
    Display(1024, 768);
    Start();
    Subscriber({ FRAME_MSG_END_FRAME });
    In([&] {
        s_quadFrame = FrameCreate(0, 0, 0, D, nullptr, nullptr);
        FrameSetRect(s_quadFrame, { 10, 10 }, { 100, 50 });
    });
    Step(16);
    ASSERT_TRUE(s_quad);
    EXPECT_TRUE(Presented(Sent()));
    // The window settles (passes of a second: three frames drawn in all).
    EXPECT_EQ(PresentsUntilIdle(1000), 2u);
    SeenLog().clear();
    Step(16);
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{}));
    // The frame still ends for those that count frames.
    EXPECT_EQ(SeenIds(), (std::vector<uint32_t>{ FRAME_MSG_END_FRAME }));
    struct Case {
        const char * what;
        std::function<void()> change;
    };
    const uint32_t red = 0xFFFF0000;
    const uint32_t constant[4] = { 1, 2, 3, 4 };
    // The cases run in order on the same quad and frame, so each starts from what the last one
    // left: what one hides, the next shows again. Each has to cause one drawn pass and no more.
    const Case cases[] = {
        { "alpha", [] { GrModelSetAlpha(s_quad, 0x80); } },
        { "colour", [&] { GrModelSetColor(s_quad, &red); } },
        { "hidden model", [] { GrModelSetVisible(s_quad, false); } },
        { "shown model", [] { GrModelSetVisible(s_quad, true); } },
        { "transform",
            [] {
                GrTransformIdentity(GR_TRANSFORM_WORLD);
                GrTransformTranslate(GR_TRANSFORM_WORLD, { 1, 0, 0 });
                GrModelSetTransform(s_quad, 0);
            } },
        { "material",
            [&] {
                HGrMaterial material = GrMaterialCreateSolidEx(&red, 0x3e0, 0);
                GrModelSetMaterial(s_quad, 0, material);
                HandleClose(material);
            } },
        { "shader constant", [&] { GrDeviceSetShaderConstant(nullptr, 0, constant); } },
        { "fog", [&] { GrDeviceSetFog(nullptr, &red, 1, 2); } },
        { "cursor", [] { GrDeviceSetCursor(nullptr, nullptr, { 0, 0 }); } },
        { "frame moved", [] { FrameSetRect(s_quadFrame, { 20, 10 }, { 100, 50 }); } },
        { "frame hidden", [] { FrameShow(s_quadFrame, 0); } },
        { "frame shown", [] { FrameShow(s_quadFrame, 1); } },
        { "new frame", [] { FrameSetRect(FrameCreate(0, 0, 0, D, nullptr, nullptr), { 0, 0 }, { 5, 5 }); } },
        { "material that changes with time drawn", [] { DdiDeviceNotifyRepaint(0); } },
    };
    for (const Case & c : cases) {
        // Several cases pass a null device, which stands for the default one, so m_device is made
        // the default first.
        In([&] { GrDeviceSetDefault(m_device); c.change(); });
        Step(16);
        EXPECT_TRUE(Presented(Sent())) << c.what;
        Step(16);
        EXPECT_EQ(Sent(), (std::vector<uint32_t>{})) << c.what;
    }
    // A new screen size clears and draws again.
    Display(800, 600);
    Step(16);
    EXPECT_TRUE(Presented(Sent()));
}

// The window system may not show the first frames presented after a
// change to the window (under Wine a resized window's drawing surface takes
// its size later): those passes draw on though nothing else changed.
TEST_F(FrameLoop, AfterAWindowChangeEveryPassDrawsForThreeFramesAndASecond) {
    Display(1024, 768);
    Start();
    struct Case {
        const char * what;
        std::function<void()> change;
    };
    // PresentsUntilIdle reads its seconds from this message.
    Subscriber({ FRAME_MSG_PRE_DRAW });
    // The first frame, in passes of a second.
    EXPECT_EQ(PresentsUntilIdle(1000), 3u);
    const Case cases[] = {
        { "window moved, sized or exposed", [&] { In([] { DdiDeviceNotifyWindowChange(0); }); } },
        { "device reset", [&] { In([&] { GrDeviceSetDefault(m_device); DdiDeviceNotifyReset(IGrDeviceGetDefaultId()); }); } },
        { "new screen size", [&] { Display(800, 600); } },
    };
    for (const Case & c : cases) {
        c.change();
        EXPECT_EQ(PresentsUntilIdle(1000), 3u) << c.what;
        // The first round, in passes of a second, shows the minimum of three frames; this one, in
        // passes of 16 ms, shows the minimum of a second. For the screen size case the change
        // repeats the size already set: that is not broadcast again, yet it must start the
        // settling anew.
        c.change();
        float seconds = 0;
        EXPECT_GT(PresentsUntilIdle(16, &seconds), 3u) << c.what;
        EXPECT_GE(seconds, 1.0f) << c.what;
        // Drawing has to end with the pass that completes the second, so the total may run over by
        // little more than one pass of 16 ms.
        EXPECT_LT(seconds, 1.02f) << c.what;
    }
}

// Drawing now, from inside a long piece of work: the frames' content is
// rebuilt and presented without a frame message or a timer; without a
// screen nothing is drawn.
TEST_F(FrameLoop, DrawNowPresentsWhatTheFramesShowOutsideThePass) {
    Start();
    Subscriber({ FRAME_MSG_FRAME, FRAME_MSG_PRE_DRAW, FRAME_MSG_END_FRAME, FRAME_MSG_TIMER });
    // No display has been raised yet, so this must neither broadcast nor send anything.
    In([] { FrameDrawNow(); });
    EXPECT_EQ(SeenIds(), (std::vector<uint32_t>{}));
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{}));
    Display(1024, 768);
    Step(16);
    SeenLog().clear();
    (void)Sent();
    // The frame is created and drawn within one call into the context, with no tick or pass
    // between, so only FrameDrawNow can have asked for its content and set s_quad.
    In([&] {
        s_quadFrame = FrameCreate(0, 0, 0, D, nullptr, nullptr);
        FrameSetRect(s_quadFrame, { 10, 10 }, { 100, 50 });
        FrameDrawNow();
        EXPECT_TRUE(s_quad) << "the new frame's content is built";
    });
    EXPECT_EQ(SeenIds(), (std::vector<uint32_t>{ FRAME_MSG_PRE_DRAW, FRAME_MSG_END_FRAME }));
    EXPECT_TRUE(Presented(Sent()));
}

TEST_F(FrameLoop, AFrameThatDrawsItselfDrawsEveryPass) {
    Display(1024, 768);
    Start();
    In([&] { FrameSetRect(FrameCreate(0, FRAME_STYLE_VIEW, 0, D, nullptr, nullptr), { 0, 0 }, { 50, 50 }); });
    for (int pass = 0; pass < 3; ++pass) {
        // Nothing is changed between the passes, and Sent empties the record after each, so every
        // pass has to present by itself.
        Step(16);
        EXPECT_TRUE(Presented(Sent())) << pass;
    }
}
