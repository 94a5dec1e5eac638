// The game's skill controls: the skill icon with its overlays and the
// shared icon texture cache, the capture flash, and the small controls
// that skill windows are built from.
//
// Everything here runs on the game's event context; nothing is locked.
#pragma once

#include "base/rtl/exe/file.h"
#include "engine/frame/frame.h"
#include "engine/gr/gr.h"

#include <cstdint>

// The icon texture cache: one texture per icon file, shared by every icon
// that shows it, with a count of holders per file. Its record list is the
// use order (head: least recently drawn), from which Trim frees unheld
// textures.
struct SkillImageTextureCache;
struct SkillImageFormatOverride {
    uint32_t format; // GR_FORMAT_*
    uint32_t width;
    uint32_t height;
};
[[nodiscard]] SkillImageTextureCache * SkillImageTextureCacheCreate ();
// Every record must be unheld.
void SkillImageTextureCacheDestroy (SkillImageTextureCache * cache);
// Loads the file when needed and adds a holder; with texture, returns a
// new handle (the caller closes it) and moves the file to the most
// recent end of the use order.
void SkillImageTextureCacheAcquire (SkillImageTextureCache * cache, FileId fileId, HGrTexture * texture);
// A held file's texture (a new handle), moved to the most recent end.
void SkillImageTextureCacheGet (SkillImageTextureCache * cache, FileId fileId, HGrTexture * texture);
// Takes one holder away from a held file; the texture stays cached.
void SkillImageTextureCacheRelease (SkillImageTextureCache * cache, FileId fileId);
// Loads the file when needed, adding no holder and keeping the order.
void SkillImageTextureCachePrefetch (SkillImageTextureCache * cache, FileId fileId);
// Textures loaded from now on are copied into one of this format and
// size; null turns that off.
void SkillImageTextureCacheSetFormatOverride (SkillImageTextureCache * cache, const SkillImageFormatOverride * format);
// Frees unheld textures, least recently used first, until at most maximum
// remain or none unheld is left.
void SkillImageTextureCacheTrim (SkillImageTextureCache * cache, unsigned maximum);
unsigned SkillImageTextureCacheCount (const SkillImageTextureCache * cache);
// The holders of a file; 0 when it is not cached (false).
bool SkillImageTextureCacheFind (const SkillImageTextureCache * cache, FileId fileId, unsigned * holders);
// The cached file ids in use order, oldest first (for tests and the
// benchmark): up to count ids, returning how many there are.
unsigned SkillImageTextureCacheOrder (const SkillImageTextureCache * cache, unsigned count, FileId ids[]);

// The icons' own cache, alive while anyone holds it: the skill icon class
// (from its first frame to its last) and the Game frame each hold one
// count. Preload and Trim need the cache to exist.
constexpr unsigned SKILL_IMAGE_CACHE_TRIM_COUNT = 100;
void SkillImageCacheAcquire ();
void SkillImageCacheRelease ();
void SkillImageCachePreload (unsigned count, const FileId fileIds[]);
void SkillImageCacheTrim ();
// The cache while it exists, else null; and its holder count.
SkillImageTextureCache * SkillImageCacheGet ();
unsigned SkillImageCacheHolders ();

// The skill icon control.
int32_t GmCtlSkillImageProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The skill an icon frame shows; 0 for none or a frame that is no icon.
unsigned SkillImageGetSkill (FrameId frameId);

constexpr uint32_t GM_CTL_SKILL_IMAGE_STYLE_TYPED_BORDER = 0x1000;
constexpr uint32_t GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS = 0x2000;

