// The heroes tab: the player's hero pool grouped by profession, each hero
// marked while it is in the party.
#include "zq/ui/game/party/pslocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charhero.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

namespace {

constexpr int32_t CHILD_VIEW = 0;
constexpr uint32_t PROFESSION_FIRST = 1;
constexpr uint32_t PROFESSION_LAST = 10;

uint32_t FirstWord (const void * msg) {
    return msg ? *static_cast<const uint32_t *>(msg) : 0;
}

class CHeroList : public UiCtlInstance {
public:
    FrameId List () const { return CtlViewGetPage(FrameGetChild(m_frameId, CHILD_VIEW)); }
    FrameId Item (uint32_t heroId) const { return heroId ? CtlFrameListGetItemFrameId(List(), (int32_t)heroId) : 0; }

    void Add (uint32_t heroId) {
        if (heroId && !Item(heroId) && CharCliHeroDataFind(heroId))
            CtlFrameListAddItem(List(), 0, (int32_t)heroId, PtSearchHeroEntryProc, PsWord(heroId));
    }
    // A hero without a row (one of no profession listed) takes no mark.
    void Mark (uint32_t heroId, bool in) {
        if (const FrameId item = Item(heroId))
            FrameSendMessage(item, PS_MEMBER_MSG_IN_PARTY, PsWord(in), nullptr);
    }
    void MarkAll () {
        FrameId item = 0;
        int32_t code = 0;
        CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
        while (item) {
            FrameSendMessage(item, PS_MEMBER_MSG_IN_PARTY, nullptr, nullptr);
            const int32_t current = code;
            CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_AFTER, current, &item, &code);
        }
        unsigned cursor = 0;
        while (const CharHero * hero = CharCliHeroEnum(&cursor))
            if (hero->agentId)
                Mark(hero->heroId, true);
    }

    void OnCreate (void *) override {
        CtlViewFrameDef page = { 0x1c000, CtlFrameListSelectProc, nullptr };
        const FrameId view = FrameCreate(m_frameId, 0x20000, CHILD_VIEW, UiCtlViewProc, &page, nullptr);
        FrameAddClass(view, UiCtlBackgroundProc, 0);
        for (uint32_t p = PROFESSION_FIRST; p <= PROFESSION_LAST; ++p) {
            unsigned cursor = 0;
            while (const CharHeroData * hero = CharCliHeroDataEnum(&cursor))
                if (hero->primary == p)
                    Add(hero->heroId);
        }
        MarkAll();
        for (uint32_t msgId : { UI_MSG_HERO_ACTIVATED, UI_MSG_HERO_ADDED, UI_MSG_HERO_CHANGED, UI_MSG_PARTY_RESET })
            FrameSubscribe(m_frameId, msgId);
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * l = static_cast<CHeroList *>(Ptr(hdr));
        switch (hdr.msgId) {
            case PS_LIST_MSG_GET_SELECTION: {
                ASSERT(result);
                int32_t code = 0;
                *static_cast<uint32_t *>(result) = CtlFrameListGetSelection(l->List(), &code) ? (uint32_t)code : 0;
                return true;
            }
            case PS_LIST_MSG_OWN_SIZE:
                return true;
            case UI_MSG_HERO_ACTIVATED:
                l->Mark(FirstWord(msg), true);
                return true;
            case UI_MSG_HERO_ADDED:
                l->Add(FirstWord(msg));
                return true;
            case UI_MSG_HERO_CHANGED:
                l->Mark(FirstWord(msg), false);
                return true;
            case UI_MSG_PARTY_RESET:
                l->MarkAll();
                return true;
            default:
                return false;
        }
    }

    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId != CHILD_VIEW)
            return;
        if (n.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED)
            FrameNotifyParent(m_frameId, PS_LIST_NOTIFY_SELECTED, 0, nullptr);
        else if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED)
            FrameNotifyParent(m_frameId, PS_LIST_NOTIFY_SELECTED, n.value, nullptr);
        else if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n.value && reinterpret_cast<const FrameNotify *>((uintptr_t)n.value)->notifyId == PS_ENTRY_NOTIFY_ACTIVATE)
            FrameNotifyParent(m_frameId, PS_LIST_NOTIFY_ACTIVATED, 0, nullptr);
    }

    void OnLayout (const FrameMsgLayout & layout) override { FrameSetRect(FrameGetChild(m_frameId, CHILD_VIEW), { 0, 0 }, { layout.width, layout.height }); }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            FrameMeasure(measure.size, FrameGetChild(m_frameId, CHILD_VIEW), { measure.width, measure.height });
    }
};

} // namespace

int32_t PtSearchHeroListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CHeroList>(hdr, msg, result);
}
