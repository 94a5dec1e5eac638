// The model calls of the agent view and the composite appearance beside
// the records' own: the data flags, the colour slots and the interface
// images stored with a model file.
#include "engine/model/model.h"

#include "engine/gr/grtex2d.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/mdldata.h"
#include "engine/model/mdlmodel.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"

uint32_t ModelGetDataFlags (HModel handle) {
    return ModelGetSkeletonFlags(handle);
}

void ModelSetTextureColor (HModel model, unsigned slot, float red, float green, float blue, float alpha) {
    if (slot >= MODEL_CONSTANTS) {
        LogMsg(2, "ModelSetTextureColor(): slot %u is past the %u slots", slot, MODEL_CONSTANTS);
        return;
    }
    const float values[4] = { red, green, blue, alpha };
    ModelSetConstant(model, slot, values);
}

void ModelLoadUiTexture (const wchar_t fileName[], HGrTexture * texture, uint32_t textureFlags, HGrTexture * mask, uint32_t maskFlags) {
    *texture = nullptr;
    *mask = nullptr;
    unsigned stream = 0;
    const FileId fileId = fileName ? ExtractArchiveFileId(fileName, &stream) : 0;
    if (!fileId)
        return;
    // A file expanded before it had its images, or never expanded: the
    // images come from the delivered file.
    if (!ArchiveHasFile(nullptr, fileId, MODEL_STREAM_UI_IMAGE) && ArchiveHasFile(nullptr, fileId, MODEL_STREAM_SOURCE))
        (void)IMdlDecompUnpackUiImpostor(fileId);
    if (!ArchiveHasFile(nullptr, fileId, MODEL_STREAM_UI_IMAGE))
        return;
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdStreamPath(fileId, MODEL_STREAM_UI_IMAGE, path);
    *texture = GrTextureCreateFromFile(path, textureFlags);
    if (!*texture || !ArchiveHasFile(nullptr, fileId, MODEL_STREAM_UI_IMAGE2))
        return;
    FileMakeIdStreamPath(fileId, MODEL_STREAM_UI_IMAGE2, path);
    *mask = GrTextureCreateFromFile(path, maskFlags);
}
