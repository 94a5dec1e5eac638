// For the composite tests: the composite data file writer, a test archive
// made the default archive for the whole program, and a reader of the log.
#pragma once

#include "zq/composite/data/cpsdata.h"
#include "zq/composite/writer/cpswriter.h"

#include "engine/gr/gr.h"

#include "base/rtl/log.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cpstest {

using namespace cpswriter;

// Writes a file into the default archive; false on failure.
bool WriteArchiveFile (FileId fileId, const std::vector<uint8_t> & data);
bool ArchiveFileExists (FileId fileId);
void DeleteArchiveFile (FileId fileId);

// The log lines a call produces.
template <class F>
std::vector<std::wstring> LogLines (F f) {
    LogQueue * reader = LogQueueCreate(0);
    f();
    std::vector<std::wstring> lines;
    int severity;
    while (const wchar_t * line = LogQueueNext(reader, &severity))
        lines.push_back(line);
    LogQueueDestroy(reader);
    return lines;
}
// How many of the lines contain the text.
unsigned CountLines (const std::vector<std::wstring> & lines, const wchar_t text[]);

// Writes a DDS file of one colour (levels levels) into the default
// archive; with a second colour, the right half has it. ARGB 8888 or DXT5
// (GR_FORMAT_*).
bool WriteTexture (FileId fileId, unsigned width, unsigned height, uint32_t color, unsigned levels = 1, uint32_t rightColor = 0, uint32_t format = 0);
// A modifiable ARGB 8888 texture of one colour, its right half the second.
HGrTexture MakeTexture (unsigned width, unsigned height, uint32_t color, uint32_t rightColor = 0);
// The same as a modifiable DXT5 texture, the format of the game's files.
HGrTexture MakeDxt5Texture (unsigned width, unsigned height, uint32_t color, uint32_t rightColor = 0);
// What the back end reads of a texture (its queued changes run first):
// level 0 as ARGB 8888, and its dimensions.
std::vector<uint32_t> Pixels (HGrTexture texture, GrDims * dims = nullptr);
GrDims DimsOf (HGrTexture texture);
uint32_t TextureId (HGrTexture texture);

} // namespace cpstest
