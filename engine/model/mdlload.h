// Loading model files: the shared skeleton of a model file, found in the
// data cache or made from the processed container (stream 2 of an id
// path, expanded from stream 0 when missing or when its skeleton no longer
// loads), every section checked against its chunk. Failures are reported
// by load codes.
#pragma once

#include "base/rtl/exe/file.h"
#include "base/services/riff.h"
#include "engine/model/mdldata.h"

#include <cstdint>

// Load codes (0: loaded).
constexpr int MDL_LOAD_NO_LINEAGE_SEQUENCES = 2;
constexpr int MDL_LOAD_SHORT_HEADER = 3;
constexpr int MDL_LOAD_LINEAGE_FAILED = 4;
constexpr int MDL_LOAD_VERSION = 6;
constexpr int MDL_LOAD_SEQUENCES = 8;
constexpr int MDL_LOAD_ATTACHMENTS = 9;
constexpr int MDL_LOAD_BONES = 12;
constexpr int MDL_LOAD_TEXTURE_ANIMATIONS = 13;
constexpr int MDL_LOAD_SCALAR_TRACKS = 15;
constexpr int MDL_LOAD_VISIBILITY_TRACKS = 17;
constexpr int MDL_LOAD_COLOR_TRACKS = 18;
constexpr int MDL_LOAD_CYLINDERS = 19;
constexpr int MDL_LOAD_MODEL_EVENTS = 23;
constexpr int MDL_LOAD_SOUND_EVENTS = 25;
constexpr int MDL_LOAD_FLOAT_TRACKS = 30;
constexpr int MDL_LOAD_BYTE_TRACKS = 31;
constexpr int MDL_LOAD_VECTOR_TRACKS = 32;
constexpr int MDL_LOAD_DEFORMERS = 33;
constexpr int MDL_LOAD_SPAWN_EVENTS = 34;

constexpr uint32_t MDL_FILE_VERSION = 38;

// Bone flags: the levels a bone climbs from the previous bone to its
// parent, and its attachment point count. The transform stack holds 30
// levels; a skeleton may take this many, the rest is its caller's.
constexpr uint32_t MDL_BONE_CLIMB_MASK = 0xff;
constexpr unsigned MDL_BONE_ATTACHMENT_SHIFT = 8;
constexpr uint32_t MDL_BONE_ATTACHMENT_MASK = 0x1f;
constexpr uint32_t MDL_BONE_LEVELS_MAX = 24;

// The geometry and skeleton of a model file (an id path or a stand-alone
// file's name) into *geom and *skel (either may be null), from the cache
// or loaded now; a load that fails leaves an empty object (reported
// once). With file, the opened processed file is handed back open;
// otherwise it is closed.
void ModelLoadData (const wchar_t name[], ModelGeom ** geom, ModelSkel ** skel, HFile * file);

// Stream 2 of an id path (expanded from stream 0 first when missing), or
// a stand-alone file. Without write access a failure is logged.
HFile IMdlOpenModelFile (const wchar_t name[], unsigned flags);

// Fills a new geometry from a processed geometry chunk (4000, version
// checked by the caller) after its texture and material name lists; its
// load code: 3 short header, 4 bytes left, 11 materials, 14 geosets or
// collision meshes, 15 clouds, 16 cloths, 20 lights or light animations,
// 27 lightnings, 28 visibility lists, 29 streaks.
int IMdlLoadGeometry (ModelGeom * geom, const void * chunk, unsigned bytes);
// A file's texture flag word as the graphics core's texture flags.
uint32_t IMdlTexFlagsFromFile (uint32_t fileFlags);
// A file's texture operation as the engine's, MDL_TEX_OP_INVALID past
// the table.
constexpr uint32_t MDL_TEX_OP_INVALID = 0xffffffff;
uint32_t IMdlTexOpFromFile (uint32_t fileOp);
// A material's flag byte as material flags and the second flag word.
uint32_t IMdlRenderFlagsFromByte (uint8_t flags, uint32_t * second);

// Fills a new skeleton from the processed container; its load code.
int IMdlLoadSkeleton (ModelSkel * skel, const wchar_t name[], HRiff container);

void IMdlReportLoadFailure (const wchar_t name[], int code);
