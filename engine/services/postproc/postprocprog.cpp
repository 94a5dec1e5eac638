// The pass programs: compiled material files (AMAT) with a material
// header, a one-layer fallback and a DX9S program chunk holding a shared
// vs_2_0 vertex shader and each pass's ps_2_0 pixel shader, assembled
// here token by token.
//
// Every pass draws a mesh whose positions span [0, 1] in x and y: the
// vertex shader places it over the whole target (y down) and hands the
// position on as texture coordinates 0. Samplers read their textures
// clamped and filtered linearly.
#include "engine/services/postproc/postproclocal.h"

#include "base/rtl/err.h"
#include "base/rtl/math.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Shader token encoding.
constexpr uint32_t REG_TEMP = 0;
constexpr uint32_t REG_INPUT = 1;
constexpr uint32_t REG_CONST = 2;
constexpr uint32_t REG_TEXTURE = 3; // pixel shader input; address in vertex shaders
constexpr uint32_t REG_RASTOUT = 4;
constexpr uint32_t REG_TEXCRDOUT = 6;
constexpr uint32_t REG_COLOROUT = 8;
constexpr uint32_t REG_SAMPLER = 10;

constexpr uint32_t OP_MOV = 1;
constexpr uint32_t OP_ADD = 2;
constexpr uint32_t OP_MAD = 4;
constexpr uint32_t OP_MUL = 5;
constexpr uint32_t OP_DP3 = 8;
constexpr uint32_t OP_LRP = 18;
constexpr uint32_t OP_FRC = 19;
constexpr uint32_t OP_DCL = 31;
constexpr uint32_t OP_TEXLD = 66;
constexpr uint32_t OP_DEF = 81;
constexpr uint32_t OP_END = 0xffff;

// Two bits select the source of each component, x in the lowest pair: 0xe4 is 3, 2, 1, 0 from the
// top, which leaves the order as it is.
constexpr uint32_t SWIZZLE_XYZW = 0xe4;
constexpr uint32_t SWIZZLE_XXXX = 0x00;
constexpr uint32_t SWIZZLE_YYYY = 0x55;
constexpr uint32_t SWIZZLE_ZZZZ = 0xaa;
constexpr uint32_t SWIZZLE_WWWW = 0xff;
constexpr uint32_t MOD_NEGATE = 1;

// The register type is split: its low three bits go to bits 28 to 30 and the next two to bits 11
// and 12. A sampler, type 10, gives 0x20000000 and 0x800, so with bit 31 sampler 0 is 0xa0000800.
uint32_t RegBits (uint32_t type, uint32_t reg) {
    return 0x80000000u | (type & 7) << 28 | (type >> 3 & 3) << 11 | reg;
}

// The write mask has a bit per component from x upwards: 0x3 writes x and y, 0x7 leaves alpha
// alone.
uint32_t Dst (uint32_t type, uint32_t reg, uint32_t mask = 0xf) {
    return RegBits(type, reg) | mask << 16;
}

uint32_t Src (uint32_t type, uint32_t reg, uint32_t swizzle = SWIZZLE_XYZW, uint32_t modifier = 0) {
    return RegBits(type, reg) | swizzle << 16 | modifier << 24;
}

uint32_t R (uint32_t reg, uint32_t swizzle = SWIZZLE_XYZW, uint32_t modifier = 0) {
    return Src(REG_TEMP, reg, swizzle, modifier);
}

uint32_t C (uint32_t reg, uint32_t swizzle = SWIZZLE_XYZW, uint32_t modifier = 0) {
    return Src(REG_CONST, reg, swizzle, modifier);
}

uint32_t DR (uint32_t reg, uint32_t mask = 0xf) {
    return Dst(REG_TEMP, reg, mask);
}

// Collects one shader as two token lists, so that helpers can add a literal in the middle of their
// instructions and Finish still puts it ahead of the code. The named constants are kept beside the
// tokens, for WriteShader to store.
class CShader {
public:
    // The version token has to be the first word of the shader, so it opens the head list.
    explicit CShader(uint32_t version) { m_head.push_back(version); }

