// The compact district chooser on the district counts the tests receive
// for the server: the list it offers, the counts asked for before it opens, a choice reported or
// confirmed and asked of the game, and server data outside the tables.
#include "zq/ui/controls/uictldistrict.h"

#include "zq/ui/uidistrict.h"

#include "base/rtl/time.h"
#include "engine/controls/ctltest.h"
#include "engine/dialog/dlg.h"
#include "engine/text/text.h"

#include <algorithm>
#include <initializer_list>

using namespace ctltest;

namespace {

constexpr uint32_t MISSION = 5;
constexpr uint32_t REGION = UI_CTL_DISTRICT_ENTRY_REGION;
constexpr uint32_t DISTRICT = UI_CTL_DISTRICT_ENTRY_DISTRICT;

// Chosen, Travels and Requested are function statics because they are filled by a plain frame
// procedure and a lambda without captures, neither of which can reach the fixture. They outlive
// each test, so SetUp has to clear them.
std::vector<UiCtlDistrict> & Chosen () {
    static std::vector<UiCtlDistrict> s_chosen;
    return s_chosen;
}
std::vector<UiMsgDistrictTravel> & Travels () {
    static std::vector<UiMsgDistrictTravel> s_travels;
    return s_travels;
}
// The pairs whose counts were asked of the server.
std::vector<std::pair<uint32_t, int32_t>> & Requested () {
    static std::vector<std::pair<uint32_t, int32_t>> s_requested;
    return s_requested;
}

// The chooser's parent: keeps the districts it reports and the travel
// requests broadcast.
int32_t HostProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Without this subscription the host would not see the chooser's broadcast and Travels would
    // stay empty.
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_DISTRICT_TRAVEL);
    if (hdr.msgId == UI_MSG_DISTRICT_TRAVEL)
        Travels().push_back(*static_cast<const UiMsgDistrictTravel *>(msg));
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
        // The pointer leads to a local of the chooser's code, so the district is copied while the
        // notification is still being handled.
        if (note.notifyId == UI_CTL_DISTRICT_NOTIFY_CHOSEN && note.param)
            Chosen().push_back(*static_cast<const UiCtlDistrict *>(note.param));
    }
    return ParentProc(hdr, msg, result);
}

// Builds the packed value a row carries, to compare with Entries and Selected. Region entries
// leave the number at 0.
uint32_t E (uint32_t kind, int32_t territory, uint32_t language, uint32_t number = 0) {
    return UiCtlDistrictEntryData({ kind, territory, language, number });
}

// Puts a chooser under a host that records what it reports, and plays the user by sending the
// notifications its children would send. Requests for counts are only recorded: an answer exists
// when a test calls Receive and then broadcasts UI_MSG_DISTRICT_COUNTS.
class Chooser : public CtlTest {
protected:
    FrameId m_host = 0;

