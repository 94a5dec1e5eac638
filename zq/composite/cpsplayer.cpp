// The player composite: a skeleton model whose geometry is assembled from
// eight components (body parts by the appearance word, or equipped items'
// armour parts) with skin, hair and dye colours composed into its textures.
#include "zq/composite/cpslocal.h"

#include "base/rtl/math.h"
#include "zq/char/cli/charappear.h"
#include "zq/const/const.h"

#include "engine/gr/grtex2d.h"
#include "engine/gr/grtexcube.h"
#include "engine/map/map.h"

#include "base/rtl/log.h"

namespace {

// Builds a player's model from an appearance word and equipped items, and keeps it up to date.
// Init finds a race, sex and profession that have assets, creates the skeleton model and fills the
// base components; slot changes fill the item components or change the visibility masks. These
// steps only mark components in the dirty and pending masks and queue the composite.
// CompositePlayerUpdate later resolves placeholders, draws dirty textures and hands the model its
// geometry list. Bit n of the masks stands for component n, for base and item part alike.
const float s_scaleBase[CONST_PROFESSIONS] = { 1.0f, 1.05f, 1.0f, 0.95f, 1.03f, 1.05f, 1.05f, 1.0f, 1.03f, 1.0f, 1.0f };

// Slot numbers for Unpack; CompositePlayerSetAppearance also uses them as indices into its array
// of changes.
constexpr unsigned SLOT_FACE = 0, SLOT_HAIR_COLOR = 1, SLOT_HAIR_STYLE = 2, SLOT_PROFESSION = 3, SLOT_RACE = 4, SLOT_HEIGHT = 5, SLOT_SEX = 6, SLOT_SKIN = 7;
constexpr unsigned TYPE_EMBLEM = 9;
constexpr uint16_t HEAD_BITS = 7; // face, component 1, hair
const uint32_t s_headgear[] = { 2784, 2795, 2804, 3548, 3668 };

unsigned FaceType (unsigned sex) {
    return sex ? 10 : 11;
}
unsigned HairType (unsigned sex) {
    return sex ? 12 : 13;
}

// The first id of a list whose row has the sex's geometry; 0 when none.
uint16_t FirstWithGeometry (unsigned type, unsigned raceRow, unsigned profession, unsigned sex) {
    // Skips ids that are unknown or lack a geometry file for this sex, so a caller given a nonzero
    // id can read that file from its row directly.
    unsigned count = 0;
    const uint16_t * ids = CompositeDataGetList(type, raceRow, profession, &count);
    for (unsigned i = 0; i < count; ++i)
        if (CompositeDataIsKnown(ids[i]) && CompositeDataGetItem(ids[i]).file[sex ? COMPOSITE_FILE_SEX1 : 0])
            return ids[i];
    return 0;
}

uint16_t FirstOf (unsigned type, unsigned raceRow, unsigned profession) {
    unsigned count = 0;
    const uint16_t * ids = CompositeDataGetList(type, raceRow, profession, &count);
    return count ? ids[0] : 0;
}

uint16_t ListEntry (unsigned type, unsigned raceRow, unsigned profession, unsigned index) {
    unsigned count = 0;
    const uint16_t * ids = CompositeDataGetList(type, raceRow, profession, &count);
    // An index past the end wraps round: index 7 in a list of 5 gives entry 2. An empty list gives
    // 0, which callers take as no part.
    return count ? ids[index % count] : 0;
}

const ConstAppearanceColor * ColorEntry (const ConstAppearanceColor * list, unsigned count, unsigned index) {
    // Wraps like ListEntry; null means that there is no colour to apply, and callers then leave
    // the component's colour alone.
    return count ? &list[index % count] : nullptr;
}

void CompositePlayerLogAssets (const char text[], unsigned race, unsigned sex, unsigned profession) {
    LogMsg(1, "Composite: %s [race %u, sex %u, profession %u]", text, race, sex, profession);
}

int Unpack (unsigned slot, uint32_t word) {
    return CharCliAppearanceUnpack(slot, word);
}

// Chapters 0, 1 and 2 introduce c0, c1 and c2 face values: a value below
// their sum is an index into its chapter's race row, any other one into the
// composite's own race row.
uint16_t CompositePlayerGetFaceId (unsigned face, unsigned race, unsigned profession, unsigned sex) {
    // With 10 faces from chapter 0 and 5 from chapter 1, face 12 becomes index 2 of row 1. A face
    // past all the chapters keeps its whole value as the index into the race's row, where
    // ListEntry wraps it.
    unsigned row = race, index = face, before = 0;
    for (unsigned chapter = 0; chapter < CONST_CHAPTERS; ++chapter) {
        const unsigned n = ConstCharGetDefaultAppearance(0, chapter, profession, sex);
        if (face < before + n) {
            row = chapter;
            index = face - before;
            break;
        }
        before += n;
    }
    return ListEntry(FaceType(sex), row, profession, index);
}

uint16_t CompositePlayerGetHairId (unsigned value, unsigned profession, unsigned sex) {
    unsigned index = 0, row = 0;
    // The row comes out of the value itself rather than from the composite's race, so a hair style
    // is not tied to the race row.
    ConstCharSplitHairStyle(value, profession, &index, &row, sex);
    return ListEntry(HairType(sex), row, profession, index);
}

const ConstAppearanceColor * CompositePlayerGetHairColor (unsigned value, unsigned profession, unsigned sex) {
    unsigned index = 0, row = 0, count = 0;
    ConstCharSplitHairColor(value, profession, &index, &row);
    const ConstAppearanceColor * list = ConstColorHairGet(row, sex, profession, &count);
    return ColorEntry(list, count, index);
}

const ConstAppearanceColor * CompositePlayerGetSkinColor (unsigned value, unsigned profession, unsigned sex) {
    unsigned index = 0, row = 0, count = 0;
    ConstCharSplitSkinColor(value, profession, &index, &row);
    const ConstAppearanceColor * list = ConstColorSkinGet(row, sex, profession, &count);
    return ColorEntry(list, count, index);
}

} // namespace

