// The item image control: flat textured quads shared by every item image,
// each showing one picture of an art sheet chosen by moving its texture
// coordinates, over the item's icon; and the loading picture shown until
// the icon's file is in the archive.
#include "zq/ui/game/controls/itemctl.h"
#include "zq/ui/game/gmtipitem.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctlinstance.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "zq/item/cli/itemcli.h"
#include "zq/pref/pref.h"
#include "zq/ui/ui.h"

#include <new>

namespace {

// Draws an item as up to ten textured quads and covers it with a loading picture until the icon's
// file arrives. The first class user builds the materials and quads that all images share, and
// each control makes its own models from them when it draws. Messages change the control's fields
// and mark it for redrawing; Draw turns the fields into models on content layers and records its
// choices in m_look. If the icon's file is missing, Draw adds a child that polls the archive,
// fades out once the file is there and notifies the control, which then draws again.
constexpr unsigned MATERIAL_COUNT = 7;
// Indexes s_shared.materials. The order differs from that of the models; the table in Draw matches
// the two.
enum Material : unsigned {
    MAT_FRAMES,
    MAT_BADGE_DIGITS,
    MAT_KEYS,
    MAT_PLACEHOLDER,
    MAT_BADGE_5,
    MAT_OVERLAYS,
    MAT_DIGITS
};
constexpr unsigned ART_COUNT = 6;
// Six sheets serve seven materials, because the second one is used both for badge 4, at a fixed
// place, and for the digits, which move.
constexpr FileId ART_FILES[ART_COUNT] = { 108152, 107278, 143031, 197730, 337391, 108154 };
constexpr uint32_t ART_TEXTURE_FLAGS = 0x20;
constexpr uint32_t LAYER_OP = 7;
constexpr uint32_t MATERIAL_FLAGS = 0x3e0;
// Layers whose pictures are chosen by the texture transform, and fixed.
constexpr uint32_t LAYER_FLAGS_MOVING = 0x99A;
// MakeMaterial compares with the moving value to decide whether a material takes a texture
// transform, so ChoosePicture works on moving materials.
constexpr uint32_t LAYER_FLAGS_FIXED = 0x19A;
constexpr uint32_t MODEL_RENDER_FLAGS = 6;
constexpr uint32_t PREF_FLAG_ITEM_COLORS = 88;
constexpr uint32_t TIP_STYLE = 0x1000;
// Turns the frame's height into the length of one icon unit: a frame 45 high gives about 50
// pixels.
constexpr float SCALE = 1.1111112f;

// The content layers of the pictures.
constexpr uint32_t LAYER_BACKGROUND = 1;
constexpr uint32_t LAYER_ICON = 2;
constexpr uint32_t LAYER_OVERLAY = 4;
// Shared by the badge and the key label, above the overlay frame and below the digits.
constexpr uint32_t LAYER_MARKS = 5;
constexpr uint32_t LAYER_DIGITS = 6;
// Bit 5, which is the bit Add tests for LAYER_MARKS. Draw does nothing at all while it is clear.
constexpr uint32_t DRAW_LAYER_BIT = 0x20;

// Corners are in icon units. u1 and v1 are the far corner on the sheet, which equals the picture's
// size only where u0 and v0 are 0: badge 4 runs from u = 100/128 to 120/128.
struct Quad {
    float x0, y0, x1, y1;
    float u1, v1; // the picture's size on the sheet; it starts at (u0, v0)
    float u0, v0;
};
// One digit cell is 20 by 20 texels on a sheet of 128 by 64.
constexpr float DIGIT_U = 20 / 128.0f, DIGIT_V = 20 / 64.0f;
// The index is the model number: 0 background, 1 key label, 2 icon, 3 overlay, 4 and 5 badges, 6
// to 9 digits from left to right. The frame quads span 51 by 63 texels of a 52 by 64 picture,
// which leaves half a texel on each side once the inset is added. Digit quads are 0.3125 wide but
// step by 0.1875, so neighbours overlap.
const Quad QUADS[GM_CTL_ITEM_MODELS] = {
    { 0, 0, 0.734375f, 1, 51 / 128.0f, 63 / 128.0f, 0, 0 },
    { 0.34375f, -0.03125f, 0.84375f, 0.46875f, 24 / 128.0f, 24 / 128.0f, 0, 0 },
    { 0, 0, 0.8125f, 1, 0.8125f, 1, 0, 0 },
    { 0, 0, 0.734375f, 1, 51 / 128.0f, 63 / 128.0f, 0, 0 },
    // Badge 4 is cell 11 of the digit sheet (column 5, row 1).
    { 0.4375f, 0.0625f, 0.75f, 0.375f, 5 * DIGIT_U + DIGIT_U, DIGIT_V + DIGIT_V, 5 * DIGIT_U, DIGIT_V },
    { 0.3125f, 0, 0.8125f, 0.5f, 1, 1, 0, 0 },
    { 0, 0.625f, 0.3125f, 0.9375f, DIGIT_U, DIGIT_V, 0, 0 },
    { 0.1875f, 0.625f, 0.5f, 0.9375f, DIGIT_U, DIGIT_V, 0, 0 },
    { 0.375f, 0.625f, 0.6875f, 0.9375f, DIGIT_U, DIGIT_V, 0, 0 },
    { 0.5625f, 0.625f, 0.875f, 0.9375f, DIGIT_U, DIGIT_V, 0, 0 },
};

// Describes a grid of equal pictures. With inset set, reading starts half a texel inside the
// picture, which keeps filtering from mixing in its neighbour.
struct Sheet {
    float width, height; // texels
    float imageWidth, imageHeight;
    bool inset;
};
// Two columns and two rows, so images 0 to 3; the background and the overlay sheets share this
// grid.
constexpr Sheet FRAME_SHEET = { 128, 128, 52, 64, true };
// Five columns and five rows hold 25 pictures, enough for the highest label, 21.
constexpr Sheet KEY_SHEET = { 128, 128, 24, 24, true };
// Six columns and three rows. Digits 0 to 9 take the first ten cells, so a digit is its own
// picture number.
constexpr Sheet DIGIT_SHEET = { 128, 64, 20, 20, false };

// The order of the fields must match the position and texture coordinate flags given to
// GrGeosetCreate.
struct Vertex {
    float x, y, z, u, v;
};

// The loading picture's create record.
struct LoadingParam {
    uint32_t itemId;
    // Still belongs to the image control; the loading picture makes its own duplicate while it is
    // being created.
    HGrMaterial material;
    uint32_t type;
};

// One set for all item images, counted by users: the first ClassInit fills it and the last
// ClassTerm empties it.
struct Shared {
    unsigned users;
    HGrMaterial materials[MATERIAL_COUNT];
    HGrGeoset geosets[GM_CTL_ITEM_MODELS];
};
Shared s_shared;

// State of one item image. Item id 0 means no item, whatever the kind says, and SetItem brings
// unusable items to that form so that the other functions need only test the id.
class GmCtlItemImage final : public CCtlInstance {
public:
    uint32_t m_flags = 0;
    uint32_t m_hotkey = 0;
    // The icon's material, owned here and replaced at each full draw.
    HGrMaterial m_material = nullptr;
    // Made when a draw first needs them and then kept, apart from model 2, the icon, which is made
    // anew. An entry may be null if its art is missing.
    HGrModel m_models[GM_CTL_ITEM_MODELS] = {};
    uint32_t m_itemId = 0;
    MathVec2 m_size = { 1, 1 };
    uint32_t m_param = 0;
    // All bits set means no override, and the client's quantity counts instead.
    uint32_t m_stackCountOverride = (uint32_t)-1;
    uint32_t m_type = GM_CTL_ITEM_TYPES;
    // Draw writes the picture fields and SetTooltip the tooltip fields, so Draw must carry the
    // latter over when it clears the rest.
    GmCtlItemImageLook m_look = {};