    void SetUp () override {
        CtlTest::SetUp();
        // The counts are shared by the whole process. Left over from another test, they would
        // change which entries a chooser offers.
        DistrictCountsReset();
        DistrictCountsSetRequestProc([] (uint32_t mission, int32_t territory) { Requested().push_back({ mission, territory }); });
        Requested().clear();
        Chosen().clear();
        Travels().clear();
        m_host = Create(0, 0, 0, HostProc, nullptr, { 0, 0, 400, 300 });
    }
    void TearDown () override {
        DistrictCountsSetRequestProc(nullptr);
        DistrictCountsReset();
        CtlTest::TearDown();
    }
    // The server's counts of a pair by language from 0 (none past them),
    // received now; their arrival is the broadcast a test sends.
    void Receive (uint32_t mission, int32_t territory, std::initializer_list<uint32_t> byLanguage) {
        // Languages not given stay at 0, so { 4 } means four districts of language 0 and none of
        // the rest. The copy has no bound of its own: a test must not pass more than
        // DISTRICT_COUNT_LANGUAGES values.
        uint32_t counts[DISTRICT_COUNT_LANGUAGES] = {};
        std::copy(byLanguage.begin(), byLanguage.end(), counts);
        In([&] { DistrictCountsReceive(mission, territory, counts); });
    }
    // The rectangle is given by its corners, so the chooser is 200 wide, from 10 to 210. The frame
    // id is always 1, so a test that makes several under m_host destroys each before the next.
    FrameId Make (uint32_t style, const UiCtlDistrict & current) {
        FrameId id = Create(m_host, style, 1, UiCtlDistrictProc, nullptr, { 10, 10, 210, 40 });
        Send(id, UI_CTL_DISTRICT_MSG_SET_CURRENT, &current);
        Pass();
        return id;
    }
    FrameId ListOf (FrameId chooser) {
        FrameId list = 0;
        In([&] { list = FrameGetChild(chooser, UI_CTL_DISTRICT_CHILD_LIST); });
        return list;
    }
    std::vector<uint32_t> Entries (FrameId chooser) {
        std::vector<uint32_t> out;
        In([&] {
            const FrameId list = FrameGetChild(chooser, UI_CTL_DISTRICT_CHILD_LIST);
            for (unsigned i = 0; i < CtlDropListGetCount(list); ++i)
                out.push_back(CtlDropListGetItemData(list, i));
        });
        return out;
    }
    uint32_t Selected (FrameId chooser) {
        // Stays at this value when nothing is selected, which keeps that case apart from an entry
        // whose data is 0.
        uint32_t data = 0xffffffff;
        In([&] {
            const FrameId list = FrameGetChild(chooser, UI_CTL_DISTRICT_CHILD_LIST);
            const uint32_t index = CtlDropListGetSelection(list);
            if (index != CTL_DROPLIST_INDEX_NULL)
                data = CtlDropListGetItemData(list, index);
        });
        return data;
    }
    // A notification of a child as the frame system delivers it.
    void FromChild (FrameId chooser, int32_t childId, uint32_t notifyId, uint32_t value = 0) {
        // The notification carries a null param, so this suits only those whose handler needs
        // none, such as list changes, button clicks and the answers of the question box. A
        // district from the dialog cannot be sent this way. The first argument may be any parent
        // frame; the dialog tests pass the dialog itself.
        In([&] {
            FrameNotify note = { FrameGetChild(chooser, childId), childId, notifyId, value, nullptr };
            IFrameLookup(chooser)->msg.Send(FRAME_MSG_CHILD_NOTIFY, &note, nullptr);
        });
    }
    // Looks the row up by its data, as its position depends on the fill, and sends only the change
    // notification; the list's own selection is not moved first. A failed assertion here leaves
    // just this helper, and the calling test runs on.
    void Choose (FrameId chooser, uint32_t data) {
        const std::vector<uint32_t> entries = Entries(chooser);
        const auto it = std::find(entries.begin(), entries.end(), data);
        ASSERT_NE(it, entries.end()) << std::hex << data;
        FromChild(chooser, UI_CTL_DISTRICT_CHILD_LIST, CTL_DROPLIST_NOTIFY_CHANGED, (uint32_t)(it - entries.begin()));
    }
    bool Enabled (FrameId id) {
        bool on = false;
        In([&] { on = FrameIsEnabled(id); });
        return on;
    }
};

TEST_F(Chooser, WithoutCountsTheRegionDistrictOneAndTheCurrentOne) {
    FrameId chooser = Make(0, { MISSION, 0, 0, 3 });
    const std::vector<uint32_t> entries = Entries(chooser);
    // Guards the begin() + 3 below. More entries may follow the three, and the test says nothing
    // about them.
    ASSERT_GE(entries.size(), 3u);
    // District 2 is absent: with no counts the fill offers number 1 and the current number 3, not
    // the range between them.
    EXPECT_EQ(std::vector<uint32_t>(entries.begin(), entries.begin() + 3), (std::vector<uint32_t>{ E(REGION, 0, 0), E(DISTRICT, 0, 0, 1), E(DISTRICT, 0, 0, 3) }));
    EXPECT_EQ(Selected(chooser), E(DISTRICT, 0, 0, 3));
}

