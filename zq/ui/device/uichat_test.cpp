// The chat window and the friends window on the device.
#include "zq/ui/device/uidevice.h"
#include "zq/ui/device/uidevwnd.h"

#include "base/rtl/array.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charplayer.h"
#include "zq/chat/chat.h"
#include "zq/comm/comm.h"
#include "zq/friend/friend.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/net/cli/gc.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmchat.h"
#include "zq/ui/game/gmchattest.h"
#include "zq/ui/game/gmfriendslist.h"
#include "zq/ui/ui.h"

#include <cstring>

namespace {

using namespace uidevice;

// Fixture for the chat and friends windows. The chat log, the edit text and the comm state are
// global and outlive a test, so they are emptied both before and after each one. Tests change the
// interface inside In, let Settled draw it, check state inside In again and then compare the
// picture with a golden image. Each test destroys its own frames before TearDown clears what they
// show.
class ChatOnDevice : public WindowsOnDevice {
protected:
    void SetUp () override {
        WindowsOnDevice::SetUp();
        // Without a device nothing below is set up; TearDown makes the same check, so it clears
        // only what was prepared here.
        if (!m_device)
            return;
        In([&] {
            // The strings have to be in place before a window asks for them. The literal entry is
            // just its argument, so Post can pass plain text through the coded text path, and the
            // chat line entry puts the sender in a link and the text in a quote.
            UseStrings(m_dir.Path(L"strings.dat"),
                { { UI_TEXT_LITERAL, L"%str1%" },
                    { CHAT_TEXT_LINE, L"<a=1>%str1%</a>: <quote>%str2%" },
                    { CHAT_TEXT_DISCLAIMER_SKILL, L"Build " },
                    { 722, L"All" },
                    { 723, L"Guild" },
                    { 725, L"Team" },
                    { 726, L"Trade" },
                    { 727, L"Whisper" },
                    { 16194, L"Alliance" },
                    { CHAT_TEXT_TITLE, L"Chat" },
                    { 486, L"Online" },
                    { 487, L"Offline" },
                    { 488, L"Ignored" },
                    { 59771, L"Recent" },
                    { 59772, L"Other" },
                    { 489, L"%str1% (%str2%)" },
                    { 490, L"Status:" },
                    { 491, L"Away" },
                    { 492, L"Busy" },
                    { 493, L"Offline" },
                    { 494, L"Online" },
                    { 495, L"away" },
                    { 496, L"busy" },
                    { 497, L"Add a friend" },
                    { 498, L"Ignore a name" } });
            ChatLogTerm();
            ChatEditClear();
            CommCliReset();
            // The panel, the tab row, the tabs and the boxes.
            StorePanelArt(UI_ART_BG_B, 0xc0182028, 0xff506070);
            StorePanelArt(CHAT_ART_TAB_BACKGROUND, 0xff202830, 0xff405060);
            StorePanelArt(UI_ART_PAGE_TAB, 0xff283038, 0xff607080);
            StorePanelArt(UI_ART_PAGE_TAB_SHOWN, 0xff485868, 0xffa0b0c0);
            StorePanelArt(UI_ART_EDIT, 0xff101418, 0xff708090);
            StorePanelArt(UI_ART_EDIT_FOCUS, 0xff101418, 0xffc0d0e0);
            MissionCliContext()->mapKind = 1;
            MissionCliContext()->playerFlags = 0;
            // These preferences are written for every test, so a state or tab chosen by one, such
            // as the input-only state of the whisper test, does not carry over to the next.
            PrefSetValue(CHAT_PREF_VALUE_STATE, CHAT_STATE_FULL);
            PrefSetValue(CHAT_PREF_VALUE_TAB, 0);
            PrefSetFlag(CHAT_PREF_FLAG_HINT, 0);
        });
    }
    void TearDown () override {
        if (m_device)
            In([] {
                ChatLogTerm();
                ChatEditClear();
                CommCliReset();
            });
        WindowsOnDevice::TearDown();
    }
    // Broadcasts a line as a chat message. The text is first wrapped as the argument of the
    // literal string. The message holds only a pointer to the coded text, so that string must stay
    // alive until the broadcast returns. Post enters In itself and is called from outside it.
    void Post (unsigned channel, const wchar_t sender[], const wchar_t text[]) {
        In([&] {
            const std::wstring coded = TextEncodeFormat(UI_TEXT_LITERAL, 7, text, 0);
            UiMsgChatMessage m = { channel, coded.c_str(), sender, nullptr, 0 };
            FrameBroadcast(UI_MSG_CHAT_MESSAGE, &m, nullptr);
        });
    }
};

TEST_F(ChatOnDevice, AFullChatWithLinesOfFiveChannels) {
    FrameId chat = 0;
    In([&] {
        HideRootChildren();
        chat = FrameCreate(UiGetRootFrame(), 0, 12, GmChatProc, nullptr, L"Chat");
        FrameSetPos(chat, { 196, 118 });
        FrameSetSize(chat, { 400, 300 });
    });
    Post(3, L"Ann", L"Hello everyone");
    Post(9, L"Bob", L"Guild meeting tonight");
    Post(11, L"Cid", L"Ready to go");
    Post(12, L"Dee", L"Selling a sword");
    Post(0, L"Eve", L"Allies, gather");
    In([&] {
        // An otherwise empty build with a primary profession, encoded to a template code. The
        // sixth line carries it in brackets as name, semicolon, code.
        AccountTemplateDataSkill build = {};
        build.profPrimary = 1;
        TArray<wchar_t> code;
        AccountTemplateEncodeSkill(build, &code);
        const std::wstring line = L"Try [Runner;" + std::wstring(code.Ptr()) + L"] here";
        const std::wstring coded = TextEncodeFormat(UI_TEXT_LITERAL, 7, line.c_str(), 0);
        UiMsgChatMessage m = { 11, coded.c_str(), L"Fay", nullptr, 0 };
        FrameBroadcast(UI_MSG_CHAT_MESSAGE, &m, nullptr);
        // The team tab by its key, a line typed.
        FrameMsgKey key = { 51, 1, 0 };
        // The key goes straight to the chat frame's own messages; the check after drawing expects
        // it to have chosen tab 3.
        CMsg::Lookup(chat)->msg.Send(FRAME_MSG_KEY_DOWN, &key, nullptr);
        const FrameId box = FrameGetChild(chat, CHAT_CHILD_MESSAGE);
        CtlEditSetText(box, L"On my way");
        // The change notice is sent by hand after the text is set, so the chat hears of the new
        // text as it would of typing.
        FrameNotifyParent(box, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
    });
    const std::vector<uint32_t> pixels = Settled();
    In([&] {
        // Five posted lines and the build line make six. The team tab is the one shown, so the
        // count covers the lines of the other channels too.
        EXPECT_EQ(GmChatLogGetLineCount(FrameGetChild(chat, CHAT_CHILD_LOG)), 6u);
        // Starts at -1, so a request that goes unanswered fails the check.
        int32_t tab = -1;
        FrameSendMessage(FrameGetChild(chat, CHAT_CHILD_TABS), CTL_PAGE_MSG_GET_CODE, nullptr, &tab);
        EXPECT_EQ(tab, 3);
    });
    CheckGolden("chat", pixels);
    In([&] { FrameDestroy(chat); });
}

// The input line alone on the whisper tab: the name box holds the name
// whispered to, the message box the line typed.
TEST_F(ChatOnDevice, TheInputLineOnTheWhisperTab) {
    FrameId chat = 0;
    In([&] {
        // Replaces the full state from SetUp, and does so before the chat is created.
        PrefSetValue(CHAT_PREF_VALUE_STATE, CHAT_STATE_INPUT);
        HideRootChildren();
        chat = FrameCreate(UiGetRootFrame(), 0, 12, GmChatProc, nullptr, L"Chat");
        FrameSetPos(chat, { 196, 240 });
        FrameSetSize(chat, { 400, 60 });
        // This one message both chooses the whisper tab and fills the name box, as the checks
        // below confirm. The cast is there only because message data is passed as a non-const
        // pointer.
        FrameSendMessage(chat, CHAT_MSG_WHISPER_TO, const_cast<wchar_t *>(L"Bob"), nullptr);
        const FrameId box = FrameGetChild(chat, CHAT_CHILD_MESSAGE);
        CtlEditSetText(box, L"See you there");
        FrameNotifyParent(box, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
    });
    const std::vector<uint32_t> pixels = Settled();
    In([&] {
        wchar_t name[CHAT_NAME_CHARS] = {};
        CtlEditGetText(FrameGetChild(chat, CHAT_CHILD_NAME), CHAT_NAME_CHARS, name);
        EXPECT_STREQ(name, L"Bob");
        EXPECT_TRUE(FrameIsShown(FrameGetChild(chat, CHAT_CHILD_NAME)));
        int32_t tab = -1;
        FrameSendMessage(FrameGetChild(chat, CHAT_CHILD_TABS), CTL_PAGE_MSG_GET_CODE, nullptr, &tab);
        EXPECT_EQ(tab, (int32_t)CHAT_TAB_WHISPER);
    });
    CheckGolden("chatwhisper", pixels);
    In([&] { FrameDestroy(chat); });
}

// The authentication server's notice, as the game context hands it on.
template <class T>
void Notify (const T & record) {
    // Builds the event as one block, the head and then the record, copied as raw bytes. T must
    // therefore be plain data with a kind field.
    std::vector<uint8_t> event(sizeof(EventMessage) + sizeof(T));
    const EventMessage head = { record.kind, 0, (uint32_t)sizeof(T) };
    std::memcpy(event.data(), &head, sizeof(head));
    std::memcpy(event.data() + sizeof(head), &record, sizeof(T));
    EventHdr hdr = {};
    // Counts head and record together, while the size in the head is that of the record alone.
    hdr.bytes = (uint32_t)event.size();
    FriendCliOnNetEvent(hdr, event.data());
}

// Puts a name on the list under a category. The number fills the first four bytes of a zeroed
// guid, and Presence builds its guid the same way, so equal numbers mean the same friend.
void Answer (uint32_t category, uint32_t guid, const wchar_t name[]) {
    GcNetEventFriendAnswer e = {};
    e.kind = GC_NET_EVENT_FRIEND_ANSWER;
    e.category = category;
    std::memcpy(e.guid, &guid, 4);
    wcsncpy(e.characterName, name, 19);
    wcsncpy(e.friendName, name, 19);
    Notify(e);
}

// Gives the friend with this number a status; the name serves as both friend and character name.
void Presence (uint32_t guid, const wchar_t name[], uint32_t status) {
    GcNetEventFriendPresence e = {};
    e.kind = GC_NET_EVENT_FRIEND_PRESENCE;
    std::memcpy(e.guid, &guid, 4);
    wcsncpy(e.friendName, name, 19);
    e.status = status;
    wcsncpy(e.characterName, name, 19);
    Notify(e);
}

// The friends list of 220 by 360: friends online (one of each status but
// offline), offline, ignored, and one in each client-only group.
TEST_F(ChatOnDevice, TheFriendsListWithEachPresence) {
    FrameId back = 0, list = 0;
    In([&] {
        // The group headers' and the status row's forms; the expand
        // buttons (a bar, crossed while closed) and the status list.
        RegisterForm(L"UiCtlGroupHeader", { 200, 20 }, { { 0, 2, 2, 16, 16, FRAME_FORM_L | FRAME_FORM_T, 0, 0 }, { 1, 22, 0, 178, 20, FRAME_FORM_L | FRAME_FORM_R | FRAME_FORM_T, 0, 0 } });
        RegisterForm(L"FriendsListStatus", { 220, 58 },
            { { 0, 4, 2, 212, 20, FRAME_FORM_L | FRAME_FORM_R | FRAME_FORM_T, 0, 0 },
                { 1, 4, 30, 70, 20, FRAME_FORM_L | FRAME_FORM_T, 0, 0 },
                { 2, 78, 24, 138, 32, FRAME_FORM_L | FRAME_FORM_R | FRAME_FORM_T, 0, 0 } });
        StoreArt(UI_ART_EXPAND, 32, 32, [] (unsigned x, unsigned y) {
            // Two cells of 16 side by side, the upright drawn only in the right one. At y = 4, x =
            // 23 gives cx = 7 and is painted, while x = 7 has the same cx but stays clear.
            const unsigned cx = x % 16, cy = y % 16;
            const bool bar = cy >= 7 && cy <= 8 && cx >= 3 && cx <= 12;
            const bool cross = cx >= 7 && cx <= 8 && cy >= 3 && cy <= 12 && x >= 16;
            return bar || cross ? 0xffe0d0a0u : 0u;
        });
        StorePanelArt(UI_ART_DROPLIST, 0xff202830, 0xff708090, 128, 32);
        // Must be the id of the player added next.
        MissionCliContext()->playerId = 1;
        ASSERT_TRUE(CharCliPlayerAdd(1, 1, L"Zed"));
        FriendCliStart();
        // Four friends and then an ignored name in category 2. Dee, number 4, gets no presence
        // below and so stands for the offline friend.
        Answer(1, 1, L"Ann");
        Answer(1, 2, L"Bob");
        Answer(1, 3, L"Cid");
        Answer(1, 4, L"Dee");
        Answer(2, 5, L"Troll");
        // Added locally, with no server answer, for the two client-only groups.
        FriendAdd(L"Eve", L"Eve", 3);
        FriendAdd(L"Fay", L"Fay", 4);
        Presence(1, L"Ann", 1);
        Presence(2, L"Bob", 2);
        Presence(3, L"Cid", 3);
        HideRootChildren();
        back = FrameCreate(UiGetRootFrame(), 0, 14, OutlineProc, nullptr, L"Outline");
        FrameSetPos(back, { 286, 88 });
        FrameSetSize(back, { 220, 360 });
        list = FrameCreate(UiGetRootFrame(), 0, 13, GmFriendsListProc, nullptr, L"Friends");
        FrameSetPos(list, { 286, 88 });
        FrameSetSize(list, { 220, 360 });
    });
    const std::vector<uint32_t> pixels = Settled();
    CheckGolden("friends", pixels);
    In([&] {
        // The frames go first, while the friend and player data they show still exist.
        FrameDestroy(list);
        FrameDestroy(back);
        FriendCliStop();
        CharCliReset();
        MissionCliContext()->playerId = 0;
    });
}

} // namespace
