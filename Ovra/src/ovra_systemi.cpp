/*
 * Implements the sound system object: choosing an output driver, building the mixer around it,
 * keeping stream buffers filled, and tearing it down in order. Settings are stored first, then
 * init closes an earlier run, creates and opens the output and lets initSoftware build units,
 * groups, channels and threads. While running, update drives channels and the driver, and a stream
 * thread, or update itself, refills streams. close undoes whatever was built, including half-built
 * state, and release also drops the plugin factory and the object. Systems sit in a global list
 * through which channel handles are resolved.
 */
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/src/ovra_async.h"
#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_channelpool.h"
#include "Ovra/src/ovra_dsp_effects.h"
#include "Ovra/src/ovra_dsp_filters.h"
#include "Ovra/src/ovra_file.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_output_builtin.h"
#include "Ovra/src/ovra_output_software.h"
#include "Ovra/src/ovra_pluginfactory.h"
#include "Ovra/src/ovra_profile.h"
#include "Ovra/src/ovra_soundi.h"
#include <new>

using namespace ovra;

namespace {

// The outputs and effects in their registration order: the order in which
// an output type is looked for. Those without a description are not part
// of this build and answer 66.
const char * const s_outputNames[] = {
    "Ovra DirectSound Output",
    "Ovra WinMM Output",
    "Ovra WASAPI Output",
    "Ovra ASIO Output",
    "Ovra OpenAL Output",
    "Ovra WavWriter Output - Non real-time",
    "Ovra NoSound Output",
    "Ovra NoSound Output - Non real-time",
};
// Each string must match a comparison in BuiltinDsp exactly: a name that finds no description
// there is skipped by registerPlugins without an error. createDSPByType walks the registered list
// and takes the first type match.
const char * const s_dspNames[] = {
    "Ovra Oscillator",
    "Ovra Lowpass",
    "Ovra IT Lowpass",
    "Ovra Lowpass Simple",
    "Ovra Highpass",
    "Ovra Echo",
    "Ovra Flange",
    "Ovra Distortion",
    "Ovra Normalize",
    "Ovra ParamEQ",
    "Ovra Pitch Shifter",
    "Ovra Chorus",
    "Ovra Reverb",
    "Ovra IT Echo",
    "Ovra Compressor",
    "SFX Reverb",
};

// Turns a table name into its driver description. Null means the name is unknown here, and
// registerPlugins passes over it. The order of these tests has no effect on registration, which
// follows s_outputNames.
const OutputDescription * BuiltinOutput (const char * name) {
    if (!StrCmp(name, "Ovra WASAPI Output"))
        return OutputWasapiDescription();
    if (!StrCmp(name, "Ovra DirectSound Output"))
        return OutputDSoundDescription();
    if (!StrCmp(name, "Ovra WinMM Output"))
        return OutputWinmmDescription();
    if (!StrCmp(name, "Ovra ASIO Output"))
        return OutputAsioDescription();
    if (!StrCmp(name, "Ovra OpenAL Output"))
        return OutputOpenALDescription();
    if (!StrCmp(name, "Ovra WavWriter Output - Non real-time"))
        return OutputWavWriterNrtDescription();
    if (!StrCmp(name, "Ovra NoSound Output"))
        return OutputNoSoundDescription();
    if (!StrCmp(name, "Ovra NoSound Output - Non real-time"))
        return OutputNoSoundNrtDescription();
    return nullptr;
}

const DspDescription * BuiltinDsp (const char * name) {
    if (!StrCmp(name, "Ovra Lowpass"))
        return DspLowpassDescription();
    if (!StrCmp(name, "Ovra IT Lowpass"))
        return DspItLowpassDescription();
    if (!StrCmp(name, "Ovra Highpass"))
        return DspHighpassDescription();
    if (!StrCmp(name, "Ovra ParamEQ"))
        return DspParamEqDescription();
    if (!StrCmp(name, "Ovra Lowpass Simple"))
        return DspLowpassSimpleDescription();
    if (!StrCmp(name, "Ovra Oscillator"))
        return DspOscillatorDescription();
    if (!StrCmp(name, "Ovra Echo"))
        return DspEchoDescription();
    if (!StrCmp(name, "Ovra Flange"))
        return DspFlangeDescription();
    if (!StrCmp(name, "Ovra Distortion"))
        return DspDistortionDescription();
    if (!StrCmp(name, "Ovra Normalize"))
        return DspNormalizeDescription();
    if (!StrCmp(name, "Ovra Chorus"))
        return DspChorusDescription();
    if (!StrCmp(name, "Ovra IT Echo"))
        return DspItEchoDescription();
    if (!StrCmp(name, "Ovra Pitch Shifter"))
        return DspPitchShiftDescription();
    if (!StrCmp(name, "Ovra Reverb"))
        return DspReverbDescription();
    if (!StrCmp(name, "Ovra Compressor"))
        return DspCompressorDescription();
    if (!StrCmp(name, "SFX Reverb"))
        return DspSfxReverbDescription();
    return nullptr;
}

// Fields are id, x, y, z, angle and active. The angle is left at 0 here because the constructor
// computes it from x and z for each entry.
const Speaker s_defaultSpeakers[OVRA_SPEAKERS] = {
    { 0, -1.0f, 0.0f, 1.0f, 0, true },
    { 1, 1.0f, 0.0f, 1.0f, 0, true },
    { 2, 0.0f, 0.0f, 1.0f, 0, true },
    { 3, 0.0f, 0.0f, 0.0f, 0, true },
    { 4, -1.0f, 0.0f, -1.0f, 0, true },
    { 5, 1.0f, 0.0f, -1.0f, 0, true },
    { 6, -1.0f, 0.0f, 0.0f, 0, true },
    { 7, 1.0f, 0.0f, 0.0f, 0, true },
};

// Speakers and the channels a speaker mode sets (0: left as it is).
struct SpeakerModeLayout {
    int32_t m_channels;
    // The values act as thresholds in setSpeakerMode: 8 also gives the quad corners and the
    // centre, 5 also the corners. The value 2 stands apart and places only the front pair.
    uint8_t m_positions; // 0 none, 2 stereo, 4 quad, 5 with centre, 8 with sides
};
// Indexed directly by the speaker mode, so the order of the rows is part of their meaning. The
// last row, mode 7, has two output channels but places five speakers.
const SpeakerModeLayout s_layouts[] = {
    { 0, 0 },
    { 1, 0 },
    { 2, 2 },
    { 4, 4 },
    { 5, 5 },
    { 6, 5 },
    { 8, 8 },
    { 2, 5 },
};

// The raw pointer owns the memory and the aligned one only points into it, so both are cleared
// together. close calls this twice for the same buffers, and the second call then finds null and
// frees nothing.
void FreeAligned (float ** aligned, void ** raw) {
    if (*raw)
        OVRA_FREE(*raw);
    *raw = nullptr;
    *aligned = nullptr;
}

} // namespace

// Gives a direction in whole degrees from 0 to 359, clockwise from straight ahead (positive z),
// with integer arithmetic: (0,1) gives 0, (1,0) gives 90, (0,-1) gives 180 and (-1,0) gives 270.
// Only the direction matters, not the distance, apart from rounding.
int ovra::SpeakerAngle(float x, float z) {
    int32_t X = (int32_t)(x * 256.0f);
    int32_t Z = (int32_t)(z * 256.0f);
    // The origin has no direction and is answered as 0. Leaving here also keeps the divisors below
    // at 1 or more, since a nonzero X or Z contributes at least 1024 before the shift by 10.
    if (X == 0 && Z == 0)
        return 0;
    int32_t shiftedX = X << 10;
    int32_t A = (shiftedX < 0 ? -shiftedX : shiftedX) + 1;
    int32_t shiftedZ = Z << 10;
    int32_t r;
    if (Z >= 0) {
        // The ratio t runs from about 1024 straight ahead to -1024 at the side, and r counts 3216
        // units to the half turn. For (1,1), X and Z are 256, t is -1/512 = 0 and r is 804, which
        // becomes 804 * 180 / 3216 = 45 degrees.
        int32_t t = (shiftedZ - A) / ((shiftedZ + A) >> 10);
        r = 804 - ((t * 804) >> 10);
    } else {
        // The rear half mirrors the formula around 2412 units, which is 135 degrees. For (1,-1), t
        // is 1/512 = 0 and r stays 2412.
        int32_t t = (shiftedZ + A) / ((A - shiftedZ) >> 10);
        r = 2412 - ((t * 804) >> 10);
    }
    // The formulas use only the size of X, so the left side is the right side negated: (-1,1)
    // gives -804 units, -45 degrees, and 315 after the turn is added.
    if (X < 0)
        r = -r;
    int angle = (r * 180) / 3216;
    if (angle < 0)
        angle += 360;
    if (angle >= 360)
        angle -= 360;
    return angle;
}

