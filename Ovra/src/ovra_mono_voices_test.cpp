/*
 * Tests that a sound with more channels than the output allows is split into mono parts, and that
 * a channel drives one voice per part in step. A test output hands the system MonoSample buffers
 * and MonoVoice voices, which do no real playback: a test sets things up through the public calls,
 * then pulls frames out of the voices itself and compares them with Signal. The voices live in a
 * file-wide list that the output fills at init and the fixture empties after the system is
 * released. The tests cover plain samples, pans by speaker map, stream refills, seeks and the
 * return from virtual play.
 */
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_channel_hardware.h"
#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_pluginfactory.h"
#include "Ovra/src/ovra_sound_sample.h"
#include "Ovra/src/ovra_stream.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace ovra;

namespace {

// An output of the tests' own whose samples hold one channel of 16-bit
// data and whose voices pan: a wider sound in hardware mode is held in
// mono parts, each played on a voice of its own. A voice plays what the
// test asks of it, frame by frame, at its pan (left (1 - pan) / 2, right
// (1 + pan) / 2) and gain.
constexpr int MONO_TYPE = 43;

class MonoSample : public SampleHardware {
public:
    // Locks a range that may run past the end and wrap to the start, as a stream's ring needs. In
    // a buffer of 1024 bytes, offset 900 and length 200 give 124 bytes at p1 and the other 76 from
    // the buffer's start at p2. Without a wrap p2 is null and l2 is 0; both may be left out by the
    // caller, p1 and l1 may not.
    OvraResult LockData (uint32_t offset, uint32_t length, void ** p1, void ** p2, uint32_t * l1, uint32_t * l2) override {
        if (offset >= m_data.size() || length > m_data.size())
            return ResultInvalidParameter;
        const uint32_t first = std::min<uint32_t>(length, (uint32_t)m_data.size() - offset);
        *p1 = m_data.data() + offset;
        *l1 = first;
        if (p2)
            *p2 = first < length ? m_data.data() : nullptr;
        if (l2)
            *l2 = length - first;
        return ResultOk;
    }
    OvraResult UnlockData (void *, void *, uint32_t, uint32_t) override { return ResultOk; }
    // The sample deletes itself, so the caller's pointer is dead after this call.
    OvraResult release () override {
        OvraDelete(this);
        return ResultOk;
    }
    // Wraps the frame number at the sample's length, so a caller may run past the end. The copy
    // through memcpy reads a 16-bit value out of a byte buffer without breaking aliasing rules.
    int16_t at (uint32_t frame) const {
        int16_t value = 0;
        std::memcpy(&value, m_data.data() + 2 * (frame % m_length), 2);
        return value;
    }
    // Two bytes for each frame; MonoCreateSample sizes it together with m_length, and at() relies
    // on the two agreeing.
    std::vector<uint8_t> m_data;
};

class MonoVoice : public ChannelHardware {
public:
    // Binds the voice to a channel and a sample and rewinds it, unpaused. Gain, pan and the
    // started flag keep their former values, so whoever reuses a voice has to set them again.
    OvraResult SetupSound (ChannelI * channel, SampleHardware * sample) override {
        if (!channel || !sample)
            return ResultInvalidParameter;
        m_channel = channel;
        m_sample = sample;
        m_flags = 0;
        m_position = 0;
        m_poolFlags &= ~OVRA_POOL_TAKEN;
        return ResultOk;
    }
    OvraResult Start () override {
        m_started = true;
        return ResultOk;
    }
    // Dropping the sample makes the voice inaudible, and the change of pool flags from taken or
    // reserved to free lets the pool hand it out again. The gain and pan stay as they were.
    OvraResult Stop () override {
        m_started = false;
        m_sample = nullptr;
        m_channel = nullptr;
        m_flags = 0;
        m_poolFlags = (m_poolFlags & ~(OVRA_POOL_TAKEN | OVRA_POOL_RESERVED)) | OVRA_POOL_FREE;
        return ResultOk;
    }
    // The pause is a bit beside m_started, so a paused voice still counts as started and IsPlaying
    // reports true for it.
    OvraResult SetPaused (bool paused) override {
        m_flags = paused ? (m_flags | OVRA_REAL_PAUSED) : (m_flags & ~OVRA_REAL_PAUSED);
        return ResultOk;
    }
    OvraResult SetVolume (float gain, float) override {
        m_gain = gain;
        return ResultOk;
    }
    // The rate is ignored: play moves on one sample frame for each output frame, which lets the
    // tests compare frame by frame without resampling.
    OvraResult SetFrequency (float) override { return ResultOk; }
    OvraResult SetPan (float pan) override {
        m_pan = pan;
        return ResultOk;
    }
    OvraResult SetPosition (uint32_t samples) override {
        m_position = samples;
        return ResultOk;
    }
    OvraResult GetPosition (uint32_t * out) override {
        *out = m_position;
        return ResultOk;
    }
    OvraResult Set3DAttributes () override { return ResultOk; }
    OvraResult Set3DOcclusion (float, float) override { return ResultOk; }
    OvraResult SetMode (uint32_t) override { return ResultOk; }
    OvraResult IsPlaying (bool * out) override {
        *out = m_started;
        return ResultOk;
    }
    // Gives the voice back without deleting it, since s_voices owns it.
    OvraResult release () override { return Stop(); }

