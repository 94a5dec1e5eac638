// The character view record: its construction over the agent's display
// data, the frame's fade and status bar, colour, filter, hit test and
// destruction.
#include "zq/agentview/avcharview.h"

#include "zq/agentview/av.h"

#include "zq/agentview/avcharanim.h"
#include "zq/agentview/avcharbar.h"
#include "zq/agentview/avcharequip.h"
#include "zq/agentview/aveffect.h"
#include "zq/agentview/avfootprint.h"
#include "zq/agentview/avghost.h"
#include "zq/agentview/avitem.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/avselect.h"
#include "zq/agentview/avsound.h"
#include "zq/agentview/avutil.h"

#include "zq/composite/composite.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"

#include "engine/agent/agent.h"
#include "engine/controls/ctlmarkup.h"
#include "engine/frame/frame.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/model/mdlapi.h"
#include "engine/text/text.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/rand.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charequip.h"
#include "zq/char/cli/charmove.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/chartitle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

using IAgentView::CCharData;

namespace {

// The filter's bits of the allegiances 1..6: the allegiance itself, a dead
// one rejected, a living one rejected.
constexpr uint32_t ALLEGIANCE_BITS[CHAR_ALLEGIANCE_LAST] = { 0x1, 0x2, 0x8, 0x10, 0x40, 0x80 };
// Indexed by allegiance minus 1: for allegiance 3, 0x2000 rejects a dead character and 0x100000 a
// living one.
constexpr uint32_t DEAD_REJECT_BITS[CHAR_ALLEGIANCE_LAST] = { 0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000 };
constexpr uint32_t ALIVE_REJECT_BITS[CHAR_ALLEGIANCE_LAST] = { 0x40000, 0x80000, 0x100000, 0x200000, 0x400000, 0x800000 };
constexpr uint32_t FILTER_PLAYER = 0x100;
constexpr uint32_t FILTER_HENCHMAN = 0x20;
constexpr uint32_t FILTER_MARKED = 0x4;
constexpr uint32_t FILTER_REJECT_FILTERED_DEAD = 0x20000;
constexpr uint32_t FILTER_WEIGHT_DEAD = 0x4000000;
constexpr uint32_t FILTER_REJECT_FOCUS = 0x2000000;
constexpr uint32_t FILTER_WEIGHT_ALLEGIANCE_6 = 0x8000000;

// Hovered, targeted or the secondary target: the bar is highlighted and
// kept current even when full.
constexpr uint32_t BAR_SHOWN_FLAGS = AV_FLAG_HOVER | AV_FLAG_TARGETED | AV_FLAG_SECONDARY;

// The body's share of the height that a ray hits: living from 0.2 to 0.8
// of it above the ground, dead from the ground to 0.2.
constexpr float HIT_LOW = 0.2f;
constexpr float HIT_HIGH = 0.8f;

// Shared by the characters' bars and made by CharViewsInitialize. A character constructed while
// this is null gets no bar.
HGrMaterial s_barMaterial = nullptr;
// The template from which the constructor clones each character's pointer.
HGrModel s_pointerModel = nullptr;

// Two layers of the art, as the bar and the pointer draw it.
HGrMaterial BarMaterial (FileId file) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(file, path);
    HGrTexture texture = GrTextureCreateFromFile(path, 0);
    if (!texture) {
        AvLog(2, "Status bar art %u not loaded", file);
        return nullptr;
    }
    // Both layers sample the one texture and differ in their flags.
    HGrTexture textures[2] = { texture, texture };
    const uint32_t ops[2] = { 7, 7 };
    const uint32_t texFlags[2] = { 0x18a, 0x180 };
    HGrMaterial material = GrMaterialCreate(2, textures, ops, texFlags, nullptr, nullptr, GR_MATERIAL_DISABLE_CULLING, 0);
    HandleClose(texture);
    return material;
}

// Closes the handle and forgets it.
template <class T>
void ForgetHandle (T & handle) {
    HandleCloseSafe(handle);
    handle = nullptr;
}

} // namespace

// Gives an empty hand for item 0 and for an item the client does not know, so callers need not
// check either before using the result.
CharHand CharHandOfItem (uint16_t item) {
    if (!item || !ItemCliValidate(item))
        return CHAR_HAND_EMPTY;
    return { item, ItemCliGetData(item).type, false, 0 };
}

// Builds a character that is complete at once, in an order that matters: status and flags first,
// then the bar, then the model, and last the animation and links that need the model.
CCharData::CCharData(AgentId agent, uint32_t classKey, uint8_t allegiance, uint32_t player)
    : AvAgent(agent, AV_TYPE_CHAR), m_class(classKey), m_player(player), m_allegiance(allegiance), m_effects(LinkOffsetOf(&EffectChar::m_link)), m_actions(LinkOffsetOf(&ActionChar::m_queueLink)), m_sideline(LinkOffsetOf(&ActionChar::m_queueLink)), m_triggers(LinkOffsetOf(&CTrigger::m_listLink)) {
    if (player && player == MissionCliGetPlayerId())
        m_charFlags |= CHAR_FLAG_SELF;
    // The display data exists from here on (the id was checked by the
    // creator).
    CharVisGet(agent);
    m_status = CharVisGetStatus(agent);
    // One that is dead from the start has no death to show: it lies along the ground, and
    // m_shadowGone keeps UpdateShadow from making a shadow.
    if (m_status & CHAR_STATUS_DEAD) {
        m_charFlags |= CHAR_FLAG_DEAD;
        m_shadowGone = true;
        SetAlignToGround(true);
    }
    if (ComputePartySide())
        m_charFlags |= CHAR_FLAG_PARTY_SIDE;
    // The status bar: four quads of a fixed index list over the shared
    // material, full and not highlighted.
    if (s_barMaterial) {
        m_barGeometry = GrDynasetCreate(CHAR_BAR_FVF, 0);
        // A failed buffer leaves the character without a bar; WriteBar and Animate both test for
        // that.
        if (m_barGeometry) {
            uint16_t indices[CHAR_BAR_INDICES];
            CharBarIndices(indices);
            GrDynasetSetIndices(m_barGeometry, CHAR_BAR_INDICES, indices);
            HGrGeoset geoset = reinterpret_cast<HGrGeoset>(m_barGeometry);
            m_barModel = GrModelCreate(1, &geoset, &s_barMaterial, nullptr, nullptr);
            WriteBar();
        }
    }
    if (s_pointerModel)
        m_pointer = GrModelClone(s_pointerModel);
    BuildAppearance();
    if (m_status & CHAR_STATUS_RISEN) {
        m_charFlags |= CHAR_FLAG_MADE_LYING;
        const CharVisibleData * data = CharVisFind(agent);
        const uint8_t style = data ? data->poseStyle : 0;
        // Styles count from 1, so style 1 picks entry 0. Style 0 and styles past the table give
        // sequence 0, which leads to the plain lying pose below.
        const uint32_t sequence = style >= 1 && style <= std::size(CHAR_POSE_SEQUENCES) ? CHAR_POSE_SEQUENCES[style - 1] : 0;
        const int index = sequence && m_model ? SeqPick(m_model, sequence, 0) : -1;
        if (index >= 0)
            PlayAnimation(CHAR_ANIM_LYING_POSE, sequence, index, INFINITY);
        else
            PlayAnimation(CHAR_ANIM_LYING_POSE, 0, -1, 0);
    } else {
        // The weapon kind and alert state play no part yet; later changes replay the idle through
        // SetItems or other calls.
        PlayAnimation(CharAnimIdle(m_status, false, false), 0, -1, 0);
    }
    StartIdleFidget();
    if (m_status & CHAR_STATUS_MARKED)
        AttachLink(CHAR_LINK_STATUS, 0, CHAR_LINK_STATUS_FILE, 1, 0);
}

