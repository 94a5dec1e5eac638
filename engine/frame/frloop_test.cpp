// The frame loop against the graphics stand-in, driven by an event context
// with an injected platform.
#include "engine/frame/frtest.h"
#include "engine/frame/test/grstandin.h"

#include "engine/event/eventtest.h"
#include "engine/event/evtgr.h"
#include "engine/gr/grmodel.h"

#include "base/os/win32/osfile.h"

#include <cmath>

using namespace frtest;

namespace {

using Seqs = std::vector<std::string>;

// Broadcast records as a subscriber saw them.
struct Seen {
    uint32_t msgId;
    std::vector<float> floats;
    std::vector<uint32_t> words;
    void * pointer = nullptr;
};

std::vector<Seen> & SeenLog () {
    static std::vector<Seen> s_seen;
    return s_seen;
}

bool RecordBroadcast (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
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

class FrameLoop : public testing::Test {
protected:
    EventContext * m_context = nullptr;
    HGrDevice m_device = nullptr;

    void SetUp () override {
        grstandin::Reset();
        ResetScripts();
        IFrameResetForTest();
        Log().clear();
        SeenLog().clear();
        evtest::F() = evtest::Fake();
        EventSetPlatformOps(&evtest::FakeOps());
        EventResetForTest();
        m_context = EventContextCreateEx(
            EVENT_CTX_INTERACTIVE, [] (const EventHdr &, const void *) {}, 0, nullptr, nullptr, nullptr, nullptr, 0);
        // The first step starts the context's clock.
        EventIdleProc(evtest::F().ms, 1);
        m_device = grstandin::CreateDevice();
        ScriptOf<3>().hook = RecordBroadcast;
    }

    // The device shows the cursor and it is hidden, so that the passes
    // hold only the frame loop's own calls.
    void Start () {
        grstandin::AdapterCaps() = 0x40;
        In([&] {
            FrameInit(m_device);
            FrameShowCursor(false);
        });
        grstandin::ClearCalls();
    }

    void TearDown () override {
        In([] { FrameTerm(); });
        // The context's end detaches the event system's device.
        EventQuitAll();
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
        grstandin::Reset();
        grstandin::AdapterCaps() = 0;
    }

    template <class T>
    void In (T f) {
        evtest::In(m_context, f);
    }

    void Raise (unsigned id, unsigned bytes, const void * data) {
        In([&] { EventRaise(m_context, id, bytes, data, true, false); });
    }

    void Tick (uint32_t ms) { Raise(EVENT_TICK, 4, &ms); }

    void Pass () {
        uint32_t elapsed = 16;
        Raise(EVENT_FRAME, 4, &elapsed);
    }

    void Step (uint32_t ms) {
        Tick(ms);
        Pass();
    }

    void Display (uint32_t width, uint32_t height) {
        EventSize size = { width, height };
        Raise(EVENT_DISPLAY_SIZE, sizeof(size), &size);
    }

    // A frame of procedure D under the root, subscribed to ids.
    FrameId Subscriber (std::vector<uint32_t> ids) {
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
    EXPECT_EQ(SeenIds(), (std::vector<uint32_t>{ FRAME_MSG_FRAME }));
    EXPECT_EQ(grstandin::Names("GrDevice"), (Seqs{}));
}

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
    float carried = SeenLog().back().floats[0] - 1.0f;
    EXPECT_NEAR(sum + SeenLog().back().floats[0], 8 * 0.016f + 1.0f, 1e-5);
    EXPECT_GT(carried, 0.0f);
    // The average is left alone by it: the next tick starts from it with
    // no carry.
    float averageBefore = 0;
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
    EXPECT_NE(Subscriber({}), doomed);
    Tick(16);
    EXPECT_EQ(Subscriber({}), doomed);
}

TEST_F(FrameLoop, APassBroadcastsInOrderAndDrawsThroughTheDevice) {
    Display(1024, 768);
    Start();
    FrameId id = Subscriber({ FRAME_MSG_END_FRAME, FRAME_MSG_PRE_DRAW, FRAME_MSG_FRAME, FRAME_MSG_TICK });
    In([&] { FrameSetTimer(id, 7, 0); });
    Subscriber({}); // subscribed to nothing: receives nothing
    Tick(16);
    Pass(); // the timer of 0 s is first examined here
    EXPECT_EQ(SeenIds(), (std::vector<uint32_t>{ FRAME_MSG_TICK, FRAME_MSG_FRAME, FRAME_MSG_TIMER, FRAME_MSG_PRE_DRAW, FRAME_MSG_END_FRAME }));
    unsigned receivers = 0;
    for (const Msg & m : Log())
        receivers += m.msgId == FRAME_MSG_FRAME && m.frameId != id;
    EXPECT_EQ(receivers, 0u);
    EXPECT_EQ(SeenLog()[1].pointer, &m_context->m_frame);
    EXPECT_EQ(grstandin::Names(), (Seqs{ "GrDeviceValidate", "GrDeviceSetViewport", "GrDeviceEndFrame" }));
}

TEST_F(FrameLoop, DisplaySizeChangesClearOnceAndAZeroSideStopsDrawing) {
    Start();
    Display(1280, 1024);
    Step(16);
    EXPECT_EQ(grstandin::Names(), (Seqs{ "GrDeviceValidate", "GrDeviceClear", "GrDeviceSetViewport", "GrDeviceEndFrame" }));
    EXPECT_EQ(grstandin::Calls()[1].args, (std::vector<double>{ 2, 0 }));
    grstandin::ClearCalls();
    Step(16);
    EXPECT_EQ(grstandin::Names(), (Seqs{ "GrDeviceValidate", "GrDeviceSetViewport", "GrDeviceEndFrame" }));
    grstandin::ClearCalls();
    Display(0, 1024);
    Step(16);
    EXPECT_EQ(grstandin::Names(), (Seqs{}));
    float w, h;
    IFrameGetRootSize(&w, &h);
    EXPECT_EQ(w, 1280.0f);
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
    EXPECT_EQ(SeenIds(), (std::vector<uint32_t>{}));
    Display(1024, 768);
    Step(16);
    ASSERT_EQ(SeenLog().size(), 1u);
    // The three owed smoothed times, not the pass's own.
    float owed = 0, average = 0, carry = 0;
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
    Display(1280, 1024);
    EXPECT_EQ(SeenIds(), (std::vector<uint32_t>{ FRAME_MSG_SCREEN_SIZE }));
    Display(800, 600);
    EXPECT_EQ(SeenLog().size(), 2u);
}

TEST_F(FrameLoop, UiScaleAndSnapping) {
    Display(1280, 1024);
    Start();
    EXPECT_EQ(FrameSnapValue(10.005f), 10.0f);
    EXPECT_EQ(FrameSnapValue(10.02f), 11.0f);
    float point[2] = { 10.4f, 10.6f };
    FrameSnapPoint(point);
    EXPECT_EQ(point[0], 10.0f);
    EXPECT_EQ(point[1], 11.0f);
    In([] { FrameSetUiScale(-1); });
    EXPECT_EQ(FrameGetUiScale(), -1);
    EXPECT_FALSE(FrameIsUiScaleAuto());
    EXPECT_NEAR(FrameGetUiScaleFactor(), 0.9f, 1e-6);
    EXPECT_NEAR(FrameGetPixelScale(), 1 / 0.9f, 1e-5);
    float w, h;
    IFrameGetRootSize(&w, &h);
    EXPECT_NEAR(w, 1280 / 0.9f, 0.01);
    // Snapping follows the pixel scale.
    float rect[4] = { 0.5f, 1.2f, 2.3f, 3.4f };
    FrameSnapRect(rect);
    float ps = FrameGetPixelScale();
    for (float v : rect)
        EXPECT_NEAR(std::fmod(v / ps + 0.5f, 1.0f), 0.5f, 1e-4);
    EXPECT_NEAR(rect[2], 3 * ps, 1e-5);
}

TEST_F(FrameLoop, UiScaleWithoutADisplayKeepsTheLastScreenSize) {
    Start();
    In([] { FrameSetUiScale(-2); });
    float w, h;
    IFrameGetRootSize(&w, &h);
    EXPECT_NEAR(w, 1024 / 0.8f, 0.01);
    EXPECT_NEAR(h, 768 / 0.8f, 0.01);
}

TEST_F(FrameLoop, LanguageChangesAreBroadcast) {
    Display(1280, 1024);
    Start();
    Subscriber({ FRAME_MSG_LANGUAGE, FRAME_MSG_SCREEN_SIZE });
    In([] { FrameSetLanguage(3, 1); });
    In([] { FrameSetLanguage(4, 2); });
    ASSERT_EQ(SeenLog().size(), 2u);
    EXPECT_EQ(SeenLog()[0].words, (std::vector<uint32_t>{ 3, 0 }));
    EXPECT_EQ(SeenLog()[1].words, (std::vector<uint32_t>{ 4, 1 }));
}

TEST_F(FrameLoop, ApplicationMessagesAreBroadcastWithTheirBytes) {
    Start();
    Subscriber({ FRAME_MSG_APP_MESSAGE });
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
    m_context->m_flags |= EVENT_CTX_PLAYBACK;
    Display(1024, 768);
    Start();
    m_context->m_flags &= ~EVENT_CTX_PLAYBACK;
    OsSetCurrentDir(previous);
    OsRemoveDirectory(path);
    OsRemoveDirectory(testDir);
    grstandin::Device * device = grstandin::DeviceOf(m_device);
    EXPECT_EQ(device->metrics[1][10], 640u);
    EXPECT_EQ(device->metrics[1][11], 480u);
    EXPECT_EQ(device->mode, 1u);
    grstandin::ClearCalls();
    Step(16);
    EXPECT_EQ(grstandin::Names(), (Seqs{ "GrDeviceValidate", "GrDeviceSetViewport", "GrDeviceCaptureScreen", "GrImageBlt", "GrImageSaveFile", "GrDeviceEndFrame" }));
    Step(16);
    std::vector<grstandin::SavedFile> & saved = grstandin::SavedFiles();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].name, L"Capture\\00000000.bmp");
    EXPECT_EQ(saved[1].name, L"Capture\\00000001.bmp");
    EXPECT_EQ(saved[0].format, 4u);
    EXPECT_EQ(saved[0].dims.x, 640u);
    // Pixel 0x0102 of the screen: its blue, green, red bytes.
    EXPECT_EQ(saved[0].bytes[3 * 0x102], 0x02);
    EXPECT_EQ(saved[0].bytes[3 * 0x102 + 1], 0x01);
    EXPECT_EQ(saved[0].bytes[3 * 0x102 + 2], 0x00);
    In([] { FrameTerm(); });
    EXPECT_EQ(grstandin::Alive("image"), 0);
}

