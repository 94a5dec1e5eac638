#include "base/rtl/log.h"
#include "base/rtl/testcatch.h"
#include "engine/sound/sndlocal.h"
#include "engine/sound/sndscript.h"
#include "engine/sound/soundtestenv.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// A small assembler: opcodes with their operands, and the strings of a
// script file.
struct Asm {
    std::vector<uint8_t> code;
    std::vector<std::wstring> strings;

    Asm & Op (uint8_t op) {
        code.push_back(op);
        return *this;
    }
    Asm & Var (uint8_t op, uint8_t index) {
        code.push_back(op);
        code.push_back(index);
        return *this;
    }
    Asm & Push (int32_t v) {
        code.push_back(2);
        for (int i = 0; i < 4; ++i)
            code.push_back((uint8_t)((uint32_t)v >> (8 * i)));
        return *this;
    }
    Asm & Jump (uint8_t op, uint16_t target) {
        code.push_back(op);
        code.push_back((uint8_t)target);
        code.push_back((uint8_t)(target >> 8));
        return *this;
    }
    Asm & Pushes (std::initializer_list<int32_t> values) {
        for (int32_t v : values)
            Push(v);
        return *this;
    }
    std::vector<uint8_t> File (bool withCode = true) const {
        HRiff riff = RiffCreate(SND_SCRIPT_RIFF_TYPE);
        if (!strings.empty()) {
            TArray<uint8_t> * chunk = RiffLockChunkWrite(riff, SND_SCRIPT_CHUNK_STRINGS);
            for (const std::wstring & s : strings)
                for (size_t i = 0; i <= s.size(); ++i) {
                    chunk->ArrayAdd((uint8_t)s.c_str()[i]);
                    chunk->ArrayAdd((uint8_t)(s.c_str()[i] >> 8));
                }
            RiffUnlockChunkWrite(riff, SND_SCRIPT_CHUNK_STRINGS);
        }
        if (withCode && !code.empty()) {
            TArray<uint8_t> * chunk = RiffLockChunkWrite(riff, SND_SCRIPT_CHUNK_CODE);
            for (uint8_t b : code)
                chunk->ArrayAdd(b);
            RiffUnlockChunkWrite(riff, SND_SCRIPT_CHUNK_CODE);
        }
        TArray<uint8_t> bytes;
        RiffSave(riff, &bytes);
        HandleClose(riff);
        return std::vector<uint8_t>(bytes.Ptr(), bytes.Ptr() + bytes.Count());
    }
};

HSndScriptCode Load (const std::vector<uint8_t> & file, const wchar_t path[] = L"sounds\\a.snd") {
    HRiff riff = RiffOpen(0, (unsigned)file.size(), file.data());
    HSndScriptCode code = SndScriptCodeLoad(path, riff);
    if (riff)
        HandleClose(riff);
    return code;
}

// One context over the assembled program; closes both handles at the end.
struct Script {
    HSndScriptCode code;
    HSndScriptContext ctx;
    explicit Script(const Asm & a, uint32_t flags = 0) {
        code = Load(a.File());
        ctx = SndScriptContextCreate(code, SndVector{ 1, 2, 3 }, 40.0f, flags);
    }
    ~Script() {
        HandleCloseSafe(ctx);
        HandleCloseSafe(code);
    }
    std::vector<int32_t> Stack () const {
        int32_t words[SND_SCRIPT_STACK];
        unsigned count = SndScriptGetStack(ctx, words);
        return std::vector<int32_t>(words, words + count);
    }
};

} // namespace

TEST(SndScript, EmptyProgramIsEndOnly) {
    Asm a;
    Script s(a);
    ASSERT_TRUE(s.ctx);
    EXPECT_EQ(SndScriptRun(s.ctx), 0u);
    EXPECT_EQ(SndScriptGetPc(s.ctx), -1);
}

