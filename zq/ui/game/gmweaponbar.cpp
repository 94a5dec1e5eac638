// The weapon bar: the player's weapon sets as overlapping slots, the
// current one full size and lit, switched by clicks, keys and drops.
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charskill.h"
#include "zq/item/cli/itemcli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmtipitem.h"
#include "zq/ui/ui.h"

#include <cmath>
#include <cstdio>

namespace {

// Shows weapon sets as a parent bar frame with one child slot frame per enabled set, and turns
// clicks, cycle commands and item drops into requests to change set. A slot reports a click to the
// bar, and Select shows the wanted set at once, marks it pending and sends the request. The bar's
// current set moves when the change message arrives, and a failure message puts the old set back
// on show. Slots keep their own picture and grow or shrink by ticks after the bar tells them which
// set to show. The background texture is shared: the bar loads it on creation and releases it on
// destruction, so it has to exist before a slot builds its picture.
constexpr unsigned SETS = ITEM_PLAYER_EQUIP_SETS;
// Side of the slot quad in model units. The geometry stays at this size, and ApplyGrowth scales it
// to the frame.
constexpr float CELL = 52;
constexpr float GLYPH = 24;
// Size of a slot that is not current, relative to full size. ApplyGrowth's factor of 4 is 1 / (1 -
// 0.75), so the two have to change together.
constexpr float DIMMED = 0.75f;
// Lies outside the range of set numbers, so it cannot be mistaken for a requested set.
constexpr uint32_t NO_PENDING = 0xffffffff;
constexpr uint32_t NOTIFY_SELECT = FRAME_NOTIFY_EX;
constexpr uint32_t TEX_OP = 7, TEX_FLAGS = 0x980, TEX_FLAGS_SECOND = 0x99a;
constexpr uint32_t MATERIAL_FLAGS = 0x3e0, ICON_SORT = 0xb, GLYPH_SORT = 0xf;

// Owned by the bar and borrowed by the slots' materials. CreateBar asserts that it is empty, so
// one bar can exist at a time.
HGrTexture s_bgTex;

// Per-frame state of the bar, kept in the frame's param from create to destroy.
struct Bar {
    FrameId frame;
    // The last confirmed set. It stays put while a change is pending, which is what lets a failure
    // restore the display.
    unsigned current;
    // The set asked for and not yet answered, or NO_PENDING. While it holds a set, Select does
    // nothing.
    uint32_t pending;
};

// Per-frame state of one slot. The create handler fills it by position, so a new field or a
// changed order has to be matched there.
struct Slot {
    // Frame size the model was last built for. Both start at 0, so the first real size counts as a
    // change.
    float width, height;
    FrameId frame;
    unsigned set;
    // Whether this slot is shown as current, which can run ahead of the bar's own current set
    // while a change is pending.
    bool current;
    // Frame size over CELL, used by the hit test.
    float scale;
    // Moves between DIMMED and 1; it drives the drawn size, the model's alpha and the hit area.
    float growth;
    HGrModel model;
    bool pictured;
    // An id of 0 means that hand is empty.
    uint32_t weaponId, offHandId;
    uint32_t key;
    // True while subscribed to ticks; it keeps a second ShowSetOnSlot from subscribing again.
    bool ticking;
};

// The range test comes first so that a bad set number does not read a preference outside the bar's
// own flags.
bool SetEnabled (unsigned set) {
    return set < SETS && PrefGetFlag(WEAPON_BAR_PREF_SET_FIRST + set);
}

Bar * BarOf (const FrameMsgHdr & hdr) {
    return GmInstanceOf<Bar>(hdr);
}

Slot * SlotOf (const FrameMsgHdr & hdr) {
    return GmInstanceOf<Slot>(hdr);
}

// The class is checked before the message is sent, since the message number is private to slots
// and another frame class could give it another meaning. The pointer belongs to the slot and dies
// with its frame.
Slot * SlotOfFrame (FrameId frame) {
    if (!frame || !FrameHasClass(frame, GmWeaponSlotProc))
        return nullptr;
    Slot * out = nullptr;
    FrameSendMessage(frame, FRAME_MSG_EX + 9, &out, nullptr);
    return out;
}

// Tells the existing slots which set to show as current; disabled sets have no child and are
// passed over. The set goes in the second word, where the slot's handler reads it.
void ShowSet (const Bar & b, unsigned set) {
    for (unsigned k = 0; k < SETS; ++k)
        if (const FrameId slot = FrameGetChild(b.frame, WEAPON_SLOT_CHILD_FIRST + (int32_t)k)) {
            uint32_t words[2] = { 0, set };
            FrameSendMessage(slot, WEAPON_SLOT_MSG_SHOW_SET, words, nullptr);
        }
}

// Central path for clicks, select messages and cycling. A set that differs from the current one is
// shown at once and requested; choosing the current set again releases a held item instead. A
// pending change blocks the whole call, including the report.
void Select (Bar & b, unsigned set) {
    ASSERT(set < SETS && "slotIndex < ITEM_PLAYER_EQUIP_SETS");
    if (set >= SETS || b.pending != NO_PENDING || !SetEnabled(set))
        return;
    if (set != b.current) {
        ShowSet(b, set);
        // The current set is left alone here. Only UI_MSG_WEAPON_SET_CHANGED moves it, and until
        // an answer arrives further selections are dropped.
        b.pending = set;
        CharCliSendChangeWeaponSet(set);
    } else if (CharCliAgentGetHeldItem(CharCliAgentGetControlled())) {
        CharCliReleaseHeldItem();
    }
    // Runs after either branch, so with the report key down a selection both changes the set and
    // reports its items. An empty set sends no report.
    if (GmIsReportKeyDown()) {
        ItemWeaponSetItems items;
        ItemCliGetWeaponSetItems(set, &items);
        if (items.weaponId || items.offHandId)
            CharCliSendReportWeaponSet(CharCliAgentGetControlled(), items.weaponId, items.offHandId);
    }
}

// Steps to the next enabled set, wrapping at both ends. With sets 1 and 3 enabled, going forward
// from 3 tries 0 and stops at 1; going back from 1 tries 0 and stops at 3.
void Cycle (Bar & b, bool forward) {
    unsigned from = b.current < SETS ? b.current : ItemCliGetWeaponSet();
    ASSERT(from < SETS && "currSlot < ITEM_PLAYER_EQUIP_SETS");
    unsigned set = from;
    do
        set = (set + (forward ? 1 : SETS - 1)) % SETS;
    while (set != from && !SetEnabled(set));
    Select(b, set);
}

// Does nothing if the slot exists, so a repeated request cannot create a duplicate child. The set
// number travels inside the creation pointer itself, and the name counts from 1: set 0 becomes
// Slot1.
void CreateSlot (const Bar & b, unsigned set) {
    if (FrameGetChild(b.frame, WEAPON_SLOT_CHILD_FIRST + (int32_t)set))
        return;
    wchar_t name[16];
    swprintf(name, 16, L"Slot%u", set + 1);
    FrameCreate(b.frame, 0, WEAPON_SLOT_CHILD_FIRST + (int32_t)set, GmWeaponSlotProc, reinterpret_cast<void *>((uintptr_t)set), name);
}

// Stores the instance and loads the shared texture before creating slots, which use both the bar's
// frame and that texture. Sets whose flag is off get no child until the preference changes.
void CreateBar (const FrameMsgHdr & hdr) {
    ASSERT(!*hdr.param);
    Bar * b = new Bar{ hdr.frameId, ItemCliGetWeaponSet(), NO_PENDING };
    *hdr.param = b;
    ASSERT(!s_bgTex && "!s_bgTex");
    s_bgTex = GrTextureCreateFromFile(UiArtPath(WEAPON_BAR_BACKGROUND_FILE).chars, 0);
    FrameSubscribe(hdr.frameId, UI_MSG_PREF_FLAG_CHANGED);
    FrameSubscribe(hdr.frameId, UI_MSG_WEAPON_SET_CHANGED);
    FrameSubscribe(hdr.frameId, UI_MSG_WEAPON_SET_CHANGE_FAILED);
    FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
    for (unsigned k = 0; k < SETS; ++k)
        if (SetEnabled(k))
            CreateSlot(*b, k);
}

// The slot's picture: the background halves and the items' icons on a
// 52 x 52 quad, the key's glyph on a 24 x 24 one.
HGrMaterial IconMaterial (const Slot & s) {
    HGrTexture textures[6] = {};
    uint32_t ops[6], flags[6];
    int32_t transforms[6];
    unsigned n = 0;
    // Adds one texture layer and skips a null one, so a missing icon leaves no gap in the arrays.
    // The transform argument picks one of the matrices set by TextureTransforms.
    auto add = [&] (HGrTexture t, uint32_t f, int32_t transform) {
        if (!t || n == 6)
            return;
        textures[n] = t;
        ops[n] = TEX_OP;
        flags[n] = f;
        transforms[n] = transform;
        ++n;
    };
    add(s_bgTex, TEX_FLAGS, 0);
    add(s_bgTex, TEX_FLAGS_SECOND, 1);
    HGrTexture offHand = s.offHandId ? UiIconGetItemTexture(s.offHandId) : nullptr;
    HGrTexture weapon = s.weaponId ? UiIconGetItemTexture(s.weaponId) : nullptr;
    add(offHand, TEX_FLAGS, 3);
    add(weapon, TEX_FLAGS, 3);
    HGrMaterial material = n ? GrMaterialCreate(n, textures, ops, flags, nullptr, transforms, MATERIAL_FLAGS, ICON_SORT) : nullptr;
    // The icon references obtained above are released after the material is made. The background
    // is not closed here because the bar owns it.
    HandleCloseSafe(offHand);
    HandleCloseSafe(weapon);
    // With no layers, or when creation fails, a solid material of colour 0 stands in, so the model
    // can still be built and carry the key glyph.
    if (!material) {
        const uint32_t clear = 0;
        material = GrMaterialCreateSolidEx(&clear, MATERIAL_FLAGS, 0);
    }
    return material;
}

// Sets the four texture matrices the materials refer to: 0 and 1 for the background halves, 2 for
// the key glyph, 3 for the item icons. Translations count in already scaled units, so moving by 1
// after scaling by 0.5 reaches the second half.
void TextureTransforms (const Slot & s) {
    GrTransformIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformScale3(GR_TRANSFORM_TEXTURE, { 0.5f, 1, 1 });
    GrModelSetTextureTransform(s.model, 0);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, { 1, 0, 0 });
    GrModelSetTextureTransform(s.model, 1);
    const unsigned g = GmWeaponSlotGlyph(s.key);
    GrTransformIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformScale3(GR_TRANSFORM_TEXTURE, { 0.1875f, 0.1875f, 1 });
    // The glyph sheet has five cells per row, each 0.1875 of the texture wide. Glyph 7 is column
    // 2, row 1, so its left edge is 0.1875 x 2.0390625, about 0.382; the small fraction insets the
    // sample from the cell's edge.
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, { (float)(g % 5) + 0.0390625f, (float)(g / 5) + 0.0390625f, 0 });
    GrModelSetTextureTransform(s.model, 2);
    GrTransformIdentity(GR_TRANSFORM_TEXTURE);
    if (s.weaponId || s.offHandId)
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, { -0.09375f, 0, 0 });
    GrModelSetTextureTransform(s.model, 3);
}

