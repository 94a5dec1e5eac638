// Sound scripts and reverb environments.
#include "engine/sound/sndscript.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/rand.h"
#include "base/services/profile.h"
#include "engine/sound/sndlocal.h"
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Counts the terminating 0, so a name has at most 259 characters.
constexpr unsigned MAX_PATH_CHARS = 260;
// Negative on purpose: the loop in SndScriptRun goes on only while m_pc is 0 or more.
constexpr int32_t PC_ENDED = -1;
constexpr uint32_t NO_HANDLE_MARKER = 0x80000000;
constexpr uint32_t MUSIC_FILE_ONLY = 0x10000000;
// Indexed by a 3D mode of 0 to 2; callers check the range before they index.
constexpr uint32_t MODE_3D_FLAGS[3] = { 0, SND_FLAG_3D | SND_FLAG_DISTANCE, SND_FLAG_3D | SND_FLAG_DISTANCE | SND_FLAG_MOVING };

// A loaded script, not changed after SndScriptCodeLoad and shared by the contexts that run it,
// each of which holds a reference. m_strings holds start offsets into m_chars, where the strings
// lie one after another with a 0 behind each.
class CScriptCode : public HandleObject {
public:
    std::vector<uint8_t> m_code;
    std::vector<wchar_t> m_chars;
    std::vector<unsigned> m_strings;
    std::wstring m_baseDir;
};

// The state of one running script. Opcodes collect settings in m_info until a play opcode uses
// them, and m_pc with the stack and variables lets a run pause and go on in a later SndScriptRun.
class CScriptContext : public HandleObject {
public:
    CScriptCode * m_code = nullptr;
    SndInfo m_info{};
    // What m_info.flags goes back to after each Play.
    uint32_t m_initialFlags = 0;
    // 3 means the category has not been asked yet; the first Play of a sound replaces it with a
    // mode of 0 to 2.
    int32_t m_category3dMode = 3;
    int32_t m_pc = 0;
    int32_t m_stack[SND_SCRIPT_STACK] = {};
    unsigned m_count = 0;
    int32_t m_vars[SND_SCRIPT_VARS] = {};
    // Owned handles in no fixed order, because Prune fills gaps from the end.
    std::vector<HSound> m_sounds;
    HMusic m_music = nullptr;
    int32_t m_environment = -1;
    bool m_envFlag = false;
    // Values the script keeps under its own keys. Opcode 44 limits their number; SndScriptSetValue
    // adds without that limit.
    std::unordered_map<uint32_t, int32_t> m_values;

    ~CScriptContext() override {
        for (HSound sound : m_sounds)
            HandleClose(sound);
        HandleCloseSafe(m_music);
        if (m_code)
            m_code->HandleObjectRelease();
    }
};

// One generator for all contexts and for the timing of the occlusion tests, so a draw in one place
// shifts the numbers seen in the others.
TRandom s_random{};

// Pop and top on an empty stack read the bottom slot; a push on a full one
// is dropped.
int32_t Pop (CScriptContext * ctx) {
    if (!ctx->m_count)
        return ctx->m_stack[0];
    // The value stays in its slot after the pop, so SndScriptGetStack also copies such old values
    // above the count.
    return ctx->m_stack[--ctx->m_count];
}

// A value out of range becomes low, not the nearest bound: with 0 to 100, a popped 150 gives 0.
int32_t PopRange (CScriptContext * ctx, int32_t low, int32_t high) {
    int32_t v = Pop(ctx);
    return (v < low || v > high) ? low : v;
}

void Push (CScriptContext * ctx, int32_t v) {
    if (ctx->m_count < SND_SCRIPT_STACK)
        ctx->m_stack[ctx->m_count++] = v;
}

// An index past the end falls back to variable 0, so any operand byte names a real slot.
int32_t & Var (CScriptContext * ctx, uint8_t index) {
    return ctx->m_vars[index < SND_SCRIPT_VARS ? index : 0];
}

// A value in [lo, hi]; a span of all 2^32 values is drawn as two raw words.
int32_t RandomBetween (int32_t a, int32_t b) {
    int32_t lo = a < b ? a : b;
    int32_t hi = a < b ? b : a;
    // Taken in unsigned arithmetic so that it cannot overflow: -5 to 5 gives 10, the remainder by
    // 11 is 0 to 10, and adding lo brings it back to -5 to 5.
    uint32_t span = (uint32_t)hi - (uint32_t)lo;
    // For the full range span + 1 would wrap to 0 and the remainder below would divide by zero.
    if (span == 0xFFFFFFFFu)
        return (int32_t)((RandomNext(&s_random) << 16) ^ RandomNext(&s_random));
    return (int32_t)((uint32_t)lo + RandomNext(&s_random) % (span + 1));
}

// The pointer goes into m_chars and lasts as long as the code object; an index outside the list
// gives null.
const wchar_t * ScriptString (CScriptCode * code, int32_t index) {
    if (index < 0 || (unsigned)index >= code->m_strings.size())
        return nullptr;
    return code->m_chars.data() + code->m_strings[index];
}

bool ResolveName (CScriptCode * code, int32_t index, wchar_t out[MAX_PATH_CHARS]) {
    const wchar_t * s = ScriptString(code, index);
    if (!s)
        return false;
    std::wstring name = code->m_baseDir.empty() ? std::wstring(s) : code->m_baseDir + s;
    // An overlong name is cut to 259 characters, so that the copy below with its final 0 fits in
    // out.
    if (name.size() >= MAX_PATH_CHARS)
        name.resize(MAX_PATH_CHARS - 1);
    std::wmemcpy(out, name.c_str(), name.size() + 1);
    return true;
}

// Clears flags and envelopes but leaves the numbers: a volume or pitch set earlier is still in
// m_info, only its flag is gone. Position, distance and category stay as well.
void ResetAfterPlay (CScriptContext * ctx) {
    ctx->m_info.flags = ctx->m_initialFlags;
    ctx->m_info.volumeEnvelope = {};
    ctx->m_info.panEnvelope = {};
    ctx->m_info.pitchEnvelope = {};
}

