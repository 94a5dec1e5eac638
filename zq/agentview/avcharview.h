// The view record of one character agent (a player, hero, henchman or
// monster): the fade of the whole character, the status bar's fill, the
// name colour, the filter and hit rules and the party side, over the
// agent's display data (avchar.h), which the record reads and writes in
// place so that the agent-view API and the view never disagree.
//
// Created by CharViewCreate for an agent id that has no record yet and
// destroyed by the manager (ManagerDestroyAgent). Game thread only.
#pragma once

#include "zq/agentview/avagent.h"
#include "zq/agentview/avchar.h"
#include "zq/agentview/avcharact.h"
#include "zq/agentview/avcharanim.h"
#include "zq/agentview/avcharequip.h"
#include "zq/agentview/avshadow.h"
#include "zq/agentview/avtrigger.h"

#include "base/rtl/math.h"

#include "zq/composite/composite.h"

#include "engine/gr/grdyn.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmodel.h"
#include "engine/sound/snd.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/list.h"

#include <cstdint>
#include <vector>

// User-interface messages of the views' creation and destruction, the
// agent id as the message.
constexpr uint32_t UI_MSG_AGENT_CREATED = 0x10000007;
constexpr uint32_t UI_MSG_AGENT_DESTROYED = 0x10000008;

// Character flags (above the shared record's bits).
constexpr uint32_t CHAR_FLAG_ALERT = 0x1;
constexpr uint32_t CHAR_FLAG_MARKED = 0x2;
constexpr uint32_t CHAR_FLAG_SELF = 0x4;
constexpr uint32_t CHAR_FLAG_DEAD = 0x8;
constexpr uint32_t CHAR_FLAG_FOOTPRINT_STYLE = 0x200;
// The team colour's model effect shows; held by a glow; the cape hidden.
constexpr uint32_t CHAR_FLAG_GLOW_SHOWN = 0x400;
constexpr uint32_t CHAR_FLAG_GLOW_HELD = 0x800;
constexpr uint32_t CHAR_FLAG_CAPE_HIDDEN = 0x1000;
constexpr uint32_t CHAR_TEAM_COLOR_EFFECT = 10;
// The animation a new form plays, and the fidget after a rebuilt look.
constexpr unsigned CHAR_ANIM_TRANSFORM = 15;
constexpr uint32_t CHAR_SEQ_COPY = 0x8985fc38;
constexpr unsigned CHAR_ANIM_FIDGET_LOOK = 6;
constexpr uint32_t CHAR_FLAG_DYING = 0x10000;
constexpr uint32_t CHAR_FLAG_IN_WATER = 0x4000;
constexpr uint32_t CHAR_FLAG_DEEP_WATER = 0x8000;
constexpr uint32_t CHAR_FLAG_PARTY_SIDE = 0x20000;
constexpr uint32_t CHAR_FLAG_FOCUS = 0x400000;
// A model file flag: the model casts no shadow.
constexpr uint32_t CHAR_MODEL_FILE_NO_SHADOW = 0x20;
// The death's end fades the shadow out over these seconds.
constexpr float CHAR_DEATH_SHADOW_FADE = 5;

// Allegiances (1..6, charagent.h).
constexpr uint8_t CHAR_ALLEGIANCE_ALLY = 1;
constexpr uint8_t CHAR_ALLEGIANCE_ENEMY = 3;

// Class flags the record reads (the character client's class data).
constexpr uint32_t CHAR_CLASS_FLAG_DEAD_SELECTABLE = 0x8;
constexpr uint32_t CHAR_CLASS_FLAG_HENCHMAN = 0x10;
constexpr uint32_t CHAR_CLASS_FLAG_HERO = 0x20;
constexpr uint32_t CHAR_CLASS_FLAG_UNSELECTABLE = 0x10000;

