// The expansion of packed model-file sections into their processed form.
//
// Packed geoset: a 32-byte header {u32 flags (0x2 no first reduced level,
// 0x4 no second, 0x8 tangents, 0x10 binormals, 0x20 hidden at the lowest
// detail), u16 material, u16, u32 indices, u32 vertices, u32 texture sets,
// u32 groups g, u32 bone references r, u32 seam entries e}, then the
// indices (u16), positions (3 f32), unit-vector normals (4 bytes), the
// tangents and binormals when flagged, the texture coordinates' integer
// runs {u16 ru, u16 rv, ru u16 U lengths, rv u16 V lengths, ru s16 U
// values, rv s16 V values} and fractions (u16 U, u16 V per coordinate,
// set by set), g u16 group vertex counts, g byte bone counts, r byte bone
// indices, e 12-byte seam entries {u32 vertex, u32, u32} ascending.
//
// Processed geoset: a 36-byte header {u16 material, u16 flags (0x1 hidden
// at the lowest detail), u32 full, first and second reduced index counts,
// u32 vertices, u32 GR_FVF format, u32 g, u32 r, u32 e}, then the full
// indices, each reduced level whose count differs from the one before,
// the interleaved vertices, g u32 bone counts, r u32 bone indices and the
// seam entries.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>
#include <functional>
#include <vector>

constexpr unsigned MDL_PACKED_GEOSET_HEADER_BYTES = 32;
constexpr unsigned MDL_GEOSET_HEADER_BYTES = 36;
// A reduced level of this many indices or more is not kept.
constexpr unsigned MDLEXP_GEOSET_MAX_TRIS = 65535;
constexpr unsigned MDL_GEOSET_TEXCOORD_SETS_MAX = 8;
// The most indices a packed geoset holds (three a triangle): a geoset that
// names more is malformed. The simplifier's work for its reduced levels
// grows with the indices (some 90 bytes each), so the bound keeps it near
// 17 MiB.
constexpr unsigned MDL_GEOSET_INDICES_MAX = 3 * 65536;

// Expands the packed geoset at *cursor (reading no further than end) and
// appends the processed one to out, with reduced levels made to the
// geometry's two error bounds (0: none); groupVertices asks for the group
// component whatever the group count. Advances *cursor. False, with out
// as it was, when the geoset is malformed: counts past the end, indices
// past the vertices, an index count that is not a multiple of 3, group or
// bone counts that do not add up, seam entries past the vertices or out of
// order, over 8 texture sets, a texture run of length 0 or too few runs,
// a unit vector off its length.
[[nodiscard]] bool IMdlDecompGeoset (const uint8_t ** cursor, const uint8_t * end, float reduceFirst, float reduceSecond, bool groupVertices, TArray<uint8_t> * out);

constexpr unsigned MDL_PACKED_GEOMETRY_HEADER_BYTES = 48;
constexpr unsigned MDL_GEOMETRY_HEADER_BYTES = 84;
constexpr unsigned MDL_GEOMETRY_LIGHTS_MAX = 4;
constexpr unsigned MDL_GEOMETRY_MATERIALS_MAX = 254;
constexpr unsigned MDL_GEOMETRY_GEOSETS_MAX = 254;

// Geometry section flags (header word 8).
constexpr uint32_t MDL_GEOMETRY_GROUP_VERTICES = 0x1;
constexpr uint32_t MDL_GEOMETRY_LIGHTS = 0x2;
constexpr uint32_t MDL_GEOMETRY_CLOUDS = 0x4;
constexpr uint32_t MDL_GEOMETRY_GEOSETS = 0x8;
constexpr uint32_t MDL_GEOMETRY_COLLISION = 0x10;
constexpr uint32_t MDL_GEOMETRY_CLOTHS = 0x20;
constexpr uint32_t MDL_GEOMETRY_LIGHT_ANIMATIONS = 0x40;
constexpr uint32_t MDL_GEOMETRY_LIGHTNINGS = 0x80;
constexpr uint32_t MDL_GEOMETRY_VISIBILITY = 0x100;
constexpr uint32_t MDL_GEOMETRY_STREAKS = 0x200;
constexpr uint32_t MDL_GEOMETRY_OTHER_MESHES = 0x400;

