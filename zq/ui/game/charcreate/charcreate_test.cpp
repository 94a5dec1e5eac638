// The creation frame: its pages per state, Next and Back, Create, the game
// server's answers and the hand-over to the authentication server, and
// the saved slot order.
#include "zq/ui/game/charcreate/charcreate.h"
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/game/charcreate/crlocal.h"
#include "zq/ui/uitestauth.h"

#include "base/rtl/array.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "net/gamelib/gamelib.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/pref/pref.h"
#include "zq/ui/char/uichsummary.h"
#include "zq/ui/uicardselect.h"
#include "zq/ui/uidialog.h"
#include "zq/ui/uipregame.h"
#include "zq/ui/uipvppvm.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Note {
    uint32_t notifyId;
    CharCreateAccepted accepted;
};
std::vector<Note> s_notes;

// The creation frame's parent, which keeps what it is told.
int32_t ParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && static_cast<const FrameNotify *>(msg)->notifyId >= FRAME_NOTIFY_EX) {
        const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
        Note note = { n.notifyId, {} };
        if (n.notifyId == CHAR_CREATE_NOTIFY_ACCEPTED && n.param)
            note.accepted = *static_cast<const CharCreateAccepted *>(n.param);
        s_notes.push_back(note);
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

template <class TBase>
class CreationOn : public TBase {
protected:
    using TBase::In;
    using TBase::Pass;
    FrameId m_parent = 0;
    FrameId m_frame = 0;
    CrContext * m_ctx = nullptr;

    void SetUp () override {
        TBase::SetUp();
        s_notes.clear();
        Open(0);
    }
    void TearDown () override {
        In([&] { FrameDestroy(m_parent); });
        TBase::TearDown();
    }
    void Open (uint32_t pvp) {
        In([&] {
            if (m_parent)
                FrameDestroy(m_parent);
            m_parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 400, ParentProc, nullptr, nullptr);
            CharCreateParam param = { pvp, 0 };
            m_frame = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 3, CharCreateProc, &param, L"CharCreate");
            FrameSendMessage(m_frame, CHAR_CREATE_MSG_GET_CONTEXT, nullptr, &m_ctx);
        });
        ASSERT_TRUE(m_ctx);
    }
    FrameId Child (int32_t id) {
        FrameId child = 0;
        In([&] { child = FrameGetChild(m_frame, id); });
        return child;
    }
    bool Shown (int32_t id) {
        bool shown = false;
        In([&] { shown = FrameGetChild(m_frame, id) && FrameIsShown(FrameGetChild(m_frame, id)); });
        return shown;
    }
    bool Enabled (int32_t id) {
        bool enabled = false;
        In([&] { enabled = FrameGetChild(m_frame, id) && FrameIsEnabled(FrameGetChild(m_frame, id)); });
        return enabled;
    }
    // The child (made by now) tells the frame.
    void Notify (int32_t child, uint32_t code) {
        In([&] {
            const FrameId from = FrameGetChild(m_frame, child);
            ASSERT_TRUE(from) << "no child " << child;
            FrameNotifyParent(from, code, 0, nullptr);
        });
    }
    // Every page made once.
    void VisitAll () {
        In([&] {
            for (unsigned state = 0; state < CREATE_STATES; ++state)
                m_ctx->SetState(state);
        });
    }
    uint32_t Ask (uint32_t msgId) {
        uint32_t answer = 7;
        In([&] { FrameSendMessage(m_frame, msgId, nullptr, &answer); });
        return answer;
    }
    void Accept (const wchar_t name[], uint32_t summaryBytes) {
        In([&] {
            std::vector<uint8_t> summary(summaryBytes, 0x5a);
            MissionMsgCharCreated msg = { { 1, 2, 3, 4 }, name, 77, summaryBytes, summary.data() };
            FrameBroadcast(UI_MSG_MISSION_CHAR_CREATED, &msg, nullptr);
        });
    }
};

