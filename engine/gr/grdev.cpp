// The graphics device front end: modes and metrics, frames and sub-frames,
// the command queues and their submission, and the device callbacks.
#include "engine/gr/grdev.h"

#include "engine/gr/fnt/fnt.h"
#include "engine/gr/grddi.h"
#include "engine/gr/grdebug.h"
#include "engine/gr/grdyn.h"
#include "engine/gr/grfont.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/img/img.h"

#include "base/os/win32/osstr.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr unsigned QUEUE_GROWTH = 65536;
// Also the answer when the current mode is out of range or has no texture level set.
constexpr uint32_t DEFAULT_TEXTURE_LEVEL = 3;

// The pending flag each metric raises when it is set for the current mode.
constexpr uint32_t s_metricPending[GR_METRICS] = {
    0x1, 0x4, 0x8, 0x10, 0x20, 0x100, 0x400, 0x400, 0x800, 0x1000, 0x2000, 0x2000, 0x4000,
    0x8000, 0x20000, 0x800, 0x82400, 0, 0, 0, 0, 0, 0, 0, 0, 0
};

// Stands in wherever a null handle is passed. The first device created successfully takes the
// place; when the default device is destroyed the place stays empty until another is created or
// set.
CIGrDevice * s_default;
// Counts constructed devices, including one whose context creation fails, so that the last
// destructor can shut down what devices share.
unsigned s_liveCount;
// The back end chosen for the process; 0 until chosen.
int s_interfaceId;

// Frame-time smoothing, shared by all devices.
float s_frameAverage = 0.03f;
// Seconds of real time not yet shown by the smoothed times. An eighth of it is added to each
// ordinary frame, so the smoothed times keep up with the real total.
float s_frameCarry;

uint64_t RealClock () {
    return TimeGetFileTime();
}
// Returns time in units of 100 nanoseconds; the end of a frame relies on that when it divides by
// 10000 to get milliseconds.
FGrClock s_clock = RealClock;

// Runs one block of commands in a back end and returns its code. The id must already be a real
// one: 0, which callers use for "choose for me", has to go through GetBackEnd first or it ends in
// the fatal error.
int Execute (int interfaceId, uint32_t deviceId, uint32_t bytes, const void * commands) {
    switch (interfaceId) {
        case GR_INTERFACE_DX9:
            return IDx9DdiExecute(deviceId, bytes, commands);
        case GR_INTERFACE_NULL:
            return DdiNullExecute(deviceId, bytes, commands);
        default:
            FATAL("No valid case for switch variable 'interfaceId'");
    }
}

// Chooses once and remembers the answer for the process. The null back end is asked first and wins
// if it answers for adapter 0 without the skip capability; if neither candidate qualifies,
// Direct3D 9 is taken anyway.
int GetBackEnd () {
    if (s_interfaceId)
        return s_interfaceId;
    for (int candidate : { GR_INTERFACE_NULL, GR_INTERFACE_DX9 }) {
        uint32_t word = 0;
        uint32_t caps = 0;
        // Sent straight to the candidate with device id 0, since no device is needed for the
        // question. No name is wanted, so its length is 0 and its buffer null.
        DdiCmdEnumAdapter cmd{ { sizeof(DdiCmdEnumAdapter), DDI_CMD_ENUM_ADAPTER }, 0, 0, nullptr, &word, &caps };
        if (Execute(candidate, 0, sizeof(cmd), &cmd) == DDI_OK && !(caps & DDI_ADAPTER_SKIP)) {
            s_interfaceId = candidate;
            return candidate;
        }
    }
    s_interfaceId = GR_INTERFACE_DX9;
    return s_interfaceId;
}

// Reserves a command and sets its type; the caller fills in the rest. Pass a larger byte count
// when data follows the structure. Finish writing before allocating again, because growing the
// queue may move its bytes and leave the pointer dangling.
template <class T>
T * AllocCommand (CIGrDevice * device, unsigned queue, uint32_t type, unsigned bytes = sizeof(T)) {
    T * cmd = static_cast<T *>(IGrDeviceAllocCommand(device, queue, bytes));
    cmd->type = type;
    return cmd;
}

// Sends the pending flags and everything else queued in one submission. Nothing is sent when no
// flag is pending, and a failed submission leaves the flags set, so the next call tries again.
void ApplyState (CIGrDevice * device) {
    uint32_t flags = device->m_pendingFlags;
    if (!flags)
        return;
    AllocCommand<DdiCmdWord>(device, 2, DDI_CMD_APPLY_STATE)->value = flags;
    // Flags raised by the back end while it applied these stay pending.
    if (IGrDeviceSubmit(device))
        device->m_pendingFlags &= ~flags;
}

// Stores a metric for any mode, but raises its pending flag only if that mode is current and
// marking is asked for. Setting metric 1 of the current mode raises 0x4; for another mode nothing
// is raised, as switching to it later through GrDeviceSetMode raises every flag.
void SetMetric (CIGrDevice * device, unsigned mode, unsigned metric, uint32_t value, bool mark) {
    ASSERT(mode < GR_MODES);
    ASSERT(metric < GR_METRICS);
    device->m_metrics[mode][metric] = value;
    // The mask bit tells a metric set to 0 from one that was never set.
    device->m_metricMasks[mode] |= 1u << metric;
    if (mark && mode == device->m_mode)
        device->m_pendingFlags |= s_metricPending[metric];
}

// False (after the assertion) inside a sub-frame.
bool NotInSubFrame (const CIGrDevice * ptr) {
    ASSERT(!ptr->InSubFrame());
    return !ptr->InSubFrame();
}

