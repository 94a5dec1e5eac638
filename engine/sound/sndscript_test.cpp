/*
 * Drives sound scripts with small programs put together byte by byte, packed into a RIFF container
 * and loaded like a file, then checks the stack, program counter, variables and next-sound record
 * they leave. Plain TEST cases run a context by hand, without the fixture; TEST_F cases use the
 * SoundEngine fixture, where scripts, the sounds they play, music and reverb environments meet.
 * Time there moves by Advance or s_testNow, and files being loaded are waited for with Settle.
 * Some state outlives a single script, such as engine values, fades and the environment table, so
 * several tests put it back at their end.
 */
#include "base/rtl/log.h"
#include "base/rtl/testcatch.h"
#include "engine/sound/sndlocal.h"
#include "engine/sound/sndscript.h"
#include "engine/sound/soundtestenv.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// A small assembler: opcodes with their operands, and the strings of a
// script file.
struct Asm {
    // Jump targets are byte offsets into this vector. A plain opcode takes 1 byte, a variable
    // access 2, a jump 3 and a push 5, so adding an instruction moves each target behind it.
    std::vector<uint8_t> code;
    // The position in this vector is the number a program pushes to name a file for the play
    // opcodes 13 and 26.
    std::vector<std::wstring> strings;

    // Nothing checks the opcode, so a test can also write programs that the interpreter has to
    // reject.
    Asm & Op (uint8_t op) {
        code.push_back(op);
        return *this;
    }
    // The index is a single raw byte, so variables past the last one, such as 40, can be named
    // too.
    Asm & Var (uint8_t op, uint8_t index) {
        code.push_back(op);
        code.push_back(index);
        return *this;
    }
    // Opcode 2 carries its value as four bytes, low byte first: 5000 is 0x1388 and gives 2, 0x88,
    // 0x13, 0, 0. The cast to unsigned lets negative values pass through the shift with their bits
    // unchanged.
    Asm & Push (int32_t v) {
        code.push_back(2);
        for (int i = 0; i < 4; ++i)
            code.push_back((uint8_t)((uint32_t)v >> (8 * i)));
        return *this;
    }
    // The target is absolute, counted from the start of the code, low byte first: target 13 is
    // written as 13, 0.
    Asm & Jump (uint8_t op, uint16_t target) {
        code.push_back(op);
        code.push_back((uint8_t)target);
        code.push_back((uint8_t)(target >> 8));
        return *this;
    }
    // The last value ends up on top of the stack, so the operands of an opcode are listed with the
    // one it takes first at the end.
    Asm & Pushes (std::initializer_list<int32_t> values) {
        for (int32_t v : values)
            Push(v);
        return *this;
    }
    // Packs the program as a script container held in memory. A chunk is left out when there is
    // nothing to put in it, so an assembler without code gives a container without a code chunk.
    std::vector<uint8_t> File (bool withCode = true) const {
        HRiff riff = RiffCreate(SND_SCRIPT_RIFF_TYPE);
        if (!strings.empty()) {
            TArray<uint8_t> * chunk = RiffLockChunkWrite(riff, SND_SCRIPT_CHUNK_STRINGS);
            // Strings are stored as 16-bit units, low byte first. The inner loop runs up to and
            // including the size so that the terminating zero is written as well: "ab" becomes 61
            // 00 62 00 00 00 in hex.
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
        // The bytes are copied out because the array that RiffSave filled ends with this function.
        return std::vector<uint8_t>(bytes.Ptr(), bytes.Ptr() + bytes.Count());
    }
};

// A file that does not open as a container still reaches the loader, as a null handle, so that the
// tests see the loader's own answer to it. The container is closed right after loading; the code
// handle is used without it.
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
    // Position and distance are fixed so that tests can look for them in the record of the next
    // sound, such as 2 for its y. Keep a Script as a local: a copy would close the same two
    // handles again.
    explicit Script(const Asm & a, uint32_t flags = 0) {
        code = Load(a.File());
        ctx = SndScriptContextCreate(code, SndVector{ 1, 2, 3 }, 40.0f, flags);
    }
    ~Script() {
        // The context is closed before the code it runs.
        HandleCloseSafe(ctx);
        HandleCloseSafe(code);
    }
    // The words come bottom first, so pushing 1 and then 2 reads as { 1, 2 }.
    std::vector<int32_t> Stack () const {
        int32_t words[SND_SCRIPT_STACK];
        unsigned count = SndScriptGetStack(ctx, words);
        return std::vector<int32_t>(words, words + count);
    }
};

} // namespace

TEST(SndScript, EmptyProgramIsEndOnly) {
    // Without any instruction the file has no code chunk, and still it loads into a context whose
    // first run ends it.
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
    // Two-operand rows compute first pushed against last pushed: 2 and 7 subtract to -5. In the
    // conditional jump rows the first push covers bytes 0 to 4 and the jump 5 to 7, so target 13
    // skips Push(1) at 8 and lands on Push(2). Variable index 40 counts as variable 0, not as 40
    // modulo 32. A pop from an empty stack leaves it empty and yields what the bottom slot last
    // held, here 8.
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
        // The priority flag is there for the row of opcode 33, which pushes it as 0x2000.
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
    // Pushes 0 to 31 fill the stack; 32 to 39 are dropped instead of overwriting the top or ending
    // the script.
    EXPECT_EQ(stack.back(), 31);
}

TEST(SndScript, YieldReturnsItsTimeAndResumesAfterIt) {
    // Opcode 11 takes its wait off the stack, which is why the stack is empty after the first run.
    // The second run pushes 7 and yields with 0, which ends the script, so Push(8) is not reached
    // and 7 alone remains.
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
    // Each program has an unknown opcode, an operand that runs past the end of the code, or a jump
    // outside it. All must end the script in its first run instead of reading beyond the code.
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
        // The row with opcode 255 pushes one value before it and would push another after it, so
        // more than one word would mean that the script went on.
        EXPECT_LE(s.Stack().size(), 1u) << c.name;
    }
}

