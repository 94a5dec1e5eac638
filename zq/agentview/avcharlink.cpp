// A character's link objects (models linked to its model at attachment
// points: weapon replacements, held props) and the weapon visuals of its
// status word that choose them.
#include "zq/agentview/avcharview.h"

#include "zq/agentview/avcharanim.h"
#include "zq/agentview/avtrigger.h"
#include "zq/agentview/avutil.h"

#include "engine/model/mdlapi.h"
#include "engine/model/model.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"

#include <algorithm>

using IAgentView::CCharData;

namespace {

// The key of a kind's model at index i (kinds 5 and 7 hold one for each
// hand); 0 for the model's own attachment id.
uint32_t KindKey (uint8_t kind, unsigned i) {
    // Kinds that hold a model in each hand take the left key for index 0 and the right key for
    // index 1; the index is ignored for the others.
    switch (kind) {
        case 0:
        case CHAR_LINK_RIGHT:
            return CHAR_LINK_KEY_RIGHT;
        case 2:
            return 0x9a20;
        case 3:
            return CHAR_LINK_KEY_FALLBACK;
        case 5:
        case CHAR_LINK_HANDS:
            return i == 0 ? CHAR_LINK_KEY_LEFT : CHAR_LINK_KEY_RIGHT;
        case CHAR_LINK_LEFT:
            return CHAR_LINK_KEY_LEFT;
        case CHAR_LINK_BACK:
            return 0x2ae38f;
        default:
            return 0;
    }
}

} // namespace

// The key is chosen in three steps: the kind's own key, else the model's data id, else the
// fallback. The fallback also replaces a key that the character's model has no attachment for, so
// a link has a key to hang from even on an unusual model.
uint32_t CCharData::LinkKey(uint8_t kind, HModel model, unsigned index) {
    uint32_t key = KindKey(kind, index);
    if (!key && model)
        key = ModelGetDataId(model);
    // The attachment keys are looked up in the animation data, which is fetched late here if
    // nothing has loaded it yet.
    if (!m_animData && m_model)
        m_animData = CharAnimGet(m_model, false);
    if (!key || !m_animData || !CharAnimHasAttachKey(m_animData, key))
        key = CHAR_LINK_KEY_FALLBACK;
    return key;
}

// Creates the link's models, hangs them on the character's model and records them in m_links. The
// key given by the caller is kept only to find the entry again; the points the models hang from
// come from LinkKey and are stored in link.keys for the later unlinking.
bool CCharData::AttachLink(uint8_t kind, uint32_t key, uint32_t file, float scale, uint32_t flags) {
    if (IsDead() || !m_model || !file || file > FILE_ID_PATH_MAX)
        return false;
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(file, path);
    if (!(flags & CHAR_LINK_EVEN_MISSING) && !ModelPreload(path))
        return false;
    // A fading entry does not count as present, so the same kind and key can be attached again
    // while the old particles still end.
    if (flags & CHAR_LINK_ONCE)
        for (const CharLink & l : m_links)
            if (l.kind == kind && l.key == key && !l.fading)
                return false;
    if (m_links.size() >= CHAR_LINKS_MAX) {
        AvLog(2, "Agent %u: %u link objects, another one refused", GetAgent(), CHAR_LINKS_MAX);
        return false;
    }
    // A default scale other than 1 in the character's model file overrides the caller's scale.
    const float fileScale = ModelGetDefaultScale(m_model);
    if (fileScale != 1)
        scale = fileScale;
    CharLink link = { kind, key, false, { nullptr, nullptr }, { 0, 0 } };
    // The kinds with a model for each hand create two from the same file; DropLink looks at both
    // places and skips the empty one.
    const unsigned count = (kind == 5 || kind == CHAR_LINK_HANDS) ? 2 : 1;
    const MathVec3 at = GetPosition();
    for (unsigned i = 0; i < count; ++i) {
        HModel model = ModelCreate(path, &at, 0, nullptr);
        // A model that cannot be created leaves its place null; the entry is still recorded and
        // true returned.
        if (!model)
            continue;
        if (scale != 0 && scale != 1)
            ModelSetScale(model, scale);
        ModelSetRenderFlags(model, CHAR_LINK_RENDER_FLAGS);
        link.keys[i] = LinkKey(kind, model, i);
        ModelLink(m_model, link.keys[i], model, 0);
        link.models[i] = model;
    }
    m_links.push_back(link);
    return true;
}

// Unlinks and closes the models but leaves the entry in m_links: the caller erases it or clears
// the list. The null written after closing makes a second call on the same entry harmless.
void CCharData::DropLink(CharLink & link) {
    for (unsigned i = 0; i < 2; ++i) {
        if (!link.models[i])
            continue;
        if (m_model)
            ModelUnlink(m_model, link.keys[i], link.models[i]);
        HandleClose(link.models[i]);
        link.models[i] = nullptr;
    }
}

// With fade, the longest time that any of the entry's models still needs decides: above 0 the
// entry stays, marked as fading, until its trigger leads to LinkFaded; at 0 it goes at once. Two
// hand models that need 0.5 and 1.2 seconds both stay for 1.2.
void CCharData::RemoveLink(size_t index, bool fade) {
    CharLink & link = m_links[index];
    float left = 0;
    if (fade)
        for (HModel model : link.models)
            if (model)
                left = std::max(left, ModelStopEmitting(model));
    if (left > 0) {
        // Its particles end first.
        link.fading = true;
        StartTrigger(CHAR_TRIGGER_LINK_FADED, left, link.kind, link.key);
        return;
    }
    DropLink(link);
    m_links.erase(m_links.begin() + (ptrdiff_t)index);
}

