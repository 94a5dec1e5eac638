/*
 * Turns the game connection's chat events into lines on the chat's channels. ChatOnNetEvent checks
 * that the message fits its event and passes the body on; the code for each kind then checks the
 * body against its record, copies the record out, picks a text id and posts coded text. A whisper
 * takes two stages: OnWhisper filters it and queues it with the log, and ChatShowWhisper applies
 * the sender rule, plays the sound and posts the line.
 */
#include "base/os/win32/install/install.h"
#include "base/rtl/array.h"
#include "engine/controls/ctlmarkup.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "zq/char/cli/charplayer.h"
#include "zq/chat/chat.h"
#include "zq/chat/chatlogint.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gclogin.h"
#include "zq/party/cli/partycli.h"
#include "zq/pref/pref.h"
#include "zq/trade/cli/tradecli.h"

#include "engine/frame/frame.h"
#include "zq/comm/comm.h"
#include "zq/friend/friend.h"
#include "zq/net/cli/gc.h"

#include "net/msg/msgrecord.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/time.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>

namespace {

constexpr unsigned CHAT_PREF_KNOWN_PLAYERS_ONLY = 85;
constexpr FileId CHAT_WHISPER_SOUND = 152357;
constexpr uint32_t CHAT_WHISPER_SOUND_FLAGS = 0x40;
constexpr uint32_t UI_MSG_CHAT_NOTICE_231 = 0x10000146;

// Text ids of the notifications.
constexpr unsigned CHAT_TEXT_WHISPER = 1645;
constexpr unsigned CHAT_TEXT_NOTICE_118 = 1917;
constexpr unsigned CHAT_TEXT_SLASH = 1925;
constexpr unsigned CHAT_TEXT_NAMED_CODE_0 = 1890;
constexpr unsigned CHAT_TEXT_IDENTIFIER = 1891;
constexpr unsigned CHAT_TEXT_COUNT = 1892;
constexpr unsigned CHAT_TEXT_COUNT_HIGH = 1926;
constexpr uint32_t CHAT_COUNT_HIGH = 30;

// Format codes of TextEncodeFormat.
constexpr unsigned FMT_NUMBER = 1;
// In the calls below each code stands before the value it formats, and a 0 ends the list.
constexpr unsigned FMT_LITERAL1 = 7;
constexpr unsigned FMT_LITERAL2 = 8;
constexpr unsigned FMT_LITERAL3 = 9;

// With the preference off everyone passes. With it on, a sender passes as a player found in the
// party, or else by the category of their friend entry; a name with no entry falls to the default
// and is refused.
bool IsKnownSender (const std::wstring & name) {
    if (!PrefGetFlag(CHAT_PREF_KNOWN_PLAYERS_ONLY))
        return true;
    unsigned position = 0;
    // A player id of 0 means the name was not found, so the party is not asked. The position is
    // filled in but not used.
    if (const unsigned playerId = CharCliPlayerFindByName(name.c_str()); playerId && PartyCliFindPlayer(0, playerId, &position))
        return true;
    const FriendEntry * entry = FriendFindByName(name.c_str());
    switch (entry ? entry->category : FRIEND_CATEGORY_NONE) {
        case 1:
        case 3:
            return true;
        // This category alone is not enough: the sender must also be the trade partner at this
        // moment.
        case 4:
            return TradeCliIsPartnerName(name.c_str());
        default:
            return false;
    }
}

// Names and texts the servers give reach the chat's marked-up lines as
// their characters.
std::wstring Quoted (const std::wstring & text) {
    return CtlTextMl::QuotedRun(text.c_str());
}

void PostNotice (unsigned channel, const wchar_t coded[]) {
    CommCliPostCodedText(channel, coded);
}

// The body is a fixed record followed by the text, whose length is whatever bytes remain.
void OnWhisper (const void * body, unsigned bytes) {
    if (bytes < sizeof(GcNetEventWhisper))
        return;
    const auto e = MsgRecordCopy<GcNetEventWhisper>(body, bytes);
    IncomingWhisper whisper;
    whisper.senderValue = e.senderValue;
    whisper.senderName = MsgFieldText(e.senderName, 20);
    // The size check above keeps this subtraction from wrapping. With two-byte characters, 11
    // bytes after the record give 5 characters and the odd byte is ignored.
    const unsigned textChars = (bytes - (unsigned)sizeof(e)) / sizeof(wchar_t);
    std::wstring text(textChars, L'\0');
    std::memcpy(text.data(), static_cast<const uint8_t *>(body) + sizeof(e), textChars * sizeof(wchar_t));
    whisper.text = text.c_str(); // up to the terminator

    const unsigned level = PrefGetChatFilterLevel();
    // The name is filtered in a copy, used only to see whether anything is left of it. The whisper
    // keeps the name as received, because the party, friend and trade lookups go by it.
    std::wstring name = whisper.senderName;
    name.push_back(0);
    ChatFilterText(name.data(), level);
    whisper.text.push_back(0);
    ChatFilterText(whisper.text.data(), level);
    // Drops the null pushed above and whatever the filter cut off. Without this the text would
    // never count as empty, since the pushed null is part of its size.
    whisper.text.resize(std::wcslen(whisper.text.c_str()));
    if (!name[0] || whisper.text.empty())
        return;
    ChatLogQueueWhisper(std::move(whisper));
}

void OnNotice (const void * body, unsigned bytes) {
    if (bytes < sizeof(GcNetEventNotice))
        return;
    const auto e = std::make_unique<GcNetEventNotice>(MsgRecordCopy<GcNetEventNotice>(body, bytes));
    // A code without a text stops here, so its case in the switch below does not run either.
    const unsigned textId = ChatNoticeText(e->code);
    if (!textId)
        return;
    const std::wstring name = MsgFieldText(e->name, 512);
    const std::wstring second = MsgFieldText(e->text, 512);
    switch (e->code) {
        // Posts two lines: this one, then the common one after the switch. The edit box gets the
        // plain name, not the quoted one.
        case 118:
            PostNotice(COMM_CHANNEL_NOTICE, TextEncodeFormat(CHAT_TEXT_NOTICE_118, FMT_LITERAL1, Quoted(name).c_str(), 0));
            ChatEditAddWhisperName(name.c_str());
            break;
        case 2:
            ChatEditAddWhisperName(name.c_str());
            break;
        // Returns instead of breaking, so no line is posted for this code.
        case 123:
            GcLogin(L"", L"", L"", L"");
            return;
        case 231: {
            uint32_t msg[3] = { 0, 0, 1 };
            FrameBroadcast(UI_MSG_CHAT_NOTICE_231, msg, nullptr);
            break;
        }
        default:
            break;
    }
    // The quoted strings are temporaries that live until the end of this statement, so their
    // pointers hold through the post; a pointer kept from one for a later statement would dangle.
    PostNotice(COMM_CHANNEL_NOTICE, TextEncodeFormat(textId, FMT_NUMBER, e->value, FMT_LITERAL2, Quoted(name).c_str(), FMT_LITERAL3, Quoted(second).c_str(), 0));
}

} // namespace