TEST(SndScript, StackAndArithmeticTable) {
    struct Case {
        const char * name;
        Asm program;
        std::vector<int32_t> stack;
    };
    const Case cases[] = {
        { "add", Asm().Pushes({ 2, 3 }).Op(4), { 5 } },
        { "add wraps", Asm().Pushes({ INT32_MAX, 1 }).Op(4), { INT32_MIN } },
        { "subtract", Asm().Pushes({ 2, 7 }).Op(5), { -5 } },
        { "subtract wraps", Asm().Pushes({ INT32_MIN, 1 }).Op(5), { INT32_MAX } },
        { "less signed", Asm().Pushes({ -1, 0 }).Op(6), { 1 } },
        { "not less", Asm().Pushes({ 3, 3 }).Op(6), { 0 } },
        { "equal", Asm().Pushes({ 4, 4 }).Op(28), { 1 } },
        { "different", Asm().Pushes({ 4, 4 }).Op(40), { 0 } },
        { "discard", Asm().Pushes({ 1, 2 }).Op(3), { 1 } },
        { "discard empty", Asm().Op(3).Push(9), { 9 } },
        { "variables", Asm().Push(6).Var(1, 5).Var(0, 5).Var(0, 5).Op(4), { 12 } },
        { "variable 32 is 0", Asm().Push(6).Var(1, 40).Var(0, 0), { 6 } },
        { "pop empty reads bottom", Asm().Push(8).Op(3).Op(3).Var(1, 2).Var(0, 2), { 8 } },
        { "priority bit", Asm().Op(33), { 0x2000 } },
        { "jump if zero", Asm().Push(0).Jump(7, 13).Push(1).Push(2), { 2 } },
        { "no jump if not zero", Asm().Push(5).Jump(7, 13).Push(1).Push(2), { 1, 2 } },
        { "jump if not zero", Asm().Push(5).Jump(8, 13).Push(1).Push(2), { 2 } },
        { "jump", Asm().Jump(9, 8).Push(1).Push(2), { 2 } },
    };
    for (const Case & c : cases) {
        Script s(c.program, SND_FLAG_PRIORITY);
        EXPECT_EQ(SndScriptRun(s.ctx), 0u) << c.name;
        EXPECT_EQ(s.Stack(), c.stack) << c.name;
    }
}

TEST(SndScript, FullStackDropsPushes) {
    Asm a;
    for (int i = 0; i < 40; ++i)
        a.Push(i);
    Script s(a);
    SndScriptRun(s.ctx);
    std::vector<int32_t> stack = s.Stack();
    ASSERT_EQ(stack.size(), SND_SCRIPT_STACK);
    EXPECT_EQ(stack.back(), 31);
}

TEST(SndScript, YieldReturnsItsTimeAndResumesAfterIt) {
    Script s(Asm().Push(5000).Op(11).Push(7).Push(0).Op(11).Push(8));
    EXPECT_EQ(SndScriptRun(s.ctx), 5000u);
    EXPECT_EQ(s.Stack(), std::vector<int32_t>{});
    // A wait outside 1..300000 ends the script after that wait.
    EXPECT_EQ(SndScriptRun(s.ctx), 1u);
    EXPECT_EQ(SndScriptGetPc(s.ctx), -1);
    EXPECT_EQ(SndScriptRun(s.ctx), 0u);
    EXPECT_EQ(s.Stack(), std::vector<int32_t>{ 7 });
}

TEST(SndScript, MalformedProgramsEnd) {
    struct Case {
        const char * name;
        std::vector<uint8_t> code;
    };
    const Case cases[] = {
        { "opcode 48", { 48 } },
        { "opcode 255", { 2, 1, 0, 0, 0, 255, 2, 1, 0, 0, 0 } },
        { "immediate cut", { 2, 1, 0 } },
        { "jump target cut", { 9, 3 } },
        { "variable cut", { 0 } },
        { "jump past the end", { 9, 0xFF, 0xFF } },
    };
    for (const Case & c : cases) {
        Asm a;
        a.code = c.code;
        Script s(a);
        EXPECT_EQ(SndScriptRun(s.ctx), 0u) << c.name;
        EXPECT_EQ(SndScriptGetPc(s.ctx), -1) << c.name;
        EXPECT_LE(s.Stack().size(), 1u) << c.name;
    }
}