void PlayMusic (CScriptContext * ctx, int32_t index, int32_t p2, int32_t p3, int32_t p4) {
    wchar_t name[MAX_PATH_CHARS];
    if (!ResolveName(ctx->m_code, index, name))
        return;
    ctx->m_info.flags = (ctx->m_info.flags & ~SND_FLAG_TYPE_MASK) | SND_TYPE_MUSIC;
    // Has to be set before the new music is first stepped, because the plug-in is started from
    // these words when the music opens.
    SndMusicSetPluginParams(p2, p3, p4);
    // Closing the old handle stops the script's earlier music whatever its keep flag says, so the
    // new one has only its ending to wait for.
    HandleCloseSafe(ctx->m_music);
    ctx->m_music = SndMusicCreate(name, ctx->m_info);
}

// Plays a string of the script as music or as a sound, depending on the type bits the script has
// set. Both ways end in ResetAfterPlay, even when the name does not resolve, so settings apply to
// one play.
void Play (CScriptContext * ctx, int32_t index) {
    if ((ctx->m_info.flags & SND_FLAG_TYPE_MASK) == SND_TYPE_MUSIC) {
        ctx->m_info.flags |= MUSIC_FILE_ONLY;
        PlayMusic(ctx, index, 0, 0, 0);
        ResetAfterPlay(ctx);
        return;
    }
    if (ctx->m_category3dMode == 3) {
        SndCategory * category = SndCategoryGet(ctx->m_info.category);
        // A missing category or a mode outside 0 to 2 counts as 0, which keeps the index into
        // MODE_3D_FLAGS in range.
        int32_t mode = category ? category->Get3dMode() : 0;
        if (mode < 0 || mode > 2)
            mode = 0;
        ctx->m_category3dMode = mode;
        ctx->m_info.flags |= MODE_3D_FLAGS[mode];
    }
    wchar_t name[MAX_PATH_CHARS];
    if (ResolveName(ctx->m_code, index, name)) {
        HSound sound = SndPlayEx(name, ctx->m_info);
        // A sound that did not start has no handle to follow, so it is not tracked and cannot keep
        // the script busy.
        if (sound)
            ctx->m_sounds.push_back(sound);
    }
    ResetAfterPlay(ctx);
}

template <class T>
void AddEnvelopeKey (SndEnvelope<T> & env, T value, uint32_t time) {
    // Tested before adding, so that a script that loops over an envelope opcode cannot grow the
    // list without end.
    if (env.m_keys.size() >= SND_SCRIPT_MAX_ENVELOPE_KEYS) {
        LogMsgThrottled(2, __FILE__, __LINE__, "Sound script envelope key refused: %u keys", SND_SCRIPT_MAX_ENVELOPE_KEYS);
        return;
    }
    // An envelope has to begin at time 0. A first key of -500 at 200 ms becomes -500 at 0 and -500
    // at 200, a flat start up to the key.
    if (env.m_keys.empty() && time != 0)
        env.AddKey(value, 0);
    env.AddKey(value, time);
}

void Prune (CScriptContext * ctx) {
    // i does not advance after a removal, because the last handle has just been moved into this
    // slot and still has to be checked.
    for (size_t i = 0; i < ctx->m_sounds.size();) {
        if (SndIsPlaying(ctx->m_sounds[i])) {
            ++i;
            continue;
        }
        HandleClose(ctx->m_sounds[i]);
        ctx->m_sounds[i] = ctx->m_sounds.back();
        ctx->m_sounds.pop_back();
    }
    // A music that ended by itself leaves a handle behind; closing it here lets Busy go false.
    if (ctx->m_music && !SndMusicIsAlive(ctx->m_music)) {
        HandleClose(ctx->m_music);
        ctx->m_music = nullptr;
    }
}

// Counts what is tracked and does not ask whether it still plays, so it is only as fresh as the
// last Prune.
bool Busy (const CScriptContext * ctx) {
    return !ctx->m_sounds.empty() || ctx->m_music;
}

// The bytes of operands that follow each opcode.
unsigned OperandBytes (uint8_t op) {
    // 0 and 1 take a variable number, 2 a 32-bit value, 7 to 9 a 16-bit target. SndScriptRun uses
    // these sizes both to check the bounds and to find the next opcode, so an opcode that reads
    // operands needs its entry here.
    switch (op) {
        case 0:
        case 1:
            return 1;
        case 2:
            return 4;
        case 7:
        case 8:
        case 9:
            return 2;
        default:
            return 0;
    }
}

// Opcodes run from 0 to 47; a byte from here on ends the script.
constexpr uint8_t OP_COUNT = 48;

CScriptContext * GetContext (HSndScriptContext context) {
    return HandleGetAs<CScriptContext>(context, SND_SCRIPT_CONTEXT_KEY);
}

} // namespace

// Builds the code object from the two chunks of the container. Both are copied, so the code does
// not depend on riff afterwards, and riff is not closed here. A missing chunk gives an empty
// string list or a script that ends at once.
HSndScriptCode SndScriptCodeLoad (const wchar_t path[], HRiff riff) {
    const wchar_t * shown = path ? path : L"";
    if (!riff) {
        LogMsg(2, L"Sound script '%s' is damaged", shown);
        return nullptr;
    }
    unsigned bytes = 0;
    auto * code = new CScriptCode;
    if (path && path[0] != L'#' && path[0] != L'\0') {
        std::wstring p(path);
        size_t slash = p.find_last_of(L"\\/");
        // The slash is kept, so that ResolveName can simply join: from sounds\wind.x the folder is
        // sounds\.
        if (slash != std::wstring::npos && slash + 1 < MAX_PATH_CHARS)
            code->m_baseDir = p.substr(0, slash + 1);
    }
    if (const void * data = RiffLockChunk(riff, SND_SCRIPT_CHUNK_STRINGS, &bytes)) {
        // Two bytes make a character and an odd last byte is dropped: 7 bytes give 3 characters.
        code->m_chars.resize(bytes / 2);
        std::memcpy(code->m_chars.data(), data, bytes / 2 * 2);
        RiffUnlockChunk(riff, SND_SCRIPT_CHUNK_STRINGS);
    }
    // Ends the last string even if the chunk does not, and so also bounds the inner loop below.
    code->m_chars.push_back(0);
    // Every string starts after the 0 that ends the one before; the final
    // appended 0 starts no string of its own.
    for (size_t i = 0; i + 1 < code->m_chars.size(); ++i) {
        // For the characters a 0 b c 0 and the appended 0, the starts are 0 and 2.
        code->m_strings.push_back((unsigned)i);
        while (code->m_chars[i])
            ++i;
    }
    if (const void * data = RiffLockChunk(riff, SND_SCRIPT_CHUNK_CODE, &bytes)) {
        code->m_code.assign((const uint8_t *)data, (const uint8_t *)data + bytes);
        RiffUnlockChunk(riff, SND_SCRIPT_CHUNK_CODE);
    }
    // Opcode 10 ends a script, so code that runs past its last instruction stops here.
    code->m_code.push_back(10);
    return HandleCreateAs<HSndScriptCode>(code, "HSndScriptCode", SND_SCRIPT_CODE_KEY);
}

