// The model interface: links to attachment points, alpha and its spread
// to linked models, texture slots, effects, render state and the queries.
#include "engine/model/mdlmodel.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/gr/grfilename.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"
#include "engine/model/mdllocal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The one kind that ModelGetMarkerPoint answers.
constexpr uint32_t MARKER_KIND = 2;
// The value at byte 20 of an emitter row that lets IModelBindEmitters tie the emitter to a
// parent's graphics model.
constexpr uint32_t MDL_CLOUD_EMITTER_SURFACE = 2;

// The first row with the key wins, so with repeated keys links gather on that row, while
// ModelGetAttachPoints reports every row. Gives -1 when the key is absent.
int FindPoint (const IModel * model, uint32_t key) {
    for (size_t i = 0; i < model->m_actionPoints.size(); ++i) {
        if (model->m_actionPoints[i].key == key)
            return (int)i;
    }
    return -1;
}

IModel * LinkFromHandle (HModel link) {
    IModel * model = HandleGetAs<IModel>(link, MODEL_HANDLE_KEY);
    if (!model)
        FATAL("iLink");
    return model;
}

void LogNotReady (const IModel * link) {
    // The printable name is allocated for this call and has to be freed after logging.
    wchar_t * printable = FileNameFromRef(link->m_skel->m_name.c_str());
    LogMsg(2, L"Model %s: invalid model file cannot be linked", printable);
    MemFree(printable);
}

// Marks the colours for rewriting and hands the alpha to the linked
// models that follow it.
void PassAlpha (IModel * model, uint32_t alpha, bool request) {
    model->m_flags |= MODEL_FLAG_DIRTY | MODEL_FLAG_RECOLOR;
    for (ModelAttachRow & row : model->m_actionPoints) {
        if (!row.links)
            continue;
        // This recurses through IModelSetAlpha, so the alpha travels down the tree and stops at a
        // link that keeps its own alpha, is not ready or already has the requested value.
        for (IModel * link : *row.links) {
            if (link->m_flags & MODEL_FLAG_FOLLOW_ALPHA)
                IModelSetAlpha(link, alpha, request);
        }
    }
}

} // namespace

// A record keeps two alphas, the requested and the applied one. With request set, both change, and
// a repeated value ends the call early; without it, only the applied one does, so the requested
// value survives a temporary change.
void IModelSetAlpha (IModel * model, uint32_t alpha, bool request) {
    if (!(model->m_flags & MODEL_FLAG_READY))
        return;
    alpha &= 0xff;
    if (request) {
        if (alpha == model->m_requestedAlpha)
            return;
        model->m_requestedAlpha = alpha;
    }
    if (alpha != model->m_appliedAlpha) {
        uint32_t old = model->m_appliedAlpha;
        model->m_appliedAlpha = alpha;
        // The materials depend on whether the model is opaque, so they are applied again only when
        // 255 is left or reached: 255 to 128 does it, 128 to 64 just rewrites the colours.
        if (old == 255 || alpha == 255)
            IModelApplyMaterials(model);
    }
    PassAlpha(model, alpha, request);
}

// Points the link's surface emitters at the parent's graphics model, with all submodels of its
// first group as the source; a null parent undoes it. IModelLink and ModelUnlink call it as a
// pair.
void IModelBindEmitters (IModel * link, IModel * parent) {
    const ModelGeom * geom = link->m_geom;
    // Unbinding names no model (the core still takes a submodel list).
    std::vector<uint32_t> submodels;
    if (parent) {
        for (unsigned s = 0; s < parent->m_groupCounts[0]; ++s)
            submodels.push_back(s);
    } else {
        submodels.push_back(0);
    }
    // A parent with nothing to emit from leaves the emitters as they were.
    if (parent && (submodels.empty() || !parent->m_grModel))
        return;
    for (size_t e = 0; e < link->m_emitters.size(); ++e) {
        // Emitter rows are 80 bytes with the kind at byte 20, so row 2 has its kind at byte 180.
        // Emitters that were not created are passed over.
        if (link->m_emitters[e] == GR_CLOUD_INVALID || MdlSpan(geom->m_cloudEmitters).At<uint32_t>(80 * e + 20) != MDL_CLOUD_EMITTER_SURFACE)
            continue;
        // m_emitterCloud names a cloud by its record in the file, but m_clouds holds just the
        // clouds built, in the order of m_cloudRecords. With records 0, 2 and 5 built, an emitter
        // of record 5 finds m_clouds[2], and one of record 1 is skipped.
        auto built = std::find(link->m_cloudRecords.begin(), link->m_cloudRecords.end(), (uint32_t)geom->m_emitterCloud[e]);
        if (built == link->m_cloudRecords.end())
            continue;
        HGrCloud cloud = link->m_clouds[(size_t)(built - link->m_cloudRecords.begin())].cloud;
        GrCloudSetEmitterModel(cloud, link->m_emitters[e], parent ? parent->m_grModel : nullptr, (unsigned)submodels.size(), submodels.data());
    }
}