// Makes the base look anew: the old composites, animation data and link objects go, then a
// player's look comes from its appearance record and any other character's from its class.
// Equipment set on the old composite is lost, which is why RefreshAppearance saves it.
void CCharData::BuildAppearance() {
    // A form ends first: the look goes under it.
    if (m_transformId)
        EndTransform();
    // Cleared as well as released, because LinkKey fetches the data again when it finds null.
    if (m_animData) {
        CharAnimRelease(m_animData);
        m_animData = nullptr;
    }
    DropAllLinks();
    ForgetHandle(m_playerComposite);
    ForgetHandle(m_monsterComposite);
    // Half resolution for others' characters away from the game maps.
    const bool own = TestCharFlags(CHAR_FLAG_SELF);
    const unsigned resolution = !own && MissionCliGetMap() != MISSION_MAP_GAME ? 1 : 0;
    const MathVec3 at = GetPosition();
    HModel model = nullptr;
    float scale = 1;
    if (m_player) {
        if (const CharPlayerRecord * record = CharCliPlayerGetRecord(m_player))
            m_playerComposite = CompositeCreatePlayer(own ? CHAR_COMPOSITE_FLAGS_OWN : 0, resolution, record->appearance, &at, &model, &scale);
    } else if (const uint32_t file = CharCliMonsterClassGet(m_class).modelFileId; file && file <= FILE_ID_PATH_MAX) {
        m_monsterComposite = CompositeCreateMonsterForAgent(GetAgent(), m_class, &at, &model, &scale);
    }
    // With no model there is nothing to scale or to hang links on; m_animData stays null.
    if (!model)
        return;
    // SetModel comes before the close, so the record holds the model by the time the local handle
    // goes.
    SetModel(model);
    HandleClose(model);
    m_animData = CharAnimGet(m_model, (ClassFlags() & CHAR_CLASS_FLAG_IDLE_VARIANTS) != 0);
    AttachMissionLink();
    if (own && m_playerComposite)
        CompositeSetControlledPlayer(m_playerComposite);
    // Both bounds are excluded, and a NaN fails the test too. A refused scale is logged and the
    // present one stays.
    if (scale > CHAR_COMPOSITE_SCALE_MIN && scale < CHAR_COMPOSITE_SCALE_MAX)
        SetScale(scale, false);
    else
        AvLog(2, "Agent %u: composite scale %g kept at 1", GetAgent(), (double)scale);
    // Remembered for EndTransform, as a form may bring its own scale.
    m_baseScale = GetScale();
}

// Adds the mission's link object to players in two mission types. BuildAppearance and EndTransform
// both call it, since each has removed link objects before.
void CCharData::AttachMissionLink() {
    const unsigned type = MissionCliGetMissionType();
    if (m_player && (type == CHAR_LINK_MISSION_TYPE_A || type == CHAR_LINK_MISSION_TYPE_B))
        AttachLink(CHAR_LINK_MISSION, 0, CHAR_LINK_MISSION_FILE, 1, 0);
}

// Rebuilds the look without losing equipment or form. Items and form are read first because
// BuildAppearance closes the composites and ends the form.
void CCharData::RefreshAppearance() {
    unsigned items[CHAR_EQUIP_SLOTS] = {};
    for (unsigned s = 0; s < CHAR_EQUIP_SLOTS; ++s)
        items[s] = CompositeGetSlotItemId(GetComposite(), s);
    // A form stands over the look: the look is rebuilt under it.
    const uint32_t form = m_transformId;
    // Ended here with the id saved, since EndTransform sets m_transformId to 0.
    if (form)
        EndTransform();
    BuildAppearance();
    for (unsigned s = 0; s < CHAR_EQUIP_SLOTS; ++s)
        if (items[s])
            CompositeSetSlotItem(GetComposite(), s, items[s], 0);
    // The form comes back after the items are in place, so that ending it later uncovers the
    // dressed look.
    if (form)
        Transform(form);
    RefreshTeamColor();
    PlayAnimation(CHAR_ANIM_FIDGET_LOOK, 0, -1, 0);
}

// Makes a second, independent model of what the character shows now: its form, its player look
// with the equipment, or its class. Both handles are handed to the caller, who has to close them;
// neither is kept here.
bool CCharData::CopyAppearance(HModel * outModel, HHandle * outComposite) {
    *outModel = nullptr;
    *outComposite = nullptr;
    const MathVec3 at = GetPosition();
    HModel model = nullptr;
    const void * composite = nullptr;
    if (m_transformId) {
        composite = CompositeCreateMonsterForAgent(GetAgent(), m_transformId, &at, &model, nullptr);
    } else if (m_player) {
        const CharPlayerRecord * record = CharCliPlayerGetRecord(m_player);
        if (record) {
            HCompositePlayer copy = CompositeCreatePlayer(0, 0, record->appearance, &at, &model, nullptr);
            // The test of copy inside the loop condition skips the dressing when no composite
            // could be made.
            for (unsigned s = 0; copy && s < CHAR_EQUIP_SLOTS; ++s)
                if (const unsigned item = CompositeGetSlotItemId(GetComposite(), s))
                    CompositeSetSlotItem(copy, s, item, 0);
            composite = copy;
        }
    } else if (const uint32_t file = CharCliMonsterClassGet(m_class).modelFileId; file && file <= FILE_ID_PATH_MAX) {
        composite = CompositeCreateMonsterForAgent(GetAgent(), m_class, &at, &model, nullptr);
    }
    if (model)
        ModelPlaySequence(model, CHAR_SEQ_COPY, 0);
    *outModel = model;
    *outComposite = const_cast<HHandle>(static_cast<const HandleRec *>(composite));
    // The result tells of the composite alone; the caller reads the model from outModel, which may
    // be null.
    return composite != nullptr;
}

// Puts the look of another class over the base look, which stays alive underneath. An unusable
// model file is refused before anything is changed.
bool CCharData::Transform(uint32_t classId) {
    const uint32_t file = CharCliMonsterClassGet(classId).modelFileId;
    if (!file || file > FILE_ID_PATH_MAX) {
        AvLog(2, "Agent %u: no form of class %u", GetAgent(), classId);
        return false;
    }
    RemoveLinksBut(CHAR_LINK_KEEP, false);
    // Going from one form to another releases only the old form's animation data. On the first
    // form the base data moves to m_baseAnimData instead, and later forms must not overwrite it.
    if (m_transformComposite) {
        CharAnimRelease(m_animData);
        m_animData = nullptr;
        ForgetHandle(m_transformComposite);
    } else {
        m_baseAnimData = m_animData;
        m_animData = nullptr;
    }
    // Runs while the old model is still the character's, before SetModel swaps it.
    HurtFlash(false);
    m_transformId = classId;
    const MathVec3 at = GetPosition();
    HModel model = nullptr;
    float scale = 1;
    m_transformComposite = CompositeCreateMonsterForAgent(GetAgent(), classId, &at, &model, &scale);
    if (model) {
        SetModel(model);
        HandleClose(model);
        m_animData = CharAnimGet(m_model, (ClassFlags() & CHAR_CLASS_FLAG_IDLE_VARIANTS) != 0);
    }
    if (scale > CHAR_COMPOSITE_SCALE_MIN && scale < CHAR_COMPOSITE_SCALE_MAX)
        SetScale(scale, false);
    // The form's composite is new and empty, so both hands are given to it here; SetHandSlot keeps
    // it current from then on.
    CompositeSetSlotItem(m_transformComposite, 0, m_main.item, 0);
    CompositeSetSlotItem(m_transformComposite, 1, m_off.item, 0);
    uint32_t sequence;
    int index;
    float length, execute;
    // A form whose model has no transform sequence goes straight to its idle.
    if (ResolveAnimation(CHAR_ANIM_TRANSFORM, &sequence, &index, &length, &execute))
        PlayAnimation(CHAR_ANIM_TRANSFORM, sequence, index, length);
    else
        PlayAnimation(CharAnimIdle(m_status, TestCharFlags(CHAR_FLAG_ALERT), false), 0, -1, 0);
    // Both are called because the link objects were dropped above. The second returns at once if
    // the status word has weapon visuals, so the two do not undo each other.
    ApplyWeaponVisuals();
    ApplyMainHandVisual();
    return true;
}