// Sends both halves of the top fog entry, so that after a pop the back end matches the stack
// again. Outside a frame the commands are not immediate, and the pending flag has the next state
// application bring them into effect.
void SendFog (CIGrDevice * device) {
    const GrFog & fog = device->m_fogStack.ArrayTop();
    uint32_t immediate = device->InFrame() ? 1 : 0;
    DdiCmdSetFog * cmd = AllocCommand<DdiCmdSetFog>(device, 2, DDI_CMD_SET_FOG);
    cmd->color = fog.color;
    cmd->start = fog.fogStart;
    cmd->end = fog.fogEnd;
    cmd->immediate = immediate;
    DdiCmdSetHaze * haze = AllocCommand<DdiCmdSetHaze>(device, 2, DDI_CMD_SET_HAZE);
    haze->start = fog.hazeStart;
    haze->end = fog.hazeEnd;
    haze->immediate = immediate;
    if (!immediate)
        device->m_pendingFlags |= GR_PENDING_FOG;
}

// Called by the back end while it carries out a capture command, to convert its pixels into the
// caller's buffer. Without source pixels the buffer is filled with zeros.
void CaptureCallback (void * destBits, uint32_t destFormat, const GrDims * destDims, const void * sourceBits, uint32_t sourceFormat, const GrDims * sourceDims, unsigned sourcePitch) {
    // Rows of the destination are packed without padding: 640 pixels of 32 bits take 640 * 32 / 8
    // = 2560 bytes.
    uint32_t destPitch = destDims->x * ImgFmtGetBitCount(destFormat) / 8;
    if (!sourceBits) {
        MemZero(destBits, destDims->y * destPitch);
        return;
    }
    // Copies only the area both images have, so neither buffer is overrun when the sizes differ:
    // 800x600 against 1024x512 gives 800x512.
    Coord2u dims{ std::min(destDims->x, sourceDims->x), std::min(destDims->y, sourceDims->y) };
    void * destLevels[1] = { destBits };
    const void * sourceLevels[1] = { sourceBits };
    uint32_t sourcePitches[1] = { sourcePitch };
    ImgBlt(destLevels, nullptr, destFormat, &destPitch, sourceLevels, nullptr, sourceFormat, sourcePitches, dims, 1, 0, nullptr);
}

// Puts a view, or null, into a slot that owns one reference. The new view is referenced before the
// old one is released; otherwise setting the view already held could destroy it in between.
void SetHeldTexture (CIGrTextureView ** slot, CIGrTextureView * view) {
    if (view)
        IGrTextureAddRef(view);
    if (*slot)
        IGrTextureRelease(*slot);
    *slot = view;
}

const wchar_t * const s_frameSeries[] = { L"Time", L"Smooth time" };
const uint32_t s_frameColors[] = { 0xff4040ff, 0xffffff00 };
const float s_frameRange[] = { 0, 100 };

} // namespace

CIGrDevice::CIGrDevice()
    : CIGrIdObject(DDI_ID_DEVICE) {
    // Unmarked, because these are only starting values and need no state application.
    for (unsigned mode = 0; mode < GR_MODES; ++mode)
        SetMetric(this, mode, GR_METRIC_TEXTURE_LEVEL, DEFAULT_TEXTURE_LEVEL, false);
    for (TArray<uint8_t> & queue : m_queues)
        queue.m_growth = QUEUE_GROWTH;
    // The bottom entry, which stays for the device's whole life. Code that takes the top of the
    // stack relies on there being one.
    m_fogStack.ArrayAdd(GrFog{});
    ++s_liveCount;
    m_frameTimeGraph = IGrPerfGraphCreate(L"Frame Time (ms)", 2, s_frameSeries, s_frameColors, s_frameRange, 0, nullptr);
}

// Also runs when GrDeviceCreate deletes a device whose context could not be made. The order
// matters: the context is destroyed through a submission, which needs the device's queues and id,
// and only then are the id and the held objects released.
CIGrDevice::~CIGrDevice() {
    IGrModelReleaseQueue(m_id);
    IGrFontEndFrame();
    // Submitted while the id still resolves, because the back end's callbacks find the device by
    // that id.
    AllocCommand<GrDdiCommand>(this, 2, DDI_CMD_DESTROY_CONTEXT);
    (void)IGrDeviceSubmit(this);
    IGrIdReleaseDevice(m_id);
    if (m_debugSet)
        IGrDebugRelease(m_debugSet);
    m_debugSet = nullptr;
    SetHeldTexture(&m_cursor, nullptr);
    SetHeldTexture(&m_renderTarget, nullptr);
    MemFree(m_title);
    m_title = nullptr;
    if (m_frameTimeGraph)
        IGrPerfGraphRelease(m_frameTimeGraph);
    // Drops the references for graphs held since the last submission began, which no later
    // submission will release.
    for (CIGrPerfGraph * graph : m_queuedGraphs)
        IGrPerfGraphRelease(graph);
    if (s_default == this)
        s_default = nullptr;
    // The transform state and font ramps are shared by all devices, so they go only with the last
    // one.
    if (!--s_liveCount) {
        IGrTransformShutdown();
        FntRampEndFrame(true);
    }
}

// Null means the default device, so a null handle is valid only while a default exists; otherwise
// the assertion fires.
CIGrDevice * IGrDeviceFromHandle (HGrDevice device) {
    CIGrDevice * ptr = device ? IGrIdFromHandleAs<CIGrDevice>(device, GR_KEY_DEVICE, DDI_ID_DEVICE) : s_default;
    ASSERT(ptr);
    return ptr;
}

CIGrDevice * IGrDeviceFromId (uint32_t deviceId) {
    return IGrIdFromIdAs<CIGrDevice>(DDI_ID_DEVICE, deviceId);
}

uint32_t IGrDeviceGetDefaultId () {
    return s_default ? s_default->m_id : DDI_INVALID_ID;
}

unsigned IGrDeviceGetCount () {
    return s_liveCount;
}