void ModelLink (HModel handle, uint32_t key, HModel linkHandle, uint32_t flags) {
    IModelLink(IModelFromHandle(handle), key, LinkFromHandle(linkHandle), flags);
}

// Hangs the link on the first point with the key. A model can hang on one point at a time. An
// unknown key, or a model linked to itself, is ignored without a log entry.
void IModelLink (IModel * model, uint32_t key, IModel * link, uint32_t flags) {
    if (link->m_flags & MODEL_FLAG_LINKED) {
        LogMsg(2, "ModelLink(): Trying to link model that is already linked");
        return;
    }
    int point = FindPoint(model, key);
    if (point < 0 || link == model)
        return;
    // A one-shot link of a record with nothing to play would never end:
    // it is refused before anything changes.
    if ((flags & MODEL_LINK_ONE_SHOT) && !(link->m_flags & MODEL_FLAG_READY)) {
        LogNotReady(link);
        return;
    }
    ModelAttachRow & row = model->m_actionPoints[(size_t)point];
    if (!row.links)
        row.links = new std::vector<IModel *>;
    // The row holds a plain pointer; the reference added below keeps the link alive until
    // ModelUnlink releases it.
    row.links->push_back(link);
    link->m_flags |= MODEL_FLAG_LINKED;
    // Play flags for the sequence taken over from the parent: 0x2 starts it without a cross-fade,
    // and a one-shot link adds 0x4 to play it once.
    uint32_t seqFlags = 0x2;
    if (flags & MODEL_LINK_ONE_SHOT) {
        link->m_flags |= MODEL_FLAG_ONE_SHOT;
        seqFlags = 0x6;
    }
    ++model->m_linkCount;
    link->HandleObjectAddRef();
    if (flags & MODEL_LINK_WHILE_INACTIVE)
        link->m_flags |= MODEL_FLAG_WHILE_INACTIVE;
    // A following link takes the parent's requested alpha at once, not the applied one, and
    // PassAlpha finds it by this flag later.
    if (!(flags & MODEL_LINK_OWN_ALPHA)) {
        link->m_flags |= MODEL_FLAG_FOLLOW_ALPHA;
        IModelSetAlpha(link, model->m_requestedAlpha, true);
    }
    if (!(flags & MODEL_LINK_OWN_SEQUENCE)) {
        link->m_flags |= MODEL_FLAG_FOLLOW_SEQUENCE;
        // The parent's sequence starts on the link with the animation.
        link->m_mainSeq.flags = seqFlags;
    }
    if (flags & MODEL_LINK_PLACED_ONLY)
        link->m_flags |= MODEL_FLAG_PLACED_ONLY;
    // Needs the parent's graphics model; when there is none yet, the emitters stay unbound here.
    IModelBindEmitters(link, model);
    model->m_flags |= MODEL_FLAG_DIRTY;
    if (model->m_flags & MODEL_CREATE_FULL_DETAIL)
        link->m_flags |= MODEL_CREATE_FULL_DETAIL;
}

// Takes the link off the point and undoes what IModelLink set up. Nothing happens when it is not
// linked or hangs on another point. It keeps the alpha it last received.
void ModelUnlink (HModel handle, uint32_t key, HModel linkHandle) {
    IModel * model = IModelFromHandle(handle);
    IModel * link = LinkFromHandle(linkHandle);
    if (!(link->m_flags & MODEL_FLAG_LINKED))
        return;
    int point = FindPoint(model, key);
    if (point < 0)
        return;
    std::vector<IModel *> * links = model->m_actionPoints[(size_t)point].links;
    if (!links)
        return;
    auto it = std::find(links->begin(), links->end(), link);
    if (it == links->end())
        return;
    IModelBindEmitters(link, nullptr);
    links->erase(it);
    link->m_flags &= ~(MODEL_FLAG_FOLLOW_ALPHA | MODEL_FLAG_FOLLOW_SEQUENCE | MODEL_FLAG_PLACED_ONLY | MODEL_FLAG_ONE_SHOT | MODEL_FLAG_LINKED);
    link->m_flags |= MODEL_FLAG_DIRTY;
    --model->m_linkCount;
    // Must come last: this may be the reference that keeps the link alive, so nothing touches it
    // afterwards.
    link->HandleObjectRelease();
}

