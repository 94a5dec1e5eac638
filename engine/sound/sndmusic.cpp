// Music streams: played one after another, each from an MP3 file through a
// stream task or from the music plug-in's output. Only the first stream of
// the list (the current music) is stepped; a new music stops the current
// one (unless it is kept) and waits for its end, and of the waiting ones
// only the newest follows.
#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/services/riff.h"
#include "engine/sound/sndlocal.h"
#include <algorithm>
#include <string>
#include <vector>

namespace {

struct SndMusic;

// The handle and its music point at each other, and whichever goes first clears the other's
// pointer: Destroy nulls m_music, the destructor nulls m_handle. A handle can therefore outlive
// its music, and a null m_music is what makes it read as dead.
class CMusicHandle : public HandleObject {
public:
    SndMusic * m_music = nullptr;
    ~CMusicHandle() override;
};

// The order is visible outside: SndMusicGetState returns these as plain numbers, 0 to 4, and -1
// for no music.
enum : int {
    MUSIC_OPENING,
    MUSIC_WAITING,
    MUSIC_PLAYING,
    MUSIC_STOPPING,
    MUSIC_FINISHED,
};

constexpr unsigned MUSIC_STEP_MS = 50;

struct SndMusic {
    CMusicHandle * m_handle = nullptr;
    HDecodeTask m_decodeTask = nullptr;
    SndInfo m_info{};
    SndDeviceSound * m_buffer = nullptr;
    int m_state = MUSIC_OPENING;
    HFile m_file = nullptr;
    const void * m_data = nullptr;
    unsigned m_dataBytes = 0;
    SndWaveFormat m_format{};
    unsigned m_lastStep = 0;
    unsigned m_fadeMs = 1000;
    // The plug-in plays it (its base volume is then the plug-in's).
    bool m_plugin = false;
    int32_t m_fileVolume = 0;
    std::wstring m_name;
};

// The front is the current music and the rest wait; SndMusicCreate leaves at most two entries.
std::vector<SndMusic *> s_music;
// Handed to SndPluginStart when a music opens, not when it is created, so a waiting music gets the
// values set last. Word 0 stays 1, words 1 and 2 come from key values and words 3 to 5 from
// SndMusicSetPluginParams.
int32_t s_startRecord[SND_PLUGIN_START_WORDS] = { 1, 0, 0, 0, 0, 0 };

SndMusic * Current () {
    return s_music.empty() ? nullptr : s_music.front();
}

void Destroy (SndMusic * music) {
    if (music->m_handle)
        music->m_handle->m_music = nullptr;
    // The lock has to be given back while m_file is still open, so this comes before the file
    // handle is closed.
    if (music->m_data)
        FileUnlock(music->m_file, music->m_data);
    if (music->m_decodeTask) {
        // The callback holds a raw pointer to this music. It is removed before the handle is
        // closed, or a task ending later would write into freed memory.
        SndDecodeTaskSetDoneProc(music->m_decodeTask, nullptr, nullptr);
        HandleClose(music->m_decodeTask);
    }
    HandleCloseSafe(music->m_file);
    if (music->m_buffer)
        SndGetDevice()->ReleaseSound(music->m_buffer);
    auto found = std::find(s_music.begin(), s_music.end(), music);
    if (found != s_music.end())
        s_music.erase(found);
    delete music;
}

// Registered by SndMusicStop. It just moves the state on; the next SndMusicUpdate sees
// MUSIC_FINISHED and destroys the music, so nothing is freed inside the callback.
void SndMusicOnDecodeDone (void * data) {
    SndMusic * music = (SndMusic *)data;
    if (music == Current() && music->m_state == MUSIC_STOPPING)
        music->m_state = MUSIC_FINISHED;
}

// Begins the end of a music without taking it off the list. A second call returns at once, so a
// fade already running keeps the time it was started with.
void SndMusicStop (SndMusic * music) {
    if (music->m_state == MUSIC_STOPPING || music->m_state == MUSIC_FINISHED)
        return;
    if (music->m_buffer) {
        SndDevice * device = SndGetDevice();
        if (device->IsPlaying(music->m_buffer))
            SndDecodeFadeOut(music->m_buffer, music->m_fadeMs, music->m_info.outVolume);
        device->ReleaseSound(music->m_buffer);
        music->m_buffer = nullptr;
    }
    if (music->m_decodeTask) {
        // The task's end (destroyed on the game thread) finishes the music.
        music->m_state = MUSIC_STOPPING;
        // The state is already MUSIC_STOPPING here because SndMusicOnDecodeDone ignores a music in
        // any other state.
        SndDecodeTaskSetDoneProc(music->m_decodeTask, SndMusicOnDecodeDone, music);
    } else
        music->m_state = MUSIC_FINISHED;
}

void SendVolume (SndMusic * music) {
    music->m_info.outVolume = SndComputeVolume(music->m_info);
    if (music->m_buffer)
        SndGetDevice()->SetVolume(music->m_buffer, music->m_info.outVolume);
}

void LogOpenFailure (const std::wstring & name, int error) {
    unsigned stream = 0;
    if (FileId id = ExtractArchiveFileId(name.c_str(), &stream))
        LogMsg(2, "Music '%#08x' failed to open (%d)", (unsigned)id, error);
    else
        LogMsg(2, L"Music '%s' failed to open (%d)", name.c_str(), error);
}

void SndMusicPlayStep (SndMusic * music) {
    unsigned now = SndGetTime();
    // Unsigned subtraction gives the right interval when the clock wraps: from 0xFFFFFFF0 to 0x14
    // is 36 ms.
    unsigned interval = now - music->m_lastStep;
    // m_lastStep moves only when a step is taken, so short calls add up: of two calls 30 ms apart
    // the first does nothing and the second advances the envelope by 60 ms.
    if (interval >= MUSIC_STEP_MS) {
        music->m_lastStep = now;
        SndInfo & info = music->m_info;
        if (info.flags & SND_FLAG_VOLUME_ENVELOPE) {
            if (info.volumeEnvelope.m_keys.empty())
                FATAL("m_keys.Count()");
            int32_t v = info.volumeEnvelope.Advance(interval);
            if (v != info.volume) {
                info.volume = v;
                SendVolume(music);
            }
            if (info.volumeEnvelope.AtLastKey())
                info.flags &= ~SND_FLAG_VOLUME_ENVELOPE;
        }
    }
    // Checked on each call, outside the 50 ms step: a sound that has run out ends its music
    // through the same path as a stop.
    if (music->m_buffer && !SndGetDevice()->IsPlaying(music->m_buffer))
        SndMusicStop(music);
}

// One step of the current music; false once it has finished.
bool Step (SndMusic * music) {
    switch (music->m_state) {
        case MUSIC_OPENING: {
            if (!(music->m_info.flags & SND_FLAG_MUSIC_FILE)) {
                if (uint32_t instance = SndPluginStart(s_startRecord)) {
                    music->m_decodeTask = SndDecodeTaskCreatePlugin(instance);
                    music->m_plugin = true;
                    // Saved because the plug-in's volume replaces it below; MUSIC_WAITING puts it
                    // back if the plug-in delivers no sound.
                    music->m_fileVolume = music->m_info.volume;
                    music->m_info.volume = SndPluginGetVolume(instance);
                    music->m_state = MUSIC_WAITING;
                    return true;
                }
            }
            int error = 0;
            music->m_file = FileOpen(music->m_name.c_str(), FILE_OPEN_READ, &error);
            if (!music->m_file) {
                LogOpenFailure(music->m_name, error);
                return false;
            }
            music->m_state = MUSIC_WAITING;
            return true;
        }
        case MUSIC_WAITING:
            // A file music passes here in two rounds: first without a task until its data is
            // loaded, then with the task until the stream yields a sound.
            if (music->m_decodeTask) {
                SndDeviceSound * sound = nullptr;
                unsigned bytes = 0;
                if (!SndDecodeTaskGetResult(&music->m_decodeTask, &sound, &bytes, &music->m_format))
                    return true;
                if (!sound && music->m_plugin) {
                    // The plug-in's stream did not open (a format that is
                    // refused, or none): the music plays its file.
                    music->m_plugin = false;
                    music->m_info.volume = music->m_fileVolume;
                    // The flag keeps MUSIC_OPENING from asking the plug-in again, which could
                    // otherwise repeat without end.
                    music->m_info.flags |= SND_FLAG_MUSIC_FILE;
                    music->m_state = MUSIC_OPENING;
                    return true;
                }
                if (!sound)
                    return false;
                music->m_buffer = sound;
                music->m_info.outVolume = SndComputeVolume(music->m_info);
                SndGetDevice()->PlaySound(music->m_info, music->m_format, music->m_buffer);
                // The envelope's clock starts with playback, so time spent loading does not use up
                // its keys.
                music->m_lastStep = SndGetTime();
                music->m_state = MUSIC_PLAYING;
                return true;
            }
            if (!music->m_file || !FileIsLoaded(music->m_file))
                return true;
            music->m_data = FileLock(music->m_file, &music->m_dataBytes);
            if (!music->m_dataBytes || RiffGetType(music->m_dataBytes, music->m_data) == SND_SCRIPT_RIFF_TYPE)
                return false;
            music->m_decodeTask = SndDecodeTaskCreate(music->m_file, music->m_data, music->m_dataBytes, SND_FLAG_STREAMING, nullptr);
            if (!music->m_decodeTask)
                FATAL("m_decodeTask");
            return true;
        case MUSIC_PLAYING:
            SndMusicPlayStep(music);
            return true;
        case MUSIC_STOPPING:
            return true;
        case MUSIC_FINISHED:
            return false;
        default:
            ErrAssertFailed("No valid case for switch variable 'm_state'", __FILE__, __LINE__);
            return false;
    }
}

SndMusic * MusicOf (HMusic handle) {
    CMusicHandle * object = HandleGetAs<CMusicHandle>(handle, SND_MUSIC_KEY);
    return object ? object->m_music : nullptr;
}

// Closing the handle stops the music but does not free it: the entry stays in s_music until
// SndMusicUpdate finds it finished or a newer music pushes it out of the waiting place.
CMusicHandle::~CMusicHandle() {
    if (SndMusic * music = m_music) {
        music->m_handle = nullptr;
        m_music = nullptr;
        SndMusicStop(music);
    }
}

} // namespace

