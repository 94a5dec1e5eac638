// The graphics page of the options dialog (display mode, refresh rate,
// multisampling, interface scale and one quality slider) and the advanced
// page inside it with the single detail settings. Changes apply at once; a
// full-screen switch or a new full-screen size or rate must be kept within
// 15 seconds or is undone.
#include "zq/ui/dialog/dlgopt.h"
#include "zq/ui/dialog/uidlg.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/event/event.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grdev.h"
#include "engine/map/map.h"
#include "engine/services/postproc/postproc.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/alert/alert.h"
#include "zq/param/param.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Device metrics.
constexpr unsigned METRIC_MULTISAMPLE_FIXED = 2;
constexpr unsigned METRIC_GAMMA = 4;
constexpr unsigned METRIC_MULTISAMPLE = 5;
constexpr unsigned METRIC_SHADER = 9;
constexpr unsigned METRIC_FILTERING = 12;
constexpr unsigned METRIC_TEXTURE_DETAIL = 13;
constexpr unsigned METRIC_VSYNC = 15;
constexpr unsigned METRIC_CAPS = 19;

// Preferences.
constexpr unsigned ENUM_MULTISAMPLE = 1;
constexpr unsigned ENUM_REFLECTIONS = 2;
constexpr unsigned ENUM_SHADER = 3;
constexpr unsigned ENUM_SHADOWS = 4;
constexpr unsigned ENUM_TERRAIN = 5;
constexpr unsigned VALUE_GAMMA = 8;
constexpr unsigned VALUE_REFRESH = 13;
constexpr unsigned VALUE_TEXTURE_LOD = 22;
constexpr unsigned VALUE_FILTERING = 23;
constexpr unsigned VALUE_BORDERLESS = 38;
constexpr unsigned FLAG_POST_PROCESS = 44;
constexpr unsigned FLAG_WINDOWED = 46;
constexpr unsigned FLAG_VSYNC = 65;
constexpr unsigned FLAG_PLAYER_RESOLUTION = 82;
constexpr unsigned FLAG_NO_LOD = 84;
constexpr unsigned PARAM_VALUE_FPS = 53;

// Map and agent view preferences.
constexpr unsigned MAP_PREF_REFLECTIONS = 1;
constexpr unsigned MAP_PREF_TERRAIN = 2;
constexpr unsigned MAP_PREF_NO_LOD = 3;
constexpr unsigned AV_PREF_SHADOWS = 0;

constexpr uint32_t TEXT_STYLE_HEADER = 8;
constexpr uint32_t LABEL_COLOR = 0xFFFFEAB8;
constexpr uint32_t TIMER_RELAYOUT = 0;
constexpr unsigned CONFIRM_SECONDS = 15;

// Both modes: windowed and full screen.
constexpr unsigned s_bothModes[] = { GR_MODE_WINDOWED, GR_MODE_FULLSCREEN };

// The device is asked for again on each use rather than kept, so no function here holds a handle
// between messages.
HGrDevice__ * Device () {
    return FrameGetDevice();
}

// Writes a metric for the windowed and the full-screen mode alike, so a later switch between them
// keeps the setting. Values that belong to one mode, such as size or refresh rate, must not go
// through here.
void SetBoth (unsigned metric, uint32_t value) {
    for (unsigned mode : s_bothModes)
        GrDeviceSetModeMetric(Device(), mode, metric, value);
}

// Reads the value stored for full screen even while the game runs in a window, unlike
// GrDeviceGetMetric, which takes no mode.
uint32_t FullMetric (unsigned metric) {
    return GrDeviceGetModeMetric(Device(), GR_MODE_FULLSCREEN, metric);
}

// Gives a null id when the child does not exist, so callers test the result before they use it.
FrameId Child (FrameId page, int32_t id) {
    return FrameGetChild(page, id);
}

void Enable (FrameId page, int32_t id, bool enabled) {
    if (const FrameId frame = Child(page, id))
        FrameEnable(frame, enabled ? 1 : 0);
}

// Selects the first item that carries the data. If none does, the selection stays as it was, so a
// caller that needs a defined result must select a fallback first, as ShowDevice does with item 0.
void SelectByData (FrameId list, uint32_t data) {
    if (!list)
        return;
    const unsigned count = CtlDropListGetCount(list);
    for (unsigned i = 0; i < count; ++i) {
        if (CtlDropListGetItemData(list, i) == data) {
            CtlDropListSetSelection(list, i);
            return;
        }
    }
}

// A missing list, an empty one and one without a selection all give 0. Zero is also real data in
// several lists, for example the first windowed entry of the resolution list, so callers cannot
// tell these cases apart.
uint32_t SelectedData (FrameId list) {
    if (!list || !CtlDropListGetCount(list))
        return 0;
    const uint32_t index = CtlDropListGetSelection(list);
    return index == CTL_DROPLIST_INDEX_NULL ? 0 : CtlDropListGetItemData(list, index);
}

FrameId CreateLabel (FrameId page, int32_t id, uint32_t style, uint32_t textId, const wchar_t name[]) {
    return FrameCreate(page, style, id, CtlTextProc, const_cast<wchar_t *>(TextEncode(textId)), name);
}

// ---------------------------------------------------------------------------
// The advanced page.

enum : int32_t {
    // Ids 1 to 7 belong to the labels and are written as plain numbers in s_lists and AdvCreate.
    // The drop lists and the gamma slider lie at 15 and above, and AdvNotify relies on that split
    // when it decides whose size changes matter.
    ADV_HEADER = 0,
    ADV_TERRAIN = 15,
    ADV_REFLECT = 16,
    ADV_TEXTURE = 17,
    ADV_SHADOW = 18,
    ADV_SHADER = 19,
    ADV_FPS = 20,
    ADV_GAMMA = 21,
    ADV_FILTERING = 8,
    ADV_POST_PROCESS = 9,
    ADV_VSYNC = 10,
    ADV_PLAYER_RESOLUTION = 11,
    ADV_NO_LOD = 12,
    ADV_INTERFACE = 13,
    ADV_AUTO_DETECT = 14,
};

// These bits mark the settings that AdvApply writes only after their control was touched.
// Everything else on the page is written on each apply and has no bit.
constexpr uint32_t CHANGE_GAMMA = 1;
constexpr uint32_t CHANGE_SHADER = 2;
constexpr uint32_t CHANGE_TEXTURE = 4;
constexpr uint32_t CHANGE_VSYNC = 8;
constexpr uint32_t CHANGE_ALL = 0xFFFFFFFF;
// The slider position for a gamma of 1.0: (1.0 - 0.5) / 3 * 1000 is 166.67, rounded down to 166.
// It must follow any change to the range used by the two conversion functions below.
constexpr int32_t GAMMA_ONE = 166;