float CompositePlayerGetScale (unsigned profession, unsigned sex, int height) {
    const float base = s_scaleBase[profession < CONST_PROFESSIONS ? profession : 0];
    // The height range is 0.08 either side of the profession's base, and sex 1 sits 0.06 lower.
    // Base 1.0 gives 0.92 to 1.08 for sex 0 and 0.86 to 1.02 for sex 1.
    float low = base - 0.08f, high = base + 0.08f;
    if (sex == 1) {
        low -= 0.06f;
        high -= 0.06f;
    }
    // Clamping to -8..7 and adding 8 gives 0..15, hence the 15 steps below. With base 1.0 and sex
    // 0, height -8 gives 0.92, height 0 about 1.005 and height 7 gives 1.08.
    const int h = (height < -8 ? -8 : height > 7 ? 7
                                                 : height) +
        8;
    return low + (high - low) / 15 * (float)h;
}

// Checks for what Init and CompositePlayerApplyAppearance will look up, stopping at the first
// thing missing, so that a combination is accepted before any model is created for it.
bool CompositePlayerHasAssets (uint32_t flags, unsigned race, unsigned sex, unsigned profession, bool report) {
    const char * missing = nullptr;
    unsigned count = 0;
    // The skeleton list is type 1, or type 2 when COMPOSITE_CREATE_SKELETON2 is set; Init picks
    // the skeleton with the same expression.
    if (!FirstWithGeometry((flags & COMPOSITE_CREATE_SKELETON2) + 1, race, profession, sex))
        missing = "Missing skeleton";
    else if (!CompositeDataGetList(FaceType(sex), race, profession, &count))
        missing = "Missing face";
    else if (!CompositeDataGetList(HairType(sex), race, profession, &count))
        missing = "Missing hair";
    else if (!ConstColorSkinGet(race, sex, profession, &count))
        missing = "Missing skin color";
    else if (!ConstColorHairGet(race, sex, profession, &count))
        missing = "Missing hair color";
    else
        for (unsigned type = 3; type <= 6 && !missing; ++type) {
            // Only the first entry of each body list is tested, because
            // CompositePlayerApplyAppearance uses just that one through FirstOf.
            const uint16_t first = FirstOf(type, race, profession);
            if (!first)
                missing = "Missing base composite";
            else if (!CompositeDataIsKnown(first) || !CompositeDataGetItem(first).file[sex ? COMPOSITE_FILE_SEX1 : 0])
                missing = "Missing base geometry";
        }
    if (missing && report)
        CompositePlayerLogAssets(missing, race, sex, profession);
    return !missing;
}

// Creates a model with its own blank blit textures, into which the components are later drawn. Bit
// 0 of modelFlags leaves out blit textures 0 and 2, so that layer 0 has nowhere to go and only
// layer 1 shows.
HModel CompositePlayerCreateModel (uint32_t skeletonFile, unsigned resolution, const MathVec3 & origin, uint32_t modelFlags) {
    HGrTexture blit[MODEL_NUM_TEX_BLITIDS] = {};
    blit[1] = CompositeTextureCreate(1, resolution, GR_TEXTURE_ENABLE_MODIFICATION);
    if (!(modelFlags & 1)) {
        blit[2] = CompositeTextureCreate(2, resolution, GR_TEXTURE_ENABLE_MODIFICATION);
        blit[0] = CompositeTextureCreate(0, resolution, GR_TEXTURE_ENABLE_MODIFICATION);
    }
    // The current map's cube map is preferred; the fixed file serves when the map has none.
    HGrTextureCube cube = MapGetCubeMapByIndex(1);
    if (!cube) {
        const CompositePath cubePath(COMPOSITE_CUBE_FILE);
        cube = GrTextureCubeCreateFromFile(cubePath.text, 0);
    }
    // The blit array is typed for plain textures, so the cube's handle is cast to travel in slot
    // 4.
    blit[4] = reinterpret_cast<HGrTexture>(cube);
    const CompositePath path(skeletonFile);
    HModel model = ModelCreateComposite(path.text, &origin, modelFlags, blit);
    // These are the local handles, done with once the model is created. Slots that were not filled
    // are still null, hence the closing call that accepts null.
    for (HGrTexture t : blit)
        HandleCloseSafe(t);
    return model;
}