// Status bits read at creation and by the filter.
constexpr uint32_t CHAR_STATUS_FILTERED = 0x4;
constexpr uint32_t CHAR_STATUS_RISEN = 0x1000;
// A character made with that bit lies from the start: flag 0x40000, the
// lying pose (animation 16) in its pose style's sequence (styles 1..5),
// and no rise when the bit clears.
constexpr uint32_t CHAR_FLAG_MADE_LYING = 0x40000;
constexpr unsigned CHAR_ANIM_LYING_POSE = 16;
constexpr uint32_t CHAR_POSE_SEQUENCES[5] = { 0xb0c99972, 0xd5aa4667, 0x592f606e, 0x3597dd74, 0x34eebc0b };
// A status change: bit 0x4 shows the model's effect 3 while set; bits
// 0x1000, 0x2000 and 0x4000 play their posture's animation when set and
// its end when cleared.
constexpr uint32_t CHAR_STATUS_EFFECT_MODEL = 3;
struct CharStatusAnimation {
    uint32_t bit;
    unsigned on, off;
};
constexpr CharStatusAnimation CHAR_STATUS_ANIMATIONS[] = { { 0x1000, 14, 16 }, { 0x2000, 10, 11 }, { 0x4000, 8, 9 } };

constexpr float CHAR_ATTACK_PENDING_FACTOR = 1.25f;

// The effects a view queues: the status word set, and changed. A view's
// queue holds at most CHAR_EFFECTS_MAX; a further one applies the oldest
// at once (logged).
// An effect model at a point, on the world character (payload: effect,
// x, y, plane, seconds | team colour << 16).
constexpr uint32_t CHAR_EFFECT_AT = 10;
constexpr unsigned CHAR_EFFECT_AT_SECONDS_MAX = 255;
constexpr uint32_t CHAR_EFFECT_STATUS_SET = 17;
constexpr uint32_t CHAR_EFFECT_STATUS_CHANGE = 18;
constexpr unsigned CHAR_EFFECTS_MAX = 256;
// This client's focus character died or rose again, the agent as
// {agent}.
constexpr uint32_t UI_MSG_FOCUS_DIED = 0x1000008b;
constexpr uint32_t UI_MSG_FOCUS_RESURRECTED = 0x1000008c;

// The character's trigger kinds: a footstep (the foot, 0 or 1, as the
// value) and the weapon's swing sound.
constexpr uint32_t CHAR_TRIGGER_FOOTSTEP = 10;
// The idle fidget: due a random while after it starts (a class with
// CHAR_CLASS_FLAG_IDLE_VARIANTS waits longest, players least), it plays
// the fidget of the standing idle and starts again. The delays come from
// the fidgets' own random stream, which starts from the same seed in
// every run; CharViewSeedFidgets starts it again from another.
constexpr uint32_t CHAR_TRIGGER_IDLE_FIDGET = 9;
void CharViewSeedFidgets (uint32_t seed);
// A frame's scaled time stays below this.
constexpr float CHAR_ANIM_ELAPSED_MAX = 10000;
// The camera distances within which the status bar shows.
constexpr float CHAR_BAR_NEAREST = 100;
constexpr float CHAR_BAR_FARTHEST = 3000;
constexpr uint32_t CHAR_TRIGGER_SWING_SOUND = 18;
// Ground kinds of a step in the water, shallow and deep, and the mission
// whose water makes no water steps.
constexpr uint32_t CHAR_GROUND_WATER = 32;
constexpr uint32_t CHAR_GROUND_DEEP_WATER = 36;
constexpr unsigned CHAR_MISSION_DRY_WATER = 677;
// The feet's attachment points and the model sound of the swing.
constexpr uint32_t CHAR_FOOT_KEY[2] = { 0x932a411, 0x5f19f6f2 };
constexpr unsigned CHAR_SWING_SOUND_INDEX = 5;
// The focus character's splash under a step on the ground kind; 0 none.
FileId CharStepSplash (uint32_t groundKind);