TEST_F(Chooser, CountsAreAskedForBeforeTheListOpens) {
    FrameId chooser = Make(0, { MISSION, 0, 0, 1 });
    const FrameId list = ListOf(chooser);
    // Nothing has been received, so the state is not DISTRICT_COUNTS_KNOWN: the chooser closes the
    // list, asks for the counts and waits.
    FromChild(chooser, UI_CTL_DISTRICT_CHILD_LIST, CTL_DROPLIST_NOTIFY_OPENED);
    EXPECT_EQ(Requested(), (std::vector<std::pair<uint32_t, int32_t>>{ { MISSION, 0 } }));
    EXPECT_FALSE(Enabled(list)); // waiting
    // Counts of another pair change nothing.
    Receive(MISSION, 0, { 4 });
    UiMsgDistrictCounts other = { MISSION, 2 };
    // The counts of the right pair are already stored by now, yet the list must stay disabled: the
    // chooser reacts to the broadcast, and this one names territory 2.
    In([&] { FrameBroadcast(UI_MSG_DISTRICT_COUNTS, &other, nullptr); });
    EXPECT_FALSE(Enabled(list));
    UiMsgDistrictCounts arrived = { MISSION, 0 };
    In([&] { FrameBroadcast(UI_MSG_DISTRICT_COUNTS, &arrived, nullptr); });
    EXPECT_TRUE(Enabled(list));
    const std::vector<uint32_t> entries = Entries(chooser);
    // All four numbers come from the count of 4 just received; before it only number 1, also the
    // current one, was certain to be listed.
    for (uint32_t n = 1; n <= 4; ++n)
        EXPECT_NE(std::find(entries.begin(), entries.end(), E(DISTRICT, 0, 0, n)), entries.end()) << n;
    bool open = false;
    // The handler dropped the list itself, since the chooser had closed it when the user opened
    // it.
    In([&] { open = CtlDropListIsOpen(list); });
    EXPECT_TRUE(open);
    // Fresh counts: no new request.
    FromChild(chooser, UI_CTL_DISTRICT_CHILD_LIST, CTL_DROPLIST_NOTIFY_OPENED);
    EXPECT_EQ(Requested().size(), 1u);
    // Old ones are asked for again.
    In([] { TimeAdvance(DISTRICT_COUNTS_FRESH_MS); });
    FromChild(chooser, UI_CTL_DISTRICT_CHILD_LIST, CTL_DROPLIST_NOTIFY_OPENED);
    EXPECT_EQ(Requested().size(), 2u);
}

TEST_F(Chooser, AChoiceIsReportedWithAnyDistrictWhereTheCountsHaveNone) {
    // Received before the chooser is made, so that its first fill already offers districts 1 to 3.
    Receive(MISSION, 2, { 3 });
    FrameId chooser = Make(0, { MISSION, 2, 0, 1 });
    Choose(chooser, E(DISTRICT, 2, 0, 3));
    ASSERT_EQ(Chosen().size(), 1u);
    EXPECT_EQ(Chosen()[0].territory, 2);
    EXPECT_EQ(Chosen()[0].instance, 3);
    // The counts report no district of language 2: a numbered district of
    // it is asked as any district.
    const UiCtlDistrict second = { MISSION, 2, 2, 3 };
    // Making this district the current one puts it in the list although its language has a count
    // of 0, so there is a row to choose.
    Send(chooser, UI_CTL_DISTRICT_MSG_SET_CURRENT, &second);
    Choose(chooser, E(DISTRICT, 2, 2, 3));
    ASSERT_EQ(Chosen().size(), 2u);
    EXPECT_EQ(Chosen()[1].language, 2u);
    // Asked turned instance 3 into 0, as the counts are known and give language 2 none.
    EXPECT_EQ(Chosen()[1].instance, 0);
}

