// The material effect table file: read whole into a caller's buffer, its
// header checked ("AMET", version 1, the offset word inside the file).
// What follows the header is the model effects' to read.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

constexpr uint32_t AMET_VERSION = 1;
constexpr unsigned AMET_HEADER_BYTES = 12;

// Appends the file (a name or an archive id path) to dataBuffer, which
// should be empty; *data is the buffer's start when the header holds, else
// null and false. Nothing is logged.
bool AmetLoad (const wchar_t filename[], TArray<uint8_t> * dataBuffer, const uint8_t ** data);

// The header check alone, over bytes already in memory.
bool AmetCheckHeader (const uint8_t * bytes, unsigned count);
