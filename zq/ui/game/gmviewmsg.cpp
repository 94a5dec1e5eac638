// The game view's interface messages that end in a chat line, a commander
// move, a notify text or a post-processing override. Every record comes
// from the server through a client module: values out of range are
// refused with a log line.
#include "zq/ui/game/agenttext/agenttext.h"
#include "zq/ui/game/gmchat.h"
#include "zq/ui/game/gmcommander.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmskhelpers.h"
#include "zq/ui/game/gmtrade.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/party/party.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/services/postproc/postproc.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avagent.h"
#include "zq/agentview/avchar.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/avselect.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/comm/comm.h"
#include "zq/gadget/cli/gadgetcli.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/trade/cli/tradecli.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace {

// The row index is the preset id. Strength, contrast, tint and amplitude are full-weight values
// that GmViewPostProcBlend scales down; frequency, speed and colour go to the post-processing as
// they stand.
constexpr GmPostProcPreset POSTPROC_PRESETS[GM_POSTPROC_PRESETS] = {
    { 0.6f, 1.01f, 0.015f, 3.4f, 2.0f, 0.75f, { 0x00, 0x5c, 0xff } },
    { 0.8f, 1.02f, 0.04f, 0.7576f, 1.0f, 0.0f, { 0xff, 0xff, 0xff } },
    { 0.6f, 1.01f, 0.01f, 2.5757f, 0.5f, 1.0f, { 0x43, 0x95, 0x00 } },
    { 0.6f, 1.01f, 0.01f, 1.7575f, 0.5f, 1.0f, { 0x78, 0x78, 0xfc } },
    { 0.8f, 1.02f, 0.04f, 1.2f, 2.0f, 1.0f, { 0x1c, 0xf0, 0xf8 } },
    { 0.9f, 1.04f, 0.04f, 0.7576f, 1.0f, 0.0f, { 0xff, 0xff, 0xff } },
    { 0.7f, 1.04f, 0.02f, 1.6f, 1.0f, 0.75f, { 0x12, 0x5f, 0xed } },
    { 0.6f, 1.01f, 0.01f, 0.7576f, 0.5f, 1.0f, { 0x43, 0x95, 0x00 } },
    { 0.6f, 1.01f, 0.01f, 0.7576f, 0.5f, 1.0f, { 0x78, 0x78, 0xfc } },
};

// Text id put in a line where an agent has no usable name, so that the line still has a subject.
constexpr uint32_t TEXT_NO_NAME = 3;
// Text id that carries a plain string as its parameter. It turns literal words into coded text,
// the form that TextConcatCoded and CommCliPostCodedText take.
constexpr uint32_t TEXT_LITERAL = 8;
constexpr uint32_t ERROR_BANNER_STYLE = 0x24020;
constexpr uint32_t ERROR_TEXT_STYLE = 8;
constexpr uint32_t TIMER_ERROR_FADE = 0;

// Both flags belong to the process and not to a view, so they keep their values from one view to
// the next until GmViewInterfaceReset clears them.
bool s_examineMode;
// Also records whether the view is subscribed to the skill messages: GmViewSetSkillUseChat changes
// the flag and the subscriptions together.
bool s_skillUseChat;

// By message id from UI_MSG_SKILL_ACTIVATION_CANCELED on.
constexpr const wchar_t * SKILL_USE_WORDS[] = { L" canceled ", L" executed ", L" used ", L" was interrupted while using ", L" is warming up " };
// Bounds the id range in both GmViewSetSkillUseChat and GmViewInterfaceMessage. Adding a word
// therefore widens both, and its message id must follow directly on the last one.
constexpr unsigned SKILL_USE_MESSAGES = sizeof(SKILL_USE_WORDS) / sizeof(SKILL_USE_WORDS[0]);

