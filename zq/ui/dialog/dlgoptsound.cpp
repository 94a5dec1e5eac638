// The sound page of the options dialog: volumes, quality and the output
// switches, each applied to the sound engine and its preference at once.
#include "zq/ui/dialog/dlgopt.h"

#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

#include <cwchar>

namespace {

// Ids must be unique within the page, since children are found by them. The numbers 3 to 12 belong
// to the label and slider pairs in s_volumes.
enum : int32_t {
    CHILD_HEADER = 0,
    CHILD_MASTER_LABEL = 1,
    CHILD_MASTER = 2,
    CHILD_GLOBAL_FOCUS = 13,
    CHILD_QUALITY_LABEL = 14,
    CHILD_QUALITY_LOW = 15,
    CHILD_QUALITY_HIGH = 16,
    CHILD_QUALITY = 17,
    CHILD_STEREO = 18,
    CHILD_SPEAKERS = 19,
    CHILD_HARDWARE_3D = 20,
    CHILD_EAX = 21,
    CHILD_RESET = 22,
    CHILD_PLUGIN = 23,
};

constexpr uint32_t LABEL_STYLE = 0x300;
constexpr uint32_t CHECK_STYLE = 0x8300;
constexpr uint32_t RESET_STYLE = 0x220300;
constexpr uint32_t TEXT_STYLE_HEADER = 8;

// The value numbers go to PrefGetValue and PrefSetValue, the flag numbers to PrefSetFlag, so the
// two sets are not interchangeable.
constexpr unsigned PREF_VALUE_MASTER = 39;
constexpr unsigned PREF_VALUE_QUALITY = 19;
constexpr unsigned PREF_FLAG_GLOBAL_FOCUS = 55;
constexpr unsigned PREF_FLAG_HARDWARE_3D = 56;
constexpr unsigned PREF_FLAG_EAX = 54;
constexpr unsigned PREF_FLAG_STEREO = 78;

// The type volumes: label, slider, text, sound type and preference.
struct VolumeRow {
    int32_t label;
    int32_t slider;
    uint32_t text;
    // The number the sound engine knows this volume by; it does not follow the row order.
    unsigned type;
    // Stores the volume as a percentage, while the engine works with a fraction: 75 here is 0.75
    // there.
    unsigned pref;
};
// Drives creation, display, applying, resetting and notifications of the type volumes. The child
// ids appear again as plain numbers in s_rows, so a new or renumbered row needs a change there as
// well.
const VolumeRow s_volumes[] = {
    { 3, 4, 1413, 3, 27 },
    { 5, 6, 1411, 0, 24 },
    { 7, 8, 1412, 1, 26 },
    { 9, 10, 38705, 4, 25 },
    { 11, 12, 38706, 2, 28 },
};

// The music plug-in's icon: its state's image and tooltip text.
constexpr uint32_t ART_PLUGIN = 153578;
constexpr int32_t PLUGIN_CHILD_PICTURE = 0;
constexpr uint32_t PLUGIN_MOUSE_FLAGS = 16;
// Shared by all icons of this frame class: made at class init and closed at class term, not with a
// single icon.
HFrameImageList s_pluginImages;

// Shows one picture chosen when the frame is created. A later change of the plug-in's state does
// not alter it.
int32_t PluginIconProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            s_pluginImages = FrameImageListCreate(2, 7, 0, { 64, 64 }, { 128, 128 }, UiArtPath(ART_PLUGIN).chars, 4);
            return 0;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_pluginImages);
            s_pluginImages = nullptr;
            return 0;
        case FRAME_MSG_CREATE: {
            // Stays -1 for states other than 1, 2 and 3. No picture is made then, and measuring
            // and layout find no child to work on.
            int32_t image = -1;
            uint32_t tip = 0;
            switch (SndGetMusicPluginState()) {
                case 1:
                    image = 1, tip = 481;
                    break;
                case 2:
                    image = 3, tip = 482;
                    break;
                case 3:
                    image = 0, tip = 483;
                    break;
                default:
                    break;
            }
            if (image < 0)
                break;
            const CtlImageListImage picture = { s_pluginImages, image };
            const FrameId frame = FrameCreate(hdr.frameId, 0x280, PLUGIN_CHILD_PICTURE, CtlImageListProc, const_cast<CtlImageListImage *>(&picture), nullptr);
            if (FrameIsValid(frame)) {
                // The picture takes the hover its tooltip needs.
                FrameSetMouseFlags(frame, PLUGIN_MOUSE_FLAGS, 0);
                const wchar_t * text = TextEncode(tip);
                // The size is in bytes and includes the terminator: a text of 5 characters gives 6
                // * sizeof(wchar_t).
                FrameSetTooltip(frame, 0, UiTipProc, text, (unsigned)((wcslen(text) + 1) * sizeof(wchar_t)));
            }
            break;
        }
        case FRAME_MSG_MEASURE: {
            // The default answer comes first and is then overwritten with the picture's natural
            // size, so it remains only when there is no picture.
            const int32_t r = FrameDefProc(hdr, msg, result);
            auto * measure = static_cast<FrameMsgMeasure *>(msg);
            if (const FrameId picture = FrameGetChild(hdr.frameId, PLUGIN_CHILD_PICTURE))
                FrameGetNaturalSize(measure->size, picture);
            return r;
        }
        case FRAME_MSG_LAYOUT:
            if (const FrameId picture = FrameGetChild(hdr.frameId, PLUGIN_CHILD_PICTURE)) {
                const auto * layout = static_cast<const FrameMsgLayout *>(msg);
                FrameSetRect(picture, { 0, 0 }, { layout->width, layout->height });
            }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

