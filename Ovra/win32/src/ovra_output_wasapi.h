// The WASAPI output's helpers that do not need a device.
#pragma once
#include <cstdint>
#include <guiddef.h>

namespace ovra {

// The GUID in the second brace group of an endpoint id of the form
// "{0.0.0.00000000}.{GUID}"; false, and nothing written, for another form.
bool WasapiGuidFromEndpointId (const wchar_t * id, GUID * outGuid);
// The client's buffer duration in 100-ns units for a ring of blocks.
int64_t WasapiBufferDuration (int blockLength, int blockCount, int rate);

} // namespace ovra
