// Expanding a delivered model file into its processed streams ("bloating"):
// the processed container (stream 2), the collision container (stream 11)
// and, for type-5 files, the two interface images (streams 1 and 12), all
// under the file's id in the default archive.
#pragma once

#include "base/rtl/exe/file.h"
#include "base/services/riff.h"

#include <cstdint>

// Streams of a model file id.
constexpr unsigned MODEL_STREAM_SOURCE = 0;
constexpr unsigned MODEL_STREAM_UI_IMAGE = 1;
constexpr unsigned MODEL_STREAM_PROCESSED = 2;
constexpr unsigned MODEL_STREAM_COLLISION = 11;
constexpr unsigned MODEL_STREAM_UI_IMAGE2 = 12;

// Model file container types.
constexpr unsigned MODEL_RIFF_TYPE = 2;
constexpr unsigned MODEL_RIFF_TYPE_UI = 5;

enum EModelChunkId : uint32_t {
    MODEL_CHUNK_PACKED_GEOMETRY = 3000,
    MODEL_CHUNK_PACKED_SKELETON = 3001,
    MODEL_CHUNK_PACKED_COLLISION_POINTS = 3002,
    MODEL_CHUNK_PACKED_TEXTURE_NAMES = 3003,
    MODEL_CHUNK_PACKED_SOUND_NAMES = 3004,
    MODEL_CHUNK_ANIM_FILES = 3005,
    MODEL_CHUNK_PACKED_EXTRA = 3006,
    MODEL_CHUNK_PACKED_COLLISION_PLANES = 3007,
    MODEL_CHUNK_PACKED_MATERIAL_NAMES = 3008,
    MODEL_CHUNK_PACKED_SPAWN_NAMES = 3009,
    MODEL_CHUNK_GEOMETRY = 4000,
    MODEL_CHUNK_SKELETON = 4001,
    MODEL_CHUNK_UI_IMAGE = 4003,
    MODEL_CHUNK_COLLISION_POINTS = 4004,
    MODEL_CHUNK_TEXTURE_NAMES = 4005,
    MODEL_CHUNK_SOUND_NAMES = 4006,
    MODEL_CHUNK_BOUNDING_CYLINDERS = 4007,
    MODEL_CHUNK_ANIM_FILE_NAMES = 4008,
    MODEL_CHUNK_EXTRA = 4009,
    MODEL_CHUNK_UI_IMAGE2 = 4010,
    MODEL_CHUNK_COLLISION_PLANES = 4011,
    MODEL_CHUNK_CLASS_FLAGS = 4012,
    MODEL_CHUNK_MATERIAL_NAMES = 4013,
    MODEL_CHUNK_SPAWN_NAMES = 4014,
};

// Expands the chunks of source into processed and collision. A chunk that
// breaks its rules is logged with its checksum and left empty, and the
// others are still expanded; false when any failed. name is the file's
// printable name for the messages.
[[nodiscard]] bool MdlBloat (const wchar_t name[], HRiff source, HRiff processed, HRiff collision);

// The checksum of the failure message: from 0xA20B56F5, per byte b,
// value = (value ^ (b ^ (b << 2))) * 2.
uint32_t IMdlDecompChecksum (const void * data, unsigned bytes);

// The state a type-5 file keeps between the downloader's two calls.
struct ModelBloatState;

// Expands the delivered file (bytes of stream 0) into streams 2 and 11 of
// fileId and, for type 5, the interface images into streams 1 and 12. With
// a state pointer the interface images of a type-5 file wait for the
// second call with the same state, which frees it. True without writing
// for a file that is no model container or whose streams cannot be opened;
// false when a chunk failed or a stream could not be written.
[[nodiscard]] bool ModelBloatFile (FileId fileId, unsigned bytes, const void * data, ModelBloatState ** state);

// Writes chunk 4003 of stream 0 of fileId to stream 1 and chunk 4010 to
// stream 12; false when the file cannot be opened or has no chunk 4003.
bool IMdlDecompUnpackUiImpostor (FileId fileId);
