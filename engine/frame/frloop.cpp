// The frame loop: start and end of the frame system, the tick and frame
// events, the application messages, the screen size and the UI scale.
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"

#include "engine/event/event.h"
#include "engine/event/evtgr.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtex2d.h"

#include "base/os/win32/osfile.h"
#include "base/rtl/err.h"
#include "base/rtl/math.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"

namespace {

constexpr unsigned CAPTURE_WIDTH = 640;
constexpr unsigned CAPTURE_HEIGHT = 480;
// The device mode slot that FrameInit gives the capture size and then switches to.
constexpr unsigned CAPTURE_MODE = 1;
const wchar_t CAPTURE_FOLDER[] = L"Capture";

// Below this size the root grows so that the interface shrinks to fit.
constexpr unsigned MIN_SCREEN_WIDTH = 792;
constexpr unsigned MIN_SCREEN_HEIGHT = 536;
// Screens with a diagonal below 1280 pixels draw the interface at 90%.
constexpr unsigned SMALL_DIAGONAL_SQUARED = 1638400;
// After the first frame, a new screen size or a change to the device's
// window, every pass draws for this long and at least this many frames:
// the window system may not show the first frames presented after one.
constexpr float SETTLE_SECONDS = 1;
constexpr unsigned SETTLE_FRAMES = 3;

// True from the end of FrameInit to the end of FrameTerm; FrameTerm does nothing while it is
// false.
bool s_initialized;
// Non-null only while capturing, so OnFrame also uses it as the capture switch. It is allocated
// and freed together with s_bufferBits.
void ** s_captureBits;
void ** s_bufferBits;

struct LoopState {
    HGrDevice device = nullptr;
    FrameId root = 0;
    float raw = 0;
    float smoothed = 0;
    // Running mean of the short ticks, in seconds; each new tick moves it an eighth of the way.
    float average = 0;
    // Real time not yet handed out as smoothed time; negative when too much was handed out.
    float carry = 0;
    bool screenValid = false;
    // Smoothed time that passed while the display had no size, given to the first frame drawn
    // afterwards.
    float renderOwed = 0;
    bool clearPending = false;
    // The graphics core's change count when the last frame drew.
    bool drawn = false;
    uint32_t drawnSerial = 0;
    // The window change count last seen, and what is left of the drawing
    // of every pass that follows a change.
    uint32_t windowSerial = 0;
    float settleSeconds = 0;
    unsigned settleFrames = 0;
    unsigned captureCounter = 0;
    float rootWidth = 0;
    float rootHeight = 0;
    float pixelScale = 1;
    // Last size in pixels given to FrameSetScreenSize. It decides whether the size message is sent
    // and serves as the fallback in SetScreenSizeAgain.
    EventSize lastScreen = { 0, 0 };
    bool drawingNow = false;
};

LoopState s_loop;

const GrDims s_captureDims = { CAPTURE_WIDTH, CAPTURE_HEIGHT };

// The event system's screen size, or the last one set while the display
// has none.
void SetScreenSizeAgain () {
    EventSize size;
    EventGetScreenSize(&size);
    if (size.width && size.height)
        FrameSetScreenSize(size.width, size.height);
    else
        FrameSetScreenSize(s_loop.lastScreen.width ? s_loop.lastScreen.width : 1024, s_loop.lastScreen.height ? s_loop.lastScreen.height : 768);
}

// The whole tree is laid out again from the root; the cursor part rebuilds
// its art here once it exists.
void RelayoutAll () {
    IFrameRelayoutAll();
}

void StartSettle () {
    s_loop.settleSeconds = SETTLE_SECONDS;
    s_loop.settleFrames = SETTLE_FRAMES;
}

// The payload is the elapsed time in milliseconds. OnFrame uses the two times stored here, so a
// frame event follows the latest tick's values.
void OnTick (const EventHdr & hdr, const void * payload) {
    const uint32_t * data = static_cast<const uint32_t *>(payload);
    ASSERT(hdr.bytes == sizeof(*data));
    float raw = (float)*data / 1000.0f;
    float smoothed;
    if (raw < 0.25f) {
        // Smoothing keeps the sum of smoothed times plus the carry equal to the sum of raw times.
        // With average 0.016, no carry and a raw tick of 0.032, the average and smoothed time
        // become 0.018 and 0.014 is carried; later ticks pay back an eighth of the carry at a
        // time.
        s_loop.average = s_loop.average + (raw - s_loop.average) * 0.125f;
        smoothed = s_loop.average + s_loop.carry * 0.125f;
        s_loop.carry = s_loop.carry + raw - smoothed;
    } else {
        // A tick of a quarter second or more is passed on whole with the carry settled at once.
        // The average stays as it was, so one long stall does not distort the ticks after it.
        smoothed = raw + s_loop.carry;
        s_loop.carry = 0;
    }
    s_loop.raw = raw;
    s_loop.smoothed = smoothed;
    // A negative carry or a zero average can leave nothing to hand out; then neither the tick nor
    // OnFrame's work takes place.
    if (smoothed > 0) {
        CMsg::ReleaseIds();
        FrameMsgTick tick = { smoothed, raw };
        CMsg::Broadcast(FRAME_MSG_TICK, &tick, nullptr);
    }
}

void Capture () {
    wchar_t name[16];
    StrPrintf(name, arrsize(name), L"%08u.bmp", s_loop.captureCounter++);
    wchar_t path[260];
    PathCombine(path, CAPTURE_FOLDER, name, arrsize(path));
    GrDeviceCaptureScreen(s_loop.device, GR_FORMAT_ARGB8888, s_captureDims, s_captureBits[0]);
    // The screen is read back with alpha, and the file is written from the converted copy without
    // it.
    GrImageBlt(s_bufferBits, nullptr, GR_FORMAT_RGB888, s_captureBits, nullptr, GR_FORMAT_ARGB8888, s_captureDims, 1, 0);
    GrImageSaveFile(path, s_bufferBits, nullptr, GR_FORMAT_RGB888, s_captureDims, 1);
}

void OnFrame (const EventHdr & hdr, const void *) {
    if (!(s_loop.smoothed > 0))
        return;
    void * param = hdr.param;
    ASSERT(param);
    FrameMsgFrame frame = { s_loop.smoothed, s_loop.raw, static_cast<EventFrameRecord *>(param) };
    CMsg::Broadcast(FRAME_MSG_FRAME, &frame, nullptr);
    // Timers run on raw time and ahead of the screen check, so they keep counting while nothing
    // can be drawn.
    IFrameTimersUpdate(s_loop.raw);
    if (!s_loop.screenValid) {
        s_loop.renderOwed += s_loop.smoothed;
        return;
    }
    float renderElapsed = s_loop.smoothed;
    if (s_loop.renderOwed != 0) {
        renderElapsed = s_loop.renderOwed;
        s_loop.renderOwed = 0;
    }
    ASSERT(renderElapsed >= 0);
    // Caps the step after a long time without a screen: 30 seconds owed still advance fades and
    // drawing by only 1.
    if (renderElapsed >= 1)
        renderElapsed = 1;
    // Layout comes first so that the hover update and the drawing work with the new rectangles.
    IFrameLayoutPass();
    IFrameMouseFrameUpdate();
    GrDeviceValidate(s_loop.device);
    FrameMsgPreDraw preDraw = { renderElapsed };
    CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &preDraw, nullptr);
    IFrameContentUpdate(renderElapsed);
    IFrameCursorUpdate();
    // A frame that would show what the last one showed sends nothing: the
    // window keeps the last frame presented, once it has settled.
    const uint32_t windowSerial = GrGetWindowSerial();
    if (!s_loop.drawn || windowSerial != s_loop.windowSerial) {
        s_loop.windowSerial = windowSerial;
        StartSettle();
    }
    // Read after the pre-draw handlers and the content and cursor updates, so that changes they
    // make cause this very pass to draw.
    const uint32_t serial = GrGetChangeSerial();
    // Both limits must run out. At half a second per frame the time is used up after two frames,
    // but the frame count still makes the third one draw.
    const bool settling = s_loop.settleFrames || s_loop.settleSeconds > 0;
    // A pending clear, a capture or a frame already open on the device forces a real frame. The
    // idle path still sends the end-of-frame message, so handlers can count on it in either case.
    if (!settling && serial == s_loop.drawnSerial && !s_loop.clearPending && !s_captureBits && !IFrameCacheDrawDue() && !GrDeviceIsFrameOpen(s_loop.device)) {
        CMsg::Broadcast(FRAME_MSG_END_FRAME, nullptr, nullptr);
        GrDeviceEndIdleFrame(s_loop.device);
        return;
    }
    if (settling) {
        s_loop.settleSeconds -= renderElapsed;
        if (s_loop.settleFrames)
            --s_loop.settleFrames;
    }
    s_loop.drawn = true;
    s_loop.drawnSerial = serial;
    if (s_loop.clearPending) {
        const uint32_t black = 0;
        GrDeviceClear(s_loop.device, GR_CLEAR_DEPTH, &black);
        s_loop.clearPending = false;
    }
    IFrameCacheDraw(renderElapsed);
    IFrameCursorDraw();
    if (s_captureBits)
        Capture();
    CMsg::Broadcast(FRAME_MSG_END_FRAME, nullptr, nullptr);
    GrDeviceEndFrame(s_loop.device);
}

} // namespace