void IGrDeviceSetClock (FGrClock clock) {
    s_clock = clock ? clock : RealClock;
}

// Appends to the queue, records the size and leaves the type to the caller. If the last queue is
// being handed over, the redirect wraps to queue 0, which this pass has already dealt with, so the
// command waits for the next submission.
void * IGrDeviceAllocCommand (CIGrDevice * device, unsigned type, unsigned byteSize) {
    ASSERT(type < GR_QUEUES);
    ASSERT(byteSize >= sizeof(GrDdiCommand));
    // Commands made while a queue is handed over go to a later queue, never
    // into the buffer the back end is reading.
    if (type == device->m_queueFlushing)
        type = (type + 1) % GR_QUEUES;
    TArray<uint8_t> & queue = device->m_queues[type];
    unsigned at = queue.Count();
    queue.ArraySetCount(at + byteSize);
    auto * cmd = reinterpret_cast<GrDdiCommand *>(queue.Ptr() + at);
    cmd->byteSize = byteSize;
    return cmd;
}

void * IGrDeviceAllocCommandById (uint32_t deviceId, unsigned queue, unsigned byteSize) {
    return IGrDeviceAllocCommand(IGrDeviceFromId(deviceId), queue, byteSize);
}

// Keeps a graph alive for a command that names it. The reference taken here is dropped by the
// submission that hands that command over.
void IGrDeviceHoldGraph (CIGrDevice * device, CIGrPerfGraph * graph) {
    IGrPerfGraphAddRef(graph);
    device->m_queuedGraphs.ArrayAdd(graph);
}

// Hands the queues over in ascending order, so a command in a lower queue runs before one in a
// higher queue whichever was made first. Must not be called from within itself: the flushing index
// equals GR_QUEUES only while no submission is running.
bool IGrDeviceSubmit (CIGrDevice * device) {
    ASSERT(device->m_queueFlushing == GR_QUEUES);
    IGrIdSendTextureUpdate(device->m_id);
    IGrTextureSyncDirty();
    // Graphs named by the commands queued so far stay alive until the
    // queues holding those commands are handed over.
    unsigned heldGraphs = device->m_queuedGraphs.Count();
    bool result = true;
    for (unsigned queue = 0; queue < GR_QUEUES; ++queue) {
        device->m_queueFlushing = queue;
        TArray<uint8_t> & bytes = device->m_queues[queue];
        if (!bytes.Count())
            continue;
        int code = Execute(device->m_interfaceId, device->m_id, bytes.Count(), bytes.Ptr());
        // Emptied only after the back end has finished reading. A queue that failed is emptied
        // too, so its commands are not sent again.
        bytes.ArraySetCount(0);
        // Any failing queue fails the whole submission.
        if (code != DDI_OK)
            result = false;
    }
    device->m_queueFlushing = GR_QUEUES;
    IGrIdClearTextureUpdate(device->m_id);
    if (heldGraphs) {
        for (unsigned i = 0; i < heldGraphs; ++i)
            IGrPerfGraphRelease(device->m_queuedGraphs[i]);
        // Graphs added during the hand-over may belong to commands still queued, so they move to
        // the front and stay held. With 3 held at the start and 5 now, the first 3 are released
        // and 2 remain.
        unsigned later = device->m_queuedGraphs.Count() - heldGraphs;
        MemMove(device->m_queuedGraphs.Ptr(), device->m_queuedGraphs.Ptr() + heldGraphs, later * sizeof(CIGrPerfGraph *));
        device->m_queuedGraphs.ArraySetCount(later);
    }
    return result;
}

// Marks the frame open and, if no sub-frame is open yet, applies pending state before opening one.
// Further calls within the sub-frame change nothing, so every entry point that draws can call it
// first.
void IGrDeviceBeginSubFrame (CIGrDevice * device) {
    device->m_inFrame = 1;
    if (device->m_inSubFrame)
        return;
    ApplyState(device);
    device->m_inSubFrame = 1;
}

// Submits before releasing the queued models and lights, since the commands may still refer to
// them. The frame itself stays open until GrDeviceEndFrame.
bool IGrDeviceEndSubFrame (CIGrDevice * device) {
    bool result = IGrDeviceSubmit(device);
    IGrModelReleaseQueue(device->m_id);
    IGrLightReleaseAll();
    device->m_inSubFrame = 0;
    return result;
}

uint32_t IGrDeviceGetTextureLevel (uint32_t deviceId) {
    return IGrDeviceTextureLevel(IGrDeviceFromId(deviceId));
}

uint32_t IGrDeviceTextureLevel (const CIGrDevice * device) {
    unsigned mode = device->m_mode;
    if (mode < GR_MODES && (device->m_metricMasks[mode] & (1u << GR_METRIC_TEXTURE_LEVEL)))
        return device->m_metrics[mode][GR_METRIC_TEXTURE_LEVEL];
    return DEFAULT_TEXTURE_LEVEL;
}

