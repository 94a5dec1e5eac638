// Shared by the network client's files only.
#pragma once

#include <cstdint>

// The authentication connection's part of GcStartup, GcShutdown and
// GcTransCancel.
void GcAuthStartup ();
void GcAuthShutdown ();
void GcAuthTransCancel (unsigned kind);
// The authentication connection when it is ready and logged in, else null.
struct MsgConn;
MsgConn * GcAuthLoggedInConn ();

// The store channel (gcstore.cpp): its receive handlers' tables are
// registered with the authentication channel's; GcStoreFailAll ends every
// store transaction under way as cancelled, GcStoreReset forgets them
// without a word (at shutdown).
void GcStoreFailAll ();
void GcStoreReset ();
// The account's access masks go (the account does).
void GcStoreForgetAccount ();

// The portal login library (gcportal.cpp). GcPortalSeal seals a login's
// credential through it: GC_RESULT_OK with *outBytes set, else the login
// result to report (GC_RESULT_NOT_READY when the library is absent or
// fails, logged). GcPortalCancel stops its login; GcPortalUnload frees it.
uint32_t GcPortalSeal (const wchar_t account[], const wchar_t password[], const uint8_t challenge[16], unsigned keyBytes, const uint8_t modulus[], uint8_t out[], unsigned * outBytes);
void GcPortalCancel ();
void GcPortalUnload ();
// The library's file name in the program's folder (null: the usual one),
// for the tests of a library that is absent or lacks its entry points.
void GcPortalSetLibraryName (const wchar_t name[]);
