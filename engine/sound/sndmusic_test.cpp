/*
 * Checks the life of a music from creation to its last fade, on a test engine whose clock is
 * advanced by hand. Create starts a music, WaitMusicState lets it reach a state, and Advance moves
 * time on while states, list size and device sounds are compared. The states appear as numbers: 0
 * opening, 2 playing, 3 stopping and -1 for a music that is gone. Handles are closed by the tests
 * themselves, as they outlive the music they name.
 */
#include "base/rtl/log.h"
#include "engine/sound/sndlocal.h"
#include "engine/sound/soundtestenv.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

class Music : public SoundEngine {
protected:
    HMusic Create (const char name[], uint32_t flags = 0) {
        SndInfo info{};
        info.flags = SND_TYPE_MUSIC | flags;
        return SndMusicCreate(Fixture(name).c_str(), info);
    }
    // Moves the clock on in 100 ms steps until the music is gone (at most
    // the given number of steps); the steps taken.
    unsigned AdvanceUntilGone (HMusic music, unsigned steps) {
        unsigned taken = 0;
        // Stops at the limit too, so a result equal to steps does not prove that the music ended;
        // a smaller one does.
        while (SndMusicIsAlive(music) && taken < steps) {
            Advance(100);
            ++taken;
        }
        return taken;
    }
};

} // namespace

TEST_F(Music, ANewMusicFadesTheCurrentOneAndOnlyTheNewestWaitingFollows) {
    HMusic a = Create("long.mp3");
    ASSERT_TRUE(WaitMusicState(a, 2));
    unsigned sounds = MuteDeviceSoundCount();
    EXPECT_EQ(sounds, 1u);
    HMusic b = Create("mono.mp3");
    HMusic c = Create("stereo.mp3");
    EXPECT_EQ(SndMusicGetState(a), 3);
    // B waited behind A; C takes its place, so B is dropped at once.
    EXPECT_FALSE(SndMusicIsAlive(b));
    // C has not been stepped, since only the front of the list is, so it is still opening.
    EXPECT_EQ(SndMusicGetState(c), 0);
    EXPECT_EQ(SndMusicGetCount(), 2u);
    // A's stream task ends and is collected; then C starts.
    EXPECT_LE(AdvanceUntilGone(a, 10), 5u);
    ASSERT_TRUE(SndMusicIsAlive(c));
    EXPECT_EQ(SndMusicGetCount(), 1u);
    ASSERT_TRUE(WaitMusicState(c, 2));
    // A's sound faded out over its fade time (1 s) and was released.
    for (int i = 0; i < 12; ++i)
        Advance(100);
    // Only C's sound is left; A's fade lasted longer than A's entry in the list.
    EXPECT_EQ(MuteDeviceSoundCount(), 1u);
    for (HMusic m : { a, b, c })
        HandleClose(m);
}

TEST_F(Music, AKeptMusicPlaysToItsEndBeforeTheNewestStarts) {
    HMusic a = Create("mono.mp3", SND_FLAG_MUSIC_KEEP);
    ASSERT_TRUE(WaitMusicState(a, 2));
    HMusic b = Create("stereo.mp3");
    EXPECT_EQ(SndMusicGetState(a), 2);
    // However many wait behind a kept music, the list holds only the newest.
    std::vector<HMusic> waiting;
    for (int i = 0; i < 100; ++i)
        waiting.push_back(Create("mono.mp3"));
    // A itself and the last of the hundred.
    EXPECT_EQ(SndMusicGetCount(), 2u);
    EXPECT_FALSE(SndMusicIsAlive(b));
    for (HMusic m : waiting)
        HandleClose(m);
    HandleClose(b);
    b = Create("stereo.mp3");
    // The ring of about 4 s plays out, then A ends by itself.
    unsigned steps = AdvanceUntilGone(a, 100);
    // The lower bound shows that A was not cut short by B, the upper one that it ended before the
    // step limit.
    EXPECT_GE(steps, 30u);
    EXPECT_LT(steps, 100u);
    EXPECT_EQ(SndMusicGetCount(), 1u);
    ASSERT_TRUE(WaitMusicState(b, 2));
    HandleClose(a);
    HandleClose(b);
}

TEST_F(Music, StopAllFadeCapsItsTimeAndDropsTheWaiting) {
    HMusic a = Create("long.mp3");
    ASSERT_TRUE(WaitMusicState(a, 2));
    HMusic b = Create("mono.mp3", 0);
    // B stopped A; the next waiting one, C, is dropped by the stop.
    HMusic c = Create("stereo.mp3", 0);
    // A is already stopping because of B, so here the call only drops C and leaves A's fade as it
    // runs.
    SndMusicStopAllFade(10000);
    EXPECT_FALSE(SndMusicIsAlive(b));
    EXPECT_FALSE(SndMusicIsAlive(c));
    EXPECT_EQ(SndMusicGetCount(), 1u);
    EXPECT_LE(AdvanceUntilGone(a, 10), 5u);
    HandleClose(a);
    HMusic d = Create("long.mp3");
    ASSERT_TRUE(WaitMusicState(d, 2));
    SndMusicStopAllFade(10000);
    // The 10000 ms asked for are cut to SND_MUSIC_MAX_FADE.
    EXPECT_EQ(SndMusicGetFadeTime(d), 3500u);
    EXPECT_EQ(SndMusicGetState(d), 3);
    AdvanceUntilGone(d, 10);
    EXPECT_FALSE(SndMusicIsAlive(d));
    for (HMusic m : { b, c, d })
        HandleClose(m);
}

