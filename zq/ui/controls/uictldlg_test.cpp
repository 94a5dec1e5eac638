// The game dialog: art, margins and non-client parts by style, Escape under
// preference 69, tints, the title and the moved broadcast.
#include "zq/ui/controls/uictl.h"

#include "zq/pref/pref.h"

#include "engine/dialog/dlg.h"

#include "engine/controls/ctltest.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtex2d.h"

#include <map>

using namespace ctltest;

namespace {

constexpr uint32_t KEY_ESC = 9;

// The list is static and outlives a single test, so SetUp must empty it.
std::vector<FrameId> & Moved () {
    static std::vector<FrameId> s_moved;
    return s_moved;
}
int32_t ListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == UI_MSG_DIALOG_MOVED)
        Moved().push_back(*static_cast<const FrameId *>(msg));
    return FrameDefProc(hdr, msg, result);
}

// Installed as the preference module's notify procedure. It turns a preference change into a frame
// broadcast, which is how open dialogs hear that their Escape binding may have to change.
void Broadcast (uint32_t msgId, void * msg, void * result) {
    FrameBroadcast(msgId, msg, result);
}

class Dlg : public CtlTest {
protected:
    // Holds each loaded texture by file id, so that a second lookup reuses the same handle.
    // TearDown closes them.
    std::map<uint32_t, HGrTexture> m_art;

    void SetUp () override {
        CtlTest::SetUp();
        Moved().clear();
        In([] {
            PrefLoad();
            // Reset before the notify procedure is installed, so the reset itself is not
            // broadcast.
            PrefSetFlag(UI_CTL_DLG_PREF_NO_ESCAPE, 0);
            PrefSetNotifyProc(Broadcast);
        });
    }
    void TearDown () override {
        In([&] {
            // The notify procedure goes first, so nothing done while the preferences are destroyed
            // can reach Broadcast.
            PrefSetNotifyProc(nullptr);
            PrefDestroy();
            for (auto & [id, texture] : m_art)
                HandleClose(texture);
        });
        m_art.clear();
        CtlTest::TearDown();
    }
    // Gives the recorder's id for the art file's texture. The comparisons rely on the dialog's own
    // load of the same path being recorded under the same id.
    uint32_t Art (uint32_t fileId) {
        uint32_t id = 0;
        In([&] {
            if (!m_art.count(fileId))
                m_art[fileId] = GrTextureCreateFromFile(UiArtPath(fileId).chars, 0x30);
            id = GrRecordTextureId(m_art[fileId]);
        });
        return id;
    }
    // Lists the first texture of each model in the layer, in the layer's order. A model without
    // textures counts as 0, so it shows up as a mismatch instead of vanishing from the list.
    std::vector<uint32_t> ArtOf (FrameId id, unsigned layer) {
        std::vector<uint32_t> out;
        In([&] {
            for (HGrModel model : Layer(id, layer)) {
                frgr::Material m = frgr::MaterialOf(model);
                out.push_back(m.textureIds.empty() ? 0 : m.textureIds[0]);
            }
        });
        return out;
    }
    // A plain window made a game dialog of the style.
    FrameId Dialog (uint32_t style) {
        // The rectangle makes the frame 200 by 150, the size that Part passes to the hit test and
        // that the expected numbers assume.
        FrameId id = Create(0, 0, 0, nullptr, nullptr, { 100, 100, 300, 250 });
        In([&] { FrameAddClass(id, UiCtlDlgProc, style); });
        Pass();
        return id;
    }
    MathRect Margins (FrameId id) {
        MathRect m = {};
        In([&] { FrameGetMargins(id, &m); });
        return m;
    }
    // The dialog's answer to a message the frame system sends it alone.
    void Deliver (FrameId id, uint32_t style, uint32_t msgId, void * msg) {
        // Calls the procedure directly with a handmade header. The style comes from the argument,
        // not from the frame, so one dialog can be asked under many styles; the slot starts null,
        // which means no tint.
        In([&] {
            void * slot = nullptr;
            FrameMsgHdr hdr = { id, msgId, &slot, 0, style, 0 };
            UiCtlDlgProc(hdr, msg, nullptr);
        });
    }
    uint32_t Part (FrameId id, uint32_t style, float x, float y) {
        // Preset to 1 to tell a miss from a hit: the hit test writes the result only when a part
        // matches.
        uint32_t part = 1;
        FrameMsgHitTest test = { x, y, 200, 150, &part };
        Deliver(id, style, FRAME_MSG_BOUNDS_TEST, &test);
        return part;
    }
    void Escape (FrameId id) {
        // With the focus set, the dialog can get Escape as a plain key as well as by its hotkey,
        // so a dialog that must stay open is tried on both paths.
        In([&] { FrameSetFocus(id); });
        Down(KEY_ESC);
        Up(KEY_ESC);
    }
    bool Alive (FrameId id) {
        bool alive = false;
        In([&] { alive = FrameIsValid(id); });
        return alive;
    }
};

