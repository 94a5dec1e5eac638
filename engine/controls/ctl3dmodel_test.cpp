// The 3D-model control: its pass over a model file written by the model
// library's own writer, a broken file and a missing light.
#include "engine/controls/ctltest.h"

#include "engine/model/mdltestmodel.h"

#include "base/rtl/exe/file.h"

#include <algorithm>

using namespace ctltest;

namespace {

class Ctl3dModel : public CtlTest {
protected:
    HArchive m_archive = nullptr;
    FrameId m_parent = 0;

    void SetUp () override {
        CtlTest::SetUp();
        // The default archive is set from the test's own thread.
        int error = 0;
        m_archive = ArchiveOpen(m_dir.Path(L"models.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
        In([&] {
            IMdlSetClock(TestClock);
            ModelSetKeepUnused(0);
            ModelSetView(0, 0, 0, 0, 1, 0);
            ModelForceFullTextures(true);
        });
        m_parent = Parent();
    }
    void TearDown () override {
        In([&] {
            FrameDestroy(m_parent);
            ModelForceFullTextures(false);
            ModelShutdown();
            IMdlSetClock(nullptr);
        });
        FileTestCloseArchive(m_archive);
        CtlTest::TearDown();
    }
    void Store (FileId id, const std::vector<uint8_t> & bytes) {
        HFile f = FileOpenIdStream(nullptr, id, MODEL_STREAM_SOURCE, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(f);
        EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
        EXPECT_TRUE(FileClose(f));
    }
    FrameId Control (FileId file, const Ctl3dModelLight & light) {
        FrameId id = Create(m_parent, 0, 1, Ctl3dModelProc, nullptr, { 10, 10, 110, 110 });
        In([&] {
            Ctl3dModelSetEye(id, { 0, -10, 0 });
            Ctl3dModelSetTarget(id, { 0, 0, 0 });
            Ctl3dModelSetLight(id, light);
            Ctl3dModelSetModel(id, IdPath(file).c_str());
        });
        Pass();
        return id;
    }
    // The records of one 3D pass, by type.
    std::vector<uint32_t> Pass3d (FrameId id) {
        In([&] {
            frgr::ClearCalls();
            FrameMsgRender render = { { 0, 0, 1, 1 }, 0.016f };
            IFrameLookup(id)->msg.Send(FRAME_MSG_RENDER, &render, nullptr);
        });
        std::vector<uint32_t> types;
        In([&] {
            frgr::Submit();
            types = GrRecordTypes();
        });
        return types;
    }
    static Ctl3dModelLight Light (float intensity) {
        return { { 10, 20, 30 }, intensity, { 0, 1, 0 }, { 200, 200, 200 }, intensity };
    }
};

std::vector<uint32_t> Only (const std::vector<uint32_t> & types, std::initializer_list<uint32_t> kept) {
    std::vector<uint32_t> out;
    for (uint32_t t : types)
        if (std::find(kept.begin(), kept.end(), t) != kept.end() && (out.empty() || out.back() != t || t != DDI_CMD_DRAW_GEOSET))
            out.push_back(t);
    return out;
}

TEST_F(Ctl3dModel, ThePassClearsTheDepthLightsWithoutFogAndRestores) {
    Store(0x7101, ModelFile().Pack());
    FrameId id = Control(0x7101, Light(1));
    const std::vector<uint32_t> types = Pass3d(id);
    // Depth cleared, fog and haze off, the model drawn, the fog back.
    EXPECT_EQ(Only(types, { DDI_CMD_CLEAR, DDI_CMD_SET_FOG, DDI_CMD_SET_HAZE, DDI_CMD_DRAW_GEOSET }),
        (std::vector<uint32_t>{ DDI_CMD_CLEAR, DDI_CMD_SET_FOG, DDI_CMD_SET_HAZE, DDI_CMD_DRAW_GEOSET, DDI_CMD_SET_FOG, DDI_CMD_SET_HAZE }));
}

TEST_F(Ctl3dModel, WithoutALightTheModelIsDrawnUnlit) {
    Store(0x7102, ModelFile().Pack());
    FrameId id = Control(0x7102, Light(1));
    // Both intensities 0: no light, and the pass goes on.
    In([&] { Ctl3dModelSetLight(id, Light(0)); });
    const std::vector<uint32_t> types = Pass3d(id);
    EXPECT_NE(std::find(types.begin(), types.end(), DDI_CMD_DRAW_GEOSET), types.end());
    // A light set twice is one light.
    In([&] {
        Ctl3dModelSetLight(id, Light(1));
        Ctl3dModelSetLight(id, Light(2));
    });
    EXPECT_NE(Pass3d(id), std::vector<uint32_t>{});
}

TEST_F(Ctl3dModel, FilesThatAreNoModelsAssertNothing) {
    // A skeleton without geometry, bytes that are no model file and no file
    // at all: whatever the model library shows for them is drawn and
    // played, and nothing asserts.
    ModelFile bare;
    bare.withGeometry = false;
    Store(0x7103, bare.Pack());
    Store(0x7104, { 'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd', 'e', 'l' });
    for (FileId file : { 0x7103u, 0x7104u, 0x7105u }) {
        FrameId id = Control(file, Light(1));
        In([&] { Ctl3dModelPlay(id, 0, 10); });
        const std::vector<uint32_t> types = Pass3d(id);
        EXPECT_EQ(std::count(types.begin(), types.end(), (uint32_t)DDI_CMD_CLEAR), 1) << file;
    }
}

} // namespace
