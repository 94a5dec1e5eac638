// The pre-game scene: its states, its character slots and the relay of
// its children's notifications.
#include "zq/ui/uipregame.h"
#include "zq/param/param.h"
#include "zq/ui/uistatus.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/services/postproc/postproc.h"
#include "engine/sound/snd.h"
#include "zq/char/cli/charappear.h"
#include "zq/chat/chat.h"
#include "zq/comm/comm.h"
#include "zq/composite/composite.h"
#include "zq/const/const.h"
#include "zq/download/download.h"
#include "zq/net/cli/gc.h"
#include "zq/ui/account/act.h"
#include "zq/ui/char/uichmodel.h"
#include "zq/ui/char/uichselect.h"
#include "zq/ui/char/uichsummary.h"
#include "zq/ui/ui.h"
#include "zq/ui/uipvppvm.h"

#include <cmath>
#include <new>
#include <utility>

namespace {

constexpr uint32_t PREGAME_SOUND_FILE = 0x20e9c;

constexpr FileId PREGAME_AMBIENCE_FILE = 0x179B5;
constexpr uint32_t PREGAME_AMBIENCE_FLAGS = 0x41;
constexpr uint32_t PREGAME_SOUND_FLAGS = 0x43;
// Timer 1 dresses the characters whose item files came; timer 2 starts
// the scene's sound once its file came.
constexpr uint32_t TIMER_DEFERRED = 1;
constexpr uint32_t TIMER_SOUND = 2;
constexpr float TIMER_PERIOD = 1.0f;
constexpr uint32_t PLACEHOLDER_COLOUR = 14;
// The composite classes a summary lists only for characters of the
// extended kind; class 17 is the profession's linked model.
constexpr unsigned CLASS_LINKED = 17;
constexpr unsigned CLASS_EXTENDED = 19;
constexpr uint32_t IDLE_SEQUENCE = 0x8985FC38;

struct PregameCharSlot {
    wchar_t name[GC_CHARACTER_CHARS];
    UiCharModel * model; // the character's preview, one reference
};

// A character's equipment waiting for its item files.
struct PregameDeferredLoad {
    unsigned slot = 0;
    CharSummary summary;
    TLink<PregameDeferredLoad> link;
};

struct PregameScene {
    FrameId m_frame;
    TArray<PregameCharSlot> m_charSlots{ 5 };
    TArray<HGrModel> m_drawn{ 64 };
    int32_t m_selected = -1;
    int32_t m_savedSelected = -1;
    int32_t m_createSlot = -1;
    int32_t m_charCreation = -1; // the slot whose model is the character being made
    TList<PregameDeferredLoad> m_listDeferred{ LinkOffsetOf(&PregameDeferredLoad::link) };
    UiPregameCamera m_camera = {};
    UiPregameStage m_stage = {};
    bool m_stageShown = false; // drawn over the backdrop once a model of it is ready
};

PregameScene * s_scene;

void FreeDeferred (PregameDeferredLoad * load) {
    load->~PregameDeferredLoad();
    MemFree(load);
}

void ClearDeferred (PregameScene & s) {
    while (PregameDeferredLoad * load = s.m_listDeferred.Head())
        FreeDeferred(load);
}

// Drops the first deferred load of the slot; timer 1 stops with the last.
void RemoveDeferred (PregameScene & s, unsigned slot) {
    for (PregameDeferredLoad * load = s.m_listDeferred.Head(); load; load = s.m_listDeferred.ListNext(load)) {
        if (load->slot == slot) {
            FreeDeferred(load);
            break;
        }
    }
    if (!s.m_listDeferred.Head())
        FrameKillTimer(s.m_frame, TIMER_DEFERRED);
}

void ReleaseSlots (PregameScene & s) {
    ClearDeferred(s);
    FrameKillTimer(s.m_frame, TIMER_DEFERRED);
    for (unsigned i = 0; i < s.m_charSlots.Count(); ++i)
        UiCharModelRelease(s.m_charSlots[i].model);
    s.m_charSlots.ArraySetCount(0);
    s.m_charCreation = -1;
}

// The model of the character being made, or null.
UiCharModel * CreationModel (const PregameScene & s) {
    return s.m_charCreation >= 0 && (unsigned)s.m_charCreation < s.m_charSlots.Count() ? s.m_charSlots[(unsigned)s.m_charCreation].model : nullptr;
}

void EndCreationModel (PregameScene & s) {
    if (UiCharModel * model = CreationModel(s)) {
        UiCharModelRelease(model);
        s.m_charSlots[(unsigned)s.m_charCreation].model = nullptr;
    }
    s.m_charCreation = -1;
}


// A character's preview on the stage and on its card: standing on the
// stage's spot, its appearance from its summary (a summary that does not
// decode leaves the plain appearance, logged), which it hands back.
UiCharModel * MakePreview (const PregameScene & s, const CharacterInfo & info, CharSummary * out) {
    UiCharModel * model = UiCharModelCreate();
    UiCharModelAddRef(model);
    const MathVec3 & facing = s.m_stage.facing;
    UiCharModelSetPlacement(model, s.m_stage.spot, facing.x != 0 || facing.y != 0 || facing.z != 0 ? facing : MathVec3{ 0, 1, 0 });
    UiCharModelSetSequences(model, UICH_MODEL_PURPOSE_IDLE, 1, &IDLE_SEQUENCE);
    UiCharModelRandomiseTime(model);
    CharSummary summary;
    bool outdated = false;
    if (info.summaryBytes > GC_SUMMARY_BYTES || !CharSummaryDecode(&summary, info.summaryBytes, info.summary, &outdated)) {
        LogMsg(2, L"Character summary invalid for '%s'.  Please log in with this character to correct the problem.", info.characterName);
        summary = CharSummary();
    }
    const bool known = CharCliAppearanceUnpack(CHAR_APPEARANCE_RACE, summary.appearance) < 3;
    (void)UiCharModelSetAppearance(model, known ? summary.appearance : 0);
    *out = std::move(summary);
    return model;
}

// Whether every item file of the summary is in the archive; with request,
// the missing ones are asked of the downloader.
bool ItemFilesReady (const CharSummary & summary, bool request) {
    TArray<uint32_t> files;
    for (unsigned i = 0; i < summary.items.Count(); ++i) {
        const unsigned compositeId = summary.items[i].compositeId;
        if (!CompositeIsItem(compositeId))
            continue;
        if (const uint32_t file = CompositeGetGeometry(compositeId))
            files.ArrayAdd(file);
    }
    if (request && files.Count())
        DownloadRequest(files.Count(), files.Ptr(), DOWNLOAD_FLAG_HIGH_PRIORITY);
    for (unsigned i = 0; i < files.Count(); ++i)
        if (!ArchiveHasFile(nullptr, files[i], 0))
            return false;
    return true;
}

void PutOnItems (UiCharModel * model, const CharSummary & summary) {
    for (unsigned i = 0; i < summary.items.Count(); ++i) {
        const CharSummaryItem & item = summary.items[i];
        if (CompositeIsItem(item.compositeId))
            UiCharModelSetItem(model, item.compositeId, item.colour, item.value);
    }
}

// The summary's equipment on the slot's model once its item files are in
// the archive; until then a placeholder armour of the character's chapter,
// and timer 1 looks again each second.
void ApplyEquipment (PregameScene & s, unsigned slot, const CharSummary & summary) {
    UiCharModel * model = s.m_charSlots[slot].model;
    if (ItemFilesReady(summary, true)) {
        const unsigned profession = (unsigned)CharCliAppearanceUnpack(CHAR_APPEARANCE_PROFESSION, summary.appearance);
        for (unsigned i = 0; i < summary.items.Count(); ++i) {
            const CharSummaryItem & item = summary.items[i];
            const unsigned kind = CompositeGetClass(item.compositeId);
            if (!summary.extraFlag && (kind == CLASS_LINKED || kind == CLASS_EXTENDED))
                continue;
            if (CompositeIsItem(item.compositeId))
                UiCharModelSetItem(model, item.compositeId, item.colour, item.value);
            else if (CompositeCheckClass(item.compositeId, profession, CLASS_LINKED))
                UiCharModelLink(model, item.compositeId); // the first only; a second is refused, logged
        }
        return;
    }
    if (!s.m_listDeferred.Head())
        FrameSetTimer(s.m_frame, TIMER_DEFERRED, TIMER_PERIOD);
    auto * load = new (MemAlloc(sizeof(PregameDeferredLoad), 0, __FILE__, __LINE__)) PregameDeferredLoad;
    load->slot = slot;
    load->summary = summary;
    s.m_listDeferred.ListLink(load);
    unsigned set = summary.chapter;
    if (!set)
        set = ConstCharGetProfessionChapter((unsigned)CharCliAppearanceUnpack(CHAR_APPEARANCE_PROFESSION, summary.appearance));
    UiCharModelDressSet(model, set ? set : 1, PLACEHOLDER_COLOUR);
}

// Timer 1: the characters whose item files came are dressed.
void PregameOnTimer (PregameScene & s, uint32_t code) {
    if (code == TIMER_SOUND) {
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(PREGAME_SOUND_FILE, path);
        if (ArchiveHasFile(nullptr, PREGAME_SOUND_FILE, 0))
            (void)SndPlay(path, PREGAME_SOUND_FLAGS);
        else
            FrameSetTimer(s.m_frame, TIMER_SOUND, TIMER_PERIOD);
        return;
    }
    if (code != TIMER_DEFERRED)
        return;
    PregameDeferredLoad * load = s.m_listDeferred.Head();
    while (load) {
        PregameDeferredLoad * next = s.m_listDeferred.ListNext(load);
        if (ItemFilesReady(load->summary, false)) {
            // A slot emptied since is let go with its record.
            if (load->slot < s.m_charSlots.Count())
                if (UiCharModel * model = s.m_charSlots[load->slot].model) {
                    UiCharModelClearItems(model);
                    PutOnItems(model, load->summary);
                }
            FreeDeferred(load);
        }
        load = next;
    }
    if (s.m_listDeferred.Head())
        FrameSetTimer(s.m_frame, TIMER_DEFERRED, TIMER_PERIOD);
}

// The previews' fades and animations by the frame's seconds, lit by the
// stage's zone.
void UpdatePreviews (PregameScene & s, float seconds) {
    for (unsigned i = 0; i < s.m_charSlots.Count(); ++i) {
        if (UiCharModel * model = s.m_charSlots[i].model) {
            UiCharModelApplyEffect(model);
            UiCharModelUpdate(model, seconds, &s.m_drawn);
        }
    }
    UiPregameStageLightModels(s.m_stage, s.m_drawn.Count(), s.m_drawn.Ptr());
    s.m_drawn.ArraySetCount(0);
}

// A state child that exists and is not going.
bool Alive (FrameId frame, int32_t child) {
    const FrameId id = FrameGetChild(frame, child);
    return id && !FrameIsDestroying(id);
}

uint32_t State (const PregameScene & s) {
    if (Alive(s.m_frame, UI_PREGAME_CHILD_CREATE_PAGE))
        return UI_STATE_PREGAME_CHAR_CREATE_PREPARE;
    if (Alive(s.m_frame, UI_PREGAME_CHILD_SELECT))
        return UI_STATE_PREGAME_CHAR_SELECT;
    if (Alive(s.m_frame, UI_PREGAME_CHILD_LOGIN))
        return UI_STATE_PREGAME_LOGIN;
    return UI_STATE_PREGAME;
}

int32_t FindSlot (const PregameScene & s, const wchar_t name[]) {
    for (unsigned i = 0; name && i < s.m_charSlots.Count(); ++i) {
        if (!StrCmp(s.m_charSlots[i].name, name, GC_CHARACTER_CHARS))
            return (int32_t)i;
    }
    return -1;
}

UiPregameFraming Framing (const PregameScene & s, bool refresh = true);

// A new selection: the selection model on the character, the camera
// framing it from the heights it knows.
void SelectSlot (PregameScene & s, int32_t slot, bool report) {
    if (slot == s.m_selected)
        return;
    s.m_selected = slot;
    if (slot >= 0 && (unsigned)slot < s.m_charSlots.Count() && s.m_charSlots[(unsigned)slot].model)
        PregamePlaceMarker(&s.m_stage, s.m_charSlots[(unsigned)slot].model);
    PregameFrameCamera(&s.m_camera, Framing(s, false));
    if (report) {
        const wchar_t * name = slot >= 0 ? s.m_charSlots[(unsigned)slot].name : nullptr;
        if (const FrameId select = FrameGetChild(s.m_frame, UI_PREGAME_CHILD_SELECT))
            FrameSendMessage(select, UICH_MSG_SELECT_NAMED, const_cast<wchar_t *>(name), nullptr);
    }
}

void BindArrows (const PregameScene & s) {
    for (uint32_t key : { CTL_KEY_DOWN, CTL_KEY_LEFT, CTL_KEY_RIGHT, CTL_KEY_UP })
        FrameAddHotkey(s.m_frame, key, 4);
}

// The model the camera frames: the selected character's, else the one
// being made.
UiCharModel * FramedModel (const PregameScene & s) {
    if (s.m_selected >= 0 && (unsigned)s.m_selected < s.m_charSlots.Count() && s.m_charSlots[(unsigned)s.m_selected].model)
        return s.m_charSlots[(unsigned)s.m_selected].model;
    return CreationModel(s);
}

// The framing of the scene frame's size and, with refresh, of the framed
// model's measurement.
UiPregameFraming Framing (const PregameScene & s, bool refresh) {
    MathVec2 size = {};
    FrameGetRects(s.m_frame, nullptr, &size, nullptr, nullptr);
    UiPregameFraming framing = { size.x, size.y, ParamGetFlag(PARAM_FLAG_OLDFOV) != 0, false, 0, 0, 0 };
    UiCharModel * model = refresh ? FramedModel(s) : nullptr;
    if (model) {
        float heights[2] = {};
        UiCharModelMeasure(model, heights, &framing.height3d);
        framing.measured = true;
        framing.frame1 = heights[0];
        framing.frame2 = heights[1];
    }
    return framing;
}

// A frame's step: the composites queued since the last frame take their
// parts (the agent view does it in the world; without it the previews keep
// their untextured first build), the framing follows the character's
// height, the lights, the camera's springs, the model clock,
// post-processing and the previews.
void PregameUpdate (PregameScene & s, float seconds) {
    CompositeUpdate();
    if (UiCharModel * model = FramedModel(s)) {
        float heights[2] = {}, height = 0;
        UiCharModelMeasure(model, heights, &height);
        if (std::fabs(height - s.m_camera.height) > 1.0f) {
            PregamePlaceMarker(&s.m_stage, model);
            PregameFrameCamera(&s.m_camera, Framing(s));
        }
    }
    UiPregameStageResetLight(s.m_stage);
    UiPregameCameraStep(&s.m_camera, seconds);
    CommCliPollPending(seconds);
    ModelAdvanceTime(seconds);
    PostProcSetBloom(0.5f, true);
    PostProcUpdate(seconds);
    UpdatePreviews(s, seconds);
    const bool shown = UiPregameStageReady(s.m_stage);
    if (shown != s.m_stageShown) {
        s.m_stageShown = shown;
        FrameEnableRender(s.m_frame, shown ? 1 : 0);
        FrameInvalidateLayers(s.m_frame, 1);
    }
}

UiCharModel * SelectedModel (const PregameScene & s) {
    return s.m_selected >= 0 && (unsigned)s.m_selected < s.m_charSlots.Count() ? s.m_charSlots[(unsigned)s.m_selected].model : nullptr;
}

void SetCameraMode (PregameScene & s, uint32_t mode) {
    PregameSetCameraMode(&s.m_camera, mode, Framing(s));
}

void PregameGoCharSelect (PregameScene & s) {
    SetCameraMode(s, 3);
    FrameBroadcast(UI_MSG_PREGAME_CHAR_SELECT, nullptr, nullptr);
    BindArrows(s);
    FrameCreate(s.m_frame, FRAME_STYLE_FILL_PARENT, UI_PREGAME_CHILD_SELECT, UiChSelectProc, nullptr, L"CharSelect");
}

FrameId Child (const PregameScene & s, int32_t id) {
    return FrameGetChild(s.m_frame, id);
}

void ShowChild (const PregameScene & s, int32_t id, uint32_t shown) {
    if (const FrameId child = Child(s, id)) {
        FrameShow(child, shown);
        FrameEnable(child, shown);
    }
}

// The creation screens come up: the page and the selection hide, and the
// character being made stands in the creation slot, or the first slot
// without a character when that one has one.
void PregameStartCreation (PregameScene & s) {
    if (s.m_createSlot == -1)
        return;
    ShowChild(s, UI_PREGAME_CHILD_CREATE_PAGE, 0);
    ShowChild(s, UI_PREGAME_CHILD_SELECT, 0);
    s.m_selected = -1;
    if (s.m_charCreation != -1)
        return;
    int32_t slot = s.m_createSlot;
    if (slot < 0 || (unsigned)slot >= s.m_charSlots.Count() || s.m_charSlots[(unsigned)slot].model) {
        slot = -1;
        for (unsigned i = 0; i < s.m_charSlots.Count() && slot == -1; ++i)
            if (!s.m_charSlots[i].model)
                slot = (int32_t)i;
    }
    if (slot == -1) {
        LogMsg(2, "Pregame: no slot without a character for the one being made (%u slots)", s.m_charSlots.Count());
        return;
    }
    UiCharModel * model = UiCharModelCreate();
    UiCharModelAddRef(model);
    UiCharModelMakeControlled(model);
    const MathVec3 & facing = s.m_stage.facing;
    UiCharModelSetPlacement(model, s.m_stage.spot, facing.x != 0 || facing.y != 0 || facing.z != 0 ? facing : MathVec3{ 0, 1, 0 });
    UiCharModelSetSequences(model, UICH_MODEL_PURPOSE_IDLE, 1, &IDLE_SEQUENCE);
    UiCharModelRandomiseTime(model);
    s.m_charSlots[(unsigned)slot].model = model;
    s.m_charSlots[(unsigned)slot].name[0] = 0;
    s.m_charCreation = slot;
}

// From the PvP/PvE page back to the selection, with the slot it had.
void PregameBackToCharSelect (PregameScene & s) {
    if (const FrameId page = Child(s, UI_PREGAME_CHILD_CREATE_PAGE))
        FrameDestroy(page);
    s.m_createSlot = -1;
    BindArrows(s);
    SetCameraMode(s, 3);
    if (const FrameId select = Child(s, UI_PREGAME_CHILD_SELECT)) {
        uint32_t slot = (uint32_t)-1;
        FrameSendMessage(select, UICH_MSG_GET_LAST_SLOT, nullptr, &slot);
        s.m_selected = slot < s.m_charSlots.Count() ? (int32_t)slot : -1;
        if (s.m_selected >= 0 && s.m_charSlots[(unsigned)s.m_selected].model)
            UiCharModelMakeControlled(s.m_charSlots[(unsigned)s.m_selected].model);
        ShowChild(s, UI_PREGAME_CHILD_SELECT, 1);
    }
}

// The selection asks for a character in a slot: the PvP/PvE page opens
// over the hidden selection.
void CreateInSlot (PregameScene & s, uint32_t slot) {
    if (slot >= s.m_charSlots.Count()) {
        LogMsg(2, "Pregame: no slot %u to create a character in (%u slots)", slot, s.m_charSlots.Count());
        return;
    }
    if (Child(s, UI_PREGAME_CHILD_CREATE_PAGE))
        return;
    s.m_createSlot = (int32_t)slot;
    SetCameraMode(s, 0);
    ShowChild(s, UI_PREGAME_CHILD_SELECT, 0);
    FrameCreate(s.m_frame, FRAME_STYLE_FILL_PARENT, UI_PREGAME_CHILD_CREATE_PAGE, UiPvpPvmPageProc, nullptr, L"PvpPvm");
    s.m_selected = -1;
}

void CreateLogin (PregameScene & s, void * param) {
    FrameCreate(s.m_frame, FRAME_STYLE_FILL_PARENT, UI_PREGAME_CHILD_LOGIN, ActFrLoginProc, param, L"Login");
}

void PregameLogout (PregameScene & s) {
    ReleaseSlots(s); // with the deferred loads and timer 1
    FrameClearHotkeys(s.m_frame);
    if (const FrameId page = FrameGetChild(s.m_frame, UI_PREGAME_CHILD_CREATE_PAGE))
        FrameDestroy(page);
    s.m_createSlot = -1;
    if (const FrameId select = FrameGetChild(s.m_frame, UI_PREGAME_CHILD_SELECT))
        FrameDestroy(select);
    if (s.m_selected != -1) {
        s.m_selected = -1;
        PregameFrameCamera(&s.m_camera, Framing(s, false));
    }
    ChatLogTerm();
    GcLogout();
    if (!FrameGetChild(s.m_frame, UI_PREGAME_CHILD_LOGIN))
        CreateLogin(s, nullptr);
    SetCameraMode(s, 0);
    FrameBroadcast(UI_MSG_PREGAME_LOGGED_OUT, nullptr, nullptr);
}

void PregameOnChildNotify (PregameScene & s, const FrameNotify & n) {
    const FrameId self = s.m_frame;
    switch (n.childId) {
        case UI_PREGAME_CHILD_LOGIN:
            if (n.notifyId == ACT_FR_NOTIFY_LOGGED_IN)
                FrameNotifyParent(self, UI_PREGAME_NOTIFY_LOGGED_IN, n.value, n.param);
            else if (n.notifyId == 7)
                FrameNotifyParent(self, UI_PREGAME_NOTIFY_LOGIN_RELAY, n.value, n.param);
            else if (n.notifyId == ACT_FR_NOTIFY_RELAY)
                FrameNotifyParent(self, UI_PREGAME_NOTIFY_LOGIN_OTHER, 0, nullptr);
            break;
        case UI_PREGAME_CHILD_SELECT:
            switch (n.notifyId) {
                case UICH_NOTIFY_EDIT_ACCOUNT:
                    FrameNotifyParent(self, UI_PREGAME_NOTIFY_EDIT_ACCOUNT, n.value, n.param);
                    break;
                case UICH_NOTIFY_SLOT: {
                    PregameCharSlot slot = {};
                    auto * pair = static_cast<UiChSlotPair *>(n.param);
                    CharSummary summary;
                    if (pair && pair->info) {
                        StrCopy(slot.name, pair->info->characterName, GC_CHARACTER_CHARS);
                        slot.model = MakePreview(s, *pair->info, &summary);
                        pair->model = slot.model;
                    }
                    const unsigned index = s.m_charSlots.ArrayAdd(slot);
                    if (slot.model)
                        ApplyEquipment(s, index, summary);
                    break;
                }
                case UICH_NOTIFY_CREATE:
                    CreateInSlot(s, n.value);
                    break;
                case UICH_NOTIFY_REBUILD:
                    ReleaseSlots(s);
                    s.m_selected = -1;
                    break;
                case UICH_NOTIFY_DELETED: {
                    const int32_t slot = FindSlot(s, static_cast<const wchar_t *>(n.param));
                    if (slot != -1) {
                        RemoveDeferred(s, (unsigned)slot);
                        s.m_charSlots[(unsigned)slot].name[0] = 0;
                        UiCharModelRelease(s.m_charSlots[(unsigned)slot].model);
                        s.m_charSlots[(unsigned)slot].model = nullptr;
                        if (s.m_selected == slot)
                            s.m_selected = -1;
                    }
                    break;
                }
                case UICH_NOTIFY_LOGOUT:
                    PregameLogout(s);
                    break;
                case 12:
                    FrameNotifyParent(self, UI_PREGAME_NOTIFY_SELECT_OTHER, n.value, n.param);
                    break;
                case UICH_NOTIFY_RENAMED:
                    if (const auto * names = static_cast<const UiChRenameNames *>(n.param)) {
                        const int32_t slot = FindSlot(s, names->oldName);
                        if (slot != -1)
                            StrCopy(s.m_charSlots[(unsigned)slot].name, names->newName, GC_CHARACTER_CHARS);
                    }
                    break;
                case UICH_NOTIFY_PLAY:
                    FrameNotifyParent(self, UI_PREGAME_NOTIFY_PLAY, n.value, n.param);
                    break;
                case UICH_NOTIFY_SELECTION:
                    SelectSlot(s, FindSlot(s, static_cast<const wchar_t *>(n.param)), false);
                    break;
                case 16:
                    FrameNotifyParent(self, UI_PREGAME_NOTIFY_SELECT_RELAY, n.value, n.param);
                    break;
                default:
                    break;
            }
            break;
        case UI_PREGAME_CHILD_CREATE_PAGE:
            if (n.notifyId == UI_PVPPVM_NOTIFY_BACK)
                PregameBackToCharSelect(s);
            else if (n.notifyId == UI_PVPPVM_NOTIFY_PROCEED)
                FrameNotifyParent(self, UI_PREGAME_NOTIFY_CREATE, n.value, n.param);
            break;
        default:
            break;
    }
}

// The scene's sound file, ahead of the queue, and the ambience it plays
// meanwhile.
void StartSceneSounds (FrameId frame) {
    const uint32_t sound = PREGAME_SOUND_FILE;
    DownloadRequest(1, &sound, DOWNLOAD_FLAG_HIGH_PRIORITY | DOWNLOAD_FLAG_CANCELABLE);
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(PREGAME_AMBIENCE_FILE, path);
    (void)SndPlay(path, PREGAME_AMBIENCE_FLAGS);
    FrameSetTimer(frame, TIMER_SOUND, 0);
}

// The scene, its stage and its camera, then its first page: the log-in
// when the frame is made with a parameter, else the character selection.
void CreateScene (const FrameMsgHdr & hdr, void * msg) {
    ASSERT(!s_scene);
    PregameScene * s = new (MemAlloc(sizeof(PregameScene), 0, __FILE__, __LINE__)) PregameScene{ hdr.frameId };
    *hdr.param = s;
    s_scene = s;
    UiPregameCameraInit(&s->m_camera);
    ModelSetTextureMode(1);
    SndStopAll(500);
    FrameSetHiddenWhileSuspended(hdr.frameId, 0);
    // The view draws nothing until its stage shows: frames with
    // nothing changed are then not drawn at all.
    FrameEnableRender(hdr.frameId, 0);
    FrameSubscribe(hdr.frameId, FRAME_MSG_PRE_DRAW);
    FrameSetMouseFlags(hdr.frameId, 0x26, 0);
    UiPregameStageBuild(&s->m_stage, &s->m_camera);
    PregameFrameCamera(&s->m_camera, Framing(*s));
    void * param = *static_cast<void * const *>(msg);
    if (param)
        CreateLogin(*s, nullptr);
    else
        PregameGoCharSelect(*s);
    FrameCreate(hdr.frameId, 0, UI_PREGAME_CHILD_DNSTAT, DnStatProc, nullptr, L"DnStat");
    FrameApplyForm(hdr.frameId, L"UiPregame");
    StartSceneSounds(hdr.frameId);
    FrameSubscribe(hdr.frameId, UI_MSG_PREGAME_TO_LOGIN);
    FrameSubscribe(hdr.frameId, UI_MSG_PREGAME_LEAVE);
}

void DestroyScene (const FrameMsgHdr & hdr, PregameScene * s) {
    if (!s)
        return;
    ModelSetTextureMode(0);
    ReleaseSlots(*s);
    UiPregameStageClose(&s->m_stage);
    s->~PregameScene();
    MemFree(s);
    *hdr.param = nullptr;
    if (s_scene == s)
        s_scene = nullptr;
}

// Drags turn and zoom the camera, except over the store.
// Drags turn (the right button) and zoom (the middle one) the camera,
// except over the store; a press of one while the other holds the drag
// takes nothing.
void CaptureCameraDrag (const FrameMsgMouse & m) {
    if (UiGetUiState() == UI_STATE_STORE)
        return;
    if (m.button == 1 && !(m.buttonState & UI_PREGAME_HELD_RIGHT))
        FrameCaptureMouse(1);
    else if (m.button == 2 && !(m.buttonState & UI_PREGAME_HELD_MIDDLE))
        FrameCaptureMouse(2);
}

// The backdrop until the scene has its stage.
void AddBackdrop (FrameId frame, const PregameScene * s, const FrameMsgUpdateContent & update) {
    if ((update.invalidLayers & 1) && !(s && s->m_stageShown))
        UiAddSolidContent(frame, update.rect, UI_PREGAME_BACKDROP, 0);
}

void EnableChildren (FrameId frame, uint32_t enabled) {
    for (FrameId child = FrameGetRelative(frame, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(frame, FRAME_REL_NEXT_CHILD, child))
        FrameEnable(child, enabled);
}

// The frame's own messages; true when the scene is done with the message,
// false sends it on to the default procedure.
bool OnFrameMessage (const FrameMsgHdr & hdr, PregameScene * s, void * msg) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->style |= 0x40;
            return false;
        case FRAME_MSG_CREATE:
            CreateScene(hdr, msg);
            return false;
        case FRAME_MSG_DESTROY:
            DestroyScene(hdr, s);
            return false;
        case FRAME_MSG_PRE_DRAW:
            if (s && msg)
                PregameUpdate(*s, static_cast<const FrameMsgPreDraw *>(msg)->renderSeconds);
            return false;
        case FRAME_MSG_RENDER:
            if (s && msg && s->m_stageShown)
                UiPregameStageRender(&s->m_stage, s->m_camera, hdr.frameId, static_cast<const FrameMsgRender *>(msg)->time, SelectedModel(*s));
            return true;
        case FRAME_MSG_MOUSE_DELTA:
            if (s && msg) {
                const auto & m = *static_cast<const FrameMsgMouse *>(msg);
                UiPregameCameraDrag(&s->m_camera, m.x, m.y, m.buttonState);
            }
            return false;
        case FRAME_MSG_MOUSE_DOWN:
            if (s && msg)
                CaptureCameraDrag(*static_cast<const FrameMsgMouse *>(msg));
            return false;
        case FRAME_MSG_WHEEL:
            if (s && msg)
                UiPregameCameraWheel(&s->m_camera, (float)(int32_t) static_cast<const FrameMsgMouse *>(msg)->button, UiGetUiState());
            return false;
        case FRAME_MSG_TIMER:
            if (s && msg)
                PregameOnTimer(*s, static_cast<const FrameMsgTimer *>(msg)->code);
            return true;
        case FRAME_MSG_LAYOUT: {
            // Until the form places it: the indicator in the top right corner.
            const auto & l = *static_cast<const FrameMsgLayout *>(msg);
            UiPlaceChild(FrameGetChild(hdr.frameId, UI_PREGAME_CHILD_DNSTAT), { l.width - 24, l.height - 24 }, { 16, 16 });
            return false;
        }
        case FRAME_MSG_UPDATE_CONTENT:
            AddBackdrop(hdr.frameId, s, *static_cast<const FrameMsgUpdateContent *>(msg));
            return false;
        case FRAME_MSG_ENABLE:
            EnableChildren(hdr.frameId, (uint32_t) reinterpret_cast<uintptr_t>(msg));
            return false;
        case FRAME_MSG_CHILD_NOTIFY:
            if (s && msg)
                PregameOnChildNotify(*s, *static_cast<const FrameNotify *>(msg));
            return true;
        default:
            return false;
    }
}