struct Item {
    uint32_t text;
    uint32_t value;
};
// One drop list with its label. AdvCreate builds both from this, and each item's value is what
// SelectByData looks for and SelectedData returns, so it has to equal the value the setting itself
// uses.
struct ListRow {
    int32_t label;
    int32_t list;
    const wchar_t * labelName;
    const wchar_t * listName;
    uint32_t labelText;
    // The shadow row fills all five places, so a sixth choice in any list needs a larger array.
    Item items[5];
    // Set by hand beside the items and not derived from them. A count that is too small hides the
    // last choices, and one that is too large adds empty ones.
    unsigned itemCount;
};
// The values need not rise with the items: the texture list runs 2, 1, 0, and s_quality likewise
// gives its lowest level 1 and the other levels 0.
const ListRow s_lists[] = {
    { 1, ADV_TERRAIN, L"TxtTerrainQlty", L"CboTerrainQlty", 1388, { { 1389, 1 }, { 1390, 2 }, { 1391, 3 } }, 3 },
    { 2, ADV_REFLECT, L"TxtReflectQlty", L"CboReflectQlty", 1383, { { 1384, 0 }, { 1385, 1 }, { 1386, 2 }, { 1387, 3 } }, 4 },
    { 3, ADV_TEXTURE, L"TxtTextureQlty", L"CboTextureQlty", 1406, { { 1407, 2 }, { 1408, 1 }, { 1409, 0 } }, 3 },
    { 4, ADV_SHADOW, L"TxtShadowQlty", L"CboShadowQlty", 1400, { { 1401, 0 }, { 1402, 1 }, { 1403, 2 }, { 1404, 3 }, { 100274, 4 } }, 5 },
    { 5, ADV_SHADER, L"TxtShaderQlty", L"CboShaderQlty", 44168, { { 44169, 1 }, { 44170, 2 }, { 44171, 3 } }, 3 },
    { 6, ADV_FPS, L"TxtFps", L"CboFpsLimit", 78865, { { 1360, 0 }, { 78866, 1 }, { 78867, 2 }, { 78868, 3 } }, 4 },
};

// State of one open advanced page, created in AdvCreate and reached through the frame's parameter
// until the destroy message.
struct Advanced {
    // Whether post-processing can start on this device (PostProcInit's
    // own test), found when the page opens.
    bool m_postProcessAvailable = true;
    // Collects CHANGE_ bits from AdvNotify or AutoDetect; AdvApply consumes them and sets this
    // back to 0.
    uint32_t m_changes = 0;
    // True from the moment a relayout timer is set until it fires, so a burst of size changes
    // leads to one relayout.
    bool m_relayoutPending = false;
};

// Turns the device's 16.16 fixed-point gamma into a slider position, with 0.5 at position 0 and
// 3.5 at 1000. For example, 131072 is 2.0 and gives (2.0 - 0.5) / 3 * 1000 = 500. A metric of 0
// counts as 1.0, and values outside the range are clamped to the slider's ends.
int32_t GammaToSlider (uint32_t metric) {
    const double gamma = metric ? metric / 65536.0 : 1.0;
    const double slider = std::floor((gamma - 0.5) / 3 * 1000);
    return slider < 0 ? 0 : slider > 1000 ? 1000
                                          : (int32_t)slider;
}

// The inverse of GammaToSlider: 0 gives 32768 (0.5), 500 gives 131072 (2.0) and 1000 gives 229376
// (3.5). Both directions round down, so position 166 becomes 65404, just under 1.0. AdvApply
// writes gamma only when its change bit is set, so merely applying another control does not
// replace the stored value with a rounded one.
uint32_t SliderToGamma (int32_t slider) {
    return (uint32_t)std::floor(((double)slider / 1000 * 3 + 0.5) * 65536);
}

// Loads the controls from the settings in force: the map, the agent view, the device and the
// post-processing service, with preferences read only for the frame limit and two of the flags. It
// runs when the page opens and again when SetQuality has changed those settings from outside.
void AdvShow (FrameId page, const Advanced & a) {
    SelectByData(Child(page, ADV_TERRAIN), MapGetPref(MAP_PREF_TERRAIN));
    SelectByData(Child(page, ADV_REFLECT), MapGetPref(MAP_PREF_REFLECTIONS));
    SelectByData(Child(page, ADV_TEXTURE), GrDeviceGetMetric(Device(), METRIC_TEXTURE_DETAIL));
    SelectByData(Child(page, ADV_SHADOW), (uint32_t)AvGetPref(AV_PREF_SHADOWS));
    SelectByData(Child(page, ADV_SHADER), GrDeviceGetMetric(Device(), METRIC_SHADER));
    // The stored number is clamped to 0 to 3, the only values the list has, so an out-of-range
    // preference still selects an item: 7 shows as 3 and -1 as 0.
    const int32_t fps = PrefGetEnum(PREF_ENUM_FPS_LIMIT);
    SelectByData(Child(page, ADV_FPS), (uint32_t)(fps < 0 ? 0 : fps > 3 ? 3
                                                                        : fps));
    if (const FrameId box = Child(page, ADV_FILTERING))
        CtlBtnSetChecked(box, GrDeviceGetMetric(Device(), METRIC_FILTERING) != 0);
    if (const FrameId box = Child(page, ADV_POST_PROCESS))
        CtlBtnSetChecked(box, a.m_postProcessAvailable && PostProcIsInitialized());
    if (const FrameId box = Child(page, ADV_VSYNC))
        CtlBtnSetChecked(box, GrDeviceGetMetric(Device(), METRIC_VSYNC) != 0);
    if (const FrameId box = Child(page, ADV_PLAYER_RESOLUTION))
        CtlBtnSetChecked(box, PrefGetFlag(FLAG_PLAYER_RESOLUTION) != 0);
    if (const FrameId box = Child(page, ADV_NO_LOD))
        CtlBtnSetChecked(box, PrefGetFlag(FLAG_NO_LOD) != 0);
    if (const FrameId slider = Child(page, ADV_GAMMA))
        CtlSliderSetValue(slider, GammaToSlider(FullMetric(METRIC_GAMMA)));
}

// A box that does not exist counts as unchecked.
bool Checked (FrameId page, int32_t id) {
    const FrameId box = Child(page, id);
    return box && CtlBtnIsChecked(box);
}

// Starts or stops the service only when its state really has to change, so a repeated call with
// the same value does not start it twice. The preference records the wish, even if PostProcInit
// did not succeed.
void SetPostProcess (bool on) {
    if (on && !PostProcIsInitialized())
        PostProcInit();
    else if (!on && PostProcIsInitialized())
        PostProcTerm();
    PrefSetFlag(FLAG_POST_PROCESS, on);
}

