// The alert's built-in texts through its seam.
#include "zq/alert/alert.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring s_shown;
void Capture (const wchar_t text[], const wchar_t[]) {
    s_shown = text;
}

TEST(Alert, ShowsItsBuiltInText) {
    AlertSetShowProc(Capture);
    AlertRun(ALERT_TEXT_GRAPHICS_LOST);
    EXPECT_EQ(s_shown, AlertGetText(ALERT_TEXT_GRAPHICS_LOST));
    EXPECT_NE(s_shown.find(L"display settings"), std::wstring::npos);
    // An id without a text still says something.
    AlertRun(9999);
    EXPECT_FALSE(s_shown.empty());
    EXPECT_EQ(s_shown, AlertGetText(9999));
    AlertSetShowProc(nullptr);
}

} // namespace
