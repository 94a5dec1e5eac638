/*
 * Checks the reading of effects files by filling the writer's in-memory form, packing it to bytes
 * and parsing those with IMdlTexParseEffects into an MdlEffectTable. Well-formed files must come
 * back sorted by effect id and by material key, while damaged ones must be refused and leave no
 * effects behind. A mutation run feeds altered copies of the sample only to exercise the reads.
 * The last test goes through ModelEffectsInitialize and files on disk, with a graphics device open
 * because that path also makes the textures.
 */
#include "engine/model/mdltexlocal.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/testmutate.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdltestcodec.h"
#include "engine/model/mdltesteffects.h"
#include "engine/model/writer/mdlwriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

TEST(MdlEffects, ParsesEverySection) {
    std::vector<uint8_t> bytes = mdltest::SampleEffects().Pack();
    MdlEffectTable t;
    ASSERT_TRUE(IMdlTexParseEffects(bytes.data(), (unsigned)bytes.size(), &t));
    ASSERT_EQ(t.effects.size(), 2u);
    // Searched by id: sorted.
    EXPECT_EQ(t.effects[0].id, 3u);
    const MdlEffect * e = t.Find(7);
    ASSERT_TRUE(e);
    // Ids 3 and 7 exist and 5 falls between them: a search of the sorted ids stops at 7 and must
    // still compare the id before it answers.
    EXPECT_FALSE(t.Find(5));
    EXPECT_EQ(e->layers.flags, 1u);
    ASSERT_EQ(e->layers.ops.size(), 2u);
    // File operations and flags in the engine's codes.
    EXPECT_EQ(e->layers.ops[0], IMdlTexOpFromFile(1));
    EXPECT_EQ(e->layers.ops[1], IMdlTexOpFromFile(4));
    EXPECT_EQ(e->layers.coords[1], -1);
    // Keys are lower case and sorted; each effect's entries follow them.
    ASSERT_EQ(t.keys.size(), 2u);
    EXPECT_EQ(t.keys[0], L"m\\a.amat");
    EXPECT_EQ(t.FindKey(L"m\\a.amat"), 0);
    EXPECT_EQ(t.FindKey(L"m\\c.amat"), -1);
    // Materials share their index with the keys, so materials[0] belongs to the key that FindKey
    // found at 0.
    const MdlEffectMaterial & m = e->materials[0];
    EXPECT_TRUE(m.HasReplacement());
    EXPECT_EQ(m.replacement, L"fx\\replace.amat");
    EXPECT_FALSE(e->materials[1].HasReplacement());
    ASSERT_EQ(m.paramTypes.size(), 2u);
    ASSERT_EQ(t.constantNames.size(), 2u);
    EXPECT_EQ(t.constantNames[1], "fxScale");
    // Two rows of four floats; constants[4] is the first float of the second row (1 * 4 + 0).
    ASSERT_EQ(t.constants.size(), 8u);
    EXPECT_EQ(t.constants[4], 5.0f);
    EXPECT_EQ(t.colorValues[1], 0x80ffffffu);
    // The parse only sizes the texture list; loading is left to ModelEffectsInitialize, which is
    // why this test opens no device.
    EXPECT_EQ(t.textures.size(), 1u);
}

TEST(MdlEffects, ArchiveIdKeys) {
    mdlwriter::EffectsFile f;
    f.flags = 1;
    // Given in descending order on purpose. Sorting moves 0x100 to index 0 and 0x900 to index 1,
    // and each effect's materials must move along: the replacement written first, for 0x900, is
    // expected at materials[1].
    f.keyIds = { 0x900, 0x100 };
    f.textureIds = { 0x77 };
    mdlwriter::Effect e;
    e.id = 2;
    mdlwriter::EffectMaterial replace;
    replace.replacementId = 0x555;
    e.materials = { replace, mdlwriter::EffectMaterial() };
    f.effects = { e };
    std::vector<uint8_t> bytes = f.Pack();
    MdlEffectTable t;
    ASSERT_TRUE(IMdlTexParseEffects(bytes.data(), (unsigned)bytes.size(), &t));
    EXPECT_TRUE(t.byId);
    EXPECT_EQ(t.FindKeyId(0x100), 0);
    EXPECT_EQ(t.FindKeyId(0x900), 1);
    EXPECT_FALSE(t.effects[0].materials[0].HasReplacement());
    EXPECT_EQ(t.effects[0].materials[1].replacementId, 0x555u);
}