// Each list head has to be linked to itself before use, because emptiness is tested by the head
// pointing at itself. The angles are computed before the stereo mode is set, since setting a mode
// sorts the speakers by angle.
SystemI::SystemI() {
    ListInit(&m_node);
    ListInit(&m_reverbs3d);
    ListInit(&m_dspUnits);
    ListInit(&m_type14Units);
    ListInit(&m_channelGroups);
    ListInit(&m_soundGroups);
    ListInit(&m_usedChannels);
    ListInit(&m_freeChannels);
    ListInit(&m_streamChannels);
    ListInit(&m_streamSounds);
    ListInit(&m_sounds);
    for (int i = 0; i < OVRA_SPEAKERS; ++i) {
        m_speakers[i] = s_defaultSpeakers[i];
        m_speakers[i].m_angle = SpeakerAngle(m_speakers[i].m_x, m_speakers[i].m_z);
    }
    (void)setSpeakerMode(OVRA_SPEAKERMODE_STEREO);
}

SystemI::~SystemI() {
    OvraDelete(m_factory);
}

// Creates the factory on first use and registers outputs, codecs and effects in that order. It is
// reached from setOutput, so the factory does not exist until an output has been asked for, and
// createDSP depends on that.
OvraResult SystemI::registerPlugins() {
    if (m_pluginsRegistered)
        return ResultOk;
    if (!m_factory) {
        m_factory = OvraNew<PluginFactory>();
        if (!m_factory)
            return ResultOutOfMemory;
        OvraResult result = m_factory->setPluginPath(m_pluginPath);
        if (result != ResultOk)
            return result;
    }
    for (const char * name : s_outputNames) {
        const OutputDescription * description = BuiltinOutput(name);
        if (description) {
            OvraResult result = m_factory->registerOutput(description, sizeof(OutputDescription), nullptr, nullptr);
            if (result != ResultOk)
                return result;
        }
    }
    int wavIndex = -1;
    OvraResult result = m_factory->registerBuiltinCodecs(&wavIndex);
    if (result != ResultOk)
        return result;
    m_pluginHandles[1] = wavIndex;
    for (const char * name : s_dspNames) {
        const DspDescription * description = BuiltinDsp(name);
        if (description) {
            result = m_factory->registerDSP(description, sizeof(DspDescription), nullptr, nullptr);
            if (result != ResultOk)
                return result;
        }
    }
    // Raised only after the whole pass has succeeded. From then on, changing the output again
    // costs no second registration.
    m_pluginsRegistered = true;
    return ResultOk;
}

// Puts the mixer callback into the state block that is handed to the driver. It is called ahead of
// calls through the output description, so a driver entry finds the callback in place, and it does
// nothing while there is no output.
void SystemI::prepareOutputCall() {
    if (m_output)
        m_output->m_state.m_readFromMixer = &OutputReadFromMixer;
}

// Replaces the current output by one of the given type, which is possible only before init. The
// old output is gone before the new one is looked for, so a failure leaves the system without one,
// and the next ensureOutput tries m_outputType again.
OvraResult SystemI::setOutput(int type) {
    if (m_initialised)
        return ResultAlreadyInitialised;
    // The comparison uses the type as passed, before the automatic choice below is resolved.
    if (m_output && m_output->m_description.m_type == type)
        return ResultOk;
    if (m_output) {
        m_output->release();
        m_output = nullptr;
    }
    OvraResult result = registerPlugins();
    if (result != ResultOk)
        return result;
    int count = 0;
    m_factory->getNumOutputs(&count);
    // The automatic choice has to become a concrete type before the loop, which compares type
    // numbers: a major version of 5 gives type 6, and 10 gives type 9.
    if (type == OVRA_OUTPUT_TYPE_AUTO)
        type = OsMajorVersion() < 6 ? 6 : 9;
    for (int i = 0; i < count; ++i) {
        const void * blob = nullptr;
        // An entry that cannot be read is skipped, so one bad plugin does not hide the outputs
        // after it.
        if (m_factory->getOutput(i, &blob) != ResultOk)
            continue;
        auto description = static_cast<const OutputDescription *>(blob);
        if (description->m_type != type)
            continue;
        result = m_factory->createOutput(this, description, &m_output);
        if (result != ResultOk)
            return result;
        m_outputIndex = i;
        // Stores the type that was found instead of the one requested. When close has dropped the
        // output, ensureOutput uses this value to create the same kind again.
        m_outputType = description->m_type;
        return ResultOk;
    }
    return ResultPluginMissing;
}

OvraResult SystemI::ensureOutput() {
    if (m_output)
        return ResultOk;
    return setOutput(m_outputType);
}

// Creates the output if needed, so drivers can be listed before init. A successful return means
// m_output is set, and getDriverInfo and getDriverCaps rely on that when they use it without a
// test.
OvraResult SystemI::getNumDrivers(int * outCount) {
    if (!outCount)
        return ResultInvalidParameter;
    if (!m_initialised) {
        OvraResult result = ensureOutput();
        if (result != ResultOk) {
            *outCount = 0;
            return result;
        }
    }
    bool changed = false;
    OsDeviceCountPoll(&changed);
    // A change in the system's devices marks both the playback and the recording driver lists as
    // unread before the driver is asked for its count.
    if (changed) {
        m_output->m_driversRead = false;
        m_output->m_recordDriversRead = false;
    }
    *outCount = 0;
    // An output without this entry reports zero drivers and succeeds. The callers that check an
    // index against the count then refuse whatever index they are given.
    if (!m_output->m_description.m_getNumDrivers)
        return ResultOk;
    prepareOutputCall();
    return m_output->m_description.m_getNumDrivers(&m_output->m_state, outCount);
}

OvraResult SystemI::getDriverInfo(int index, char * name, int nameLength, void * outGuid) {
    int count = 0;
    OvraResult result = getNumDrivers(&count);
    if (result != ResultOk)
        return result;
    if (index < 0 || index >= count)
        return ResultInvalidParameter;
    const OutputDescription & d = m_output->m_description;
    prepareOutputCall();
    // The fuller entry is preferred. The name-only entry has no room for the identifier, so
    // outGuid stays unwritten on that path, and with neither entry the name is untouched as well.
    if (d.m_getDriverInfo)
        return d.m_getDriverInfo(&m_output->m_state, index, name, nameLength, outGuid);
    if (d.m_getDriverName)
        return d.m_getDriverName(&m_output->m_state, index, name, nameLength);
    return ResultOk;
}

OvraResult SystemI::getDriverCaps(int index, uint32_t * outCaps, int * outMinRate, int * outMaxRate, int * outSpeakerMode) {
    if (m_initialised)
        return ResultAlreadyInitialised;
    int count = 0;
    OvraResult result = getNumDrivers(&count);
    if (result != ResultOk)
        return result;
    if (index < 0 || index >= count)
        return ResultInvalidParameter;
    uint32_t caps = 0;
    // These defaults are what the caller gets for anything the chosen entry does not report: the
    // plain m_getDriverCaps fills only the caps, leaving both rates at 0 and the mode at stereo.
    int minRate = 0, maxRate = 0, speakerMode = OVRA_SPEAKERMODE_STEREO;
    const OutputDescription & d = m_output->m_description;
    prepareOutputCall();
    // The entries are tried from richest to plainest. Only this one stores the hardware voice
    // counts in the output, which is where getHardwareChannels reads them before init.
    if (d.m_getDriverCapsEx2) {
        result = d.m_getDriverCapsEx2(&m_output->m_state, index, &caps, &minRate, &maxRate, &speakerMode, &m_output->m_hw2d, &m_output->m_hw3d, &m_output->m_hwTotal);
    } else if (d.m_getDriverCapsEx) {
        result = d.m_getDriverCapsEx(&m_output->m_state, index, &caps, &minRate, &maxRate, &speakerMode);
    } else if (d.m_getDriverCaps) {
        result = d.m_getDriverCaps(&m_output->m_state, index, &caps);
    }
    // The caller's variables are written only after this test, so a failed query leaves them
    // unchanged.
    if (result != ResultOk)
        return result;
    if (outCaps)
        *outCaps = caps;
    if (outMinRate)
        *outMinRate = minRate;
    if (outMaxRate)
        *outMaxRate = maxRate;
    if (outSpeakerMode)
        *outSpeakerMode = speakerMode;
    return ResultOk;
}