// {agent, skill}: the agent's name (text 3 without one), the words and the
// skill's name.
void OnSkillUse (uint32_t msgId, const uint32_t * words) {
    if (!words)
        return;
    const wchar_t * name = CharCliAgentGetName(words[0]);
    if (!name || !name[0] || !TextValidateCoded(name))
        name = TextEncode(TEXT_NO_NAME);
    const wchar_t * skill = GmSkillGetName(words[1]);
    // The index stays inside the table because GmViewInterfaceMessage passes on only ids of this
    // range. For example, UI_MSG_SKILL_ACTIVATION_CANCELED + 2 picks " used ".
    const wchar_t * said = TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, SKILL_USE_WORDS[msgId - UI_MSG_SKILL_ACTIVATION_CANCELED], 0);
    if (!said)
        return;
    const wchar_t * line = TextConcatCoded(name, said);
    // Without a skill name the line is still posted and ends after the words.
    if (line && skill && skill[0])
        line = TextConcatCoded(line, skill);
    if (line)
        CommCliPostCodedText(GM_CHAT_CHANNEL_SKILL_USE, line);
}

// The error channel's line replaces the banner at once; the view's timer
// fades it out after the last error.
void OnChatText (FrameId view, const UiMsgChatText * chat) {
    // Lines of other channels reach this handler too and are dropped here without a log line; only
    // the error channel has a banner.
    if (!chat || chat->channel != GM_CHAT_CHANNEL_ERROR || !chat->text || !chat->text[0])
        return;
    if (!TextValidateCoded(chat->text)) {
        LogMsg(2, "Game view: an error text that is no valid text refused");
        return;
    }
    // FrameGetChild finds one frame at a time, so the loop runs until no frame with this child id
    // is left. The old banner goes before the new one is made because both use the same id.
    while (const FrameId old = FrameGetChild(view, GM_VIEW_CHILD_ERROR))
        FrameDestroy(old);
    const FrameId banner = FrameCreate(view, ERROR_BANNER_STYLE, GM_VIEW_CHILD_ERROR, CtlTextProc, const_cast<wchar_t *>(chat->text), L"TxtError");
    if (!banner)
        return;
    FrameSetLayer(banner, 1);
    FrameSendMessage(banner, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)ERROR_TEXT_STYLE), nullptr);
    CtlTextSetColor(banner, GM_VIEW_ERROR_COLOR);
    // The countdown starts afresh with each error, so a second error shortly after the first stays
    // for the full GM_VIEW_ERROR_SECONDS instead of the rest of the first one's time.
    FrameKillTimer(view, TIMER_ERROR_FADE);
    FrameSetTimer(view, TIMER_ERROR_FADE, GM_VIEW_ERROR_SECONDS);
    FrameApplyForm(view, L"GmView-Popup");
}

// The notice of an invitation by its kind, with the guild's name and tag.
constexpr uint32_t GUILD_INVITE_TEXTS[] = { 32919, 1844, 32920 };

// Tells whether a fixed-size text ends within its own array, reading at most N characters. Taking
// the array by reference lets N be deduced, so a plain pointer does not compile here. Callers use
// it before handing a record's name to code that reads up to the terminator.
template <size_t N>
bool Terminated (const wchar_t (&text)[N]) {
    return wmemchr(text, L'\0', N) != nullptr;
}

// The first word of the payload is a pointer to the invitation, not the invitation itself.
void OnGuildInvite (const uintptr_t * words) {
    const GuildInvitation * invite = words ? reinterpret_cast<const GuildInvitation *>(words[0]) : nullptr;
    if (!invite)
        return;
    // The kind is checked before it indexes the text table: 0 to 2 have a text, and 3 or more is
    // refused. The name and the tag must both end inside their arrays, as the encoder gets them
    // without a length.
    if (invite->kind >= sizeof(GUILD_INVITE_TEXTS) / sizeof(GUILD_INVITE_TEXTS[0]) || !Terminated(invite->guildName) || !Terminated(invite->tag)) {
        LogMsg(2, "Game view: a guild invitation of kind %u or without whole names refused", invite->kind);
        return;
    }
    if (const wchar_t * line = TextEncodeFormat(GUILD_INVITE_TEXTS[invite->kind], TEXT_PARAM_LITERAL_FIRST, invite->guildName, TEXT_PARAM_LITERAL_FIRST + 1, invite->tag, 0))
        CommCliPostCodedText(COMM_CHANNEL_NOTICE, line);
}