// Makes a device and its back end context, or returns null if the context cannot be made.
// Interface 0 means the back end chosen for the process. The first device to succeed becomes the
// default.
HGrDevice GrDeviceCreate (int interfaceId, unsigned adapter, HGrDevice source) {
    CIGrDevice * sourcePtr = source ? IGrIdFromHandleAs<CIGrDevice>(source, GR_KEY_DEVICE, DDI_ID_DEVICE) : nullptr;
    auto * device = new CIGrDevice;
    device->m_interfaceId = interfaceId ? interfaceId : GetBackEnd();
    // Copied before the context is created, because the back end can ask for the mode, metrics and
    // title through its callbacks while creating it.
    if (sourcePtr) {
        MemCopy(device->m_metrics, sourcePtr->m_metrics, sizeof(device->m_metrics));
        MemCopy(device->m_metricMasks, sourcePtr->m_metricMasks, sizeof(device->m_metricMasks));
        device->m_mode = sourcePtr->m_mode;
        ASSERT(!device->m_title);
        if (sourcePtr->m_title)
            device->m_title = StrDup(sourcePtr->m_title);
    }
    // The Direct3D back end's calls beside the callback table.
    static const IGrDdiDirectCalls s_direct = { DdiModelGetTransforms3x4, DdiDeviceNotifyRepaint, DdiDeviceNotifyWindowChange };
    IDx9DdiSetDirectCalls(s_direct);
    DdiCmdCreateContext * cmd = AllocCommand<DdiCmdCreateContext>(device, 2, DDI_CMD_CREATE_CONTEXT);
    cmd->adapter = adapter;
    cmd->callbacks = IGrDdiGetCallbacks();
    if (!IGrDeviceSubmit(device)) {
        delete device;
        return nullptr;
    }
    if (!s_default)
        s_default = device;
    ASSERT(PropIsInteractive());
    return HandleCreateAs<HGrDevice>(device, "HGrDevice", GR_KEY_DEVICE);
}

void GrDeviceSetDefault (HGrDevice device) {
    s_default = IGrDeviceFromHandle(device);
}

bool GrDeviceExists () {
    return s_default != nullptr;
}

// Clears the outputs first, so a failed query leaves an empty name and zeros. Name, word and
// capabilities are each optional; with a length of 0 the name pointer is not used.
bool GrDeviceEnumAdapter (int interfaceId, unsigned adapter, unsigned nameChars, wchar_t name[], uint32_t * outWord, uint32_t * outCaps) {
    if (nameChars)
        MemZero(name, nameChars * sizeof(wchar_t));
    if (outWord)
        *outWord = 0;
    if (outCaps)
        *outCaps = 0;
    DdiCmdEnumAdapter cmd{ { sizeof(DdiCmdEnumAdapter), DDI_CMD_ENUM_ADAPTER }, adapter, nameChars, nameChars ? name : nullptr, outWord, outCaps };
    return Execute(interfaceId ? interfaceId : GetBackEnd(), 0, sizeof(cmd), &cmd) == DDI_OK;
}

// Unlike the adapter query, this needs all four outputs. They are zeroed first, so they hold
// defined values even when the back end refuses the mode index.
bool GrDeviceEnumMode (int interfaceId, unsigned adapter, unsigned mode, uint32_t * width, uint32_t * height, uint32_t * colorBits, uint32_t * refreshRate) {
    ASSERT(width);
    ASSERT(height);
    ASSERT(colorBits);
    ASSERT(refreshRate);
    *width = *height = *colorBits = *refreshRate = 0;
    DdiCmdEnumMode cmd{ { sizeof(DdiCmdEnumMode), DDI_CMD_ENUM_MODE }, adapter, mode, width, height, colorBits, refreshRate };
    return Execute(interfaceId ? interfaceId : GetBackEnd(), 0, sizeof(cmd), &cmd) == DDI_OK;
}

int GrDeviceGetBackEnd () {
    return GetBackEnd();
}

// Outside a frame the pending state is applied first, since the back end may change the mode
// through DdiDeviceSetMode while applying it. Inside a frame the stored mode is returned as it
// stands.
unsigned GrDeviceGetMode (HGrDevice device) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    if (!ptr->InFrame())
        ApplyState(ptr);
    return ptr->m_mode;
}

// Only records the mode and raises every pending flag; the back end hears of it at the next state
// application. Setting the current mode again costs nothing.
void GrDeviceSetMode (HGrDevice device, unsigned mode) {
    IGrNoteChange();
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    ASSERT(mode < GR_MODES);
    if (mode == ptr->m_mode)
        return;
    ptr->m_mode = mode;
    ptr->m_pendingFlags |= GR_PENDING_ALL;
}

// Returns 0 for a metric that was never set as well as for one set to 0. The back end's
// DdiDeviceGetMetric tells the two apart.
uint32_t GrDeviceGetModeMetric (HGrDevice device, unsigned mode, unsigned metric) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    ASSERT(mode < GR_MODES);
    ASSERT(metric < GR_METRICS);
    if (mode >= GR_MODES || metric >= GR_METRICS)
        return 0;
    if (!ptr->InFrame())
        ApplyState(ptr);
    return (ptr->m_metricMasks[mode] & (1u << metric)) ? ptr->m_metrics[mode][metric] : 0;
}

uint32_t GrDeviceGetMetric (HGrDevice device, unsigned metric) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    ASSERT(metric < GR_METRICS);
    if (metric >= GR_METRICS)
        return 0;
    if (!ptr->InFrame())
        ApplyState(ptr);
    unsigned mode = ptr->m_mode;
    if (mode >= GR_MODES || !(ptr->m_metricMasks[mode] & (1u << metric)))
        return 0;
    return ptr->m_metrics[mode][metric];
}

// A caller may set any metric but the two texture maximums. A value for a mode that is not current
// is stored and takes effect when that mode is chosen.
void GrDeviceSetModeMetric (HGrDevice device, unsigned mode, unsigned metric, uint32_t value) {
    IGrNoteChange();
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    ASSERT(mode < GR_MODES);
    ASSERT(metric < GR_METRICS);
    ASSERT(metric != GR_METRIC_TEXTURE_MAX_CX);
    ASSERT(metric != GR_METRIC_TEXTURE_MAX_CY);
    SetMetric(ptr, mode, metric, value, true);
}

// Applies pending state as ApplyState does, but reports whether it worked. With nothing pending it
// returns true without submitting. Not allowed inside a sub-frame.
bool GrDeviceValidate (HGrDevice device) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    if (!NotInSubFrame(ptr))
        return false;
    uint32_t flags = ptr->m_pendingFlags;
    if (!flags)
        return true;
    AllocCommand<DdiCmdWord>(ptr, 2, DDI_CMD_APPLY_STATE)->value = flags;
    if (!IGrDeviceSubmit(ptr))
        return false;
    ptr->m_pendingFlags &= ~flags;
    return true;
}