CICompositePlayer::~CICompositePlayer() {
    // Components have no destructor, so their textures and colours are released here by hand.
    for (unsigned c = 0; c < COMPOSITE_COMPONENTS; ++c) {
        CompositeComponentClear(&m_componentBase[c]);
        CompositeComponentClear(&m_componentItem[c]);
    }
}

// On success the model exists and the composite is queued, but its parts are not drawn until the
// first update. On failure nothing is queued and m_model stays unset.
bool CICompositePlayer::CompositePlayerInit(uint32_t flags, unsigned resolution, uint32_t appearance, const MathVec3 & origin, HModel * outModel, float * outScale) {
    m_appearance = appearance;
    m_createFlags = flags;
    m_resolution = resolution ? 1 : 0;
    const unsigned wantRace = (unsigned)Unpack(SLOT_RACE, appearance);
    const unsigned wantSex = (unsigned)Unpack(SLOT_SEX, appearance);
    const unsigned wantProfession = (unsigned)Unpack(SLOT_PROFESSION, appearance);
    // The word comes from the server: a race or profession past the tables
    // starts the search at a value inside them.
    const unsigned race0 = wantRace % CONST_RACE_ROWS;
    const unsigned profession0 = wantProfession % CONST_PROFESSIONS;
    unsigned race = race0, sex = wantSex, profession = profession0;
    bool found = false, first = true;
    // Tries all races for the wanted sex, then all races for the other sex, then moves to the next
    // profession. With 5 race rows and race 3 wanted, the races go 3, 4, 0, 1, 2. The search ends
    // when the profession comes back to its start.
    for (;;) {
        for (unsigned r = 0; r < CONST_RACE_ROWS && !found; ++r) {
            race = (race0 + r) % CONST_RACE_ROWS;
            // Only the first combination, the wanted one, is reported; the failures that follow
            // are part of the search.
            found = CompositePlayerHasAssets(flags, race, sex, profession, first);
            first = false;
        }
        if (found)
            break;
        sex ^= 1;
        // After the first flip the sex differs from the wanted one and the same profession is
        // searched again; after the second it is back, and the profession moves on.
        if (sex != wantSex)
            continue;
        profession = (profession + 1) % CONST_PROFESSIONS;
        if (profession == profession0)
            break;
    }
    if (!found) {
        LogMsg(2, "Failed to find any composite assets [race %u, sex %u, profession %u]", wantRace, wantSex, wantProfession);
        return false;
    }
    // Compared with the raw values, so a race or profession that was only wrapped into range is
    // logged as a substitution too.
    if (race != wantRace || sex != wantSex || profession != wantProfession)
        CompositePlayerLogAssets("Substituting", race, sex, profession);
    m_race = race;
    m_sex = sex;
    m_profession = profession;
    // This cannot be 0 here, since CompositePlayerHasAssets made the same lookup for the accepted
    // combination.
    const uint16_t skeleton = FirstWithGeometry((flags & COMPOSITE_CREATE_SKELETON2) + 1, race, profession, sex);
    const uint32_t skeletonFile = CompositeDataGetItem(skeleton).file[sex ? COMPOSITE_FILE_SEX1 : 0];
    // Neither value has bit 0 set, so a player gets all three blit textures, including number 2,
    // which CompositePlayerSetTabard needs.
    m_model = CompositePlayerCreateModel(skeletonFile, m_resolution, origin, (flags & COMPOSITE_CREATE_FLAGS_110) ? 0x110 : 0x100);
    // The caller gets a handle of its own, separate from the one kept in m_model.
    if (outModel)
        *outModel = HandleDuplicateAs(m_model);
    const float scale = CompositePlayerGetScale(m_profession, m_sex, Unpack(SLOT_HEIGHT, appearance));
    ModelSetScale(m_model, scale);
    if (outScale)
        *outScale = scale;
    // Needs the race, sex and profession stored above, because they choose the lists and colours.
    // The dirty masks start with all bits set, so the first update draws every part shown.
    CompositePlayerApplyAppearance();
    CompositeBaseQueue();
    return true;
}

void CICompositePlayer::CompositePlayerApplyAppearance() {
    const uint32_t word = m_appearance;
    const uint16_t faceId = CompositePlayerGetFaceId((unsigned)Unpack(SLOT_FACE, word), m_race, m_profession, m_sex);
    const uint16_t hairId = CompositePlayerGetHairId((unsigned)Unpack(SLOT_HAIR_STYLE, word), m_profession, m_sex);
    const ConstAppearanceColor * hairColor = CompositePlayerGetHairColor((unsigned)Unpack(SLOT_HAIR_COLOR, word), m_profession, m_sex);
    const ConstAppearanceColor * skinColor = CompositePlayerGetSkinColor((unsigned)Unpack(SLOT_SKIN, word), m_profession, m_sex);
    struct Part {
        unsigned component;
        uint16_t id;
        bool hair;
        bool skin;
    };
    // The body list types do not run in component order: types 3, 5, 6 and 4 fill components 3, 4,
    // 5 and 6. Components 1 and 7 get no part here; 7 is filled by CompositePlayerSetTabard.
    const Part parts[] = {
        { 0, faceId, true, true },
        { 2, hairId, true, false },
        { 3, FirstOf(3, m_race, m_profession), false, true },
        { 4, FirstOf(5, m_race, m_profession), false, true },
        { 5, FirstOf(6, m_race, m_profession), false, true },
        { 6, FirstOf(4, m_race, m_profession), false, true },
    };
    for (const Part & p : parts) {
        CompositeComponent & c = m_componentBase[p.component];
        bool pending = false;
        // A part without an id is cleared so that nothing of an earlier one stays behind.
        if (!p.id) {
            CompositeComponentClear(&c);
            continue;
        }
        CompositeComponentSet(&c, p.id, m_sex, m_resolution, &pending);
        if (pending)
            m_pending |= 1u << p.component;
        // Hair colour goes to layer 1 and skin colour to layer 0. The face takes both, which is
        // why a change of either colour touches it later.
        if (p.hair && hairColor)
            CompositeComponentSetColor1(&c, *hairColor);
        if (p.skin && skinColor)
            CompositeComponentSetColor0(&c, *skinColor);
    }
}