// Private messages.
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_PLAY_CAPTURE = FRAME_MSG_EX; // -
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_GET_ICON_MODEL = FRAME_MSG_EX + 1; // out GmCtlSkillImageModel
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_AGENT = FRAME_MSG_EX + 2; // agent id as the pointer
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_CHARGE = FRAME_MSG_EX + 3; // const GmCtlSkillImageCharge *
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_CHARGE_TIMER = FRAME_MSG_EX + 4; // const float * seconds
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK_0 = FRAME_MSG_EX + 5; // boolean
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED = FRAME_MSG_EX + 6; // boolean
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_CAST_BAR = FRAME_MSG_EX + 7; // const GmCtlSkillImageTimes *
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE = FRAME_MSG_EX + 8; // boolean
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK_5 = FRAME_MSG_EX + 9; // boolean
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_HOT_KEY = FRAME_MSG_EX + 10; // key code, GM_CTL_SKILL_IMAGE_NO_KEY for none
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_HOVER = FRAME_MSG_EX + 11; // boolean
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_SHOW_GLOW = FRAME_MSG_EX + 12; // boolean
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK_10 = FRAME_MSG_EX + 13; // boolean
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_RECHARGE_CLOCK = FRAME_MSG_EX + 14; // const GmCtlSkillImageTimes *
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_SELECTED = FRAME_MSG_EX + 15; // boolean
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_HIGHLIGHT = FRAME_MSG_EX + 16; // boolean
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_SKILL = FRAME_MSG_EX + 17; // skill id as the pointer; 0 none

// The icon's skill (out unsigned), for its owners' tests.
constexpr uint32_t GM_CTL_SKILL_IMAGE_MSG_GET_SKILL = FRAME_MSG_EX + 18;

constexpr uint32_t GM_CTL_SKILL_IMAGE_NO_KEY = 117;

struct GmCtlSkillImageModel {
    HGrModel model; // a clone the caller closes
    float x0, y0, x1, y1;
};
struct GmCtlSkillImageCharge {
    uint32_t current;
    uint32_t total;
};
struct GmCtlSkillImageTimes {
    float remaining;
    float total;
};

// The overlay children of an icon.
constexpr int32_t GM_CTL_SKILL_IMAGE_CHILD_MARK_0 = 0;
constexpr int32_t GM_CTL_SKILL_IMAGE_CHILD_CHARGE = 1;
constexpr int32_t GM_CTL_SKILL_IMAGE_CHILD_CAPTURE = 2;
constexpr int32_t GM_CTL_SKILL_IMAGE_CHILD_CAST_BAR = 3;
constexpr int32_t GM_CTL_SKILL_IMAGE_CHILD_UNAVAILABLE = 4;
constexpr int32_t GM_CTL_SKILL_IMAGE_CHILD_MARK_5 = 5;
constexpr int32_t GM_CTL_SKILL_IMAGE_CHILD_HOT_KEY = 6;
constexpr int32_t GM_CTL_SKILL_IMAGE_CHILD_DOWNLOAD = 7;
constexpr int32_t GM_CTL_SKILL_IMAGE_CHILD_HOVER = 8;
constexpr int32_t GM_CTL_SKILL_IMAGE_CHILD_GLOW = 9;
constexpr int32_t GM_CTL_SKILL_IMAGE_CHILD_MARK_10 = 10;
constexpr int32_t GM_CTL_SKILL_IMAGE_CHILD_HIGHLIGHT = 11;
constexpr int32_t GM_CTL_SKILL_IMAGE_CHILD_RECHARGE = 12;
constexpr int32_t GM_CTL_SKILL_IMAGE_CHILD_REQUIREMENTS = 13;
constexpr int32_t GM_CTL_SKILL_IMAGE_CHILD_SELECTED = 14;

// A one-quad model for other windows: the rectangle with the material
// (required) mapped from texPos over texSize, v growing downward.
[[nodiscard]] HGrModel SkillImageCreateQuadModel (const MathRect & rect, HGrMaterial material, const MathVec2 & texPos, const MathVec2 & texSize);

// The empty-slot icon and the border art.
constexpr FileId SKILL_IMAGE_EMPTY_FILE = 265559;
constexpr FileId SKILL_IMAGE_FRAMES_FILE = 265556;
// The overlays' art that changes the icon under it: the hover, the
// highlight and the glow (16 images of 64 x 64) double it, the charge
// sweep (16 images of 64 x 64) multiplies it; mid grey (doubled) and
// white (multiplied) leave it as it is.
constexpr FileId SKILL_IMAGE_HOVER_FILE = 144753;
constexpr FileId SKILL_IMAGE_HIGHLIGHT_FILE = 143776;
constexpr FileId SKILL_IMAGE_GLOW_FILE = 143774;
constexpr FileId SKILL_IMAGE_CHARGE_FILE = 143772;

