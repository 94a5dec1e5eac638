// The options dialog and its pages, and the key capture box, on the frame
// system, driven by messages and raised key events.
#include "zq/ui/dialog/dlgopt.h"
#include "zq/ui/dialog/dlgopttest.h"
#include "zq/ui/dialog/uidlg.h"

#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/ui.h"
#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/event/event.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "engine/text/texttest.h"
#include "zq/alert/alert.h"
#include "zq/const/const.h"
#include "zq/pref/pref.h"

#include <cmath>
#include <cstring>

#include <string>
#include <vector>

namespace {

// Fixtures create a dialog, a page or the capture box under the interface's root frame; the tests
// then send it messages, notifications or raised key events and read the outcome from preferences,
// the sound engine, the graphics device and child frames. What a page reads at creation, such as
// stored maps, flags or display modes, has to be in place before the frame is made, which is why
// several fixtures leave opening to the test. Notes, LayoutShown, Commands, Modes and Alerts
// outlive a test, so they are cleared or set anew before they are compared.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

// What a parent hears from its children: {child, notification, value}.
struct Heard {
    int32_t child;
    uint32_t notifyId;
    uint32_t value;
    bool operator== (const Heard &) const = default;
};
// The list outlives a test, so the fixtures that use ParentProc clear it in SetUp.
std::vector<Heard> & Notes () {
    static std::vector<Heard> s_notes;
    return s_notes;
}
int32_t ParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        // Notifications below FRAME_NOTIFY_EX are left out, so the exact comparisons in the
        // capture tests see nothing of them.
        if (n->notifyId >= FRAME_NOTIFY_EX)
            Notes().push_back({ n->childId, n->notifyId, n->value });
    }
    return FrameDefProc(hdr, msg, result);
}

// The window-layout broadcasts heard.
std::vector<uint32_t> & LayoutShown () {
    static std::vector<uint32_t> s_shown;
    return s_shown;
}
// Hears the broadcast by subscribing at creation, not by being the dialog's parent, and keeps the
// shown field of each one: 1 for outlines wanted, 0 for outlines gone.
int32_t ListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_WINDOW_LAYOUT_SHOWN);
    if (hdr.msgId == UI_MSG_WINDOW_LAYOUT_SHOWN)
        LayoutShown().push_back(static_cast<const UiMsgCustomizeShow *>(msg)->shown);
    return FrameDefProc(hdr, msg, result);
}

class Options : public uitest::Interface {
protected:
    FrameId m_parent = 0;
    void SetUp () override {
        uitest::Interface::SetUp();
        Notes().clear();
        LayoutShown().clear();
        // The remembered page outlives a dialog, so without this a test would open on the page an
        // earlier one left.
        DlgOptionsResetRememberedPage();
        In([&] {
            m_parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, ParentProc, nullptr, nullptr);
            FrameCreate(UiGetRootFrame(), 0, 8, ListenerProc, nullptr, nullptr);
        });
    }
    // The style picks the variant: 0x20 in its plain form, 0x1020 and 0x2020 for the other two
    // that the first test compares.
    FrameId Open (uint32_t style) {
        FrameId dialog = 0;
        In([&] { dialog = FrameCreate(m_parent, style, 0, DlgOptionsProc, nullptr, L"Options"); });
        return dialog;
    }
    static FrameId Pages (FrameId dialog) { return FrameGetChild(dialog, DLG_OPTIONS_CHILD_PAGES); }
    // The player's click on a tab.
    static void ClickTab (FrameId dialog, int32_t page) {
        // A tab's child id is the complement of its page number: page 0 has id -1, page 1 has id
        // -2.
        FrameSendMessage(FrameGetChild(Pages(dialog), ~page), CTL_BTN_MSG_CLICK, nullptr, nullptr);
    }
    static int32_t Shown (FrameId dialog) {
        int32_t code = -1;
        FrameSendMessage(Pages(dialog), CTL_PAGE_MSG_GET_CODE, nullptr, &code);
        return code;
    }
    static FrameId PageFrame (FrameId dialog, int32_t page) { return DlgOptTestPageFrame(dialog, page); }
};

// 0x1000 in the style turns the last two pages off; 0x2000 keeps all pages and opens on the layout
// page instead of the general one. Each dialog is destroyed before the next case opens its own.
TEST_F(Options, EachVariantOffersItsPages) {
    struct Case {
        uint32_t style;
        bool enabled[DLG_OPTIONS_PAGES];
        int32_t shown;
    };
    const Case cases[] = {
        { 0x1020, { true, true, true, false, false }, DLG_OPTIONS_PAGE_GENERAL },
        { 0x0020, { true, true, true, true, true }, DLG_OPTIONS_PAGE_GENERAL },
        { 0x2020, { true, true, true, true, true }, DLG_OPTIONS_PAGE_LAYOUT },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.style);
        const FrameId dialog = Open(c.style);
        In([&] {
            for (int32_t page = 0; page < DLG_OPTIONS_PAGES; ++page)
                EXPECT_EQ(CtlPageIsEnabled(Pages(dialog), page), c.enabled[page]) << page;
            EXPECT_EQ(Shown(dialog), c.shown);
            // The build line keeps the dialog's text style (16 is its text
            // flags: there is no style 16).
            EXPECT_EQ(FrameGetTextStyle(FrameGetChild(dialog, DLG_OPTIONS_CHILD_TITLE)), FrameGetTextStyle(dialog));
            FrameDestroy(dialog);
        });
    }
}

// Follows the remembered page through several openings. The layout tab is remembered first and
// comes back; then the sound tab replaces it and also comes back in the 0x1020 variant; last, a
// dialog of the 0x2020 variant is moved to the general tab, which leaves the sound page
// remembered.
TEST_F(Options, TheLastPageShownComesBackWithTheLayoutBroadcast) {
    FrameId dialog = Open(0x20);
    In([&] {
        ClickTab(dialog, DLG_OPTIONS_PAGE_LAYOUT);
        EXPECT_EQ(Shown(dialog), DLG_OPTIONS_PAGE_LAYOUT);
        ASSERT_FALSE(LayoutShown().empty());
        EXPECT_EQ(LayoutShown().back(), 1u);
        FrameDestroy(dialog);
    });
    // Forgets the broadcasts of the first dialog, its closing included, so that the comparison
    // below sees exactly those of the second opening.
    LayoutShown().clear();
    dialog = Open(0x20);
    In([&] {
        EXPECT_EQ(Shown(dialog), DLG_OPTIONS_PAGE_LAYOUT);
        EXPECT_EQ(LayoutShown(), std::vector<uint32_t>{ 1 });
        // Another page tells the outlines to go.
        ClickTab(dialog, DLG_OPTIONS_PAGE_SOUND);
        EXPECT_EQ(LayoutShown().back(), 0u);
        FrameDestroy(dialog);
    });
    // The front end opens on the remembered sound page.
    dialog = Open(0x1020);
    In([&] {
        EXPECT_EQ(Shown(dialog), DLG_OPTIONS_PAGE_SOUND);
        FrameDestroy(dialog);
    });
    // A dialog opened on the layout page does not change the memory.
    In([&] {
        const FrameId layout = FrameCreate(m_parent, 0x2020, 0, DlgOptionsProc, nullptr, nullptr);
        ClickTab(layout, DLG_OPTIONS_PAGE_GENERAL);
        FrameDestroy(layout);
    });
    dialog = Open(0x20);
    In([&] { EXPECT_EQ(Shown(dialog), DLG_OPTIONS_PAGE_SOUND); });
}

// A text that comes to the general page after its first layout (its
// string read after the others') takes its row, and the page's scroll view
// grows by it: the top row stays in sight and the last one in reach.
TEST_F(Options, TheGeneralPageMakesRoomForATextThatComesLate) {
    // Child ids of three of the page's texts; each takes its turn in a dialog of its own, as
    // growing one row shifts the others.
    constexpr int32_t HEADER = 29;
    constexpr int32_t LANGUAGES_TEXT = 0;
    constexpr int32_t ROTATE_LABEL = 28;
    for (int32_t child : { HEADER, LANGUAGES_TEXT, ROTATE_LABEL }) {
        SCOPED_TRACE(child);
        const FrameId dialog = Open(0x20);
        In([&] {
            FrameSetRect(dialog, { 100, 50 }, { 560, 520 });
            IFrameLayoutPass();
            // Four lines: taller than any row of the page.
            CtlTextSetText(FrameGetChild(PageFrame(dialog, DLG_OPTIONS_PAGE_GENERAL), child), L"One\nTwo\nThree\nFour");
        });
        // The page's relayout comes on its timer.
        Advance(100);
        In([&] {
            IFrameLayoutPass();
            const FrameId page = PageFrame(dialog, DLG_OPTIONS_PAGE_GENERAL);
            const FrameId view = CtlPageGetItemFrame(Pages(dialog), DLG_OPTIONS_PAGE_GENERAL);
            MathVec2 pageSize = {}, measured = {}, natural = {}, size = {}, headerPos = {}, headerSize = {};
            FrameGetRects(page, nullptr, &pageSize, nullptr, nullptr);
            // Measured at the page's own width with the height left at 0, which gives the height
            // the rows need after the text grew.
            FrameMeasure(&measured, page, { pageSize.x, 0 });
            FrameGetNaturalSize(&natural, FrameGetChild(page, child));
            FrameGetRects(FrameGetChild(page, child), nullptr, &size, nullptr, nullptr);
            FrameGetRects(FrameGetChild(page, HEADER), &headerPos, &headerSize, nullptr, nullptr);
            EXPECT_FLOAT_EQ(size.y, natural.y);
            EXPECT_FLOAT_EQ(pageSize.y, measured.y);
            // y counts up from the bottom, so the header touches the page's top when its lower
            // edge plus its height equals the page height.
            EXPECT_FLOAT_EQ(headerPos.y + headerSize.y, pageSize.y);
            CtlViewScrollData scroll = {};
            CtlViewGetScrollDataV(view, &scroll);
            EXPECT_EQ(scroll.pos, 0);
            // The scroll range is a whole number, rounded up: rows that need 730.5 give 731, so
            // the last part of a row can still be reached.
            EXPECT_EQ(scroll.max, (int32_t)std::ceil(measured.y));
            FrameDestroy(dialog);
        });
    }
}

