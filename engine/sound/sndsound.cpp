// Sound objects and their handles: the voice queue with its ranks, the
// looping 3D sounds parked and revived by distance, reaping of finished
// one-shots, envelopes, per-sound volume and position.
#include "base/rtl/err.h"
#include "engine/sound/sndlocal.h"
#include "engine/sound/sndscript.h"
#include <algorithm>
#include <cmath>
#include <vector>

// Keeps the state of each sound from creation to deletion and decides which sounds hold a device
// sound. ISndCreateSound registers a sound in the lists, ISndSoundPrepareStream polls for a
// streamed device sound, and ISndSoundStart or ISndSoundStartScript sets it going. Repeated calls
// then run due scripts, step envelopes, reap ended sounds and share voices among the 3D loops.
// Sounds leave through ISndDestroySound, the one place that deletes them. Handle and sound point
// at each other, and whichever goes first clears the other's pointer. The sound lists take no
// lock, so these calls belong on one thread.
class CSoundHandle : public HandleObject {
public:
    // Null once the sound has ended or been detached; the handle itself stays valid, and the
    // public calls check for this null.
    CSoundImp * m_sound = nullptr;
    ~CSoundHandle() override;
};

class CSoundImp {
public:
    SndInfo m_info{};
    // Squared distance to the listener as of the last InRange call on a 3D sound; ISndReprioritize
    // sorts by it.
    float m_distanceSq = 0.0f;
    CSoundHandle * m_handle = nullptr;
    // Null while a stream is still being prepared, while a non-streamed loop is parked, and for
    // scripted sounds.
    SndDeviceSound * m_buffer = nullptr;
    CSndCacheImp * m_entry = nullptr;
    unsigned m_startTime = 0;
    unsigned m_envelopeTime = 0;
    unsigned m_levelTime = 0;
    // Set by ISndSoundPrepareStream; its presence tells a first call from a later poll.
    HDecodeTask m_task = nullptr;
    HSndScriptContext m_context = nullptr;
    // Time of the script's next run, compared by signed difference so that the order survives the
    // clock's wrap.
    unsigned m_due = 0;
    bool m_inScripts = false;
    // Parked: the sound is out of the voice queue but stays in s_loops3d, from where
    // ISndReprioritize can revive it.
    bool m_virtual = false;
    // Mirrors membership in s_sounds, so that QueueAdd cannot enter a sound twice and QueueRemove
    // can skip the search.
    bool m_inQueue = false;
    bool m_inCheck = false;
    bool m_inEnv = false;
    bool m_inLoops = false;
    SndCategory * m_category = nullptr;
    SndSoundEnvironment m_environment{};
    float m_occlusionTarget = 1.0f;
    float m_occlusionNextTest = 0.0f;
};