    bool audible () const { return m_started && m_sample && !(m_flags & OVRA_REAL_PAUSED); }
    // Adds count frames of what the voice plays to stereo (interleaved
    // floats of full scale 32768) and moves on round its sample's loop.
    void play (std::vector<float> * stereo, uint32_t count) {
        // A silent voice adds nothing and also keeps its position, so play taken up after a pause
        // goes on from the same frame.
        if (!audible())
            return;
        const auto * sample = static_cast<const MonoSample *>(m_sample);
        // Adding instead of assigning lets several voices share one buffer. A value of 100 at gain
        // 0.5 gives 50 left and 0 right at pan -1, and 25 on each side at pan 0.
        for (uint32_t k = 0; k < count; ++k) {
            float value = (float)sample->at(m_position + k) * m_gain;
            (*stereo)[2 * k] += value * (1.0f - m_pan) / 2.0f;
            (*stereo)[2 * k + 1] += value * (1.0f + m_pan) / 2.0f;
        }
        // The position stays inside the sample: in a ring of 512 frames, 400 plus 128 becomes 16.
        // Reaching the end does not stop the voice; that takes a call to Stop.
        m_position = (m_position + count) % sample->m_length;
    }

    bool m_started = false;
    float m_gain = 1.0f;
    float m_pan = 0.0f;
    uint32_t m_position = 0;
};

// Read by MonoInit, so it has to be set before the system is initialised.
int s_voiceCount = 8;
// Owns the voices, while the pool and the channels hold plain pointers to them. It may be emptied
// only once no system uses them.
std::vector<std::unique_ptr<MonoVoice>> s_voices;

OvraResult MonoNumDrivers (OutputState *, int * out) {
    *out = 1;
    return ResultOk;
}

OvraResult MonoInit (OutputState * state, int, uint32_t, int *, int, int *, int, int, void *) {
    Output * output = OutputFromState(state);
    auto * pool = OvraNew<ChannelPool>();
    if (!pool)
        return ResultOutOfMemory;
    // One pool serves both 2D and 3D, so the two pointers are equal and MonoClose releases through
    // only one of them.
    output->m_pool2d = output->m_pool3d = pool;
    OvraResult result = pool->init(s_voiceCount, 0, 0);
    s_voices.clear();
    // Stops at the first slot the pool refuses, and that result is what the init returns.
    for (int i = 0; i < s_voiceCount && result == ResultOk; ++i) {
        s_voices.push_back(std::make_unique<MonoVoice>());
        result = pool->setChannel(i, s_voices.back().get(), 0);
    }
    output->m_hw2d = output->m_hw3d = output->m_hwTotal = s_voiceCount;
    return result;
}

OvraResult MonoClose (OutputState * state) {
    Output * output = OutputFromState(state);
    // The pointer is null if init could not allocate the pool. Both pointers are cleared, as both
    // name the pool just released.
    if (output->m_pool2d)
        output->m_pool2d->release();
    output->m_pool2d = output->m_pool3d = nullptr;
    return ResultOk;
}

int MonoMaxChannels (OutputState *, uint32_t, int) {
    return 1;
}

OvraResult MonoCreateSample (OutputState *, uint32_t mode, void * waveFormat, void ** ioSample) {
    const auto * format = static_cast<const CodecWaveFormat *>(waveFormat);
    if (format->m_channels != 1)
        return ResultTooManyChannels;
    if (format->m_format != FormatPcm16)
        return ResultFormat;
    // A sample passed in is reused, and a new one is made only when there is none. The void
    // pointer goes through SampleHardware because that is the type it was stored as below; casting
    // it straight to the derived class would be wrong if the base did not lie at the same address.
    auto * sample = static_cast<MonoSample *>(static_cast<SampleHardware *>(*ioSample));
    if (!sample && !(sample = OvraNew<MonoSample>()))
        return ResultOutOfMemory;
    sample->m_format = (int32_t)format->m_format;
    sample->m_channels = 1;
    sample->m_mode = mode;
    sample->m_length = format->m_lengthPcm;
    // Widened before the multiplication, so that a length of 2^31 frames or more does not overflow
    // 32 bits.
    sample->m_bytes = (uint64_t)format->m_lengthPcm * 2;
    // Clears the whole buffer even when the sample is reused, so frames not yet written play as
    // silence.
    sample->m_data.assign((size_t)sample->m_bytes, 0);
    *ioSample = static_cast<SampleHardware *>(sample);
    return ResultOk;
}

OutputDescription MonoOutput () {
    OutputDescription d = {};
    d.m_name = "Test Mono Voices";
    d.m_version = OVRA_OUTPUT_VERSION;
    d.m_getNumDrivers = MonoNumDrivers;
    d.m_init = MonoInit;
    d.m_close = MonoClose;
    d.m_getSampleMaxChannels = MonoMaxChannels;
    d.m_createSample = MonoCreateSample;
    d.m_type = MONO_TYPE;
    return d;
}

// Frame k of channel c of the tests' sounds: channel 0 rises, the others
// fall at their own pace.
int16_t Signal (uint32_t k, int c) {
    // No value is ever 0, so silence cannot pass for sound, and the sign tells channel 0 from the
    // others. Frame 10 is 11 in channel 0 and -11 in channel 1. The patterns repeat after 5000 and
    // 3000 frames, longer than the streams' ring of 512, so a ring part left without its refill
    // shows as wrong values.
    return (int16_t)(c == 0 ? (int)(k % 5000) + 1 : -(int)((k % 3000) * (uint32_t)c) - 1);
}

class MonoVoices : public ::testing::Test {
protected:
    void start (int voices = 8) {
        // Set first because MonoInit reads it during OvraSystemInit. The output must likewise be
        // registered before it can be chosen by its type.
        s_voiceCount = voices;
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(m_system->registerPlugins(), ResultOk);
        OutputDescription d = MonoOutput();
        ASSERT_EQ(m_system->pluginFactory()->registerOutput(&d, sizeof(d), nullptr, nullptr), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(m_system, MONO_TYPE), ResultOk);
        ASSERT_EQ(OvraSystemInit(m_system, 8, OVRA_INIT_NO_STREAM_THREAD, nullptr), ResultOk);
    }
    void TearDown () override {
        // The order matters: sounds go while their system still exists, then the system, and the
        // voices last, since the system's pool points at them.
        for (SoundI * sound : m_sounds)
            EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
        if (m_system) {
            EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
        }
        s_voices.clear();
    }
    // A raw 16-bit sound of frames frames and channels channels (speaker
    // map 0, 1 or 2), in hardware mode.
    SoundI * make (uint32_t mode, int channels, uint32_t frames, int speakerMap = 0, uint32_t chunk = 0) {
        // The data is kept in the fixture, so the pointer given to the system stays good until
        // after TearDown. Growing m_data moves the inner vectors but not their buffers, so earlier
        // sounds keep their addresses.
        std::vector<int16_t> & data = m_data.emplace_back((size_t)frames * (size_t)channels);
        for (uint32_t k = 0; k < frames; ++k)
            for (int c = 0; c < channels; ++c)
                data[(size_t)k * (size_t)channels + (size_t)c] = Signal(k, c);
        OvraCreateSoundInfo info = {};
        info.size = sizeof(info);
        // In bytes: 1000 stereo frames are 2000 values and 4000 bytes.
        info.length = (uint32_t)(data.size() * 2);
        info.channels = channels;
        info.defaultFrequency = 22050;
        info.format = FormatPcm16;
        info.speakerMap = speakerMap;
        info.decodeBufferSize = chunk;
        OvraSoundHandle handle = nullptr;
        EXPECT_EQ(OvraSystemCreateSound(m_system, data.data(), mode | ModeOpenMemory | ModeOpenRaw | ModeHardware | Mode2d, &info, &handle), ResultOk);
        // Only sounds that were made are noted for release in TearDown; after a failure the caller
        // gets null.
        if (handle)
            m_sounds.push_back(static_cast<SoundI *>(handle));
        return static_cast<SoundI *>(handle);
    }
    ChannelI * channelOf (OvraChannelHandle handle) {
        ChannelI * channel = nullptr;
        EXPECT_EQ(ChannelFromHandle(handle, &channel), ResultOk);
        return channel;
    }
    // The channel's voices in part order.
    std::vector<MonoVoice *> voicesOf (OvraChannelHandle handle) {
        // Part 0 plays on m_real and the further parts on m_moreReal. A channel playing virtually
        // gives an empty list, so the tests' size checks also prove that it holds real voices.
        std::vector<MonoVoice *> voices;
        ChannelI * channel = channelOf(handle);
        if (!channel || !channel->m_realIsHardware)
            return voices;
        voices.push_back(static_cast<MonoVoice *>(channel->m_real));
        for (int i = 0; i < channel->m_moreRealCount; ++i)
            voices.push_back(static_cast<MonoVoice *>(channel->m_moreReal[i]));
        return voices;
    }
    // count frames of what the voices play together, in stereo.
    static std::vector<float> play (const std::vector<MonoVoice *> & voices, uint32_t count) {
        std::vector<float> stereo((size_t)count * 2, 0.0f);
        for (MonoVoice * voice : voices)
            voice->play(&stereo, count);
        return stereo;
    }
    OvraSystemHandle m_system = nullptr;
    std::vector<SoundI *> m_sounds;
    std::vector<std::vector<int16_t>> m_data;
};

TEST_F(MonoVoices, AStereoSampleIsHeldInMonoPartsEachPlayingItsChannelAtItsSide) {
    start();
    SoundI * sound = make(ModeLoopOff, 2, 1000);
    ASSERT_NE(sound, nullptr);
    auto * whole = static_cast<SoundSample *>(sound);
    ASSERT_EQ(whole->m_partCount, 2);
    EXPECT_EQ(whole->m_hardware, nullptr);
    EXPECT_EQ(whole->m_sample, nullptr);
    for (int i = 0; i < 2; ++i) {
        const auto * part = static_cast<const MonoSample *>(static_cast<SoundSample *>(whole->m_parts[i])->m_hardware);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->m_length, 1000u);
        // The first and last frames are included to catch an offset or a short copy when the
        // channels are pulled apart.
        for (uint32_t k : { 0u, 1u, 500u, 999u })
            EXPECT_EQ(part->at(k), Signal(k, i)) << i << " " << k;
    }