// A drag ends before the layout pass that moves the rectangle: the place
// the drag left in the position is the one stored.
TEST_F(Options, TheEndOfADragStoresWhereTheDragLeftIt) {
    MathVec2 root = {};
    In([&] { FrameGetRootSize(&root); });
    const FrameId dialog = Open(0x20);
    In([&] {
        FrameSetRect(dialog, { 100, 50 }, { 300, 200 });
        IFrameLayoutPass();
        // As the title bar's drag places it: from the parent's left and top.
        FrameSetPosition(dialog, { FRAME_ALIGN_LEFT | FRAME_ALIGN_TOP, 40, 290, 340, 90 });
        // Called with no layout pass in between, so the rectangle is still the old one. In the
        // position 290 is the bottom and 90 the top, both counted down from the parent's top; they
        // come out as y2 and y1.
        DlgOptionsSavePosition(dialog);
        PrefWindow stored;
        PrefGetWindow(DLG_OPTIONS_PREF_GAME, &stored);
        EXPECT_FLOAT_EQ(stored.x1, 40);
        EXPECT_FLOAT_EQ(stored.y1, 90);
        EXPECT_FLOAT_EQ(stored.x2, 340);
        EXPECT_FLOAT_EQ(stored.y2, 290);
        // The same place after the layout pass.
        IFrameLayoutPass();
        MathVec2 pos = {};
        FrameGetRects(dialog, &pos, nullptr, nullptr, nullptr);
        EXPECT_FLOAT_EQ(pos.x, 40);
        // The rectangle counts up from the root's bottom, so a lower edge 290 below the top lies
        // at root.y - 290.
        EXPECT_FLOAT_EQ(pos.y, root.y - 290);
        FrameDestroy(dialog);
    });
}

TEST_F(Options, APositionIsStoredFromTheParentsTopAndRestoredForItsFlags) {
    MathVec2 root = {};
    In([&] { FrameGetRootSize(&root); });
    FrameId dialog = Open(0x20);
    In([&] {
        // The frame spans 50 to 250 upward from the bottom. Counted down from the top that is
        // root.y - 250 for the upper edge and root.y - 50 for the lower, and x runs from 100 to
        // 400.
        FrameSetRect(dialog, { 100, 50 }, { 300, 200 });
        IFrameLayoutPass();
        DlgOptionsSavePosition(dialog);
        PrefWindow stored;
        PrefGetWindow(DLG_OPTIONS_PREF_GAME, &stored);
        EXPECT_EQ(stored.flags & ~PREF_WINDOW_VISIBLE, 12u);
        EXPECT_FLOAT_EQ(stored.x1, 100);
        EXPECT_FLOAT_EQ(stored.y1, root.y - 250);
        EXPECT_FLOAT_EQ(stored.x2, 400);
        EXPECT_FLOAT_EQ(stored.y2, root.y - 50);
        FrameDestroy(dialog);
    });
    struct Case {
        uint32_t flags;
        PrefWindow window;
        bool restored;
        MathVec2 pos;
    };
    // Flags 12 and 13 are restored, 4 and 28 are not: bit 0 makes no difference, while a missing 8
    // or an added 16 does. In the last two cases the 300 by 200 size is kept and just the place
    // moves: x1 at root.x + 500 comes back to root.x - 300, and y1 at -80 comes down to the top
    // edge, which puts the lower edge at root.y - 200.
    const Case cases[] = {
        { 12, { 12, 100, root.y - 250, 400, root.y - 50 }, true, { 100, 50 } },
        { 13, { 13, 10, 20, 310, 220 }, true, { 10, root.y - 220 } },
        { 4, { 4, 10, 20, 310, 220 }, false, {} },
        { 28, { 28, 10, 20, 310, 220 }, false, {} },
        // Saved on a wider and taller screen: kept inside.
        { 12, { 12, root.x + 500, root.y + 100, root.x + 800, root.y + 300 }, true, { root.x - 300, 0 } },
        { 12, { 12, -400, -80, -100, 120 }, true, { 0, root.y - 200 } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.window.x1);
        In([&] { PrefSetWindow(DLG_OPTIONS_PREF_GAME, c.window); });
        dialog = Open(0x20);
        In([&] {
            IFrameLayoutPass();
            FramePosition position;
            FrameGetPosition(dialog, &position);
            if (!c.restored) {
                // A window that is not restored keeps the dialog's own alignment; the check leaves
                // open which one, as long as it is not left and top.
                EXPECT_NE(position.align, FRAME_ALIGN_LEFT | FRAME_ALIGN_TOP);
            } else {
                MathVec2 pos = {}, size = {};
                FrameGetRects(dialog, &pos, &size, nullptr, nullptr);
                EXPECT_FLOAT_EQ(pos.x, c.pos.x);
                EXPECT_FLOAT_EQ(pos.y, c.pos.y);
                EXPECT_FLOAT_EQ(size.x, 300);
                EXPECT_FLOAT_EQ(size.y, 200);
            }
            FrameDestroy(dialog);
        });
    }
}

// The key capture box.

class KeyCapture : public uitest::Interface {
protected:
    FrameId m_parent = 0;
    FrameId m_box = 0;
    // The box needs the focus for raised keys to reach it. It is child 8 of the parent, the first
    // number in the expected notifications.
    void SetUp () override {
        uitest::Interface::SetUp();
        Notes().clear();
        In([&] {
            m_parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, ParentProc, nullptr, nullptr);
            m_box = FrameCreate(m_parent, 0, 8, KeyCaptureBoxProc, nullptr, nullptr);
            FrameSetRect(m_box, { 0, 0 }, { 200, 24 });
            FrameSetFocus(m_box);
        });
    }
    // Raises the release as well as the press, so no key stays held into the next case.
    void Press (uint32_t key) {
        const EventKey down = { key, 0, 0 }, up = { key, 0, 0 };
        In([&] {
            EventRaise(m_context, EVENT_KEY_DOWN, sizeof(down), &down, true, false);
            EventRaise(m_context, EVENT_KEY_UP, sizeof(up), &up, true, false);
        });
    }
    void Fill () {
        In([&] { FrameSendMessage(m_box, CTL_EDIT_MSG_SET_TEXT, const_cast<wchar_t *>(L"F5"), nullptr); });
    }
    unsigned Length () {
        unsigned length = 0;
        In([&] { length = CtlEditGetTextLength(m_box); });
        return length;
    }
};

TEST_F(KeyCapture, KeysAreRecordedOrEditedByWhatTheBoxHolds) {
    // After the key: what the parent heard, and the box emptied, kept or
    // either (a recorded key shows its decoded name).
    enum Text {
        EMPTIED,
        KEPT,
        ANY
    };
    struct Case {
        uint32_t key;
        bool filled;
        std::vector<Heard> heard;
        Text text;
    };
    // An empty box reports keys 18, 9, 20 and 22 by their code. With text in it, 18 empties it and
    // reports 0xFFFFFFFF, while 9 and 20 go to the edit control, which sends its escape and enter
    // notifications and keeps the text. Key 65 is reported both ways, and 116 in neither.
    const Case cases[] = {
        { 18, false, { { 8, 12, 18 } }, ANY },
        { 18, true, { { 8, 12, 0xffffffff } }, EMPTIED },
        { 9, false, { { 8, 12, 9 } }, ANY },
        { 20, false, { { 8, 12, 20 } }, ANY },
        { 22, false, { { 8, 12, 22 } }, ANY },
        // Ordinary editing: the edit box's own Escape and Enter.
        { 9, true, { { 8, CTL_EDIT_NOTIFY_ESCAPE, 0 } }, KEPT },
        { 20, true, { { 8, CTL_EDIT_NOTIFY_ENTER, 0 } }, KEPT },
        { 116, false, {}, EMPTIED },
        { 116, true, {}, KEPT },
        { 65, false, { { 8, 12, 65 } }, ANY },
        { 65, true, { { 8, 12, 65 } }, ANY },
        { 36, false, { { 8, 12, 36 } }, ANY },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << (c.filled ? " filled" : " empty"));
        // Each case starts from an empty box, since a key recorded by the one before may leave its
        // name there. The notes are cleared after filling, just before the key, so that setting
        // the text cannot add to them.
        In([&] { FrameSendMessage(m_box, CTL_EDIT_MSG_SET_TEXT, const_cast<wchar_t *>(L""), nullptr); });
        if (c.filled)
            Fill();
        Notes().clear();
        Press(c.key);
        EXPECT_EQ(Notes(), c.heard);
        if (c.text == EMPTIED) {
            EXPECT_EQ(Length(), 0u);
        } else if (c.text == KEPT) {
            EXPECT_NE(Length(), 0u);
        }
    }
}

// A frame that holds the function keys' commands as hotkeys.
std::vector<uint32_t> & Commands () {
    static std::vector<uint32_t> s_commands;
    return s_commands;
}
// Notes the code a key arrives with, so a remapped key shows its command and not its own number.
int32_t CommandProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_KEY_DOWN)
        Commands().push_back(static_cast<const FrameMsgKey *>(msg)->code);
    return FrameDefProc(hdr, msg, result);
}

