// A character's effects beyond damage and status: the camera shake, the
// party marker, the level-up, the allegiance and the knock-down, each
// shown in its turn (bound to an action when one is waiting).
#include "zq/agentview/avcharview.h"

#include "zq/agentview/avchar.h"

#include "zq/agentview/avcharact.h"
#include "zq/agentview/avcharanim.h"
#include "zq/agentview/aveffect.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/avselect.h"
#include "zq/agentview/avsound.h"
#include "zq/agentview/avtrigger.h"
#include "zq/agentview/avutil.h"

#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/missioncli.h"

#include "engine/frame/frame.h"
#include "engine/model/mdlapi.h"
#include "engine/model/model.h"
#include "engine/text/text.h"

#include "base/rtl/math.h"
#include "base/rtl/rand.h"

#include <cmath>
#include <cstring>
#include <iterator>

using IAgentView::CCharData;
using IAgentView::EffectChar;

// Shows a character's effects in two stages. A Queue method packs its arguments into six 32-bit
// words and hands them to QueueEffect under a code; ApplyOtherEffect unpacks the words by that
// code and submits a model, posts floating text, broadcasts a message or changes the character.
// The word order of a Queue method must therefore match its case there, and floats travel as raw
// bits. Team colour, cape, marker and glow work at once instead, sharing flags in m_charFlags. A
// knock-down plays its fall and leaves the getting up to a trigger and Rise.
void CCharData::QueueShake() {
    const uint32_t payload[6] = {};
    QueueEffect(CHAR_EFFECT_SHAKE, payload);
}

// Amount and change cross as float bits, since a plain conversion to an unsigned word would lose
// the sign and the fraction; ShowStatChange turns words 2 and 3 back.
void CCharData::QueueStatChange(AgentId source, unsigned stat, float amount, float change, uint32_t skill, uint32_t flags) {
    const uint32_t payload[6] = { source, stat, MathFloatBits(amount), MathFloatBits(change), skill, flags };
    QueueEffect(CHAR_EFFECT_STAT_CHANGE, payload);
}

void CCharData::ShowStatChange(const EffectChar & effect) {
    const AgentId source = effect.m_payload[0];
    const unsigned stat = effect.m_payload[1];
    const float amount = MathBitsFloat(effect.m_payload[2]);
    const uint32_t skill = effect.m_payload[4];
    const uint32_t flags = effect.m_payload[5];
    uint32_t file = 0, mode = 0;
    // Energy gets the gain model whatever the sign, with no alert and no flash. For other
    // statistics the sign decides, and an amount of 0 leaves file at 0, so no model is submitted.
    if (stat == AV_CHAR_STAT_ENERGY) {
        file = CHAR_STAT_GAIN_EFFECT;
    } else if (amount > 0) {
        file = CHAR_STAT_GAIN_EFFECT;
        mode = CHAR_FLOAT_MODE_HEAL;
    } else if (amount < 0) {
        file = CHAR_STAT_LOSS_EFFECT;
        EnterAlert();
        HurtFlash(true);
    }
    if (file) {
        // Scaled to the character and following it; its own (flag 4) when
        // this character or the source is the focus.
        const CCharData * from = source ? CharViewFind(source) : nullptr;
        const bool focus = TestCharFlags(CHAR_FLAG_FOCUS) || (from && from->TestCharFlags(CHAR_FLAG_FOCUS));
        AvEffectModel model = {};
        model.owner = GetAgent();
        model.fileId = file;
        model.mode = AV_EFFECT_SCALE | AV_EFFECT_FOLLOW;
        model.ghostFlags = focus ? CHAR_EFFECT_GHOST_FLAG_OWN : 0;
        AvEffectSubmit(model);
    }
    // The health's change in points (the view-only changes show none).
    if (stat != AV_CHAR_STAT_HEALTH || (flags & CHAR_STAT_CHANGE_VIEW_ONLY))
        return;
    ShowDamageValue(source, amount, MathBitsFloat(effect.m_payload[3]), skill, mode);
}

