// The adaptive-music plug-in: an optional library installed by a separate
// music system. Its directory is the system's registry value "MusicPath";
// all eight entry points must be there. A missing library, entry point or
// failed initialisation only leaves the plug-in unused.
#include "base/os/win32/osprocess.h"
#include "base/os/win32/osreg.h"
#include "base/rtl/err.h"
#include "engine/sound/sndlocal.h"
#include <string>

namespace {

using FInitialize = int(__cdecl *)();
using FDestroy = void(__cdecl *)();
using FSetLogging = void(__cdecl *)(int);
using FStart = int(__cdecl *)(const int32_t * record);
using FStop = void(__cdecl *)();
using FGetFormat = int(__cdecl *)(SndWaveFormat * format);
using FGetData = unsigned(__cdecl *)(void * dest, unsigned bytes);
using FGetVolume = int32_t(__cdecl *)(uint32_t token);

struct Instance {
    void * library = nullptr;
    FInitialize initialize = nullptr;
    FDestroy destroy = nullptr;
    FSetLogging setLogging = nullptr;
    FStart start = nullptr;
    FStop stop = nullptr;
    FGetFormat getFormat = nullptr;
    FGetData getData = nullptr;
    FGetVolume getVolume = nullptr;
};

constexpr unsigned MUSIC_PATH_CHARS = 512;

Instance s_instance;
// 0 means no music system was found, 1 that one is registered but its library could not be used, 2
// that the plug-in is loaded and idle, and 3 that it is playing.
unsigned s_state;
uint32_t s_counter;
// Token of the running instance, 0 when idle. Each start takes a new count, so a token kept from
// an earlier start no longer matches and its calls are ignored.
uint32_t s_playing;

// Needs s_instance.library to be loaded already. The bool result lets the lookups be chained and
// stop at the first missing name.
template <class T>
bool Find (T * proc, const char name[]) {
    *proc = (T)OsLibraryGetProc(s_instance.library, name);
    return *proc != nullptr;
}

} // namespace

bool SndPluginLoad () {
    s_state = 0;
    wchar_t dir[MUSIC_PATH_CHARS];
    OsRegReadProgramString(L"Cantora", L"MusicPath", dir, MUSIC_PATH_CHARS);
    if (!dir[0])
        return false;
    // Set before the library is tried, so that a failure below leaves 1 and not 0.
    s_state = 1;
    std::wstring path = dir;
    if (path.back() != L'\\' && path.back() != L'/')
        path += L'\\';
    path += L"ds_Vantreth.dll";
    s_instance.library = OsLibraryLoad(path.c_str());
    // The order matters: a null library stops the lookups, and initialize() runs last, once all
    // eight pointers are set.
    bool ok = s_instance.library && Find(&s_instance.initialize, "CantoraInitialize") && Find(&s_instance.destroy, "CantoraDestroy") && Find(&s_instance.setLogging, "CantoraSetLogging") && Find(&s_instance.start, "CantoraStart") && Find(&s_instance.stop, "CantoraStop") && Find(&s_instance.getFormat, "CantoraGetFormat") && Find(&s_instance.getData, "CantoraGetData") && Find(&s_instance.getVolume, "CantoraGetVolume") && s_instance.initialize();
    if (!ok) {
        SndPluginUnload();
        return false;
    }
    s_state = 2;
    return true;
}

void SndPluginUnload () {
    // Null when loading stopped before this entry point was found.
    if (s_instance.destroy)
        s_instance.destroy();
    OsLibraryFree(s_instance.library);
    // The old pointers lead into the freed library. With start null, SndPluginStart returns 0, and
    // with s_playing 0 the token checks turn the other calls away.
    s_instance = Instance{};
    s_playing = 0;
    // State 1 outlives the unload, so callers can still tell a failed plug-in from an absent one.
    if (s_state != 1)
        s_state = 0;
}

uint32_t SndPluginStart (const int32_t record[SND_PLUGIN_START_WORDS]) {
    if (!s_instance.start || !s_instance.start(record))
        return 0;
    s_playing = ++s_counter;
    s_state = 3;
    return s_playing;
}

void SndPluginStop (uint32_t token) {
    // The zero test is needed because s_playing is itself 0 when idle, and a 0 token would match
    // it.
    if (!token || token != s_playing)
        return;
    ASSERT(s_instance.stop && "s_instance.stop");
    s_instance.stop();
    s_playing = 0;
    s_state = 2;
}

bool SndPluginGetFormat (uint32_t token, SndWaveFormat * format) {
    if (!token || token != s_playing)
        return false;
    ASSERT(s_instance.getFormat && "s_instance.getFormat");
    return s_instance.getFormat(format) != 0;
}

unsigned SndPluginGetData (uint32_t token, void * dest, unsigned bytes) {
    if (!token || token != s_playing)
        return 0;
    ASSERT(s_instance.getData && "s_instance.getData");
    unsigned done = 0;
    // Asks again until the buffer is full or the plug-in has nothing more. For 1000 bytes, answers
    // of 600 and 400 return 1000, while 600 and then 0 return 600.
    while (done < bytes) {
        unsigned got = s_instance.getData((uint8_t *)dest + done, bytes - done);
        if (!got)
            break;
        // A plug-in that claims more than it was asked for is held to it.
        done += got < bytes - done ? got : bytes - done;
    }
    return done;
}

int32_t SndPluginGetVolume (uint32_t token) {
    if (!token || token != s_playing)
        return 0;
    ASSERT(s_instance.getVolume && "s_instance.getVolume");
    return s_instance.getVolume(token);
}

unsigned SndGetMusicPluginState () {
    return s_state;
}