    static void ClassInit ();
    static void ClassTerm ();
    void OnCreate (void * createParam);
    void OnDestroy ();
    void OnMeasure (FrameMsgMeasure * measure);
    void OnMessage (uint32_t msgId, void * msg, void * result);
    void OnGeneral (uint32_t msgId, void * msg, void * result);
};

HGrMaterial MakeMaterial (HGrTexture texture, uint32_t layerFlags) {
    // Index 0 ties the layer to the texture transform that ChoosePicture sets; -1 leaves the
    // quad's coordinates as they are.
    const int32_t transform = layerFlags == LAYER_FLAGS_MOVING ? 0 : -1;
    return GrMaterialCreate(1, &texture, &LAYER_OP, &layerFlags, nullptr, &transform, MATERIAL_FLAGS, 0);
}

void GmCtlItemImage::ClassInit() {
    // The count rises even when there is nothing to build, so that each ClassInit is matched by
    // one ClassTerm.
    if (s_shared.users++)
        return;
    HGrTexture art[ART_COUNT] = {};
    for (unsigned i = 0; i < ART_COUNT; ++i) {
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(ART_FILES[i], path);
        art[i] = GrTextureCreateFromFile(path, ART_TEXTURE_FLAGS);
    }
    s_shared.materials[MAT_FRAMES] = MakeMaterial(art[0], LAYER_FLAGS_MOVING);
    s_shared.materials[MAT_BADGE_DIGITS] = MakeMaterial(art[1], LAYER_FLAGS_FIXED);
    s_shared.materials[MAT_KEYS] = MakeMaterial(art[2], LAYER_FLAGS_MOVING);
    s_shared.materials[MAT_PLACEHOLDER] = MakeMaterial(art[3], LAYER_FLAGS_FIXED);
    s_shared.materials[MAT_BADGE_5] = MakeMaterial(art[4], LAYER_FLAGS_FIXED);
    s_shared.materials[MAT_OVERLAYS] = MakeMaterial(art[5], LAYER_FLAGS_MOVING);
    s_shared.materials[MAT_DIGITS] = MakeMaterial(art[1], LAYER_FLAGS_MOVING);
    // The textures are closed once all the materials exist, not one by one, since art[1] goes into
    // two of them.
    for (HGrTexture t : art)
        HandleCloseSafe(t);
    for (unsigned g = 0; g < GM_CTL_ITEM_MODELS; ++g) {
        const Quad & q = QUADS[g];
        // The v coordinates are swapped against y: the quad's lower edge takes v1, because y grows
        // upwards here while v runs down the sheet.
        const Vertex vertices[4] = {
            { q.x0, q.y0, 0, q.u0, q.v1 },
            { q.x1, q.y0, 0, q.u1, q.v1 },
            { q.x0, q.y1, 0, q.u0, q.v0 },
            { q.x1, q.y1, 0, q.u1, q.v0 },
        };
        // Two triangles that share the edge between corners 1 and 2 and wind the same way round.
        const uint16_t indices[6] = { 0, 2, 1, 1, 2, 3 };
        s_shared.geosets[g] = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices, 6, indices, 0);
    }
}

