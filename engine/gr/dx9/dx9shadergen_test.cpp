/*
 * Checks the vertex shader generator by comparing whole vs_1_1 token streams. A small assembler
 * turns readable listings into tokens, Generate runs IDxShaderGenerate for a key of flags, vertex
 * format and coordinate words, and the tests compare the two streams along with the constant map.
 * Since the comparison is exact, instruction order, register numbers and the placing of literals
 * are all part of what is tested. The later tests look at single properties instead: logged bad
 * sources, values shared between users, and the limit on constant registers.
 */
#include "engine/gr/dx9/dx9shadercache.h"
#include "engine/gr/dx9/test/dx9drawtest.h"
#include "engine/gr/dx9/test/dx9shadertest.h"
#include "engine/gr/dx9/test/dx9standin.h"

#include "base/rtl/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace dx9test;

namespace {

using Tokens = std::vector<uint32_t>;

// A small vs_1_1 assembler for expected listings, one instruction per
// line, destination first: registers rN vN cN c[a0.x+N] a0 oPos oFog oDN
// oTN, write masks and swizzles (one letter replicates), a leading '-'
// negates. "def cN, a, b, c, d" and "dcl_<usage>[index] vN" as in the
// Direct3D assembler. The version and end tokens are added.
struct Operand {
    // Holds the register type from bit 28 up and the register number in the low bits, without the
    // 0x80000000 that Assemble adds to each parameter token.
    uint32_t reg = 0;
    uint32_t mask = 0xF;
    // 0xE4 is the identity swizzle: two bits per component, x in the lowest, so 0 | 1 << 2 | 2 <<
    // 4 | 3 << 6.
    uint32_t swizzle = 0xE4;
    bool negate = false;
    bool relative = false;
};

// A letter other than x, y or z counts as w, so a typing slip in a listing is not reported here.
uint32_t Component (char c) {
    return c == 'x' ? 0 : c == 'y' ? 1
        : c == 'z'                 ? 2
                                   : 3;
}

// Fills both the mask and the swizzle from the same suffix, because the text alone does not tell a
// destination from a source; Assemble uses the one that fits the position. The text must not be
// empty.
Operand ParseOperand (std::string text) {
    Operand o;
    if (text[0] == '-') {
        o.negate = true;
        text = text.substr(1);
    }
    std::string suffix;
    size_t dot = text.rfind('.');
    // A relative operand such as c[a0.x+53] has a dot inside its brackets, which must not be taken
    // for the start of a suffix. With a bracket present, a suffix is split off only if text
    // follows the bracket.
    if (dot != std::string::npos && text.find(']') == std::string::npos) {
        suffix = text.substr(dot + 1);
        text = text.substr(0, dot);
    } else if (text.find(']') != std::string::npos && text.back() != ']') {
        suffix = text.substr(text.rfind('.') + 1);
        text = text.substr(0, text.rfind('.'));
    }
    if (text.rfind("c[a0.x+", 0) == 0) {
        // atoi starts after the seven characters of the prefix and stops at the bracket:
        // c[a0.x+53] gives 0x20000035. The relative flag is kept apart because it becomes its own
        // bit in the source token.
        o.reg = 0x20000000 | uint32_t(atoi(text.c_str() + 7));
        o.relative = true;
    } else if (text == "a0") {
        // The named registers have to be matched before the fallback below, which takes any first
        // letter but r and v for a constant; a0 would otherwise be encoded as c0.
        o.reg = 0x30000000;
    } else if (text == "oPos") {
        o.reg = 0x40000000;
    } else if (text == "oFog") {
        o.reg = 0x40000001;
    } else if (text.rfind("oD", 0) == 0) {
        o.reg = 0x50000000 | uint32_t(atoi(text.c_str() + 2));
    } else if (text.rfind("oT", 0) == 0) {
        o.reg = 0x60000000 | uint32_t(atoi(text.c_str() + 2));
    } else {
        uint32_t type = text[0] == 'r' ? 0 : text[0] == 'v' ? 1
                                                            : 2;
        o.reg = type << 28 | uint32_t(atoi(text.c_str() + 1));
    }
    if (!suffix.empty()) {
        // The default full mask is dropped first, since the letters are ORed in: .xyz gives mask
        // 7.
        o.mask = 0;
        for (char c : suffix)
            o.mask |= 1u << Component(c);
        std::string s = suffix;
        // Short swizzles repeat their last letter: .x becomes xxxx (0x00), .w becomes wwww (0xFF)
        // and .xyz becomes xyzz (0xA4).
        while (s.size() < 4)
            s += s.back();
        o.swizzle = 0;
        for (unsigned i = 0; i < 4; ++i)
            o.swizzle |= Component(s[i]) << (2 * i);
    }
    return o;
}

// Translates line by line, with separate branches for def and dcl because their tokens are not
// laid out like those of ordinary instructions. An unknown name records a test failure but does
// not stop the assembly, so the message shows the offending line before the stream comparison
// fails too.
Tokens Assemble (const char * listing) {
    static const struct {
        const char * name;
        uint32_t op;
    } s_ops[] = { { "mov", 1 }, { "add", 2 }, { "mad", 4 }, { "mul", 5 }, { "rcp", 6 }, { "rsq", 7 }, { "dp3", 8 }, { "dp4", 9 }, { "min", 10 }, { "max", 11 }, { "slt", 12 }, { "m4x4", 20 }, { "m4x3", 21 }, { "m3x3", 23 } };
    static const struct {
        const char * name;
        uint32_t usage;
    } s_usages[] = { { "position", 0 }, { "blendindices", 2 }, { "normal", 3 }, { "tangent", 6 }, { "binormal", 7 }, { "color", 10 }, { "texcoord", 5 } };
    // The vs_1_1 version token; generated streams must start with it as well.
    Tokens out{ 0xFFFE0101 };
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        // The raw strings open with a line break, so the first line of nearly every listing is
        // empty and has to be skipped.
        size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos)
            continue;
        line = line.substr(start);
        std::string name = line.substr(0, line.find(' '));
        std::vector<std::string> args;
        std::string rest = line.substr(name.size());
        std::istringstream parts(rest);
        std::string part;
        while (std::getline(parts, part, ',')) {
            part.erase(0, part.find_first_not_of(' '));
            part.erase(part.find_last_not_of(' ') + 1);
            args.push_back(part);
        }
        if (name == "def") {
            // 81 is the def opcode. Its destination is written with the full mask, so c12 becomes
            // 0xA00F000C, and four raw floats follow; the line therefore needs all five arguments.
            out.push_back(81);
            out.push_back(0xA00F0000 | uint32_t(atoi(args[0].c_str() + 1)));
            for (unsigned i = 1; i < 5; ++i) {
                float f = strtof(args[i].c_str(), nullptr);
                uint32_t bits;
                // Copies the bit pattern instead of converting the value: 1.0 is stored as
                // 0x3F800000.
                memcpy(&bits, &f, 4);
                out.push_back(bits);
            }
            continue;
        }
        if (name.rfind("dcl_", 0) == 0) {
            std::string usage = name.substr(4);
            uint32_t index = 0;
            // The trailing digit is the usage index and must come off before the name is looked
            // up: texcoord1 becomes texcoord with index 1, giving the token 0x80010005. Without a
            // digit the index stays 0.
            while (isdigit((unsigned char)usage.back())) {
                index = uint32_t(usage.back() - '0');
                usage.pop_back();
            }
            // The marker for an unknown usage cannot be 0, because that is the code of position.
            uint32_t code = 99;
            for (auto & u : s_usages)
                code = usage == u.name ? u.usage : code;
            EXPECT_NE(code, 99u) << line;
            out.push_back(31);
            out.push_back(0x80000000 | code | index << 16);
            out.push_back(0x80000000 | ParseOperand(args[0]).reg | 0xF0000);
            continue;
        }
        // No entry in the table has opcode 0, so 0 can stand for an unknown name.
        uint32_t op = 0;
        for (auto & o : s_ops)
            op = name == o.name ? o.op : op;
        EXPECT_NE(op, 0u) << line;
        out.push_back(op);
        Operand d = ParseOperand(args[0]);
        // The first argument is the destination and contributes only its register and mask:
        // oD0.xyz becomes 0xD0070000.
        out.push_back(0x80000000 | d.reg | d.mask << 16);
        for (size_t i = 1; i < args.size(); ++i) {
            Operand s = ParseOperand(args[i]);
            // Bit 24 negates and bit 13 selects addressing through a0: -c8 becomes 0xA1E40008 and
            // c[a0.x+53] becomes 0xA0E42035.
            out.push_back(0x80000000 | s.reg | s.swizzle << 16 | (s.negate ? 1u << 24 : 0) | (s.relative ? 0x2000 : 0));
        }
    }
    out.push_back(0x0000FFFF);
    return out;
}

