// The feat board against the loopback game server: opening, the lists by
// page and their freshness, the rows by rank, the detail tooltip.
#include "zq/ui/game/feat/feat.h"
#include "zq/ui/game/guild/guildtest.h"

#include "engine/text/textshowtest.h"
#include "zq/mission/cli/mcwire.h"

#include <gtest/gtest.h>

using texttest::Show;

namespace {

// Runs the feat board, its rows and its tooltip against a loopback server. A test opens a board by
// broadcast, checks the requests that reached the server, answers with feats followed by a closing
// message, and then reads the row frames. The feats have to be sent before the closing message, as
// the page is filled from the client's finished list. Time is advanced by hand to tell a refresh
// served from the client's copy from one that asks the server again.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

constexpr int32_t BOARD_WINDOW = 44;

class FeatBoardTest : public guildtest::Guild {
protected:
    void TearDown () override {
        In([] {
            if (const FrameId w = FrameGetChild(UiGetRootFrame(), BOARD_WINDOW))
                FrameDestroy(w);
        });
        guildtest::Guild::TearDown();
    }
    // The broadcast has to follow the creation, because the window subscribes to the message in
    // its OnCreate. Agent 0 leaves the title alone.
    FrameId OpenBoard (uint32_t board) {
        FrameId w = 0;
        In([&] {
            w = FrameCreate(UiGetRootFrame(), 0, BOARD_WINDOW, FeatBoard, nullptr, nullptr);
            const uint32_t open[2] = { 0, board };
            FrameBroadcast(UI_MSG_FEAT_BOARD_OPEN, const_cast<uint32_t *>(open), nullptr);
        });
        return w;
    }
    // Sends one row of a list. The rank is zero-based, a nonzero detail gives the row its tooltip,
    // and the names are numbered from "Player 0".
    void Feat (uint32_t board, uint32_t category, uint32_t rank, uint32_t score, uint32_t detail = 0, unsigned names = 0) {
        McMsgFeatAdd m = {};
        m.code = MS_MSG_FEAT_ADD;
        m.group = board;
        m.kind = detail;
        m.subgroup = category;
        m.slot = rank;
        m.value = score;
        StrCopy(m.text, texttest::Coded((L"Feat " + std::to_wstring(rank)).c_str()).c_str(), 64);
        m.nameCount = names;
        for (unsigned i = 0; i < names; ++i)
            StrCopy(m.names[i], (L"Player " + std::to_wstring(i)).c_str(), 20);
        Send(m);
    }
    void Done (uint32_t board, uint32_t category) {
        Send(McMsgValue2{ MS_MSG_FEATS_DONE, board, category });
    }
    // The feat requests the server received.
    std::vector<std::vector<uint32_t>> FeatRequests (unsigned expect) {
        // Requests may still wait in the connection, so it is flushed before the server's messages
        // are counted.
        In([] {
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        std::vector<std::vector<uint32_t>> out;
        auto collect = [&] {
            // Pump may call this repeatedly, and each call reads all messages from the start;
            // without the clear, requests would be counted twice.
            out.clear();
            for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
                std::vector<uint32_t> r(8);
                const unsigned bytes = GcSrvGetMessage(m_srv, i, r.data(), (unsigned)(r.size() * 4));
                // Bytes are rounded up to whole words: 10 bytes give (10 + 3) / 4 = 3 words.
                r.resize((bytes + 3) / 4);
                if (!r.empty() && r[0] == MC_MSG_REQUEST_FEATS)
                    out.push_back(r);
            }
            return expect && out.size() >= expect;
        };
        // With a count to expect, this waits until that many requests are there. With 0 it lets
        // things settle and collects once, which is how a test shows that no further request was
        // sent.
        if (expect)
            EXPECT_TRUE(Pump(collect));
        else {
            Settle(20);
            collect();
        }
        return out;
    }
    // The list sits several frames deep: the page control's item is a view, the view holds the
    // page, and the page holds the list.
    static FrameId Rows (FrameId window, int32_t category) {
        const FrameId view = CtlPageGetItemFrame(FrameGetChild(window, FEAT_CHILD_PAGES), category);
        return FrameGetChild(CtlViewGetPage(view), FEAT_PAGE_CHILD_LIST);
    }
};

std::wstring CodedOf (FrameId text) {
    return Show(guildtest::TextOf(text).c_str());
}

} // namespace

TEST_F(FeatBoardTest, OpeningAsksForTheShownPageAndFillsItsRows) {
    const FrameId w = OpenBoard(3);
    In([&] { EXPECT_EQ(Show(guildtest::MlTextOf(FrameGetChild(w, FEAT_CHILD_DESCRIPTION)).c_str()), L"32474"); });
    auto requests = FeatRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    // Word 0 is the message code, word 1 the board and word 2 the category; a new window shows
    // category 0.
    EXPECT_EQ(requests[0][1], 3u);
    EXPECT_EQ(requests[0][2], 0u);
    // Scores fall by 10 a rank, from 1000 to 970, and only rank 1 carries the detail flag.
    for (uint32_t rank = 0; rank < 4; ++rank)
        Feat(3, 0, rank, 1000 - rank * 10, rank == 1);
    Done(3, 0);
    In([&] {
        const FrameId rows = Rows(w, 0);
        struct Case {
            uint32_t rank;
            bool medal;
            const wchar_t * rankText;
        };
        // Ranks 0 to 2 show a medal; rank 3 is the first with a number, written as 4 because
        // places count from 1.
        for (const Case c : { Case{ 0, true, nullptr }, Case{ 2, true, nullptr }, Case{ 3, false, L"27505(4)" } }) {
            const FrameId row = CtlFrameListGetItemFrameId(rows, (int32_t)c.rank);
            ASSERT_TRUE(row) << c.rank;
            EXPECT_EQ(FrameGetChild(row, FEAT_ENTRY_CHILD_MEDAL) != 0, c.medal) << c.rank;
            if (c.rankText) {
                EXPECT_EQ(CodedOf(FrameGetChild(row, FEAT_ENTRY_CHILD_RANK)), c.rankText);
            }
            EXPECT_EQ(CodedOf(FrameGetChild(row, FEAT_ENTRY_CHILD_SCORE)), L"4(" + std::to_wstring(1000 - c.rank * 10) + L")");
        }
        // Only the row with the detail flag has the tooltip.
        EXPECT_TRUE(FrameHasTooltip(CtlFrameListGetItemFrameId(rows, 1)));
        EXPECT_FALSE(FrameHasTooltip(CtlFrameListGetItemFrameId(rows, 0)));
    });
}

TEST_F(FeatBoardTest, AFreshListIsShownAgainWithoutAskingAndTheRefreshAsksOnceStale) {
    const FrameId w = OpenBoard(2);
    ASSERT_EQ(FeatRequests(1).size(), 1u);
    Feat(2, 0, 0, 50);
    Done(2, 0);
    // Half a minute on the list is still fresh: it is shown again from the
    // client's copy.
    Advance(30500);
    EXPECT_EQ(FeatRequests(0).size(), 1u);
    In([&] { EXPECT_TRUE(CtlFrameListGetItemFrameId(Rows(w, 0), 0)); });
    // Past a minute the next refresh asks the server.
    Advance(31000);
    EXPECT_EQ(FeatRequests(2).size(), 2u);
}

TEST_F(FeatBoardTest, ABoardPastTheTableAndListsOfOtherBoardsChangeNothing) {
    // The boards are 0 to 12, so 13 is the first one past the table. It leaves the window without
    // a board, and so without a request.
    const FrameId w = OpenBoard(13);
    EXPECT_TRUE(FeatRequests(0).empty());
    In([&] { EXPECT_EQ(guildtest::MlTextOf(FrameGetChild(w, FEAT_CHILD_DESCRIPTION)), L""); });
    In([] {
        const uint32_t open[2] = { 0, 0 };
        FrameBroadcast(UI_MSG_FEAT_BOARD_OPEN, const_cast<uint32_t *>(open), nullptr);
    });
    In([&] { EXPECT_EQ(Show(guildtest::MlTextOf(FrameGetChild(w, FEAT_CHILD_DESCRIPTION)).c_str()), L"100298"); });
    // Board 0 is open now, so a finished list for board 5 must not reach its page.
    Feat(5, 0, 0, 10);
    Done(5, 0);
    In([&] { EXPECT_TRUE(CtlFrameListIsEmpty(Rows(w, 0))); });
}

TEST_F(FeatBoardTest, TheDetailNamesTheMakersAndWrapsWithoutLeadingBullets) {
    Feat(1, 1, 0, 77, 1, 8);
    Done(1, 1);
    In([] {
        const FeatDetailRecord record = { 1, 1, 0 };
        const FrameId tip = FrameCreate(UiGetRootFrame(), 0, 45, FeatDetailProc, const_cast<FeatDetailRecord *>(&record), nullptr);
        for (int32_t i = 1; i <= 8; ++i)
            EXPECT_TRUE(FrameGetChild(tip, FEAT_DETAIL_CHILD_NAME + i)) << i;
        // Category 1 is named by text 31843, rank 0 reads as place 1, and 77 is the score.
        EXPECT_EQ(CodedOf(FrameGetChild(tip, FEAT_DETAIL_CHILD_LINE)), L"34034(31843|27505(1)|77)");
        // Narrow: every name its own line, no bullet shown at a line's start.
        FrameSetRect(tip, { 0, 0 }, { 72, 400 });
        FrameInvalidateLayout(tip);
        IFrameLayoutPass();
        for (int32_t i = 1; i < 8; ++i)
            EXPECT_FALSE(FrameIsShown(FrameGetChild(tip, FEAT_DETAIL_CHILD_BULLET + i))) << i;
        FrameDestroy(tip);
        // A detail whose entry is gone makes nothing.
        const FeatDetailRecord gone = { 1, 1, 5 };
        const FrameId empty = FrameCreate(UiGetRootFrame(), 0, 45, FeatDetailProc, const_cast<FeatDetailRecord *>(&gone), nullptr);
        EXPECT_FALSE(FrameGetChild(empty, FEAT_DETAIL_CHILD_MEDAL));
        FrameDestroy(empty);
    });
}
