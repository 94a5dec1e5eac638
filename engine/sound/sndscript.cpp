// Sound scripts and reverb environments. No environment is loaded yet: the
// environment file reads as holding none.
#include "engine/sound/sndscript.h"
#include "base/rtl/log.h"
#include "base/rtl/rand.h"
#include "engine/sound/sndlocal.h"
#include <cstring>
#include <unordered_map>
#include <vector>

int SndLoadEnvironments (const wchar_t[]) {
    return 0;
}

namespace {

constexpr unsigned MAX_PATH_CHARS = 260;
constexpr int32_t PC_ENDED = -1;
constexpr uint32_t NO_HANDLE_MARKER = 0x80000000;
constexpr uint32_t MUSIC_FILE_ONLY = 0x10000000;
constexpr uint32_t MODE_3D_FLAGS[3] = { 0, SND_FLAG_3D | SND_FLAG_DISTANCE, SND_FLAG_3D | SND_FLAG_DISTANCE | SND_FLAG_MOVING };

class CScriptCode : public HandleObject {
public:
    std::vector<uint8_t> m_code;
    std::vector<wchar_t> m_chars;
    std::vector<unsigned> m_strings;
    std::wstring m_baseDir;
};

class CScriptContext : public HandleObject {
public:
    CScriptCode * m_code = nullptr;
    SndInfo m_info{};
    uint32_t m_initialFlags = 0;
    int32_t m_category3dMode = 3;
    int32_t m_pc = 0;
    int32_t m_stack[SND_SCRIPT_STACK] = {};
    unsigned m_count = 0;
    int32_t m_vars[SND_SCRIPT_VARS] = {};
    std::vector<HSound> m_sounds;
    int32_t m_environment = -1;
    bool m_envFlag = false;
    std::unordered_map<uint32_t, int32_t> m_values;

    ~CScriptContext() override {
        for (HSound sound : m_sounds)
            HandleClose(sound);
        if (m_code)
            m_code->HandleObjectRelease();
    }
};

TRandom s_random{};

// Pop and top on an empty stack read the bottom slot; a push on a full one
// is dropped.
int32_t Pop (CScriptContext * ctx) {
    if (!ctx->m_count)
        return ctx->m_stack[0];
    return ctx->m_stack[--ctx->m_count];
}

int32_t PopRange (CScriptContext * ctx, int32_t low, int32_t high) {
    int32_t v = Pop(ctx);
    return (v < low || v > high) ? low : v;
}

void Push (CScriptContext * ctx, int32_t v) {
    if (ctx->m_count < SND_SCRIPT_STACK)
        ctx->m_stack[ctx->m_count++] = v;
}

int32_t & Var (CScriptContext * ctx, uint8_t index) {
    return ctx->m_vars[index < SND_SCRIPT_VARS ? index : 0];
}

// A value in [lo, hi]; a span of all 2^32 values is drawn as two raw words.
int32_t RandomBetween (int32_t a, int32_t b) {
    int32_t lo = a < b ? a : b;
    int32_t hi = a < b ? b : a;
    uint32_t span = (uint32_t)hi - (uint32_t)lo;
    if (span == 0xFFFFFFFFu)
        return (int32_t)((RandomNext(&s_random) << 16) ^ RandomNext(&s_random));
    return (int32_t)((uint32_t)lo + RandomNext(&s_random) % (span + 1));
}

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
    if (name.size() >= MAX_PATH_CHARS)
        name.resize(MAX_PATH_CHARS - 1);
    std::wmemcpy(out, name.c_str(), name.size() + 1);
    return true;
}

void ResetAfterPlay (CScriptContext * ctx) {
    ctx->m_info.flags = ctx->m_initialFlags;
    ctx->m_info.volumeEnvelope = {};
    ctx->m_info.panEnvelope = {};
    ctx->m_info.pitchEnvelope = {};
}

void Play (CScriptContext * ctx, int32_t index) {
    if ((ctx->m_info.flags & SND_FLAG_TYPE_MASK) == SND_TYPE_MUSIC) {
        // Music streams come with the music module; until then a music
        // play starts nothing.
        ctx->m_info.flags |= MUSIC_FILE_ONLY;
        ResetAfterPlay(ctx);
        return;
    }
    if (ctx->m_category3dMode == 3) {
        SndCategory * category = SndCategoryGet(ctx->m_info.category);
        int32_t mode = category ? category->Get3dMode() : 0;
        if (mode < 0 || mode > 2)
            mode = 0;
        ctx->m_category3dMode = mode;
        ctx->m_info.flags |= MODE_3D_FLAGS[mode];
    }
    wchar_t name[MAX_PATH_CHARS];
    if (ResolveName(ctx->m_code, index, name)) {
        HSound sound = SndPlayEx(name, ctx->m_info);
        if (sound)
            ctx->m_sounds.push_back(sound);
    }
    ResetAfterPlay(ctx);
}

