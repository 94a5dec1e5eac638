// The Win32 implementation of the sockets, for the operation table.
#pragma once

#include "base/os/win32/exe/exesocket.h"

// The socket slots of the operation table.
const ExeApiSocketOps * W9xSocketGetOps ();

// Stops the socket thread, waiting up to waitMs (teardown, after the
// workers). A later connect starts it again.
void W9xSocketDestroy (unsigned waitMs);

// For tests: the next value of the message counter, so that sockets can be
// made to share a message number (low 14 bits, as after 16384 sockets).
void W9xSocketSetMessageCounter (unsigned counter);