// Draws one frame outside the event loop, with zero elapsed time: no tick or frame message is
// sent, and timers and fades do not advance.
void FrameDrawNow () {
    if (!s_loop.device || !s_loop.screenValid || s_loop.drawingNow || GrDeviceIsFrameOpen(s_loop.device))
        return;
    // Handlers run by the layout and the broadcasts may call FrameDrawNow again; this makes the
    // inner call return at once.
    s_loop.drawingNow = true;
    IFrameLayoutPass();
    GrDeviceValidate(s_loop.device);
    FrameMsgPreDraw preDraw = { 0 };
    CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &preDraw, nullptr);
    IFrameContentUpdate(0);
    s_loop.drawn = true;
    // Recorded as in OnFrame, so the next pass can stay idle if nothing has changed since.
    s_loop.drawnSerial = GrGetChangeSerial();
    IFrameCacheDraw(0);
    IFrameCursorDraw();
    CMsg::Broadcast(FRAME_MSG_END_FRAME, nullptr, nullptr);
    GrDeviceEndFrame(s_loop.device);
    s_loop.drawingNow = false;
}

namespace {

void OnMessage (const EventHdr & hdr, const void * data) {
    const EventMessage * message = static_cast<const EventMessage *>(data);
    ASSERT(hdr.bytes >= sizeof(*message));
    // The message body follows the header directly in the event's payload; handlers get a pointer
    // into it, not a copy.
    FrameMsgAppMessage app = { message->code, message->source, message->bytes, message + 1 };
    CMsg::Broadcast(FRAME_MSG_APP_MESSAGE, &app, nullptr);
}

// A zero width or height stops drawing but keeps the old layout and root size. Time owed is
// counted afresh from the moment the screen is lost.
void OnDisplaySize (const EventHdr & hdr, const void * payload) {
    const EventSize * data = static_cast<const EventSize *>(payload);
    ASSERT(hdr.bytes == sizeof(*data));
    const EventSize * size = data;
    bool valid = size->width && size->height;
    if (s_loop.screenValid && !valid)
        s_loop.renderOwed = 0;
    s_loop.screenValid = valid;
    if (!valid)
        return;
    FrameSetScreenSize(size->width, size->height);
    // Must follow FrameSetScreenSize, because the layout starts from the root size set there.
    RelayoutAll();
    IFrameCursorDisplaySize();
    s_loop.clearPending = true;
    StartSettle();
}

bool CaptureFolderExists () {
    TArray<PathFoundFile> found;
    PathFindFiles(&found, CAPTURE_FOLDER, PATH_FIND_FOLDERS);
    return found.Count() != 0;
}

} // namespace