// Appends one entry per row with the key and does not clear the arrays; either may be null. Until
// the attachment points have been worked out, the model's own position and forward vector stand in
// for each row.
void ModelGetAttachPoints (HModel handle, uint32_t key, TArray<MathVec3> * positions, TArray<MathVec3> * directions) {
    IModel * model = IModelFromHandle(handle);
    if (!(model->m_flags & MODEL_FLAG_READY))
        return;
    const bool valid = (model->m_flags & MODEL_FLAG_ATTACH_VALID) != 0;
    for (const ModelAttachRow & row : model->m_actionPoints) {
        if (row.key != key)
            continue;
        if (positions)
            positions->ArrayAppend(valid ? &row.position : &model->m_position, 1);
        if (directions)
            directions->ArrayAppend(valid ? &row.direction : &model->m_forward, 1);
    }
}

void ModelGetAttachKeys (HModel handle, TArray<uint32_t> * keys) {
    IModel * model = IModelFromHandle(handle);
    for (const ModelAttachRow & row : model->m_actionPoints)
        keys->ArrayAppend(&row.key, 1);
}

bool ModelAttachPointsValid (HModel handle) {
    return (IModelFromHandle(handle)->m_flags & MODEL_FLAG_ATTACH_VALID) != 0;
}

// Gives 1 only when the model has exactly one marker point; otherwise it gives 0 and leaves both
// outputs alone. The position may be null, the radius may not, whatever the kind.
unsigned ModelGetMarkerPoint (HModel handle, uint32_t kind, MathVec3 * position, float * radius) {
    IModel * model = IModelFromHandle(handle);
    if (!radius)
        FATAL("radius");
    if (kind != MARKER_KIND)
        return 0;
    TArray<MathVec3> points;
    ModelGetAttachPoints(handle, MODEL_MARKER_KEY, &points, nullptr);
    if (points.Count() != 1)
        return 0;
    if (position)
        *position = points.Ptr()[0];
    *radius = model->m_skel->m_cylinders[2].radius;
    return 1;
}

// Changes just the requested alpha of this model and leaves its applied alpha and materials as
// they are. Links that follow it go through IModelSetAlpha and so take the new value as applied
// too.
void ModelSetAlpha (HModel handle, uint32_t alpha) {
    IModel * model = IModelFromHandle(handle);
    alpha &= 0xff;
    if (!(model->m_flags & MODEL_FLAG_READY) || alpha == model->m_requestedAlpha)
        return;
    model->m_requestedAlpha = alpha;
    PassAlpha(model, alpha, true);
}

void ModelGetTexture (HModel handle, uint32_t blitTexId, HGrTexture * blit, HGrTexture * base) {
    IModel * model = IModelFromHandle(handle);
    if (blitTexId >= MODEL_NUM_TEX_BLITIDS)
        FATAL("blitTexId < MODEL_NUM_TEX_BLITIDS");
    // A handle on the model's own view of its slot texture: a duplicate of
    // a modifiable texture would be a view of its own, which a change
    // copies first, so that what the caller paints would never reach the
    // model.
    if (blit)
        *blit = model->m_blit[blitTexId] ? HandleDuplicateAs(model->m_blit[blitTexId]) : nullptr;
    if (base) {
        HGrTexture second = model->m_geom->m_secondTexs[blitTexId];
        *base = second ? GrTextureDuplicate(second) : nullptr;
    }
}

// Paints the geometry's own slot texture back over the model's. When the model uses that very
// texture there is nothing to copy.
void ModelRestoreTexture (HModel handle, uint32_t blitTexId) {
    IModel * model = IModelFromHandle(handle);
    if (blitTexId >= MODEL_NUM_TEX_BLITIDS)
        FATAL("blitTexId < MODEL_NUM_TEX_BLITIDS");
    HGrTexture source = model->m_geom->m_slotTexs[blitTexId];
    if (model->m_blit[blitTexId] && source && source != model->m_blit[blitTexId])
        GrTextureCopy(model->m_blit[blitTexId], { 0, 0 }, source, 0);
}

void ModelSetTextureSource (HModel handle, uint32_t blitTexId, HGrTexture texture) {
    IModel * model = IModelFromHandle(handle);
    // Checked before readiness, so a bad slot is fatal even on a model that is not ready.
    if (blitTexId >= MODEL_NUM_TEX_BLITIDS)
        FATAL("blitTexId < MODEL_NUM_TEX_BLITIDS");
    if (!(model->m_flags & MODEL_FLAG_READY))
        return;
    IMdlTexSetTextureSource(model, blitTexId, texture);
}

void ModelAddEffect (HModel handle, uint32_t id) {
    IMdlTexAddEffect(IModelFromHandle(handle), id);
}

void ModelRemoveEffect (HModel handle, uint32_t id) {
    IMdlTexRemoveEffect(IModelFromHandle(handle), id);
}

void ModelSetConstant (HModel handle, uint32_t index, const float values[4]) {
    IMdlTexSetConstant(IModelFromHandle(handle), index, values);
}