// Takes the form away and puts the base model, animation data and scale back. It does nothing
// without a form, so callers may call it freely.
void CCharData::EndTransform() {
    if (!m_transformId)
        return;
    RemoveLinksBut(CHAR_LINK_KEEP, false);
    if (m_animData)
        CharAnimRelease(m_animData);
    // Ownership moves back to m_animData, and the null that follows keeps the destructor from
    // releasing the same data twice.
    m_animData = m_baseAnimData;
    m_baseAnimData = nullptr;
    ForgetHandle(m_transformComposite);
    // Cleared before the idle plays, so the calls below already find the base look.
    m_transformId = 0;
    // CompositeGetModel returns a handle of its own, closed once SetModel has taken the model.
    if (HModel model = CompositeGetModel(GetComposite())) {
        SetModel(model);
        HandleClose(model);
    }
    SetScale(m_baseScale, false);
    AttachMissionLink();
    PlayAnimation(CharAnimIdle(m_status, TestCharFlags(CHAR_FLAG_ALERT), false), 0, -1, 0);
    ApplyWeaponVisuals();
    ApplyMainHandVisual();
}

// Takes the record apart from the outside in: shadow, actions and links go before the animation
// data and composites they were made with.
CCharData::~CCharData() {
    ReleaseShadow();
    DropActions();
    DropAllLinks();
    if (m_animData)
        CharAnimRelease(m_animData);
    if (m_baseAnimData)
        CharAnimRelease(m_baseAnimData);
    // Done while the sound and model can still be reached, since it stops the one and removes a
    // layer from the other.
    LipSyncStop();
    // The character's last sound plays out without it.
    if (m_sound)
        SndDetach(m_sound);
    HandleCloseSafe(m_transformComposite);
    HandleCloseSafe(m_playerComposite);
    HandleCloseSafe(m_monsterComposite);
    HandleCloseSafe(m_pointer);
    HandleCloseSafe(m_barModel);
    HandleCloseSafe(m_barGeometry);
    // Destroying an effect must unlink it, or the loop would find the same head again.
    while (EffectChar * effect = m_effects.Head())
        AvEffectCharDestroy(effect);
    m_effectCount = 0;
    // The display data of a party member is left in place and outlives its record.
    if (!TestCharFlags(CHAR_FLAG_PARTY_SIDE))
        CharVisReset(GetAgent());
    // Gives back the alert that this character added, so that the manager's adds and releases stay
    // paired.
    if (TestCharFlags(CHAR_FLAG_ALERT)) {
        m_charFlags &= ~CHAR_FLAG_ALERT;
        if (TestCharFlags(CHAR_FLAG_PARTY_SIDE))
            ManagerReleaseAlert();
    }
}

// Asks the client on each call instead of keeping a copy, so a changed class shows at once.
uint32_t CCharData::ClassFlags() const {
    return CharCliAgentGetClassData(GetAgent()).flags;
}

namespace {

// A stream of its own: fidgets neither disturb other random draws nor depend on them, and the same
// seed repeats the same delays.
TRandom s_fidgetRandom = { RANDOM_ZERO_SEED, RANDOM_ZERO_SEED };

} // namespace

void CharViewSeedFidgets (uint32_t seed) {
    RandomSeed(&s_fidgetRandom, seed);
}

// Sets the timer for the next fidget, with any earlier one cancelled first so that just one is
// pending. No timer starts during a cinematic.
void CCharData::StartIdleFidget() {
    CancelTriggers(CHAR_TRIGGER_IDLE_FIDGET, true);
    if (ManagerTestFlags(MANAGER_FLAG_CINEMATIC))
        return;
    // With r = 0.5 a player waits 12.5 seconds, a class with idle variants 230 and any other
    // character 10.
    const float r = RandomNextFloat(&s_fidgetRandom);
    float delay;
    if (m_player)
        delay = 5 + 15 * r;
    else if (ClassFlags() & CHAR_CLASS_FLAG_IDLE_VARIANTS)
        delay = 60 + 340 * r;
    else
        delay = 5 + 10 * r;
    StartTrigger(CHAR_TRIGGER_IDLE_FIDGET, delay, 0, 0);
}

// Plays a fidget that suits the present idle: animations 0, 1 and 2 lead to 4, 5 and 6. Anything
// else that is playing is left alone.
void CCharData::IdleFidget() {
    if (!ManagerTestFlags(MANAGER_FLAG_CINEMATIC)) {
        switch (m_animation) {
            case 0:
                PlayAnimation(4, 0, -1, 0);
                break;
            case 1:
                PlayAnimation(5, 0, -1, 0);
                break;
            case 2: {
                // The value 0xffffffff stands for no variant and leads to the common fidget 6.
                const uint32_t variant = (ClassFlags() & CHAR_CLASS_FLAG_IDLE_VARIANTS) && m_animData ? CharAnimRandomIdle(m_animData) : 0xffffffff;
                const int index = variant != 0xffffffff && m_model ? SeqPick(m_model, variant, 0) : -1;
                // When a variant was chosen but the model lacks its sequence, nothing plays this
                // time.
                if (index >= 0)
                    PlayAnimation(CHAR_ANIM_EMOTE, variant, index, 0);
                else if (variant == 0xffffffff)
                    PlayAnimation(6, 0, -1, 0);
                break;
            }
            default:
                break;
        }
    }
    // Set again even if nothing played, or the character would stop fidgeting for good.
    StartIdleFidget();
}

// The primary profession from the display data wins; the class's own profession counts only if its
// flags say so, and 0 is the answer for neither.
uint8_t CCharData::StepKind() const {
    if (const uint8_t primary = CharVisGetProfession(GetAgent(), 0))
        return primary;
    const CharClassData cls = CharCliAgentGetClassData(GetAgent());
    return (cls.flags & CHAR_CLASS_FLAGS_OWN_PROFESSION) ? cls.profession : 0;
}

// Either source is enough: QueueStatus sets the flag ahead of the queued effect, and the display
// data may know of a death that ChangeStatus has not handled yet.
bool CCharData::IsDead() const {
    return TestCharFlags(CHAR_FLAG_DEAD) || (CharVisGetStatus(GetAgent()) & CHAR_STATUS_DEAD);
}

// Away from game maps every player and henchman counts. On a game map the own party's list
// decides, and a character in none of the three groups counts only as a companion.
bool CCharData::ComputePartySide() const {
    const uint32_t flags = ClassFlags();
    if (MissionCliGetMap() != MISSION_MAP_GAME)
        return m_player || (flags & CHAR_CLASS_FLAG_HENCHMAN);
    // On a game map: the members the own party lists.
    unsigned position;
    if (m_player)
        return PartyCliFindPlayer(0, m_player, &position);
    if (flags & CHAR_CLASS_FLAG_HENCHMAN)
        return PartyCliFindHenchman(0, GetAgent(), &position);
    if (flags & CHAR_CLASS_FLAG_HERO)
        return PartyCliFindHero(0, GetAgent(), &position);
    return CharCliAgentIsCompanion(GetAgent());
}

