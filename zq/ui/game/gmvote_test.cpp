// The vote window: the reason it shows for a stored preference, the
// remembered choice, the decoded name and its buttons.
#include "zq/ui/game/gmmission.h"
#include "zq/ui/uitest.h"

#include "base/rtl/exe/filetestutil.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "engine/text/texttest.h"
#include "zq/char/cli/charvote.h"
#include "zq/pref/pref.h"
#include "zq/ui/ui.h"

#include <string>

namespace {

TEST(Vote, TheReasonShownForAStoredValue) {
    struct Case {
        uint32_t stored;
        bool leech;
        unsigned shown;
    };
    const Case cases[] = {
        { 0, false, 0 },
        { 5, false, 5 },
        { 3, true, 3 },
        { 3, false, 2 },
        { 6, true, 2 },
        { 0xffffffff, true, 2 },
    };
    for (const Case & c : cases)
        EXPECT_EQ(GmVoteShownReason(c.stored, c.leech), c.shown) << c.stored << " " << c.leech;
    for (unsigned b = 0; b < GM_VOTE_BUTTONS; ++b)
        EXPECT_EQ(GmVoteButtonOfReason(GmVoteReasonOfButton(b)), b);
    EXPECT_EQ(GmVoteReasonOfButton(5), CHAR_VOTE_LEECH);
}

class VoteWindow : public uitest::Interface {
protected:
    FrameId m_frame = 0;
    CFileTestDir m_dir{ L"zq-gmvote" };
    // String 8 is a plain literal, the others empty.
    void SetUp () override {
        uitest::Interface::SetUp();
        static unsigned s_files = 0;
        const std::wstring path = m_dir.Path((L"vote" + std::to_wstring(++s_files) + L".dat").c_str());
        std::string records;
        for (unsigned id = 0; id < 16; ++id)
            records += TextWriterPlain(id == 8 ? L"%str1%" : L"");
        EXPECT_TRUE(TestWriteFile(path, records));
        In([&] {
            TextSetDownloadFunc(nullptr, 16);
            const wchar_t * paths[] = { path.c_str() };
            TextSetLanguageFiles(LANGUAGE_ENGLISH, 1, paths);
        });
    }
    void TearDown () override {
        In([&] {
            if (FrameIsValid(m_frame))
                FrameDestroy(m_frame);
            PrefSetValue(GM_VOTE_PREF_REASON, 0);
        });
        uitest::Interface::TearDown();
    }
    void Open (uint32_t leech, const wchar_t * name) {
        GmVoteCreate create = { leech, name };
        m_frame = FrameCreate(UiGetRootFrame(), 0, 396, GmVoteProc, &create, nullptr);
    }
    unsigned Checked () const {
        unsigned checked = GM_VOTE_BUTTONS, count = 0;
        for (unsigned b = 0; b < GM_VOTE_BUTTONS; ++b) {
            if (CtlBtnIsChecked(FrameGetChild(m_frame, (int32_t)b))) {
                checked = b;
                ++count;
            }
        }
        EXPECT_LE(count, 1u);
        return checked;
    }
    void Click (int32_t child) { FrameSendMessage(FrameGetChild(m_frame, child), CTL_BTN_MSG_CLICK, nullptr, nullptr); }
};

// A stored leech reason while leeching may not be voted on shows reason 2;
// a chosen reason survives closing and opening the window.
TEST_F(VoteWindow, TheChosenReasonIsRemembered) {
    In([&] {
        PrefSetValue(GM_VOTE_PREF_REASON, CHAR_VOTE_LEECH);
        Open(0, L"Bob");
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(m_frame, 5)));
        EXPECT_EQ(Checked(), 0u);
        Click(2);
        EXPECT_EQ(PrefGetValue(GM_VOTE_PREF_REASON), 4u);
        EXPECT_EQ(Checked(), 2u);
        Click(GM_VOTE_CHILD_CANCEL);
        EXPECT_FALSE(FrameIsValid(m_frame));
        Open(1, L"Bob");
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(m_frame, 5)));
        EXPECT_EQ(Checked(), 2u);
        PrefSetValue(GM_VOTE_PREF_REASON, 17);
        FrameDestroy(m_frame);
        Open(1, L"Bob");
        EXPECT_EQ(Checked(), 0u);
        // Without a game connection the vote goes nowhere; the window
        // closes all the same.
        Click(GM_VOTE_CHILD_VOTE);
        EXPECT_FALSE(FrameIsValid(m_frame));
    });
}

// A plain name is kept as it is; a coded one is shown and sent decoded.
TEST_F(VoteWindow, TheNameIsPlain) {
    In([&] {
        Open(0, L"Bob");
        EXPECT_EQ(std::wstring(GmVoteGetName(m_frame)), L"Bob");
        FrameDestroy(m_frame);
        Open(0, TextEncodeFormat(8, 7, L"Ann", 0));
    });
    Settle();
    In([&] { EXPECT_EQ(std::wstring(GmVoteGetName(m_frame)), L"Ann"); });
}

} // namespace