using Creation = CreationOn<uitest::Interface>;

// Each state shows its pages; pages once made are only hidden.
TEST_F(Creation, EachStateShowsItsPages) {
    const uint32_t masks[CR_PAGES] = { 0x08, 0x10, 0x20, 0x01, 0x38, 0x10, 0x20, 0x02, 0x04, 0x3f, 0x01, 0x20, 0x1f, 0x3e, 0xffffffff };
    EXPECT_FALSE(Child(CR_CHILD_PROFESSION)); // made on first use
    EXPECT_TRUE(Child(CR_CHILD_DOLL)); // made with the frame
    for (unsigned state : { 0u, 1u, 2u, 3u, 4u, 5u, 2u, 0u }) {
        In([&] { m_ctx->SetState(state); });
        for (int32_t page = 0; page < (int32_t)CR_PAGES; ++page)
            EXPECT_EQ(Shown(page), ((masks[page] >> state) & 1) != 0) << "state " << state << " page " << page;
    }
    EXPECT_TRUE(Child(CR_CHILD_NAME)); // hidden, kept
}

// Creation opens on chapter 3; each chapter's profession cards are the
// professions of every chapter and its own, in order.
TEST_F(Creation, ChapterThreeFirstAndEachChaptersProfessions) {
    EXPECT_EQ(m_ctx->GetChapter(), 3u);
    const std::vector<unsigned> offered[3] = { { 1, 2, 3, 4, 5, 6 }, { 1, 2, 3, 4, 5, 6, 7, 8 }, { 1, 2, 3, 4, 5, 6, 9, 10 } };
    In([&] {
        m_ctx->SetProfession(1);
        m_ctx->SetState(CR_STATE_PROFESSION);
        m_ctx->Lock(); // picks only queue, showing what was picked
    });
    for (unsigned chapter = 1; chapter <= 3; ++chapter) {
        In([&] {
            m_ctx->SetChapter(chapter);
            const FrameId carousel = FrameGetChild(FrameGetChild(m_frame, CR_CHILD_PROFESSION), 0);
            ASSERT_TRUE(carousel);
            const std::vector<unsigned> & list = offered[chapter - 1];
            for (unsigned k = 0; k <= list.size(); ++k) {
                UiCardSelectNote note = { 0, k };
                FrameNotifyParent(carousel, UI_CARDSELECT_NOTIFY_SELECT, 0, &note);
                // A card past the list changes nothing.
                EXPECT_EQ(m_ctx->GetQueuedProfession(), list[k < list.size() ? k : list.size() - 1]) << chapter << " " << k;
            }
        });
    }
}

// The sex page opens on the context's sex; a pick sets it and a
// double-click goes on to the appearance.
TEST_F(Creation, SexPageShowsAndSetsTheSex) {
    for (unsigned sex : { 0u, 1u }) {
        Open(0);
        In([&] {
            m_ctx->SetSex(sex);
            m_ctx->SetState(CR_STATE_SEX);
            const FrameId carousel = FrameGetChild(FrameGetChild(m_frame, CR_CHILD_SEX), 0);
            ASSERT_TRUE(carousel);
            uint32_t selected = 7;
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_GET_SELECTED, nullptr, &selected);
            EXPECT_EQ(selected, sex);
            UiCardSelectNote pick = { 0, 1 - sex };
            FrameNotifyParent(carousel, UI_CARDSELECT_NOTIFY_SELECT, 0, &pick);
            EXPECT_EQ(m_ctx->GetSex(), 1 - sex);
            EXPECT_EQ(m_ctx->GetState(), CR_STATE_SEX);
            UiCardSelectNote twice = { 1, sex };
            FrameNotifyParent(carousel, UI_CARDSELECT_NOTIFY_SELECT, 0, &twice);
            EXPECT_EQ(m_ctx->GetSex(), sex);
            EXPECT_EQ(m_ctx->GetState(), CR_STATE_APPEARANCE);
        });
    }
}