namespace {

// The voice queue: its root (Root) is a sound of the lowest rank.
std::vector<CSoundImp *> s_sounds;
// Started sounds that end by themselves, rotated by ISndReapSounds.
std::vector<CSoundImp *> s_checkSnd;
// Sounds with an envelope or a level filter to step.
std::vector<CSoundImp *> s_envSounds;
// Looping 3D sounds, audible or parked; they stay here until destroyed.
std::vector<CSoundImp *> s_loops3d;
// Scratch list of ISndReprioritize, kept between calls to reuse its memory.
std::vector<CSoundImp *> s_candidates;
// Streams that hold a device sound: raised in ISndSoundPrepareStream, lowered in ISndDestroySound.
unsigned s_streamed;
// The schedule of scripted sounds, earliest due first. Scripts started while
// the schedule runs wait in s_scriptsStarted until the pass ends, so that a
// script playing itself runs once per pass, not forever within one.
std::vector<CSoundImp *> s_scripts;
std::vector<CSoundImp *> s_scriptsStarted;
bool s_runningScripts;
// The scripted sound whose script runs (out of the schedule meanwhile).
CSoundImp * s_runningSound;
// Sounds of every list, for the whole-engine destruction.
std::vector<CSoundImp *> s_all;

// Does nothing when the sound is absent, which lets ISndDestroySound call it on lists the sound
// may never have joined.
void Remove (std::vector<CSoundImp *> & list, CSoundImp * sound) {
    auto found = std::find(list.begin(), list.end(), sound);
    if (found != list.end())
        list.erase(found);
}

// Looping outweighs the type: a looping effect ranks 6, above a dialog line at 5. The priority
// flag counts only for sounds that are not dialog, music or UI, so a priority effect ranks 2 and a
// plain one 1.
uint32_t Rank (uint32_t flags) {
    if (flags & SND_FLAG_LOOPING)
        return 6;
    switch (flags & SND_FLAG_TYPE_MASK) {
        case SND_TYPE_DIALOG:
            return 5;
        case SND_TYPE_MUSIC:
            return 4;
        case SND_TYPE_UI:
            return 3;
        default:
            break;
    }
    if (flags & SND_FLAG_PRIORITY)
        return 2;
    if ((flags & SND_FLAG_TYPE_MASK) == SND_TYPE_EFFECT)
        return 1;
    return 0;
}

CSoundImp * Root () {
    CSoundImp * root = nullptr;
    for (CSoundImp * sound : s_sounds) {
        // The strict comparison keeps the first of equals, so among sounds of the lowest rank the
        // one queued longest is chosen. An empty queue gives null.
        if (!root || Rank(sound->m_info.flags) < Rank(root->m_info.flags))
            root = sound;
    }
    return root;
}

void QueueAdd (CSoundImp * sound) {
    if (!sound->m_inQueue) {
        s_sounds.push_back(sound);
        sound->m_inQueue = true;
    }
}

void QueueRemove (CSoundImp * sound) {
    if (sound->m_inQueue) {
        Remove(s_sounds, sound);
        sound->m_inQueue = false;
    }
}

// Also stores the squared distance, which the sort in ISndReprioritize relies on. Sounds without
// the 3D flag are in range everywhere and leave that field untouched.
bool InRange (CSoundImp * sound) {
    if (!(sound->m_info.flags & SND_FLAG_3D))
        return true;
    const SndVector & l = SndGetListenerPosition();
    const SndVector & p = sound->m_info.position;
    float x = l.x - p.x, y = l.y - p.y, z = l.z - p.z;
    float d2 = x * x + y * y + z * z;
    sound->m_distanceSq = d2;
    // The sound's own distance is scaled and compared in squares, which saves a root: with
    // distance 10 and a squared scale of 4 the limit is 400, so 19 units away is in range and 20
    // is not.
    if (sound->m_info.flags & SND_FLAG_DISTANCE)
        return d2 < SndGetMaxScaleSq() * sound->m_info.distance * sound->m_info.distance;
    return d2 < SndGetMaxDistanceSq();
}

void SendVolume (CSoundImp * sound) {
    int32_t volume = SndComputeVolume(sound->m_info);
    // outVolume holds the last computed result, so an unchanged volume costs no device call.
    if (volume == sound->m_info.outVolume)
        return;
    sound->m_info.outVolume = volume;
    if (sound->m_buffer)
        SndGetDevice()->SetVolume(sound->m_buffer, volume);
}

// A scripted sound is never parked: its script decides what it plays.
void Virtualize (CSoundImp * sound) {
    if (sound->m_virtual || sound->m_context)
        return;
    sound->m_virtual = true;
    QueueRemove(sound);
    // A stream keeps its device sound while parked, because its byte and stream counts are given
    // back only in ISndDestroySound, and only if the device sound is still there.
    if (!(sound->m_info.flags & SND_FLAG_STREAMING) && sound->m_buffer) {
        SndGetDevice()->ReleaseSound(sound->m_buffer);
        sound->m_buffer = nullptr;
    }
}

void Schedule (CSoundImp * sound) {
    auto at = std::find_if(s_scripts.begin(), s_scripts.end(), [sound] (const CSoundImp * other) {
        // Finds the first entry due later, so sounds due at the same time run in the order they
        // were scheduled. The signed difference handles the wrap: 5 against 0xFFFFFFF0 gives 21,
        // so 5 counts as later.
        return (int32_t)(other->m_due - sound->m_due) > 0;
    });
    s_scripts.insert(at, sound);
    sound->m_inScripts = true;
}

void Unschedule (CSoundImp * sound) {
    // The flag covers both the schedule and the waiting list, so both are searched.
    if (sound->m_inScripts) {
        Remove(s_scripts, sound);
        Remove(s_scriptsStarted, sound);
        sound->m_inScripts = false;
    }
}

// The sound's reverb send and occlusion, computed and sent to the device.
void ApplyEnvironment (CSoundImp * sound) {
    SndEnvComputeSound(sound->m_info.position, sound->m_category->GetEffects(), &sound->m_environment, &sound->m_occlusionTarget, &sound->m_occlusionNextTest);
    // Callers make sure that the device sound exists before they come here.
    SndGetDevice()->SetSoundEnvironment(sound->m_buffer, &sound->m_environment);
}

bool IsActive (CSoundImp * sound) {
    // Parked and scripted sounds count as active although they may have no device sound to ask.
    if (sound->m_virtual || sound->m_context)
        return true;
    return sound->m_buffer && SndGetDevice()->IsPlaying(sound->m_buffer);
}

} // namespace