OvraResult SystemI::getDriver(int * outDriver) const {
    if (!outDriver)
        return ResultInvalidParameter;
    *outDriver = m_selectedDriver;
    return ResultOk;
}

// Has two sources: before init the counts recorded in the output, and after it the sizes of the
// output's voice pools. Each pointer may be null when that number is not wanted.
OvraResult SystemI::getHardwareChannels(int * out2d, int * out3d, int * outTotal) {
    int count2d = 0, count3d = 0;
    if (!m_initialised) {
        OvraResult result = ensureOutput();
        if (result != ResultOk)
            return result;
        count2d = m_output->m_hw2d;
        count3d = m_output->m_hw3d;
        if (out2d)
            *out2d = count2d;
        if (out3d)
            *out3d = count3d;
        if (outTotal)
            *outTotal = m_output->m_hwTotal;
        return ResultOk;
    }
    // The output's own voice pools: none in a software-mixed system.
    if (m_output && m_output->m_pool2d)
        m_output->m_pool2d->getCount(&count2d);
    if (m_output && m_output->m_pool3d)
        m_output->m_pool3d->getCount(&count3d);
    if (out2d)
        *out2d = count2d;
    if (out3d)
        *out3d = count3d;
    if (outTotal)
        *outTotal = count2d + count3d;
    return ResultOk;
}

OvraResult SystemI::setSoftwareChannels(int count) {
    if (count < 0)
        return ResultInvalidParameter;
    if (m_initialised)
        return ResultAlreadyInitialised;
    // Takes effect at the next init, where it sets the voices of the software output and sizes the
    // connection pool.
    m_softwareChannels = count;
    return ResultOk;
}

OvraResult SystemI::setDSPBufferSize(unsigned length, int count) {
    if (m_initialised)
        return ResultAlreadyInitialised;
    // The test divides so that the product below cannot exceed a signed 32-bit value: with 4
    // blocks the length may be at most 536870911. The count is tested first, which keeps zero and
    // negative counts out of the division.
    if (length == 0 || count < 2 || length > 0x7FFFFFFFu / (unsigned)count)
        return ResultInvalidParameter;
    m_dspBufferLength = (int32_t)length;
    // Stores the whole length instead of the number of blocks: 1024 samples in 4 blocks are kept
    // as 4096, and getDSPBufferSize and init divide to get the 4 back.
    m_dspBufferTotal = (int32_t)(length * (unsigned)count);
    return ResultOk;
}

OvraResult SystemI::getDSPBufferSize(unsigned * outLength, int * outCount) const {
    if (outLength)
        *outLength = (unsigned)m_dspBufferLength;
    if (outCount)
        *outCount = m_dspBufferTotal / m_dspBufferLength;
    return ResultOk;
}

// Sets the channel count and the usual speaker places for a mode. Mode 0 leaves both as they are,
// for a layout the caller sets by hand, and a value outside the table is stored without changing
// them. A running system refuses the call.
OvraResult SystemI::setSpeakerMode(int mode) {
    if (m_initialised)
        return ResultAlreadyInitialised;
    m_speakerMode = mode;
    if (mode == 0)
        return ResultOk;
    if (mode > 0 && mode < (int)(sizeof(s_layouts) / sizeof(s_layouts[0]))) {
        const SpeakerModeLayout & layout = s_layouts[mode];
        m_outputChannels = layout.m_channels;
        if (layout.m_positions == 2) {
            // Plain stereo puts the pair at the sides, at 270 and 90 degrees. The larger layouts
            // below move the same two speakers forward to 315 and 45 to make room for the rear
            // pair at 225 and 135.
            setSpeakerPosition(0, -1.0f, 0.0f, true);
            setSpeakerPosition(1, 1.0f, 0.0f, true);
        }
        if (layout.m_positions >= 4) {
            setSpeakerPosition(0, -1.0f, 1.0f, true);
            setSpeakerPosition(1, 1.0f, 1.0f, true);
            setSpeakerPosition(4, -1.0f, -1.0f, true);
            setSpeakerPosition(5, 1.0f, -1.0f, true);
        }
        if (layout.m_positions >= 5)
            setSpeakerPosition(2, 0.0f, 1.0f, true);
        if (layout.m_positions >= 8) {
            setSpeakerPosition(6, -1.0f, 0.0f, true);
            setSpeakerPosition(7, 1.0f, 0.0f, true);
        }
    }
    // Needed although setSpeakerPosition sorts too, because a layout without positions, such as
    // mode 1, places no speaker but still changes the channel count the sort depends on.
    orderSpeakers();
    return ResultOk;
}

// Moves one speaker and sorts again at once. There is no test for a running system, so the layout
// can change while it plays. Height is fixed at 0, because the angle uses x and z alone.
OvraResult SystemI::setSpeakerPosition(int speaker, float x, float z, bool active) {
    if (speaker < 0 || speaker >= OVRA_SPEAKERS)
        return ResultInvalidParameter;
    Speaker & s = m_speakers[speaker];
    s.m_id = speaker;
    s.m_x = x;
    s.m_y = 0.0f;
    s.m_z = z;
    s.m_active = active;
    s.m_angle = SpeakerAngle(x, z);
    orderSpeakers();
    return ResultOk;
}

// Sorts the active speakers of the mode by angle. Mode 4's five speakers
// are front left, front right, centre, back left and back right, so its
// ordering examines the first six records as quad does.
void SystemI::orderSpeakers() {
    // Mode 0 returns before the list is cleared, so the order from the previous mode stays in
    // place.
    if (m_speakerMode == 0)
        return;
    for (auto & slot : m_ordered)
        slot = nullptr;
    int slots = m_outputChannels;
    int records = m_outputChannels;
    if (m_speakerMode == OVRA_SPEAKERMODE_QUAD || m_speakerMode == 7) {
        // The rear pair has the indexes 4 and 5, beyond a channel count of four or two, so the
        // search has to cover six records. The slots for which no speaker is found stay null.
        slots = 6;
        records = 6;
    } else if (m_speakerMode == OVRA_SPEAKERMODE_SURROUND) {
        slots = 5;
        records = 6;
    }
    if (slots > OVRA_SPEAKERS)
        slots = OVRA_SPEAKERS;
    if (records > OVRA_SPEAKERS)
        records = OVRA_SPEAKERS;
    bool chosen[OVRA_SPEAKERS] = {};
    // A selection sort: each round takes the unused speaker with the smallest angle. In the quad
    // layout the angles 315, 45, 135 and 225 of speakers 0, 1, 5 and 4 give the order 1, 5, 4, 0.
    for (int slot = 0; slot < slots; ++slot) {
        int best = -1;
        for (int i = 0; i < records; ++i) {
            const Speaker & s = m_speakers[i];
            if (!s.m_active || i == OVRA_SPEAKER_LFE || chosen[i] || s.m_angle >= OVRA_SPEAKER_ANGLE_NONE)
                continue;
            // Speaker 2, the centre, is inside the six records and may still be active from an
            // earlier mode, so quad has to leave it out explicitly.
            if (m_speakerMode == OVRA_SPEAKERMODE_QUAD && i == 2)
                continue;
            // The strict comparison keeps the lower index first when two speakers share an angle.
            if (best < 0 || s.m_angle < m_speakers[best].m_angle)
                best = i;
        }
        if (best < 0)
            break;
        chosen[best] = true;
        // The slots point into m_speakers instead of holding copies, so they remain valid for the
        // life of the system.
        m_ordered[slot] = &m_speakers[best];
    }
}