// Back from the creation screens: to the page that opened them, else to
// the selection; when a character was made, to the selection, which
// lists it.
void GoBack (PregameScene & s, bool made) {
    EndCreationModel(s);
    if (made && Child(s, UI_PREGAME_CHILD_CREATE_PAGE))
        PregameBackToCharSelect(s);
    else if (Child(s, UI_PREGAME_CHILD_CREATE_PAGE))
        ShowChild(s, UI_PREGAME_CHILD_CREATE_PAGE, 1);
    else if (Child(s, UI_PREGAME_CHILD_SELECT))
        PregameBackToCharSelect(s);
    else
        PregameGoCharSelect(s);
    s.m_selected = -1;
}

// The creation model's height on the screen; 0 without one or without
// its heights.
float CreationHeight (const PregameScene * s) {
    float height = 0, heights[2] = {};
    if (UiCharModel * model = s ? CreationModel(*s) : nullptr) {
        UiCharModelMeasure(model, heights, &height);
        if (heights[0] == 0 && heights[1] == 0)
            height = 0;
    }
    return height;
}

// Where the creation model's head stands on the screen at its smallest
// and its largest height; (0, 0) without one or without its heights. The
// head is measured by the drawn geometry: the bounding spheres the camera
// frames by reach past it.
void GetCreationRange (const PregameScene * s, float range[2]) {
    range[0] = range[1] = 0;
    if (UiCharModel * model = s ? CreationModel(*s) : nullptr) {
        float heights[2] = {};
        UiCharModelMeasureDrawn(model, heights);
        if (heights[0] != 0 || heights[1] != 0)
            PregameProjectCreationModel(s->m_camera, Framing(*s), heights, range);
    }
}