void GmCtlItemImage::ClassTerm() {
    // The first test keeps a call without users from wrapping the count below zero; the second
    // leaves the art alone while other users remain.
    if (!s_shared.users || --s_shared.users)
        return;
    for (HGrMaterial & m : s_shared.materials)
        HandleCloseSafe(m);
    for (HGrGeoset & g : s_shared.geosets)
        HandleCloseSafe(g);
    // Leaves null handles and a zero count, so that a later ClassInit builds everything again.
    s_shared = {};
}

// Returns null when the material or the quad is missing. Callers test for it, so a missing sheet
// costs one part of the picture and not the whole draw.
HGrModel MakeModel (unsigned index, HGrMaterial material) {
    if (!material || !s_shared.geosets[index])
        return nullptr;
    HGrModel model = GrModelCreate(1, &s_shared.geosets[index], &material, nullptr, nullptr);
    if (model)
        GrModelSetLayer(model, MODEL_RENDER_FLAGS);
    return model;
}

// Moves a model's texture coordinates onto image n of a sheet.
void ChoosePicture (HGrModel model, const Sheet & sheet, unsigned n) {
    // Pictures are numbered row by row. Key label 13 on five columns is column 3, row 2, so u = (3
    // * 24 + 0.5) / 128 and v = (2 * 24 + 0.5) / 128.
    const unsigned columns = (unsigned)(sheet.width / sheet.imageWidth);
    const unsigned rows = (unsigned)(sheet.height / sheet.imageHeight);
    ASSERT(n < columns * rows && "imageIndex < (imageCounts.x * imageCounts.y)");
    const float inset = sheet.inset ? 0.5f : 0;
    const float u = ((float)(n % columns) * sheet.imageWidth + inset) / sheet.width;
    const float v = ((float)(n / columns) * sheet.imageHeight + inset) / sheet.height;
    // The model takes the transform that is current at the time, so it is set between push and
    // pop, and the stack ends as it began.
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, { u, v, 0 });
    GrModelSetTextureTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE);
}

// The count to show: an override wins even when there is no item, and without one the client has
// quantities just for items of its own kind.
uint32_t Quantity (const GmCtlItemImage & s) {
    if (s.m_stackCountOverride != (uint32_t)-1)
        return s.m_stackCountOverride;
    return s.m_itemId && s.m_type == GM_CTL_ITEM_TYPE_ITEM ? ItemCliGetQuantity(s.m_itemId) : 0;
}

