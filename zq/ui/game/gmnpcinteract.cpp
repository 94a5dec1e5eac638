// The NPC interaction window: the speaker's name, edge buttons and a
// scroll view whose page holds the speech and the answer options; the
// page sends one answer, the value of the option chosen.
#include "zq/ui/game/gmnpcinteract.h"
#include "zq/ui/game/gmview.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/agent/agent.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charinteract.h"
#include "zq/gadget/cli/gadgetcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

namespace {

// Runs a dialogue in nested frames: a window with the name and edge buttons, a page with the
// speech and options, and one frame per option. The opening record passes from the window to the
// page, which turns dialog button broadcasts and the links of its speech into options, or hands
// edge buttons up to the window. A choice comes back to the page as a notification, and the page
// sends the first answer to the server-facing client calls and drops later ones. The options share
// two image lists, created at class init and closed at class term.
constexpr uint32_t TEXT_LINK = 8; // argument 7: the link's text
constexpr uint32_t SPEECH_COLOR = 0xfff0f0f0;
constexpr float OPTION_WIDTH_MAX = 250;
constexpr float OPTION_GAP = 4;
constexpr float WINDOW_WIDTH_MIN = 272;
constexpr float EDGE_BUTTON_WIDTH_MIN = 100;
constexpr float VIEW_HEIGHT_MAX = 350;
constexpr uint32_t ART_OPTION = 134696;
constexpr uint32_t ART_OPTION_HOVER = 134698;
constexpr uint32_t OPTION_STATE_HOVER = 1;
constexpr uint32_t OPTION_STATE_PRESSED = 2;
constexpr int32_t OPTION_CHILD_LABEL = 0;
constexpr int32_t OPTION_CHILD_ICON = 1;

// Link ids of the speech with an icon type of their own.
struct LinkType {
    uint32_t linkId;
    uint32_t type;
};
// The second number is an option type, which in turn selects the icon: link 127 has type 26, and
// entry 26 of s_icons is small image 14. A link id that is not listed gets LINK_TYPE_DEFAULT,
// whose entry is small image 0.
constexpr LinkType s_linkTypes[] = { { 127, 26 }, { GM_NPC_VALUE_CLOSE, 15 }, { 130, 21 } };
constexpr uint32_t LINK_TYPE_DEFAULT = 11;

constexpr int32_t L (int32_t index) {
    return index;
}
constexpr int32_t S (int32_t index) {
    return GM_NPC_ICON_SMALL | index;
}
// Indexed by option type. The indices are even because each image is followed by its hover version
// at the next odd index, as OnMouseFrame expects. Keep one entry per type: the array has a fixed
// size, so a left-out entry would shift the later ones and leave a zero at the end, which reads as
// large image 0.
constexpr int32_t s_icons[GM_NPC_TYPE_NONE] = {
    L(20),
    L(12),
    L(14),
    L(2),
    L(16),
    L(8),
    L(10),
    L(6),
    L(22),
    L(18), //
    L(24),
    S(0),
    GM_NPC_ICON_NONE,
    S(10),
    S(12),
    S(2),
    L(0),
    L(2),
    S(4),
    S(20), //
    S(18),
    S(6),
    S(8),
    L(4),
    S(10),
    S(12),
    S(14),
    GM_NPC_ICON_NONE,
    S(16),
};

HFrameImageList s_iconLargeImageList;
// The agent whose dialogue the view opened last.
unsigned s_vendorAgent;
HFrameImageList s_iconSmallImageList;

float TextLine (FrameId frame) {
    return FrameGetTextHeight(frame);
}

// A null or hidden frame measures 0 by 0, so callers can pass a child that was not created and it
// takes no room.
MathVec2 Measure (FrameId frame, float width, float height) {
    MathVec2 size = { 0, 0 };
    if (frame && FrameIsVisible(frame))
        FrameMeasure(&size, frame, { width, height });
    return size;
}

// The options of the page (server and link options) in child order.
template <class TFn>
void EachOption (FrameId page, TFn fn) {
    // The next sibling is looked up from the child after fn has run, so fn must not destroy or
    // reorder the child it is given.
    for (FrameId child = FrameGetRelative(page, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(page, FRAME_REL_NEXT_CHILD, child)) {
        const int32_t id = FrameGetChildId(child);
        if (id == GM_NPC_PAGE_SERVER_OPTION || id == GM_NPC_PAGE_LINK_OPTION)
            fn(child);
    }
}

// One clickable answer with an optional icon and a label. It does not send anything itself; it
// reports its type, value and extra id to the page, which decides what the choice does.
class COption : public UiCtlInstance {
public:
    uint32_t m_type = GM_NPC_TYPE_NONE;
    uint32_t m_value = 0;
    uint32_t m_extraId = 0;
    uint32_t m_state = 0;

    FrameId Label () const { return FrameGetChild(m_frameId, OPTION_CHILD_LABEL); }
    FrameId Icon () const { return FrameGetChild(m_frameId, OPTION_CHILD_ICON); }

    // Without a param the type stays GM_NPC_TYPE_NONE, which gives no icon and an empty label.
    void OnCreate (void * param) override {
        if (const GmDialogButton * b = static_cast<const GmDialogButton *>(param)) {
            m_type = b->type;
            m_value = b->value;
            m_extraId = b->extraId;
        }
        const int32_t icon = GmNpcOptionIcon(m_type);
        if (icon != GM_NPC_ICON_NONE) {
            // The flag bit picks the image list and is masked off to leave the index.
            // GM_NPC_ICON_NONE has to be ruled out first, since it is a marker and not an index.
            const bool small = (icon & GM_NPC_ICON_SMALL) != 0;
            const CtlImageListImage image = { small ? s_iconSmallImageList : s_iconLargeImageList, icon & ~GM_NPC_ICON_SMALL };
            FrameCreate(m_frameId, 0, OPTION_CHILD_ICON, CtlImageListProc, const_cast<CtlImageListImage *>(&image), nullptr);
        }
        const FrameId label = FrameCreate(m_frameId, 0x300, OPTION_CHILD_LABEL, CtlTextMlProc, nullptr, nullptr);
        FrameSetTextStyle(label, 3);
        FrameSetMouseFlags(label, 0, 0xffffffff);
        const GmDialogButton * b = static_cast<const GmDialogButton *>(param);
        if (b && b->codedLabel) {
            // A label that fails validation is logged and left blank, but the option still exists
            // and can still be chosen.
            if (TextValidateCoded(b->codedLabel))
                CtlTextMlSetCodedText(label, b->codedLabel);
            else
                LogMsg(1, "NPC dialogue: option %u has a label that is not coded text", m_value);
        }
        FrameSubscribe(m_frameId, FRAME_MSG_MOUSE_FRAME);
    }
    void OnMouseFrame (const FrameMsgMouseFrame & m) {
        // The icon and label are children of the option, so a pointer over either of them still
        // counts as hovering over the option.
        const bool hover = m.current && (m.current == m_frameId || FrameIsAncestor(m_frameId, m.current));
        // The message arrives for pointer changes elsewhere too; returning when the state is
        // unchanged avoids needless repainting.
        if (hover == ((m_state & OPTION_STATE_HOVER) != 0))
            return;
        m_state = hover ? (m_state | OPTION_STATE_HOVER) : (m_state & ~OPTION_STATE_HOVER);
        if (const FrameId icon = Icon()) {
            const int32_t index = CtlImageListGetIndex(icon);
            // Setting or clearing the lowest bit switches between the pair of images: 20 becomes
            // 21 on hover and 20 again afterwards.
            FrameSendMessage(icon, CTL_IMAGELIST_MSG_SET_INDEX, reinterpret_cast<void *>((uintptr_t)(hover ? index | 1 : index & ~1)), nullptr);
        }
        // While the window is being destroyed the pointer leaves options
        // whose label has already gone.
        if (const FrameId label = Label())
            FrameSetTextStyle(label, hover ? 5 : 3);
        FrameInvalidateLayers(m_frameId, 1);
    }
    void Choose () {
        // The choice lives on the stack, so whoever receives the notification must read it before
        // returning.
        const GmNpcChoice choice = { m_type, m_value, m_extraId };
        FrameNotifyParent(m_frameId, GM_NPC_NOTIFY_CHOSEN, 0, const_cast<GmNpcChoice *>(&choice));
    }
    void OnMouseDown (const FrameMsgMouse & m) override {
        if (m.button != 0)
            return;
        m_state |= OPTION_STATE_PRESSED;
        // The pressed state changes the margins, so a new layout is needed to move the content.
        FrameInvalidateLayout(m_frameId);
    }
    void OnMouseUp (const FrameMsgMouse & m) override {
        // A release counts only if the press began on this option, so dragging onto it from
        // elsewhere chooses nothing.
        if (m.button != 0 || !(m_state & OPTION_STATE_PRESSED))
            return;
        m_state &= ~OPTION_STATE_PRESSED;
        FrameInvalidateLayout(m_frameId);
        // Releasing away from the option cancels the press. Choose comes last because a closing
        // choice can destroy this frame, and no member is touched after it.
        if (m.underMouse)
            Choose();
    }
    // Both sets add up to 8 in each direction, so pressing shifts the content without changing the
    // size of its area.
    void OnGetMargins (MathRect * margins) override {
        // Left, bottom, right, top: pressed, the content moves one unit
        // right and one down.
        if (m_state & OPTION_STATE_PRESSED)
            *margins = { 5, 3, 3, 5 };
        else
            *margins = { 4, 4, 4, 4 };
    }
    void OnPaintLayers (const FrameMsgUpdateContent & u) override {
        if (!(u.invalidLayers & 1))
            return;
        const uint32_t art = (m_state & OPTION_STATE_HOVER) ? ART_OPTION_HOVER : ART_OPTION;
        FrameAddArtGridContentThirds(m_frameId, u.rect, UiArtPath(art).chars, { 32, 32 }, 7, 0, 0, nullptr);
    }
    // The width includes a gap of 4 after the icon, which OnLayout takes off again when it sizes
    // the icon. Without an icon the width is 0, but the height of 16 remains as the least content
    // height.
    MathVec2 IconPart () const {
        if (const FrameId icon = Icon()) {
            MathVec2 size = Measure(icon, 0, 0);
            size.x += 4;
            return size;
        }
        return { 0, 16 };
    }
    void OnLayout (const FrameMsgLayout & l) override {
        const MathVec2 icon = IconPart();
        if (const FrameId frame = Icon())
            FrameSetRect(frame, { 0, (l.height - (icon.y)) / 2 }, { icon.x - 4, icon.y });
        const float left = icon.x;
        const float width = l.width > left ? l.width - left : 0;
        // The label is centred in what the icon leaves over. With a content width of 240, an icon
        // 32 wide and a label 100 wide, left is 36, width is 204 and the label starts at 36 + 52 =
        // 88.
        const MathVec2 label = Measure(Label(), width, l.height);
        FrameSetRect(Label(), { left + (width - label.x) / 2, (l.height - label.y) / 2 }, label);
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        const MathVec2 icon = IconPart();
        const MathVec2 label = Measure(Label(), m.width > icon.x ? m.width - icon.x : 0, m.height);
        m.size->x = icon.x + label.x;
        m.size->y = icon.y > label.y ? icon.y : label.y;
    }
};

// Holds the speech above a column of options and owns the rule that one dialogue page gives at
// most one answer. Server options arrive by broadcast and link options come from the speech text,
// but both end in OnChosen.
class CPage : public UiCtlInstance {
public:
    // The first live server option, used as the anchor when link options are ordered. Link options
    // never set it.
    FrameId m_firstOption = 0;
    // Set by the first answer and never cleared, so a new dialogue needs a new page.
    bool m_answered = false;
    uint32_t m_kind = GM_NPC_KIND_CHARACTER;
    // The answer value held back while a web page prompt is open; 0 means that none is waiting.
    uint32_t m_pending = 0;

    void OnCreate (void * param) override {
        const GmNpcInteraction * record = static_cast<const GmNpcInteraction *>(param);
        // A page refused here has no speech and no subscriptions, so it stays empty and receives
        // no button broadcasts.
        if (!record || !GmNpcInteractionIsWhole(*record)) {
            LogMsg(1, "NPC dialogue: opened without a whole coded text");
            return;
        }
        m_kind = record->kind;
        const FrameId speech = FrameCreate(m_frameId, 0x4300, GM_NPC_PAGE_SPEECH, CtlTextMlProc, nullptr, nullptr);
        CtlTextMlSetTextColor(speech, SPEECH_COLOR);
        CtlTextMlSetCodedText(speech, record->codedText);
        FrameSubscribe(m_frameId, UI_MSG_DIALOG_BUTTON);
        FrameSubscribe(m_frameId, UI_MSG_URL_PROMPT_DECLINED);
        FrameSubscribe(m_frameId, UI_MSG_URL_OPENED);
    }
    void Answer (uint32_t value) {
        if (m_answered)
            return;
        // Marked before the send, so a call that comes back into the page during the send cannot
        // answer twice.
        m_answered = true;
        if (m_kind == GM_NPC_KIND_GADGET)
            CharCliSendGadgetInteract(value);
        else
            CharCliSendInteract(value);
    }
    void AddOption (const GmDialogButton & b) {
        // Edge buttons belong to the window, so the page only checks the label and passes the
        // record up. Unlike an ordinary option, an edge button with a bad label is dropped
        // altogether.
        if (b.type == GM_NPC_TYPE_EDGE_BUTTON) {
            if (!b.codedLabel || !TextValidateCoded(b.codedLabel)) {
                LogMsg(1, "NPC dialogue: edge button %u has a label that is not coded text", b.value);
                return;
            }
            FrameNotifyParent(m_frameId, GM_NPC_NOTIFY_EDGE_BUTTON, 0, const_cast<GmDialogButton *>(&b));
            return;
        }
        const FrameId option = FrameCreate(m_frameId, 0x300, GM_NPC_PAGE_SERVER_OPTION, NpcOptionProc, const_cast<GmDialogButton *>(&b), nullptr);
        if (!option)
            return;
        FrameSetUserData(option, b.value);
        FrameReorder(option, 1, 0);
        // The validity test replaces an anchor whose frame has since been destroyed.
        if (!m_firstOption || !FrameIsValid(m_firstOption))
            m_firstOption = option;
        FrameInvalidateLayout(m_frameId);
    }
    void OnChosen (const GmNpcChoice & c) {
        // Closing sends no answer; the null param just tells the window to close.
        if (c.value == GM_NPC_VALUE_CLOSE) {
            FrameNotifyParent(m_frameId, GM_NPC_NOTIFY_CHOSEN, 0, nullptr);
            return;
        }
        // An option with value 7 and a known URL id opens the page and leaves 7 in m_pending until
        // OnUrlDone sends it. A web page option with an extra id of 0 skips this and is answered
        // at once.
        if (c.type == GM_NPC_TYPE_WEB_PAGE && c.extraId) {
            // The answer waits for the page to open or be declined; a URL
            // id the table does not hold opens nothing, and nothing waits.
            if (m_answered)
                return;
            if (UiOpenUrlId(c.extraId))
                m_pending = c.value;
            else
                LogMsg(1, "NPC dialogue: option %u names no web page %u", c.value, c.extraId);
            return;
        }
        Answer(c.value);
    }
    void OnLinks (const CtlTextMlAnchors & links) {
        // Each report of links replaces the previous set. The child is looked up afresh every time
        // because the last one found has just been destroyed.
        for (FrameId child = FrameGetChild(m_frameId, GM_NPC_PAGE_LINK_OPTION); child; child = FrameGetChild(m_frameId, GM_NPC_PAGE_LINK_OPTION))
            FrameDestroy(child);
        for (unsigned i = 0; links.anchors && i < links.count; ++i) {
            const CtlTextMlAnchor & a = links.anchors[i];
            const uint32_t id = (uint32_t)a.anchorId;
            uint32_t type = LINK_TYPE_DEFAULT;
            for (const LinkType & t : s_linkTypes) {
                if (t.linkId == id)
                    type = t.type;
            }
            // The link id doubles as the answer value, so a link with the id GM_NPC_VALUE_CLOSE
            // closes the window. The extra id of 0 keeps link options out of the web page path.
            const GmDialogButton b = { type, TextEncodeFormat(TEXT_LINK, 7, a.text, 0), id, 0 };
            const FrameId option = FrameCreate(m_frameId, 0x300, GM_NPC_PAGE_LINK_OPTION, NpcOptionProc, const_cast<GmDialogButton *>(&b), nullptr);
            if (!option)
                continue;
            FrameSetUserData(option, id);
            if (m_firstOption && FrameIsValid(m_firstOption))
                FrameReorder(option, 1, m_firstOption);
            else
                FrameReorder(option, 1, 0);
        }
        FrameInvalidateLayout(m_frameId);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.notifyId != GM_NPC_NOTIFY_CHOSEN)
            return;
        // The same notification id carries different data by sender: from the speech, value is a
        // pointer to the anchors, while from an option, param is the choice.
        if (n.childId == GM_NPC_PAGE_SPEECH) {
            if (const CtlTextMlAnchors * links = reinterpret_cast<const CtlTextMlAnchors *>((uintptr_t)n.value))
                OnLinks(*links);
        } else if ((n.childId == GM_NPC_PAGE_SERVER_OPTION || n.childId == GM_NPC_PAGE_LINK_OPTION) && n.param) {
            OnChosen(*static_cast<const GmNpcChoice *>(n.param));
        }
    }
    // Opening and declining the page both release the held answer. If another option was answered
    // in the meantime, the held value is discarded.
    void OnUrlDone () {
        // Only an answer that waits is sent.
        if (m_pending && !m_answered)
            Answer(m_pending);
        m_pending = 0;
    }
    // Measures and places with the same arithmetic, so the two cannot disagree; y runs upward and
    // top is the upper edge. With w 300, top 400, a speech 60 high, a text line of 16 and two
    // options 24 high, the speech sits at 340, the options at 300 and 272, both 250 wide from x
    // 25, and the result is 128. Measuring with top 0 gives the same 128.
    float Stack (float w, float top, bool place) {
        const FrameId speech = FrameGetChild(m_frameId, GM_NPC_PAGE_SPEECH);
        const MathVec2 said = Measure(speech, w, 0);
        if (place && speech)
            FrameSetRect(speech, { 0, top - said.y }, { w, said.y });
        float y = top - said.y - TextLine(m_frameId);
        const float width = w < OPTION_WIDTH_MAX ? w : OPTION_WIDTH_MAX;
        bool first = true;
        EachOption(m_frameId, [&] (FrameId option) {
            if (!first)
                y -= OPTION_GAP;
            first = false;
            const MathVec2 size = Measure(option, width, 0);
            if (place)
                FrameSetRect(option, { (w - width) / 2, y - size.y }, { width, size.y });
            y -= size.y;
        });
        return top - y;
    }
    void OnLayout (const FrameMsgLayout & l) override { Stack(l.width, l.height, true); }
    void OnMeasure (const FrameMsgMeasure & m) override {
        m.size->x = m.width;
        m.size->y = Stack(m.width, 0, false);
    }
    // Returns true for the messages the page handles itself, with an answer of 0, and false to
    // leave the message to others. The answer message carries its value in the msg pointer itself,
    // so it must not be dereferenced.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t * answer) {
        CPage * page = static_cast<CPage *>(UiCtlInstance::Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_DIALOG_BUTTON:
                if (const GmDialogButton * b = static_cast<const GmDialogButton *>(msg))
                    page->AddOption(*b);
                break;
            case UI_MSG_URL_PROMPT_DECLINED:
            case UI_MSG_URL_OPENED:
                page->OnUrlDone();
                break;
            case GM_NPC_PAGE_MSG_ANSWER:
                page->Answer((uint32_t) reinterpret_cast<uintptr_t>(msg));
                break;
            default:
                return false;
        }
        *answer = 0;
        return true;
    }
};