// Works the colours out afresh from the display record and the flags, so it can run after a change
// to either. A character with a composite is dressed through it; one with just a model gets the
// coloured glow instead.
void CCharData::RefreshTeamColor() {
    if (!TestFlags(AV_FLAG_DRAWN))
        return;
    const CharVisibleData * data = CharVisFind(GetAgent());
    const unsigned color = data ? data->teamColor : 0;
    const bool teams = (MissionCliGetMissionFlags() & CHAR_MISSION_FLAG_TEAM_COLORS) != 0;
    // In a mission with team colours a coloured character shows even when its cape is hidden:
    // colour 3 gives c = 3. Without team colours a hidden cape gives c = 0 and no guild cape.
    const bool shown = (teams && color) || !TestCharFlags(CHAR_FLAG_CAPE_HIDDEN);
    const unsigned c = shown ? color : 0;
    if (m_playerComposite) {
        // Cleared first because it may be that neither branch below applies, and the old emblem
        // would then remain.
        CompositeClearEmblem(m_playerComposite);
        const unsigned guild = data ? data->guild : 0;
        const GuildCape * cape = shown && guild && GuildCliIsKnown(guild) ? GuildCliGetCape(guild) : nullptr;
        if (cape)
            CompositeSetTabard(m_playerComposite, cape->values, teams ? c : 0);
        else if (c && teams)
            CompositeSetTeamColor(m_playerComposite, c);
        return;
    }
    if (!m_model)
        return;
    if (c && teams) {
        // The effect, once, in the team's colour (packed ARGB).
        if (!TestCharFlags(CHAR_FLAG_GLOW_SHOWN)) {
            ModelAddEffect(m_model, CHAR_TEAM_COLOR_EFFECT);
            m_charFlags |= CHAR_FLAG_GLOW_SHOWN;
        }
        const uint32_t argb = ConstColorGetTeamColor(c);
        // The shifts pick red, green, blue and alpha in that order and scale them to 0..1:
        // 0x80ff4000 gives 1, 0.251, 0 and 0.502.
        ModelSetTextureColor(m_model, CHAR_TEAM_COLOR_EFFECT, (float)(argb >> 16 & 0xff) / 255, (float)(argb >> 8 & 0xff) / 255, (float)(argb & 0xff) / 255, (float)(argb >> 24) / 255);
    } else if (TestCharFlags(CHAR_FLAG_GLOW_SHOWN) && !TestCharFlags(CHAR_FLAG_GLOW_HELD)) {
        // A glow set by Glow uses the same effect on the model but carries CHAR_FLAG_GLOW_HELD, so
        // losing the team colour does not take it away.
        ModelRemoveEffect(m_model, CHAR_TEAM_COLOR_EFFECT);
        m_charFlags &= ~CHAR_FLAG_GLOW_SHOWN;
    }
}

void CCharData::ShowCape(bool on) {
    const uint32_t flags = on ? m_charFlags & ~CHAR_FLAG_CAPE_HIDDEN : m_charFlags | CHAR_FLAG_CAPE_HIDDEN;
    if (flags == m_charFlags)
        return;
    m_charFlags = flags;
    RefreshTeamColor();
}

void CCharData::Mark(uint32_t id) {
    const uint32_t classFlags = ClassFlags();
    const unsigned pick = (classFlags & CHAR_CLASS_FLAG_MARKER_FIRST) ? 0 : (classFlags & CHAR_CLASS_FLAG_MARKER_SECOND) ? 1
                                                                                                                         : 2;
    const uint32_t file = ConstNpcBangGetData(id).files[pick];
    if (!file) {
        AvLog(2, "Agent %u: marker %u refused: it has no model", GetAgent(), id);
        return;
    }
    const std::vector<CharLink> & links = GetLinks();
    // Goes from the end so that the indexes still to visit hold if RemoveLink erases an entry;
    // testing before the decrement also copes with an empty list, where an unsigned index would
    // otherwise wrap. A marker with the same id is kept.
    for (size_t i = links.size(); i-- > 0;)
        if (links[i].kind == CHAR_LINK_MARKER && links[i].key != id && !links[i].fading)
            RemoveLink(i, true);
    AttachLink(CHAR_LINK_MARKER, id, file, 1, CHAR_LINK_ONCE | CHAR_LINK_EVEN_MISSING);
    m_charFlags |= CHAR_FLAG_MARKED;
    ManagerRefreshTagFlags(this);
}

void CCharData::Unmark() {
    const std::vector<CharLink> & links = GetLinks();
    for (size_t i = links.size(); i-- > 0;)
        if (links[i].kind == CHAR_LINK_MARKER && !links[i].fading)
            RemoveLink(i, true);
    m_charFlags &= ~CHAR_FLAG_MARKED;
    ManagerRefreshTagFlags(this);
}

void CCharData::Glow(uint32_t id) {
    const ConstGlowData & glow = ConstGlowGetData(id);
    // A team glow already on the model is only recoloured, not added a second time; alpha is fixed
    // at 1 here.
    if (!TestCharFlags(CHAR_FLAG_GLOW_SHOWN) && m_model)
        ModelAddEffect(m_model, CHAR_TEAM_COLOR_EFFECT);
    m_charFlags |= CHAR_FLAG_GLOW_SHOWN | CHAR_FLAG_GLOW_HELD;
    if (m_model)
        ModelSetTextureColor(m_model, CHAR_TEAM_COLOR_EFFECT, (float)glow.bytes[4] / 255, (float)glow.bytes[5] / 255, (float)glow.bytes[6] / 255, 1);
}