FrameId Child (FrameId page, int32_t id) {
    return FrameGetChild(page, id);
}

// Does nothing when the page has no such child, as do Enable and SetSlider.
void SetChecked (FrameId page, int32_t id, bool checked) {
    if (const FrameId box = Child(page, id))
        CtlBtnSetChecked(box, checked);
}

void Enable (FrameId page, int32_t id, bool enabled) {
    if (const FrameId frame = Child(page, id))
        FrameEnable(frame, enabled ? 1 : 0);
}

// The default maximum suits the percentage sliders; quality passes 4. The maximum must match the
// range given in Create.
void SetSlider (FrameId page, int32_t id, int32_t value, int32_t max = 100) {
    if (const FrameId slider = Child(page, id))
        DlgOptSetSlider(slider, 0, max, value);
}

// Brings the controls in line with the current settings, after creation and after a reset. Apart
// from the master volume, the values come from the engine and not from the preferences.
void ShowState (FrameId page) {
    SetSlider(page, CHILD_MASTER, (int32_t)PrefGetValue(PREF_VALUE_MASTER));
    // The engine's fraction becomes a percentage, so 0.5 shows as 50; the cast drops any remaining
    // fraction.
    for (const VolumeRow & row : s_volumes)
        SetSlider(page, row.slider, (int32_t)(SndGetTypeVolume(row.type) * 100));
    // The box means the opposite of the engine's setting: it is checked while global focus is off.
    // OnNotify inverts it again on the way back.
    SetChecked(page, CHILD_GLOBAL_FOCUS, !SndGetGlobalFocus());
    SetSlider(page, CHILD_QUALITY, SndGetQuality(), 4);
    const bool voices = SndHasHardware3dVoices();
    const bool hardware = SndGetHardware3d();
    Enable(page, CHILD_HARDWARE_3D, voices);
    // Without hardware voices the box is both disabled and unchecked, even if the engine's setting
    // is on.
    SetChecked(page, CHILD_HARDWARE_3D, hardware && voices);
    // EAX depends on hardware 3D: with that off, its box is disabled and cleared whatever the
    // engine reports for EAX.
    Enable(page, CHILD_EAX, hardware && SndIsEaxAvailable());
    SetChecked(page, CHILD_EAX, hardware && SndGetEax());
    Enable(page, CHILD_STEREO, true);
    SetChecked(page, CHILD_STEREO, SndGetOptimizeStereo());
}

// Modes other than 1 to 4 share the default text. Create asks for it once, so the speaker line
// does not follow a change while the page is open.
uint32_t SpeakerText () {
    switch (SndGetSpeakerMode()) {
        case 1:
            return 83472;
        case 2:
            return 83473;
        case 3:
            return 83474;
        case 4:
            return 83475;
        default:
            return 83471;
    }
}