HSndScriptContext SndScriptContextCreate (HSndScriptCode code, const SndVector & position, float distance, uint32_t flags) {
    auto * object = HandleGetAs<CScriptCode>(code, SND_SCRIPT_CODE_KEY);
    if (!object)
        return nullptr;
    auto * ctx = new CScriptContext;
    // The reference keeps the code alive for this context after its handle is closed; the
    // context's destructor gives it back.
    object->HandleObjectAddRef();
    ctx->m_code = object;
    // Only these bits of the caller's flags get through, and the type starts as an effect until
    // opcode 24 or a music opcode changes it.
    ctx->m_initialFlags = (flags & 0x8001A000) | SND_TYPE_EFFECT;
    ctx->m_info.flags = ctx->m_initialFlags;
    // m_info starts zeroed, and a pitch factor of 0 would not be neutral.
    ctx->m_info.pitch = 1.0f;
    ctx->m_info.position = position;
    ctx->m_info.distance = distance;
    return HandleCreateAs<HSndScriptContext>(ctx, "HSndScriptContext", SND_SCRIPT_CONTEXT_KEY);
}

// Runs the script until it waits or ends and returns the milliseconds until it wants to be run
// again: the time of opcode 11, 500 while opcode 27 waits, 100 while an ended script still has
// sounds or music, and 0 when nothing is left.
unsigned SndScriptRun (HSndScriptContext context) {
    CScriptContext * ctx = GetContext(context);
    if (!ctx)
        return 0;
    Prune(ctx);
    const std::vector<uint8_t> & code = ctx->m_code->m_code;
    const size_t size = code.size();
    SndInfo & info = ctx->m_info;
    for (unsigned step = 1; ctx->m_pc >= 0; ++step) {
        size_t pc = (size_t)ctx->m_pc;
        // Each instruction is checked with its operands before it is read, which also covers jump
        // targets, as opcodes 7 to 9 store theirs unchecked. The step limit ends a script that
        // loops without a wait; steps are counted anew in each run.
        if (step >= SND_SCRIPT_MAX_STEPS || pc >= size || code[pc] >= OP_COUNT || pc + 1 + OperandBytes(code[pc]) > size) {
            ctx->m_pc = PC_ENDED;
            break;
        }
        const uint8_t op = code[pc];
        const uint8_t * operand = &code[pc + 1];
        // The instruction that follows, unless an opcode below sets another.
        int32_t next = (int32_t)(pc + 1 + OperandBytes(op));
        switch (op) {
            case 0:
                Push(ctx, Var(ctx, operand[0]));
                break;
            case 1:
                Var(ctx, operand[0]) = Pop(ctx);
                break;
            case 2: {
                uint32_t v = operand[0] | (operand[1] << 8) | (operand[2] << 16) | ((uint32_t)operand[3] << 24);
                Push(ctx, (int32_t)v);
                break;
            }
            case 3:
                Pop(ctx);
                break;
            case 4: {
                // The right operand was pushed last and is popped first, so pushing 7 and then 2
                // gives a = 7 and b = 2, and opcode 5 yields 5. The order counts for opcodes 5 and
                // 6.
                int32_t b = Pop(ctx), a = Pop(ctx);
                // Added as unsigned, so that an overflow wraps instead of being undefined.
                Push(ctx, (int32_t)((uint32_t)a + (uint32_t)b));
                break;
            }
            case 5: {
                int32_t b = Pop(ctx), a = Pop(ctx);
                Push(ctx, (int32_t)((uint32_t)a - (uint32_t)b));
                break;
            }
            case 6: {
                int32_t b = Pop(ctx), a = Pop(ctx);
                Push(ctx, a < b);
                break;
            }
            case 7:
            case 8:
            case 9: {
                // An absolute position, low byte first: 0x10 0x02 is 0x0210, or 528.
                int32_t target = operand[0] | (operand[1] << 8);
                // Opcode 7 jumps on zero and 8 on any other value. 9 always jumps and, as the test
                // stops at its first part, pops nothing.
                bool jump = op == 9 || ((Pop(ctx) == 0) == (op == 7));
                if (jump)
                    next = target;
                break;
            }
            case 10:
                next = PC_ENDED;
                break;
            case 11: {
                // Stored before the return, so that the next run goes on behind the wait.
                ctx->m_pc = next;
                int32_t t = Pop(ctx);
                // A wait outside 1 to 300000 ms ends the script. The result is 1 rather than 0, so
                // the caller comes back once more and then learns whether sounds are still
                // playing.
                if (t < 1 || t > 300000) {
                    ctx->m_pc = PC_ENDED;
                    t = 1;
                }
                return (unsigned)t;
            }
            case 12: {
                int32_t b = Pop(ctx), a = Pop(ctx);
                Push(ctx, RandomBetween(a, b));
                break;
            }
            case 13:
                Play(ctx, Pop(ctx));
                break;
            case 14:
                info.pan = PopRange(ctx, -100, 100) / 100.0f;
                info.flags |= SND_FLAG_PAN;
                break;
            case 15:
                info.volume = SndVolumeToMillibels(PopRange(ctx, 0, 100) / 100.0f);
                info.flags |= SND_FLAG_VOLUME;
                break;
            case 16:
                info.pitch = PopRange(ctx, 20, 200) / 100.0f;
                info.flags |= SND_FLAG_PITCH;
                break;
            case 17: {
                int32_t m = Pop(ctx);
                // A sound that has been given a pan is not made 3D.
                if ((m == 1 || m == 2) && !(info.flags & SND_FLAG_PAN))
                    info.flags |= MODE_3D_FLAGS[m];
                break;
            }
            case 18:
                PopRange(ctx, 0, 4);
                break;
            case 19: {
                // A count other than 0 goes into playTime and sets the loop count flag. 0 means
                // looping without end, which is refused to a context created with
                // NO_HANDLE_MARKER.
                int32_t t = Pop(ctx);
                info.playTime = (uint32_t)t;
                if (t)
                    info.flags |= SND_FLAG_LOOP_COUNT;
                else if (!(ctx->m_initialFlags & NO_HANDLE_MARKER))
                    info.flags |= SND_FLAG_LOOPING;
                break;
            }
            case 20: {
                // The value lies on top of the stack and its time below it; the two pops must stay
                // in this order, as in opcodes 21 and 22.
                int32_t v = PopRange(ctx, SND_MB_SILENT, 0);
                int32_t t = Pop(ctx);
                AddEnvelopeKey(info.volumeEnvelope, v, (uint32_t)t);
                info.flags |= SND_FLAG_VOLUME | SND_FLAG_VOLUME_ENVELOPE;
                break;
            }
            case 21: {
                float p = PopRange(ctx, -100, 100) / 100.0f;
                int32_t t = Pop(ctx);
                AddEnvelopeKey(info.panEnvelope, p, (uint32_t)t);
                info.flags |= SND_FLAG_PAN | SND_FLAG_PAN_ENVELOPE;
                break;
            }
            case 22: {
                float p = PopRange(ctx, 20, 200) / 100.0f;
                int32_t t = Pop(ctx);
                AddEnvelopeKey(info.pitchEnvelope, p, (uint32_t)t);
                info.flags |= SND_FLAG_PITCH | SND_FLAG_PITCH_ENVELOPE;
                break;
            }
            case 23:
                info.volume = PopRange(ctx, SND_MB_SILENT, 0);
                info.flags |= SND_FLAG_VOLUME;
                break;
            case 24: {
                uint32_t k = (uint32_t)Pop(ctx);
                info.category = k;
                SndCategory * category = SndCategoryGet(k);
                uint32_t type = category ? (uint32_t)category->GetSoundType() : SND_TYPE_EFFECT;
                // The type is merged into the flag word, so a number past the known types would
                // set bits that mean something else.
                if (type >= SND_NUM_TYPES)
                    type = SND_TYPE_EFFECT;
                info.flags = (info.flags & ~SND_FLAG_TYPE_MASK) | type | SND_FLAG_CATEGORY;
                break;
            }
            case 25:
                Push(ctx, SndGetMusicState());
                break;
            case 26: {
                int32_t i = Pop(ctx), p2 = Pop(ctx), p3 = Pop(ctx), p4 = Pop(ctx);
                PlayMusic(ctx, i, p2, p3, p4);
                break;
            }
            case 27:
                // Returns without storing next, so m_pc still points here. The next run prunes and
                // then repeats this opcode until nothing is left playing.
                if (Busy(ctx))
                    return 500;
                break;
            case 28: {
                int32_t b = Pop(ctx), a = Pop(ctx);
                Push(ctx, a == b);
                break;
            }
            case 29:
                ctx->m_environment = Pop(ctx);
                // Tells SndScriptTakeEnvFlag that the script has chosen an environment, even if
                // the number is the same as before.
                ctx->m_envFlag = true;
                break;
            case 30:
                // Asks the music again, because it may have ended since the Prune at the start of
                // this run.
                Push(ctx, ctx->m_music && SndMusicIsAlive(ctx->m_music) ? 1 : 0);
                break;
            case 31:
                // Acts on the whole music list, not only on music this script started.
                SndMusicStopAll();
                break;
            case 32:
                SndSetMusicState(Pop(ctx), 0);
                break;
            case 33:
                Push(ctx, (int32_t)(info.flags & SND_FLAG_PRIORITY));
                break;
            case 34:
                Push(ctx, SndGetKeyValue(SND_KEY_MUSIC_PARAM));
                break;
            case 35: {
                uint32_t b = (uint32_t)Pop(ctx);
                // Pushes the masked bit itself, not 1: for 35 the bit is 35 % 32 = 3, and the
                // result is 8 or 0. The remainder keeps the shift within the word.
                Push(ctx, (int32_t)((1u << (b % 32)) & (uint32_t)SndGetKeyValue(SND_KEY_MUSIC_PARAM)));
                break;
            }
            case 36:
                info.flags |= SND_FLAG_LEVEL;
                break;
            case 37:
                SndInvokeCallback((uint32_t)Pop(ctx));
                break;
            case 38: {
                int32_t t = Pop(ctx);
                // Clamped while still signed, since -5 taken as unsigned would become the longest
                // fade instead of 0. Without a music the call does nothing.
                SndMusicSetFadeTime(ctx->m_music, (unsigned)std::clamp(t, 0, (int32_t)SND_MUSIC_MAX_FADE));
                break;
            }
            case 39: {
                int32_t b = Pop(ctx), a = Pop(ctx), x = Pop(ctx);
                int32_t lo = a < b ? a : b;
                int32_t hi = a < b ? b : a;
                int32_t r = RandomBetween(a, b);
                // Steps away from x, going round from hi to lo. For 1 to 4 with x = 4 and r = 4,
                // add is 1 or 2: 5 wraps to 1 and 6 wraps to 2. The step is smaller than the size
                // of the range, so x does not come back, except when the range holds just one
                // value.
                if (r == x) {
                    // 64 bits, because hi - lo can exceed an int32_t.
                    int64_t span = (int64_t)hi - lo - 1;
                    int32_t add = RandomBetween(1, (int32_t)(span > 1 ? (span > INT32_MAX ? INT32_MAX : span) : 1));
                    int64_t sum = (int64_t)r + add;
                    if (sum > hi)
                        sum = (int64_t)lo + (sum - hi - 1);
                    r = (int32_t)sum;
                }
                Push(ctx, r);
                break;
            }
            case 40: {
                int32_t b = Pop(ctx), a = Pop(ctx);
                Push(ctx, a != b);
                break;
            }
            case 41: {
                int32_t type = PopRange(ctx, 0, (int32_t)SND_NUM_TYPES - 1);
                int32_t level = PopRange(ctx, 0, 100);
                int32_t t = Pop(ctx);
                // A negative time counts as 0 rather than turning into a huge unsigned one.
                SndFadeType((unsigned)type, level / 100.0f, (unsigned)(t < 0 ? 0 : t));
                break;
            }
            case 42: {
                int32_t level = PopRange(ctx, 0, 100);
                int32_t t = Pop(ctx);
                SndEnvFadeOcclusionCap(level / 100.0f, (unsigned)(t < 0 ? 0 : t));
                break;
            }
            case 43:
                info.distance = (float)Pop(ctx) * 12.0f;
                break;
            case 44: {
                uint32_t k = (uint32_t)Pop(ctx);
                int32_t v = Pop(ctx);
                // When the limit is reached, a known key can still be changed; only a new one is
                // refused.
                if (ctx->m_values.size() < SND_SCRIPT_MAX_VALUES || ctx->m_values.count(k))
                    ctx->m_values[k] = v;
                else
                    LogMsgThrottled(2, __FILE__, __LINE__, "Sound script value %#x refused: %u values", k, SND_SCRIPT_MAX_VALUES);
                break;
            }
            case 45: {
                auto it = ctx->m_values.find((uint32_t)Pop(ctx));
                // A key that was never set reads as 0.
                Push(ctx, it == ctx->m_values.end() ? 0 : it->second);
                break;
            }
            case 46: {
                uint32_t k = (uint32_t)Pop(ctx);
                // The key is popped in its own statement: with both pops in one call, their order
                // would not be defined.
                SndSetKeyValue(k, Pop(ctx));
                break;
            }
            case 47:
                Push(ctx, SndGetKeyValue((uint32_t)Pop(ctx)));
                break;
            default:
                break;
        }
        // The one place where a finished instruction moves m_pc on; opcode 11 stores it itself and
        // opcode 27 leaves it alone.
        ctx->m_pc = next;
    }
    return Busy(ctx) ? 100 : 0;
}