// Returns 1 when the composite now matches the word, including when nothing differed, and 0 when
// the change needs a new composite. The scale written to outScale is the current one unless the
// height changes.
unsigned CICompositePlayer::CompositePlayerSetAppearance(uint32_t word, float * outScale) {
    if (outScale)
        *outScale = ModelGetScale(m_model);
    int changed[CHAR_APPEARANCE_SLOTS];
    bool any = false;
    for (unsigned s = 0; s < CHAR_APPEARANCE_SLOTS; ++s) {
        // Old and new words are compared with each other, not with m_race or m_profession, so a
        // composite built with substitutes does not count as changed.
        changed[s] = Unpack(s, word) != Unpack(s, m_appearance);
        any |= changed[s] != 0;
    }
    if (!any)
        return 1;
    // These three chose the skeleton and the part lists in Init, so they cannot be swapped on a
    // living model. The return comes before anything is stored, and the composite keeps its old
    // look.
    if (changed[SLOT_PROFESSION] || changed[SLOT_RACE] || changed[SLOT_SEX])
        return 0;
    const float scale = CompositePlayerGetScale(m_profession, m_sex, Unpack(SLOT_HEIGHT, word));
    if (changed[SLOT_HEIGHT]) {
        ModelSetScale(m_model, scale);
        if (outScale)
            *outScale = scale;
    }
    m_appearance = word;
    const ConstAppearanceColor * skinColor = CompositePlayerGetSkinColor((unsigned)Unpack(SLOT_SKIN, word), m_profession, m_sex);
    const ConstAppearanceColor * hairColor = CompositePlayerGetHairColor((unsigned)Unpack(SLOT_HAIR_COLOR, word), m_profession, m_sex);
    if (changed[SLOT_SKIN] && skinColor) {
        // The same components that the parts table in CompositePlayerApplyAppearance marks for
        // skin; the two lists have to agree.
        for (unsigned c : { 0u, 3u, 4u, 5u, 6u })
            if (m_componentBase[c].m_id)
                CompositeComponentSetColor0(&m_componentBase[c], *skinColor);
        // Skin lies on most body parts, so all textures are redrawn, whereas the geometry stays.
        m_textureDirty = 0xffff;
    }
    // The face carries both hair and skin colour, so it is bound again for either one; its
    // geometry is marked only when the face itself changes.
    if (changed[SLOT_FACE] || changed[SLOT_HAIR_COLOR] || changed[SLOT_SKIN]) {
        const uint16_t faceId = CompositePlayerGetFaceId((unsigned)Unpack(SLOT_FACE, word), m_race, m_profession, m_sex);
        bool pending = false;
        CompositeComponent & c = m_componentBase[0];
        if (faceId) {
            CompositeComponentSet(&c, faceId, m_sex, m_resolution, &pending);
            if (hairColor)
                CompositeComponentSetColor1(&c, *hairColor);
            if (skinColor)
                CompositeComponentSetColor0(&c, *skinColor);
        }
        m_textureDirty |= 1;
        if (changed[SLOT_FACE])
            m_geometryDirty |= 1;
    }
    // The hair part is chosen by style but coloured by hair colour, so a new colour redraws
    // texture bit 4 (component 2) and only a new style marks its geometry.
    if (changed[SLOT_HAIR_COLOR] || changed[SLOT_HAIR_STYLE]) {
        const uint16_t hairId = CompositePlayerGetHairId((unsigned)Unpack(SLOT_HAIR_STYLE, word), m_profession, m_sex);
        CompositeComponent & c = m_componentBase[2];
        bool pending = false;
        if (hairId) {
            CompositeComponentSet(&c, hairId, m_sex, m_resolution, &pending);
            if (pending)
                m_pending |= 4;
            if (hairColor)
                CompositeComponentSetColor1(&c, *hairColor);
        }
        m_textureDirty |= 4;
        if (changed[SLOT_HAIR_STYLE])
            m_geometryDirty |= 4;
    }
    // A change of height alone adds no texture bit, as the scale was already set on the model.
    if (m_textureDirty)
        CompositeBaseQueue();
    return 1;
}

