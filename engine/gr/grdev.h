// Graphics devices: the object the program draws through.
//
// A device owns its display modes and metrics, its frame and sub-frame
// state, its fog and haze, its shader constants, its cursor and render
// target, and three queues in which every operation is recorded as DDI
// commands for its back end (grddi.h). Submitting hands queue 0, 1 and 2
// to the back end in that order. State set outside a frame is kept as
// pending flags and reaches the back end when the next sub-frame opens.
// Drawing operations open a frame and a sub-frame; flush, end of frame,
// screen capture and the switch back to the back buffer close the
// sub-frame; operations that ask the back end at once refuse to run inside
// one.
//
// Every operation takes the device as an HGrDevice; a null handle names
// the default device, the first one created. All device operations run on
// the thread that draws. Misuse (bad handles, modes, metrics, queues) ends
// in assertions.
#pragma once

#include "engine/gr/gr.h"
#include "engine/gr/grmatrix.h"

#include <cstdint>

struct HWND__;

// Back ends.
constexpr int GR_INTERFACE_CHOOSE = 0;
constexpr int GR_INTERFACE_DX9 = 1;
constexpr int GR_INTERFACE_NULL = 2;

constexpr unsigned GR_MODES = 3;
constexpr unsigned GR_MODE_FULLSCREEN = 0;
constexpr unsigned GR_MODE_HIDDEN = 1;
constexpr unsigned GR_MODE_WINDOWED = 2;
// The mode of a device before one is set.
constexpr unsigned GR_MODE_NONE = GR_MODES;

constexpr unsigned GR_METRICS = 26;
constexpr unsigned GR_METRIC_COLOR_BITS = 0;
// Frames per second; 0 means no limit.
constexpr unsigned GR_METRIC_FRAME_RATE_LIMIT = 3;
constexpr unsigned GR_METRIC_WINDOW_X = 6;
constexpr unsigned GR_METRIC_WINDOW_Y = 7;
constexpr unsigned GR_METRIC_REFRESH_RATE = 8;
// Which textures of a material the shaders request; 3 at creation.
constexpr unsigned GR_METRIC_TEXTURE_LEVEL = 9;
constexpr unsigned GR_METRIC_WIDTH = 10;
constexpr unsigned GR_METRIC_HEIGHT = 11;
constexpr unsigned GR_METRIC_WINDOW_STATE = 16;
// Set by the back end only.
constexpr unsigned GR_METRIC_TEXTURE_MAX_CX = 23;
constexpr unsigned GR_METRIC_TEXTURE_MAX_CY = 24;

constexpr unsigned GR_QUEUES = 3;
constexpr unsigned GR_DEBUGS = 6;

// GrDeviceClear flags.
constexpr uint32_t GR_CLEAR_COLOR = 0x1;
constexpr uint32_t GR_CLEAR_DEPTH = 0x2;
constexpr uint32_t GR_CLEAR_STENCIL = 0x4;

// Pending state flags (the payload of DDI_CMD_APPLY_STATE) beside the
// metrics' own.
constexpr uint32_t GR_PENDING_CLIP_PLANES = 0x2;
constexpr uint32_t GR_PENDING_FOG = 0x40;
constexpr uint32_t GR_PENDING_TITLE = 0x10000;
constexpr uint32_t GR_PENDING_VIEWPORT = 0x40000;
// Every flag but the window state's own 0x80000.
constexpr uint32_t GR_PENDING_ALL = 0xfff7ffff;

// A new device on the back end interfaceId (GR_INTERFACE_CHOOSE: the one
// chosen for the process) and adapter; with a source device, its modes,
// metrics and title are copied. Null when the back end refuses it.
[[nodiscard]] HGrDevice GrDeviceCreate (int interfaceId, unsigned adapter, HGrDevice source);
void GrDeviceSetDefault (HGrDevice device);
// Whether a default device exists.
bool GrDeviceExists ();

// Asks a back end about an adapter without a device: its name (nameChars
// UTF-16 characters, none when 0), a word and its capability flags. The
// outputs are zeroed first; true when the back end answered.
bool GrDeviceEnumAdapter (int interfaceId, unsigned adapter, unsigned nameChars, wchar_t name[], uint32_t * outWord, uint32_t * outCaps);
// The same for one display mode of an adapter.
bool GrDeviceEnumMode (int interfaceId, unsigned adapter, unsigned mode, uint32_t * width, uint32_t * height, uint32_t * colorBits, uint32_t * refreshRate);

// The back end (GR_INTERFACE_DX9 or GR_INTERFACE_NULL) that
// GR_INTERFACE_CHOOSE names for the process.
int GrDeviceGetBackEnd ();

// The current mode, GR_MODE_NONE until one is set.
unsigned GrDeviceGetMode (HGrDevice device);
// Selects a mode; it takes effect with the next GrDeviceValidate.
void GrDeviceSetMode (HGrDevice device, unsigned mode);
// A metric of the current mode, 0 while unset.
uint32_t GrDeviceGetMetric (HGrDevice device, unsigned metric);
uint32_t GrDeviceGetModeMetric (HGrDevice device, unsigned mode, unsigned metric);
void GrDeviceSetModeMetric (HGrDevice device, unsigned mode, unsigned metric, uint32_t value);