CSoundHandle::~CSoundHandle() {
    if (CSoundImp * sound = m_sound) {
        // Both links are cut before the destruction below, so ISndDestroySound does not reach back
        // into the dying handle.
        sound->m_handle = nullptr;
        m_sound = nullptr;
        // A plain one-shot plays on without its handle and is reaped when it ends. A loop has no
        // end of its own, so it goes with its handle, as does a scripted sound.
        if (sound->m_context || (sound->m_info.flags & SND_FLAG_LOOPING))
            ISndDestroySound(sound);
    }
}

HSound ISndMakeHandle (CSoundHandle ** object) {
    CSoundHandle * handle = new CSoundHandle;
    *object = handle;
    return HandleCreateAs<HSound>(handle, "HSound", SND_HANDLE_KEY);
}

// An invalid handle is an assertion failure, whereas a valid handle whose sound has ended gives
// null, which callers must expect.
static CSoundImp * SoundOf (HSound handle) {
    CSoundHandle * object = HandleGetAs<CSoundHandle>(handle, SND_HANDLE_KEY);
    if (!object)
        ErrAssertFailed("handle", __FILE__, __LINE__);
    return object->m_sound;
}

// The sound is only registered here, not played: it has no device sound yet, but already takes a
// place in the voice queue. A null handle makes a sound nobody can control.
CSoundImp * ISndCreateSound (CSndCacheImp * entry, CSoundHandle * handle, const SndInfo & info, uint32_t flags) {
    CSoundImp * sound = new CSoundImp;
    s_all.push_back(sound);
    sound->m_entry = entry;
    SndEnvInitSound(&sound->m_environment);
    sound->m_info = info;
    // The flags argument replaces those inside info, and later tests read only this copy.
    sound->m_info.flags = flags;
    if (handle) {
        handle->m_sound = sound;
        sound->m_handle = handle;
    }
    ISndCacheAddSound(entry, sound);
    SndInfo & i = sound->m_info;
    if (!(i.flags & SND_FLAG_CATEGORY)) {
        i.category = SND_CATEGORY_DEFAULT;
        i.flags |= SND_FLAG_CATEGORY;
    }
    if (!(i.flags & SND_FLAG_VOLUME))
        i.volume = 0;
    // An envelope's first key overrides the plain value, including the default volume of 0 set
    // just above, so the sound starts at the envelope's beginning.
    if (i.flags & (SND_FLAG_LEVEL | SND_FLAG_VOLUME_ENVELOPE | SND_FLAG_PITCH_ENVELOPE | SND_FLAG_PAN_ENVELOPE)) {
        s_envSounds.push_back(sound);
        sound->m_inEnv = true;
        if ((i.flags & SND_FLAG_PITCH_ENVELOPE) && i.pitchEnvelope.m_keys.size())
            i.pitch = i.pitchEnvelope.m_keys[0].value;
        if ((i.flags & SND_FLAG_PAN_ENVELOPE) && i.panEnvelope.m_keys.size())
            i.pan = i.panEnvelope.m_keys[0].value;
        if ((i.flags & SND_FLAG_VOLUME_ENVELOPE) && i.volumeEnvelope.m_keys.size())
            i.volume = i.volumeEnvelope.m_keys[0].value;
    }
    sound->m_category = SndCategoryGet(i.category);
    // The category supplies the type only when the caller gave none. This must precede anything
    // that reads the type, such as Rank.
    if ((i.flags & SND_FLAG_TYPE_MASK) == 0)
        i.flags |= (uint32_t)sound->m_category->GetSoundType() & SND_FLAG_TYPE_MASK;
    i.outVolume = SndComputeVolume(i);
    QueueAdd(sound);
    return sound;
}