    // Declarations and literals go before the instructions.
    void Op (uint32_t opcode, std::initializer_list<uint32_t> params) {
        std::vector<uint32_t> & to = opcode == OP_DCL || opcode == OP_DEF ? m_head : m_tokens;
        // Bits 24 and up hold the number of parameter tokens that follow. A move with two
        // parameters is 0x02000001.
        to.push_back(opcode | (uint32_t)params.size() << 24);
        to.insert(to.end(), params);
    }
    void Def (uint32_t reg, float x, float y, float z, float w) { Op(OP_DEF, { Dst(REG_CONST, reg), MathFloatBits(x), MathFloatBits(y), MathFloatBits(z), MathFloatBits(w) }); }
    // A constant the material sets by name.
    void Named (const char name[], uint32_t reg) {
        // Helpers may ask for the same constant twice. The first register given for a name is the
        // one kept.
        for (const Constant & c : m_constants) {
            if (!strcmp(c.name, name))
                return;
        }
        m_constants.push_back({ name, reg });
    }
    std::vector<uint32_t> Finish () {
        std::vector<uint32_t> out = m_head;
        out.insert(out.end(), m_tokens.begin(), m_tokens.end());
        out.push_back(OP_END);
        return out;
    }

    struct Constant {
        // The pointer is stored, not the text, so the name has to outlive the shader. The callers
        // pass string literals.
        const char * name;
        uint32_t reg;
    };
    std::vector<Constant> m_constants;

private:
    std::vector<uint32_t> m_head;
    std::vector<uint32_t> m_tokens;
};

// Named constant registers of the pixel shaders.
constexpr uint32_t C_SCREEN_DIMS_INV = 0;
// Several names share register 0, which works because no pass uses two of them together.
constexpr uint32_t C_BLUR_PARAMS = 0;
constexpr uint32_t C_MOTION_BLUR = 0;
constexpr uint32_t C_BLOOM_AMOUNT = 0;
constexpr uint32_t C_SATURATION = 1;
constexpr uint32_t C_TINT_COLOR = 2;
constexpr uint32_t C_TINT_COMP = 3;
constexpr uint32_t C_DISTORT = 4;
// Literals.
constexpr uint32_t C_LUMINANCE = 5;
constexpr uint32_t C_ONE = 6;
// The same register as C_ONE. The wave pass therefore keeps its literal of ones in another
// register.
constexpr uint32_t C_ANGLE = 6;
constexpr uint32_t C_SINE = 7;

// The texture coordinates move by half a texel of the destination, so that
// each pixel samples at its own centre.
std::vector<uint32_t> VertexShader (std::vector<CShader::Constant> * constants) {
    CShader s(0xfffe0200);
    // Registers 0, 1 and 3 hold this shader's literals, which leaves 2 for the material's value.
    s.Named("PostProcTargetDimsInv", 2);
    s.Def(0, 2, -2, 0, 1);
    s.Def(1, -1, 1, 0, 0);
    s.Def(3, 0.5f, 0.5f, 0, 0);
    s.Op(OP_DCL, { 0x80000000u, Dst(REG_INPUT, 0) }); // dcl_position v0
    // Maps [0, 1] to clip space: x 0 and 1 become -1 and 1, while y 0 and 1 become 1 and -1, so y
    // runs down the screen.
    s.Op(OP_MAD, { Dst(REG_RASTOUT, 0, 0x3), Src(REG_INPUT, 0), C(0), C(1) });
    // Writes z = 0 and w = 1 from the last two components of literal 0.
    s.Op(OP_MOV, { Dst(REG_RASTOUT, 0, 0xc), C(0) });
    // Half of the inverse size is added to the position: on a target 160 pixels wide, x moves by
    // 1/320.
    s.Op(OP_MAD, { Dst(REG_TEXCRDOUT, 0, 0x3), C(2), C(3), Src(REG_INPUT, 0) });
    *constants = s.m_constants;
    return s.Finish();
}