struct Generated {
    Tokens tokens;
    // Flat pairs of a constant's id and its place, with the register count in the high 16 bits and
    // the first register in the low 16: 5, 0x40000 means constant 5 fills c0 to c3.
    DxConstMap map;
    // The generator's return value: false when the constants and literals do not fit in the
    // registers available to them.
    bool placed;
};

// The bone count matters to skinned formats only. Each bone takes three registers, so the default
// of 20 shows up in a map as 60 registers from c53, 0x3C0035.
Generated Generate (uint32_t flags, uint32_t fvf, std::vector<uint32_t> texGen = {}, unsigned bones = 20) {
    Generated g;
    g.placed = IDxShaderGenerate(&g.tokens, &g.map, flags, fvf, unsigned(texGen.size()), texGen.data(), bones);
    return g;
}

// Prints each token in hex behind its decimal index, so that two failing streams can be lined up
// by position.
std::string Hex (const Tokens & t) {
    std::ostringstream s;
    for (size_t i = 0; i < t.size(); ++i)
        s << i << ":" << std::hex << t[i] << std::dec << " ";
    return s.str();
}

constexpr uint32_t FVF_XYZ = 0x2, FVF_XYZB1 = 0x6, FVF_NORMAL = 0x10, FVF_DIFFUSE = 0x40;
constexpr uint32_t TEX (unsigned n) {
    return n << 8;
}
// With neither flag set the shader writes depth haze, as the skinned listing with flags 0 shows.
constexpr uint32_t NO_HAZE = 0x80, HEIGHT_HAZE = 0x40;