TEST(MdlEffects, FileIdsWithoutIdPathsAreRefused) {
    // Both sides of the valid range: 0, the first id past FILE_ID_PATH_MAX, and the largest 32-bit
    // value.
    const uint32_t textureIds[] = { 0, FILE_ID_PATH_MAX + 1, 0xFFFFFFFF };
    for (uint32_t id : textureIds) {
        mdlwriter::EffectsFile f;
        f.flags = 1;
        // A good id comes first, so the check has to reach past the first entry.
        f.textureIds = { 0x77, id };
        const std::vector<uint8_t> bytes = f.Pack();
        MdlEffectTable t;
        EXPECT_FALSE(IMdlTexParseEffects(bytes.data(), (unsigned)bytes.size(), &t)) << id;
    }
    mdlwriter::EffectsFile f;
    f.flags = 1;
    f.keyIds = { 0x100 };
    f.textureIds = { FILE_ID_PATH_MAX };
    mdlwriter::Effect e;
    e.id = 2;
    mdlwriter::EffectMaterial replace;
    // The same upper limit for replacement ids. The texture id sits exactly on the limit and is
    // valid, so the refusal comes from this field alone; lowering it by one makes the same file
    // parse.
    replace.replacementId = FILE_ID_PATH_MAX + 1;
    e.materials = { replace };
    f.effects = { e };
    std::vector<uint8_t> bytes = f.Pack();
    MdlEffectTable t;
    EXPECT_FALSE(IMdlTexParseEffects(bytes.data(), (unsigned)bytes.size(), &t));
    f.effects[0].materials[0].replacementId = FILE_ID_PATH_MAX;
    bytes = f.Pack();
    EXPECT_TRUE(IMdlTexParseEffects(bytes.data(), (unsigned)bytes.size(), &t));
}