// The sender rule comes first: a refused whisper makes no sound, is not noted as a whisperer and
// adds no name to the edit box.
void ChatShowWhisper (const IncomingWhisper & whisper) {
    if (!IsKnownSender(whisper.senderName))
        return;
    // Called for each whisper that passes, as it also renews the sender's time. A second whisper a
    // minute after the first is therefore silent.
    if (ChatLogNoteWhisperer(whisper.senderName)) {
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(CHAT_WHISPER_SOUND, path);
        SndPlay(path, CHAT_WHISPER_SOUND_FLAGS);
    }
    ChatEditAddWhisperName(whisper.senderName.c_str());
    // The chat line is marked-up text: the sender's name and the text reach
    // it as their characters (the text behind the quote mark the chat's
    // rewrite starts from, so that only the links it finds are markup).
    const std::wstring text = L"<quote>" + whisper.text;
    PostNotice(COMM_CHANNEL_WHISPER, TextEncodeFormat(CHAT_TEXT_WHISPER, FMT_LITERAL1, Quoted(whisper.senderName).c_str(), FMT_LITERAL2, text.c_str(), 0));
}

void ChatOnNetEvent (const EventHdr & hdr, const void * data) {
    if (hdr.bytes < sizeof(EventMessage))
        return;
    auto * msg = static_cast<const EventMessage *>(data);
    const void * body = msg + 1;
    const unsigned bytes = msg->bytes;
    // The body's length is the message's own claim. One that reaches past the event is dropped,
    // because the handlers read the body up to that length.
    if (sizeof(EventMessage) + bytes > hdr.bytes)
        return;
    switch (msg->code) {
        case GC_NET_EVENT_WHISPER:
            OnWhisper(body, bytes);
            break;
        case GC_NET_EVENT_NOTICE:
            OnNotice(body, bytes);
            break;
        case GC_NET_EVENT_FLAG: {
            if (bytes < sizeof(GcNetEventFlag))
                return;
            const auto e = MsgRecordCopy<GcNetEventFlag>(body, bytes);
            if (e.flag)
                PostNotice(COMM_CHANNEL_SLASH, TextEncodeFormat(CHAT_TEXT_SLASH, 0));
            break;
        }
        case GC_NET_EVENT_IDENTIFIER: {
            if (bytes < sizeof(GcNetEventIdentifier))
                return;
            const auto e = MsgRecordCopy<GcNetEventIdentifier>(body, bytes);
            GcGuidEntry entry = {};
            // An identifier that is not found posts nothing.
            if (GcFindByGuid(e.identifier, &entry))
                PostNotice(COMM_CHANNEL_NOTICE, TextEncodeFormat(CHAT_TEXT_IDENTIFIER, FMT_LITERAL1, Quoted(MsgFieldText(entry.name, 20)).c_str(), 0));
            break;
        }
        case GC_NET_EVENT_NAMED_CODE: {
            if (bytes < sizeof(GcNetEventNamedCode))
                return;
            const auto e = MsgRecordCopy<GcNetEventNamedCode>(body, bytes);
            // Code 0 has a text of its own; other codes are looked up, and one without a text
            // posts nothing.
            const unsigned textId = e.code ? ChatNoticeText(e.code) : CHAT_TEXT_NAMED_CODE_0;
            if (textId)
                PostNotice(COMM_CHANNEL_NOTICE, TextEncodeFormat(textId, FMT_LITERAL1, Quoted(MsgFieldText(e.name, 20)).c_str(), 0));
            break;
        }
        case GC_NET_EVENT_COUNT: {
            if (bytes < sizeof(GcNetEventCount))
                return;
            const auto e = MsgRecordCopy<GcNetEventCount>(body, bytes);
            PostNotice(COMM_CHANNEL_NOTICE, TextEncodeFormat(CHAT_TEXT_COUNT, FMT_NUMBER, e.count, 0));
            // A count of 29 posts one line, a count of 30 posts a second one after it.
            if (e.count >= CHAT_COUNT_HIGH)
                PostNotice(COMM_CHANNEL_NOTICE, TextEncodeFormat(CHAT_TEXT_COUNT_HIGH, 0));
            break;
        }
        default:
            break;
    }
}