OvraResult SystemI::getSoftwareFormat(int * outRate, int * outFormat, int * outOutputChannels, int * outMaxInputChannels, int * outResampler, int * outBits) const {
    // Indexed by the format number: format 2 gives 16 bits, formats 4 and 5 both give 32, and 0
    // marks those without a fixed sample size. The table needs an entry for each format up to
    // FormatCompressedB, the limit tested below.
    static const int s_bits[] = { 0, 8, 16, 24, 32, 32, 0, 0, 0, 0, 0 };
    if (m_softwareFormat < 0 || m_softwareFormat > (int)FormatCompressedB)
        return ResultFormat;
    if (outRate)
        *outRate = m_outputRate;
    if (outFormat)
        *outFormat = m_softwareFormat;
    if (outOutputChannels)
        *outOutputChannels = m_outputChannels;
    if (outMaxInputChannels)
        *outMaxInputChannels = m_maxInputChannels;
    if (outResampler)
        *outResampler = m_resampler;
    if (outBits)
        *outBits = s_bits[m_softwareFormat];
    return ResultOk;
}

// Builds a running system from the stored settings. m_initialised is raised only at the very end,
// so the setters that refuse a running system still work inside this method.
OvraResult SystemI::init(int maxChannels, uint32_t flags, void * extraDriverData) {
    if (maxChannels < 0 || maxChannels > OVRA_SYSTEM_MAX_CHANNELS)
        return ResultInvalidParameter;
    // A second init first closes the running one whole: its output stops
    // before anything it mixes from is freed.
    OvraResult result = close();
    if (result != ResultOk)
        return result;
    m_initFlags = flags;
    OsCurrentThreadId(&m_mainThread);
    // The close above also released an output chosen before init, so it is created afresh here
    // from m_outputType, which setOutput stored.
    result = ensureOutput();
    if (result != ResultOk)
        return result;

    const OutputDescription & d = m_output->m_description;
    int blocks = m_dspBufferTotal / m_dspBufferLength;
    prepareOutputCall();
    if (d.m_initEx) {
        int speakerMode = m_speakerMode;
        // The rate and format go in by address, so the driver can replace them with what it really
        // opened. The buffers and units built later are sized from the values it leaves.
        result = d.m_initEx(&m_output->m_state, m_selectedDriver, flags, &m_outputRate, m_outputChannels, &m_softwareFormat, &speakerMode, m_dspBufferLength, blocks, 0, 0, extraDriverData);
        if (result != ResultOk)
            return result;
        // Accepted because m_initialised is still false. The new mode may change m_outputChannels,
        // which is why this has to come before initSoftware sizes anything.
        if (speakerMode != m_speakerMode)
            setSpeakerMode(speakerMode);
    } else if (d.m_init) {
        result = d.m_init(&m_output->m_state, m_selectedDriver, flags, &m_outputRate, m_outputChannels, &m_softwareFormat, m_dspBufferLength, blocks, extraDriverData);
        if (result != ResultOk)
            return result;
    }
    // Tells close that the driver was opened and its m_close is due. After a failed open the flag
    // stays down and the driver is not closed.
    m_outputInitialised = true;

    result = initSoftware(maxChannels);
    if (result != ResultOk) {
        // close takes apart whatever initSoftware had finished. As m_initialised is still false,
        // it leaves the global count alone, which was not raised yet either.
        close();
        return result;
    }
    m_speakerLevels.bind(this);
    m_initialised = true;
    // Raised here and lowered in close under the same m_initialised test, so the count stays
    // balanced. A count of 1 tells close that it is ending the last running system.
    ++OvraGlobals()->m_initialisedSystems;
    return ResultOk;
}

// Builds the parts in order of dependence and returns at the first failure without cleaning up,
// which is left to the close in init. With OVRA_INIT_NO_SOFTWARE the mixer, its locks and its
// units are skipped, while groups, channels and reverbs are still set up.
OvraResult SystemI::initSoftware(int maxChannels) {
    OvraResult result;
    if (!(m_initFlags & OVRA_INIT_NO_SOFTWARE)) {
        if ((result = OutputSoftwareCreate(this, &m_softwareOutput)) != ResultOk)
            return result;
        if ((result = OsCriticalSectionCreate(&m_dspGraphLock, false)) != ResultOk)
            return result;
        if ((result = OsCriticalSectionCreate(&m_dspLock, false)) != ResultOk)
            return result;
        if ((result = OsCriticalSectionCreate(&m_dspRequestLock, false)) != ResultOk)
            return result;
        // A mix buffer has to hold the output's channels as well, so the input width is raised to
        // at least that number.
        if (m_maxInputChannels < m_outputChannels)
            m_maxInputChannels = m_outputChannels;
        int width = m_maxInputChannels > m_outputChannels ? m_maxInputChannels : m_outputChannels;
        // The 16 spare bytes pay for the rounding below: 6 channels of 1024 samples need 24576
        // bytes and 24592 are allocated.
        uint32_t bytes = (uint32_t)width * (uint32_t)m_dspBufferLength * sizeof(float) + 16;
        for (int i = 0; i < 2; ++i) {
            m_mixBuffersRaw[i] = OVRA_ALLOC(bytes);
            if (!m_mixBuffersRaw[i])
                return ResultOutOfMemory;
            // Rounds up to a multiple of 16, so 0x1008 becomes 0x1010. The raw pointer is kept
            // beside it because only that one can be freed.
            uintptr_t address = ((uintptr_t)m_mixBuffersRaw[i] + 15) & ~(uintptr_t)15;
            m_mixBuffers[i] = reinterpret_cast<float *>(address);
        }
        if ((result = m_requests.init()) != ResultOk)
            return result;
        int rows = m_outputChannels > 2 ? m_outputChannels : 2;
        // Two connections for each software voice and one more: 64 voices give 129. The rows
        // follow the output channels but never go below 2.
        if ((result = m_connectionPool.init(this, m_softwareChannels * 2 + 1, rows, m_maxInputChannels)) != ResultOk)
            return result;
        DspDescription card = {};
        StrCopy(card.m_name, "Ovra SoundCard Unit");
        card.m_version = OVRA_OUTPUT_VERSION;
        card.m_channels = m_outputChannels;
        card.m_format = m_softwareFormat;
        card.m_category = OVRA_DSP_CATEGORY_SOUNDCARD;
        // This unit is the head of the mixing graph and the one getDSPHead returns.
        m_soundCard = OvraNew<DSPSoundCard>();
        if (!m_soundCard)
            return ResultOutOfMemory;
        if ((result = m_soundCard->initCard(this, &card)) != ResultOk)
            return result;
        m_soundCard->m_flags |= OVRA_DSP_ACTIVE;
        DspDescription target = {};
        StrCopy(target.m_name, "Ovra ChannelGroup Target Unit");
        target.m_version = OVRA_OUTPUT_VERSION;
        m_channelGroupTarget = OvraNew<DSPI>();
        if (!m_channelGroupTarget)
            return ResultOutOfMemory;
        if ((result = m_channelGroupTarget->init(this, &target)) != ResultOk)
            return result;
        m_channelGroupTarget->m_defaultFrequency = (float)m_outputRate;
        m_channelGroupTarget->m_flags |= OVRA_DSP_ACTIVE;
        // Connects the group target as an input of the sound card unit, so sound from the target
        // reaches the output through the card.
        if ((result = m_soundCard->addInputInternal(m_channelGroupTarget, true, nullptr, nullptr, true)) != ResultOk)
            return result;
    }
    if ((result = ChannelGroupCreate(this, "Ovra master group", &m_masterChannelGroup)) != ResultOk)
        return result;
    if ((result = SoundGroupCreate(this, "Ovra master group", &m_masterSoundGroup)) != ResultOk)
        return result;
    // Starting comes after the buffers, units and master groups, because a started output may ask
    // the mixer for samples at once.
    if (!(m_initFlags & OVRA_INIT_NO_SOFTWARE)) {
        if ((result = m_softwareOutput->init(m_softwareChannels)) != ResultOk)
            return result;
        const OutputDescription & d = m_output->m_description;
        prepareOutputCall();
        if (d.m_start) {
            if ((result = d.m_start(&m_output->m_state)) != ResultOk)
                return result;
            // Set on either way of starting. An output with neither a start entry nor polling
            // leaves it false, and close then stops nothing.
            m_outputStarted = true;
        } else if (d.m_polling) {
            if ((result = OutputStartMixerThread(m_output)) != ResultOk)
                return result;
            m_outputStarted = true;
        }
    }
    if (maxChannels > 0) {
        if ((result = OutputEmulatedCreate(this, &m_emulatedOutput)) != ResultOk)
            return result;
        if ((result = m_emulatedOutput->init(maxChannels)) != ResultOk)
            return result;
        // The memory is raw, so each channel is constructed in place below and close runs the
        // destructors by hand before freeing it. With maxChannels at 0 there is no array, and
        // getChannel refuses any index.
        m_channels = static_cast<ChannelI *>(OVRA_ALLOC((uint32_t)maxChannels * sizeof(ChannelI)));
        if (!m_channels)
            return ResultOutOfMemory;
        m_channelCount = maxChannels;
        for (int i = 0; i < maxChannels; ++i) {
            ChannelI * channel = new (&m_channels[i]) ChannelI{};
            // Counting goes on from where earlier channels under this system index left off, so an
            // old handle does not match a new channel by chance. The mask fits the four bits a
            // handle has for the system.
            channel->m_reuse = OvraGlobals()->m_reuseBase[m_systemIndex & 15];
            channel->m_index = i;
            channel->m_system = this;
            ListInit(&channel->m_node);
            // Inserting before the head appends at the end, so the free list starts in index order
            // with channel 0 first.
            ListInsertBefore(&m_freeChannels, &channel->m_node);
        }
    }
    OvraGlobal * global = OvraGlobals();
    // This lock is shared by the systems of the process: the first one here creates it and the
    // last one to close destroys it.
    if (!global->m_soundLock && (result = OsCriticalSectionCreate(&global->m_soundLock, false)) != ResultOk)
        return result;
    if ((result = OsCriticalSectionCreate(&m_soundReadLock, false)) != ResultOk)
        return result;
    if ((result = OsCriticalSectionCreate(&m_sampleLock, false)) != ResultOk)
        return result;
    // Without the thread, update calls streamPass itself.
    if (!(m_initFlags & OVRA_INIT_NO_STREAM_THREAD) && !m_streamThreadStarted) {
        if ((result = startStreamThread()) != ResultOk)
            return result;
    }
    if ((result = m_ambientReverb.init(this, false, 0)) != ResultOk)
        return result;
    if ((result = m_mixReverb.init(this, false, 0)) != ResultOk)
        return result;
    if ((result = FileLayerStartup()) != ResultOk)
        return result;
    ReverbEnvironment record = ReverbEnvironmentDefaults();
    // The defaults pass through the same checked setters a caller uses, so a default instance
    // outside the allowed range would make init fail.
    if ((result = setAmbientReverbProperties(&record)) != ResultOk)
        return result;
    if ((result = set3DMixReverbProperties(&record)) != ResultOk)
        return result;
    // One profiler server serves the process.
    if ((m_initFlags & OVRA_INIT_PROFILE) && (result = ProfileServerCreate(m_profilerPort)) != ResultOk)
        return result;
    return ResultOk;
}