// Party tags show in outposts other than those of world 1, of mission
// types 13 and 19 and of mission flags 0x80000 or 0x10.
bool PartyTagsShow () {
    if (MissionCliGetMap() != 0)
        return false;
    const unsigned mission = MissionCliGetMissionId();
    // The mission id is compared with MISSIONS before the table is read. An id beyond it only
    // skips the test of the world; the type and the flags below still decide.
    if (mission < MISSIONS && ConstMissionGetClientData(mission).world == 1)
        return false;
    const unsigned type = MissionCliGetMissionType();
    // Either flag bit alone is enough to hide the tags.
    return type != 13 && type != 19 && (MissionCliGetMissionFlags() & (0x80000 | 0x10)) == 0;
}

// Decides the tag's colour in GmViewCreatePartyFloater: this kind gets 0xffffffff, the others
// 0xff00ffff.
constexpr uint32_t PARTY_KIND_ALONE = 1;

// Posts a plain string on the notice channel. It is wrapped as coded text first, and nothing is
// posted when the encoding gives null.
void PostNotice (const wchar_t text[]) {
    if (const wchar_t * coded = TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, text, 0))
        CommCliPostCodedText(COMM_CHANNEL_NOTICE, coded);
}

void OnToggleExamine () {
    // This is the one place that turns examine mode on, so the check here keeps it to game
    // masters. Losing that standing turns it off again in GmViewInterfaceMessage.
    if (!MissionCliIsGameMaster()) {
        LogMsg(1, "Game view: examine mode is for game masters");
        return;
    }
    s_examineMode = !s_examineMode;
    PostNotice(s_examineMode ? L"Examine mode enabled." : L"Examine mode disabled.");
}
// Behaviours 0 to 2 select consecutive texts from GM_TEXT_HERO_BEHAVIOUR_FIRST on. A further
// behaviour needs its text next in that row before this number is raised.
constexpr unsigned HERO_BEHAVIOURS = 3;

void OnHeroBehaviour (const CharHero * hero) {
    if (!hero)
        return;
    // The behaviour is added to a text id below, so an unchecked value would name some unrelated
    // text.
    if (hero->behaviour >= HERO_BEHAVIOURS) {
        LogMsg(2, "Game view: behaviour %u of hero %u refused", hero->behaviour, hero->heroId);
        return;
    }
    const wchar_t * name = CharCliAgentGetName(hero->agentId);
    if (!name || !name[0] || !TextValidateCoded(name))
        name = TextEncode(TEXT_NO_NAME);
    const wchar_t * line = TextEncodeFormat(GM_TEXT_HERO_BEHAVIOUR, TEXT_PARAM_CODED_FIRST, name, TEXT_PARAM_CODED_FIRST + 1, TextEncode(GM_TEXT_HERO_BEHAVIOUR_FIRST + hero->behaviour), 0);
    if (line)
        CommCliPostCodedText(GM_CHAT_CHANNEL_SENDER, line);
}

// {party, agent, owner, hero number}: a hero leaving this client's
// player closes its commander and gives up its slot.
void OnHeroRemoved (const uintptr_t * words) {
    // Word 2 is the hero's owner. Heroes of other players leave without a log line, as this client
    // keeps no commander for them to close.
    if (!words || words[2] != MissionCliGetPlayerId())
        return;
    uint32_t heroId = (uint32_t)words[3];
    if (!GmHeroCommanderFind(heroId)) {
        LogMsg(2, "Game view: hero %u left the party without a commander", heroId);
        return;
    }
    // The close goes out before the slot is given up, so that whoever handles it can still find
    // the hero's commander.
    FrameBroadcast(UI_MSG_HERO_COMMANDER_CLOSE, &heroId, nullptr);
    GmHeroCommanderRemove(heroId);
}

// The payload points to a pointer to the text, so both levels are tested before the text is read.
void OnTextBlock (FrameId view, const wchar_t * const * payload) {
    const wchar_t * text = payload ? payload[0] : nullptr;
    if (!text || !text[0])
        return;
    if (!TextValidateCoded(text)) {
        LogMsg(2, "Game view: a notify text that is no valid text refused");
        return;
    }
    (void)GmViewQueueNotifyText(view, text);
}

