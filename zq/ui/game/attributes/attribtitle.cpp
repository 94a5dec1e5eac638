// The title page: a row per title with points, with a bar towards the next
// tier, the tier's name and the button that displays the title; rows stay
// sorted.
#include "zq/ui/game/attributes/attrib.h"
#include "zq/ui/game/attributes/attriblocal.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/chartitle.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

#include <new>

namespace {

// Keeps a sorted list of title rows, each drawn from the title client's current data. The page
// adds a row once a title has points; from then on the row refreshes itself when its title changes
// and notifies its parent. The page answers that notice by having the list place the row again and
// by sending out the position flags anew. The title index doubles as the row's item code in the
// list, which lets sorting, lookup and placing work from frame ids alone. Rows and tips store the
// index rather than title data.
constexpr uint32_t TEXT_NONE = 3;
constexpr uint32_t TEXT_BREAK_LINE = 7;
constexpr uint32_t TEXT_POINTS_OF = 32924;
constexpr uint32_t TEXT_UNRANKED_NAME = 30909;
constexpr uint32_t TEXT_TIP_COMPLETE = 27531;
constexpr uint32_t TEXT_TIP_FIRST_SHOWN = 32619;
constexpr uint32_t TENTHS_MAX = 1000;
constexpr uint32_t BAR_SKIN = 6;
constexpr float ROW_GAP = 6;

struct Page {
    FrameId frame;
};

struct Row {
    FrameId frame;
    // Holds the flags last received, so AttribRowMessage can tell what changed. It starts at 0,
    // which counts as neither first nor last.
    uint32_t position;
    int32_t index;
};

struct TitleView {
    const CharTitle * title;
    CharTitleProgress progress;
    CharTitleState state;
};

// For an index without a title, the title pointer is null and the progress stays zeroed, so
// callers that need the title itself must test it.
TitleView View (unsigned index) {
    TitleView v = { CharCliTitleGet(index), {}, CharCliTitleGetState(index) };
    if (v.title)
        v.progress = CharCliTitleGetProgress(v.title->progressIndex);
    return v;
}

unsigned TitleForm () {
    const CharPlayerRecord * p = CharCliPlayerGetRecord(MissionCliGetPlayerId());
    // Until the player's record is available, form 0 is used.
    return p ? (unsigned)CharCliAppearanceUnpack(CHAR_APPEARANCE_SEX, p->appearance) : 0;
}

const wchar_t * TierName (unsigned tier, bool withRank) {
    const wchar_t * name = CharCliGetTitle(tier, TitleForm(), withRank);
    // Turns a null or empty name into the placeholder text, so the result can be passed on as a
    // text parameter without a check.
    return name && name[0] ? name : TextEncode(TEXT_NONE);
}

const wchar_t * TitleOwnName (const TitleView & v) {
    return TextEncode(ConstTitleGetClientData(v.title ? v.title->id : TITLES).nameText);
}

uint32_t TierRank (unsigned tier) {
    CharTitleTier t = {};
    // Rank 0 stands both for a tier that can't be found and for a tier without a rank; Refresh and
    // Group treat the two alike.
    return CharCliTitleTierGet(tier, &t) ? t.rank : 0;
}

// A coded format from the server with its parameters; an empty one shows
// the text of no text.
const wchar_t * Format (const wchar_t coded[], unsigned code1, const wchar_t * p1, unsigned code2, const wchar_t * p2) {
    if (!coded || !coded[0])
        return TextEncode(TEXT_NONE);
    // A code of 0 ends the parameter list, so a call with code2 of 0 has just one parameter and p2
    // is ignored.
    return code2 ? TextEncodeCodedFormat(coded, code1, p1, code2, p2, 0) : TextEncodeCodedFormat(coded, code1, p1, 0);
}

class TitleTip final : public UiTipSource {
public:
    explicit TitleTip(unsigned index)
        : m_index(index) {}
    void Destroy (uint32_t) override {
        // Undoes the placement new of TitleTipFactory: destructor by hand, then FREE for the block
        // from ALLOC.
        this->~TitleTip();
        FREE(this);
    }
    const wchar_t * GetText () override { return AttribTitleTipText(m_index); }
    bool IsStale (const FrameMsgHdr & hdr, const void * payload) override {
        const CharTitle * t = CharCliTitleGet(m_index);
        // The payload is a title id while the tip holds an index, so the id has to be looked up
        // before the two can be compared.
        return hdr.msgId == UI_MSG_CHAR_TITLE_CHANGED && t && (uintptr_t)payload == t->id;
    }
    void GetMessages (TArray<uint32_t> * messages) override { messages->ArrayAdd(UI_MSG_CHAR_TITLE_CHANGED); }

private:
    unsigned m_index;
};

UiTipSource * TitleTipFactory (void * argument) {
    return new (ALLOC(sizeof(TitleTip))) TitleTip((unsigned)(uintptr_t)argument);
}

void AddRow (FrameId page, unsigned index) {
    // The index goes in twice: as the item code that RowIndex later reads back, and as the create
    // argument of the row. Callers send the row positions afterwards, since a new row can take
    // over the first or last place.
    CtlFrameListAddItem(AttribPageList(page), 0, (int32_t)index, AttribTitleRowProc, (void *)(uintptr_t)index);
}

// Brings the separator in line with the last-row flag: a row that isn't last has one, the last row
// has none. When that already holds nothing happens, so repeated calls are harmless.
void PlacePanel (const Row & r) {
    const FrameId panel = FrameGetChild(r.frame, ATTRIB_TITLE_CHILD_PANEL);
    if (!(r.position & ATTRIB_ROW_LAST) && !panel)
        FrameSetOpacity(FrameCreate(r.frame, 0x300, ATTRIB_TITLE_CHILD_PANEL, UiCtlSeparatorProc, nullptr, nullptr), 0.5f);
    else if ((r.position & ATTRIB_ROW_LAST) && panel)
        FrameDestroy(panel);
}

void Refresh (const Row & r) {
    const TitleView v = View((unsigned)r.index);
    if (!v.title)
        return;
    const FrameId button = FrameGetChild(r.frame, ATTRIB_TITLE_CHILD_DISPLAY);
    const bool displayable = v.state.currentTier >= v.state.firstDisplayTier;
    // The second test matters when the player displays nothing: an aux value of 0 would otherwise
    // match a title whose current tier is 0 and check its button.
    CtlBtnSetChecked(button, CharCliPlayerGetAux(MissionCliGetPlayerId()) == v.state.currentTier && v.state.currentTier);
    FrameShow(button, displayable);
    FrameEnable(button, displayable);
    const AttribTitleFraction f = AttribTitleGetFraction((unsigned)r.index);
    const FrameId bar = FrameGetChild(r.frame, ATTRIB_TITLE_CHILD_BAR);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_MAX, (void *)(uintptr_t)f.maximum, nullptr);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_CURR, (void *)(uintptr_t)f.value, nullptr);
    const wchar_t * points;
    if ((v.progress.flags & 3) == 2) {
        // A next-tier amount of -1 means there is no further tier, so the start of the current
        // tier serves as the second number. With 120 points and the next tier at 200 the
        // parameters are 120 and 200.
        const uint32_t of = v.state.nextTierPoints == -1 ? v.state.tierStart : (uint32_t)v.state.nextTierPoints;
        points = TextEncodeFormat(TEXT_POINTS_OF, 1, v.progress.points, 2, of, 0);
    } else {
        points = CharCliFormatTitlePoints(v.progress.flags, v.progress.points);
    }
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT, const_cast<wchar_t *>(Format(v.state.progressFormat, 10, points, 0, nullptr)), nullptr);
    const FrameId name = FrameGetChild(r.frame, ATTRIB_TITLE_CHILD_NAME);
    // Without a ranked tier to name, the row falls back to the title's own name.
    if (TierRank(v.state.currentTier))
        CtlTextSetCodedText(name, TierName(v.state.currentTier, true));
    else
        CtlTextSetCodedText(name, TextEncodeFormat(TEXT_UNRANKED_NAME, 10, TitleOwnName(v), 0));
}