// The last case shows two rules at once: the size bit brings the title, whose 20 is added to the
// thin top of 3 to make 23.
TEST_F(Dlg, MarginsByStyle) {
    struct Case {
        uint32_t style;
        std::vector<int> margins;
    };
    const Case cases[] = {
        { 0, { 14, 16, 14, 10 } },
        { UI_CTL_DLG_STYLE_THIN, { 9, 10, 9, 3 } },
        { UI_CTL_DLG_STYLE_CLOSE, { 14, 16, 14, 16 } },
        { UI_CTL_DLG_STYLE_TITLE, { 14, 16, 14, 30 } },
        { UI_CTL_DLG_STYLE_SIZE_X, { 14, 16, 14, 30 } }, // a size bit brings the title bar
        { UI_CTL_DLG_STYLE_SIZE_Y | UI_CTL_DLG_STYLE_THIN, { 9, 10, 9, 23 } },
    };
    for (const Case & c : cases)
        EXPECT_EQ(RectOfInts(Margins(Dialog(c.style))), c.margins) << c.style;
}

TEST_F(Dlg, ArtByTitleGripAndTint) {
    // If both files gave the same id, the cases below could not tell one body from another.
    ASSERT_NE(Art(UI_ART_DLG_BODY), Art(UI_ART_DLG_BODY_GRIP));
    struct Case {
        uint32_t style;
        uint32_t tint;
        std::vector<uint32_t> art;
    };
    const Case cases[] = {
        { 0, 0, { UI_ART_DLG_FRAME } },
        { UI_CTL_DLG_STYLE_TITLE, 0, { UI_ART_DLG_TITLE, UI_ART_DLG_BODY } },
        { UI_CTL_DLG_STYLE_SIZE_X, 0, { UI_ART_DLG_TITLE, UI_ART_DLG_BODY_GRIP_X } },
        { UI_CTL_DLG_STYLE_SIZE_Y, 0, { UI_ART_DLG_TITLE, UI_ART_DLG_BODY_GRIP_Y } },
        { UI_CTL_DLG_STYLE_SIZE_X | UI_CTL_DLG_STYLE_SIZE_Y, 0, { UI_ART_DLG_TITLE, UI_ART_DLG_BODY_GRIP } },
        { UI_CTL_DLG_STYLE_SIZE_X | UI_CTL_DLG_STYLE_SIZE_Y, 0xbe00ff00, { UI_ART_DLG_TITLE, UI_ART_DLG_BODY_TINTED } },
        { UI_CTL_DLG_STYLE_SIZE_X | UI_CTL_DLG_STYLE_SIZE_Y, 0x0000ff00, { UI_ART_DLG_TITLE, UI_ART_DLG_BODY_GRIP } }, // alpha 0: no tint
    };
    for (const Case & c : cases) {
        FrameId dlg = Dialog(c.style);
        // The layer may already hold content that is not the tint, so the test compares the count
        // before and after instead of expecting exactly 0 or 1.
        const size_t plain = Layer(dlg, 0).Count();
        Send(dlg, UI_CTL_MSG_SET_TINT, &c.tint);
        Pass();
        std::vector<uint32_t> want;
        // The order matters: the dialog adds the title band before the body.
        for (uint32_t a : c.art)
            want.push_back(Art(a));
        EXPECT_EQ(ArtOf(dlg, 1), want) << c.style << " " << c.tint;
        EXPECT_EQ(Layer(dlg, 0).Count(), plain + ((c.tint >> 24) ? 1 : 0)) << c.tint;
        In([&] { FrameDestroy(dlg); });
    }
    // The same tint again leaves the frame as it is.
    FrameId dlg = Dialog(UI_CTL_DLG_STYLE_TITLE);
    const uint32_t tint = 0xbe00ff00;
    Send(dlg, UI_CTL_MSG_SET_TINT, &tint);
    Pass();
    Send(dlg, UI_CTL_MSG_SET_TINT, &tint);
    // Read straight after the second send, with no Pass between that could clear the mark and hide
    // a needless invalidation.
    EXPECT_EQ(IFrameLookup(dlg)->content.m_invalid, 0u);
    In([&] {
        // The tint is the last model added to the layer, after whatever the plain window put
        // there.
        HGrModel quad = Layer(dlg, 0)[Layer(dlg, 0).Count() - 1];
        EXPECT_TRUE(IsSolid(quad, tint));
        // The body {-3, -5, 203, 130} inset by 10, 14 and 10.
        EXPECT_EQ(RectOfInts(Bounds(quad)), (std::vector<int>{ 7, 9, 193, 130 }));
    });
}