namespace {

// The argument is the system that startStreamThread passed on. One call makes one pass over the
// streams, preceded by a wait when there are none.
void StreamBody (void * system) {
    static_cast<SystemI *>(system)->streamThreadStep();
}

} // namespace

// The locks and the semaphore come before the thread, whose first step already enters the list
// lock. If something fails part way, m_streamThreadStarted stays false and stopStreamThread still
// frees what was made.
OvraResult SystemI::startStreamThread() {
    OvraResult result;
    if ((result = OsCriticalSectionCreate(&m_streamLock, false)) != ResultOk)
        return result;
    if ((result = OsCriticalSectionCreate(&m_streamUpdateLock, false)) != ResultOk)
        return result;
    if ((result = OsCriticalSectionCreate(&m_streamListLock, false)) != ResultOk)
        return result;
    if (!m_streamIdle && (result = OsSemaphoreCreate(&m_streamIdle)) != ResultOk)
        return result;
    // An earlier stop leaves this flag true. A thread started with it would never count as idle
    // and would make pass after pass without waiting.
    m_streamStopping = false;
    m_streamIdleWaiting = false;
    if ((result = m_streamThread.start("Ovra stream thread", StreamBody, this, 2, 0, false, 10)) != ResultOk)
        return result;
    m_streamThreadStarted = true;
    return ResultOk;
}

void SystemI::stopStreamThread() {
    if (m_streamThreadStarted) {
        // Under the list lock the thread has either announced its wait, and gets a signal here, or
        // has yet to decide, and will then see the stopping flag and not wait. Either way it is
        // not left asleep.
        OsCriticalSectionEnter(m_streamListLock);
        m_streamStopping = true;
        if (m_streamIdleWaiting) {
            m_streamIdleWaiting = false;
            OsSemaphoreSignal(m_streamIdle);
        }
        // Left before the thread is stopped, because the thread needs this lock to finish its
        // pass.
        OsCriticalSectionLeave(m_streamListLock);
        m_streamThread.stop();
    }
    m_streamThreadStarted = false;
    // The semaphore and the locks go only after the thread has ended, as it may use them until
    // then.
    if (m_streamIdle)
        OsSemaphoreDestroy(m_streamIdle);
    m_streamIdle = nullptr;
    OsCriticalSection ** locks[] = { &m_streamLock, &m_streamUpdateLock, &m_streamListLock };
    for (OsCriticalSection ** lock : locks) {
        if (*lock)
            OsCriticalSectionDestroy(*lock);
        *lock = nullptr;
    }
}

// Decides whether to sleep and then makes one pass. The decision and the flag that announces it
// are made under one hold of the list lock, so no stream can be listed between the two.
void SystemI::streamThreadStep() {
    OsCriticalSectionEnter(m_streamListLock);
    const bool idle = !m_streamStopping && m_streamChannels.m_next == &m_streamChannels && m_streamSounds.m_next == &m_streamSounds;
    m_streamIdleWaiting = idle;
    OsCriticalSectionLeave(m_streamListLock);
    // Whoever lists a stream (or stops the thread) clears the flag and
    // signals once, under the list lock: a signal given before the wait
    // is kept by the semaphore.
    if (idle)
        OsSemaphoreWait(m_streamIdle);
    streamPass();
}

// The caller must hold the list lock, since this method does not take it. Clearing the flag with
// the signal gives one signal for each wait: a second stream listed before the thread wakes finds
// it false and signals nothing.
void SystemI::streamListInsert(ListNode * list, ListNode * node) {
    ListInsertBefore(list, node);
    if (m_streamIdleWaiting) {
        m_streamIdleWaiting = false;
        OsSemaphoreSignal(m_streamIdle);
    }
}

// The list lock is held only while moving along the list: a stream refills
// its buffer under the update lock alone, taken before the list lock is
// left, so a channel leaving the list (list lock, then update lock) is never
// in hand. Without the stream thread there
// are no stream locks: the pass runs on the caller's thread alone.
void SystemI::streamPass() {
    StopwatchStart(&m_streamStopwatch);
    OsCriticalSectionEnter(m_streamListLock);
    for (ListNode * node = m_streamChannels.m_next; node != &m_streamChannels;) {
        m_streamCursor = node->m_next;
        // Works only while the list node is the first member of StreamLink. The other casts from a
        // list node in this code rest on the same layout.
        StreamChannelBase * channel = reinterpret_cast<StreamLink *>(node)->m_channel;
        OsCriticalSectionEnter(m_streamUpdateLock);
        OsCriticalSectionLeave(m_streamListLock);
        if (!channel->finished())
            channel->UpdateStream();
        OsCriticalSectionLeave(m_streamUpdateLock);
        OsCriticalSectionEnter(m_streamListLock);
        // Read again only once the list lock is held. Code that unlinks the entry the cursor
        // points to during a refill has to move the cursor on, or the walk would continue into a
        // removed node.
        node = m_streamCursor;
    }
    // This loop keeps the list lock throughout, as it only reads states and sets flags. A sound
    // whose channel has finished is marked as ended, and so is its parent if it has one.
    for (ListNode * node = m_streamSounds.m_next; node != &m_streamSounds; node = node->m_next) {
        auto * link = reinterpret_cast<StreamSoundLink *>(node);
        if (link->m_channel && link->m_channel->finished()) {
            if (link->m_flags)
                *link->m_flags |= OVRA_SOUND_STREAM_ENDED;
            if (link->m_parentFlags)
                *link->m_parentFlags |= OVRA_SOUND_STREAM_ENDED;
        }
    }
    m_streamCursor = nullptr;
    OsCriticalSectionLeave(m_streamListLock);
    StopwatchStop(&m_streamStopwatch, 95.0f);
}

