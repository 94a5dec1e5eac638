/*
 * Creates sounds from raw memory, WAV data, disk files, caller callbacks and a subsound codec, and
 * checks what each sound then reports and holds. The Create fixture starts a system on a bare test
 * output, and its contents helper reads a sound back through a full lock for comparison with the
 * source bytes. Non-blocking creates run on a loader thread, which reports through the Opened
 * callback into atomics while WaitOpen polls the sound's state. The Parts fixture builds on Create
 * with a stereo sound made by hand from two mono samples, to test interleaved locks and settings
 * that pass to the parts.
 */
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_channelgroupi.h"
#include "Ovra/src/ovra_codec.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_pluginfactory.h"
#include "Ovra/src/ovra_sound_sample.h"
#include "Ovra/src/ovra_subsound_codec_test.h"
#include "Ovra/src/ovra_systemi.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

using namespace ovra;
using namespace ovra::test;

namespace {

constexpr int CREATE_OUTPUT_TYPE = 3;

using Bytes = std::vector<uint8_t>;

// WAV fields are stored low byte first: 8000, or 0x1F40, is written as 40 1F 00 00.
void Put32 (Bytes & b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back((uint8_t)(v >> (8 * i)));
}

void Put16 (Bytes & b, uint16_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

// A PCM WAV file of 16-bit frames whose sample k holds k * 3 - 500.
Bytes Wav (uint16_t channels, uint32_t rate, uint32_t frames) {
    Bytes b = { 'R', 'I', 'F', 'F' };
    uint32_t dataBytes = frames * channels * 2;
    // The RIFF size leaves out its own 8 bytes of header, so a 44-byte header counts as 36. For
    // 100 stereo frames this is 36 + 400.
    Put32(b, 36 + dataBytes);
    for (char c : std::string("WAVEfmt "))
        b.push_back((uint8_t)c);
    Put32(b, 16);
    // Format tag 1 means plain PCM in a WAV file.
    Put16(b, 1);
    Put16(b, channels);
    Put32(b, rate);
    // Bytes per second, then bytes per frame: 8000 Hz stereo gives 32000 and 4. Both follow from
    // the channel count and the 16-bit sample size.
    Put32(b, rate * channels * 2);
    Put16(b, (uint16_t)(channels * 2));
    Put16(b, 16);
    for (char c : std::string("data"))
        b.push_back((uint8_t)c);
    Put32(b, dataBytes);
    for (uint32_t k = 0; k < frames * channels; ++k)
        Put16(b, (uint16_t)(int16_t)(k * 3 - 500));
    return b;
}

// Fills in the size, which a create checks, and leaves all the other fields zero. For a sound in
// memory length is the number of bytes there; zero channels, rate and format leave these to the
// file.
OvraCreateSoundInfo Info (uint32_t length, int channels, int rate, int format) {
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    info.length = length;
    info.channels = channels;
    info.defaultFrequency = rate;
    info.format = format;
    return info;
}

class Create : public ::testing::Test {
protected:
    void SetUp () override {
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(m_system->registerPlugins(), ResultOk);
        OutputDescription d = {};
        d.m_name = "Test Create Output";
        d.m_type = CREATE_OUTPUT_TYPE;
        ASSERT_EQ(m_system->pluginFactory()->registerOutput(&d, sizeof(d), nullptr, nullptr), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(m_system, CREATE_OUTPUT_TYPE), ResultOk);
        OvraSoundHandle sound = nullptr;
        OvraCreateSoundInfo info = Info(4, 1, 8000, FormatPcm16);
        // Tried between choosing the output and init, to show that a system not yet initialised
        // refuses to create sounds.
        EXPECT_EQ(OvraSystemCreateSound(m_system, "abcd", ModeOpenMemory | ModeOpenRaw, &info, &sound), ResultNotInitialised);
        ASSERT_EQ(OvraSystemInit(m_system, 8, 0, nullptr), ResultOk);
    }
    void TearDown () override {
        // A test that releases the system itself sets m_system to null, so that it is not released
        // twice.
        if (m_system) {
            EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
        }
    }

    // The sample's bytes, read through a lock of the whole sound.
    Bytes contents (OvraSoundHandle sound) {
        // The length in bytes makes the lock cover the sound exactly. A range from 0 to the end
        // does not wrap, so all the data is in the first part.
        uint32_t bytes = 0;
        EXPECT_EQ(sound->GetLength(&bytes, TimeUnitPcmBytes), ResultOk);
        void * p1 = nullptr;
        void * p2 = nullptr;
        unsigned l1 = 0, l2 = 0;
        EXPECT_EQ(OvraSoundLock(sound, 0, bytes, &p1, &p2, &l1, &l2), ResultOk);
        // Copied before the unlock, while the pointer is still valid.
        Bytes out((uint8_t *)p1, (uint8_t *)p1 + l1);
        EXPECT_EQ(OvraSoundUnlock(sound, p1, p2, l1, l2), ResultOk);
        return out;
    }
    OvraSystemHandle m_system = nullptr;
};

TEST_F(Create, RawDataBecomesASampleOfTheGivenFormat) {
    Bytes data(44100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8_t)(i * 7);
    // 44100 bytes of mono 16-bit data are 22050 frames, which last 1000 ms at 22050 Hz.
    OvraCreateSoundInfo info = Info((uint32_t)data.size(), 1, 22050, FormatPcm16);
    OvraSoundHandle sound = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, data.data(), ModeOpenMemory | ModeOpenRaw | ModeSoftware | Mode2d, &info, &sound), ResultOk);
    uint32_t length = 0;
    ASSERT_EQ(sound->GetLength(&length, TimeUnitMs), ResultOk);
    EXPECT_EQ(length, 1000u);
    ASSERT_EQ(sound->GetLength(&length, TimeUnitPcm), ResultOk);
    EXPECT_EQ(length, 22050u);
    EXPECT_EQ(contents(sound), data);
    char name[32];
    ASSERT_EQ(sound->GetName(name, sizeof(name)), ResultOk);
    // Raw data in memory brings no name, and the sound reports this text instead.
    EXPECT_STREQ(name, "(null)");
    EXPECT_EQ(sound->m_minDistance, 1.0f);
    EXPECT_EQ(sound->m_maxDistance, 10000.0f);
    // No loop mode was asked for, so the sound must have been given ModeLoopOff.
    EXPECT_EQ(sound->m_mode & (ModeLoopOff | Mode2d | ModeSoftware), ModeLoopOff | Mode2d | ModeSoftware);
    EXPECT_EQ(sound->m_group.m_group, m_system->m_masterSoundGroup);
    // The new sound is linked into the system's list, and its release must take it out again.
    EXPECT_EQ(m_system->m_sounds.m_next, &sound->m_link.m_node);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
    EXPECT_TRUE(ListEmpty(&m_system->m_sounds));
    EXPECT_EQ(OvraSoundRelease(nullptr), ResultInvalidHandle);
}

