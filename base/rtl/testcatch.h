// For tests: turns a failed assertion into an exception, so that a test
// reads the condition's text without ending the process. Use it only where
// the failing check comes before any change the test later relies on.
#pragma once

#include "base/rtl/err.h"

#include <string>

struct AssertCaught {
    std::string expr;
};

inline void AssertCatchReport (const char expr[], const char *, int) {
    throw AssertCaught{ expr };
}

// Runs f and returns the text of the assertion it fails, or "" when none.
template <class F>
std::string AssertionOf (F f) {
    ErrSetAssertReportProc(AssertCatchReport);
    std::string text;
    try {
        f();
    } catch (const AssertCaught & a) {
        text = a.expr;
    }
    ErrSetAssertReportProc(nullptr);
    return text;
}