    OvraChannelHandle handle = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 1, &handle), ResultOk);
    std::vector<MonoVoice *> voices = voicesOf(handle);
    ASSERT_EQ(voices.size(), 2u);
    // The pan the channel is given leaves its two halves at their sides.
    EXPECT_EQ(OvraChannelSetPan(handle, 0.4f), ResultOk);
    EXPECT_EQ(OvraChannelSetVolume(handle, 0.5f), ResultOk);
    EXPECT_EQ(voices[0]->m_pan, -1.0f);
    EXPECT_EQ(voices[1]->m_pan, 1.0f);
    // Hardware voices play at 100 Hz and more: no backwards play, no 0.
    float frequency = 0;
    for (float asked : { 0.0f, -500.0f }) {
        EXPECT_EQ(OvraChannelSetFrequency(handle, asked), ResultOk);
        EXPECT_EQ(ChannelGetFrequency(channelOf(handle), &frequency), ResultOk);
        EXPECT_EQ(frequency, 100.0f);
    }
    EXPECT_EQ(OvraChannelSetFrequency(handle, 22050.0f), ResultOk);
    // Being paused, the voices do not move on here, so the comparison below still starts at frame
    // 0.
    EXPECT_TRUE(play(voices, 10) == std::vector<float>(20, 0.0f)) << "paused";
    EXPECT_EQ(OvraChannelSetPaused(handle, 0), ResultOk);
    // Together they play the stereo sound.
    std::vector<float> stereo = play(voices, 1000);
    // At pan -1 the first voice goes wholly to the left and at pan 1 the second wholly to the
    // right, so each side is one channel at half volume: 5.5 and -5.5 at frame 10. Halves of small
    // integers are exact in a float, which permits comparing for equality.
    for (uint32_t k = 0; k < 1000; ++k) {
        ASSERT_EQ(stereo[2 * k], 0.5f * Signal(k, 0)) << k;
        ASSERT_EQ(stereo[2 * k + 1], 0.5f * Signal(k, 1)) << k;
    }
    EXPECT_EQ(OvraChannelStop(handle), ResultOk);
    for (MonoVoice * voice : voices)
        EXPECT_FALSE(voice->m_started);
}