struct ListingCase {
    const char * what;
    // The low three bits count directional lights and the next three point lights; 0x100 turns
    // lighting on and 0x300 splits it over two colours. So 0x300 | 0x8 | 2 is two directional
    // lights and one point light.
    uint32_t flags;
    uint32_t fvf;
    // One word per generated output: the low four bits choose the vector and the next four its
    // space. 0x8000 adds a texture transform, and 0x20000 sends the result to oD0 without using up
    // an oT register.
    std::vector<uint32_t> texGen;
    const char * listing;
    DxConstMap map;
};

// Literals share one def in the register after the last mapped constant, the bones left aside: a
// map ending at c11 puts them in c12. A change to the order in which constants are requested
// therefore renumbers the def and its users too.
const ListingCase s_listings[] = {
    { "unlit, unskinned, no fog", NO_HAZE, FVF_XYZ, {}, R"(
        dcl_position v0
        m4x4 oPos, v0, c0)",
        { 5, 0x40000 } },
    { "two directional lights into oD0", 0x100 | NO_HAZE | 2, FVF_XYZ | FVF_NORMAL, {}, R"(
        def c12, 0.0, 1.0, 0.0, 0.0
        dcl_position v0
        dcl_normal v2
        m4x4 oPos, v0, c0
        mov r0, c4
        m3x3 r1.xyz, v2, c5
        dp3 r1.w, r1, r1
        rsq r1.w, r1.w
        mul r1.xyz, r1, r1.w
        dp3 r2.x, r1, -c8
        max r2.x, r2.x, c12.x
        mad r0, r2.x, c9, r0
        dp3 r2.x, r1, -c10
        max r2.x, r2.x, c12.x
        mad r0, r2.x, c11, r0
        mov oD0.xyz, r0
        mov oD0.w, c12.y)",
        { 5, 0x40000, 6, 0x10004, 3, 0x30005, 15, 0x10008, 7, 0x10009, 16, 0x1000a, 8, 0x1000b } },
    { "skinned with depth haze and one set", 0, FVF_XYZB1 | TEX(1), { 0 }, R"(
        def c8, 768.0, 1.0, 0.0, 0.0
        dcl_position v0
        dcl_blendindices v1
        dcl_texcoord0 v7
        mul r0.x, v1.z, c8.x
        mov a0.x, r0.x
        m4x3 r0.xyz, v0, c[a0.x+53]
        mov r0.w, c8.y
        m4x4 oPos, r0, c0
        mov oT0.xy, v7
        dp4 r1.z, r0, c7
        mad oFog, -r1.z, c4.z, c4.w)",
        { 53, 0x3C0035, 2, 0x40000, 52, 0x10004, 1, 0x30005 } },
    { "dual lighting: two directional and one point light", 0x300 | NO_HAZE | 0x8 | 2, FVF_XYZ | FVF_NORMAL, {}, R"(
        def c14, 0.0, 1.0, 0.0, 0.0
        dcl_position v0
        dcl_normal v2
        m4x4 oPos, v0, c0
        mov r0, c14.x
        mov r1, c4
        m3x3 r2.xyz, v2, c5
        dp3 r2.w, r2, r2
        rsq r2.w, r2.w
        mul r2.xyz, r2, r2.w
        dp3 r3.x, r2, -c8
        max r3.x, r3.x, c14.x
        mad r0, r3.x, c9, r0
        dp3 r3.x, r2, -c10
        max r3.x, r3.x, c14.x
        mad r1, r3.x, c11, r1
        m4x3 r3.xyz, v0, c5
        mov r3.w, c14.y
        add r6, c12, -r3
        dp3 r6.w, r6, r6
        rsq r6.w, r6.w
        mul r6.xyz, r6, r6.w
        dp3 r5, r2, r6
        max r5, r5, c14.x
        mul r5, r5, r6.w
        rcp r6.w, r6.w
        mul r5, r5, c12.w
        slt r4.x, r6.w, c13.w
        mul r5, r5, r4.x
        mad r1, r5, c13, r1
        min r4, r1, c14.x
        add oD0, r0, r4
        mov oD1.xyz, r1
        mov oD1.w, c14.y)",
        { 5, 0x40000, 6, 0x10004, 3, 0x30005, 15, 0x10008, 7, 0x10009, 16, 0x1000a, 8, 0x1000b, 31, 0x1000c, 23, 0x1000d } },
    { "normal to a colour, a set, a missing source, a view reflection", NO_HAZE, FVF_XYZ | FVF_NORMAL | TEX(1), { 0x2003B, 0x0, 0xFFFFFFFF, 0x2028 }, R"(
        def c10, 0.5, 0.0, 1.0, 0.0
        dcl_position v0
        dcl_normal v2
        dcl_texcoord0 v7
        m4x4 oPos, v0, c0
        m3x3 r0.xyz, v2, c4
        dp3 r0.w, r0, r0
        rsq r0.w, r0.w
        mul r0.xyz, r0, r0.w
        mad oD0, r0, c10.x, c10.x
        mov oT0.xy, v7
        mov oT1.xy, c10.y
        m4x3 r1.xyz, v0, c7
        mov r1.w, c10.z
        dp3 r2.w, r1, r1
        rsq r2.w, r2.w
        mul r2.xyz, -r1, r2.w
        m3x3 r4.xyz, v2, c7
        dp3 r4.w, r4, r4
        rsq r4.w, r4.w
        mul r4.xyz, r4, r4.w
        dp3 r3, -r2, r4
        add r3, r3, r3
        mad r3.xyz, -r3, r4, -r2
        mov oT2.xy, r3)",
        { 5, 0x40000, 3, 0x30004, 4, 0x30007 } },
    { "texture transform, projected depth, height haze", HEIGHT_HAZE, FVF_XYZ | TEX(1), { 0x8000, 0x0D }, R"(
        def c15, 1.0, 0.0, 0.0, 0.0
        dcl_position v0
        dcl_texcoord0 v7
        m4x4 r0, v0, c0
        mov oPos, r0
        mov r1.xy, v7
        mov r1.zw, c15.x
        dp4 r2.x, r1, c4
        dp4 r2.y, r1, c5
        mov oT0.xy, r2
        rcp r1.y, r0.w
        mul r1.x, r0.z, r1.y
        mov oT1.xy, r1
        m4x3 r1.xyz, v0, c7
        mov r1.w, c15.x
        dp4 r3.z, r1, c14
        mad r2.x, -r3.z, c10.z, c10.w
        mad r2.y, -r1.z, c11.z, c11.w
        mov r2.w, c15.x
        mad r2.z, -r3.z, c11.y, r2.w
        min r2.x, r2.x, r2.y
        max oFog, r2.x, r2.z)",
        { 5, 0x40000, 39, 0x30004, 3, 0x30007, 52, 0x1000a, 51, 0x1000b, 1, 0x3000c } },
    { "three sets", NO_HAZE, FVF_XYZ | TEX(3), { 0, 1, 2 }, R"(
        dcl_position v0
        dcl_texcoord0 v7
        dcl_texcoord1 v8
        dcl_texcoord2 v9
        m4x4 oPos, v0, c0
        mov oT0.xy, v7
        mov oT1.xy, v8
        mov oT2.xy, v9)",
        { 5, 0x40000 } },
    { "packed tangent frame, eye direction in tangent space", NO_HAZE, FVF_XYZ | D3DFVF_TANGENT_FRAME, { 0x18 }, R"(
        def c8, 2.0, -1.0, 1.0, 0.0
        dcl_position v0
        dcl_normal v2
        dcl_tangent v3
        dcl_binormal v4
        mad r0.xyz, v3, c8.x, c8.y
        mad r1.xyz, v4, c8.x, c8.y
        mad r2.xyz, v2, c8.x, c8.y
        m4x4 oPos, v0, c0
        m4x3 r3.xyz, v0, c4
        mov r3.w, c8.z
        add r4.xyz, c7, -r3
        dp3 r4.w, r4, r4
        rsq r4.w, r4.w
        mul r4.xyz, r4, r4.w
        mul r5, r4.x, c4
        mad r5, r4.y, c5, r5
        mad r5, r4.z, c6, r5
        dp3 r6.x, r0, r5
        dp3 r6.y, r1, r5
        dp3 r6.z, r2, r5
        dp3 r6.w, r6, r6
        rsq r6.w, r6.w
        mul r6.xyz, r6, r6.w
        mov oT0.xyz, r6)",
        { 5, 0x40000, 3, 0x30004, 47, 0x10007 } },
};

} // namespace

