// The composite API: handles, the controlled player, item models and
// interface images, and the download lists.
#include "zq/composite/cpslocal.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"

#include "base/rtl/log.h"

namespace {

// Holds a reference of its own, so it is changed through SetControlled() alone. Null when the user
// controls no player.
CICompositePlayer * s_controlledPlayer;

// Both handle types are created with the same access key, so either resolves here. Null comes back
// for a null handle, and the callers test for it.
CICompositeBase * Base (const void * handle) {
    return handle ? HandleGetAs<CICompositeBase>(handle, COMPOSITE_ACCESS_KEY) : nullptr;
}

// A monster's handle resolves in Base() as well; the IsPlayer() test is what makes the downcast
// valid, and a monster gives null.
CICompositePlayer * Player (const void * handle) {
    CICompositeBase * c = Base(handle);
    return c && c->IsPlayer() ? static_cast<CICompositePlayer *>(c) : nullptr;
}

// Only a null handle falls back to the controlled player. A handle that names something other than
// a player gives null, so the operation is dropped and does not land on the controlled player.
CICompositePlayer * PlayerOrControlled (const void * handle) {
    return handle ? Player(handle) : s_controlledPlayer;
}

// Example: when the composite's single reference is the one held here and the same player is set
// again, the count goes 1, 2, 1. Releasing first would take it to 0 and destroy the object about
// to be stored.
void SetControlled (CICompositePlayer * player) {
    // The new reference first: the same object stays alive.
    if (player)
        player->HandleObjectAddRef();
    if (s_controlledPlayer)
        s_controlledPlayer->HandleObjectRelease();
    s_controlledPlayer = player;
}

// The image and the dye mask used when a model file yields no interface image.
constexpr uint32_t UI_FALLBACK_TEXTURE = 54560;
constexpr uint32_t UI_FALLBACK_MASK = 54561;

// With ITEM_FLAG_COMPOSITE set, id is a composite id and is translated to a file; otherwise it is
// the file id itself. The caller owns the returned texture. The mask and the working copies are
// closed here.
HGrTexture LoadUiTexture (unsigned id, uint32_t flags, uint32_t dyeColor, uint32_t dyeByte) {
    uint32_t file = id;
    if (flags & ITEM_FLAG_COMPOSITE)
        file = CompositePlayerGetCompositeGeometry(id, s_controlledPlayer);
    // No file means there is nothing to load, so a solid white texture is returned and the dye is
    // ignored.
    if (!file) {
        LogMsg(2, "LoadUiTexture(): Composite %u does not have geometry.", id);
        const uint32_t white = 0xffffffff;
        return GrTextureCreateSolid(&white);
    }
    HGrTexture texture = nullptr, mask = nullptr;
    const CompositePath path(file);
    ModelLoadUiTexture(path.text, &texture, 0x70, &mask, 2);
    // A mask may have come without an image. It is closed before the variable is overwritten, and
    // the fallback brings its own mask, so a fallback image can be dyed like any other.
    if (!texture) {
        HandleCloseSafe(mask);
        const CompositePath fallback(UI_FALLBACK_TEXTURE), fallbackMask(UI_FALLBACK_MASK);
        texture = GrTextureCreateFromFile(fallback.text, 0x70);
        mask = GrTextureCreateFromFile(fallbackMask.text, 0x70);
        LogMsg(2, "LoadUiTexture(): Model (fileId = 0x%x) missing ui texture.", file);
    }
    // The mask tells which texels take the dye; without one the image goes back undyed, whatever
    // the dye colour.
    if (!mask)
        return texture;
    if (!ConstItemColorIsDefault(dyeColor, flags)) {
        const ConstColorAdjust c = ConstItemColorUnpack(dyeColor, flags, dyeByte);
        // The adjustment runs on a duplicate because the undyed image is still needed as the base
        // further down.
        HGrTexture work = GrTextureDuplicate(texture);
        GrTextureAdjustColor(work, c.brightness, c.contrast, c.hue, c.saturation, c.value);
        // Keeps the adjusted colours and takes just the alpha from the mask, so that alpha becomes
        // the weight of the blend below.
        GrTextureCopy(work, { 0, 0 }, mask, GR_BLT_PRESERVE_DEST_RGB);
        HGrTexture dyed = GrTextureCreateModifiable(GR_FORMAT_DXT3, { 64, 64 }, 0, 0x70);
        // The undyed image goes in first, alpha included. The dyed copy is then blended over it:
        // mask alpha 255 gives the adjusted colour, 0 leaves the original, 128 about half of each.
        // Preserving the destination alpha keeps the image's own transparency instead of the
        // mask's.
        GrTextureCopy(dyed, { 0, 0 }, texture, 0);
        GrTextureCopy(dyed, { 0, 0 }, work, GR_BLT_ALPHA_BLEND | GR_BLT_PRESERVE_DEST_ALPHA);
        // Both sources are closed only after the blend has read them; texture then names the
        // result.
        HandleClose(work);
        HandleClose(texture);
        texture = dyed;
    }
    HandleClose(mask);
    return texture;
}

} // namespace