// Makes the children with placeholder values; their positions come from s_rows, not from the order
// here.
void Create (FrameId page) {
    if (const FrameId header = DlgOptCreateLabel(page, CHILD_HEADER, LABEL_STYLE, TextEncode(1410), nullptr))
        FrameSetTextStyle(header, TEXT_STYLE_HEADER);
    DlgOptCreateLabel(page, CHILD_MASTER_LABEL, LABEL_STYLE, TextEncode(78870), nullptr);
    DlgOptCreateSlider(page, CHILD_MASTER, 0, 100, 0, nullptr);
    for (const VolumeRow & row : s_volumes) {
        DlgOptCreateLabel(page, row.label, LABEL_STYLE, TextEncode(row.text), nullptr);
        DlgOptCreateSlider(page, row.slider, 0, 100, 0, nullptr);
    }
    DlgOptCreateCheck(page, CHILD_GLOBAL_FOCUS, CHECK_STYLE, 50543, nullptr);
    DlgOptCreateLabel(page, CHILD_QUALITY_LABEL, LABEL_STYLE, TextEncode(1414), nullptr);
    DlgOptCreateLabel(page, CHILD_QUALITY_LOW, LABEL_STYLE, TextEncode(50541), nullptr);
    DlgOptCreateLabel(page, CHILD_QUALITY_HIGH, LABEL_STYLE, TextEncode(50542), nullptr);
    // The range 0..4 is the engine's quality level itself, with no percentage in between.
    // ShowState and DlgOptSoundApplyPrefs rely on the same upper end.
    DlgOptCreateSlider(page, CHILD_QUALITY, 0, 4, 0, nullptr);
    DlgOptCreateCheck(page, CHILD_HARDWARE_3D, CHECK_STYLE, 38707, nullptr);
    DlgOptCreateCheck(page, CHILD_EAX, CHECK_STYLE, 38708, nullptr);
    DlgOptCreateCheck(page, CHILD_STEREO, CHECK_STYLE, 83476, nullptr);
    // The speaker text is already coded and is inserted as such into the surrounding text.
    DlgOptCreateLabel(page, CHILD_SPEAKERS, LABEL_STYLE, TextEncodeFormat(83470, TEXT_PARAM_CODED_FIRST, TextEncode(SpeakerText()), 0), nullptr);
    FrameCreate(page, RESET_STYLE, CHILD_RESET, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(22)), nullptr);
    if (const FrameId plugin = FrameCreate(page, 0x300, CHILD_PLUGIN, PluginIconProc, nullptr, L"CantoraStatus"))
        FrameSetLayer(plugin, 1);
    // Has to come last: the sliders were made at 0 and the boxes without a state, and children
    // that do not exist yet would be skipped.
    ShowState(page);
}

} // namespace

// Carries the stored volumes and quality into the engine and needs no open page. The switches kept
// as preference flags are not applied here.
void DlgOptSoundApplyPrefs () {
    SndSetMasterVolume((float)PrefGetValue(PREF_VALUE_MASTER) / 100);
    for (const VolumeRow & row : s_volumes)
        SndSetTypeVolume(row.type, (float)PrefGetValue(row.pref) / 100);
    // The quality's slider stores its level 0..4; a preference never stored
    // holds its default of 100, which leaves the engine's own.
    const uint32_t quality = PrefGetValue(PREF_VALUE_QUALITY);
    // The value is unsigned, so the upper bound is the only test needed: 3 is applied, 100 is
    // passed over.
    if (quality <= 4)
        SndSetQuality((int)quality);
}

