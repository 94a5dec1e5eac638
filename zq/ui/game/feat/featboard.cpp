// The feat board window: the board's description over a page per
// category, each a list of the category's feats, asked of the mission
// client when the board opens, when the page changes and every 30 seconds.
#include "zq/ui/game/feat/feat.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charagent.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include <algorithm>
#include <iterator>

namespace {

// Shows one board's feats in a window with a page per category and keeps the visible page current.
// An open message stores the board and leads to a request to the mission client; the ready message
// that follows makes the window clear the matching page and send it the client's feats one by one,
// which the page turns into rows keyed by rank. The stored board ties these steps together:
// without one no request goes out, and lists of another board are dropped. Opening, page changes
// and the timer all go through the same refresh.
const uint32_t s_featData[FEAT_BOARDS] = { FEAT_TEXT_NONE, 32475, 32476, 32474, 32477, 32473, 40966, 40968, 40970, 58567, 58567, 62388, 97484 };
const uint32_t s_categoryName[FEAT_CATEGORIES] = { 31715, 31843, 58890 };
const uint32_t s_categoryHeader[FEAT_CATEGORIES] = { 32232, 32233, 58891 };
// The first value past the table, so it can never equal a board that was opened, and a single
// comparison in Refresh catches it.
constexpr unsigned NO_BOARD = FEAT_BOARDS;
constexpr uint32_t REFRESH_TIMER = 0;

// The message must hold at least i + 1 words; callers check it for null first.
uint32_t WordOf (const void * msg, unsigned i) {
    return static_cast<const uint32_t *>(msg)[i];
}

class CFeatBoard : public UiCtlInstance {
public:
    unsigned m_board = NO_BOARD;

    FrameId Pages () const { return FrameGetChild(m_frameId, FEAT_CHILD_PAGES); }

    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0x300, FEAT_CHILD_DESCRIPTION, CtlTextMlProc, nullptr, nullptr);
        const FrameId pages = FrameCreate(m_frameId, 0x300, FEAT_CHILD_PAGES, UiCtlPageProc, nullptr, nullptr);
        for (unsigned category = 0; category < FEAT_CATEGORIES; ++category) {
            // The category is passed as the pointer's value, which CFeatPage::OnCreate turns back
            // into a number. It is also the page's code, by which Ready finds the page again.
            CtlViewFrameDef page = { 0, FeatPageProc, reinterpret_cast<void *>((uintptr_t)category) };
            CtlPageAdd(pages, TextEncode(FeatGetCategoryName(category)), 0x20000, (int32_t)category, UiCtlViewProc, &page);
        }
        FrameSubscribe(m_frameId, UI_MSG_FEAT_BOARD_OPEN);
        FrameSubscribe(m_frameId, UI_MSG_MISSION_FEATS_READY);
    }
    void Refresh () {
        // Stopping the timer first makes every refresh restart the 30 seconds: a page change 20
        // seconds after the last refresh moves the next one to 50, not 30. Without a board the
        // timer stays stopped until Open.
        FrameKillTimer(m_frameId, REFRESH_TIMER);
        if (m_board >= NO_BOARD)
            return;
        // The 0 stands if the page control gives no code, and a negative code is raised to 0, as
        // the request takes an unsigned category.
        int32_t category = 0;
        FrameSendMessage(Pages(), CTL_PAGE_MSG_GET_CODE, nullptr, &category);
        MissionCliRequestFeats(m_board, (unsigned)std::max(category, 0));
        FrameSetTimer(m_frameId, REFRESH_TIMER, FEAT_REFRESH_SECONDS);
    }
    void Open (uint32_t agent, uint32_t board) {
        // The board is the server's: one past the table opens nothing.
        if (board >= FEAT_BOARDS) {
            // Returning before m_board changes keeps a board that is already open on show, with
            // its timer still running.
            LogMsg(2, "Feat: board %u is not known, not shown", board);
            return;
        }
        m_board = board;
        // Without a valid agent, or without a name for it, the title stays as it was.
        if (agent && AvValidate(agent))
            if (const wchar_t * name = CharCliAgentGetName(agent))
                FrameSetTitle(m_frameId, name);
        CtlTextMlSetCodedText(FrameGetChild(m_frameId, FEAT_CHILD_DESCRIPTION), TextEncode(FeatGetBoardDescription(board)));
        Refresh();
    }
    void Ready (uint32_t board, uint32_t category) {
        // A list can arrive after the window has moved on to another board; showing it would put
        // foreign feats under this description.
        if (board != m_board)
            return;
        const FrameId view = CtlPageGetItemFrame(Pages(), (int32_t)category);
        if (category >= FEAT_CATEGORIES || !view) {
            LogMsg(2, "Feat: a list of category %u has no page, ignored", category);
            return;
        }
        const FrameId page = CtlViewGetPage(view);
        // The old rows must go first: the page keeps the first row of a rank, so new feats would
        // otherwise be refused as duplicates.
        FrameSendMessage(page, FEAT_PAGE_MSG_CLEAR, nullptr, nullptr);
        // The index is the position in the client's list, not the rank, and the first null ends
        // the list.
        for (unsigned index = 0;; ++index) {
            const Feat * feat = MissionCliGetFeat(board, category, index);
            if (!feat)
                break;
            FrameSendMessage(page, FEAT_PAGE_MSG_ADD, const_cast<Feat *>(feat), nullptr);
        }
    }
    void OnChildNotify (const FrameNotify & n) override {
        // A selection made before a board is open is harmless to the server, as Refresh then
        // returns without asking.
        if (n.childId == FEAT_CHILD_PAGES && n.notifyId == CTL_PAGE_NOTIFY_SELECT)
            Refresh();
    }
    void OnTimer (const FrameMsgTimer & timer) override {
        if (timer.code == REFRESH_TIMER)
            Refresh();
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        MathVec2 text{};
        const FrameId description = FrameGetChild(m_frameId, FEAT_CHILD_DESCRIPTION);
        FrameMeasure(&text, description, { layout.width, layout.height });
        // Positions count upwards from the bottom edge. In a height of 400 a description 60 high
        // sits at 340, and the pages get 400 - 60 - 16 = 324 below it.
        FrameSetRect(description, { 0, layout.height - text.y }, { layout.width, text.y });
        const float rest = std::max(0.0f, layout.height - text.y - 16);
        FrameSetRect(Pages(), { 0, 0 }, { layout.width, rest });
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * b = static_cast<CFeatBoard *>(Ptr(hdr));
        if (hdr.msgId == UI_MSG_FEAT_BOARD_OPEN) {
            // A message without a payload changes nothing but still counts as handled.
            if (msg)
                b->Open(WordOf(msg, 0), WordOf(msg, 1));
            return true;
        }
        if (hdr.msgId == UI_MSG_MISSION_FEATS_READY) {
            if (msg)
                b->Ready(WordOf(msg, 0), WordOf(msg, 1));
            return true;
        }
        return false;
    }
};

