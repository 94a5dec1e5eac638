// The test program writes a failed assertion's text to stderr before it
// ends, so that a failing run names the check.
#include "base/rtl/err.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

void Report (const char expr[], const char path[], int line) {
    std::fprintf(stderr, "assertion failed: %s (%s:%d)\n", expr, path, line);
    std::fflush(stderr);
}

class AssertEnvironment : public testing::Environment {
public:
    void SetUp () override { ErrSetAssertReportProc(Report); }
};
testing::Environment * const s_assert = testing::AddGlobalTestEnvironment(new AssertEnvironment);

} // namespace