// The status bar's and the pointer's art, the bar's height over the top of
// the character (its model's height) and its scale while highlighted, the
// pointer's height over the top and scale and how far it bobs.
constexpr FileId CHAR_BAR_TEXTURE = 95099;
constexpr FileId CHAR_POINTER_TEXTURE = 104587;
constexpr uint32_t CHAR_BAR_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORD0 | GR_FVF_TEXCOORD0 << 1;
constexpr float CHAR_BAR_HEIGHT = 16;
// Link objects: models linked to the character's model. Kinds 7..10 stand
// in for the hands' weapons (7 one in each hand, 8 the left, 9 the right,
// 10 on the back); kind 0 is held from an attack's release to its hit.
// Kinds 5 and 7 hold two models. A character holds at most
// CHAR_LINKS_MAX (a further one is refused, logged).
// Kind 0 is held from an attack's release to its hit; kind 6 while the
// status word has CHAR_STATUS_MARKED.
constexpr uint8_t CHAR_LINK_RELEASE = 0;
constexpr uint32_t CHAR_LINK_RELEASE_FILE = 8502;
constexpr uint8_t CHAR_LINK_STATUS = 6;
constexpr uint32_t CHAR_LINK_STATUS_FILE = 195371;
constexpr uint32_t CHAR_STATUS_MARKED = 0x200;
constexpr uint8_t CHAR_LINK_AURA = 1;
// Players carry kind 2 on the maps of the two mission types below.
constexpr uint8_t CHAR_LINK_MISSION = 2;
constexpr uint32_t CHAR_LINK_MISSION_FILE = 14930;
constexpr unsigned CHAR_LINK_MISSION_TYPE_A = 3;
constexpr unsigned CHAR_LINK_MISSION_TYPE_B = 19;
// An aura's model is drawn for a body of this radius.
constexpr float CHAR_AURA_RADIUS = 14;
// The marker over the head, keyed by its id; the class flags that pick
// the first or second of its row's models (the third for neither).
constexpr uint8_t CHAR_LINK_MARKER = 3;
constexpr uint32_t CHAR_CLASS_FLAG_MARKER_FIRST = 0x40;
constexpr uint32_t CHAR_CLASS_FLAG_MARKER_SECOND = 0x80;
// The kind no link object has: removing all but it removes every one.
constexpr uint8_t CHAR_LINK_KEEP = 11;
constexpr uint8_t CHAR_LINK_HANDS = 7;
constexpr uint8_t CHAR_LINK_LEFT = 8;
constexpr uint8_t CHAR_LINK_RIGHT = 9;
constexpr uint8_t CHAR_LINK_BACK = 10;
constexpr uint32_t CHAR_LINK_KEY_RIGHT = 0x5f19ea9b;
constexpr uint32_t CHAR_LINK_KEY_LEFT = 0x932b878;
// A key the animation data does not list.
constexpr uint32_t CHAR_LINK_KEY_FALLBACK = 0x8ebf;
constexpr uint32_t CHAR_LINK_RENDER_FLAGS = 2;
constexpr unsigned CHAR_LINKS_MAX = 32;
// Attachment flags: at most one of the kind and key; even when the file
// is not here yet.
constexpr uint32_t CHAR_LINK_ONCE = 0x1;
constexpr uint32_t CHAR_LINK_EVEN_MISSING = 0x2;
// The trigger that removes a link object once its particles ended.
constexpr uint32_t CHAR_TRIGGER_LINK_FADED = 21;
struct CharLink {
    uint8_t kind;
    uint32_t key;
    bool fading;
    HModel models[2];
    uint32_t keys[2];
};

// The composite's creation flags for this client's own character, the
// class flag that gives the animation data idle variants, and the scales
// a composite may give (exclusive).
constexpr uint32_t CHAR_COMPOSITE_FLAGS_OWN = 2;
constexpr uint32_t CHAR_CLASS_FLAG_IDLE_VARIANTS = 0x200;
constexpr float CHAR_COMPOSITE_SCALE_MIN = 0.05f;
constexpr float CHAR_COMPOSITE_SCALE_MAX = 20;
constexpr float CHAR_BAR_HIGHLIGHT_SCALE = 2.25f;
constexpr float CHAR_POINTER_HEIGHT = 29;
constexpr float CHAR_POINTER_BOB = 2.5f;
constexpr float CHAR_POINTER_SCALE = 1.5f;

// Deeper than this below the water surface a character is deep in it.
constexpr float CHAR_DEEP_WATER = 24;

// The mission's flag that gives enemies the team marker art.
constexpr uint32_t CHAR_MISSION_FLAG_TEAM_COLORS = 0x40000;

// Shown as it stands: parameter 7 of string 8.
constexpr uint32_t CHAR_TEXT_NAME_LITERAL = 8;
// The name of a dead character that is no player's.
constexpr uint32_t CHAR_TEXT_DEAD_NAME = 2027;
// A player's name with its guild's tag: in general, and in outposts for
// this client's guild and for a guild whose alliance entry value exceeds 1.
constexpr uint32_t CHAR_TEXT_NAME_TAG = 2067;
constexpr uint32_t CHAR_TEXT_NAME_OWN_GUILD_TAG = 2068;
constexpr uint32_t CHAR_TEXT_NAME_ALLY_TAG = 32577;