TEST_F(Chooser, TravelIsConfirmedAndAskedOfTheGame) {
    FrameId chooser = Make(UI_CTL_DISTRICT_STYLE_TRAVEL, { MISSION, 0, 0, 1 });
    const FrameId list = ListOf(chooser);
    // District 1 is current and therefore selected, so the region entry is taken. That makes the
    // choice instance 0, differs from the current district and so leads to the question.
    Choose(chooser, E(DISTRICT, 0, 0, 1) == Selected(chooser) ? E(REGION, 0, 0) : E(DISTRICT, 0, 0, 1));
    FrameId box = 0;
    In([&] { box = FrameGetChild(chooser, UI_CTL_DISTRICT_CHILD_CONFIRM); });
    ASSERT_NE(box, 0u);
    EXPECT_FALSE(Enabled(list));
    // In travel mode a choice in the list is not reported to the parent.
    EXPECT_TRUE(Chosen().empty());
    FromChild(chooser, UI_CTL_DISTRICT_CHILD_CONFIRM, DLG_MSG_NOTIFY_YES);
    ASSERT_EQ(Travels().size(), 1u);
    EXPECT_EQ(Travels()[0].mission, MISSION);
    // The region's instance 0 went from Chosen through m_shown to the travel message.
    EXPECT_EQ(Travels()[0].instance, 0);
    EXPECT_FALSE(Enabled(list)); // the travel request runs
    uint32_t first = 1;
    In([&] { FrameBroadcast(UI_MSG_DISTRICT_TRAVEL_END_C, &first, nullptr); });
    // A value other than 0 in this message does not end the wait.
    EXPECT_FALSE(Enabled(list));
    first = 0;
    In([&] { FrameBroadcast(UI_MSG_DISTRICT_TRAVEL_END_C, &first, nullptr); });
    EXPECT_TRUE(Enabled(list));
    EXPECT_EQ(Selected(chooser), E(DISTRICT, 0, 0, 1)); // the current district again
}

TEST_F(Chooser, ChoosingTheDistrictOneIsInDoesNothing) {
    FrameId chooser = Make(UI_CTL_DISTRICT_STYLE_TRAVEL, { MISSION, 0, 0, 2 });
    // The choice equals m_current, so Chosen returns before it reaches Confirm; no box means no
    // wait either.
    Choose(chooser, E(DISTRICT, 0, 0, 2));
    FrameId box = 0;
    In([&] { box = FrameGetChild(chooser, UI_CTL_DISTRICT_CHILD_CONFIRM); });
    EXPECT_EQ(box, 0u);
    EXPECT_TRUE(Travels().empty());
}

TEST_F(Chooser, ServerDataOutsideTheTablesAssertsNothing) {
    const UiCtlDistrict cases[] = {
        { MISSION, 9, 0, 1 }, // no such territory
        { MISSION, 0, 0, 100000 }, // a number past twelve bits
        { 900, -2, 40, -1 }, // no such mission or language
    };
    for (const UiCtlDistrict & d : cases) {
        // The largest possible count for language 0. The fill has to cap the rows, or it would try
        // to add billions of them.
        Receive(d.mission, d.territory, { 0xffffffffu });
        FrameId chooser = Make(0, d);
        FromChild(chooser, UI_CTL_DISTRICT_CHILD_LIST, CTL_DROPLIST_NOTIFY_OPENED);
        const std::vector<uint32_t> entries = Entries(chooser);
        // The bound holds for each case: at most UI_CTL_DISTRICT_MAX_NUMBER numbered districts
        // plus 16 other entries.
        EXPECT_LE(entries.size(), UI_CTL_DISTRICT_MAX_NUMBER + 16) << d.territory;
        if (!entries.empty())
            Choose(chooser, entries[0]);
        // The next round makes its chooser with the same id under the same host, so this one has
        // to go first.
        In([&] { FrameDestroy(chooser); });
    }
}

TEST(DistrictDialogTables, RegionsAndLanguagesGoBackToTerritories) {
    struct Case {
        unsigned region;
        uint32_t language;
        int32_t territory;
    };
    // Only region 3 depends on the language here: 1, 6 and 8 lead to territories 1, 3 and 4. Any
    // pair without a territory of its own, such as region 3 with language 0 or region 6, gives 7.
    const Case cases[] = {
        { 0, 0, 0 },
        { 1, 7, 6 },
        { 2, 7, 5 },
        { 4, 9, 2 },
        { 5, 0, -2 },
        { 3, 1, 1 },
        { 3, 6, 3 },
        { 3, 8, 4 },
        { 3, 0, 7 },
        { 6, 0, 7 },
    };
    for (const Case & c : cases)
        EXPECT_EQ(UiCtlDistrictTerritoryOf(c.region, c.language), c.territory) << c.region << " " << c.language;
}

