// The mannequins.
#include "zq/agentview/avmannequin.h"

#include "zq/agentview/avmanager.h"
#include "zq/agentview/avutil.h"

#include "zq/composite/composite.h"
#include "zq/download/download.h"

#include "engine/model/model.h"

#include "base/rtl/handle.h"

#include <memory>

namespace {

// The defaults are what MannequinGetPlace reports for an index whose place was never set: at the
// origin, facing along x.
struct Mannequin {
    MathVec2 facing = { 1, 0 };
    MathVec3 position = {};
    // Both handles are owned here and given back by Close.
    HCompositePlayer composite = nullptr;
    HModel model = nullptr;
};

// Made on first use.
std::unique_ptr<Mannequin[]> s_mannequins;

// The range test comes before the allocation, so a refused index makes no array. The array is
// never resized, so the pointer holds until MannequinShutdown.
Mannequin * Get (unsigned index, const char entry[]) {
    if (index >= AV_MANNEQUINS) {
        AvLog(2, "%s: mannequin %u refused", entry, index);
        return nullptr;
    }
    if (!s_mannequins)
        s_mannequins = std::make_unique<Mannequin[]>(AV_MANNEQUINS);
    return &s_mannequins[index];
}

// Leaves position and facing alone, so a redressed mannequin keeps its place. Nulling the handles
// lets a second call find nothing to close.
void Close (Mannequin * m) {
    if (m->composite)
        HandleClose(m->composite);
    if (m->model)
        HandleClose(m->model);
    m->composite = nullptr;
    m->model = nullptr;
}

} // namespace

// Only stores the place. The facing reaches a model when MannequinSetAppearance next runs, so
// callers set the place first.
void MannequinSetPlace (unsigned index, const MathVec3 & position, const MathVec2 & facing) {
    if (Mannequin * m = Get(index, "MannequinSetPlace")) {
        m->position = position;
        m->facing = facing;
    }
}

void MannequinSetAppearance (unsigned index, uint32_t appearance, unsigned count, const AvMannequinItem items[]) {
    Mannequin * m = Get(index, "MannequinSetAppearance");
    if (!m)
        return;
    // Must come before the creation, which is handed the model field to fill and would overwrite a
    // handle still open.
    Close(m);
    m->composite = CompositeCreatePlayer(MANNEQUIN_COMPOSITE_FLAGS, 0, appearance, &m->position, &m->model, nullptr);
    if (!m->composite) {
        if (m->model)
            HandleClose(m->model);
        m->model = nullptr;
        return;
    }
    TArray<uint32_t> ids;
    // The test of items lets a null list with a nonzero count dress nothing.
    for (unsigned i = 0; i < count && items; ++i) {
        CompositeSetItem(m->composite, items[i].compositeId, items[i].dyeColor, items[i].dyeByte);
        ids.ArrayAdd(items[i].compositeId);
    }
    TArray<uint32_t> files;
    CompositeCollectFiles(ids.Count(), ids.Ptr(), &files);
    if (files.Count())
        DownloadRequest(files.Count(), files.Ptr(), MANNEQUIN_DOWNLOAD_FLAGS);
    // A composite without a model is kept, but there is nothing to place or animate.
    if (!m->model)
        return;
    const MathVec3 forward = { m->facing.x, m->facing.y, 0 };
    ModelSetPosition(m->model, &m->position, &forward);
    ModelPlaySequence(m->model, MANNEQUIN_SEQUENCE, 0);
    ModelSetScale(m->model, MANNEQUIN_SCALE);
}

// Skips Get on purpose of its side effects: clearing neither makes the array nor logs a bad index.
void MannequinClear (unsigned index) {
    if (index < AV_MANNEQUINS && s_mannequins)
        Close(&s_mannequins[index]);
}

void MannequinDrawAll (const MathVec3 & eye, TArray<HGrModel> * models) {
    if (!s_mannequins)
        return;
    for (unsigned i = 0; i < AV_MANNEQUINS; ++i) {
        const Mannequin & m = s_mannequins[i];
        if (!m.model)
            continue;
        const MathVec3 d = MathSub3(m.position, eye);
        // Squared lengths are compared, which spares a root; a figure exactly at the range is left
        // out.
        if (MathDot3(d, d) < MANAGER_VIS_RANGE * MANAGER_VIS_RANGE)
            ModelUpdate(m.model, 0, models, 0);
    }
}

HModel MannequinGetModel (unsigned index) {
    return index < AV_MANNEQUINS && s_mannequins ? s_mannequins[index].model : nullptr;
}

bool MannequinGetPlace (unsigned index, MathVec3 * position, MathVec2 * facing) {
    if (index >= AV_MANNEQUINS || !s_mannequins)
        return false;
    *position = s_mannequins[index].position;
    *facing = s_mannequins[index].facing;
    return true;
}

void MannequinShutdown () {
    if (!s_mannequins)
        return;
    for (unsigned i = 0; i < AV_MANNEQUINS; ++i)
        Close(&s_mannequins[i]);
    // A later Get makes a new array with default places.
    s_mannequins.reset();
}