// Attaches the tooltip that fits the item, kind and override, and notes it in the look. It reads
// the flags, so they have to be set before the item.
void SetTooltip (GmCtlItemImage & s) {
    // Cleared first, so that the early return below leaves the look without a tooltip.
    s.m_look.tooltip = nullptr;
    // No tooltip under these flags or without an item: one made for an
    // earlier item goes, or it would keep telling of that item.
    if ((s.m_flags & (GM_CTL_ITEM_FLAG_NO_TOOLTIP | GM_CTL_ITEM_FLAG_DIMMED)) || !s.m_itemId) {
        FrameClearTooltip(s.m_frameId);
        return;
    }
    FrameProc proc = nullptr;
    // The item id and 255 by default. With an override of 20, the words become the id, 20 and 255.
    uint32_t words[3] = { s.m_itemId, 255, 0 };
    unsigned count = 2;
    switch (s.m_type) {
        case GM_CTL_ITEM_TYPE_ITEM:
            if (s.m_stackCountOverride != (uint32_t)-1) {
                proc = GmTipItemKindProc;
                words[1] = s.m_stackCountOverride;
                words[2] = 255;
                count = 3;
            } else {
                proc = GmTipItemProc;
            }
            break;
        case GM_CTL_ITEM_TYPE_PVP_ITEM:
            proc = GmTipPvpItemProc;
            break;
        // Stands for the unlock kind: SetItem has set the id of an unknown kind to 0, and that
        // returned above.
        default:
            proc = GmTipUnlockProc;
            break;
    }
    // The length passed covers the words in use, 8 bytes or 12 with an override.
    FrameSetTooltip(s.m_frameId, TIP_STYLE, proc, words, count * sizeof(uint32_t));
    if (s.m_flags & GM_CTL_ITEM_FLAG_TIP_SIDE)
        FrameSetTooltipPlacement(s.m_frameId, 10, 5, { 0, 0 });
    else
        FrameSetTooltipPlacement(s.m_frameId, 12, 3, { 0, 0 });
    s.m_look.tooltip = proc;
    for (unsigned i = 0; i < 3; ++i)
        s.m_look.tooltipWords[i] = i < count ? words[i] : 0;
}

// Only marks the frame; the drawing happens at the next content update, so several changes in a
// row cost one draw.
void Redraw (const GmCtlItemImage & s) {
    FrameInvalidate(s.m_frameId);
}

// Takes over an item and then discards it if it cannot be shown. The checks come before the redraw
// and the tooltip, which both work from the final id.
void SetItem (GmCtlItemImage & s, const GmCtlItemImageSet & set) {
    s.m_param = set.param;
    s.m_itemId = set.itemId;
    s.m_type = set.type;
    if (s.m_itemId && s.m_type >= GM_CTL_ITEM_TYPES) {
        // Owners pass kinds they read from server data.
        LogMsg(1, L"Item image: item kind %u is unknown; no item shows", s.m_type);
        s.m_itemId = 0;
    }
    // The PvP item table can hold rows without an icon file, and such a row counts as no item.
    // Other kinds keep their id and show the placeholder.
    if (s.m_type == GM_CTL_ITEM_TYPE_PVP_ITEM && s.m_itemId && !UiIconGetItemFileId(s.m_type, s.m_itemId))
        s.m_itemId = 0;
    Redraw(s);
    // A loading picture waits for the file of the earlier item. The next draw creates a new one if
    // this item needs it.
    if (const FrameId loading = FrameGetChild(s.m_frameId, GM_CTL_ITEM_CHILD_LOADING))
        FrameDestroy(loading);
    SetTooltip(s);
}

// The icon's material for this draw; null when the item has no texture.
HGrMaterial IconMaterial (const GmCtlItemImage & s) {
    // The flag forces the placeholder before any texture is looked up. It is returned as a
    // duplicate, so the caller may close the result whichever way it was made.
    if (s.m_flags & GM_CTL_ITEM_FLAG_PLACEHOLDER)
        return s_shared.materials[MAT_PLACEHOLDER] ? HandleDuplicateAs(s_shared.materials[MAT_PLACEHOLDER]) : nullptr;
    HGrTexture texture = nullptr;
    switch (s.m_type) {
        case GM_CTL_ITEM_TYPE_ITEM:
            texture = UiIconGetItemTexture(s.m_itemId);
            break;
        case GM_CTL_ITEM_TYPE_PVP_ITEM:
            texture = UiIconGetPvpItemTexture(s.m_itemId, s.m_param);
            break;
        default:
            texture = UiIconGetUnlockTexture(s.m_itemId);
            break;
    }
    if (!texture) {
        // The item went, or has no icon file: the placeholder stands in.
        return s_shared.materials[MAT_PLACEHOLDER] ? HandleDuplicateAs(s_shared.materials[MAT_PLACEHOLDER]) : nullptr;
    }
    // The texture handle is closed as soon as the material is made, leaving the caller one handle
    // to look after.
    HGrMaterial material = MakeMaterial(texture, LAYER_FLAGS_FIXED);
    HandleClose(texture);
    return material;
}

// Puts a model on a content layer, but only on a layer that is being rebuilt; a model that could
// not be made is left out.
void Add (GmCtlItemImage & s, const FrameMsgUpdateContent & u, unsigned model, uint32_t layer) {
    if (s.m_models[model] && (u.invalidLayers & (1u << layer)))
        FrameAddModelContent(s.m_frameId, 1, &s.m_models[model], layer);
}