// The new character's look, framed again unless the camera follows a
// mode of its own; its platform grows with it.
void SetCreationAppearance (PregameScene & s, uint32_t appearance) {
    UiCharModel * model = CreationModel(s);
    if (!model)
        return;
    (void)UiCharModelSetAppearance(model, appearance);
    UiCharModelUpdate(model, 0, &s.m_drawn);
    s.m_drawn.ArraySetCount(0);
    if (s.m_camera.mode != 1 && s.m_camera.mode != 2)
        PregameFrameCamera(&s.m_camera, Framing(s, false));
    if (HModel platform = s.m_stage.models[UI_PREGAME_MODEL_PLATFORM])
        ModelSetScale(platform, UiCharModelGetScale(model));
}

void SetCreationEquipment (PregameScene & s, const UiPregameEquip & equip) {
    if (UiCharModel * model = CreationModel(s))
        UiCharModelSetEquipmentSlot(model, equip.itemId, equip.equipSlot);
}

void SetCameraModeAsked (PregameScene * s, uint32_t mode) {
    if (s && mode < UI_PREGAME_CAMERA_MODES)
        SetCameraMode(*s, mode);
    else
        LogMsg(1, "Pregame: camera mode %u refused", mode);
}

void Prefill (const PregameScene * s, FrameId frame, const UiPregamePrefill * prefill) {
    ASSERT(s && State(*s) == UI_STATE_PREGAME_LOGIN);
    if (prefill)
        if (const FrameId login = FrameGetChild(frame, UI_PREGAME_CHILD_LOGIN))
            ActFrLoginSubmitPassword(login, prefill->password);
}