// Ends the script but keeps the context, whose next run returns 0. The sounds fade over fadeMs;
// the music is stopped through its handle and fades over its own time.
void SndScriptStop (HSndScriptContext context, unsigned fadeMs) {
    CScriptContext * ctx = GetContext(context);
    if (!ctx)
        return;
    ctx->m_pc = PC_ENDED;
    for (HSound sound : ctx->m_sounds) {
        SndStop(sound, fadeMs);
        HandleClose(sound);
    }
    // Emptied so that neither the destructor nor a later Prune closes these handles a second time.
    ctx->m_sounds.clear();
    HandleCloseSafe(ctx->m_music);
    ctx->m_music = nullptr;
}

void SndScriptSetPosition (HSndScriptContext context, const SndVector & position) {
    if (CScriptContext * ctx = GetContext(context)) {
        // Kept for sounds played later, while the loop moves those already playing.
        ctx->m_info.position = position;
        for (HSound sound : ctx->m_sounds)
            SndSetPosition(sound, position);
    }
}

void SndScriptSetVolume (HSndScriptContext context, float volume) {
    CScriptContext * ctx = GetContext(context);
    if (!ctx)
        return;
    // Reaches only what is playing now; m_info is untouched, so later sounds start without this
    // volume.
    for (HSound sound : ctx->m_sounds)
        SndSetVolume(sound, volume);
    // The test is needed because SndMusicSetUserVolume asserts on a null handle.
    if (ctx->m_music)
        SndMusicSetUserVolume(ctx->m_music, volume);
}