// The look of an icon for a skill (0: none) under the control's style: the
// border cell (0..11) and the colour its cast bar takes.
unsigned SkillImageBorderIndex (unsigned skillId, uint32_t style);
uint32_t SkillImageSkillColor (unsigned skillId, uint32_t style);

// Requirements of a skill shown for an agent: the combo kind the skill
// provides (6 none), the combo kind and weapon type (9 none) it requires
// that are not met, and whether any failed.
constexpr unsigned SKILL_COMBO_NONE = 6;
constexpr unsigned SKILL_STIPULATIONS_WEAPON_TYPES = 9;
struct SkillImageRequirements {
    uint32_t provided;
    uint32_t requiredCombo;
    uint32_t weapon;
    uint32_t failed;
};
SkillImageRequirements SkillImageCheckRequirements (unsigned skillId, unsigned agentId, uint32_t style);
// The visibility rule of the overlays. Given which of the unavailable
// wash (4), recharge clock (12), glow (9) and charge sweep (1) exist and
// whether the requirement marks report a failure: the shown ones as a
// mask of child bits (1 << child), and the flags (2 wash, 8 clock, 4
// glow, 1 sweep, 0x10 failed) whose emptiness lets the highlight show.
struct SkillImageOverlays {
    uint32_t shown;
    uint32_t flags;
};
SkillImageOverlays SkillImageVisibleOverlays (bool unavailable, bool recharge, bool glow, bool charge, bool failed);

// The overlays' own procedures (the icon creates them).
int32_t GmCtlSkillImageMarkProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmCtlSkillImageChargeProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmCtlSkillImageCastBarProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmCtlSkillImageUnavailableProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmCtlSkillImageHotKeyProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmCtlSkillImageDownloadProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmCtlSkillImageGlowProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmCtlSkillImageRechargeProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmCtlSkillImageRequirementsProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The capture flash: three rings turning and shrinking over three seconds.
int32_t GmCtlSkillCaptureProc (const FrameMsgHdr & hdr, void * msg, void * result);

// Overlay messages.
constexpr uint32_t GM_CTL_SKILL_OVERLAY_MSG_SET = FRAME_MSG_EX; // per overlay: fraction, colour, key, times; requirement marks: out failed
constexpr uint32_t GM_CTL_SKILL_OVERLAY_MSG_SET2 = FRAME_MSG_EX + 1; // charge: float * seconds; cast bar: times; marks: {record, out changed}
// The recharge clock's notification when it runs out.
constexpr uint32_t GM_CTL_SKILL_OVERLAY_NOTIFY_DONE = FRAME_NOTIFY_EX;

// The hot-key digit's image for a key code; -1 draws none.
int32_t SkillImageHotKeyImage (uint32_t key);

// The charge sweep's blink: the state a sweep passes through per tick.
struct SkillImageBlink {
    float secondsLeft; // +infinity: no timer
    float nextBlink;
    bool on;
};
void SkillImageBlinkStart (SkillImageBlink * blink, float seconds);
// Returns true when the sweep must be redrawn.
bool SkillImageBlinkTick (SkillImageBlink * blink, float elapsed);

// The cast bar's value and rate for {remaining, total} over a maximum;
// flashes when the value grows. False when the bar only stops at 0.
struct SkillImageCastBar {
    uint32_t value;
    float rate;
};
SkillImageCastBar SkillImageCastBarFor (float remaining, float total, uint32_t maximum);

// The capture flash's opacity byte and ring scales and angles at the
// elapsed seconds.
struct SkillCaptureRing {
    float scale;
    float angle;
};
uint8_t SkillCaptureOpacity (float elapsed);
void SkillCaptureRings (float elapsed, SkillCaptureRing rings[3]);