// All points are for 200 by 150. The point 185, 140 lies in the close box (x 176 to 192, y 132 to
// 148) and in the caption (y from 130), and the close box must win.
TEST_F(Dlg, HitTestPriority) {
    constexpr uint32_t ALL = UI_CTL_DLG_STYLE_CLOSE | UI_CTL_DLG_STYLE_SIZE_X | UI_CTL_DLG_STYLE_SIZE_Y;
    FrameId dlg = Dialog(ALL);
    struct Case {
        uint32_t style;
        float x, y;
        uint32_t part;
    };
    const Case cases[] = {
        { ALL, 190, 5, UI_CTL_PART_SIZE_XY },
        { UI_CTL_DLG_STYLE_SIZE_X, 190, 5, UI_CTL_PART_SIZE_X },
        { UI_CTL_DLG_STYLE_SIZE_Y, 190, 5, UI_CTL_PART_SIZE_Y },
        { ALL, 185, 140, UI_CTL_PART_CLOSE }, // over the caption too
        { ALL, 50, 140, UI_CTL_PART_CAPTION },
        { UI_CTL_DLG_STYLE_CLOSE, 185, 145, UI_CTL_PART_CLOSE }, // without a title the box is 4 higher
        { UI_CTL_DLG_STYLE_CLOSE, 50, 140, 1 }, // no caption: the preset stays
        { ALL, 100, 60, 1 },
    };
    for (const Case & c : cases)
        EXPECT_EQ(Part(dlg, c.style, c.x, c.y), c.part) << c.style << " " << c.x << "," << c.y;
}

TEST_F(Dlg, EscapeClosesUnlessTheStyleOrPreference69Forbids) {
    FrameId dlg = Dialog(UI_CTL_DLG_STYLE_CLOSE);
    Escape(dlg);
    EXPECT_FALSE(Alive(dlg));
    FrameId kept = Dialog(UI_CTL_DLG_STYLE_CLOSE | UI_CTL_DLG_STYLE_NO_ESCAPE);
    Escape(kept);
    EXPECT_TRUE(Alive(kept));
    // The preference takes the binding of every open dialog, and gives it
    // back.
    FrameId a = Dialog(UI_CTL_DLG_STYLE_CLOSE), b = Dialog(UI_CTL_DLG_STYLE_CLOSE);
    In([] {
        // No frame has the focus now, so Escape can arrive only through the hotkeys. This tests
        // the binding itself and not the key handling of a focused dialog.
        FrameSetFocus(0);
        PrefSetFlag(UI_CTL_DLG_PREF_NO_ESCAPE, 1);
    });
    Down(KEY_ESC);
    Up(KEY_ESC);
    EXPECT_TRUE(Alive(a));
    EXPECT_TRUE(Alive(b));
    In([] { PrefSetFlag(UI_CTL_DLG_PREF_NO_ESCAPE, 0); });
    Down(KEY_ESC);
    Up(KEY_ESC);
    // One key press need close only one of the two, and which one is left open.
    EXPECT_FALSE(Alive(a) && Alive(b));
}

