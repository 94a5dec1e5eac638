// The recording stand-in of the graphics core for the frame system's
// tests. It implements the core's interface that the frame system calls
// (engine/gr/*.h) with the core's own checks, keeps the state the frame
// code reads back and logs every call in order. It draws nothing.
//
// Its font has fixed widths: every character is half the asked height
// wide. A captured screen holds pixel i = 0xFF000000 | i.
#pragma once

#include "engine/gr/gr.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmatrix.h"

#include "base/rtl/err.h"

#include <cstdint>
#include <string>
#include <vector>

namespace grstandin {

// One call: the function's name and its scalar arguments in order.
struct Call {
    std::string name;
    std::vector<double> args;
};

std::vector<Call> & Calls ();
// The names of the calls, or of those whose name starts with prefix.
std::vector<std::string> Names (const std::string & prefix = "");
void ClearCalls ();

struct Device {
    uint32_t metrics[3][26] = {};
    unsigned mode = 3;
    bool validateResult = true;
    float viewport[4] = { 0, 0, 1, 1 };
    HGrTexture cursor = nullptr;
    GrPoint hotSpot = {};
};

struct Texture {
    uint32_t format;
    GrDims dims;
    uint32_t levels;
    uint32_t flags;
    std::wstring file; // for textures from files
    uint32_t color; // for solid textures
};

struct Material {
    std::vector<HGrTexture> textures;
    std::vector<uint32_t> ops;
    std::vector<uint32_t> texFlags;
    uint32_t flags;
    unsigned sortOrder;
    uint32_t color; // for solid materials
};

struct Geoset {
    uint32_t fvf;
    std::vector<uint8_t> vertices; // a copy
    std::vector<uint16_t> indices;
    uint32_t flags;
};

struct Submodel {
    HGrGeoset geoset; // a duplicate, closed with the model
    HGrMaterial material;
    uint32_t color;
    bool shown;
};

struct Model {
    std::vector<Submodel> submodels;
    uint32_t debugId = 0;
    uint32_t layer = 0;
    int m_cachedCount = 0;
    GrMatrix slot[1] = {};
    bool slotSet = false;
    unsigned bindings = 0; // times a view state was bound
    std::wstring text; // for text models

    void Uncache () {
        ASSERT(m_cachedCount);
        --m_cachedCount;
    }
};

struct Font {
    GrDims face;
    std::vector<std::wstring> ranges;
};

// The capability flags GrDeviceEnumAdapter answers (0 at start).
uint32_t & AdapterCaps ();

// Creates a device of the stand-in; the last one created is the current
// device that a null handle names.
HGrDevice CreateDevice ();
Device * DeviceOf (HGrDevice device);
Texture * TextureOf (HGrTexture texture);
Material * MaterialOf (HGrMaterial material);
Geoset * GeosetOf (HGrGeoset geoset);
Model * ModelOf (HGrModel model);
Font * FontOf (HGrFont font);

// The files GrImageSaveFile was asked to write, with level 0's bytes.
struct SavedFile {
    std::wstring name;
    uint32_t format;
    GrDims dims;
    std::vector<uint8_t> bytes;
};
std::vector<SavedFile> & SavedFiles ();

// The current matrix of a transform stack.
const GrMatrix & Transform (unsigned stack);
// Objects alive, by kind ("device", "texture", "material", "geoset",
// "model", "font", "image").
int Alive (const std::string & kind);
// Back to the state at program start; every object must be closed.
void Reset ();

} // namespace grstandin