bool CompositeInitialize (bool * again) {
    return CompositeDataLoad(COMPOSITE_DATA_FILE, again);
}

void CompositeReset () {
    CompositeCacheFlush();
    // Drops only the reference held here; a composite that callers still hold handles to stays
    // alive.
    SetControlled(nullptr);
}

void CompositeUpdate () {
    CompositeBaseUpdateSome(COMPOSITE_UPDATE_BUDGET);
}

HCompositePlayer CompositeCreatePlayer (uint32_t flags, unsigned resolution, uint32_t appearance, const MathVec3 * origin, HModel * outModel, float * outScale) {
    auto * player = new CICompositePlayer;
    const MathVec3 zero = {};
    if (!player->CompositePlayerInit(flags, resolution, appearance, origin ? *origin : zero, outModel, outScale)) {
        // No handle holds the new object yet. Taking one reference and dropping it destroys the
        // object through its normal count. The model output is then cleared, so the caller gets no
        // model along with a null composite.
        player->HandleObjectAddRef();
        player->HandleObjectRelease();
        if (outModel)
            *outModel = nullptr;
        return nullptr;
    }
    return HandleCreateAs<HCompositePlayer>(player, "HCompositePlayer", COMPOSITE_ACCESS_KEY);
}

HComposite CompositeCreateMonster (uint32_t modelFileId, uint32_t geometryId, const MathVec3 * origin, HModel * outModel, float * outScale) {
    auto * monster = new CICompositeMonster;
    const MathVec3 zero = {};
    monster->CompositeMonsterInitFromFile(modelFileId, geometryId, origin ? *origin : zero, outModel);
    // The file init has no scale output, so the scale is fixed at 1; the agent variant below
    // passes outScale on to its init instead.
    if (outScale)
        *outScale = 1.0f;
    return HandleCreateAs<HComposite>(monster, "HComposite", COMPOSITE_ACCESS_KEY);
}

HComposite CompositeCreateMonsterForAgent (unsigned agentId, unsigned classId, const MathVec3 * origin, HModel * outModel, float * outScale) {
    auto * monster = new CICompositeMonster;
    const MathVec3 zero = {};
    monster->CompositeMonsterInitFromAgent(agentId, classId, origin ? *origin : zero, outModel, outScale);
    return HandleCreateAs<HComposite>(monster, "HComposite", COMPOSITE_ACCESS_KEY);
}

// Null clears the controlled player. Since a reference is taken, the composite outlives the
// caller's own handle until another player is set or CompositeReset() runs.
void CompositeSetControlledPlayer (HCompositePlayer player) {
    SetControlled(Player(player));
}

// Returns a duplicate that the caller must close; the composite keeps its own handle. Null when
// the composite has no model.
HModel CompositeGetModel (const void * composite) {
    CICompositeBase * c = Base(composite);
    return c && c->m_model ? HandleDuplicateAs(c->m_model) : nullptr;
}

void CompositeSetSlotItem (const void * composite, unsigned slot, unsigned itemId, uint32_t dyeOverride) {
    if (CICompositeBase * c = Base(composite))
        c->CompositeBaseSetSlotItem(slot, itemId, dyeOverride);
}

unsigned CompositeGetSlotItemId (const void * composite, unsigned slot) {
    CICompositeBase * c = Base(composite);
    return c ? c->CompositeBaseGetSlotItemId(slot) : 0;
}

HModel CompositeGetSlotModel (const void * composite, unsigned slot) {
    CICompositeBase * c = Base(composite);
    return c ? c->CompositeBaseGetSlotModel(slot) : nullptr;
}