TEST(SndScript, RunawayLoopEndsInItsFirstRun) {
    // The loop never yields: each turn takes three instructions, so only the step limit of 500 can
    // end it.
    Script s(Asm().Push(1).Op(3).Jump(9, 0));
    EXPECT_EQ(SndScriptRun(s.ctx), 0u);
    EXPECT_EQ(SndScriptGetPc(s.ctx), -1);
}

TEST(SndScript, FourHundredNinetyEightInstructionsThenAYieldRuns) {
    // Each Push and Op(3) pair counts as two instructions, so 249 pairs make 498 and the yield
    // would be number 500. That script is ended and returns 0. With 248 pairs the yield is number
    // 498 and its 20 ms come back.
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
    // Flags start as 1, the effect type, and each row lists only what its opcodes add. An operand
    // out of range is replaced and its flag still set, as with pan 150. Once a pan is set, the 3D
    // mode has no effect.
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
    // Values out of range become the lower bound: pan 150 gives -1 and pitch 1000 gives 0.2.
    // Opcode 43 multiplies by 12, so 10 becomes a distance of 120 in place of the 40 given at
    // creation.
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
    // Of all 32 bits passed in, bits 13, 15, 16 and 31 survive, and the low type bits are set to
    // 1.
    EXPECT_EQ(info->flags, 0x8001A001u);
    SndScriptRun(s.ctx);
    // With the no-handle marker a play time of 0 does not loop.
    EXPECT_EQ(SndScriptGetInfo(s.ctx)->flags, 0x8001A001u);
}