// Colours.
constexpr uint32_t CHAR_COLOR_DEAD = 0xffa0a0a0;
constexpr uint32_t CHAR_COLOR_ENEMY = 0xffff0000;
constexpr uint32_t CHAR_COLOR_ALLEGIANCE_6 = 0xffa0ff00;
constexpr uint32_t CHAR_COLOR_FRIEND = 0xff00ff00;
constexpr uint32_t CHAR_COLOR_OUTPOST_SELF = 0xff40ff40;
constexpr uint32_t CHAR_COLOR_OUTPOST_PLAYER = 0xff6060ff;

// What a hand holding the item holds, as the item client describes it
// (empty for 0 and for an item it does not know).
CharHand CharHandOfItem (uint16_t item);

// The scripted sequences' animations, once and looping, and the
// priority at and below which a scripted sequence may start.
constexpr unsigned CHAR_ANIM_SCRIPTED = 59;
constexpr unsigned CHAR_ANIM_SCRIPTED_LOOP = 60;
constexpr unsigned CHAR_SCRIPTED_PRIORITY = 0x300;
// A deformer layered on a character's model and its play flags.
struct CharDeformer {
    uint32_t sequence;
    uint32_t flags;
};
constexpr unsigned CHAR_DEFORMERS_MAX = 8;
// The mouth's deformer of lip sync.
constexpr uint32_t CHAR_SEQ_LIP_SYNC = 0x339ec012;

namespace IAgentView {

class CCharData : public AvAgent {
public:
    CCharData(AgentId agent, uint32_t classKey, uint8_t allegiance, uint32_t player);
    ~CCharData() override;

    uint32_t GetMarkerColor (bool selected, AvMarkerStyle * out) override;
    // The character client's name in the character's colour; a dead
    // character that is no player's is named as dead. In outposts a player
    // shows the title it displays below its name.
    void GetNameInfo (AvTagInfo * name, AvTagInfo * title) override;
    void Update (float seconds) override;
    bool HitTest (const MathVec3 & origin, const MathVec3 & direction, float * distance) override;
    uint32_t FilterTest (uint32_t mask, float * weight) override;

    // Fades the whole character to target (0..1) over milliseconds; 0
    // milliseconds sets it at once.
    void Fade (float target, uint32_t milliseconds);
    void SetFocus (bool on);
    // Re-evaluates the party side, keeping the manager's alert count.
    void UpdatePartySide ();
    // The alert stance: a party-side character counts toward the
    // manager's alert.
    void SetAlert (bool on);

    // Queues the status word's effect (CHAR_EFFECT_STATUS_SET or
    // _CHANGE); a set shows dead or alive at once. Effects not bound to an
    // action apply at the next update, or at a flush.
    void QueueStatus (uint32_t kind, uint32_t status);
    unsigned GetEffectCount () const { return m_effectCount; }
    // The status word as the view shows it.
    uint32_t GetViewStatus () const { return m_status; }
    void Flush () override;
    void OnTrigger (CTrigger * trigger) override;
    // The model, then the status bar (while the health is not full or the
    // character is hovered or targeted) facing the camera and, while
    // targeted, the pointer over it.
    unsigned Animate (bool skip, float seconds, TArray<HGrModel> * models) override;
    HGrModel GetBarModel () const { return m_barModel; }
    bool IsBarHighlighted () const { return m_barHighlight; }
    // A step of the foot (0 or 1): the focus character's splash, the
    // step's sounds and its footprint.
    void Footstep (unsigned foot);
    // The kind of step sounds: the primary profession, or the class
    // record's profession while that is 0 for classes under
    // CHAR_CLASS_FLAGS_OWN_PROFESSION.
    uint8_t StepKind () const;
    // Starts the idle fidget's trigger again (none while a cinematic
    // plays); its firing plays the fidget of the idle that plays.
    void StartIdleFidget ();
    void IdleFidget ();

