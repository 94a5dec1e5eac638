// Stand-in of the composite appearance for the interface's tests and benches:
// it needs no files and draws no capes; its part counts are a test's to set.
#include "zq/main/standin/compositestandin.h"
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

void CompositeUpdate () {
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

namespace {

// The part counts answered, by kind, race row and profession.
constexpr unsigned STANDIN_KINDS = 20, STANDIN_RACE_ROWS = 3, STANDIN_PROFESSIONS = 11;
unsigned s_partCount[STANDIN_KINDS][STANDIN_RACE_ROWS][STANDIN_PROFESSIONS];
bool s_partCountsSet;

void DefaultPartCounts () {
    // Faces by the chapter that brought them, six hair styles a race, for
    // every profession and sex.
    const unsigned faces[STANDIN_RACE_ROWS] = { 4, 2, 2 };
    for (auto & kind : s_partCount)
        for (auto & row : kind)
            for (unsigned & n : row)
                n = 0;
    for (unsigned r = 0; r < STANDIN_RACE_ROWS; ++r)
        for (unsigned p = 1; p < STANDIN_PROFESSIONS; ++p) {
            s_partCount[COMPOSITE_PART_FACE_SEX0][r][p] = s_partCount[COMPOSITE_PART_FACE_SEX1][r][p] = faces[r];
            s_partCount[COMPOSITE_PART_HAIR_SEX0][r][p] = s_partCount[COMPOSITE_PART_HAIR_SEX1][r][p] = 6;
        }
    s_partCountsSet = true;
}

} // namespace

void CompositeStandinSetPartCount (unsigned kind, unsigned raceRow, unsigned profession, unsigned count) {
    if (!s_partCountsSet)
        DefaultPartCounts();
    if (kind < STANDIN_KINDS && raceRow < STANDIN_RACE_ROWS && profession < STANDIN_PROFESSIONS)
        s_partCount[kind][raceRow][profession] = count;
}

void CompositeStandinResetPartCounts () {
    DefaultPartCounts();
}

void CompositeGetPartCount (unsigned kind, unsigned raceRow, unsigned profession, unsigned * count) {
    if (!s_partCountsSet)
        DefaultPartCounts();
    if (count)
        *count = kind < STANDIN_KINDS && raceRow < STANDIN_RACE_ROWS && profession < STANDIN_PROFESSIONS ? s_partCount[kind][raceRow][profession] : 0;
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