void DeclareSamplers (CShader * s, unsigned count) {
    s->Op(OP_DCL, { 0x80000000u, Dst(REG_TEXTURE, 0, 0x3) }); // dcl t0.xy
    for (uint32_t i = 0; i < count; ++i)
        s->Op(OP_DCL, { 0x90000000u, Dst(REG_SAMPLER, i) }); // dcl_2d s#
}

uint32_t T0 () {
    return Src(REG_TEXTURE, 0);
}

uint32_t S (uint32_t sampler) {
    return Src(REG_SAMPLER, sampler);
}

// In ps_2_0 the colour output can be written by a plain move alone, so a pass computes in a
// temporary and copies it here last.
void Output (CShader * s, uint32_t reg) {
    s->Op(OP_MOV, { Dst(REG_COLOROUT, 0), R(reg) });
}

// r0 = scene + bloom x amount (add-smooth: scaled by 1 - scene), read at
// the coordinates in register coords (t0 when coords is ~0).
void ComposeBloom (CShader * s, bool addSmooth, uint32_t coords) {
    // The bloom and scene textures are read at the same place, so a distorted coordinate shifts
    // both together.
    uint32_t at = coords == ~0u ? T0() : R(coords);
    s->Named("BloomAmount", C_BLOOM_AMOUNT);
    s->Op(OP_TEXLD, { DR(0), at, S(0) });
    s->Op(OP_TEXLD, { DR(1), at, S(1) });
    if (addSmooth) {
        s->Def(C_ONE, 1, 1, 1, 1);
        // The room left above the scene. With scene 0.8, bloom 0.5 and amount 1, the result is 0.8
        // + 0.5 x 0.2 = 0.9, where the plain sum would reach 1.3.
        s->Op(OP_ADD, { DR(2), C(C_ONE), R(0, SWIZZLE_XYZW, MOD_NEGATE) });
        s->Op(OP_MUL, { DR(1), R(1), C(C_BLOOM_AMOUNT) });
        s->Op(OP_MAD, { DR(0, 0x7), R(1), R(2), R(0) });
    } else {
        s->Op(OP_MAD, { DR(0, 0x7), R(1), C(C_BLOOM_AMOUNT), R(0) });
    }
}

// r0.rgb = lerp(grey, r0, saturation).
void Desaturate (CShader * s) {
    s->Named("PostProcSaturation", C_SATURATION);
    // The weights add up to 1, so a grey pixel keeps its brightness.
    s->Def(C_LUMINANCE, 0.299f, 0.587f, 0.114f, 0);
    s->Op(OP_DP3, { DR(2), R(0), C(C_LUMINANCE) });
    // Saturation 1 keeps the colour and 0 leaves the grey. Pure red has grey 0.299, so at 0.25 its
    // red becomes 0.25 + 0.75 x 0.299, about 0.47.
    s->Op(OP_LRP, { DR(0, 0x7), C(C_SATURATION, SWIZZLE_XXXX), R(0), R(2) });
}

// r0.rgb *= 1 - amount x (1 - colour).
void Tint (CShader * s) {
    s->Named("PostProcTintColor", C_TINT_COLOR);
    s->Named("PostProcTintColorComp", C_TINT_COMP);
    s->Def(C_ONE, 1, 1, 1, 1);
    // The constant holds 1 - colour in rgb and the amount in w. For a channel where the tint
    // colour is 0, amount 0.5 gives a factor of 1 - 1 x 0.5 = 0.5.
    s->Op(OP_MAD, { DR(3), C(C_TINT_COMP, SWIZZLE_XYZW, MOD_NEGATE), C(C_TINT_COMP, SWIZZLE_WWWW), C(C_ONE) });
    s->Op(OP_MUL, { DR(0, 0x7), R(0), R(3) });
}

