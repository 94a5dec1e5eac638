// The help guide window: a search of the help wiki and, in a scroll view,
// the page of help links.
#include "zq/ui/game/gm.h"

#include "base/services/url.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

namespace {

// Builds the window from two frame classes. CWindow holds the search button, its box, a separator
// and a scroll view, and turns a click or Enter into a URL to open. CPage is the page inside that
// view: two lists of link groups under headings. Each group is asked at creation whether it has
// pages, and later reports changes through its list, which shows or hides it. Both classes place
// children with y growing upwards from the bottom edge.
constexpr uint32_t TEXT_SEARCH = 70138;
constexpr uint32_t TEXT_FIXED_PAGES = 69096;
constexpr uint32_t TEXT_MORE_PAGES = 70163;
constexpr float BUTTON_WIDTH_MIN = 100;
constexpr float SEARCH_GAP = 3;
constexpr float LIST_GAP = 12;
constexpr unsigned URL_CHARS = 1024;

// A missing child measures as zero, so the layouts carry on and give it no room.
MathVec2 Measure (FrameId frame, float width, float height) {
    MathVec2 size = { 0, 0 };
    if (frame)
        FrameMeasure(&size, frame, { width, height });
    return size;
}

// Keeps no child handles: the methods look children up by id when they need them, so the ids given
// in OnCreate must match those used later.
class CPage : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        // Both lists must exist before the AddGroup calls below, which find them by id.
        FrameCreate(m_frameId, 0x300, HELP_GUIDE_PAGE_FIXED_LIST, CtlFrameListProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x300, HELP_GUIDE_PAGE_GROUP_LIST, CtlFrameListProc, nullptr, nullptr);
        const FrameId fixed = FrameCreate(m_frameId, 0x80300, HELP_GUIDE_PAGE_FIXED_TEXT, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_FIXED_PAGES)), nullptr);
        FrameSetTextStyle(fixed, 8);
        const FrameId more = FrameCreate(m_frameId, 0x80300, HELP_GUIDE_PAGE_GROUP_TEXT, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_MORE_PAGES)), nullptr);
        FrameSetTextStyle(more, 8);
        AddGroup(HELP_GUIDE_PAGE_FIXED_LIST, 0, HELP_ENTRY_GROUP_FIXED);
        // The type numbers double as child ids within the list, so they must stay distinct there.
        for (unsigned type : { 0u, 4u, 3u, 2u, 1u })
            AddGroup(HELP_GUIDE_PAGE_GROUP_LIST, HELP_ENTRY_GROUP_STYLE_HEADER, type);
    }
    // A group is shown only while it has a page to open.
    void AddGroup (int32_t listId, uint32_t style, unsigned type) {
        const FrameId list = FrameGetChild(m_frameId, listId);
        // The type is passed twice: as the item's id, by which ShowGroup addresses it later, and
        // as the create parameter that tells the group what to hold.
        const FrameId group = CtlFrameListAddItem(list, style, (int32_t)type, HelpEntryGroupProc, reinterpret_cast<void *>((uintptr_t)type));
        // Starts at 0, so a group that leaves the answer untouched is hidden.
        uint32_t pages = 0;
        FrameSendMessage(group, HELP_ENTRY_GROUP_MSG_HAS_PAGES, &pages, nullptr);
        ShowGroup(list, (int32_t)type, pages != 0);
    }
    static void ShowGroup (FrameId list, int32_t code, bool show) {
        const CtlFrameListShow s = { code, show ? 1u : 0u };
        FrameSendMessage(list, CTL_FRAMELIST_MSG_SHOW_ITEM, const_cast<CtlFrameListShow *>(&s), nullptr);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if ((n.childId != HELP_GUIDE_PAGE_FIXED_LIST && n.childId != HELP_GUIDE_PAGE_GROUP_LIST) || n.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !n.value)
            return;
        // The list wraps its item's notification: value holds the address of the inner
        // FrameNotify, whose childId is the group's type and whose own value is nonzero while
        // there are pages. A null value is turned away above, before this cast.
        const FrameNotify & item = *reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
        if (item.notifyId == HELP_ENTRY_GROUP_NOTIFY_AVAILABLE)
            ShowGroup(FrameGetChild(m_frameId, n.childId), item.childId, item.value != 0);
    }
    // From the top: the fixed pages' heading and list, a gap, the other
    // groups' heading and list, each across the width.
    float Stack (float w, float top, bool place) {
        // y is the lower edge of the last child placed. With top 500, a heading 20 high goes to
        // 480, a list 100 high to 380, and the gap brings y to 368.
        float y = top;
        const int32_t order[] = { HELP_GUIDE_PAGE_FIXED_TEXT, HELP_GUIDE_PAGE_FIXED_LIST, -1, HELP_GUIDE_PAGE_GROUP_TEXT, HELP_GUIDE_PAGE_GROUP_LIST };
        for (const int32_t child : order) {
            // The -1 entry stands for the gap and has no frame.
            if (child < 0) {
                y -= LIST_GAP;
                continue;
            }
            const FrameId frame = FrameGetChild(m_frameId, child);
            const MathVec2 size = Measure(frame, w, 0);
            y -= size.y;
            if (place && frame)
                FrameSetRect(frame, { 0, y }, { w, size.y });
        }
        // The height used, which does not depend on top, so measuring and layout agree for the
        // same width.
        return top - y;
    }
    void OnLayout (const FrameMsgLayout & l) override { Stack(l.width, l.height, true); }
    void OnMeasure (const FrameMsgMeasure & m) override {
        m.size->x = m.width;
        // From top 0, y runs negative and the result is the plain sum of the heights. With place
        // false no child is moved while measuring.
        m.size->y = Stack(m.width, 0, false);
    }
};

