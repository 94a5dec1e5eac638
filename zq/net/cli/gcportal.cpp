// The network client's side of the portal login library: loading it from
// the program's folder, the login credential through it, its unloading.
#include "zq/net/cli/gcauth.h"
#include "zq/net/cli/gclocal.h"
#include "zq/net/cli/portal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <windows.h>

namespace {

// Loads the portal login library on first use and has it turn an account and password into a
// credential for the authentication server. GcPortalSeal calls Load, initializes the library with
// OnNotify and an Answer on its own stack, runs the login, shuts the library down and then reads
// the Answer. The module and its four entry points live in s_portal, shared by the functions here,
// and GcPortalUnload clears them together.
struct Portal {
    HMODULE module = nullptr;
    FPortalInitialize initialize = nullptr;
    FPortalLogin login = nullptr;
    FPortalCancel cancel = nullptr;
    FPortalShutdown shutdown = nullptr;
};
Portal s_portal;
// Holds the caller's pointer, not a copy, so a name given to GcPortalSetLibraryName must live as
// long as it is in use.
const wchar_t * s_libraryName = PORTAL_LIBRARY_NAME;

// Where a login's notification lands.
struct Answer {
    uint8_t * out;
    unsigned * outBytes;
    uint32_t failure;
    // Tells silence from success, since failure starts out as GC_RESULT_OK.
    bool answered;
};

void OnNotify (void * param, uint32_t notify, const void * data) {
    Answer & answer = *static_cast<Answer *>(param);
    answer.answered = true;
    if (notify == PORTAL_NOTIFY_CREDENTIAL && data) {
        const PortalCredential & credential = *static_cast<const PortalCredential *>(data);
        // The size is checked before the copy because out has room for GC_AUTH_CREDENTIAL_BYTES.
        // An empty or oversized credential is logged and ends as GC_RESULT_NOT_READY.
        if (credential.data && credential.bytes && credential.bytes <= GC_AUTH_CREDENTIAL_BYTES) {
            MemCopy(answer.out, credential.data, credential.bytes);
            *answer.outBytes = credential.bytes;
            return;
        }
        LogMsg(2, "Gc: the portal login library gave a credential of %u bytes", credential.bytes);
    } else if (notify == PORTAL_NOTIFY_FAILED && data) {
        answer.failure = *static_cast<const uint32_t *>(data);
        return;
    }
    answer.failure = GC_RESULT_NOT_READY;
}

template <class T>
T Entry (const char name[]) {
    // A missing name yields null, which Load checks. Nothing checks T against the exported
    // function, so the type must match it.
    return reinterpret_cast<T>(reinterpret_cast<void *>(GetProcAddress(s_portal.module, name)));
}

// Loads the library once; false, logged, when it is absent or lacks an
// entry point or the version.
bool Load () {
    // A module held here has all its entry points, because a library lacking one is unloaded
    // below. A failure is not remembered, so the next login tries to load again.
    if (s_portal.module)
        return true;
    // The program's folder only: a library of that name elsewhere on the
    // search path is never taken.
    s_portal.module = LoadLibraryExW(s_libraryName, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
    if (!s_portal.module) {
        LogMsg(2, L"Gc: the portal login library '%s' cannot be loaded (error %u)", s_libraryName, (unsigned)GetLastError());
        return false;
    }
    s_portal.initialize = Entry<FPortalInitialize>("PortalInitialize");
    s_portal.login = Entry<FPortalLogin>("PortalLogin");
    s_portal.cancel = Entry<FPortalCancel>("PortalCancel");
    s_portal.shutdown = Entry<FPortalShutdown>("PortalShutdown");
    if (!s_portal.initialize || !s_portal.login || !s_portal.cancel || !s_portal.shutdown) {
        LogMsg(2, L"Gc: the portal login library '%s' lacks an entry point", s_libraryName);
        GcPortalUnload();
        return false;
    }
    return true;
}

} // namespace

uint32_t GcPortalSeal (const wchar_t account[], const wchar_t password[], const uint8_t challenge[GC_AUTH_CHALLENGE_BYTES], unsigned keyBytes, const uint8_t modulus[], uint8_t out[GC_AUTH_CREDENTIAL_BYTES], unsigned * outBytes) {
    ASSERT(outBytes);
    *outBytes = 0;
    if (!Load())
        return GC_RESULT_NOT_READY;
    Answer answer = { out, outBytes, GC_RESULT_OK, false };
    if (s_portal.initialize(PORTAL_VERSION, OnNotify, &answer) != PORTAL_VERSION) {
        LogMsg(2, "Gc: the portal login library does not serve version %u", PORTAL_VERSION);
        return GC_RESULT_NOT_READY;
    }
    const PortalLoginRequest request = { account, password, challenge, GC_AUTH_CHALLENGE_BYTES, modulus, keyBytes };
    const bool started = s_portal.login(&request);
    // Shut down before the answer is read and goes out of scope, as the library was given its
    // address.
    s_portal.shutdown();
    if (!started || !answer.answered) {
        LogMsg(2, "Gc: the portal login library did not answer the login");
        return GC_RESULT_NOT_READY;
    }
    // A failure reported after a credential must not leave that credential's size behind.
    if (answer.failure != GC_RESULT_OK)
        *outBytes = 0;
    return answer.failure;
}

// Does nothing when no library is loaded; a cancel does not load one.
void GcPortalCancel () {
    if (s_portal.module)
        s_portal.cancel();
}

void GcPortalSetLibraryName (const wchar_t name[]) {
    // Unloading first makes the next login load by the new name; otherwise Load would keep the
    // module it has.
    GcPortalUnload();
    s_libraryName = name ? name : PORTAL_LIBRARY_NAME;
}

void GcPortalUnload () {
    if (s_portal.module)
        FreeLibrary(s_portal.module);
    // Clearing the entry points with the module leaves no pointer into the freed library and lets
    // Load start afresh.
    s_portal = Portal();
}