// Builds the model on first use; later calls replace just the icon material. The glyph material
// can stay, because a key change alters texture matrix 2 and not the material.
void BuildModel (Slot & s) {
    HGrMaterial icon = IconMaterial(s);
    if (s.model) {
        GrModelSetMaterial(s.model, 0, icon);
    } else {
        HGrTexture glyphTex = GrTextureCreateFromFile(UiArtPath(WEAPON_BAR_GLYPH_FILE).chars, 0);
        const int32_t glyphTransform = 2;
        HGrMaterial glyph = glyphTex ? GrMaterialCreate(1, &glyphTex, &TEX_OP, &TEX_FLAGS, nullptr, &glyphTransform, MATERIAL_FLAGS, GLYPH_SORT) : nullptr;
        HandleCloseSafe(glyphTex);
        if (!glyph) {
            const uint32_t clear = 0;
            glyph = GrMaterialCreateSolidEx(&clear, MATERIAL_FLAGS, 0);
        }
        // The glyph quad covers x 28 to 52 and y 0 to 24, a corner of the 52 x 52 icon quad. Both
        // are in fixed units, so growth needs no new geometry.
        HGrGeoset quads[2] = { GrGeosetCreateQuad({ 0, 0, CELL, CELL }, 0, GR_BUILD_TEXMODE_UNIT), GrGeosetCreateQuad({ CELL - GLYPH, 0, CELL, GLYPH }, 0, GR_BUILD_TEXMODE_UNIT) };
        const HGrMaterial materials[2] = { icon, glyph };
        // If either quad is missing, the model stays null; the code that uses it tests for that,
        // and the local handles are still released below.
        if (quads[0] && quads[1])
            s.model = GrModelCreate(2, quads, materials, nullptr, nullptr);
        HandleCloseSafe(quads[0]);
        HandleCloseSafe(quads[1]);
        HandleCloseSafe(glyph);
        if (s.model)
            GrModelSetLayer(s.model, 6);
    }
    HandleCloseSafe(icon);
    if (s.model)
        TextureTransforms(s);
}