TEST_F(MonoVoices, ThePartsOfAWiderSoundPanAsTheirSpeakerMapSays) {
    struct Case {
        const char * what;
        int channels;
        int speakerMap;
        // The pan expected of each voice, in part order; its size is also the number of voices
        // expected.
        std::vector<float> pans;
    };
    const Case cases[] = {
        { "a mono sound at the channel's pan", 1, 0, { 0.25f } },
        { "stereo sides whatever the map", 2, 1, { -1.0f, 1.0f } },
        { "four channels at the channel's pan", 4, 0, { 0.25f, 0.25f, 0.25f, 0.25f } },
        { "four channels of the map's pairs", 4, 2, { -1.0f, 1.0f, -1.0f, 1.0f } },
    };
    start();
    for (const Case & c : cases) {
        SoundI * sound = make(ModeLoopOff, c.channels, 100, c.speakerMap);
        ASSERT_NE(sound, nullptr) << c.what;
        OvraChannelHandle handle = 0;
        ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 1, &handle), ResultOk) << c.what;
        EXPECT_EQ(OvraChannelSetPan(handle, 0.25f), ResultOk) << c.what;
        std::vector<MonoVoice *> voices = voicesOf(handle);
        ASSERT_EQ(voices.size(), c.pans.size()) << c.what;
        for (size_t i = 0; i < voices.size(); ++i)
            EXPECT_EQ(voices[i]->m_pan, c.pans[i]) << c.what << " part " << i;
        // Gives the voices back, so that the eight of this system suffice for all the cases.
        EXPECT_EQ(OvraChannelStop(handle), ResultOk) << c.what;
    }
}