// {requesting entry, own entry}: the notice names the entry's party.
void OnPartySearchRequest (const uint32_t * words) {
    if (!words)
        return;
    // Only the requesting entry, word 0, is looked up. Its name goes into the notice, hence the
    // test that it ends inside its array.
    const PartySearchEntry * entry = PartyCliSearchGet(words[0]);
    if (!entry || !Terminated(entry->name)) {
        LogMsg(2, "Game view: a party search request of entry %u the client does not know refused", words[0]);
        return;
    }
    if (const wchar_t * line = TextEncodeFormat(GM_TEXT_PARTY_SEARCH_REQUEST, TEXT_PARAM_LITERAL_FIRST, entry->name, 0))
        CommCliPostCodedText(COMM_CHANNEL_NOTICE, line);
}

// {feature}: while the feature's unlock type has free unlocks left, a
// notice tells how many.
void OnAccountFeature (const uint32_t * words) {
    if (!words)
        return;
    const uint32_t feature = words[0];
    // The feature is checked against the limit before its unlock type is asked for. A value out of
    // range is logged, while a feature without an unlock type, tested next, is an ordinary case
    // and ends silently.
    if (feature >= ACCOUNT_FEATURES_MAX) {
        LogMsg(2, "Game view: account feature %u refused: there are %u", feature, ACCOUNT_FEATURES_MAX);
        return;
    }
    const unsigned type = UiGetAccountFeatureUnlockType(feature);
    if (type >= UI_ACCOUNT_UNLOCK_TYPES)
        return;
    const uint32_t free = UiGetAccountFeatureAvailable(type);
    // With no unlocks left there is nothing to announce.
    if (!free)
        return;
    if (const wchar_t * line = TextEncodeFormat(GM_TEXT_ACCOUNT_UNLOCKS_FREE, TEXT_PARAM_NUMBER_FIRST, free, TEXT_PARAM_CODED_FIRST, TextEncode(UiGetAccountFeatureName(type)), 0))
        CommCliPostCodedText(COMM_CHANNEL_NOTICE, line);
}

// {agent}: an open trade with the agent's player goes on to its offers;
// otherwise the open trade ends and one with the agent is asked for.
void OnTradeRequest (FrameId view, const uint32_t * words) {
    if (!words)
        return;
    const uint32_t agent = words[0];
    // The agent is validated before its player is read. Agent 0, an agent the view does not know
    // and one that is no player's character all give player 0 and are refused together.
    const unsigned player = agent && AvValidate(agent) ? AvGetPlayerId(agent) : 0;
    if (!player) {
        LogMsg(2, "Game view: a trade with agent %u, no player's character, refused", agent);
        return;
    }
    if (const FrameId trade = DialogGetFrame(view, DLG_TRADE)) {
        uint32_t partner = 0;
        FrameSendMessage(trade, GM_TRADE_MSG_GET_PARTNER, nullptr, &partner);
        // The open window is compared by player and not by agent. If the partner is the same, the
        // window moves on to the offers and the trade is neither reset nor requested again.
        if (partner == player) {
            FrameSendMessage(trade, GM_TRADE_MSG_VIEW, nullptr, nullptr);
            return;
        }
        (void)GmViewOpenDialog(view, DLG_TRADE, false, nullptr);
    }
    // Reached both with another partner's window just closed and with none open. The trade client
    // is reset before the new request in either case.
    TradeCliReset();
    (void)TradeCliRequestTrade(agent);
}

// A player's line on the local, team or all channels shows over the
// player's character for 3 s, except on game maps of mission flag 0x40000.
constexpr uint32_t SPEECH_CHANNELS[] = { 1, 3, 11 };
// How long a bubble stays, in milliseconds; OnPlayerChat and OnChatMessage share it.
constexpr uint32_t SPEECH_MS = 3000;
constexpr uint32_t MISSION_FLAG_NO_SPEECH = 0x40000;

void OnPlayerChat (const UiMsgChatPlayerMessage * m) {
    if (!m || !m->text || !m->text[0])
        return;
    if (std::find(std::begin(SPEECH_CHANNELS), std::end(SPEECH_CHANNELS), m->channel) == std::end(SPEECH_CHANNELS))
        return;
    if (MissionCliGetMap() == 1 && (MissionCliGetMissionFlags() & MISSION_FLAG_NO_SPEECH))
        return;
    // Gives 0 for a player without a character here; the line then has no place for a bubble and
    // nothing is broadcast.
    const unsigned agent = CharCliPlayerGetAgent(m->playerId);
    if (!agent || !AvValidate(agent))
        return;
    // The record lives on the stack and borrows the message's text, so a receiver that needs the
    // text after the broadcast has to keep its own copy.
    AtMonologCreate speech = { agent, m->text, SPEECH_MS, 0 };
    FrameBroadcast(UI_MSG_AGENT_MONOLOG, &speech, nullptr);
}