void CICompositePlayer::ChangeMasks(uint16_t base, uint16_t item) {
    // XOR finds the components whose visibility flipped in either mask: base 0xffff to 0xfff8
    // gives 7, so only the head parts are rebuilt.
    const uint16_t changed = (uint16_t)((m_maskBase ^ base) | (m_maskItem ^ item));
    m_maskBase = base;
    m_maskItem = item;
    m_geometryDirty |= changed;
    m_textureDirty |= changed;
    CompositeBaseQueue();
}

void CICompositePlayer::CompositePlayerSetMasks(uint16_t setBase, uint16_t clearBase, uint16_t setItem, uint16_t clearItem) {
    // Bits are cleared before others are set, so a bit given in both ends up set. Bits named in
    // neither keep their value.
    ChangeMasks((uint16_t)((m_maskBase & ~clearBase) | setBase), (uint16_t)((m_maskItem & ~clearItem) | setItem));
}

bool CICompositePlayer::SlotHolds(unsigned slot, uint32_t compositeId) const {
    return m_slotItemData[slot].fileId == compositeId;
}

// Looks in slot 8 for one of the listed ids; their presence hides component 0, the face, in both
// masks.
bool CICompositePlayer::SlotHoldsHeadgear() const {
    for (uint32_t id : s_headgear)
        if (SlotHolds(8, id))
            return true;
    return false;
}

// Puts an item in the component of its class and dyes it. An item that is unknown, for another
// profession, flagged DEV or without a component is logged and leaves the composite unchanged.
void CICompositePlayer::SetItem(unsigned id, uint32_t dyeColor, uint32_t flags, uint32_t dyeByte) {
    const CompositeDataItem & row = CompositeDataGetItem(id);
    if (!CompositeDataIsKnown(id) || CompositeItemProfession(row) != m_profession) {
        LogMsg(2, "Composite item %u is not compatible with character profession %u", id, m_profession);
        return;
    }
    if (row.flags & COMPOSITE_FLAG_DEV) {
        LogMsg(2, "Composite::ValidateComposite(): Composite item %u marked with DEV flag used in LIVE build", id);
        return;
    }
    const unsigned c = ConstCompositeGetComponent(CompositeItemClass(row));
    if (c >= COMPOSITE_COMPONENTS) {
        LogMsg(2, "CICompositePlayer::SetItem(): Undefined component for composite item %u.", id);
        return;
    }
    CompositeComponent & comp = m_componentItem[c];
    // The same id worn again keeps its textures and geometry; only the dye is renewed and the
    // texture redrawn.
    if (comp.m_id != id) {
        bool pending = false;
        CompositeComponentSet(&comp, id, m_sex, m_resolution, &pending);
        if (pending)
            m_pending |= 1u << c;
        m_geometryDirty |= (uint16_t)(1u << c);
    }
    // The colours outlive CompositeComponentSet, so an undyed item must drop those of the item
    // before it.
    if (!ConstItemColorIsDefault(dyeColor, flags))
        CompositeComponentSetDye(&comp, ConstItemColorUnpack(dyeColor, flags, dyeByte));
    else
        CompositeComponentClearDye(&comp);
    // The costume tables are indexed from profession 1, hence the minus one and the guard. A body
    // found at index 15 hides all three head parts, base and item.
    if (m_profession >= 1 && ConstCostumeFindBody(id, m_profession - 1) == 15)
        CompositePlayerSetMasks(0, HEAD_BITS, 0, HEAD_BITS);
    if (m_profession >= 1) {
        const unsigned hat = ConstCostumeFindHat(id, m_profession - 1);
        // Hats at these indices hide only component 0, leaving the hair and component 1 as they
        // are.
        if (hat == 10 || hat == 12 || hat == 13 || hat == 16 || hat == 17)
            CompositePlayerSetMasks(0, 1, 0, 1);
    }
    m_textureDirty |= (uint16_t)(1u << c);
    CompositeBaseQueue();
}

// Does not queue the composite itself; callers do so after their last change.
void CICompositePlayer::ClearItemComponent(unsigned c) {
    CompositeComponentClear(&m_componentItem[c]);
    m_pending &= ~(1u << c);
    m_geometryDirty |= (uint16_t)(1u << c);
    m_textureDirty |= (uint16_t)(1u << c);
}

void CICompositePlayer::AddSlot(unsigned s) {
    // Slot 8 works out the head afresh: item parts 1 and 2 go, all head parts are shown, and then
    // whatever the worn items hide is hidden again. Costume 2801 in slot 7 hides the whole head
    // and makes the headgear test needless.
    if (s == 8) {
        ClearItemComponent(1);
        ClearItemComponent(2);
        if (SlotHolds(7, COMPOSITE_COSTUME_HIDES_HEAD)) {
            CompositePlayerSetMasks(0, HEAD_BITS, 0, HEAD_BITS);
        } else {
            CompositePlayerSetMasks(HEAD_BITS, 0, HEAD_BITS, 0);
            if (SlotHoldsHeadgear())
                CompositePlayerSetMasks(0, 1, 0, 1);
        }
        CompositeBaseQueue();
        return;
    }
    if (s == 7) {
        if (SlotHolds(7, COMPOSITE_COSTUME_HIDES_HEAD)) {
            CompositePlayerSetMasks(0, HEAD_BITS, 0, HEAD_BITS);
        } else {
            CompositePlayerSetMasks(HEAD_BITS, 0, HEAD_BITS, 0);
            if (SlotHoldsHeadgear())
                CompositePlayerSetMasks(0, 1, 0, 1);
        }
        return;
    }
    const ItemData & data = m_slotItemData[s];
    if (!data.fileId)
        return;
    // Composite items become part of the body's geometry and textures; other items are left to the
    // base class.
    if (data.flags & ITEM_FLAG_COMPOSITE)
        SetItem(data.fileId, data.dyeColor, data.flags, data.dyeByte);
    else
        CICompositeBase::AddSlot(s);
}