TEST(DistrictDialogTables, TheRegionsAndLanguagesAHomeIsOffered) {
    struct Case {
        int32_t home;
        std::vector<unsigned> regions;
    };
    // The order is part of the expectation, since whole vectors are compared: homes 0 and 3 share
    // the same four regions in the same order.
    const Case cases[] = {
        { 0, { 0, 4, 3, 5 } },
        { 3, { 0, 4, 3, 5 } },
        { 5, { 2 } }, // never the international region
        { 6, { 1 } },
        { -1, {} }, // no home yet
        { 9, {} },
    };
    for (const Case & c : cases) {
        // The function writes into the caller's array and returns how many it wrote, so the array
        // must have room for every region.
        unsigned out[UI_CTL_DISTRICT_REGIONS];
        const unsigned n = UiCtlDistrictDialogRegions(c.home, out);
        EXPECT_EQ(std::vector<unsigned>(out, out + n), c.regions) << c.home;
    }
    struct Languages {
        unsigned region;
        int32_t home;
        std::vector<uint32_t> languages;
    };
    // The lists for home 0 do not overlap between regions 3 and 4: languages 1, 6 and 8 appear
    // only under region 3, and 7 under neither. An unfitting home or region gives an empty list
    // rather than a failure.
    const Languages languages[] = {
        { 3, 0, { 1, 6, 8 } }, // territories 1, 3 and 4 name their own languages
        { 4, 0, { 0, 2, 3, 4, 5, 9, 10 } },
        { 0, 0, { 0 } },
        { 5, 0, { 0 } },
        { 3, 5, {} }, // a home of another group
        { 6, 0, {} },
    };
    for (const Languages & l : languages) {
        uint32_t out[UI_CTL_DISTRICT_NO_LANGUAGE];
        const unsigned n = UiCtlDistrictDialogLanguages(l.region, l.home, out);
        EXPECT_EQ(std::vector<uint32_t>(out, out + n), l.languages) << l.region << " home " << l.home;
    }
}

// The dialog's notifications, with their districts.
struct DialogNote {
    uint32_t notifyId;
    UiCtlDistrict district;
};
// Static for the same reason as the chooser's records; Dialog clears it, not SetUp.
std::vector<DialogNote> & DialogNotes () {
    static std::vector<DialogNote> s_notes;
    return s_notes;
}

int32_t DialogHostProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
        // The range works only while OK has the lowest value, CHANGED the highest and CANCEL lies
        // between them. A notification without a param, as Cancel may be, is kept with an empty
        // district.
        if (note.notifyId >= UI_CTL_DISTRICT_NOTIFY_OK && note.notifyId <= UI_CTL_DISTRICT_NOTIFY_CHANGED)
            DialogNotes().push_back({ note.notifyId, note.param ? *static_cast<const UiCtlDistrict *>(note.param) : UiCtlDistrict{} });
    }
    return FrameDefProc(hdr, msg, result);
}

// Takes the chooser fixture for its helpers, but places the dialog under a host of its own, so its
// notifications are recorded directly and no chooser reacts to them.
class DistrictDialog : public Chooser {
protected:
    FrameId Dialog (const UiCtlDistrict & current) {
        DialogNotes().clear();
        FrameId host = Create(0, 0, 0, DialogHostProc, nullptr, { 0, 0, 500, 400 });
        FrameId dialog = Create(host, 0, 1, UiCtlDistrictDialogProc, nullptr, { 50, 50, 450, 200 });
        Send(dialog, UI_CTL_DISTRICT_MSG_SET_CURRENT, &current);
        Pass();
        return dialog;
    }
    // The child is a parameter because the dialog's lists are told apart by their child ids,
    // unlike the chooser's single list.
    std::vector<uint32_t> Items (FrameId dialog, int32_t child) {
        std::vector<uint32_t> out;
        In([&] {
            const FrameId list = FrameGetChild(dialog, child);
            for (unsigned i = 0; i < CtlDropListGetCount(list); ++i)
                out.push_back(CtlDropListGetItemData(list, i));
        });
        return out;
    }
    bool Alive (FrameId id) {
        bool valid = false;
        In([&] { valid = FrameIsValid(id); });
        return valid;
    }
};