void GrDeviceSetTitle (HGrDevice device, const wchar_t title[]) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    ASSERT(title);
    // A wide character may take two bytes of a double-byte code page.
    unsigned chars = StrLen(title) * 2 + 1;
    // The title "abc" gets 3 * 2 + 1 = 7 bytes, the last for the terminator.
    char * narrow = static_cast<char *>(MemAlloc(chars, 0, __FILE__, __LINE__));
    OsStrToAnsi(narrow, title, chars);
    MemFree(ptr->m_title);
    ptr->m_title = narrow;
    ptr->m_pendingFlags |= GR_PENDING_TITLE;
}

unsigned GrDeviceGetResetCount (HGrDevice device) {
    return IGrDeviceFromHandle(device)->m_resetCount;
}

// Sends queued commands first so that they run before the reset, then executes the reset outside
// the queues to get its own result code. The count goes up whether or not the reset succeeded.
int GrDeviceReset (HGrDevice device) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    (void)IGrDeviceSubmit(ptr);
    GrDdiCommand cmd{ sizeof(GrDdiCommand), DDI_CMD_RESET };
    int code = Execute(ptr->m_interfaceId, ptr->m_id, sizeof(cmd), &cmd);
    ++ptr->m_resetCount;
    return code;
}

HWND__ * GrDeviceGetWindow (HGrDevice device) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    if (!NotInSubFrame(ptr))
        return nullptr;
    ApplyState(ptr);
    void * window = nullptr;
    // The back end writes through this pointer to a local variable, so the command has to be
    // submitted before this function returns.
    AllocCommand<DdiCmdGetWindow>(ptr, 2, DDI_CMD_GET_WINDOW)->window = &window;
    if (!IGrDeviceSubmit(ptr))
        return nullptr;
    return static_cast<HWND__ *>(window);
}

bool GrDeviceSendImeCommand (HGrDevice device, uint32_t command, uint32_t value1, uint32_t value2) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    if (!NotInSubFrame(ptr))
        return false;
    DdiCmdWindowCommand * cmd = AllocCommand<DdiCmdWindowCommand>(ptr, 2, DDI_CMD_WINDOW_COMMAND);
    cmd->command = command;
    cmd->value1 = value1;
    cmd->value2 = value2;
    return IGrDeviceSubmit(ptr);
}

void GrDeviceDisableCaps (HGrDevice device, uint32_t caps) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    AllocCommand<DdiCmdWord>(ptr, 2, DDI_CMD_DISABLE_CAPS)->value = caps;
    (void)IGrDeviceSubmit(ptr);
}

// Replaces the set of the old mode. The new set arrives with one reference, which the device owns
// until the next change or its own destruction; an invalid mode returns before the current set is
// touched.
void GrDeviceSetDebugMode (HGrDevice device, unsigned debugMode) {
    IGrNoteChange();
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    ASSERT(debugMode < GR_DEBUGS);
    if (debugMode >= GR_DEBUGS)
        return;
    if (ptr->m_debugSet)
        IGrDebugRelease(ptr->m_debugSet);
    ptr->m_debugSet = IGrDebugCreate(debugMode);
    ptr->m_debugMode = debugMode;
}

unsigned GrDeviceGetDebugMode (HGrDevice device) {
    return IGrDeviceFromHandle(device)->m_debugMode;
}

// Stores the planes directly behind the command in the queue, so the caller's array is free again
// on return. Count 0 sends the bare command, and the array is then not read.
void GrDeviceSetClipPlanes (HGrDevice device, unsigned count, const GrPlane planes[]) {
    IGrNoteChange();
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    unsigned bytes = (unsigned)sizeof(DdiCmdSetClipPlanes) + count * (unsigned)sizeof(GrPlane);
    DdiCmdSetClipPlanes * cmd = AllocCommand<DdiCmdSetClipPlanes>(ptr, 2, DDI_CMD_SET_CLIP_PLANES, bytes);
    // Inside a frame the back end is told to act at once. Outside, the value is 0 and the pending
    // flag below leaves it to the next state application; viewport, fog and haze follow the same
    // rule.
    cmd->immediate = ptr->InFrame() ? 1 : 0;
    cmd->count = count;
    if (count)
        MemCopy(cmd + 1, planes, count * (unsigned)sizeof(GrPlane));
    if (!ptr->InFrame())
        ptr->m_pendingFlags |= GR_PENDING_CLIP_PLANES;
}

// The rectangle is in fractions from 0 to 1, with edges in order: x0 = 0 and x1 = 0.5 cover half
// the width. Empty rectangles pass the assertions.
void GrDeviceSetViewport (HGrDevice device, const MathRect & viewport) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    ASSERT(viewport.x0 >= 0);
    ASSERT(viewport.y0 >= 0);
    ASSERT(viewport.x1 >= viewport.x0);
    ASSERT(viewport.y1 >= viewport.y0);
    ASSERT(viewport.x1 <= 1);
    ASSERT(viewport.y1 <= 1);
    DdiCmdSetViewport * cmd = AllocCommand<DdiCmdSetViewport>(ptr, 2, DDI_CMD_SET_VIEWPORT);
    cmd->x0 = viewport.x0;
    cmd->y0 = viewport.y0;
    cmd->x1 = viewport.x1;
    cmd->y1 = viewport.y1;
    cmd->immediate = ptr->InFrame() ? 1 : 0;
    if (!ptr->InFrame())
        ptr->m_pendingFlags |= GR_PENDING_VIEWPORT;
}