// Gives the milliseconds since the last call and stores the new time. A stored 0 means no call yet
// and gives 0; 1000 followed by 1016 gives 16. If the clock reads lower than before, the new
// reading itself is the result.
uint32_t ovra::UpdateDelta(uint32_t * lastClock, uint32_t now) {
    if (*lastClock == 0)
        *lastClock = now;
    uint32_t delta = now >= *lastClock ? now - *lastClock : now;
    *lastClock = now;
    return delta;
}

// One step of the running system, to be called regularly. Channels and group fades move first,
// then the driver, and only after both are the listener change flags cleared.
OvraResult SystemI::update() {
    if (!m_initialised)
        return ResultNotInitialised;
    StopwatchStart(&m_updateStopwatch);
    uint32_t now = 0;
    OsClockMs(&now);
    uint32_t delta = UpdateDelta(&m_lastUpdateClock, now);
    ChannelsUpdate(this, delta);
    ChannelsFadeGroups(this, delta);
    // Without a software output, update advances the clocks from the elapsed time: 20 ms at 48000
    // Hz adds 960 samples. The product is taken in 64 bits so that a long gap does not overflow
    // it.
    if (!m_softwareOutput) {
        OvraGlobal * global = OvraGlobals();
        global->m_lastClock = now;
        global->m_elapsedMs += delta;
        m_sampleClock += (uint64_t)m_outputRate * delta / 1000;
    }
    if (m_output && m_output->m_description.m_update) {
        prepareOutputCall();
        // The time spent in the driver's own update is kept out of the update figure that
        // getCPUUsage reports.
        StopwatchPause(&m_updateStopwatch, true);
        OvraResult result = m_output->m_description.m_update(&m_output->m_state);
        StopwatchPause(&m_updateStopwatch, false);
        if (result != ResultOk)
            return result;
    }
    // The flags describe changes since the previous update, so they have to survive the channel
    // and driver steps above and be cleared before the caller moves a listener again.
    for (int i = 0; i < m_listenerCount; ++i) {
        m_listeners[i].m_moved = false;
        m_listeners[i].m_turned = false;
    }
    AsyncReleaseIdle();
    if ((m_initFlags & OVRA_INIT_PROFILE) && ProfileServerRunning()) {
        OvraResult result = ProfileServerUpdate(this, delta);
        if (result != ResultOk) {
            StopwatchStop(&m_updateStopwatch, 95.0f);
            return result;
        }
    }
    StopwatchStop(&m_updateStopwatch, 95.0f);
    // Runs after the update stopwatch has stopped, because streamPass measures itself and its time
    // would otherwise be counted twice in the total.
    if (m_initFlags & OVRA_INIT_NO_STREAM_THREAD)
        streamPass();
    if ((m_initFlags & OVRA_INIT_WAKE_MIXER) && m_output && m_output->m_mixerThread)
        m_output->m_mixerThread->wake();
    return ResultOk;
}

OvraResult SystemI::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) {
    // Written as negated comparisons so that a NaN, for which any comparison is false, is refused
    // too. Doppler and rolloff may be 0, which switches their scale off, but the distance factor
    // must be above 0.
    if (!(dopplerScale >= 0.0f) || !(distanceFactor > 0.0f) || !(rolloffScale >= 0.0f))
        return ResultInvalidParameter;
    m_dopplerScale = dopplerScale;
    m_distanceFactor = distanceFactor;
    m_rolloffScale = rolloffScale;
    return ResultOk;
}

OvraResult SystemI::get3DSettings(float * outDopplerScale, float * outDistanceFactor, float * outRolloffScale) const {
    if (outDopplerScale)
        *outDopplerScale = m_dopplerScale;
    if (outDistanceFactor)
        *outDistanceFactor = m_distanceFactor;
    if (outRolloffScale)
        *outRolloffScale = m_rolloffScale;
    return ResultOk;
}