TEST_F(Creation, NextAndBackStopAtTheEnds) {
    struct Step {
        int32_t child;
        unsigned from;
        unsigned to;
    } steps[] = {
        { CR_CHILD_PREV, 0, 0 },
        { CR_CHILD_NEXT, 5, 5 },
        { CR_CHILD_NEXT, 0, 1 },
        { CR_CHILD_CHAPTER, 0, 1 },
        { CR_CHILD_PROFESSION, 1, 2 },
        { CR_CHILD_SEX, 2, 3 },
        { CR_CHILD_PREV, 3, 2 },
        { CR_CHILD_NEXT, 4, 5 },
        { CR_CHILD_NEXT, 5, 5 },
        { CR_CHILD_PREV, 5, 4 },
    };
    VisitAll();
    for (const Step & s : steps) {
        In([&] { m_ctx->SetState(s.from); });
        Notify(s.child, CTL_BTN_NOTIFY_CLICK);
        EXPECT_EQ(m_ctx->GetState(), s.to) << "child " << s.child << " from " << s.from;
    }
}

TEST_F(Creation, CreateIsEnabledOnlyWhenTheContextCanCreate) {
    In([&] { m_ctx->SetState(CR_STATE_NAME); });
    EXPECT_FALSE(Enabled(CR_CHILD_CREATE));
    In([&] { m_ctx->SetNameValid(true); });
    EXPECT_FALSE(Enabled(CR_CHILD_CREATE)); // the chapter's profession preview is out
    In([&] { m_ctx->SetProfession(1); });
    EXPECT_TRUE(Enabled(CR_CHILD_CREATE));
    Pass(60);
    In([&] { m_ctx->RequestProfession(4); }); // a request out
    EXPECT_FALSE(Enabled(CR_CHILD_CREATE));
    In([&] { m_ctx->SetProfession(4); });
    EXPECT_TRUE(Enabled(CR_CHILD_CREATE));
}

// Every change in the entry re-evaluates the name at once; the page holds
// the caption and the entry and nothing else.
TEST_F(Creation, TheNamePageKeepsTheNameValidFlagInStep) {
    In([&] { m_ctx->SetState(CR_STATE_NAME); });
    const struct {
        const wchar_t * typed;
        bool valid;
    } cases[] = {
        { L"Abcdefghij Klmnopqrstu", false },
        { L"A", false },
        { L"Tamsin Vale", true },
        { L"", false },
    };
    In([&] {
        const FrameId page = FrameGetChild(m_frame, CR_CHILD_NAME);
        ASSERT_TRUE(page);
        EXPECT_FALSE(FrameGetChild(page, CR_NAME_CHILD_ENTRY + 1));
        const FrameId edit = FrameGetChild(FrameGetChild(page, CR_NAME_CHILD_ENTRY), UI_NAME_CHILD_EDIT);
        for (const auto & c : cases) {
            SCOPED_TRACE(testing::Message() << '"' << c.typed << '"');
            CtlEditSetText(edit, c.typed);
            FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
            EXPECT_EQ(m_ctx->GetNameValid(), c.valid);
            EXPECT_EQ(Enabled(CR_CHILD_CREATE), false); // no profession yet
        }
    });
}