class CWindow : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        const FrameId button = FrameCreate(m_frameId, 0x20100, HELP_GUIDE_CHILD_SEARCH, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_SEARCH)), nullptr);
        FrameSetClassFlags(button, UiCtlBtnProc, UI_CTL_BTN_MIN_WIDTH_100, 0);
        FrameCreate(m_frameId, 0x100, HELP_GUIDE_CHILD_SEARCH_BOX, UiCtlEditProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x2100, HELP_GUIDE_CHILD_SEPARATOR, UiCtlSeparatorProc, nullptr, nullptr);
        const FrameId view = FrameCreate(m_frameId, 0x20100, HELP_GUIDE_CHILD_VIEW, UiCtlViewProc, nullptr, nullptr);
        const CtlViewFrameDef page = { 0, HelpGuidePageProc, nullptr };
        FrameSendMessage(view, CTL_VIEW_MSG_SET_PAGE, const_cast<CtlViewFrameDef *>(&page), nullptr);
    }
    void Search () {
        // One more than the limit, for the terminator.
        wchar_t typed[HELP_GUIDE_SEARCH_CHARS_MAX + 1];
        CtlEditGetText(FrameGetChild(m_frameId, HELP_GUIDE_CHILD_SEARCH_BOX), HELP_GUIDE_SEARCH_CHARS_MAX + 1, typed);
        char url[URL_CHARS];
        // An empty box opens the wiki's main page instead of a search for nothing.
        if (typed[0])
            UrlBuildSearch(typed, URL_CHARS, url);
        else
            UrlGet(HELP_GUIDE_URL_WIKI, URL_CHARS, url);
        UiOpenUrl(url);
    }
    void OnChildNotify (const FrameNotify & n) override {
        // Enter does not call Search itself. It sends the button a click message, and the button's
        // click notification comes back here, so both ways share one path.
        if (n.childId == HELP_GUIDE_CHILD_SEARCH && n.notifyId == CTL_BTN_NOTIFY_CLICK)
            Search();
        else if (n.childId == HELP_GUIDE_CHILD_SEARCH_BOX && n.notifyId == CTL_EDIT_NOTIFY_ENTER)
            FrameSendMessage(FrameGetChild(m_frameId, HELP_GUIDE_CHILD_SEARCH), CTL_BTN_MSG_CLICK, nullptr, nullptr);
    }
    // The button at the right of the bottom edge, the box left of it on
    // its height; the separator above them; the view over the rest.
    void OnLayout (const FrameMsgLayout & l) override {
        const FrameId button = FrameGetChild(m_frameId, HELP_GUIDE_CHILD_SEARCH);
        MathVec2 size = Measure(button, l.width, l.height);
        // A button measured at 70 is widened to 100. In a window 400 wide it then starts at x 300,
        // and the box gets the 297 left after the gap.
        if (size.x < BUTTON_WIDTH_MIN)
            size.x = BUTTON_WIDTH_MIN;
        FrameSetRect(button, { l.width - size.x, 0 }, size);
        const FrameId box = FrameGetChild(m_frameId, HELP_GUIDE_CHILD_SEARCH_BOX);
        // Negative when the window is narrower than the button and the gap; the box then gets
        // width 0.
        const float rest = l.width - size.x - SEARCH_GAP;
        const MathVec2 boxSize = Measure(box, rest > 0 ? rest : 0, size.y);
        // Centred on the button's height: a box 24 high beside a button 30 high sits at y 3.
        FrameSetRect(box, { 0, (size.y - boxSize.y) / 2 }, { rest > 0 ? rest : 0, boxSize.y });
        const FrameId separator = FrameGetChild(m_frameId, HELP_GUIDE_CHILD_SEPARATOR);
        const MathVec2 line = Measure(separator, l.width, l.height);
        FrameSetRect(separator, { 0, size.y }, { l.width, line.y });
        const float top = size.y + line.y;
        // The view takes what is left above the separator, or height 0 when the window is too
        // short for any.
        FrameSetRect(FrameGetChild(m_frameId, HELP_GUIDE_CHILD_VIEW), { 0, top }, { l.width, l.height > top ? l.height - top : 0 });
    }
};

} // namespace

int32_t HelpGuideProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CWindow>(hdr, msg, result);
}

int32_t HelpGuidePageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CPage>(hdr, msg, result);
}
