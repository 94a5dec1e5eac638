#include "engine/gr/grddi.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmat.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(GrMaterialConstant, IdsAreDenseAndStableAndTheSmallerCountStays) {
    uint32_t first = GrMaterialConstantGetId("testConstFirst");
    uint32_t second = IGrMaterialConstantRegister("testConstSecond", 2);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(GrMaterialConstantGetId("testConstFirst"), first);
    EXPECT_STREQ(IGrMaterialConstantGetName(second), "testConstSecond");
    EXPECT_STREQ(IGrMaterialConstantGetName(0xfffffff0), "");

    uint32_t camera = IGrMaterialConstantRegister("grCamera", 4);
    {
        CLogCapture log;
        EXPECT_EQ(IGrMaterialConstantRegister("grCamera", 3), camera);
        EXPECT_TRUE(log.Contains("Constant grCamera already specified as 4 registers not 3."));
    }
    EXPECT_EQ(IGrMaterialConstantGetRegisterCount(camera), 3u);
    CLogCapture log;
    EXPECT_EQ(IGrMaterialConstantRegister("grCamera", 4), camera);
    EXPECT_TRUE(log.Contains("Constant grCamera already specified as 3 registers not 4."));
    EXPECT_EQ(IGrMaterialConstantGetRegisterCount(camera), 3u);
    // The back end reaches the registry through the callback table.
    EXPECT_EQ(IGrDdiGetCallbacks()->IGrMaterialConstantRegister("grCamera", 3), camera);
}

TEST(GrMaterialProgram, EqualCodeIsOneProgramPerKind) {
    const uint32_t code[] = { 0xffff0101, 1, 2, 0x0000ffff };
    const char * names[25];
    std::string storage[25];
    for (unsigned i = 0; i < 25; ++i) {
        storage[i] = "c" + std::to_string(i);
        names[i] = storage[i].c_str();
    }
    HGrMaterialProgram a = GrMaterialProgramCreate(0, sizeof(code), code, 25, names);
    HGrMaterialProgram b = GrMaterialProgramCreate(0, sizeof(code), code, 8, names);
    HGrMaterialProgram vertex = GrMaterialProgramCreate(1, sizeof(code), code, 0, nullptr);
    CIGrIdObject * pa = IGrMaterialProgramFromHandle(a);
    EXPECT_EQ(pa, IGrMaterialProgramFromHandle(b));
    CIGrIdObject * pv = IGrMaterialProgramFromHandle(vertex);
    EXPECT_NE(pa, pv);
    EXPECT_EQ(pa->GetType(), DDI_ID_PIXEL_PROGRAM);
    EXPECT_EQ(pv->GetType(), DDI_ID_VERTEX_PROGRAM);

    unsigned bytes = 0, count = 0;
    const void * got = nullptr;
    const char * const * got_names = nullptr;
    DdiPixelProgramGetCode(pa->GetId(), &bytes, &got, &count, &got_names);
    EXPECT_EQ(bytes, sizeof(code));
    EXPECT_EQ(std::memcmp(got, code, sizeof(code)), 0);
    ASSERT_EQ(count, 25u);
    EXPECT_STREQ(got_names[24], "c24");
    DdiVertexProgramGetCode(pv->GetId(), &bytes, &got, &count, &got_names);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(got_names, nullptr);

    uint32_t id = pa->GetId();
    HandleClose(a);
    HandleClose(b);
    EXPECT_FALSE(IGrIdIsValid(DDI_ID_PIXEL_PROGRAM, id));
    // Recreated after it died: a new object with its own list.
    HGrMaterialProgram c = GrMaterialProgramCreate(0, sizeof(code), code, 8, names);
    DdiPixelProgramGetCode(IGrMaterialProgramFromHandle(c)->GetId(), &bytes, &got, &count, &got_names);
    EXPECT_EQ(count, 8u);
    HandleClose(c);
    HandleClose(vertex);
    EXPECT_EQ(AssertionOf([&] { (void)GrMaterialProgramCreate(0, 0, code, 0, nullptr); }), "size");
    EXPECT_EQ(AssertionOf([&] { (void)GrMaterialProgramCreate(0, 4, code, 2, nullptr); }), "!constantCount || constants");
}