uint32_t CompositeGetItemClassFlags (const void * composite, unsigned slot) {
    CICompositeBase * c = Base(composite);
    // The bound is tested before the call, so a slot at or past COMPOSITE_SLOTS gives 0, the same
    // as no composite.
    return c && slot < COMPOSITE_SLOTS ? c->GetItemClassFlags(slot) : 0;
}

void CompositeSetAgentGeometry (HComposite monster, unsigned agentId) {
    if (CICompositeBase * c = Base(monster))
        c->CompositeBaseSetAgentGeometry(agentId);
}

void CompositeSetItem (HCompositePlayer player, unsigned compositeId, uint32_t dyeColor, uint32_t dyeByte) {
    // The flag follows from the byte: a dyeByte of 0 passes no flags, any other value passes
    // ITEM_FLAG_ALT_DYE along with the byte.
    if (CICompositePlayer * p = PlayerOrControlled(player))
        p->SetItem(compositeId, dyeColor, dyeByte ? ITEM_FLAG_ALT_DYE : 0, dyeByte);
}

void CompositeClearItems (HCompositePlayer player) {
    if (CICompositePlayer * p = PlayerOrControlled(player))
        p->ClearItems();
}

// Uses Player(), so a null handle does nothing here, unlike in CompositeClearItems(). The tabard,
// team colour and mask calls below behave the same way.
void CompositeClearEmblem (HCompositePlayer player) {
    if (CICompositePlayer * p = Player(player))
        p->ClearEmblem();
}

void CompositeSetTabard (HCompositePlayer player, const uint32_t cape[7], unsigned teamColorId) {
    // The seven words are read in place as a CompositeCape, so the array's order must match that
    // struct's layout. A null cape is passed on as null.
    if (CICompositePlayer * p = Player(player))
        p->CompositePlayerSetTabard(teamColorId, reinterpret_cast<const CompositeCape *>(cape));
}

void CompositeSetTeamColor (HCompositePlayer player, unsigned teamColorId) {
    // The same call as CompositeSetTabard() with a null cape.
    if (CICompositePlayer * p = Player(player))
        p->CompositePlayerSetTabard(teamColorId, nullptr);
}

void CompositeSetMasks (HCompositePlayer player, uint32_t setBase, uint32_t clearBase, uint32_t setItem, uint32_t clearItem) {
    // Each mask is cut to its low 16 bits: 0x12345 arrives as 0x2345.
    if (CICompositePlayer * p = Player(player))
        p->CompositePlayerSetMasks((uint16_t)setBase, (uint16_t)clearBase, (uint16_t)setItem, (uint16_t)clearItem);
}

// 0 also comes back when there is neither a given nor a controlled player, so it does not by
// itself prove that the appearance was refused.
unsigned CompositeSetAppearance (HCompositePlayer player, uint32_t appearance, float * outScale) {
    CICompositePlayer * p = PlayerOrControlled(player);
    return p ? p->CompositePlayerSetAppearance(appearance, outScale) : 0;
}

// summary must not be null: it is written on both paths.
unsigned CompositeGetSummary (HCompositePlayer player, CompositeSummary * summary) {
    CICompositePlayer * p = PlayerOrControlled(player);
    if (!p) {
        *summary = {};
        return 0;
    }
    p->CompositePlayerGetSummary(summary);
    return 1;
}

bool CompositeIsItem (unsigned id) {
    // The row is read only once the id is known. The comparison relies on the order of the class
    // numbers: item classes start at COMPOSITE_CLASS_ITEM, so a new class that is no item has to
    // be numbered below it.
    return CompositeDataIsKnown(id) && CompositeItemClass(CompositeDataGetItem(id)) >= COMPOSITE_CLASS_ITEM;
}

unsigned CompositeGetClass (unsigned id) {
    return CompositeDataIsKnown(id) ? CompositeItemClass(CompositeDataGetItem(id)) : COMPOSITE_CLASS_NONE;
}

bool CompositeCheckClass (unsigned id, unsigned profession, unsigned compositeClass) {
    if (!CompositeDataIsKnown(id))
        return false;
    const CompositeDataItem & row = CompositeDataGetItem(id);
    return CompositeItemClass(row) == compositeClass && CompositeItemProfession(row) == profession;
}

const uint16_t * CompositeGetList (unsigned type, unsigned raceRow, unsigned profession, unsigned * count) {
    return CompositeDataGetList(type, raceRow, profession, count);
}