TEST(SndScript, EnvelopeKeysStartAtZeroAndRefuseEarlierTimes) {
    // The operands are time and value. The first key, at 100 ms, is preceded by one at 0 with the
    // same value. The key at 50 is then refused as earlier than 100, and the one at 300 is added,
    // which makes three. The pan envelope gets two keys from its single instruction in the same
    // way.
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
    // A fixed seed makes a failing draw repeat on the next run of the test.
    SndScriptSeedRandom(7);
    for (int i = 0; i < 200; ++i) {
        // Opcode 12 takes its two bounds in either order, both included. Opcode 39 takes a value
        // to leave out and then the bounds: 4, 1, 4 can give 1, 2 or 3, while 2, 1, 3 can give 1
        // or 3. Equal bounds leave a single result.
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
    // The range from INT32_MIN to INT32_MAX holds 2^32 values, a count that wraps to 0 in 32 bits
    // and would be a division by zero if it were used as a divisor as it is.
    Script s(Asm().Pushes({ INT32_MIN, INT32_MAX }).Op(12).Pushes({ 0, INT32_MIN, INT32_MAX }).Op(39));
    EXPECT_EQ(SndScriptRun(s.ctx), 0u);
    EXPECT_EQ(s.Stack().size(), 2u);
}

TEST(SndScript, KeyedValuesAndEnvironment) {
    // Opcode 44 takes value and then key, so key 77 becomes 42. Opcode 45 reads a key and gives 0
    // for one that was not set, here 78.
    Script s(Asm().Pushes({ 42, 77 }).Op(44).Push(77).Op(45).Push(78).Op(45).Push(5).Op(45).Push(-3).Op(29));
    // Values set from outside share the table with the script's own: the read of key 5 gives 11.
    SndScriptSetValue(s.ctx, 5, 11);
    EXPECT_EQ(SndScriptGetEnvironment(s.ctx), -1);
    EXPECT_FALSE(SndScriptTakeEnvFlag(s.ctx));
    SndScriptRun(s.ctx);
    EXPECT_EQ(s.Stack(), (std::vector<int32_t>{ 42, 0, 11 }));
    EXPECT_EQ(SndScriptGetEnvironment(s.ctx), -3);
    // Taking the flag clears it, so a change of environment is reported once.
    EXPECT_TRUE(SndScriptTakeEnvFlag(s.ctx));
    EXPECT_FALSE(SndScriptTakeEnvFlag(s.ctx));
}

namespace {

// A program that, run after run, adds entry k (k = 0, 1, ...) with
// `add` until k reaches `count`, then reads keys with `read`.
Asm GrowingProgram (void (*add)(Asm &), int32_t count, uint8_t readOp, std::initializer_list<int32_t> reads) {
    // Variable 0 is the counter k; a new context starts it at 0. The loop head tests k < count and
    // leaves when that gives 0.
    Asm a;
    a.Var(0, 0).Push(count).Op(6);
    // The exit target is not known yet, so the jump is written with target 0 and its two operand
    // bytes are filled in once the loop is complete.
    size_t exit = a.code.size();
    a.Jump(7, 0);
    add(a);
    // The yield of 1 ms after each entry starts a new run with a new step count. Without it, 1100
    // entries would exceed the 500 instructions of a single run.
    a.Var(0, 0).Push(1).Op(4).Var(1, 0).Push(1).Op(11).Jump(9, 0);
    a.code[exit + 1] = (uint8_t)a.code.size();
    a.code[exit + 2] = (uint8_t)(a.code.size() >> 8);
    for (int32_t key : reads)
        a.Push(key).Op(readOp);
    return a;
}

// Runs the script until it ends, a run more than its entries at most.
void RunToEnd (HSndScriptContext ctx, unsigned runs) {
    // The script needs count + 1 runs: one for each entry and a last one that leaves the loop and
    // does the reads. The bound keeps a script that does not end from hanging the test.
    for (unsigned i = 0; i < runs && SndScriptRun(ctx); ++i) {
    }
    EXPECT_EQ(SndScriptGetPc(ctx), -1) << "the script did not end within " << runs << " runs";
}

} // namespace

TEST(SndScript, KeyedValuesAndEnvelopesStopGrowingAtTheirLimits) {
    // Keyed value k := k + 1.
    Script values(GrowingProgram([] (Asm & a) { a.Var(0, 0).Push(1).Op(4).Var(0, 0).Op(44); }, 1100, 45, { 1023, 1024 }));
    RunToEnd(values.ctx, 1110);
    // Keys 0 to 1023 fill the table of 1024, so key 1023 holds 1024. Key 1024 is refused, and
    // reading it gives 0.
    EXPECT_EQ(values.Stack(), (std::vector<int32_t>{ 1024, 0 }));
    // Volume envelope key at k ms.
    Script envelope(GrowingProgram([] (Asm & a) { a.Var(0, 0).Push(-100).Op(20); }, 300, 45, {}));
    RunToEnd(envelope.ctx, 310);
    // No sound is played, so the same record collects the keys over all runs: 300 are offered and
    // 256 stay.
    EXPECT_EQ(SndScriptGetInfo(envelope.ctx)->volumeEnvelope.m_keys.size(), SND_SCRIPT_MAX_ENVELOPE_KEYS);
}

TEST_F(SoundEngine, EngineValuesStopGrowingAtTheLimitButKeepTheirKeys) {
    LogQueue * queue = LogQueueCreate(0);
    // Engine value 0x1000 + k := k + 1, on top of the engine's own keys.
    Script s(GrowingProgram([] (Asm & a) { a.Var(0, 0).Push(1).Op(4).Var(0, 0).Push(0x1000).Op(4).Op(46); }, 1100, 47, { 0x1000, 0x1000 + 1099 }));
    RunToEnd(s.ctx, 1110);
    // The first added key is there and the last one is not. Where the table filled up in between
    // depends on how many keys the engine had already, so it is left unchecked.
    EXPECT_EQ(s.Stack(), (std::vector<int32_t>{ 1, 0 }));
    EXPECT_TRUE(Contains(LoggedLines(queue), L"refused"));
    LogQueueDestroy(queue);
    // The music state has its key already, so it must still take a new value while the table is
    // full.
    SndSetMusicState(5, 0);
    EXPECT_EQ(SndGetMusicState(), 5);
}

TEST(SndScript, FadesTakeOutOfRangeTypesAndLevelsAsTheirLowerBound) {
    // Type 9 and level 250 would be contract violations of the fades.
    Script s(Asm().Pushes({ 100, 250, 9 }).Op(41).Pushes({ 100, 250 }).Op(42).Push(1));
    EXPECT_NO_FATAL_FAILURE(SndScriptRun(s.ctx));
    EXPECT_EQ(s.Stack(), std::vector<int32_t>{ 1 });
    // The fade above was taken as type 0 at the lowest level. Type volumes belong to the engine
    // and not to the script, so type 0 goes back to level 1 for the tests that follow.
    SndFadeType(0, 1.0f, 0);
}

TEST(SndScript, ResetKeepsTheUpperVariables) {
    // The script is reset in the middle of its wait, with a 1 on the stack and variables 3 and 20
    // set. Stack and program counter go back to the start and variable 3 to 0, while variable 20
    // keeps its 9.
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
    // Three bytes are too short even for the four-byte tag that opens a RIFF file.
    std::vector<uint8_t> truncated = Asm().Push(5).File();
    truncated.resize(3);
    EXPECT_EQ(Load(truncated), nullptr);
    bool logged = false;
    int severity = 0;
    // Reads the queue to its end, since other lines may stand before or after the one looked for.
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
    // A fixed start value gives the same 3000 programs in every run. The shift drops the low bits
    // of the generator, which repeat after short periods.
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (int n = 0; n < 3000; ++n) {
        Asm a;
        unsigned length = next() % 64;
        for (unsigned i = 0; i < length; ++i) {
            // The range includes 48 and 49, which are not opcodes, so some programs end on an
            // unknown instruction.
            uint8_t op = (uint8_t)(next() % 50);
            // Plays, music and fades reach the engine: the stack tests leave them out.
            if (op == 13 || op == 26 || op == 31 || op == 32 || op == 37 || op == 41 || op == 46)
                op = 4;
            // An operand byte follows only one opcode in three, whether the opcode takes one or
            // not. Decoding therefore gets out of step and operands are read as instructions.
            a.code.push_back(op);
            if (next() % 3 == 0)
                a.code.push_back((uint8_t)next());
        }
        Script s(a);
        // Four runs also carry programs past their yields, so resuming is tested along with
        // starting.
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
    // Plays string 1, then string 7, which does not exist, and waits with opcode 27 until the
    // sounds have ended. Push(3) marks the point behind the wait.
    a.Push(1).Op(13).Push(7).Op(13).Op(27).Push(3);
    // The container comes from memory; the path only supplies the directory in which mono.mp3 is
    // found.
    HSndScriptCode code = Load(a.File(), Fixture("script.snd").c_str());
    ASSERT_TRUE(code);
    HSndScriptContext ctx = SndScriptContextCreate(code, SndVector{}, 0, 0);
    EXPECT_EQ(SndScriptRun(ctx), 500u);
    Settle();
    EXPECT_EQ(SndScriptGetSoundCount(ctx), 1u); // string 7 does not exist
    // Opcode 27 runs again on each run while a sound lives, and each time asks to come back in 500
    // ms.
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
    // Play time 0 makes the next sound loop, so it cannot end by itself and only the stop can
    // remove it.
    a.Push(0).Op(19).Push(0).Op(13).Push(1000).Op(11).Push(5);
    HSndScriptCode code = Load(a.File(), Fixture("script.snd").c_str());
    HSndScriptContext ctx = SndScriptContextCreate(code, SndVector{}, 0, 0);
    EXPECT_EQ(SndScriptRun(ctx), 1000u);
    Settle();
    EXPECT_FLOAT_EQ(SndScriptGetLevel(ctx), 0.0f);
    // The looping sound keeps the script busy after its program ended.
    ASSERT_EQ(SndScriptGetSoundCount(ctx), 1u);
    // The stop comes while the program is in its 1000 ms wait. The program counter goes to -1, so
    // Push(5) is never executed.
    SndScriptStop(ctx, 0);
    EXPECT_EQ(SndScriptGetSoundCount(ctx), 0u);
    EXPECT_EQ(SndScriptGetPc(ctx), -1);
    EXPECT_EQ(SndScriptRun(ctx), 0u);
    HandleClose(ctx);
    HandleClose(code);
}

namespace {
uint32_t s_called = 0;
// Adds the user value instead of counting calls, so a sum of 3 shows one call with the value that
// was registered.
void Callback (uint32_t user) {
    s_called += user;
}
} // namespace

TEST_F(SoundEngine, EngineValuesCallbacksAndMusicState) {
    SndSetKeyValue(SND_KEY_MUSIC_PARAM, 0x12);
    SndRegisterCallback(Callback, 0x55, 3);
    s_called = 0;
    Asm a;
    // Opcode 46 writes an engine value and 47 reads one; key 0x78 was not set and gives 0.
    a.Pushes({ 9, 0x77 }).Op(46).Push(0x77).Op(47).Push(0x78).Op(47);
    // Opcode 34 pushes the music parameter, 0x12. Opcode 35 gives one bit of it, the bit number
    // taken modulo 32: 33 means bit 1, and 0x12 & 2 is 2. Bit 2 is clear and gives 0.
    a.Op(34).Push(33).Op(35).Push(2).Op(35);
    // Only key 0x55 has a callback; signalling 0x56 does nothing.
    a.Push(0x55).Op(37).Push(0x56).Op(37);
    // Sets the music state to 4, reads it back and asks whether the script's music lives, which
    // gives 0 because none was started.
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
    // Before the run the type is still the default; opcode 24 replaces it with the type of the
    // category and records the key.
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
    // A different seed has to give other draws. This engine stays up for the fixture to take down.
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
    // The script lies in the fixture directory, so its strings can name the fixture sounds, other
    // scripts or the script itself without a directory.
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
    // The script's file first; the sound it plays is asked for only when
    // the script runs, so its file is waited for in a second round.
    Settle();
    Settle();
    ASSERT_TRUE(SndIsPlaying(sound));
    // Statistic 2 counts the scripts that are scheduled.
    EXPECT_EQ(SndGetStat(2), 1u);
    // The script is out of the voice queue; the sound it played is in it.
    EXPECT_EQ(ISndGetQueueCount(), 1u);
    // The script waits 1000 ms; 1200 ms outlast both that wait and the sound.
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
    // A looping sound and a wait of 100 seconds: neither ends within the test, so what disappears
    // was ended by the stop or the close.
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
        // In the first round the stop must already have ended everything, and closing the handle
        // afterwards must do no harm; in the second the close does it alone.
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
    // SndUpdate does not move the test clock, so scripts that have run stay in their 50 ms wait.
    // Only the newest one has its first run in each pass, and it adds exactly one more.
    for (unsigned i = 1; i <= 3; ++i) {
        SndUpdate();
        EXPECT_EQ(SndGetStat(2), scheduled + i);
    }
    HandleClose(sound);
}

TEST_F(SoundEngine, ScriptsThatMultiplyStopAtTheLimitWithOneLogLine) {
    // Each script plays two of itself: without a limit they double every pass.
    Asm a;
    a.strings = { L"doubles.snd" };
    a.Push(0).Op(13).Push(0).Op(13).Push(50).Op(11);
    std::wstring path = WriteScript("doubles.snd", a);
    LogQueue * queue = LogQueueCreate(0);
    HSound sound = SndPlay(path.c_str(), 0);
    Settle();
    // The newest generation doubles with each pass, giving totals of 1, 3, 7, 15 and so on until
    // the limit is met. Passes after that keep trying, which shows that the log line is not
    // repeated.
    for (int i = 0; i < 12; ++i)
        SndUpdate();
    EXPECT_EQ(SndGetStat(2), SND_MAX_SCRIPTS);
    std::vector<std::wstring> lines = LoggedLines(queue);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [] (const std::wstring & line) {
        return line.find(L"not started") != std::wstring::npos;
    }),
        1);
    LogQueueDestroy(queue);
    // Closing the first closes the whole family.
    HandleClose(sound);
    EXPECT_EQ(SndGetStat(2), 0u);
    EXPECT_EQ(ISndGetQueueCount(), 0u);
}

