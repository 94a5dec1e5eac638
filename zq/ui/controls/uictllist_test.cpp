// The game's list and drop list skins.
#include "zq/ui/controls/uictl.h"

#include "zq/ui/uiart.h"

#include "engine/controls/ctltest.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtex2d.h"

#include <map>

using namespace ctltest;

namespace {

// Checks the skins by what they draw: after a pass the fixture reads the models on a frame's layer
// and compares their textures, bounds and colours with the expected art. Art gives the recorded id
// of an art file's texture and ArtOf the ids found on a layer, so the two can be compared
// directly.
class ListSkin : public CtlTest {
protected:
    FrameId m_parent = 0;
    // One texture per art file, loaded on first use and held until TearDown, so that its id stays
    // the same through a test.
    std::map<uint32_t, HGrTexture> m_art;

    void SetUp () override {
        CtlTest::SetUp();
        m_parent = Parent({ 0, 0, 400, 500 });
    }
    void TearDown () override {
        // The textures are closed before the base fixture is torn down, while In can still be
        // used.
        In([&] {
            for (auto & [id, texture] : m_art)
                HandleClose(texture);
        });
        m_art.clear();
        CtlTest::TearDown();
    }
    uint32_t Art (uint32_t fileId) {
        uint32_t id = 0;
        In([&] {
            if (!m_art.count(fileId))
                m_art[fileId] = GrTextureCreateFromFile(UiArtPath(fileId).chars, 0x30);
            id = GrRecordTextureId(m_art[fileId]);
        });
        return id;
    }
    std::vector<uint32_t> ArtOf (FrameId id, unsigned layer) {
        std::vector<uint32_t> out;
        In([&] {
            for (HGrModel model : Layer(id, layer)) {
                frgr::Material m = frgr::MaterialOf(model);
                // A model without a texture counts as 0, so it still shows up in the comparison.
                out.push_back(m.textureIds.empty() ? 0 : m.textureIds[0]);
            }
        });
        return out;
    }
};

// Fills a list with two rows, selects one and looks at the highlight on layer 4 and the texts on
// layer 6.
TEST_F(ListSkin, TheSelectedRowIsHighlightedAndTextsColoured) {
    FrameId list = Create(m_parent, 0, 1, UiCtlListProc, nullptr, { 10, 10, 210, 110 });
    CtlListMetrics m = Send<CtlListMetrics>(list, CTL_LIST_MSG_GET_METRICS);
    EXPECT_EQ(m.scrollProc, UiCtlScrollProc);
    EXPECT_EQ(m.leftBorder, 4);
    EXPECT_EQ(m.rowSpacing, 2);
    In([&] {
        EXPECT_TRUE(FrameHasClass(FrameGetChild(list, 0), UiCtlScrollProc));
        for (const wchar_t * t : { L"one", L"two" }) {
            CtlListItem item = {};
            item.fieldMask = CtlListItem::FIELD_TEXT | CtlListItem::FIELD_FLAGS;
            item.flags = CtlListItem::FLAG_PLAIN_TEXT;
            item.text = t;
            FrameSendMessage(list, CTL_LIST_MSG_INSERT_ROW, &item, nullptr);
        }
        // Rows count from 0, so this selects "two".
        FrameSendMessage(list, CTL_LIST_MSG_SET_SELECTION, Word(1), nullptr);
    });
    Pass();
    Pass();
    // The selection frame (image 1 of the highlight art) 2 units outside
    // the row {4, y, 194, y + h} widened by 3, 1, 5 and 1.
    ASSERT_EQ(ArtOf(list, 4), std::vector<uint32_t>{ Art(UI_ART_HIGHLIGHT) });
    In([&] {
        HGrModel frame = Layer(list, 4)[0];
        const MathRect r = Bounds(frame);
        // The left edge is 4 less 3 from the list skin and 2 from the frame art: -1. The right
        // edge is 194 plus 5 and 2: 201.
        EXPECT_NEAR(r.x0, -1, 0.01f);
        EXPECT_NEAR(r.x1, 4 + 190 + 5 + 2, 0.01f); // 200 less borders and one column gap
        // The range starts inside out, so the first vertex sets both ends.
        float u0 = 1, u1 = 0;
        for (const Vertex & v : frgr::Vertices<Vertex>(frame))
            u0 = MathMin(u0, v.u), u1 = MathMax(u1, v.u);
        // From 0.25 to 0.5 is the second quarter of the texture's width, which is image 1 counted
        // from 0.
        EXPECT_NEAR(u0, 0.25f, 0.01f);
        EXPECT_NEAR(u1, 0.5f, 0.01f);
    });
    // The selected row's text in its colour, the other in the normal one.
    std::vector<uint32_t> colors;
    In([&] {
        for (HGrModel model : Layer(list, 6))
            colors.push_back(TextColorOf(model));
    });
    // Both colours are read by index below, so the count has to hold first.
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_TRUE(NearColor(colors[0], 0xfff0f0f0));
    EXPECT_TRUE(NearColor(colors[1], 0xffffeab8));
}

// Takes one drop list through its enabled, disabled and open states in turn, then looks at the
// popup.
TEST_F(ListSkin, DropListArtByStateAndItsPopup) {
    FrameId drop = Create(m_parent, CTL_STYLE_TAB_STOP, 2, UiCtlDropListProc, nullptr, { 10, 300, 210, 330 });
    In([&] { CtlDropListAddTextItem(drop, L"one", 1); });
    Pass();
    EXPECT_EQ(ArtOf(drop, 0), std::vector<uint32_t>{ Art(UI_ART_DROPLIST) });
    MathRect margins = {};
    In([&] { FrameGetMargins(drop, &margins); });
    EXPECT_EQ(RectOfInts(margins), (std::vector<int>{ 14, 9, 36, 11 }));
    In([&] { FrameEnable(drop, 0); });
    Pass();
    EXPECT_EQ(ArtOf(drop, 0), std::vector<uint32_t>{ Art(UI_ART_DROPLIST_DISABLED) });
    // Open shows the open art whatever the enabled state.
    In([&] { CtlDropListDrop(drop); });
    Pass();
    // The drop list is still disabled from the step before, so this also shows that open wins over
    // disabled.
    EXPECT_EQ(ArtOf(drop, 0), std::vector<uint32_t>{ Art(UI_ART_DROPLIST_OPEN) });
    FrameId popup = 0;
    In([&] {
        // The popup is looked up only now, after the drop list has been opened.
        popup = FrameGetChild(drop, CTL_DROPLIST_CHILD_LIST);
        EXPECT_TRUE(FrameHasClass(popup, UiCtlDropListPanelProc));
        FrameGetMargins(popup, &margins);
    });
    EXPECT_EQ(RectOfInts(margins), (std::vector<int>{ 4, 4, 4, 2 }));
    Pass();
    Pass();
    // The background on layer 0 comes from the panel procedure.
    EXPECT_EQ(ArtOf(popup, 0), std::vector<uint32_t>{ Art(UI_ART_DROPLIST_PANEL) });
}

} // namespace