    // What the hands hold: the weapon kind and sound follow. An empty
    // hand is CHAR_HAND_EMPTY; a hand with item 0 counts as empty.
    void SetItems (const CharHand & main, const CharHand & off);
    // The look: a player's composite of its record's appearance word, or
    // a monster composite of the agent's class when the class names a
    // model; its model becomes the view's, with its animation data and
    // scale. A view without either draws no model.
    void BuildAppearance ();
    // Link objects (avcharlink.cpp): attached unless dead, without a model,
    // already there (CHAR_LINK_ONCE) or, unless CHAR_LINK_EVEN_MISSING,
    // while the file is not here; removed at once or, with particles
    // alive, once they end.
    bool AttachLink (uint8_t kind, uint32_t key, uint32_t file, float scale, uint32_t flags);
    void RemoveLinks (uint8_t kind, uint32_t key);
    void RemoveLinksBut (uint8_t keep, bool fade);
    unsigned GetLinkCount (uint8_t kind) const;
    const std::vector<CharLink> & GetLinks () const { return m_links; }
    // The status word's weapon visuals and the main hand's visual.
    void ApplyWeaponVisuals ();
    void ApplyMainHandVisual ();
    // A hand takes the item (or none): the weapon kind, and the composite's
    // slot unless a visual stands in.
    void EquipHand (unsigned slot, const CharHand & hand);
    // A monster form of the class id over the character (its hands' items
    // in the form's hand slots), and back; a class without a model is
    // refused (logged). The appearance built again keeps the slots' items.
    bool Transform (uint32_t classId);
    void EndTransform ();
    uint32_t GetTransformId () const { return m_transformId; }
    HComposite GetTransformComposite () const { return m_transformComposite; }
    void RefreshAppearance ();
    // A copy of the look for a window: a form's monster composite, a
    // player's composite of its appearance with the slots' items, or a
    // monster composite of the agent; false with both null when there is
    // none. The copy plays CHAR_SEQ_COPY; the caller closes both.
    bool CopyAppearance (HModel * outModel, HHandle * outComposite);
    // The composite of either kind, or null.
    const void * GetComposite () const { return m_playerComposite ? static_cast<const void *>(m_playerComposite) : static_cast<const void *>(m_monsterComposite); }
    // The sound material of an equipment slot (CharSlotMaterial of the
    // slot's item class flags).
    uint32_t SlotMaterial (unsigned slot) const;
    // The material of one armour slot picked at random, the chest likeliest.
    uint32_t RandomArmourMaterial () const;
    const CharHand & GetMainHand () const { return m_main; }
    const CharHand & GetOffHand () const { return m_off; }
    uint8_t GetWeaponKind () const { return m_weapon.kind; }
    uint8_t GetWeaponSound () const { return m_weapon.sound; }

    // Cinematic scripts (avcharscript.cpp). A sequence of the model, its
    // row picked by the variant (0 at random), played for good once or
    // looping, unless an animation above the scripted ones' priority
    // plays; false when nothing plays. Ending it returns a looping one to
    // the idle (the dead pose when dead).
    bool PlayScripted (uint32_t sequence, unsigned variant, bool looping);
    void EndScripted ();
    // Deformer sequences layered on the model: started at weight 1 (once,
    // or held), weighted 0..1 and removed. At most CHAR_DEFORMERS_MAX are
    // layered at once (further ones refused, logged); a weight or stop of
    // a sequence not layered is logged.
    bool DeformerStart (uint32_t sequence, bool once);
    void DeformerWeight (uint32_t sequence, float weight);
    void DeformerStop (uint32_t sequence);
    const std::vector<CharDeformer> & GetDeformers () const { return m_deformers; }
    // Lip sync: the view keeps a duplicate of the sound and layers the
    // mouth's deformer, weighted by the sound's level each frame until it
    // ends; a new sound replaces a running one.
    // The character's own sound (AvPlaySound), kept until it ends.
    void PlaySound (const wchar_t file[], uint32_t flags);
    HSound GetSound () const { return m_sound; }
    void LipSyncStart (HSound sound);
    void LipSyncStop ();
    HSound GetLipSyncSound () const { return m_lipSyncSound; }
    // The shadow on the ground under the character, made while it is drawn
    // near enough, standing and with a model that casts one; null else.
    HShadow GetShadow () const { return m_shadow; }

