// The data flags, the colour slots and a model file's interface images.
#include "engine/model/model.h"

#include "engine/gr/grtex2d.h"
#include "engine/gr/writer/grwriter.h"
#include "engine/model/mdlmodel.h"
#include "engine/model/mdltestmodel.h"

#include "base/rtl/handle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MdlQueryTest : public MdlModelTest {
protected:
    // A type-5 file: the model with its interface image and, when given,
    // its mask.
    void StoreWithImages (FileId id, const std::vector<uint8_t> & image, const std::vector<uint8_t> & mask) {
        ModelFile file;
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> chunks = { { MODEL_CHUNK_PACKED_SKELETON, file.skeleton.Pack() }, { MODEL_CHUNK_UI_IMAGE, image } };
        // Leaving the chunk out altogether is how a file without a mask is made.
        if (!mask.empty())
            chunks.push_back({ MODEL_CHUNK_UI_IMAGE2, mask });
        const std::vector<uint8_t> bytes = mdlwriter::RiffFile(MODEL_RIFF_TYPE_UI, chunks);
        // Only the source stream is written, so ModelLoadUiTexture finds no image stream at first
        // and has to unpack the images from the source.
        HFile f = FileOpenIdStream(nullptr, id, MODEL_STREAM_SOURCE, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(f);
        EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
        EXPECT_TRUE(FileClose(f));
    }
    // A one-level image at 4 bytes per pixel: 8 by 4 gives 128 bytes, each 0x80.
    static std::vector<uint8_t> Image (uint32_t x, uint32_t y) { return GrWriterImageFile({ "TGA ", GR_FORMAT_ARGB8888, x, y, 1, 0, {}, std::vector<uint8_t>(x * y * 4, 0x80) }); }
};

TEST_F(MdlQueryTest, AColourSlotIsAConstantSlot) {
    Store(0x5101, ModelFile());
    HModel model = Create(0x5101);
    // A team colour in slot 3, a beam's end point in slot 1.
    ModelSetTextureColor(model, 3, 0.5f, 0.25f, 1.0f, 0.0f);
    ModelSetTextureColor(model, 1, 10.0f, -20.0f, 30.0f, 0.0f);
    // A borrowed record, so the handle stays open until the last check on it.
    const IModel * r = IModelFromHandle(model);
    EXPECT_EQ(std::vector<float>(r->m_constants[3], r->m_constants[3] + 4), (std::vector<float>{ 0.5f, 0.25f, 1.0f, 0.0f }));
    EXPECT_EQ(r->m_constants[1][1], -20.0f);
    // A slot past the four is refused, not a fatal check.
    ModelSetTextureColor(model, MODEL_CONSTANTS, 1, 1, 1, 1);
    EXPECT_EQ(r->m_constants[3][0], 0.5f);
    // The data flags are the skeleton flags under a second name, so the two calls must agree.
    EXPECT_EQ(ModelGetDataFlags(model), ModelGetSkeletonFlags(model));
    HandleClose(model);
}

// Runs one call over files with both images, one image or none, over a missing file and over a
// name without an archive id. The last three must give null for both handles.
TEST_F(MdlQueryTest, TheInterfaceImagesOfAModelFile) {
    StoreWithImages(0x5102, Image(8, 4), Image(8, 4));
    StoreWithImages(0x5103, Image(4, 4), {});
    Store(0x5104, ModelFile());
    struct Case {
        const char * what;
        std::wstring name;
        bool texture;
        bool mask;
    };
    const Case cases[] = {
        { "image and mask", IdPath(0x5102), true, true },
        { "image alone", IdPath(0x5103), true, false },
        { "a type-2 file has none", IdPath(0x5104), false, false },
        { "a file that is not there", IdPath(0x5105), false, false },
        { "a file named by a path", L"models\\a.mdl", false, false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        // Both handles start as a non-null dummy, so a null afterwards shows that the call itself
        // cleared them. Starting from null would hide a call that returns without writing.
        HGrTexture texture = reinterpret_cast<HGrTexture>(1), mask = reinterpret_cast<HGrTexture>(1);
        ModelLoadUiTexture(c.name.c_str(), &texture, 0x70, &mask, 2);
        EXPECT_EQ(texture != nullptr, c.texture);
        EXPECT_EQ(mask != nullptr, c.mask);
        // The caller owns the textures it receives and has to close them.
        if (texture)
            HandleClose(texture);
        if (mask)
            HandleClose(mask);
    }
}

} // namespace