template <class T>
void AddEnvelopeKey (SndEnvelope<T> & env, T value, uint32_t time) {
    if (env.m_keys.empty() && time != 0)
        env.AddKey(value, 0);
    env.AddKey(value, time);
}

void Prune (CScriptContext * ctx) {
    for (size_t i = 0; i < ctx->m_sounds.size();) {
        if (SndIsPlaying(ctx->m_sounds[i])) {
            ++i;
            continue;
        }
        HandleClose(ctx->m_sounds[i]);
        ctx->m_sounds[i] = ctx->m_sounds.back();
        ctx->m_sounds.pop_back();
    }
}

bool Busy (const CScriptContext * ctx) {
    return !ctx->m_sounds.empty();
}

// The bytes of operands that follow each opcode.
unsigned OperandBytes (uint8_t op) {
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

constexpr uint8_t OP_COUNT = 48;

CScriptContext * GetContext (HSndScriptContext context) {
    return HandleGetAs<CScriptContext>(context, SND_SCRIPT_CONTEXT_KEY);
}

} // namespace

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
        if (slash != std::wstring::npos && slash + 1 < MAX_PATH_CHARS)
            code->m_baseDir = p.substr(0, slash + 1);
    }
    if (const void * data = RiffLockChunk(riff, SND_SCRIPT_CHUNK_STRINGS, &bytes)) {
        code->m_chars.resize(bytes / 2);
        std::memcpy(code->m_chars.data(), data, bytes / 2 * 2);
        RiffUnlockChunk(riff, SND_SCRIPT_CHUNK_STRINGS);
    }
    code->m_chars.push_back(0);
    // Every string starts after the 0 that ends the one before; the final
    // appended 0 starts no string of its own.
    for (size_t i = 0; i + 1 < code->m_chars.size(); ++i) {
        code->m_strings.push_back((unsigned)i);
        while (code->m_chars[i])
            ++i;
    }
    if (const void * data = RiffLockChunk(riff, SND_SCRIPT_CHUNK_CODE, &bytes)) {
        code->m_code.assign((const uint8_t *)data, (const uint8_t *)data + bytes);
        RiffUnlockChunk(riff, SND_SCRIPT_CHUNK_CODE);
    }
    code->m_code.push_back(10);
    return HandleCreateAs<HSndScriptCode>(code, "HSndScriptCode", SND_SCRIPT_CODE_KEY);
}