TEST(SndScript, RunawayLoopEndsInItsFirstRun) {
    Script s(Asm().Push(1).Op(3).Jump(9, 0));
    EXPECT_EQ(SndScriptRun(s.ctx), 0u);
    EXPECT_EQ(SndScriptGetPc(s.ctx), -1);
}

TEST(SndScript, FourHundredNinetyEightInstructionsThenAYieldRuns) {
    Asm a;
    for (int i = 0; i < 249; ++i)
        a.Push(1).Op(3);
    a.Push(20).Op(11); // instructions 499 and 500
    Script s(a);
    EXPECT_EQ(SndScriptRun(s.ctx), 0u);
    Asm b;
    for (int i = 0; i < 248; ++i)
        b.Push(1).Op(3);
    b.Push(20).Op(11); // instructions 497 and 498
    Script t(b);
    EXPECT_EQ(SndScriptRun(t.ctx), 20u);
}

TEST(SndScript, InfoTable) {
    struct Case {
        const char * name;
        Asm program;
        uint32_t flagsAdded;
    };
    const Case cases[] = {
        { "pan out of range", Asm().Push(150).Op(14), SND_FLAG_PAN },
        { "volume", Asm().Push(50).Op(15), SND_FLAG_VOLUME },
        { "pitch", Asm().Push(150).Op(16), SND_FLAG_PITCH },
        { "3d mode 1", Asm().Push(1).Op(17), 0x1400 },
        { "3d mode 2", Asm().Push(2).Op(17), 0x1C00 },
        { "3d mode 3", Asm().Push(3).Op(17), 0 },
        { "3d ignored under pan", Asm().Push(0).Op(14).Push(2).Op(17), SND_FLAG_PAN },
        { "play time", Asm().Push(900).Op(19), SND_FLAG_LOOP_COUNT },
        { "play time 0 loops", Asm().Push(0).Op(19), SND_FLAG_LOOPING },
        { "millibels", Asm().Push(-600).Op(23), SND_FLAG_VOLUME },
        { "level", Asm().Op(36), SND_FLAG_LEVEL },
        { "distance", Asm().Push(10).Op(43), 0 },
    };
    for (const Case & c : cases) {
        Script s(c.program);
        SndScriptRun(s.ctx);
        const SndInfo * info = SndScriptGetInfo(s.ctx);
        EXPECT_EQ(info->flags, 1u | c.flagsAdded) << c.name;
    }
    Script pan(Asm().Push(150).Op(14).Push(-40).Op(23).Push(10).Op(43).Push(900).Op(19).Push(1000).Op(16));
    SndScriptRun(pan.ctx);
    const SndInfo * info = SndScriptGetInfo(pan.ctx);
    EXPECT_FLOAT_EQ(info->pan, -1.0f);
    EXPECT_EQ(info->volume, -40);
    EXPECT_FLOAT_EQ(info->distance, 120.0f);
    EXPECT_EQ(info->playTime, 900u);
    EXPECT_FLOAT_EQ(info->pitch, 0.2f);
    EXPECT_FLOAT_EQ(info->position.y, 2.0f);
}

TEST(SndScript, FlagsKeepOnlyTheCreatorsMarkers) {
    Script s(Asm().Push(0).Op(19), 0xFFFFFFFF);
    const SndInfo * info = SndScriptGetInfo(s.ctx);
    EXPECT_EQ(info->flags, 0x8001A001u);
    SndScriptRun(s.ctx);
    // With the no-handle marker a play time of 0 does not loop.
    EXPECT_EQ(SndScriptGetInfo(s.ctx)->flags, 0x8001A001u);
}