HMusic SndMusicCreate (const wchar_t name[], const SndInfo & info) {
    ASSERT(name);
    if (info.flags & SND_FLAG_NO_HANDLE)
        ErrAssertFailed("!(info.flags & SND_FLAG_NO_HANDLE)", __FILE__, __LINE__);
    CMusicHandle * object = new CMusicHandle;
    HMusic handle = HandleCreateAs<HMusic>(object, "HMusic", SND_MUSIC_KEY);
    // Without a device the caller still gets a real handle to close; its m_music stays null, so
    // SndMusicIsAlive is false.
    if (SndIsNullDevice())
        return handle;
    SndMusic * music = new SndMusic;
    music->m_info = info;
    music->m_info.flags |= SND_FLAG_STREAMING | SND_FLAG_CATEGORY;
    music->m_info.category = SndCategoryGetMusicKey();
    music->m_name = name;
    music->m_handle = object;
    object->m_music = music;
    SndMusic * current = Current();
    if (current && !(current->m_info.flags & SND_FLAG_MUSIC_KEEP))
        SndMusicStop(current);
    // Only the newest waiting music follows the current one: those waiting
    // before it are dropped now, so that scripts starting music while a kept
    // one plays cannot make the list grow without end.
    while (s_music.size() > 1)
        Destroy(s_music.back());
    // With A playing, B makes the list A, B; C then drops B and makes it A, C.
    s_music.push_back(music);
    return handle;
}