void CCharData::UpdatePartySide() {
    const bool was = TestCharFlags(CHAR_FLAG_PARTY_SIDE);
    const bool now = ComputePartySide();
    if (was == now)
        return;
    // The flag is known to differ, so a toggle sets it right. An alert character that changes
    // sides must also add or give back its alert at the manager.
    m_charFlags ^= CHAR_FLAG_PARTY_SIDE;
    if (TestCharFlags(CHAR_FLAG_ALERT)) {
        if (now)
            ManagerAddAlert();
        else
            ManagerReleaseAlert();
    }
}

// Equal calls are ignored, so one change leads to at most one add or release at the manager.
void CCharData::SetAlert(bool on) {
    if (on == TestCharFlags(CHAR_FLAG_ALERT))
        return;
    m_charFlags ^= CHAR_FLAG_ALERT;
    if (TestCharFlags(CHAR_FLAG_PARTY_SIDE)) {
        if (on)
            ManagerAddAlert();
        else
            ManagerReleaseAlert();
    }
}

void CCharData::SetAllegiance(uint8_t allegiance) {
    if (allegiance < CHAR_ALLEGIANCE_FIRST || allegiance > CHAR_ALLEGIANCE_LAST) {
        AvLog(2, "Agent %u: allegiance %u refused", GetAgent(), allegiance);
        return;
    }
    m_allegiance = allegiance;
}

// Sets a target that Update moves toward. From 1 to 0 in 500 milliseconds the rate is -2 per
// second, and a call during a fade starts from the present value.
void CCharData::Fade(float target, uint32_t milliseconds) {
    // Written as a negation so that a NaN is refused too.
    if (!(target >= 0 && target <= 1)) {
        AvLog(2, "Agent %u: fade to %g refused", GetAgent(), (double)target);
        return;
    }
    m_fadeTarget = target;
    // No time means at once; it also avoids dividing by 0.
    if (!milliseconds) {
        m_fade = target;
        m_fadeRate = 0;
    } else {
        m_fadeRate = (target - m_fade) / ((float)milliseconds / 1000);
    }
}

// The one place where the items decide the weapon kind and sound. A hand without an item becomes
// the whole empty hand, so stale type or sound values cannot reach CharWeaponForItems.
void CCharData::SetItems(const CharHand & main, const CharHand & off) {
    m_main = main.item ? main : CHAR_HAND_EMPTY;
    m_off = off.item ? off : CHAR_HAND_EMPTY;
    const uint8_t kind = m_weapon.kind;
    m_weapon = CharWeaponForItems(m_main.type, m_off.type, m_main.has598, m_main.ownSound);
    ReplayForWeaponKind(kind);
}

// The idle and the combat stance have a sequence per weapon kind: a new
// kind plays them again in its own.
void CCharData::ReplayForWeaponKind(uint8_t before) {
    if (m_weapon.kind != before && (m_animation == 2 || m_animation == 3))
        PlayAnimation(m_animation, 0, -1, 0);
}

// Puts a status word into the effect queue, so that it takes its turn behind earlier effects.
void CCharData::QueueStatus(uint32_t kind, uint32_t status) {
    if (kind != CHAR_EFFECT_STATUS_SET && kind != CHAR_EFFECT_STATUS_CHANGE) {
        AvLog(2, "Agent %u: status effect kind %u refused", GetAgent(), kind);
        return;
    }
    // A set shows dead or alive at once.
    if (kind == CHAR_EFFECT_STATUS_SET) {
        const bool dead = (status & CHAR_STATUS_DEAD) != 0;
        m_charFlags = dead ? m_charFlags | CHAR_FLAG_DEAD : m_charFlags & ~CHAR_FLAG_DEAD;
        SetAlignToGround(dead);
    }
    // The five other payload words are zero.
    const uint32_t payload[6] = { status };
    QueueEffect(kind, payload);
}

// Gives the splash effect for a kind of ground, or 0 for ground that does not splash.
FileId CharStepSplash (uint32_t groundKind) {
    switch (groundKind) {
        case 4:
            return 9167;
        case 44:
            return 51367;
        case 24:
            return 74041;
        case 48:
            return 153614;
        default:
            return 0;
    }
}

void CCharData::OnTrigger(CTrigger * trigger) {
    switch (trigger->m_kind) {
        case CHAR_TRIGGER_FOOTSTEP:
            // The trigger's value tells the feet apart: 0 is foot 0, anything else foot 1, which
            // keeps the index within CHAR_FOOT_KEY.
            Footstep(trigger->m_value ? 1 : 0);
            break;
        case CHAR_TRIGGER_IDLE_FIDGET:
            IdleFidget();
            break;
        case CHAR_TRIGGER_SWING_SOUND:
            // Heard only once the character was drawn; the weapon's own
            // model stands in the base model while the hands hold none.
            if (m_model && TestFlags(AV_FLAG_DRAWN))
                AvPlayModelSound(m_model, CHAR_SWING_SOUND_INDEX, GetPosition(), TestCharFlags(CHAR_FLAG_FOCUS));
            break;
        default:
            // Kinds not handled here belong to the actions.
            OnActionTrigger(trigger);
            break;
    }
}

// One step in four parts: a splash, the sound of the ground, the sound of the footwear and a
// print. All but the splash are made for every character.
void CCharData::Footstep(unsigned foot) {
    const MathVec3 & p = GetPosition();
    const bool focus = TestCharFlags(CHAR_FLAG_FOCUS);
    const AgentPoint ground = { p.x, p.y, GetPlane(), 0 };
    uint32_t kind;
    // Water covers whatever the map's surface is; one mission is excepted and uses the surface
    // below.
    if (TestCharFlags(CHAR_FLAG_IN_WATER) && MissionCliGetMissionId() != CHAR_MISSION_DRY_WATER)
        kind = TestCharFlags(CHAR_FLAG_DEEP_WATER) ? CHAR_GROUND_DEEP_WATER : CHAR_GROUND_WATER;
    else
        kind = MapGetSurfaceType(ground);
    // Splashes are limited to the focus character.
    if (focus) {
        if (const FileId splash = CharStepSplash(kind)) {
            MathVec3 velocity;
            GetVelocity(&velocity);
            AvEffectModel effect = {};
            effect.owner = GetAgent();
            effect.fileId = splash;
            effect.mode = AV_EFFECT_AT_POINT;
            // Placed 0.06 seconds ahead along the movement: at 300 units per second that is 18
            // units.
            effect.point = { p.x + 0.06f * velocity.x, p.y + 0.06f * velocity.y, p.z };
            AvEffectSubmit(effect);
        }
    }
    // An unknown surface counts as 4 on plane 0 and as 12 elsewhere. This comes after the splash
    // test, as kind 4 would otherwise splash on ground that is merely unknown.
    if (!kind)
        kind = GetPlane() == 0 ? 4 : 12;
    AvPlayTileStep(m_model, foot, StepKind(), kind / 4, p, focus);
    // The materials of the feet's and legs' slots (3 and 2); a character
    // without a player composite steps as bare.
    const uint32_t materials = m_playerComposite ? CharSlotMaterial((uint16_t)CompositeGetItemClassFlags(m_playerComposite, 3)) | CharSlotMaterial((uint16_t)CompositeGetItemClassFlags(m_playerComposite, 2)) : 0;
    AvPlayFootstep(0, materials, p, focus);
    MathVec3 at = p;
    // Without a drawn model, or without an attachment for the foot, the print lies at the
    // character's own position.
    if (!m_model || !TestFlags(AV_FLAG_DRAWN) || !AvGetAttachPoint(m_model, CHAR_FOOT_KEY[foot], &at))
        at = p;
    // With the flag the print kinds are 0 and 1 for the two feet, otherwise 2 and 3.
    const unsigned printKind = TestCharFlags(CHAR_FLAG_FOOTPRINT_STYLE) ? foot : (foot ? 3u : 2u);
    FootprintAdd(ground, at, GetFacing(), m_model ? ModelGetScale(m_model) : 1, printKind);
}