// Serves both layout and measure so that the two agree on gaps and order. The rectangle is a copy
// that shrinks as space is taken; used is written only when measuring and is null for layout.
void LayoutRow (const Row & r, MathRect m, bool measuring, MathVec2 * used) {
    auto consume = [&] (float amount) {
        if (measuring)
            FrameMarginsConsumeMeasure(amount, FRAME_MARGINS_TOP, &m, used);
        else
            FrameMarginsConsume(amount, FRAME_MARGINS_TOP, &m);
    };
    auto place = [&] (int32_t child, uint32_t flags) {
        const FrameId id = FrameGetChild(r.frame, child);
        // A missing or hidden child takes no space, so a title that can't be displayed yet gives
        // its button's room to the name and bar.
        if (!id || !FrameIsShown(id))
            return;
        if (measuring)
            FrameMarginsPlaceMeasure(id, flags, &m, used, nullptr);
        else
            FrameMarginsPlace(id, flags, &m, nullptr);
    };
    // The gap goes above every row but the first, and again before the separator, so the separator
    // has the same distance to the rows on both sides.
    if (!(r.position & ATTRIB_ROW_FIRST))
        consume(ROW_GAP);
    // Remembers the left edge before the children take their share. It is put back below so that
    // the separator starts at the row's own edge instead of beside the button.
    const MathRect after = m;
    place(ATTRIB_TITLE_CHILD_DISPLAY, 0x94);
    place(ATTRIB_TITLE_CHILD_NAME, 0x114);
    place(ATTRIB_TITLE_CHILD_BAR, 0x130);
    m.x0 = after.x0;
    if (!(r.position & ATTRIB_ROW_LAST)) {
        consume(ROW_GAP);
        place(ATTRIB_TITLE_CHILD_PANEL, 0x130);
    }
}

