// The row in which the player writes the own posted party's description
// and picks its search type. It only edits: the window decides when to
// post, reading the row through its messages.
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/party/pslocal.h"

#include "base/rtl/err.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/controls/skillctl.h"

#include <algorithm>

namespace {

constexpr int32_t CHILD_EDIT = 0;
constexpr int32_t CHILD_TYPES = 1;
// The search type used when there is no own party and nothing has been picked.
constexpr uint32_t DEFAULT_TYPE = 1;

// The row keeps no state of its own: text and type live in the two child controls and are read
// from them on request. OnCreate and Sync fill the controls from the player's posted party,
// Private answers the window's queries, and OnChildNotify tells the window when Enter is pressed
// or the type changes.
class CDesc : public UiCtlInstance {
public:
    FrameId Edit () const { return FrameGetChild(m_frameId, CHILD_EDIT); }
    FrameId Types () const { return FrameGetChild(m_frameId, CHILD_TYPES); }

    // Takes a search type, not a list position. A type without a position gives a negative index,
    // and the current selection then stays.
    void SelectType (uint32_t type) {
        const int position = PtSearchTypeToIndex(type);
        if (position >= 0)
            CtlDropListSetSelection(Types(), (uint32_t)position);
    }

    void OnCreate (void *) override {
        const FrameId edit = FrameCreate(m_frameId, 0x20000, CHILD_EDIT, GmCtlSkillEditProc, nullptr, nullptr);
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX_CHARS, PsWord(PS_DESC_CHARS), nullptr);
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_PROMPT, const_cast<wchar_t *>(TextEncode(57316)), nullptr);
        const FrameId types = FrameCreate(m_frameId, 0x2300, CHILD_TYPES, UiCtlDropListProc, nullptr, nullptr);
        // Items are added in index order, which is what lets SelectType use PtSearchTypeToIndex as
        // a list position. The type itself is stored as item data, so reading a selection back
        // needs no index conversion.
        for (unsigned i = 0; PtSearchTypeFromIndex(i) != PT_SEARCH_TYPE_END; ++i)
            CtlDropListAddCodedItem(types, TextEncode(PtSearchTypeGetText(PtSearchTypeFromIndex(i))), PtSearchTypeFromIndex(i));
        // A row created while a party is already posted starts from that party's text and type.
        if (const PartySearchEntry * own = PsOwnEntry()) {
            CtlEditSetText(edit, own->description);
            SelectType(own->mode);
        } else if (CtlDropListGetSelection(types) == CTL_DROPLIST_INDEX_NULL) {
            SelectType(DEFAULT_TYPE);
        }
    }

    // An own id whose entry has not arrived yet counts as none.
    void Sync (bool reset) {
        if (PartyCliSearchGetOwnId()) {
            const PartySearchEntry * own = PsOwnEntry();
            // Returning here, even on a reset, leaves the controls untouched until the entry can
            // be read.
            if (!own)
                return;
            CtlEditSetText(Edit(), reset ? L"" : own->description);
            SelectType(own->mode);
            return;
        }
        if (reset)
            CtlEditSetText(Edit(), L"");
        if (reset || CtlDropListGetSelection(Types()) == CTL_DROPLIST_INDEX_NULL)
            SelectType(DEFAULT_TYPE);
    }

    // Falls back to the default type when nothing is selected, so the null index is not used to
    // look up item data.
    uint32_t Type () const {
        const uint32_t selection = CtlDropListGetSelection(Types());
        return selection == CTL_DROPLIST_INDEX_NULL ? DEFAULT_TYPE : CtlDropListGetItemData(Types(), selection);
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * d = static_cast<CDesc *>(Ptr(hdr));
        switch (hdr.msgId) {
            case PS_DESC_MSG_GET_TEXT: {
                ASSERT(result);
                // msg carries the buffer's capacity and result is the buffer. A capacity of 0
                // leaves the buffer unwritten, without even a terminator.
                const unsigned capacity = (unsigned)(uintptr_t)msg;
                if (capacity)
                    CtlEditGetText(d->Edit(), capacity, static_cast<wchar_t *>(result));
                return true;
            }
            case PS_DESC_MSG_GET_LENGTH:
                ASSERT(result);
                *static_cast<uint32_t *>(result) = CtlEditGetTextLength(d->Edit());
                return true;
            case PS_DESC_MSG_GET_TYPE:
                ASSERT(result);
                *static_cast<uint32_t *>(result) = d->Type();
                return true;
            case PS_DESC_MSG_SYNC:
                // A non-null msg asks for a reset; its value has no other meaning.
                d->Sync(msg != nullptr);
                return true;
            default:
                return false;
        }
    }

    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == CHILD_EDIT && n.notifyId == CTL_EDIT_NOTIFY_ENTER)
            FrameNotifyParent(m_frameId, PS_DESC_NOTIFY_COMMIT, 0, nullptr);
        else if (n.childId == CHILD_TYPES && n.notifyId == CTL_DROPLIST_NOTIFY_CHANGED)
            FrameNotifyParent(m_frameId, PS_DESC_NOTIFY_TYPE, CtlDropListGetItemData(Types(), n.value), nullptr);
    }

    // The drop list at the left with its measured size, the edit box over
    // the rest; both centred vertically.
    MathVec2 Place (float width, float height, bool place) {
        MathVec2 types{}, edit{};
        FrameMeasure(&types, Types(), { width, height });
        const float rest = std::max(0.0f, width - types.x);
        FrameMeasure(&edit, Edit(), { rest, height });
        const float h = std::max(types.y, edit.y);
        if (place) {
            FrameSetRect(Types(), { 0, (height - types.y) / 2 }, types);
            FrameSetRect(Edit(), { types.x, (height - edit.y) / 2 }, { rest, edit.y });
        }
        return { width, h };
    }
    void OnLayout (const FrameMsgLayout & layout) override { Place(layout.width, layout.height, true); }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = Place(measure.width, measure.height, false);
    }
};

} // namespace

int32_t PtSearchDescProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CDesc>(hdr, msg, result);
}