// Writes the quads again from m_barFill and m_barHighlight. Whoever changes either must call this,
// or the bar keeps its old look.
void CCharData::WriteBar() {
    if (!m_barGeometry)
        return;
    void * out = GrDynasetLockVertices(m_barGeometry, CHAR_BAR_VERTICES);
    CharBarBuild(m_barFill, m_barHighlight, static_cast<CharBarVertex *>(out));
    // The bounds are those of the whole bar, whatever its fill, and flat along x.
    GrDynasetUnlockVertices(m_barGeometry, { 0, -CHAR_BAR_HALF_LENGTH, -CHAR_BAR_HALF_HEIGHT }, { 0, CHAR_BAR_HALF_LENGTH, CHAR_BAR_HALF_HEIGHT });
}

// Places a bar or pointer at a height above the character. It works on a pushed world transform,
// so the caller's own is back afterwards.
void CCharData::PlaceOverHead(HGrModel model, float height, float scale) {
    // Up is toward negative z; the quad's plane turns to face the eye.
    const MathVec3 & p = GetPosition();
    const MathVec3 & eye = AvGetCameraEye();
    const float angle = std::atan2(eye.y - p.y, eye.x - p.x);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, { p.x, p.y, p.z - height });
    GrTransformRotate(GR_TRANSFORM_WORLD, angle, { 0, 0, 1 });
    GrTransformScale(GR_TRANSFORM_WORLD, scale);
    // The model takes the transform on top of the stack, so this has to come before the pop.
    GrModelSetTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
}

// Makes, advances or drops the shadow and tells whether it has already posed the model for this
// frame; Animate must know, or the sequence would advance twice.
bool CCharData::UpdateShadow(float seconds, float distance) {
    // None for a model that casts none, for a character the last frame did
    // not draw, from the shadows' range on, for one lying on the ground, or
    // once its death faded it.
    if ((ModelGetFileFlags(m_model) & CHAR_MODEL_FILE_NO_SHADOW) || !m_drawnModelCount || !(distance < ShadowGetDistanceMax()) || (m_status & CHAR_STATUS_RISEN) || (m_shadowGone && !m_shadow)) {
        ReleaseShadow();
        return false;
    }
    if (!m_shadow)
        m_shadow = ShadowCreate(m_model, GetPosition(), GetAgent() == ManagerGetFocusAgent());
    bool drawn = false;
    ShadowUpdate(m_shadow, m_model, GetPosition(), GetPlane(), seconds, 1, distance, &drawn);
    return drawn;
}

// The null lets UpdateShadow make a new shadow later.
void CCharData::ReleaseShadow() {
    ShadowDestroy(m_shadow);
    m_shadow = nullptr;
}

// Advances the model and adds to the list what is drawn besides it, returning how many models that
// makes. The list must exist whenever the character is visible, since bar and pointer are added to
// it.
unsigned CCharData::Animate(bool skip, float seconds, TArray<HGrModel> * models) {
    UpdateDrawAlpha();
    // The sequence runs at its animation's speed, also unseen.
    float scaled = (m_animScale == 0 ? 1 : m_animScale) * seconds;
    // A negative, too large or NaN step is logged and taken as 0, so the pose stands still for a
    // frame instead of jumping.
    if (!(scaled >= 0 && scaled < CHAR_ANIM_ELAPSED_MAX)) {
        AvLog(2, "scale=%g elapsed=%g", (double)m_animScale, (double)seconds);
        scaled = 0;
    }
    // Unseen characters still advance, with no list to draw into, so that their sequence is at the
    // right place when they appear.
    if (skip || !GetDrawAlpha()) {
        ReleaseShadow();
        if (m_model)
            ModelUpdate(m_model, scaled, nullptr, 0);
        return 0;
    }
    const float distance = AvGetCameraDistance(GetPosition());
    unsigned drawn = 0;
    if (m_model) {
        // A projected shadow drew this frame's pose already: the model
        // keeps it.
        const bool posed = UpdateShadow(scaled, distance);
        // Zero seconds when the shadow has advanced the model already.
        ModelUpdate(m_model, posed ? 0 : scaled, models, 0);
        ++drawn;
    } else {
        ReleaseShadow();
    }
    const bool highlight = TestFlags(BAR_SHOWN_FLAGS);
    // The vertices are written again only when the highlight changes, not on every frame.
    if (highlight != m_barHighlight) {
        m_barHighlight = highlight;
        WriteBar();
    }
    // Over others' living characters off outposts, near enough and not too
    // near, while the agents show: highlighted or hurt.
    const bool barShown = !TestCharFlags(CHAR_FLAG_SELF) && !IsDead() && MissionCliGetMap() != MISSION_MAP_OUTPOST && distance >= CHAR_BAR_NEAREST && distance <= CHAR_BAR_FARTHEST && ManagerAgentsShown() && (highlight || m_barFill < 1);
    if (m_barModel && barShown) {
        PlaceOverHead(m_barModel, GetHeight() + CHAR_BAR_HEIGHT, highlight ? CHAR_BAR_HIGHLIGHT_SCALE : 1);
        models->ArrayAdd(m_barModel);
        ++drawn;
    }
    if (m_pointer && TestFlags(AV_FLAG_TARGETED)) {
        // The sine moves the pointer up and down by CHAR_POINTER_BOB around its height.
        PlaceOverHead(m_pointer, GetHeight() + CHAR_POINTER_HEIGHT + CHAR_POINTER_BOB * std::sin(CharMarkerGetAngle()), CHAR_POINTER_SCALE);
        models->ArrayAdd(m_pointer);
        ++drawn;
    }
    // Worked out before the flag is set, because afterwards the first drawing could no longer be
    // told from the rest.
    const bool first = drawn && !TestFlags(AV_FLAG_DRAWN);
    SetFlag(AV_FLAG_DRAWN, drawn != 0);
    if (first)
        RefreshTeamColor();
    return drawn;
}

void CCharData::Flush() {
    FlushActions(true);
}

void CCharData::ApplyEffects() {
    // In queue order: the first effect bound to an action holds back those
    // behind it, so that a death never shows before the blow that caused it.
    while (EffectChar * effect = m_effects.Head()) {
        // Such an effect waits for its action and the rest of the queue waits with it; Update
        // tries again on the next frame.
        if (effect->m_actionLink.IsLinked())
            break;
        ApplyEffect(*effect);
        AvEffectCharDestroy(effect);
        // Kept equal to the queue's length: Update takes new health only when it is 0.
        --m_effectCount;
    }
}

// Shows one effect and leaves its destruction to the caller. The action is passed on to damage and
// other effects and is null when the queue applies them by itself.
void CCharData::ApplyEffect(const EffectChar & effect, const ActionChar * action) {
    if (effect.m_code == CHAR_EFFECT_AT) {
        // Standing on the ground of its plane, for its whole seconds (0:
        // one pass of its sequence).
        float x, y;
        // The payload words hold the bits of floats, so they are copied as bytes; a cast would
        // convert the integer's value instead.
        std::memcpy(&x, &effect.m_payload[1], 4);
        std::memcpy(&y, &effect.m_payload[2], 4);
        AvEffectModel model = {};
        // The low 16 bits are the seconds and the next 8 the team colour: 0x00030005 means 5
        // seconds in colour 3.
        model.duration = (float)(effect.m_payload[4] & 0xffff);
        model.teamColor = (effect.m_payload[4] >> 16) & 0xff;
        model.fileId = AvEffectGetFile(effect.m_payload[0]);
        if (!model.fileId)
            return;
        model.mode = AV_EFFECT_AT_POINT;
        // The payload has no height, so it comes from the map at that point and plane.
        model.point = { x, y, MapGetAltitude({ x, y, effect.m_payload[3], 0 }, 0) };
        AvEffectSubmit(model);
        return;
    }
    if (effect.m_code == CHAR_EFFECT_DAMAGE)
        ShowDamage(effect, action);
    else if (effect.m_code == CHAR_EFFECT_STATUS_SET || effect.m_code == CHAR_EFFECT_STATUS_CHANGE)
        ChangeStatus(effect.m_payload[0]);
    else
        ApplyOtherEffect(effect, action);
}