// The group of the sort: ranked titles counted in whole points, ranked ones
// in tenths, then the titles without a rank.
unsigned Group (const TitleView & v) {
    if (!TierRank(v.state.currentTier))
        return 2;
    return (v.progress.flags & CHAR_TITLE_PROGRESS_NO_RANK) ? 1 : 0;
}

int32_t RowIndex (FrameId row) {
    // Relies on the list using the item code given in AddRow as the row's child id.
    return FrameGetChildId(row);
}

} // namespace

AttribTitleFraction AttribTitleGetFraction (unsigned index) {
    const TitleView v = View(index);
    // Titles with this flag have no tier span to measure, so the points are shown against a fixed
    // 1000: 450 points give 450 of 1000, and 1500 are capped to a full bar.
    if (v.progress.flags & CHAR_TITLE_PROGRESS_NO_RANK)
        return { v.progress.points < TENTHS_MAX ? v.progress.points : TENTHS_MAX, TENTHS_MAX };
    // With no further tier the bar is simply full.
    if (v.state.nextTierPoints == -1)
        return { 1, 1 };
    // Points and tiers are the server's: a total below the tier's start or a
    // next tier at or below it is shown as no progress rather than wrapped.
    const uint32_t next = v.state.nextTierPoints < 0 ? 0 : (uint32_t)v.state.nextTierPoints;
    // Progress counts from the start of the current tier: start 100, next 300 and 150 points give
    // 50 of 200. The maximum is at least 1, so a fraction never has a zero denominator.
    const uint32_t maximum = next > v.state.tierStart ? next - v.state.tierStart : 1;
    const uint32_t value = v.progress.points > v.state.tierStart ? v.progress.points - v.state.tierStart : 0;
    return { value < maximum ? value : maximum, maximum };
}

const wchar_t * AttribTitleTipText (unsigned index) {
    const TitleView v = View(index);
    if (v.state.nextTierPoints == -1)
        return TextEncodeFormat(TEXT_TIP_COMPLETE, 10, TierName(v.state.currentTier, false), 11, TitleOwnName(v), 0);
    // Asked for directly rather than through TierName, which would hide a missing name behind the
    // placeholder before it could be logged.
    const wchar_t * nextName = CharCliGetTitle(v.state.nextTier, TitleForm(), false);
    if (!nextName || !nextName[0]) {
        LogMsg(2, "Attributes: title %d names next tier %u, which has no name", v.title ? (int)v.title->id : -1, v.state.nextTier);
        nextName = TextEncode(TEXT_NONE);
    }
    const wchar_t * text = Format(v.state.descriptionFormat, 10, nextName, 11, CharCliFormatTitlePoints(v.progress.flags, (uint32_t)v.state.nextTierPoints));
    // The extra line names the first tier that can be displayed. It is left out while the current
    // tier starts at 0 points and once that first tier has been reached.
    if (v.state.tierStart && v.state.currentTier < v.state.firstDisplayTier) {
        text = TextConcat(text, TEXT_BREAK_LINE);
        text = TextConcatFormat(text, TEXT_TIP_FIRST_SHOWN, 10, TierName(v.state.firstDisplayTier, false), 0);
    }
    return text;
}