void ModelSetRenderFlags (HModel handle, uint32_t flags) {
    IModel * model = IModelFromHandle(handle);
    if (model->m_grModel)
        GrModelSetLayer(model->m_grModel, flags);
    if (model->m_grEffectModel)
        GrModelSetLayer(model->m_grEffectModel, flags);
}

// Ignored for a skeleton without the impostor flag and for a model that is not ready. Zero selects
// the skeleton's own distance, and positive infinity turns the impostor off.
void ModelSetImpostorDistance (HModel handle, float distance) {
    IModel * model = IModelFromHandle(handle);
    if (!(model->m_skel->m_skeletonFlags & MODEL_SKELETON_FLAG_IMPOSTOR) || !(model->m_flags & MODEL_FLAG_READY))
        return;
    if (distance == 0)
        distance = model->m_skel->m_impostorDistance;
    // Stored as a square that keeps its sign: 3000 becomes 9000000 and -20 becomes -400.
    model->m_impostorDistance = distance * std::fabs(distance);
    if (std::isinf(distance) && distance > 0) {
        model->m_flags &= ~MODEL_FLAG_IMPOSTOR;
        model->m_flags |= MODEL_FLAG_DIRTY;
    } else if (model->m_impostorId) {
        model->m_flags |= MODEL_FLAG_IMPOSTOR;
    }
}

bool ModelIsReady (HModel handle) {
    return (IModelFromHandle(handle)->m_flags & MODEL_FLAG_READY) != 0;
}

void ModelGetFileName (HModel handle, unsigned maxChars, wchar_t out[]) {
    IModel * model = IModelFromHandle(handle);
    if (!out)
        FATAL("filename");
    StrCopy(out, model->m_skel->m_name.c_str(), maxChars);
}

uint32_t ModelGetFileFlags (HModel handle) {
    return IModelFromHandle(handle)->m_geom->m_classFlags;
}

// These are the skeleton's class flags, not the m_skeletonFlags that ModelSetImpostorDistance
// tests.
uint32_t ModelGetSkeletonFlags (HModel handle) {
    return IModelFromHandle(handle)->m_skel->m_classFlags;
}

uint32_t ModelGetDataId (HModel handle) {
    return IModelFromHandle(handle)->m_skel->m_attachmentKey;
}

float ModelGetDefaultScale (HModel handle) {
    float scale = IModelFromHandle(handle)->m_skel->m_defaultScale;
    // A stored 0 means that the file sets no scale.
    return scale == 0 ? 1.0f : scale;
}

void ModelGetAxisBounds (HModel handle, unsigned index, float * radius, float * top, float * bottom) {
    IModel * model = IModelFromHandle(handle);
    // An index past 2 falls back to the first cylinder.
    const ModelCylinder & c = model->m_skel->m_cylinders[index < 3 ? index : 0];
    if (radius)
        *radius = c.radius;
    if (top)
        *top = c.top;
    if (bottom)
        *bottom = c.bottom;
}

// Appends the path of each sound record with the id; the array is not cleared. The pointers refer
// to strings the skeleton owns, so they must not be freed or kept longer than it.
void ModelGetSoundFiles (HModel handle, uint32_t id, TArray<const wchar_t *> * files) {
    IModel * model = IModelFromHandle(handle);
    if (!files)
        FATAL("files");
    const ModelSkel * skel = model->m_skel;
    // The event data, 22 bytes per event, comes first and the 12-byte sound records follow: with 3
    // events they start at byte 66. Each record has its path index at byte 0 and its id at byte 8.
    const size_t eventBytes = (4ull + 18) * skel->m_soundEventCount;
    // Checked before any read, in 64-bit arithmetic so that large counts do not wrap; data that is
    // too short yields no files.
    if (skel->m_soundEvents.size() < eventBytes + 12ull * skel->m_soundRecordCount)
        return;
    const RecordReader records = MdlSpan(skel->m_soundEvents, eventBytes);
    // Rows are sorted by id: the first with it, then the run.
    uint32_t lo = 0, hi = skel->m_soundRecordCount;
    // Narrows to the first row whose id is not below the one sought. For ids 3, 5, 5, 9 and id 5,
    // mid goes 2, 1, 0 and lo ends at 1; the loop below then takes rows 1 and 2. An absent id ends
    // that loop at once.
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (records.At<uint32_t>(12ull * mid + 8) < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (uint32_t r = lo; r < skel->m_soundRecordCount && records.At<uint32_t>(12ull * r + 8) == id; ++r) {
        uint32_t path = records.At<uint32_t>(12ull * r);
        // A record whose path index is out of range is skipped, and the rest of the run still
        // counts.
        if (path < skel->m_soundPaths.size()) {
            const wchar_t * name = skel->m_soundPaths[path].c_str();
            files->ArrayAppend(&name, 1);
        }
    }
}

float ModelGetScale (HModel handle) {
    return IModelFromHandle(handle)->m_scale;
}