TEST_F(Dlg, MovesAreBroadcastUnlessTheStyleSaysNo) {
    // This listener does not subscribe. If it heard the broadcast too, the exact list at the end
    // would hold extra entries.
    Create(0, 0, 0, ListenerProc, nullptr, { 0, 0, 10, 10 });
    FrameId listener = 0;
    In([&] {
        listener = FrameCreate(0, 0, 0, ListenerProc, nullptr, nullptr);
        FrameSubscribe(listener, UI_MSG_DIALOG_MOVED);
    });
    FrameId dlg = Dialog(UI_CTL_DLG_STYLE_TITLE);
    Deliver(dlg, UI_CTL_DLG_STYLE_TITLE, FRAME_MSG_MOVE_END, nullptr);
    Deliver(dlg, UI_CTL_DLG_STYLE_TITLE, FRAME_MSG_SIZE_END, nullptr);
    Deliver(dlg, UI_CTL_DLG_STYLE_TITLE | UI_CTL_DLG_STYLE_NO_MOVE_NOTIFY, FRAME_MSG_MOVE_END, nullptr);
    // Three messages were delivered, but the one with the veto style must add nothing.
    EXPECT_EQ(Moved(), (std::vector<FrameId>{ dlg, dlg }));
}

TEST_F(Dlg, TheTitleKeyComesInBracketsOnlyWhenThere) {
    Strings({ L"Inventory", L"I" });
    FrameId plain = Dialog(UI_CTL_DLG_STYLE_TITLE);
    FrameId keyed = Dialog(UI_CTL_DLG_STYLE_TITLE | UI_CTL_DLG_STYLE_CLOSE);
    In([&] {
        FrameSetTitle(plain, TextEncode(0));
        FrameSetTitle(keyed, TextEncode(0));
        FrameSetHotkeyText(keyed, TextEncode(1));
    });
    Decode();
    Pass();
    // Takes the widest model on the title layer as the drawn width; 0 means that no title was
    // drawn.
    auto width = [&] (FrameId id) {
        float w = 0;
        In([&] {
            for (HGrModel m : Layer(id, 3)) {
                MathRect r = Bounds(m);
                w = MathMax(w, r.x1 - r.x0);
            }
        });
        return w;
    };
    auto measured = [&] (const wchar_t * text) {
        float w = 0;
        In([&] {
            const float rect[4] = { 0, 0, 1e6f, 1e6f };
            // The 20 and 0x40 repeat the dialog's title style and effects and must change with
            // them, or the widths stop matching. The huge rectangle keeps the text from being cut.
            w = FrameMeasureText(plain, text, -1, rect, FRAME_TEXT_SINGLE_LINE, 20, 0x40, nullptr).width;
        });
        return w;
    };
    // Stops the test early if no title was drawn at all.
    ASSERT_GT(width(plain), 0);
    EXPECT_NEAR(width(plain), measured(L"Inventory"), 2);
    EXPECT_NEAR(width(keyed), measured(L"Inventory  [I]"), 2);
}


TEST_F(Dlg, TheMessageBoxWearsTheGamesButtonsAndView) {
    FrameId box = Create(0, DLG_MSG_STYLE_BTN_OK, 0, UiCtlDlgMsgProc, nullptr, { 50, 50, 400, 250 });
    In([&] {
        EXPECT_TRUE(FrameHasClass(FrameGetChild(box, DLG_MSG_CHILD_OK), UiCtlBtnProc));
        EXPECT_TRUE(FrameHasClass(FrameGetChild(box, DLG_MSG_CHILD_TEXT), UiCtlViewProc));
        // Starts null, so a view that does not answer the message fails the comparison.
        FrameProc scroll = nullptr;
        FrameSendMessage(FrameGetChild(box, DLG_MSG_CHILD_TEXT), CTL_VIEW_MSG_GET_SCROLL_CLASS, nullptr, &scroll);
        EXPECT_EQ(scroll, UiCtlScrollProc);
    });
}

} // namespace