TEST(SndScript, EnvelopeKeysStartAtZeroAndRefuseEarlierTimes) {
    Script s(Asm().Pushes({ 100, -500 }).Op(20).Pushes({ 50, -100 }).Op(20).Pushes({ 300, 20000 }).Op(20).Pushes({ 200, 50 }).Op(21));
    SndScriptRun(s.ctx);
    const SndInfo * info = SndScriptGetInfo(s.ctx);
    ASSERT_EQ(info->volumeEnvelope.m_keys.size(), 3u);
    EXPECT_EQ(info->volumeEnvelope.m_keys[0].time, 0u);
    EXPECT_EQ(info->volumeEnvelope.m_keys[0].value, -500);
    EXPECT_EQ(info->volumeEnvelope.m_keys[2].time, 300u);
    EXPECT_EQ(info->volumeEnvelope.m_keys[2].value, -10000); // out of range: the lower bound
    ASSERT_EQ(info->panEnvelope.m_keys.size(), 2u);
    EXPECT_FLOAT_EQ(info->panEnvelope.m_keys[1].value, 0.5f);
    EXPECT_EQ(info->flags, 1u | SND_FLAG_VOLUME | SND_FLAG_VOLUME_ENVELOPE | SND_FLAG_PAN | SND_FLAG_PAN_ENVELOPE);
}

TEST(SndScript, RandomDrawsStayInTheirRange) {
    SndScriptSeedRandom(7);
    for (int i = 0; i < 200; ++i) {
        Script s(Asm().Pushes({ 9, -3 }).Op(12).Pushes({ 4, 1, 4 }).Op(39).Pushes({ 2, 1, 3 }).Op(39).Pushes({ 5, 5 }).Op(12));
        SndScriptRun(s.ctx);
        std::vector<int32_t> st = s.Stack();
        ASSERT_EQ(st.size(), 4u);
        EXPECT_GE(st[0], -3);
        EXPECT_LE(st[0], 9);
        EXPECT_GE(st[1], 1); // never 4
        EXPECT_LE(st[1], 3);
        EXPECT_TRUE(st[2] == 1 || st[2] == 3) << st[2]; // never 2
        EXPECT_EQ(st[3], 5);
    }
}

TEST(SndScript, FullSpanDrawsDoNotDivideByZero) {
    SndScriptSeedRandom(3);
    Script s(Asm().Pushes({ INT32_MIN, INT32_MAX }).Op(12).Pushes({ 0, INT32_MIN, INT32_MAX }).Op(39));
    EXPECT_EQ(SndScriptRun(s.ctx), 0u);
    EXPECT_EQ(s.Stack().size(), 2u);
}

TEST(SndScript, KeyedValuesAndEnvironment) {
    Script s(Asm().Pushes({ 42, 77 }).Op(44).Push(77).Op(45).Push(78).Op(45).Push(5).Op(45).Push(-3).Op(29));
    SndScriptSetValue(s.ctx, 5, 11);
    EXPECT_EQ(SndScriptGetEnvironment(s.ctx), -1);
    EXPECT_FALSE(SndScriptTakeEnvFlag(s.ctx));
    SndScriptRun(s.ctx);
    EXPECT_EQ(s.Stack(), (std::vector<int32_t>{ 42, 0, 11 }));
    EXPECT_EQ(SndScriptGetEnvironment(s.ctx), -3);
    EXPECT_TRUE(SndScriptTakeEnvFlag(s.ctx));
    EXPECT_FALSE(SndScriptTakeEnvFlag(s.ctx));
}

TEST(SndScript, FadesTakeOutOfRangeTypesAndLevelsAsTheirLowerBound) {
    // Type 9 and level 250 would be contract violations of the fades.
    Script s(Asm().Pushes({ 100, 250, 9 }).Op(41).Pushes({ 100, 250 }).Op(42).Push(1));
    EXPECT_NO_FATAL_FAILURE(SndScriptRun(s.ctx));
    EXPECT_EQ(s.Stack(), std::vector<int32_t>{ 1 });
    SndFadeType(0, 1.0f, 0);
}

TEST(SndScript, ResetKeepsTheUpperVariables) {
    Script s(Asm().Push(4).Var(1, 3).Push(9).Var(1, 20).Push(1).Push(1000).Op(11).Push(2));
    EXPECT_EQ(SndScriptRun(s.ctx), 1000u);
    SndScriptReset(s.ctx);
    EXPECT_EQ(SndScriptGetPc(s.ctx), 0);
    EXPECT_EQ(s.Stack().size(), 0u);
    EXPECT_EQ(SndScriptGetVariable(s.ctx, 3), 0);
    EXPECT_EQ(SndScriptGetVariable(s.ctx, 20), 9);
}