void CCharData::QueueAura(uint32_t aura, bool on) {
    // Checked before queueing, for switching off as well, so ApplyOtherEffect can attach the model
    // without looking again.
    if (!ConstAuraGetData(aura)) {
        AvLog(2, "Agent %u: aura %u refused: it has no model", GetAgent(), aura);
        return;
    }
    const uint32_t payload[6] = { aura, on ? 1u : 0u, 0, 0, 0, 0 };
    QueueEffect(CHAR_EFFECT_AURA, payload);
}

uint32_t CharHitResultText (uint32_t result) {
    static const uint32_t s_texts[5] = { 471, 473, 475, 476, 478 };
    return result < 5 ? s_texts[result] : 480;
}

void CCharData::QueueEffectModel(AgentId target, uint32_t effect) {
    const uint32_t payload[6] = { target, effect, 0, 0, 0, 0 };
    QueueEffect(CHAR_EFFECT_MODEL, payload);
}

void CCharData::QueueNumber(int32_t value) {
    // A negative value survives the unsigned word: -5 travels as 0xfffffffb and is cast back to
    // int32_t when shown.
    const uint32_t payload[6] = { 0, (uint32_t)value, 0, 0, 0, 0 };
    QueueEffect(CHAR_EFFECT_NUMBER, payload);
}

void CCharData::QueueText(uint32_t kind, uint32_t colorKind, uint32_t text) {
    // Plain text is read from word 0 and coloured text from word 1, with its colour kind in word
    // 0. For CHAR_EFFECT_TEXT the colorKind argument is dropped.
    const uint32_t payload[6] = { kind == CHAR_EFFECT_TEXT ? text : colorKind, text, 0, 0, 0, 0 };
    QueueEffect(kind, payload);
}

uint32_t CharColorTextColor (uint32_t colorKind) {
    static const uint32_t s_colors[] = { 0xff0000ff, 0xffff0000, 0xfffadc46, 0xff7d6e96 };
    return colorKind < std::size(s_colors) ? s_colors[colorKind] : 0xffffffff;
}

uint32_t CCharData::SlotMaterial(unsigned slot) const {
    return CharSlotMaterial((uint16_t)CompositeGetItemClassFlags(GetComposite(), slot));
}

uint32_t CCharData::RandomArmourMaterial() const {
    // Repeated entries are the weights: slot 2 comes up 3 times in 8, slot 3 twice, and 4, 5 and 6
    // once each.
    static const unsigned s_slots[8] = { 2, 2, 2, 3, 3, 4, 5, 6 };
    return SlotMaterial(s_slots[RandomU32() % 8]);
}

void CCharData::QueueHitResult(AgentId attacker, uint32_t result) {
    const uint32_t payload[6] = { attacker, result, 0, 0, 0, 0 };
    QueueEffect(CHAR_EFFECT_HIT_RESULT, payload);
}

void CCharData::ShowHitResult(const EffectChar & effect, const IAgentView::ActionChar * action) {
    const AgentId source = effect.m_payload[0];
    const uint32_t result = effect.m_payload[1];
    EnterAlert();
    // The attacker comes from the action, not from the payload's source, so without an action no
    // sound is played and only this character is alerted.
    CCharData * attacker = action ? CharViewFind(action->m_agent) : nullptr;
    if (attacker) {
        attacker->EnterAlert();
        const uint32_t material = RandomArmourMaterial();
        const bool own = TestCharFlags(CHAR_FLAG_FOCUS) || attacker->TestCharFlags(CHAR_FLAG_FOCUS);
        AvPlayVoice(attacker->GetWeaponSound(), material, result, GetPosition(), own);
    }
    if (result == 0) {
        AvEffectModel model = {};
        model.owner = GetAgent();
        model.fileId = CHAR_HIT_RESULT_EFFECT;
        model.mode = AV_EFFECT_FOLLOW;
        model.target = source;
        AvEffectSubmit(model);
    }
    // The text is for the focus agent's own hits only. The test for a nonzero source keeps a hit
    // without one from matching a focus agent of 0.
    if (source && source == ManagerGetFocusAgent())
        PostFloatText(0, TextEncode(CharHitResultText(result)), CHAR_HIT_RESULT_TEXT_COLOR, 0, 0);
}