// Rebuilds the picture from the control's fields: icon, scale, frames, icon and badge, key label,
// digits and loading picture. m_look is reset first and filled as the parts are chosen, so it
// describes this draw.
void Draw (GmCtlItemImage & s, const FrameMsgUpdateContent & u) {
    if (!(u.invalidLayers & DRAW_LAYER_BIT))
        return;
    GmCtlItemImageLook & look = s.m_look;
    // The tooltip belongs to SetTooltip and does not change here, so it is saved across the reset
    // of the look.
    const FrameProc tip = look.tooltip;
    uint32_t tipWords[3];
    for (unsigned i = 0; i < 3; ++i)
        tipWords[i] = look.tooltipWords[i];
    look = {};
    look.tooltip = tip;
    for (unsigned i = 0; i < 3; ++i)
        look.tooltipWords[i] = tipWords[i];
    look.background = look.overlay = look.badge = look.keyLabel = GM_CTL_ITEM_NO_IMAGE;

    // 1. The icon is made again at every draw.
    HandleCloseSafe(s.m_material);
    s.m_material = nullptr;
    // The icon's model goes together with its material, since the item, its dye or its texture may
    // have changed since the last draw.
    HandleCloseSafe(s.m_models[2]);
    s.m_models[2] = nullptr;
    const bool item = s.m_itemId != 0;
    if (!s.m_models[0])
        s.m_models[0] = MakeModel(0, s_shared.materials[MAT_FRAMES]);
    if (item) {
        s.m_material = IconMaterial(s);
        // Indexed by model number. Entry 0 is null because model 0 was made above, with or without
        // an item.
        const HGrMaterial materials[GM_CTL_ITEM_MODELS] = {
            nullptr,
            s_shared.materials[MAT_KEYS],
            s.m_material,
            s_shared.materials[MAT_OVERLAYS],
            s_shared.materials[MAT_BADGE_DIGITS],
            s_shared.materials[MAT_BADGE_5],
            s_shared.materials[MAT_DIGITS],
            s_shared.materials[MAT_DIGITS],
            s_shared.materials[MAT_DIGITS],
            s_shared.materials[MAT_DIGITS],
        };
        for (unsigned m = 1; m < GM_CTL_ITEM_MODELS; ++m) {
            if (!s.m_models[m])
                s.m_models[m] = MakeModel(m, materials[m]);
        }
    } else if (!s.m_models[3]) {
        // Without an item the overlay is the one other model needed, so the remaining ones are not
        // created here.
        s.m_models[3] = MakeModel(3, s_shared.materials[MAT_OVERLAYS]);
    }

    // 2. Icon units to the frame.
    const float scale = (u.rect.y1 - u.rect.y0) * SCALE;
    GrTransformPush(GR_TRANSFORM_WORLD);
    // Done at every draw because the frame's height may have changed since the last one.
    for (HGrModel model : s.m_models) {
        if (!model)
            continue;
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        // The height scales both axes, which keeps the pictures in proportion in a frame that is
        // not square.
        GrTransformScale3(GR_TRANSFORM_WORLD, { scale, scale, 1 });
        GrModelSetTransform(model, 0);
    }
    GrTransformPop(GR_TRANSFORM_WORLD);

    // 3. The background frame.
    if (!(s.m_flags & (GM_CTL_ITEM_FLAG_NO_BACKGROUND | GM_CTL_ITEM_FLAG_NO_BACKGROUND2)) && s.m_models[0]) {
        const unsigned image = (s.m_flags & GM_CTL_ITEM_FLAG_BACKGROUND_2) ? 2 : (s.m_flags & GM_CTL_ITEM_FLAG_FRAME_3) ? 3
                                                                                                                        : 0;
        uint32_t color = 0xFFFFFFFF;
        // The tint needs the plain frame, an item and the preference; in all other cases the frame
        // stays white.
        if (image == 0 && item && PrefGetFlag(PREF_FLAG_ITEM_COLORS))
            color = GmCtlItemKindColor(UiIconGetItemFlags(s.m_type, s.m_itemId));
        ChoosePicture(s.m_models[0], FRAME_SHEET, image);
        GrModelSetColor(s.m_models[0], &color);
        Add(s, u, 0, LAYER_BACKGROUND);
        look.background = image;
        look.backgroundColor = color;
    }
    // 4. The overlay frame.
    if (s.m_models[3]) {
        // FRAME_3 wins over DIMMED and DIMMED over OVERLAY_1. The background above has its own
        // order, so the two images can differ.
        const unsigned image = (s.m_flags & GM_CTL_ITEM_FLAG_FRAME_3) ? 3 : (s.m_flags & GM_CTL_ITEM_FLAG_DIMMED) ? 2
            : (s.m_flags & GM_CTL_ITEM_FLAG_OVERLAY_1)                                                            ? 1
                                                                                                                  : 0;
        ChoosePicture(s.m_models[3], FRAME_SHEET, image);
        Add(s, u, 3, LAYER_OVERLAY);
        look.overlay = image;
    }
    // 5. Without an item, only the frames.
    if (!item)
        return;
    // 6. The icon and the badge.
    if (s.m_models[2]) {
        const uint8_t alpha = (s.m_flags & GM_CTL_ITEM_FLAG_DIMMED) ? 192 : 255;
        GrModelSetAlpha(s.m_models[2], alpha);
        Add(s, u, 2, LAYER_ICON);
        look.icon = true;
        look.iconAlpha = alpha;
    }
    // Worked out from the flag and the file id and not from the material used, so it is set even
    // if no icon model could be made.
    look.placeholder = (s.m_flags & GM_CTL_ITEM_FLAG_PLACEHOLDER) != 0 || !UiIconGetItemFileId(s.m_type, s.m_itemId);
    const unsigned badge = (s.m_flags & GM_CTL_ITEM_FLAG_BADGE_5) ? 5 : (s.m_flags & GM_CTL_ITEM_FLAG_BADGE_4) ? 4
                                                                                                               : GM_CTL_ITEM_NO_IMAGE;
    // The badge value doubles as its model number, 4 or 5.
    if (badge != GM_CTL_ITEM_NO_IMAGE && s.m_models[badge]) {
        Add(s, u, badge, LAYER_MARKS);
        look.badge = badge;
    }
    // 7. The key label.
    const unsigned label = GmCtlItemKeyLabel(s.m_hotkey);
    if (label != GM_CTL_ITEM_NO_IMAGE && s.m_models[1]) {
        ChoosePicture(s.m_models[1], KEY_SHEET, label);
        Add(s, u, 1, LAYER_MARKS);
        look.keyLabel = label;
    }
    // 8. The stack count.
    if (s.m_flags & GM_CTL_ITEM_FLAG_COUNT) {
        uint32_t count = Quantity(s);
        if (count > GM_CTL_ITEM_COUNT_SHOWN_MAX)
            count = GM_CTL_ITEM_COUNT_SHOWN_MAX;
        look.digitCount = GmCtlItemCountDigits(count, look.digits);
        // At most four digits, so 6 + d stays within models 6 to 9. They start at the left, and a
        // short number leaves the right-hand quads unused.
        for (unsigned d = 0; d < look.digitCount; ++d) {
            HGrModel model = s.m_models[6 + d];
            if (!model)
                continue;
            ChoosePicture(model, DIGIT_SHEET, look.digits[d]);
            Add(s, u, 6 + d, LAYER_DIGITS);
        }
    }
    // 9. The loading picture while the icon file is not here; an item
    // without an icon file keeps the placeholder, there is nothing to wait for.
    if (UiIconGetItemFileId(s.m_type, s.m_itemId) && !GmCtlItemIconAvailable(s.m_itemId, s.m_type) && !FrameGetChild(s.m_frameId, GM_CTL_ITEM_CHILD_LOADING)) {
        // A local record, passed by address; the loading picture copies what it needs during
        // FrameCreate.
        LoadingParam param = { s.m_itemId, s.m_material, s.m_type };
        const FrameId loading = FrameCreate(s.m_frameId, 0x80, GM_CTL_ITEM_CHILD_LOADING, GmCtlItemLoadingProc, &param, nullptr);
        if (FrameIsValid(loading)) {
            FrameSetLayer(loading, 1);
            FrameSetMouseFlags(loading, 0, 0xffffffff);
        }
    }
}