TEST_F(Create, AWavFromMemoryIsDecodedWithItsFormatAndLoop) {
    Bytes file = Wav(2, 8000, 100);
    // Only the size is given; channels, rate and format must come from the file's own header.
    OvraCreateSoundInfo info = Info((uint32_t)file.size(), 0, 0, 0);
    OvraSoundHandle sound = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, file.data(), ModeOpenMemory | ModeLoopNormal | ModeSoftware, &info, &sound), ResultOk);
    uint32_t type = 0, format = 0;
    int channels = 0, bits = 0;
    ASSERT_EQ(sound->GetFormat(&type, &format, &channels, &bits), ResultOk);
    EXPECT_EQ(format, FormatPcm16);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(sound->m_defaultFrequency, 8000.0f);
    EXPECT_EQ(sound->m_length, 100u);
    // With no loop in the file the loop spans the whole sound, frames 0 to 99.
    EXPECT_EQ(sound->m_loopStart, 0u);
    EXPECT_EQ(sound->m_loopLength, 100u);
    EXPECT_EQ(sound->m_mode & (ModeLoopOff | ModeLoopNormal), ModeLoopNormal);
    // The samples begin after the 44-byte header that Wav writes.
    Bytes want(file.begin() + 44, file.end());
    EXPECT_EQ(contents(sound), want);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