void CCharData::QueuePartyMarker(uint8_t marker) {
    // The newest marker wins: every one still waiting goes (an older one
    // would otherwise come back after a clear).
    for (EffectChar * e = m_effects.Head(); e;) {
        // Taken before the destroy, after which e can no longer be read; the count is lowered by
        // hand to match the list.
        EffectChar * next = m_effects.ListNext(e);
        if (e->m_code == CHAR_EFFECT_PARTY_MARKER) {
            AvEffectCharDestroy(e);
            --m_effectCount;
        }
        e = next;
    }
    if (!marker) {
        // Clearing skips the queue and takes effect at once, unlike a new marker, which waits its
        // turn.
        m_partyMarker = 0;
        AvMsgAgentPartyMarker msg = { GetAgent(), 0 };
        FrameBroadcast(UI_MSG_AGENT_PARTY_MARKER, &msg, nullptr);
        return;
    }
    const uint32_t payload[6] = { marker, 0, 0, 0, 0, 0 };
    QueueEffect(CHAR_EFFECT_PARTY_MARKER, payload);
}

void CCharData::QueueLevelUp(uint8_t level) {
    const uint32_t payload[6] = { level, 0, 0, 0, 0, 0 };
    QueueEffect(CHAR_EFFECT_LEVEL, payload);
}

void CCharData::QueueAllegiance(uint8_t allegiance) {
    if (allegiance < CHAR_ALLEGIANCE_FIRST || allegiance > CHAR_ALLEGIANCE_LAST) {
        AvLog(2, "Agent %u: allegiance %u refused", GetAgent(), allegiance);
        return;
    }
    const uint32_t payload[6] = { allegiance, 0, 0, 0, 0, 0 };
    QueueEffect(CHAR_EFFECT_ALLEGIANCE, payload);
}

void CCharData::QueueKnockDown(float seconds) {
    // Written as a negation so that a value that is not a number, for which both comparisons are
    // false, is refused too.
    if (!(seconds > 0 && seconds <= CHAR_KNOCK_DOWN_MAX)) {
        AvLog(2, "Agent %u: knock-down of %g s refused", GetAgent(), (double)seconds);
        return;
    }
    const uint32_t payload[6] = { MathFloatBits(seconds), 0, 0, 0, 0, 0 };
    QueueEffect(CHAR_EFFECT_KNOCK_DOWN, payload);
}

void CCharData::ApplyOtherEffect(const EffectChar & effect, const IAgentView::ActionChar * action) {
    switch (effect.m_code) {
        case CHAR_EFFECT_AURA:
            // Word 1 switches the aura on or off. The ratio passed follows the character's size: a
            // radius of twice CHAR_AURA_RADIUS passes 2.
            if (effect.m_payload[1])
                AttachLink(CHAR_LINK_AURA, effect.m_payload[0], ConstAuraGetData(effect.m_payload[0]), GetRadius() / CHAR_AURA_RADIUS, 0);
            else
                RemoveLinks(CHAR_LINK_AURA, effect.m_payload[0]);
            break;
        case CHAR_EFFECT_SHAKE: {
            AvMsgAgentShake msg = { CHAR_SHAKE_INTENSITY, CHAR_SHAKE_SECONDS, GetAgent() };
            FrameBroadcast(UI_MSG_AGENT_SHAKE, &msg, nullptr);
            break;
        }
        case CHAR_EFFECT_PARTY_MARKER: {
            m_partyMarker = (uint8_t)effect.m_payload[0];
            AvMsgAgentPartyMarker msg = { GetAgent(), m_partyMarker };
            FrameBroadcast(UI_MSG_AGENT_PARTY_MARKER, &msg, nullptr);
            break;
        }
        case CHAR_EFFECT_LEVEL: {
            AvEffectModel model = {};
            model.owner = GetAgent();
            model.fileId = CHAR_LEVEL_UP_EFFECT;
            model.mode = AV_EFFECT_FOLLOW;
            model.ghostFlags = TestCharFlags(CHAR_FLAG_FOCUS) ? 5 : 1;
            AvEffectSubmit(model);
            AvMsgAgentLevel msg = { GetAgent(), (uint8_t)effect.m_payload[0] };
            FrameBroadcast(UI_MSG_AGENT_LEVEL, &msg, nullptr);
            break;
        }
        case CHAR_EFFECT_ALLEGIANCE:
            SetAllegiance((uint8_t)effect.m_payload[0]);
            SelectOnAgentChanged(GetAgent());
            break;
        case CHAR_EFFECT_KNOCK_DOWN:
            KnockDown(MathBitsFloat(effect.m_payload[0]));
            break;
        case CHAR_EFFECT_STAT_CHANGE:
            ShowStatChange(effect);
            break;
        case CHAR_EFFECT_HIT_RESULT:
            ShowHitResult(effect, action);
            break;
        case CHAR_EFFECT_NUMBER:
            PostFloatValue((int32_t)effect.m_payload[1], 0, 0);
            break;
        case CHAR_EFFECT_TEXT:
            PostFloatText(0, TextEncodeFormat(CHAR_TEXT_STRING, TEXT_PARAM_NUMBER_FIRST, effect.m_payload[0], 0), CHAR_TEXT_COLOR, 0, 0);
            break;
        case CHAR_EFFECT_COLOR_TEXT:
            PostFloatText(0, TextEncodeFormat(CHAR_COLOR_TEXT_STRING, TEXT_PARAM_NUMBER_FIRST, effect.m_payload[1], 0), CharColorTextColor(effect.m_payload[0]), 0, 0);
            break;
        case CHAR_EFFECT_MODEL: {
            AvEffectModel model = {};
            model.owner = GetAgent();
            model.fileId = AvEffectGetFile(effect.m_payload[1]);
            if (!model.fileId)
                break;
            model.mode = AV_EFFECT_ATTACH | AV_EFFECT_FOLLOW;
            model.target = effect.m_payload[0];
            AvEffectSubmit(model);
            break;
        }
        default:
            break;
    }
}

