/*
 * Checks the sound code from its pure helpers up to whole playbacks, mostly on the mute device,
 * which makes no noise but keeps positions, volumes and a count of its sounds. Engine tests start
 * a sound, let its load and decode settle, move the clock with Advance and then read handles,
 * statistics and device counts. AssertionOf returns the text of a failed assertion, so rewording
 * an ASSERT in the engine breaks the tests that compare it. Quality, headroom, categories and the
 * chosen device are shared by the whole process, so a test that changes them has to put them back
 * or rebuild them.
 */
#include "base/rtl/log.h"
#include "base/rtl/testcatch.h"
#include "engine/sound/sndlocal.h"
#include "engine/sound/soundtestenv.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>


TEST(SndVolume, MillibelsFromLinear) {
    // 0.01 is the last value that is converted, to -4000; 0.0099 already falls to the silent
    // level. The -193 and -602 show the cut toward 0, from -193.8 and -602.06.
    struct Case {
        float volume;
        int32_t mb;
    } cases[] = { { 1.0f, 0 }, { 0.8f, -193 }, { 0.01f, -4000 }, { 0.0099f, -10000 }, { 0.0f, -10000 }, { 0.5f, -602 } };
    for (const Case & c : cases)
        EXPECT_EQ(SndVolumeToMillibels(c.volume), c.mb) << c.volume;
    EXPECT_EQ(AssertionOf([] { SndVolumeToMillibels(1.5f); }), "volume <= 1.0f");
    EXPECT_EQ(AssertionOf([] { SndVolumeToMillibels(-0.1f); }), "volume >= 0.0f");
    // The way back gives 10^(-193/2000) = 0.8007, so the tolerance has to cover the fraction lost
    // in the first conversion.
    EXPECT_NEAR(SndMillibelsToVolume(-193), 0.8f, 0.001f);
}

TEST(SndCategory, KeysFromNames) {
    EXPECT_EQ(SndKeyFromName(L"abc"), 0x30000439u);
    // The capital is skipped without using up a digit: b + c*23 = 1 + 46 = 0x2F.
    EXPECT_EQ(SndKeyFromName(L"Abc"), 0x3000002Fu);
    EXPECT_EQ(SndKeyFromName(L"a-bc"), SndKeyFromName(L"abc"));
    // The eighth letter does not fit the narrow buffer, which is why the category loader refuses
    // such names.
    EXPECT_EQ(SndKeyFromName(L"abcdefgh"), SndKeyFromName(L"abcdefg"));
    // k, v and z have the digits of j, q and x, so two spellings can mean one category.
    EXPECT_EQ(SndKeyFromName(L"kvz"), SndKeyFromName(L"jqx"));
}

TEST(SndEnvelope, KeysAndInterpolation) {
    SndEnvelope<int32_t> volume;
    // A first key at 500 ms stores two keys, the added one being a copy at time 0.
    EXPECT_TRUE(volume.AddKey(-1000, 500));
    ASSERT_EQ(volume.m_keys.size(), 2u);
    EXPECT_EQ(volume.m_keys[0].time, 0u);
    EXPECT_EQ(volume.m_keys[0].value, -1000);
    EXPECT_TRUE(volume.AddKey(0, 1500));
    // 1000 lies before the last key at 1500, so it is refused and the list stays as it was.
    EXPECT_FALSE(volume.AddKey(0, 1000));
    // 250 ms lies between the copy at 0 and the key at 500, which hold the same value, so nothing
    // moves yet.
    EXPECT_EQ(volume.Advance(250), -1000);
    // Steps add up: 750 ms is a quarter of the way from 500 to 1500, and -1000 + 1000 * 0.25 is
    // -750.
    EXPECT_EQ(volume.Advance(500), -750);
    EXPECT_EQ(volume.Advance(5000), 0);
    EXPECT_TRUE(volume.AtLastKey());

    SndEnvelope<float> pan;
    pan.AddKey(-1.0f, 0);
    pan.AddKey(1.0f, 100);
    // A quarter of the way from -1 to 1, with no cut to whole numbers in the float version.
    EXPECT_FLOAT_EQ(pan.Advance(25), -0.5f);
    SndEnvelope<float> empty;
    EXPECT_EQ(AssertionOf([&] { empty.Advance(1); }), "m_keys.Count()");
}

// The null device stands in when there is no sound: it hands out no sounds and its Initialize
// answers false, yet it does not report a failure. Its names are fixed texts, so callers can print
// them without a check.
TEST(SndDevices, NullDeviceAnswersNothing) {
    SndDevice * device = SndGetNullDevice();
    SndWaveFormat format{ 1, 1, 44100, 88200, 2, 16, 0 };
    EXPECT_EQ(device->CreateSound(0, format, 100, nullptr), nullptr);
    EXPECT_FALSE(device->Initialize());
    EXPECT_FALSE(device->HasFailed());
    EXPECT_EQ(device->GetEaxLevel(), 0u);
    EXPECT_EQ(device->GetHardware3dChannels(), 0u);
    EXPECT_STREQ(device->GetDeviceName(), "Unknown Device");
    EXPECT_STREQ(device->GetVendorName(), "Unknown Vendor");
}

TEST_F(SoundEngine, MuteSoundsEndOrWrapByElapsedTime) {
    SndDevice * device = SndGetMuteDevice();
    // 1000 one-byte samples a second make one byte a millisecond, so positions below read directly
    // as elapsed time and 500 bytes last 500 ms.
    SndWaveFormat format{ 1, 1, 1000, 1000, 1, 8, 0 };
    SndDeviceSound * once = device->CreateSound(0, format, 500, nullptr);
    SndDeviceSound * loop = device->CreateSound(SND_FLAG_LOOPING, format, 500, nullptr);
    SndDeviceSound * copy = device->DuplicateSound(once);
    SndInfo info{};
    device->PlaySound(info, format, once);
    device->PlaySound(info, format, loop);
    Advance(150);
    Advance(150);
    unsigned position = 0;
    EXPECT_TRUE(device->GetPlayPosition(once, &position));
    EXPECT_EQ(position, 300u);
    // The duplicate has its own state: never started, still at 0.
    EXPECT_FALSE(device->IsPlaying(copy));
    EXPECT_TRUE(device->GetPlayPosition(copy, &position));
    EXPECT_EQ(position, 0u);
    // This brings the clock to 500 ms, the exact length, and the next step to 600. The one-shot
    // then rests on its last byte, 499, while the loop stands at 600 - 500 = 100.
    Advance(200);
    Advance(100);
    EXPECT_FALSE(device->IsPlaying(once));
    device->GetPlayPosition(once, &position);
    EXPECT_EQ(position, 499u);
    EXPECT_TRUE(device->IsPlaying(loop));
    device->GetPlayPosition(loop, &position);
    EXPECT_EQ(position, 100u);
    device->ReleaseSound(once);
    device->ReleaseSound(loop);
    // A duplicate is a sound of its own and needs its own release.
    device->ReleaseSound(copy);
}