TEST_F(Music, FilesThatCannotPlayFinishAtOnce) {
    LogQueue * log = LogQueueCreate(0);
    std::wstring missing = Fixture("no-such-music.mp3");
    SndInfo info{};
    info.flags = SND_TYPE_MUSIC;
    HMusic a = SndMusicCreate(missing.c_str(), info);
    // One update is enough: the open fails, the step returns false and the music is destroyed in
    // the same call.
    SndUpdate();
    EXPECT_FALSE(SndMusicIsAlive(a));
    EXPECT_TRUE(Contains(LoggedLines(log), (L"Music '" + missing + L"' failed to open (").c_str()));
    wchar_t idPath[FILE_ID_PATH_CHARS];
    FileMakeIdPath(0x123456, idPath);
    HMusic b = SndMusicCreate(idPath, info);
    SndUpdate();
    EXPECT_FALSE(SndMusicIsAlive(b));
    EXPECT_TRUE(Contains(LoggedLines(log), L"Music '0x123456' failed to open ("));
    LogQueueDestroy(log);
    // Empty data and a script container finish once their data is there.
    std::wstring empty = Fixture("empty-music.mp3");
    FILE * f = _wfopen(empty.c_str(), L"wb");
    ASSERT_TRUE(f);
    fclose(f);
    HMusic c = SndMusicCreate(empty.c_str(), info);
    // Here the open succeeds, so the refusal comes only after loading and has to be waited for.
    ASSERT_TRUE(WaitMusicState(c, -1));
    HRiff riff = RiffCreate(SND_SCRIPT_RIFF_TYPE);
    TArray<uint8_t> bytes;
    RiffSave(riff, &bytes);
    HandleClose(riff);
    std::wstring script = Fixture("script-music.snd");
    f = _wfopen(script.c_str(), L"wb");
    ASSERT_TRUE(f);
    fwrite(bytes.Ptr(), 1, bytes.Count(), f);
    fclose(f);
    HMusic d = SndMusicCreate(script.c_str(), info);
    ASSERT_TRUE(WaitMusicState(d, -1));
    EXPECT_EQ(SndMusicGetCount(), 0u);
    for (HMusic m : { a, b, c, d })
        HandleClose(m);
}

TEST_F(Music, TheNullDeviceGivesAHandleWithoutMusic) {
    SndDestroy();
    HMusic a = Create("mono.mp3");
    EXPECT_TRUE(a);
    EXPECT_FALSE(SndMusicIsAlive(a));
    EXPECT_EQ(SndMusicGetCount(), 0u);
    HandleClose(a);
}

TEST_F(Music, TheVolumeEnvelopeStepsEvery50Ms) {
    SndInfo info{};
    info.flags = SND_TYPE_MUSIC | SND_FLAG_VOLUME_ENVELOPE;
    // The keys run from 0 at 0 ms to -2000 at 1000 ms, so the volume falls by 2 for each
    // millisecond.
    info.volumeEnvelope.AddKey(0, 0);
    info.volumeEnvelope.AddKey(-2000, 1000);
    HMusic a = SndMusicCreate(Fixture("long.mp3").c_str(), info);
    ASSERT_TRUE(WaitMusicState(a, 2));
    const SndInfo * playing = SndMusicGetInfo(a);
    ASSERT_TRUE(playing);
    // 30 ms is below the 50 ms step, so nothing moves yet.
    Advance(30);
    EXPECT_EQ(playing->volume, 0);
    // The pending 30 ms count too: 60 ms times -2 gives -120.
    Advance(30);
    EXPECT_EQ(playing->volume, -120);
    int32_t out = playing->outVolume;
    // 160 ms in all, hence -320.
    Advance(100);
    EXPECT_EQ(playing->volume, -320);
    EXPECT_LT(playing->outVolume, out);
    for (int i = 0; i < 10; ++i)
        Advance(100);
    EXPECT_EQ(playing->volume, -2000);
    EXPECT_FALSE(playing->flags & SND_FLAG_VOLUME_ENVELOPE);
    HandleClose(a);
}

TEST_F(Music, ClosingTheHandleStopsTheMusic) {
    HMusic a = Create("long.mp3");
    ASSERT_TRUE(WaitMusicState(a, 2));
    SndMusicSetUserVolume(a, 0.5f);
    EXPECT_EQ(SndMusicGetInfo(a)->userVolume, SndVolumeToMillibels(0.5f));
    HandleClose(a);
    // Closing only stops the music; its entry waits for the stream task to end.
    ASSERT_EQ(SndMusicGetCount(), 1u);
    for (int i = 0; i < 5 && SndMusicGetCount(); ++i)
        Advance(100);
    EXPECT_EQ(SndMusicGetCount(), 0u);
    // The fade of 1000 ms outlasts the list entry, so the sound needs these further 1200 ms.
    for (int i = 0; i < 12; ++i)
        Advance(100);
    EXPECT_EQ(MuteDeviceSoundCount(), 0u);
}