    // Seconds per attack and the factor on it, as the server gives them: a
    // value that is not a positive number is refused (logged). Until an
    // interval is set, a swing lasts its sequence's length (times the
    // modifier).
    void SetAttackInterval (float seconds);
    void SetAttackModifier (float factor);
    // An attack's duration for its sequence's length; a pending attack
    // lasts CHAR_ATTACK_PENDING_FACTOR times longer.
    float AttackDuration (float sequenceLength, bool pending) const;

    // The action queue (avcharact.h). A code the queue does not play is
    // refused (logged).
    void QueueAction (uint32_t code, const uint32_t payload[6]);
    // The next attack (code 3) takes the pending attack flag.
    void SetPendingAttack () { m_pendingAttack = true; }
    // Damage (never positive) of which change was applied to the stored
    // health; its number shows when the effect applies (at the hit of the
    // action it is bound to).
    void QueueDamage (AgentId source, float amount, float change, uint32_t skill, uint32_t flags);
    // Effects of the view's turn (avchareffect.cpp).
    void QueueShake ();
    // A player's guild cape or team colour on its composite, another
    // character's team-colour effect; only once it was drawn (a record
    // drawn again refreshes it).
    void RefreshTeamColor ();
    void ShowCape (bool on);
    // The marker of the id over the head (any other one goes), and none;
    // an id without a model is refused, logged.
    void Mark (uint32_t id);
    void Unmark ();
    // The team-colour effect in the glow's colour, held against the team
    // colour's refresh.
    void Glow (uint32_t id);
    // An aura's model on the character (on) or off, in its turn; an aura
    // without a model is refused, logged.
    void QueueAura (uint32_t aura, bool on);
    void QueueHitResult (AgentId attacker, uint32_t result);
    void QueueEffectModel (AgentId target, uint32_t effect);
    void QueueNumber (int32_t value);
    void QueueText (uint32_t kind, uint32_t colorKind, uint32_t text);
    // The change was applied to the display data already.
    void QueueStatChange (AgentId source, unsigned stat, float amount, float change, uint32_t skill, uint32_t flags);
    // A new marker supersedes every one still waiting; 0 clears at once.
    void QueuePartyMarker (uint8_t marker);
    void QueueLevelUp (uint8_t level);
    void QueueAllegiance (uint8_t allegiance);
    void QueueKnockDown (float seconds);
    uint8_t GetPartyMarker () const { return m_partyMarker; }
    // An effect model at a point (the world character's).
    void QueueEffectAt (uint32_t effect, float x, float y, uint32_t plane, uint32_t seconds, uint32_t teamColor);
    unsigned GetActionCount () const { return m_actionCount; }
    unsigned GetParkedCount () const;
    unsigned GetTriggerCount (uint32_t kind) const;
    uint32_t GetVisual () const { return m_visual; }
    // The animation the actions played last (CHAR_ANIM_NONE before any),
    // its sequence (0 unresolved) and its duration in seconds (0: its own).
    unsigned GetActionAnimation () const { return m_animation; }
    uint32_t GetActionSequence () const { return m_animSequence; }
    float GetActionDuration () const { return m_animDuration; }
    float GetAnimationScale () const { return m_animScale; }
    // Hit reactions played on this character, and the last one's flags.
    unsigned GetHitReactions () const { return m_hitReactions; }
    uint32_t GetLastHitFlags () const { return m_lastHitFlags; }
    uint8_t GetStreakClass () const { return m_streakClass; }
    // Alert from an attack, cast or hit: 4 seconds from the last.
    void EnterAlert ();
    // Finishes every action and destroys every trigger without playing
    // them.
    void DropActions ();
    // The world character's frame: its free effects and its queue.
    void UpdateWorld ();
    // Finishes the group event of the key now, its effects applied; false
    // without one.
    bool FinishGroup (uint32_t key);
    // The death's end of the hurt flash and the resurrection's animation.
    void OnDeath ();
    void OnResurrection ();