// Frames the page with a name at the top and a row of edge buttons at the bottom. It talks to the
// page through the view: answers are sent to the view, and the page's notifications arrive under
// the view's child id.
class CWindow : public UiCtlInstance {
public:
    FrameId View () const { return FrameGetChild(m_frameId, GM_NPC_WINDOW_VIEW); }
    FrameId Name () const { return FrameGetChild(m_frameId, GM_NPC_WINDOW_NAME); }

    void OnCreate (void * param) override {
        const GmNpcInteraction * record = static_cast<const GmNpcInteraction *>(param);
        if (record && record->kind == GM_NPC_KIND_GADGET) {
            // Only a live object has a name to show.
            unsigned def = 0;
            void * data = nullptr;
            // The agent id can outlive its agent or belong to another kind of agent, so both are
            // checked before the name is asked for.
            const bool live = AgentGetDef(record->agentId, &def, &data) && def == ZQ_AGENTDEF_GADGET;
            if (const wchar_t * name = live ? GadgetCliGetName(record->agentId) : nullptr; name && name[0]) {
                const FrameId frame = FrameCreate(m_frameId, 0x300, GM_NPC_WINDOW_NAME, CtlTextProc, const_cast<wchar_t *>(name), nullptr);
                FrameSetTextStyle(frame, 8);
            }
        }
        const FrameId view = FrameCreate(m_frameId, 0x20300, GM_NPC_WINDOW_VIEW, UiCtlViewProc, nullptr, nullptr);
        const CtlViewFrameDef page = { 0, NpcDialogueProc, param };
        FrameSendMessage(view, CTL_VIEW_MSG_SET_PAGE, const_cast<CtlViewFrameDef *>(&page), nullptr);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == GM_NPC_WINDOW_EDGE_BUTTON && n.notifyId == CTL_BTN_NOTIFY_CLICK) {
            // The button's user data is its answer value. The window stays open after the click,
            // since only the close notification calls FrameClose here.
            FrameSendMessage(View(), GM_NPC_PAGE_MSG_ANSWER, reinterpret_cast<void *>((uintptr_t)FrameGetUserData(n.frameId)), nullptr);
        } else if (n.childId == GM_NPC_WINDOW_VIEW && n.notifyId == GM_NPC_NOTIFY_CHOSEN) {
            FrameClose(m_frameId);
        } else if (n.childId == GM_NPC_WINDOW_VIEW && n.notifyId == GM_NPC_NOTIFY_EDGE_BUTTON && n.param) {
            const GmDialogButton & b = *static_cast<const GmDialogButton *>(n.param);
            const FrameId button = FrameCreate(m_frameId, 0x20300, GM_NPC_WINDOW_EDGE_BUTTON, UiCtlBtnProc, const_cast<wchar_t *>(b.codedLabel), nullptr);
            if (!button)
                return;
            FrameSetUserData(button, b.value);
            FrameReorder(button, 0, 0);
            FrameInvalidateLayout(m_frameId);
        }
    }
    template <class TFn>
    void EachEdgeButton (TFn fn) const {
        for (FrameId child = FrameGetRelative(m_frameId, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(m_frameId, FRAME_REL_NEXT_CHILD, child)) {
            if (FrameGetChildId(child) == GM_NPC_WINDOW_EDGE_BUTTON)
                fn(child);
        }
    }
    MathVec2 EdgeButton (FrameId button) const {
        MathVec2 size = Measure(button, 0, 0);
        if (size.x < EDGE_BUTTON_WIDTH_MIN)
            size.x = EDGE_BUTTON_WIDTH_MIN;
        return size;
    }
    void OnLayout (const FrameMsgLayout & l) override {
        const MathVec2 name = Measure(Name(), l.width, l.height);
        if (const FrameId frame = Name())
            FrameSetRect(frame, { 0, l.height - name.y }, name);
        float right = l.width;
        float row = 0;
        EachEdgeButton([&] (FrameId button) {
            const MathVec2 size = EdgeButton(button);
            // Buttons are packed from the right edge leftward, so the first in child order is the
            // rightmost. In a window 300 wide, buttons of 100 and 120 start at 200 and 80.
            right -= size.x;
            FrameSetRect(button, { right, 0 }, size);
            row = size.y > row ? size.y : row;
        });
        // One text line is kept free under the name, and also when there is no name. If the name
        // and buttons leave no room, the view gets a height of 0 rather than a negative one.
        const float top = l.height - name.y - TextLine(m_frameId);
        FrameSetRect(View(), { 0, row }, { l.width, top > row ? top - row : 0 });
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        float buttons = 0;
        float row = 0;
        EachEdgeButton([&] (FrameId button) {
            const MathVec2 size = EdgeButton(button);
            buttons += size.x;
            row = size.y > row ? size.y : row;
        });
        // Three buttons of 100 widen the window to 300, while two need only 200 and leave it at
        // 272.
        const float w = buttons > WINDOW_WIDTH_MIN ? buttons : WINDOW_WIDTH_MIN;
        const MathVec2 name = Measure(Name(), w, m.height);
        // Caps only the height offered to the view; the name, the gap and the button row are added
        // on top of it.
        const float available = m.height < VIEW_HEIGHT_MAX ? m.height : VIEW_HEIGHT_MAX;
        const MathVec2 view = Measure(View(), w, available);
        m.size->x = w;
        m.size->y = row + name.y + TextLine(m_frameId) + view.y;
    }
};

} // namespace