// Assembles the code of one pass. The number of samplers declared has to match PassTextureCount,
// because the material's texture tables are built from that count.
std::vector<uint32_t> PixelShader (EPostProcPass pass, std::vector<CShader::Constant> * constants) {
    CShader s(0xffff0200);
    switch (pass) {
        case POSTPROC_PASS_COPY:
        case POSTPROC_PASS_DOWNSAMPLE:
            DeclareSamplers(&s, 1);
            s.Named("ScreenDimsInv", C_SCREEN_DIMS_INV);
            s.Op(OP_TEXLD, { DR(0), T0(), S(0) });
            Output(&s, 0);
            break;
        case POSTPROC_PASS_BLUR_H:
        case POSTPROC_PASS_BLUR_V: {
            // Five taps weighted 1, 4, 6, 4, 1.
            DeclareSamplers(&s, 1);
            s.Named("BlurParams", C_BLUR_PARAMS);
            bool horizontal = pass == POSTPROC_PASS_BLUR_H;
            // The axis literal cancels the other direction, so both blur passes share the same
            // code and the same constant.
            s.Def(1, horizontal ? 1.0f : 0.0f, horizontal ? 0.0f : 1.0f, 0, 0);
            // These are 1/16, 4/16 and 6/16. Over five taps they add up to 1, so the blur does not
            // change the overall brightness.
            s.Def(2, 0.0625f, 0.25f, 0.375f, 0);
            s.Op(OP_MUL, { DR(0, 0x3), C(C_BLUR_PARAMS), C(1) });
            s.Op(OP_ADD, { DR(1, 0x3), T0(), R(0) });
            // Built on r1, so the outer tap lies two steps from the centre; r4 does the same on
            // the other side.
            s.Op(OP_ADD, { DR(2, 0x3), R(1), R(0) });
            s.Op(OP_ADD, { DR(3, 0x3), T0(), R(0, SWIZZLE_XYZW, MOD_NEGATE) });
            s.Op(OP_ADD, { DR(4, 0x3), R(3), R(0, SWIZZLE_XYZW, MOD_NEGATE) });
            s.Op(OP_TEXLD, { DR(5), T0(), S(0) });
            // Each sample replaces the coordinates in its own register, so all four offsets have
            // to be computed before the first of these reads.
            s.Op(OP_TEXLD, { DR(1), R(1), S(0) });
            s.Op(OP_TEXLD, { DR(2), R(2), S(0) });
            s.Op(OP_TEXLD, { DR(3), R(3), S(0) });
            s.Op(OP_TEXLD, { DR(4), R(4), S(0) });
            s.Op(OP_MUL, { DR(5), R(5), C(2, SWIZZLE_ZZZZ) });
            // Taps at equal distance share a weight, so each pair is added first and scaled once.
            s.Op(OP_ADD, { DR(1), R(1), R(3) });
            s.Op(OP_MAD, { DR(5), R(1), C(2, SWIZZLE_YYYY), R(5) });
            s.Op(OP_ADD, { DR(2), R(2), R(4) });
            s.Op(OP_MAD, { DR(5), R(2), C(2, SWIZZLE_XXXX), R(5) });
            Output(&s, 5);
            break;
        }
        case POSTPROC_PASS_MOTION_BLUR:
            // The previous frame, its contrast set by the parameter, blended
            // over the current one by the strength (the output's alpha).
            DeclareSamplers(&s, 1);
            s.Named("MotionBlur", C_MOTION_BLUR);
            s.Op(OP_TEXLD, { DR(0), T0(), S(0) });
            // rgb becomes colour x y + x. With y = 2 and x = -0.5, a mid grey of 0.5 stays at 0.5
            // while other values move away from it.
            s.Op(OP_MAD, { DR(0, 0x7), R(0), C(C_MOTION_BLUR, SWIZZLE_YYYY), C(C_MOTION_BLUR, SWIZZLE_XXXX) });
            // The render state block of this pass blends by source alpha, so this value is the
            // share of the previous frame.
            s.Op(OP_MOV, { DR(0, 0x8), C(C_MOTION_BLUR, SWIZZLE_WWWW) });
            Output(&s, 0);
            break;
        case POSTPROC_PASS_BLOOM:
        case POSTPROC_PASS_BLOOM_ADD_SMOOTH:
            DeclareSamplers(&s, 2);
            ComposeBloom(&s, pass == POSTPROC_PASS_BLOOM_ADD_SMOOTH, ~0u);
            Output(&s, 0);
            break;
        case POSTPROC_PASS_SATURATION:
            DeclareSamplers(&s, 2);
            ComposeBloom(&s, false, ~0u);
            Desaturate(&s);
            Output(&s, 0);
            break;
        case POSTPROC_PASS_TINT:
            DeclareSamplers(&s, 2);
            ComposeBloom(&s, false, ~0u);
            Desaturate(&s);
            Tint(&s);
            Output(&s, 0);
            break;
        case POSTPROC_PASS_WAVE: {
            // x moves by amplitude x sin(frequency x y + phase); the sine of
            // the angle brought into [-pi, pi) by a polynomial.
            DeclareSamplers(&s, 2);
            s.Named("DistortAFT", C_DISTORT);
            const float pi = 3.14159265f;
            s.Def(C_ANGLE, 1 / (2 * pi), 0.5f, 2 * pi, -pi);
            // The series for the sine up to the seventh power, highest term first, as the steps
            // below use it.
            s.Def(C_SINE, -1.0f / 5040, 1.0f / 120, -1.0f / 6, 1);
            // The angle is y x frequency + phase, from the second and third components of the
            // constant.
            s.Op(OP_MAD, { DR(4, 0x1), Src(REG_TEXTURE, 0, SWIZZLE_YYYY), C(C_DISTORT, SWIZZLE_YYYY), C(C_DISTORT, SWIZZLE_ZZZZ) });
            // Turns are counted with half a turn added, the whole turns are dropped, and the rest
            // is scaled back. An angle of 3 pi gives 1.5 + 0.5 = 2, fraction 0, hence -pi, which
            // has the same sine.
            s.Op(OP_MAD, { DR(4, 0x1), R(4, SWIZZLE_XXXX), C(C_ANGLE, SWIZZLE_XXXX), C(C_ANGLE, SWIZZLE_YYYY) });
            s.Op(OP_FRC, { DR(4, 0x1), R(4, SWIZZLE_XXXX) });
            s.Op(OP_MAD, { DR(4, 0x1), R(4, SWIZZLE_XXXX), C(C_ANGLE, SWIZZLE_ZZZZ), C(C_ANGLE, SWIZZLE_WWWW) });
            s.Op(OP_MUL, { DR(5, 0x1), R(4, SWIZZLE_XXXX), R(4, SWIZZLE_XXXX) });
            // Nested evaluation in the squared angle held in r5. The last multiplication by the
            // angle itself turns the even series into the sine.
            s.Op(OP_MAD, { DR(6, 0x1), R(5, SWIZZLE_XXXX), C(C_SINE, SWIZZLE_XXXX), C(C_SINE, SWIZZLE_YYYY) });
            s.Op(OP_MAD, { DR(6, 0x1), R(6, SWIZZLE_XXXX), R(5, SWIZZLE_XXXX), C(C_SINE, SWIZZLE_ZZZZ) });
            s.Op(OP_MAD, { DR(6, 0x1), R(6, SWIZZLE_XXXX), R(5, SWIZZLE_XXXX), C(C_SINE, SWIZZLE_WWWW) });
            s.Op(OP_MUL, { DR(6, 0x1), R(6, SWIZZLE_XXXX), R(4, SWIZZLE_XXXX) });
            // The coordinates go to r7 because the composition and the tint overwrite r0 to r3.
            s.Op(OP_MOV, { DR(7, 0x3), T0() });
            s.Op(OP_MAD, { DR(7, 0x1), R(6, SWIZZLE_XXXX), C(C_DISTORT, SWIZZLE_XXXX), R(7, SWIZZLE_XXXX) });
            // The composition reads r7; its literals must not take the
            // registers of the wave's own.
            ComposeBloom(&s, false, 7);
            Desaturate(&s);
            s.Named("PostProcTintColor", C_TINT_COLOR);
            s.Named("PostProcTintColorComp", C_TINT_COMP);
            // Register 8, since 6 and 7 hold the angle and sine literals. This is why the tint is
            // written out here rather than taken from Tint, which defines register 6.
            s.Def(C_ONE + 2, 1, 1, 1, 1);
            s.Op(OP_MAD, { DR(3), C(C_TINT_COMP, SWIZZLE_XYZW, MOD_NEGATE), C(C_TINT_COMP, SWIZZLE_WWWW), C(C_ONE + 2) });
            s.Op(OP_MUL, { DR(0, 0x7), R(0), R(3) });
            Output(&s, 0);
            break;
        }
        case POSTPROC_PASS_KINDS:
            // The count is not a pass. A new pass needs a case here and, if it reads two textures,
            // one in PassTextureCount too.
            FATAL("No valid case for switch variable 'pass'");
    }
    *constants = s.m_constants;
    return s.Finish();
}