namespace {

bool Differ (const OvraVector & a, const OvraVector & b) {
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

// A direction or velocity: compared with the value before the last set.
void SetTracked (OvraVector * current, OvraVector * previous, const OvraVector & value, bool * changed) {
    // Looks at the older value, not the current one. On one axis with both at 0, setting 5 raises
    // the flag, setting 5 again still does, as the older value is 0, and a third 5 finds 5 and
    // leaves the flag alone.
    if (Differ(value, *previous))
        *changed = true;
    *previous = *current;
    *current = value;
}

} // namespace

// A null pointer leaves that part as it was. Position and velocity share the moved flag, forward
// and up the turned flag, and either stays raised until the next update clears it.
OvraResult SystemI::set3DListenerAttributes(int listener, const OvraVector * position, const OvraVector * velocity, const OvraVector * forward, const OvraVector * up) {
    if (listener < 0 || listener >= OVRA_LISTENERS)
        return ResultInvalidParameter;
    Listener & l = m_listeners[listener];
    if (position) {
        if (Differ(*position, l.m_lastPosition))
            l.m_moved = true;
        l.m_position = *position;
        l.m_lastPosition = *position;
    }
    if (velocity)
        SetTracked(&l.m_velocity, &l.m_previousVelocity, *velocity, &l.m_moved);
    if (forward)
        SetTracked(&l.m_forward, &l.m_previousForward, *forward, &l.m_turned);
    if (up)
        SetTracked(&l.m_up, &l.m_previousUp, *up, &l.m_turned);
    // The sign change is made on copies, so get3DListenerAttributes returns the vectors just as
    // the caller gave them.
    OvraVector u = l.m_up, f = l.m_forward;
    if (m_initFlags & OVRA_INIT_LEFT_HANDED) {
        u.z = -u.z;
        f.z = -f.z;
    }
    // The cross product of up and forward: up (0,1,0) with forward (0,0,1) gives (1,0,0). It is
    // not normalised, so it has length 1 only if both are unit vectors at right angles. It is
    // renewed on each call, even if only one of them changed.
    l.m_right = { u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x };
    return ResultOk;
}

OvraResult SystemI::get3DListenerAttributes(int listener, OvraVector * position, OvraVector * velocity, OvraVector * forward, OvraVector * up) const {
    if (listener < 0 || listener >= OVRA_LISTENERS)
        return ResultInvalidParameter;
    const Listener & l = m_listeners[listener];
    if (position)
        *position = l.m_position;
    if (velocity)
        *velocity = l.m_velocity;
    if (forward)
        *forward = l.m_forward;
    if (up)
        *up = l.m_up;
    return ResultOk;
}

OvraResult SystemI::getListener(int index, const Listener ** outListener) const {
    // The limit is the number of listeners in use, not the size of the array that the attribute
    // setter allows. The pointer returned leads into the system and must not outlive it.
    if (!outListener || index < 0 || index >= m_listenerCount)
        return ResultInvalidParameter;
    *outListener = &m_listeners[index];
    return ResultOk;
}

OvraResult SystemI::getCPUUsage(float * outDsp, float * outStream, float * outUpdate, float * outTotal) const {
    // Each figure is read once before anything is written, so the total always matches the parts
    // handed out with it.
    float dsp = StopwatchGetUsage(&m_dspStopwatch);
    float stream = StopwatchGetUsage(&m_streamStopwatch);
    float update = StopwatchGetUsage(&m_updateStopwatch);
    if (outDsp)
        *outDsp = dsp;
    if (outStream)
        *outStream = stream;
    if (outUpdate)
        *outUpdate = update;
    if (outTotal)
        *outTotal = dsp + stream + update;
    return ResultOk;
}

// Ends a run in dependency order: what reads data stops before the data is freed. Nearly every
// step tests its own pointer or flag, so it also serves a system that never started or failed half
// way. The settings are kept, which lets init run again.
OvraResult SystemI::close() {
    if (m_initialised)
        (void)stopRecording();
    // The stream thread goes first, since it could otherwise refill a channel while the sounds are
    // being released.
    stopStreamThread();
    // Sounds the caller left stop their channels and go with the system.
    while (!ListEmpty(&m_sounds))
        reinterpret_cast<SoundLink *>(m_sounds.m_next)->m_sound->Release(true);
    // The last system to close ends the loaders, the sound lock and the file
    // layer.
    if (m_initialised && OvraGlobals()->m_initialisedSystems == 1) {
        AsyncReleaseAll();
        OvraGlobal * global = OvraGlobals();
        if (global->m_soundLock)
            OsCriticalSectionDestroy(global->m_soundLock);
        global->m_soundLock = nullptr;
        FileLayerShutdown();
        ProfileServerRelease();
    }
    if (m_masterChannelGroup) {
        m_masterChannelGroup->releaseMaster();
        m_masterChannelGroup = nullptr;
    }
    // The loop ends only because release takes the group off the list, and it needs the node as
    // the group's first member. The same holds for the reverb loop further down.
    while (!ListEmpty(&m_channelGroups))
        reinterpret_cast<ChannelGroupI *>(m_channelGroups.m_next)->release();
    if (m_masterSoundGroup) {
        m_masterSoundGroup->release();
        m_masterSoundGroup = nullptr;
    }
    if (m_output) {
        m_output->m_recording = false;
        const OutputDescription & d = m_output->m_description;
        prepareOutputCall();
        // Mixing stops here, before the units and buffers it reads are released. The two branches
        // mirror the choice made in initSoftware, and an output that never started takes neither.
        if (m_outputStarted && d.m_stop)
            d.m_stop(&m_output->m_state);
        else if (m_outputStarted && d.m_polling)
            OutputStopMixerThread(m_output);
        m_outputStarted = false;
        DSPI ** units[] = { reinterpret_cast<DSPI **>(&m_channelGroupTarget), reinterpret_cast<DSPI **>(&m_soundCard) };
        for (DSPI ** unit : units) {
            if (*unit)
                (*unit)->release(true);
            *unit = nullptr;
        }
        for (int i = 0; i < 2; ++i)
            FreeAligned(&m_mixBuffers[i], &m_mixBuffersRaw[i]);
        if (m_outputInitialised && d.m_close) {
            OvraResult result = d.m_close(&m_output->m_state);
            // The output is kept and m_outputInitialised and m_initialised stay set, so a later
            // close calls the driver's m_close again.
            if (result != ResultOk)
                return result;
        }
        m_outputInitialised = false;
        m_output->release();
        m_output = nullptr;
    }
    // Covers the case without an output. If the block above ran, the pointers are already null.
    for (int i = 0; i < 2; ++i)
        FreeAligned(&m_mixBuffers[i], &m_mixBuffersRaw[i]);
    if (m_softwareOutput)
        m_softwareOutput->releaseSoftware();
    m_softwareOutput = nullptr;
    if (m_emulatedOutput)
        m_emulatedOutput->releaseEmulated();
    m_emulatedOutput = nullptr;
    if (m_channels) {
        uint16_t & base = OvraGlobals()->m_reuseBase[m_systemIndex & 15];
        // The cast keeps the difference in 16 bits so that it survives the wrap: from base 65530,
        // a count of 3 is 9 steps ahead and becomes the base, while from base 105 a count of 103
        // comes out as 65534 and is passed over.
        for (int i = 0; i < m_channelCount; ++i) {
            // Counts wrap from 65535 to 1: the base follows the count that
            // is furthest along from it.
            if ((uint16_t)(m_channels[i].m_reuse - base) < 0x8000)
                base = m_channels[i].m_reuse;
            m_channels[i].~ChannelI();
        }
        OVRA_FREE(m_channels);
        m_channels = nullptr;
    }
    m_channelCount = 0;
    m_reverbs3dActive = false;
    while (!ListEmpty(&m_reverbs3d))
        reinterpret_cast<ReverbI *>(m_reverbs3d.m_next)->release(true);
    m_mixReverb.release(false);
    m_ambientReverb.release(false);
    m_connectionPool.release();
    m_requests.release();
    m_speakerLevels.release();
    for (void *& buffer : m_levelBuffers) {
        if (buffer)
            OVRA_FREE(buffer);
        buffer = nullptr;
    }
    // The channel nodes were freed with the array, so the heads would still point into freed
    // memory. initSoftware also appends to the free list without resetting it first.
    ListInit(&m_freeChannels);
    ListInit(&m_usedChannels);
    // The mixer locks go last, when the output that could use them is gone. With the pointer at
    // null, lockDSP and unlockDSP succeed without doing anything.
    OsCriticalSection ** locks[] = { &m_dspGraphLock, &m_dspLock, &m_dspRequestLock, &m_soundReadLock, &m_sampleLock };
    for (OsCriticalSection ** lock : locks) {
        if (*lock)
            OsCriticalSectionDestroy(*lock);
        *lock = nullptr;
    }
    if (m_initialised)
        --OvraGlobals()->m_initialisedSystems;
    m_initialised = false;
    return ResultOk;
}

// Closes the system if it is running and then destroys it. If close fails, the object stays alive
// so the caller can try again; after success the pointer must not be used.
OvraResult SystemI::release() {
    if (m_initialised) {
        OvraResult result = close();
        if (result != ResultOk)
            return result;
    }
    // Listing drivers or choosing an output before init creates one without initialising the
    // system, and close was not called for it above.
    if (m_output) {
        m_output->release();
        m_output = nullptr;
    }
    OvraDelete(m_factory);
    // Cleared because the destructor, run by the delete below, deletes m_factory as well.
    m_factory = nullptr;
    // Units the caller still holds outlive the system: they leave its lists.
    while (!ListEmpty(&m_dspUnits)) {
        // Has to take the unit off the list, or this loop would not end.
        reinterpret_cast<DspUnitRef *>(m_dspUnits.m_next)->m_unit->unlinkFromSystem();
    }
    while (!ListEmpty(&m_type14Units)) {
        auto ref = reinterpret_cast<DspUnitRef *>(m_type14Units.m_next);
        ref->m_unit->unlinkFromSystem();
    }
    // Once off the global list, the system is no longer found by SystemFind or by a channel
    // handle.
    ListRemove(&m_node);
    OvraDelete(this);
    return ResultOk;
}

float * SystemI::levelBuffer(int level) const {
    if (level < 0 || level >= OVRA_DSP_LEVELS || !m_levelBuffers[level])
        return nullptr;
    // Rounds the raw address up to a multiple of 16, so up to 15 bytes at the start of the
    // allocation are lost.
    return reinterpret_cast<float *>(((uintptr_t)m_levelBuffers[level] + 15) & ~(uintptr_t)15);
}

// The size must already include the bytes levelBuffer loses to alignment. An existing buffer is
// kept whatever size is asked for, so the first call for a level fixes its size until close.
OvraResult SystemI::makeLevelBuffer(int level, uint32_t bytes) {
    if (level < 0 || level >= OVRA_DSP_LEVELS)
        return ResultInvalidParameter;
    if (!m_levelBuffers[level]) {
        m_levelBuffers[level] = OVRA_ALLOC(bytes);
        if (!m_levelBuffers[level])
            return ResultOutOfMemory;
    }
    return ResultOk;
}

// Switches between the two mix buffers, so a result stays intact through the next call and is
// handed out again by the one after. Both are null without software mixing.
float * SystemI::flipScratch() {
    m_scratchSelector ^= 1;
    return m_mixBuffers[m_scratchSelector];
}

OvraResult SystemI::setAmbientReverbProperties(const ReverbEnvironment * record) {
    if (!record)
        return ResultInvalidParameter;
    if (record->m_instance < 0 || record->m_instance >= OVRA_REVERB_INSTANCES)
        return ResultReverbInstance;
    return m_ambientReverb.setEnvironment(record);
}

OvraResult SystemI::set3DMixReverbProperties(const ReverbEnvironment * record) {
    if (!record)
        return ResultInvalidParameter;
    if (record->m_instance < 0 || record->m_instance >= OVRA_REVERB_INSTANCES)
        return ResultReverbInstance;
    return m_mixReverb.setEnvironment(record);
}

OvraResult SystemI::setAmbient3DReverbProperties(const ReverbEnvironment * record) {
    if (!record)
        return ResultInvalidParameter;
    // An environment of -1 is stored but does not raise the flag. Nothing here lowers it again;
    // close does.
    if (record->m_environment != -1)
        m_reverbs3dActive = true;
    m_ambient3dReverb = *record;
    return ResultOk;
}

OvraResult SystemI::getAmbient3DReverbProperties(ReverbEnvironment * record) const {
    if (!record)
        return ResultInvalidParameter;
    *record = m_ambient3dReverb;
    return ResultOk;
}

OvraResult SystemI::createChannelGroup(const char * name, ChannelGroupI ** outGroup) {
    if (!m_initialised)
        return ResultNotInitialised;
    return ChannelGroupCreate(this, name, outGroup);
}

OvraResult SystemI::createSoundGroup(const char * name, SoundGroupI ** outGroup) {
    if (!m_initialised)
        return ResultNotInitialised;
    return SoundGroupCreate(this, name, outGroup);
}

OvraResult SystemI::getMasterChannelGroup(ChannelGroupI ** outGroup) const {
    if (!outGroup)
        return ResultInvalidParameter;
    *outGroup = m_masterChannelGroup;
    return m_masterChannelGroup ? ResultOk : ResultNotInitialised;
}

OvraResult SystemI::createDSP(const DspDescription * description, DSPI ** outUnit) {
    if (!description || !outUnit)
        return ResultInvalidParameter;
    *outUnit = nullptr;
    if (m_initFlags & OVRA_INIT_NO_SOFTWARE)
        return ResultUnsupported;
    // The factory appears with the first output, so units can be created before init once an
    // output has been chosen.
    if (!m_factory)
        return ResultNotInitialised;
    return m_factory->createDSP(this, description, outUnit);
}

OvraResult SystemI::createDSPByType(int type, DSPI ** outUnit) {
    if (!m_factory)
        return ResultNotInitialised;
    if (!outUnit)
        return ResultInvalidParameter;
    *outUnit = nullptr;
    // Type 1 has no registered description: it is a unit with just a name, marked as a mixer
    // afterwards.
    if (type == 1) {
        DspDescription mixer = {};
        StrCopy(mixer.m_name, "Ovra Mixer unit");
        OvraResult result = createDSP(&mixer, outUnit);
        if (result == ResultOk)
            (*outUnit)->m_mixerUnit = true;
        return result;
    }
    int count = 0;
    m_factory->getNumDSPs(&count);
    for (int i = 0; i < count; ++i) {
        const void * blob = nullptr;
        if (m_factory->getDSP(i, &blob) != ResultOk)
            continue;
        auto description = static_cast<const DspDescription *>(blob);
        if (description->m_type == type)
            return createDSP(description, outUnit);
    }
    return ResultPluginMissing;
}

OvraResult SystemI::getDSPHead(DSPI ** outUnit) const {
    if (!outUnit)
        return ResultInvalidParameter;
    *outUnit = m_soundCard;
    return m_soundCard ? ResultOk : ResultInternal;
}

// Clears the pointer and answers ResultFormat whatever index is given.
OvraResult SystemI::getDecoderUnit(int, DSPI ** outUnit) const {
    if (outUnit)
        *outUnit = nullptr;
    return ResultFormat;
}

OvraResult SystemI::stopRecording() {
    if (!m_initialised)
        return ResultNotInitialised;
    if (!m_output)
        return ResultOk;
    // The flag changes under the mixer lock, which is released again before the driver is called.
    lockDSP();
    m_output->m_recording = false;
    unlockDSP();
    const OutputDescription & d = m_output->m_description;
    if (!d.m_recordStop)
        return ResultOk;
    prepareOutputCall();
    return d.m_recordStop(&m_output->m_state);
}

OvraResult SystemI::lockDSP() {
    // Without software mixing the lock was never created, and callers may still bracket their work
    // with this pair.
    return m_dspLock ? OsCriticalSectionEnter(m_dspLock) : ResultOk;
}

OvraResult SystemI::unlockDSP() {
    return m_dspLock ? OsCriticalSectionLeave(m_dspLock) : ResultOk;
}

// Builds a handle for a slot, not for one particular sound: the low 16 bits are 0, which
// ChannelFromHandle accepts whatever is playing. System 1 and channel 5 give 0x10050000.
OvraResult SystemI::getChannel(int index, OvraChannelHandle * outChannel) const {
    if (!outChannel)
        return ResultInvalidParameter;
    if (index < 0 || index >= m_channelCount)
        return ResultInvalidParameter;
    *outChannel = (((uint32_t)m_systemIndex << 12) | ((uint32_t)index & 0xFFF)) << 16;
    return ResultOk;
}

// Compares addresses only, so a pointer to a system that has been released is answered with null
// and its memory is not read.
SystemI * ovra::SystemFind(OvraSystemHandle handle) {
    if (!handle)
        return nullptr;
    ListNode * head = &OvraGlobals()->m_systemList;
    for (ListNode * node = head->m_next; node != head; node = node->m_next) {
        if (node == &handle->m_node)
            return handle;
    }
    return nullptr;
}

SystemI * ovra::SystemFindByIndex(int index) {
    ListNode * head = &OvraGlobals()->m_systemList;
    for (ListNode * node = head->m_next; node != head; node = node->m_next) {
        // Needs m_node to be the first member of SystemI, since the node's address is taken as the
        // system's.
        SystemI * system = reinterpret_cast<SystemI *>(node);
        if (system->m_systemIndex == index)
            return system;
    }
    return nullptr;
}

OvraChannelHandle ovra::ChannelNextHandle(ChannelI * channel) {
    // Goes from 0xFFFF to 1, because a count of 0 is reserved for the slot handles of getChannel.
    uint16_t count = channel->m_reuse == 0xFFFF ? 1 : (uint16_t)(channel->m_reuse + 1);
    channel->m_reuse = count;
    uint32_t index = channel->m_system ? (uint32_t)channel->m_system->m_systemIndex : 0;
    // The system takes the top 4 bits, the channel 12 and the count 16: system 2, channel 7 and
    // count 0x11 give 0x20070011. Older handles to this channel stop matching from here on.
    channel->m_handleCurrent = (((index << 12) | ((uint32_t)channel->m_index & 0xFFF)) << 16) | count;
    return channel->m_handleCurrent;
}

// Checks a handle from the outside in: system, channel array, slot and then the count. The result
// pointer is null unless the answer is ResultOk.
OvraResult ovra::ChannelFromHandle(OvraChannelHandle handle, ChannelI ** outChannel) {
    *outChannel = nullptr;
    SystemI * system = SystemFindByIndex((int)(handle >> 28));
    // System number 0 is refused, so a zero handle is never valid.
    if (!system || (handle >> 28) == 0)
        return ResultInvalidHandle;
    if (!system->m_channels)
        return ResultNotInitialised;
    int index = (int)((handle >> 16) & 0xFFF);
    if (index >= system->m_channelCount)
        return ResultInvalidHandle;
    ChannelI * slot = &system->m_channels[index];
    uint32_t reuse = handle & 0xFFFF;
    if (reuse == 0 || handle == slot->m_handleCurrent) {
        *outChannel = slot;
        return ResultOk;
    }
    // Tells how many handles the slot has given out since this one. With a current count of 9,
    // handle 8 is 1 behind and invalid, while 5 is 4 behind and reported as stolen. A count ahead
    // of the current one wraps to a large distance and is reported as stolen too.
    uint32_t distance = (slot->m_handleCurrent & 0xFFFF) - reuse;
    return distance <= 1 ? ResultInvalidHandle : ResultChannelStolen;
}
