// The composite double of the interface's device tests.
#include "zq/ui/test/uicompositedouble.h"

#include "base/rtl/handle.h"
#include "engine/model/mdlapi.h"
#include "zq/composite/composite.h"

namespace {

// Zero until a test sets it, and it then keeps its value until set again, so players made later in
// the same run use the same file.
FileId s_playerModel;

// The object behind an HCompositePlayer here. It holds only plain values; the model made with it
// goes to the caller and is not kept, so later calls cannot reach it.
class PlayerDouble final : public HandleObject {
public:
    uint32_t m_appearance = 0;
    // All 16 base bits start set, so a new player shows every component until CompositeSetMasks
    // clears some.
    uint32_t m_maskBase = 0xffff;
};

// One value for all players: the last creation or masking overwrites it, whichever player it was
// for.
uint32_t s_shownParts = 0xffff;

// Shared by all players, since the setters ignore the handle they are given.
std::vector<uitest::CompositeDoubleItem> s_items;

constexpr uint32_t PLAYER_KEY = HandleKey('c', 'p', 's', 'd');

} // namespace

namespace uitest {

void CompositeDoubleSetPlayerModel (FileId file) {
    s_playerModel = file;
}

// Returns the live list, not a copy, so a caller can empty it directly; a later item call may
// reallocate it and invalidate references to its elements.
std::vector<CompositeDoubleItem> & CompositeDoubleItems () {
    return s_items;
}

uint32_t CompositeDoubleShownParts () {
    return s_shownParts;
}

} // namespace uitest

void CompositeBlitTexture (HGrTexture, unsigned, const uint32_t *, unsigned) {
}
void CompositeCollectAllFiles (TArray<uint32_t> *) {
}
void CompositeCollectFiles (unsigned, const uint32_t[], TArray<uint32_t> *) {
}
HModel CompositeCreateItemModel (unsigned, const MathVec3 *) {
    return nullptr;
}
HCompositePlayer CompositeCreatePlayer (uint32_t, unsigned, uint32_t appearance, const MathVec3 * origin, HModel * outModel, float * outScale) {
    // Both outputs get their defaults before the early return, so a caller without a model file
    // still reads a null model and a scale of 1.
    if (outModel)
        *outModel = nullptr;
    if (outScale)
        *outScale = 1;
    if (!s_playerModel)
        return nullptr;
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(s_playerModel, path);
    if (outModel)
        *outModel = ModelCreate(path, origin, MODEL_CREATE_NO_IMPOSTOR | MODEL_CREATE_SHOW_AT_ONCE, nullptr);
    auto * player = new PlayerDouble;
    player->m_appearance = appearance;
    s_shownParts = player->m_maskBase;
    return HandleCreateAs<HCompositePlayer>(player, "CompositePlayerDouble", PLAYER_KEY);
}
void CompositeSetItem (HCompositePlayer, unsigned compositeId, uint32_t dyeColor, uint32_t) {
    // Appends without looking for an earlier entry, so setting the same item twice leaves two
    // records in call order.
    s_items.push_back({ false, compositeId, 0, dyeColor });
}
void CompositeSetSlotItem (const void *, unsigned slot, unsigned itemId, uint32_t) {
    s_items.push_back({ true, itemId, slot, 0 });
}
uint32_t CompositeGetGeometry (unsigned) {
    return 0;
}
void CompositeReset () {
}
void CompositeUpdate () {
}
void CompositeClearItems (HCompositePlayer) {
    // Empties the records of all players, slot items included, not just those of the handle
    // passed.
    s_items.clear();
}
unsigned CompositeSetAppearance (HCompositePlayer player, uint32_t appearance, float * outScale) {
    // Taken in place: the model stays.
    auto * p = HandleGetAs<PlayerDouble>(player, PLAYER_KEY);
    // On this path outScale is left unwritten, unlike at creation.
    if (!p)
        return 0;
    p->m_appearance = appearance;
    if (outScale)
        *outScale = 1;
    return 1;
}
void CompositeSetControlledPlayer (HCompositePlayer) {
}
unsigned CompositeGetSummary (HCompositePlayer player, CompositeSummary * summary) {
    // Cleared before the handle is looked up, so a failed call leaves zeros rather than old
    // contents.
    if (summary)
        *summary = {};
    auto * p = HandleGetAs<PlayerDouble>(player, PLAYER_KEY);
    if (!p || !summary)
        return 0;
    summary->appearance = p->m_appearance;
    return 1;
}
HGrTexture CompositeLoadUiTextureFile (unsigned) {
    return nullptr;
}
HComposite CompositeCreateMonster (uint32_t, uint32_t, const MathVec3 *, HModel * outModel, float * outScale) {
    if (outModel)
        *outModel = nullptr;
    if (outScale)
        *outScale = 1;
    return nullptr;
}
bool CompositeIsItem (unsigned) {
    return false;
}
unsigned CompositeGetClass (unsigned) {
    return 20;
}
bool CompositeCheckClass (unsigned, unsigned, unsigned) {
    return false;
}
HModel CompositeGetModel (const void *) {
    // The double hands its player's model out at creation only.
    return nullptr;
}
void CompositeSetTabard (HCompositePlayer, const uint32_t[7], unsigned) {
}
void CompositeSetTeamColor (HCompositePlayer, unsigned) {
}
void CompositeSetMasks (HCompositePlayer player, uint32_t setBase, uint32_t clearBase, uint32_t, uint32_t) {
    if (auto * p = HandleGetAs<PlayerDouble>(player, PLAYER_KEY)) {
        // Clearing comes before setting, so a bit in both masks ends up set: from 0xffff, clearing
        // 0x0006 and setting 0x0002 gives 0xfffb. The last two masks are ignored.
        p->m_maskBase = ((p->m_maskBase & ~clearBase) | setBase) & 0xffff;
        s_shownParts = p->m_maskBase;
    }
}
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
void CompositeGetPartCount (unsigned kind, unsigned raceRow, unsigned profession, unsigned * count) {
    // The creation pages' choices: faces by the chapter that brought them,
    // six hair styles a race.
    const unsigned faces[3] = { 4, 2, 2 };
    unsigned n = 0;
    // The row test also keeps the index into faces in range. Row 1 with profession 3 gives 2 faces
    // or 6 hair styles; row 3, profession 0 or another kind gives 0, which is still written to
    // count.
    if (raceRow < 3 && profession >= 1 && profession < 11) {
        if (kind == COMPOSITE_PART_FACE_SEX0 || kind == COMPOSITE_PART_FACE_SEX1)
            n = faces[raceRow];
        else if (kind == COMPOSITE_PART_HAIR_SEX0 || kind == COMPOSITE_PART_HAIR_SEX1)
            n = 6;
    }
    if (count)
        *count = n;
}