TEST_F(KeyCapture, FunctionKeysReachTheFocusedBoxBeforeTheirCommands) {
    Commands().clear();
    In([&] {
        // Every key stands for itself except 32 to 43, which become 232 to 243; the frame below
        // holds those codes as hotkeys.
        uint32_t remap[KEYS];
        for (uint32_t key = 0; key < KEYS; ++key)
            remap[key] = key;
        for (uint32_t key = 32; key <= 43; ++key)
            remap[key] = 200 + key;
        FrameSetKeyRemap(KEYS, remap);
        const FrameId commands = FrameCreate(UiGetRootFrame(), 0, 9, CommandProc, nullptr, nullptr);
        for (uint32_t key = 32; key <= 43; ++key)
            FrameAddHotkey(commands, 200 + key, FRAME_KEY_ANY_MODIFIERS);
    });
    for (uint32_t key = 32; key <= 43; ++key) {
        Notes().clear();
        Press(key);
        // The box hears the key's own code, 32 and not 232, and the hotkey frame hears nothing
        // while the box has the focus.
        EXPECT_EQ(Notes(), (std::vector<Heard>{ { 8, 12, key } })) << key;
    }
    EXPECT_TRUE(Commands().empty());
    // Without the focus the commands run.
    In([&] { FrameSetFocus(0); });
    Notes().clear();
    Press(36);
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(Commands(), std::vector<uint32_t>{ 236 });
}

} // namespace

// The key bindings page.

namespace {

// These repeat the child ids of dlgkey.cpp, where they sit in an unnamed namespace and cannot be
// named from here. A change there has to be made here too.
constexpr int32_t KEY_COMMANDS = 2;
constexpr int32_t KEY_KEYS = 5;
constexpr int32_t KEY_CAPTURE = 8;
constexpr int32_t KEY_ASSIGN = 9;
constexpr int32_t KEY_REMOVE = 10;
constexpr int32_t KEY_RESET = 11;
constexpr int32_t KEY_UNDO = 12;

class KeyPage : public uitest::Interface {
protected:
    FrameId m_page = 0;
    uint32_t m_opening[KEYS];
    void SetUp () override {
        uitest::Interface::SetUp();
        In([&] {
            // The player had moved command 141 to key 60 and freed W.
            uint32_t keys[KEYS];
            // The map is stored before the page is created, because Create reads the bindings in
            // force once and works on its own copy. It differs from the defaults, so reset is on
            // offer from the start.
            std::memcpy(keys, ConstKeyGetTable(), sizeof(keys));
            keys[60] = 141;
            keys['W'] = 'W';
            PrefSetKeyMap(KEYS, keys);
            std::memcpy(m_opening, keys, sizeof(keys));
            m_page = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, DlgKeyProc, nullptr, nullptr);
        });
    }
    FrameId Child (int32_t id) const { return FrameGetChild(m_page, id); }
    // Goes through the list's own selection, so the page learns of the command by the list's
    // notification, as with a player's choice.
    void Select (uint32_t command) {
        In([&] {
            FrameId list = 0;
            FrameSendMessage(Child(KEY_COMMANDS), CTL_VIEW_MSG_GET_PAGE, nullptr, &list);
            CtlFrameListSetSelection(list, (int32_t)command);
        });
    }
    // Sends the box's notification without a key press; what the box makes of real keys is tested
    // by KeyCapture.
    void Capture (uint32_t key) {
        In([&] { FrameNotifyParent(Child(KEY_CAPTURE), KEY_CAPTURE_NOTIFY_KEY, key, nullptr); });
    }
    void Click (int32_t id) {
        In([&] { FrameSendMessage(Child(id), CTL_BTN_MSG_CLICK, nullptr, nullptr); });
    }
    bool Enabled (int32_t id) {
        bool enabled = false;
        In([&] { enabled = FrameIsEnabled(Child(id)); });
        return enabled;
    }
    // The keys the list shows, in order.
    std::vector<uint32_t> Listed () {
        // Reads each row's param, where the page keeps the key code, so the result does not depend
        // on key names.
        std::vector<uint32_t> keys;
        In([&] {
            const FrameId list = Child(KEY_KEYS);
            uint32_t count = 0;
            FrameSendMessage(list, CTL_LIST_MSG_GET_COUNT, nullptr, &count);
            for (uint32_t row = 0; row < count; ++row) {
                CtlListItem item = {};
                item.fieldMask = CtlListItem::FIELD_PARAM;
                item.index = row;
                FrameSendMessage(list, CTL_LIST_MSG_GET_ITEM, &item, nullptr);
                keys.push_back(item.param);
            }
        });
        return keys;
    }
    // Reads the preference, not the page's copy, so a change that was shown but not stored would
    // fail.
    std::vector<uint32_t> Stored () {
        std::vector<uint32_t> keys(KEYS);
        In([&] { PrefGetKeyMap(KEYS, keys.data()); });
        return keys;
    }
};

// Command 141 starts with 42 from the default map and 60 from SetUp. Assigning 'M' puts 141 into
// that key's single slot, which takes it from command 140 and leaves 140 with an empty list. After
// the assignment the capture is empty and the button off; later 60 is captured, which already has
// 141, so it stays off.
TEST_F(KeyPage, AKeyMovesFromItsOldCommand) {
    Select(141);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{ 42, 60 }));
    EXPECT_FALSE(Enabled(KEY_ASSIGN));
    // M opens the map; the player gives it to the options.
    Capture('M');
    EXPECT_TRUE(Enabled(KEY_ASSIGN));
    Click(KEY_ASSIGN);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{ 42, 60, 'M' }));
    EXPECT_EQ(Stored()['M'], 141u);
    EXPECT_FALSE(Enabled(KEY_ASSIGN));
    Select(140);
    EXPECT_TRUE(Listed().empty());
    // A key already on the command offers no assign.
    Select(141);
    Capture(60);
    EXPECT_FALSE(Enabled(KEY_ASSIGN));
}

TEST_F(KeyPage, TheUnknownKeyIsNeverAssigned) {
    Select(141);
    Capture(116);
    EXPECT_FALSE(Enabled(KEY_ASSIGN));
    // Clicked although disabled: the page turns the key down itself, and key 116 keeps its own
    // code, which means free.
    Click(KEY_ASSIGN);
    EXPECT_EQ(Stored()[116], 116u);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{ 42, 60 }));
}

// Three maps are in play: the defaults, the opening map and the working one. Reset is enabled
// while the working map differs from the defaults, undo while it differs from the opening map, so
// after a reset undo is still on, and after undo reset is on again.
TEST_F(KeyPage, ResetAndUndoFollowTheDefaultsAndTheOpeningMap) {
    EXPECT_TRUE(Enabled(KEY_RESET));
    EXPECT_FALSE(Enabled(KEY_UNDO));
    EXPECT_FALSE(Enabled(KEY_REMOVE));
    Select(141);
    // Remove the key on 60.
    In([&] { FrameSendMessage(Child(KEY_KEYS), CTL_LIST_MSG_SET_SELECTION, reinterpret_cast<void *>((uintptr_t)1), nullptr); });
    // The message above picks row 1, the row of key 60 after that of 42; the notification that
    // enables the remove button is sent by hand.
    In([&] { FrameNotifyParent(Child(KEY_KEYS), CTL_LIST_NOTIFY_SELECT, 1, nullptr); });
    EXPECT_TRUE(Enabled(KEY_REMOVE));
    Click(KEY_REMOVE);
    EXPECT_EQ(Stored()[60], 60u);
    EXPECT_EQ(Listed(), std::vector<uint32_t>{ 42 });
    EXPECT_TRUE(Enabled(KEY_UNDO));
    Click(KEY_RESET);
    EXPECT_EQ(Stored(), std::vector<uint32_t>(ConstKeyGetTable(), ConstKeyGetTable() + KEYS));
    EXPECT_FALSE(Enabled(KEY_RESET));
    EXPECT_TRUE(Enabled(KEY_UNDO));
    // Undo goes back past the reset to the map the page opened with.
    Click(KEY_UNDO);
    EXPECT_EQ(Stored(), std::vector<uint32_t>(m_opening, m_opening + KEYS));
    EXPECT_FALSE(Enabled(KEY_UNDO));
    EXPECT_TRUE(Enabled(KEY_RESET));
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{ 42, 60 }));
}

// A player who never changed a binding: the preference holds no map of its
// own and the page shows the default one in force; its list holds every
// command of the key map, by the command's own text, and no other code.
TEST_F(KeyPage, TheDefaultMapAndEveryCommandShow) {
    In([&] {
        // The page from SetUp has to go first, as Create asserts that no other page is open.
        FrameDestroy(m_page);
        // A map in which each key stands for itself binds no command, so the page shows the
        // defaults: 'W', freed in SetUp, has command 173 again, and reset has nothing to do.
        uint32_t identity[KEYS];
        for (uint32_t key = 0; key < KEYS; ++key)
            identity[key] = key;
        PrefSetKeyMap(KEYS, identity);
        m_page = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, DlgKeyProc, nullptr, nullptr);
    });
    Select(173);
    EXPECT_EQ(Listed(), std::vector<uint32_t>{ 'W' });
    Select(135);
    EXPECT_EQ(Listed(), std::vector<uint32_t>{ 41 });
    EXPECT_FALSE(Enabled(KEY_RESET));
    In([&] {
        FrameId list = 0;
        FrameSendMessage(Child(KEY_COMMANDS), CTL_VIEW_MSG_GET_PAGE, nullptr, &list);
        for (uint32_t command = CONST_COMMAND_FIRST; command <= CONST_COMMAND_LAST; ++command) {
            SCOPED_TRACE(command);
            // A row's child id is its command code, so for a code that is no command the lookup
            // has to find nothing.
            EXPECT_EQ(FrameGetChild(list, (int32_t)command) != 0, ConstKeyIsCommand(command));
            if (ConstKeyIsCommand(command)) {
                EXPECT_NE(ConstKeyGetCommandText(command), 0u);
            }
        }
    });
}

} // namespace