void CICompositePlayer::RefreshSlot(unsigned s) {
    // The costume slots change only the masks, which a new dye leaves.
    if (s == 7 || s == 8)
        return;
    const ItemData & data = m_slotItemData[s];
    if (data.fileId && (data.flags & ITEM_FLAG_COMPOSITE))
        SetItem(data.fileId, data.dyeColor, data.flags, data.dyeByte);
    else
        CICompositeBase::RefreshSlot(s);
}

// The slot's data must still be in place during this call, because it tells which component or
// mask the departing item had affected.
void CICompositePlayer::RemoveSlot(unsigned s) {
    if (s == 7) {
        // The head comes back as a whole, so the face is then hidden again if slot 8 still holds
        // one of the listed headgear.
        if (SlotHolds(7, COMPOSITE_COSTUME_HIDES_HEAD))
            CompositePlayerSetMasks(HEAD_BITS, 0, HEAD_BITS, 0);
        if (SlotHoldsHeadgear())
            CompositePlayerSetMasks(0, 1, 0, 1);
        return;
    }
    if (s == 8) {
        // The face is shown again first and hidden after, so that costume 2801, if still worn, has
        // the last word.
        if (SlotHoldsHeadgear())
            CompositePlayerSetMasks(1, 0, 1, 0);
        if (SlotHolds(7, COMPOSITE_COSTUME_HIDES_HEAD))
            CompositePlayerSetMasks(0, HEAD_BITS, 0, HEAD_BITS);
        return;
    }
    const ItemData & data = m_slotItemData[s];
    if (!(data.flags & ITEM_FLAG_COMPOSITE)) {
        CICompositeBase::RemoveSlot(s);
        return;
    }
    const unsigned c = ConstCompositeGetComponent(CompositeItemClass(CompositeDataGetItem(data.fileId)));
    if (c >= COMPOSITE_COMPONENTS) {
        LogMsg(2, "CICompositePlayer::RemoveItem(): Undefined component for composite item %u.", data.fileId);
        return;
    }
    ClearItemComponent(c);
    // Components 1 and 2 are emptied together, whichever of them the item belonged to, just as
    // AddSlot empties both for slot 8.
    if (c == 2)
        ClearItemComponent(1);
    if (c == 1)
        ClearItemComponent(2);
    CompositeBaseQueue();
}

void CICompositePlayer::ClearItems() {
    // Pending bits may stay set; a cleared component reports nothing waiting, so the next update
    // drops them unless the base part still waits. The masks are not reset here.
    for (unsigned c = 0; c < COMPOSITE_COMPONENTS; ++c)
        CompositeComponentClear(&m_componentItem[c]);
    m_geometryDirty = m_textureDirty = 0xffff;
    CompositeBaseQueue();
}

void CICompositePlayer::ClearEmblem() {
    CompositeComponentClear(&m_componentBase[7]);
    m_geometryDirty |= 0x80;
    m_textureDirty |= 0x80;
    CompositeBaseQueue();
}