// The caption along the top at its own size, 4 units under it the entry
// across the page at its own height; the page measures as the wider child
// by the caption, the gap and the entry.
TEST_F(Creation, TheNamePageLaysOutAndMeasuresCaptionOverEntry) {
    In([&] {
        const FrameId page = FrameCreate(m_frame, 0, 40, CrNameProc, &m_ctx, nullptr);
        ASSERT_TRUE(page);
        const FrameId caption = FrameGetChild(page, CR_NAME_CHILD_CAPTION);
        const FrameId entry = FrameGetChild(page, CR_NAME_CHILD_ENTRY);
        CtlTextSetText(caption, L"Name of the character:");
        MathVec2 captionSize = {}, entrySize = {};
        FrameMeasure(&captionSize, caption, { 300, 0 });
        FrameMeasure(&entrySize, entry, { 300, 0 });
        ASSERT_GT(captionSize.x, 0);
        ASSERT_GT(captionSize.y, 0);
        ASSERT_GT(entrySize.y, 0);
        ASSERT_LT(entrySize.y, 100) << "the entry measures at its own height, not the page's";
        // The art panel's margins frame what the page lays out.
        MathRect margins = {};
        FrameGetMargins(page, &margins);
        const float marginsX = margins.x0 + margins.x1, marginsY = margins.y0 + margins.y1;
        for (const float width : { 300.0f, 1.5f * captionSize.x }) {
            SCOPED_TRACE(width);
            const float inner = width - marginsX;
            MathVec2 measured = {};
            FrameMeasure(&measured, page, { width, 0 });
            MathVec2 c = {}, e = {};
            FrameMeasure(&c, caption, { inner, 0 });
            FrameMeasure(&e, entry, { inner, 0 });
            EXPECT_EQ(measured.x, MathMax(c.x, e.x) + marginsX);
            EXPECT_EQ(measured.y, c.y + 4 + e.y + marginsY);

            FrameSetRect(page, { 10, 20 }, { width, 200 });
            IFrameLayoutPass();
            const float top = 200 - marginsY;
            MathVec2 pos = {}, size = {};
            FrameGetRects(caption, &pos, &size, nullptr, nullptr);
            EXPECT_EQ(pos.x, 0);
            EXPECT_EQ(pos.y + size.y, top) << "the caption sits at the top";
            EXPECT_NEAR(size.x, c.x, 0.5);
            EXPECT_EQ(size.y, c.y);
            const float captionBottom = pos.y;
            FrameGetRects(entry, &pos, &size, nullptr, nullptr);
            EXPECT_EQ(pos.x, 0);
            EXPECT_EQ(size.x, inner) << "the entry fills the width";
            EXPECT_EQ(size.y, e.y);
            EXPECT_EQ(pos.y + size.y, captionBottom - 4) << "4 units under the caption";
        }
        FrameDestroy(page);
    });
}

TEST_F(Creation, CancelTellsTheParentAndIsRemembered) {
    EXPECT_EQ(Ask(UI_MSG_CHAR_CREATE_CANCELLED), 0u);
    Notify(CR_CHILD_CANCEL, CTL_BTN_NOTIFY_CLICK);
    ASSERT_EQ(s_notes.size(), 1u);
    EXPECT_EQ(s_notes[0].notifyId, CHAR_CREATE_NOTIFY_CANCELLED);
    EXPECT_EQ(Ask(UI_MSG_CHAR_CREATE_CANCELLED), 1u);
    EXPECT_EQ(Ask(UI_MSG_CHAR_CREATE_HANDING_OVER), 0u);
}

// The game server's refusals show their dialog; the pages come back when
// it closes.
TEST_F(Creation, RefusalsShowADialogAndReenableThePages) {
    In([&] {
        m_ctx->SetState(CR_STATE_NAME);
        m_ctx->SetNameValid(true);
        m_ctx->SetProfession(1);
    });
    for (uint32_t code : { 25u, 29u, 31u, 104u, 7u }) {
        SCOPED_TRACE(code);
        Notify(CR_CHILD_CREATE, CTL_BTN_NOTIFY_CLICK);
        EXPECT_FALSE(Enabled(CR_CHILD_PREV)); // the request is out
        In([&] { FrameBroadcast(UI_MSG_MISSION_CHAR_RESULT, &code, nullptr); });
        ASSERT_TRUE(Child(CR_CHILD_REFUSED));
        EXPECT_TRUE(Enabled(CR_CHILD_PREV));
        EXPECT_TRUE(Enabled(CR_CHILD_CREATE));
        // The retry of code 104 sends the request again.
        Notify(CR_CHILD_REFUSED, UI_DIALOG_NOTIFY_SECOND);
        EXPECT_FALSE(Enabled(CR_CHILD_PREV));
        Notify(CR_CHILD_REFUSED, UI_DIALOG_NOTIFY_OK);
        EXPECT_TRUE(Enabled(CR_CHILD_PREV));
        In([&] { FrameDestroy(FrameGetChild(m_frame, CR_CHILD_REFUSED)); });
    }
}