// Undoes whatever creation and start have done, at any stage of the sound's life. The pointer is
// dead afterwards, so loops that may destroy sounds work on a copy of a list or look at its head
// or tail afresh.
void ISndDestroySound (CSoundImp * sound) {
    if (sound->m_handle)
        sound->m_handle->m_sound = nullptr;
    // Must run while the device sound is still set: the pair of flag and device sound is what
    // tells that ISndSoundPrepareStream counted this stream.
    if ((sound->m_info.flags & SND_FLAG_STREAMING) && sound->m_buffer) {
        ISndCacheReleaseBufferBytes(sound->m_entry);
        --s_streamed;
    }
    QueueRemove(sound);
    Unschedule(sound);
    Remove(s_checkSnd, sound);
    Remove(s_envSounds, sound);
    Remove(s_loops3d, sound);
    sound->m_inLoops = false;
    Remove(s_all, sound);
    SndEnvRemoveEmitter(sound);
    ISndCacheRemoveSound(sound->m_entry, sound);
    if (sound->m_buffer)
        SndGetDevice()->ReleaseSound(sound->m_buffer);
    // The flag is set only when ISndSoundStart raised the category's count, so a sound that was
    // refused or never started takes nothing back.
    if (sound->m_info.flags & SND_FLAG_COUNTED) {
        if (!sound->m_category->GetNumPlaying())
            FATAL("m_category->GetNumPlaying()");
        sound->m_category->RemovePlaying();
    }
    // Destroying the task's handle object waits for a decode step in progress, so this line can
    // block for a short while.
    HandleCloseSafe(sound->m_task);
    // The context closes its own sounds' handles, which may destroy them.
    HandleCloseSafe(sound->m_context);
    delete sound;
}

// A looping 3D sound revived without a device sound (its data never came,
// or the duplicate failed) is silent, not waiting: it was started once and
// stands in the list of looping 3D sounds already.
bool ISndSoundIsWaiting (const CSoundImp * sound) {
    return !sound->m_buffer && !sound->m_context && !sound->m_virtual && !sound->m_inLoops;
}

void ISndSoundStartScript (CSoundImp * sound, HSndScriptCode code) {
    if (sound->m_buffer)
        ErrAssertFailed("!m_buffer", __FILE__, __LINE__);
    if (sound->m_context)
        ErrAssertFailed("!m_context", __FILE__, __LINE__);
    sound->m_context = SndScriptContextCreate(code, sound->m_info.position, sound->m_info.distance, sound->m_info.flags);
    // A scripted sound gives up its voice slot, and is therefore never picked by Root as the one
    // to drop.
    QueueRemove(sound);
    // Due at once: the script first runs in the next ISndRunScripts, or in the one after the
    // current pass.
    sound->m_due = SndGetTime();
    if (s_runningScripts) {
        s_scriptsStarted.push_back(sound);
        sound->m_inScripts = true;
    } else
        Schedule(sound);
}

void ISndSoundResetScript (CSoundImp * sound) {
    SndScriptReset(sound->m_context);
}

