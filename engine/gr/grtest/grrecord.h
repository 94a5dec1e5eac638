// For the graphics core's tests: a recording back end in place of the
// Direct3D 9 one, and doubles of texture views.
//
// The back end records every call's bytes, checks each record's size
// against the command table, answers scripted result codes and adapter
// capabilities, calls the capture callback and keeps the callback table
// it was given.
#pragma once

#include "engine/gr/gr.h"
#include "engine/gr/grddi.h"

#include <cstdint>
#include <functional>
#include <vector>

struct GrRecordedCall {
    uint32_t deviceId;
    std::vector<uint8_t> bytes;
    int result;
};

// A recorded record: its type and its words after the type word.
struct GrRecordedCmd {
    uint32_t type;
    std::vector<uint32_t> payload;
};

// Forgets the calls and every script.
void GrRecordReset ();
// Forgets the calls only.
void GrRecordClearCalls ();
// Whether the calls (and the perf graphs' samples) are kept: on at start
// and after a reset. Off, the back end still runs and answers every
// record but copies nothing, so that a benchmark's count of allocations
// is the drawing code's alone.
void GrRecordKeepCalls (bool keep);
const std::vector<GrRecordedCall> & GrRecordCalls ();
// The records of every call since the last reset, in order.
std::vector<GrRecordedCmd> GrRecordCommands ();
// The types of those records.
std::vector<uint32_t> GrRecordTypes ();
// Records whose size did not match the command table.
unsigned GrRecordSizeErrors ();

// The next calls answer these codes, one per call; then 0.
void GrRecordScriptResults (std::vector<int> codes);
// Every call holding a record of this type answers code (0 stops it).
void GrRecordFailType (uint32_t type, int code);
// What DDI_CMD_ENUM_ADAPTER answers: the result and the capability flags.
void GrRecordSetAdapter (int result, uint32_t caps);
// Runs for every record as the back end executes it.
void GrRecordSetHook (std::function<void(uint32_t deviceId, const GrDdiCommand * cmd)> hook);
// Answers a code for every record as the back end executes it (0: the
// record passes); a call holding a failing record answers its code. A
// state-keyed answer refuses a setting for as long as it stays, as a
// driver does.
void GrRecordSetAnswer (std::function<int(uint32_t deviceId, const GrDdiCommand * cmd)> answer);
// The source pixels DDI_CMD_CAPTURE hands to the callback (null for
// none).
void GrRecordSetCaptureSource (const void * bits, uint32_t format, GrDims dims, unsigned pitch);
// The table of the last DDI_CMD_CREATE_CONTEXT.
const IGrDdiCallbacks * GrRecordCallbacks ();
// The samples each DDI_CMD_PERF_GRAPH pointed at when it was executed.
const std::vector<std::vector<float>> & GrRecordGraphSamples ();

// Doubles.
// A texture view on a texture data id of its own; closing the handle lets
// it go.
HGrTexture GrRecordTextureCreate ();
uint32_t GrRecordTextureId (HGrTexture texture);
unsigned GrRecordTextureReadyCount (HGrTexture texture);