// Call once before other frame work, and again only after FrameTerm. The device is stored first,
// and the root frame is created last, when handlers and screen size are in place.
void FrameInit (HGrDevice device) {
    ASSERT(!s_initialized);
    ASSERT(device);
    s_loop.device = device;
    if (EventIsPlayback()) {
        FrameShowCursor(false);
        // Capturing is switched on by the presence of the folder, and only during event playback.
        if (CaptureFolderExists()) {
            GrDeviceSetModeMetric(device, CAPTURE_MODE, GR_METRIC_WIDTH, CAPTURE_WIDTH);
            GrDeviceSetModeMetric(device, CAPTURE_MODE, GR_METRIC_HEIGHT, CAPTURE_HEIGHT);
            GrDeviceSetMode(device, CAPTURE_MODE);
            ASSERT(!s_captureBits);
            s_captureBits = GrImageAlloc(GR_FORMAT_ARGB8888, s_captureDims, 1, nullptr);
            ASSERT(!s_bufferBits);
            s_bufferBits = GrImageAlloc(GR_FORMAT_RGB888, s_captureDims, 1, nullptr);
        }
    }
    EventGrAttachDevice(device);
    // The key, mouse, cursor and input-method parts register their own
    // handlers beside these.
    EventRegister(EVENT_TICK, OnTick, 0);
    EventRegister(EVENT_FRAME, OnFrame, 0);
    EventRegister(EVENT_MESSAGE, OnMessage, 0);
    EventRegister(EVENT_DISPLAY_SIZE, OnDisplaySize, 0);
    IFrameKeyRegisterHandlers();
    IFrameMouseRegisterHandlers();
    IFrameCursorRegisterHandlers();
    EventSize size;
    EventGetScreenSize(&size);
    if (size.width && size.height) {
        FrameSetScreenSize(size.width, size.height);
        s_loop.screenValid = true;
    } else {
        // Gives the root a usable size for layout; drawing waits until OnDisplaySize reports a
        // real one.
        FrameSetScreenSize(1024, 768);
        s_loop.screenValid = false;
    }
    s_loop.root = IFrameRootCreate();
    s_initialized = true;
}

HGrDevice IFrameGetDevice () {
    return s_loop.device;
}

