// The cryptographic random source: RtlGenRandom of advapi32.
#include "base/os/win32/osrandom.h"

#include <windows.h>

#include <ntsecapi.h>

bool OsCryptRandom (void * buffer, unsigned bytes) {
    return bytes == 0 || RtlGenRandom(buffer, bytes);
}