// Copies the controls into the running settings and the preferences together, so both stay in
// step. It rereads the whole page whichever control changed; shader, texture detail, vertical sync
// and gamma are the exceptions and need their bit in m_changes.
void AdvApply (FrameId page, Advanced & a) {
    PrefSetEnum(PREF_ENUM_FPS_LIMIT, (int32_t)SelectedData(Child(page, ADV_FPS)));
    UiSetFrameLimit(0);
    // Without the bit the device keeps its shader value, which matters when that value has no item
    // in the list and the selection therefore does not reflect it.
    if (a.m_changes & CHANGE_SHADER) {
        const uint32_t shader = SelectedData(Child(page, ADV_SHADER));
        SetBoth(METRIC_SHADER, shader);
        PrefSetEnum(ENUM_SHADER, (int32_t)shader);
    }
    const uint32_t shadow = SelectedData(Child(page, ADV_SHADOW));
    AvSetPref(AV_PREF_SHADOWS, (int)shadow);
    PrefSetEnum(ENUM_SHADOWS, (int32_t)shadow);
    const uint32_t terrain = SelectedData(Child(page, ADV_TERRAIN));
    MapSetPref(MAP_PREF_TERRAIN, terrain);
    PrefSetEnum(ENUM_TERRAIN, (int32_t)terrain);
    const uint32_t reflect = SelectedData(Child(page, ADV_REFLECT));
    MapSetPref(MAP_PREF_REFLECTIONS, reflect);
    PrefSetEnum(ENUM_REFLECTIONS, (int32_t)reflect);
    const bool noLod = Checked(page, ADV_NO_LOD);
    MapSetPref(MAP_PREF_NO_LOD, noLod);
    PrefSetFlag(FLAG_NO_LOD, noLod);
    if (a.m_changes & CHANGE_TEXTURE) {
        const uint32_t texture = SelectedData(Child(page, ADV_TEXTURE));
        SetBoth(METRIC_TEXTURE_DETAIL, texture);
        PrefSetValue(VALUE_TEXTURE_LOD, texture);
    }
    const bool filtering = Checked(page, ADV_FILTERING);
    SetBoth(METRIC_FILTERING, filtering);
    PrefSetValue(VALUE_FILTERING, filtering);
    // When the service cannot start here, neither it nor its preference is touched, so a stored
    // choice survives.
    if (a.m_postProcessAvailable)
        SetPostProcess(Checked(page, ADV_POST_PROCESS));
    // Runs after the terrain, reflection and detail preferences have been handed to the map, so
    // one call covers all three. Moving it up would apply it before the new values are in place.
    MapApplyTerrainPrefs();
    if (a.m_changes & CHANGE_VSYNC) {
        const bool vsync = Checked(page, ADV_VSYNC);
        SetBoth(METRIC_VSYNC, vsync);
        PrefSetFlag(FLAG_VSYNC, vsync);
    }
    if (a.m_changes & CHANGE_GAMMA) {
        const FrameId slider = Child(page, ADV_GAMMA);
        // Falls back to the position for a gamma of 1.0 if the slider could not be created.
        const uint32_t gamma = SliderToGamma(slider ? CtlSliderGetValue(slider) : GAMMA_ONE);
        SetBoth(METRIC_GAMMA, gamma);
        PrefSetValue(VALUE_GAMMA, gamma);
    }
    PrefSetFlag(FLAG_PLAYER_RESOLUTION, Checked(page, ADV_PLAYER_RESOLUTION));
    // Cleared only after every gated block has run; otherwise the next apply would write those
    // settings again, or a bit cleared early would lose a change.
    a.m_changes = 0;
    // The graphics page answers this with ShowQuality, so its slider follows the single settings
    // changed here.
    FrameNotifyParent(page, DLG_OPT_GR_ADVANCED_NOTIFY_CHANGED, 0, nullptr);
}

// Fills the controls first and then applies them the way a change by the player would. The shader
// and frame limit lists get no recommended value, so their present selections are what is applied.
void AutoDetect (FrameId page, Advanced & a) {
    UiRecommendedGraphics recommended;
    PrefGetRecommendedGraphics(Device(), &recommended);
    SelectByData(Child(page, ADV_REFLECT), recommended.reflection);
    SelectByData(Child(page, ADV_SHADOW), recommended.shadow);
    SelectByData(Child(page, ADV_TERRAIN), recommended.terrain);
    SelectByData(Child(page, ADV_TEXTURE), recommended.texture);
    if (const FrameId box = Child(page, ADV_FILTERING))
        CtlBtnSetChecked(box, recommended.filtering != 0);
    if (const FrameId box = Child(page, ADV_POST_PROCESS))
        CtlBtnSetChecked(box, recommended.postProcess != 0);
    if (const FrameId box = Child(page, ADV_VSYNC))
        CtlBtnSetChecked(box, true);
    if (const FrameId box = Child(page, ADV_PLAYER_RESOLUTION))
        CtlBtnSetChecked(box, false);
    if (const FrameId box = Child(page, ADV_NO_LOD))
        CtlBtnSetChecked(box, false);
    if (const FrameId slider = Child(page, ADV_GAMMA))
        CtlSliderSetValue(slider, GAMMA_ONE);
    // No control needs to have reported a change at this point, so all bits are set by hand.
    // Without this AdvApply would leave out texture detail, vertical sync and gamma.
    a.m_changes = CHANGE_ALL;
    AdvApply(page, a);
}

// Stores the state in the frame's parameter before any child is created, since messages for the
// page reach their data through it. The memory comes from MemAlloc with placement new, so the
// destroy handler must call the destructor itself and then MemFree.
void AdvCreate (const FrameMsgHdr & hdr) {
    auto * a = new (MemAlloc(sizeof(Advanced), 0, __FILE__, __LINE__)) Advanced;
    *hdr.param = a;
    // If the service is already running, that proves it is available and the default of true
    // stands. Otherwise it is started as a trial and stopped again, so that opening the page does
    // not leave it switched on.
    if (!PostProcIsInitialized()) {
        PostProcInit();
        a->m_postProcessAvailable = PostProcIsInitialized();
        if (a->m_postProcessAvailable)
            PostProcTerm();
    }
    const FrameId page = hdr.frameId;
    FrameSetTitle(page, TextEncode(1349));
    if (const FrameId header = CreateLabel(page, ADV_HEADER, 0, 1366, L"TxtHeader"))
        FrameSetTextStyle(header, TEXT_STYLE_HEADER);
    // Builds the six label and list pairs. A list that could not be created is skipped by the
    // inner loop's condition, and the lookups by id elsewhere cope with its absence.
    for (const ListRow & row : s_lists) {
        if (const FrameId label = CreateLabel(page, row.label, 0x20000, row.labelText, row.labelName))
            CtlTextSetColor(label, LABEL_COLOR);
        const FrameId list = FrameCreate(page, 0, row.list, UiCtlDropListProc, nullptr, row.listName);
        for (unsigned i = 0; list && i < row.itemCount; ++i)
            CtlDropListAddCodedItem(list, TextEncode(row.items[i].text), row.items[i].value);
    }
    if (const FrameId label = CreateLabel(page, 7, 0x20000, 1368, L"TxtGamma"))
        CtlTextSetColor(label, LABEL_COLOR);
    // The range 0 to 1000 must match the scale used by GammaToSlider and SliderToGamma.
    DlgOptCreateSlider(page, ADV_GAMMA, 0, 1000, GAMMA_ONE, L"SliderGamma");
    DlgOptCreateCheck(page, ADV_FILTERING, 0x8000, 73189, L"ChkForceFiltering");
    DlgOptCreateCheck(page, ADV_POST_PROCESS, 0x8000, 1365, L"ChkPostProcess");
    DlgOptCreateCheck(page, ADV_VSYNC, 0x8000, 1369, L"ChkVsync");
    DlgOptCreateCheck(page, ADV_PLAYER_RESOLUTION, 0x8000, 94122, L"ChkPlayerResolution");
    DlgOptCreateCheck(page, ADV_NO_LOD, 0x8000, 78869, L"ChkNoLod");
    FrameCreate(page, 0x220000, ADV_AUTO_DETECT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(1367)), L"BtnAutoDetect");
    if (GrDeviceGetBackEnd() == GR_INTERFACE_DX9)
        FrameCreate(page, 0, ADV_INTERFACE, CtlTextProc, const_cast<wchar_t *>(TextEncodeFormat(1370, TEXT_PARAM_CODED_FIRST, TextEncode(1372), 0)), L"TxtInterface");
    // With this parameter set, the player cannot change the frame limit list, though it still
    // shows the preference and AdvApply still reads it.
    if (ParamGetValue(PARAM_VALUE_FPS))
        Enable(page, ADV_FPS, false);
    // Comes last because SelectByData can only select items that have already been added.
    AdvShow(page, *a);
}