// Runs scripts whose time has come. Each sound is taken out of the schedule before its script runs
// and put back with a new due time if the script asks to wait.
void ISndRunScripts () {
    s_runningScripts = true;
    while (!s_scripts.empty() && (int32_t)(s_scripts.front()->m_due - SndGetTime()) <= 0) {
        CSoundImp * sound = s_scripts.front();
        s_scripts.erase(s_scripts.begin());
        sound->m_inScripts = false;
        s_runningSound = sound;
        unsigned wait = SndScriptRun(sound->m_context);
        s_runningSound = nullptr;
        if (SndScriptTakeEnvFlag(sound->m_context))
            SndEnvAddEmitter(sound);
        // A wait of zero means that the script has finished, and its sound ends with it.
        if (!wait) {
            ISndDestroySound(sound);
            continue;
        }
        // Counted from now, not from the old due time: a script due at 100 but run at 130 with a
        // wait of 50 is next due at 180, so delays are not made up by a burst of runs.
        sound->m_due = SndGetTime() + wait;
        Schedule(sound);
    }
    s_runningScripts = false;
    std::vector<CSoundImp *> started;
    // Swapped out only after the pass; until then Unschedule can still remove a sound destroyed
    // before its first run.
    started.swap(s_scriptsStarted);
    for (CSoundImp * sound : started)
        Schedule(sound);
}

unsigned ISndGetScriptCount () {
    // The running sound is in neither list during its script, so it is added separately.
    return (unsigned)(s_scripts.size() + s_scriptsStarted.size()) + (s_runningSound ? 1 : 0);
}

// Returns false when the sound may not or cannot play, and leaves it undestroyed for the caller to
// deal with. True does not promise audible output: a 3D loop is only registered here.
bool ISndSoundStart (CSoundImp * sound) {
    if (!sound->m_category)
        FATAL("m_category");
    SndInfo & info = sound->m_info;
    sound->m_startTime = sound->m_envelopeTime = sound->m_levelTime = SndGetTime();
    // Only mono data is positioned; a sound with more channels becomes a plain 2D sound, and
    // SndSetPosition then leaves it alone.
    if ((info.flags & (SND_FLAG_3D | SND_FLAG_MOVING)) && ISndCacheGetFormat(sound->m_entry).nChannels > 1)
        info.flags &= ~(SND_FLAG_3D | SND_FLAG_MOVING);
    if (info.flags & SND_FLAG_3D) {
        if (info.flags & SND_FLAG_LOOPING) {
            if (sound->m_inLoops)
                return true;
            s_loops3d.push_back(sound);
            sound->m_inLoops = true;
            // A loop starts out parked, and the next ISndReprioritize decides by distance and
            // category limit whether it is heard.
            Virtualize(sound);
            SndMarkDirty();
            return true;
        }
        // A one-shot too far away is refused outright, since it would be over before a revival
        // made sense. Streams skip this test.
        if (!(info.flags & SND_FLAG_STREAMING) && !InRange(sound))
            return false;
    }
    // The new sound is already in the queue and counts toward the limit, so it can be the root
    // itself.
    if (s_sounds.size() >= SND_MAX_SOUNDS) {
        CSoundImp * root = Root();
        // A tie goes to the sound already there: a plain effect (1) displaces a root of rank 0 but
        // is refused when the root is another plain effect.
        if (root == sound || Rank(info.flags) <= Rank(root->m_info.flags))
            return false;
        ISndDestroySound(root);
    }
    // Tested after the eviction, so a dropped sound of the same category has already given its
    // place back.
    if (sound->m_category->GetNumPlaying() >= sound->m_category->GetLimit())
        return false;
    if (!(info.flags & SND_FLAG_STREAMING)) {
        if (sound->m_buffer)
            FATAL("!m_buffer");
        // Other sounds get their own duplicate of the cached data here; a stream must bring its
        // device sound from ISndSoundPrepareStream.
        sound->m_buffer = ISndCacheDuplicateBuffer(sound->m_entry);
    }
    if (!sound->m_buffer)
        return false;
    info.flags |= SND_FLAG_COUNTED;
    sound->m_category->AddPlaying();
    // Loops never end by themselves, so checking them for their end would be wasted work.
    if (!(info.flags & SND_FLAG_LOOPING))
        s_checkSnd.push_back(sound);
    // Computed afresh because PlaySound takes its volume from info, and settings may have changed
    // since the sound was created.
    info.outVolume = SndComputeVolume(info);
    if (info.flags & SND_FLAG_3D) {
        ApplyEnvironment(sound);
        SndMarkDirty();
    }
    SndGetDevice()->PlaySound(info, ISndCacheGetFormat(sound->m_entry), sound->m_buffer);
    return true;
}

