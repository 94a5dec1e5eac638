// The portal login library: seals the login credential for the
// authentication server and reports it through the caller's notification
// procedure.
#include "zq/net/cli/gcauth.h"
#include "zq/net/cli/portal.h"

#include "base/rtl/mem.h"

namespace {

FPortalNotify s_notify;
void * s_param;

} // namespace

extern "C" {

__declspec(dllexport) uint32_t PortalInitialize(uint32_t version, FPortalNotify notify, void * param) {
    if (version != PORTAL_VERSION || !notify)
        return 0;
    s_notify = notify;
    s_param = param;
    return PORTAL_VERSION;
}

__declspec(dllexport) bool PortalLogin(const PortalLoginRequest * request) {
    if (!s_notify || !request || !request->account || !request->password || !request->challenge || request->challengeBytes != GC_AUTH_CHALLENGE_BYTES)
        return false;
    uint8_t sealed[GC_AUTH_CREDENTIAL_BYTES];
    unsigned bytes = 0;
    if (!GcAuthSealCredential(request->account, request->password, request->challenge, request->modulusBytes, request->modulus, sealed, &bytes)) {
        const uint32_t result = GC_RESULT_NOT_READY;
        s_notify(s_param, PORTAL_NOTIFY_FAILED, &result);
        return true;
    }
    const PortalCredential credential = { sealed, bytes };
    s_notify(s_param, PORTAL_NOTIFY_CREDENTIAL, &credential);
    MemZero(sealed, sizeof(sealed));
    return true;
}

__declspec(dllexport) void PortalCancel() {
}

__declspec(dllexport) void PortalShutdown() {
    s_notify = nullptr;
    s_param = nullptr;
}
}