// Turns a child's notification into change bits and one AdvApply. Each group of controls first
// checks for its own kind of notification, so others, such as a list merely opening, do not write
// settings.
void AdvNotify (FrameId page, Advanced & a, const FrameNotify & n) {
    if (n.notifyId == FRAME_NOTIFY_RECT_CHANGED) {
        // Only ids below 15 ask for a relayout: the header, labels, check boxes, button and
        // interface text. The work is put off to a timer instead of done inside the notification,
        // and the flag joins further requests until it fires.
        if (n.childId < ADV_TERRAIN && !a.m_relayoutPending) {
            a.m_relayoutPending = true;
            FrameSetTimer(page, TIMER_RELAYOUT, 0);
        }
        return;
    }
    switch (n.childId) {
        case ADV_TERRAIN:
        case ADV_REFLECT:
        case ADV_SHADOW:
        case ADV_FPS:
        case ADV_TEXTURE:
        case ADV_SHADER:
            if (n.notifyId != CTL_DROPLIST_NOTIFY_CHANGED)
                return;
            // Only shader and texture detail need a bit among the lists; the other four are
            // written by AdvApply in any case.
            if (n.childId == ADV_SHADER)
                a.m_changes |= CHANGE_SHADER;
            if (n.childId == ADV_TEXTURE)
                a.m_changes |= CHANGE_TEXTURE;
            break;
        case ADV_GAMMA:
            if (n.notifyId != CTL_SLIDER_NOTIFY_CHANGED)
                return;
            a.m_changes |= CHANGE_GAMMA;
            break;
        case ADV_FILTERING:
        case ADV_POST_PROCESS:
        case ADV_VSYNC:
        case ADV_PLAYER_RESOLUTION:
        case ADV_NO_LOD:
            if (n.notifyId != CTL_BTN_NOTIFY_CHECKED && n.notifyId != CTL_BTN_NOTIFY_UNCHECKED)
                return;
            // Filtering, post-processing and the two remaining flags have no bit because AdvApply
            // writes them each time.
            if (n.childId == ADV_VSYNC)
                a.m_changes |= CHANGE_VSYNC;
            break;
        case ADV_AUTO_DETECT:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                AutoDetect(page, a);
            // Returns instead of breaking because AutoDetect has already applied the page; falling
            // through would apply it twice.
            return;
        default:
            return;
    }
    AdvApply(page, a);
}

// Describes the page's rows for both layout and measuring, so the two agree. A row pairs a label
// with its control, or holds one child and DLG_OPT_NONE. The sequence is independent of the id
// values.
const DlgOptRow s_advRows[] = {
    { ADV_HEADER, DLG_OPT_NONE, 3 },
    { 1, ADV_TERRAIN, 5 },
    { 2, ADV_REFLECT, 5 },
    { 3, ADV_TEXTURE, 5 },
    { 4, ADV_SHADOW, 5 },
    { 5, ADV_SHADER, 5 },
    { 6, ADV_FPS, 5 },
    { 7, ADV_GAMMA, 5 },
    { ADV_VSYNC, DLG_OPT_NONE, 3 },
    { ADV_POST_PROCESS, DLG_OPT_NONE, 3 },
    { ADV_FILTERING, DLG_OPT_NONE, 3 },
    { ADV_NO_LOD, DLG_OPT_NONE, 3 },
    { ADV_PLAYER_RESOLUTION, DLG_OPT_NONE, 3 },
    { ADV_AUTO_DETECT, DLG_OPT_NONE, 3 },
    { ADV_INTERFACE, DLG_OPT_NONE, 3 },
};
constexpr unsigned ADV_ROWS = sizeof(s_advRows) / sizeof(s_advRows[0]);
constexpr DlgOptColumn s_advColumn = { 0, 25, 300 };

// ---------------------------------------------------------------------------
// The graphics page.

enum : int32_t {
    // The order of ids matters to GrNotify: only those below GR_COUNTDOWN, the advanced page and
    // the text labels, trigger a relayout when their size changes.
    GR_ADVANCED = 0,
    GR_TXT_RESOLUTION = 1,
    GR_TXT_REFRESH = 2,
    GR_TXT_MULTISAMPLE = 3,
    GR_TXT_QUALITY = 4,
    GR_TXT_LOW = 5,
    GR_TXT_HIGH = 6,
    GR_TXT_SCALE = 7,
    GR_COUNTDOWN = 8,
    GR_FAILURE = 9,
    GR_HEADER = 10,
    GR_RESOLUTION = 11,
    GR_REFRESH = 12,
    GR_MULTISAMPLE = 13,
    GR_QUALITY = 14,
    GR_SCALE = 15,
};

// One entry of the resolution list. Windowed entries use variant and leave the size at 0;
// full-screen entries use the size and leave variant at 0.
struct GrResolutionChoice {
    uint32_t mode;
    uint32_t variant;
    uint32_t width;
    uint32_t height;
    // Start of this entry's run in Graphics::m_refreshRates. The run has refreshCount elements, so
    // the rates of all entries share one flat array.
    uint32_t firstRefresh;
    uint32_t refreshCount;
};

// State of one open graphics page. Both arrays are filled once by BuildResolutions and not changed
// afterwards, which keeps the indices stored as list data and the pointers from SelectedChoice
// valid.
struct Graphics {
    TArray<uint32_t> m_refreshRates{ 64 };
    TArray<GrResolutionChoice> m_resolutions{ 10 };
    // Maps a multisampling level to its position in the list. Levels that are not offered keep 0,
    // the position of level 0, so the list shows that item for them.
    uint32_t m_multiSampleItem[5] = {};
    bool m_relayoutPending = false;
};

// Indexed by the variant of a windowed entry, so its length must match the loop in
// BuildResolutions.
const uint32_t s_windowedTexts[3] = { 1351, 78864, 100267 };
// A capability of 0 means the level is offered on any device; otherwise its bit must be set in the
// device's capability metric.
struct MultiSampleRow {
    uint32_t level;
    uint32_t capability;
    uint32_t text;
};
const MultiSampleRow s_multiSample[] = {
    { 0, 0, 1360 },
    { 1, 0x400, 1361 },
    { 2, 0x800, 1362 },
    { 3, 0x1000, 1363 },
    { 4, 0x2000, 100268 },
};
// Item data is unsigned while the scale level is signed, so -1 is stored as its unsigned form and
// cast back when read in GrNotify. It stands first, which makes it the item ShowScale selects on
// small screens.
const Item s_scales[] = { { 1397, (uint32_t)-1 }, { 1396, 0 }, { 1398, 1 }, { 1399, 2 } };

// Puts the three windowed variants at indices 0 to 2, followed by the full-screen sizes. Each
// windowed entry has a single rate of 0, so the first size starts at rate index 3; if it has two
// rates, the next size starts at 5.
void BuildResolutions (Graphics & g) {
    for (unsigned variant = 0; variant < 3; ++variant) {
        // The count is read before the rate is added, so it is the index the new rate will get.
        // Swapping this line with the next would shift the run by one.
        g.m_resolutions.ArrayAdd({ GR_MODE_WINDOWED, variant, 0, 0, g.m_refreshRates.Count(), 1 });
        g.m_refreshRates.ArrayAdd(0);
    }
    DlgGrDisplayModes modes;
    DlgGrEnumDisplayModes(&modes);
    for (unsigned i = 0; i < modes.groups.Count(); ++i) {
        const DlgGrModeGroup & group = modes.groups[i];
        // As above, the entry must be added before its rates are appended, because firstRefresh is
        // the present end of the array.
        g.m_resolutions.ArrayAdd({ GR_MODE_FULLSCREEN, 0, group.width, group.height, g.m_refreshRates.Count(), group.rates.Count() });
        g.m_refreshRates.ArrayAppend(group.rates.Ptr(), group.rates.Count());
    }
}