// Little-endian bytes with self-relative offsets.
class CWriter {
public:
    // Positions in this buffer are kept as offsets, not pointers, because the vector moves its
    // storage as it grows.
    std::vector<uint8_t> m_bytes;

    uint32_t Here () const { return (uint32_t)m_bytes.size(); }
    // Returns where the word went, so that a caller can write a 0 now and fill it in once the
    // value is known.
    uint32_t Word (uint32_t w) {
        uint32_t at = Here();
        uint8_t b[4];
        memcpy(b, &w, 4);
        m_bytes.insert(m_bytes.end(), b, b + 4);
        return at;
    }
    void Put (uint32_t at, uint32_t w) { memcpy(&m_bytes[at], &w, 4); }
    // The stored offset counts from the field itself: a field at 20 that refers to 52 holds 32.
    // The data can then be loaded at any address without adjustment.
    void Link (uint32_t field, uint32_t target) { Put(field, (uint32_t)((int32_t)target - (int32_t)field)); }
    uint32_t Words (const std::vector<uint32_t> & words) {
        uint32_t at = Here();
        for (uint32_t w : words)
            Word(w);
        return at;
    }
    // Ends the text with a zero and pads to four bytes, so that the words after it stay aligned.
    // "MotionBlur" takes 11 bytes and is padded to 12.
    void Text (const char text[]) {
        for (const char * c = text; *c; ++c)
            m_bytes.push_back((uint8_t)*c);
        m_bytes.push_back(0);
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }
    // A chunk header; EndChunk writes its size.
    uint32_t BeginChunk (uint32_t tag) {
        Word(tag);
        return Word(0);
    }
    // The size covers what follows the size field, leaving out the 8 bytes of tag and size that a
    // reader steps over separately.
    void EndChunk (uint32_t sizeField) { Put(sizeField, Here() - sizeField - 4); }
};