// A stereo stream's ring is held in two mono parts: each voice plays its
// part for ever, and every refill reaches both parts, so that together
// they play the stream to its end.
TEST_F(MonoVoices, AStereoStreamRefillsEachPartOfItsRingWithItsChannel) {
    start();
    constexpr uint32_t FRAMES = 2000;
    SoundI * sound = make(ModeCreateStream | ModeLoopOff, 2, FRAMES, 0, 256);
    ASSERT_NE(sound, nullptr);
    auto * stream = static_cast<Stream *>(sound);
    // Two chunks of the 256 frames asked for.
    ASSERT_EQ(stream->m_bufferLength, 512u);
    ASSERT_EQ(stream->m_partCount, 2);
    EXPECT_EQ(stream->m_sample, nullptr);
    OvraChannelHandle handle = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &handle), ResultOk);
    std::vector<MonoVoice *> voices = voicesOf(handle);
    ASSERT_EQ(voices.size(), 2u);
    for (MonoVoice * voice : voices) {
        EXPECT_TRUE(voice->m_ring);
        // The sound itself does not loop, but its voices must: the ring holds 512 of the 2000
        // frames, and a voice that played it once would end there.
        EXPECT_EQ(voice->playMode(ModeLoopOff) & (ModeLoopOff | ModeLoopNormal), ModeLoopNormal);
        EXPECT_EQ(voice->m_sample->m_length, 512u);
    }
    EXPECT_EQ(voices[0]->m_pan, -1.0f);
    EXPECT_EQ(voices[1]->m_pan, 1.0f);

    std::vector<float> heard;
    int playing = 1;
    // Blocks of 128 frames are half a chunk, so an update comes often enough to refill a part of
    // the ring before the voices return to it. The 2000 frames take 16 blocks; the limit of 40
    // only keeps a stream that never ends from hanging the test.
    for (int step = 0; step < 40 && playing; ++step) {
        std::vector<float> block = play(voices, 128);
        heard.insert(heard.end(), block.begin(), block.end());
        ASSERT_EQ(OvraSystemUpdate(m_system), ResultOk);
        ASSERT_EQ(OvraChannelIsPlaying(handle, &playing), ResultOk);
    }
    EXPECT_EQ(playing, 0);
    ASSERT_GE(heard.size(), 2u * FRAMES);
    // From frame 512 on the voices are on their second round, so these frames match only if the
    // refills reached both parts.
    for (uint32_t k = 0; k < FRAMES; ++k) {
        ASSERT_EQ(heard[2 * k], Signal(k, 0)) << k;
        ASSERT_EQ(heard[2 * k + 1], Signal(k, 1)) << k;
    }
    // Past the end the ring is silent, and the voices stop there.
    for (size_t i = 2 * FRAMES; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], 0.0f) << i;
    for (MonoVoice * voice : voices)
        EXPECT_FALSE(voice->audible());
}