// The data of each item is its index in m_resolutions, not a size or mode; SelectedChoice depends
// on that.
void FillResolutions (FrameId page, const Graphics & g) {
    const FrameId list = Child(page, GR_RESOLUTION);
    if (!list)
        return;
    for (unsigned i = 0; i < g.m_resolutions.Count(); ++i) {
        const GrResolutionChoice & choice = g.m_resolutions[i];
        if (choice.mode == GR_MODE_WINDOWED) {
            CtlDropListAddCodedItem(list, TextEncode(s_windowedTexts[choice.variant]), i);
            continue;
        }
        // Two 32-bit numbers take at most 10 digits each, which with the separator and the
        // terminator makes 24 characters, so 32 are enough.
        wchar_t size[32];
        StrPrintf(size, 32, L"%u x %u", choice.width, choice.height);
        CtlDropListAddCodedItem(list, TextEncodeFormat(1352, TEXT_PARAM_LITERAL_FIRST, size, 0), i);
    }
}

// With no selection the index reads as 0, so the result is then the first windowed entry. Null is
// returned only for an index beyond the array.
const GrResolutionChoice * SelectedChoice (FrameId page, const Graphics & g) {
    const uint32_t index = SelectedData(Child(page, GR_RESOLUTION));
    return index < g.m_resolutions.Count() ? &g.m_resolutions[index] : nullptr;
}

// Rebuilds the rate list for the selected resolution and selects its first item. Rates are sorted
// upwards for full-screen sizes, so that is the lowest one; callers that want another must select
// it afterwards.
void FillRefresh (FrameId page, const Graphics & g) {
    const FrameId list = Child(page, GR_REFRESH);
    const GrResolutionChoice * choice = SelectedChoice(page, g);
    if (!list || !choice)
        return;
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
    for (uint32_t i = 0; i < choice->refreshCount; ++i) {
        const uint32_t rate = g.m_refreshRates[choice->firstRefresh + i];
        // The rate itself is the item data. A rate of 0, as in the windowed entries, gets a fixed
        // text instead of a number.
        CtlDropListAddCodedItem(list, rate ? TextEncodeFormat(1354, TEXT_PARAM_NUMBER_FIRST, rate, 0) : TextEncode(1355), rate);
    }
    CtlDropListSetSelection(list, 0);
    // The rate can be chosen only for a full-screen size; the windowed entries show their single
    // item disabled.
    FrameEnable(list, choice->mode == GR_MODE_FULLSCREEN ? 1 : 0);
}

void ShowMultiSample (FrameId page, const Graphics & g) {
    const FrameId list = Child(page, GR_MULTISAMPLE);
    if (!list)
        return;
    const unsigned mode = GrDeviceGetMode(Device());
    // Capped at 4, the last index of m_multiSampleItem, so a higher value from the device cannot
    // read past the array.
    const uint32_t level = MathMin(GrDeviceGetMetric(Device(), METRIC_MULTISAMPLE), 4u);
    CtlDropListSetSelection(list, g.m_multiSampleItem[level]);
    // The list is locked only in full screen with a nonzero fixed metric; in a window it stays
    // usable.
    FrameEnable(list, mode != GR_MODE_FULLSCREEN || FullMetric(METRIC_MULTISAMPLE_FIXED) == 0 ? 1 : 0);
}

// Only shows the scale and never sets it. The choice needs a screen larger than 800 by 600 in both
// directions, so 1024 x 600 does not qualify; then the first item is shown and the list disabled.
// It is called again when the screen size changes.
void ShowScale (FrameId page) {
    const FrameId list = Child(page, GR_SCALE);
    if (!list)
        return;
    const bool large = GrDeviceGetMetric(Device(), GR_METRIC_WIDTH) > 800 && GrDeviceGetMetric(Device(), GR_METRIC_HEIGHT) > 600;
    if (large)
        SelectByData(list, (uint32_t)FrameGetUiScale());
    else
        CtlDropListSetSelection(list, 0);
    FrameEnable(list, large ? 1 : 0);
}

// Works out the slider position from the settings in force, since no quality level is stored. It
// should agree with s_quality: level 3 there sets reflections 3 and shadows 4, which gives 3 here.
// Mixed settings get the nearest rule: terrain 1 gives 0, but with post-processing running it
// gives 2.
void ShowQuality (FrameId page) {
    const uint32_t terrain = MapGetPref(MAP_PREF_TERRAIN);
    int32_t level = terrain == 1 ? 0 : terrain == 2 ? 1
                                                    : 2;
    if (level < 2 && PostProcIsInitialized())
        level = 2;
    if (MapGetPref(MAP_PREF_REFLECTIONS) == 3 && AvGetPref(AV_PREF_SHADOWS) == 4)
        level = 3;
    if (const FrameId slider = Child(page, GR_QUALITY))
        CtlSliderSetValue(slider, level);
}

// Marks the present selections as the ones to return to, by keeping each list's index in its user
// data. They are positions and not values, so a saved refresh index only makes sense together with
// the resolution saved beside it.
void Confirm (FrameId page) {
    for (int32_t id : { GR_RESOLUTION, GR_REFRESH, GR_MULTISAMPLE }) {
        if (const FrameId list = Child(page, id))
            FrameSetUserData(list, CtlDropListGetSelection(list));
    }
}

// Sets the lists from the device's state. If the current mode or size is not among the entries,
// index 0, the first windowed variant, is shown.
void ShowDevice (FrameId page, const Graphics & g) {
    const unsigned mode = GrDeviceGetMode(Device());
    const uint32_t variant = GrDeviceGetModeMetric(Device(), GR_MODE_WINDOWED, GR_METRIC_WINDOW_STATE);
    const uint32_t width = FullMetric(GR_METRIC_WIDTH), height = FullMetric(GR_METRIC_HEIGHT);
    uint32_t found = 0;
    for (unsigned i = 0; i < g.m_resolutions.Count(); ++i) {
        const GrResolutionChoice & c = g.m_resolutions[i];
        if (c.mode != mode)
            continue;
        if (c.mode == GR_MODE_WINDOWED ? c.variant == variant : c.width == width && c.height == height) {
            found = i;
            break;
        }
    }
    if (const FrameId list = Child(page, GR_RESOLUTION))
        SelectByData(list, found);
    // Needs the resolution to be selected already, because the rates come from the selected entry.
    FillRefresh(page, g);
    if (const FrameId refresh = Child(page, GR_REFRESH)) {
        // Gives the list a defined selection in case the device's rate is not among its items.
        CtlDropListSetSelection(refresh, 0);
        SelectByData(refresh, FullMetric(GR_METRIC_REFRESH_RATE));
    }
    ShowMultiSample(page, g);
    ShowQuality(page);
    ShowScale(page);
}

