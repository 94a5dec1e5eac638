// Shared by the composite appearance's files: the texture cache, the
// composite textures and their blits, components and colours, tabards and
// monster models, and the composite objects.
#pragma once

#include "zq/composite/composite.h"
#include "zq/composite/data/cpsdata.h"
#include "zq/const/const.h"

#include "engine/model/model.h"

#include "base/rtl/hash.h"
#include "base/rtl/list.h"

#include <cstdint>

// ----------------------------------------------------------- texture cache

// Flags of CompositeCacheGetTexture.
constexpr unsigned COMPOSITE_CACHE_HALF = 1; // half size (key bit 31)
constexpr unsigned COMPOSITE_CACHE_PLACEHOLDER = 2; // a placeholder will do while the full file is missing
constexpr uint32_t COMPOSITE_CACHE_KEY_HALF = 0x80000000;

// A new handle (the caller closes it); always a texture.
[[nodiscard]] HGrTexture CompositeCacheGetTexture (uint32_t fileId, unsigned flags, bool * pending);
// The monster class's shared shifted skin, or null; a new handle.
[[nodiscard]] HGrTexture CompositeSkinCacheGet (uint32_t classId);
void CompositeSkinCacheAdd (uint32_t classId, HGrTexture texture);
void CompositeCacheFlush ();
// For tests: entries of the texture cache and the skin cache.
unsigned CompositeCacheGetCount ();
unsigned CompositeSkinCacheGetCount ();

// ------------------------------------------------------ composite textures

constexpr unsigned COMPOSITE_RESOLUTIONS = 2;

// An empty modifiable texture of the kind (blit id 0..2) at the
// resolution (0 full, 1 half).
[[nodiscard]] HGrTexture CompositeTextureCreate (unsigned kind, unsigned resolution, uint32_t textureFlags);
// The bounding rectangle of a component's rectangles: {width, height, 0,
// 0} of the kind when it has none.
ConstCompositeRect CompositeGetComponentRect (unsigned profession, unsigned sex, unsigned blitId, unsigned component);

class CCompositeColor {
public:
    explicit CCompositeColor(const ConstColorAdjust & adjust)
        : m_adjust(adjust) {}
    virtual ~CCompositeColor() = default;
    virtual void Apply (HGrTexture texture) const;
    ConstColorAdjust m_adjust;
};

// Copies the source onto the component's rectangles of the model's blit
// texture; nothing when the model has no such texture.
void CompositeTextureBlit (HModel model, HGrTexture source, unsigned profession, unsigned sex, unsigned blitId, unsigned component, unsigned resolution, uint32_t bltFlags);
// The same, dyed: the colour applies where the mask's alpha allows (the
// whole source without a mask).
void CompositeTextureBlitDyed (HModel model, HGrTexture source, unsigned profession, unsigned sex, unsigned blitId, unsigned component, unsigned resolution, uint32_t bltFlags, const CCompositeColor & color, HGrTexture mask);

// -------------------------------------------------------------- components

constexpr uint32_t COMPONENT_FLAG_COLOR1 = 0x1;
constexpr uint32_t COMPONENT_FLAG_COLOR0 = 0x2;
constexpr uint32_t COMPONENT_FLAG_HALF = 0x8;
constexpr uint32_t COMPONENT_FLAG_OVERLAY = 0x10;
constexpr unsigned COMPONENT_PENDING_SHIFT = 5; // bits 5-8: texture 0-3 a placeholder
constexpr uint32_t COMPONENT_PENDING = 0xf << COMPONENT_PENDING_SHIFT;

// One composite id bound to its geometry and four textures: layer-1 base
// and mask, layer-0 base and mask.
struct CompositeComponent {
    uint32_t m_flags;
    uint32_t m_fileBase;
    uint32_t m_id;
    uint32_t m_geometry;
    HGrTexture m_texture[4];
    CCompositeColor * m_color[2]; // layer 1, layer 0
};

void CompositeComponentSet (CompositeComponent * component, unsigned compositeId, unsigned sex, unsigned resolution, bool * pending);
void CompositeComponentRefresh (CompositeComponent * component, bool * pending);
void CompositeComponentApply (const CompositeComponent & component, HModel model, unsigned profession, unsigned sex, unsigned componentIndex, unsigned resolution);
uint32_t CompositeComponentGetGeometry (const CompositeComponent & component, bool * overlay);
void CompositeComponentClear (CompositeComponent * component);
void CompositeComponentSetColor1 (CompositeComponent * component, const ConstAppearanceColor & color);
void CompositeComponentSetColor0 (CompositeComponent * component, const ConstAppearanceColor & color);
void CompositeComponentSetDye (CompositeComponent * component, const ConstColorAdjust & dye);
// Drops both colours: the component is drawn undyed.
void CompositeComponentClearDye (CompositeComponent * component);