// A sound without a name of its own takes its title tag's, and the tag
// stays marked as new for the caller.
TEST_F(Create, AWavWithATitleTagIsNamedAfterIt) {
    Bytes file = Wav(1, 8000, 10);
    // An ID3v1 tag is the last 128 bytes of a file: the letters TAG, then the title. The 19 bytes
    // copied are those three letters and a title of 16; the zeros after them end it.
    Bytes tag(128, 0);
    memcpy(tag.data(), "TAGTheme of the bay", 19);
    file.insert(file.end(), tag.begin(), tag.end());
    OvraCreateSoundInfo info = Info((uint32_t)file.size(), 0, 0, 0);
    OvraSoundHandle sound = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, file.data(), ModeOpenMemory | ModeSoftware, &info, &sound), ResultOk);
    char name[64];
    ASSERT_EQ(sound->GetName(name, sizeof(name)), ResultOk);
    EXPECT_STREQ(name, "Theme of the bay");
    TagInfo title = {};
    ASSERT_EQ(sound->GetTag(nullptr, -1, &title), ResultOk);
    EXPECT_STREQ(title.m_name, "TITLE");
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(Create, AWavFileOnDiskIsNamedAfterItsFile) {
    char dir[MAX_PATH] = {};
    ASSERT_GT(GetTempPathA(sizeof(dir), dir), 0u);
    std::string path = std::string(dir) + "ovra_create_tone.wav";
    Bytes file = Wav(1, 11025, 3000);
    FILE * f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
    OvraSoundHandle sound = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, path.c_str(), ModeSoftware, nullptr, &sound), ResultOk);
    char name[64];
    ASSERT_EQ(sound->GetName(name, sizeof(name)), ResultOk);
    // The name is the file's alone, without the directory.
    EXPECT_STREQ(name, "ovra_create_tone.wav");
    EXPECT_EQ(sound->m_length, 3000u);
    Bytes want(file.begin() + 44, file.end());
    EXPECT_EQ(contents(sound), want);
    // The sample holds its data: the file is closed (and can go) while the
    // sound lives, unless the caller keeps it open.
    EXPECT_EQ(sound->m_codec->file(), nullptr);
    OvraSoundHandle kept = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, path.c_str(), ModeSoftware | 0x2000, nullptr, &kept), ResultOk);
    EXPECT_NE(kept->m_codec->file(), nullptr);
    // Released before the file is removed, because this sound still has it open.
    ASSERT_EQ(OvraSoundRelease(kept), ResultOk);
    EXPECT_EQ(remove(path.c_str()), 0);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
    // With the file gone the create fails, and it must also clear the handle, which still held the
    // released sound.
    EXPECT_NE(OvraSystemCreateSound(m_system, path.c_str(), ModeSoftware, nullptr, &sound), ResultOk);
    EXPECT_EQ(sound, nullptr);
}

// A source the caller serves through the create-info's four file
// callbacks: a WAV held by the test, opened under any name.
struct CallbackSource {
    Bytes m_bytes;
    uint32_t m_at = 0;
    int m_opens = 0;
    int m_closes = 0;
};
// Kept at file level because CallbackOpen is given nothing that leads back to the test.
CallbackSource s_callbackSource;

OvraResult CallbackOpen (const void *, int, uint32_t * outSize, void ** outHandle, void ** outUserData) {
    ++s_callbackSource.m_opens;
    s_callbackSource.m_at = 0;
    *outSize = (uint32_t)s_callbackSource.m_bytes.size();
    *outHandle = &s_callbackSource;
    *outUserData = nullptr;
    return ResultOk;
}

OvraResult CallbackClose (void *, void *) {
    ++s_callbackSource.m_closes;
    return ResultOk;
}

OvraResult CallbackRead (void * handle, void * buffer, uint32_t bytes, uint32_t * outRead, void *) {
    auto * source = static_cast<CallbackSource *>(handle);
    // Cannot go below zero, because reads stop at the size and CallbackSeek limits the position to
    // it.
    const uint32_t left = (uint32_t)source->m_bytes.size() - source->m_at;
    *outRead = std::min(bytes, left);
    memcpy(buffer, source->m_bytes.data() + source->m_at, *outRead);
    source->m_at += *outRead;
    // A short read still delivers its bytes and reports the end of the data with them.
    return *outRead < bytes ? ResultEndOfData : ResultOk;
}

OvraResult CallbackSeek (void * handle, uint32_t position, void *) {
    auto * source = static_cast<CallbackSource *>(handle);
    // A seek past the end stops at the end, which keeps the subtraction in CallbackRead from
    // wrapping.
    source->m_at = std::min(position, (uint32_t)source->m_bytes.size());
    return ResultOk;
}

TEST_F(Create, AllFourFileCallbacksOfTheCreateInfoServeTheSound) {
    // Clears the counters as well, so the counts below belong to this test alone.
    s_callbackSource = {};
    s_callbackSource.m_bytes = Wav(1, 8000, 700);
    OvraCreateSoundInfo info = Info(0, 0, 0, 0);
    info.userOpen = (void *)CallbackOpen;
    info.userClose = (void *)CallbackClose;
    info.userRead = (void *)CallbackRead;
    info.userSeek = (void *)CallbackSeek;
    OvraSoundHandle sound = nullptr;
    // No file has this name, so success can only come from the callbacks.
    ASSERT_EQ(OvraSystemCreateSound(m_system, "no such file.wav", ModeSoftware, &info, &sound), ResultOk);
    EXPECT_EQ(sound->m_length, 700u);
    EXPECT_EQ(contents(sound), Bytes(s_callbackSource.m_bytes.begin() + 44, s_callbackSource.m_bytes.end()));
    EXPECT_EQ(s_callbackSource.m_opens, 1);
    EXPECT_EQ(s_callbackSource.m_closes, 1); // the sample let go of its file
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
    // With one of the four missing the name is a disk file's again.
    info.userSeek = nullptr;
    // The unchanged open count shows that the three callbacks left are not used even in part.
    EXPECT_EQ(OvraSystemCreateSound(m_system, "no such file.wav", ModeSoftware, &info, &sound), ResultFileNotFound);
    EXPECT_EQ(s_callbackSource.m_opens, 1);
}