TEST(Dx9ShaderGen, ListingsOfKeys) {
    for (const ListingCase & c : s_listings) {
        SCOPED_TRACE(c.what);
        Generated g = Generate(c.flags, c.fvf, c.texGen);
        EXPECT_TRUE(g.placed);
        Tokens expected = Assemble(c.listing);
        EXPECT_EQ(g.tokens, expected) << "got      " << Hex(g.tokens) << "\nexpected " << Hex(expected);
        EXPECT_EQ(g.map, c.map);
    }
}

TEST(Dx9ShaderGen, InvalidSourcesGiveZeroAndAreLogged) {
    // Eye direction in object space, light direction in view space and the
    // kinds that name nothing: zero coordinates, one line each.
    for (uint32_t word : { 0x08u, 0x2Au, 0x0Eu, 0x3Fu, 0x4Bu }) {
        SCOPED_TRACE(word);
        Generated g;
        auto lines = LogOf([&] { g = Generate(NO_HAZE, FVF_XYZ | FVF_NORMAL, { word }); });
        // Must stop the test on a mismatch, as lines[0] is read below.
        ASSERT_EQ(lines.size(), 1u);
        wchar_t expected[80];
        // Rebuilds the message from the two nibbles of the word: 0x2A must be logged as 10, 2.
        swprintf(expected, 80, L"Unhandled vector / space combination %u, %u.", word & 0xF, (word >> 4) & 0xF);
        EXPECT_EQ(lines[0], expected);
        EXPECT_TRUE(g.placed);
        Tokens want = Assemble(R"(
            def c4, 0.0, 0.0, 0.0, 0.0
            dcl_position v0
            dcl_normal v2
            m4x4 oPos, v0, c0
            mov oT0.xy, c4.x)");
        EXPECT_EQ(g.tokens, want) << Hex(g.tokens);
    }
    // A set the layout lacks gives zero without a line.
    Generated g;
    // TEX(2) provides sets 0 and 1, so word 2 names the first set past them.
    EXPECT_TRUE(LogOf([&] { g = Generate(NO_HAZE, FVF_XYZ | TEX(2), { 2 }); }).empty());
}