// The root procedure's element content.

TEST_F(FrameLoop, RootProcAnswersElementsWithASolidQuad) {
    Display(1024, 600); // pixel scale 1.1111
    Start();
    static HGrModel s_model;
    s_model = nullptr;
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
    grstandin::Model * m = grstandin::ModelOf(model);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->debugId, 0x66726d65u);
    EXPECT_EQ(m->layer, 6u);
    EXPECT_TRUE(m->slotSet);
    EXPECT_EQ(m->slot[0].m[0][0], 1.0f);
    EXPECT_EQ(m->slot[0].m[0][3], 0.0f);
    ASSERT_EQ(m->submodels.size(), 1u);
    grstandin::Material * material = grstandin::MaterialOf(m->submodels[0].material);
    EXPECT_EQ(material->color, 0xffffffffu);
    EXPECT_EQ(material->flags, 0x3e0u);
    grstandin::Geoset * geoset = grstandin::GeosetOf(m->submodels[0].geoset);
    EXPECT_EQ(geoset->fvf, 0x101u);
    EXPECT_EQ(geoset->indices, (std::vector<uint16_t>{ 0, 2, 1, 1, 2, 3 }));
    // The corners snapped to whole pixels of 1.1111 units: bottom left
    // first, the texture's top row at the top edge.
    float corners[4][5];
    std::memcpy(corners, geoset->vertices.data(), sizeof(corners));
    float ps = FrameGetPixelScale();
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
    EXPECT_EQ(grstandin::Alive("material"), 2);
    HandleClose(model);
    float rect[4] = { 0.5f, 1, 3, 4.5f };
    In([&] { EXPECT_EQ(AssertionOf([&] { FrameAddElementContent(id, 0, 0, rect, 10, nullptr); }), "add.layer < arrsize(s_layerColor)"); });
    In([&] { FrameDestroy(id); });
    EXPECT_EQ(grstandin::Alive("model"), 0);
    EXPECT_EQ(grstandin::Alive("geoset"), 0);
}

TEST_F(FrameLoop, ADeviceThatCannotBeValidatedIsFatal) {
    grstandin::DeviceOf(m_device)->validateResult = false;
    In([&] { EXPECT_EQ(AssertionOf([&] { EventGrAttachDevice(m_device); }), "Failed to validate Gr device"); });
    // The context's end still drops the reference taken.
}

} // namespace