// ------------------------------------------------------- tabards, monsters

// The guild cape record: seven words.
struct CompositeCape {
    uint32_t color1;
    uint32_t color2;
    uint32_t emblemColor;
    uint32_t shapeId;
    uint32_t maskId;
    uint32_t emblemId;
    uint32_t patternPreset; // 0 none, 1-13
};
static_assert(sizeof(CompositeCape) == 28);
constexpr unsigned COMPOSITE_PATTERN_PRESETS = 13;

// At least one of team colour id and cape is given.
void CompositeBuildTabardTexture (HGrTexture texture, unsigned resolution, unsigned teamColorId, const CompositeCape * cape);
// The emblem's left edge at the resolution.
unsigned CompositeTabardEmblemX (unsigned resolution);

// Up to 8 of the agent's composite ids (the eighth is logged: the
// geometry may be cut short).
unsigned CompositeCollectAgentIds (unsigned agentId, FileId ids[8]);
[[nodiscard]] HModel CompositeCreateMonsterModel (unsigned agentId, unsigned classId, const MathVec3 & origin);
[[nodiscard]] HModel CompositeCreateModelFromFile (uint32_t modelFileId, uint32_t geometryId, const MathVec3 & origin);

// The file-id path of a file.
struct CompositePath {
    wchar_t text[FILE_ID_PATH_CHARS];
    explicit CompositePath(FileId fileId) { CompositeDataMakePath(fileId, text); }
};
bool CompositeFileIsPresent (FileId fileId);

// ------------------------------------------------------ composite objects

#include "zq/item/cli/itemcli.h"

constexpr unsigned COMPOSITE_SLOTS = ITEM_EQUIP_SLOTS; // 9
constexpr unsigned COMPOSITE_LINK_POINTS = 4;
constexpr uint8_t COMPOSITE_NO_SLOT = 9;
constexpr unsigned COMPOSITE_PROFESSION_NONE = 11;
// Flags of an item that a costume puts in place of a slot's own.
constexpr uint32_t COMPOSITE_OVERRIDE_FLAGS = 0x20000006;
constexpr uint32_t COMPOSITE_ACCESS_KEY = HandleKey('c', 'o', 'm', 'p');

// The link points an item type shows at (bit n: point n); 0 for armour.
unsigned CompositeLinkPointsOfType (unsigned itemType);
extern const uint32_t COMPOSITE_ACTION_POINTS[COMPOSITE_LINK_POINTS];

class CICompositeBase : public HandleObject {
public:
    HModel m_model = nullptr;
    uint32_t m_linkInvalid = 0;
    HModel m_linkModels[COMPOSITE_LINK_POINTS] = {};
    uint8_t m_linkSlot[COMPOSITE_LINK_POINTS] = { COMPOSITE_NO_SLOT, COMPOSITE_NO_SLOT, COMPOSITE_NO_SLOT, COMPOSITE_NO_SLOT };
    ItemData m_slotItemData[COMPOSITE_SLOTS] = {};
    uint32_t m_slotItemId[COMPOSITE_SLOTS] = {};
    uint32_t m_slotOverride[COMPOSITE_SLOTS] = {};
    TLink<CICompositeBase> m_registryLink;
    TLink<CICompositeBase> m_queueLink;

    CICompositeBase();
    ~CICompositeBase() override;

    virtual uint32_t GetItemClassFlags (unsigned slot);
    virtual void AddSlot (unsigned slot);
    virtual void RefreshSlot (unsigned slot);
    virtual void RemoveSlot (unsigned slot);
    // Rebuilds what is invalid; true when nothing is left pending.
    virtual bool Update ();
    virtual bool AcceptLinkModel (HModel model);
    virtual unsigned GetProfession ();
    virtual bool IsPlayer () const { return false; }

    void CompositeBaseSetSlotItem (unsigned slot, unsigned itemId, uint32_t dyeOverride);
    unsigned CompositeBaseGetSlotItemId (unsigned slot) const { return slot < COMPOSITE_SLOTS ? m_slotItemId[slot] : 0; }
    HModel CompositeBaseGetSlotModel (unsigned slot);
    bool CompositeBaseGetSlotLink (unsigned slot, unsigned * point);
    void CompositeBaseSetAgentGeometry (unsigned agentId);
    void CompositeBaseQueue ();
    bool IsQueued () const;

protected:
    void CompositeBaseSetLinkSlot (unsigned point, uint8_t slot);
    void CompositeBaseRefreshCostume (unsigned slot);
    bool BuildLink (unsigned point);
};