TEST_F(Creation, OnlyTheControlledAgentsProfessionIsTaken) {
    In([&] {
        CharCliAgentSetControlled(12);
        const uint32_t other[3] = { 13, 5, 0 };
        FrameBroadcast(UI_MSG_AGENT_PROFESSIONS_CHANGED, const_cast<uint32_t *>(other), nullptr);
        EXPECT_EQ(m_ctx->GetProfession(), 1u);
        const uint32_t own[3] = { 12, 5, 0 };
        FrameBroadcast(UI_MSG_AGENT_PROFESSIONS_CHANGED, const_cast<uint32_t *>(own), nullptr);
        EXPECT_EQ(m_ctx->GetProfession(), 5u);
        CharCliAgentSetControlled(0);
    });
}

TEST_F(Creation, PvpFrameStartsInPvpMode) {
    Open(1);
    EXPECT_TRUE(m_ctx->GetFlags(CR_FLAG_PVP));
    EXPECT_EQ(m_ctx->GetState(), CR_STATE_CHAPTER);
}

// With the loopback authentication server, whose account holds the
// characters the game server accepts.
class CreationPlay : public CreationOn<uitest::AuthInterface> {
protected:
    void SetUp () override {
        uitest::AuthInterface::SetUp();
        s_notes.clear();
        Connect("account maker@example.test pw\n"
                "character Mira Stone|1|1|0|0|0\n"
                "character Long Summary|1|1|0|0|0\n");
        In([] { GcLogin(L"maker@example.test", L"pw", nullptr, L""); });
        ASSERT_TRUE(Pump([] {
            wchar_t name[GC_ACCOUNT_CHARS] = {};
            GcGetAccountName(name, GC_ACCOUNT_CHARS);
            return name[0] != 0;
        }));
        for (unsigned i = 0; i < 10; ++i)
            Pass(5);
        Open(0);
    }
    bool Told () {
        return Pump([] { return !s_notes.empty(); });
    }
};

TEST_F(CreationPlay, AcceptedCharacterIsPlayedAndHandedToTheParent) {
    Accept(L"Mira Stone", 12);
    EXPECT_EQ(Ask(UI_MSG_CHAR_CREATE_HANDING_OVER), 1u);
    EXPECT_TRUE(Child(CR_CHILD_WAIT));
    EXPECT_TRUE(m_ctx->IsLocked());
    In([&] { EXPECT_STREQ(PrefGetString(2), L"Mira Stone"); });
    ASSERT_TRUE(Told());
    EXPECT_EQ(Ask(UI_MSG_CHAR_CREATE_HANDING_OVER), 0u);
    EXPECT_FALSE(Child(CR_CHILD_WAIT));
    ASSERT_EQ(s_notes.size(), 1u);
    const CharCreateAccepted & a = s_notes[0].accepted;
    EXPECT_EQ(s_notes[0].notifyId, CHAR_CREATE_NOTIFY_ACCEPTED);
    EXPECT_STREQ(a.name, L"Mira Stone");
    EXPECT_EQ(a.id[3], 4u);
    EXPECT_EQ(a.mapId, 77u);
    EXPECT_EQ(a.summaryBytes, 12u);
    EXPECT_EQ(a.summary[11], 0x5a);
}