TEST(Dx9ShaderGen, SharedValuesAndConstantsAreComputedOnce) {
    // The world normal feeds the lighting and a coordinate: one m3x3, one
    // pair for grWorld.
    Generated g = Generate(0x100 | NO_HAZE | 1, FVF_XYZ | FVF_NORMAL, { 0x3B, 0x3B });
    unsigned m3x3 = 0, world = 0;
    // Comparing every token with the m3x3 opcode works because parameter tokens have their top bit
    // set and cannot equal 23.
    for (uint32_t t : g.tokens)
        m3x3 += t == 23;
    for (size_t i = 0; i < g.map.size(); i += 2)
        world += g.map[i] == DX_CONST_WORLD;
    EXPECT_EQ(m3x3, 1u);
    EXPECT_EQ(world, 1u);
    // A skinned shader never asks for grWorld or grWorldViewProj.
    g = Generate(0x100 | 1, FVF_XYZB1 | FVF_NORMAL, { 0x3B }, 30);
    for (size_t i = 0; i < g.map.size(); i += 2) {
        EXPECT_NE(g.map[i], DX_CONST_WORLD);
        EXPECT_NE(g.map[i], DX_CONST_WORLD_VIEW_PROJ);
        if (g.map[i] == DX_CONST_BONES) {
            // 30 bones of three registers each make 90, starting at c53.
            EXPECT_EQ(g.map[i + 1], (90u << 16) | 53);
        }
    }
}