// The loading picture.
constexpr FileId LOADING_ART = 257172;
// How often the archive is asked for the icon file.
constexpr float LOADING_CHECK_SECONDS = 0.1f;
constexpr float LOADING_FADE_SECONDS = 0.75f;
constexpr uint32_t LOADING_TIMER = 0;

// State of one loading picture, allocated at creation and freed at destruction. It holds the
// item's id and kind, so it can go on asking without the image control.
struct Loading {
    FrameId m_frame;
    uint32_t m_itemId;
    HGrMaterial m_material;
    uint32_t m_type;
    // Set once the file has been found. It stops the checks, so the fade and the notification
    // happen once.
    bool m_faded;
};

// One image list for all loading pictures, made at class init and closed at class term.
HFrameImageList s_loadingList;

} // namespace

// The first switch handles the messages that set up or remove state and returns from each of them.
// What follows needs the state record, and falls back to the default procedure when there is none.
int32_t GmCtlItemLoadingProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT: {
            ASSERT(!s_loadingList && "!sm_imageList");
            wchar_t path[FILE_ID_PATH_CHARS];
            FileMakeIdPath(LOADING_ART, path);
            s_loadingList = FrameImageListCreate(19, 7, 0x19A, { 56, 56 }, { 64, 64 }, path, 1);
            return 0;
        }
        case FRAME_MSG_CLASS_TERM:
            ASSERT(s_loadingList && "sm_imageList");
            HandleCloseSafe(s_loadingList);
            s_loadingList = nullptr;
            return 0;
        case FRAME_MSG_CREATE: {
            ASSERT(!*hdr.param);
            // The message holds a pointer to the create parameter, so it takes two steps to reach
            // the record.
            const auto * p = msg ? static_cast<const LoadingParam *>(*static_cast<void **>(msg)) : nullptr;
            ASSERT(p && "msg.createParam");
            ASSERT(p->itemId && "m_itemId");
            ASSERT(p->type < GM_CTL_ITEM_TYPES && "m_type < GM_CTL_ITEM_TYPES");
            // Built in zeroed memory from the allocator, which is why destruction calls the
            // destructor by hand and then FREE. The material is duplicated so that it outlives the
            // control's next draw, which closes the original.
            Loading * l = new (ALLOCZERO(sizeof(Loading))) Loading{ hdr.frameId, p->itemId, p->material ? HandleDuplicateAs(p->material) : nullptr, p->type, false };
            *hdr.param = l;
            FrameSetTimer(hdr.frameId, LOADING_TIMER, LOADING_CHECK_SECONDS);
            return FrameDefProc(hdr, msg, result);
        }
        case FRAME_MSG_DESTROY:
            if (auto * l = static_cast<Loading *>(*hdr.param)) {
                HandleCloseSafe(l->m_material);
                l->~Loading();
                FREE(l);
                *hdr.param = nullptr;
            }
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    auto * l = hdr.param ? static_cast<Loading *>(*hdr.param) : nullptr;
    if (!l)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto * u = static_cast<const FrameMsgUpdateContent *>(msg);
            if (u && (u->invalidLayers & 0x1) && s_loadingList)
                FrameAddImageContent(hdr.frameId, u->rect, s_loadingList, 0, 0, nullptr);
            return FrameDefProc(hdr, msg, result);
        }
        case FRAME_MSG_TIMER:
            if (l->m_faded)
                return 0;
            // On success the timer is not set again, so checking ends here. The picture fades
            // while the parent, told by the notification, draws the icon beneath it; the frame
            // itself stays until another item is set or the image is destroyed.
            if (GmCtlItemIconAvailable(l->m_itemId, l->m_type)) {
                l->m_faded = true;
                FrameFade(hdr.frameId, 1, 0, LOADING_FADE_SECONDS, 0);
                FrameNotifyParent(hdr.frameId, GM_CTL_ITEM_NOTIFY_LOADED, 0, nullptr);
            } else {
                // The timer is set again after each failed check, which keeps the polling going.
                FrameSetTimer(hdr.frameId, LOADING_TIMER, LOADING_CHECK_SECONDS);
            }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Maps key codes to pictures on the key sheet. The ranges do not overlap, so the order of the
