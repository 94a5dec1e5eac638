// "Ovra OpenAL Output": the system's software mix played by one OpenAL
// source in a multichannel 16-bit format, fed by a queue of one buffer a
// DSP block that the output timer refills as OpenAL plays them.
// openal32.dll is loaded at run time.
#include "Ovra/src/ovra_codec.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_output_builtin.h"
#include "Ovra/src/ovra_output_timer.h"
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/win32/src/ovra_output_openal_local.h"
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace ovra {

namespace {

// These are values fixed by OpenAL's own interface, so they can't be renumbered. Multichannel
// formats have no constant here because MixFormat asks the driver for them by name.
constexpr int AL_BUFFER = 0x1009;
constexpr int AL_GAIN = 0x100A;
constexpr int AL_PITCH = 0x1003;
constexpr int AL_LOOPING = 0x1007;
constexpr int AL_POSITION = 0x1004;
constexpr int AL_VELOCITY = 0x1006;
constexpr int AL_ORIENTATION = 0x100F;
constexpr int AL_ROLLOFF_FACTOR = 0x1021;
constexpr int AL_SOURCE_STATE = 0x1010;
constexpr int AL_PLAYING = 0x1012;
constexpr int AL_BUFFERS_PROCESSED = 0x1016;
constexpr int AL_FORMAT_MONO16 = 0x1101;
constexpr int ALC_DEVICE_SPECIFIER = 0x1005;
constexpr int ALC_MAJOR_VERSION = 0x1000;
constexpr int ALC_MINOR_VERSION = 0x1001;

// Load stores the address of entry i in pointer slot i of m_al, so this list and the table must
// keep the same order. Adding a function means adding it to OPENAL_ENTRIES, not here.
const char * const s_entryNames[] = {
#define OPENAL_NAME(name, result, arguments) #name,
    OPENAL_ENTRIES(OPENAL_NAME)
#undef OPENAL_NAME
};

// EAX 5's context: version and active sends, speaker configuration.
const GUID s_eax5Context = { 0x57E13437, 0xB932, 0x4AB2, { 0xB8, 0xBD, 0x52, 0x66, 0xC1, 0xA8, 0x87, 0xEE } };

// One library for the process.
HMODULE s_module = nullptr;
// The listener's last settings sent, kept across outputs.
float s_lastDoppler = 0.0f, s_lastDistance = 0.0f, s_lastRolloff = 0.0f;
// The next voice to refill, kept across outputs.
int s_postMixCursor = 0;

// The output's own data sits inside the generic OutputState. OutputPluginState finds it, and the
// size given in MakeDescription must leave room for it.
OutputOpenAL * State (OutputState * state) {
    return static_cast<OutputOpenAL *>(OutputPluginState(state));
}

// Fills the function table once per output. A single missing entry point fails the whole load, so
// code that runs after a successful Load can call through m_al without testing each pointer.
OvraResult Load (OutputOpenAL * s) {
    if (s->m_loaded)
        return ResultOk;
    std::memset(&s->m_al, 0, sizeof(s->m_al));
    if (!s_module)
        s_module = LoadLibraryA("openal32.dll");
    if (!s_module)
        return ResultOutputInit;
    // Treats the table as a plain array of pointers, which holds only while OpenALTable has
    // nothing but function pointers in it.
    auto ** entries = reinterpret_cast<void **>(&s->m_al);
    for (size_t i = 0; i < sizeof(s_entryNames) / sizeof(s_entryNames[0]); ++i) {
        entries[i] = reinterpret_cast<void *>(GetProcAddress(s_module, s_entryNames[i]));
        if (!entries[i])
            return ResultOutputInit;
    }
    // Set only after every entry was found. After a partial load the flag stays false and the next
    // call clears the table and looks everything up again.
    s->m_loaded = true;
    return ResultOk;
}

// Frees only the first m_driverCount names, so the count must go up together with each stored
// name, as Enumerate does.
void FreeNames (OutputOpenAL * s) {
    for (int i = 0; i < s->m_driverCount; ++i)
        OVRA_FREE(s->m_names[i]);
    std::memset(s->m_names, 0, sizeof(s->m_names));
    s->m_driverCount = 0;
}

// Opens a device with a current context; false (nothing left open) when
// any step fails.
bool OpenCurrent (OutputOpenAL * s, const char * name, void ** outDevice, void ** outContext) {
    const OpenALTable & al = s->m_al;
    *outDevice = al.alcOpenDevice(name);
    *outContext = *outDevice ? al.alcCreateContext(*outDevice, nullptr) : nullptr;
    if (*outContext) {
        // Reading the error clears it, so the check after alcMakeContextCurrent sees only what
        // that call caused.
        al.alcGetError(*outDevice);
        al.alcMakeContextCurrent(*outContext);
        if (al.alcGetError(*outDevice) == 0)
            return true;
    }
    // Undoes the steps in reverse: the context belongs to the device and has to go first. Either
    // pointer may be null here, depending on which step failed.
    if (*outContext)
        al.alcDestroyContext(*outContext);
    if (*outDevice)
        al.alcCloseDevice(*outDevice);
    *outDevice = *outContext = nullptr;
    return false;
}

// The counterpart of a successful OpenCurrent. The context is made non-current first, because
// OpenAL refuses to destroy the current one, and a device can't be closed while it still has a
// context.
void CloseCurrent (OutputOpenAL * s, void * device, void * context) {
    s->m_al.alcMakeContextCurrent(nullptr);
    s->m_al.alcDestroyContext(context);
    s->m_al.alcCloseDevice(device);
}

// Builds the list of driver names once; m_driversRead makes later calls return at once until Close
// clears it. Every query and Init go through here, so it is also what loads the library for them.
OvraResult Enumerate (OutputState * state) {
    OutputOpenAL * s = State(state);
    Output * output = OutputFromState(state);
    if (output->m_driversRead)
        return ResultOk;
    OvraResult result = Load(s);
    if (result != ResultOk)
        return result;
    s->m_loadedForEnumeration = true;
    // An earlier call may have stopped halfway, for example out of memory, with names already
    // stored. They are dropped so that the list starts from zero.
    FreeNames(s);
    // With a null device OpenAL returns all device names in one block, each ended by a zero and
    // the block by an empty name. The loop therefore steps by strlen + 1 and stops at the empty
    // string or at OPENAL_DRIVERS names.
    const char * list = s->m_al.alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
    for (const char * name = list; name && *name && s->m_driverCount < OPENAL_DRIVERS; name += std::strlen(name) + 1) {
        void *device = nullptr, *context = nullptr;
        // A device that won't open is left out of the list rather than failing the enumeration, so
        // driver indices count only devices that opened.
        if (!OpenCurrent(s, name, &device, &context))
            continue;
        int major = 0, minor = 0;
        s->m_al.alcGetIntegerv(device, ALC_MAJOR_VERSION, 4, &major);
        s->m_al.alcGetIntegerv(device, ALC_MINOR_VERSION, 4, &minor);
        // The opened device reports its own specifier, and that is what gets listed. Two list
        // entries that open the same device give the same specifier, and the second is skipped by
        // the strcmp loop.
        const char * specifier = s->m_al.alcGetString(device, ALC_DEVICE_SPECIFIER);
        // Starting as "listed" is how a device gets rejected: no specifier, or a major or minor
        // version below 1, skips both the duplicate search and the copy.
        bool listed = !specifier || major < 1 || minor < 1;
        for (int i = 0; !listed && i < s->m_driverCount; ++i)
            listed = !std::strcmp(s->m_names[i], specifier);
        if (!listed) {
            const size_t length = std::strlen(specifier);
            // The string belongs to OpenAL and the device is closed just below, so the output
            // keeps its own copy, freed by FreeNames.
            auto * copy = static_cast<char *>(OVRA_ALLOC((uint32_t)length + 1));
            if (!copy) {
                CloseCurrent(s, device, context);
                return ResultOutOfMemory;
            }
            std::memcpy(copy, specifier, length + 1);
            s->m_names[s->m_driverCount++] = copy;
        }
        CloseCurrent(s, device, context);
    }
    // Set only after the full pass, so a call that failed partway is repeated from the start.
    // Finding no device at all still counts as success, with a count of 0.
    output->m_driversRead = true;
    return ResultOk;
}

OvraResult GetNumDrivers (OutputState * state, int * outCount) {
    if (!outCount)
        return ResultInvalidParameter;
    *outCount = 0;
    OvraResult result = Enumerate(state);
    if (result == ResultOk)
        *outCount = State(state)->m_driverCount;
    return result;
}

OvraResult GetDriverName (OutputState * state, int index, char * name, int nameLength) {
    OvraResult result = Enumerate(state);
    if (result != ResultOk)
        return result;
    OutputOpenAL * s = State(state);
    if (index < 0 || index >= s->m_driverCount)
        return ResultInvalidParameter;
    // A null or zero-length buffer is accepted: the call then only checks that the index is valid.
    if (name && nameLength >= 1)
        OutputCopyDriverName(s->m_names[index], name, nameLength);
    return ResultOk;
}

// The EAX level, the voices made at init and those the capability query
// reports, by the first extension present.
struct EaxVoices {
    const char * m_extension;
    int m_level;
    int m_init;
    int m_reported;
    uint32_t m_caps;
};
// Ordered from newest to oldest, since EaxOfCurrent takes the first match and a driver may offer
// several of these. With EAX4.0 present, Init aims for at most 60 sources while the capability
// query reports 64.
const EaxVoices s_eaxVoices[] = { { "EAX5.0", 1, 128, 128, 0x800 }, { "EAX4.0", 2, 60, 64, 0x400 }, { "EAX3.0", 3, 60, 64, 0x200 }, { "EAX2.0", 4, 30, 32, 0x100 } };
const EaxVoices s_noEax = { nullptr, 0, 8, 8, 0 };

// Extension functions aren't exports of the library; they are asked for by name while a context is
// current. The result is null when the driver lacks the function, so callers test it before use.
template <class T>
T Entry (const OutputOpenAL * s, const char * name) {
    return reinterpret_cast<T>(s->m_al.alGetProcAddress(name));
}

// Eax5SpeakerMode makes this call before it reads the speaker configuration, and Init makes it
// once for the playing context. It relies on alGetError, so an error left over from an earlier
// call would be reported as its failure.
OvraResult SetEax5Version (const OutputOpenAL * s, EaxFn set) {
    uint32_t version[2] = { 6, 2 };
    set(&s_eax5Context, 8, 0, version, sizeof(version));
    return s->m_al.alGetError() == 0 ? ResultOk : ResultOutputDriverCall;
}

// EAX 5's speaker configuration as a speaker mode (unchanged for the
// values that name none).
OvraResult Eax5SpeakerMode (const OutputOpenAL * s, int * ioMode) {
    EaxFn get = Entry<EaxFn>(s, "EAXGet"), set = Entry<EaxFn>(s, "EAXSet");
    if (!get || !set)
        return ResultOutputDriverCall;
    OvraResult result = SetEax5Version(s, set);
    if (result != ResultOk)
        return result;
    // Starts at -1 so that a call which writes nothing falls outside the table below and leaves
    // the mode as it was.
    int32_t config = -1;
    get(&s_eax5Context, 7, 0, &config, sizeof(config));
    if (s->m_al.alGetError() != 0)
        return ResultOutputDriverCall;
    // Indexed by the configuration value: 3 gives mode 5, for example. Anything outside 0 to 5
    // never reaches the table.
    static const int s_modes[] = { 2, 2, 3, 5, 0, 6 };
    if (config >= 0 && config <= 5)
        *ioMode = s_modes[config];
    return ResultOk;
}

// Needs a current context, since extensions are asked of that context's device. Returns a
// reference to static data, so it stays valid after the device is closed.
const EaxVoices & EaxOfCurrent (const OutputOpenAL * s) {
    for (const EaxVoices & v : s_eaxVoices)
        if (s->m_al.alIsExtensionPresent(v.m_extension))
            return v;
    return s_noEax;
}

// Opens the device for the length of the query and closes it again, so everything that depends on
// the driver must be read before CloseCurrent. Each out pointer may be null.
OvraResult GetDriverCapsEx2 (OutputState * state, int index, uint32_t * outCaps, int * outMinRate, int * outMaxRate, int * outSpeakerMode, int * outHw2d, int * outHw3d, int * outHwTotal) {
    OvraResult result = Enumerate(state);
    if (result != ResultOk)
        return result;
    OutputOpenAL * s = State(state);
    if (index < 0 || index >= s->m_driverCount)
        return ResultInvalidParameter;
    const char * name = s->m_names[index];
    const bool emulated = !std::strcmp(name, "Generic Software") || !std::strcmp(name, "DirectSound") || !std::strcmp(name, "MMSYSTEM");
    uint32_t caps = (emulated ? 0x2 : 0x1) | 0x10;
    void *device = nullptr, *context = nullptr;
    if (!OpenCurrent(s, name, &device, &context))
        return ResultOutputInit;
    const EaxVoices & eax = EaxOfCurrent(s);
    caps |= eax.m_caps;
    if (eax.m_level == 1 && outSpeakerMode) {
        // The caller's value is read as well as written: it is kept when the configuration names
        // no mode, and replaced by 2 when the query fails.
        int mode = *outSpeakerMode;
        *outSpeakerMode = Eax5SpeakerMode(s, &mode) == ResultOk ? mode : 2;
    }
    CloseCurrent(s, device, context);
    // The flags are added to what is there, so the caller must have set the value beforehand.
    if (outCaps)
        *outCaps |= caps;
    if (outMinRate)
        *outMinRate = OPENAL_RATE;
    if (outMaxRate)
        *outMaxRate = OPENAL_RATE;
    // The three counts are equal because 2D and 3D voices come from the same pool.
    for (int * out : { outHw2d, outHw3d, outHwTotal })
        if (out)
            *out = eax.m_reported;
    return ResultOk;
}

// Declared early because Init uses it to undo a partial start.
OvraResult Close (OutputState * state);

// The voices, one pool for 2D and 3D sounds alike.
OvraResult MakeVoices (OutputOpenAL * s, Output * output) {
    // Zero voices is a valid result: when the mix takes every source, no pool is made and the
    // output still plays the software mix.
    const int count = s->m_hardwareChannels;
    if (count <= 0)
        return ResultOk;
    auto * pool = OvraNew<ChannelPool>();
    auto * channels = static_cast<ChannelOpenAL *>(OVRA_ALLOC((uint32_t)count * sizeof(ChannelOpenAL)));
    if (!pool || !channels) {
        OvraDelete(pool);
        OVRA_FREE(channels);
        return ResultOutOfMemory;
    }
    // Both pointers name the same pool, so it must be released only once; FreeVoices does this
    // through m_pool2d alone.
    output->m_pool2d = output->m_pool3d = pool;
    s->m_channels = channels;
    OvraResult result = pool->init(count, 0, 0);
    for (int i = 0; i < count; ++i) {
        // The memory is raw, so each voice is constructed in place. The loop goes on after a
        // failure, doing only the construction, so that m_channelCount matches the objects
        // FreeVoices will release and destroy.
        new (&channels[i]) ChannelOpenAL();
        s->m_channelCount = i + 1;
        if (result == ResultOk)
            result = channels[i].init(s, output->m_system);
        if (result == ResultOk)
            result = pool->setChannel(i, &channels[i], 0);
    }
    return result;
}

// Works on a half-built set as well: without a pool or a channel array the matching step is
// skipped. The pool goes first because it still refers to the channels.
void FreeVoices (OutputOpenAL * s, Output * output) {
    // The pool deletes itself once it has released its channels.
    if (output->m_pool2d)
        output->m_pool2d->release();
    output->m_pool2d = output->m_pool3d = nullptr;
    for (int i = 0; s->m_channels && i < s->m_channelCount; ++i) {
        // The voices were made with placement new in one allocation, so each destructor is called
        // by hand before the block is freed as a whole.
        s->m_channels[i].release();
        s->m_channels[i].~ChannelOpenAL();
    }
    OVRA_FREE(s->m_channels);
    s->m_channels = nullptr;
    s->m_channelCount = 0;
}

// Maps a channel count to the driver's number for a 16-bit format. Counts without a format, such
// as 3 or 5, give 0, and OpenAL also answers 0 for a name it doesn't know; Init treats both as
// failure.
int MixFormat (const OutputOpenAL * s, int channels) {
    const char * name = nullptr;
    switch (channels) {
        case 1:
            name = "AL_FORMAT_MONO16";
            break;
        case 2:
            name = "AL_FORMAT_STEREO16";
            break;
        case 4:
            name = "AL_FORMAT_QUAD16";
            break;
        case 6:
            name = "AL_FORMAT_51CHN16";
            break;
        case 7:
            name = "AL_FORMAT_61CHN16";
            break;
        case 8:
            name = "AL_FORMAT_71CHN16";
            break;
        default:
            return 0;
    }
    return s->m_al.alGetEnumValue(name);
}

OvraResult Init (OutputState * state, int driver, uint32_t, int * ioRate, int channels, int * ioFormat, int blockLength, int blockCount, void *) {
    OutputOpenAL * s = State(state);
    Output * output = OutputFromState(state);
    // Everything Close looks at is cleared before the first step that can fail, so Close never
    // acts on stale pointers or counts.
    s->m_device = s->m_context = nullptr;
    s->m_mixBuffer = nullptr;
    s->m_hardwareChannels = s->m_sourceCount = 0;
    s->m_slots = nullptr;
    s->m_eaxSet = s->m_eaxGet = nullptr;
    s->m_eaxSetBufferMode = s->m_eaxGetBufferMode = nullptr;
    s->m_channels = nullptr;
    s->m_channelCount = 0;
    s->m_mixRoomMuted = false;
    s->m_base = output;
    OvraResult result = Enumerate(state);
    if (result != ResultOk)
        return result;
    if (s->m_driverCount == 0 || driver < 0 || driver >= s->m_driverCount || blockLength <= 0 || blockCount <= 0 || channels <= 0)
        return ResultOutputInit;
    s->m_outputChannels = channels;
    // The rate and format are dictated, not negotiated: whatever the caller asked for is
    // overwritten with the values this output plays.
    if (ioRate)
        *ioRate = OPENAL_RATE;
    if (ioFormat)
        *ioFormat = FormatPcm16;
    s->m_blockCount = blockCount;
    s->m_blockLength = blockLength;
    // Worked out wide: a block past what OpenAL takes is refused.
    const uint64_t blockBytes = 2ull * (uint64_t)channels * (uint64_t)blockLength;
    if (blockBytes * (uint64_t)blockCount > 0x7FFFFFFF)
        return ResultOutOfMemory;
    // Fits in 32 bits because the whole ring was just checked. Six channels and 1024 samples make
    // 2 * 6 * 1024 = 12288 bytes a block, and four blocks make a ring of 49152.
    s->m_blockBytes = (int32_t)blockBytes;
    const OpenALTable & al = s->m_al;
    if (!OpenCurrent(s, s->m_names[driver], &s->m_device, &s->m_context))
        return ResultOutputInit;
    al.alcGetError(s->m_device);
    al.alSpeedOfSound(340.0f);
    if (al.alcGetError(s->m_device) != 0) {
        Close(state);
        return ResultOutputInit;
    }
    const EaxVoices & eax = EaxOfCurrent(s);
    s->m_eaxLevel = eax.m_level;
    s->m_voiceLimit = eax.m_init;
    s->m_eaxGet = Entry<EaxFn>(s, "EAXGet");
    s->m_eaxSet = Entry<EaxFn>(s, "EAXSet");
    // Without both functions EAX is switched off, but the voice limit taken from the extension
    // stays as it is.
    if (!s->m_eaxGet || !s->m_eaxSet)
        s->m_eaxLevel = 0;
    if (al.alIsExtensionPresent("EAX-RAM")) {
        s->m_eaxGetBufferMode = al.alGetProcAddress("EAXGetBufferMode");
        s->m_eaxSetBufferMode = al.alGetProcAddress("EAXSetBufferMode");
    }
    // A failure is ignored on purpose: the mix and the voices don't depend on it. The error reads
    // that follow discard whatever it left behind.
    if (s->m_eaxLevel == 1)
        (void)SetEax5Version(s, s->m_eaxSet);
    al.alGetError();
    al.alcGetError(s->m_device);
    // The system's own limit can lower the number of sources but never raise it above what the EAX
    // level allows.
    if (output->m_system)
        s->m_voiceLimit = std::min(s->m_voiceLimit, output->m_system->m_hardwareLimits[3]);
    // The sources past the mix's are the voices.
    if (s->m_voiceLimit - channels < 0) {
        Close(state);
        return ResultOutputInit;
    }
    s->m_mixBuffer = static_cast<uint8_t *>(OVRA_ALLOC((uint32_t)(s->m_blockBytes * blockCount)));
    s->m_slots = static_cast<SourceSlot *>(OVRA_ALLOC((uint32_t)(s->m_voiceLimit * sizeof(SourceSlot))));
    if (!s->m_mixBuffer || !s->m_slots) {
        Close(state);
        return ResultOutOfMemory;
    }
    // Zero is silence in 16-bit PCM. The first data given to the buffers comes from here, before
    // anything has been mixed.
    std::memset(s->m_mixBuffer, 0, (size_t)s->m_blockBytes * blockCount);
    std::memset(s->m_slots, 0, s->m_voiceLimit * sizeof(SourceSlot));
    // Makes sources until the limit or until the driver refuses one, which is not an error in
    // itself. With a limit of 30, a driver that stops at 20 and 2 output channels, slots 0 to 17
    // become voices and 18 and 19 belong to the mix.
    while (s->m_sourceCount < s->m_voiceLimit) {
        SourceSlot & slot = s->m_slots[s->m_sourceCount];
        al.alGetError();
        al.alGenSources(1, &slot.m_source);
        if (al.alGetError() != 0)
            break;
        slot.m_buffers = static_cast<uint32_t *>(OVRA_ALLOC((uint32_t)(blockCount * sizeof(uint32_t))));
        if (!slot.m_buffers) {
            // Counted although it is incomplete, so that Close deletes the source just generated.
            ++s->m_sourceCount;
            Close(state);
            return ResultOutOfMemory;
        }
        // Buffer names never generated stay 0, which alDeleteBuffers accepts and ignores, so Close
        // can pass the full array.
        std::memset(slot.m_buffers, 0, blockCount * sizeof(uint32_t));
        for (int i = 0; i < blockCount; ++i) {
            al.alGenBuffers(1, &slot.m_buffers[i]);
            if (s->m_eaxSetBufferMode)
                reinterpret_cast<EaxSetBufferModeFn>(s->m_eaxSetBufferMode)(1, &slot.m_buffers[i], al.alGetEnumValue("AL_STORAGE_ACCESSIBLE"));
            // Gives each buffer one block of mono silence, 2 bytes a sample. Start later replaces
            // the contents of the mix source's buffers with the real output format.
            al.alBufferData(slot.m_buffers[i], AL_FORMAT_MONO16, s->m_mixBuffer, 2 * blockLength, OPENAL_RATE);
            if (al.alGetError() != 0)
                break;
        }
        ++s->m_sourceCount;
    }
    // The last slots, one for each output channel, are set aside for the mix, and all those before
    // them are voices. The difference is negative when the driver gave too few sources, which the
    // next test catches.
    s->m_hardwareChannels = s->m_firstMixSource = s->m_sourceCount - channels;
    if (s->m_sourceCount < channels) {
        Close(state);
        return ResultOutputInit;
    }
    if ((result = MakeVoices(s, output)) != ResultOk) {
        Close(state);
        return result;
    }
    s->m_mixFormat = MixFormat(s, channels);
    if (!s->m_mixFormat) {
        Close(state);
        return ResultOutputDriverCall;
    }
    // The voices are for 2D and 3D sounds alike.
    output->m_hw2d = output->m_hw3d = output->m_hwTotal = s->m_channels ? s->m_hardwareChannels : 0;
    // Start, GetPosition and Update test this flag, so it is set last, once every resource they
    // use exists.
    s->m_initialised = true;
    return ResultOk;
}

// The mix plays through a single source, the first one set aside, since one multichannel buffer
// holds all the speakers. Valid only after Init has filled the slots.
SourceSlot & MixSource (OutputOpenAL * s) {
    return s->m_slots[s->m_firstMixSource];
}

OvraResult Start (OutputState * state) {
    OutputOpenAL * s = State(state);
    if (!s->m_initialised)
        return ResultNotInitialised;
    const OpenALTable & al = s->m_al;
    // Block 0 is queued first, so the position that Unlock and GetPosition work from has to begin
    // at 0 too.
    s->m_mixPosition = 0;
    for (int i = s->m_firstMixSource; i < s->m_sourceCount; ++i)
        s->m_slots[i].m_inUse = true;
    SourceSlot & mix = MixSource(s);
    // Queues every buffer in ring order. From here on the number of buffers in the queue stays at
    // m_blockCount, because Unlock puts back each one it takes out.
    for (int i = 0; i < s->m_blockCount; ++i) {
        al.alBufferData(mix.m_buffers[i], s->m_mixFormat, s->m_mixBuffer + (size_t)i * s->m_blockBytes, s->m_blockBytes, OPENAL_RATE);
        al.alSourceQueueBuffers(mix.m_source, 1, &mix.m_buffers[i]);
    }
    OvraResult result = OutputTimerStart(OutputFromState(state), &s->m_timer);
    if (result != ResultOk)
        return result;
    al.alSourcef(mix.m_source, AL_GAIN, 1.0f);
    al.alSourcef(mix.m_source, AL_PITCH, 1.0f);
    // OpenAL never marks the buffers of a looping source as processed, so with looping on Unlock
    // would have nothing to refill.
    al.alSourcei(mix.m_source, AL_LOOPING, 0);
    al.alSourcePlay(mix.m_source);
    return ResultOk;
}

OvraResult Stop (OutputState * state) {
    OutputOpenAL * s = State(state);
    if (!s->m_initialised)
        return ResultOk;
    // The timer is stopped before the source is touched, since it drives the refills and would
    // otherwise work on a queue that is being taken apart. If it can't be stopped, the source is
    // left as it is.
    OvraResult result = OutputTimerStop(&s->m_timer);
    if (result != ResultOk)
        return result;
    SourceSlot & mix = MixSource(s);
    s->m_al.alSourceStop(mix.m_source);
    // Setting buffer 0 on a stopped source empties its queue, so the next Start can fill and queue
    // the same buffers again.
    s->m_al.alSourcei(mix.m_source, AL_BUFFER, 0);
    for (int i = s->m_firstMixSource; i < s->m_sourceCount; ++i)
        s->m_slots[i].m_inUse = false;
    return ResultOk;
}

// A source that played every buffer has run dry: it starts again, and
// the position is where the refills stand.
OvraResult GetPosition (OutputState * state, uint32_t * outPosition) {
    if (!outPosition)
        return ResultInvalidParameter;
    OutputOpenAL * s = State(state);
    if (!s->m_initialised)
        return ResultNotInitialised;
    SourceSlot & mix = MixSource(s);
    int processed = 0;
    s->m_al.alGetSourcei(mix.m_source, AL_BUFFERS_PROCESSED, &processed);
    // Every buffer being processed means nothing is left to play. Playing again starts from the
    // head of the queue, so the count is taken as 0.
    if (processed == s->m_blockCount) {
        s->m_al.alSourcePlay(mix.m_source);
        processed = 0;
    }
    // The oldest queued buffer begins at m_mixPosition, and the processed ones lie behind the play
    // point. With blocks of 1024, four blocks, a mix position of 3072 and 2 processed, the result
    // is (2048 + 3072) % 4096 = 1024 samples.
    const uint32_t ring = (uint32_t)s->m_blockLength * (uint32_t)s->m_blockCount;
    *outPosition = ((uint32_t)processed * (uint32_t)s->m_blockLength + (uint32_t)s->m_mixPosition) % ring;
    return ResultOk;
}

// Offsets and lengths are in bytes. The range is cut at the end of the ring and never wraps into a
// second part: with a ring of 49152, an offset of 45056 and a length of 8192, the caller gets 4096
// bytes.
OvraResult Lock (OutputState * state, uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    OutputOpenAL * s = State(state);
    if (!s->m_mixBuffer || !outPtr1 || !outLen1)
        return ResultInvalidParameter;
    const uint32_t total = (uint32_t)s->m_blockBytes * (uint32_t)s->m_blockCount;
    if (offset >= total)
        return ResultInvalidParameter;
    *outPtr1 = s->m_mixBuffer + offset;
    *outLen1 = std::min(length, total - offset);
    if (outPtr2)
        *outPtr2 = nullptr;
    if (outLen2)
        *outLen2 = 0;
    return ResultOk;
}

// Each whole block written goes to the buffer OpenAL finished longest ago.
OvraResult Unlock (OutputState * state, void * ptr1, void *, uint32_t len1, uint32_t) {
    OutputOpenAL * s = State(state);
    if (!s->m_mixBuffer)
        return ResultInvalidParameter;
    const OpenALTable & al = s->m_al;
    SourceSlot & mix = MixSource(s);
    auto * p = static_cast<const uint8_t *>(ptr1);
    // In samples, not bytes. It can't overflow, because Init bounded the same product multiplied
    // by the bytes of a sample frame.
    const int32_t ring = s->m_blockLength * s->m_blockCount;
    // Only whole blocks are sent: 30000 bytes with blocks of 12288 refill two buffers, and the
    // remaining 5424 bytes are not queued.
    for (uint32_t left = len1; p && left >= (uint32_t)s->m_blockBytes; left -= (uint32_t)s->m_blockBytes, p += s->m_blockBytes) {
        uint32_t buffer = 0;
        al.alGetError();
        // Fails when OpenAL hasn't finished a buffer yet. The loop then ends without moving
        // m_mixPosition, so the position still matches what is really queued.
        al.alSourceUnqueueBuffers(mix.m_source, 1, &buffer);
        if (al.alGetError() != 0)
            break;
        al.alBufferData(buffer, s->m_mixFormat, p, s->m_blockBytes, OPENAL_RATE);
        al.alSourceQueueBuffers(mix.m_source, 1, &buffer);
        s->m_mixPosition = (s->m_mixPosition + s->m_blockLength) % ring;
    }
    // A source stops by itself when its queue runs dry, and queueing more buffers doesn't restart
    // it. This check gets the sound going again after a late refill.
    int sourceState = 0;
    al.alGetSourcei(mix.m_source, AL_SOURCE_STATE, &sourceState);
    if (sourceState != AL_PLAYING)
        al.alSourcePlay(mix.m_source);
    return ResultOk;
}

// The listener, sent when it or the system's 3D settings changed.
OvraResult Update (OutputState * state) {
    OutputOpenAL * s = State(state);
    if (!s->m_initialised)
        return ResultOk;
    SystemI * system = OutputFromState(state)->m_system;
    // OpenAL has one listener. With several in the system it keeps the default values of Listener,
    // and the voices are placed one by one in the loop at the end.
    Listener one;
    if (system->m_listenerCount == 1)
        one = system->m_listeners[0];
    const bool changed = system->m_listeners[0].m_moved || system->m_listeners[0].m_turned;
    if (!changed && system->m_dopplerScale == s_lastDoppler && system->m_distanceFactor == s_lastDistance && system->m_rolloffScale == s_lastRolloff)
        return ResultOk;
    // OpenAL's axes are right-handed.
    const float z = (system->m_initFlags & OVRA_INIT_LEFT_HANDED) ? 1.0f : -1.0f;
    const OpenALTable & al = s->m_al;
    const float position[3] = { one.m_position.x, one.m_position.y, one.m_position.z * z };
    const float velocity[3] = { one.m_velocity.x, one.m_velocity.y, one.m_velocity.z * z };
    const float orientation[6] = { one.m_forward.x, one.m_forward.y, one.m_forward.z * z, one.m_up.x, one.m_up.y, one.m_up.z * z };
    al.alListenerfv(AL_POSITION, position);
    al.alListenerfv(AL_VELOCITY, velocity);
    al.alListenerfv(AL_ORIENTATION, orientation);
    // Rolloff belongs to each source in OpenAL, not to the listener, so it is set on all of them,
    // the mix's included.
    for (int i = 0; i < s->m_sourceCount; ++i)
        al.alSourcef(s->m_slots[i].m_source, AL_ROLLOFF_FACTOR, system->m_rolloffScale);
    al.alDopplerFactor(system->m_dopplerScale);
    // 340 is metres a second, scaled to the game's units: at 3.28 units a metre the speed is
    // 1115.2. Init sets the unscaled value.
    al.alSpeedOfSound(system->m_distanceFactor * 340.0f);
    s_lastDoppler = system->m_dopplerScale;
    s_lastDistance = system->m_distanceFactor;
    s_lastRolloff = system->m_rolloffScale;
    // The voices OpenAL cannot place by itself follow the listener. Idle
    // and 2D voices are passed over (their refusal would end the update).
    for (int i = 0; i < s->m_channelCount; ++i) {
        ChannelOpenAL & voice = s->m_channels[i];
        const ChannelI * channel = voice.m_channel;
        if (!channel || !voice.m_sample || !(voice.m_sample->m_mode & Mode3d))
            continue;
        if (system->m_listenerCount > 1 || (channel->m_mode & (ModeRolloffCustom | ModeRolloffLinear))) {
            OvraResult result = voice.Set3DAttributes();
            if (result != ResultOk)
                return result;
        }
    }
    return ResultOk;
}

// Half the voices refill after each mix, in turn.
OvraResult PostMix (OutputState * state) {
    OutputOpenAL * s = State(state);
    const int count = s->m_channelCount;
    // Rounded up, so a single voice is still refilled: 5 voices give 3 refills a call, and two
    // calls reach them all. With no voices the loop doesn't run.
    for (int k = 0; k < (count + 1) / 2; ++k) {
        // The cursor outlives an output, so it can lie beyond the voices of a later, smaller one.
        // Testing before use covers that as well as the normal wrap.
        if (s_postMixCursor >= count)
            s_postMixCursor = 0;
        ChannelOpenAL & voice = s->m_channels[s_postMixCursor++];
        OvraResult result = voice.refill();
        if (result != ResultOk)
            return result;
    }
    return ResultOk;
}

// A software sample in memory, read by the voices' own wave tables.
OvraResult CreateSample (OutputState * state, uint32_t mode, void * waveFormat, void ** ioSample) {
    if (!ioSample)
        return ResultInvalidParameter;
    const auto * format = static_cast<const CodecWaveFormat *>(waveFormat);
    // Only formats with a bit size: the compressed ones (7, 10) as well as
    // the other block formats are 25 here.
    if (format && format->m_format != 0 && SampleFrameBytes(format->m_format, 1, 8) == 0)
        return ResultFormat;
    // The void pointer holds a SampleHardware address, so it goes back through that type before
    // the cast down. Casting straight to SampleOpenAL would be wrong if the base doesn't lie at
    // offset 0.
    auto * sample = static_cast<SampleOpenAL *>(static_cast<SampleHardware *>(*ioSample));
    const bool made = !sample;
    if (made && !(sample = OvraNew<SampleOpenAL>()))
        return ResultOutOfMemory;
    if (format) {
        OvraResult result = SampleDataAllocate(&sample->m_data, format->m_format, (int)format->m_channels, format->m_lengthPcm, 0, (mode & ModeOpenMemoryInPlace) != 0);
        if (result != ResultOk) {
            // Only a sample made in this call is released; one passed in still belongs to the
            // caller.
            if (made)
                sample->release();
            return result;
        }
        sample->m_format = (int32_t)format->m_format;
        sample->m_channels = (int32_t)format->m_channels;
        sample->m_length = format->m_lengthPcm;
        sample->m_bytes = sample->m_data.m_bytes;
        sample->m_defaultFrequency = (float)format->m_frequency;
        sample->m_wave.m_length = format->m_lengthPcm;
        sample->m_wave.m_channels = (int32_t)format->m_channels;
        sample->m_wave.m_format = (int32_t)format->m_format;
        // Shares the memory held by m_data instead of copying it, so the wave must be updated
        // whenever the sample's data is allocated anew.
        sample->m_wave.m_data = sample->m_data.m_data;
    }
    sample->m_mode = mode;
    sample->m_system = OutputFromState(state)->m_system;
    *ioSample = static_cast<SampleHardware *>(sample);
    return ResultOk;
}

OvraResult SetReverbProperties (OutputState * state, const void * properties) {
    return OpenALSetReverbEax(State(state), static_cast<const ReverbEnvironment *>(properties));
}

// The handle is the OpenAL device, null until Init has opened it and again after Close.
OvraResult GetHandle (OutputState * state, void ** outHandle) {
    if (!outHandle)
        return ResultInvalidParameter;
    *outHandle = State(state)->m_device;
    return ResultOk;
}

int GetSampleMaxChannels (OutputState *, uint32_t, int) {
    return 16;
}

// Also called by Init at various stages of a failed start, so each step copes with things that
// were never made. The order matters: timer, voices, sources, context, and the library last,
// because every call before it goes through its functions.
OvraResult Close (OutputState * state) {
    OutputOpenAL * s = State(state);
    Output * output = OutputFromState(state);
    OutputTimerClose(&s->m_timer);
    FreeVoices(s, output);
    for (int i = 0; s->m_slots && i < s->m_sourceCount; ++i) {
        SourceSlot & slot = s->m_slots[i];
        // The source goes before its buffers, because OpenAL refuses to delete a buffer that is
        // still attached to a source.
        s->m_al.alDeleteSources(1, &slot.m_source);
        if (slot.m_buffers) {
            s->m_al.alDeleteBuffers(s->m_blockCount, slot.m_buffers);
            OVRA_FREE(slot.m_buffers);
        }
    }
    OVRA_FREE(s->m_slots);
    s->m_slots = nullptr;
    s->m_sourceCount = 0;
    OVRA_FREE(s->m_mixBuffer);
    s->m_mixBuffer = nullptr;
    if (s->m_context)
        CloseCurrent(s, s->m_device, s->m_context);
    else if (s->m_device)
        s->m_al.alcCloseDevice(s->m_device);
    s->m_device = s->m_context = nullptr;
    FreeNames(s);
    if (s_module)
        FreeLibrary(s_module);
    s_module = nullptr;
    // The addresses in m_al died with the library. Clearing m_loaded and m_driversRead makes the
    // next query load it and list the devices again.
    s->m_loaded = s->m_loadedForEnumeration = s->m_initialised = false;
    output->m_driversRead = false;
    return ResultOk;
}

OutputDescription MakeDescription () {
    // Zeroed first, so any callback not assigned below is null.
    OutputDescription d = {};
    d.m_name = "Ovra OpenAL Output";
    d.m_version = OVRA_OUTPUT_VERSION;
    d.m_polling = 1;
    d.m_type = 8;
    // The plugin's data follows the generic state at a fixed offset, and both parts must be
    // counted for State to point at enough memory.
    d.m_size = (uint32_t)(OVRA_OUTPUT_PLUGIN_OFFSET + sizeof(OutputOpenAL));
    d.m_getNumDrivers = GetNumDrivers;
    d.m_getDriverName = GetDriverName;
    d.m_getDriverCapsEx2 = GetDriverCapsEx2;
    d.m_init = Init;
    d.m_close = Close;
    d.m_start = Start;
    d.m_stop = Stop;
    d.m_update = Update;
    d.m_getHandle = GetHandle;
    d.m_getPosition = GetPosition;
    d.m_lock = Lock;
    d.m_unlock = Unlock;
    d.m_getSampleMaxChannels = GetSampleMaxChannels;
    d.m_createSample = CreateSample;
    d.m_postMix = PostMix;
    d.m_setReverbProperties = SetReverbProperties;
    return d;
}

const OutputDescription s_description = MakeDescription();

} // namespace

// Points to static data, so the caller must not free it.
const OutputDescription * OutputOpenALDescription () {
    return &s_description;
}

} // namespace ovra