// A line with a sender on the local or all channels shows over the
// sender's character for 3 s (with the same exception), unless a bubble
// shows it already. The sender is a plain name: the player of that name
// among those the client knows; a line of another sender is only read
// in the chat.
constexpr uint32_t SENDER_SPEECH_CHANNELS[] = { 1, 11 };

void OnChatMessage (const UiMsgChatMessage * m) {
    // A message flagged as shown already has its bubble; without this test the same words would
    // appear over the character a second time.
    if (!m || !m->text || !m->text[0] || !m->sender || !m->sender[0] || (m->flags & UI_CHAT_MESSAGE_FLAG_SHOWN))
        return;
    // The list is shorter than that of OnPlayerChat: a line on channel 3 gets a bubble there but
    // not here.
    if (std::find(std::begin(SENDER_SPEECH_CHANNELS), std::end(SENDER_SPEECH_CHANNELS), m->channel) == std::end(SENDER_SPEECH_CHANNELS))
        return;
    if (MissionCliGetMap() == 1 && (MissionCliGetMissionFlags() & MISSION_FLAG_NO_SPEECH))
        return;
    // The name is resolved to a player and the player to an agent. A name the client does not know
    // ends in the log line below, like a player with no character in view.
    const unsigned agent = CharCliPlayerGetAgent(CharCliPlayerFindByName(m->sender));
    if (!agent || !AvValidate(agent)) {
        LogMsg(1, "Game view: a line on channel %u from a sender with no character in view shows in the chat only", m->channel);
        return;
    }
    AtMonologCreate speech = { agent, m->text, SPEECH_MS, 0 };
    FrameBroadcast(UI_MSG_AGENT_MONOLOG, &speech, nullptr);
}

// The trade button shows while the selected agent is another player's
// character, not of allegiance 3, and no trade is on.
constexpr uint8_t ALLEGIANCE_NO_TRADE = 3;

void OnAgentSelected (FrameId view, const AvMsgSelected * selected) {
    if (!selected)
        return;
    // A game master in examine mode asks the server about the target.
    if (s_examineMode && selected->current && MissionCliIsGameMaster())
        GmViewExamineTarget();
    // The examine request above does not depend on the trade button, so it has been made already
    // when a view without the button returns here.
    if (!FrameGetChild(view, CONTROL_BTN_TRADE))
        return;
    const unsigned agent = selected->current;
    const unsigned player = agent && AvValidate(agent) ? AvGetPlayerId(agent) : 0;
    // An empty selection gives player 0 and so hides the button. The button's state is worked out
    // anew at each selection, from the target as well as from the trade client and the trade
    // window.
    const bool trade = player && player != MissionCliGetPlayerId() && AvGetAllegiance(agent) != ALLEGIANCE_NO_TRADE && TradeCliIsIdle() && !DialogGetFrame(view, DLG_TRADE);
    GmViewSetShown(view, CONTROL_BTN_TRADE, trade, SHOW_TYPE_CONTROL);
}

void OnPostProcPreset (const GmMsgPostProcPreset * m) {
    if (!m)
        return;
    GmPostProcBlend blend;
    // Weight 0 means fading out, which reads no table row, so the preset is not checked then. With
    // another weight a bad preset ends here, before any effect has been touched.
    if (m->weight != 0.0f && !GmViewPostProcBlend(m->preset, m->weight, &blend))
        return;
    if (!PostProcIsInitialized())
        return;
    if (m->weight == 0.0f) {
        PostProcFadeOut(1.0f);
        return;
    }
    // The index is in range: weight 0 has returned above, and for other weights
    // GmViewPostProcBlend has accepted the preset.
    const GmPostProcPreset & row = POSTPROC_PRESETS[m->preset];
    PostProcBlendContrast(blend.contrastStrength, blend.contrast);
    PostProcBlendTint(blend.tint, row.color, 1.0f);
    PostProcBlendWave(blend.amplitude, row.frequency, row.speed);
    PostProcFadeIn(1.0f);
}

} // namespace