// Logged in: the log-in fades out and the selection comes.
void ShowSelectionLoggedIn (PregameScene & s) {
    if (const FrameId select = FrameGetChild(s.m_frame, UI_PREGAME_CHILD_SELECT))
        FrameDestroy(select);
    if (const FrameId login = FrameGetChild(s.m_frame, UI_PREGAME_CHILD_LOGIN)) {
        FrameEnable(login, 0);
        FrameFade(login, 1, 0, 0.25f, 1);
    }
    PregameGoCharSelect(s);
}

// The page of the state shown or hidden; the selection's character is
// put away while it is hidden.
void ShowStatePage (PregameScene & s, uint32_t shown) {
    const uint32_t state = State(s);
    const int32_t child = state == UI_STATE_PREGAME_LOGIN ? UI_PREGAME_CHILD_LOGIN : state == UI_STATE_PREGAME_CHAR_SELECT ? UI_PREGAME_CHILD_SELECT
                                                                                                                           : UI_PREGAME_CHILD_CREATE_PAGE;
    if (const FrameId id = FrameGetChild(s.m_frame, child))
        FrameShow(id, shown);
    if (state != UI_STATE_PREGAME_CHAR_SELECT)
        return;
    if (!shown) {
        s.m_savedSelected = s.m_selected;
        s.m_selected = -1;
    } else
        s.m_selected = s.m_savedSelected;
}