// The selection frame behind list items: message 70 sets the highlight,
// 71 the selection (booleans); a change redraws.
int32_t GmCtlSelectionProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t GM_CTL_SELECTION_MSG_SET_HIGHLIGHT = FRAME_MSG_EX;
constexpr uint32_t GM_CTL_SELECTION_MSG_SET_SELECTED = FRAME_MSG_EX + 1;

// One number of a skill as an icon and a value with an explaining
// tooltip. Create parameter: GmCtlSkillStatParam (required).
int32_t GmCtlSkillStatProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr unsigned SKILL_STAT_KINDS = 10;
constexpr uint32_t SKILL_STAT_ADRENALINE = 1;
constexpr uint32_t SKILL_STAT_ENERGY = 3;
constexpr uint32_t SKILL_STAT_SACRIFICE = 4;
constexpr uint32_t SKILL_STAT_ACTIVATION = 5;
constexpr uint32_t SKILL_STAT_RECHARGE = 6;
constexpr uint32_t SKILL_STAT_UPKEEP = 7;
constexpr uint32_t SKILL_STAT_EXTRA = 9;
struct GmCtlSkillStatParam {
    uint32_t skillId;
    uint32_t kind; // below SKILL_STAT_KINDS
};
// The children of a stat control.
constexpr int32_t GM_CTL_SKILL_STAT_CHILD_ICON = 0;
constexpr int32_t GM_CTL_SKILL_STAT_CHILD_TEXT = 1;
// Adrenaline in strikes: the ceiling of a 25th.
uint32_t SkillStatStrikes (uint32_t adrenaline);
// A stat's value text (coded), icon and tooltip text id.
const wchar_t * SkillStatValueText (unsigned skillId, uint32_t kind);
unsigned SkillStatIcon (uint32_t kind);
uint32_t SkillStatTooltipText (uint32_t kind);
// The tooltip's coded text: the kind's text around the value.
const wchar_t * SkillStatTooltip (unsigned skillId, uint32_t kind);

// An edit box that gives up the focus on its own Enter, Escape and Tab
// notifications unless its class flags keep it (bits 0, 1, 2).
int32_t GmCtlSkillEditProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The skill progress control: a skill's icon with a bar named after the
// skill that fills over a given time, and glows at its end or
// interruption. With style GM_CTL_SKILL_PROGRESS_STYLE_NO_ICON the control
// shows the bar alone.
int32_t GmCtlSkillProgressProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmCtlSkillProgressGlowProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t GM_CTL_SKILL_PROGRESS_STYLE_NO_ICON = 0x1000;
constexpr uint32_t GM_CTL_SKILL_PROGRESS_MSG_COMPLETE = FRAME_MSG_EX; // -
constexpr uint32_t GM_CTL_SKILL_PROGRESS_MSG_COMPLETE_FULL = FRAME_MSG_EX + 1; // -
constexpr uint32_t GM_CTL_SKILL_PROGRESS_MSG_INTERRUPT = FRAME_MSG_EX + 2; // -
constexpr uint32_t GM_CTL_SKILL_PROGRESS_MSG_GET_SKILL = FRAME_MSG_EX + 3; // out unsigned
constexpr uint32_t GM_CTL_SKILL_PROGRESS_MSG_SET_SKILL = FRAME_MSG_EX + 4; // skill id as the pointer
constexpr uint32_t GM_CTL_SKILL_PROGRESS_MSG_START = FRAME_MSG_EX + 5; // const float * seconds
constexpr int32_t GM_CTL_SKILL_PROGRESS_CHILD_ICON = 0;
constexpr int32_t GM_CTL_SKILL_PROGRESS_CHILD_BAR = 4;
// The bar's maximum for a time in seconds; false (nothing to fill) for a
// negative, infinite or too long time.
bool SkillProgressMaximum (float seconds, uint32_t * maximum);
// Where the icon and the bar go in a control of w x h, for a bar of
// preferred height bh, the bar below the icon (flag) or above it.
struct SkillProgressLayout {
    MathVec2 iconPos, iconSize;
    MathVec2 barPos, barSize;
};
SkillProgressLayout SkillProgressPlace (float w, float h, float bh, bool flag, bool icon);