int32_t SndScriptGetEnvironment (HSndScriptContext context) {
    CScriptContext * ctx = GetContext(context);
    return ctx ? ctx->m_environment : -1;
}

float SndScriptGetLevel (HSndScriptContext context) {
    // Gives the first level that is not 0, in list order, not the loudest.
    if (CScriptContext * ctx = GetContext(context))
        for (HSound sound : ctx->m_sounds)
            if (float level = SndGetLevel(sound); level != 0.0f)
                return level;
    return 0.0f;
}

bool SndScriptTakeEnvFlag (HSndScriptContext context) {
    CScriptContext * ctx = GetContext(context);
    if (!ctx || !ctx->m_envFlag)
        return false;
    // Reading clears the flag, so several changes between two calls are reported once.
    ctx->m_envFlag = false;
    return true;
}

// Sends the script back to its first instruction and lets go of its sounds and music. The keyed
// values, the environment and m_info are carried over into the new run.
void SndScriptReset (HSndScriptContext context) {
    CScriptContext * ctx = GetContext(context);
    if (!ctx)
        return;
    for (HSound sound : ctx->m_sounds)
        HandleClose(sound);
    ctx->m_sounds.clear();
    HandleCloseSafe(ctx->m_music);
    ctx->m_music = nullptr;
    ctx->m_pc = 0;
    ctx->m_count = 0;
    for (unsigned i = 0; i < 8; ++i) {
        ctx->m_stack[i] = 0;
        ctx->m_vars[i] = 0;
    }
}

void SndScriptSetValue (HSndScriptContext context, uint32_t key, int32_t value) {
    if (CScriptContext * ctx = GetContext(context))
        ctx->m_values[key] = value;
}

