#include "base/os/win32/osguard.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

namespace {

// Kept out of the optimiser's sight, so the faulting accesses stay in.
int * volatile s_null = nullptr;
volatile int s_zero = 0;
volatile int s_sink = 0;

void WriteNull (void *) {
    *s_null = 1;
}
void ReadNull (void *) {
    s_sink = *s_null;
}
void DivideByZero (void *) {
    s_sink = 1000 / s_zero;
}
void Trap (void *) {
    __builtin_trap();
}
void SetFlag (void * param) {
    *static_cast<bool *>(param) = true;
}

// Counts the exceptions an outer handler saw and resumes continuable ones.
struct Outer {
    DWORD m_code = 0;
    int m_seen = 0;
};
bool OuterHandler (_EXCEPTION_POINTERS * info, void * param) {
    Outer * outer = static_cast<Outer *>(param);
    outer->m_code = info->ExceptionRecord->ExceptionCode;
    ++outer->m_seen;
    return !(info->ExceptionRecord->ExceptionFlags & EXCEPTION_NONCONTINUABLE);
}

} // namespace

TEST(OsGuard, HardwareFaultsEndTheCallAndReturnFalse) {
    struct Case {
        const char * name;
        void (*proc)(void *);
    };
    static const Case s_cases[] = {
        { "write through null", WriteNull },
        { "read through null", ReadNull },
        { "integer division by zero", DivideByZero },
        { "illegal instruction", Trap },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(OsRunGuarded(c.proc, nullptr));
    }
    bool ran = false;
    EXPECT_TRUE(OsRunGuarded(SetFlag, &ran));
    EXPECT_TRUE(ran);
}

TEST(OsGuard, TheThreadGoesOnWithItsExceptionChainIntact) {
    // Many faults in a row: each landing leaves no frame or chain entry behind.
    for (int i = 0; i < 200; ++i)
        ASSERT_FALSE(OsRunGuarded(WriteNull, nullptr)) << i;
    // A handler registered around the faulted guards still sees what is
    // raised after them.
    Outer outer;
    auto proc = [] (void *) {
        EXPECT_FALSE(OsRunGuarded(WriteNull, nullptr));
        RaiseException(0xE0005A51, 0, 0, nullptr);
        return true;
    };
    EXPECT_TRUE(OsGuardedCall(proc, nullptr, OuterHandler, &outer));
    EXPECT_EQ(outer.m_seen, 1);
    EXPECT_EQ(outer.m_code, 0xE0005A51u);
}

TEST(OsGuard, NestedGuardsCatchTheirOwnFaults) {
    struct State {
        bool innerFailed = false;
        bool wentOn = false;
    } state;
    auto proc = [] (void * param) {
        State * s = static_cast<State *>(param);
        s->innerFailed = !OsRunGuarded(WriteNull, nullptr);
        s->wentOn = true;
        WriteNull(nullptr); // outside the inner guard: the outer one takes it
    };
    EXPECT_FALSE(OsRunGuarded(proc, &state));
    EXPECT_TRUE(state.innerFailed);
    EXPECT_TRUE(state.wentOn);
}

TEST(OsGuard, SoftwareExceptionsPassToTheHandlersOutside) {
    Outer outer;
    struct Call {
        bool ranToEnd = false;
        bool guarded = false;
    } call;
    auto proc = [] (void * param) {
        Call * c = static_cast<Call *>(param);
        c->guarded = OsRunGuarded(
            [] (void * p) {
                RaiseException(0xE0005A52, 0, 0, nullptr);
                static_cast<Call *>(p)->ranToEnd = true;
            },
            c);
        return true;
    };
    EXPECT_TRUE(OsGuardedCall(proc, &call, OuterHandler, &outer));
    EXPECT_EQ(outer.m_seen, 1);
    EXPECT_EQ(outer.m_code, 0xE0005A52u);
    EXPECT_TRUE(call.ranToEnd) << "the outer handler resumed the call";
    EXPECT_TRUE(call.guarded);
}

TEST(OsGuard, EachThreadHasItsOwnGuard) {
    bool results[4] = { true, true, true, true };
    std::thread threads[4];
    for (int t = 0; t < 4; ++t)
        threads[t] = std::thread([&results, t] {
            for (int i = 0; i < 50 && results[t]; ++i)
                results[t] = !OsRunGuarded(WriteNull, nullptr);
        });
    for (std::thread & thread : threads)
        thread.join();
    for (bool result : results)
        EXPECT_TRUE(result);
}
