// The model double of the composite tests.
#include "zq/composite/test/cpsmodeldouble.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"

namespace cpstest {

namespace {

// Holds one handle for each texture in its record and one reference for each link, and gives them
// all back in the destructor. s_live counts objects, not handles, so a linked model still counts
// while the linking model holds its reference.
class CModel : public HandleObject {
public:
    ModelRecord record;
    CModel() { ++s_live; }
    ~CModel() override {
        for (HGrTexture & t : record.blit)
            HandleCloseSafe(t);
        for (HGrTexture & t : record.base)
            HandleCloseSafe(t);
        for (ModelLinkRecord & l : record.links)
            l.object->HandleObjectRelease();
        --s_live;
    }
    static inline unsigned s_live = 0;
};

struct Ui {
    HGrTexture texture;
    HGrTexture mask;
};

std::map<FileId, ModelFile> s_files;
std::map<FileId, uint32_t> s_geometryFlags;
std::map<FileId, Ui> s_ui;
// Unlike s_live, this goes back to 0 in ModelDoubleReset; the live count falls only as models are
// destroyed.
unsigned s_made;

CModel * Get (HModel model) {
    CModel * m = HandleGetAs<CModel>(model, MODEL_HANDLE_KEY);
    ASSERT(m);
    return m;
}

// Gives 0 for a null or empty name, so such a model finds a setup only if one is stored under id
// 0.
FileId IdOf (const wchar_t name[]) {
    unsigned stream = 0;
    return name && name[0] ? ExtractArchiveFileId(name, &stream) : 0;
}

// Fills the texture slots in two passes: the file's setup first, then the caller's non-null
// textures over it. If the setup has slots 0 and 1 and the caller gives only slot 1, slot 0 stays
// the file's and slot 1 becomes the caller's. Base textures come from the setup alone.
HModel Make (const wchar_t name[], const MathVec3 * position, uint32_t flags, const HGrTexture blit[], bool composite) {
    CModel * m = new CModel;
    ++s_made;
    ModelRecord & r = m->record;
    r.file = name ? name : L"";
    r.flags = flags;
    r.composite = composite;
    if (position)
        r.origin = *position;
    auto it = s_files.find(IdOf(name));
    if (it != s_files.end()) {
        // Points into the map, whose entries stay in place when other files are added. Setting the
        // same file again therefore changes the bounds, default scale, file flags and readiness of
        // existing models, but not the textures they took here.
        r.setup = &it->second;
        for (unsigned i = 0; i < MODEL_NUM_TEX_BLITIDS; ++i) {
            if (it->second.blit[i])
                r.blit[i] = HandleDuplicateAs(it->second.blit[i]);
            if (it->second.base[i])
                r.base[i] = HandleDuplicateAs(it->second.base[i]);
        }
    }
    if (blit)
        for (unsigned i = 0; i < MODEL_NUM_TEX_BLITIDS; ++i)
            if (blit[i]) {
                // The setup's duplicate is closed first, as overwriting the slot would lose its
                // handle.
                HandleCloseSafe(r.blit[i]);
                r.blit[i] = HandleDuplicateAs(blit[i]);
            }
    return HandleCreateAs<HModel>(m, "HModel", MODEL_HANDLE_KEY);
}

} // namespace

// Models made from a set-up file must not be asked for setup values after this, because their
// setup pointers lead into the map cleared here. The textures in their records are duplicates of
// their own and stay open.
void ModelDoubleReset () {
    for (auto & f : s_files) {
        for (HGrTexture & t : f.second.blit)
            HandleCloseSafe(t);
        for (HGrTexture & t : f.second.base)
            HandleCloseSafe(t);
    }
    for (auto & u : s_ui) {
        HandleCloseSafe(u.second.texture);
        HandleCloseSafe(u.second.mask);
    }
    s_files.clear();
    s_geometryFlags.clear();
    s_ui.clear();
    s_made = 0;
}

// The handles in the struct are stored without duplication and closed by ModelDoubleReset, so the
// caller gives them up.
void ModelDoubleSetFile (FileId fileId, const ModelFile & file) {
    s_files[fileId] = file;
}

void ModelDoubleSetGeometryFlags (FileId fileId, uint32_t flags) {
    s_geometryFlags[fileId] = flags;
}

void ModelDoubleSetUiTexture (FileId fileId, HGrTexture texture, HGrTexture mask) {
    s_ui[fileId] = { texture, mask };
}

ModelRecord * ModelDoubleGet (HModel model) {
    return &Get(model)->record;
}

unsigned ModelDoubleLiveCount () {
    return CModel::s_live;
}

unsigned ModelDoubleMadeCount () {
    return s_made;
}

} // namespace cpstest

using namespace cpstest;

HModel ModelCreate (const wchar_t fileName[], const MathVec3 * position, uint32_t flags, const HGrTexture blit[]) {
    return Make(fileName, position, flags, blit, false);
}

HModel ModelCreateAt (const wchar_t fileName[], const MathVec3 * position) {
    return Make(fileName, position, 0, nullptr, false);
}