void SndScriptSeedRandom (uint32_t seed) {
    // The same seed gives the same sequence only while the other users of the generator draw in
    // the same order.
    RandomSeed(&s_random, seed);
}

int32_t SndScriptGetPc (HSndScriptContext context) {
    CScriptContext * ctx = GetContext(context);
    return ctx ? ctx->m_pc : PC_ENDED;
}

unsigned SndScriptGetStack (HSndScriptContext context, int32_t out[SND_SCRIPT_STACK]) {
    CScriptContext * ctx = GetContext(context);
    if (!ctx)
        return 0;
    // Copies the whole array, so out needs room for SND_SCRIPT_STACK values; only those below the
    // returned count are on the stack.
    std::memcpy(out, ctx->m_stack, sizeof(ctx->m_stack));
    return ctx->m_count;
}

int32_t SndScriptGetVariable (HSndScriptContext context, unsigned index) {
    CScriptContext * ctx = GetContext(context);
    return ctx && index < SND_SCRIPT_VARS ? ctx->m_vars[index] : 0;
}

const SndInfo * SndScriptGetInfo (HSndScriptContext context) {
    CScriptContext * ctx = GetContext(context);
    return ctx ? &ctx->m_info : nullptr;
}

// Includes sounds that have ended since the last run, until Prune drops them.
unsigned SndScriptGetSoundCount (HSndScriptContext context) {
    CScriptContext * ctx = GetContext(context);
    return ctx ? (unsigned)ctx->m_sounds.size() : 0;
}

// Reverb environments --------------------------------------------------------

const SndEnvField SND_ENV_FIELD_TABLE[SND_ENV_FIELDS] = {
    { false, -10000, 0, -1000 }, // Room
    { false, -10000, 0, -100 }, // RoomHF
    { false, -10000, 0, 0 }, // RoomLF
    { true, 0.0f, 10.0f, 0.0f }, // RoomRolloffFactor
    { true, 0.1f, 20.1f, 1.49f }, // DecayTime
    { true, 0.1f, 2.0f, 0.83f }, // DecayHFRatio
    { true, 0.1f, 2.0f, 1.0f }, // DecayLFRatio
    { false, -10000, 1000, -2602 }, // Reflections
    { true, 0.0f, 0.3f, 0.007f }, // ReflectionsDelay
    { true, -1.0f, 1.0f, 0.0f }, // ReflectionsPan x
    { true, -1.0f, 1.0f, 0.0f }, // ReflectionsPan y
    { true, -1.0f, 1.0f, 0.0f }, // ReflectionsPan z
    { true, 0.075f, 0.25f, 0.25f }, // EchoTime
    { true, 0.0f, 1.0f, 0.0f }, // EchoDepth
    { true, 0.04f, 4.0f, 0.25f }, // ModulationTime
    { true, 0.0f, 1.0f, 0.0f }, // ModulationDepth
    { false, -10000, 2000, 200 }, // Reverb
    { true, 0.0f, 1.0f, 0.011f }, // ReverbDelay
    { true, -1.0f, 1.0f, 1.0f }, // ReverbPan x
    { true, -1.0f, 1.0f, 0.0f }, // ReverbPan y
    { true, -1.0f, 1.0f, 0.0f }, // ReverbPan z
    { true, 0.0f, 1.0f, 0.0f }, // EnvironmentDiffusion
    { true, -100.0f, 0.0f, -5.0f }, // AirAbsorptionHF
};

// Row i describes the 32-bit word i of SndSoundEnvironment, as the type, minimum, maximum and
// default. SetDefaults and ClampField go by that index, so rows and record must stay in the same
// order.
const SndEnvField SND_SOUND_ENV_FIELD_TABLE[SND_SOUND_ENV_FIELDS] = {
    { false, -10000, 1000, 0 }, // Direct
    { false, -10000, 0, 0 }, // DirectHF
    { false, -10000, 1000, 0 }, // Room
    { false, -10000, 0, 0 }, // RoomHF
    { true, 0.0f, 10.0f, 0.0f }, // RoomRolloffFactor
    { false, -10000, 0, 0 }, // Obstruction
    { true, 0.0f, 10.0f, 1.5f }, // OcclusionRoomRatio (carried, never clamped)
    { true, 0.0f, 1.0f, 0.25f }, // ObstructionLFRatio
    { false, -10000, 0, 0 }, // Occlusion
    { true, 0.0f, 1.0f, 0.25f }, // OcclusionLFRatio
    { false, -10000, 0, 0 }, // Exclusion
    { true, 0.0f, 1.0f, 1.0f }, // ExclusionLFRatio
};