TEST_F(Create, SoundsLeftPlayingGoWithTheSystem) {
    // Taken after init but before the sound exists. If close forgot the sound or its channel, more
    // memory would be in use afterwards than now.
    const MemStats before = MemGetStats();
    Bytes data(4000);
    OvraCreateSoundInfo info = Info((uint32_t)data.size(), 1, 8000, FormatPcm16);
    OvraSoundHandle sound = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, data.data(), ModeOpenMemory | ModeOpenRaw | ModeSoftware | ModeLoopNormal, &info, &sound), ResultOk);
    OvraChannelHandle channel = 0;
    // Left playing on purpose: close has to end the channel as well as free the sound.
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    ASSERT_EQ(m_system->close(), ResultOk);
    EXPECT_TRUE(ListEmpty(&m_system->m_sounds));
    EXPECT_LE(MemGetStats().m_bytesInUse, before.m_bytesInUse);
}

// Atomics, because the loader thread writes these while the test's thread reads them.
std::atomic<int> s_opened{ 0 };
std::atomic<OvraResult> s_openResult{ -1 };
std::atomic<DWORD> s_openThread{ 0 };

OvraResult Opened (OvraSoundHandle, OvraResult result) {
    s_openResult = result;
    s_openThread = GetCurrentThreadId();
    // Raised last, so a reader that sees the new count also sees this call's result and thread.
    ++s_opened;
    return ResultOk;
}

// Polls up to 500 times for 10 ms, about 5 seconds. The busy flag is waited for as well as the
// state, so the loader is normally done with the sound on return; the answer itself depends on the
// state alone.
bool WaitOpen (OvraSoundHandle sound) {
    for (int i = 0; i < 500 && (sound->m_openState == OVRA_OPEN_LOADING || sound->m_asyncFlags & OVRA_SOUND_LOADER_BUSY); ++i)
        Sleep(10);
    return sound->m_openState != OVRA_OPEN_LOADING;
}

TEST_F(Create, ANonBlockingCreateOpensOnTheLoaderThread) {
    Bytes wav = Wav(2, 22050, 1000);
    OvraCreateSoundInfo info = Info((uint32_t)wav.size(), 0, 0, 0);
    info.nonBlockCallback = (void *)Opened;
    s_opened = 0;
    OvraSoundHandle sound = nullptr;
    {
        // The loader links the opened sound under the sound lock: held
        // here, the open cannot end.
        SoundLockScope hold;
        // The create returns while the lock is held, which shows that it does not wait for the
        // open to finish.
        ASSERT_EQ(OvraSystemCreateSound(m_system, wav.data(), ModeOpenMemory | ModeNonBlocking, &info, &sound), ResultOk);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->m_openState, OVRA_OPEN_LOADING);
        // Starts at 1, so the 0 below shows that a refused play clears the channel.
        OvraChannelHandle channel = 1;
        EXPECT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultNotReady);
        EXPECT_EQ(channel, 0u);
        void *p1 = nullptr, *p2 = nullptr;
        unsigned l1 = 0, l2 = 0;
        EXPECT_EQ(OvraSoundLock(sound, 0, 4, &p1, &p2, &l1, &l2), ResultNotReady);
        uint8_t bytes[4] = {};
        // These bytes never came from a lock, but the loading state is what must refuse the call.
        EXPECT_EQ(OvraSoundUnlock(sound, bytes, nullptr, 4, 0), ResultNotReady);
        EXPECT_EQ(s_opened, 0);
    }
    ASSERT_TRUE(WaitOpen(sound)) << "not opened within 5 s";
    EXPECT_EQ(sound->m_openState, OVRA_OPEN_READY);
    EXPECT_EQ(s_opened, 1);
    EXPECT_EQ(s_openResult, ResultOk);
    // The callback runs on the loader's thread, not on the caller's.
    EXPECT_NE(s_openThread, GetCurrentThreadId());
    uint32_t length = 0;
    ASSERT_EQ(sound->GetLength(&length, TimeUnitPcm), ResultOk);
    EXPECT_EQ(length, 1000u);
    Bytes data = contents(sound);
    EXPECT_EQ(data, Bytes(wav.begin() + 44, wav.end()));
    OvraChannelHandle channel = 0;
    EXPECT_EQ(OvraSystemPlaySound(m_system, -1, sound, 1, &channel), ResultOk);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);

    // A file that is not there fails in the background: the sound stays,
    // in error, until it is released.
    info = Info(0, 0, 0, 0);
    info.nonBlockCallback = (void *)Opened;
    // The create itself succeeds even though the file is missing; the failure shows only in the
    // open state and in the result given to the callback.
    ASSERT_EQ(OvraSystemCreateSound(m_system, "no such file.wav", ModeNonBlocking, &info, &sound), ResultOk);
    ASSERT_TRUE(WaitOpen(sound));
    EXPECT_EQ(sound->m_openState, OVRA_OPEN_ERROR);
    EXPECT_EQ(s_opened, 2);
    EXPECT_NE(s_openResult, ResultOk);
    EXPECT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultNotReady);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);

    // A sound released while it opens waits for the open to end; so does
    // the system's close for the one it is left.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(OvraSystemCreateSound(m_system, wav.data(), ModeOpenMemory | ModeNonBlocking, &info, &sound), ResultOk);
        ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
    }
    ASSERT_EQ(OvraSystemCreateSound(m_system, wav.data(), ModeOpenMemory | ModeNonBlocking, &info, &sound), ResultOk);
    EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
    // Keeps TearDown from releasing the system a second time.
    m_system = nullptr;
}