// Acts on the bits that differ between the old and the new word. The same word twice does nothing,
// so a death is not shown again.
void CCharData::ChangeStatus(uint32_t status) {
    const uint32_t changed = m_status ^ status;
    if (!changed)
        return;
    if ((changed & CHAR_STATUS_FILTERED) && m_model) {
        if (status & CHAR_STATUS_FILTERED)
            ModelAddEffect(m_model, CHAR_STATUS_EFFECT_MODEL);
        else
            ModelRemoveEffect(m_model, CHAR_STATUS_EFFECT_MODEL);
    }
    // Die and Resurrect still see the old word in m_status, and so do the animations below.
    if (changed & CHAR_STATUS_DEAD) {
        if (status & CHAR_STATUS_DEAD)
            Die();
        else
            Resurrect();
    }
    for (const CharStatusAnimation & a : CHAR_STATUS_ANIMATIONS) {
        // One made lying gets up with no rise.
        if (a.bit == CHAR_STATUS_RISEN && !(status & a.bit) && TestCharFlags(CHAR_FLAG_MADE_LYING))
            continue;
        if (changed & a.bit)
            PlayAnimation((status & a.bit) ? a.on : a.off, 0, -1, 0);
    }
    // Stored before the visuals, which read m_status and would otherwise show the old state.
    m_status = status;
    if (changed & CHAR_STATUS_WEAPON_VISUALS)
        ApplyWeaponVisuals();
    if (changed & CHAR_STATUS_MAIN_HAND_VISUAL)
        ApplyMainHandVisual();
    if (changed & CHAR_STATUS_MARKED) {
        if (status & CHAR_STATUS_MARKED)
            AttachLink(CHAR_LINK_STATUS, 0, CHAR_LINK_STATUS_FILE, 1, 0);
        else
            RemoveLinks(CHAR_LINK_STATUS, 0);
    }
    // The message carries the new bits and, apart from them, which ones changed.
    if (changed & CHAR_STATUS_POSTED) {
        AvMsgAgentEffectFlags msg = { GetAgent(), status & CHAR_STATUS_POSTED, changed & CHAR_STATUS_POSTED };
        FrameBroadcast(UI_MSG_AGENT_EFFECT_FLAGS, &msg, nullptr);
    }
}

// Runs when the dead bit appears in the status word, before that word is stored. It strips the
// character and leaves the animation to OnDeath and the action queue.
void CCharData::Die() {
    // For an ally this call is left out.
    if (m_allegiance != CHAR_ALLEGIANCE_ALLY)
        SelectOnAgentDestroyed(GetAgent(), false);
    // Its link objects go, visible ones fading, but its auras; a
    // character that is no player's lets its weapons fall.
    RemoveLinksBut(CHAR_LINK_AURA, true);
    if (!m_player) {
        // The records are emptied before the slots, so that ApplyWeaponVisuals works with bare
        // hands.
        SetItems(CHAR_HAND_EMPTY, CHAR_HAND_EMPTY);
        SetHandSlot(0, 0);
        SetHandSlot(1, 0);
        ApplyWeaponVisuals();
    }
    ItemOwnerGone(GetAgent());
    OnDeath();
    // Marks the death as still to be played; Update looks at it while the queue drains.
    m_charFlags |= CHAR_FLAG_DYING;
    if (AvGhost * ripple = AvGhostFind(GetAgent()))
        AvGhostFadeOut(ripple, 0);
}

// Undoes what Die and the constructor set for a dead character. The hands of one that is no player
// are read from the client again, because Die emptied them.
void CCharData::Resurrect() {
    CharStatInfo health;
    CharVisGetStat(GetAgent(), AV_CHAR_STAT_HEALTH, &health);
    // Health above 0 at this point is only logged; the character rises all the same.
    if (health.fraction != 0) {
        const wchar_t * name = CharCliAgentGetName(GetAgent());
        if (name)
            AvLogText(2, name, "Health non-zero on resurrect");
        else
            AvLog(2, "Health non-zero on resurrect (agent %u)", GetAgent());
    }
    if (!m_player) {
        const CharHand main = CharHandOfItem(CharCliAgentGetHandItem(GetAgent(), 0));
        CharHand off = CHAR_HAND_EMPTY;
        if (const uint16_t item = CharCliAgentGetHandItem(GetAgent(), 1)) {
            // An item the client does not know leaves the off hand empty and is logged with its
            // number.
            if (ItemCliValidate(item))
                off = CharHandOfItem(item);
            else
                AvLog(2, "(AgentId=%d) equipped unreported item #%d", (int)GetAgent(), (int)item);
        }
        // One hand at a time: the first call still sees the old off hand and the second completes
        // the pair.
        EquipHand(0, main);
        EquipHand(1, off);
    }
    // Goes before the name tag and selection are refreshed below, as these may ask whether the
    // character is dead.
    m_charFlags &= ~(CHAR_FLAG_DYING | CHAR_FLAG_DEAD);
    SetAlignToGround(false);
    // The shadow shows at full strength again.
    m_shadowGone = false;
    if (m_shadow)
        ShadowFadeOut(m_shadow, 0);
    ApplyWeaponVisuals();
    OnResurrection();
    ManagerRefreshTagFlags(this);
    // The name tag comes back as the living character's.
    RepostTag(GetFlags(), GetFlags(), true);
    if (TestCharFlags(CHAR_FLAG_FOCUS)) {
        AvMsgFocusAgent msg = { GetAgent() };
        FrameBroadcast(UI_MSG_FOCUS_RESURRECTED, &msg, nullptr);
    }
    SelectOnAgentChanged(GetAgent());
}

void CCharData::SetAttackInterval(float seconds) {
    // Refuses zero, negative, infinite and NaN values; the interval set before stays.
    if (!(seconds > 0) || !std::isfinite(seconds)) {
        AvLog(2, "Agent %u: attack interval %g refused", GetAgent(), (double)seconds);
        return;
    }
    m_attackInterval = seconds;
}

void CCharData::SetAttackModifier(float factor) {
    // Refused in the same way, since AttackDuration multiplies by it.
    if (!(factor > 0) || !std::isfinite(factor)) {
        AvLog(2, "Agent %u: attack modifier %g refused", GetAgent(), (double)factor);
        return;
    }
    m_attackModifier = factor;
}

// A set interval replaces the sequence's length, and the modifier scales either: 2 seconds at a
// modifier of 1.5 last 3. A pending attack is scaled once more.
float CCharData::AttackDuration(float sequenceLength, bool pending) const {
    const float base = m_attackInterval > 0 ? m_attackInterval : std::max(sequenceLength, 0.0f);
    return base * m_attackModifier * (pending ? CHAR_ATTACK_PENDING_FACTOR : 1);
}

void CCharData::SetFocus(bool on) {
    if (on)
        m_charFlags |= CHAR_FLAG_FOCUS;
    else
        m_charFlags &= ~CHAR_FLAG_FOCUS;
}