// Changes the top stack entry as well as sending the command, because a later pop sends its values
// from the stack.
void GrDeviceSetFog (HGrDevice device, const uint32_t * color, float start, float end) {
    IGrNoteChange();
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    ASSERT(color);
    GrFog & fog = ptr->m_fogStack.ArrayTop();
    fog.color = *color;
    fog.fogStart = start;
    fog.fogEnd = end;
    DdiCmdSetFog * cmd = AllocCommand<DdiCmdSetFog>(ptr, 2, DDI_CMD_SET_FOG);
    cmd->color = *color;
    cmd->start = start;
    cmd->end = end;
    cmd->immediate = ptr->InFrame() ? 1 : 0;
    if (!ptr->InFrame())
        ptr->m_pendingFlags |= GR_PENDING_FOG;
}

void GrDeviceSetHaze (HGrDevice device, float start, float end) {
    IGrNoteChange();
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    GrFog & fog = ptr->m_fogStack.ArrayTop();
    fog.hazeStart = start;
    fog.hazeEnd = end;
    DdiCmdSetHaze * cmd = AllocCommand<DdiCmdSetHaze>(ptr, 2, DDI_CMD_SET_HAZE);
    cmd->start = start;
    cmd->end = end;
    cmd->immediate = ptr->InFrame() ? 1 : 0;
    if (!ptr->InFrame())
        ptr->m_pendingFlags |= GR_PENDING_FOG;
}

void GrDevicePushFog (HGrDevice device) {
    IGrNoteChange();
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    // Copied out first, since adding may move the array and a reference into it would dangle.
    // Nothing is sent, as the top values stay the same.
    GrFog top = ptr->m_fogStack.ArrayTop();
    ptr->m_fogStack.ArrayAdd(top);
}

void GrDevicePopFog (HGrDevice device) {
    IGrNoteChange();
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    // The entry made by the constructor must never be popped.
    ASSERT(ptr->m_fogStack.Count() > 1);
    ptr->m_fogStack.ArraySetCount(ptr->m_fogStack.Count() - 1);
    SendFog(ptr);
}

// Constants are not queued: the back end reads the array through DdiDeviceGetShaderConstants.
// Setting an index past the end grows the array and zeroes the gap. With 2 constants held, index 5
// makes the count 6 and zeroes 6 - 2 = 4 entries before the last is written.
void GrDeviceSetShaderConstant (HGrDevice device, unsigned index, const uint32_t value[4]) {
    IGrNoteChange();
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    TArray<GrShaderConstant> & constants = ptr->m_shaderConstants;
    unsigned count = constants.Count();
    if (index >= count) {
        constants.ArraySetCount(index + 1);
        MemZero(constants.Ptr() + count, (index + 1 - count) * sizeof(GrShaderConstant));
    }
    MemCopy(constants[index].v, value, sizeof(GrShaderConstant));
}

void GrDeviceSetCursor (HGrDevice device, HGrTexture cursor, const GrPoint & hotSpot) {
    IGrNoteChange();
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    CIGrTextureView * view = nullptr;
    if (cursor) {
        view = IGrTextureFromHandle(cursor);
        if (!NotInSubFrame(ptr))
            return;
    }
    // Everything queued earlier goes out while the old cursor texture is still held. The new
    // cursor command is only queued and leaves with the next submission.
    ApplyState(ptr);
    (void)IGrDeviceSubmit(ptr);
    if (view)
        IGrTextureMakeReady(view);
    SetHeldTexture(&ptr->m_cursor, view);
    DdiCmdSetCursor * cmd = AllocCommand<DdiCmdSetCursor>(ptr, 2, DDI_CMD_SET_CURSOR);
    cmd->textureId = view ? IGrTextureGetId(view) : DDI_INVALID_ID;
    cmd->hotX = hotSpot.x;
    cmd->hotY = hotSpot.y;
}

// A null texture selects the device's own target and requires the depth buffer. The result speaks
// for the work queued before the switch.
bool GrDeviceSetRenderTarget (HGrDevice device, HGrTexture texture, bool useDepthBuffer) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    ASSERT(texture || useDepthBuffer);
    if (!texture && !useDepthBuffer)
        return false;
    CIGrTextureView * view = nullptr;
    if (texture) {
        view = IGrTextureFromHandle(texture);
        ASSERT(view);
        if (!NotInSubFrame(ptr))
            return false;
    }
    // Commands made for the old target must reach the back end before the held texture changes.
    ApplyState(ptr);
    bool result = IGrDeviceSubmit(ptr);
    SetHeldTexture(&ptr->m_renderTarget, view);
    DdiCmdSetRenderTarget * cmd = AllocCommand<DdiCmdSetRenderTarget>(ptr, 2, DDI_CMD_SET_RENDER_TARGET);
    cmd->textureId = view ? IGrTextureGetId(view) : DDI_INVALID_ID;
    cmd->useDepthBuffer = useDepthBuffer ? 1 : 0;
    // Drawing to a texture continues in the sub-frame opened here. Without a texture the sub-frame
    // is closed at once, which submits the switch immediately.
    IGrDeviceBeginSubFrame(ptr);
    if (!view)
        (void)IGrDeviceEndSubFrame(ptr);
    return result;
}

bool GrDeviceCopyToTexture (HGrDevice device, HGrTexture texture) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    ASSERT(texture);
    CIGrTextureView * view = IGrTextureFromHandle(texture);
    if (!NotInSubFrame(ptr))
        return false;
    AllocCommand<DdiCmdTextureId>(ptr, 2, DDI_CMD_COPY_TO_TEXTURE)->textureId = IGrTextureGetId(view);
    return IGrDeviceSubmit(ptr);
}