TEST_F(SoundEngine, MuteDeviceLendsOneLockAtATime) {
    SndDevice * device = SndGetMuteDevice();
    SndWaveFormat format{ 1, 1, 1000, 1000, 1, 8, 0 };
    SndDeviceSound * sound = device->CreateSound(SND_FLAG_STREAMING, format, 100, nullptr);
    void *p1, *p2;
    unsigned l1, l2;
    // The length is not checked against the 100 bytes of the sound: the mute device lends whatever
    // is asked as one piece, so the second pointer stays null.
    ASSERT_TRUE(device->LockSound(sound, 0, 5000000, &p1, &l1, &p2, &l2));
    EXPECT_EQ(l1, 5000000u);
    EXPECT_EQ(p2, nullptr);
    // A lock must be given back before the next one, and an unlock without a lock is an error too.
    EXPECT_EQ(AssertionOf([&] { device->LockSound(sound, 0, 10, &p1, &l1, &p2, &l2); }), "!s_bufferLocked");
    device->UnlockSound(sound, p1, l1, p2, l2);
    EXPECT_EQ(AssertionOf([&] { device->UnlockSound(sound, p1, l1, p2, l2); }), "s_bufferLocked");
    // Device volumes are attenuations, so 0 is the loudest value accepted.
    EXPECT_EQ(AssertionOf([&] { device->SetVolume(sound, 1); }), "millibels <= 0");
    device->ReleaseSound(sound);
}

TEST_F(SoundEngine, OneShotPlaysAndIsReaped) {
    HSound sound = Play("mono.mp3", SND_TYPE_EFFECT);
    ASSERT_TRUE(sound);
    EXPECT_TRUE(SndIsPlaying(sound));
    EXPECT_EQ(SndGetStat(0), 1u);
    // 22,050 samples pass this bound only when counted as bytes, two to a sample.
    EXPECT_GT(SndGetStat(3), 40000u); // half a second of 44.1 kHz mono
    // One second, twice the length of the sample, so the end falls well inside the loop.
    for (int i = 0; i < 10; ++i)
        Advance(100);
    EXPECT_FALSE(SndIsPlaying(sound));
    EXPECT_EQ(SndGetStat(0), 0u);
    // The handle outlives its sound: the engine drops the finished sound by itself, but the caller
    // still has to close the handle.
    HandleClose(sound);
}

TEST_F(SoundEngine, LoopingSoundPlaysUntilItsHandleCloses) {
    HSound sound = Play("mono.mp3", SND_TYPE_EFFECT | SND_FLAG_LOOPING);
    // Two seconds, about four times through the sample.
    for (int i = 0; i < 20; ++i)
        Advance(100);
    EXPECT_TRUE(SndIsPlaying(sound));
    EXPECT_EQ(MuteDeviceSoundCount(), 2u); // the cached sample and its duplicate
    HandleClose(sound);
    EXPECT_EQ(SndGetStat(0), 0u);
    // Closing the handle ends the loop and frees its duplicate; the cached sample stays for the
    // next play.
    EXPECT_EQ(MuteDeviceSoundCount(), 1u);
}

TEST_F(SoundEngine, NoHandleAndNotAllowedFlags) {
    // A null result is no failure here: the statistic shows that the sound plays.
    EXPECT_EQ(Play("mono.mp3", SND_FLAG_NO_HANDLE), nullptr);
    EXPECT_EQ(SndGetStat(0), 1u);
    // A loop without a handle could not be stopped by its caller, so the two flags exclude each
    // other.
    EXPECT_EQ(AssertionOf([] { (void)SndPlay(L"x", SND_FLAG_NO_HANDLE | SND_FLAG_LOOPING); }), "(info.flags & SND_FLAG_LOOPING) == 0");
    // A 3D sound needs a position, which SndPlay has no parameter for; SndPlay3d is the call for
    // it.
    EXPECT_EQ(AssertionOf([] { (void)SndPlay(L"x", SND_FLAG_3D); }), "! (flags & NOT_ALLOWED)");
    EXPECT_EQ(AssertionOf([] { (void)SndPlay(nullptr, 0); }), "filename");
}

TEST_F(SoundEngine, CacheKeysByNameCaseAndPlacementBits) {
    std::wstring name = Fixture("mono.mp3");
    std::wstring upper = name;
    // The last eight characters are the file name alone, so the folder keeps its case.
    upper.replace(upper.size() - 8, 8, L"MONO.MP3");
    HSound a = SndPlay(name.c_str(), SND_TYPE_EFFECT);
    HSound b = SndPlay(upper.c_str(), SND_TYPE_EFFECT);
    Settle();
    EXPECT_EQ(ISndCacheGetEntryCount(), 1u);
    // The same file played in 3D gets an entry of its own, apart from the 2D one.
    HSound c = SndPlay3d(name.c_str(), SND_TYPE_EFFECT, { 0, 0, 0 }, 0);
    Settle();
    EXPECT_EQ(ISndCacheGetEntryCount(), 2u);
    for (HSound h : { a, b, c })
        HandleClose(h);
}

TEST_F(SoundEngine, TheCacheKeepsItsBoundDroppingTheOldestUnusedEntry) {
    // The looping sound holds the oldest entry of the cache, so dropping by age alone would take
    // away the sample it plays.
    HSound kept = Play("mono.mp3", SND_TYPE_EFFECT | SND_FLAG_LOOPING);
    Settle();
    ASSERT_TRUE(SndIsPlaying(kept));
    LogQueue * log = LogQueueCreate(0);
    for (unsigned i = 0; i < SND_MAX_CACHE_ENTRIES + 50; ++i) {
        std::wstring name = Fixture(("missing" + std::to_string(i) + ".mp3").c_str());
        // Closing the handle at once leaves the entry unused and free to be dropped. The bound is
        // checked after each play, not just at the end.
        HandleClose(SndPlay(name.c_str(), SND_TYPE_EFFECT));
        ASSERT_LE(ISndCacheGetEntryCount(), SND_MAX_CACHE_ENTRIES) << i;
    }
    LogQueueDestroy(log);
    EXPECT_EQ(ISndCacheGetEntryCount(), SND_MAX_CACHE_ENTRIES);
    // The entry in use stays, and its sound plays on.
    Settle();
    EXPECT_TRUE(SndIsPlaying(kept));
    HandleClose(kept);
}

TEST_F(SoundEngine, SingleSoundIsNotStartedTwice) {
    std::wstring name = Fixture("mono.mp3");
    HSound a = SndPlay(name.c_str(), SND_TYPE_EFFECT | SND_FLAG_SINGLE);
    // The second request is turned down although the first has not finished loading, so waiting
    // sounds count as well as playing ones.
    HSound b = SndPlay(name.c_str(), SND_TYPE_EFFECT | SND_FLAG_SINGLE);
    Settle();
    EXPECT_TRUE(SndIsPlaying(a));
    EXPECT_FALSE(SndIsPlaying(b));
    for (int i = 0; i < 10; ++i)
        Advance(100);
    // The first handle is still open; what allows the new start is that its sound has ended.
    HSound c = SndPlay(name.c_str(), SND_TYPE_EFFECT | SND_FLAG_SINGLE);
    Settle();
    EXPECT_TRUE(SndIsPlaying(c));
    for (HSound h : { a, b, c })
        HandleClose(h);
}