// The window-layout page over a double of the game view's answer.

namespace {

constexpr int32_t LAYOUT_RESET = 0;
constexpr int32_t LAYOUT_UNDO = 1;
constexpr int32_t LAYOUT_VIEW = 5;
constexpr uint32_t FIRST_OUTLINE = 300;

// Three windows: 21 has a frame and a title, 22 has a frame but stays out
// of the list, 23 has no frame.
const uint32_t s_codes[] = { 21, 22, 23 };
// s_codes, s_flags and s_prefs run in step: entry 0 is window 21 with no flags and preference 40.
// The page's list uses the preference number as the row's child id.
const uint32_t s_flags[] = { 0, DLG_WINDOW_LAYOUT_UNLISTED, 0 };
const uint32_t s_prefs[] = { 40, 41, 42 };
FrameId s_windows;

int32_t GameViewDoubleProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_WINDOW_LAYOUT_QUERY);
    if (hdr.msgId == UI_MSG_WINDOW_LAYOUT_QUERY) {
        // Fills in the asker's own structure and returns 0 without the default handling; 3 is the
        // length of the three arrays.
        auto * query = static_cast<WindowLayoutQuery *>(msg);
        *query = { s_windows, 3, s_codes, s_flags, s_prefs, FIRST_OUTLINE };
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

class LayoutPage : public uitest::Interface {
protected:
    FrameId m_page = 0;
    PrefWindow m_moved = { PREF_WINDOW_VISIBLE | PREF_WINDOW_LEFT | PREF_WINDOW_TOP, 10, 20, 210, 220 };
    void SetUp () override {
        uitest::Interface::SetUp();
        In([&] {
            // The double is created before any page, so that a subscriber is there when the page
            // asks. Of the three codes just 21 and 22 get a frame.
            s_windows = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 6, GameViewDoubleProc, nullptr, nullptr);
            FrameSetTitle(FrameCreate(s_windows, 0, 21, nullptr, nullptr, nullptr), TextEncode(1));
            FrameCreate(s_windows, 0, 22, nullptr, nullptr, nullptr);
        });
    }
    // Not part of SetUp, because a test may first have to store a placement that the page finds at
    // opening.
    void Open () {
        In([&] { m_page = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, DlgCustomizeProc, nullptr, nullptr); });
    }
    FrameId List () {
        FrameId list = 0;
        In([&] { FrameSendMessage(FrameGetChild(m_page, LAYOUT_VIEW), CTL_VIEW_MSG_GET_PAGE, nullptr, &list); });
        return list;
    }
    bool Enabled (int32_t id) {
        bool enabled = false;
        In([&] { enabled = FrameIsEnabled(FrameGetChild(m_page, id)); });
        return enabled;
    }
    void Click (int32_t id) {
        In([&] { FrameSendMessage(FrameGetChild(m_page, id), CTL_BTN_MSG_CLICK, nullptr, nullptr); });
    }
    PrefWindow Window (unsigned pref) {
        PrefWindow window;
        In([&] { PrefGetWindow(pref, &window); });
        return window;
    }
};

// Row ids are preference numbers, outline ids count up from 300. Window 21 is listed as 40, 22 and
// 23 are not listed, yet all three have an outline, at 300, 301 and 302.
TEST_F(LayoutPage, ListsTheWindowsWithFramesAndOutlinesThemAll) {
    Open();
    const FrameId list = List();
    In([&] {
        EXPECT_TRUE(FrameGetChild(list, 40));
        EXPECT_FALSE(FrameGetChild(list, 41)); // left out of the list
        EXPECT_FALSE(FrameGetChild(list, 42)); // no frame
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_TRUE(FrameHasClass(FrameGetChild(s_windows, (int32_t)(FIRST_OUTLINE + i)), UiCtlPlaceProc)) << i;
        // The box shows and sets the window's visibility.
        const FrameId box = FrameGetChild(list, 40);
        EXPECT_FALSE(CtlBtnIsChecked(box));
        // The box and the preference follow each other both ways: the click sets the preference,
        // and clearing the preference unchecks the box.
        FrameSendMessage(box, CTL_BTN_MSG_CLICK, nullptr, nullptr);
        EXPECT_TRUE(PrefGetWindowVisible(40));
        PrefSetWindowVisible(40, false);
        EXPECT_FALSE(CtlBtnIsChecked(box));
    });
}

// First with default placements, where neither button has anything to do, then with window 42
// moved before opening and window 40 moved while the page is open. Reset clears both; undo brings
// back just 42, since 40 was still in its default place when the page opened.
TEST_F(LayoutPage, ResetAndUndo) {
    Open();
    EXPECT_FALSE(Enabled(LAYOUT_RESET));
    EXPECT_FALSE(Enabled(LAYOUT_UNDO));
    In([&] { FrameDestroy(m_page); });
    // Opened with one window moved.
    In([&] { PrefSetWindow(42, m_moved); });
    Open();
    EXPECT_TRUE(Enabled(LAYOUT_RESET));
    EXPECT_FALSE(Enabled(LAYOUT_UNDO));
    In([&] { PrefSetWindow(40, m_moved); });
    EXPECT_TRUE(Enabled(LAYOUT_UNDO));
    Click(LAYOUT_RESET);
    EXPECT_TRUE(PrefWindowEqual(Window(40), PrefWindow{}));
    EXPECT_TRUE(PrefWindowEqual(Window(42), PrefWindow{}));
    EXPECT_FALSE(Enabled(LAYOUT_RESET));
    EXPECT_TRUE(Enabled(LAYOUT_UNDO));
    // Undo after the reset: the placements the page opened with.
    Click(LAYOUT_UNDO);
    EXPECT_TRUE(PrefWindowEqual(Window(40), PrefWindow{}));
    EXPECT_TRUE(PrefWindowEqual(Window(42), m_moved));
    EXPECT_FALSE(Enabled(LAYOUT_UNDO));
    EXPECT_TRUE(Enabled(LAYOUT_RESET));
}

// Closing the page lets the outlines go.
TEST_F(LayoutPage, ClosingEndsTheCustomisation) {
    Open();
    In([&] {
        // Checked before the page goes, so that the second check cannot pass for lack of an
        // outline.
        EXPECT_TRUE(FrameGetChild(s_windows, (int32_t)FIRST_OUTLINE));
        FrameDestroy(m_page);
        EXPECT_FALSE(FrameGetChild(s_windows, (int32_t)FIRST_OUTLINE));
    });
}

} // namespace

// The sound page on the sound engine without an output.

namespace {

class SoundPage : public uitest::Interface {
protected:
    FrameId m_page = 0;
    void SetUp () override {
        uitest::Interface::SetUp();
        In([&] { m_page = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, DlgOptSoundProc, nullptr, nullptr); });
    }
    FrameId Child (int32_t id) const { return FrameGetChild(m_page, id); }
    void Slide (int32_t id, int32_t value) {
        In([&] { FrameNotifyParent(Child(id), CTL_SLIDER_NOTIFY_CHANGED, (uint32_t)value, nullptr); });
    }
};

TEST_F(SoundPage, VolumesGoToTheEngineAndTheirPreferencesAtOnce) {
    struct Case {
        int32_t slider;
        unsigned type;
        unsigned pref;
    };
    // Each entry pairs a slider with the engine's volume type and the preference number, and the
    // three do not run in the same order. 37 on the slider is 0.37 in the engine and 37 in the
    // preference.
    const Case cases[] = { { 4, 3, 27 }, { 6, 0, 24 }, { 8, 1, 26 }, { 10, 4, 25 }, { 12, 2, 28 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.slider);
        Slide(c.slider, 37);
        In([&] {
            EXPECT_NEAR(SndGetTypeVolume(c.type), 0.37f, 0.005f);
            EXPECT_EQ(PrefGetValue(c.pref), 37u);
        });
    }
    Slide(2, 55);
    In([&] { EXPECT_EQ(PrefGetValue(39), 55u); });
    Slide(17, 3);
    In([&] {
        EXPECT_EQ(SndGetQuality(), 3);
        EXPECT_EQ(PrefGetValue(19), 3u);
    });
}

// The next start: the stored volumes and quality reach the engine before
// the page is ever opened.
TEST_F(SoundPage, TheStoredVolumesReachTheEngineAtStart) {
    In([&] {
        PrefSetValue(27, 40); // the music
        PrefSetValue(26, 15);
        PrefSetValue(19, 2);
        // The engine is set to other values first, so the ones checked below come from
        // DlgOptSoundApplyPrefs: 40 becomes 0.40, 15 becomes 0.15, and the quality goes from 4 to
        // 2.
        SndSetTypeVolume(3, 1.0f);
        SndSetTypeVolume(1, 1.0f);
        SndSetQuality(4);
        DlgOptSoundApplyPrefs();
        EXPECT_NEAR(SndGetTypeVolume(3), 0.40f, 0.005f);
        EXPECT_NEAR(SndGetTypeVolume(1), 0.15f, 0.005f);
        EXPECT_EQ(SndGetQuality(), 2);
    });
}

TEST_F(SoundPage, WithoutHardwareVoicesTheThreeDBoxesStayOff) {
    In([&] {
        // The other checks rest on this: with hardware voices the boxes could be enabled, so the
        // block stops here if the engine reports any.
        ASSERT_FALSE(SndHasHardware3dVoices());
        EXPECT_FALSE(FrameIsEnabled(Child(20)));
        EXPECT_FALSE(CtlBtnIsChecked(Child(20)));
        EXPECT_FALSE(FrameIsEnabled(Child(21)));
        // Clearing hardware 3D clears and disables reverb; its preference
        // keeps its value.
        PrefSetFlag(54, 1);
        // The reverb box is checked by hand, though disabled, so that its clearing shows.
        CtlBtnSetChecked(Child(21), true);
        FrameNotifyParent(Child(20), CTL_BTN_NOTIFY_UNCHECKED, 0, nullptr);
        EXPECT_FALSE(CtlBtnIsChecked(Child(21)));
        EXPECT_FALSE(FrameIsEnabled(Child(21)));
        EXPECT_EQ(PrefGetFlag(56), 0u);
        EXPECT_EQ(PrefGetFlag(54), 1u);
    });
}