// Scales the model about the slot's centre. In a 52 x 52 slot at growth 0.75 the picture is 39
// wide and starts at 6.5. The hit test repeats this arithmetic, so the two have to stay in step.
void ApplyGrowth (Slot & s) {
    if (!s.model)
        return;
    const float f = s.growth;
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, { (1 - f) * s.width / 2, (1 - f) * s.height / 2, 0 });
    GrTransformScale(GR_TRANSFORM_WORLD, std::fmin(s.width, s.height) * f / CELL);
    GrModelSetTransform(s.model, 0);
    // Alpha runs from 0 at growth 0.75 to 255 at growth 1; 0.875 gives 127. Growth has to stay
    // within that range or the value no longer fits the top byte.
    const uint32_t color = (uint32_t)(int32_t)((f - DIMMED) * 4 * 255) << 24 | 0xffffff;
    GrModelSetColor(s.model, &color);
}

// Uses the pair tooltip when both hands are filled, the single one when one is, and clears it for
// an empty set so that no old item remains on show.
void SetTooltip (const Slot & s) {
    if (s.weaponId && s.offHandId) {
        const uint32_t words[3] = { s.weaponId, s.offHandId, 255 };
        FrameSetTooltip(s.frame, 0, GmTipItemPairProc, words, sizeof(words));
    } else if (s.weaponId || s.offHandId) {
        const uint32_t words[2] = { s.weaponId ? s.weaponId : s.offHandId, 255 };
        FrameSetTooltip(s.frame, 0, GmTipItemProc, words, sizeof(words));
    } else {
        FrameClearTooltip(s.frame);
    }
}