bool SndMusicIsAlive (HMusic handle) {
    return handle && MusicOf(handle) != nullptr;
}

void SndMusicSetUserVolume (HMusic handle, float volume) {
    if (!handle)
        ErrAssertFailed("handle", __FILE__, __LINE__);
    SndMusic * music = MusicOf(handle);
    if (!music)
        return;
    music->m_info.userVolume = SndVolumeToMillibels(std::clamp(volume, 0.0f, 1.0f));
    SendVolume(music);
}

// Takes effect at the next stop, since SndMusicStop reads m_fadeMs when it starts the fade.
void SndMusicSetFadeTime (HMusic handle, unsigned ms) {
    if (SndMusic * music = handle ? MusicOf(handle) : nullptr)
        music->m_fadeMs = std::min(ms, SND_MUSIC_MAX_FADE);
}

// Takes one step per call. When the current music has finished, the newest waiting one moves to
// the front and is opened by the next call, not this one.
void SndMusicUpdate () {
    SndMusic * current = Current();
    if (!current || Step(current))
        return;
    Destroy(current);
    if (s_music.empty())
        return;
    SndMusic * newest = s_music.back();
    s_music.pop_back();
    while (!s_music.empty())
        Destroy(s_music.back());
    s_music.push_back(newest);
}

void SndMusicUpdateVolume (unsigned type) {
    SndMusic * current = Current();
    if (type == SND_TYPE_MUSIC && current)
        SendVolume(current);
}