TEST_F(SoundPage, ResetStoresTheEnginesDefaults) {
    // Moves two volumes away first, so that the reset has something to put back.
    Slide(2, 20);
    Slide(4, 20);
    In([&] {
        FrameSendMessage(Child(22), CTL_BTN_MSG_CLICK, nullptr, nullptr);
        EXPECT_EQ(PrefGetValue(39), 100u);
        const unsigned types[] = { 0, 4, 1, 3, 2 };
        const unsigned prefs[] = { 24, 25, 26, 27, 28 };
        // The expected value is read from the engine and cut to a whole percentage, so no type's
        // default is written down here. types and prefs run in step: type 4 goes with preference
        // 25.
        for (unsigned i = 0; i < 5; ++i)
            EXPECT_EQ(PrefGetValue(prefs[i]), (uint32_t)(SndGetTypeVolume(types[i]) * 100)) << i;
        EXPECT_EQ(CtlSliderGetValue(Child(2)), 100);
        EXPECT_EQ(CtlSliderGetValue(Child(4)), (int32_t)(SndGetTypeVolume(3) * 100));
    });
}

} // namespace

// The general page.

namespace {

constexpr int32_t GENERAL_LANGUAGES = 30;
constexpr int32_t GENERAL_AUDIO = 31;
constexpr int32_t GENERAL_FILTER = 32;
constexpr int32_t GENERAL_FOV = 34;
constexpr int32_t GENERAL_ROTATE = 35;

class GeneralPage : public uitest::Interface {
protected:
    FrameId m_page = 0;
    // Opened by the tests, not in SetUp, since some set preferences first that the page then
    // shows.
    void Open () {
        In([&] { m_page = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, DlgOptGeneralProc, nullptr, nullptr); });
    }
    FrameId Child (int32_t id) const { return FrameGetChild(m_page, id); }
    bool Enabled (int32_t id) {
        bool enabled = false;
        In([&] { enabled = FrameIsEnabled(Child(id)); });
        return enabled;
    }
};

class GeneralLanguages : public GeneralPage {
protected:
    CFileTestDir m_dir{ L"zq-dlgopt" };
    std::vector<std::wstring> m_paths;
    // English and French have string files, read in the background; the
    // other languages have none, and their names decode empty at once.
    void SetUp () override {
        GeneralPage::SetUp();
        // Two languages get a file of their own with two strings each. A language without a file
        // is refused as the text language, which is what the refusal test needs.
        for (unsigned language : { 0u, 2u }) {
            m_paths.push_back(m_dir.Path((L"names" + std::to_wstring(language) + L".dat").c_str()));
            ASSERT_TRUE(TestWriteFile(m_paths.back(), TextWriterPlain(L"Bag") + TextWriterPlain(L"Map")));
            In([&] {
                // One file holds every string id.
                TextSetDownloadFunc(nullptr, 0x100000);
                const wchar_t * files[] = { m_paths.back().c_str() };
                TextSetLanguageFiles(language, 1, files);
            });
        }
    }
    // Finds the item by the value it carries, since its place in the list is not fixed here. The
    // selection is set before the page is notified, as with a player's choice, and a value that is
    // not in the list fails the test.
    void Choose (int32_t list, uint32_t data) {
        In([&] {
            const FrameId frame = Child(list);
            for (unsigned i = 0; i < CtlDropListGetCount(frame); ++i) {
                if (CtlDropListGetItemData(frame, i) == data) {
                    CtlDropListSetSelection(frame, i);
                    FrameNotifyParent(frame, CTL_DROPLIST_NOTIFY_CHANGED, i, nullptr);
                    return;
                }
            }
            ADD_FAILURE() << "no item " << data;
        });
    }
    uint32_t Selected (int32_t list) {
        uint32_t data = 0;
        In([&] { data = CtlDropListGetItemData(Child(list), CtlDropListGetSelection(Child(list))); });
        return data;
    }
};

// Flag 19 makes the spoken language follow the text language, and item 0xFFFF of the audio list
// stands for that. Choosing 2 changes both. Choosing 3 for the texts is refused and leaves
// language, preference and flag alone. Choosing 3 in the audio list is accepted, strings or not,
// and clears the flag.
TEST_F(GeneralLanguages, TheSpokenLanguageFollowsAndARefusalChangesNothing) {
    In([] { PrefSetFlag(19, 1); });
    Open();
    Settle();
    Advance(100);
    ASSERT_TRUE(Enabled(GENERAL_LANGUAGES));
    EXPECT_EQ(Selected(GENERAL_AUDIO), 0xFFFFu);
    Choose(GENERAL_LANGUAGES, 2);
    In([] {
        EXPECT_EQ(UiGetCurrentLanguage(UI_LANGUAGE_USE_TEXT), 2u);
        EXPECT_EQ(UiGetCurrentLanguage(UI_LANGUAGE_USE_AUDIO), 2u);
        EXPECT_EQ(PrefGetValue(PREF_VALUE_LANGUAGE), 2u);
    });
    // German has no strings: refused, the list shows French again.
    Choose(GENERAL_LANGUAGES, 3);
    EXPECT_EQ(Selected(GENERAL_LANGUAGES), 2u);
    In([] {
        EXPECT_EQ(UiGetCurrentLanguage(UI_LANGUAGE_USE_TEXT), 2u);
        EXPECT_EQ(PrefGetValue(PREF_VALUE_LANGUAGE), 2u);
        EXPECT_EQ(PrefGetFlag(19), 1u);
    });
    // A spoken language of its own ends the following.
    Choose(GENERAL_AUDIO, 3);
    In([] {
        EXPECT_EQ(UiGetCurrentLanguage(UI_LANGUAGE_USE_AUDIO), 3u);
        EXPECT_EQ(PrefGetFlag(19), 0u);
    });
}

TEST_F(GeneralLanguages, TheLanguageListsWaitForEveryNativeName) {
    Open();
    EXPECT_FALSE(Enabled(GENERAL_LANGUAGES));
    EXPECT_FALSE(Enabled(GENERAL_AUDIO));
    // The files hold no names: those decode empty too, and still count.
    Settle();
    Advance(100);
    EXPECT_TRUE(Enabled(GENERAL_LANGUAGES));
    EXPECT_TRUE(Enabled(GENERAL_AUDIO));
    In([&] {
        EXPECT_GT(CtlDropListGetCount(Child(GENERAL_LANGUAGES)), 0u);
        EXPECT_EQ(CtlDropListGetItemData(Child(GENERAL_AUDIO), 0), 0xFFFFu);
        // Simplified Chinese, the data set's second language, is offered.
        bool chinese = false;
        for (unsigned i = 0; i < CtlDropListGetCount(Child(GENERAL_LANGUAGES)); ++i)
            chinese = chinese || CtlDropListGetItemData(Child(GENERAL_LANGUAGES), i) == 7;
        EXPECT_TRUE(chinese);
    });
}

TEST_F(GeneralPage, InvertedBoxesAndFlags) {
    struct Case {
        int32_t child;
        unsigned flag;
        bool inverted;
    };
    // For an inverted box a check mark means flag 0. With flag 23 at 1, box 7 opens unchecked; the
    // first click checks it and stores 0, the second stores 1 again.
    const Case cases[] = { { 7, 23, true }, { 6, 21, true }, { 22, 60, true }, { 8, 22, false }, { 5, 92, false }, { 10, 50, false } };
    In([&] {
        for (const Case & c : cases)
            PrefSetFlag(c.flag, 1);
    });
    Open();
    In([&] {
        for (const Case & c : cases) {
            SCOPED_TRACE(c.child);
            const FrameId box = Child(c.child);
            EXPECT_EQ(CtlBtnIsChecked(box), !c.inverted);
            // Each click turns the flag over, whichever way the box shows it.
            FrameSendMessage(box, CTL_BTN_MSG_CLICK, nullptr, nullptr);
            EXPECT_EQ(CtlBtnIsChecked(box), c.inverted);
            EXPECT_EQ(PrefGetFlag(c.flag), 0u);
            FrameSendMessage(box, CTL_BTN_MSG_CLICK, nullptr, nullptr);
            EXPECT_EQ(PrefGetFlag(c.flag), 1u);
        }
        // The ratings box only for its home territory.
        EXPECT_FALSE(Child(9));
    });
}

TEST_F(GeneralPage, TheCameraSlidersTakeEffectAtOnce) {
    Open();
    In([&] {
        // The sliders are answered on release. 70 degrees is stored as 70 and reaches the camera
        // as about 1.222 radians; 150 is stored as 150 and becomes a speed of 1.5.
        FrameNotifyParent(Child(GENERAL_FOV), CTL_SLIDER_NOTIFY_RELEASED, 70, nullptr);
        EXPECT_EQ(PrefGetValue(36), 70u);
        EXPECT_NEAR(GmCamGetFov(), 70.0f * 3.14159265f / 180, 0.01f);
        FrameNotifyParent(Child(GENERAL_ROTATE), CTL_SLIDER_NOTIFY_RELEASED, 150, nullptr);
        EXPECT_EQ(PrefGetValue(37), 150u);
        EXPECT_FLOAT_EQ(GmCamGetRotationSpeed(), 1.5f);
        // The filter level.
        FrameNotifyParent(Child(GENERAL_FILTER), CTL_DROPLIST_NOTIFY_CHANGED, 2, nullptr);
        EXPECT_EQ(PrefGetChatFilterLevel(), 2u);
    });
}

} // namespace