TEST(SndScript, DamagedFilesAreRefusedWithALogLine) {
    LogQueue * queue = LogQueueCreate(0);
    std::vector<uint8_t> garbage = { 'x', 'y', 'z', 1, 2, 3, 4, 5 };
    EXPECT_EQ(Load(garbage), nullptr);
    std::vector<uint8_t> truncated = Asm().Push(5).File();
    truncated.resize(3);
    EXPECT_EQ(Load(truncated), nullptr);
    bool logged = false;
    int severity = 0;
    while (const wchar_t * text = LogQueueNext(queue, &severity))
        logged |= std::wstring(text).find(L"damaged") != std::wstring::npos;
    EXPECT_TRUE(logged);
    LogQueueDestroy(queue);
    // An odd string chunk and a chunk cut short still load what they hold.
    std::vector<uint8_t> file = Asm().Push(5).File();
    file.resize(file.size() - 2);
    HSndScriptCode code = Load(file);
    ASSERT_TRUE(code);
    HSndScriptContext ctx = SndScriptContextCreate(code, SndVector{}, 0, 0);
    EXPECT_EQ(SndScriptRun(ctx), 0u);
    HandleClose(ctx);
    HandleClose(code);
}

TEST(SndScript, SeededRandomProgramsNeverAssertOrHang) {
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (int n = 0; n < 3000; ++n) {
        Asm a;
        unsigned length = next() % 64;
        for (unsigned i = 0; i < length; ++i) {
            uint8_t op = (uint8_t)(next() % 50);
            // Plays, music and fades reach the engine: the stack tests leave them out.
            if (op == 13 || op == 26 || op == 31 || op == 32 || op == 37 || op == 41 || op == 46)
                op = 4;
            a.code.push_back(op);
            if (next() % 3 == 0)
                a.code.push_back((uint8_t)next());
        }
        Script s(a);
        for (int run = 0; run < 4; ++run) {
            unsigned wait = SndScriptRun(s.ctx);
            ASSERT_LE(wait, 300000u);
            if (!wait)
                break;
        }
    }
}


TEST_F(SoundEngine, WaitRepeatsUntilItsSoundsEnd) {
    Asm a;
    a.strings = { L"missing.mp3", L"mono.mp3" };
    a.Push(1).Op(13).Push(7).Op(13).Op(27).Push(3);
    HSndScriptCode code = Load(a.File(), Fixture("script.snd").c_str());
    ASSERT_TRUE(code);
    HSndScriptContext ctx = SndScriptContextCreate(code, SndVector{}, 0, 0);
    EXPECT_EQ(SndScriptRun(ctx), 500u);
    Settle();
    EXPECT_EQ(SndScriptGetSoundCount(ctx), 1u); // string 7 does not exist
    EXPECT_EQ(SndScriptRun(ctx), 500u);
    for (int i = 0; i < 10; ++i)
        Advance(100);
    EXPECT_EQ(SndScriptRun(ctx), 0u);
    EXPECT_EQ(SndScriptGetSoundCount(ctx), 0u);
    int32_t words[SND_SCRIPT_STACK];
    ASSERT_EQ(SndScriptGetStack(ctx, words), 1u);
    EXPECT_EQ(words[0], 3);
    HandleClose(ctx);
    HandleClose(code);
}

TEST_F(SoundEngine, StopEndsTheScriptAndItsSounds) {
    Asm a;
    a.strings = { L"mono.mp3" };
    a.Push(0).Op(19).Push(0).Op(13).Push(1000).Op(11).Push(5);
    HSndScriptCode code = Load(a.File(), Fixture("script.snd").c_str());
    HSndScriptContext ctx = SndScriptContextCreate(code, SndVector{}, 0, 0);
    EXPECT_EQ(SndScriptRun(ctx), 1000u);
    Settle();
    EXPECT_FLOAT_EQ(SndScriptGetLevel(ctx), 0.0f);
    // The looping sound keeps the script busy after its program ended.
    ASSERT_EQ(SndScriptGetSoundCount(ctx), 1u);
    SndScriptStop(ctx, 0);
    EXPECT_EQ(SndScriptGetSoundCount(ctx), 0u);
    EXPECT_EQ(SndScriptGetPc(ctx), -1);
    EXPECT_EQ(SndScriptRun(ctx), 0u);
    HandleClose(ctx);
    HandleClose(code);
}