TEST_F(SoundEngine, BadFilesPlayNothing) {
    LogQueue * log = LogQueueCreate(0);
    std::wstring missing = Fixture("missing.mp3");
    HSound a = SndPlay(missing.c_str(), SND_TYPE_EFFECT);
    // Two requests for one missing file share the failure, so the log gets one line and not two.
    HSound b = SndPlay(missing.c_str(), SND_TYPE_EFFECT);
    EXPECT_FALSE(SndIsPlaying(a));
    EXPECT_FALSE(SndIsPlaying(b));
    std::vector<std::wstring> lines = LoggedLines(log);
    unsigned found = 0;
    for (const std::wstring & line : lines)
        found += line.find(L"not found") != std::wstring::npos;
    EXPECT_EQ(found, 1u);
    LogQueueDestroy(log);

    // Damaged and foreign files: each refused with a line that names it.
    // A long one of garbage would be streamed, a trim header may lie about
    // what follows it.
    std::vector<uint8_t> garbage(300000);
    // 300,000 bytes lie above the 262,144 up to which a file is decoded whole, so this one takes
    // the streaming path.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = (uint8_t) "garbage "[i % 8];
    // The cases stop at different points: no bytes at all, no MP3 data, a trim header with nothing
    // after it, a header whose trims exceed the data, and a foreign format that claims a huge
    // size.
    struct Case {
        const char * name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        { "empty.mp3", {} },
        { "text.mp3", { 'n', 'o', 't', ' ', 'm', 'p', '3' } },
        { "amponly.mp3", { 'A', 'M', 'P', 1, 0, 0, 0, 2, 0, 0, 0 } },
        { "amplying.mp3", { 'A', 'M', 'P', 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 'x' } },
        { "riffwave.mp3", { 'R', 'I', 'F', 'F', 0xff, 0xff, 0xff, 0x7f, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' } },
        { "garbage.mp3", garbage },
    };
    for (const Case & c : cases) {
        std::wstring path = Fixture(c.name);
        FILE * f = _wfopen(path.c_str(), L"wb");
        ASSERT_TRUE(f);
        // An empty vector may have a null data pointer, so the empty file is made by opening and
        // closing alone.
        if (!c.bytes.empty())
            fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        fclose(f);
        LogQueue * refusals = LogQueueCreate(0);
        HSound h = SndPlay(path.c_str(), SND_TYPE_EFFECT | SND_FLAG_LEVEL);
        Settle();
        EXPECT_FALSE(SndIsPlaying(h)) << c.name;
        unsigned refused = 0;
        // Text and path must stand in the same line; a refusal that does not name its file does
        // not count.
        for (const std::wstring & line : LoggedLines(refusals))
            refused += line.find(L"refused: no sound") != std::wstring::npos && line.find(path) != std::wstring::npos;
        EXPECT_EQ(refused, 1u) << c.name;
        LogQueueDestroy(refusals);
        HandleClose(h);
    }
    for (HSound h : { a, b })
        HandleClose(h);
}

TEST_F(SoundEngine, TrimsPastThePcmAreClamped) {
    FILE * in = _wfopen(Fixture("mono.mp3").c_str(), L"rb");
    ASSERT_TRUE(in);
    std::vector<uint8_t> mp3;
    int ch;
    while ((ch = fgetc(in)) != EOF)
        mp3.push_back((uint8_t)ch);
    fclose(in);
    // At two bytes a sample 0x7FFFFFFF still gives 0xFFFFFFFE bytes, but 0x80000001 gives
    // 0x100000002. Kept in 32 bits that would be 2, a tiny trim, and the sound would play instead
    // of being trimmed to nothing.
    struct Case {
        const char * name;
        uint32_t start;
        uint32_t end;
    };
    // Past 2^31 samples the byte count passes 32 bits.
    const Case cases[] = {
        { "trim-start.mp3", 0x7FFFFFFF, 0 },
        { "trim-start-wide.mp3", 0x80000001, 0 },
        { "trim-end-wide.mp3", 0, 0x80000001 },
    };
    for (const Case & c : cases) {
        // The header is three letters and two 32-bit counts, at offsets 3 and 7. Neither offset is
        // aligned, hence the memcpy.
        std::vector<uint8_t> data(11);
        data[0] = 'A', data[1] = 'M', data[2] = 'P';
        memcpy(&data[3], &c.start, 4);
        memcpy(&data[7], &c.end, 4);
        data.insert(data.end(), mp3.begin(), mp3.end());
        std::wstring path = Fixture(c.name);
        FILE * out = _wfopen(path.c_str(), L"wb");
        ASSERT_TRUE(out);
        fwrite(data.data(), 1, data.size(), out);
        fclose(out);
        HSound h = SndPlay(path.c_str(), SND_TYPE_EFFECT);
        Settle();
        EXPECT_FALSE(SndIsPlaying(h)) << c.name;
        HandleClose(h);
    }
}

TEST_F(SoundEngine, FocusSilencesEverySound) {
    HSound sound = Play("mono.mp3", SND_TYPE_EFFECT | SND_FLAG_LOOPING);
    SndInfo info{};
    info.flags = SND_TYPE_EFFECT;
    // The level with focus, kept so that the test does not depend on the current type volume.
    int32_t before = SndComputeVolume(info);
    SndSetFocus(false);
    EXPECT_EQ(SndComputeVolume(info), SND_MB_SILENT);
    // Global focus makes sounds audible again although the focus itself is still lost.
    SndSetGlobalFocus(true);
    EXPECT_EQ(SndComputeVolume(info), before);
    HandleClose(sound);
}

TEST_F(SoundEngine, TypeFadesFollowTheClock) {
    // Gives the clock a first update to count from before the fade starts.
    Advance(0);
    SndFadeType(SND_TYPE_EFFECT, 0.0f, 1000);
    // One update of 500 ms brings the fade to its middle. The fade thus goes by the clock; with
    // the time step, which is capped at 200 ms, it would have come just a fifth of the way.
    Advance(500);
    // The type's own volume of 0.8 contributes -193; adding it back leaves the part of the fade.
    int32_t half = SndGetTypeLevel(SND_TYPE_EFFECT) + 193;
    EXPECT_NEAR(half, SndVolumeToMillibels(0.5f), 10);
    Advance(600);
    // The two parts are summed without a floor, so the type level can lie below SND_MB_SILENT.
    EXPECT_EQ(SndGetTypeLevel(SND_TYPE_EFFECT), -10000 - 193);
    // A 0 ms fade ends at the next tick.
    SndFadeType(SND_TYPE_EFFECT, 1.0f, 0);
    Advance(50);
    EXPECT_EQ(SndGetTypeLevel(SND_TYPE_EFFECT), -193);
}

TEST_F(SoundEngine, TimeStepIsCappedAndFirstUpdateCountsFromItself) {
    // The first update has no earlier one to measure from, so just an upper bound is asked of it;
    // the second has to hit the cap exactly.
    Advance(5000);
    EXPECT_LE(SndGetTimeStep(), 200u);
    Advance(5000);
    EXPECT_EQ(SndGetTimeStep(), 200u);
    Advance(30);
    EXPECT_EQ(SndGetTimeStep(), 30u);
}

TEST_F(SoundEngine, QualityClampsAndListenerThresholds) {
    // Values outside 0 to 4 are pulled to the nearest end, and the voice limit follows the clamped
    // quality.
    SndSetQuality(7);
    EXPECT_EQ(SndGetQuality(), 4);
    EXPECT_EQ(SndGetVoiceLimit(), 92u);
    SndSetQuality(-3);
    EXPECT_EQ(SndGetQuality(), 0);
    EXPECT_EQ(SndGetVoiceLimit(), 28u);
    SndSetListener({ 10, 10, 0 }, { 0, 1, 0 });
    EXPECT_EQ(SndGetListenerPosition().x, 0.0f); // 14 units: below 36
    SndSetListener({ 0, 0, 0 }, { 0, -1, 0 });
    EXPECT_EQ(SndGetListenerPosition().x, 0.0f);
    // 40 units from the last accepted position passes the threshold of 36, so this move is taken.
    SndSetListener({ 40, 0, 0 }, { 0, 1, 0 });
    EXPECT_EQ(SndGetListenerPosition().x, 40.0f);
    // Other tests count on quality 2, for example for its 40 ms update interval and its 44 voices.
    SndSetQuality(2);
}

TEST_F(SoundEngine, KeyValuesAndCallbacks) {
    // A key that was not set reads as 0 and is no error.
    EXPECT_EQ(SndGetKeyValue(12345), 0);
    SndSetMusicState(7, 9);
    EXPECT_EQ(SndGetMusicState(), 7);
    // The second argument of SndSetMusicState can be read back through the general key table.
    EXPECT_EQ(SndGetKeyValue(SND_KEY_MUSIC_PARAM), 9);
    // Static, so that the lambda can reach it without a capture and still turn into a plain
    // function pointer. It keeps its value between runs, hence the reset.
    static uint32_t s_called;
    s_called = 0;
    SndRegisterCallback([] (uint32_t user) { s_called += user; }, 5, 3);
    SndInvokeCallback(5);
    // Nothing is registered under 6, so the call has no effect and the sum stays at 3.
    SndInvokeCallback(6);
    EXPECT_EQ(s_called, 3u);
    SndUnregisterCallback(5);
    SndInvokeCallback(5);
    EXPECT_EQ(s_called, 3u);
    EXPECT_EQ(AssertionOf([] { SndRegisterCallback(nullptr, 1, 0); }), "fn");
}

TEST_F(SoundEngine, LongFileIsStreamedAndCountedOnce) {
    HSound sound = Play("long.mp3", SND_TYPE_MUSIC);
    Advance(10);
    EXPECT_TRUE(SndIsPlaying(sound));
    // Streams and whole samples are counted apart: statistic 1 rises and statistic 0 does not.
    EXPECT_EQ(SndGetStat(1), 1u);
    EXPECT_EQ(SndGetStat(0), 0u);
    // With a fade of 0 ms the stream leaves the count within the call, before any update.
    SndStop(sound, 0);
    EXPECT_EQ(SndGetStat(1), 0u);
    HandleClose(sound);
}

TEST_F(SoundEngine, StereoSampleAsked3dPlaysAs2d) {
    HSound sound = Play3d("stereo.mp3", SND_TYPE_EFFECT, { 1e9f, 0, 0 });
    EXPECT_TRUE(SndIsPlaying(sound)); // out of range, yet 2D
    HandleClose(sound);
}

TEST_F(SoundEngine, OneShot3dBeyondRangeIsNotStarted) {
    // A one-shot out of range is dropped for good, unlike a looping sound, which is parked and can
    // come back.
    HSound distant = Play3d("mono.mp3", SND_TYPE_EFFECT, { 200000, 0, 0 });
    HSound close = Play3d("mono.mp3", SND_TYPE_EFFECT, { 1000, 0, 0 });
    EXPECT_FALSE(SndIsPlaying(distant));
    EXPECT_TRUE(SndIsPlaying(close));
    HandleClose(distant);
    HandleClose(close);
}

TEST_F(SoundEngine, Looping3dSoundsParkAndRevive) {
    HSound loop = Play3d("mono.mp3", SND_TYPE_EFFECT | SND_FLAG_LOOPING, { 200000, 0, 0 });
    EXPECT_TRUE(SndIsPlaying(loop));
    // Parking is decided in the update, so the sound starts first and gives up its voice here.
    Advance(100);
    EXPECT_EQ(SndGetStat(0), 0u);
    // The listener now stands 1000 units from the sound, which brings it back at the next update.
    SndSetListener({ 199000, 0, 0 }, { 0, 1, 0 });
    Advance(200);
    EXPECT_EQ(SndGetStat(0), 1u);
    // Back at 200,000 units the loop parks a second time, so reviving did not make it permanent.
    SndSetListener({ 0, 0, 0 }, { 0, 1, 0 });
    Advance(200);
    EXPECT_EQ(SndGetStat(0), 0u);
    HandleClose(loop);
}

// A looping 3D sound whose data never came (its file is missing) is parked
// and revived silent; a second play of the file starts the sounds still
// waiting for it, and must not start that one again: it would stand twice
// in the list of looping 3D sounds and stay there, freed, once closed.
TEST_F(SoundEngine, ALoopRevivedWithoutDataIsNotStartedAgain) {
    const std::wstring missing = Fixture("missing-loop.mp3");
    HSound loop = SndPlay3d(missing.c_str(), SND_TYPE_EFFECT | SND_FLAG_LOOPING, { 1000, 0, 0 }, 0);
    Settle();
    SndSetListener({ 10, 0, 0 }, { 0, 1, 0 });
    Advance(200);
    HSound again = SndPlay3d(missing.c_str(), SND_TYPE_EFFECT | SND_FLAG_LOOPING, { 1000, 0, 0 }, 0);
    Settle();
    // One list entry for each of the two sounds; a second start of the first would make it three.
    EXPECT_EQ(ISndGetLoopCount(), 2u);
    HandleClose(loop);
    EXPECT_EQ(ISndGetLoopCount(), 1u);
    HandleClose(again);
    // Further updates walk the list after both sounds are closed, so an entry left behind would be
    // touched or show up in the counts.
    for (int i = 0; i < 4; ++i) {
        SndSetListener({ 20.0f + 10 * i, 0, 0 }, { 0, 1, 0 });
        Advance(200);
    }
    EXPECT_EQ(ISndGetLoopCount(), 0u);
    EXPECT_EQ(ISndGetQueueCount(), 0u);
}

TEST_F(SoundEngine, CategoryLimitRefusesSounds) {
    std::vector<HSound> sounds;
    // No category file: the default category ranges from 4 to 12 sounds,
    // 12 at full headroom.
    for (int i = 0; i < 13; ++i)
        sounds.push_back(Play("mono.mp3", SND_TYPE_EFFECT | SND_FLAG_LOOPING));
    unsigned playing = 0;
    for (HSound h : sounds)
        playing += SndIsPlaying(h);
    // A new category begins with a limit of 8; the update of the limits raises it to 4 + (12 - 4)
    // * 1 = 12, and the thirteenth sound is refused.
    EXPECT_EQ(playing, 12u);
    for (HSound h : sounds)
        HandleClose(h);
}

TEST_F(SoundEngine, NullDeviceAfterDestroy) {
    // Without an engine, calls still go to the null device, so playing and closing need no check
    // by the caller.
    SndDestroy();
    EXPECT_TRUE(SndIsNullDevice());
    HSound h = Play("mono.mp3", 0);
    EXPECT_FALSE(SndIsPlaying(h));
    HandleClose(h);
    // SndSetDevice picks the kind and SndInit opens it, which also works from the null device
    // without another SndDestroy.
    SndSetDevice(SND_DEVICE_NULL);
    SndInit(0);
    EXPECT_TRUE(SndIsNullDevice());
    SndSetDevice(SND_DEVICE_MUTE);
    SndInit(0);
    EXPECT_FALSE(SndIsNullDevice());
}

TEST_F(SoundEngine, OvraKindFallsToTheNullDevice) {
    SndDestroy();
    LogQueue * log = LogQueueCreate(0);
    SndSetDevice(SND_DEVICE_OVRA);
    SndInit(0);
    EXPECT_TRUE(SndIsNullDevice());
    // The kind cannot be opened, so the init reports the failure and leaves the null device in
    // place.
    EXPECT_TRUE(Contains(LoggedLines(log), L"Sound failed to init"));
    LogQueueDestroy(log);
}

TEST(SndDecode, WholeUpTo262144BytesStreamedAbove) {
    std::vector<uint8_t> plain(262145, 0);
    std::vector<uint8_t> trimmed(262145, 0);
    // Byte 3 is the low byte of the start trim, so ten samples are cut from the start.
    trimmed[0] = 'A', trimmed[1] = 'M', trimmed[2] = 'P', trimmed[3] = 10;
    EXPECT_FALSE(SndDecodeShouldStream(plain.data(), 262144, 0));
    EXPECT_TRUE(SndDecodeShouldStream(plain.data(), 262145, 0));
    EXPECT_TRUE(SndDecodeShouldStream(plain.data(), 262145, SND_FLAG_LOOPING));
    EXPECT_TRUE(SndDecodeShouldStream(trimmed.data(), 262145, 0));
    // A trimmed file that loops, endlessly or by count, is decoded whole whatever its size;
    // without the trim header the same loop is streamed.
    EXPECT_FALSE(SndDecodeShouldStream(trimmed.data(), 262145, SND_FLAG_LOOPING));
    EXPECT_FALSE(SndDecodeShouldStream(trimmed.data(), 262145, SND_FLAG_LOOP_COUNT));
}

TEST(SndDecode, CallerErrorsAreReportedByName) {
    EXPECT_EQ(AssertionOf([] { SndDecodeFadeOut(nullptr, 100, 0); }), "buffer");
    EXPECT_EQ(AssertionOf([] { (void)SndDecodeTaskCreatePlugin(0); }), "m_context");
}

TEST_F(SoundEngine, StreamPlaysToTheEndOfItsDataAndStops) {
    HSound sound = Play("long.mp3", SND_TYPE_MUSIC);
    ASSERT_TRUE(SndIsPlaying(sound));
    unsigned steps = 0;
    // The step bound turns a stream that does not end into a failed check instead of a hang.
    while (SndIsPlaying(sound) && steps < 400) {
        Advance(100);
        ++steps;
    }
    // 20 s of data, then what the ring holds (about 4 s) plays out.
    EXPECT_GE(steps, 200u);
    EXPECT_LE(steps, 260u);
    EXPECT_EQ(SndGetStat(1), 0u);
    HandleClose(sound);
    // The decode task is collected in an update after the sound has ended.
    Advance(200);
    EXPECT_EQ(SndDecodeGetQueuedCount(), 0u);
    // A streamed sound leaves nothing in the cache, so the count drops to 0 and not to 1 as after
    // a sample.
    EXPECT_EQ(MuteDeviceSoundCount(), 0u);
}

TEST_F(SoundEngine, LoopingStreamRunsOnUntilStopped) {
    HSound sound = Play("long.mp3", SND_TYPE_MUSIC | SND_FLAG_LOOPING);
    // 30 seconds, past the 20 seconds of data, so the stream has to start over at least once.
    for (int i = 0; i < 300; ++i)
        Advance(100);
    EXPECT_TRUE(SndIsPlaying(sound));
    EXPECT_EQ(SndGetStat(1), 1u);
    SndStop(sound, 0);
    // The task has to notice the stop and then be collected, so it gets two updates.
    Advance(200);
    Advance(200);
    EXPECT_EQ(SndDecodeGetQueuedCount(), 0u);
    EXPECT_EQ(MuteDeviceSoundCount(), 0u);
    HandleClose(sound);
}

TEST_F(SoundEngine, LoopingStreamWithoutSamplesEnds) {
    // Over 262,144 bytes of a header that syncs but gives no sample.
    FILE * in = _wfopen(Fixture("mono.mp3").c_str(), L"rb");
    ASSERT_TRUE(in);
    std::vector<uint8_t> header(4);
    ASSERT_EQ(fread(header.data(), 1, 4, in), 4u);
    fclose(in);
    std::vector<uint8_t> data(300000, 0);
    for (size_t i = 0; i + 4 <= 4; i += 4)
        memcpy(&data[i], header.data(), 4);
    std::wstring path = Fixture("silentstream.mp3");
    FILE * out = _wfopen(path.c_str(), L"wb");
    fwrite(data.data(), 1, data.size(), out);
    fclose(out);
    HSound sound = Play("silentstream.mp3", SND_TYPE_MUSIC | SND_FLAG_LOOPING);
    // A loop that gives no sample could start over without end, so the wait is bounded. The stop
    // after it is fine whether or not the sound has ended by itself; what counts is that no task
    // stays queued.
    for (int i = 0; i < 100 && SndIsPlaying(sound); ++i)
        Advance(100);
    SndStop(sound, 0);
    HandleClose(sound);
    Advance(200);
    EXPECT_EQ(SndDecodeGetQueuedCount(), 0u);
}

TEST_F(SoundEngine, FadedStopEndsSilentAndReleasesTheSound) {
    HSound sound = Play("mono.mp3", SND_TYPE_EFFECT | SND_FLAG_LOOPING);
    ASSERT_EQ(MuteDeviceSoundCount(), 2u);
    SndStop(sound, 300);
    // A fading sound already counts as stopped for its handle, while the device still plays it
    // out.
    EXPECT_FALSE(SndIsPlaying(sound));
    EXPECT_EQ(MuteDeviceSoundCount(), 2u); // the fade holds the duplicate
    // 600 ms cover the fade of 300 and the updates that collect its task; then just the cached
    // sample is left.
    for (int i = 0; i < 6; ++i)
        Advance(100);
    EXPECT_EQ(SndDecodeGetQueuedCount(), 0u);
    EXPECT_EQ(MuteDeviceSoundCount(), 1u);
    HandleClose(sound);
}

TEST_F(SoundEngine, StopDestroysQueuedTasks) {
    HSound sound = SndPlay(Fixture("long.mp3").c_str(), SND_TYPE_MUSIC);
    // No Settle before this, so the load and decode can still be under way when the engine goes
    // down.
    SndDestroy();
    EXPECT_EQ(SndDecodeGetQueuedCount(), 0u);
    EXPECT_FALSE(SndIsPlaying(sound));
    // Handles stay valid past SndDestroy and still have to be closed.
    HandleClose(sound);
    SndInit(1);
}

// The cache freed while its whole-file MP3 decodes: the task is closed
// before the file's lock goes, and its next step reads nothing more and
// makes no sound.
TEST_F(SoundEngine, CacheFreedWhileItsMp3DecodesStopsTheTask) {
    SndSetQuality(0); // the fewest frames per step
    HSound sound = SndPlay(Fixture("mono.mp3").c_str(), SND_TYPE_EFFECT);
    // The file is read in the background in real time, so the wait sleeps and updates until the
    // decode task appears.
    for (int i = 0; i < 5000 && !SndDecodeGetTaskCount(); ++i) {
        Sleep(1);
        SndUpdate();
    }
    ASSERT_EQ(SndDecodeGetTaskCount(), 1u) << "the file was not read within 5 s";
    SndDecodeRunPass();
    // If one pass were enough, there would be no unfinished decode left to interrupt below.
    ASSERT_EQ(SndDecodeGetTaskCount(), 1u) << "the decode needs more than one pass";
    const unsigned sounds = MuteDeviceSoundCount();
    // As a change of device does: every sound ends, then the cache goes.
    HandleClose(sound);
    ISndDestroyAll();
    ISndCachePurge();
    // One more pass ends the task, and the update after it collects it.
    Advance(200);
    EXPECT_EQ(SndDecodeGetTaskCount(), 0u);
    EXPECT_EQ(SndDecodeGetQueuedCount(), 0u);
    // The unfinished decode must not produce a device sound for the freed cache entry.
    EXPECT_EQ(MuteDeviceSoundCount(), sounds);
}

// The game thread changes the quality while the decode thread reads its
// steps, for a bounded count: every read is a value of the table.
TEST(SndThread, QualityChangesWhileTheDecodeSideReadsIt) {
    std::atomic<bool> stop{ false };
    // Both counters are atomic because this thread reads them while the reader runs.
    std::atomic<unsigned> wrong{ 0 }, reads{ 0 };
    std::thread reader([&] {
        while (!stop) {
            const unsigned steps = SndGetDecodeSteps();
            // The table holds even values from 4 to 12, so anything else would be a value mixed
            // from two writes.
            if (steps < 4 || steps > 12 || steps % 2)
                ++wrong;
            ++reads;
        }
    });
    // Until the reader has read often enough, within a bounded count.
    for (int i = 0; i < 20000000 && reads < 100000; ++i)
        SndSetQuality(i % 5);
    // The reader uses these locals by reference, so it has to be stopped and joined before they go
    // out of scope.
    stop = true;
    reader.join();
    SndSetQuality(2);
    EXPECT_EQ(wrong.load(), 0u);
    // Without a single read the check for wrong values would pass without proving anything.
    EXPECT_GT(reads.load(), 0u);
}

TEST(SndThread, TheDecodeThreadDecodesOnItsOwn) {
    // No fixture here: the test sets up categories, device and engine itself and takes the engine
    // down at the end.
    SndLoadCategories(nullptr);
    SndSetDevice(SND_DEVICE_MUTE);
    SndInit(1);
    EXPECT_TRUE(SndDecodeIsThreadRunning());
    HSound sound = SndPlay(Fixture("mono.mp3").c_str(), SND_TYPE_EFFECT | SND_FLAG_LOOPING);
    // Runs no decode pass of its own; the pending entry can be finished just by the decode thread.
    for (int i = 0; i < 5000 && ISndCacheGetPendingCount(); ++i) {
        Sleep(1);
        SndUpdate();
    }
    EXPECT_EQ(ISndCacheGetPendingCount(), 0u) << "no decode within 5 s";
    EXPECT_TRUE(SndIsPlaying(sound));
    EXPECT_EQ(SndGetStat(0), 1u);
    HandleClose(sound);
    SndDestroy();
    // SndDestroy has to end the thread as well, or it would run on into the next test.
    EXPECT_FALSE(SndDecodeIsThreadRunning());
}

TEST(SndFilter, LevelRampsClampsAndLeadsBy200Windows) {
    SndFilter * filter = SndFilterCreate(0);
    SndWaveFormat format{ 1, 1, 1000, 2000, 2, 16, 0 }; // one value a window
    SndFilterStart(filter, &format, 2000);
    std::vector<int16_t> loud(1000, 32767);
    SndFilterFeedChain(filter, loud.data(), (unsigned)(loud.size() * 2));
    float level = 0.0f;
    SndFilterSetAdvance(filter, 1);
    SndFilterGetLevel(filter, &level);
    EXPECT_FLOAT_EQ(level, 0.4f); // window 200, long since clamped
    // A step far beyond the 1000 windows written, and beyond the ring of 2000 too.
    SndFilterSetAdvance(filter, 5000);
    SndFilterGetLevel(filter, &level);
    EXPECT_FLOAT_EQ(level, 0.4f);
    // Past the writer the last level repeats.
    SndFilterGetLevel(filter, &level);
    EXPECT_FLOAT_EQ(level, 0.4f);
    SndFilterRelease(filter);
    // Creation takes no argument but 0 here; others run into a plain ASSERT(0).
    EXPECT_EQ(AssertionOf([] { SndFilterCreate(1); }), "0");
    SndFilter * unstarted = SndFilterCreate(0);
    EXPECT_EQ(AssertionOf([&] { SndFilterStart(unstarted, nullptr, 1); }), "wfx");
    // A filter whose start failed still has to be released.
    SndFilterRelease(unstarted);
}

TEST(SndFilter, LoudDataRampsUpByTheVelocityLimit) {
    // A ring of 200 windows: the lead wraps to the first window.
    SndFilter * filter = SndFilterCreate(0);
    SndWaveFormat format{ 1, 1, 1000, 2000, 2, 16, 0 };
    SndFilterStart(filter, &format, 200);
    // -32768 has no positive counterpart in 16 bits, so taking its magnitude needs a wider type.
    std::vector<int16_t> loud(20, -32768);
    SndFilterFeedChain(filter, loud.data(), (unsigned)(loud.size() * 2));
    SndFilterSetAdvance(filter, 1);
    // The rise itself grows by 0.00009 a window: 0.00009, then 0.00018, 0.00027 and 0.00036, which
    // sum to these levels.
    float expected[] = { 0.00009f, 0.00027f, 0.00054f, 0.0009f };
    for (float e : expected) {
        float level = 0.0f;
        SndFilterGetLevel(filter, &level);
        EXPECT_NEAR(level, e, 1e-7f);
    }
    SndFilterRelease(filter);
}

TEST(SndFilter, RingsShorterThanTheLeadWrap) {
    // Rings far shorter than the lead of 200 windows, equal to it and one longer, where an index
    // wrapped just once would leave a ring of 1 or 7.
    for (unsigned windows : { 1u, 7u, 200u, 201u }) {
        SndFilter * filter = SndFilterCreate(0);
        SndWaveFormat format{ 1, 1, 1000, 2000, 2, 16, 0 };
        SndFilterStart(filter, &format, windows);
        std::vector<int16_t> data(500, 10000);
        // One byte short, so the data ends in half a sample.
        SndFilterFeedChain(filter, data.data(), (unsigned)(data.size() * 2) - 1);
        SndFilterResetChain(filter);
        SndFilterSetAdvance(filter, 3);
        // Starts out of range, so a call that leaves the level untouched fails the check below.
        float level = -1.0f;
        SndFilterGetLevel(filter, &level);
        EXPECT_GE(level, 0.0f) << windows;
        EXPECT_LE(level, 0.4f) << windows;
        SndFilterRelease(filter);
    }
}

TEST_F(SoundEngine, LevelOfASoundFollowsItsData) {
    // The level has to be asked for with the flag when the sound starts.
    HSound sound = Play("mono.mp3", SND_TYPE_DIALOG | SND_FLAG_LEVEL);
    float peak = 0.0f;
    // 200 ms in all, inside the half second of the sample; the peak is taken because the level
    // moves with the data.
    for (int i = 0; i < 4; ++i) {
        Advance(50);
        peak = std::max(peak, SndGetLevel(sound));
    }
    EXPECT_GT(peak, 0.0f);
    HandleClose(sound);
}

TEST_F(SoundEngine, ASilentTypesSkippedSampleLoadsAtItsNextRequest) {
    // At volume 0 the request is skipped. That must not mark the file as failed, or the second
    // play would stay silent too.
    SndSetTypeVolume(SND_TYPE_EFFECT, 0.0f);
    HSound skipped = Play("mono.mp3", SND_TYPE_EFFECT);
    EXPECT_FALSE(SndIsPlaying(skipped));
    SndSetTypeVolume(SND_TYPE_EFFECT, 0.8f);
    HSound played = Play("mono.mp3", SND_TYPE_EFFECT);
    EXPECT_TRUE(SndIsPlaying(played));
    EXPECT_EQ(SndGetStat(0), 1u);
    HandleClose(skipped);
    HandleClose(played);
}

namespace {

// Returns void because ASSERT_TRUE needs it; on failure it leaves this helper, not the calling
// test. Binary mode keeps the \r\n of the texts as written.
void WriteText (const std::wstring & path, const char text[]) {
    FILE * f = _wfopen(path.c_str(), L"wb");
    ASSERT_TRUE(f);
    fputs(text, f);
    fclose(f);
}

} // namespace

TEST(SndCategoryFile, SectionsLimitsSoloAndBadNames) {
    std::wstring path = Fixture("categories.ini");
    // The order matters: effect is read before the solo of dialog is known. Dialog leaves out
    // MinSounds and gets 4, so its range runs downward, and 4 + (3 - 4) * 1 gives the limit 3.
    WriteText(path, "[effect]\r\nMinSounds=4\r\nMaxSounds=8\r\nVolume=-300\r\n[dialog]\r\nSolo=1\r\nMaxSounds=3\r\n[abcdefgh]\r\nMaxSounds=9\r\n[abcdefg]\r\nMaxSounds=5\r\n");
    LogQueue * log = LogQueueCreate(0);
    SndLoadCategories(path.c_str());
    EXPECT_TRUE(Contains(LoggedLines(log), L"Sound: Category name 'abcdefgh' is longer than seven characters"));
    LogQueueDestroy(log);
    SndCategory * effect = SndCategoryFind(SndKeyFromName(L"effect"));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->GetVolume(), -300);
    EXPECT_EQ(effect->GetLimit(), 8); // loaded before the solo
    SndCategoryUpdateLimits();
    EXPECT_EQ(effect->GetLimit(), 0); // another category is soloed
    SndCategory * dialog = SndCategoryFind(SndKeyFromName(L"dialog"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->GetLimit(), 3);
    EXPECT_STREQ(dialog->GetName(), "dialog");
    EXPECT_EQ(SndCategoryFind(SndKeyFromName(L"abcdefg"))->m_maxSounds, 5);
    // The file defines no default category: it is made with limits 0.
    EXPECT_EQ(SndCategoryGet(12345)->GetLimit(), 0);
    // Also clears the solo, which would otherwise push the limits of later tests to 0.
    SndCategoryDestroyAll();
}

TEST(SndCategoryFile, ValuesAtTheEndsOfTheIntegerRangeStayInBounds) {
    std::wstring path = Fixture("extremes.ini");
    WriteText(path, "[loud]\r\nVolume=2147483647\r\n[quiet]\r\nVolume=-2147483648\r\nMinSounds=-2147483648\r\nMaxSounds=2147483647\r\n");
    SndLoadCategories(path.c_str());
    struct Case {
        const wchar_t * name;
        int32_t volume;
    };
    const Case cases[] = { { L"loud", 0 }, { L"quiet", SND_MB_SILENT } };
    for (const Case & c : cases) {
        SndInfo info{};
        info.flags = SND_TYPE_EFFECT | SND_FLAG_CATEGORY;
        info.category = SndKeyFromName(c.name);
        // For the quiet case both volumes are INT32_MIN. Summed in 32 bits they would wrap to 0,
        // which is full volume instead of silence.
        info.volume = c.volume == SND_MB_SILENT ? INT32_MIN : 0;
        EXPECT_EQ(SndComputeVolume(info), c.volume) << c.name;
    }
    // The middle of the whole range, rounded away from 0.
    SndSetHeadroom(0.5f);
    SndCategoryUpdateLimits();
    // -2147483648 + 4294967295 * 0.5 is -0.5, which llround takes to -1.
    EXPECT_EQ(SndCategoryFind(SndKeyFromName(L"quiet"))->GetLimit(), -1);
    SndSetHeadroom(1.0f);
    SndCategoryUpdateLimits();
    // From -1 to INT32_MAX is a step of 2^31, one more than 32 bits hold, so the comparison in
    // UpdateLimit needs its 64-bit value.
    EXPECT_EQ(SndCategoryFind(SndKeyFromName(L"quiet"))->GetLimit(), INT32_MAX);
    SndCategoryDestroyAll();
}

TEST(SndCategoryFile, LimitsFollowTheHeadroomInStepsAboveOne) {
    std::wstring path = Fixture("limits.ini");
    WriteText(path, "[effect]\r\nMinSounds=4\r\nMaxSounds=8\r\n");
    SndLoadCategories(path.c_str());
    SndCategory * effect = SndCategoryFind(SndKeyFromName(L"effect"));
    ASSERT_TRUE(effect);
    // At full headroom 4 + (8 - 4) * 1 is 8, the value the load stored, so the limit does not
    // move.
    EXPECT_EQ(effect->GetLimit(), 8);
    SndCategoryDestroyAll();
}

TEST(SndCategoryFile, AMissingFileIsLoggedAndTheDefaultAllowsTwelve) {
    LogQueue * log = LogQueueCreate(0);
    SndLoadCategories(Fixture("nothing.ini").c_str());
    EXPECT_TRUE(Contains(LoggedLines(log), L"Sound: Failed to load category init file"));
    LogQueueDestroy(log);
    SndCategory * def = SndCategoryGet(SND_CATEGORY_DEFAULT);
    EXPECT_EQ(def->m_minSounds, 4);
    // The starting value; it goes to 12 when the limits are next updated at full headroom.
    EXPECT_EQ(def->GetLimit(), 8);
    EXPECT_EQ(def->m_maxSounds, 12);
    SndCategoryDestroyAll();
}

TEST_F(SoundEngine, TheVoiceQueueHolds256ByRank) {
    SndDestroy();
    std::wstring path = Fixture("many.ini");
    // Limits far above the queue size, and equal so that headroom cannot move them: a refusal
    // below comes from the queue and not from the category.
    WriteText(path, "[many]\r\nMinSounds=400\r\nMaxSounds=400\r\n");
    SndLoadCategories(path.c_str());
    SndInit(1);
    SndInfo info{};
    info.flags = SND_TYPE_BACKGROUND | SND_FLAG_CATEGORY;
    info.category = SndKeyFromName(L"many");
    std::wstring name = Fixture("mono.mp3");
    std::vector<HSound> sounds;
    sounds.push_back(SndPlayEx(name.c_str(), info));
    // Once the sample is loaded, the plays that follow start at once.
    Settle();
    for (int i = 1; i < 255; ++i)
        sounds.push_back(SndPlayEx(name.c_str(), info));
    EXPECT_EQ(SndGetStat(0), 255u);
    // Equal rank does not displace, so the newcomer is the one refused.
    HSound refused = SndPlayEx(name.c_str(), info);
    EXPECT_FALSE(SndIsPlaying(refused));
    EXPECT_EQ(SndGetStat(0), 255u);
    SndInfo loop = info;
    // Looping raises the rank, so this sound takes the place of a one-shot: 254 of the first 255
    // remain and the total is unchanged.
    loop.flags |= SND_FLAG_LOOPING;
    HSound displacing = SndPlayEx(name.c_str(), loop);
    EXPECT_TRUE(SndIsPlaying(displacing));
    EXPECT_EQ(SndGetStat(0), 255u);
    unsigned playing = 0;
    for (HSound h : sounds)
        playing += SndIsPlaying(h);
    EXPECT_EQ(playing, 254u);
    for (HSound h : sounds)
        HandleClose(h);
    HandleClose(refused);
    HandleClose(displacing);
}

TEST_F(SoundEngine, AStartThatDisplacesAWaitingSoundOfItsEntryLeavesItAlone) {
    SndDestroy();
    std::wstring path = Fixture("many.ini");
    WriteText(path, "[many]\r\nMinSounds=400\r\nMaxSounds=400\r\n");
    SndLoadCategories(path.c_str());
    SndInit(1);
    SndInfo info{};
    info.flags = SND_TYPE_EFFECT | SND_FLAG_CATEGORY;
    info.category = SndKeyFromName(L"many");
    std::wstring name = Fixture("mono.mp3");
    std::vector<HSound> sounds;
    sounds.push_back(SndPlayEx(name.c_str(), info));
    Settle();
    for (int i = 1; i < 254; ++i)
        sounds.push_back(SndPlayEx(name.c_str(), info));
    // Two sounds wait in a new entry: a looping one, then a background one
    // that is the lowest rank of the queue.
    std::wstring other = Fixture("stereo.mp3");
    SndInfo loop = info;
    loop.flags = SND_TYPE_EFFECT | SND_FLAG_CATEGORY | SND_FLAG_LOOPING;
    HSound first = SndPlayEx(other.c_str(), loop);
    SndInfo low = info;
    low.flags = SND_TYPE_BACKGROUND | SND_FLAG_CATEGORY;
    HSound second = SndPlayEx(other.c_str(), low);
    // The load starts the waiting sounds of the entry in turn. Starting the first pushes the
    // second out of the queue while that walk still goes on, so the walk must cope with a sound
    // that was ended under it.
    Settle();
    EXPECT_TRUE(SndIsPlaying(first));
    EXPECT_FALSE(SndIsPlaying(second));
    // The 254 effects and the loop; the displaced sound is not among them.
    EXPECT_EQ(SndGetStat(0), 255u);
    for (HSound h : sounds)
        HandleClose(h);
    HandleClose(first);
    HandleClose(second);
}

TEST_F(SoundEngine, HardwareSettingReinitializesARealDevice) {
    HSound sound = Play("mono.mp3", SND_TYPE_EFFECT | SND_FLAG_LOOPING);
    ASSERT_TRUE(SndIsPlaying(sound));
    LogQueue * log = LogQueueCreate(0);
    // Hardware 3D asks for DirectSound, which has no window here: the
    // engine turns itself off, and every sound is lost.
    SndSetHardware3d(true);
    EXPECT_TRUE(Contains(LoggedLines(log), L"Sound failed to re-initialize"));
    LogQueueDestroy(log);
    EXPECT_TRUE(SndIsNullDevice());
    EXPECT_FALSE(SndIsPlaying(sound));
    // The cached samples go too, since they belong to the device that was closed.
    EXPECT_EQ(MuteDeviceSoundCount(), 0u);
    HandleClose(sound);
    // Before a start the setting only stores its value.
    SndSetHardware3d(false);
    EXPECT_TRUE(SndIsNullDevice());
    SndInit(1);
    EXPECT_FALSE(SndIsNullDevice());
}

TEST_F(SoundEngine, AVolumeEnvelopeDrivesThePlayingSoundInUpdateSteps) {
    SndInfo info{};
    info.flags = SND_TYPE_EFFECT | SND_FLAG_LOOPING | SND_FLAG_VOLUME_ENVELOPE;
    info.volumeEnvelope.AddKey(0, 0);
    // -2000 over 400 ms is -5 a millisecond, added to the level of the type.
    info.volumeEnvelope.AddKey(-2000, 400);
    HSound sound = SndPlayEx(Fixture("mono.mp3").c_str(), info);
    Settle();
    ASSERT_TRUE(SndIsPlaying(sound));
    const int32_t start = SndGetTypeLevel(SND_TYPE_EFFECT);
    // Below the update interval (40 ms at quality 2) nothing moves.
    int32_t before = MuteDeviceGetLastVolume();
    Advance(20);
    EXPECT_EQ(MuteDeviceGetLastVolume(), before);
    // The two steps of 20 ms together reach the interval, and the envelope moves by the full 40
    // ms: -200. Time below the interval is saved up, not lost.
    Advance(20);
    EXPECT_EQ(MuteDeviceGetLastVolume(), start - 200);
    Advance(160);
    EXPECT_EQ(MuteDeviceGetLastVolume(), start - 1000);
    for (int i = 0; i < 10; ++i)
        Advance(100);
    // Past the last key the envelope holds its value while the sound loops on.
    EXPECT_EQ(MuteDeviceGetLastVolume(), start - 2000);
    HandleClose(sound);
}

TEST_F(SoundEngine, HeadroomFollowsTheVoicesInUseOverTime) {
    // The section name below must give the key used by sounds without a category of their own, or
    // the limit of 30 would not apply to them.
    ASSERT_EQ(SndKeyFromName(L"default"), SND_CATEGORY_DEFAULT);
    std::wstring path = Fixture("headroom.ini");
    WriteText(path, "[default]\r\nMinSounds=30\r\nMaxSounds=30\r\n");
    SndLoadCategories(path.c_str());
    EXPECT_FLOAT_EQ(SndGetHeadroom(), 1.0f);
    std::vector<HSound> sounds;
    for (int i = 0; i < 30; ++i)
        sounds.push_back(SndPlay(Fixture("mono.mp3").c_str(), SND_TYPE_EFFECT | SND_FLAG_LOOPING));
    Settle();
    ASSERT_EQ(SndGetStat(0), 30u);
    // 30 of 44 voices: the headroom falls toward 1 - 30/44 by the step of
    // each update (at most 200 ms) and stops within 0.1 of it.
    float target = 1.0f - 30.0f / 44.0f;
    float last = SndGetHeadroom();
    Advance(1000);
    EXPECT_LT(SndGetHeadroom(), last);
    // From 1.0 the gap to the target is 0.682, above the cap of 0.5 a second, so one step of 0.2 s
    // takes off 0.1. The 1000 ms count as 200 because of the capped step.
    EXPECT_NEAR(last - SndGetHeadroom(), std::min(last - target, 0.5f) * 0.2f, 1e-5f);
    for (int i = 0; i < 30; ++i)
        Advance(200);
    EXPECT_GE(SndGetHeadroom(), target);
    EXPECT_LE(SndGetHeadroom(), target + 0.1f + 1e-6f);
    for (HSound h : sounds)
        HandleClose(h);
    // Free again: it climbs back by 0.03 per second of steps.
    Advance(200);
    float low = SndGetHeadroom();
    Advance(200);
    EXPECT_NEAR(SndGetHeadroom() - low, 0.03f * 0.2f, 1e-5f);
    // The headroom outlives the test and would lower the category limits of later ones.
    SndSetHeadroom(1.0f);
}

TEST_F(SoundEngine, AFailingDeviceTurnsTheSoundOff) {
    HSound sound = Play("mono.mp3", SND_TYPE_EFFECT | SND_FLAG_LOOPING);
    ASSERT_TRUE(SndIsPlaying(sound));
    LogQueue * log = LogQueueCreate(0);
    MuteDeviceSetFailed(true);
    // The failure is noticed in the update, which closes the device and ends its sounds and tasks.
    SndUpdate();
    EXPECT_TRUE(Contains(LoggedLines(log), L"A serious sound error occurred, turning off sound."));
    LogQueueDestroy(log);
    // The flag belongs to the mute device and not to the engine, so it has to be cleared before
    // the restart below.
    MuteDeviceSetFailed(false);
    EXPECT_TRUE(SndIsNullDevice());
    EXPECT_FALSE(SndIsPlaying(sound));
    EXPECT_EQ(MuteDeviceSoundCount(), 0u);
    EXPECT_EQ(SndDecodeGetQueuedCount(), 0u);
    HandleClose(sound);
    // The engine starts again.
    SndInit(1);
    EXPECT_FALSE(SndIsNullDevice());
}
