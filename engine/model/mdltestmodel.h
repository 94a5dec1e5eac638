// The model records' test fixture: a packed model file of the writer's
// sections, stored in a scratch archive, and records made from it over
// the recording back end.
#pragma once

#include "base/rtl/exe/filetestutil.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdlmodel.h"
#include "engine/model/writer/mdlwriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands still at 1000 unless a test moves it. SetUp does not put it back, so a change carries
// over to the next test in the same program.
unsigned s_now = 1000;
unsigned TestClock () {
    return s_now;
}

std::wstring IdPath (FileId id) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(id, path);
    return path;
}

using mdlwriter::ModelFile;

class MdlModelTest : public testing::Test {
protected:
    CFileTestDir m_dir{ L"mdlmodel" };
    HArchive m_archive = nullptr;
    HGrDevice m_device = nullptr;

    void SetUp () override {
        int error = 0;
        m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        // Store opens its stream with a null archive and so depends on this default being set.
        ArchiveSetDefault(m_archive);
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        IMdlSetClock(TestClock);
        ModelSetKeepUnused(0);
    }
    // A test must close its models before it ends, or the count here fails. The models shut down
    // while the device is still open, then the device closes, and the archive goes last.
    void TearDown () override {
        EXPECT_EQ(IModelCount(), 0u);
        ModelShutdown();
        IMdlSetClock(nullptr);
        (void)GrDeviceFlush(m_device);
        HandleClose(m_device);
        GrRecordReset();
        FileTestCloseArchive(m_archive);
    }
    // A failed open ends only this method, since ASSERT_TRUE returns from the function it stands
    // in; the test itself goes on.
    void Store (FileId id, const ModelFile & file) {
        HFile f = FileOpenIdStream(nullptr, id, MODEL_STREAM_SOURCE, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(f);
        std::vector<uint8_t> bytes = file.Pack();
        EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
        EXPECT_TRUE(FileClose(f));
    }
    // The test owns the handle it gets and closes it with HandleClose. The result is not checked
    // here.
    HModel Create (FileId id, uint32_t flags = 0) {
        MathVec3 at = { 1, 2, 3 };
        return ModelCreate(IdPath(id).c_str(), &at, flags, nullptr);
    }
    static unsigned Submodels (HModel model) { return IGrModelGetSubmodelCount(IGrModelFromHandle(IModelFromHandle(model)->m_grModel)); }
    static CIGrMaterial * SubmodelMaterial (HModel model, unsigned i) { return IGrModelGetSubmodel(IGrModelFromHandle(IModelFromHandle(model)->m_grModel), i)->material; }
};

} // namespace