// Brings back the selections saved by Confirm, in the lists only. The device still has the
// rejected values until the caller runs PutSelections.
void Restore (FrameId page, const Graphics & g) {
    const FrameId resolution = Child(page, GR_RESOLUTION);
    const FrameId refresh = Child(page, GR_REFRESH);
    const FrameId multi = Child(page, GR_MULTISAMPLE);
    if (resolution)
        CtlDropListSetSelection(resolution, FrameGetUserData(resolution));
    // The index is kept aside until the list has been refilled for the restored resolution, since
    // FillRefresh selects item 0. It is then used only if the list is long enough.
    const uint32_t refreshIndex = refresh ? FrameGetUserData(refresh) : 0;
    FillRefresh(page, g);
    if (refresh && refreshIndex < CtlDropListGetCount(refresh))
        CtlDropListSetSelection(refresh, refreshIndex);
    if (multi)
        CtlDropListSetSelection(multi, FrameGetUserData(multi));
}

// Puts the lists' selections into the device; whether they need the
// player's confirmation.
bool PutSelections (FrameId page, const Graphics & g) {
    // Compares each selection with the device and writes only what differs, so a repeated call
    // with unchanged lists does nothing. Preferences are written here, before the player has
    // agreed; undoing means calling this again after Restore.
    const GrResolutionChoice * choice = SelectedChoice(page, g);
    if (!choice)
        return false;
    HGrDevice__ * device = Device();
    bool confirm = false;
    if (choice->mode == GR_MODE_WINDOWED) {
        if (GrDeviceGetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WINDOW_STATE) != choice->variant) {
            GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WINDOW_STATE, choice->variant);
            PrefSetValue(VALUE_BORDERLESS, choice->variant);
        }
    } else {
        // Width and height are always set as a pair, and any new full-screen size asks for
        // confirmation.
        if (FullMetric(GR_METRIC_WIDTH) != choice->width || FullMetric(GR_METRIC_HEIGHT) != choice->height) {
            GrDeviceSetModeMetric(device, GR_MODE_FULLSCREEN, GR_METRIC_WIDTH, choice->width);
            GrDeviceSetModeMetric(device, GR_MODE_FULLSCREEN, GR_METRIC_HEIGHT, choice->height);
            confirm = true;
        }
        const uint32_t rate = SelectedData(Child(page, GR_REFRESH));
        if (rate != FullMetric(GR_METRIC_REFRESH_RATE)) {
            GrDeviceSetModeMetric(device, GR_MODE_FULLSCREEN, GR_METRIC_REFRESH_RATE, rate);
            PrefSetValue(VALUE_REFRESH, rate);
            confirm = true;
        }
    }
    // The mode is switched after the size and rate are set, so the new mode starts with them.
    // Going to full screen needs confirmation even with an unchanged size; going to a window does
    // not.
    if (GrDeviceGetMode(device) != choice->mode) {
        GrDeviceSetMode(device, choice->mode);
        if (choice->mode == GR_MODE_FULLSCREEN)
            confirm = true;
        PrefSetFlag(FLAG_WINDOWED, choice->mode == GR_MODE_WINDOWED);
    }
    const uint32_t level = SelectedData(Child(page, GR_MULTISAMPLE));
    if (level != GrDeviceGetMetric(device, METRIC_MULTISAMPLE)) {
        GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, METRIC_MULTISAMPLE, level);
        // The full-screen value is left alone when the fixed metric is set; the windowed one is
        // written in either case. Multisampling alone does not ask for confirmation.
        if (FullMetric(METRIC_MULTISAMPLE_FIXED) == 0)
            GrDeviceSetModeMetric(device, GR_MODE_FULLSCREEN, METRIC_MULTISAMPLE, level);
        PrefSetEnum(ENUM_MULTISAMPLE, (int32_t)level);
    }
    return confirm;
}

// Ends in one of three ways. A state the device refuses is rolled back and reported, a change that
// needs no confirmation is kept at once, and any other stays on trial under a countdown until
// GrNotify hears the answer.
void Apply (FrameId page, const Graphics & g) {
    const bool confirm = PutSelections(page, g);
    if (!GrDeviceValidate(Device())) {
        LogMsg(1, L"Options: the display mode was refused, the last one kept is restored");
        Restore(page, g);
        (void)PutSelections(page, g);
        // The last kept selections have failed as well, so there is nothing left to return to and
        // the game is ended.
        if (!GrDeviceValidate(Device())) {
            AlertRun(ALERT_TEXT_GRAPHICS_LOST);
            EventQuitAll();
            return;
        }
        // Removes an earlier message first, so that only one child has this id and lookups by it
        // stay clear.
        if (const FrameId old = Child(page, GR_FAILURE))
            FrameDestroy(old);
        const FrameId failure = FrameCreate(page, 0x88020, GR_FAILURE, UiCtlDlgMsgProc, nullptr, nullptr);
        if (FrameIsValid(failure)) {
            FrameAddClass(failure, UiCtlDlgProc, 0);
            FrameSendMessage(failure, DLG_MSG_MSG_SET_TEXT, const_cast<wchar_t *>(TextEncode(1356)), nullptr);
            FrameSendMessage(failure, DLG_MSG_MSG_SET_OK_TEXT, const_cast<wchar_t *>(TextEncode(23)), nullptr);
        }
        return;
    }
    if (!confirm) {
        // Makes the new selections the ones a later Restore returns to. On the countdown path
        // below this has to wait for the player's yes.
        Confirm(page);
        return;
    }
    // A further change during a countdown replaces it, which starts the full time again.
    if (const FrameId old = Child(page, GR_COUNTDOWN))
        FrameDestroy(old);
    const FrameId countdown = FrameCreate(page, 0x20 | DLG_MSG_STYLE_BTN_NO | DLG_MSG_STYLE_BTN_YES, GR_COUNTDOWN, DlgTimeoutProc, const_cast<wchar_t *>(TextEncode(1373)), nullptr);
    if (!FrameIsValid(countdown))
        return;
    FrameAddClass(countdown, UiCtlDlgProc, 0);
    FrameSendMessage(countdown, DLG_MSG_MSG_SET_NO_TEXT, const_cast<wchar_t *>(TextEncode(30)), nullptr);
    FrameSendMessage(countdown, DLG_MSG_MSG_SET_YES_TEXT, const_cast<wchar_t *>(TextEncode(1374)), nullptr);
    DlgTimeoutStart(countdown, CONFIRM_SECONDS);
}

// The rows below are filled by position, so the order of these members must not change without
// them.
struct QualityRow {
    uint32_t terrain, reflections, shader, filtering, shadows, texture;
    bool postProcess;
    uint32_t playerResolution;
};
// Indexed by the slider position, 0 to 3. Post-processing starts at level 2, while filtering and
// the player resolution flag are set only at level 3. ShowQuality reads the levels back and must
// be kept in line.
const QualityRow s_quality[4] = {
    { 1, 0, 1, 0, 1, 1, false, 0 },
    { 2, 1, 2, 0, 2, 0, false, 0 },
    { 3, 2, 3, 0, 3, 0, true, 0 },
    { 3, 3, 3, 1, 4, 0, true, 1 },
};