void ReadItems (Slot & s) {
    ItemWeaponSetItems items;
    ItemCliGetWeaponSetItems(s.set, &items);
    s.weaponId = items.weaponId;
    s.offHandId = items.offHandId;
}

// Looks up which key is bound to this set's command. The table is indexed by key and holds
// commands, so with several bindings the lowest key wins. Without a model only the key is stored,
// and BuildModel applies it later.
void KeyGlyph (Slot & s) {
    uint32_t table[FRAME_KEY_REMAP_COUNT];
    FrameGetKeyRemap(FRAME_KEY_REMAP_COUNT, table);
    uint32_t key = WEAPON_SLOT_NO_KEY;
    for (uint32_t i = 0; i < FRAME_KEY_REMAP_COUNT; ++i)
        if (table[i] == WEAPON_BAR_KEY_COMMAND_FIRST + s.set) {
            key = i;
            break;
        }
    if (key == s.key)
        return;
    s.key = key;
    if (s.model)
        TextureTransforms(s);
    FrameInvalidate(s.frame);
}

// Refreshes the slot from the item client's state. Items are read before the model is built and
// growth is set before ApplyGrowth uses it. Growth jumps straight to its end value here; the
// values in between come from Tick.
void UpdatePicture (Slot & s, float width, float height) {
    // A new frame size drops the model, which makes BuildModel create it afresh.
    if (width != s.width || height != s.height) {
        HandleCloseSafe(s.model);
        s.model = nullptr;
        s.width = width;
        s.height = height;
    }
    s.pictured = true;
    ReadItems(s);
    BuildModel(s);
    s.current = s.set == ItemCliGetWeaponSet();
    s.growth = s.current ? 1.0f : DIMMED;
    FrameSetLayer(s.frame, s.current ? 1 : 0);
    ApplyGrowth(s);
    SetTooltip(s);
    if (s.model)
        FrameAddModelContent(s.frame, 1, &s.model, 4);
}

