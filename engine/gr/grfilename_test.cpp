/*
 * Checks each kind of input FileNameFromRef tells apart: plain id path, id path with a stream,
 * ordinary name and null.
 */
#include "engine/gr/grfilename.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/mem.h"

#include <gtest/gtest.h>

TEST(GrFileName, IdPathsShowTheirIdAndNamesAreCopied) {
    wchar_t idPath[FILE_ID_PATH_CHARS];
    FileMakeIdPath(0x12345, idPath);
    wchar_t * shown = FileNameFromRef(idPath);
    // The width 8 in "%#08x" counts the "0x", so six digits remain and 0x12345 gains one zero.
    EXPECT_STREQ(shown, L"0x012345");
    MemFree(shown);

    FileMakeIdStreamPath(7, 2, idPath);
    shown = FileNameFromRef(idPath);
    EXPECT_STREQ(shown, L"0x000007");
    MemFree(shown);

    shown = FileNameFromRef(L"Models\\tree.mdl");
    EXPECT_STREQ(shown, L"Models\\tree.mdl");
    MemFree(shown);

    shown = FileNameFromRef(nullptr);
    EXPECT_STREQ(shown, L"");
    MemFree(shown);
}
