// The world map images' chunks. Made-up rows of the right shape: every
// world is CONST_WORLD_CHUNKS_X by CONST_WORLD_CHUNKS_Y chunks, each a
// data file of its own, numbered row by row from the world's first.
#include "zq/const/const.h"

#include "base/rtl/exe/file.h"

namespace {

constexpr FileId CHUNK_FILE_FIRST = 310000;
static_assert(CONST_WORLD_CHUNK_NAME_CHARS >= FILE_ID_PATH_CHARS);

} // namespace

const wchar_t * ConstWorldMapGetChunkFile (unsigned world, int32_t chunkX, int32_t chunkY, wchar_t name[CONST_WORLD_CHUNK_NAME_CHARS]) {
    if (world >= CONST_WORLDS || chunkX < 0 || chunkY < 0 || (unsigned)chunkX >= CONST_WORLD_CHUNKS_X || (unsigned)chunkY >= CONST_WORLD_CHUNKS_Y)
        return nullptr;
    FileMakeIdPath(CHUNK_FILE_FIRST + (world * CONST_WORLD_CHUNKS_Y + (unsigned)chunkY) * CONST_WORLD_CHUNKS_X + (unsigned)chunkX, name);
    return name;
}
