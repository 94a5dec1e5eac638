// Stand-in of the composite appearance for the interface's tests and benches:
// it needs no files and draws no capes.
#include "engine/frame/frame.h"
#include "engine/map/map.h"
#include "zq/agentview/av.h"
#include "zq/composite/composite.h"
#include "zq/gadget/cli/gadgetcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/mcextern.h"
#include "zq/mission/cli/missioncli.h"

void CompositeBlitTexture (HGrTexture, unsigned, const uint32_t *, unsigned) {
}
void CompositeCollectAllFiles (TArray<uint32_t> *) {
}
void CompositeCollectFiles (unsigned, const uint32_t[], TArray<uint32_t> *) {
}
HModel CompositeCreateItemModel (unsigned, const MathVec3 *) {
    // No composite item models: the item shows without one.
    return nullptr;
}
HCompositePlayer CompositeCreatePlayer (uint32_t, unsigned, uint32_t, const MathVec3 *, HModel * outModel, float *) {
    // No player figures without the composites.
    if (outModel)
        *outModel = nullptr;
    return nullptr;
}
void CompositeSetItem (HCompositePlayer, unsigned, uint32_t, uint32_t) {
}

uint32_t CompositeGetGeometry (unsigned) {
    return 0;
}

void CompositeReset () {
}

void CompositeClearItems (HCompositePlayer) {
}
unsigned CompositeSetAppearance (HCompositePlayer, uint32_t, float *) {
    // No composite takes an appearance in place.
    return 0;
}
void CompositeSetControlledPlayer (HCompositePlayer) {
}
unsigned CompositeGetSummary (HCompositePlayer, CompositeSummary * summary) {
    // No composite: the summary is zeroed.
    if (summary)
        *summary = {};
    return 0;
}
HGrTexture CompositeLoadUiTextureFile (unsigned) {
    // No model files without the composites: the picture stays empty.
    return nullptr;
}
HComposite CompositeCreateMonster (uint32_t, uint32_t, const MathVec3 *, HModel * outModel, float * outScale) {
    // No monster composites: no model.
    if (outModel)
        *outModel = nullptr;
    if (outScale)
        *outScale = 1;
    return nullptr;
}
HModel CompositeGetModel (const void *) {
    // No composite is made: none has a model.
    return nullptr;
}
void CompositeSetSlotItem (const void *, unsigned, unsigned, uint32_t) {
}
void CompositeSetTabard (HCompositePlayer, const uint32_t[7], unsigned) {
}
void CompositeSetTeamColor (HCompositePlayer, unsigned) {
}
void CompositeSetMasks (HCompositePlayer, uint32_t, uint32_t, uint32_t, uint32_t) {
}
bool CompositeIsItem (unsigned) {
    return false;
}
unsigned CompositeGetClass (unsigned) {
    // No composite data: every id is of no class.
    return 20;
}
bool CompositeCheckClass (unsigned, unsigned, unsigned) {
    return false;
}

// The character views' calls: no monster composites for agents, nothing
// in their slots.
HComposite CompositeCreateMonsterForAgent (unsigned, unsigned, const MathVec3 *, HModel * outModel, float * outScale) {
    if (outModel)
        *outModel = nullptr;
    if (outScale)
        *outScale = 1;
    return nullptr;
}
void CompositeSetAgentGeometry (HComposite, unsigned) {
}
uint32_t CompositeGetItemClassFlags (const void *, unsigned) {
    return 0;
}
void CompositeClearEmblem (HCompositePlayer) {
}
unsigned CompositeGetSlotItemId (const void *, unsigned) {
    return 0;
}