bool GmNpcInteractionIsWhole (const GmNpcInteraction & record) {
    return record.codedText && record.codedText[0] && TextValidateCoded(record.codedText);
}

// Types from GM_NPC_TYPE_NONE upward are outside the table and get no icon, so a type received
// from elsewhere cannot index past the end.
int32_t GmNpcOptionIcon (uint32_t type) {
    return type < GM_NPC_TYPE_NONE ? s_icons[type] : GM_NPC_ICON_NONE;
}

// An empty text returns 0 silently, while a text that is present but not coded is logged as well.
FrameId GmViewOpenNpcInteract (FrameId view, const GmNpcInteraction & record) {
    if (!GmNpcInteractionIsWhole(record)) {
        if (record.codedText && record.codedText[0])
            LogMsg(1, "NPC dialogue: a text that is not coded text opens nothing");
        return 0;
    }
    return GmViewOpenDialog(view, DLG_NPC_INTERACT, true, const_cast<GmNpcInteraction *>(&record));
}

// A missing or empty text is the request to close the dialogue. Otherwise the open NPC dialogs are
// closed before the new one is created.
void GmViewOnNpcInteract (FrameId view, const UiMsgGadgetText * msg) {
    if (!msg || !msg->text || !msg->text[0]) {
        GmViewOpenDialog(view, DLG_NPC_INTERACT, false, nullptr);
        return;
    }
    GmViewCloseNpcDialogs(view);
    const GmNpcInteraction record = { GM_NPC_KIND_GADGET, msg->value, msg->text };
    // The agent is remembered only once the window has opened, so a refused text leaves the
    // earlier agent in place. Closing the dialogue does not clear it either.
    if (GmViewOpenNpcInteract(view, record))
        s_vendorAgent = msg->value;
}

