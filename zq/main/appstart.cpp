// The start handler of the game's event context and the shell's handlers
// of the quit, activation and focus events.
#include "zq/main/appstart.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "engine/agent/agent.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/gr/grdev.h"
#include "engine/model/mdlapi.h"
#include "engine/services/postproc/postproc.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "net/msg/msg.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charworld.h"
#include "zq/chat/chat.h"
#include "zq/composite/composite.h"
#include "zq/download/download.h"
#include "zq/main/app.h"
#include "zq/main/appparam.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gclogin.h"
#include "zq/param/param.h"
#include "zq/pref/pref.h"
#include "zq/ui/dialog/dlgopt.h"
#include "zq/ui/loading/uiloading.h"
#include "zq/ui/ui.h"

namespace {

void CloseDevice ();

// The quit event shuts down, in this order: the preferences (flushed), the
// interface, agents, network client, composite appearance, models and
// sound, and the device.
void QuitHandler (const EventHdr &, const void *) {
    PrefFlush();
    UiDestroy();
    AgentUpdate(true);
    ChatLogTerm();
    MissionCliShutdown();
    AppDownloadsStarted(false);
    DownloadShutdown();
    GcShutdown();
    CompositeReset();
    ModelImpostorShutdown();
    ModelShutdown();
    SndDestroy();
    PostProcTerm();
    CloseDevice();
}

// The window's first client size.
constexpr uint32_t APP_WINDOW_WIDTH = 800;
constexpr uint32_t APP_WINDOW_HEIGHT = 600;

HGrDevice s_device;

// The device window and the graphics device. Without one the game cannot
// run: the failure is logged and the program quits.
void CreateDevice () {
    s_device = GrDeviceCreate(GR_INTERFACE_CHOOSE, 0, nullptr);
    if (!s_device) {
        LogMsg(2, "No graphics device could be created");
        EventPostQuit();
        return;
    }
    GrDeviceSetTitle(s_device, APP_WINDOW_TITLE);
    GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, 10, APP_WINDOW_WIDTH);
    GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, 11, APP_WINDOW_HEIGHT);
    GrDeviceSetMode(s_device, GR_MODE_WINDOWED);
    PostProcInit();
    // The model effects; a missing file is logged and leaves them empty.
    IMdlTexInitialize(MODEL_EFFECTS_FILE_ID, nullptr);
    // The impostor sheets, on a device that can hold them.
    ModelImpostorInitialize();
}

// The event system keeps its own reference (the frame system attaches it)
// until the game context goes; it detaches it then itself, and the window
// closes. This drops the shell's.
void CloseDevice () {
    if (!s_device)
        return;
    HandleClose(s_device);
    s_device = nullptr;
}

// The sound follows the window's activation and focus.
void ActivateHandler (const EventHdr &, const void * data) {
    uint32_t active = 1;
    if (data)
        active = *static_cast<const uint32_t *>(data);
    SndSetFocus(active != 0);
}

void FocusGainedHandler (const EventHdr &, const void *) {
    SndSetFocus(true);
}

void FocusLostHandler (const EventHdr &, const void *) {
    SndSetFocus(false);
}

void StartSound () {
    // DirectSound and Ovra bind to the game window when they start.
    if (s_device)
        SndSetWindow(GrDeviceGetWindow(s_device));
    SndSetDevice(AppChooseSoundDevice(AppGetFlagParam));
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(APP_SOUND_CATEGORY_FILE, path);
    SndLoadCategories(path);
    FileMakeIdPath(APP_SOUND_ENVIRONMENT_FILE, path);
    (void)SndLoadEnvironments(path);
    SndInit(0);
    DlgOptSoundApplyPrefs();
}

// The authentication server of -authsrv (an address, 127.0.0.1 without
// one) and -port (AUTH_DEFAULT_PORT without one).
constexpr unsigned AUTH_DEFAULT_PORT = 6112;

void ConnectAuthServer () {
    const wchar_t * server = ParamGetString(PARAM_STRING_AUTHSRV);
    if (!server[0])
        server = L"127.0.0.1";
    const unsigned port = ParamGetValue(PARAM_VALUE_PORT);
    ExeAddr addr;
    if (!ExeAddrParse(&addr, server, port ? port : AUTH_DEFAULT_PORT)) {
        LogMsg(2, L"App: the authentication server \"%s\" is not an address", server);
        return;
    }
    GcAuthConnect(addr);
}

// The file server of -filesrv (an address, FILE_DEFAULT_PORT without a
// port); without one files missing from the archive stay missing, logged.
constexpr unsigned FILE_DEFAULT_PORT = 6112;

void StartDownloads () {
    DownloadSetLoadingScreenQuery(UiLoadingIsActive);
    const wchar_t * server = ParamGetString(PARAM_STRING_FILESRV);
    ExeAddr addr;
    if (!server[0]) {
        DownloadStartup(nullptr);
    } else if (!ExeAddrParse(&addr, server, FILE_DEFAULT_PORT)) {
        LogMsg(2, L"App: the file server \"%s\" is not an address", server);
        DownloadStartup(nullptr);
    } else
        DownloadStartup(&addr);
    // What was asked for before the downloader ran.
    AppDownloadRequest queued[64];
    while (const unsigned count = AppTakeQueuedDownloads(queued, 64))
        for (unsigned i = 0; i < count; ++i)
            DownloadRequest(1, &queued[i].fileId, queued[i].flags);
    AppDownloadsStarted(true);
}