// Stored low byte first, 0x54414d41 becomes 41 4d 41 54, the four letters the file starts with.
constexpr uint32_t TAG_AMAT = 0x54414d41;
constexpr uint32_t TAG_GRMT = 0x544d5247;
constexpr uint32_t TAG_GRSN = 0x4e535247;
constexpr uint32_t TAG_DX9S = 0x53395844;
constexpr uint32_t TAG_SHDS = 0x53444853;
constexpr uint32_t TAG_TECH = 0x48434554;
constexpr uint32_t TAG_PASS = 0x53534150;

// Render states 7 and 14 have no reset default in the program blocks;
// frame blending does.
constexpr uint32_t RS_SRCBLEND = 19;
constexpr uint32_t RS_DESTBLEND = 20;
constexpr uint32_t RS_ALPHABLENDENABLE = 27;
constexpr uint32_t BLEND_SRCALPHA = 5;
constexpr uint32_t BLEND_INVSRCALPHA = 6;
// Sampler states and their values.
constexpr uint32_t SAMP_ADDRESSU = 1;
constexpr uint32_t SAMP_ADDRESSV = 2;
constexpr uint32_t SAMP_MAGFILTER = 5;
constexpr uint32_t SAMP_MINFILTER = 6;
constexpr uint32_t SAMP_MIPFILTER = 7;
constexpr uint32_t ADDRESS_CLAMP = 3;
constexpr uint32_t FILTER_NONE = 0;
constexpr uint32_t FILTER_LINEAR = 2;