// tests does not matter: 53 gives 4, 43 gives 21, and 100 gives 4 again.
unsigned GmCtlItemKeyLabel (uint32_t keyCode) {
    if (keyCode >= 49 && keyCode <= 57)
        return keyCode - 49;
    if (keyCode == 48 || keyCode == 95)
        return 9;
    if (keyCode >= 32 && keyCode <= 43)
        return keyCode - 32 + 10;
    if (keyCode >= 96 && keyCode <= 104)
        return keyCode - 96;
    return GM_CTL_ITEM_NO_IMAGE;
}

// Writes the digits and returns how many there are; entries past that are left untouched. For 250
// the thousands test fails, then 2, 5 and 0 are written. The last test is for more than 1, so 0
// and 1 yield nothing while 10 still gets its 0.
unsigned GmCtlItemCountDigits (uint32_t count, unsigned digits[4]) {
    if (count > GM_CTL_ITEM_COUNT_SHOWN_MAX)
        count = GM_CTL_ITEM_COUNT_SHOWN_MAX;
    unsigned n = 0;
    if (count >= 1000)
        digits[n++] = count / 1000 % 10;
    if (count >= 100)
        digits[n++] = count / 100 % 10;
    if (count > 9)
        digits[n++] = count / 10 % 10;
    if (count > 1)
        digits[n++] = count % 10;
    return n;
}

uint32_t GmCtlItemKindColor (uint32_t flags) {
    // The pair is tested before 0x10 alone, which would otherwise claim it.
    if ((flags & 0x10) && (flags & 0x10000000))
        return 0xFFED1C24;
    if (flags & 0x10)
        return 0xFF00FF00;
    if (flags & 0x400000)
        return 0xFFAF78FF;
    if (flags & 0x20000)
        return 0xFFFFD232;
    return 0xFFFFFFFF;
}