namespace {
uint32_t s_called = 0;
void Callback (uint32_t user) {
    s_called += user;
}
} // namespace

TEST_F(SoundEngine, EngineValuesCallbacksAndMusicState) {
    SndSetKeyValue(SND_KEY_MUSIC_PARAM, 0x12);
    SndRegisterCallback(Callback, 0x55, 3);
    s_called = 0;
    Asm a;
    a.Pushes({ 9, 0x77 }).Op(46).Push(0x77).Op(47).Push(0x78).Op(47);
    a.Op(34).Push(33).Op(35).Push(2).Op(35);
    a.Push(0x55).Op(37).Push(0x56).Op(37);
    a.Push(4).Op(32).Op(25).Op(30);
    Script s(a);
    EXPECT_EQ(SndScriptRun(s.ctx), 0u);
    EXPECT_EQ(s.Stack(), (std::vector<int32_t>{ 9, 0, 0x12, 2, 0, 4, 0 }));
    EXPECT_EQ(SndGetKeyValue(0x77), 9);
    EXPECT_EQ(s_called, 3u);
    SndUnregisterCallback(0x55);
}

TEST_F(SoundEngine, CategoryGivesTheSoundType) {
    SndCategory * category = SndCategoryFindOrCreate(SndKeyFromName(L"ui"));
    ASSERT_TRUE(category);
    category->m_soundType = SND_TYPE_UI;
    Script s(Asm().Push((int32_t)SndKeyFromName(L"ui")).Op(24));
    EXPECT_EQ(SndScriptGetInfo(s.ctx)->flags & SND_FLAG_TYPE_MASK, SND_TYPE_EFFECT);
    SndScriptRun(s.ctx);
    EXPECT_EQ(SndScriptGetInfo(s.ctx)->flags, SND_TYPE_UI | SND_FLAG_CATEGORY);
    EXPECT_EQ(SndScriptGetInfo(s.ctx)->category, SndKeyFromName(L"ui"));
}

TEST_F(SoundEngine, TheEngineSeedFixesTheScriptsDraws) {
    Asm a;
    for (int i = 0; i < 8; ++i)
        a.Pushes({ 0, 1000000 }).Op(12);
    std::vector<int32_t> first, second;
    {
        Script s(a);
        SndScriptRun(s.ctx);
        first = s.Stack();
    }
    SndDestroy();
    SndInit(1);
    {
        Script s(a);
        SndScriptRun(s.ctx);
        second = s.Stack();
    }
    SndDestroy();
    SndInit(2);
    std::vector<int32_t> third;
    {
        Script s(a);
        SndScriptRun(s.ctx);
        third = s.Stack();
    }
    EXPECT_EQ(first.size(), 8u);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, third);
}

namespace {

// Writes an assembled script beside the fixtures and returns its path.
std::wstring WriteScript (const char name[], const Asm & a) {
    std::wstring path = Fixture(name);
    std::vector<uint8_t> file = a.File();
    FILE * out = _wfopen(path.c_str(), L"wb");
    if (out) {
        fwrite(file.data(), 1, file.size(), out);
        fclose(out);
    }
    return path;
}

} // namespace