// Writes one shader chunk and points its table entry at the chunk's tag. The fixed fields come
// first with empty links, which are filled as the tokens, registers and names are appended behind
// them.
void WriteShader (CWriter * w, uint32_t tableEntry, const std::vector<uint32_t> & tokens, const std::vector<CShader::Constant> & constants) {
    uint32_t start = w->Here();
    w->Link(tableEntry, start);
    uint32_t sizeField = w->BeginChunk(TAG_SHDS);
    w->Word((uint32_t)tokens.size());
    uint32_t tokenField = w->Word(0);
    w->Word((uint32_t)constants.size());
    uint32_t regField = w->Word(0);
    uint32_t nameField = w->Word(0);
    w->Link(tokenField, w->Words(tokens));
    std::vector<uint32_t> regs;
    for (const CShader::Constant & c : constants)
        regs.push_back(1u << 16 | c.reg);
    w->Link(regField, w->Words(regs));
    uint32_t names = w->Here();
    w->Link(nameField, names);
    // The name table is reserved whole before the texts, so that its entries lie side by side and
    // can be found by index.
    for (size_t i = 0; i < constants.size(); ++i)
        w->Word(0);
    for (size_t i = 0; i < constants.size(); ++i) {
        w->Link(names + 4 * (uint32_t)i, w->Here());
        w->Text(constants[i].name);
    }
    w->EndChunk(sizeField);
}

// Lays out the material file in one forward run. Counts and empty tables are written first and
// linked when their contents follow, so an added field has to go in its exact place in the
// sequence.
std::vector<uint8_t> BuildProgram (EPostProcPass pass, unsigned textureCount) {
    CWriter w;
    w.Word(TAG_AMAT);
    w.Word(4);

    // Material header: no texture coordinate sets, the textures, sort code
    // 0, every texture sampled by every technique.
    uint32_t header = w.BeginChunk(TAG_GRMT);
    // One bit per texture: one texture gives 1, two give 3.
    uint32_t used = (1u << textureCount) - 1;
    w.Word(0 | textureCount << 8);
    w.Word(0);
    for (unsigned t = 0; t < 4; ++t)
        w.Word(used);
    w.EndChunk(header);

    // The fixed-function layer: the first texture as it is.
    uint32_t layers = w.BeginChunk(TAG_GRSN);
    w.Word(1);
    uint32_t fields = w.Here();
    for (unsigned i = 0; i < 5; ++i)
        w.Word(0);
    const uint32_t layerValues[5] = { 0, 0, 0xffffffff, 0, 0 }; // op, coordinates, transform, flags, texture
    // Each field is a link to its own value word, not the value itself.
    for (unsigned i = 0; i < 5; ++i)
        w.Link(fields + 4 * i, w.Word(layerValues[i]));
    w.EndChunk(layers);

    uint32_t programSize = w.BeginChunk(TAG_DX9S);
    w.Word(textureCount);
    uint32_t descTable = w.Word(0);
    w.Word(2);
    uint32_t shaderTable = w.Word(0);
    w.Word(1);
    uint32_t techTable = w.Word(0);

    uint32_t descs = w.Here();
    w.Link(descTable, descs);
    for (unsigned i = 0; i < textureCount; ++i)
        w.Word(0);
    // A word of bits for the states present, then one value per set bit in rising order of state
    // number. Clamping stops the blur taps near an edge from reading the opposite side of the
    // picture.
    const std::vector<uint32_t> samplerBlock = { 1u << SAMP_ADDRESSU | 1u << SAMP_ADDRESSV | 1u << SAMP_MAGFILTER | 1u << SAMP_MINFILTER | 1u << SAMP_MIPFILTER, ADDRESS_CLAMP, ADDRESS_CLAMP, FILTER_LINEAR, FILTER_LINEAR, FILTER_NONE };
    for (unsigned i = 0; i < textureCount; ++i) {
        w.Link(descs + 4 * i, w.Here());
        w.Word(i);
        w.Word((uint32_t)samplerBlock.size());
        uint32_t blockField = w.Word(0);
        w.Link(blockField, w.Words(samplerBlock));
    }

    uint32_t shaders = w.Here();
    w.Link(shaderTable, shaders);
    // Entry 0 is filled with the pixel shader and entry 1 with the vertex shader.
    w.Word(0);
    w.Word(0);
    std::vector<CShader::Constant> constants;
    std::vector<uint32_t> pixel = PixelShader(pass, &constants);
    WriteShader(&w, shaders, pixel, constants);
    std::vector<CShader::Constant> vertexConstants;
    std::vector<uint32_t> vertex = VertexShader(&vertexConstants);
    WriteShader(&w, shaders + 4, vertex, vertexConstants);

    uint32_t techs = w.Here();
    w.Link(techTable, techs);
    w.Word(0);
    w.Link(techs, w.Here());
    w.Word(TAG_TECH);
    w.Word(0);
    uint32_t nameField = w.Word(0);
    w.Word(0);
    w.Word(1);
    uint32_t passTableField = w.Word(0);
    w.Word(0x200 | 0x200u << 16);
    w.Link(nameField, w.Here());
    w.Text("low");
    uint32_t passTable = w.Here();
    w.Link(passTableField, passTable);
    w.Word(0);
    w.Link(passTable, w.Here());
    w.Word(TAG_PASS);
    w.Word(0);
    std::vector<uint32_t> render;
    // The values follow the bits in rising state number, here 19, 20 and 27, after a second word
    // of 0. Motion blur mixes source x alpha + target x (1 - alpha); the other passes switch
    // blending off and replace the target.
    if (pass == POSTPROC_PASS_MOTION_BLUR)
        render = { 1u << RS_SRCBLEND | 1u << RS_DESTBLEND | 1u << RS_ALPHABLENDENABLE, 0, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 1 };
    else
        render = { 1u << RS_ALPHABLENDENABLE, 0, 0 };
    w.Word((uint32_t)render.size());
    uint32_t renderField = w.Word(0);
    w.Word(textureCount);
    uint32_t samplerField = w.Word(0);
    w.Word(0);
    w.Word(1);
    w.Word(textureCount);
    uint32_t texGenField = w.Word(0);
    uint32_t bindField = w.Word(0);
    w.Word(0);
    w.Word(0);
    w.Link(renderField, w.Words(render));
    std::vector<uint32_t> indices, texGen, bindings;
    // Sampler and texture are paired by index, so sampler 0 reads the first texture and sampler 1
    // the second.
    for (unsigned i = 0; i < textureCount; ++i) {
        indices.push_back(i);
        texGen.push_back(0);
        bindings.push_back(i);
    }
    w.Link(samplerField, w.Words(indices));
    w.Link(texGenField, w.Words(texGen));
    w.Link(bindField, w.Words(bindings));
    w.EndChunk(programSize);
    return w.m_bytes;
}