TEST_F(SoundEngine, ScriptValuesReachTheSoundsScript) {
    Asm a;
    // Waits 100 ms, reads its own value 7 and copies it to engine value 0x70, where the test can
    // see it.
    a.Push(100).Op(11).Push(7).Op(45).Push(0x70).Op(46);
    std::wstring path = WriteScript("reads-value.snd", a);
    // Starting from -1 tells apart a script that did not run, which leaves -1, and one that found
    // no value, which would write 0.
    SndSetKeyValue(0x70, -1);
    HSound sound = SndPlay(path.c_str(), 0);
    Settle();
    // The value has to arrive during the script's wait, before its second run reads it.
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
    // The restarted script runs from its first instruction and plays one new script, which gets
    // its own first run only in a later pass.
    Advance(50);
    EXPECT_EQ(SndGetStat(2), 2u);
    HandleClose(sound);
}

// Reverb environments ---------------------------------------------------------

namespace {

void WriteEnvFile (const std::wstring & path, const char text[]) {
    FILE * f = _wfopen(path.c_str(), L"wb");
    // A fatal assertion returns only from this helper, so the test that called it goes on.
    ASSERT_TRUE(f);
    fputs(text, f);
    fclose(f);
}

// The record's fields by index, as the device receives them.
float Field (const SndEnvironment & env, unsigned index) {
    // Relies on the record being a row of 4-byte fields in the order of the table. The bytes are
    // copied both as integer and as float, and the table says which reading holds.
    const SndEnvField & field = SND_ENV_FIELD_TABLE[index];
    int32_t i;
    float f;
    std::memcpy(&i, (const uint8_t *)&env + 4 * index, 4);
    std::memcpy(&f, (const uint8_t *)&env + 4 * index, 4);
    return field.isFloat ? f : (float)i;
}

// A scripted sound that chooses an environment and then waits.
HSound PlayEmitter (const char name[], int32_t environment) {
    Asm a;
    // The long wait keeps the script alive, since a script that has ended no longer contributes
    // its environment.
    a.Push(environment).Op(29).Push(100000).Op(11);
    return SndPlay(WriteScript(name, a).c_str(), 0);
}

} // namespace

