// A double of the model records for the composite tests (the model
// records are not built yet): each model remembers how it was made, its
// geometries, links, scale, constants and flags, and carries the blit
// textures it was given, or those its file is set up with.
#pragma once

#include "engine/model/model.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cpstest {

// What a model of a file (by name or id path) is made with.
struct ModelFile {
    uint32_t fileFlags = 0;
    float defaultScale = 1;
    float top = 72; // bounds of axis 0
    float bottom = 0;
    bool ready = true;
    // Blit textures and their base textures that a model of this file
    // carries when it is not given any (the double keeps a handle each).
    HGrTexture blit[MODEL_NUM_TEX_BLITIDS] = {};
    HGrTexture base[MODEL_NUM_TEX_BLITIDS] = {};
};

struct ModelLinkRecord {
    uint32_t key;
    HModel link; // valid while the linker's handle is open
    HandleObject * object; // the reference the link holds
};

struct ModelRecord {
    std::wstring file;
    uint32_t flags = 0;
    bool composite = false;
    MathVec3 origin = {};
    HGrTexture blit[MODEL_NUM_TEX_BLITIDS] = {};
    HGrTexture base[MODEL_NUM_TEX_BLITIDS] = {};
    std::vector<uint32_t> geometryFiles;
    std::vector<std::wstring> geometryNames;
    unsigned geometrySets = 0;
    std::vector<ModelLinkRecord> links;
    float scale = 1;
    float constants[MODEL_CONSTANTS][4] = {};
    bool constantSet[MODEL_CONSTANTS] = {};
    uint32_t renderFlags = 0;
    uint32_t sequenceKey = 0;
    const ModelFile * setup = nullptr;
};

void ModelDoubleReset ();
void ModelDoubleSetFile (FileId fileId, const ModelFile & file);
// File flags reported for a geometry file.
void ModelDoubleSetGeometryFlags (FileId fileId, uint32_t flags);
// A model file's interface image and mask.
void ModelDoubleSetUiTexture (FileId fileId, HGrTexture texture, HGrTexture mask);
ModelRecord * ModelDoubleGet (HModel model);
// Models alive and made so far.
unsigned ModelDoubleLiveCount ();
unsigned ModelDoubleMadeCount ();

// The mission client's map kind (MissionCliGetMap); 2 (none) at start.
void MissionDoubleSetMap (unsigned kind);

} // namespace cpstest
