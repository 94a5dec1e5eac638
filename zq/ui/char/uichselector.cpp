// The slot strip of the character selection: a button a slot, laid out in
// a column, the selected one checked.
#include "zq/ui/char/uichselect.h"

#include "base/rtl/array.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"

#include <new>

namespace {

constexpr uint32_t TEXT_EMPTY_SLOT = 447;
constexpr float ROW_HEIGHT = 30;

struct Slot {
    bool named;
    wchar_t name[GC_CHARACTER_CHARS];
};

struct Selector {
    FrameId m_frame;
    TArray<Slot> m_slots{ 64 };
    int32_t m_current = -1;
};

void Check (const Selector & s) {
    for (unsigned i = 0; i < s.m_slots.Count(); ++i) {
        if (const FrameId button = FrameGetChild(s.m_frame, (int32_t)i))
            CtlBtnSetChecked(button, (int32_t)i == s.m_current);
    }
}

void Label (const Selector & s, unsigned index) {
    const FrameId button = FrameGetChild(s.m_frame, (int32_t)index);
    if (!button)
        return;
    if (s.m_slots[index].named)
        CtlBtnSetText(button, s.m_slots[index].name);
    else
        CtlBtnSetCodedText(button, TextEncode(TEXT_EMPTY_SLOT));
}

int32_t Find (const Selector & s, const wchar_t name[]) {
    for (unsigned i = 0; name && i < s.m_slots.Count(); ++i) {
        if (s.m_slots[i].named && !StrCmp(s.m_slots[i].name, name, GC_CHARACTER_CHARS))
            return (int32_t)i;
    }
    return -1;
}

} // namespace

int32_t UiChSelectorProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Selector * s = hdr.param ? static_cast<Selector *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            s = new (MemAlloc(sizeof(Selector), 0, __FILE__, __LINE__)) Selector{ hdr.frameId };
            *hdr.param = s;
            break;
        case FRAME_MSG_DESTROY:
            if (s) {
                s->~Selector();
                MemFree(s);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_LAYOUT: {
            const auto * layout = static_cast<const FrameMsgLayout *>(msg);
            for (unsigned i = 0; s && i < s->m_slots.Count(); ++i) {
                if (const FrameId button = FrameGetChild(hdr.frameId, (int32_t)i))
                    FrameSetRect(button, { 0, layout->height - ROW_HEIGHT * (float)(i + 1) }, { layout->width, ROW_HEIGHT - 4 });
            }
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
            if (!s || n.childId < 0 || (unsigned)n.childId >= s->m_slots.Count())
                break;
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK || n.notifyId == CTL_BTN_NOTIFY_CHECKED || n.notifyId == CTL_BTN_NOTIFY_UNCHECKED) {
                s->m_current = n.childId;
                Check(*s);
                const Slot & slot = s->m_slots[(unsigned)n.childId];
                UiChSelectorChoice choice = { slot.named ? slot.name : nullptr, 0, n.childId };
                FrameNotifyParent(hdr.frameId, UICH_SELECTOR_NOTIFY_CHOICE, 0, &choice);
                return 0;
            }
            break;
        }
        case UICH_SELECTOR_MSG_ADD: {
            const auto * pair = static_cast<const UiChSlotPair *>(msg);
            Slot slot = {};
            if (pair && pair->info && pair->info->characterName[0]) {
                slot.named = true;
                StrCopy(slot.name, pair->info->characterName, GC_CHARACTER_CHARS);
            }
            const unsigned index = s->m_slots.ArrayAdd(slot);
            FrameCreate(hdr.frameId, CTL_BTN_STYLE_CHECK | CTL_BTN_STYLE_PUSHLIKE, (int32_t)index, CtlBtnProc, nullptr, nullptr);
            Label(*s, index);
            Check(*s);
            FrameInvalidateLayout(hdr.frameId);
            return 0;
        }
        case UICH_SELECTOR_MSG_CLEAR:
            FrameDestroyChildren(hdr.frameId);
            s->m_slots.ArraySetCount(0);
            s->m_current = -1;
            return 0;
        case UICH_SELECTOR_MSG_SELECT: {
            const auto * name = static_cast<const wchar_t *>(msg);
            const int32_t found = Find(*s, name);
            if (!name || found != -1) {
                s->m_current = name ? found : -1;
                Check(*s);
            }
            return 0;
        }
        case UICH_SELECTOR_MSG_GET_INDEX:
            if (result)
                *static_cast<int32_t *>(result) = s->m_current;
            return 0;
        case UICH_SELECTOR_MSG_REMOVE: {
            const int32_t found = Find(*s, static_cast<const wchar_t *>(msg));
            if (found != -1) {
                s->m_slots[(unsigned)found] = {};
                Label(*s, (unsigned)found);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
