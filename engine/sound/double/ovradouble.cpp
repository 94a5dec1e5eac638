// The Ovra library's double (see ovradouble.h).
#include "engine/sound/double/ovradouble.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ovratest {

namespace {

// Both the Ovra functions below and the helpers for tests work on this one object. Guard notices
// calls that overlap but does not serialise them.
State s_state;
// A made-up address that serves only as a token. OvraSystemCreate hands it out and
// OvraSystemRelease compares against it; nothing dereferences it.
SystemI * const SYSTEM = reinterpret_cast<SystemI *>(0x5EED0);

// Counts the calls that are inside the double at once.
struct Guard {
    // fetch_add returns the count before the increment, so anything but zero means another call
    // was already inside. The flag then stays set until Reset.
    Guard() {
        if (s_state.inside.fetch_add(1) != 0)
            s_state.overlapped = true;
        // The fence emits no instruction but keeps the compiler from dropping the loop, so a
        // larger spin really holds the call inside for longer.
        for (unsigned i = 0; i < s_state.spin; ++i)
            std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    // As a destructor this also runs on the early error returns, so the count falls back to zero
    // whichever way a call ends.
    ~Guard() { s_state.inside.fetch_sub(1); }
};

// The attribute makes the compiler check the arguments against the format, which is parameter 1,
// with its values starting at parameter 2.
void Log (const char format[], ...) __attribute__((format(printf, 1, 2)));
void Log (const char format[], ...) {
    // vsnprintf cuts longer text at 159 characters and still terminates it.
    char line[160];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    s_state.calls.push_back(line);
}

// The handle is the Sound pointer itself, cast in OvraSystemCreateSound. It is not checked, so it
// must come from there and from after the last Reset.
Sound * SoundOf (OvraSoundHandle handle) {
    return reinterpret_cast<Sound *>(handle);
}

// Counts two bytes per sample whatever the sound's format says: 22050 Hz in stereo gives 22050 * 2
// * 2 = 88200. The fraction of the frequency is dropped.
unsigned BytesPerSecond (const Channel & c) {
    unsigned channels = c.sound ? (unsigned)c.sound->info.channels : 1;
    return (unsigned)c.frequency * channels * 2;
}

// The channel's byte position now, and whether it still plays.
bool Position (const Channel & c, unsigned * position) {
    *position = 0;
    // These cases report byte 0 and not playing. The test for empty data also keeps the modulo
    // below from dividing by zero.
    if (c.stopped || !c.sound || c.sound->data.empty())
        return false;
    // A paused channel still counts as playing, at byte 0.
    if (c.paused)
        return true;
    unsigned now = s_state.nowMs;
    // The 64-bit product keeps long times from overflowing. At 88200 bytes per second, 1500 ms
    // give 132300 bytes, which in a sound of 100000 bytes is folded to position 32300 below.
    uint64_t bytes = (uint64_t)(now - c.startMs) * BytesPerSecond(c) / 1000;
    uint64_t length = c.sound->data.size();
    // A negative loop count runs without end, and endMs of 0 means no end was set. A positive
    // count alone does not loop here, so such a channel ends after one pass.
    bool looping = c.loopCount < 0 || (c.endMs && now < c.endMs);
    if (!looping && !c.endMs && bytes >= length)
        return false;
    // Once set, the end time also stops a channel whose position would still fold back into the
    // sound.
    if (c.endMs && now >= c.endMs)
        return false;
    *position = (unsigned)(bytes % length);
    return true;
}

} // namespace

// Returns the live state, so failures, limits and the clock that a test sets here apply from the
// next call on.
State & Double () {
    return s_state;
}

// The only place that deletes sounds, so sound handles and Channel pointers from before are
// invalid afterwards. The inside count is left alone, because running guards still have to lower
// it.
void Reset () {
    for (Sound * sound : s_state.sounds)
        delete sound;
    s_state.sounds.clear();
    s_state.channels.clear();
    s_state.calls.clear();
    s_state.drivers = { { "Primary Sound Driver", 0x200, 8000, 48000, 5 }, { "Test Card", 0x200, 8000, 48000, 5 } };
    s_state.failCreate = s_state.failSoftwareChannels = s_state.failInit = false;
    s_state.hardware2d = 32;
    s_state.hardware3d = 16;
    s_state.channelLimit = 64;
    s_state.nowMs = 0;
    s_state.systemLive = false;
    s_state.overlapped = false;
    s_state.spin = 0;
}

// The top four bits must be 1 and bits 16 to 27 hold the index, so 0x10020001 is channel 2; the
// low 16 bits are ignored. The pointer goes into a vector and lasts only until the next
// OvraSystemPlaySound or Reset.
Channel * ChannelOf (OvraChannelHandle handle) {
    unsigned index = (handle >> 16) & 0xFFF;
    if ((handle >> 28) != 1 || index >= s_state.channels.size())
        return nullptr;
    return &s_state.channels[index];
}

// OvraSoundRelease only marks a sound, so released ones are still in the list and must be left out
// of the sum.
unsigned LiveSounds () {
    unsigned live = 0;
    for (Sound * sound : s_state.sounds)
        live += !sound->released;
    return live;
}

// The whole line must match, arguments included, as in "SetOutput 3". Neither the order nor the
// number of calls is checked.
bool Logged (const std::string & call) {
    for (const std::string & line : s_state.calls)
        if (line == call)
            return true;
    return false;
}

} // namespace ovratest