// Each damage leaves the file refused, never read past its end: damage
// to the fields before packing, or to the packed bytes.
TEST(MdlEffects, CorruptFilesAreRefused) {
    using Field = std::function<void(mdlwriter::EffectsFile *)>;
    using Bytes = std::function<void(std::vector<uint8_t> *)>;
    // Overwrites four bytes at a byte offset of the packed file. The counts 200, 4000 and 1000
    // used below lie under the header's maximums of 255, 4096 and 1024, so only a check against
    // the file's size can refuse them. The huge key count also covers wrapping: 0x40000000 entries
    // of four bytes would come to 0 in 32-bit arithmetic.
    auto word = [] (unsigned at, uint32_t v) { return Bytes([at, v] (std::vector<uint8_t> * b) { memcpy(b->data() + at, &v, 4); }); };
    // Each row sets one of the two damages and leaves the other null. The index rows go just one
    // past the end: the sample has two colours and one texture, so colour 2 and texture 1 are the
    // first bad values.
    struct Case {
        const char * what;
        Field field;
        Bytes bytes;
    } cases[] = {
        { "colour index past the colours", [] (mdlwriter::EffectsFile * f) { f->effects[0].layers[0].index = 2; }, nullptr },
        { "texture index past the textures", [] (mdlwriter::EffectsFile * f) { f->effects[0].layers[1].index = 1; }, nullptr },
        { "unknown layer texture type", [] (mdlwriter::EffectsFile * f) { f->effects[0].layers[0].type = 3; }, nullptr },
        { "operation past the table", [] (mdlwriter::EffectsFile * f) { f->effects[0].layers[0].op = 13; }, nullptr },
        { "coordinate word below -3", [] (mdlwriter::EffectsFile * f) { f->effects[0].layers[0].coord = -4; }, nullptr },
        { "sixteen effect layers", [] (mdlwriter::EffectsFile * f) { f->effects[0].layers.assign(16, { 0, 2, 0, 0, 0 }); }, nullptr },
        { "material texture type", [] (mdlwriter::EffectsFile * f) { f->effects[0].materials[1].textures[0][0] = 3; }, nullptr },
        { "material texture past the textures", [] (mdlwriter::EffectsFile * f) { f->effects[0].materials[1].textures[0][1] = 1; }, nullptr },
        { "parameter type", [] (mdlwriter::EffectsFile * f) { f->effects[0].materials[1].params[0].type = 5; }, nullptr },
        { "constant value past the file", [] (mdlwriter::EffectsFile * f) { f->effects[0].materials[1].params[0].value = 400; }, nullptr },
        { "constant name past the list", [] (mdlwriter::EffectsFile * f) { f->effects[0].materials[1].params[0].name = 30; }, nullptr },
        { "a key without its terminator", [] (mdlwriter::EffectsFile * f) { f->keys[1] = std::wstring(3000, L'k'); }, nullptr },
        { "a texture name on a share", [] (mdlwriter::EffectsFile * f) { f->textures[0] = L"\\\\host\\share\\glow.dds"; }, nullptr },
        { "a texture name out of the art folder", [] (mdlwriter::EffectsFile * f) { f->textures[0] = L"..\\glow.dds"; }, nullptr },
        { "effect count past the file", nullptr, word(16, 200) },
        { "key count past the file", nullptr, word(32, 4000) },
        { "huge key count", nullptr, word(32, 0x40000000) },
        { "texture count past the file", nullptr, word(52, 1000) },
        { "offset before the start", nullptr, word(28, (uint32_t)-100) },
        { "offset past the end", nullptr, word(40, 0x7fffffff) },
        { "header offset outside the file", nullptr, [] (std::vector<uint8_t> * b) { uint32_t size = (uint32_t)b->size(); memcpy(b->data() + 8, &size, 4); } },
        { "cut inside the constants", nullptr, [] (std::vector<uint8_t> * b) { b->resize(b->size() - 20); } },
    };
    for (const Case & c : cases) {
        // A fresh sample for each row, so that damages do not add up and a refusal belongs to the
        // row named in the message.
        mdlwriter::EffectsFile f = mdltest::SampleEffects();
        if (c.field)
            c.field(&f);
        std::vector<uint8_t> bytes = f.Pack();
        if (c.bytes)
            c.bytes(&bytes);
        // Built after both kinds of damage, so a row that shortens the file also shortens what the
        // parser may read.
        mdltest::CGuarded guarded(bytes);
        MdlEffectTable t;
        EXPECT_FALSE(IMdlTexParseEffects(guarded.Ptr(), (unsigned)bytes.size(), &t)) << c.what;
        EXPECT_TRUE(t.effects.empty()) << c.what;
    }
}

TEST(MdlEffectsMutation, SampleFile) {
    // The parse result is dropped because a mutated file may still be valid; what counts is that
    // the parse returns without reading outside its input.
    TestMutations(61, { mdltest::SampleEffects().Pack() }, TestMutationCount(3000), [] (const TestBytes & input) {
        mdltest::CGuarded guarded(input);
        MdlEffectTable t;
        (void)IMdlTexParseEffects(guarded.Ptr(), (unsigned)input.size(), &t);
    });
}

TEST(MdlEffects, AMissingFileIsLoggedAndLeavesTheTableEmpty) {
    GrRecordReset();
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    CFileTestDir dir{ L"mdlfx" };
    {
        // The capture ends with this block, so it covers the failed load only.
        CLogCapture log;
        MdlEffectTable t;
        EXPECT_FALSE(ModelEffectsInitialize(&t, dir.Path(L"none.amet").c_str()));
        EXPECT_TRUE(log.Contains("ModelEffectsInitialize() failed on file '"));
        EXPECT_TRUE(t.effects.empty());
    }
    std::vector<uint8_t> bytes = mdltest::SampleEffects().Pack();
    ASSERT_TRUE(TestWriteFile(dir.Path(L"fx.amet"), std::string(bytes.begin(), bytes.end())));
    MdlEffectTable t;
    EXPECT_TRUE(ModelEffectsInitialize(&t, dir.Path(L"fx.amet").c_str()));
    // The parse yields colour values; loading turns each of the sample's two into a texture.
    EXPECT_EQ(t.colors.size(), 2u);
    ASSERT_EQ(t.textures.size(), 1u);
    // This test writes no texture file, yet the entry must hold a handle.
    EXPECT_TRUE(t.textures[0]);
    // The table holds texture handles, so it is emptied while the device is still open.
    t.Clear();
    (void)GrDeviceFlush(device);
    HandleClose(device);
    GrRecordReset();
}

} // namespace