// Each message listed has a case in GmViewInterfaceMessage. That function also handles some that
// are not listed: the skill messages, which GmViewSetSkillUseChat subscribes on demand, and
// UI_MSG_GAME_MENU and UI_MSG_AGENT_SELECTED.
const uint32_t GM_VIEW_INTERFACE_MESSAGES[] = { UI_MSG_CHAT_TEXT, UI_MSG_TOGGLE_EXAMINE, UI_MSG_MISSION_PLAYER_FLAGS, UI_MSG_AGENT_HOVER_FORCE, UI_MSG_SHOW_HELP, UI_MSG_MERCENARY_ROSTER_OPEN, UI_MSG_AUTOTOURN_TOGGLE, UI_MSG_GUILD_INVITE_ADDED, UI_MSG_AGENT_CREATED, UI_MSG_PLAYER_LINKED_CHANGED, UI_MSG_AGENT_EFFECT_FLAGS, UI_MSG_HERO_BEHAVIOUR_CHANGED, UI_MSG_PARTY_HERO_REMOVED, UI_MSG_MISSION_TEXT_BLOCK, UI_MSG_GADGET_TEXT, UI_MSG_POSTPROC_PRESET, UI_MSG_PARTY_SEARCH_REQUEST_RECEIVED, UI_MSG_ACCOUNT_FEATURE_GRANTED, UI_MSG_TRADE_REQUEST, UI_MSG_PARTY_SEARCH_TOGGLE, UI_MSG_PARTY_BATTLE_SHOW, UI_MSG_CHAT_PLAYER_MESSAGE, UI_MSG_CHAT_MESSAGE };
const unsigned GM_VIEW_INTERFACE_MESSAGE_COUNT = sizeof(GM_VIEW_INTERFACE_MESSAGES) / sizeof(GM_VIEW_INTERFACE_MESSAGES[0]);

// The result points into the constant table: it stays valid and is not to be freed. Callers must
// test for null, the answer to a preset out of range.
const GmPostProcPreset * GmViewGetPostProcPreset (uint32_t preset) {
    if (preset < GM_POSTPROC_PRESETS)
        return &POSTPROC_PRESETS[preset];
    LogMsg(2, "Game view: post-processing preset %u refused: there are %u", preset, GM_POSTPROC_PRESETS);
    return nullptr;
}

bool GmViewPostProcBlend (uint32_t preset, float weight, GmPostProcBlend * blend) {
    const GmPostProcPreset * row = GmViewGetPostProcPreset(preset);
    if (!row)
        return false;
    // Preset 0 follows the weight evenly, the others by its square, so they come in more slowly. A
    // weight of 0.5 gives 0.5 for preset 0 and 0.25 for the rest. Contrast is scaled by its
    // distance from 1, its neutral value: 1.04 at 0.25 becomes 1.01. The other values shrink
    // towards 0.
    const float w = preset == 0 ? weight : weight * weight;
    *blend = { row->strength * w, 1.0f + (row->contrast - 1.0f) * w, row->tint * w, row->amplitude * w };
    return true;
}

// Replaces the party tag of a player's character, or just removes it when the player no longer
// qualifies. Calling it again for the same player is harmless, as the old tag goes first.
void GmViewCreatePartyFloater (FrameId view, unsigned playerId) {
    if (!playerId || !PartyTagsShow())
        return;
    const unsigned agent = CharCliPlayerGetAgent(playerId);
    if (agent) {
        // The old tag is destroyed before the checks that may refuse a new one. Done after them, a
        // player whose linked data is gone would keep an outdated tag.
        while (const FrameId old = FrameGetChild(view, AT_CHILD_PARTY + (int32_t)agent))
            FrameDestroy(old);
    }
    // The tag's child id is AT_CHILD_PARTY plus the agent, so an agent above AT_AGENT_MAX has no
    // id of its own. The client's own player gets no tag.
    if (!agent || agent > AT_AGENT_MAX || !AvValidate(agent) || playerId == MissionCliGetPlayerId())
        return;
    const CharPlayerLinked * linked = CharCliPlayerGetLinkedData(playerId);
    if (!linked || linked->playerId != playerId)
        return;
    AtPartyCreate create = { playerId, linked->kind, linked->kind == PARTY_KIND_ALONE ? 0xffffffffu : 0xff00ffffu };
    if (const FrameId tag = FrameCreate(view, 0x100, AT_CHILD_PARTY + (int32_t)agent, AtPartyProc, &create, nullptr))
        FrameSetLayer(tag, -7);
}