using namespace ovratest;

extern "C" {

OvraResult OvraSystemCreate (OvraSystemHandle * system) {
    Guard guard;
    Log("Create");
    // The call is logged before this test, so a failed creation shows up in the log as well.
    if (s_state.failCreate) {
        *system = nullptr;
        return ResultOutOfMemory;
    }
    s_state.systemLive = true;
    *system = SYSTEM;
    return ResultOk;
}

OvraResult OvraSystemRelease (OvraSystemHandle system) {
    Guard guard;
    Log("Release");
    if (system != SYSTEM)
        return ResultInvalidHandle;
    s_state.systemLive = false;
    return ResultOk;
}

OvraResult OvraSystemSetOutput (OvraSystemHandle, int output) {
    Guard guard;
    Log("SetOutput %d", output);
    return ResultOk;
}

OvraResult OvraSystemGetNumDrivers (OvraSystemHandle, int * count) {
    Guard guard;
    *count = (int)s_state.drivers.size();
    return ResultOk;
}

OvraResult OvraSystemGetDriverInfo (OvraSystemHandle, int driver, char * name, int nameLength, void * guid) {
    Guard guard;
    // The GUID buffer is never filled; the log only tells whether the caller passed one.
    Log("GetDriverInfo %d %d %s", driver, nameLength, guid ? "guid" : "null");
    if (driver < 0 || (size_t)driver >= s_state.drivers.size())
        return ResultInvalidParameter;
    // Cuts the name to fit and terminates it: a length of 8 turns "Primary Sound Driver" into
    // "Primary".
    snprintf(name, (size_t)nameLength, "%s", s_state.drivers[(size_t)driver].name.c_str());
    return ResultOk;
}

OvraResult OvraSystemGetDriverCaps (OvraSystemHandle, int driver, uint32_t * caps, int * minRate, int * maxRate, int * speakerMode) {
    Guard guard;
    if (driver < 0 || (size_t)driver >= s_state.drivers.size())
        return ResultInvalidParameter;
    const Driver & d = s_state.drivers[(size_t)driver];
    *caps = d.caps;
    *minRate = d.minRate;
    *maxRate = d.maxRate;
    *speakerMode = d.speakerMode;
    return ResultOk;
}

OvraResult OvraSystemGetDriver (OvraSystemHandle, int * driver) {
    Guard guard;
    *driver = 0;
    return ResultOk;
}

OvraResult OvraSystemSetSoftwareChannels (OvraSystemHandle, int count) {
    Guard guard;
    Log("SetSoftwareChannels %d", count);
    // The count is logged but neither checked nor kept; the flag alone decides the result.
    return s_state.failSoftwareChannels ? ResultInvalidParameter : ResultOk;
}

OvraResult OvraSystemSetDSPBufferSize (OvraSystemHandle, unsigned length, int count) {
    Guard guard;
    Log("SetDSPBufferSize %u %d", length, count);
    return ResultOk;
}

OvraResult OvraSystemSetSpeakerMode (OvraSystemHandle, int speakerMode) {
    Guard guard;
    Log("SetSpeakerMode %d", speakerMode);
    return ResultOk;
}

OvraResult OvraSystemInit (OvraSystemHandle, int maxChannels, uint32_t flags, void * driverData) {
    Guard guard;
    // maxChannels has no effect on playing: channelLimit decides when OvraSystemPlaySound runs out
    // of channels.
    Log("Init %d %u %s", maxChannels, flags, driverData ? "data" : "null");
    return s_state.failInit ? ResultOutputInit : ResultOk;
}

// Channel positions follow nowMs and not this call, so they move on without it.
OvraResult OvraSystemUpdate (OvraSystemHandle) {
    Guard guard;
    return ResultOk;
}

OvraResult OvraSystemSet3DSettings (OvraSystemHandle, float doppler, float distanceFactor, float rolloff) {
    Guard guard;
    // %g drops trailing zeros, so 1.0 is logged as "1" and 0.5 as "0.5".
    Log("Set3DSettings %g %g %g", doppler, distanceFactor, rolloff);
    return ResultOk;
}

OvraResult OvraSystemSet3DListenerAttributes (OvraSystemHandle, int listener, const OvraVector * position, const OvraVector *, const OvraVector * forward, const OvraVector * up) {
    Guard guard;
    Log("Listener %d %g,%g,%g %g,%g,%g %g,%g,%g", listener, position->x, position->y, position->z, forward->x, forward->y, forward->z, up->x, up->y, up->z);
    return ResultOk;
}

OvraResult OvraSystemGetHardwareChannels (OvraSystemHandle, int * count2d, int * count3d, int * total) {
    Guard guard;
    *count2d = s_state.hardware2d;
    *count3d = s_state.hardware3d;
    *total = s_state.hardware2d + s_state.hardware3d;
    return ResultOk;
}

OvraResult OvraSystemCreateSound (OvraSystemHandle, const void * data, uint32_t mode, OvraCreateSoundInfo * info, OvraSoundHandle * sound) {
    Guard guard;
    Log("CreateSound 0x%x %d %u", mode, info->size, info->length);
    Sound * s = new Sound;
    s->mode = mode;
    s->info = *info;
    // The samples are copied, so the caller may free its buffer afterwards. data must hold
    // info->length bytes.
    s->data.assign((const uint8_t *)data, (const uint8_t *)data + info->length);
    s_state.sounds.push_back(s);
    *sound = reinterpret_cast<SoundI *>(s);
    return ResultOk;
}

OvraResult OvraSystemPlaySound (OvraSystemHandle, int channelIndex, OvraSoundHandle sound, int paused, OvraChannelHandle * channel) {
    Guard guard;
    Log("PlaySound %d %d", channelIndex, paused);
    // Entries are not removed when a channel stops or ends, so the limit counts the channels
    // started since the last Reset. With a limit of 64 the 65th start fails and leaves the output
    // handle unwritten.
    if (s_state.channels.size() >= s_state.channelLimit)
        return ResultNoChannel;
    Channel c;
    c.sound = SoundOf(sound);
    c.paused = paused != 0;
    c.frequency = (float)c.sound->info.defaultFrequency;
    c.loopCount = (c.sound->mode & ModeLoopNormal) ? -1 : 0;
    // May move the vector, which invalidates pointers from ChannelOf. The new entry's index goes
    // into the handle.
    s_state.channels.push_back(c);
    *channel = (1u << 28) | ((unsigned)(s_state.channels.size() - 1) << 16) | 1u;
    return ResultOk;
}

// Builds a handle without looking the channel up. Index 2 gives 0x10020000, which ChannelOf
// resolves to the same entry as the handle from OvraSystemPlaySound; an unknown index fails only
// when the handle is used.
OvraResult OvraSystemGetChannel (OvraSystemHandle, int channelIndex, OvraChannelHandle * channel) {
    Guard guard;
    *channel = (1u << 28) | ((unsigned)channelIndex << 16);
    return ResultOk;
}

OvraResult OvraSoundRelease (OvraSoundHandle sound) {
    Guard guard;
    Log("SoundRelease");
    // The data stays in memory until Reset, so channels that refer to the sound can still be asked
    // for their position.
    SoundOf(sound)->released = true;
    return ResultOk;
}

// The lock wraps at the sound's end.
OvraResult OvraSoundLock (OvraSoundHandle sound, unsigned offset, unsigned length, void ** ptr1, void ** ptr2, unsigned * len1, unsigned * len2) {
    Guard guard;
    Sound * s = SoundOf(sound);
    unsigned size = (unsigned)s->data.size();
    // With 1000 bytes, offset 800 and length 300, the first part is the 200 bytes at 800 and the
    // second the 100 bytes at the start. An empty sound refuses any lock.
    if (offset >= size || length > size)
        return ResultInvalidParameter;
    *ptr1 = s->data.data() + offset;
    *len1 = std::min(length, size - offset);
    *ptr2 = length > *len1 ? s->data.data() : nullptr;
    *len2 = length - *len1;
    return ResultOk;
}

OvraResult OvraSoundUnlock (OvraSoundHandle, void *, void *, unsigned, unsigned) {
    // OvraSoundLock gave out pointers into the data itself, so there is nothing to copy back.
    Guard guard;
    return ResultOk;
}

OvraResult OvraChannelStop (OvraChannelHandle channel) {
    Guard guard;
    Channel * c = ChannelOf(channel);
    if (!c)
        return ResultInvalidHandle;
    // Nothing clears this flag again, so playing the sound once more takes a new channel.
    c->stopped = true;
    return ResultOk;
}

OvraResult OvraChannelSetPaused (OvraChannelHandle channel, int paused) {
    Guard guard;
    Channel * c = ChannelOf(channel);
    if (!c)
        return ResultInvalidHandle;
    c->paused = paused != 0;
    // The clock starts anew here, so a resumed channel counts from the first byte.
    c->startMs = s_state.nowMs;
    return ResultOk;
}

OvraResult OvraChannelSetVolume (OvraChannelHandle channel, float volume) {
    Guard guard;
    Channel * c = ChannelOf(channel);
    if (!c)
        return ResultInvalidHandle;
    c->volume = volume;
    return ResultOk;
}

OvraResult OvraChannelSetFrequency (OvraChannelHandle channel, float frequency) {
    Guard guard;
    Channel * c = ChannelOf(channel);
    if (!c)
        return ResultInvalidHandle;
    c->frequency = frequency;
    return ResultOk;
}

OvraResult OvraChannelSetPan (OvraChannelHandle channel, float pan) {
    Guard guard;
    Channel * c = ChannelOf(channel);
    if (!c)
        return ResultInvalidHandle;
    c->pan = pan;
    return ResultOk;
}

OvraResult OvraChannelGetPosition (OvraChannelHandle channel, unsigned * position, unsigned timeUnit) {
    Guard guard;
    Channel * c = ChannelOf(channel);
    // The position is zeroed for both errors, and a bad handle is reported ahead of a bad time
    // unit.
    if (!c || timeUnit != TimeUnitPcmBytes) {
        *position = 0;
        return c ? ResultInvalidParameter : ResultInvalidHandle;
    }
    // The return value is dropped: a channel that has ended gives position 0 and still ResultOk.
    Position(*c, position);
    return ResultOk;
}

OvraResult OvraChannelSet3DAttributes (OvraChannelHandle channel, const OvraVector * position, const OvraVector *) {
    Guard guard;
    Channel * c = ChannelOf(channel);
    if (!c)
        return ResultInvalidHandle;
    c->position = *position;
    return ResultOk;
}

OvraResult OvraChannelSet3DMinMaxDistance (OvraChannelHandle channel, float minDistance, float maxDistance) {
    Guard guard;
    Channel * c = ChannelOf(channel);
    if (!c)
        return ResultInvalidHandle;
    c->minDistance = minDistance;
    c->maxDistance = maxDistance;
    return ResultOk;
}

OvraResult OvraChannelIsPlaying (OvraChannelHandle channel, int * playing) {
    Guard guard;
    Channel * c = ChannelOf(channel);
    if (!c) {
        *playing = 0;
        return ResultInvalidHandle;
    }
    unsigned position = 0;
    *playing = Position(*c, &position);
    return ResultOk;
}

// A loop count of 0 ends the channel at the end of its current pass.
OvraResult OvraChannelSetLoopCount (OvraChannelHandle channel, int loopCount) {
    Guard guard;
    Channel * c = ChannelOf(channel);
    if (!c)
        return ResultInvalidHandle;
    // Only the change from endless looping to 0 sets an end time. The last test keeps a frequency
    // of 0 out of the division.
    if (loopCount == 0 && c->loopCount < 0 && BytesPerSecond(*c)) {
        unsigned passMs = (unsigned)((uint64_t)c->sound->data.size() * 1000 / BytesPerSecond(*c));
        unsigned elapsed = s_state.nowMs - c->startMs;
        // Rounds up to the end of the running pass. With a start at 100, a pass of 1000 ms and a
        // clock of 2600, 2500 ms have elapsed, so the end is 100 + 3 * 1000 = 3100.
        c->endMs = c->startMs + (elapsed / passMs + 1) * passMs;
    }
    c->loopCount = loopCount;
    return ResultOk;
}

} // extern "C"