// A seek refills both parts of the ring from the new place and starts the
// voices again at the ring's start, paused as they were.
TEST_F(MonoVoices, ASeekRefillsEveryPartAndRestartsTheVoicesAtTheRingsStart) {
    start();
    SoundI * sound = make(ModeCreateStream | ModeLoopOff, 2, 20000, 0, 256);
    ASSERT_NE(sound, nullptr);
    OvraChannelHandle handle = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 1, &handle), ResultOk);
    std::vector<MonoVoice *> voices = voicesOf(handle);
    ASSERT_EQ(voices.size(), 2u);
    // Moved off the start by hand, so that the return to 0 below is the seek's doing.
    for (MonoVoice * voice : voices)
        voice->m_position = 300;
    ChannelI * channel = channelOf(handle);
    ASSERT_EQ(ChannelSetPosition(channel, 12345, TimeUnitPcm), ResultOk);
    uint32_t position = 0;
    // The channel reports its place in the stream, while each voice counts from the start of the
    // ring.
    ASSERT_EQ(OvraChannelGetPosition(handle, &position, TimeUnitPcm), ResultOk);
    EXPECT_EQ(position, 12345u);
    for (MonoVoice * voice : voices) {
        EXPECT_EQ(voice->m_position, 0u);
        EXPECT_FALSE(voice->audible()) << "still paused";
    }
    ASSERT_EQ(OvraChannelSetPaused(handle, 0), ResultOk);
    std::vector<float> heard = play(voices, 512);
    // A whole ring is compared with no update in between, so the seek itself must have filled all
    // of it. The place is no multiple of the 256-frame chunk, which shows that it is not rounded:
    // the first frame is 2346 on the left and -346 on the right.
    for (uint32_t k = 0; k < 512; ++k) {
        ASSERT_EQ(heard[2 * k], Signal(12345 + k, 0)) << k;
        ASSERT_EQ(heard[2 * k + 1], Signal(12345 + k, 1)) << k;
    }
    // The last valid frame is 19999, so the length itself is refused.
    EXPECT_EQ(ChannelSetPosition(channel, 20000, TimeUnitPcm), ResultInvalidParameter);
}

// Short of a voice for each part the stream plays virtually; once enough
// are free it takes them and goes on from where the virtual voice got to.
TEST_F(MonoVoices, AStreamInPartsResumesOnItsVoicesWhereItsVirtualVoiceGotTo) {
    // With two voices in all, the mono sound leaves one, and the stereo stream needs two at once.
    start(2);
    SoundI * mono = make(ModeLoopNormal, 1, 100);
    SoundI * sound = make(ModeCreateStream | ModeLoopOff, 2, 20000, 0, 256);
    ASSERT_NE(mono, nullptr);
    ASSERT_NE(sound, nullptr);
    OvraChannelHandle single = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, mono, 0, &single), ResultOk);
    OvraChannelHandle handle = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &handle), ResultOk);
    ChannelI * channel = channelOf(handle);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->m_realIsVirtual);
    // Seeks while no real voice plays, so the place has to be carried over when the voices are
    // taken.
    ASSERT_EQ(ChannelSetPosition(channel, 5000, TimeUnitPcm), ResultOk);
    EXPECT_EQ(OvraChannelStop(single), ResultOk);
    // The stop freed the second voice; the channel takes both during this update.
    ASSERT_EQ(OvraSystemUpdate(m_system), ResultOk);
    std::vector<MonoVoice *> voices = voicesOf(handle);
    ASSERT_EQ(voices.size(), 2u);
    uint32_t position = 0;
    ASSERT_EQ(OvraChannelGetPosition(handle, &position, TimeUnitPcm), ResultOk);
    // The virtual voice may move on a little during the update, so the place is held to a window
    // of one chunk, and the sound below is compared from the place reported, not from 5000.
    ASSERT_GE(position, 5000u);
    ASSERT_LT(position, 5000u + 256u);
    std::vector<float> heard = play(voices, 512);
    for (uint32_t k = 0; k < 512; ++k) {
        ASSERT_EQ(heard[2 * k], Signal(position + k, 0)) << k;
        ASSERT_EQ(heard[2 * k + 1], Signal(position + k, 1)) << k;
    }
}

} // namespace
