// Frame lists: insertion and sorting, relations, layout and measure,
// notifications, and the selectable list.
#include "engine/controls/ctltest.h"

using namespace ctltest;

namespace {

// An item 10 high whose sort key is its user data.
int32_t ItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_MEASURE)
        *static_cast<FrameMsgMeasure *>(msg)->size = { 20.0f + (float)FrameGetChildId(hdr.frameId), 10 };
    return FrameDefProc(hdr, msg, result);
}

bool ByKey (FrameId a, FrameId b) {
    return FrameGetUserData(a) > FrameGetUserData(b);
}

class List : public CtlTest {
protected:
    FrameId m_parent = 0;

    void SetUp () override {
        CtlTest::SetUp();
        m_parent = Parent();
    }

    FrameId Make (uint32_t style = 0, FrameProc proc = CtlFrameListProc) { return Create(m_parent, style, 3, proc, nullptr, { 0, 0, 100, 100 }); }

    // Adds an item with a key; with a sort handler set the key must be
    // known before the item is placed, so it rides in the create param.
    FrameId Add (FrameId list, int32_t code, uint32_t key = 0, uint32_t style = 0) {
        FrameId item = 0;
        In([&] {
            s_key = key;
            item = CtlFrameListAddItem(list, style, code, KeyedProc, nullptr);
        });
        return item;
    }

    static inline uint32_t s_key = 0;
    static int32_t KeyedProc (const FrameMsgHdr & hdr, void * msg, void * result) {
        if (hdr.msgId == FRAME_MSG_CREATE)
            FrameSetUserData(hdr.frameId, s_key);
        return ItemProc(hdr, msg, result);
    }

    std::vector<int32_t> Order (FrameId list) {
        std::vector<int32_t> codes;
        In([&] {
            for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c))
                codes.push_back(FrameGetChildId(c));
        });
        return codes;
    }

    float Top (FrameId list, int32_t code) {
        MathVec2 pos = {}, size = {};
        In([&] { FrameGetRects(CtlFrameListGetItemFrameId(list, code), &pos, &size, nullptr, nullptr); });
        return pos.y + size.y;
    }
};

TEST_F(List, InsertionKeepsTheSortOrder) {
    FrameId list = Make();
    In([&] { CtlFrameListSetSortHandler(list, ByKey); });
    Add(list, 1, 5);
    Add(list, 2, 9);
    Add(list, 3, 1);
    Add(list, 4, 7);
    EXPECT_EQ(Order(list), (std::vector<int32_t>{ 3, 1, 4, 2 }));
    // Equal to the first: before it; equal to the last: after it.
    Add(list, 5, 1);
    Add(list, 6, 9);
    EXPECT_EQ(Order(list), (std::vector<int32_t>{ 5, 3, 1, 4, 2, 6 }));
    // A changed key is placed again; an ordered list does not move.
    In([&] {
        FrameSetUserData(CtlFrameListGetItemFrameId(list, 2), 0);
        FrameSendMessage(list, CTL_FRAMELIST_MSG_PLACE_ITEM, Word(2), nullptr);
    });
    EXPECT_EQ(Order(list), (std::vector<int32_t>{ 2, 5, 3, 1, 4, 6 }));
    Layout();
    In([&] { CtlFrameListSort(list); });
    EXPECT_EQ(Order(list), (std::vector<int32_t>{ 2, 5, 3, 1, 4, 6 }));
    EXPECT_FALSE(IFrameLookup(list)->state.Test(FRAME_STATE_LAYOUT_REQUESTED));
    // A handler set on an unsorted list sorts it at once, stably.
    FrameId other = Make();
    Add(other, 1, 3);
    Add(other, 2, 1);
    Add(other, 3, 3);
    Add(other, 4, 0);
    In([&] { CtlFrameListSetSortHandler(other, ByKey); });
    EXPECT_EQ(Order(other), (std::vector<int32_t>{ 4, 2, 1, 3 }));
}

