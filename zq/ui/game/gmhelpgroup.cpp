// The help guide's groups of links.
#include "zq/ui/game/gm.h"

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

namespace {

constexpr uint32_t TEXT_NONE = 3;
constexpr uint32_t s_headerText[HELP_ENTRY_GROUP_TYPES] = { 69095, 70159, 70160, 70161, 70162, 69096 };
constexpr float INDENT = 18;

struct FixedPage {
    uint32_t textId;
    uint32_t urlId;
};
constexpr FixedPage s_fixedPages[] = { { 69093, 4 }, { 69091, 5 }, { 70158, 19 }, { 69090, 3 }, { 91435, 39 } };

// The open bit of each type, made with the first group (all open) and
// dropped with the last.
uint32_t s_openBits;
unsigned s_groups;

class CGroup final : public UiCtlInstance {
public:
    unsigned m_type = HELP_ENTRY_GROUP_TYPES;
    int32_t m_nextCode = 0;
    unsigned m_available = 0;

    FrameId List () const { return FrameGetChild(m_frameId, HELP_ENTRY_GROUP_CHILD_LIST); }
    FrameId Header () const { return FrameGetChild(m_frameId, HELP_ENTRY_GROUP_CHILD_HEADER); }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t * answer) {
        if (hdr.msgId != HELP_ENTRY_GROUP_MSG_HAS_PAGES)
            return false;
        if (msg)
            *static_cast<uint32_t *>(msg) = static_cast<CGroup *>(Ptr(hdr))->m_available ? 1 : 0;
        *answer = 0;
        return true;
    }

