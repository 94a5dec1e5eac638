// The bridge with and without Pathex.dll: the stand-ins of the test tree
// lie in folders of their own beside this program, added to the DLL search
// for the cases that want them.
#include "engine/map/pathex/pathex.h"

#include "base/rtl/log.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Adds the folder of one stand-in to the DLL search while it lives.
class DllFolder {
public:
    explicit DllFolder(const wchar_t name[]) {
        wchar_t path[MAX_PATH];
        DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring dir(path, n);
        dir = dir.substr(0, dir.find_last_of(L"\\/") + 1) + name;
        m_cookie = AddDllDirectory(dir.c_str());
    }
    ~DllFolder() {
        if (m_cookie)
            RemoveDllDirectory(m_cookie);
    }
    bool Ok () const { return m_cookie != nullptr; }

private:
    DLL_DIRECTORY_COOKIE m_cookie = nullptr;
};

const char MESH[] = "PEX1 mesh";

} // namespace

TEST(Pathex, WithoutLibraryOrEntryIsSilentAndEmpty) {
    for (const wchar_t * folder : { L"none", L"pathex_noentry" }) {
        DllFolder dlls(folder);
        unsigned logged = LogHistoryCount();
        PeObject * object = PeCreate();
        ASSERT_NE(object, nullptr);
        EXPECT_FALSE(PeIsLoaded(object));
        PeDestroy(object);
        // Without a library any chunk gives a bridge without a mesh.
        object = PeCreateFromData(sizeof(MESH), MESH);
        ASSERT_NE(object, nullptr);
        EXPECT_FALSE(PeIsLoaded(object));
        float altitude = 5;
        EXPECT_FALSE(PeQueryHeight(object, { 1, 1 }, &altitude));
        EXPECT_EQ(altitude, 0);
        unsigned count = 9;
        AgentPoint points[4];
        PeFindPath(object, { 0, 0, 0, 0 }, { 10, 10, 0, 0 }, 4, &count, points);
        EXPECT_EQ(count, 0u);
        PeDestroy(object);
        EXPECT_EQ(LogHistoryCount(), logged);
    }
    PeDestroy(nullptr);
}

TEST(Pathex, MeshAnswersHeightPathAndWalk) {
    DllFolder dlls(L"pathex_double");
    ASSERT_TRUE(dlls.Ok());
    // A chunk of length 0 loads no mesh.
    PeObject * object = PeCreateFromData(0, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(PeIsLoaded(object));
    PeDestroy(object);
    // A chunk that does not load fails, the library's error logged.
    EXPECT_EQ(PeCreateFromData(4, "NOPE"), nullptr);

    object = PeCreateFromData(sizeof(MESH), MESH);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(PeIsLoaded(object));
    float altitude;
    // (5.6, -7.2) is taken as (6, -7): height 6 - 14.
    ASSERT_TRUE(PeQueryHeight(object, { 5.6f, -7.2f }, &altitude));
    EXPECT_EQ(altitude, 8);
    EXPECT_FALSE(PeQueryHeight(object, { 2000, 0 }, &altitude));
    // Past the range of rounding (an invalid position is +infinity): off
    // the mesh.
    EXPECT_FALSE(PeQueryHeight(object, { AGENT_INVALID_POSITION.x, AGENT_INVALID_POSITION.y }, &altitude));
    EXPECT_FALSE(PeQueryHeight(object, { 3e6f, 0 }, &altitude));

    AgentPoint points[8];
    unsigned count;
    PeFindPath(object, { 10.4f, 20, 0, 0 }, { 100, -50, 0, 0 }, 8, &count, points);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(points[0].x, 10);
    EXPECT_EQ(points[1].x, 0);
    EXPECT_EQ(points[2].y, -50);
    PeFindPath(object, { 10, 20, 0, 0 }, { 100, -50, 0, 0 }, 2, &count, points);
    EXPECT_EQ(count, 2u);
    PeFindPath(object, { 10, 20, 0, 0 }, { 950, 0, 0, 0 }, 8, &count, points);
    EXPECT_EQ(count, 0u);
    PeFindPath(object, { 10, 20, 0, 0 }, { 5000, 0, 0, 0 }, 8, &count, points);
    EXPECT_EQ(count, 0u);

    // A free line: one point, the rounded target.
    PeWalk(object, { 0, 0, 0, 0 }, { 100.4f, 50.6f }, false, 8, &count, points);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(points[0].x, 100);
    EXPECT_EQ(points[0].y, 51);
    // Into the wall with the stop flag: the contact alone.
    PeWalk(object, { 400, 0, 0, 0 }, { 200, 100 }, true, 8, &count, points);
    ASSERT_EQ(count, 1u);
    EXPECT_NEAR(points[0].x, 500, 1);
    EXPECT_NEAR(points[0].y, 50, 1);
    // Without it the walk slides along the wall.
    PeWalk(object, { 400, 0, 0, 0 }, { 200, 100 }, false, 8, &count, points);
    ASSERT_EQ(count, 2u);
    EXPECT_NEAR(points[1].x, 500, 1);
    EXPECT_GT(points[1].y, points[0].y);
    PeDestroy(object);
}