// The developer dialogs.

namespace {

using DevDialogs = uitest::Interface;

std::wstring Coded (FrameId text) {
    TArray<wchar_t> coded;
    CtlTextGetCodedText(text, &coded);
    return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
}
std::wstring Literal (const wchar_t text[]) {
    return TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, text, 0);
}

// The two derived distances are 0.3 and 12 times the distance: 200 gives 60 and 2400, and the
// opening texts 27 and 1080 fit a distance of 90. Creating the dialog a second time sets the
// category levels back to 0.
TEST_F(DevDialogs, TheSoundDialogDerivesItsDistancesAndResetsTheLevels) {
    FrameId dialog = 0;
    In([&] {
        dialog = FrameCreate(UiGetRootFrame(), 0, 7, DlgDevSoundProc, nullptr, nullptr);
        EXPECT_EQ(Coded(FrameGetChild(dialog, 12)), Literal(L"DefMinDist: 27.00'"));
        EXPECT_EQ(Coded(FrameGetChild(dialog, 13)), Literal(L"DefMaxDist: 1080.00'"));
        // The default distance moves both.
        FrameNotifyParent(FrameGetChild(dialog, 10), CTL_SLIDER_NOTIFY_CHANGED, 200, nullptr);
        EXPECT_EQ(Coded(FrameGetChild(dialog, 11)), Literal(L"200'"));
        EXPECT_EQ(Coded(FrameGetChild(dialog, 12)), Literal(L"DefMinDist: 60.00'"));
        EXPECT_EQ(Coded(FrameGetChild(dialog, 13)), Literal(L"DefMaxDist: 2400.00'"));
        FrameNotifyParent(FrameGetChild(dialog, 1), CTL_SLIDER_NOTIFY_CHANGED, 250, nullptr);
        EXPECT_EQ(Coded(FrameGetChild(dialog, 2)), Literal(L"2.50"));
        const DlgDevSoundSettings held = DlgDevSoundGetSettings();
        EXPECT_EQ(held.distance, 200u);
        EXPECT_EQ(held.rolloff, 250u);
        // A category level.
        FrameNotifyParent(FrameGetChild(dialog, 14 + 3 * 5 + 1), CTL_SLIDER_NOTIFY_CHANGED, (uint32_t)-1500, nullptr);
        // Each category takes three child ids from 14 on, so category 5 has its slider at 30 and
        // its value text at 31. The level is negative and travels through the notification's
        // unsigned value.
        EXPECT_EQ(DlgDevSoundGetLevel(5), -1500);
        EXPECT_EQ(Coded(FrameGetChild(dialog, 14 + 3 * 5 + 2)), Literal(L"-1500"));
        FrameDestroy(dialog);
        dialog = FrameCreate(UiGetRootFrame(), 0, 7, DlgDevSoundProc, nullptr, nullptr);
        for (unsigned c = 0; c < DLG_DEV_SOUND_CATEGORIES; ++c)
            EXPECT_EQ(DlgDevSoundGetLevel(c), 0) << c;
        EXPECT_EQ(CtlSliderGetValue(FrameGetChild(dialog, 14 + 3 * 5 + 1)), 0);
        MathVec2 size = {};
        IFrameLayoutPass();
        FrameGetRects(dialog, nullptr, &size, nullptr, nullptr);
        EXPECT_FLOAT_EQ(size.x, 404);
        EXPECT_FLOAT_EQ(size.y, 24 + 24 * 27 + 48);
        FrameDestroy(dialog);
    });
}

TEST_F(DevDialogs, StyleDescriptions) {
    struct Case {
        unsigned index;
        ConstTxtStyle style;
        const wchar_t * text;
    };
    // The colour is printed from its three parts: 1, 35 and 69 are 0x01, 0x23 and 0x45. Numbers
    // without a name print as ?, and a question mark behind a name, as in 0x201, marks a bit
    // beyond the named ones. Effects of 0 print without a bracket.
    const Case cases[] = {
        { 0, { 0, 0, 1, 35, 69, 15.0f }, L"    * Style: BODY (0)\n    * Font: BODY (0)\n    * Effects: 0\n    * Color (RGB): 0x012345 (1, 35, 69)\n    * Height: 15.0\n\n" },
        { 7, { 3, 0x18, 18, 52, 5, 22.5f }, L"    * Style: HEADER_1 (7)\n    * Font: HEADER_1 (3)\n    * Effects: 0x18 (Outline, Shadow)\n    * Color (RGB): 0x123405 (18, 52, 5)\n    * Height: 22.5\n\n" },
        { 13, { 9, 0x600, 255, 255, 255, 16.0f }, L"    * Style: ? (13)\n    * Font: ? (9)\n    * Effects: 0x600 (?)\n    * Color (RGB): 0xFFFFFF (255, 255, 255)\n    * Height: 16.0\n\n" },
        { 1, { 1, 0x101, 0, 0, 0, 15.0f }, L"    * Style: BODY_EMPHASIS (1)\n    * Font: BODY_EMPHASIS (1)\n    * Effects: 0x101 (Bold, Underline)\n    * Color (RGB): 0x000000 (0, 0, 0)\n    * Height: 15.0\n\n" },
        { 2, { 0, 0x201, 0, 0, 0, 15.0f }, L"    * Style: BODY_DEEMPHASIS (2)\n    * Font: BODY (0)\n    * Effects: 0x201 (Bold?)\n    * Color (RGB): 0x000000 (0, 0, 0)\n    * Height: 15.0\n\n" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.index);
        wchar_t out[512];
        DlgDevTextDescribeStyle(c.index, c.style, 512, out);
        EXPECT_STREQ(out, c.text);
    }
}

TEST_F(DevDialogs, TheTextDialogListsEveryStyleAndTag) {
    In([&] {
        const FrameId dialog = FrameCreate(UiGetRootFrame(), 0, 7, DlgDevTextProc, nullptr, nullptr);
        FrameId list = 0;
        FrameSendMessage(FrameGetChild(dialog, 0), CTL_VIEW_MSG_GET_PAGE, nullptr, &list);
        unsigned rows = 0;
        FrameId row = 0;
        int32_t code = 0;
        CtlFrameListGetItem(list, CTL_FRAMELIST_REL_FIRST, 0, &row, &code);
        while (row) {
            ++rows;
            const int32_t at = code;
            // Cleared before each step, because the end of the list is recognised by the row
            // staying 0. at keeps the code of the last row, from which the list finds the next.
            row = 0;
            CtlFrameListGetItem(list, CTL_FRAMELIST_REL_AFTER, at, &row, &code);
        }
        EXPECT_EQ(rows, 2 * CONST_TXT_STYLES + 15);
        FrameDestroy(dialog);
    });
}

} // namespace

// The graphics page's display modes from the recording back end.

namespace {

struct Mode {
    uint32_t width, height, bits, rate;
};
std::vector<Mode> & Modes () {
    static std::vector<Mode> s_modes;
    return s_modes;
}
// Stands in for the back end's list of modes. An index past the end returns with nothing written,
// so no mode is given for it; other commands are left alone.
void AnswerModes (uint32_t, const GrDdiCommand * cmd) {
    if (cmd->type != DDI_CMD_ENUM_MODE)
        return;
    const auto * e = static_cast<const DdiCmdEnumMode *>(cmd);
    if (e->mode >= Modes().size())
        return;
    const Mode & m = Modes()[e->mode];
    *e->width = m.width;
    *e->height = m.height;
    *e->colorBits = m.bits;
    *e->refreshRate = m.rate;
}

class Graphics : public uitest::Interface {
protected:
    void SetUp () override {
        uitest::Interface::SetUp();
        Modes().clear();
        GrRecordSetHook(AnswerModes);
    }
    void TearDown () override {
        // Taken off before the base class tears down, so that nothing sent to the device from then
        // on reaches the hook.
        GrRecordSetHook(nullptr);
        uitest::Interface::TearDown();
    }
};

TEST_F(Graphics, ModesAreFilteredGroupedAndSorted) {
    // Ten modes come down to four groups. The 16-bit mode and the three sizes below 800 by 600 in
    // either direction drop out, and 1024 by 768 at 60 counts once for its two depths. Groups go
    // by width and then height, so 1280 by 720 comes before 1280 by 1024, and the rates within a
    // group ascend.
    Modes() = {
        { 1024, 768, 32, 75 },
        { 1024, 768, 32, 60 },
        { 1024, 768, 24, 60 }, // one rate in two depths
        { 1280, 1024, 16, 60 }, // 16-bit
        { 640, 480, 32, 60 },
        { 800, 599, 32, 60 },
        { 799, 600, 32, 60 }, // too small
        { 800, 600, 32, 85 },
        { 1280, 720, 32, 60 },
        { 1280, 1024, 32, 60 },
    };
    DlgGrDisplayModes modes;
    In([&] { DlgGrEnumDisplayModes(&modes); });
    struct Group {
        uint32_t width, height;
        std::vector<uint32_t> rates;
    };
    const std::vector<Group> expected = { { 800, 600, { 85 } }, { 1024, 768, { 60, 75 } }, { 1280, 720, { 60 } }, { 1280, 1024, { 60 } } };
    ASSERT_EQ(modes.groups.Count(), expected.size());
    for (unsigned i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(modes.groups[i].width, expected[i].width);
        EXPECT_EQ(modes.groups[i].height, expected[i].height);
        EXPECT_EQ(std::vector<uint32_t>(modes.groups[i].rates.begin(), modes.groups[i].rates.end()), expected[i].rates);
    }
}

} // namespace

