// The played character's summary: kept by the interface root from the
// character chosen to play, stored with the loopback authentication
// server when it changed, once a change, and left with the game.
#include "zq/ui/uiplayed.h"
#include "zq/ui/uipregame.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "base/rtl/str.h"
#include "zq/char/cli/charappear.h"
#include "zq/net/cli/gc.h"
#include "zq/ui/char/uichselect.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

// The stores asked for: without a logged-in account each is answered at
// once with GC_RESULT_NOT_READY, as the root hears.
std::vector<std::wstring> & Stores () {
    static std::vector<std::wstring> s_stores;
    return s_stores;
}
int32_t ListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, FRAME_MSG_APP_MESSAGE);
    else if (hdr.msgId == FRAME_MSG_APP_MESSAGE) {
        const auto & app = *static_cast<const FrameMsgAppMessage *>(msg);
        if (app.code == GC_REPLY_SUMMARY && app.bytes >= sizeof(GcReplyCharacter)) {
            GcReplyCharacter reply;
            std::memcpy(&reply, app.data, sizeof(reply));
            EXPECT_EQ(reply.result, GC_RESULT_NOT_READY);
            Stores().push_back(reply.name);
        }
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

class Played : public uitest::Interface {
protected:
    void SetUp () override {
        uitest::Interface::SetUp();
        Stores().clear();
        In([] {
            GcStartup();
            FrameCreate(UiGetRootFrame(), 0, 20, ListenerProc, nullptr, nullptr);
        });
    }
    void TearDown () override {
        In([] {
            UiPlayedEnd();
            GcShutdown();
        });
        uitest::Interface::TearDown();
    }
    // Passes for a while, for what comes posted.
    void Settle () {
        for (unsigned i = 0; i < 10; ++i)
            Pass(5);
    }
    // The characters as the account lists them.
    static CharacterInfo Character (const wchar_t name[]) {
        CharacterInfo info = {};
        StrCopy(info.characterName, name, GC_CHARACTER_CHARS);
        CharSummary summary;
        summary.level = 20;
        summary.chapter = 1;
        summary.isPvp = !StrCmp(name, L"Corin Ashvale") ? 1 : 0;
        summary.items.ArrayAdd({ 4000, 3, 1 });
        info.summaryBytes = CharSummaryEncode(summary, info.summary);
        EXPECT_NE(info.summaryBytes, 0u);
        return info;
    }
    // Plays the character as the character selection names it to the
    // Game frame.
    void Play (const wchar_t name[]) {
        const CharacterInfo info = Character(name);
        UiChPlayRecord record = {};
        StrCopy(record.name, info.characterName, GC_CHARACTER_CHARS);
        record.summaryBytes = info.summaryBytes;
        std::memcpy(record.summary, info.summary, info.summaryBytes);
        In([&] {
            const FrameId scene = FrameCreate(UiGetGameFrame(), 0, UI_GAME_CHILD_PREGAME, FrameDefProc, nullptr, nullptr);
            FrameNotifyParent(scene, UI_PREGAME_NOTIFY_PLAY, 0, &record);
            FrameDestroy(scene);
        });
    }
    // The stored summary as input, with a level.
    static UiPlayedInput WithLevel (uint32_t level) {
        UiPlayedInput in;
        UiPlayedGather(&in);
        in.input.level = level;
        return in;
    }
};

using Names = std::vector<std::wstring>;

TEST_F(Played, TheChosenCharacterIsStoredOnceAChange) {
    Play(L"Aria Windmere");
    In([] {
        ASSERT_TRUE(UiPlayedIsActive());
        EXPECT_STREQ(UiPlayedGetName(), L"Aria Windmere");
        EXPECT_EQ(UiPlayedGetSummary()->level, 20u);
        ASSERT_EQ(UiPlayedGetSummary()->items.Count(), 1u);
        EXPECT_EQ(UiPlayedGetSummary()->items[0].compositeId, 4000u);
    });
    // Frames without a change store nothing.
    Settle();
    EXPECT_EQ(Stores(), Names{});
    bool changed = false;
    In([&] { changed = UiPlayedUpdate(WithLevel(21).input); });
    EXPECT_TRUE(changed);
    Settle();
    EXPECT_EQ(Stores(), Names{ L"Aria Windmere" });
    // The same again is no change; the items came through the gathering.
    In([&] {
        changed = UiPlayedUpdate(WithLevel(21).input);
        EXPECT_EQ(UiPlayedGetSummary()->level, 21u);
        EXPECT_EQ(UiPlayedGetSummary()->items.Count(), 1u);
    });
    EXPECT_FALSE(changed);
    Settle();
    EXPECT_EQ(Stores().size(), 1u);
}

TEST_F(Played, ChangesWhileAStoreIsUnderWayAreStoredAfterIt) {
    Play(L"Aria Windmere");
    In([&] {
        EXPECT_TRUE(UiPlayedUpdate(WithLevel(21).input));
        EXPECT_TRUE(UiPlayedUpdate(WithLevel(22).input));
        EXPECT_TRUE(UiPlayedUpdate(WithLevel(23).input));
    });
    // The first store, then one for the two changes after it.
    Settle();
    EXPECT_EQ(Stores().size(), 2u);
    In([] { EXPECT_EQ(UiPlayedGetSummary()->level, 23u); });
}

TEST_F(Played, APvpCharacterOfTheFirstChapterIsStoredOnce) {
    Play(L"Corin Ashvale");
    UiPlayedInput in;
    In([&] {
        ASSERT_EQ(UiPlayedGetSummary()->isPvp, 1u);
        UiPlayedGather(&in);
        in.input.chapter = 1;
        in.input.level = 8;
        EXPECT_TRUE(UiPlayedUpdate(in.input));
        EXPECT_FALSE(UiPlayedUpdate(in.input));
        EXPECT_EQ(UiPlayedGetSummary()->chapter, 0u);
    });
    Settle();
    EXPECT_EQ(Stores(), Names{ L"Corin Ashvale" });
}

// Leaving the game, or the account, leaves the character: later changes
// are not stored, nor is a change whose store was under way.
TEST_F(Played, LeavingTheGameOrTheAccountLeavesTheCharacter) {
    const uint32_t leave[2] = { 0, 0 };
    const uint32_t logout[2] = { 1, 0 };
    const struct {
        uint32_t message;
        const uint32_t * words;
    } cases[] = { { UI_MSG_CHARACTER_SESSION, leave }, { UI_MSG_PREGAME_LEAVE, logout }, { UI_MSG_PREGAME_LOGGED_OUT, nullptr } };
    for (const auto & c : cases) {
        Play(L"Aria Windmere");
        In([&] {
            EXPECT_TRUE(UiPlayedUpdate(WithLevel(30).input));
            EXPECT_TRUE(UiPlayedUpdate(WithLevel(31).input));
            FrameBroadcast(c.message, const_cast<uint32_t *>(c.words), nullptr);
            EXPECT_FALSE(UiPlayedIsActive());
            EXPECT_FALSE(UiPlayedGetName());
            EXPECT_FALSE(UiPlayedUpdate(WithLevel(32).input));
        });
        Settle();
    }
    EXPECT_EQ(Stores().size(), 3u);
    // Entering the game keeps it.
    Play(L"Aria Windmere");
    const uint32_t enter[2] = { 1, 0 };
    In([&] {
        FrameBroadcast(UI_MSG_CHARACTER_SESSION, const_cast<uint32_t *>(enter), nullptr);
        EXPECT_TRUE(UiPlayedIsActive());
    });
}

// Summaries that do not decode start anew (logged); too many items keep
// the summary as it is.
TEST_F(Played, BadSummariesAndInputAreRefused) {
    In([] {
        const uint8_t bad[3] = { 0xff, 0xff, 0xff };
        UiPlayedBegin(L"Aria Windmere", sizeof(bad), bad);
        ASSERT_TRUE(UiPlayedIsActive());
        EXPECT_EQ(UiPlayedGetSummary()->chapter, 1u);
        EXPECT_EQ(UiPlayedGetSummary()->level, 0u);
        uint8_t huge[GC_SUMMARY_BYTES + 1] = {};
        UiPlayedBegin(L"Aria Windmere", sizeof(huge), huge);
        EXPECT_EQ(UiPlayedGetSummary()->items.Count(), 0u);
        UiPlayedInput in = WithLevel(5);
        in.input.itemCount = CHAR_SUMMARY_ITEMS_MAX + 1;
        EXPECT_FALSE(UiPlayedUpdate(in.input));
        EXPECT_EQ(UiPlayedGetSummary()->level, 0u);
    });
    Settle();
    EXPECT_EQ(Stores(), Names{});
}

} // namespace