HModel ModelCreateComposite (const wchar_t skelFileName[], const MathVec3 * position, uint32_t flags, const HGrTexture blit[]) {
    return Make(skelFileName, position, flags, blit, true);
}

// Replaces the names but leaves geometryFiles alone; geometrySets counts calls of both setters.
// parts may be null, else it needs room for count entries and gets 0 for a file without stored
// flags.
void ModelSetGeometries (HModel model, unsigned count, const wchar_t * const fileNames[], uint32_t parts[]) {
    ASSERT(count);
    ModelRecord & r = Get(model)->record;
    r.geometryNames.assign(fileNames, fileNames + count);
    ++r.geometrySets;
    for (unsigned i = 0; i < count; ++i) {
        auto it = s_geometryFlags.find(IdOf(fileNames[i]));
        if (parts)
            parts[i] = it == s_geometryFlags.end() ? 0 : it->second;
    }
}

void ModelSetGeometryFiles (HModel model, unsigned count, const FileId fileIds[], uint32_t parts[]) {
    ASSERT(count);
    ModelRecord & r = Get(model)->record;
    r.geometryFiles.assign(fileIds, fileIds + count);
    ++r.geometrySets;
    for (unsigned i = 0; i < count; ++i) {
        auto it = s_geometryFlags.find(fileIds[i]);
        if (parts)
            parts[i] = it == s_geometryFlags.end() ? 0 : it->second;
    }
}

// Each non-null output gets a new handle for the caller to close, or null when the slot is empty.
void ModelGetTexture (HModel model, unsigned blitTexId, HGrTexture * blit, HGrTexture * base) {
    ASSERT(blitTexId < MODEL_NUM_TEX_BLITIDS);
    ModelRecord & r = Get(model)->record;
    if (blit)
        *blit = r.blit[blitTexId] ? HandleDuplicateAs(r.blit[blitTexId]) : nullptr;
    if (base)
        *base = r.base[blitTexId] ? HandleDuplicateAs(r.base[blitTexId]) : nullptr;
}

void ModelSetConstant (HModel model, unsigned index, const float values[4]) {
    ASSERT(index < MODEL_CONSTANTS);
    ModelRecord & r = Get(model)->record;
    for (unsigned i = 0; i < 4; ++i)
        r.constants[index][i] = values[i];
    r.constantSet[index] = true;
}

void ModelLink (HModel model, uint32_t key, HModel link, uint32_t) {
    CModel * linked = Get(link);
    // Taken for the record made below; ModelUnlink or the linking model's destructor releases it.
    linked->HandleObjectAddRef();
    Get(model)->record.links.push_back({ key, link, linked });
}

// Removes the first record that matches both key and link, so a pair linked twice needs two calls.
// Without a match nothing changes.
void ModelUnlink (HModel model, uint32_t key, HModel link) {
    std::vector<ModelLinkRecord> & links = Get(model)->record.links;
    for (auto it = links.begin(); it != links.end(); ++it)
        if (it->key == key && it->link == link) {
            // Copied out because the erase invalidates the iterator. The release comes last, since
            // it may destroy the linked model and so release that model's own links.
            HandleObject * object = it->object;
            links.erase(it);
            object->HandleObjectRelease();
            return;
        }
}

void ModelSetScale (HModel model, float scale) {
    ASSERT(scale > 0);
    ASSERT(scale < 10000.0f);
    Get(model)->record.scale = scale;
}

float ModelGetScale (HModel model) {
    return Get(model)->record.scale;
}

float ModelGetDefaultScale (HModel model) {
    const ModelFile * f = Get(model)->record.setup;
    return f ? f->defaultScale : 1;
}

// The axis number is ignored: every axis gets the same bounds, by default radius 36, top 72 and
// bottom 0.
void ModelGetAxisBounds (HModel model, unsigned, float * radius, float * top, float * bottom) {
    const ModelFile * f = Get(model)->record.setup;
    *radius = 36;
    *top = f ? f->top : 72;
    *bottom = f ? f->bottom : 0;
}

uint32_t ModelGetFileFlags (HModel model) {
    const ModelFile * f = Get(model)->record.setup;
    return f ? f->fileFlags : 0;
}

bool ModelIsReady (HModel model) {
    const ModelFile * f = Get(model)->record.setup;
    return f ? f->ready : true;
}

void ModelSetRenderFlags (HModel model, uint32_t flags) {
    Get(model)->record.renderFlags = flags;
}

void ModelSetSequenceByKey (HModel model, uint32_t key, uint32_t) {
    Get(model)->record.sequenceKey = key;
}

// Both output pointers must be valid, as both are always written. Each result is a duplicate for
// the caller to close, or null.
void ModelLoadUiTexture (const wchar_t fileName[], HGrTexture * texture, uint32_t, HGrTexture * mask, uint32_t) {
    auto it = s_ui.find(IdOf(fileName));
    *texture = it != s_ui.end() && it->second.texture ? HandleDuplicateAs(it->second.texture) : nullptr;
    *mask = it != s_ui.end() && it->second.mask ? HandleDuplicateAs(it->second.mask) : nullptr;
}
