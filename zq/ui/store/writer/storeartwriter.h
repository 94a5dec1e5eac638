// The store backdrop's art writer (the data set's and storeart's): its
// generated models, packed model files of the model writer, each a box
// round the store's camera textured with a generated picture of its own,
// written into a data archive.
#pragma once

#include "base/rtl/exe/file.h"
#include "engine/gr/img/img.h"
#include "engine/gr/writer/grwriter.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/writer/mdlwriter.h"

#include <algorithm>
#include <cstdio>
#include <vector>

// A TGA file of the image layer, w by h texels of 32-bit ARGB colours.
template <class TTexel>
std::vector<uint8_t> StoreArtImageFile (unsigned w, unsigned h, TTexel texel) {
    return GrWriterArgbTgaFile(w, h, texel);
}

inline bool StoreArtWriteFile (HArchive archive, FileId id, const std::vector<uint8_t> & file) {
    int error = FILE_SUCCESS;
    HFile f = FileOpenIdStream(archive, id, 0, FILE_OPEN_WRITE, &error);
    if (!f) {
        fwprintf(stderr, L"storeart: file %u cannot be opened for writing (error %d)\n", id, error);
        return false;
    }
    const bool ok = FileWrite(f, file.data(), (unsigned)file.size());
    return FileClose(f) && ok;
}

// A backdrop model: a box 300 on a side round the origin (the store's
// camera stands 60 from it, inside), each face drawn once (the material
// does not cull: a second winding would draw it twice), its one material
// the texture of the id given, twice across a face, blended over what lies
// behind by the alpha the store gives the model.
inline std::vector<uint8_t> StoreArtBackdropFile (FileId texture) {
    constexpr float H = 150;
    const mdlwriter::Geoset box = mdlwriter::Box(0, H, H, H, 2, true);
    mdlwriter::Geometry geometry;
    geometry.flags = MDL_GEOMETRY_GEOSETS;
    geometry.layeredLayers = { 1 };
    geometry.geosets = { box };
    geometry.headerBytes = { { 12, 0x51 }, { 16, 0x52 } };
    // The writer lays the layered material out as an opaque one; the
    // backdrop's is blended by its alpha, which the store sets on the
    // drawn model: the material record (at its geometry's header end)
    // keeps culling off and takes the translucent sort code, its one
    // layer the alpha blend operation, the texture's alpha taken by the
    // model's constant alpha.
    geometry.damage = [] (std::vector<uint8_t> * b) {
        constexpr unsigned RECORD = 48, LAYER = RECORD + 8;
        constexpr uint8_t SORT_TRANSLUCENT = 10, PLAIN = 0, OP_BLEND = 4;
        constexpr uint16_t FLAGS_MODULATE_CONSTANT_ALPHA = 0x802;
        (*b)[RECORD + 1] = SORT_TRANSLUCENT;
        (*b)[RECORD + 6] = PLAIN;
        (*b)[LAYER + 0] = (uint8_t)FLAGS_MODULATE_CONSTANT_ALPHA;
        (*b)[LAYER + 1] = (uint8_t)(FLAGS_MODULATE_CONSTANT_ALPHA >> 8);
        (*b)[LAYER + 7] = OP_BLEND;
    };
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(texture, path);
    // The box's bone keeps still.
    mdlwriter::ModelFile model;
    model.skeleton = mdlwriter::StillSkeleton();
    model.geometry = geometry;
    model.textures = { path };
    model.materials = { L"m" };
    return model.Pack();
}

// The store's five backdrop models and their textures (ids
// STORE_ART_BACKDROP_TEXTURE + k), each picture broad diagonal bands of the
// model's two colours, 64 by 64, handed to sink(id, bytes), which says
// whether it kept them.
constexpr FileId STORE_ART_BACKDROP_MODELS[5] = { 193159, 193156, 296983, 272066, 200569 };
constexpr FileId STORE_ART_BACKDROP_TEXTURE = 0x7ff001;
template <class TSink>
bool StoreArtBackdropFiles (const uint32_t colors[5][2], TSink sink) {
    bool ok = true;
    for (unsigned k = 0; k < 5; ++k) {
        const FileId texture = STORE_ART_BACKDROP_TEXTURE + k;
        const auto band = [colors, k] (unsigned x, unsigned y) { return (x + y) / 16 % 2 ? colors[k][0] : colors[k][1]; };
        ok = sink(texture, StoreArtImageFile(64, 64, band)) && ok;
        ok = sink(STORE_ART_BACKDROP_MODELS[k], StoreArtBackdropFile(texture)) && ok;
    }
    return ok;
}

// The store's five backdrop models, each with a picture of its own.
inline bool StoreArtWriteBackdrops (HArchive archive) {
    static const uint32_t colors[5][2] = { { 0xff3050c0u, 0xff203070u }, { 0xffc09040u, 0xff705020u }, { 0xffa03050u, 0xff501828u }, { 0xffa050a0u, 0xff502850u }, { 0xff40a060u, 0xff205030u } };
    return StoreArtBackdropFiles(colors, [archive] (FileId id, const std::vector<uint8_t> & file) { return StoreArtWriteFile(archive, id, file); });
}