// The scene's own messages and the pre-game's broadcasts; true when the
// scene is done with the message, false sends it on to the default
// procedure.
bool OnSceneMessage (FrameId frame, PregameScene * s, uint32_t msgId, void * msg, void * result) {
    switch (msgId) {
        case UI_MSG_PREGAME_LEAVE: {
            const auto * words = static_cast<const uint32_t *>(msg);
            if (s && words && words[0])
                PregameLogout(*s);
            return true;
        }
        case UI_MSG_PREGAME_TO_LOGIN: {
            uint32_t words[2] = { 0, 0 };
            FrameBroadcast(UI_MSG_PREGAME_LEAVE, words, nullptr);
            return true;
        }
        case UI_PREGAME_MSG_BACK:
            if (s)
                GoBack(*s, msg != nullptr);
            return true;
        case UI_PREGAME_MSG_START_CREATION:
            if (s)
                PregameStartCreation(*s);
            return true;
        case UI_PREGAME_MSG_GET_CREATE_HEIGHT:
            if (result)
                *static_cast<float *>(result) = CreationHeight(s);
            return true;
        case UI_PREGAME_MSG_SET_CREATE_APPEARANCE:
            if (s)
                SetCreationAppearance(*s, (uint32_t) reinterpret_cast<uintptr_t>(msg));
            return true;
        case UI_PREGAME_MSG_SET_CREATE_EQUIP:
            if (s && msg)
                SetCreationEquipment(*s, *static_cast<const UiPregameEquip *>(msg));
            return true;
        case UI_PREGAME_MSG_SHOW_CREATE_MODEL:
            if (s)
                s->m_selected = msg && CreationModel(*s) ? s->m_charCreation : -1;
            return true;
        case UI_PREGAME_MSG_GET_CREATE_RANGE:
            if (result)
                GetCreationRange(s, static_cast<float *>(result));
            return true;
        case UI_PREGAME_MSG_GET_CREATE_SLOT:
            if (result)
                *static_cast<uint32_t *>(result) = s ? (uint32_t)s->m_charCreation : (uint32_t)-1;
            return true;
        case UI_PREGAME_MSG_SET_CAMERA_MODE:
            SetCameraModeAsked(s, (uint32_t) reinterpret_cast<uintptr_t>(msg));
            return true;
        case UI_PREGAME_MSG_GET_STATE:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = s ? State(*s) : UI_STATE_PREGAME;
            return true;
        case UI_PREGAME_MSG_PREFILL:
            Prefill(s, frame, static_cast<const UiPregamePrefill *>(msg));
            return true;
        case UI_PREGAME_MSG_LOGGED_IN:
            if (s)
                ShowSelectionLoggedIn(*s);
            return true;
        case UI_PREGAME_MSG_SHOW_STATE:
            if (s)
                ShowStatePage(*s, (uint32_t) reinterpret_cast<uintptr_t>(msg));
            return true;
        default:
            return false;
    }
}

} // namespace