// Hands the pending state to the back end; true when nothing was pending
// or the back end took it.
bool GrDeviceValidate (HGrDevice device);
void GrDeviceSetTitle (HGrDevice device, const wchar_t title[]);
unsigned GrDeviceGetResetCount (HGrDevice device);
// Submits the queues and resets the back end's device; the back end's
// result code.
int GrDeviceReset (HGrDevice device);
// The device window, null when the back end has none.
HWND__ * GrDeviceGetWindow (HGrDevice device);
bool GrDeviceSendImeCommand (HGrDevice device, uint32_t command, uint32_t value1, uint32_t value2);
void GrDeviceDisableCaps (HGrDevice device, uint32_t caps);
void GrDeviceSetDebugMode (HGrDevice device, unsigned mode);
unsigned GrDeviceGetDebugMode (HGrDevice device);

void GrDeviceSetClipPlanes (HGrDevice device, unsigned count, const GrPlane planes[]);
// The viewport as fractions 0..1 of the render target; {0, 0, 1, 1} is
// the whole target.
void GrDeviceSetViewport (HGrDevice device, const MathRect & viewport);
void GrDeviceSetFog (HGrDevice device, const uint32_t * color, float start, float end);
void GrDeviceSetHaze (HGrDevice device, float start, float end);
void GrDevicePushFog (HGrDevice device);
void GrDevicePopFog (HGrDevice device);
void GrDeviceSetShaderConstant (HGrDevice device, unsigned index, const uint32_t value[4]);

// Makes a 32 x 32 cursor texture the device window's mouse cursor with the
// given hot spot; a null texture removes it.
void GrDeviceSetCursor (HGrDevice device, HGrTexture cursor, const GrPoint & hotSpot);
// Draws into a render-target texture, or (null) the back buffer again.
bool GrDeviceSetRenderTarget (HGrDevice device, HGrTexture texture, bool useDepthBuffer);
bool GrDeviceCopyToTexture (HGrDevice device, HGrTexture texture);
// Copies the screen into bits of an uncompressed GR_FORMAT_* format.
bool GrDeviceCaptureScreen (HGrDevice device, uint32_t format, const GrDims & dims, void * bits);
void GrDevicePreloadTextures (HGrDevice device, unsigned count, const HGrTexture textures[]);
// Whether the device can draw the material.
bool GrDeviceValidateMaterial (HGrDevice device, HGrMaterial material);

void GrDeviceClear (HGrDevice device, uint32_t flags, const uint32_t * color);
// Ends the open sub-frame: submits; the submission's result.
bool GrDeviceFlush (HGrDevice device);
// Draws count models with the current view.
void GrDeviceRenderModels (HGrDevice device, unsigned count, const HGrModel models[], uint32_t flags);
// Ends the frame and presents it.
void GrDeviceEndFrame (HGrDevice device);
// Whether the frame has queued anything for the device since it last
// presented.
bool GrDeviceIsFrameOpen (HGrDevice device);
// Ends a frame that queued nothing and presents nothing: the file loaders
// and the per-frame upkeep run as at the end of a drawn frame.
void GrDeviceEndIdleFrame (HGrDevice device);
// A count of the changes to what frames show: models, their geometry,
// materials and textures, the cursor, shader constants, device resets,
// an exposed window and materials that change with time. A frame at an
// unchanged count would show what the last drawn one showed.
uint32_t GrGetChangeSerial ();
// A count of the changes to the device windows themselves: a new size or
// place, an exposed part, a device reset (each also counted by
// GrGetChangeSerial). The window system may show the first frames
// presented after one wrongly or not at all (under Wine the window's
// drawing surface takes its new size some time after the window), so a
// loop that presents only what changed presents for a while after one.
uint32_t GrGetWindowSerial ();

// Inside the graphics core.
class CIGrDevice;

CIGrDevice * IGrDeviceFromHandle (HGrDevice device);
// The default device's DDI id, DDI_INVALID_ID when none.
uint32_t IGrDeviceGetDefaultId ();
// The number of live devices.
unsigned IGrDeviceGetCount ();
// Counts a change to what frames show (any thread).
void IGrNoteChange ();
// A command record of byteSize bytes in a queue (a later one while that
// queue is being handed to the back end), its size word written. The
// pointer is good until the next allocation.
void * IGrDeviceAllocCommand (CIGrDevice * device, unsigned queue, unsigned byteSize);
void * IGrDeviceAllocCommandById (uint32_t deviceId, unsigned queue, unsigned byteSize);
// Hands the queues to the back end; false when any queue failed.
bool IGrDeviceSubmit (CIGrDevice * device);
void IGrDeviceBeginSubFrame (CIGrDevice * device);
// Submits and closes the sub-frame; the submission's result.
bool IGrDeviceEndSubFrame (CIGrDevice * device);
// Metric GR_METRIC_TEXTURE_LEVEL of the current mode, 3 when unset.
uint32_t IGrDeviceGetTextureLevel (uint32_t deviceId);
uint32_t IGrDeviceTextureLevel (const CIGrDevice * device);