HGrDevice FrameGetDevice () {
    return IFrameGetDevice();
}

void FrameTerm () {
    if (!s_initialized)
        return;
    // Frames go before the models and fonts are flushed, since their teardown still releases
    // models.
    FrameDestroy(s_loop.root);
    s_loop.root = 0;
    FrameFlushModels();
    IFrameFontFlush();
    if (s_captureBits) {
        GrImageFree(s_captureBits);
        s_captureBits = nullptr;
        ASSERT(s_bufferBits);
        GrImageFree(s_bufferBits);
        s_bufferBits = nullptr;
    }
    s_initialized = false;
}

// Sets the root size in UI units and the size of one pixel in those units. It also runs for an
// unchanged screen size, to pick up a new UI scale.
void FrameSetScreenSize (unsigned width, unsigned height) {
    float rootWidth = (float)width;
    float rootHeight = (float)height;
    float factor = FrameGetUiScaleFactor();
    if (width < MIN_SCREEN_WIDTH || height < MIN_SCREEN_HEIGHT) {
        float byHeight = (float)height / (float)MIN_SCREEN_HEIGHT;
        float byWidth = (float)width / (float)MIN_SCREEN_WIDTH;
        // The tighter side decides. For 640 x 480 the ratios are 0.808 and 0.896, so at factor 1
        // the root becomes 792 x 594 units.
        float shrink = byHeight < byWidth ? byHeight : byWidth;
        // Zero when a side is zero; the division is then skipped.
        if (shrink > 0) {
            rootWidth /= shrink;
            rootHeight /= shrink;
        }
    } else if (width * width + height * height < SMALL_DIAGONAL_SQUARED) {
        // 800 x 600 gives 1,000,000, below the limit, so at factor 1 a pixel covers 1.11 units;
        // 1024 x 768 gives exactly the limit and stays at full size.
        factor *= 0.9f;
    }
    s_loop.pixelScale = 1.0f / factor;
    s_loop.rootWidth = rootWidth * s_loop.pixelScale;
    s_loop.rootHeight = rootHeight * s_loop.pixelScale;
    IFrameRectNoteChange();
    if (width != s_loop.lastScreen.width || height != s_loop.lastScreen.height) {
        // Stored before the broadcast, so a handler that sets the same size again does not start
        // another one.
        s_loop.lastScreen = { width, height };
        CMsg::Broadcast(FRAME_MSG_SCREEN_SIZE, nullptr, nullptr);
    }
}

void IFrameGetRootSize (float * width, float * height) {
    *width = s_loop.rootWidth;
    *height = s_loop.rootHeight;
}

float FrameGetPixelScale () {
    return s_loop.pixelScale;
}

float FrameSnapValue (float value) {
    // Rounds up to a whole pixel, forgiving a hundredth of a pixel of float error: at scale 1,
    // 10.005 stays 10 while 10.2 becomes 11.
    return MathCeilF(value / s_loop.pixelScale - 0.01f) * s_loop.pixelScale;
}

// Unlike FrameSnapValue, this goes to the nearest pixel, so a point may move either way.
void FrameSnapPoint (float point[2]) {
    for (int i = 0; i < 2; ++i)
        point[i] = MathRoundF(point[i] / s_loop.pixelScale) * s_loop.pixelScale;
}

// All four edges round the same way, so rectangles that share an edge still share it afterwards.
void FrameSnapRect (float rect[4]) {
    for (int i = 0; i < 4; ++i)
        rect[i] = FrameSnapValue(rect[i]);
}

void FrameSetUiScale (int32_t level) {
    // The level must be set first, because FrameSetScreenSize reads the scale factor, and the
    // layout then needs the new root size.
    IFrameFontSetScale(level);
    SetScreenSizeAgain();
    RelayoutAll();
}

int32_t FrameGetUiScale () {
    return IFrameFontGetScale();
}

bool FrameIsUiScaleAuto () {
    return false;
}

void FrameSetLanguage (uint32_t language, uint32_t flags) {
    // Bit 0 leaves the font set and layout alone; bit 1 is only passed on to the handlers as 1 or
    // 0.
    if (!(flags & 1)) {
        IFrameFontSetFontSet(language);
        SetScreenSizeAgain();
        RelayoutAll();
    }
    IFrameNonclientRedecode();
    FrameMsgLanguage msg = { language, (flags & 2) ? 1u : 0u };
    CMsg::Broadcast(FRAME_MSG_LANGUAGE, &msg, nullptr);
}

// Only valid after FrameTerm, which leaves the other loop values, such as the device and screen
// size, in place.
void IFrameLoopResetForTest () {
    ASSERT(!s_initialized);
    ASSERT(!s_captureBits);
    s_loop = LoopState();
    IFrameRectNoteChange();
}