TEST_F(SoundEngine, PlayingAScriptFileRunsItUntilItEnds) {
    Asm a;
    a.strings = { L"mono.mp3" };
    a.Push(0).Op(13).Push(1000).Op(11);
    std::wstring path = WriteScript("plays-mono.snd", a);
    HSound sound = SndPlay(path.c_str(), 0);
    Settle();
    ASSERT_TRUE(SndIsPlaying(sound));
    EXPECT_EQ(SndGetStat(2), 1u);
    // The script is out of the voice queue; the sound it played is in it.
    EXPECT_EQ(ISndGetQueueCount(), 1u);
    for (int i = 0; i < 12; ++i)
        Advance(100);
    EXPECT_EQ(ISndGetQueueCount(), 0u);
    EXPECT_FALSE(SndIsPlaying(sound));
    EXPECT_EQ(SndGetStat(2), 0u);
    // Script code does not depend on the device: a purge keeps its entry.
    ASSERT_EQ(ISndCacheGetEntryCount(), 2u);
    ISndCachePurge();
    EXPECT_EQ(ISndCacheGetEntryCount(), 1u);
    HandleClose(sound);
}

TEST_F(SoundEngine, StoppingOrClosingAScriptedSoundEndsItsSounds) {
    Asm a;
    a.strings = { L"mono.mp3" };
    a.Push(0).Op(19).Push(0).Op(13).Push(100000).Op(11);
    std::wstring path = WriteScript("loops-mono.snd", a);
    for (bool stop : { true, false }) {
        HSound sound = SndPlay(path.c_str(), 0);
        Settle();
        // The second time the file is cached: the script runs at the update.
        SndUpdate();
        ASSERT_EQ(SndGetStat(2), 1u) << stop;
        ASSERT_EQ(ISndGetQueueCount(), 1u) << stop;
        if (stop)
            SndStop(sound, 0);
        HandleClose(sound);
        EXPECT_EQ(SndGetStat(2), 0u) << stop;
        EXPECT_EQ(ISndGetQueueCount(), 0u) << stop;
    }
}

TEST_F(SoundEngine, AScriptStartedByAScriptRunsAtTheNextPass) {
    // Each run plays the file itself: within one pass that never ends.
    Asm a;
    a.strings = { L"plays-itself.snd" };
    a.Push(0).Op(13).Push(50).Op(11);
    std::wstring path = WriteScript("plays-itself.snd", a);
    HSound sound = SndPlay(path.c_str(), 0);
    Settle();
    unsigned scheduled = SndGetStat(2);
    ASSERT_GE(scheduled, 2u);
    for (unsigned i = 1; i <= 3; ++i) {
        SndUpdate();
        EXPECT_EQ(SndGetStat(2), scheduled + i);
    }
    HandleClose(sound);
}

TEST_F(SoundEngine, ScriptValuesReachTheSoundsScript) {
    Asm a;
    a.Push(100).Op(11).Push(7).Op(45).Push(0x70).Op(46);
    std::wstring path = WriteScript("reads-value.snd", a);
    SndSetKeyValue(0x70, -1);
    HSound sound = SndPlay(path.c_str(), 0);
    Settle();
    SndSetScriptValue(sound, 7, 42);
    Advance(100);
    EXPECT_EQ(SndGetKeyValue(0x70), 42);
    EXPECT_FALSE(SndIsPlaying(sound));
    HandleClose(sound);
    // A sound without a script ignores the value.
    HSound plain = Play("mono.mp3", 0);
    SndSetScriptValue(plain, 7, 1);
    EXPECT_TRUE(SndIsPlaying(plain));
    HandleClose(plain);
}

TEST_F(SoundEngine, ADeviceResetRestartsScriptsAndDropsTheScriptsTheyPlayed) {
    Asm a;
    a.strings = { L"plays-itself-too.snd" };
    a.Push(0).Op(13).Push(50).Op(11);
    std::wstring path = WriteScript("plays-itself-too.snd", a);
    HSound sound = SndPlay(path.c_str(), 0);
    Settle();
    SndUpdate();
    SndUpdate();
    ASSERT_GE(SndGetStat(2), 3u);
    // Resetting the first script closes the second, which closes the third.
    ISndResetForDevice();
    EXPECT_EQ(SndGetStat(2), 1u);
    EXPECT_TRUE(SndIsPlaying(sound));
    Advance(50);
    EXPECT_EQ(SndGetStat(2), 2u);
    HandleClose(sound);
}