TEST(SndEnvFile, SectionsAppendWithDefaultsAndPans) {
    std::wstring path = Fixture("env-two.ini");
    WriteEnvFile(path, "[cave]\r\nRoomEffect=-500\r\nDecayTime=30\r\nReflectionsPan=0.1,0.2,0.3\r\nReverbPan=-2\r\n[hall]\r\nRoomEffectHF=-7\r\nAirAbsorptionHF=-6.5\r\n");
    // The result 1 means that the file was loaded and is not the number of sections, which is 2.
    ASSERT_EQ(SndLoadEnvironments(path.c_str()), 1);
    ASSERT_EQ(SndEnvGetCount(), 2u);
    const SndEnvironment & cave = SndEnvGetTableEntry(0);
    // Keys missing from a section take defaults: cave names no RoomEffectHF and gets -100, hall
    // names no RoomEffect and gets -1000.
    EXPECT_EQ(cave.room, -500);
    EXPECT_EQ(cave.roomHF, -100);
    EXPECT_FLOAT_EQ(cave.decayTime, 30.0f); // stored unclamped
    EXPECT_FLOAT_EQ(cave.reflectionsPan[0], 0.1f);
    EXPECT_FLOAT_EQ(cave.reflectionsPan[1], 0.2f);
    EXPECT_FLOAT_EQ(cave.reflectionsPan[2], 0.3f);
    // A pan with a single number sets the first component and leaves the others at 0; a pan that
    // is absent takes its default, 1 in the first component.
    EXPECT_FLOAT_EQ(cave.reverbPan[0], -2.0f);
    EXPECT_FLOAT_EQ(cave.reverbPan[1], 0.0f);
    const SndEnvironment & hall = SndEnvGetTableEntry(1);
    EXPECT_EQ(hall.room, -1000);
    EXPECT_EQ(hall.roomHF, -7);
    EXPECT_EQ(hall.reflections, -2602);
    EXPECT_FLOAT_EQ(hall.airAbsorptionHF, -6.5f);
    EXPECT_FLOAT_EQ(hall.reverbPan[0], 1.0f);
    // A second load appends.
    ASSERT_EQ(SndLoadEnvironments(path.c_str()), 1);
    EXPECT_EQ(SndEnvGetCount(), 4u);
    // This test runs without the fixture, so it empties the table itself.
    SndEnvDestroy();
    EXPECT_EQ(SndEnvGetCount(), 0u);
}

TEST(SndEnvFile, MissingEmptyAndAbsentFilesLoadNothing) {
    std::wstring empty = Fixture("env-empty.ini");
    WriteEnvFile(empty, "; no environments\r\n");
    EXPECT_EQ(SndLoadEnvironments(empty.c_str()), 0);
    EXPECT_EQ(SndLoadEnvironments(nullptr), 0);
    LogQueue * log = LogQueueCreate(0);
    std::wstring missing = Fixture("env-missing.ini");
    EXPECT_EQ(SndLoadEnvironments(missing.c_str()), 0);
    EXPECT_TRUE(Contains(LoggedLines(log), (L"Sound: Failed to load eax init file " + missing).c_str()));
    wchar_t idPath[FILE_ID_PATH_CHARS];
    // A path made from a file id is logged as the id, in hex with six digits.
    FileMakeIdPath(0x2ac57, idPath);
    EXPECT_EQ(SndLoadEnvironments(idPath), 0);
    EXPECT_TRUE(Contains(LoggedLines(log), L"Sound: Failed to load eax init file 0x02ac57"));
    LogQueueDestroy(log);
    EXPECT_EQ(SndEnvGetCount(), 0u);
}