// True means that a ranks below b: unfinished against finished, a higher Group number, a lower
// rank, then a smaller share of the bar. A later key counts only when all earlier ones tie. A full
// tie also gives true, so this is not the strict ordering that std::sort asks for.
bool AttribTitleCompare (FrameId a, FrameId b) {
    const TitleView va = View((unsigned)RowIndex(a)), vb = View((unsigned)RowIndex(b));
    const bool completeA = va.state.nextTierPoints == -1, completeB = vb.state.nextTierPoints == -1;
    if (completeA != completeB)
        return completeB;
    const unsigned ga = Group(va), gb = Group(vb);
    if (ga != gb)
        return ga > gb;
    const uint32_t ra = TierRank(va.state.currentTier), rb = TierRank(vb.state.currentTier);
    if (ra != rb)
        return ra < rb;
    const AttribTitleFraction fa = AttribTitleGetFraction((unsigned)RowIndex(a)), fb = AttribTitleGetFraction((unsigned)RowIndex(b));
    // Compares the two fractions by cross products, without division or rounding: 1 of 3 against 2
    // of 5 becomes 5 <= 6. The 64-bit casts keep the product of two 32-bit numbers from
    // overflowing.
    return (uint64_t)fa.value * fb.maximum <= (uint64_t)fb.value * fa.maximum;
}

uint32_t AttribTitleRowGetPosition (FrameId row) {
    // Preset because a row whose record doesn't exist answers without writing a result; it then
    // reads as no flags.
    uint32_t position = 0;
    FrameSendMessage(row, ATTRIB_ROW_MSG_GET_POSITION, nullptr, &position);
    return position;
}