// The waiting ones go first, or the newest would start once the current one ended.
// SND_FLAG_MUSIC_KEEP is not looked at here.
void SndMusicStopAll () {
    SndMusic * current = Current();
    if (!current)
        return;
    while (s_music.size() > 1)
        Destroy(s_music.back());
    SndMusicStop(current);
}

void SndMusicStopAllFade (unsigned ms) {
    SndMusic * current = Current();
    if (!current)
        return;
    while (s_music.size() > 1)
        Destroy(s_music.back());
    // Must precede the stop, which reads it. On a music already stopping it changes the stored
    // value, not the running fade.
    current->m_fadeMs = std::min(ms, SND_MUSIC_MAX_FADE);
    SndMusicStop(current);
}

void SndMusicDestroyAll () {
    while (!s_music.empty())
        Destroy(s_music.back());
}

void SndMusicSetPluginParams (int32_t p2, int32_t p3, int32_t p4) {
    s_startRecord[3] = p2;
    s_startRecord[4] = p3;
    s_startRecord[5] = p4;
}

void SndMusicOnKeyValue (uint32_t key, int32_t value) {
    if (key == SND_KEY_MUSIC_EVENT)
        s_startRecord[1] = value;
    else if (key == SND_KEY_MUSIC_MAP)
        s_startRecord[2] = value;
}

int32_t SndGetMusicParam () {
    return SndGetKeyValue(SND_KEY_MUSIC_PARAM);
}

unsigned SndMusicGetCount () {
    return (unsigned)s_music.size();
}

int SndMusicGetState (HMusic handle) {
    SndMusic * music = handle ? MusicOf(handle) : nullptr;
    return music ? music->m_state : -1;
}

const int32_t * SndMusicGetStartRecord () {
    return s_startRecord;
}

unsigned SndMusicGetFadeTime (HMusic handle) {
    SndMusic * music = handle ? MusicOf(handle) : nullptr;
    return music ? music->m_fadeMs : 0;
}

// Points into the music itself, so it is valid only until the music is destroyed.
const SndInfo * SndMusicGetInfo (HMusic handle) {
    SndMusic * music = handle ? MusicOf(handle) : nullptr;
    return music ? &music->m_info : nullptr;
}