// Writes a whole row to the running settings and the preferences. The frame limit, vertical sync,
// gamma and the detail flag are not part of a level and stay as they are. Levels above 3 are
// ignored, which also guards the array index.
void SetQuality (FrameId page, uint32_t level) {
    if (level > 3)
        return;
    const QualityRow & q = s_quality[level];
    MapSetPref(MAP_PREF_TERRAIN, q.terrain);
    PrefSetEnum(ENUM_TERRAIN, (int32_t)q.terrain);
    MapSetPref(MAP_PREF_REFLECTIONS, q.reflections);
    PrefSetEnum(ENUM_REFLECTIONS, (int32_t)q.reflections);
    SetBoth(METRIC_SHADER, q.shader);
    PrefSetEnum(ENUM_SHADER, (int32_t)q.shader);
    SetBoth(METRIC_FILTERING, q.filtering);
    PrefSetValue(VALUE_FILTERING, q.filtering);
    AvSetPref(AV_PREF_SHADOWS, (int)q.shadows);
    PrefSetEnum(ENUM_SHADOWS, (int32_t)q.shadows);
    SetBoth(METRIC_TEXTURE_DETAIL, q.texture);
    PrefSetValue(VALUE_TEXTURE_LOD, q.texture);
    SetPostProcess(q.postProcess);
    PrefSetFlag(FLAG_PLAYER_RESOLUTION, q.playerResolution);
    MapApplyTerrainPrefs();
    // The advanced page shows the same settings, so it is told to reread them; its handler for
    // this only shows and does not apply.
    if (const FrameId advanced = Child(page, GR_ADVANCED))
        FrameSendMessage(advanced, DLG_OPT_GR_ADVANCED_MSG_SHOW, nullptr, nullptr);
}

// Builds the children, then the choices, then shows the device's state. That order matters: the
// resolution list needs the built arrays, and ShowDevice needs all lists filled.
void GrCreate (const FrameMsgHdr & hdr) {
    auto * g = new (MemAlloc(sizeof(Graphics), 0, __FILE__, __LINE__)) Graphics;
    *hdr.param = g;
    const FrameId page = hdr.frameId;
    if (const FrameId header = CreateLabel(page, GR_HEADER, 0, 1349, L"TxtHeader"))
        FrameSetTextStyle(header, TEXT_STYLE_HEADER);
    CreateLabel(page, GR_TXT_RESOLUTION, 0, 1350, L"TxtResolution");
    FrameCreate(page, 0, GR_RESOLUTION, UiCtlDropListProc, nullptr, L"DropResolution");
    CreateLabel(page, GR_TXT_REFRESH, 0, 1353, L"TxtRefresh");
    FrameCreate(page, 0, GR_REFRESH, UiCtlDropListProc, nullptr, L"DropRefresh");
    CreateLabel(page, GR_TXT_MULTISAMPLE, 0, 1364, L"TxtMultiSample");
    const FrameId multi = FrameCreate(page, 0, GR_MULTISAMPLE, UiCtlDropListProc, nullptr, L"DropMultiSample");
    CreateLabel(page, GR_TXT_SCALE, 0, 1395, L"TxtScale");
    const FrameId scale = FrameCreate(page, 0, GR_SCALE, UiCtlDropListProc, nullptr, L"DropScale");
    CreateLabel(page, GR_TXT_QUALITY, 0, 1357, L"TxtQualityLabel");
    CreateLabel(page, GR_TXT_LOW, 0, 1358, L"TxtQualityLow");
    CreateLabel(page, GR_TXT_HIGH, 0x8000, 1359, L"TxtQualityHigh");
    DlgOptCreateSlider(page, GR_QUALITY, 0, 3, 0, L"SliderQuality");
    FrameCreate(page, 0, GR_ADVANCED, DlgOptGrAdvancedProc, nullptr, L"Advanced");
    BuildResolutions(*g);
    FillResolutions(page, *g);
    const uint32_t caps = GrDeviceGetMetric(Device(), METRIC_CAPS);
    for (const MultiSampleRow & row : s_multiSample) {
        if (multi && (!row.capability || (caps & row.capability))) {
            // The count before adding is the position the item will get. With capability bits
            // 0x400 and 0x1000, levels 0, 1 and 3 land at positions 0, 1 and 2, and the map
            // becomes 0, 1, 0, 2, 0.
            g->m_multiSampleItem[row.level] = CtlDropListGetCount(multi);
            CtlDropListAddCodedItem(multi, TextEncode(row.text), row.level);
        }
    }
    for (const Item & item : s_scales) {
        if (scale)
            CtlDropListAddCodedItem(scale, TextEncode(item.text), item.value);
    }
    ShowDevice(page, *g);
    // Saves the state at opening, so the very first change already has something to go back to.
    Confirm(page);
    // The screen size message leads to ShowScale, which has to decide again whether the scale list
    // is usable.
    FrameSubscribe(page, FRAME_MSG_SCREEN_SIZE);
}

void GrNotify (FrameId page, Graphics & g, const FrameNotify & n) {
    if (n.notifyId == FRAME_NOTIFY_RECT_CHANGED) {
        // Covers ids 0 to 7. The countdown and failure messages and the lists are left out, and
        // requests are joined by the flag as on the advanced page.
        if (n.childId < GR_COUNTDOWN && !g.m_relayoutPending) {
            g.m_relayoutPending = true;
            FrameSetTimer(page, TIMER_RELAYOUT, 0);
        }
        return;
    }
    switch (n.childId) {
        case GR_RESOLUTION:
            if (n.notifyId == CTL_DROPLIST_NOTIFY_CHANGED) {
                // The rates must be rebuilt before Apply, because PutSelections reads the refresh
                // list and would otherwise take a rate of the previous resolution.
                FillRefresh(page, g);
                Apply(page, g);
            }
            break;
        case GR_REFRESH:
        case GR_MULTISAMPLE:
            if (n.notifyId == CTL_DROPLIST_NOTIFY_CHANGED)
                Apply(page, g);
            break;
        case GR_SCALE:
            if (n.notifyId == CTL_DROPLIST_NOTIFY_CHANGED) {
                const int32_t level = (int32_t)SelectedData(Child(page, GR_SCALE));
                // The scale takes effect directly and is not part of the confirm and restore
                // scheme.
                FrameSetUiScale(level);
                PrefSetEnum(PREF_ENUM_UI_SCALE, level);
            }
            break;
        case GR_QUALITY:
            // Moving the slider writes settings through SetQuality, while the reverse path,
            // ShowQuality, only moves the slider.
            if (n.notifyId == CTL_SLIDER_NOTIFY_CHANGED)
                SetQuality(page, n.value);
            break;
        case GR_ADVANCED:
            if (n.notifyId == DLG_OPT_GR_ADVANCED_NOTIFY_CHANGED)
                ShowQuality(page);
            break;
        case GR_COUNTDOWN:
            if (n.notifyId == DLG_MSG_NOTIFY_YES) {
                // A yes makes the tried selections the kept ones before the countdown is removed.
                Confirm(page);
                if (const FrameId countdown = Child(page, GR_COUNTDOWN))
                    FrameDestroy(countdown);
            } else if (n.notifyId == DLG_TIMEOUT_NOTIFY) {
                // The countdown may already be on its way out when this arrives, so it is not
                // destroyed a second time.
                if (const FrameId countdown = Child(page, GR_COUNTDOWN); countdown && !FrameIsDestroying(countdown))
                    FrameDestroy(countdown);
                // Lists first, device second: PutSelections takes its values from the restored
                // lists. If even the old state is refused, the game ends as in Apply.
                Restore(page, g);
                (void)PutSelections(page, g);
                if (!GrDeviceValidate(Device())) {
                    AlertRun(ALERT_TEXT_GRAPHICS_LOST);
                    EventQuitAll();
                }
            }
            break;
        case GR_FAILURE:
            if (n.notifyId >= FRAME_NOTIFY_EX)
                if (const FrameId failure = Child(page, GR_FAILURE))
                    FrameDestroy(failure);
            break;
        default:
            break;
    }
}

