// The platform table: filled once by the OS layer at the process's start.
#include "base/rtl/platform.h"

#include <cstdio>
#include <cstdlib>

namespace {

const PlatformOps * s_ops;

[[noreturn]] void Die (const char text[]) {
    fputs(text, stderr);
    fputs("\n", stderr);
    fflush(stderr);
    abort();
}

bool Complete (const PlatformOps & ops) {
    // Every slot is a function pointer of the same size.
    using FAny = void (*)();
    static_assert(sizeof(PlatformOps) % sizeof(FAny) == 0);
    const FAny * slot = reinterpret_cast<const FAny *>(&ops);
    for (unsigned i = 0; i < sizeof(PlatformOps) / sizeof(FAny); ++i) {
        if (!slot[i])
            return false;
    }
    return true;
}

} // namespace

const PlatformOps * PlatformInstall (const PlatformOps * ops) {
    if (ops && !Complete(*ops))
        Die("The platform table handed to the run-time library has an empty slot");
    const PlatformOps * old = s_ops;
    s_ops = ops;
    return old;
}

const PlatformOps & Platform () {
    if (!s_ops)
        Die("The run-time library was called before the OS layer filled its platform table (a program that links "
            "rtl must link os as well)");
    return *s_ops;
}

void PlatformTerminateProcess (unsigned exitCode) {
    Platform().terminateProcess(exitCode);
    Die("The platform's process end returned");
}

void PlatformExitThread (unsigned exitCode) {
    Platform().exitThread(exitCode);
    Die("The platform's thread end returned");
}