    void OnCreate (void * param) override {
        if (!s_groups++)
            s_openBits = (1u << HELP_ENTRY_GROUP_TYPES) - 1;
        const uintptr_t type = reinterpret_cast<uintptr_t>(param);
        if (type >= HELP_ENTRY_GROUP_TYPES) {
            LogMsg(2, "HelpEntryGroup: group type %u refused", (unsigned)type);
            return;
        }
        m_type = (unsigned)type;
        const bool open = HelpEntryGroupIsOpen(m_type);
        if (FrameTestStyles(m_frameId, HELP_ENTRY_GROUP_STYLE_HEADER)) {
            const FrameId header = FrameCreate(m_frameId, 0, HELP_ENTRY_GROUP_CHILD_HEADER, UiCtlGroupHeaderProc, const_cast<wchar_t *>(TextEncode(TEXT_NONE)), nullptr);
            FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, reinterpret_cast<void *>((uintptr_t)open), nullptr);
        }
        const FrameId list = FrameCreate(m_frameId, 0x300, HELP_ENTRY_GROUP_CHILD_LIST, CtlFrameListProc, nullptr, nullptr);
        FrameShow(list, open);
        Fill();
        if (const FrameId header = Header())
            FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_NAME, const_cast<wchar_t *>(TextEncode(s_headerText[m_type])), nullptr);
        if (m_type == 2)
            FrameSubscribe(m_frameId, UI_MSG_HELP_RECENT_MISSIONS_CHANGED);
        else if (m_type == 3)
            FrameSubscribe(m_frameId, UI_MSG_HELP_RECENT_SKILLS_CHANGED);
    }

    void OnDestroy () override {
        if (s_groups && !--s_groups)
            s_openBits = 0;
    }

    void Count (bool available) {
        if (available) {
            if (!m_available++)
                FrameNotifyParent(m_frameId, HELP_ENTRY_GROUP_NOTIFY_AVAILABLE, 1, nullptr);
        } else if (m_available && !--m_available)
            FrameNotifyParent(m_frameId, HELP_ENTRY_GROUP_NOTIFY_AVAILABLE, 0, nullptr);
    }

    void Show (int32_t code, bool show) {
        const CtlFrameListShow s = { code, show ? 1u : 0u };
        FrameSendMessage(List(), CTL_FRAMELIST_MSG_SHOW_ITEM, const_cast<CtlFrameListShow *>(&s), nullptr);
    }

    // A web link: its target is set by the caller's message, then its
    // availability counted and its label set.
    template <class FTarget>
    void AddEntry (const wchar_t label[], FTarget target) {
        const int32_t code = m_nextCode++;
        const FrameId item = CtlFrameListAddItem(List(), 0x1000, code, UiCtlWebLinkProc, nullptr);
        if (!item)
            return;
        target(item);
        uint32_t available = 0;
        FrameSendMessage(item, UI_CTL_WEB_LINK_MSG_IS_AVAILABLE, nullptr, &available);
        FrameSetUserData(item, available ? 1 : 0);
        if (available)
            Count(true);
        Show(code, available != 0);
        FrameSendMessage(item, UI_CTL_WEB_LINK_MSG_SET_TEXT, const_cast<wchar_t *>(label), nullptr);
    }

    void RemoveAll () {
        const FrameId list = List();
        for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c))
            if (FrameGetUserData(c))
                Count(false);
        FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        m_available = 0;
    }

    void Fill () {
        RemoveAll();
        if (m_type == HELP_ENTRY_GROUP_FIXED)
            for (const FixedPage & page : s_fixedPages)
                AddEntry(TextEncode(page.textId), [&] (FrameId item) { FrameSendMessage(item, UI_CTL_WEB_LINK_MSG_SET_URL, reinterpret_cast<void *>((uintptr_t)page.urlId), nullptr); });
    }

    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == HELP_ENTRY_GROUP_CHILD_HEADER && n.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED) {
            FrameShow(List(), n.value != 0);
            if (m_type < HELP_ENTRY_GROUP_TYPES) {
                if (n.value)
                    s_openBits |= 1u << m_type;
                else
                    s_openBits &= ~(1u << m_type);
            }
            FrameUpdateLayout(m_frameId);
            return;
        }
        if (n.childId != HELP_ENTRY_GROUP_CHILD_LIST || n.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !n.value)
            return;
        const FrameNotify & item = *reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
        if (item.notifyId == UI_CTL_WEB_LINK_NOTIFY_AVAILABLE && !FrameGetUserData(item.frameId)) {
            FrameSetUserData(item.frameId, 1);
            Count(true);
            Show(item.childId, true);
        } else if (item.notifyId == UI_CTL_WEB_LINK_NOTIFY_TEXT_READY && item.value == 0)
            FrameSendMessage(List(), CTL_FRAMELIST_MSG_PLACE_ITEM, reinterpret_cast<void *>((uintptr_t)item.childId), nullptr);
    }

    void OnInterface (uint32_t msgId) {
        if ((m_type == 2 && msgId == UI_MSG_HELP_RECENT_MISSIONS_CHANGED) || (m_type == 3 && msgId == UI_MSG_HELP_RECENT_SKILLS_CHANGED))
            Fill();
    }

    float Stack (float width, float top, bool place) {
        float y = top;
        float height = 0;
        if (const FrameId header = Header()) {
            MathVec2 size = { 0, 0 };
            FrameMeasure(&size, header, { width, 0 });
            y -= size.y;
            height += size.y;
            if (place)
                FrameSetRect(header, { 0, y }, size);
        }
        const FrameId list = List();
        if (list && FrameIsShown(list)) {
            const float w = width > INDENT ? width - INDENT : 0;
            MathVec2 size = { 0, 0 };
            FrameMeasure(&size, list, { w, 0 });
            y -= size.y;
            height += size.y;
            if (place)
                FrameSetRect(list, { INDENT, y }, { w, size.y });
        }
        return height;
    }
    void OnLayout (const FrameMsgLayout & l) override { Stack(l.width, l.height, true); }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { m.width, Stack(m.width, 0, false) };
    }
};

} // namespace

bool HelpEntryGroupIsOpen (unsigned type) {
    if (type >= HELP_ENTRY_GROUP_TYPES)
        return false;
    return !s_groups || (s_openBits & (1u << type)) != 0;
}

int32_t HelpEntryGroupProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId >= FRAME_MSG_INTERFACE && hdr.param && *hdr.param)
        static_cast<CGroup *>(UiCtlInstance::Ptr(hdr))->OnInterface(hdr.msgId);
    return UiCtlInstanceProc<CGroup>(hdr, msg, result);
}