TEST_F(DistrictDialog, WithoutAWholeSelectionOkReportsNothingAndCancelCloses) {
    // Before a log-in there is no home territory: no region to offer, so
    // OK reports nothing and the dialog stays; Cancel closes it.
    FrameId dialog = Dialog({ MISSION, 0, 0, 1 });
    EXPECT_TRUE(Items(dialog, UI_CTL_DISTRICT_DIALOG_CHILD_REGION).empty());
    FromChild(dialog, UI_CTL_DISTRICT_DIALOG_CHILD_OK, CTL_BTN_NOTIFY_CLICK);
    EXPECT_TRUE(DialogNotes().empty());
    EXPECT_TRUE(Alive(dialog));
    FromChild(dialog, UI_CTL_DISTRICT_DIALOG_CHILD_CANCEL, CTL_BTN_NOTIFY_CLICK);
    ASSERT_EQ(DialogNotes().size(), 1u);
    EXPECT_EQ(DialogNotes()[0].notifyId, UI_CTL_DISTRICT_NOTIFY_CANCEL);
    // The dialog removes itself on Cancel; the host only records the notification.
    EXPECT_FALSE(Alive(dialog));
}

TEST_F(Chooser, MoreDistrictsOpensTheDialogAndItsCancelShowsTheCurrentAgain) {
    FrameId chooser = Make(0, { MISSION, 0, 0, 1 });
    // The entry a home territory adds, put in by hand: there is no log-in.
    In([&] { CtlDropListAddCodedItem(FrameGetChild(chooser, UI_CTL_DISTRICT_CHILD_LIST), UiCtlDistrictEntryText(UI_CTL_DISTRICT_MORE_DATA), UI_CTL_DISTRICT_MORE_DATA); });
    // Goes through the normal path of a picked row: Show moves the selection to the region entry,
    // then the dialog opens and the list is disabled.
    Choose(chooser, UI_CTL_DISTRICT_MORE_DATA);
    FrameId dialog = 0;
    In([&] { dialog = FrameGetChild(chooser, UI_CTL_DISTRICT_CHILD_SELECTION_DIALOG); });
    ASSERT_NE(dialog, 0u);
    EXPECT_FALSE(Enabled(ListOf(chooser)));
    // The click is sent to the dialog, not the chooser. The dialog turns it into a Cancel
    // notification to its parent, which clears the wait and shows the current district.
    FromChild(dialog, UI_CTL_DISTRICT_DIALOG_CHILD_CANCEL, CTL_BTN_NOTIFY_CLICK);
    EXPECT_TRUE(Chosen().empty());
    EXPECT_TRUE(Enabled(ListOf(chooser)));
    // A real change back: while the dialog was open the shown district had instance 0, not 1.
    EXPECT_EQ(Selected(chooser), E(DISTRICT, 0, 0, 1));
    In([&] { dialog = FrameGetChild(chooser, UI_CTL_DISTRICT_CHILD_SELECTION_DIALOG); });
    EXPECT_EQ(dialog, 0u);
}

} // namespace

// An entry's text that arrives after the chooser was laid out widens its
// list: the chooser lays the list out again (up to its own width).
TEST_F(Chooser, AnEntrysLateTextWidensTheList) {
    // Number 1 is the long name that TextEncode(1) refers to below; it is not available to the
    // list until Decode runs.
    Strings({ L"", L"Home, English: a district of a long name" });
    FrameId chooser = Make(0, { MISSION, 0, 0, 1 });
    const FrameId list = ListOf(chooser);
    auto width = [&] {
        MathVec2 size = {};
        In([&] { FrameGetRects(list, nullptr, &size, nullptr, nullptr); });
        return size.x;
    };
    // Measured with the chooser laid out and before the new row is added, so the growth below
    // comes from that row's text alone.
    const float before = width();
    In([&] { CtlDropListAddCodedItem(list, TextEncode(1), E(DISTRICT, 0, 0, 9)); });
    // Only here does the text arrive. The list then has to make its parent lay out again;
    // otherwise it would keep the width it had before.
    Decode();
    Pass();
    const float after = width();
    EXPECT_GT(after, before + 50.0f);
    // 200 is the chooser's own width, 210 less 10 in Make. Without the full width style the layout
    // takes the smaller of the list's measured width and this one.
    EXPECT_LE(after, 200.0f);
}