// Called repeatedly: the first call starts the task and returns false, later calls poll it. True
// means that the wait is over, not that it succeeded; on failure the device sound is null and
// ISndSoundStart then refuses the sound.
bool ISndSoundPrepareStream (CSoundImp * sound) {
    if (sound->m_task) {
        SndDeviceSound * buffer = nullptr;
        if (!ISndCachePollTask(sound->m_entry, &sound->m_task, &buffer))
            return false;
        sound->m_buffer = buffer;
        if (!buffer) {
            ISndCacheMarkMissing(sound->m_entry);
            return true;
        }
        // Only a stream that has its device sound is counted: its
        // destruction is what takes the count back.
        ISndCacheAddBufferBytes(sound->m_entry);
        ++s_streamed;
        return true;
    }
    if (sound->m_info.flags & SND_FLAG_STREAMING)
        FATAL("!(m_info.flags & SND_FLAG_STREAMING)");
    sound->m_task = ISndCacheCreateTask(sound->m_entry);
    sound->m_info.flags |= SND_FLAG_STREAMING;
    return false;
}

void ISndSoundUpdateTypeVolume (CSoundImp * sound, unsigned type) {
    if ((sound->m_info.flags & SND_FLAG_TYPE_MASK) == type)
        SendVolume(sound);
}

void ISndReapSounds () {
    while (!s_checkSnd.empty()) {
        CSoundImp * head = s_checkSnd.front();
        bool alive;
        // A sound with a loop count is judged by the clock: started at 1000 with a play time of
        // 3000, it is alive at 3999 and ended at 4000. The unsigned difference stays right across
        // a clock wrap.
        if (head->m_info.flags & SND_FLAG_LOOP_COUNT)
            alive = SndGetTime() - head->m_startTime < head->m_info.playTime;
        else
            alive = IsActive(head);
        if (!alive) {
            ISndDestroySound(head);
            continue;
        }
        // A living head moves to the back and ends the call, so each call looks at no more than
        // one living sound. With A playing and B ended, the first call only rotates A and the
        // second destroys B.
        s_checkSnd.erase(s_checkSnd.begin());
        s_checkSnd.push_back(head);
        break;
    }
}

// Grants voices to the looping 3D sounds nearest the listener, up to each category's limit, and
// parks the rest.
void ISndReprioritize () {
    s_candidates.clear();
    for (CSoundImp * sound : std::vector<CSoundImp *>(s_loops3d)) {
        if (InRange(sound))
            s_candidates.push_back(sound);
        else
            Virtualize(sound);
    }
    // Sorting by category first makes each category one unbroken run, nearest sound first, so a
    // single counter serves them all. With a limit of 2 and squared distances 4, 9 and 25, the
    // third is parked.
    std::sort(s_candidates.begin(), s_candidates.end(), [] (const CSoundImp * a, const CSoundImp * b) {
        if (a->m_info.category != b->m_info.category)
            return a->m_info.category < b->m_info.category;
        return a->m_distanceSq < b->m_distanceSq;
    });
    int32_t n = 0;
    uint32_t key = 0;
    for (size_t i = 0; i < s_candidates.size(); ++i) {
        CSoundImp * sound = s_candidates[i];
        // The test for the first index is needed because key starts at 0, which could equal a real
        // category.
        if (i == 0 || sound->m_info.category != key) {
            key = sound->m_info.category;
            n = 0;
        }
        if (n < sound->m_category->GetLimit()) {
            if (sound->m_virtual && !sound->m_context) {
                // Cleared even if the duplicate below fails, so a silent loop is not tried again
                // on each pass, only after it has been parked and comes back into reach.
                sound->m_virtual = false;
                QueueAdd(sound);
                if (!sound->m_buffer) {
                    sound->m_buffer = ISndCacheDuplicateBuffer(sound->m_entry);
                    if (sound->m_buffer) {
                        sound->m_info.outVolume = SndComputeVolume(sound->m_info);
                        ApplyEnvironment(sound);
                        SndMarkDirty();
                        SndGetDevice()->PlaySound(sound->m_info, ISndCacheGetFormat(sound->m_entry), sound->m_buffer);
                    }
                }
            }
            // Counts loops that were already playing as well as revived ones, since both use up
            // the limit.
            ++n;
        } else
            Virtualize(sound);
    }
}