// The agents whose players get party tags when the view starts.
constexpr uint32_t AGENT_FILTER_OBSERVING = 0x100;
constexpr uint32_t AGENT_FILTER_PLAYING = 0x2000100;

void GmViewCreatePartyFloaters (FrameId view) {
    // GmViewCreatePartyFloater tests this again for each player; asking once here saves listing
    // the agents on maps without tags.
    if (!PartyTagsShow())
        return;
    TArray<AgentId> agents;
    // An observer and a player list different sets of agents. Whatever the filter returns, the
    // loop passes on only valid agents that belong to a player.
    AvEnumAgents(MissionCliIsObserver() ? AGENT_FILTER_OBSERVING : AGENT_FILTER_PLAYING, &agents);
    for (unsigned i = 0; i < agents.Count(); ++i)
        if (AvValidate(agents[i]))
            if (const unsigned player = AvGetPlayerId(agents[i]))
                GmViewCreatePartyFloater(view, player);
}

bool GmViewIsExamineMode () {
    return s_examineMode;
}

// Clears the flags alone: it takes no view and unsubscribes none. Afterwards GmViewSetSkillUseChat
// with true subscribes again instead of returning early.
void GmViewInterfaceReset () {
    s_examineMode = false;
    s_skillUseChat = false;
}

void GmViewSetSkillUseChat (FrameId view, bool on) {
    // Returning when nothing changes keeps subscriptions and unsubscriptions in pairs, however
    // often the setting is applied.
    if (on == s_skillUseChat)
        return;
    s_skillUseChat = on;
    for (uint32_t msgId = UI_MSG_SKILL_ACTIVATION_CANCELED; msgId < UI_MSG_SKILL_ACTIVATION_CANCELED + SKILL_USE_MESSAGES; ++msgId)
        (on ? FrameSubscribe : FrameUnsubscribe)(view, msgId);
}

bool GmViewIsSkillUseChat () {
    return s_skillUseChat;
}