// The composite data (which parts make up each character). A file the
// archive lacks, or held corrupt (the composite refuses it), is fetched
// from the file server and loaded once the downloads are idle; a fetched
// copy refused is fetched once more. Without it the game runs on, its
// characters without parts, logged.
void LoadFetchedCompositeData () {
    bool again = false;
    if (CompositeInitialize(&again))
        return;
    if (again) {
        DownloadWhenIdle(LoadFetchedCompositeData, 0);
        return;
    }
    LogMsg(2, "App: no composite data file %u: characters show without their parts", COMPOSITE_DATA_FILE);
}

void LoadCompositeData () {
    if (ArchiveHasFile(nullptr, COMPOSITE_DATA_FILE, 0) && CompositeInitialize())
        return;
    const uint32_t id = COMPOSITE_DATA_FILE;
    DownloadRequest(1, &id, DOWNLOAD_FLAG_HIGH_PRIORITY);
    DownloadWhenIdle(LoadFetchedCompositeData, 0);
}

// The form file: loaded from the archive as the interface starts, or
// fetched first when the archive lacks it; the screens that asked for its
// forms meanwhile get them when it loads. A file that holds no form is
// refused and loaded again once its new copy has come.
void LoadForms () {
    wchar_t forms[FILE_ID_PATH_CHARS];
    FileMakeIdPath(APP_FORMS_FILE_ID, forms);
    bool again = false;
    if (!FrameLoadForms(forms, &again) && again)
        DownloadWhenIdle(LoadForms, 0);
}

void StartForms () {
    if (ArchiveHasFile(nullptr, APP_FORMS_FILE_ID, 0)) {
        LoadForms();
        return;
    }
    const uint32_t id = APP_FORMS_FILE_ID;
    DownloadRequest(1, &id, DOWNLOAD_FLAG_HIGH_PRIORITY);
    DownloadWhenIdle(LoadForms, 0);
}

// No string is enciphered in the string files: the security bits are clear.
const uint32_t s_securityBits[(APP_STRING_COUNT + 31) / 32] = {};

void RegisterStrings () {
    TextSetStringCount(APP_STRING_COUNT, s_securityBits);
    TextSetDownloadFunc(UiTextDownloadFile, APP_STRINGS_PER_FILE);
    // A string file the file server does not hold ends its texts' wait at
    // once, and its language is one without strings.
    DownloadSetFailedProc(TextSetFileUnavailable);
    wchar_t paths[APP_STRING_FILES][FILE_ID_PATH_CHARS];
    const wchar_t * pointers[APP_STRING_FILES];
    for (unsigned language : APP_STRING_LANGUAGES) {
        for (unsigned i = 0; i < APP_STRING_FILES; ++i) {
            FileMakeIdPath(AppStringFileId(language, i), paths[i]);
            pointers[i] = paths[i];
        }
        TextSetLanguageFiles(language, APP_STRING_FILES, pointers);
    }
}

} // namespace

void AppStartHandler (const EventHdr &, const void *) {
    EventRegister(EVENT_QUIT, QuitHandler, 0);
    EventRegister(EVENT_APP_ACTIVATE, ActivateHandler, 0);
    EventRegister(EVENT_FOCUS_GAINED, FocusGainedHandler, 0);
    EventRegister(EVENT_FOCUS_LOST, FocusLostHandler, 0);
    // Model data stays cached while no model is alive (between maps).
    ModelSetKeepUnused(1);
    CreateDevice();
    GcStartup();
    ConnectAuthServer();
    StartDownloads();
    LoadCompositeData();
    // The game clients below the agent view tell it what changes through
    // the tables it gives them.
    AvInstallCineView();
    AvInstallGadgetView();
    AvInstallMissionView();
    AvInstallPartyView();
    // The game clients follow the game connection's notifications.
    MissionCliStartup();
    // The character client makes and takes away the map's characters.
    CharCliWorldRegister();
    ChatLogInit();
    // The interface draws every frame through the frame system, which
    // ends the device's frames; its Root frame flushes the outgoing
    // messages and runs the sound engine's update.
    if (s_device) {
        // The strings first: the interface decodes texts as it starts.
        RegisterStrings();
        UiInitialize(s_device);
        StartForms();
    }
    StartSound();
}

uint32_t AppChooseSoundDevice (bool (*flag)(unsigned param)) {
    if (flag(APP_PARAM_NOSOUND))
        return SND_DEVICE_NULL;
    if (flag(APP_PARAM_MUTE))
        return SND_DEVICE_MUTE;
    if (flag(APP_PARAM_DSOUND))
        return SND_DEVICE_DSOUND;
    if (flag(APP_PARAM_SNDASIO)) {
        SndSetKeyValue(SND_KEY_OUTPUT_ASIO, 1);
        return SND_DEVICE_OVRA;
    }
    if (flag(APP_PARAM_SNDWINMM)) {
        SndSetKeyValue(SND_KEY_OUTPUT_WINMM, 1);
        return SND_DEVICE_OVRA;
    }
    if (flag(APP_PARAM_SNDFASTBUF))
        SndSetKeyValue(SND_KEY_FAST_BUFFER, 1);
    return SND_DEVICE_DEFAULT;
}
