// The portal login library (ZqLoginClient.dll): the component that takes an
// account's password and gives back the login credential for the
// authentication server. The network client loads it at run time, from
// the program's own folder only, and looks its entry points up by name.
//
// Calls come from one thread. A login answers through the notification
// procedure before PortalLogin returns: PORTAL_NOTIFY_CREDENTIAL with the
// sealed credential, or PORTAL_NOTIFY_FAILED with a login result code.
#pragma once

#include <cstdint>

constexpr wchar_t PORTAL_LIBRARY_NAME[] = L"ZqLoginClient.dll";
constexpr uint32_t PORTAL_VERSION = 1;

// Notifications.
constexpr uint32_t PORTAL_NOTIFY_CREDENTIAL = 1; // data: PortalCredential
constexpr uint32_t PORTAL_NOTIFY_FAILED = 2; // data: uint32_t, a login result

// A login: the account and password, the server's challenge and public
// key (big-endian modulus, exponent 65537).
struct PortalLoginRequest {
    const wchar_t * account;
    const wchar_t * password;
    const uint8_t * challenge;
    uint32_t challengeBytes;
    const uint8_t * modulus;
    uint32_t modulusBytes;
};

struct PortalCredential {
    const uint8_t * data; // valid during the notification only
    uint32_t bytes;
};

using FPortalNotify = void (*)(void * param, uint32_t notify, const void * data);

// The entry points, by the names in their comments.
// "PortalInitialize": the library's version when it serves `version`, else 0.
using FPortalInitialize = uint32_t (*)(uint32_t version, FPortalNotify notify, void * param);
// "PortalLogin": starts a login; false when none is started (nothing is
// notified then).
using FPortalLogin = bool (*)(const PortalLoginRequest * request);
// "PortalCancel": stops the login under way, if any.
using FPortalCancel = void (*)();
// "PortalShutdown": forgets the notification procedure.
using FPortalShutdown = void (*)();