// Answers false for no item, for an unknown kind and for an item without an icon file, so a caller
// that waits for the file has to rule those out first, as Draw does.
bool GmCtlItemIconAvailable (uint32_t itemId, uint32_t type) {
    if (!itemId || type >= GM_CTL_ITEM_TYPES)
        return false;
    const uint32_t fileId = UiIconGetItemFileId(type, itemId);
    return fileId && ArchiveHasFile(nullptr, fileId, 0);
}

void GmCtlItemImage::OnCreate(void * createParam) {
    // The loading picture covers the whole image.
    m_layout.BeginGroup(3, 3, false);
    m_layout.AddChild(GM_CTL_ITEM_CHILD_LOADING, 3, 3, false);
    m_layout.EndGroup();
    // Without a create parameter the control keeps its defaults: no flags, no item and no tooltip.
    if (const auto * create = static_cast<const GmCtlItemImageCreate *>(createParam)) {
        // Set ahead of the item, because SetItem decides the tooltip from these flags.
        m_flags = create->flags;
        SetItem(*this, { create->param, create->itemId, create->type });
    }
}

// Closes what this control made itself; the shared materials and quads are left to ClassTerm.
void GmCtlItemImage::OnDestroy() {
    HandleCloseSafe(m_material);
    for (HGrModel & m : m_models)
        HandleCloseSafe(m);
}

void GmCtlItemImage::OnMeasure(FrameMsgMeasure * measure) {
    if (measure && measure->size)
        *measure->size = m_size;
}

void GmCtlItemImage::OnMessage(uint32_t msgId, void * msg, void *) {
    switch (msgId) {
        case FRAME_MSG_UPDATE_CONTENT:
            Draw(*this, *static_cast<const FrameMsgUpdateContent *>(msg));
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            // Both the child and the notification id must match, so other notifications cause no
            // redraw.
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->childId == GM_CTL_ITEM_CHILD_LOADING && n->notifyId == GM_CTL_ITEM_NOTIFY_LOADED)
                Redraw(*this);
            break;
        case FRAME_MSG_LAYOUT: {
            const auto * lay = static_cast<const FrameMsgLayout *>(msg);
            m_layout.Apply({ 0, 0, lay->width, lay->height });
            break;
        }
        default:
            break;
    }
}

// Answers the control's private messages. Getters do nothing without a result pointer, and setters
// change a field and then mark what depends on it.
void GmCtlItemImage::OnGeneral(uint32_t msgId, void * msg, void * result) {
    switch (msgId) {
        case GM_CTL_ITEM_MSG_GET_ITEM:
            if (result)
                *static_cast<uint32_t *>(result) = m_itemId;
            break;
        case GM_CTL_ITEM_MSG_GET_COUNT:
            if (result)
                *static_cast<uint32_t *>(result) = Quantity(*this);
            break;
        case GM_CTL_ITEM_MSG_SET_COUNT: {
            // Cutting the pointer to 32 bits turns (uintptr_t)-1 into the value that means no
            // override.
            uint32_t count = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            // The no-override value is excluded first; as a plain number it would be cut down to
            // 250 and taken for a count.
            if (count != (uint32_t)-1 && count > ITEM_STACK_SIZE_MAX) {
                LogMsg(1, L"Item image: a count of %u is past a stack; %u shows", count, ITEM_STACK_SIZE_MAX);
                count = ITEM_STACK_SIZE_MAX;
            }
            m_stackCountOverride = count;
            Redraw(*this);
            // Setting or removing an override switches between two tooltip procedures, so the
            // tooltip is made again and not just the picture.
            SetTooltip(*this);
            break;
        }
        case GM_CTL_ITEM_MSG_SET_FLAGS:
            m_flags = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            Redraw(*this);
            break;
        case GM_CTL_ITEM_MSG_SET_HOTKEY:
            m_hotkey = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            Redraw(*this);
            break;
        case GM_CTL_ITEM_MSG_SET_ITEM:
            ASSERT(msg && "data");
            SetItem(*this, *static_cast<const GmCtlItemImageSet *>(msg));
            break;
        case GM_CTL_ITEM_MSG_SET_SIZE:
            ASSERT(msg && "data");
            m_size = *static_cast<const MathVec2 *>(msg);
            // The new size changes what OnMeasure reports, so the layout has to be asked to
            // measure again.
            FrameUpdateLayout(m_frameId);
            break;
        case GM_CTL_ITEM_MSG_GET_LOOK:
            // Copies what the last draw chose, so changes made since then do not show until the
            // next one.
            if (result)
                *static_cast<GmCtlItemImageLook *>(result) = m_look;
            break;
        default:
            break;
    }
}

int32_t GmCtlItemImageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return CtlInstance<GmCtlItemImage>::Proc(hdr, msg, result);
}