struct ProgramData {
    std::vector<uint8_t> bytes;
    unsigned textureCount;
};

// The composing passes read the scene and the blurred bloom, the others a single picture.
unsigned PassTextureCount (EPostProcPass pass) {
    switch (pass) {
        case POSTPROC_PASS_BLOOM:
        case POSTPROC_PASS_BLOOM_ADD_SMOOTH:
        case POSTPROC_PASS_TINT:
        case POSTPROC_PASS_SATURATION:
        case POSTPROC_PASS_WAVE:
            return 2;
        default:
            return 1;
    }
}

} // namespace

void IPostProcPassProgram (EPostProcPass pass, const uint8_t ** bytes, unsigned * byteCount, unsigned * textureCount) {
    ASSERT(pass < POSTPROC_PASS_KINDS);
    static ProgramData s_programs[POSTPROC_PASS_KINDS];
    ProgramData & p = s_programs[pass];
    // Each program is built on first request, and empty bytes mark one not yet built. The bytes do
    // not change afterwards, so the pointers handed out stay valid. No lock guards the fill, so
    // calls have to stay on one thread.
    if (p.bytes.empty()) {
        p.textureCount = PassTextureCount(pass);
        p.bytes = BuildProgram(pass, p.textureCount);
    }
    *bytes = p.bytes.data();
    *byteCount = (unsigned)p.bytes.size();
    *textureCount = p.textureCount;
}