void ISndUpdateEnvelopes () {
    SndDevice * device = SndGetDevice();
    // Iterates over a copy because finished sounds are removed from s_envSounds inside the loop.
    for (CSoundImp * sound : std::vector<CSoundImp *>(s_envSounds)) {
        SndInfo & info = sound->m_info;
        const uint32_t envelopes = SND_FLAG_VOLUME_ENVELOPE | SND_FLAG_PITCH_ENVELOPE | SND_FLAG_PAN_ENVELOPE;
        if (info.flags & envelopes) {
            unsigned elapsed = SndGetTime() - sound->m_envelopeTime;
            // Without a device sound the time mark stays put, so a loop revived after parking
            // advances its envelopes by the whole gap at once.
            if (elapsed >= SndGetUpdateInterval() && sound->m_buffer) {
                sound->m_envelopeTime = SndGetTime();
                if ((info.flags & SND_FLAG_VOLUME_ENVELOPE) && info.volumeEnvelope.m_keys.size()) {
                    int32_t v = info.volumeEnvelope.Advance(elapsed);
                    if (v != info.volume) {
                        // Only the envelope's part is stored; SendVolume derives the final volume
                        // from the whole record.
                        info.volume = v;
                        SendVolume(sound);
                    }
                    // Past the last key the flag goes but the value stays, so the sound holds its
                    // final volume.
                    if (info.volumeEnvelope.AtLastKey())
                        info.flags &= ~SND_FLAG_VOLUME_ENVELOPE;
                }
                if ((info.flags & SND_FLAG_PITCH_ENVELOPE) && info.pitchEnvelope.m_keys.size()) {
                    float v = info.pitchEnvelope.Advance(elapsed);
                    if (v != info.pitch) {
                        info.pitch = v;
                        // Pitch is a factor on the data's own sample rate: 0.5 at 44100 Hz gives
                        // 22050 Hz.
                        device->SetFrequency(sound->m_buffer, (unsigned)std::lround(v * ISndCacheGetFormat(sound->m_entry).nSamplesPerSec));
                    }
                    if (info.pitchEnvelope.AtLastKey())
                        info.flags &= ~SND_FLAG_PITCH_ENVELOPE;
                }
                if ((info.flags & SND_FLAG_PAN_ENVELOPE) && info.panEnvelope.m_keys.size()) {
                    float v = info.panEnvelope.Advance(elapsed);
                    if (v != info.pan) {
                        info.pan = v;
                        device->SetPan(sound->m_buffer, v);
                    }
                    if (info.panEnvelope.AtLastKey())
                        info.flags &= ~SND_FLAG_PAN_ENVELOPE;
                }
                // The sound stays listed while another envelope or the level filter still needs
                // stepping.
                if (!(info.flags & (envelopes | SND_FLAG_LEVEL))) {
                    Remove(s_envSounds, sound);
                    sound->m_inEnv = false;
                    continue;
                }
            }
        }
        if ((info.flags & SND_FLAG_LEVEL) && IsActive(sound)) {
            unsigned step = SndGetTime() - sound->m_levelTime;
            sound->m_levelTime = SndGetTime();
            // Two updates within the same millisecond still step the filter by 1, never by 0.
            ISndCacheStepFilter(sound->m_entry, step ? step : 1);
        }
    }
}

void ISndUpdateEnvironments () {
    // Parked loops are not in the queue; they get a fresh environment when ISndReprioritize
    // revives them.
    for (CSoundImp * sound : s_sounds) {
        if (sound->m_buffer)
            ApplyEnvironment(sound);
    }
}

int32_t ISndSoundGetEnvironment (const CSoundImp * sound) {
    return SndScriptGetEnvironment(sound->m_context);
}

int32_t ISndSoundGetUserVolume (const CSoundImp * sound) {
    return sound->m_info.userVolume;
}

void ISndUpdateAllVolumes () {
    for (CSoundImp * sound : s_sounds)
        SendVolume(sound);
}