namespace {

// Only the first four of s_emitters are blended, in the order they were added.
constexpr unsigned MAX_EMITTERS = 4;
// The row of OcclusionRoomRatio, which SndEnvComputeSound leaves as it is.
constexpr unsigned UNCLAMPED_FIELD = 6;
constexpr float LISTENER_RAISE = 120.0f;
// Compared with squared distances, which saves the root: 57600 is 240 squared.
constexpr float NEAR_SQ = 57600.0f;
constexpr float FAR_SQ = 35942400.0f;
// Per frame; a sound's first test is let through above it.
constexpr unsigned MAX_LINE_TESTS = 3;

// In the order of the file's sections; this position is the number that scripts and emitters use.
std::vector<SndEnvironment> s_envTable;
// The last blend, also kept while EAX is off, when nothing is sent to the device.
SndEnvironment s_envCurrent;
// Not owned: a sound has to be taken out with SndEnvRemoveEmitter before it goes away.
std::vector<CSoundImp *> s_emitters;
SndTypeFade s_occlusionCap;
unsigned s_lineTests;
// Only the pointer is kept, so the query must live until another is set.
const SndMapQuery * s_mapQuery;

// Fields are 32-bit words read and written by their index.
template <class T>
void SetInt (T & record, unsigned index, int32_t value) {
    // Copied bytewise because the word may be a float member; the index must lie within the
    // record, which is not checked here.
    std::memcpy((uint8_t *)&record + 4 * index, &value, 4);
}

template <class T>
void SetFloat (T & record, unsigned index, float value) {
    std::memcpy((uint8_t *)&record + 4 * index, &value, 4);
}

template <class T>
int32_t GetInt (const T & record, unsigned index) {
    int32_t i;
    std::memcpy(&i, (const uint8_t *)&record + 4 * index, 4);
    return i;
}

template <class T>
float GetFloat (const T & record, unsigned index) {
    float f;
    std::memcpy(&f, (const uint8_t *)&record + 4 * index, 4);
    return f;
}

// A value read from the file may be anything, NaN included: it lands
// within the bounds.
float ClampFloat (float v, float min, float max) {
    // Written as a negated comparison because NaN fails every comparison: it goes to min here,
    // while v < min would let it pass.
    if (!(v >= min))
        return min;
    return v > max ? max : v;
}

template <class T>
void ClampField (T & record, unsigned index, const SndEnvField & field) {
    if (field.isFloat)
        SetFloat(record, index, ClampFloat(GetFloat(record, index), field.min, field.max));
    else
        SetInt(record, index, std::clamp(GetInt(record, index), (int32_t)field.min, (int32_t)field.max));
}

template <class T, unsigned N>
void SetDefaults (T & record, const SndEnvField (&table)[N]) {
    for (unsigned i = 0; i < N; ++i) {
        if (table[i].isFloat)
            SetFloat(record, i, table[i].def);
        else
            SetInt(record, i, (int32_t)table[i].def);
    }
}

// The keys of the environment file, by field; the two pans read three
// values of one key.
const wchar_t * const ENV_KEYS[SND_ENV_FIELDS] = {
    L"RoomEffect",
    L"RoomEffectHF",
    L"RoomEffectLF",
    L"RoomRolloffFactor",
    L"DecayTime",
    L"DecayHFRatio",
    L"DecayLFRatio",
    L"Reflections",
    L"ReflectionsDelay",
    L"ReflectionsPan",
    L"ReflectionsPan",
    L"ReflectionsPan",
    L"EchoTime",
    L"EchoDepth",
    L"ModulationTime",
    L"ModulationDepth",
    L"Reverb",
    L"ReverbDelay",
    L"ReverbPan",
    L"ReverbPan",
    L"ReverbPan",
    L"EnvironmentDiffusion",
    L"AirAbsorptionHF",
};
// Which value of a key the field reads: the three words of a pan take values 0, 1 and 2, the
// others value 0.
const unsigned ENV_KEY_INDEX[SND_ENV_FIELDS] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0 };

} // namespace

// Adds one entry for each section and returns 1 if the table has any. The table is not emptied
// first, so loading again without SndEnvDestroy puts the new entries behind the old ones.
int SndLoadEnvironments (const wchar_t path[]) {
    // Done before the path is looked at, so the occlusion cap is reset even when no file is given.
    s_occlusionCap = SndTypeFade{};
    if (!path || !*path)
        return 0;
    HProfile profile = ProfileCreate();
    if (!ProfileAddFile(profile, path)) {
        unsigned stream = 0;
        if (FileId id = ExtractArchiveFileId(path, &stream))
            LogMsg(2, "Sound: Failed to load eax init file %#08x", (unsigned)id);
        else
            LogMsg(2, L"Sound: Failed to load eax init file %s", path);
        HandleClose(profile);
        return 0;
    }
    HProfSectionEnum sections = ProfileEnumSections(profile);
    while (const wchar_t * name = ProfileEnumNextSection(sections)) {
        SndEnvironment env;
        for (unsigned i = 0; i < SND_ENV_FIELDS; ++i) {
            const SndEnvField & field = SND_ENV_FIELD_TABLE[i];
            // A key that is missing takes the field's default. Values are stored as read;
            // SndEnvUpdate limits the blend.
            if (field.isFloat)
                SetFloat(env, i, ProfileGetFloat(profile, name, ENV_KEYS[i], field.def, ENV_KEY_INDEX[i]));
            else
                SetInt(env, i, ProfileGetInt(profile, name, ENV_KEYS[i], (int32_t)field.def, ENV_KEY_INDEX[i]));
        }
        s_envTable.push_back(env);
    }
    HandleClose(sections);
    HandleClose(profile);
    return s_envTable.empty() ? 0 : 1;
}

void SndEnvClear () {
    SetDefaults(s_envCurrent, SND_ENV_FIELD_TABLE);
    // Overrides the defaults just written, so that the device gets an environment without reverb.
    s_envCurrent.room = SND_MB_SILENT;
    s_envCurrent.roomHF = 0;
    s_envCurrent.roomLF = 0;
    SndGetDevice()->SetEnvironment(&s_envCurrent);
}

void SndEnvDestroy () {
    s_envTable.clear();
    s_emitters.clear();
}

void SndEnvAddEmitter (CSoundImp * sound) {
    // Keeps a sound from being listed and blended twice. Adding it again moves it to the end,
    // possibly behind the four that count.
    SndEnvRemoveEmitter(sound);
    s_emitters.push_back(sound);
}

void SndEnvRemoveEmitter (CSoundImp * sound) {
    auto found = std::find(s_emitters.begin(), s_emitters.end(), sound);
    if (found != s_emitters.end())
        s_emitters.erase(found);
}