// The frame's work in a fixed order: position, water, effects, actions, movement, fade and last
// the bar, so that the bar sees what the effects and actions have done.
void CCharData::Update(float seconds) {
    AvAgent::Update(seconds);
    if (TestCharFlags(CHAR_FLAG_FOCUS))
        ManagerSetFocusPoint(GetPosition());

    // The water, with z growing downward: below the surface, and deep
    // below it. Leaving the water ends the agent's ripple at once.
    const float water = MapGetWaterLevel(), z = GetPosition().z;
    // Larger z is lower, so a greater value than the water level means below the surface.
    if (z > water + CHAR_DEEP_WATER)
        m_charFlags |= CHAR_FLAG_DEEP_WATER;
    else
        m_charFlags &= ~CHAR_FLAG_DEEP_WATER;
    if (z > water) {
        m_charFlags |= CHAR_FLAG_IN_WATER;
    } else if (TestCharFlags(CHAR_FLAG_IN_WATER)) {
        // Reached only on the frame that leaves the water, so the ripple is looked for once.
        m_charFlags &= ~CHAR_FLAG_IN_WATER;
        if (AvGhost * ripple = AvGhostFind(GetAgent()))
            AvGhostFadeOut(ripple, 0);
    }

    // Effects bound to no action apply now; a death waiting for the
    // queue to drain plays.
    ApplyEffects();
    // Follows the sound's level before the actions may choose a new animation.
    UpdateLipSync();
    // Read before PaceActions, which may play the death and change the flag; the message below
    // goes by the state from before.
    const bool dying = TestCharFlags(CHAR_FLAG_DYING);
    PaceActions();
    if (dying && TestCharFlags(CHAR_FLAG_FOCUS)) {
        AvMsgFocusAgent msg = { GetAgent() };
        FrameBroadcast(UI_MSG_FOCUS_DIED, &msg, nullptr);
    }
    // Walking, running and turning show while nothing weightier plays.
    UpdateMovementAnimation();

    // The fade, stopped at its target from either side.
    if (m_fade != m_fadeTarget) {
        m_fade += m_fadeRate * seconds;
        // Either direction stops at the target: at -2 per second, a fade from 0.1 to 0 would reach
        // -0.1 after 0.1 seconds and is set to 0.
        if ((m_fadeRate >= 0 && m_fade > m_fadeTarget) || (m_fadeRate <= 0 && m_fade < m_fadeTarget))
            m_fade = m_fadeTarget;
    }
    // Rounds to the nearest step: 0.5 gives 127.5 and so 128. The clamp keeps the value within a
    // byte.
    const uint8_t alpha = (uint8_t)std::lround(std::clamp(m_fade, 0.0f, 1.0f) * 255);
    SetAlpha(alpha);
    // A fully opaque character needs no alpha of its own.
    SetOwnAlpha(alpha < 255);

    // The status bar. The display data's statistics advance in the
    // manager's frame, for every agent, before the records update; the
    // bar takes them once no effect waits for its action.
    if (!m_effectCount) {
        // While effects wait, the bar keeps the older health, so it does not drop before the blow
        // that caused the loss is seen.
        CharStatInfo health;
        CharVisGetStat(GetAgent(), AV_CHAR_STAT_HEALTH, &health);
        m_shownHealth = health.fraction;
    }
    // A dead character's bar is not shown, so it is not kept current.
    if (IsDead())
        return;
    if (!TestFlags(BAR_SHOWN_FLAGS) && m_shownHealth >= 1)
        return;
    // The vertices are rewritten only if the difference matters to the bar.
    if (CharBarNeedsRefill(m_barFill, m_shownHealth)) {
        m_barFill = m_shownHealth;
        ++m_barRefills;
        WriteBar();
    }
}

// The first rule that fits wins: players in outposts have their colours even when dead, and
// elsewhere death comes before allegiance.
uint32_t CCharData::GetColor() const {
    const unsigned map = MissionCliGetMap();
    if (m_player && map == MISSION_MAP_OUTPOST)
        return TestCharFlags(CHAR_FLAG_SELF) ? CHAR_COLOR_OUTPOST_SELF : CHAR_COLOR_OUTPOST_PLAYER;
    if (IsDead())
        return CHAR_COLOR_DEAD;
    if (m_allegiance == CHAR_ALLEGIANCE_ENEMY)
        return CHAR_COLOR_ENEMY;
    if (m_allegiance == CHAR_ALLEGIANCE_LAST)
        return CHAR_COLOR_ALLEGIANCE_6;
    return CHAR_COLOR_FRIEND;
}

// Adds the guild's tag to a name, or returns the name unchanged when there is no known guild, no
// tag, or the player hides the own one.
const wchar_t * CCharData::NameWithTag(const wchar_t name[]) const {
    const CharVisibleData * data = CharVisFind(GetAgent());
    const unsigned guild = data ? data->guild : 0;
    // Without the guild client's records (no game context) no tag shows.
    if (!guild || !GuildCliContext() || !GuildCliIsKnown(guild))
        return name;
    const wchar_t * tag = GuildCliGetTag(guild);
    if (!tag || !*tag || (TestCharFlags(CHAR_FLAG_SELF) && CharCliIsOwnTagHidden()))
        return name;
    uint32_t textId = CHAR_TEXT_NAME_TAG;
    // Only outposts tell the own guild and an allied one apart by the text used; elsewhere all
    // tags look alike.
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST) {
        if (guild == GuildCliGetPlayerGuildId())
            textId = CHAR_TEXT_NAME_OWN_GUILD_TAG;
        else if (GuildCliFindEntryValue(guild) > 1)
            textId = CHAR_TEXT_NAME_ALLY_TAG;
    }
    // The tag is the server's: shown as its characters, never as markup.
    return TextEncodeFormat(textId, 10, name, 7, CtlTextMl::QuotedRun(tag).c_str(), 0);
}

// Fills the name's and, if asked for, the title's text and colours. The title is cleared even when
// no name is wanted, so the caller does not read old values.
void CCharData::GetNameInfo(AvTagInfo * name, AvTagInfo * title) {
    if (title)
        *title = {};
    if (!name)
        return;
    const wchar_t * text = CharCliAgentGetName(GetAgent());
    // A dead character that is no player gets its name within the text for the dead.
    if (text && !m_player && IsDead())
        text = TextEncodeFormat(CHAR_TEXT_DEAD_NAME, 10, text, 0);
    else if (text && m_player) {
        // The tag is marked-up text: a player's name, as the server gives
        // it, reaches it as its characters, never as markup.
        const wchar_t * plain = CharCliPlayerGetName(m_player);
        // Without a player name the agent's name stays, and the tag is added to that.
        if (plain && plain[0])
            text = TextEncodeFormat(CHAR_TEXT_NAME_LITERAL, 7, CtlTextMl::QuotedRun(plain).c_str(), 0);
        text = NameWithTag(text);
    }
    // The second colour in the name info is the same with an alpha of 0xc0, whatever alpha the
    // first has.
    const uint32_t color = GetColor();
    *name = { text, 0, color, (color & 0x00ffffff) | 0xc0000000, 0 };
    if (title)
        *title = TitleInfo(color);
}

AvTagInfo CCharData::TitleInfo(uint32_t nameColor) const {
    // A player's shown title, in outposts only, in the name's colour
    // darkened to three quarters.
    const unsigned tier = m_player ? CharCliPlayerGetAux(m_player) : 0;
    // An empty info, with a null text, stands for no title.
    if (!tier || MissionCliGetMap() != MISSION_MAP_OUTPOST)
        return {};
    const CharPlayerRecord * record = CharCliPlayerGetRecord(m_player);
    // The title's form follows the character's sex; a missing record reads as appearance 0.
    const unsigned form = (unsigned)CharCliAppearanceUnpack(CHAR_APPEARANCE_SEX, record ? record->appearance : 0);
    const wchar_t * text = CharCliGetTitle(tier, form, true);
    if (!text)
        return {};
    // Each channel is scaled by itself and the alpha is kept: 0xff80ff40 becomes 0xff60bf30.
    uint32_t color = nameColor & 0xff000000;
    for (unsigned shift : { 0u, 8u, 16u })
        color |= ((nameColor >> shift & 0xff) * 3 / 4) << shift;
    return { text, 0, color, (color & 0x00ffffff) | 0xc0000000, 0 };
}

