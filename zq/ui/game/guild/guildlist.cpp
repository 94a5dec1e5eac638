// The category list of the roster and the alliance page: categories as
// items of one selectable list in a scroll view, each a collapsible header
// over its sorted rows, with one selected row for the whole list; and the
// small pieces the guild window's pages share.
#include "zq/ui/game/guild/guild.h"
#include "zq/ui/game/guild/guildlocal.h"

#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/text/text.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>

namespace {

// Builds a guild page's list of collapsible categories and keeps one selected row id for the whole
// list. A category turns what its rows report into its own notifications; the list unwraps these
// from the scroll view, stores the selected id and tells its parent. Each category's collapsed
// state can be kept in a bit of a mask handed in by the derived class, and the shown state of its
// rows frame decides whether the contents take part in measuring and layout. Measuring and placing
// share one stacking routine, so both reach the same arrangement.
bool ByOrder (FrameId a, FrameId b) {
    // The comparison is strict: two categories with equal order values compare false both ways.
    return FrameGetUserData(a) > FrameGetUserData(b);
}

// The notification a frame list passed on from one of its items.
const FrameNotify * Unwrap (const FrameNotify & n) {
    // The list hands on the item's notification as a pointer held in the value, so a value of 0
    // has nothing to unwrap.
    if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n.value)
        return reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
    return nullptr;
}

} // namespace

bool GuildCanTravel () {
    const unsigned world = MissionCliIsObserver() ? ConstMissionGetClientData(MissionCliGetLastMissionId()).world : MissionCliGetWorld();
    return world != 1;
}

FrameId GuildCreateConfirm (FrameId parent, int32_t childId, uint32_t style, const wchar_t codedText[]) {
    // A box still open under the same child id goes first, so a new question replaces the old one
    // instead of sharing its id.
    if (const FrameId old = FrameGetChild(parent, childId))
        FrameDestroy(old);
    // The coded text goes in here, ahead of the two button texts, because TextEncode hands out a
    // temporary buffer that later encoding may reuse.
    const FrameId box = FrameCreate(parent, style, childId, UiCtlDlgMsgProc, const_cast<wchar_t *>(codedText), nullptr);
    FrameAddClass(box, UiCtlDlgProc, 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_YES_TEXT, const_cast<wchar_t *>(TextEncode(GUILD_TEXT_YES)), nullptr);
    FrameSendMessage(box, DLG_MSG_MSG_SET_NO_TEXT, const_cast<wchar_t *>(TextEncode(GUILD_TEXT_NO)), nullptr);
    return box;
}

FrameId GuildListOf (FrameId list) {
    return CtlViewGetPage(FrameGetChild(list, GUILD_LIST_CHILD_VIEW));
}

FrameId CGuildCategoryList::Category(int32_t code) const {
    return CtlFrameListGetItemFrameId(List(), code);
}

FrameId CGuildCategoryList::AddCategory(int32_t code, uint32_t order, FrameProc proc) {
    const FrameId list = List();
    const FrameId item = CtlFrameListAddItem(list, 0, code, proc, reinterpret_cast<void *>((uintptr_t)code));
    // ByOrder reads the user data, so the order has to be set before the list is asked to place
    // the item.
    FrameSetUserData(item, order);
    FrameSendMessage(list, CTL_FRAMELIST_MSG_PLACE_ITEM, reinterpret_cast<void *>((uintptr_t)code), nullptr);
    return item;
}

// Tells only the parent, with 0 for no row; it sends nothing to the categories. RemoveRow calls it
// once the selected row is already gone.
void CGuildCategoryList::ClearSelection() {
    m_selectedId = 0;
    FrameNotifyParent(m_frameId, GUILD_LIST_NOTIFY_SELECTED, 0, nullptr);
}