int32_t UiPregameProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    PregameScene * s = hdr.param ? static_cast<PregameScene *>(*hdr.param) : nullptr;
    const bool done = hdr.msgId >= FRAME_MSG_EX ? OnSceneMessage(hdr.frameId, s, hdr.msgId, msg, result) : OnFrameMessage(hdr, s, msg);
    return done ? 0 : FrameDefProc(hdr, msg, result);
}

unsigned UiPregameGetSlotCount () {
    return s_scene ? s_scene->m_charSlots.Count() : 0;
}

const wchar_t * UiPregameGetSlotName (unsigned slot) {
    ASSERT(s_scene && slot < s_scene->m_charSlots.Count());
    return s_scene->m_charSlots[slot].name;
}

const UiCharModel * UiPregameGetSlotModel (unsigned slot) {
    ASSERT(s_scene && slot < s_scene->m_charSlots.Count());
    return s_scene->m_charSlots[slot].model;
}

bool UiPregameIsUp () {
    return s_scene != nullptr;
}

const UiPregameStage * UiPregameGetStage () {
    return s_scene ? &s_scene->m_stage : nullptr;
}

const UiPregameCamera * UiPregameGetCamera () {
    return s_scene ? &s_scene->m_camera : nullptr;
}

int32_t UiPregameGetSelectedSlot () {
    return s_scene ? s_scene->m_selected : -1;
}