int32_t AttribTitlePageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Page * p = hdr.param ? static_cast<Page *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!p);
            *hdr.param = new (ALLOC(sizeof(Page))) Page{ hdr.frameId };
            CtlViewFrameDef page = { 0, CtlFrameListProc, nullptr };
            const FrameId view = FrameCreate(hdr.frameId, 0x20080, ATTRIB_PAGE_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
            FrameAddClass(view, UiCtlBackgroundProc, 0);
            // The handler is set before the first row goes in, so no row is added to a list
            // without an order.
            CtlFrameListSetSortHandler(AttribPageList(hdr.frameId), AttribTitleCompare);
            unsigned cursor = 0;
            for (int index; (index = CharCliTitleEnum(&cursor)) >= 0;)
                if (CharCliTitleGetProgress(CharCliTitleGet((unsigned)index)->progressIndex).points)
                    AddRow(hdr.frameId, (unsigned)index);
            // One pass after the loop is enough, as each call walks the whole list.
            AttribSetRowPositions(AttribPageList(hdr.frameId));
            FrameSubscribe(hdr.frameId, UI_MSG_CHAR_TITLE_CHANGED);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (p) {
                FREE(p);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (p && n->childId == ATTRIB_PAGE_CHILD_VIEW && n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM) {
                // The row's notice arrives wrapped: the view's notify carries a pointer to the
                // row's own one, whose childId is the title index.
                const auto * item = reinterpret_cast<const FrameNotify *>((uintptr_t)n->value);
                if (item && item->notifyId == FRAME_NOTIFY_EX) {
                    // The row must be in its new place before the positions go out, or the first
                    // and last flags would follow the old order.
                    FrameSendMessage(AttribPageList(hdr.frameId), CTL_FRAMELIST_MSG_PLACE_ITEM, (void *)(uintptr_t)item->childId, nullptr);
                    AttribSetRowPositions(AttribPageList(hdr.frameId));
                }
            }
            break;
        }
        case UI_MSG_CHAR_TITLE_CHANGED: {
            const int index = CharCliTitleFindById((uint32_t)(uintptr_t)msg);
            const CharTitle * title = index >= 0 ? CharCliTitleGet((unsigned)index) : nullptr;
            // Only a title that has gained points and has no row yet is handled here; an existing
            // row listens to the same message and updates itself.
            if (p && title && CharCliTitleGetProgress(title->progressIndex).points && !CtlFrameListGetItemFrameId(AttribPageList(hdr.frameId), index)) {
                AddRow(hdr.frameId, (unsigned)index);
                AttribSetRowPositions(AttribPageList(hdr.frameId));
            }
            break;
        }
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t AttribTitleRowProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Row * r = hdr.param ? static_cast<Row *>(*hdr.param) : nullptr;
    // Layout, measure and position messages end here with 1 and never reach FrameDefProc, even
    // while the row has no record.
    if (AttribRowMessage(hdr, msg, result, r, LayoutRow, PlacePanel))
        return 1;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!r);
            const int32_t index = (int32_t)(uintptr_t)(msg ? *static_cast<void **>(msg) : nullptr);
            r = new (ALLOC(sizeof(Row))) Row{ hdr.frameId, 0, index };
            *hdr.param = r;
            FrameCreate(hdr.frameId, 0x18300, ATTRIB_TITLE_CHILD_DISPLAY, UiCtlBtnProc, nullptr, nullptr);
            const FrameId bar = FrameCreate(hdr.frameId, 0x300, ATTRIB_TITLE_CHILD_BAR, UiCtlProgressStatProc, nullptr, nullptr);
            FrameSendMessage(bar, UI_CTL_PROGRESS_MSG_SET_STAT_SKIN, (void *)(uintptr_t)BAR_SKIN, nullptr);
            FrameCreate(hdr.frameId, 0x80300, ATTRIB_TITLE_CHILD_NAME, CtlTextProc, nullptr, nullptr);
            FrameSetTooltipPlacement(hdr.frameId, 10, 3, { 32, 0 });
            UiTipFactoryParam tip = { TitleTipFactory, (void *)(uintptr_t)index };
            FrameSetTooltip(hdr.frameId, 0, UiTipFactoryProc, &tip, sizeof(tip));
            // The position is still 0 at this point, so a new row always starts with a separator;
            // it goes away when the page marks the row as last.
            PlacePanel(*r);
            // Needs the button, bar and name created above, since Refresh finds them by child id.
            Refresh(*r);
            FrameSubscribe(hdr.frameId, UI_MSG_PLAYER_TITLE_CHANGED);
            FrameSubscribe(hdr.frameId, UI_MSG_CHAR_TITLE_CHANGED);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (r) {
                FREE(r);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_MOUSE_DOWN:
            // Passes a press of button 0 on the row to the display button, so the row as a whole
            // works as the click target.
            if (static_cast<const FrameMsgMouse *>(msg)->button == 0)
                FrameSendMessage(FrameGetChild(hdr.frameId, ATTRIB_TITLE_CHILD_DISPLAY), CTL_BTN_MSG_CLICK, nullptr, nullptr);
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (r && n->childId == ATTRIB_TITLE_CHILD_DISPLAY && n->notifyId == FRAME_NOTIFY_EX) {
                // The button's checked state is the player's choice: checked asks for this title
                // to be displayed, unchecked for none. Refresh later sets the mark from the
                // player's data.
                if (CtlBtnIsChecked(n->frameId))
                    CharCliTitleDisplay((unsigned)r->index);
                else
                    CharCliTitleHide();
            }
            break;
        }
        case UI_MSG_PLAYER_TITLE_CHANGED:
            // The first word of the message is a player id; changes of other players' titles don't
            // touch this row.
            if (r && static_cast<const uint32_t *>(msg)[0] == MissionCliGetPlayerId())
                Refresh(*r);
            break;
        case UI_MSG_CHAR_TITLE_CHANGED: {
            const CharTitle * t = r ? CharCliTitleGet((unsigned)r->index) : nullptr;
            if (t && (uintptr_t)msg == t->id) {
                Refresh(*r);
                // New points can change the sort order, and this notice is what makes the page
                // place the row again. The notifyId has to stay the one the page tests for.
                FrameNotifyParent(hdr.frameId, FRAME_NOTIFY_EX, 0, nullptr);
            }
            break;
        }
    }
    return FrameDefProc(hdr, msg, result);
}