// A category's header above its list of rows. The page measures as high as both together, so its
// height grows with the rows.
class CFeatPage : public UiCtlInstance {
public:
    FrameId List () const { return FrameGetChild(m_frameId, FEAT_PAGE_CHILD_LIST); }

    void OnCreate (void * param) override {
        const unsigned category = (unsigned)reinterpret_cast<uintptr_t>(param);
        FrameCreate(m_frameId, 0x24300, FEAT_PAGE_CHILD_HEADER, UiCtlLabelProc, const_cast<wchar_t *>(TextEncode(FeatGetCategoryHeader(category))), nullptr);
        FrameCreate(m_frameId, 0x4300, FEAT_PAGE_CHILD_LIST, CtlFrameListProc, nullptr, nullptr);
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        MathVec2 header{}, list{};
        const FrameId label = FrameGetChild(m_frameId, FEAT_PAGE_CHILD_HEADER);
        FrameMeasure(&header, label, { layout.width, layout.height });
        FrameSetRect(label, { 0, layout.height - header.y }, { layout.width, header.y });
        // The list gets the height the header leaves. With a height of 300, a header of 20 and a
        // list of 120, the header sits at 280 and the list at 160, directly beneath it.
        FrameMeasure(&list, List(), { layout.width, std::max(0.0f, layout.height - header.y) });
        FrameSetRect(List(), { 0, layout.height - header.y - list.y }, { layout.width, list.y });
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        MathVec2 header{}, list{};
        FrameMeasure(&header, FrameGetChild(m_frameId, FEAT_PAGE_CHILD_HEADER), { measure.width, measure.height });
        FrameMeasure(&list, List(), { measure.width, measure.height });
        *measure.size = { measure.width, header.y + list.y };
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * p = static_cast<CFeatPage *>(Ptr(hdr));
        if (hdr.msgId == FEAT_PAGE_MSG_ADD) {
            if (const auto * feat = static_cast<const Feat *>(msg)) {
                // The rank is the row's code in the list and has to be unique, so a second feat of
                // the same rank is logged and skipped.
                if (CtlFrameListGetItemFrameId(p->List(), (int32_t)feat->slot))
                    LogMsg(1, "Feat: rank %u listed twice, the first kept", feat->slot);
                else
                    CtlFrameListAddItem(p->List(), 0, (int32_t)feat->slot, FeatEntryProc, const_cast<Feat *>(feat));
                FrameSetMouseFlags(hdr.frameId, 0, 0xffffffffu);
            }
            return true;
        }
        if (hdr.msgId == FEAT_PAGE_MSG_CLEAR) {
            FrameSendMessage(p->List(), CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
            return true;
        }
        return false;
    }
};

} // namespace

uint32_t FeatGetBoardDescription (unsigned board) {
    // The limit is taken from the table itself: board 12 gives 97484, while 13 gives
    // FEAT_TEXT_NONE.
    return board < std::size(s_featData) ? s_featData[board] : FEAT_TEXT_NONE;
}
uint32_t FeatGetCategoryName (unsigned category) {
    return category < std::size(s_categoryName) ? s_categoryName[category] : FEAT_TEXT_NONE;
}
uint32_t FeatGetCategoryHeader (unsigned category) {
    return category < std::size(s_categoryHeader) ? s_categoryHeader[category] : FEAT_TEXT_NONE;
}

int32_t FeatBoard (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CFeatBoard>(hdr, msg, result);
}
int32_t FeatPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CFeatPage>(hdr, msg, result);
}