void CompositeGetPartCount (unsigned kind, unsigned raceRow, unsigned profession, unsigned * count) {
    // A local count lets the caller pass null, and starting at 0 gives 0 if the lookup leaves it
    // untouched.
    unsigned n = 0;
    (void)CompositeDataGetList(kind, raceRow, profession, &n);
    if (count)
        *count = n;
}

uint32_t CompositeGetGeometry (unsigned id) {
    // The answer depends on the controlled player, so the same id can give another file after
    // CompositeSetControlledPlayer().
    return CompositePlayerGetCompositeGeometry(id, s_controlledPlayer);
}

void CompositeRefreshItem (unsigned itemId) {
    CompositeBaseRefreshItem(itemId);
}

HModel CompositeCreateItemModel (unsigned itemId, const MathVec3 * origin) {
    const MathVec3 zero = {};
    return CompositePlayerCreateItemModel(s_controlledPlayer, itemId, origin ? *origin : zero);
}

HGrTexture CompositeCreateTabardTexture (unsigned resolution) {
    return CompositeTextureCreate(2, resolution, GR_TEXTURE_ENABLE_MODIFICATION);
}

void CompositeBlitTexture (HGrTexture texture, unsigned resolution, const uint32_t * cape, unsigned teamColorId) {
    // With neither a cape nor a team colour there is nothing to draw, and the texture keeps its
    // contents.
    if (!cape && !teamColorId)
        return;
    CompositeBuildTabardTexture(texture, resolution, teamColorId, reinterpret_cast<const CompositeCape *>(cape));
}

HGrTexture CompositeLoadItemUiTexture (unsigned itemId) {
    // The item's fileId may be a file or a composite id; the item's own flags, passed along,
    // decide which.
    const ItemData & data = ItemCliGetData(itemId);
    return LoadUiTexture(data.fileId, data.flags, data.dyeColor, data.dyeByte);
}

// The caller's flags still decide whether id is a composite, while ITEM_FLAG_ALT_DYE is added in
// any case. Dye colour and byte are 0.
HGrTexture CompositeLoadUiTextureFlags (unsigned id, uint32_t flags) {
    return LoadUiTexture(id, flags | ITEM_FLAG_ALT_DYE, 0, 0);
}

HGrTexture CompositeLoadUiTextureDyed (unsigned id, uint32_t flags, uint32_t dyeColor, uint32_t dyeByte) {
    return LoadUiTexture(id, flags | ITEM_FLAG_ALT_DYE, dyeColor, dyeByte);
}

HGrTexture CompositeLoadUiTextureFile (unsigned fileId) {
    // Without ITEM_FLAG_COMPOSITE the number is used as the file id directly; 0 gives the white
    // texture.
    return LoadUiTexture(fileId, ITEM_FLAG_ALT_DYE, 0, 0);
}

void CompositeCollectFiles (unsigned count, const uint32_t ids[], TArray<uint32_t> * files) {
    for (unsigned i = 0; i < count; ++i) {
        // A composite that is no item is only logged and its files are still added. An unknown id
        // is logged too, but then skipped, because it has no row to read.
        if (!CompositeIsItem(ids[i]))
            LogMsg(1, "Non-item composite %u requested for manifest", ids[i]);
        if (!CompositeDataIsKnown(ids[i]))
            continue;
        const CompositeDataItem & row = CompositeDataGetItem(ids[i]);
        if (row.flags & COMPOSITE_FLAG_DEV)
            continue;
        // A zero entry is an unused place in the row. Files are appended without a test for
        // repeats, so two composites that share a file add it twice.
        for (uint32_t file : row.file)
            if (file && !CompositeDataIsFileSkipped(file))
                files->ArrayAdd(file);
    }
}

void CompositeCollectAllFiles (TArray<uint32_t> * files) {
    unsigned count = 0;
    const CompositeDataItem * rows = CompositeDataGetItems(&count);
    // Starts at 1 because id 0 stands for no composite.
    for (unsigned id = 1; id < count; ++id) {
        if (rows[id].flags & COMPOSITE_FLAG_DEV)
            continue;
        for (unsigned k = 0; k < COMPOSITE_FILES; ++k) {
            const uint32_t file = rows[id].file[k];
            // The skip test uses the number stored in the row; only what is added may be shifted.
            // For a position k that has a half size, a stored 500 is added as 501 in place of 500.
            // CompositeCollectFiles() adds the stored number unchanged.
            if (file && !CompositeDataIsFileSkipped(file))
                files->ArrayAdd(CompositeDataFileHasHalfSize(k) ? file + 1 : file);
        }
    }
}