TEST_F(Create, ASoundOfSeveralSubsoundsHoldsASampleOfEach) {
    RegisterSubsoundCodec(m_system);
    const char * file = s_subsoundFile;
    // Runs once with the open in the calling thread and once on the loader; both must give the
    // same sound.
    for (uint32_t background : { 0u, (uint32_t)ModeNonBlocking }) {
        SCOPED_TRACE(background);
        OvraCreateSoundInfo info = Info(sizeof(s_subsoundFile), 0, 0, 0);
        OvraSoundHandle sound = nullptr;
        ASSERT_EQ(OvraSystemCreateSound(m_system, file, ModeOpenMemory | ModeSoftware | background, &info, &sound), ResultOk);
        // For a blocking create this returns at once, as the sound is no longer loading.
        ASSERT_TRUE(WaitOpen(sound));
        ASSERT_EQ(sound->m_openState, OVRA_OPEN_READY);
        int count = 0;
        ASSERT_EQ(sound->GetNumSubSounds(&count), ResultOk);
        ASSERT_EQ(count, SUBSOUNDS);
        for (int i = 0; i < SUBSOUNDS; ++i) {
            SCOPED_TRACE(i);
            SoundI * sub = nullptr;
            ASSERT_EQ(sound->GetSubSound(i, &sub), ResultOk);
            ASSERT_NE(sub, nullptr);
            EXPECT_EQ(sub->m_parent, sound);
            EXPECT_EQ(sub->m_length, s_subsoundFormats[i].m_lengthPcm);
            EXPECT_EQ(sub->m_defaultFrequency, (float)s_subsoundFormats[i].m_frequency);
            Bytes data = contents(sub);
            // Each subsound is mono 16-bit, so it takes two bytes a sample.
            ASSERT_EQ(data.size(), (size_t)sub->m_length * 2);
            for (uint32_t k = 0; k < sub->m_length; ++k)
                ASSERT_EQ((int16_t)(data[2 * k] | data[2 * k + 1] << 8), (int16_t)(i * 1000 + k)) << k;
            OvraChannelHandle channel = 0;
            EXPECT_EQ(OvraSystemPlaySound(m_system, -1, sub, 1, &channel), ResultOk);
        }
        // The parent's release takes its subsounds and their channels.
        ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
        EXPECT_TRUE(ListEmpty(&m_system->m_sounds));
        EXPECT_TRUE(ListEmpty(&m_system->m_usedChannels));
    }
}