// Moves growth by 2 per second, so the span from 0.75 to 1 takes 0.125 s. A tick of 0.05 s takes a
// dimmed slot to 0.85.
void Tick (Slot & s, float elapsed) {
    const float target = s.current ? 1.0f : DIMMED;
    // The exact comparison works because the clamps below end on precisely these values. The tick
    // after arrival ends the subscription.
    if (s.growth == target) {
        FrameUnsubscribe(s.frame, FRAME_MSG_TICK);
        s.ticking = false;
        return;
    }
    s.growth = s.current ? std::fmin(1.0f, s.growth + 2 * elapsed) : std::fmax(DIMMED, s.growth - 2 * elapsed);
    ApplyGrowth(s);
    FrameInvalidate(s.frame);
}

void ShowSetOnSlot (Slot & s, unsigned set) {
    s.current = set == s.set;
    // Neighbouring slots overlap by a quarter of their size, so the current one gets a layer of
    // its own.
    FrameSetLayer(s.frame, s.current ? 1 : 0);
    if (!s.ticking) {
        FrameSubscribe(s.frame, FRAME_MSG_TICK);
        s.ticking = true;
    }
}

// True for a dragged item that is equippable and belongs to a weapon set. The item id is carried
// in the data pointer's value, which must not be dereferenced.
bool WeaponItem (const FrameMsgDrag * d) {
    if (!d || d->code != MOUSE_OP_DRAG_ITEM)
        return false;
    const unsigned item = (unsigned)(uintptr_t)d->data;
    return ItemCliIsEquippable(item) && (ItemCliGetEquipClass(item) & ITEM_EQUIP_CLASS_WEAPON_SET);
}

// Places slots by set number and not by how many exist, so a disabled set leaves a gap. The step
// is three quarters of a slot. In a 40 x 130 bar the size is 40, set 0 gets y 90 and set 3 gets y
// 0.
void RelayoutBar (FrameId bar, float width, float height) {
    const GmWeaponBarGrid g = GmWeaponBarGetGrid(width, height);
    const float step = 0.75f * g.size;
    for (unsigned k = 0; k < SETS; ++k)
        if (const FrameId slot = FrameGetChild(bar, WEAPON_SLOT_CHILD_FIRST + (int32_t)k)) {
            const float x = (float)(k % g.columns) * step;
            const float y = height - (float)(k / g.columns) * step - g.size;
            FrameSetRect(slot, { x, y }, { g.size, g.size });
        }
}

} // namespace

// Picks the column count whose ideal shape is nearest to the given one, then the largest slot that
// fits with neighbours overlapping by a quarter. With four sets, 1, 2 and 4 columns stand for
// aspects 0.25, 1 and 4. For 130 x 40 the aspect is 3.25, so 4 columns win and the size is min(130
// / 3.25, 40) = 40.
GmWeaponBarGrid GmWeaponBarGetGrid (float width, float height) {
    // Written as a negated test so that a NaN height is caught as well as zero and negative ones,
    // before the division.
    if (!(height > 0))
        return { SETS, 1, 0 };
    const float aspect = width / height;
    unsigned best = 1;
    float bestError = INFINITY;
    for (unsigned c : { 1u, 2u, 4u }) {
        const float error = std::fabs(aspect - (float)(c * c) / SETS);
        // The strict comparison lets the smaller column count win a tie.
        if (error < bestError) {
            bestError = error;
            best = c;
        }
    }
    const unsigned rows = SETS / best;
    const float size = std::fmin(width / (best - 0.25f * (best - 1)), height / (rows - 0.25f * (rows - 1)));
    return { best, rows, size };
}

// Maps a key code to a cell of the glyph sheet. Keys 49 to 57 and 96 to 104 share cells 0 to 8,
// and 48 and 95 share cell 9. Keys 32 to 43 take cells 10 to 21, and the rest fall to cell 24.
unsigned GmWeaponSlotGlyph (uint32_t key) {
    if (key >= 49 && key <= 57)
        return key - 49;
    if (key == 48 || key == 95)
        return 9;
    if (key >= 96 && key <= 104)
        return key - 96;
    if (key >= 32 && key <= 43)
        return key - 32 + 10;
    return 24;
}

// Copies the slot's state out. Returns false and leaves the output untouched if the frame is not a
// weapon slot.
bool GmWeaponSlotGetState (FrameId slot, GmWeaponSlotState * state) {
    const Slot * s = SlotOfFrame(slot);
    if (!s || !state)
        return false;
    *state = { s->current, s->growth, s->weaponId, s->offHandId, s->key };
    return true;
}