void CGuildCategoryList::RemoveRow(uint32_t id, uint32_t removeMsg, uint32_t emptyMsg, bool (*kept)(int32_t code, uint32_t flags)) {
    // The first category that answers for the id ends the search. The return also keeps the loop
    // from asking for the sibling of a category that was just destroyed.
    for (FrameId c = GuildFirstChild(List()); c; c = GuildNextChild(List(), c)) {
        if (!GuildAsk(c, removeMsg, reinterpret_cast<void *>((uintptr_t)id)))
            continue;
        // An id of 0 stands for no selection, so it never counts as the selected row here.
        if (id && id == m_selectedId)
            ClearSelection();
        if (GuildAsk(c, emptyMsg, nullptr) && !kept(FrameGetChildId(c), m_flags))
            FrameDestroy(c);
        return;
    }
}

void CGuildCategoryList::OnCreate(void *) {
    CtlViewFrameDef listDef = { 0, CtlFrameListSelectProc, nullptr };
    // The scroll view is given the list's frame proc in listDef; the page it then returns is the
    // list that AddCategory and RemoveRow work on.
    const FrameId view = FrameCreate(m_frameId, 0x20000, GUILD_LIST_CHILD_VIEW, UiCtlViewProc, &listDef, nullptr);
    const FrameId list = CtlViewGetPage(view);
    FrameAddClass(list, UiCtlBackgroundProc, 0);
    CtlFrameListSetSortHandler(list, ByOrder);
}

void CGuildCategoryList::OnChildNotify(const FrameNotify & n) {
    const FrameNotify * inner = n.childId == GUILD_LIST_CHILD_VIEW ? Unwrap(n) : nullptr;
    if (!inner)
        return;
    if (inner->notifyId == GUILD_CATEGORY_NOTIFY_SELECTED) {
        // Stored before the parent is told, so a parent that reads m_selectedId while handling the
        // notification finds the new row.
        m_selectedId = inner->value;
        FrameNotifyParent(m_frameId, GUILD_LIST_NOTIFY_SELECTED, inner->value, nullptr);
    } else if (inner->notifyId == GUILD_CATEGORY_NOTIFY_ACTIVATED) {
        FrameNotifyParent(m_frameId, GUILD_LIST_NOTIFY_ACTIVATED, inner->value, nullptr);
    }
}

void CGuildCategoryList::OnLayout(const FrameMsgLayout & layout) {
    FrameSetRect(FrameGetChild(m_frameId, GUILD_LIST_CHILD_VIEW), { 0, 0 }, { layout.width, layout.height });
}

void CGuildCategoryList::OnMeasure(const FrameMsgMeasure & measure) {
    if (measure.size)
        FrameMeasure(measure.size, FrameGetChild(m_frameId, GUILD_LIST_CHILD_VIEW), { measure.width, measure.height });
}

bool CGuildCategory::IsOpen() const {
    // Starts as 1, so a category whose header writes no answer counts as open.
    uint32_t open = 1;
    FrameSendMessage(Child(GUILD_CATEGORY_CHILD_HEADER), UI_CTL_GROUP_HEADER_MSG_IS_OPEN, nullptr, &open);
    return open != 0;
}

// Builds the category open and then closes it if its mask bit is set: a set bit means collapsed.
// With mask 0x4, bit 2 starts closed and bit 1 open. Bits from 32 up are ignored, since the shift
// would be undefined.
void CGuildCategory::Make(FCtlFrameListSort sort, uint32_t collapsedMask, unsigned bit) {
    const FrameId header = FrameCreate(m_frameId, 0x300, GUILD_CATEGORY_CHILD_HEADER, UiCtlGroupHeaderProc, nullptr, nullptr);
    FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, reinterpret_cast<void *>((uintptr_t)1), nullptr);
    const FrameId rows = FrameCreate(m_frameId, 0x200, GUILD_CATEGORY_CHILD_ROWS, CtlFrameListSelectProc, nullptr, nullptr);
    FrameSetMouseFlags(rows, 0, 0xffffffffu);
    CtlFrameListSetSortHandler(rows, sort);
    if (bit < 32 && (collapsedMask >> bit & 1)) {
        FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, nullptr, nullptr);
        // The header's open state and the visibility of the contents are separate, so closing
        // takes both steps; the rows must exist by now to be hidden.
        GuildCategoryShowContents(m_frameId, false);
    }
}