// Brings the model in line with the components and returns true when neither links nor
// placeholders are outstanding. Until then the placeholders are drawn like normal textures.
bool CICompositePlayer::CompositePlayerUpdate() {
    // The three head parts are redrawn as a group: a dirty mask of 4 for the hair becomes 7.
    if (m_textureDirty & HEAD_BITS)
        m_textureDirty |= HEAD_BITS;
    const bool linksDone = CICompositeBase::Update();
    for (unsigned c = 0; c < COMPOSITE_COMPONENTS; ++c) {
        if (!(m_pending >> c & 1))
            continue;
        bool bodyWaiting = false, itemWaiting = false;
        CompositeComponentRefresh(&m_componentBase[c], &bodyWaiting);
        CompositeComponentRefresh(&m_componentItem[c], &itemWaiting);
        // One pending bit serves both the base and the item part, so it falls only when neither
        // waits. The component is then marked dirty, or the full textures would not reach the
        // model.
        if (!bodyWaiting && !itemWaiting) {
            m_pending &= ~(1u << c);
            m_geometryDirty |= (uint16_t)(1u << c);
            m_textureDirty |= (uint16_t)(1u << c);
        }
    }
    // The flag arrays and the model are left alone when nothing changed; only the pending state is
    // reported.
    if (!m_geometryDirty && !m_textureDirty)
        return linksDone && !m_pending;
    // The geometry list is rebuilt from the start, so positions from the last pass no longer hold;
    // 255 means that no item geometry is listed.
    for (uint8_t & index : m_componentClassIndex)
        index = 255;
    FileId list[COMPOSITE_GEOMETRIES_MAX];
    unsigned count = 0;
    for (unsigned c = 0; c < COMPOSITE_COMPONENTS; ++c) {
        const CompositeComponent & body = m_componentBase[c];
        const CompositeComponent & item = m_componentItem[c];
        const bool bodyShown = (m_maskBase >> c & 1) && body.m_id;
        const bool itemShown = (m_maskItem >> c & 1) && item.m_id;
        bool overlay = false, bodyOverlay = false;
        const uint32_t itemGeometry = itemShown ? CompositeComponentGetGeometry(item, &overlay) : 0;
        const bool dirty = (m_textureDirty >> c & 1) != 0;
        if (bodyShown) {
            const uint32_t geometry = CompositeComponentGetGeometry(body, &bodyOverlay);
            // An item's geometry replaces the body's unless the item is an overlay. With body file
            // 100 and item file 200 the list gets 200 alone, or 100 then 200 for an overlay.
            if (geometry && !(itemGeometry && !overlay) && count < COMPOSITE_GEOMETRIES_MAX)
                list[count++] = geometry;
            // The body is drawn even where an item replaces its geometry, and before the item,
            // whose textures then go on top.
            if (dirty)
                CompositeComponentApply(body, m_model, m_profession, m_sex, c, m_resolution);
        }
        if (itemGeometry && count < COMPOSITE_GEOMETRIES_MAX) {
            // Remembers the item's place in the list so that GetItemClassFlags can find its entry
            // in m_geometryFlags.
            m_componentClassIndex[c] = (uint8_t)count;
            list[count++] = itemGeometry;
            if (dirty)
                CompositeComponentApply(item, m_model, m_profession, m_sex, c, m_resolution);
        }
    }
    // A change of dye or colour alone redraws textures without setting the geometry again. With
    // nothing to show, the model keeps the geometry it had.
    if (count && m_geometryDirty)
        ModelSetGeometryFiles(m_model, count, list, m_geometryFlags);
    m_geometryDirty = m_textureDirty = 0;
    return linksDone && !m_pending;
}

uint32_t CICompositePlayer::GetItemClassFlags(unsigned slot) {
    if (slot >= COMPOSITE_SLOTS || !m_slotItemData[slot].fileId)
        return 0;
    const ItemData & data = m_slotItemData[slot];
    if (!(data.flags & ITEM_FLAG_COMPOSITE))
        return CICompositeBase::GetItemClassFlags(slot);
    const unsigned c = ConstCompositeGetComponent(CompositeItemClass(CompositeDataGetItem(data.fileId)));
    if (c >= COMPOSITE_COMPONENTS) {
        LogMsg(2, "CICompositePlayer::GetItemClassFlags(): Undefined component for composite item %u.", data.fileId);
        return 0;
    }
    // The index is that of the last update, so an item that is hidden or not yet built yields 0.
    const uint8_t index = m_componentClassIndex[c];
    return index == 255 ? 0 : m_geometryFlags[index];
}

bool CICompositePlayer::AcceptLinkModel(HModel model) {
    // With COMPOSITE_CREATE_READY_LINKS set, a link model is accepted only once it is ready;
    // otherwise at once.
    return !(m_createFlags & COMPOSITE_CREATE_READY_LINKS) || ModelIsReady(model);
}

// Draws the cape into the model's own blit texture 2 and shows the emblem part in component 7.
// Without an emblem for the profession or without that texture it logs and changes nothing.
void CICompositePlayer::CompositePlayerSetTabard(unsigned teamColorId, const CompositeCape * cape) {
    const uint16_t emblem = FirstOf(TYPE_EMBLEM, m_race, m_profession);
    if (!emblem) {
        LogMsg(2, "Composite: no emblems found for profession %u", m_profession);
        return;
    }
    HGrTexture texture = nullptr;
    ModelGetTexture(m_model, 2, &texture, nullptr);
    if (!texture) {
        LogMsg(2, "Composite: emblem texture not found in model for profession %u", m_profession);
        return;
    }
    CompositeBuildTabardTexture(texture, m_resolution, teamColorId, cape);
    HandleClose(texture);
    if (teamColorId) {
        const uint32_t packed = ConstColorGetTeamColor(teamColorId);
        // Unpacks red, green and blue from bits 16, 8 and 0 into 0..1: 0xff8000 becomes 1.0, about
        // 0.502 and 0.
        const float color[4] = { (float)(packed >> 16 & 0xff) / 255, (float)(packed >> 8 & 0xff) / 255, (float)(packed & 0xff) / 255, 0 };
        ModelSetConstant(m_model, 3, color);
    }
    CompositeComponent & c = m_componentBase[7];
    // A new cape on the same emblem part needs no new geometry, only the redraw marked below.
    if (c.m_id != emblem) {
        bool pending = false;
        CompositeComponentSet(&c, emblem, m_sex, m_resolution, &pending);
        if (pending)
            m_pending |= 0x80;
        m_geometryDirty |= 0x80;
    }
    m_textureDirty |= 0x80;
    CompositeBaseQueue();
}

