// Tests that check an assertion's text without ending the test program:
// while a CheckTrap lives, a failed check throws FailedCheck instead of
// writing the crash report.
#pragma once

#include "base/rtl/err.h"

#include <string>

struct FailedCheck {
    std::string expr;
};

class CheckTrap {
public:
    CheckTrap() { ErrSetAssertReportProc(Throw); }
    ~CheckTrap() { ErrSetAssertReportProc(nullptr); }
    CheckTrap(const CheckTrap &) = delete;
    CheckTrap & operator= (const CheckTrap &) = delete;

private:
    static void Throw (const char expr[], const char[], int) { throw FailedCheck{ expr ? expr : "" }; }
};

// The text of the check that body fails, or "" when none fails.
template <class T>
std::string FailedCheckText (T body) {
    CheckTrap trap;
    try {
        body();
    } catch (const FailedCheck & failed) {
        return failed.expr;
    }
    return "";
}