void ISndFadeOutAll (unsigned ms) {
    for (CSoundImp * sound : s_sounds) {
        // The fade task takes its own reference to the device sound, so the fade goes on even if
        // the sound object is destroyed meanwhile.
        if (!sound->m_virtual && sound->m_buffer)
            SndDecodeFadeOut(sound->m_buffer, ms, sound->m_info.outVolume);
    }
}

void ISndDestroyAll () {
    // Looks at the list afresh each time, since destroying a scripted sound can destroy others
    // along with it.
    while (!s_all.empty())
        ISndDestroySound(s_all.back());
    if (!s_checkSnd.empty())
        FATAL("!s_checkSnd.Head()");
}

void ISndResetForDevice () {
    // A reset closes the handles of the script's sounds, which destroys the
    // scripted ones among them: only sounds still scheduled are reset.
    for (CSoundImp * sound : std::vector<CSoundImp *>(s_scripts)) {
        if (std::find(s_scripts.begin(), s_scripts.end(), sound) != s_scripts.end())
            ISndSoundResetScript(sound);
    }
    while (!s_sounds.empty())
        ISndDestroySound(s_sounds.back());
    // Parked loops are not in the voice queue, so the loop above misses them.
    while (!s_loops3d.empty())
        ISndDestroySound(s_loops3d.back());
}

unsigned ISndGetActiveCount () {
    return (unsigned)s_sounds.size() - s_streamed;
}

unsigned ISndGetStreamedCount () {
    return s_streamed;
}

unsigned ISndGetQueueCount () {
    return (unsigned)s_sounds.size();
}

unsigned ISndGetLoopCount () {
    return (unsigned)s_loops3d.size();
}

// The public calls on handles ------------------------------------------------

void SndStop (HSound handle, unsigned fadeMs) {
    CSoundImp * sound = SoundOf(handle);
    if (!sound)
        return;
    if (sound->m_context)
        SndScriptStop(sound->m_context, fadeMs);
    if (fadeMs && sound->m_buffer && !sound->m_virtual)
        SndDecodeFadeOut(sound->m_buffer, fadeMs, sound->m_info.outVolume);
    ISndDestroySound(sound);
}

void SndDetach (HSound handle) {
    CSoundImp * sound = SoundOf(handle);
    if (!sound)
        return;
    sound->m_handle->m_sound = nullptr;
    sound->m_handle = nullptr;
}

bool SndIsPlaying (HSound handle) {
    return SoundOf(handle) != nullptr;
}

float SndGetLevel (HSound handle) {
    CSoundImp * sound = SoundOf(handle);
    if (!sound)
        return 0.0f;
    return sound->m_context ? SndScriptGetLevel(sound->m_context) : ISndCacheGetLevel(sound->m_entry);
}

void SndSetVolume (HSound handle, float volume) {
    ASSERT(volume >= SND_MIN_VOLUME);
    ASSERT(volume <= SND_MAX_VOLUME);
    CSoundImp * sound = SoundOf(handle);
    if (!sound)
        return;
    sound->m_info.userVolume = SndVolumeToMillibels(volume);
    SendVolume(sound);
    if (sound->m_context)
        SndScriptSetVolume(sound->m_context, volume);
}

bool SndSetPosition (HSound handle, const SndVector & position) {
    CSoundImp * sound = SoundOf(handle);
    if (!sound)
        return false;
    if (!(sound->m_info.flags & SND_FLAG_MOVING))
        return true;
    const SndVector & p = sound->m_info.position;
    float x = p.x - position.x, y = p.y - position.y, z = p.z - position.z;
    if (x * x + y * y + z * z < SndGetMoveThresholdSq())
        return true;
    sound->m_info.position = position;
    SndMarkDirty();
    if (sound->m_buffer)
        SndGetDevice()->SetPosition(sound->m_buffer, position);
    if (sound->m_context)
        SndScriptSetPosition(sound->m_context, position);
    return true;
}

void SndSetScriptValue (HSound handle, uint32_t key, int32_t value) {
    CSoundImp * sound = SoundOf(handle);
    if (sound && sound->m_context)
        SndScriptSetValue(sound->m_context, key, value);
}