void CICompositePlayer::CompositePlayerGetSummary(CompositeSummary * summary) const {
    *summary = {};
    summary->appearance = m_appearance;
    // The slots are visited in this fixed order and those without a composite item are skipped, so
    // the entries are packed from 0 and an entry's index does not tell its slot.
    for (unsigned s : { 4u, 2u, 6u, 3u, 5u }) {
        const ItemData & data = m_slotItemData[s];
        if (!data.fileId || !(data.flags & ITEM_FLAG_COMPOSITE))
            continue;
        const unsigned n = summary->count++;
        summary->ids[n] = data.fileId;
        summary->dyeColors[n] = data.dyeColor;
        // With ITEM_FLAG_ALT_DYE a dye byte of 12 stays 12 and 0 becomes 43; without the flag the
        // result is 0.
        summary->dyeBytes[n] = (data.flags & ITEM_FLAG_ALT_DYE) ? (data.dyeByte ? data.dyeByte : 43) : 0;
    }
}

uint32_t CompositePlayerGetCompositeGeometry (unsigned id, const CICompositePlayer * player) {
    const CompositeDataItem & row = CompositeDataGetItem(id);
    if (!CompositeDataIsKnown(id) || CompositeItemClass(row) < COMPOSITE_CLASS_ITEM) {
        LogMsg(2, "CICompositePlayer::GetCompositeGeometry(): Composite id %u is not an item.", id);
        return 0;
    }
    // A model file of the item's own takes precedence over the geometry for either sex.
    if (row.file[COMPOSITE_FILE_MODEL])
        return row.file[COMPOSITE_FILE_MODEL];
    // Without a player the file for sex 0 is used, and there is no falling back to the other sex
    // as in CompositePlayerCreateItemModel.
    const uint32_t file = row.file[player && player->m_sex == 1 ? COMPOSITE_FILE_SEX1 : 0];
    if (!file)
        LogMsg(2, "CICompositePlayer::GetCompositeGeometry(): Composite id %u does not have a geometry file.", id);
    return file;
}

// Makes a standalone model of an item: from its own model file if the row has one, else by
// dressing a bare skeleton in the item's geometry. The caller owns the returned handle.
HModel CompositePlayerCreateItemModel (const CICompositePlayer * player, unsigned itemId, const MathVec3 & origin) {
    const ItemData & data = ItemCliGetData(itemId);
    const unsigned id = data.fileId;
    const CompositeDataItem & row = CompositeDataGetItem(id);
    FileId file = 0;
    if (!CompositeDataIsKnown(id) || CompositeItemClass(row) < COMPOSITE_CLASS_ITEM) {
        LogMsg(2, "CICompositePlayer::CreateItemModel(): Composite id %u is not an item.", id);
    } else if (row.file[COMPOSITE_FILE_MODEL]) {
        file = row.file[COMPOSITE_FILE_MODEL];
    } else {
        unsigned sex = player ? player->m_sex : 0;
        uint32_t geometry = row.file[sex ? COMPOSITE_FILE_SEX1 : 0];
        if (!geometry) {
            // An item made for one sex only is shown on the other sex's skeleton, so sex must
            // change together with the geometry.
            sex ^= 1;
            geometry = row.file[sex ? COMPOSITE_FILE_SEX1 : 0];
        }
        if (!geometry) {
            LogMsg(2, "CICompositePlayer::CreateItemModel(): No geometry defined for composite id %u.", id);
        } else {
            const unsigned profession = CompositeItemProfession(row);
            const unsigned chapter = ConstCharGetProfessionChapter(profession);
            // The skeleton comes from the item's profession, not the player's, with the
            // profession's chapter less one as the race row; chapter 0 uses row 0.
            const uint16_t skeleton = FirstWithGeometry(1, chapter ? chapter - 1 : 0, profession, sex);
            if (!skeleton) {
                LogMsg(2, "Composite: Failed to find skeleton for composite item %u", id);
            } else {
                // Resolution 1 and model flag 1 give a half-size model with blit texture 1 alone,
                // so only the item's layer 1 is drawn.
                HModel model = CompositePlayerCreateModel(CompositeDataGetItem(skeleton).file[sex ? COMPOSITE_FILE_SEX1 : 0], 1, origin, 1);
                const FileId geometries[1] = { geometry };
                ModelSetGeometryFiles(model, 1, geometries, nullptr);
                CompositeComponent temp = {};
                bool pending = false;
                // The pending result can be ignored because half-size textures are not given
                // placeholders.
                CompositeComponentSet(&temp, id, sex, 1, &pending);
                if (!ConstItemColorIsDefault(data.dyeColor, data.flags))
                    CompositeComponentSetDye(&temp, ConstItemColorUnpack(data.dyeColor, data.flags, data.dyeByte));
                CompositeComponentApply(temp, model, profession, sex, ConstCompositeGetComponent(CompositeItemClass(row)), 1);
                // The temporary component owns texture handles and dye objects, so it is cleared
                // once its textures have been drawn into the model.
                CompositeComponentClear(&temp);
                return model;
            }
        }
    }
    wchar_t path[FILE_ID_PATH_CHARS] = {};
    if (file)
        CompositeDataMakePath(file, path);
    const MathVec3 zero = {};
    return ModelCreateAt(path, &zero);
}