    uint32_t GetCharFlags () const { return m_charFlags; }
    bool TestCharFlags (uint32_t bits) const { return (m_charFlags & bits) != 0; }
    uint8_t GetAllegiance () const { return m_allegiance; }
    void SetAllegiance (uint8_t allegiance);
    uint32_t GetPlayer () const { return m_player; }
    uint32_t GetClass () const { return m_class; }
    float GetFade () const { return m_fade; }
    // The status bar's fill and how often it was rewritten.
    float GetBarFill () const { return m_barFill; }
    float GetShownHealth () const { return m_shownHealth; }
    unsigned GetBarRefills () const { return m_barRefills; }
    // Dead as the record shows it (the stored status or the death played).
    bool IsDead () const;
    uint32_t GetColor () const;

private:
    void QueueEffect (uint32_t code, const uint32_t payload[6]);
    void PaceActions ();
    void OnActionTrigger (CTrigger * trigger);
    void ProcessActions ();
    void PlayAction (ActionChar * action);
    void FinishAction (ActionChar * action);
    void ParkAction (ActionChar * action, CTrigger * trigger);
    bool ParkWaiting (ActionChar * action);
    CTrigger * StartTrigger (uint32_t kind, float delay, uint32_t value, uintptr_t value2);
    CTrigger * FindTrigger (uint32_t kind) const;
    CTrigger * HitTrigger (uint32_t kind);
    void CancelTriggers (uint32_t kind, bool all);
    void CancelSwing ();
    void TriggerLeaves (const CTrigger * trigger);
    void FireTriggers (bool flush);
    void FinishBound (CTrigger * trigger, bool impact);
    void PreHit (CTrigger * trigger);
    void FlushActions (bool applyEffects);
    void LeaveAlert (bool fired);
    void Attack (ActionChar * action);
    // The swing's time: the sequence's scaled length when it starts at
    // once, else the duration.
    float PlayAttack (unsigned animation, bool flag, float duration, uint8_t streakClass);
    void SkillAttack (ActionChar * action);
    void Celebrate (ActionChar * action);
    // A launch's projectile leaves at the hit; its arrival is a group
    // trigger of the launch's key.
    void Launch (const ActionChar & action);
    void Cast (ActionChar * action);
    void StopSkill (ActionChar * action);
    void Emote (ActionChar * action);
    void HitReaction (AgentId attacker, uint32_t flags, uint32_t soundOverride);
    // The hurt flash starts (unless one shows or the agents are hidden)
    // or ends.
    void HurtFlash (bool on);
    void ApplyBound (EffectChar * effect, const ActionChar * action);
    void ShowDamage (const EffectChar & effect, const ActionChar * action);
    // The number of a change of health (fraction of the maximum, the change
    // the stored health took), shown where this client should see it.
    void ShowDamageValue (AgentId source, float fraction, float change, uint32_t skill, uint32_t mode);
    // The animation for the weapon kind: its sequence, length and execute
    // time (0 without a model or sequence).
    bool ResolveAnimation (unsigned animation, uint32_t * sequence, int * index, float * length, float * execute);
    void PlayAnimation (unsigned animation, uint32_t sequence, int index, float duration);
    // The new sequence starts (with the row's play flags) and the
    // animation's end and footsteps are scheduled.
    void ApplyPendingAnimation (bool restart);
    void ScheduleAnimationTriggers ();
    void AnimationFinished (unsigned animation);
    unsigned MovementAnimation () const;
    unsigned IdleAnimation () const;
    // Dead pose, else the movement animation, else the idle animation.
    unsigned CurrentAnimation () const;
    void UpdateMovementAnimation ();
    bool StepsHeard () const;
    void WriteBar ();
    // Makes or updates the shadow (or lets it go) before the model is
    // drawn; true when the shadow drew the model's pose itself.
    bool UpdateShadow (float seconds, float distance);
    void ReleaseShadow ();
    void PlaceOverHead (HGrModel model, float height, float scale);
    void ApplyEffects ();
    void UpdateLipSync ();
    void ApplyEffect (const EffectChar & effect, const ActionChar * action = nullptr);
    void ChangeStatus (uint32_t status);
    void Die ();
    void Resurrect ();
    bool ComputePartySide () const;
    // A player's name with its guild's tag, when the tag is shown.
    const wchar_t * NameWithTag (const wchar_t name[]) const;
    // The title tag for a name of the colour: empty when none shows.
    AvTagInfo TitleInfo (uint32_t nameColor) const;
    uint32_t ClassFlags () const;
    uint32_t LinkKey (uint8_t kind, HModel model, unsigned index);
    void ApplyOtherEffect (const EffectChar & effect, const ActionChar * action);
    void ShowHitResult (const EffectChar & effect, const ActionChar * action);
    void ShowStatChange (const EffectChar & effect);
    void KnockDown (float seconds);
    void Rise (float seconds);
    unsigned PlayingPriority () const;
    void RemoveLink (size_t index, bool fade);
    void DropLink (CharLink & link);
    void LinkFaded (uint8_t kind, uint32_t key);
    void DropAllLinks ();
    void RemoveWeaponLinks ();
    void ReplayForWeaponKind (uint8_t before);
    void AttachMissionLink ();
    void SetHandSlot (unsigned slot, uint16_t item);