TEST_F(SoundEngine, EmittersBlendTheirEnvironmentsClamped) {
    std::wstring path = Fixture("env-blend.ini");
    WriteEnvFile(path, "[a]\r\nRoomEffect=-2000\r\nDecayTime=30\r\nReverb=5000\r\n[b]\r\nRoomEffect=-3000\r\nEchoDepth=0.5\r\n");
    ASSERT_EQ(SndLoadEnvironments(path.c_str()), 1);
    SndSetEax(true);
    SndEnvironment sent{};
    // The mute device returns how many environments it was sent, so the checks compare against the
    // count at this point.
    unsigned before = MuteDeviceGetEnvironment(&sent);

    // One emitter at full volume: exactly its environment, clamped.
    HSound a = PlayEmitter("emits-a.snd", 0);
    Settle();
    SndEnvUpdate();
    ASSERT_EQ(MuteDeviceGetEnvironment(&sent), before + 1);
    const SndEnvironment & envA = SndEnvGetTableEntry(0);
    for (unsigned i = 0; i < SND_ENV_FIELDS; ++i) {
        const SndEnvField & f = SND_ENV_FIELD_TABLE[i];
        EXPECT_NEAR(Field(sent, i), std::clamp(Field(envA, i), f.min, f.max), 1e-5f) << "field " << i;
    }
    EXPECT_FLOAT_EQ(sent.decayTime, 20.1f);
    EXPECT_EQ(sent.reverb, 2000);
    // Unchanged: not sent again.
    SndEnvUpdate();
    EXPECT_EQ(MuteDeviceGetEnvironment(&sent), before + 1);

    // Two emitters whose weights sum to 2 pass the bounds before clamping.
    HSound b = PlayEmitter("emits-b.snd", 1);
    Settle();
    SndEnvUpdate();
    MuteDeviceGetEnvironment(&sent);
    // Each emitter adds weight times its difference from the empty environment, whose room is
    // -10000. The sum is 5000, and clamping happens only at the end, giving 0; clamping after each
    // emitter would hide mistakes in the order.
    EXPECT_EQ(sent.room, 0); // -10000 + 8000 + 7000
    EXPECT_FLOAT_EQ(sent.decayTime, 20.1f);
    EXPECT_EQ(sent.reverb, 2000);
    EXPECT_FLOAT_EQ(sent.echoDepth, 0.5f);

    // The weight is the emitter's user volume.
    SndSetVolume(b, 0.5f);
    SndStop(a, 0);
    SndEnvUpdate();
    MuteDeviceGetEnvironment(&sent);
    // The volume is kept in whole millibels, so the expected weight makes the same round trip
    // instead of using exactly 0.5.
    float w = SndMillibelsToVolume(SndVolumeToMillibels(0.5f));
    EXPECT_EQ(sent.room, -10000 + (int32_t)(w * 7000.0f));
    EXPECT_NEAR(sent.echoDepth, w * 0.5f, 1e-5f);
    EXPECT_NEAR(sent.decayTime, 0.1f + w * (1.49f - 0.1f), 1e-5f);
    HandleClose(a);
    HandleClose(b);
}

TEST_F(SoundEngine, AnEmittersIndexOutsideTheTableAddsNothing) {
    std::wstring path = Fixture("env-one.ini");
    WriteEnvFile(path, "[a]\r\nRoomEffect=-2000\r\n");
    ASSERT_EQ(SndLoadEnvironments(path.c_str()), 1);
    SndSetEax(true);
    // The table has one entry, so 1 is the first index past it. The emitter still counts as
    // present, and the blend becomes the empty environment.
    for (int32_t index : { 1, 7, -1, INT32_MIN }) {
        HSound bad = PlayEmitter("emits-bad.snd", index);
        Settle();
        SndEnvUpdate();
        EXPECT_EQ(SndEnvGetCurrent().room, -10000) << index;
        EXPECT_FLOAT_EQ(SndEnvGetCurrent().decayTime, 0.1f) << index;
        SndStop(bad, 0);
        HandleClose(bad);
    }
    // A stopped emitter leaves the list: with none the environment stays.
    HSound good = PlayEmitter("emits-good.snd", 0);
    Settle();
    SndEnvUpdate();
    EXPECT_EQ(SndEnvGetCurrent().room, -2000);
    SndStop(good, 0);
    HandleClose(good);
    SndEnvUpdate();
    EXPECT_EQ(SndEnvGetCurrent().room, -2000);
}

TEST_F(SoundEngine, TheListenerEnvironmentFollowsTheUpdateOnlyWithEax) {
    std::wstring path = Fixture("env-update.ini");
    WriteEnvFile(path, "[a]\r\nRoomEffect=-2500\r\n");
    ASSERT_EQ(SndLoadEnvironments(path.c_str()), 1);
    HSound a = PlayEmitter("emits-update.snd", 0);
    Settle();
    SndEnvironment sent{};
    // EAX off: the blend is kept but not sent.
    unsigned before = MuteDeviceGetEnvironment(&sent);
    SndSetListener({ 0, 0, 0 }, { 0, 1, 0 });
    Advance(200);
    EXPECT_EQ(SndEnvGetCurrent().room, -2500);
    // The blend was recalculated, yet the number of environments sent has not moved.
    EXPECT_EQ(MuteDeviceGetEnvironment(&sent), before);
    // Switching EAX off applies the empty environment.
    SndSetEax(false);
    EXPECT_EQ(MuteDeviceGetEnvironment(&sent), before + 1);
    EXPECT_EQ(sent.room, -10000);
    EXPECT_EQ(sent.roomHF, 0);
    EXPECT_EQ(sent.roomLF, 0);
    EXPECT_EQ(sent.reflections, -2602);
    SndSetEax(true);
    SndSetListener({ 0, 0, 0 }, { 0, 1, 0 });
    Advance(200);
    // The blend is the same -2500 as before. It has to be sent all the same, because the device
    // holds the empty environment since EAX was switched off.
    EXPECT_EQ(MuteDeviceGetEnvironment(&sent), before + 2);
    EXPECT_EQ(sent.room, -2500);
    HandleClose(a);
}

namespace {

// The state the engine keeps for one sound between evaluations: the record for the device, the
// factor it moves towards (1 is unoccluded) and the time in seconds of its next line test.
struct Occlusion {
    SndSoundEnvironment record;
    float target = 1.0f;
    float next = 0.0f;
    Occlusion() { SndEnvInitSound(&record); }
    void Compute (const SndVector & at, int32_t send = -300) { SndEnvComputeSound(at, send, &record, &target, &next); }
};

} // namespace