namespace {

// Any alert fails the test, so opening a page has to go without one.
void NoAlert (const wchar_t text[], const wchar_t[]) {
    ADD_FAILURE() << "alert: " << testing::PrintToString(std::wstring(text));
}

TEST_F(Graphics, ThePageOpens) {
    AlertSetShowProc(NoAlert);
    In([&] {
        const FrameId page = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, DlgOptGrProc, nullptr, nullptr);
        EXPECT_TRUE(FrameIsValid(page));
    });
    // The alert hook stays in place for this pass too, so an alert raised after creation is also
    // caught.
    Pass(16);
    AlertSetShowProc(nullptr);
}

} // namespace

// The graphics and advanced pages on the recording device.

namespace {

constexpr int32_t GR_RESOLUTION = 11;
constexpr int32_t GR_REFRESH = 12;
constexpr int32_t GR_COUNTDOWN = 8;
constexpr int32_t GR_FAILURE = 9;
constexpr int32_t GR_QUALITY = 14;
constexpr int32_t GR_SCALE = 15;
constexpr int32_t GR_ADVANCED = 0;

class GraphicsPage : public Graphics {
protected:
    FrameId m_page = 0;
    HGrDevice Dev () { return FrameGetDevice(); }
    void Open () {
        AlertSetShowProc(NoAlert);
        // Set before the page is created, since the page fills its list from these modes. The
        // device starts windowed, so a change to full screen is a real change of mode.
        Modes() = { { 1024, 768, 32, 75 }, { 1024, 768, 32, 60 }, { 1280, 1024, 32, 60 } };
        In([&] {
            GrDeviceSetMode(Dev(), GR_MODE_WINDOWED);
            ASSERT_TRUE(GrDeviceValidate(Dev()));
            m_page = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, DlgOptGrProc, nullptr, nullptr);
        });
    }
    void TearDown () override {
        AlertSetShowProc(nullptr);
        Graphics::TearDown();
    }
    FrameId Child (int32_t id) const { return FrameGetChild(m_page, id); }
    FrameId Advanced (int32_t id) const { return FrameGetChild(FrameGetChild(m_page, GR_ADVANCED), id); }
    // The player picks the list item whose text index is given.
    void Pick (FrameId list, uint32_t index) {
        In([&] {
            // The page is told by hand after the selection is set, in that order, so that it finds
            // the new choice in the list.
            CtlDropListSetSelection(list, index);
            FrameNotifyParent(list, CTL_DROPLIST_NOTIFY_CHANGED, index, nullptr);
        });
    }
    // Reads the full-screen metrics whichever mode the device is in, so an applied or undone size
    // can be checked.
    uint32_t Full (unsigned metric) {
        uint32_t value = 0;
        In([&] { value = GrDeviceGetModeMetric(Dev(), GR_MODE_FULLSCREEN, metric); });
        return value;
    }
    unsigned Mode () {
        unsigned mode = 0;
        In([&] { mode = GrDeviceGetMode(Dev()); });
        return mode;
    }
    bool Counting () {
        bool counting = false;
        In([&] { counting = Child(GR_COUNTDOWN) != 0; });
        return counting;
    }
};

TEST_F(GraphicsPage, TheResolutionListHoldsTheWindowedChoicesThenTheSizes) {
    Open();
    In([&] {
        // Three windowed choices and then the two sizes of Open: 1024 by 768 is item 3 and 1280 by
        // 1024 item 4, the numbers that the tests below pick by. The two rates of 1024 by 768 do
        // not make two items.
        EXPECT_EQ(CtlDropListGetCount(Child(GR_RESOLUTION)), 5u);
        // 1024 x 768 offers its two rates, ascending, once full screen is
        // chosen.
        CtlDropListSetSelection(Child(GR_RESOLUTION), 3);
    });
    Pick(Child(GR_RESOLUTION), 3);
    In([&] {
        const FrameId refresh = Child(GR_REFRESH);
        ASSERT_EQ(CtlDropListGetCount(refresh), 2u);
        EXPECT_EQ(CtlDropListGetItemData(refresh, 0), 60u);
        EXPECT_EQ(CtlDropListGetItemData(refresh, 1), 75u);
        EXPECT_TRUE(FrameIsEnabled(refresh));
    });
}

TEST_F(GraphicsPage, AWindowedChoiceNeverAsksForConfirmation) {
    Open();
    Pick(Child(GR_RESOLUTION), 1);
    EXPECT_FALSE(Counting());
    In([&] {
        // Item 1 gives window state 1, in the device and in preference 38, and no refresh rate can
        // be chosen for a window.
        EXPECT_EQ(GrDeviceGetModeMetric(Dev(), GR_MODE_WINDOWED, GR_METRIC_WINDOW_STATE), 1u);
        EXPECT_EQ(PrefGetValue(38), 1u);
        EXPECT_FALSE(FrameIsEnabled(Child(GR_REFRESH)));
    });
}

// Two changes in a row: the first is confirmed and becomes the kept mode, the second runs out and
// goes back to it, not to the window the test began with.
TEST_F(GraphicsPage, FullScreenIsKeptOrUndoneAfterFifteenSeconds) {
    Open();
    // 1024 x 768 at 60, kept.
    Pick(Child(GR_RESOLUTION), 3);
    EXPECT_EQ(Mode(), GR_MODE_FULLSCREEN);
    ASSERT_TRUE(Counting());
    In([&] { FrameNotifyParent(Child(GR_COUNTDOWN), DLG_MSG_NOTIFY_YES, 0, nullptr); });
    EXPECT_FALSE(Counting());
    // 1280 x 1024, left to run out.
    Pick(Child(GR_RESOLUTION), 4);
    EXPECT_EQ(Full(GR_METRIC_WIDTH), 1280u);
    ASSERT_TRUE(Counting());
    // 14 seconds are still inside the fifteen; two more make 16 and are past them.
    Advance(14000);
    EXPECT_TRUE(Counting());
    Advance(2000);
    EXPECT_FALSE(Counting());
    EXPECT_EQ(Full(GR_METRIC_WIDTH), 1024u);
    EXPECT_EQ(Full(GR_METRIC_HEIGHT), 768u);
    EXPECT_EQ(Full(GR_METRIC_REFRESH_RATE), 60u);
    EXPECT_EQ(Mode(), GR_MODE_FULLSCREEN);
    // Back to a window, undone as well: the window comes back.
    Pick(Child(GR_RESOLUTION), 0);
    EXPECT_EQ(Mode(), GR_MODE_WINDOWED);
    EXPECT_FALSE(Counting());
}

// The quality sliders of the graphics and sound pages lie in one row
// between their low and high labels.
TEST_F(GraphicsPage, AQualitySliderSitsBetweenItsEndLabels) {
    Open();
    struct Case {
        FrameProc proc;
        int32_t low, slider, high;
    };
    // The ids are low label, slider and high label. The sound page is not opened by the fixture,
    // so it is created on the spot beside the graphics page.
    const Case cases[] = { { DlgOptGrProc, 5, 14, 6 }, { DlgOptSoundProc, 15, 17, 16 } };
    for (const Case & c : cases) {
        In([&] {
            const FrameId page = c.proc == DlgOptGrProc ? m_page : FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 8, c.proc, nullptr, nullptr);
            IFrameLayoutPass();
            MathVec2 low = {}, lowSize = {}, slider = {}, sliderSize = {}, high = {}, highSize = {};
            FrameGetRects(FrameGetChild(page, c.low), &low, &lowSize, nullptr, nullptr);
            FrameGetRects(FrameGetChild(page, c.slider), &slider, &sliderSize, nullptr, nullptr);
            FrameGetRects(FrameGetChild(page, c.high), &high, &highSize, nullptr, nullptr);
            EXPECT_LE(low.x + lowSize.x, slider.x) << c.slider;
            EXPECT_GT(sliderSize.x, 0) << c.slider;
            EXPECT_LE(slider.x + sliderSize.x, high.x) << c.slider;
            EXPECT_FLOAT_EQ(high.y, slider.y) << c.slider;
            EXPECT_FLOAT_EQ(low.y, slider.y) << c.slider;
        });
    }
}

TEST_F(GraphicsPage, QualityLevelsSetTheirGroup) {
    Open();
    struct Case {
        uint32_t level;
        int32_t terrain, reflections, shader, shadows;
        uint32_t postProcess, playerResolution;
    };
    // Each row is a level and what it writes. The steps are not even: from 2 to 3 the terrain and
    // the shader stay at 3, while reflections, shadows and the player flag go up.
    const Case cases[] = {
        { 0, 1, 0, 1, 1, 0, 0 },
        { 1, 2, 1, 2, 2, 0, 0 },
        { 2, 3, 2, 3, 3, 1, 0 },
        { 3, 3, 3, 3, 4, 1, 1 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.level);
        In([&] {
            FrameNotifyParent(Child(GR_QUALITY), CTL_SLIDER_NOTIFY_CHANGED, c.level, nullptr);
            EXPECT_EQ(PrefGetEnum(5), c.terrain);
            EXPECT_EQ(PrefGetEnum(2), c.reflections);
            EXPECT_EQ(PrefGetEnum(3), c.shader);
            EXPECT_EQ(PrefGetEnum(4), c.shadows);
            EXPECT_EQ(PrefGetFlag(44), c.postProcess);
            EXPECT_EQ(PrefGetFlag(82), c.playerResolution);
            EXPECT_EQ(GrDeviceGetModeMetric(Dev(), GR_MODE_FULLSCREEN, 9), (uint32_t)c.shader);
            EXPECT_EQ(GrDeviceGetModeMetric(Dev(), GR_MODE_WINDOWED, 9), (uint32_t)c.shader);
        });
    }
}

