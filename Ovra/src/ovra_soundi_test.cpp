/*
 * Exercises the sound object by itself, with no system set: values go in through the setters and
 * come back through the getters or straight from the fields. The fixture's sound is a member that
 * each test using it bends to its own case, and TearDown expects its release to succeed. The last
 * test makes its own sounds, because release is what it studies.
 */
#include "Ovra/src/ovra_soundi.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace ovra;

namespace {

// A released-in-place sound of 1000 16-bit mono samples at 1000 Hz.
class Sound : public ::testing::Test {
protected:
    // One millisecond is one sample here, and one sample is two bytes, so conversions can be
    // checked by hand: sample 100 is 100 ms and byte 200.
    void SetUp () override {
        m_sound.m_format = FormatPcm16;
        m_sound.m_length = 1000;
        m_sound.m_defaultFrequency = 1000.0f;
    }
    // Release(false) has to leave the memory alone, since m_sound is a member of the fixture and
    // not a heap object of its own.
    void TearDown () override { EXPECT_EQ(m_sound.Release(false), ResultOk); }
    SoundI m_sound;
};

TEST_F(Sound, DefaultsAreClampedAndVariationsKeepTheirOldValueForNegatives) {
    struct Case {
        float volume, pan;
        int priority;
        float wantVolume, wantPan;
        int wantPriority;
    };
    // Volume is held to 0..1, pan to -1..1 and priority to 0..256, so 300 comes back as 256 and a
    // pan of -2 as -1. A value out of range is not an error.
    const Case cases[] = {
        { 1.5f, 0.5f, 300, 1.0f, 0.5f, 256 },
        { -0.5f, -2.0f, -5, 0.0f, -1.0f, 0 },
        { 0.25f, 2.0f, 256, 0.25f, 1.0f, 256 },
    };
    for (const Case & c : cases) {
        ASSERT_EQ(m_sound.SetDefaults(22050.0f, c.volume, c.pan, c.priority), ResultOk);
        float frequency = 0, volume = 0, pan = 0;
        int priority = 0;
        ASSERT_EQ(m_sound.GetDefaults(&frequency, &volume, &pan, &priority), ResultOk);
        EXPECT_EQ(frequency, 22050.0f);
        EXPECT_EQ(volume, c.wantVolume);
        EXPECT_EQ(pan, c.wantPan);
        EXPECT_EQ(priority, c.wantPriority);
    }
    EXPECT_EQ(m_sound.GetDefaults(nullptr, nullptr, nullptr, nullptr), ResultOk);
    ASSERT_EQ(m_sound.SetVariations(0.5f, 0.25f, 0.125f), ResultOk);
    // Zero counts as a new value, so the volume variation drops from 0.25 to 0, while the two
    // negatives leave 0.5 and 0.125 in place.
    ASSERT_EQ(m_sound.SetVariations(-1.0f, 0.0f, -1.0f), ResultOk);
    float f = 0, v = 1, p = 0;
    ASSERT_EQ(m_sound.GetVariations(&f, &v, &p), ResultOk);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(p, 0.125f);
}

TEST_F(Sound, ThreeDSettingsAreCheckedOrClamped) {
    EXPECT_EQ(m_sound.Set3DMinMaxDistance(5.0f, 4.0f), ResultInvalidParameter);
    EXPECT_EQ(m_sound.Set3DMinMaxDistance(-1.0f, 4.0f), ResultInvalidParameter);
    EXPECT_EQ(m_sound.Set3DMinMaxDistance(2.0f, 2.0f), ResultOk);
    // Unlike the distances, the cone is clamped and not refused: -10 degrees becomes 0, 400
    // becomes 360 and the outside volume 2 becomes 1.
    ASSERT_EQ(m_sound.Set3DConeSettings(-10.0f, 400.0f, 2.0f), ResultOk);
    float inside = 1, outside = 0, volume = 0;
    ASSERT_EQ(m_sound.Get3DConeSettings(&inside, &outside, &volume), ResultOk);
    EXPECT_EQ(inside, 0.0f);
    EXPECT_EQ(outside, 360.0f);
    EXPECT_EQ(volume, 1.0f);

    const SoundRolloffPoint repeated[] = { { 0, 1, 0 }, { 10, 0.5f, 0 }, { 10, 0, 0 } };
    EXPECT_EQ(m_sound.Set3DCustomRolloff(repeated, 3), ResultInvalidParameter);
    const SoundRolloffPoint loud[] = { { 0, 1, 0 }, { 10, 1.5f, 0 } };
    EXPECT_EQ(m_sound.Set3DCustomRolloff(loud, 2), ResultInvalidParameter);
    EXPECT_EQ(m_sound.Set3DCustomRolloff(repeated, -1), ResultInvalidParameter);
    // The first point's volume is not checked.
    const SoundRolloffPoint good[] = { { 0, 7.0f, 0 }, { 5, 0.75f, 0 }, { 10, 0, 0 } };
    ASSERT_EQ(m_sound.Set3DCustomRolloff(good, 3), ResultOk);
    const SoundRolloffPoint * points = nullptr;
    int count = 0;
    ASSERT_EQ(m_sound.Get3DCustomRolloff(&points, &count), ResultOk);
    // The same address comes back because the sound keeps only the pointer, so a caller's array
    // has to outlive the sound's use of it.
    EXPECT_EQ(points, good);
    EXPECT_EQ(count, 3);
}

TEST_F(Sound, LoopPointsAreConvertedBoundedAndChecked) {
    uint32_t start = 9, end = 9;
    // An end of 0 selects the whole sound here: start 0 and all 1000 samples.
    ASSERT_EQ(m_sound.SetLoopPoints(0, TimeUnitPcm, 0, TimeUnitPcm), ResultOk);
    EXPECT_EQ(m_sound.m_loopStart, 0u);
    EXPECT_EQ(m_sound.m_loopLength, 1000u);
    // A start beyond the last sample falls back to 0. The end is inclusive, so a loop from 0 to
    // 600 is 600 - 0 + 1 = 601 samples long.
    ASSERT_EQ(m_sound.SetLoopPoints(1200, TimeUnitPcm, 600, TimeUnitPcm), ResultOk);
    EXPECT_EQ(m_sound.m_loopStart, 0u);
    EXPECT_EQ(m_sound.m_loopLength, 601u);
    EXPECT_EQ(m_sound.SetLoopPoints(500, TimeUnitPcm, 400, TimeUnitPcm), ResultInvalidParameter);
    EXPECT_EQ(m_sound.SetLoopPoints(0, 8, 400, TimeUnitPcm), ResultFormat);
    // 100 ms at 1000 Hz is sample 100; byte 400 of 16-bit mono is sample 200.
    ASSERT_EQ(m_sound.SetLoopPoints(100, TimeUnitMs, 400, TimeUnitPcmBytes), ResultOk);
    ASSERT_EQ(m_sound.GetLoopPoints(&start, TimeUnitPcm, &end, TimeUnitPcm), ResultOk);
    EXPECT_EQ(start, 100u);
    EXPECT_EQ(end, 200u);
    ASSERT_EQ(m_sound.GetLoopPoints(&start, TimeUnitPcmBytes, &end, TimeUnitMs), ResultOk);
    EXPECT_EQ(start, 200u);
    EXPECT_EQ(end, 200u);
    EXPECT_EQ(m_sound.GetLoopPoints(&start, 0x10000, nullptr, TimeUnitPcm), ResultFormat);
}

TEST_F(Sound, ALoopOfASoundWithoutSamplesHasNoLength) {
    // With an inclusive end, 0 to 0 would count as one sample; an empty sound has to give a length
    // of 0 instead.
    m_sound.m_length = 0;
    ASSERT_EQ(m_sound.SetLoopPoints(0, TimeUnitPcm, 0, TimeUnitPcm), ResultOk);
    EXPECT_EQ(m_sound.m_loopStart, 0u);
    EXPECT_EQ(m_sound.m_loopLength, 0u);
}

TEST_F(Sound, ModeKeepsOneOfEachExclusiveSet) {
    ASSERT_EQ(m_sound.SetMode(ModeLoopOff | ModeLoopBidi), ResultOk);
    EXPECT_EQ(m_sound.m_mode & 7u, ModeLoopOff);
    // The bits conflict on purpose: normal wins over bidi, head over world relative and linear
    // over custom rolloff.
    ASSERT_EQ(m_sound.SetMode(ModeLoopNormal | ModeLoopBidi | ModeHeadRelative | ModeWorldRelative | ModeRolloffLinear | ModeRolloffCustom | Mode3d | ModeIgnoreGeometry), ResultOk);
    uint32_t mode = 0;
    ASSERT_EQ(m_sound.GetMode(&mode), ResultOk);
    EXPECT_EQ(mode, ModeLoopNormal | ModeHeadRelative | ModeRolloffLinear | Mode3d | ModeIgnoreGeometry);
    // Without a loop bit the loop stays; geometry follows the call.
    ASSERT_EQ(m_sound.SetMode(Mode2d | ModeWorldRelative), ResultOk);
    // Linear rolloff survives a call that names no rolloff, while world relative and 2D replace
    // their opposites and the geometry bit, not given, is cleared.
    EXPECT_EQ(m_sound.m_mode, ModeLoopNormal | ModeWorldRelative | ModeRolloffLinear | Mode2d);

    // The field is written directly to stand for a hardware sound. SetMode leaves the 2D or 3D bit
    // of such a sound alone, so 3D remains after a request for 2D.
    m_sound.m_mode = ModeHardware | Mode3d;
    ASSERT_EQ(m_sound.SetMode(Mode2d), ResultOk);
    EXPECT_EQ(m_sound.m_mode, ModeHardware | Mode3d);

    struct Case {
        int count;
        uint32_t loopBit;
    };
    // The mode above holds no loop bit, so the first one seen here comes from SetLoopCount: 0
    // turns looping off, and -1 or 3 selects the normal loop.
    for (Case c : { Case{ 0, ModeLoopOff }, Case{ -1, ModeLoopNormal }, Case{ 3, ModeLoopNormal } }) {
        ASSERT_EQ(m_sound.SetLoopCount(c.count), ResultOk);
        EXPECT_EQ(m_sound.m_mode & 7u, c.loopBit) << c.count;
        int count = 9;
        ASSERT_EQ(m_sound.GetLoopCount(&count), ResultOk);
        EXPECT_EQ(count, c.count);
    }
}

TEST_F(Sound, LengthInEachUnit) {
    struct Case {
        uint32_t length;
        uint32_t unit;
        uint32_t mode;
        int channels;
        uint32_t want;
    };
    // Bytes are samples x channels x 2 for 16-bit data: 1000 x 2 x 2 = 4000, and 1000 x 3 x 2 =
    // 6000 in the compressed mode. The unknown length 0xFFFFFFFF has to come back unscaled, or
    // callers could not recognise it.
    const Case cases[] = {
        { 1000, TimeUnitPcm, 0, 1, 1000 },
        { 1000, TimeUnitPcmBytes, 0, 2, 4000 },
        { 1000, TimeUnitPcmBytes, ModeCompressedSample, 3, 6000 },
        { 1000, TimeUnitMs, 0, 1, 1000 },
        { 0xFFFFFFFFu, TimeUnitMs, 0, 1, 0xFFFFFFFFu },
        { 0xFFFFFFFFu, TimeUnitPcmBytes, 0, 1, 0xFFFFFFFFu },
    };
    for (const Case & c : cases) {
        m_sound.m_length = c.length;
        m_sound.m_mode = c.mode;
        m_sound.m_channels = c.channels;
        uint32_t length = 0;
        ASSERT_EQ(m_sound.GetLength(&length, c.unit), ResultOk);
        EXPECT_EQ(length, c.want) << c.unit;
    }
    uint32_t length = 0;
    // An unknown unit is an invalid parameter here, whereas the loop point calls answer
    // ResultFormat for one.
    EXPECT_EQ(m_sound.GetLength(&length, 0x8), ResultInvalidParameter);
    EXPECT_EQ(m_sound.GetLength(nullptr, TimeUnitPcm), ResultInvalidParameter);
    int bits = 0;
    uint32_t format = 0;
    ASSERT_EQ(m_sound.GetFormat(nullptr, &format, nullptr, &bits), ResultOk);
    EXPECT_EQ(format, FormatPcm16);
    EXPECT_EQ(bits, 16);
}

TEST_F(Sound, NamesKeepAtMost255CharactersAndFitTheBuffer) {
    char buffer[1000];
    ASSERT_EQ(m_sound.GetName(buffer, sizeof(buffer)), ResultOk);
    EXPECT_STREQ(buffer, "(null)");
    std::string longName(400, 'n');
    ASSERT_EQ(m_sound.setName(longName.c_str()), ResultOk);
    ASSERT_EQ(m_sound.GetName(buffer, sizeof(buffer)), ResultOk);
    EXPECT_EQ(strlen(buffer), OVRA_SOUND_NAME_CHARS);
    // The fill makes an overrun visible: a length of 5 allows four characters and the terminator
    // at index 4, and index 5 must still hold its x.
    memset(buffer, 'x', sizeof(buffer));
    ASSERT_EQ(m_sound.GetName(buffer, 5), ResultOk);
    EXPECT_STREQ(buffer, "nnnn");
    EXPECT_EQ(buffer[5], 'x');
    EXPECT_EQ(m_sound.GetName(nullptr, 5), ResultInvalidParameter);
}

TEST_F(Sound, SyncPointsAreKeptInOffsetOrderAndEqualOffsetsInOrderAdded) {
    SyncPoint * first = nullptr;
    SyncPoint * second = nullptr;
    ASSERT_EQ(m_sound.AddSyncPoint(500, TimeUnitPcm, "late", nullptr, 0, false), ResultOk);
    ASSERT_EQ(m_sound.AddSyncPoint(200, TimeUnitMs, "a", &first, 0, false), ResultOk);
    // 400 bytes are 200 samples, the same offset as the 200 ms point before it, so this one must
    // land behind that one and ahead of 500. Passing true renumbers the points, which gives it
    // ordinal 1.
    ASSERT_EQ(m_sound.AddSyncPoint(400, TimeUnitPcmBytes, nullptr, &second, 0, true), ResultOk);
    EXPECT_EQ(m_sound.AddSyncPoint(1, 8, "bad", nullptr, 0, false), ResultInvalidParameter);
    int count = 0;
    ASSERT_EQ(m_sound.GetNumSyncPoints(&count), ResultOk);
    ASSERT_EQ(count, 3);
    SyncPoint * point = nullptr;
    ASSERT_EQ(m_sound.GetSyncPoint(0, &point), ResultOk);
    EXPECT_EQ(point, first);
    ASSERT_EQ(m_sound.GetSyncPoint(1, &point), ResultOk);
    EXPECT_EQ(point, second);
    EXPECT_EQ(second->m_ordinal, 1);
    EXPECT_EQ(m_sound.GetSyncPoint(3, &point), ResultInvalidParameter);
    EXPECT_EQ(m_sound.GetSyncPoint(-1, &point), ResultInvalidParameter);

    char name[16] = "x";
    uint32_t offset = 0;
    ASSERT_EQ(m_sound.GetSyncPointInfo(second, name, sizeof(name), &offset, TimeUnitMs), ResultOk);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(offset, 200u);
    ASSERT_EQ(m_sound.GetSyncPointInfo(first, name, sizeof(name), &offset, TimeUnitPcmBytes), ResultOk);
    EXPECT_STREQ(name, "a");
    EXPECT_EQ(offset, 400u);
    ASSERT_EQ(m_sound.DeleteSyncPoint(first), ResultOk);
    ASSERT_EQ(m_sound.GetSyncPoint(0, &point), ResultOk);
    EXPECT_EQ(point, second);
}

TEST_F(Sound, ASentenceTakesItsLengthFromItsSubsounds) {
    SoundI * parts[2] = { OvraNew<SoundI>(), OvraNew<SoundI>() };
    SoundI ** table = (SoundI **)OVRA_ALLOC(3 * sizeof(SoundI *));
    ASSERT_NE(table, nullptr);
    m_sound.m_subsounds = table;
    m_sound.m_subsoundCount = 3;
    for (int i = 0; i < 2; ++i) {
        parts[i]->m_format = FormatPcm16;
        parts[i]->m_mode = ModeSoftware;
        parts[i]->m_length = 100u * (uint32_t)(i + 1);
        ASSERT_EQ(m_sound.SetSubSound(i, parts[i]), ResultOk);
    }
    EXPECT_EQ(m_sound.SetSubSound(2, parts[0]), ResultSubsoundHasParent);
    EXPECT_EQ(m_sound.SetSubSound(3, nullptr), ResultInvalidParameter);
    EXPECT_EQ(m_sound.SetSubSoundSentence(nullptr, 0), ResultUnsupported);
    m_sound.m_mode = ModeSoftware;
    const int order[] = { 1, 0, 2, 1 };
    // Subsounds of 200, 100, 0 and 200 samples add up to 500. The empty slot 2 may be named and
    // counts as 0 until it is filled, and the loop region follows the new length.
    ASSERT_EQ(m_sound.SetSubSoundSentence(order, 4), ResultOk);
    EXPECT_EQ(m_sound.m_length, 500u);
    EXPECT_EQ(m_sound.m_loopLength, 500u);
    EXPECT_EQ(m_sound.m_sentence[2].m_length, 0u);

    // A subsound of another format is refused once the sentence exists.
    SoundI * other = OvraNew<SoundI>();
    other->m_format = FormatPcm8;
    other->m_mode = ModeSoftware;
    EXPECT_EQ(m_sound.SetSubSound(2, other), ResultFormat);
    other->m_format = FormatPcm16;
    other->m_length = 50;
    // Filling slot 2 updates the standing sentence: its entry goes from 0 to 50 samples and the
    // total from 500 to 550.
    ASSERT_EQ(m_sound.SetSubSound(2, other), ResultOk);
    EXPECT_EQ(m_sound.m_length, 550u);
    const int bad[] = { 3 };
    EXPECT_EQ(m_sound.SetSubSoundSentence(bad, 1), ResultInvalidParameter);
    EXPECT_EQ(m_sound.SetSubSoundSentence(bad, 0), ResultInvalidParameter);
    EXPECT_EQ(m_sound.m_subsoundsFilled, 3);
}

TEST_F(Sound, OpenStateReportsTheFilesBufferingAndTheBackgroundOpensResult) {
    Codec codec;
    MemoryFile file;
    file.m_percentBuffered = 40;
    file.m_flags |= OVRA_FILE_WAITING;
    codec.m_file = &file;
    m_sound.m_codec = &codec;
    AsyncRequest request = {};
    int32_t state = -1;
    uint32_t percent = 0;
    bool starving = false;
    EXPECT_EQ(m_sound.GetOpenState(&state, &percent, &starving), ResultOk);
    EXPECT_EQ(state, OVRA_OPEN_READY);
    EXPECT_EQ(percent, 40u);
    EXPECT_TRUE(starving);
    // A failed background open answers its result; no percentage then.
    request.m_result = ResultFileNotFound;
    m_sound.m_asyncRequest = &request;
    m_sound.m_openState = OVRA_OPEN_ERROR;
    EXPECT_EQ(m_sound.GetOpenState(&state, &percent, nullptr), ResultFileNotFound);
    EXPECT_EQ(state, OVRA_OPEN_ERROR);
    EXPECT_EQ(percent, 0u);
    // The planted state is undone before the locals go, because TearDown releases the sound
    // afterwards and must not find their addresses. The codec drops its file as well: file is
    // declared later and so destroyed before codec.
    m_sound.m_openState = OVRA_OPEN_READY;
    m_sound.m_asyncRequest = nullptr;
    m_sound.m_codec = nullptr;
    codec.m_file = nullptr;
}

TEST(SoundRelease, ASecondReleaseIsAnInvalidHandle) {
    SoundI * sound = OvraNew<SoundI>();
    ASSERT_NE(sound, nullptr);
    SoundI * found = nullptr;
    ASSERT_EQ(SoundI::validate(sound, &found), ResultOk);
    EXPECT_EQ(found, sound);
    ASSERT_EQ(sound->AddSyncPoint(1, TimeUnitPcm, "p"), ResultOk);
    // Releasing without freeing keeps the object readable, which the checks after it depend on;
    // SoundFree then gives the memory back.
    ASSERT_EQ(sound->Release(false), ResultOk);
    EXPECT_EQ(sound->Release(false), ResultInvalidHandle);
    EXPECT_EQ(SoundI::validate(sound, &found), ResultInvalidHandle);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(SoundI::validate(nullptr, nullptr), ResultInvalidHandle);
    SoundFree(sound);
    void * p1 = nullptr;
    SoundI base;
    EXPECT_EQ(base.Lock(0, 4, &p1, nullptr, nullptr, nullptr), ResultNotOffered);
    EXPECT_EQ(base.Unlock(nullptr, nullptr, 0, 0), ResultNotOffered);
    EXPECT_EQ(base.Release(false), ResultOk);
}

} // namespace
