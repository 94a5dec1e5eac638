// The heroes tab: the player's hero pool grouped by profession, each hero
// marked while it is in the party.
#include "zq/ui/game/party/psmember.h"

#include "base/rtl/log.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charhero.h"
#include "zq/ui/controls/uictl.h"

namespace {

constexpr uint32_t PROFESSION_FIRST = 1;
constexpr uint32_t PROFESSION_LAST = 10;

uint32_t FirstWord (const void * msg) {
    return msg ? *static_cast<const uint32_t *>(msg) : 0;
}

class CHeroList : public CPsMemberList {
public:
    void Add (uint32_t heroId) {
        if (heroId && CharCliHeroDataFind(heroId))
            AddRow(heroId, PtSearchHeroEntryProc);
    }
    void MarkAll () {
        ClearMarks();
        unsigned cursor = 0;
        while (const CharHero * hero = CharCliHeroEnum(&cursor))
            if (hero->agentId)
                Mark(hero->heroId, true);
    }

    void OnCreate (void *) override {
        CreateView();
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
        if (l->ListMessage(hdr, result))
            return true;
        switch (hdr.msgId) {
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
};

} // namespace

int32_t PtSearchHeroListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CHeroList>(hdr, msg, result);
}