// The name's colour with an alpha of 192 when selected and 96 otherwise. The result also goes into
// out, which must not be null.
uint32_t CCharData::GetMarkerColor(bool selected, AvMarkerStyle * out) {
    const uint32_t color = (GetColor() & 0x00ffffff) | ((selected ? 192u : 96u) << 24);
    // Team art needs all three at once: an enemy, a game map and a mission that uses team colours.
    const bool teamArt = m_allegiance == CHAR_ALLEGIANCE_ENEMY && MissionCliGetMap() == MISSION_MAP_GAME && (MissionCliGetMissionFlags() & CHAR_MISSION_FLAG_TEAM_COLORS);
    *out = { color, teamArt ? 0u : 1u };
    return color;
}

// Tests a ray against an upright cylinder around the body. A fully faded character cannot be hit.
bool CCharData::HitTest(const MathVec3 & origin, const MathVec3 & direction, float * distance) {
    if (!GetAlpha())
        return false;
    // Up is toward negative z.
    const MathVec3 & p = GetPosition();
    const float h = GetHeight();
    // For a height of 100 on ground at z = 0, a living body reaches from -80 to -20 and a dead one
    // from -20 to 0.
    const float top = IsDead() ? p.z - HIT_LOW * h : p.z - HIT_HIGH * h;
    const float bottom = IsDead() ? p.z : p.z - HIT_LOW * h;
    const AvCylinder cylinder = { p.x, p.y, GetRadius(), top, bottom };
    return AvIntersectCylinder(cylinder, origin, direction, distance);
}

// Decides in stages whether the mask lets this character be chosen: first something must accept
// it, then the later tests can only reject or give it weight. It returns 1 or 0, and weight may be
// null.
uint32_t CCharData::FilterTest(uint32_t mask, float * weight) {
    float w = 0;
    const uint32_t flags = ClassFlags();
    bool accept = false;
    if (!(flags & CHAR_CLASS_FLAG_UNSELECTABLE)) {
        // Allegiance 0 wraps around to a huge number and so fails the range test, which guards
        // every use of a as an index.
        const unsigned a = (unsigned)m_allegiance - 1;
        const bool known = a < CHAR_ALLEGIANCE_LAST;
        // Any one of four reasons is enough: player, henchman, marked, or the type together with
        // the allegiance.
        accept = (m_player && (mask & FILTER_PLAYER)) || ((flags & CHAR_CLASS_FLAG_HENCHMAN) && (mask & FILTER_HENCHMAN)) || (TestCharFlags(CHAR_FLAG_MARKED) && (mask & FILTER_MARKED)) || ((mask & GetType()) && known && (mask & ALLEGIANCE_BITS[a]));
        if (accept && IsDead()) {
            // A dead character needs a class that allows it, and neither its allegiance nor the
            // filtered status may be rejected by the mask.
            if (!(flags & CHAR_CLASS_FLAG_DEAD_SELECTABLE) || (known && (mask & DEAD_REJECT_BITS[a])) || ((mask & FILTER_REJECT_FILTERED_DEAD) && (CharVisGetStatus(GetAgent()) & CHAR_STATUS_FILTERED)))
                accept = false;
            else if (mask & FILTER_WEIGHT_DEAD)
                w = 1;
        } else if (accept && known && (mask & ALIVE_REJECT_BITS[a])) {
            accept = false;
        }
        if (accept && (mask & FILTER_REJECT_FOCUS) && TestCharFlags(CHAR_FLAG_FOCUS))
            accept = false;
        if (accept && (mask & FILTER_WEIGHT_ALLEGIANCE_6) && m_allegiance == CHAR_ALLEGIANCE_LAST)
            w = 1;
    }
    // A rejected character reports weight 0, even if one of the weight bits applied to it.
    if (weight)
        *weight = accept ? w : 0;
    return accept ? 1 : 0;
}

// The checked way to make a character: it refuses an id out of range, an id that already has a
// record and an unknown allegiance, and returns null for each. The new record is handed to the
// manager.
IAgentView::CCharData * CharViewCreate (AgentId agent, uint32_t classKey, uint8_t allegiance, uint32_t player) {
    if (!agent || agent >= AGENT_ID_LIMIT) {
        AvLog(2, "Agent %u: no character view for this id", agent);
        return nullptr;
    }
    // Looks for a record of any type, not just a character, because the id must be unique among
    // all.
    if (AvAgent * record = ManagerFindAgent(agent)) {
        AvLog(2, "Agent %u: a record of type %u is there already, no character view", agent, record->GetType());
        return nullptr;
    }
    if (allegiance < CHAR_ALLEGIANCE_FIRST || allegiance > CHAR_ALLEGIANCE_LAST) {
        AvLog(2, "Agent %u: allegiance %u refused, no character view", agent, allegiance);
        return nullptr;
    }
    auto * record = new CCharData(agent, classKey, allegiance, player);
    ManagerAdd(record);
    return record;
}

IAgentView::CCharData * CharViewFind (AgentId agent) {
    // Null if the manager finds no character or a record of another class.
    return dynamic_cast<CCharData *>(ManagerFindChar(agent));
}

namespace {

// A character record for agent 0 that is not added to the manager, so it has its own create,
// update and destroy calls. Null while there is none.
CCharData * s_world;

} // namespace

IAgentView::CCharData * CharWorldCreate () {
    // A second call returns the existing record.
    if (!s_world)
        s_world = new CCharData(0, 0, CHAR_ALLEGIANCE_FIRST, 0);
    return s_world;
}

IAgentView::CCharData * CharWorld () {
    return s_world;
}

void CharWorldDestroy () {
    // Deleting null is allowed, so this may be called without a world record.
    delete s_world;
    s_world = nullptr;
}

void CharWorldUpdate () {
    if (s_world)
        s_world->UpdateWorld();
}

// Agent 0 means the world record, which is null before CharWorldCreate.
IAgentView::CCharData * CharViewOrWorld (AgentId agent) {
    return agent ? CharViewFind(agent) : s_world;
}

// The part of Update that a record without a body needs: its effects and its actions.
void CCharData::UpdateWorld() {
    ApplyEffects();
    PaceActions();
}

// Makes the shared art and has to run before the characters that are to show it, as the
// constructor takes both. What exists is kept, so a later call only tries again for what failed.
void CharViewsInitialize () {
    if (!s_barMaterial)
        s_barMaterial = BarMaterial(CHAR_BAR_TEXTURE);
    if (s_pointerModel)
        return;
    HGrMaterial material = BarMaterial(CHAR_POINTER_TEXTURE);
    if (!material)
        return;
    CharBarVertex vertices[4];
    uint16_t indices[6];
    CharPointerBuild(vertices, indices);
    // One quad: four vertices and two triangles' worth of indices.
    HGrGeoset geoset = GrGeosetCreate(4, CHAR_BAR_FVF, vertices, 6, indices, 0);
    if (geoset) {
        s_pointerModel = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
        // The model has been created from these by now, so the local handles can go; only
        // s_pointerModel is kept.
        HandleClose(geoset);
    }
    HandleClose(material);
}

// Resets both to null, so that CharViewsInitialize can make them anew.
void CharViewsShutdown () {
    HandleCloseSafe(s_barMaterial);
    s_barMaterial = nullptr;
    HandleCloseSafe(s_pointerModel);
    s_pointerModel = nullptr;
}