TEST_F(Create, AnInclusionListLoadsOnlyTheSubsoundsItNames) {
    RegisterSubsoundCodec(m_system);
    // Out of order and with a repeat: the list is a set of indices, and naming 2 twice is no
    // error.
    const int32_t wanted[] = { 2, 0, 2 };
    for (uint32_t background : { 0u, (uint32_t)ModeNonBlocking }) {
        SCOPED_TRACE(background);
        OvraCreateSoundInfo info = Info(sizeof(s_subsoundFile), 0, 0, 0);
        // The request keeps its own copy: the caller's list may go at once.
        std::vector<int32_t> list(wanted, wanted + 3);
        info.inclusionList = list.data();
        info.inclusionCount = 3;
        OvraSoundHandle sound = nullptr;
        ASSERT_EQ(OvraSystemCreateSound(m_system, s_subsoundFile, ModeOpenMemory | ModeSoftware | background, &info, &sound), ResultOk);
        // Overwrites the list, perhaps while the loader is still at work. A loader reading the
        // caller's memory could now load subsound 1, which is checked to be missing.
        list.assign(3, 1);
        ASSERT_TRUE(WaitOpen(sound));
        ASSERT_EQ(sound->m_openState, OVRA_OPEN_READY);
        int count = 0;
        ASSERT_EQ(sound->GetNumSubSounds(&count), ResultOk);
        // The count still covers the whole file; a subsound left out keeps its index and reads as
        // null.
        EXPECT_EQ(count, SUBSOUNDS);
        SoundI * subs[SUBSOUNDS] = {};
        for (int i = 0; i < SUBSOUNDS; ++i)
            ASSERT_EQ(sound->GetSubSound(i, &subs[i]), ResultOk);
        EXPECT_EQ(subs[1], nullptr);
        for (int i : { 0, 2 }) {
            SCOPED_TRACE(i);
            ASSERT_NE(subs[i], nullptr);
            Bytes data = contents(subs[i]);
            ASSERT_EQ(data.size(), (size_t)s_subsoundFormats[i].m_lengthPcm * 2);
            // Sample 1 of subsound i is i x 1000 + 1, so 1 and 2001 are expected.
            EXPECT_EQ((int16_t)(data[2] | data[3] << 8), (int16_t)(i * 1000 + 1));
        }
        ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
        EXPECT_TRUE(ListEmpty(&m_system->m_sounds));
    }
    // A list naming a subsound the file lacks, or of a negative length, or
    // missing while it has a length, is refused.
    const int32_t outside[] = { 1, 3 };
    const int32_t negative[] = { -1 };
    struct Case {
        const char * what;
        const int32_t * list;
        int32_t count;
    } const cases[] = {
        { "past the last", outside, 2 },
        { "negative index", negative, 1 },
        { "negative length", wanted, -1 },
        { "no list", nullptr, 2 },
    };
    for (const Case & c : cases) {
        OvraCreateSoundInfo info = Info(sizeof(s_subsoundFile), 0, 0, 0);
        info.inclusionList = c.list;
        info.inclusionCount = c.count;
        // A pointer that is not null and not a sound, so the check below proves that the refusal
        // cleared it.
        OvraSoundHandle sound = (OvraSoundHandle)&info;
        EXPECT_EQ(OvraSystemCreateSound(m_system, s_subsoundFile, ModeOpenMemory | ModeSoftware, &info, &sound), ResultInvalidParameter) << c.what;
        EXPECT_EQ(sound, nullptr) << c.what;
    }
    EXPECT_TRUE(ListEmpty(&m_system->m_sounds));
}

TEST_F(Create, BadRequestsAreRefusedAndTheOutputCleared) {
    Bytes data(64);
    struct Case {
        const char * what;
        const void * name;
        uint32_t mode;
        OvraCreateSoundInfo info;
        bool withInfo;
        OvraResult want;
    };
    OvraCreateSoundInfo shortInfo = Info(64, 1, 8000, FormatPcm16);
    shortInfo.size = 104;
    const Case cases[] = {
        { "short create-info", data.data(), ModeOpenMemory | ModeOpenRaw, shortInfo, true, ResultInvalidParameter },
        { "raw of format 0", data.data(), ModeOpenMemory | ModeOpenRaw, Info(64, 1, 8000, 0), true, ResultInvalidParameter },
        { "raw without channels", data.data(), ModeOpenMemory | ModeOpenRaw, Info(64, 0, 8000, 2), true, ResultInvalidParameter },
        { "raw without info", data.data(), ModeOpenMemory | ModeOpenRaw, {}, false, ResultInvalidParameter },
        { "no name", nullptr, ModeSoftware, {}, false, ResultInvalidParameter },
        { "hardware in place", data.data(), ModeHardware | ModeOpenMemoryInPlace, {}, false, ResultUnsupported },
        { "not a sound", data.data(), ModeOpenMemory, Info(64, 0, 0, 0), true, ResultFormat },
        { "too many channels", data.data(), ModeOpenMemory | ModeOpenRaw, Info(64, 8, 8000, 2), true, ResultTooManyChannels },
    };
    for (const Case & c : cases) {
        // Filled with a stray pointer before each case, to show that every refusal sets the output
        // to null.
        OvraSoundHandle sound = (OvraSoundHandle)&data;
        OvraCreateSoundInfo info = c.info;
        EXPECT_EQ(OvraSystemCreateSound(m_system, c.name, c.mode, c.withInfo ? &info : nullptr, &sound), c.want) << c.what;
        EXPECT_EQ(sound, nullptr) << c.what;
    }
    // Without a place for the handle nothing can be returned, so the call is refused outright.
    EXPECT_EQ(OvraSystemCreateSound(m_system, data.data(), ModeOpenMemory, nullptr, nullptr), ResultInvalidParameter);
    EXPECT_TRUE(ListEmpty(&m_system->m_sounds));
}

} // namespace