void CCharData::RemoveLinks(uint8_t kind, uint32_t key) {
    // Walks backwards because RemoveLink may erase the entry at i, which moves only those already
    // visited.
    for (size_t i = m_links.size(); i-- > 0;)
        if (m_links[i].kind == kind && m_links[i].key == key && !m_links[i].fading)
            RemoveLink(i, true);
}

void CCharData::RemoveLinksBut(uint8_t keep, bool fade) {
    for (size_t i = m_links.size(); i-- > 0;)
        if (m_links[i].kind != keep && !m_links[i].fading)
            RemoveLink(i, fade);
}

// Ends what RemoveLink left fading. The fading test spares an entry of the same kind and key that
// was attached in the meantime.
void CCharData::LinkFaded(uint8_t kind, uint32_t key) {
    for (size_t i = m_links.size(); i-- > 0;) {
        if (m_links[i].kind == kind && m_links[i].key == key && m_links[i].fading) {
            DropLink(m_links[i]);
            m_links.erase(m_links.begin() + (ptrdiff_t)i);
        }
    }
}

void CCharData::DropAllLinks() {
    for (CharLink & link : m_links)
        DropLink(link);
    m_links.clear();
}

unsigned CCharData::GetLinkCount(uint8_t kind) const {
    unsigned count = 0;
    for (const CharLink & l : m_links)
        count += l.kind == kind;
    return count;
}

// Weapon visuals.

void CCharData::SetHandSlot(unsigned slot, uint16_t item) {
    CompositeSetSlotItem(GetComposite(), slot, item, 0);
    // A form holds the hands' items too.
    if (m_transformComposite && slot < 2)
        CompositeSetSlotItem(m_transformComposite, slot, item, 0);
}

void CCharData::RemoveWeaponLinks() {
    // Fading entries are not skipped here: weapon models go at once, so an old one cannot overlap
    // its replacement.
    for (uint8_t kind : { CHAR_LINK_HANDS, CHAR_LINK_LEFT, CHAR_LINK_RIGHT, CHAR_LINK_BACK })
        for (size_t i = m_links.size(); i-- > 0;)
            if (m_links[i].kind == kind)
                RemoveLink(i, false);
}

// Rebuilds the weapon look from the status word. The old link objects go first in every case; then
// the hands' slots are restored, or each is emptied for a link object that stands in for the item.
void CCharData::ApplyWeaponVisuals() {
    RemoveWeaponLinks();
    const CharWeaponVisual v = CharWeaponVisualsFor(m_status, m_main.type, m_off.type);
    switch (v.action) {
        case CharVisualAction::NONE:
            return;
        case CharVisualAction::RESTORE:
            SetHandSlot(0, m_main.item);
            SetHandSlot(1, m_off.item);
            // Works out the weapon kind from the items again, undoing a kind that an earlier
            // replacement wrote over it.
            SetItems(m_main, m_off);
            return;
        case CharVisualAction::REPLACE:
            break;
    }
    if (v.mainFile) {
        SetHandSlot(0, 0);
        AttachLink(CHAR_LINK_RIGHT, 0, v.mainFile, 1, 0);
    } else {
        SetHandSlot(0, m_main.item);
    }
    if (v.offFile) {
        SetHandSlot(1, 0);
        AttachLink(v.offKind, 0, v.offFile, 1, 0);
    } else {
        SetHandSlot(1, m_off.item);
    }
    // Kind 0 leaves the present weapon kind alone. A new kind is written straight into m_weapon,
    // and the idle or combat stance playing is started again to suit it.
    if (v.kind) {
        const uint8_t before = m_weapon.kind;
        m_weapon.kind = v.kind;
        ReplayForWeaponKind(before);
    }
}

// Gives way to the weapon visuals: while any of their status bits is set, their links and slots
// stay untouched. Otherwise main type 2 with the status bit set empties slot 0 and attaches file
// 153621.
void CCharData::ApplyMainHandVisual() {
    if (m_status & CHAR_STATUS_WEAPON_VISUALS)
        return;
    RemoveWeaponLinks();
    if (!m_main.item)
        return;
    const CharLinkChoice choice = CharMainHandVisual(m_main.type);
    if (m_main.type == 6 || !(m_status & CHAR_STATUS_MAIN_HAND_VISUAL)) {
        SetHandSlot(0, m_main.item);
        return;
    }
    if (!choice.kind)
        return;
    SetHandSlot(0, 0);
    AttachLink(choice.kind, 0, choice.file, 1, 0);
}

// Records the item first, since both visual methods read m_main and m_off, and then lets the
// status word decide whether the slot shows the item or a replacement.
void CCharData::EquipHand(unsigned slot, const CharHand & hand) {
    if (slot == 0)
        SetItems(hand, m_off);
    else
        SetItems(m_main, hand);
    if (m_status & CHAR_STATUS_WEAPON_VISUALS) {
        ApplyWeaponVisuals();
        // An emptied hand's slot is cleared even if the visuals have just written to it.
        if (!hand.item)
            SetHandSlot(slot, 0);
        return;
    }
    if (slot == 0 && (m_status & CHAR_STATUS_MAIN_HAND_VISUAL)) {
        ApplyMainHandVisual();
        if (!hand.item)
            SetHandSlot(0, 0);
        return;
    }
    SetHandSlot(slot, hand.item);
}