unsigned GmViewGetVendorAgent () {
    return s_vendorAgent;
}

void GmViewSetVendorAgent (unsigned agentId) {
    s_vendorAgent = agentId;
}

int32_t NpcInteractProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CWindow>(hdr, msg, result);
}

int32_t NpcDialogueProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CPage>(hdr, msg, result);
}

int32_t NpcOptionProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            // The count of 26 covers large indices 0 to 25, which is index 24 of the table plus
            // its hover image; the small list's 22 likewise ends at 21.
            s_iconLargeImageList = FrameImageListCreate(2, 7, 0, { 32, 32 }, { 256, 128 }, UiArtPath(144536).chars, 26);
            s_iconSmallImageList = FrameImageListCreate(2, 7, 0, { 16, 16 }, { 128, 64 }, UiArtPath(144537).chars, 22);
            return 0;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_iconLargeImageList);
            HandleCloseSafe(s_iconSmallImageList);
            s_iconLargeImageList = nullptr;
            s_iconSmallImageList = nullptr;
            return 0;
        case CTL_MSG_ACCELERATOR:
            // An accelerator that activates chooses the option as a click.
            if (hdr.param && *hdr.param && msg && static_cast<const uint32_t *>(msg)[1] == 1) {
                // The result is written before Choose, because the choice may close the window and
                // take this option with it.
                if (result)
                    *static_cast<int32_t *>(result) = 1;
                static_cast<COption *>(UiCtlInstance::Ptr(hdr))->Choose();
                return 0;
            }
            break;
        case FRAME_MSG_MOUSE_FRAME:
            // The instance pointer is tested first because this message is handled here, ahead of
            // UiCtlInstanceProc, and can be reached without an instance.
            if (hdr.param && *hdr.param && msg)
                static_cast<COption *>(UiCtlInstance::Ptr(hdr))->OnMouseFrame(*static_cast<const FrameMsgMouseFrame *>(msg));
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    return UiCtlInstanceProc<COption>(hdr, msg, result);
}