TEST_F(List, RelationsLayoutAndMeasure) {
    FrameId list = Make();
    Add(list, 1);
    Add(list, 2);
    Add(list, 3);
    In([&] { CtlFrameListShowItem(list, 2, false); });
    FrameId item = 1;
    int32_t code = 1;
    In([&] {
        CtlFrameListGetItem(list, CTL_FRAMELIST_REL_AFTER, 3, &item, &code);
        EXPECT_EQ(item, 0u);
        EXPECT_EQ(code, 0);
        CtlFrameListGetItem(list, CTL_FRAMELIST_REL_AFTER, 1, nullptr, &code);
        EXPECT_EQ(code, 2);
        CtlFrameListGetShownItem(list, CTL_FRAMELIST_REL_AFTER, 1, nullptr, &code);
        EXPECT_EQ(code, 3);
        CtlFrameListGetShownItem(list, CTL_FRAMELIST_REL_BEFORE, 3, nullptr, &code);
        EXPECT_EQ(code, 1);
        CtlFrameListGetItem(list, CTL_FRAMELIST_REL_LAST, 0, nullptr, &code);
        EXPECT_EQ(code, 3);
        EXPECT_FALSE(CtlFrameListIsItemShown(list, 2));
        EXPECT_FALSE(CtlFrameListIsEmpty(list));
        EXPECT_EQ(AssertionOf([&] { CtlFrameListGetItem(list, 7, 0, nullptr, nullptr); }), "No valid case for switch variable 'msg.relation'");
        EXPECT_EQ(AssertionOf([&] { CtlFrameListGetItem(list, CTL_FRAMELIST_REL_AFTER, 99, nullptr, nullptr); }), "siblingFrameId");
    });
    Layout();
    // Hidden items close up; from the top down.
    EXPECT_EQ(Top(list, 1), 100);
    EXPECT_EQ(Top(list, 3), 90);
    MathVec2 size = {};
    In([&] { FrameMeasure(&size, list, { 80, 0 }); });
    EXPECT_EQ(size.y, 20);
    EXPECT_EQ(size.x, 80);
    // With hidden items in the layout they leave their gap.
    FrameId gaps = Make(CTL_FRAMELIST_STYLE_LAYOUT_HIDDEN | CTL_FRAMELIST_STYLE_FIT_WIDTH);
    Add(gaps, 1);
    Add(gaps, 2);
    Add(gaps, 3);
    In([&] { CtlFrameListShowItem(gaps, 2, false); });
    In([&] { FrameInvalidateLayout(gaps); });
    Layout();
    EXPECT_EQ(Top(gaps, 3), 80);
    In([&] { FrameMeasure(&size, gaps, { 80, 0 }); });
    EXPECT_EQ(size.y, 30);
    EXPECT_EQ(size.x, 23);
    // Moving and removing.
    In([&] {
        CtlFrameListMoveItem(list, 3, CTL_FRAMELIST_REL_FIRST, 0);
        FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE_ITEM, Word(1), nullptr);
    });
    EXPECT_EQ(Order(list), (std::vector<int32_t>{ 3, 2 }));
    // The items' notifications reach the parent as notification 6.
    Notes().clear();
    In([&] { FrameNotifyParent(CtlFrameListGetItemFrameId(list, 3), 9, 4, nullptr); });
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].notifyId, CTL_FRAMELIST_NOTIFY_ITEM);
}

TEST_F(List, TheSelectionMovesToANeighbour) {
    FrameId list = Make(CTL_FRAMELIST_STYLE_SELECT_NEIGHBOR | CTL_FRAMELIST_STYLE_SELECT_FIRST, CtlFrameListSelectProc);
    Add(list, 1);
    Add(list, 2);
    Add(list, 3);
    Add(list, 4);
    int32_t code = 0;
    auto selected = [&] {
        bool has = false;
        In([&] { has = CtlFrameListGetSelection(list, &code); });
        return has ? code : -1;
    };
    // The first item added was selected.
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 3, CTL_FRAMELIST_NOTIFY_SELECTED, 1 } }));
    In([&] { CtlFrameListSetSelection(list, 2); });
    In([&] { CtlFrameListShowItem(list, 2, false); });
    EXPECT_EQ(selected(), 3);
    // An item destroyed otherwise hands the selection on as well.
    In([&] { FrameDestroy(CtlFrameListGetItemFrameId(list, 3)); });
    EXPECT_EQ(selected(), 4);
    In([&] { FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE_ITEM, Word(4), nullptr); });
    EXPECT_EQ(selected(), 1);
    // The only shown item hidden: the selection is cleared.
    Notes().clear();
    In([&] { CtlFrameListShowItem(list, 1, false); });
    EXPECT_EQ(selected(), -1);
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 3, CTL_FRAMELIST_NOTIFY_DESELECTED, 1 } }));
    // An item's notification 7 selects it; its 6 gives the selection up.
    In([&] { CtlFrameListShowItem(list, 2, true); });
    Notes().clear();
    In([&] { FrameNotifyParent(CtlFrameListGetItemFrameId(list, 2), 7, 0, nullptr); });
    EXPECT_EQ(selected(), 2);
    In([&] { FrameNotifyParent(CtlFrameListGetItemFrameId(list, 2), 6, 0, nullptr); });
    EXPECT_EQ(selected(), -1);
    for (const Note & n : Notes())
        EXPECT_NE(n.notifyId, CTL_FRAMELIST_NOTIFY_ITEM);
    In([&] { EXPECT_EQ(AssertionOf([&] { CtlFrameListSetSelection(list, 1); }), "FrameIsShown(itemFrameId)"); });
}

} // namespace