bool GrDeviceCaptureScreen (HGrDevice device, uint32_t format, const GrDims & dims, void * bits) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    ASSERT(bits);
    uint32_t flags = ImgFmtClassify(format);
    ASSERT(!(flags & IMG_FMT_COMPRESSED));
    // Ending the sub-frame submits the drawing queued so far, so the capture shows it.
    if (ptr->InSubFrame())
        (void)IGrDeviceEndSubFrame(ptr);
    DdiCmdCapture * cmd = AllocCommand<DdiCmdCapture>(ptr, 2, DDI_CMD_CAPTURE);
    cmd->capture = CaptureCallback;
    cmd->format = format;
    cmd->width = dims.x;
    cmd->height = dims.y;
    cmd->bits = bits;
    // The back end fills the caller's buffer through CaptureCallback during this submission; the
    // command and its pointers are consumed before the return.
    return IGrDeviceSubmit(ptr);
}

void GrDevicePreloadTextures (HGrDevice device, unsigned count, const HGrTexture textures[]) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    TArray<uint32_t> ids;
    ids.ArraySetCount(count);
    for (unsigned i = 0; i < count; ++i)
        ids[i] = IGrTextureGetId(IGrTextureFromHandle(textures[i]));
    IGrIdMarkTextures(ptr->m_id, count, ids.Ptr(), 0xffffffff, 0);
    (void)IGrDeviceSubmit(ptr);
}

// Opens a sub-frame if needed and queues the clear. The colour pointer is required even when only
// depth is cleared.
void GrDeviceClear (HGrDevice device, uint32_t flags, const uint32_t * color) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    ASSERT(color);
    IGrDeviceBeginSubFrame(ptr);
    // A debug set may change the flags and colour, so it works on copies and the caller's colour
    // stays as it was.
    uint32_t clearColor = *color;
    if (ptr->m_debugSet)
        IGrDebugAdjustClear(ptr->m_debugSet, &flags, &clearColor);
    DdiCmdClear * cmd = AllocCommand<DdiCmdClear>(ptr, 2, DDI_CMD_CLEAR);
    cmd->flags = flags;
    cmd->color = clearColor;
}

// Opens a sub-frame even if nothing was drawn, so pending state is applied too. Nothing is
// presented and the frame stays open.
bool GrDeviceFlush (HGrDevice device) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    IGrDeviceBeginSubFrame(ptr);
    return IGrDeviceEndSubFrame(ptr);
}

namespace {

// Window changes raise both serials; other noted changes raise only this one.
std::atomic<uint32_t> s_changeSerial;
std::atomic<uint32_t> s_windowSerial;

// What the end of every frame does besides presenting.
void EndFrameUpkeep () {
    IGrFontEndFrame();
    IGrLightEndFrame();
    IGrPerfEndFrame();
    IGrTextureEndFrame();
    IGrMaterialProcessFiles();
    IGrTextureProcessFiles();
    IGrTextureCubeProcessFiles();
    FntRampEndFrame(false);
}

} // namespace

// The number may wrap, so compare it with a remembered value for equality, not for order.
uint32_t GrGetChangeSerial () {
    return s_changeSerial.load();
}

uint32_t GrGetWindowSerial () {
    return s_windowSerial.load();
}

void IGrNoteChange () {
    ++s_changeSerial;
}

bool GrDeviceIsFrameOpen (HGrDevice device) {
    return IGrDeviceFromHandle(device)->InFrame();
}

// For a turn of the program in which nothing was drawn: does the upkeep without presenting. A
// frame that is open must go through GrDeviceEndFrame instead.
void GrDeviceEndIdleFrame (HGrDevice device) {
    ASSERT(!IGrDeviceFromHandle(device)->InFrame());
    (void)device;
    EndFrameUpkeep();
}

// Opening a sub-frame first means that an empty frame still has its state applied and is
// presented. The present command is queued behind the frame's other commands of that queue, and
// closing the sub-frame sends it.
void GrDeviceEndFrame (HGrDevice device) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    IGrDeviceBeginSubFrame(ptr);
    ASSERT(ptr->InFrame());
    if (ptr->m_frameTimeGraph) {
        uint64_t now = s_clock();
        float ms = (float)(now - ptr->m_lastFrameTime) / 10000.0f;
        float s = ms / 1000.0f;
        float smooth;
        // With average 0.03 and carry 0, a frame of 0.046 s moves the average by 0.016 / 8 to
        // 0.032. That is shown, and the missing 0.014 goes into the carry, which adds 0.00175 to
        // the next frame's smoothed time.
        if (s < 0.25f) {
            s_frameAverage = s_frameAverage + (s - s_frameAverage) * 0.125f;
            smooth = s_frameAverage + 0.125f * s_frameCarry;
            s_frameCarry = s_frameCarry + s - smooth;
        } else {
            // A pause of 0.25 s or more is shown whole, together with the time still owed. The
            // average is left alone so that one pause does not distort the frames after it.
            smooth = s + s_frameCarry;
            s_frameCarry = 0;
        }
        float sample[2] = { ms, smooth * 1000.0f };
        IGrPerfGraphAddSample(ptr->m_frameTimeGraph, sample);
        ptr->m_lastFrameTime = now;
    }
    // Tells the back end whether it reported a reset since the last present, as noted by
    // DdiDeviceNotifyReset. Cleared only after it has been read.
    AllocCommand<DdiCmdWord>(ptr, 2, DDI_CMD_PRESENT)->value = ptr->m_resetSincePresent;
    ptr->m_resetSincePresent = 0;
    if (ptr->InSubFrame())
        (void)IGrDeviceEndSubFrame(ptr);
    ptr->m_inFrame = 0;
    EndFrameUpkeep();
}