    uint32_t m_class;
    uint32_t m_player;
    uint8_t m_allegiance;
    uint32_t m_charFlags = 0;
    float m_fade = 1;
    float m_fadeRate = 0;
    float m_fadeTarget = 1;
    float m_barFill = 1;
    // The health the bar shows: the display data's once no effect waits
    // (a blow's health shows at its hit).
    float m_shownHealth = 1;
    unsigned m_barRefills = 0;
    float m_attackInterval = 0; // 0 unset
    float m_attackModifier = 1;
    CharHand m_main = CHAR_HAND_EMPTY;
    CharHand m_off = CHAR_HAND_EMPTY;
    CharWeapon m_weapon = { 0, 0 };
    uint32_t m_status = 0;
    TList<EffectChar> m_effects;
    unsigned m_effectCount = 0;
    TList<ActionChar> m_actions;
    TList<ActionChar> m_sideline;
    unsigned m_actionCount = 0;
    TList<CTrigger> m_triggers;
    uint32_t m_visual = 0;
    bool m_pendingAttack = false;
    float m_castTime = -1; // below 0 none
    uint32_t m_skill = 0;
    uint8_t m_streakClass = 0;
    unsigned m_animation = CHAR_ANIM_NONE;
    uint32_t m_animSequence = 0;
    float m_animDuration = 0;
    float m_animEnd = 0; // of the clock: after it no action animation plays
    int m_animIndex = -1; // the playing sequence index, -1 none
    float m_animLength = 1; // its length in seconds
    float m_animScale = 1; // its speed: length over the wanted duration
    unsigned m_hitReactions = 0;
    uint32_t m_lastHitFlags = 0;
    CharAnimData * m_animData = nullptr;
    HCompositePlayer m_playerComposite = nullptr;
    HComposite m_transformComposite = nullptr;
    uint32_t m_transformId = 0;
    // The appearance's animation data and scale while a form stands in.
    CharAnimData * m_baseAnimData = nullptr;
    float m_baseScale = 1;
    std::vector<CharLink> m_links;
    std::vector<CharDeformer> m_deformers;
    HSound m_lipSyncSound = nullptr;
    HSound m_sound = nullptr;
    uint8_t m_partyMarker = 0;
    HComposite m_monsterComposite = nullptr;
    HGrDynaset m_barGeometry = nullptr;
    HGrModel m_barModel = nullptr;
    HGrModel m_pointer = nullptr;
    bool m_barHighlight = false;
    HShadow m_shadow = nullptr;
    // Set when the death's end faded the shadow (or the character was made
    // dead): no new shadow is made until the resurrection.
    bool m_shadowGone = false;
};

} // namespace IAgentView

// The status bar's material and the pointer model that every character
// view shares, from the art in the archive; views made while they are
// missing show no bar.
void CharViewsInitialize ();
void CharViewsShutdown ();

// A new character view for an agent without a record; null (logged) for
// an id past the agents' limit, one that holds a record, or an allegiance
// outside 1..6.
IAgentView::CCharData * CharViewCreate (AgentId agent, uint32_t classKey, uint8_t allegiance, uint32_t player);
// The agent's character view, or null.
IAgentView::CCharData * CharViewFind (AgentId agent);
// The world character: the view of agent 0 that owns what belongs to no
// agent (effects at a point, group events without an owner). It is in no
// manager list; the frame updates it (CharWorldUpdate). Created once.
IAgentView::CCharData * CharWorldCreate ();
IAgentView::CCharData * CharWorld ();
void CharWorldDestroy ();
void CharWorldUpdate ();
// The view of an effect's owner: the world character for agent 0.
IAgentView::CCharData * CharViewOrWorld (AgentId agent);