// The height is 768 both times, so the width alone decides: at 800 the list is disabled and shows
// item 0, at 1024 it is enabled. The metrics are set before opening so that the page finds them.
TEST_F(GraphicsPage, TheScaleListNeedsMoreThan800By600) {
    for (uint32_t width : { 800u, 1024u }) {
        SCOPED_TRACE(width);
        In([&] {
            GrDeviceSetModeMetric(FrameGetDevice(), GR_MODE_WINDOWED, GR_METRIC_WIDTH, width);
            GrDeviceSetModeMetric(FrameGetDevice(), GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 768);
        });
        Open();
        In([&] {
            EXPECT_EQ(FrameIsEnabled(Child(GR_SCALE)), width > 800);
            if (width <= 800) {
                EXPECT_EQ(CtlDropListGetSelection(Child(GR_SCALE)), 0u);
            }
            FrameDestroy(m_page);
        });
    }
}

constexpr int32_t ADV_TERRAIN = 15;
constexpr int32_t ADV_FPS = 20;
constexpr int32_t ADV_GAMMA = 21;
constexpr int32_t ADV_VSYNC = 10;
constexpr int32_t ADV_AUTO_DETECT = 14;

TEST_F(GraphicsPage, TheAdvancedPageChangesOnlyWhatItsControlsMark) {
    In([&] {
        // Marks to watch: metric 4, the gamma, at 0 and metric 9, the shader quality, at 2. If the
        // terrain list wrote out the whole page, they could move.
        GrDeviceSetModeMetric(FrameGetDevice(), GR_MODE_FULLSCREEN, 4, 0);
        GrDeviceSetModeMetric(FrameGetDevice(), GR_MODE_FULLSCREEN, 9, 2);
    });
    Open();
    In([&] {
        // Gamma metric 0 is 1.0.
        EXPECT_EQ(CtlSliderGetValue(Advanced(ADV_GAMMA)), 166);
        EXPECT_TRUE(FrameIsEnabled(Advanced(ADV_FPS)));
        // The terrain list leaves the shader quality and gamma alone.
        CtlDropListSetSelection(Advanced(ADV_TERRAIN), 2);
        FrameNotifyParent(Advanced(ADV_TERRAIN), CTL_DROPLIST_NOTIFY_CHANGED, 2, nullptr);
        // Item 2 carries the value 3, since the terrain values start at 1.
        EXPECT_EQ(PrefGetEnum(5), 3);
        EXPECT_EQ(GrDeviceGetModeMetric(Dev(), GR_MODE_FULLSCREEN, 9), 2u);
        EXPECT_EQ(GrDeviceGetModeMetric(Dev(), GR_MODE_FULLSCREEN, 4), 0u);
        // Auto-detection: vertical sync on, gamma 1.0.
        CtlSliderSetValue(Advanced(ADV_GAMMA), 600);
        // The slider was moved to 600 first, so its return to 166 shows that the detection set it.
        // The gamma metric is written out this time and is no longer 0.
        FrameSendMessage(Advanced(ADV_AUTO_DETECT), CTL_BTN_MSG_CLICK, nullptr, nullptr);
        EXPECT_TRUE(CtlBtnIsChecked(Advanced(ADV_VSYNC)));
        EXPECT_EQ(GrDeviceGetModeMetric(Dev(), GR_MODE_FULLSCREEN, 15), 1u);
        EXPECT_EQ(GrDeviceGetModeMetric(Dev(), GR_MODE_WINDOWED, 15), 1u);
        EXPECT_EQ(CtlSliderGetValue(Advanced(ADV_GAMMA)), 166);
        EXPECT_EQ(GrDeviceGetModeMetric(Dev(), GR_MODE_FULLSCREEN, 4), 65404u);
        EXPECT_EQ(PrefGetFlag(65), 1u);
    });
}

// Each detail list holds its choices, each with its value, and shows one
// of them: none is an empty list of one blank row. (Their words are read
// back from the login run's pictures of the page.)
TEST_F(GraphicsPage, TheDetailListsHoldTheirChoices) {
    struct Case {
        int32_t list;
        std::vector<uint32_t> values;
    };
    // An item's value need not be its number: list 15 starts at 1 and list 17 runs downward, so
    // its item 0 carries 2.
    const Case cases[] = {
        { 15, { 1, 2, 3 } },
        { 16, { 0, 1, 2, 3 } },
        { 17, { 2, 1, 0 } },
        { 18, { 0, 1, 2, 3, 4 } },
        { 19, { 1, 2, 3 } },
        { 20, { 0, 1, 2, 3 } },
    };
    Open();
    In([&] {
        for (const Case & c : cases) {
            SCOPED_TRACE(c.list);
            const FrameId list = Advanced(c.list);
            ASSERT_TRUE(list);
            std::vector<uint32_t> values;
            for (uint32_t i = 0; i < CtlDropListGetCount(list); ++i)
                values.push_back(CtlDropListGetItemData(list, i));
            EXPECT_EQ(values, c.values);
            // A selection at or past the count would mean that no item is shown.
            EXPECT_LT(CtlDropListGetSelection(list), CtlDropListGetCount(list));
        }
    });
}

TEST_F(GraphicsPage, AFrameRateOnTheCommandLineLocksTheList) {
    CommandLine(L"-fps 30");
    Open();
    In([&] { EXPECT_FALSE(FrameIsEnabled(Advanced(ADV_FPS))); });
}

} // namespace

namespace {

std::vector<std::wstring> & Alerts () {
    static std::vector<std::wstring> s_alerts;
    return s_alerts;
}
// Keeps the alert instead of failing, for the tests that compare the alerts afterwards.
void KeepAlert (const wchar_t text[], const wchar_t[]) {
    Alerts().push_back(text);
}

// A mode the back end refuses, and the old one with it: the alert, and the
// program ends.
TEST_F(GraphicsPage, WhenNoModeCanBeRestoredTheAlertEndsTheProgram) {
    Open();
    Alerts().clear();
    AlertSetShowProc(KeepAlert);
    In([&] {
        // Every apply command fails, so neither the new mode nor the old one can be set. The
        // failure is lifted again before the block ends, so that it does not reach later commands.
        GrRecordFailType(DDI_CMD_APPLY_STATE, DDI_ERROR);
        CtlDropListSetSelection(Child(GR_RESOLUTION), 4);
        FrameNotifyParent(Child(GR_RESOLUTION), CTL_DROPLIST_NOTIFY_CHANGED, 4, nullptr);
        GrRecordFailType(DDI_CMD_APPLY_STATE, 0);
        EXPECT_FALSE(Child(GR_COUNTDOWN));
    });
    EXPECT_EQ(Alerts(), std::vector<std::wstring>{ AlertGetText(ALERT_TEXT_GRAPHICS_LOST) });
}

// Only the new mode refused: the kept one comes back, the player is told
// (text 1356) and no countdown runs; the program goes on.
TEST_F(GraphicsPage, ARefusedModeIsUndoneAndThePlayerIsTold) {
    Open();
    // Keeps 1024 by 768 first, which makes it the mode to come back to when the next one is
    // refused.
    Pick(Child(GR_RESOLUTION), 3);
    ASSERT_TRUE(Counting());
    In([&] { FrameNotifyParent(Child(GR_COUNTDOWN), DLG_MSG_NOTIFY_YES, 0, nullptr); });
    Alerts().clear();
    AlertSetShowProc(KeepAlert);
    In([&] {
        // The driver refuses 1280 x 1024 full screen, and only that.
        GrRecordSetAnswer([] (uint32_t deviceId, const GrDdiCommand * cmd) {
            // Looks up the mode the device is being set to and fails just one combination. Where
            // the mode or width cannot be read the command is accepted, and so is the way back to
            // 1024 by 768.
            uint32_t mode = 0, width = 0;
            const IGrDdiCallbacks * device = GrRecordCallbacks();
            if (cmd->type != DDI_CMD_APPLY_STATE || !device->DdiDeviceGetMode(deviceId, &mode) || !device->DdiDeviceGetMetric(deviceId, GR_METRIC_WIDTH, &width))
                return 0;
            return mode == GR_MODE_FULLSCREEN && width == 1280 ? DDI_ERROR : 0;
        });
        CtlDropListSetSelection(Child(GR_RESOLUTION), 4);
        FrameNotifyParent(Child(GR_RESOLUTION), CTL_DROPLIST_NOTIFY_CHANGED, 4, nullptr);
        EXPECT_FALSE(Child(GR_COUNTDOWN));
        const FrameId failure = Child(GR_FAILURE);
        ASSERT_TRUE(FrameIsValid(failure));
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(CtlViewGetPage(FrameGetChild(failure, DLG_MSG_CHILD_TEXT)), &coded);
        // The array may count its closing zero, which the string built from TextEncode does not,
        // so it is dropped before comparing.
        EXPECT_EQ(std::wstring(coded.Ptr(), coded.Count() && !coded[coded.Count() - 1] ? coded.Count() - 1 : coded.Count()), std::wstring(TextEncode(1356)));
        EXPECT_EQ(CtlDropListGetItemData(Child(GR_RESOLUTION), CtlDropListGetSelection(Child(GR_RESOLUTION))), CtlDropListGetItemData(Child(GR_RESOLUTION), 3));
    });
    EXPECT_EQ(Full(GR_METRIC_WIDTH), 1024u);
    EXPECT_EQ(Full(GR_METRIC_HEIGHT), 768u);
    EXPECT_EQ(Full(GR_METRIC_REFRESH_RATE), 60u);
    EXPECT_EQ(Mode(), GR_MODE_FULLSCREEN);
    EXPECT_TRUE(Alerts().empty());
    Pass(16);
    // The event context is still there, so the program has not been ended.
    EXPECT_EQ(EventContextCount(), 1u);
    // The answer would otherwise stay in force after this test.
    In([] { GrRecordSetAnswer(nullptr); });
}

} // namespace