HSndScriptContext SndScriptContextCreate (HSndScriptCode code, const SndVector & position, float distance, uint32_t flags) {
    auto * object = HandleGetAs<CScriptCode>(code, SND_SCRIPT_CODE_KEY);
    if (!object)
        return nullptr;
    auto * ctx = new CScriptContext;
    object->HandleObjectAddRef();
    ctx->m_code = object;
    ctx->m_initialFlags = (flags & 0x8001A000) | SND_TYPE_EFFECT;
    ctx->m_info.flags = ctx->m_initialFlags;
    ctx->m_info.pitch = 1.0f;
    ctx->m_info.position = position;
    ctx->m_info.distance = distance;
    return HandleCreateAs<HSndScriptContext>(ctx, "HSndScriptContext", SND_SCRIPT_CONTEXT_KEY);
}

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
        if (step >= SND_SCRIPT_MAX_STEPS || pc >= size || code[pc] >= OP_COUNT || pc + 1 + OperandBytes(code[pc]) > size) {
            ctx->m_pc = PC_ENDED;
            break;
        }
        const uint8_t op = code[pc];
        const uint8_t * operand = &code[pc + 1];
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
                int32_t b = Pop(ctx), a = Pop(ctx);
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
                int32_t target = operand[0] | (operand[1] << 8);
                bool jump = op == 9 || ((Pop(ctx) == 0) == (op == 7));
                if (jump)
                    next = target;
                break;
            }
            case 10:
                next = PC_ENDED;
                break;
            case 11: {
                ctx->m_pc = next;
                int32_t t = Pop(ctx);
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
                if ((m == 1 || m == 2) && !(info.flags & SND_FLAG_PAN))
                    info.flags |= MODE_3D_FLAGS[m];
                break;
            }
            case 18:
                PopRange(ctx, 0, 4);
                break;
            case 19: {
                int32_t t = Pop(ctx);
                info.playTime = (uint32_t)t;
                if (t)
                    info.flags |= SND_FLAG_LOOP_COUNT;
                else if (!(ctx->m_initialFlags & NO_HANDLE_MARKER))
                    info.flags |= SND_FLAG_LOOPING;
                break;
            }
            case 20: {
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
                if (type >= SND_NUM_TYPES)
                    type = SND_TYPE_EFFECT;
                info.flags = (info.flags & ~SND_FLAG_TYPE_MASK) | type | SND_FLAG_CATEGORY;
                break;
            }
            case 25:
                Push(ctx, SndGetMusicState());
                break;
            case 26:
                // Music streams come with the music module: the operands are
                // taken and nothing starts.
                Pop(ctx);
                Pop(ctx);
                Pop(ctx);
                Pop(ctx);
                break;
            case 27:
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
                ctx->m_envFlag = true;
                break;
            case 30:
                Push(ctx, 0);
                break;
            case 31:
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
                Push(ctx, (int32_t)((1u << (b % 32)) & (uint32_t)SndGetKeyValue(SND_KEY_MUSIC_PARAM)));
                break;
            }
            case 36:
                info.flags |= SND_FLAG_LEVEL;
                break;
            case 37:
                SndInvokeCallback((uint32_t)Pop(ctx));
                break;
            case 38:
                Pop(ctx);
                break;
            case 39: {
                int32_t b = Pop(ctx), a = Pop(ctx), x = Pop(ctx);
                int32_t lo = a < b ? a : b;
                int32_t hi = a < b ? b : a;
                int32_t r = RandomBetween(a, b);
                if (r == x) {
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
                SndFadeType((unsigned)type, level / 100.0f, (unsigned)(t < 0 ? 0 : t));
                break;
            }
            case 42:
                // The occlusion cap comes with the reverb environments.
                PopRange(ctx, 0, 100);
                Pop(ctx);
                break;
            case 43:
                info.distance = (float)Pop(ctx) * 12.0f;
                break;
            case 44: {
                uint32_t k = (uint32_t)Pop(ctx);
                ctx->m_values[k] = Pop(ctx);
                break;
            }
            case 45: {
                auto it = ctx->m_values.find((uint32_t)Pop(ctx));
                Push(ctx, it == ctx->m_values.end() ? 0 : it->second);
                break;
            }
            case 46: {
                uint32_t k = (uint32_t)Pop(ctx);
                SndSetKeyValue(k, Pop(ctx));
                break;
            }
            case 47:
                Push(ctx, SndGetKeyValue((uint32_t)Pop(ctx)));
                break;
            default:
                break;
        }
        ctx->m_pc = next;
    }
    return Busy(ctx) ? 100 : 0;
}

void SndScriptStop (HSndScriptContext context, unsigned fadeMs) {
    CScriptContext * ctx = GetContext(context);
    if (!ctx)
        return;
    ctx->m_pc = PC_ENDED;
    for (HSound sound : ctx->m_sounds) {
        SndStop(sound, fadeMs);
        HandleClose(sound);
    }
    ctx->m_sounds.clear();
}

void SndScriptSetPosition (HSndScriptContext context, const SndVector & position) {
    if (CScriptContext * ctx = GetContext(context)) {
        ctx->m_info.position = position;
        for (HSound sound : ctx->m_sounds)
            SndSetPosition(sound, position);
    }
}

void SndScriptSetVolume (HSndScriptContext context, float volume) {
    if (CScriptContext * ctx = GetContext(context))
        for (HSound sound : ctx->m_sounds)
            SndSetVolume(sound, volume);
}

int32_t SndScriptGetEnvironment (HSndScriptContext context) {
    CScriptContext * ctx = GetContext(context);
    return ctx ? ctx->m_environment : -1;
}

float SndScriptGetLevel (HSndScriptContext context) {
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
    ctx->m_envFlag = false;
    return true;
}

void SndScriptReset (HSndScriptContext context) {
    CScriptContext * ctx = GetContext(context);
    if (!ctx)
        return;
    for (HSound sound : ctx->m_sounds)
        HandleClose(sound);
    ctx->m_sounds.clear();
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

unsigned SndScriptGetSoundCount (HSndScriptContext context) {
    CScriptContext * ctx = GetContext(context);
    return ctx ? (unsigned)ctx->m_sounds.size() : 0;
}