// Creation and destruction are handled first, because the second switch needs a live instance.
// Once destroy has cleared the param, the message goes on to FrameDefProc.
int32_t GmWeaponBarProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            CreateBar(hdr);
            return 0;
        case FRAME_MSG_DESTROY:
            HandleCloseSafe(s_bgTex);
            s_bgTex = nullptr;
            delete BarOf(hdr);
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    Bar * b = BarOf(hdr);
    if (!b)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case WEAPON_BAR_MSG_SELECT:
            // The set number is the message pointer's value. Checking it here keeps a bad number
            // away from the assertion in Select.
            if ((uintptr_t)msg < SETS)
                Select(*b, (unsigned)(uintptr_t)msg);
            else
                LogMsg(1, "WeaponBar: set %u refused", (unsigned)(uintptr_t)msg);
            return 0;
        case WEAPON_BAR_MSG_CYCLE:
            Cycle(*b, msg != nullptr);
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->notifyId == NOTIFY_SELECT && n->value < SETS)
                Select(*b, n->value);
            return 0;
        case UI_MSG_WEAPON_SET_CHANGED:
            // The server's set is the player's: it becomes current whichever
            // set was asked for.
            if (const auto * w = static_cast<const uint32_t *>(msg); w && w[1] < SETS) {
                b->current = w[1];
                ShowSet(*b, b->current);
            }
            // Cleared even when the message carries no usable set; otherwise Select would go on
            // refusing.
            b->pending = NO_PENDING;
            return 0;
        case UI_MSG_WEAPON_SET_CHANGE_FAILED:
            b->pending = NO_PENDING;
            // The current set did not move while the change was pending, so showing it again
            // undoes the early display.
            ShowSet(*b, b->current);
            return 0;
        case UI_MSG_PREF_FLAG_CHANGED:
            // The range test has to precede the subtraction, as ids below the first flag would
            // wrap around.
            if (const auto * p = static_cast<const PrefMsgChanged *>(msg); p && p->id >= WEAPON_BAR_PREF_SET_FIRST && p->id < WEAPON_BAR_PREF_SET_FIRST + SETS) {
                const unsigned set = p->id - WEAPON_BAR_PREF_SET_FIRST;
                const FrameId slot = FrameGetChild(hdr.frameId, WEAPON_SLOT_CHILD_FIRST + (int32_t)set);
                if (p->value && !slot)
                    CreateSlot(*b, set);
                else if (!p->value && slot)
                    FrameDestroy(slot);
                // Gives a newly created slot its rectangle; remaining slots keep their places.
                FrameInvalidateLayout(hdr.frameId);
            }
            return 0;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            RelayoutBar(hdr.frameId, l->width, l->height);
            return 1;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            const GmWeaponBarGrid g = GmWeaponBarGetGrid(m->width, m->height);
            // Reports the space the overlapping grid really fills. For 160 x 40 that is four slots
            // of 40 less three overlaps of 10, so 130 x 40.
            if (m->size)
                *m->size = { g.columns * g.size - 0.25f * g.size * (g.columns - 1), g.rows * g.size - 0.25f * g.size * (g.rows - 1) };
            return 1;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmWeaponSlotProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!*hdr.param && "!obj");
            // On creation the message points at the creation parameter, whose pointer value is the
            // set number.
            const unsigned set = (unsigned)(uintptr_t)(msg ? *static_cast<void **>(msg) : nullptr);
            Slot * s = new Slot{ 0, 0, hdr.frameId, set, false, 1.0f, DIMMED, nullptr, false, 0, 0, 0xffffffff, false };
            *hdr.param = s;
            // The active set is current before the slot is first drawn.
            s->current = set == ItemCliGetWeaponSet();
            s->growth = s->current ? 1.0f : DIMMED;
            FrameSetMouseFlags(hdr.frameId, FRAME_MOUSE_DROP, 0);
            FrameSetTooltipPlacement(hdr.frameId, 10, 3, { 0, 0 });
            ReadItems(*s);
            SetTooltip(*s);
            FrameSubscribe(hdr.frameId, UI_MSG_ITEM_ICON_READY);
            FrameSubscribe(hdr.frameId, UI_MSG_WEAPON_SET_ITEMS_CHANGED);
            FrameSubscribe(hdr.frameId, FRAME_MSG_KEY_REMAP);
            // Comes last since it needs the set number and frame stored above. There is no model
            // yet, so it records the key and leaves the drawing to the first content update.
            KeyGlyph(*s);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            if (Slot * s = SlotOf(hdr)) {
                HandleCloseSafe(s->model);
                delete s;
            }
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    Slot * s = SlotOf(hdr);
    if (!s)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_EX + 9: // the instance, for GmWeaponSlotGetState
            if (msg)
                *static_cast<Slot **>(msg) = s;
            return 0;
        case WEAPON_SLOT_MSG_SHOW_SET:
            if (const auto * w = static_cast<const uint32_t *>(msg))
                ShowSetOnSlot(*s, w[1]);
            return 0;
        case UI_MSG_WEAPON_SET_ITEMS_CHANGED:
            if (const auto * w = static_cast<const uint32_t *>(msg); w && w[1] == s->set) {
                ReadItems(*s);
                // Without a model there is nothing to rebuild; the next content update reads the
                // items itself.
                if (s->model)
                    BuildModel(*s);
                SetTooltip(*s);
                FrameInvalidate(hdr.frameId);
            }
            return 0;
        case UI_MSG_ITEM_ICON_READY: {
            const uint32_t item = (uint32_t)(uintptr_t)msg;
            // Id 0 is rejected first, as it would match an empty hand.
            if (item && (item == s->weaponId || item == s->offHandId) && s->model) {
                BuildModel(*s);
                FrameInvalidate(hdr.frameId);
            }
            return 0;
        }
        case FRAME_MSG_KEY_REMAP:
            KeyGlyph(*s);
            break;
        case FRAME_MSG_TICK:
            if (msg)
                Tick(*s, static_cast<const FrameMsgTick *>(msg)->smoothed);
            break;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            s->scale = std::fmin(l->width, l->height) / CELL;
            break;
        }
        case FRAME_MSG_UPDATE_CONTENT:
            if (const auto * u = static_cast<const FrameMsgUpdateContent *>(msg))
                UpdatePicture(*s, u->width, u->height);
            return 0;
        case FRAME_MSG_HIT_TEST:
            if (const auto * h = static_cast<const FrameMsgHitTest *>(msg); h && h->result) {
                // Tests against the drawn square and not the whole frame. A dimmed slot 52 wide is
                // hit between 6.5 and 45.5, so its margin does not claim points where a neighbour
                // overlaps it.
                const float cell = CELL * s->scale, side = cell * s->growth, offset = cell * (1 - s->growth) / 2;
                const float x = h->x - offset, y = h->y - offset;
                *h->result = x > 0 && x < side && y > 0 && y < side ? 1 : 0;
            }
            return 0;
        case FRAME_MSG_MOUSE_DOWN:
            // The slot does not switch itself; the bar decides and answers with
            // WEAPON_SLOT_MSG_SHOW_SET.
            if (const auto * m = static_cast<const FrameMsgMouse *>(msg); m && m->button == 0)
                FrameNotifyParent(hdr.frameId, NOTIFY_SELECT, s->set, nullptr);
            return 0;
        case FRAME_MSG_DRAG_OVER:
            // The answer is written for weapon-set items alone; for other drags the sender's value
            // stays as it was.
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg); d && d->accept && WeaponItem(d))
                *static_cast<uint32_t *>(d->accept) = GM_DROP_ANSWER_EQUIP;
            return 0;
        case FRAME_MSG_DRAG_DROP:
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg); WeaponItem(d)) {
                if (!s->current) {
                    FrameNotifyParent(hdr.frameId, NOTIFY_SELECT, s->set, nullptr);
                    // The notification runs through Select before returning, so the current flag
                    // already tells whether the change was accepted. Validity is tested first,
                    // because the slot's state is gone if its frame was destroyed meanwhile.
                    if (!FrameIsValid(hdr.frameId) || !s->current)
                        return 0;
                }
                // Sent without waiting for the set change to be confirmed; being shown as current
                // is enough.
                uint32_t words[2] = { (uint32_t)(uintptr_t)d->data, CharCliAgentGetControlled() };
                FrameBroadcast(UI_MSG_EQUIP_ITEM_REQUEST, words, nullptr);
            }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