TEST(Dx9ShaderGen, RegistersPastTheCachesAreRefused) {
    // Seven directional and seven point lights with transformed
    // coordinates need more than c0..c52.
    std::vector<uint32_t> words(7, 0x8000);
    // By the counts in the listings, the matrices and ambient take 8 registers, 14 lights 28 and
    // seven transforms 21. That makes 57, more than the 53 in c0 to c52.
    Generated g = Generate(0x100 | NO_HAZE | 7 | 7 << 3, FVF_XYZ | FVF_NORMAL | TEX(1), words);
    EXPECT_FALSE(g.placed);
    // Without the coordinates it fits.
    g = Generate(0x100 | NO_HAZE | 7 | 7 << 3, FVF_XYZ | FVF_NORMAL);
    EXPECT_TRUE(g.placed);
    // A skinned shader whose constants end at c52 cannot take its literals
    // from c53: that is where the bones are. One transform less fits.
    auto end = [] (const DxConstMap & map) {
        // One past the highest register in use, found as first register plus count.
        uint32_t last = 0;
        for (size_t i = 0; i < map.size(); i += 2) {
            // The bones start at c53, above all other constants, and would otherwise decide the
            // result.
            if (map[i] != DX_CONST_BONES)
                last = std::max(last, (map[i + 1] & 0xFFFF) + (map[i + 1] >> 16));
        }
        return last;
    };
    g = Generate(0x100 | 7 | 7 << 3, FVF_XYZB1 | FVF_NORMAL | TEX(1), { 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x38 });
    EXPECT_EQ(end(g.map), SHADER_MAX_VS_CONST);
    EXPECT_FALSE(g.placed);
    g = Generate(0x100 | 7 | 7 << 3, FVF_XYZB1 | FVF_NORMAL | TEX(1), { 0x8000, 0x8000, 0x8000, 0x8000, 0x38 });
    // The dropped transform frees three registers, which leaves room for the literals below the
    // bones.
    EXPECT_EQ(end(g.map), SHADER_MAX_VS_CONST - 3);
    EXPECT_TRUE(g.placed);
}