// Mixes the environments of the first emitters into one and sends it if it changed. Without a
// table or an emitter it returns early, and the last environment stays in force.
void SndEnvUpdate () {
    if (s_envTable.empty() || s_emitters.empty())
        return;
    // Integer fields add in 64 bits: the file's values are unclamped.
    SndEnvironment blend;
    int64_t ints[SND_ENV_FIELDS];
    for (unsigned i = 0; i < SND_ENV_FIELDS; ++i) {
        // Starts at the minimum, and each emitter adds its weight times the distance above it. A
        // room of -1000 at weight 0.5 gives -10000 + 0.5 * 9000 = -5500; two at full weight reach
        // 8000 and are cut to 0.
        SetFloat(blend, i, SND_ENV_FIELD_TABLE[i].min);
        ints[i] = (int64_t)SND_ENV_FIELD_TABLE[i].min;
    }
    unsigned count = (unsigned)std::min<size_t>(s_emitters.size(), MAX_EMITTERS);
    for (unsigned e = 0; e < count; ++e) {
        // The index is a script's value: one outside the table adds nothing.
        int32_t index = ISndSoundGetEnvironment(s_emitters[e]);
        if (index < 0 || (size_t)index >= s_envTable.size())
            continue;
        const SndEnvironment & env = s_envTable[(size_t)index];
        // An emitter turned down by its user volume adds correspondingly less of its environment.
        float weight = SndMillibelsToVolume(ISndSoundGetUserVolume(s_emitters[e]));
        for (unsigned i = 0; i < SND_ENV_FIELDS; ++i) {
            const SndEnvField & field = SND_ENV_FIELD_TABLE[i];
            if (field.isFloat)
                SetFloat(blend, i, GetFloat(blend, i) + weight * (GetFloat(env, i) - field.min));
            else
                ints[i] += (int64_t)(weight * (double)((int64_t)GetInt(env, i) - (int64_t)field.min));
        }
    }
    for (unsigned i = 0; i < SND_ENV_FIELDS; ++i) {
        const SndEnvField & field = SND_ENV_FIELD_TABLE[i];
        if (field.isFloat)
            ClampField(blend, i, field);
        else
            SetInt(blend, i, (int32_t)std::clamp(ints[i], (int64_t)field.min, (int64_t)field.max));
    }
    // Compares the raw words, so an unchanged blend costs no call to the device.
    if (std::memcmp(&blend, &s_envCurrent, sizeof(blend)) == 0)
        return;
    s_envCurrent = blend;
    if (SndGetEax())
        SndGetDevice()->SetEnvironment(&s_envCurrent);
}

void SndEnvInitSound (SndSoundEnvironment * record) {
    SetDefaults(*record, SND_SOUND_ENV_FIELD_TABLE);
}

// Belongs before the frame's calls of SndEnvComputeSound: it gives them a new allowance of line
// tests and moves the occlusion cap on.
void SndEnvBeginFrame () {
    if (s_occlusionCap.active)
        SndTypeFadeTick(s_occlusionCap);
    s_lineTests = 0;
}

void SndSetMapQuery (const SndMapQuery * query) {
    s_mapQuery = query;
}

// Fills the record of one sound for this frame. target and nextTest are the sound's own memory
// between calls: the occlusion it is moving towards and the time of its next line test, where 0
// marks a sound not tested yet.
void SndEnvComputeSound (const SndVector & position, int32_t send, SndSoundEnvironment * record, float * target, float * nextTest) {
    bool eax = SndGetEax();
    record->room = record->roomHF = eax ? send : SND_MB_SILENT;
    // Read before the test below, which overwrites nextTest.
    bool first = *nextTest == 0.0f;
    float previous = SndMillibelsToVolume(record->occlusion);
    float now = SndGetTimeSeconds();
    if (now > *nextTest) {
        SndVector l = SndGetListenerPosition();
        // The line starts below the listener's position, not at it.
        l.z -= LISTENER_RAISE;
        float x = position.x - l.x, y = position.y - l.y, z = position.z - l.z;
        float d2 = x * x + y * y + z * z;
        float factor = 1.0f;
        // A line is tested only with a created map, EAX on, a quality above 2 and a sound more
        // than 240 units away. The allowance per frame does not hold back a sound's first test.
        if (s_mapQuery && s_mapQuery->isCreated() && eax && d2 > NEAR_SQ && SndGetQuality() > 2 && (first || s_lineTests < MAX_LINE_TESTS)) {
            const float from[3] = { l.x, l.y, l.z };
            const float to[3] = { position.x, position.y, position.z };
            float hit = 1.0f;
            // A hit value of 0.75 or more does not count as blocked. The next test follows 1.5 to
            // just under 2 seconds later, and the random part spreads the sounds over different
            // frames.
            bool occluded = s_mapQuery->intersectLine(from, to, SND_MAP_LINE_FLAGS, &hit, 0.0f) && hit < 0.75f;
            *nextTest = now + (float)(1500 + SndScriptRandomBelow(500)) / 1000.0f;
            ++s_lineTests;
            if (occluded)
                factor = 0.4f - 0.2f * std::clamp(d2 / FAR_SQ, 0.0f, 1.0f);
        }
        *target = factor;
    }
    float v = *target;
    // A new sound takes its target at once. Others move by 0.5 a second without passing it, so
    // going from 1.0 to 0.4 takes 1.2 seconds.
    if (!first) {
        float step = 0.5f * SndGetTimeStepSeconds();
        v = previous < *target ? std::min(previous + step, *target) : std::max(previous - step, *target);
    }
    // The more muffled of the two wins, so a fade of the cap can only lower a sound, not raise it.
    record->occlusion = std::min(SndVolumeToMillibels(v), s_occlusionCap.current);
    for (unsigned i = 0; i < SND_SOUND_ENV_FIELDS; ++i) {
        if (i != UNCLAMPED_FIELD)
            ClampField(*record, i, SND_SOUND_ENV_FIELD_TABLE[i]);
    }
}

void SndEnvFadeOcclusionCap (float level, unsigned ms) {
    SndTypeFadeStart(s_occlusionCap, level, ms);
}

unsigned SndEnvGetCount () {
    return (unsigned)s_envTable.size();
}

const SndEnvironment & SndEnvGetTableEntry (unsigned index) {
    // The reference points into the table and is lost when the table is loaded again or cleared.
    ASSERT(index < s_envTable.size());
    return s_envTable[index];
}

const SndEnvironment & SndEnvGetCurrent () {
    return s_envCurrent;
}

int32_t SndEnvGetOcclusionCap () {
    return s_occlusionCap.current;
}

unsigned SndEnvGetLineTests () {
    return s_lineTests;
}

uint32_t SndScriptRandomBelow (uint32_t n) {
    // Draws from the scripts' generator; n = 0 gives 0 without a draw, where the remainder would
    // divide by zero.
    return n ? RandomNext(&s_random) % n : 0;
}