TEST_F(SoundEngine, OcclusionByLineTestDistanceAndQuality) {
    struct Case {
        const char * name;
        bool map;
        bool eax;
        int quality;
        SndVector at;
        float hit; // negative: the line misses
        unsigned calls;
        float factor;
    };
    // The listener is at the origin and the line starts 120 above it, at z -120, so a sound at z
    // 1000 is 1120 away. The squared ratio is about 0.035, which makes the factor 0.4 - 0.2 *
    // 0.035, about 0.393.
    const float distant = 1120.0f * 1120.0f / 35942400.0f;
    // A hit in the last quarter of the line does not occlude. At z 100 the distance is 220, below
    // 240, and no line is tested. At z 7000 the ratio would be 1.41 and is held at 1, giving 0.4 -
    // 0.2 = 0.2.
    const Case cases[] = {
        { "occluded", true, true, 3, { 0, 0, 1000 }, 0.5f, 1, 0.4f - 0.2f * distant },
        { "hit beyond three quarters", true, true, 3, { 0, 0, 1000 }, 0.8f, 1, 1.0f },
        { "line misses", true, true, 3, { 0, 0, 1000 }, -1.0f, 1, 1.0f },
        { "within 240 of the raised listener", true, true, 3, { 0, 0, 100 }, 0.1f, 0, 1.0f },
        { "quality 2 tests nothing", true, true, 2, { 0, 0, 1000 }, 0.1f, 0, 1.0f },
        { "no map", false, true, 3, { 0, 0, 1000 }, 0.1f, 0, 1.0f },
        { "eax off", true, false, 3, { 0, 0, 1000 }, 0.1f, 0, 1.0f },
        { "far away occluded", true, true, 4, { 0, 0, 7000 }, 0.2f, 1, 0.2f },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        s_map = MapDouble{};
        s_map.created = c.map;
        s_map.hits = { c.hit };
        SndSetEax(c.eax);
        SndSetQuality(c.quality);
        SndEnvBeginFrame();
        Occlusion o;
        o.Compute(c.at);
        EXPECT_EQ(s_map.calls, c.calls);
        EXPECT_NEAR(o.target, c.factor, 1e-6f);
        // A first evaluation takes over the target factor at once; later ones approach it step by
        // step.
        EXPECT_EQ(o.record.occlusion, SndVolumeToMillibels(c.factor));
        EXPECT_EQ(o.record.room, c.eax ? -300 : -10000);
        EXPECT_EQ(o.record.roomHF, o.record.room);
        if (c.calls) {
            const float from[3] = { 0, 0, -120 };
            EXPECT_EQ(std::vector<float>(s_map.from, s_map.from + 3), std::vector<float>(from, from + 3));
            EXPECT_EQ(s_map.to[2], c.at.z);
            EXPECT_EQ(s_map.flags, 0x1Cu);
            EXPECT_EQ(s_map.start, 0.0f);
            // The retest is due 1.5 to 2 seconds later. Where no line was tested, the time stays
            // 0.
            float now = SndGetTimeSeconds();
            EXPECT_GE(o.next, now + 1.5f);
            EXPECT_LT(o.next, now + 2.0f);
        } else
            EXPECT_EQ(o.next, 0.0f);
    }
    // Before a map core gives its answers nothing is occluded.
    s_map = MapDouble{};
    s_map.created = true;
    s_map.hits = { 0.1f };
    SndSetMapQuery(nullptr);
    Occlusion o;
    o.Compute({ 0, 0, 1000 });
    EXPECT_EQ(s_map.calls, 0u);
    EXPECT_EQ(o.target, 1.0f);
}

TEST_F(SoundEngine, OcclusionTestsAreLimitedPerUpdateAndRetestedLater) {
    s_map.created = true;
    s_map.hits = { 0.5f };
    SndSetEax(true);
    SndSetQuality(3);
    SndEnvBeginFrame();
    // First evaluations always test.
    Occlusion sounds[5];
    for (Occlusion & o : sounds)
        o.Compute({ 0, 0, 1000 });
    EXPECT_EQ(s_map.calls, 5u);
    // Later evaluations: at most three tests per update; the rest count as
    // unoccluded and are due again at the next update. A sound tested is not
    // tested again before its time.
    s_testNow += 2100;
    SndUpdate();
    unsigned before = s_map.calls;
    SndEnvBeginFrame();
    s_map.hits = { -1.0f };
    for (Occlusion & o : sounds)
        o.Compute({ 0, 0, 1000 });
    EXPECT_EQ(s_map.calls - before, 3u);
    EXPECT_EQ(SndEnvGetLineTests(), 3u);
    // The three tested sounds have a new time in the future. The two past the limit keep a time
    // already gone by, so they come first at a later update.
    unsigned due = 0;
    for (Occlusion & o : sounds) {
        EXPECT_EQ(o.target, 1.0f);
        due += o.next < SndGetTimeSeconds();
    }
    EXPECT_EQ(due, 2u);
    before = s_map.calls;
    // One second is less than the shortest delay of 1.5 seconds, so none of the three tested
    // sounds may be tested again.
    s_testNow += 1000;
    SndUpdate();
    SndEnvBeginFrame();
    for (unsigned i = 0; i < 3; ++i)
        sounds[i].Compute({ 0, 0, 1000 });
    EXPECT_EQ(s_map.calls, before);
}