void CGuildCategory::SetTitle(const wchar_t codedTitle[]) {
    FrameSendMessage(Child(GUILD_CATEGORY_CHILD_HEADER), UI_CTL_GROUP_HEADER_MSG_SET_NAME, const_cast<wchar_t *>(codedTitle), nullptr);
}

void CGuildCategory::SetHint(uint32_t textId) {
    FrameId hint = Child(GUILD_CATEGORY_CHILD_HINT);
    if (!textId) {
        if (hint) {
            FrameDestroy(hint);
            FrameInvalidateLayout(m_frameId);
        }
        return;
    }
    if (!hint) {
        hint = FrameCreate(m_frameId, 0x300, GUILD_CATEGORY_CHILD_HINT, CtlTextMlProc, nullptr, nullptr);
        CtlTextMlSetFlags(hint, 16);
        // A hint made while the category is collapsed stays hidden until GuildCategoryShowContents
        // shows it on the next opening.
        FrameShow(hint, IsOpen());
        FrameInvalidateLayout(m_frameId);
    }
    CtlTextMlSetCodedText(hint, TextEncode(textId));
}

void CGuildCategory::SetInviteEdit(int type) {
    const FrameId edit = Child(GUILD_CATEGORY_CHILD_INVITE);
    if (type < 0) {
        if (edit) {
            FrameDestroy(edit);
            FrameInvalidateLayout(m_frameId);
        }
        return;
    }
    // The type counts only when the edit is made. An existing edit stays as it is, so switching to
    // another type takes a call with a negative type first.
    if (edit)
        return;
    const FrameId made = FrameCreate(m_frameId, 0x300, GUILD_CATEGORY_CHILD_INVITE, GuildInviteEditProc, reinterpret_cast<void *>((uintptr_t)type), nullptr);
    FrameShow(made, IsOpen());
    FrameInvalidateLayout(m_frameId);
}

void GuildCategoryShowContents (FrameId category, bool show) {
    for (int32_t id : { GUILD_CATEGORY_CHILD_ROWS, GUILD_CATEGORY_CHILD_HINT, GUILD_CATEGORY_CHILD_INVITE })
        if (const FrameId child = FrameGetChild(category, id))
            FrameShow(child, show);
    // Stack derives the height from whether the rows are shown, so every change of visibility
    // needs a new layout, carried out at once here.
    FrameInvalidateLayout(category);
    FrameUpdateLayout(category);
}

void CGuildCategory::Toggled(bool open, uint32_t * collapsedMask, unsigned bit) {
    // Closing with bit 3 turns mask 0 into 0x8, and opening clears it again. Without a mask, or
    // with a bit from 32 up, the contents still follow the header but nothing is remembered.
    if (collapsedMask && bit < 32) {
        if (open)
            *collapsedMask &= ~(1u << bit);
        else
            *collapsedMask |= 1u << bit;
    }
    GuildCategoryShowContents(m_frameId, open);
}

void CGuildCategory::RowsNotify(const FrameNotify & n) {
    if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
        // The outer list selects this category and clears the others'.
        FrameNotifyParent(m_frameId, GUILD_CATEGORY_NOTIFY_SELECTING, 0, nullptr);
        // Sent after the selecting notification, so the other categories are dealt with before the
        // new row id goes up to the list.
        FrameNotifyParent(m_frameId, GUILD_CATEGORY_NOTIFY_SELECTED, n.value, nullptr);
    } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM) {
        // An activating row sends no value of its own; its child id within the rows serves as the
        // row id.
        if (const FrameNotify * inner = Unwrap(n); inner && inner->notifyId == GUILD_ROW_NOTIFY_ACTIVATE)
            FrameNotifyParent(m_frameId, GUILD_CATEGORY_NOTIFY_ACTIVATED, (uint32_t)inner->childId, nullptr);
    }
}