// Expands a packed geometry chunk (3000) into the processed one (4000),
// appended to out: the 48-byte header and 36 bytes of counts, then each
// present section in processed form (geosets and cloths expanded).
// *classFlags receives header word 36. A chunk of fewer than 5 bytes
// writes nothing and succeeds. False, with out as it was, when a section
// runs past the chunk, breaks its limits or counts, or the chunk does not
// end with its last section.
[[nodiscard]] bool IMdlDecompGeometry (const void * chunk, unsigned bytes, TArray<uint8_t> * out, uint32_t * classFlags);

constexpr unsigned MDL_PACKED_SKELETON_HEADER_BYTES = 44;
constexpr unsigned MDL_SKELETON_HEADER_BYTES = 88;
constexpr unsigned MDL_SEQUENCE_ROW_BYTES = 23;
constexpr unsigned MDL_CYLINDER_BYTES = 16;
// The sequence id of ambient sound events.
constexpr uint32_t MDL_AMBIENT_SOUND_ID = 0xd3bdf2c9;
constexpr uint32_t MDL_AMBIENT_SOUND_INDEX = 0x10000;

// Skeleton section flags (header word 8).
constexpr uint32_t MDL_SKELETON_ATTACHMENTS = 0x8;
constexpr uint32_t MDL_SKELETON_BONES = 0x10;
constexpr uint32_t MDL_SKELETON_TEXTURE_ANIMATIONS = 0x20;
constexpr uint32_t MDL_SKELETON_COLOR_TRACKS = 0x40;
constexpr uint32_t MDL_SKELETON_VISIBILITY = 0x80;
constexpr uint32_t MDL_SKELETON_MODEL_EVENTS = 0x100;
constexpr uint32_t MDL_SKELETON_SOUND_EVENTS = 0x200;
constexpr uint32_t MDL_SKELETON_SCALAR_TRACKS = 0x400;
constexpr uint32_t MDL_SKELETON_FLOAT_TRACKS = 0x800;
constexpr uint32_t MDL_SKELETON_VECTOR_TRACKS = 0x1000;
constexpr uint32_t MDL_SKELETON_BYTE_TRACKS = 0x2000;
constexpr uint32_t MDL_SKELETON_DEFORMERS = 0x4000;
constexpr uint32_t MDL_SKELETON_SPAWN_EVENTS = 0x8000;

// At most this many animation files join one skeleton (skeleton indices
// are bytes).
constexpr unsigned MDL_ANIM_FILES_MAX = 255;

// A skeleton whose sequences take part in a combination: its index, its
// model event table (times, then kinds) and its 23-byte sequence rows.
struct MdlAnimSkeleton {
    unsigned skelIndex;
    const uint8_t * events;
    uint32_t eventCount;
    const uint8_t * rows;
    uint32_t rowCount;
};
// Appends the accepted animation files' skeletons (skeleton indices 1, 2,
// ...) for the model whose processed skeleton header is given; false
// fails the chunk.
using FMdlAnimGather = std::function<bool(const uint8_t header[], std::vector<MdlAnimSkeleton> * skeletons)>;

// Expands a packed skeleton chunk (3001) into the processed one (4001)
// appended to out, combining the sequences of the animation files gather
// gives (none when it is empty): key times and
// rotations decoded, sequence rows widened (skeleton index 0), sound
// events resolved against the sequences (name: the file's printable name
// for the message of an event without its sequence), sections in
// processed order. *classFlags receives header word 28 and cylinders the
// bounding cylinder records. A chunk of at most 4 bytes writes nothing.
// False, with out as it was, when a section runs past the chunk or breaks
// its rules: no sequence, a sequence id 0 or rows out of order, a model
// event range past its table, a decoder error, a count too large for its
// header field, bytes left after the last section.
[[nodiscard]] bool IMdlDecompSkeleton (const void * chunk, unsigned bytes, const wchar_t name[], const FMdlAnimGather & gather, TArray<uint8_t> * out, uint32_t * classFlags, TArray<uint8_t> * cylinders);

// Measures a processed skeleton chunk (4001) section by section against
// its end and finds its model events and sequence rows; false on any
// overrun, a visibility track of more than 65535 keys, or bytes left over.
[[nodiscard]] bool IMdlSkeletonMeasure (const void * chunk, unsigned bytes, MdlAnimSkeleton * out);