class CICompositeMonster : public CICompositeBase {
public:
    void CompositeMonsterInitFromFile (uint32_t modelFileId, uint32_t geometryId, const MathVec3 & origin, HModel * outModel);
    void CompositeMonsterInitFromAgent (unsigned agentId, unsigned classId, const MathVec3 & origin, HModel * outModel, float * outScale);
};

// Walks the update queue once.
void CompositeBaseUpdateAll ();
// Updates at most budget composites from the head of the queue; one left
// pending moves to the tail.
void CompositeBaseUpdateSome (unsigned budget);
void CompositeBaseRefreshItem (unsigned itemId);
// For tests: composites alive and queued.
unsigned CompositeGetCount ();
unsigned CompositeGetQueuedCount ();
// The switch the costume refresh reads; 1 unless the mission context says
// otherwise.
constexpr unsigned COMPOSITE_COSTUME_REFRESH_FIX = 1;

// ---------------------------------------------------------- player composite

constexpr unsigned COMPOSITE_COMPONENTS = 8;
constexpr unsigned COMPOSITE_GEOMETRIES_MAX = 16;
constexpr uint32_t COMPOSITE_CUBE_FILE = 296939;
constexpr uint32_t COMPOSITE_COSTUME_HIDES_HEAD = 2801;
// Creation flags of a player composite.
constexpr uint32_t COMPOSITE_CREATE_SKELETON2 = 0x1;
constexpr uint32_t COMPOSITE_CREATE_FLAGS_110 = 0x2;
constexpr uint32_t COMPOSITE_CREATE_READY_LINKS = 0x4;

class CICompositePlayer : public CICompositeBase {
public:
    uint32_t m_appearance = 0;
    CompositeComponent m_componentBase[COMPOSITE_COMPONENTS] = {};
    uint32_t m_geometryFlags[COMPOSITE_GEOMETRIES_MAX] = {};
    uint8_t m_componentClassIndex[COMPOSITE_COMPONENTS] = { 255, 255, 255, 255, 255, 255, 255, 255 };
    CompositeComponent m_componentItem[COMPOSITE_COMPONENTS] = {};
    uint16_t m_geometryDirty = 0xffff;
    uint16_t m_textureDirty = 0xffff;
    uint32_t m_pending = 0;
    uint16_t m_maskBase = 0xffff;
    uint16_t m_maskItem = 0xffff;
    uint32_t m_createFlags = 0;
    unsigned m_profession = 0;
    unsigned m_resolution = 0;
    unsigned m_race = 0;
    unsigned m_sex = 0;

    ~CICompositePlayer() override;

    // False, logged, when no race, sex and profession has the assets.
    [[nodiscard]] bool CompositePlayerInit (uint32_t flags, unsigned resolution, uint32_t appearance, const MathVec3 & origin, HModel * outModel, float * outScale);
    unsigned CompositePlayerSetAppearance (uint32_t appearance, float * outScale);
    void SetItem (unsigned compositeId, uint32_t dyeColor, uint32_t flags, uint32_t dyeByte);
    void CompositePlayerSetMasks (uint16_t setBase, uint16_t clearBase, uint16_t setItem, uint16_t clearItem);
    void CompositePlayerSetTabard (unsigned teamColorId, const CompositeCape * cape);
    void ClearItems ();
    void ClearEmblem ();
    void CompositePlayerGetSummary (CompositeSummary * summary) const;

    uint32_t GetItemClassFlags (unsigned slot) override;
    void AddSlot (unsigned slot) override;
    void RefreshSlot (unsigned slot) override;
    void RemoveSlot (unsigned slot) override;
    bool Update () override { return CompositePlayerUpdate(); }
    bool AcceptLinkModel (HModel model) override;
    unsigned GetProfession () override { return m_profession; }
    // The player's update: links, placeholders, then geometry and textures.
    bool CompositePlayerUpdate ();
    bool IsPlayer () const override { return true; }

private:
    void CompositePlayerApplyAppearance ();
    void ChangeMasks (uint16_t base, uint16_t item);
    void ClearItemComponent (unsigned c);
    bool SlotHolds (unsigned slot, uint32_t compositeId) const;
    bool SlotHoldsHeadgear () const;
};

float CompositePlayerGetScale (unsigned profession, unsigned sex, int height);
bool CompositePlayerHasAssets (uint32_t flags, unsigned race, unsigned sex, unsigned profession, bool report);
[[nodiscard]] HModel CompositePlayerCreateModel (uint32_t skeletonFile, unsigned resolution, const MathVec3 & origin, uint32_t modelFlags);
uint32_t CompositePlayerGetCompositeGeometry (unsigned compositeId, const CICompositePlayer * player);
[[nodiscard]] HModel CompositePlayerCreateItemModel (const CICompositePlayer * player, unsigned itemId, const MathVec3 & origin);
