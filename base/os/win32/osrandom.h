// Random bytes from the platform's cryptographic source, for secrets (key
// exchange exponents); the engine's own generators are not for those.
#pragma once

// Fills bytes bytes at buffer. False (buffer unspecified) when the source
// refused.
[[nodiscard]] bool OsCryptRandom (void * buffer, unsigned bytes);