// A summary past the 64 bytes the record holds is the server's fault: the
// character is played without one.
TEST_F(CreationPlay, OversizedSummaryIsDropped) {
    Accept(L"Long Summary", 1024);
    ASSERT_TRUE(Told());
    ASSERT_EQ(s_notes.size(), 1u);
    EXPECT_EQ(s_notes[0].notifyId, CHAR_CREATE_NOTIFY_ACCEPTED);
    EXPECT_EQ(s_notes[0].accepted.summaryBytes, 0u);
    EXPECT_STREQ(s_notes[0].accepted.name, L"Long Summary");
}

// The authentication server refuses to play a name it does not hold: its
// error dialog, and closing it gives up.
TEST_F(CreationPlay, AuthenticationErrorShowsItsDialog) {
    Accept(L"Nobody Known", 0);
    ASSERT_TRUE(Pump([&] { return FrameGetChild(m_frame, CR_CHILD_AUTH_ERROR) != 0; }));
    EXPECT_TRUE(s_notes.empty());
    EXPECT_EQ(Ask(UI_MSG_CHAR_CREATE_HANDING_OVER), 0u);
    Notify(CR_CHILD_AUTH_ERROR, UI_DIALOG_NOTIFY_OK);
    ASSERT_EQ(s_notes.size(), 1u);
    EXPECT_EQ(s_notes[0].notifyId, CHAR_CREATE_NOTIFY_GIVE_UP);
}