// The row for the quality slider has three children, the low label, the slider and the high label.
// The countdown and failure messages have no row, as they are not part of the page's flow.
const DlgOptRow s_grRows[] = {
    { GR_HEADER, DLG_OPT_NONE, 0 },
    { GR_TXT_RESOLUTION, GR_RESOLUTION, 3 },
    { GR_TXT_REFRESH, GR_REFRESH, 3 },
    { GR_TXT_SCALE, GR_SCALE, 3 },
    { GR_TXT_MULTISAMPLE, GR_MULTISAMPLE, 3 },
    { GR_TXT_QUALITY, DLG_OPT_NONE, 6 },
    { GR_TXT_LOW, GR_QUALITY, 3, 0, GR_TXT_HIGH },
    { GR_ADVANCED, DLG_OPT_NONE, 6 },
};
constexpr unsigned GR_ROWS = sizeof(s_grRows) / sizeof(s_grRows[0]);
constexpr DlgOptColumn s_grColumn = { 300, 0, 0 };

} // namespace

// Fills the caller's structure with the full-screen sizes in rising order, each with its distinct
// rates in rising order. Earlier content is dropped, and the result may be empty.
void DlgGrEnumDisplayModes (DlgGrDisplayModes * modes) {
    ASSERT(modes);
    modes->groups.ArraySetCount(0);
    for (unsigned mode = 0; mode < DLG_GR_DISPLAY_MODES_MAX; ++mode) {
        // Reset on each round, so an entry that leaves both sizes at 0 is noticed and ends the
        // loop instead of repeating the last one.
        uint32_t width = 0, height = 0, bits = 0, rate = 0;
        if (!GrDeviceEnumMode(GR_INTERFACE_CHOOSE, 0, mode, &width, &height, &bits, &rate) || (!width && !height))
            break;
        if (mode == DLG_GR_DISPLAY_MODES_MAX - 1)
            LogMsg(1, L"Options: display modes past %u are left out", DLG_GR_DISPLAY_MODES_MAX);
        // Leaves out modes below 24 bits of colour or smaller than 800 x 600; those exact values
        // pass.
        if (bits <= 23 || width <= 799 || height <= 599)
            continue;
        DlgGrModeGroup * group = nullptr;
        for (unsigned i = 0; i < modes->groups.Count(); ++i) {
            if (modes->groups[i].width == width && modes->groups[i].height == height) {
                group = &modes->groups[i];
                break;
            }
        }
        if (!group) {
            modes->groups.ArrayAdd(DlgGrModeGroup{ width, height, TArray<uint32_t>(8) });
            // The pointer is taken after the add because growing the array can move its elements.
            // For the same reason it is looked up anew for each mode.
            group = &modes->groups[modes->groups.Count() - 1];
        }
        // Modes of one size and rate in several colour depths give the
        // rate once.
        bool known = false;
        for (uint32_t r : group->rates)
            known = known || r == rate;
        if (!known)
            group->rates.ArrayAdd(rate);
    }
    for (DlgGrModeGroup & group : modes->groups)
        std::sort(group.rates.begin(), group.rates.end());
    // Sorts by width and then by height, so 1280 x 720 comes before 1280 x 1024, and both before
    // 1920 x 1080.
    std::sort(modes->groups.begin(), modes->groups.end(), [] (const DlgGrModeGroup & a, const DlgGrModeGroup & b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
}

// The frame's parameter holds no state yet during creation, so it is not read then. The other
// handlers that use the state check it for null.
int32_t DlgOptGrAdvancedProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Advanced * a = hdr.msgId == FRAME_MSG_CREATE || !hdr.param ? nullptr : static_cast<Advanced *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            AdvCreate(hdr);
            break;
        case FRAME_MSG_DESTROY:
            // Clearing the parameter after freeing makes any later message find no state instead
            // of freed memory.
            if (a) {
                a->~Advanced();
                MemFree(a);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            if (a)
                AdvNotify(hdr.frameId, *a, *static_cast<const FrameNotify *>(msg));
            return 0;
        case DLG_OPT_GR_ADVANCED_MSG_SHOW:
            if (a)
                AdvShow(hdr.frameId, *a);
            return 0;
        case FRAME_MSG_TIMER:
            if (a && static_cast<const FrameMsgTimer *>(msg)->code == TIMER_RELAYOUT) {
                // Cleared before the relayout, so a size change that follows from it can set a new
                // timer rather than be dropped.
                a->m_relayoutPending = false;
                DlgOptRelayout(hdr.frameId);
            }
            return 0;
        case FRAME_MSG_LANGUAGE:
            DlgOptRelayout(hdr.frameId);
            break;
        case FRAME_MSG_LAYOUT:
            DlgOptLayoutRows(hdr.frameId, s_advRows, ADV_ROWS, s_advColumn, *static_cast<const FrameMsgLayout *>(msg));
            return 0;
        case FRAME_MSG_MEASURE: {
            // The default handling runs first and its return value is kept, but the size is then
            // replaced by the one measured from the rows.
            const int32_t r = FrameDefProc(hdr, msg, result);
            *static_cast<FrameMsgMeasure *>(msg)->size = DlgOptMeasureRows(hdr.frameId, s_advRows, ADV_ROWS, s_advColumn);
            return r;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Follows the same pattern as the advanced page's procedure for state, timer and measuring, and
// adds the screen size message and the saving of selections on layout.
int32_t DlgOptGrProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Graphics * g = hdr.msgId == FRAME_MSG_CREATE || !hdr.param ? nullptr : static_cast<Graphics *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            GrCreate(hdr);
            break;
        case FRAME_MSG_DESTROY:
            if (g) {
                g->~Graphics();
                MemFree(g);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            if (g)
                GrNotify(hdr.frameId, *g, *static_cast<const FrameNotify *>(msg));
            return 0;
        case FRAME_MSG_SCREEN_SIZE:
            ShowScale(hdr.frameId);
            break;
        case FRAME_MSG_TIMER:
            if (g && static_cast<const FrameMsgTimer *>(msg)->code == TIMER_RELAYOUT) {
                g->m_relayoutPending = false;
                DlgOptRelayout(hdr.frameId);
            }
            return 0;
        case FRAME_MSG_LANGUAGE:
            DlgOptRelayout(hdr.frameId);
            break;
        // A layout also saves the current selections as the ones to keep, except while a countdown
        // is open; saving then would overwrite the selections that a timeout has to bring back.
        case FRAME_MSG_LAYOUT:
            // The device's state is shown when it changes, not on every
            // layout: refilling the lists would lay the page out again.
            if (g && !Child(hdr.frameId, GR_COUNTDOWN))
                Confirm(hdr.frameId);
            DlgOptLayoutRows(hdr.frameId, s_grRows, GR_ROWS, s_grColumn, *static_cast<const FrameMsgLayout *>(msg));
            return 0;
        case FRAME_MSG_MEASURE: {
            const int32_t r = FrameDefProc(hdr, msg, result);
            *static_cast<FrameMsgMeasure *>(msg)->size = DlgOptMeasureRows(hdr.frameId, s_grRows, GR_ROWS, s_grColumn);
            return r;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