TEST_F(SoundEngine, OcclusionMovesByHalfPerSecondAndTheCapBoundsIt) {
    s_map.created = true;
    s_map.hits = { 0.5f };
    SndSetEax(true);
    SndSetQuality(3);
    SndEnvBeginFrame();
    Occlusion o;
    o.Compute({ 0, 0, 1000 });
    float occluded = o.target;
    ASSERT_LT(occluded, 0.4f);
    // Unoccluded again: the factor climbs by 0.5 x the update's step.
    s_map.hits = { -1.0f };
    s_testNow += 2100; // the step is capped at 200 ms
    SndUpdate();
    SndEnvBeginFrame();
    o.Compute({ 0, 0, 1000 });
    EXPECT_EQ(o.target, 1.0f);
    // The step of 0.2 s at 0.5 per second moves the factor by 0.1, from about 0.393 to 0.493. The
    // start value passes through millibels because the record holds it in that form.
    float p = SndMillibelsToVolume(SndVolumeToMillibels(occluded));
    EXPECT_EQ(o.record.occlusion, SndVolumeToMillibels(p + 0.1f));
    // The cap, faded by a script's opcode 42, bounds the occlusion.
    Asm a;
    a.Push(0).Push(50).Op(42);
    Script s(a);
    SndScriptRun(s.ctx);
    SndEnvBeginFrame();
    EXPECT_EQ(SndEnvGetOcclusionCap(), SndVolumeToMillibels(0.5f));
    // At the origin the sound is 120 from the raised listener and unoccluded, so its factor of 1
    // is lowered by the cap alone.
    Occlusion close;
    close.Compute({ 0, 0, 0 });
    EXPECT_EQ(close.record.occlusion, SndVolumeToMillibels(0.5f));
    // A fade over time, and the cap back to level 1 by a load.
    SndEnvFadeOcclusionCap(1.0f, 1000);
    s_testNow += 500;
    SndUpdate();
    // Half of the 1000 ms fade from 0.5 to 1 gives 0.75. The fade follows the full 500 ms; with
    // the step limit of 200 ms it would have reached only 0.6.
    EXPECT_NEAR(SndEnvGetOcclusionCap(), SndVolumeToMillibels(0.75f), 1);
    (void)SndLoadEnvironments(nullptr);
    EXPECT_EQ(SndEnvGetOcclusionCap(), 0);
}

TEST_F(SoundEngine, ThreeDimensionalSoundsSendTheirEnvironmentEachUpdate) {
    s_map.created = true;
    s_map.hits = { 0.5f };
    SndSetEax(true);
    SndSetQuality(3);
    SndSoundEnvironment sent{};
    unsigned before = MuteDeviceGetSoundEnvironment(&sent);
    HSound sound = Play3d("mono.mp3", SND_TYPE_EFFECT | SND_FLAG_LOOPING, { 0, 0, 1000 });
    SndSetListener({ 0, 0, 0 }, { 0, 1, 0 });
    Advance(200);
    ASSERT_TRUE(SndIsPlaying(sound));
    unsigned after = MuteDeviceGetSoundEnvironment(&sent);
    EXPECT_GT(after, before);
    // At this distance an occluded sound has a factor of about 0.393, just under 0.4; the added 1
    // leaves room for rounding to whole millibels.
    EXPECT_LT(sent.occlusion, SndVolumeToMillibels(0.4f) + 1);
    Advance(100);
    EXPECT_GT(MuteDeviceGetSoundEnvironment(&sent), after);
    EXPECT_GE(s_map.calls, 1u);
    HandleClose(sound);
}

TEST_F(SoundEngine, ScriptsStartStopAndFadeMusic) {
    // Opcode 26: music with plug-in parameters; 30 tells it lives; 38 sets
    // its fade time (at most 3500 ms).
    Asm a;
    a.strings = { L"long.mp3" };
    // Opcode 26 takes the string number from the top, then three parameters: 22, 33 and 44 arrive
    // in fields 3, 4 and 5 of the start record.
    a.Pushes({ 44, 33, 22, 0 }).Op(26).Op(30).Push(9000).Op(38);
    HSndScriptCode code = Load(a.File(), (Fixture("x.snd")).c_str());
    HSndScriptContext ctx = SndScriptContextCreate(code, SndVector{ 0, 0, 0 }, 0, 0);
    EXPECT_EQ(SndScriptRun(ctx), 100u); // busy while its music lives
    int32_t stack[SND_SCRIPT_STACK];
    ASSERT_EQ(SndScriptGetStack(ctx, stack), 1u);
    EXPECT_EQ(stack[0], 1);
    const int32_t * record = SndMusicGetStartRecord();
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(record[3], 22);
    EXPECT_EQ(record[4], 33);
    EXPECT_EQ(record[5], 44);
    ASSERT_EQ(SndMusicGetCount(), 1u);
    // The context's volume reaches its music; a reset closes the music's
    // handle, which stops it.
    SndScriptSetVolume(ctx, 0.5f);
    SndScriptReset(ctx);
    EXPECT_EQ(SndScriptRun(ctx), 100u); // it plays its music again
    for (int i = 0; i < 10; ++i)
        Advance(100);
    EXPECT_EQ(SndMusicGetCount(), 1u); // the first music ended; the newest plays
    // Opcode 31 stops all music.
    Asm stop;
    stop.Op(31);
    // The stop comes from another context, so it must also reach music that this script did not
    // start.
    Script s(stop);
    SndScriptRun(s.ctx);
    for (int i = 0; i < 10 && SndMusicGetCount(); ++i)
        Advance(100);
    EXPECT_EQ(SndMusicGetCount(), 0u);
    EXPECT_EQ(SndScriptRun(ctx), 0u); // the prune drops the ended music
    HandleClose(ctx);
    HandleClose(code);
}

TEST_F(SoundEngine, APlayOfMusicTypePlaysTheFileAsMusic) {
    SndCategory * tune = SndCategoryFindOrCreate(SndKeyFromName(L"tune"));
    tune->m_soundType = SND_TYPE_MUSIC;
    Asm a;
    a.strings = { L"long.mp3" };
    // The category turns the next sound's type into music, so the ordinary play opcode 13 starts
    // long.mp3 as music.
    a.Push((int32_t)SndKeyFromName(L"tune")).Op(24).Push(0).Op(13);
    HSndScriptCode code = Load(a.File(), (Fixture("x.snd")).c_str());
    HSndScriptContext ctx = SndScriptContextCreate(code, SndVector{ 0, 0, 0 }, 0, 0);
    EXPECT_EQ(SndScriptRun(ctx), 100u);
    EXPECT_EQ(SndScriptGetSoundCount(ctx), 0u);
    ASSERT_EQ(SndMusicGetCount(), 1u);
    // No sound was played; the flags are back to the initial ones.
    EXPECT_EQ(SndScriptGetInfo(ctx)->flags & SND_FLAG_TYPE_MASK, 1u);
    HandleClose(ctx);
    HandleClose(code);
}