namespace {

// The engine is reset first and the preferences are then filled from what it reports, so its
// defaults are not repeated here. In the other order the old settings would be stored again.
void Reset (FrameId page) {
    SndResetOptions();
    PrefSetFlag(PREF_FLAG_STEREO, SndGetOptimizeStereo());
    PrefSetFlag(PREF_FLAG_HARDWARE_3D, SndGetHardware3d());
    PrefSetFlag(PREF_FLAG_EAX, SndGetEax());
    PrefSetFlag(PREF_FLAG_GLOBAL_FOCUS, SndGetGlobalFocus());
    // The master volume is not read back from the engine, so its preference is written as a fixed
    // 100, which ShowState then displays.
    PrefSetValue(PREF_VALUE_MASTER, 100);
    for (const VolumeRow & row : s_volumes)
        PrefSetValue(row.pref, (uint32_t)(SndGetTypeVolume(row.type) * 100));
    PrefSetValue(PREF_VALUE_QUALITY, (uint32_t)SndGetQuality());
    ShowState(page);
}

void OnNotify (FrameId page, const FrameNotify & n) {
    const bool checked = n.notifyId == CTL_BTN_NOTIFY_CHECKED;
    // Both check notifications count, and nothing else. Without this test any other notification
    // from a box would be taken as unchecking it.
    const bool box = n.notifyId == CTL_BTN_NOTIFY_CHECKED || n.notifyId == CTL_BTN_NOTIFY_UNCHECKED;
    if (n.childId == CHILD_MASTER && n.notifyId == CTL_SLIDER_NOTIFY_CHANGED) {
        // The slider's percentage is stored as it is and divided for the engine: 40 becomes 0.4.
        SndSetMasterVolume((float)(int32_t)n.value / 100);
        PrefSetValue(PREF_VALUE_MASTER, n.value);
        return;
    }
    // The type sliders' ids come from the table, so they are matched in a loop before the switch
    // handles the named ones.
    for (const VolumeRow & row : s_volumes) {
        if (n.childId == row.slider && n.notifyId == CTL_SLIDER_NOTIFY_CHANGED) {
            SndSetTypeVolume(row.type, (float)(int32_t)n.value / 100);
            PrefSetValue(row.pref, n.value);
            return;
        }
    }
    switch (n.childId) {
        case CHILD_GLOBAL_FOCUS:
            if (box) {
                // The engine and the preference both hold the inverse of the box, so checking it
                // turns global focus off and stores 0.
                SndSetGlobalFocus(!checked);
                PrefSetFlag(PREF_FLAG_GLOBAL_FOCUS, checked ? 0 : 1);
            }
            break;
        case CHILD_QUALITY:
            if (n.notifyId == CTL_SLIDER_NOTIFY_CHANGED) {
                SndSetQuality((int)n.value);
                PrefSetValue(PREF_VALUE_QUALITY, n.value);
            }
            break;
        case CHILD_HARDWARE_3D:
            if (!box)
                break;
            if (checked) {
                // EAX becomes available again only if the engine offers it. Its box is not checked
                // here, so the user has to turn it on.
                Enable(page, CHILD_EAX, SndIsEaxAvailable());
                SndSetHardware3d(true);
                PrefSetFlag(PREF_FLAG_HARDWARE_3D, 1);
            } else {
                // The dependent box is disabled and cleared along with hardware 3D, the same rule
                // ShowState follows.
                Enable(page, CHILD_EAX, false);
                SetChecked(page, CHILD_EAX, false);
                SndSetHardware3d(false);
                PrefSetFlag(PREF_FLAG_HARDWARE_3D, 0);
            }
            break;
        case CHILD_EAX:
            if (box) {
                SndSetEax(checked);
                PrefSetFlag(PREF_FLAG_EAX, checked);
            }
            break;
        case CHILD_STEREO:
            if (box) {
                SndSetOptimizeStereo(checked);
                PrefSetFlag(PREF_FLAG_STEREO, checked);
            }
            break;
        case CHILD_RESET:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                Reset(page);
            break;
        default:
            break;
    }
}

// Half a text line between groups.
constexpr float GAP = 8;
// Rows from top to bottom, used for both placing and measuring. The quality row puts the low label
// in the column, the slider in the middle and the high label at the right edge. EAX is indented by
// 20 beneath the hardware switch it depends on.
const DlgOptRow s_rows[] = {
    { CHILD_HEADER, DLG_OPT_NONE, 0 },
    { CHILD_MASTER_LABEL, CHILD_MASTER, GAP },
    { 3, 4, GAP },
    { 5, 6, GAP },
    { 7, 8, GAP },
    { 9, 10, GAP },
    { 11, 12, GAP },
    { CHILD_GLOBAL_FOCUS, DLG_OPT_NONE, GAP },
    { CHILD_QUALITY_LABEL, DLG_OPT_NONE, 0 },
    { CHILD_QUALITY_LOW, CHILD_QUALITY, 0, 0, CHILD_QUALITY_HIGH },
    { CHILD_HARDWARE_3D, DLG_OPT_NONE, GAP },
    { CHILD_EAX, DLG_OPT_NONE, 0, 20 },
    { CHILD_STEREO, DLG_OPT_NONE, GAP },
    { CHILD_SPEAKERS, DLG_OPT_NONE, GAP },
    { CHILD_RESET, DLG_OPT_NONE, GAP },
    { CHILD_PLUGIN, DLG_OPT_NONE, 0 },
};
// Layout and measuring must be given the same column, or the measured width would not match the
// placed rows.
constexpr DlgOptColumn s_column = { 0, 10, 300 };

} // namespace

int32_t DlgOptSoundProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            Create(hdr.frameId);
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            OnNotify(hdr.frameId, *static_cast<const FrameNotify *>(msg));
            // Notifications end here and do not reach the default procedure, whether or not a
            // control was recognised.
            return 0;
        case FRAME_MSG_LAYOUT:
            DlgOptLayoutRows(hdr.frameId, s_rows, (unsigned)(sizeof(s_rows) / sizeof(s_rows[0])), s_column, *static_cast<const FrameMsgLayout *>(msg));
            return 0;
        case FRAME_MSG_MEASURE: {
            // The default procedure runs first because its size is replaced by that of the rows;
            // only its return value is kept.
            const int32_t r = FrameDefProc(hdr, msg, result);
            *static_cast<FrameMsgMeasure *>(msg)->size = DlgOptMeasureRows(hdr.frameId, s_rows, (unsigned)(sizeof(s_rows) / sizeof(s_rows[0])), s_column);
            return r;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