unsigned CCharData::PlayingPriority() const {
    // The bounds test also guards the table lookup. An animation whose end has passed counts as
    // priority 0, so it blocks nothing.
    return m_animation < CHAR_ANIMATIONS && (float)AvTriggerGetClock() < m_animEnd ? CharAnimGetRow(m_animation).priority : 0;
}

void CCharData::KnockDown(float d) {
    if (PlayingPriority() > CHAR_KNOCK_DOWN_PRIORITY)
        return;
    uint32_t fallSequence, riseSequence;
    int fallIndex, riseIndex;
    float fall, rise, execute;
    const bool haveFall = ResolveAnimation(CHAR_ANIM_FALL, &fallSequence, &fallIndex, &fall, &execute);
    const bool haveRise = ResolveAnimation(CHAR_ANIM_RISE, &riseSequence, &riseIndex, &rise, &execute);
    // Read before the flag is set below, because the later choice needs to know whether the
    // character was down already.
    const bool down = (m_visual & CHAR_VISUAL_KNOCKED_DOWN) != 0;
    m_visual |= CHAR_VISUAL_KNOCKED_DOWN;
    if (!haveFall || !haveRise) {
        // The rise alone, stretched over the whole time.
        PlayAnimation(CHAR_ANIM_RISE, 0, -1, d);
        // The rise is already playing here, so the trigger carries 0 seconds; Rise plays no
        // animation for that and only clears the flag.
        StartTrigger(CHAR_TRIGGER_RISE, d, MathFloatBits(0), 0);
        return;
    }
    // Fall and rise shrink together when they do not fit: 1 s and 1.5 s in a knock-down of 2 s get
    // k = 0.8, so 0.8 s and 1.2 s, and the rise starts just as the fall ends.
    if (fall + rise > d) {
        const float k = d / (fall + rise);
        fall *= k;
        rise *= k;
    }
    // A character already falling or lying is not made to fall again; its pending rise is
    // cancelled in favour of the new one started below.
    if ((m_animation == CHAR_ANIM_FALL || m_animation == CHAR_ANIM_LYING) && down)
        CancelTriggers(CHAR_TRIGGER_RISE, false);
    else
        PlayAnimation(CHAR_ANIM_FALL, fallSequence, fallIndex, fall);
    // Timed so that the rise ends with the knock-down: 3 s with a rise of 1.2 s starts it at 1.8
    // s.
    StartTrigger(CHAR_TRIGGER_RISE, d - rise, MathFloatBits(rise), 0);
}

void CCharData::Rise(float seconds) {
    for (const IAgentView::CTrigger * t = m_triggers.Head(); t; t = m_triggers.ListNext(t))
        if (t->m_kind == CHAR_TRIGGER_RISE && !t->m_fired)
            return; // a later knock-down keeps it down
    if (!(m_visual & CHAR_VISUAL_KNOCKED_DOWN))
        return;
    // Cleared even when a higher-priority animation is playing or seconds is 0; only the animation
    // is left out then.
    m_visual &= ~CHAR_VISUAL_KNOCKED_DOWN;
    if (PlayingPriority() <= CHAR_KNOCK_DOWN_PRIORITY && seconds > 0)
        PlayAnimation(CHAR_ANIM_RISE, 0, -1, seconds);
}