namespace {

// A stereo 16-bit sound held as two mono parts: part i's sample k is
// i x 10000 + k.
class Parts : public Create {
protected:
    void SetUp () override {
        Create::SetUp();
        // A failed assertion in Create::SetUp returns only from there, so it has to be looked for
        // before going on.
        ASSERT_FALSE(HasFatalFailure());
        // Describes one part, not the whole: mono, 4096 frames and 8192 bytes.
        CodecWaveFormat format = {};
        format.m_format = FormatPcm16;
        format.m_channels = 1;
        format.m_frequency = 22050;
        format.m_lengthPcm = FRAMES;
        format.m_lengthBytes = FRAMES * 2;
        // Built by hand and given no sample data of its own; its contents are those of the two
        // parts.
        m_whole = OvraNew<SoundSample>();
        ASSERT_NE(m_whole, nullptr);
        m_whole->m_system = m_system;
        m_whole->m_mode = ModeSoftware | Mode2d | ModeLoopOff;
        m_whole->m_format = FormatPcm16;
        m_whole->m_channels = 2;
        m_whole->m_length = FRAMES;
        for (int i = 0; i < 2; ++i) {
            SoundSample * part = nullptr;
            ASSERT_EQ(m_system->createSample(ModeSoftware | Mode2d | ModeLoopOff, &format, &part), ResultOk);
            part->m_parent = m_whole;
            m_whole->m_parts[i] = part;
            // Raised only once the part is linked, so the count never covers an empty place if a
            // later assertion fails.
            m_whole->m_partCount = i + 1;
            void * p1 = nullptr;
            uint32_t l1 = 0;
            ASSERT_EQ(part->Lock(0, FRAMES * 2, &p1, nullptr, &l1, nullptr), ResultOk);
            ASSERT_EQ(l1, FRAMES * 2);
            for (uint32_t k = 0; k < FRAMES; ++k)
                static_cast<int16_t *>(p1)[k] = (int16_t)(i * 10000 + (int)k);
            ASSERT_EQ(part->Unlock(p1, nullptr, l1, 0), ResultOk);
        }
        // Comes after the format, length and parts are set, as the size follows from them: 4096
        // frames x 2 channels x 2 bytes = 16384.
        ASSERT_EQ(SoundSampleTakeLockBuffer(m_whole), ResultOk);
        EXPECT_EQ(m_whole->m_lockBufferBytes, FRAMES * 4);
    }
    void TearDown () override {
        // The whole goes before the system that its parts were created in.
        if (m_whole)
            SoundFree(m_whole);
        Create::TearDown();
    }
    // Reads a single sample through the part's own lock, so it shows what is stored there and not
    // what is in the whole's lock buffer.
    int16_t partAt (int i, uint32_t k) {
        void * p1 = nullptr;
        uint32_t l1 = 0;
        EXPECT_EQ(m_whole->m_parts[i]->Lock(k * 2, 2, &p1, nullptr, &l1, nullptr), ResultOk);
        int16_t value = p1 ? *static_cast<int16_t *>(p1) : (int16_t)-1;
        EXPECT_EQ(m_whole->m_parts[i]->Unlock(p1, nullptr, l1, 0), ResultOk);
        return value;
    }
    static constexpr uint32_t FRAMES = 4096;
    SoundSample * m_whole = nullptr;
};

TEST_F(Parts, ALockInterleavesThePartsAndTheUnlockWritesBackWhatItCopied) {
    void * p1 = nullptr;
    // Not null, and the length not 0, so the checks show that the unused second part is cleared.
    void * p2 = reinterpret_cast<void *>(1);
    uint32_t l1 = 0, l2 = 7;
    ASSERT_EQ(m_whole->Lock(0, 4096, &p1, &p2, &l1, &l2), ResultOk);
    EXPECT_EQ(p1, m_whole->m_lockBuffer);
    EXPECT_EQ(l1, 4096u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(l2, 0u);
    auto * data = static_cast<int16_t *>(p1);
    // 4096 bytes are 1024 stereo frames, with part 0 in the even places and part 1 in the odd
    // ones.
    for (int k = 0; k < 1024; ++k) {
        ASSERT_EQ(data[2 * k], k) << k;
        ASSERT_EQ(data[2 * k + 1], 10000 + k) << k;
    }
    for (int k = 0; k < 1024; ++k)
        data[2 * k + 1] = (int16_t)-k;
    // The length given back does not matter: the region locked is written.
    ASSERT_EQ(m_whole->Unlock(p1, nullptr, 4, 0), ResultOk);
    EXPECT_EQ(partAt(1, 5), -5);
    EXPECT_EQ(partAt(1, 1023), -1023);
    // The first sample behind the locked range keeps its old value.
    EXPECT_EQ(partAt(1, 1024), 10000 + 1024);
    EXPECT_EQ(partAt(0, 7), 7);

    // A lock further on takes each part's share of the offset.
    ASSERT_EQ(m_whole->Lock(8192, 8, &p1, nullptr, &l1, nullptr), ResultOk);
    data = static_cast<int16_t *>(p1);
    // Half of offset 8192 falls to each part: byte 4096, which is sample 2048.
    EXPECT_EQ(data[0], 2048);
    EXPECT_EQ(data[1], 10000 + 2048);
    EXPECT_EQ(data[3], 10000 + 2049);
    // A length of 0 is refused and leaves the lock in place, so the next unlock still works. The
    // one after that finds no lock to end.
    EXPECT_EQ(m_whole->Unlock(p1, nullptr, 0, 0), ResultInvalidParameter);
    EXPECT_EQ(m_whole->Unlock(p1, nullptr, 8, 0), ResultOk);
    EXPECT_EQ(m_whole->Unlock(p1, nullptr, 8, 0), ResultInvalidParameter);
}

TEST_F(Parts, LocksOutsideTheSoundOrWithoutTheirOutputsAreRefused) {
    void * p1 = nullptr;
    uint32_t l1 = 0;
    EXPECT_EQ(m_whole->Lock(0, 4, nullptr, nullptr, &l1, nullptr), ResultInvalidParameter);
    EXPECT_EQ(m_whole->Lock(0, 4, &p1, nullptr, nullptr, nullptr), ResultInvalidParameter);
    // The sound has 16384 bytes, and this range would end at 16388. A sound made of parts refuses
    // it instead of wrapping to the start.
    EXPECT_EQ(m_whole->Lock(FRAMES * 4 - 4, 8, &p1, nullptr, &l1, nullptr), ResultInvalidParameter);
    // In 32 bits this offset and length add up to 0x10, which would look like a range inside the
    // sound.
    EXPECT_EQ(m_whole->Lock(0xFFFFFFF0u, 0x20, &p1, nullptr, &l1, nullptr), ResultInvalidParameter);
    m_whole->m_mode |= ModeCompressedSample;
    EXPECT_EQ(m_whole->Lock(0, 4, &p1, nullptr, &l1, nullptr), ResultFormat);
    m_whole->m_mode &= ~ModeCompressedSample;
    // The sample lock is free again: another lock goes through at once.
    ASSERT_EQ(m_whole->Lock(0, 4, &p1, nullptr, &l1, nullptr), ResultOk);
    EXPECT_EQ(m_whole->Unlock(p1, nullptr, l1, 0), ResultOk);
}

TEST_F(Parts, SettingsReachEveryPartOnlyWhenTheyTakeOnTheWhole) {
    // The parts began with ModeLoopOff, so setting a loop count must also switch them to a normal
    // loop.
    ASSERT_EQ(m_whole->SetLoopCount(3), ResultOk);
    ASSERT_EQ(m_whole->Set3DMinMaxDistance(2.0f, 40.0f), ResultOk);
    ASSERT_EQ(m_whole->SetDefaults(11025.0f, 0.5f, -0.25f, 7), ResultOk);
    for (int i = 0; i < 2; ++i) {
        SoundI * part = m_whole->m_parts[i];
        EXPECT_EQ(part->m_loopCount, 3);
        EXPECT_EQ(part->m_mode & ModeLoopNormal, ModeLoopNormal);
        EXPECT_EQ(part->m_maxDistance, 40.0f);
        EXPECT_EQ(part->m_defaultVolume, 0.5f);
        EXPECT_EQ(part->m_defaultPriority, 7);
    }
    // The end point belongs to the loop: 100 to 999 is 900 frames.
    ASSERT_EQ(m_whole->SetLoopPoints(100, TimeUnitPcm, 999, TimeUnitPcm), ResultOk);
    EXPECT_EQ(m_whole->m_parts[1]->m_loopStart, 100u);
    EXPECT_EQ(m_whole->m_parts[1]->m_loopLength, 900u);
    // A refusal of the whole leaves the parts as they were.
    EXPECT_EQ(m_whole->Set3DMinMaxDistance(5.0f, 1.0f), ResultInvalidParameter);
    // The end lies before the start, so neither the whole nor a part may change.
    EXPECT_EQ(m_whole->SetLoopPoints(500, TimeUnitPcm, 400, TimeUnitPcm), ResultInvalidParameter);
    EXPECT_EQ(m_whole->m_parts[0]->m_maxDistance, 40.0f);
    EXPECT_EQ(m_whole->m_parts[0]->m_loopStart, 100u);
}

TEST_F(Create, ASampleWithoutPartsOrDataLocksNothing) {
    SoundSample * plain = OvraNew<SoundSample>();
    ASSERT_NE(plain, nullptr);
    // Both outputs start with values that a failed lock has to clear.
    void * p1 = reinterpret_cast<void *>(1);
    uint32_t l1 = 9;
    EXPECT_NE(plain->Lock(0, 4, &p1, nullptr, &l1, nullptr), ResultOk);
    EXPECT_EQ(p1, nullptr);
    EXPECT_EQ(l1, 0u);
    // Freed directly, since this sample was never given a system.
    SoundFree(plain);
}

} // namespace