// Returns true when the message is dealt with here and false when the caller should go on with it.
// Some messages are acted on and still answer false, so false does not mean that nothing was done.
bool GmViewInterfaceMessage (FrameId view, uint32_t msgId, void * msg) {
    // The pet commanders and the start menu's icons.
    if (GmViewPetCommanderMessage(view, msgId, msg))
        return true;
    if (msgId == UI_MSG_GAME_MENU) {
        GmViewToggleGameMenu(view);
        return true;
    }
    // No return here: the message goes on to its case in the switch, which looks after examine
    // mode.
    if (msgId == UI_MSG_MISSION_PLAYER_FLAGS)
        GmViewCreateStartMenuIcons(view);
    if (msgId >= UI_MSG_SKILL_ACTIVATION_CANCELED && msgId < UI_MSG_SKILL_ACTIVATION_CANCELED + SKILL_USE_MESSAGES) {
        // The message counts as handled even with the setting off; only the chat line is left out.
        if (s_skillUseChat)
            OnSkillUse(msgId, static_cast<const uint32_t *>(msg));
        return true;
    }
    switch (msgId) {
        case UI_MSG_CHAT_TEXT:
            OnChatText(view, static_cast<const UiMsgChatText *>(msg));
            return true;
        case UI_MSG_SHOW_HELP:
            (void)GmViewOpenDialog(view, DLG_HELP_GUIDE, true, nullptr);
            return true;
        case UI_MSG_MERCENARY_ROSTER_OPEN:
            (void)GmViewOpenDialog(view, DLG_MERCENARY_ROSTER, true, nullptr);
            return true;
        case UI_MSG_AUTOTOURN_TOGGLE:
            (void)GmViewToggleDialog(view, DLG_AUTO_TOURN, nullptr);
            return true;
        case UI_MSG_PARTY_SEARCH_TOGGLE:
            (void)GmViewToggleDialog(view, DLG_PARTY_SEARCH, nullptr);
            return true;
        // The payload is tested before it is read, so a message without one changes nothing. Word
        // 0 decides between opening and closing.
        case UI_MSG_PARTY_BATTLE_SHOW:
            // {open}: only while the party may act.
            if (msg && (PartyCliGetPartyFlags() & PARTY_FLAG_ACTIONS))
                (void)GmViewOpenDialog(view, DLG_PARTY_BATTLE, *static_cast<const uint32_t *>(msg) != 0, nullptr);
            return true;
        case UI_MSG_GUILD_INVITE_ADDED:
            OnGuildInvite(static_cast<const uintptr_t *>(msg));
            return true;
        case UI_MSG_AGENT_CREATED: {
            // The agent id is the message itself.
            const unsigned agent = (unsigned)reinterpret_cast<uintptr_t>(msg);
            if (const unsigned player = AvGetPlayerId(agent))
                GmViewCreatePartyFloater(view, player);
            // The test of agent against 0 matters while no character is controlled: both sides
            // would be 0 and the HUD would be given an agent that does not exist.
            if (agent && agent == CharCliAgentGetControlled())
                GmViewGiveHudControlled(view);
            return true;
        }
        case UI_MSG_AGENT_EFFECT_FLAGS:
            // A change of bit 31 (the marker) goes to the agent's name tag.
            if (const AvMsgAgentEffectFlags * flags = static_cast<const AvMsgAgentEffectFlags *>(msg); flags && (flags->changed & 0x80000000u) && flags->agent && flags->agent <= AT_AGENT_MAX)
                if (const FrameId tag = FrameGetChild(view, AT_CHILD_NAME + (int32_t)flags->agent))
                    FrameSendMessage(tag, UI_MSG_AGENT_EFFECT_FLAGS, msg, nullptr);
            return true;
        case UI_MSG_PLAYER_LINKED_CHANGED:
            if (msg)
                GmViewCreatePartyFloater(view, *static_cast<const uint32_t *>(msg));
            return true;
        case UI_MSG_TOGGLE_EXAMINE:
            OnToggleExamine();
            return true;
        case UI_MSG_MISSION_PLAYER_FLAGS:
            // A player who stops being a game master loses examine mode at once, without the
            // notice that OnToggleExamine posts.
            if (!MissionCliIsGameMaster())
                s_examineMode = false;
            return false;
        case UI_MSG_AGENT_HOVER_FORCE:
            if (msg)
                GmViewForceHover(*static_cast<const uint32_t *>(msg));
            return true;
        case UI_MSG_HERO_BEHAVIOUR_CHANGED:
            OnHeroBehaviour(static_cast<const CharHero *>(msg));
            return true;
        case UI_MSG_PARTY_HERO_REMOVED:
            OnHeroRemoved(static_cast<const uintptr_t *>(msg));
            return true;
        case UI_MSG_MISSION_TEXT_BLOCK:
            OnTextBlock(view, static_cast<const wchar_t * const *>(msg));
            return true;
        case UI_MSG_GADGET_TEXT:
            // The gadget's short texts are the dialogs' own; one reaching
            // the view has no window to go to.
            LogMsg(1, "Game view: a gadget text with no window to show it is dropped");
            return true;
        case UI_MSG_POSTPROC_PRESET:
            OnPostProcPreset(static_cast<const GmMsgPostProcPreset *>(msg));
            return true;
            return true;
        case UI_MSG_PARTY_SEARCH_REQUEST_RECEIVED:
            OnPartySearchRequest(static_cast<const uint32_t *>(msg));
            return true;
        case UI_MSG_ACCOUNT_FEATURE_GRANTED:
            OnAccountFeature(static_cast<const uint32_t *>(msg));
            return true;
        case UI_MSG_TRADE_REQUEST:
            OnTradeRequest(view, static_cast<const uint32_t *>(msg));
            return true;
        case UI_MSG_CHAT_PLAYER_MESSAGE:
            OnPlayerChat(static_cast<const UiMsgChatPlayerMessage *>(msg));
            return true;
        case UI_MSG_CHAT_MESSAGE:
            OnChatMessage(static_cast<const UiMsgChatMessage *>(msg));
            return true;
        case UI_MSG_AGENT_SELECTED:
            OnAgentSelected(view, static_cast<const AvMsgSelected *>(msg));
            // The trade button and the examine request are only side effects of a selection, so
            // the message stays open for the caller's own handling.
            return false;
        default:
            return false;
    }
}