void CGuildCategory::OnChildNotify(const FrameNotify & n) {
    if (n.childId == GUILD_CATEGORY_CHILD_HEADER && n.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED)
        Toggled(n.value != 0, CollapsedMask(), CollapsedBit());
    else if (n.childId == GUILD_CATEGORY_CHILD_ROWS)
        RowsNotify(n);
}

namespace {

// Header on top over the full width; below it, indented, half a line, the
// hint, the invite edit and the rows, each followed by its gap.
template <class F>
float Stack (FrameId category, float width, float height, F place) {
    MathVec2 size{};
    float y = 0;
    const FrameId header = FrameGetChild(category, GUILD_CATEGORY_CHILD_HEADER);
    FrameMeasure(&size, header, { width, height });
    place(header, 0.0f, y, width, size.y);
    y += size.y;
    // The rows' visibility stands for the open state here, not the header's answer. A collapsed
    // category is exactly as high as its header.
    const bool open = FrameIsShown(FrameGetChild(category, GUILD_CATEGORY_CHILD_ROWS));
    if (!open)
        return y;
    const float inner = std::max(0.0f, width - GUILD_INDENT);
    y += GUILD_LINE / 2;
    const FrameId hint = FrameGetChild(category, GUILD_CATEGORY_CHILD_HINT);
    const FrameId edit = FrameGetChild(category, GUILD_CATEGORY_CHILD_INVITE);
    if (hint) {
        FrameMeasure(&size, hint, { inner, height });
        place(hint, GUILD_INDENT, y, inner, size.y);
        // With a header of 20, a hint of 30 and rows of 100, the hint starts at 28, the rows at
        // 74, and the total is 174. An edit of 24 would start at 66, half a line below the hint,
        // and push the rows to 106.
        y += size.y + (edit ? GUILD_LINE / 2 : GUILD_LINE);
    }
    if (edit) {
        FrameMeasure(&size, edit, { inner, height });
        place(edit, GUILD_INDENT, y, inner, size.y);
        y += size.y + GUILD_LINE;
    }
    const FrameId rows = FrameGetChild(category, GUILD_CATEGORY_CHILD_ROWS);
    FrameMeasure(&size, rows, { inner, height });
    place(rows, GUILD_INDENT, y, inner, size.y);
    return y + size.y;
}

} // namespace

void GuildCategoryLayout (FrameId category, const FrameMsgLayout & layout) {
    // Placed from the top: frame coordinates grow upward.
    Stack(category, layout.width, layout.height, [&] (FrameId f, float x, float top, float w, float h) {
        // Turns a distance from the top into a bottom edge: in a height of 174, a header of 20 at
        // top 0 gets y 154, and rows of 100 at top 74 get y 0.
        FrameSetRect(f, { x, layout.height - top - h }, { w, h });
    });
}

void GuildCategoryMeasure (FrameId category, FrameMsgMeasure & measure) {
    if (!measure.size)
        return;
    // Runs the same stacking as the layout with a place step that does nothing, so a spacing
    // changed in Stack changes both.
    const float height = Stack(category, measure.width, measure.height, [] (FrameId, float, float, float, float) {});
    *measure.size = { measure.width, height };
}

void CGuildCategory::OnLayout(const FrameMsgLayout & layout) {
    GuildCategoryLayout(m_frameId, layout);
}

void CGuildCategory::OnMeasure(const FrameMsgMeasure & measure) {
    // The copy only drops the const; its size pointer still leads to the caller's result.
    FrameMsgMeasure m = measure;
    GuildCategoryMeasure(m_frameId, m);
}