bool GrDeviceValidateMaterial (HGrDevice device, HGrMaterial material) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    CIGrMaterial * materialPtr = IGrMaterialFromHandle(material);
    ASSERT(materialPtr);
    if (!materialPtr || !NotInSubFrame(ptr))
        return false;
    // A material whose file gave no usable layers is never drawn.
    if (!IGrMaterialIsValid(materialPtr))
        return false;
    // Only the shader id goes to the back end; the other values are there because the call fills
    // them all.
    uint32_t shaderId = 0;
    uint32_t shaderFlags = 0;
    uint32_t collageId = 0;
    uint32_t materialFlags = 0;
    unsigned sortOrder = 0;
    IGrMaterialGetDrawInfo(materialPtr, &shaderId, &shaderFlags, &collageId, &materialFlags, &sortOrder);
    AllocCommand<DdiCmdWord>(ptr, 2, DDI_CMD_VALIDATE_MATERIAL)->value = shaderId;
    return IGrDeviceSubmit(ptr);
}

// The device slots of the callback table.

void DdiDeviceGetShaderConstants (uint32_t deviceId, unsigned * count, const uint32_t (**vectors)[4]) {
    // The caller gets a pointer into the device's own array, good only until a constant is set.
    CIGrDevice * device = IGrDeviceFromId(deviceId);
    *count = device->m_shaderConstants.Count();
    *vectors = reinterpret_cast<const uint32_t(*)[4]>(device->m_shaderConstants.Ptr());
}

// Returns false and leaves the value untouched for a metric never set in the current mode.
bool DdiDeviceGetMetric (uint32_t deviceId, unsigned metric, uint32_t * value) {
    CIGrDevice * device = IGrDeviceFromId(deviceId);
    ASSERT(metric < GR_METRICS);
    unsigned mode = device->m_mode;
    if (mode >= GR_MODES || !(device->m_metricMasks[mode] & (1u << metric)))
        return false;
    *value = device->m_metrics[mode][metric];
    return true;
}

bool DdiDeviceGetMode (uint32_t deviceId, unsigned * mode) {
    CIGrDevice * device = IGrDeviceFromId(deviceId);
    if (device->m_mode >= GR_MODES)
        return false;
    *mode = device->m_mode;
    return true;
}

void * DdiDeviceGetWindowParams (uint32_t deviceId) {
    return IGrDeviceFromId(deviceId)->m_windowParams;
}

const char * DdiDeviceGetTitle (uint32_t deviceId) {
    CIGrDevice * device = IGrDeviceFromId(deviceId);
    return device->m_title ? device->m_title : "Untitled";
}

// With mark false the back end can record a value it already uses without having it applied again.
void DdiDeviceSetModeMetric (uint32_t deviceId, unsigned mode, unsigned metric, uint32_t value, bool mark) {
    SetMetric(IGrDeviceFromId(deviceId), mode, metric, value, mark);
}

// Works like GrDeviceSetMode, except that the back end chooses whether the new mode still needs
// applying.
void DdiDeviceSetMode (uint32_t deviceId, unsigned mode, bool markAll) {
    CIGrDevice * device = IGrDeviceFromId(deviceId);
    ASSERT(mode < GR_MODES);
    if (mode == device->m_mode)
        return;
    device->m_mode = mode;
    if (markAll)
        device->m_pendingFlags |= GR_PENDING_ALL;
}

// Counts the reset, leaves a note for the next present and reports a window change, so that both
// serials go up.
void DdiDeviceNotifyReset (uint32_t deviceId) {
    CIGrDevice * device = IGrDeviceFromId(deviceId);
    ++device->m_resetCount;
    device->m_resetSincePresent = 1;
    DdiDeviceNotifyWindowChange(deviceId);
}

void DdiDeviceNotifyRepaint (uint32_t) {
    IGrNoteChange();
}

void DdiDeviceNotifyWindowChange (uint32_t) {
    ++s_windowSerial;
    IGrNoteChange();
}

CIGrDevice * IGrDeviceGetDefault () {
    return s_default;
}

namespace {

// Fills the second slot of the table below, so that the slots after it keep their places.
void DdiNothing () {
}

// The 44 slots in the back end's order.
const IGrDdiCallbacks s_callbacks = {
    DdiMaterialGetData,
    DdiNothing,
    DdiDeviceGetShaderConstants,
    DdiDeviceGetMetric,
    DdiDeviceGetMode,
    DdiDeviceGetWindowParams,
    DdiDeviceGetTitle,
    DdiDeviceSetModeMetric,
    DdiDeviceSetMode,
    DdiDeviceNotifyReset,
    DdiDynamicGetFvf,
    DdiDynamicGetIndexCount,
    DdiDynamicGetVertexCount,
    DdiDynamicFill,
    DdiFvfComputePlaneValues,
    DdiConvertFvf,
    DdiGeosetGetIndices,
    DdiGeosetGetVertices,
    DdiIdSetResident,
    DdiModelGetDebugId,
    DdiPerfAddCounter,
    DdiPerfGraphGetData,
    DdiPerfGraphSetToggles,
    DdiProgramGetPassData,
    IGrMaterialConstantRegister,
    IGrMaterialConstantGetName,
    DdiProgramGetBinary,
    DdiPixelProgramGetCode,
    DdiVertexProgramGetCode,
    DdiProgramGetType,
    DdiTextureReleaseBits,
    DdiTextureBlt,
    DdiTextureBltStaging,
    DdiTextureCubeBlt,
    DdiTextureGetInfo,
    DdiTextureGetFormat,
    DdiTextureGetType,
    DdiTextureExists,
    DdiViewGetViewProjection,
    DdiViewGetDepthRows,
    DdiModelGetTransform,
    DdiModelGetTransformEx,
    DdiModelGetBumpEnvMatrices,
    DdiModelGetTextureMatrices,
};

} // namespace

// One constant table serves every device. It lives as long as the program, so the back end may
// keep the pointer.
const IGrDdiCallbacks * IGrDdiGetCallbacks () {
    return &s_callbacks;
}