// The Game frame makes the creation frame when the game server asks after
// the PvP/PvE page's choice, and Cancel takes it away again.
TEST_F(Creation, GameFrameStartsCreationWhenTheServerAsks) {
    In([] {
        const FrameId game = UiGetGameFrame();
        const FrameId scene = FrameCreate(game, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, FrameDefProc, nullptr, nullptr);
        // Unprepared: refused.
        FrameBroadcast(UI_MSG_MISSION_SERVER_ASKS, nullptr, nullptr);
        EXPECT_FALSE(FrameGetChild(game, UI_GAME_CHILD_CHAR_CREATE));
        FrameNotifyParent(scene, UI_PREGAME_NOTIFY_CREATE, UI_PVPPVM_CHOICE_PVP, nullptr);
        EXPECT_FALSE(FrameGetChild(game, UI_GAME_CHILD_CHAR_CREATE));
        FrameBroadcast(UI_MSG_MISSION_SERVER_ASKS, nullptr, nullptr);
        const FrameId creation = FrameGetChild(game, UI_GAME_CHILD_CHAR_CREATE);
        ASSERT_TRUE(creation);
        CrContext * ctx = nullptr;
        FrameSendMessage(creation, CHAR_CREATE_MSG_GET_CONTEXT, nullptr, &ctx);
        ASSERT_TRUE(ctx);
        EXPECT_TRUE(ctx->GetFlags(CR_FLAG_PVP));
        EXPECT_EQ(ctx->GetPregameFrame(), scene);
        // A second ask keeps the one frame.
        FrameBroadcast(UI_MSG_MISSION_SERVER_ASKS, nullptr, nullptr);
        EXPECT_EQ(FrameGetChild(game, UI_GAME_CHILD_CHAR_CREATE), creation);
        FrameNotifyParent(FrameGetChild(creation, CR_CHILD_CANCEL), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_FALSE(FrameGetChild(game, UI_GAME_CHILD_CHAR_CREATE));
        FrameDestroy(scene);
    });
}

// The PvP/PvE page's choice asks for a game server without a character;
// an accepted character goes to the mission client and enters the world
// on its map: the creation screens give way to the loading screen.
TEST_F(Creation, TheChoiceAsksForAServerAndAnAcceptedCharacterEndsCreation) {
    In([] {
        const FrameId game = UiGetGameFrame();
        const FrameId scene = FrameCreate(game, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, FrameDefProc, nullptr, nullptr);
        MissionCliSetCharacterName(L"Played Before");
        FrameNotifyParent(scene, UI_PREGAME_NOTIFY_CREATE, UI_PVPPVM_CHOICE_PVE, nullptr);
        EXPECT_TRUE(MissionCliGetStateFlags() & MISSION_STATE_REQUEST_PENDING);
        EXPECT_STREQ(MissionCliGetCharacterName(), L"");
        FrameBroadcast(UI_MSG_MISSION_SERVER_ASKS, nullptr, nullptr);
        const FrameId creation = FrameGetChild(game, UI_GAME_CHILD_CHAR_CREATE);
        ASSERT_TRUE(creation);
        CharCreateAccepted accepted = { { 0x11, 0x22, 0x33, 0x44 }, L"Tamsin Vale", 3, 0, {} };
        FrameNotifyParent(creation, CHAR_CREATE_NOTIFY_ACCEPTED, 0, &accepted);
        EXPECT_FALSE(FrameGetChild(game, UI_GAME_CHILD_CHAR_CREATE));
        EXPECT_STREQ(MissionCliGetCharacterName(), L"Tamsin Vale");
        EXPECT_EQ(MissionCliGetCharacterKey()[4], 0x22);
        FrameDestroy(scene);
        MissionCliSetCharacterName(L"");
    });
}

CharacterInfo Character (const wchar_t name[], uint32_t deleting = 0) {
    CharacterInfo info = {};
    info.deletionMarker = deleting;
    StrCopy(info.characterName, name, GC_CHARACTER_CHARS);
    return info;
}

// The saved order's bytes (slot + 1 each) up to its zero byte.
std::vector<unsigned> Bytes (const wchar_t text[]) {
    std::vector<unsigned> bytes;
    for (unsigned k = 0;; ++k) {
        const unsigned b = (k & 1) ? (text[k / 2] >> 8) & 0xff : text[k / 2] & 0xff;
        if (!b)
            return bytes;
        bytes.push_back(b);
    }
}

TEST(CreationSlotOrder, NewCharacterTakesItsSlotInNameOrder) {
    const CharacterInfo chars[] = { Character(L"Bram"), Character(L"Dara"), Character(L"Cole", 1) };
    const wchar_t saved[] = { (wchar_t)(3 | 1 << 8), 0 }; // Bram slot 2, Dara slot 0
    struct Case {
        const wchar_t * name;
        unsigned slot;
        std::vector<unsigned> bytes;
    } cases[] = {
        { L"Abel", 1, { 2, 3, 1 } }, // first by name
        { L"Carl", 1, { 3, 2, 1 } }, // between; the deleted Cole is left out
        { L"Zoe", 3, { 3, 1, 4 } }, // after every name: at the end
    };
    for (const Case & c : cases) {
        wchar_t out[CHAR_SLOTS_MAX / 2 + 2] = {};
        CharCreateWriteSlotOrder(saved, chars, 3, c.name, c.slot, out);
        EXPECT_EQ(Bytes(out), c.bytes) << std::wstring(c.name).size();
    }
}

// An order string shorter than the kept characters, or none, still lists
// every character and the new one.
TEST(CreationSlotOrder, ShortOrEmptySavedOrderKeepsEveryCharacter) {
    const CharacterInfo chars[] = { Character(L"Bram"), Character(L"Dara") };
    wchar_t out[CHAR_SLOTS_MAX / 2 + 2] = {};
    CharCreateWriteSlotOrder(L"", chars, 2, L"Carl", 2, out);
    EXPECT_EQ(Bytes(out), (std::vector<unsigned>{ 1, 3, 2 }));
    const wchar_t shortSaved[] = { (wchar_t)2, 0 }; // Bram slot 1 only
    CharCreateWriteSlotOrder(shortSaved, chars, 2, L"Carl", 0, out);
    EXPECT_EQ(Bytes(out), (std::vector<unsigned>{ 2, 1, 3 }));
}

} // namespace
