// The credits window and its categories.
#include "zq/ui/game/credits/credits.h"

#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Shows the credits of one chapter, either as a roll that climbs through the window and then
// destroys it, or as a dialog with a chapter drop list and a scrolling view. CREDITS_MSG_SHOW or a
// drop list choice refills the list with one category frame per table row. Each category requests
// its names as decoded text, and the reply is split into one text child per name. Child ids double
// as decode codes and as positions, so the runs of name ids must stay without gaps.
constexpr unsigned CHAPTERS = 5;
// The roll's list is measured in the window's width and any height.
constexpr float UNBOUNDED = 1.0e6f;

// Marks a row's field as absent; such a field gets no child and no decode request.
bool IsNone (uint32_t text) {
    return text == CONST_CREDITS_NONE;
}

// Text classes of the titles and names: a text style, the engine's text
// parameter 64 and margins {left, bottom, right, top}.
template <uint32_t STYLE, int L, int B, int R, int T>
int32_t CreditsTextProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // The base procedure handles the creation first, so the style and flags below are
            // applied to a text control that is already set up.
            const int32_t r = CtlTextProc(hdr, msg, result);
            FrameSetTextStyle(hdr.frameId, STYLE);
            FrameSendMessage(hdr.frameId, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)64), nullptr);
            return r;
        }
        case FRAME_MSG_GET_MARGINS:
            // Without a place for the result the request falls through to the base procedure.
            if (result) {
                *static_cast<MathRect *>(result) = { (float)L, (float)B, (float)R, (float)T };
                return 0;
            }
            break;
        default:
            break;
    }
    return CtlTextProc(hdr, msg, result);
}
// In the order of the template, 16 is the margin below the title and 64 the one above it.
constexpr auto CreditsTitleProc = CreditsTextProc<9, 0, 16, 0, 64>;
constexpr auto CreditsSubtitleProc = CreditsTextProc<8, 0, 8, 0, 32>;
constexpr auto CreditsNameProc = CreditsTextProc<0, 4, 4, 4, 4>;

// One category: an optional title and subtitle, a centred run of names and a run in two columns.
// The two name runs have separate id ranges, each filled from its first id upwards.
class CCreditsCategory : public UiCtlInstance {
public:
    uint32_t m_oneColumn = CONST_CREDITS_NONE;
    uint32_t m_twoColumn = CONST_CREDITS_NONE;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // Requests the names from the stored text ids, at creation and again after a language change.
    // The first child id of the run serves as the code, which lets OnDecodedText tell the two
    // replies apart.
    void Decode () {
        if (!IsNone(m_oneColumn))
            FrameDecodeText(m_frameId, TextEncode(m_oneColumn), (uint32_t)CREDITS_NAMES_ONE_FIRST);
        if (!IsNone(m_twoColumn))
            FrameDecodeText(m_frameId, TextEncode(m_twoColumn), (uint32_t)CREDITS_NAMES_TWO_FIRST);
    }
    void OnCreate (void * param) override {
        const auto * row = static_cast<const ConstCreditsRow *>(param);
        // Without a row both name fields keep CONST_CREDITS_NONE, and the category stays empty and
        // unsubscribed.
        if (!row)
            return;
        m_oneColumn = row->oneColumnNames;
        m_twoColumn = row->twoColumnNames;
        if (!IsNone(row->title))
            FrameCreate(m_frameId, 0x80000, CREDITS_CATEGORY_CHILD_TITLE, CreditsTitleProc, const_cast<wchar_t *>(TextEncode(row->title)), nullptr);
        if (!IsNone(row->subtitle))
            FrameCreate(m_frameId, 0x80000, CREDITS_CATEGORY_CHILD_SUBTITLE, CreditsSubtitleProc, const_cast<wchar_t *>(TextEncode(row->subtitle)), nullptr);
        FrameSetMouseFlags(m_frameId, 0, 0xffffffffu);
        Decode();
        FrameSubscribe(m_frameId, FRAME_MSG_LANGUAGE);
    }
    // Turns a list separated by semicolons into name children with ids from first up to, but not
    // including, end. Existing children are reused with new text, missing ones are created and
    // surplus ones in that range destroyed. For example, three names over five existing children
    // rewrite the first three and remove the last two.
    void Split (const wchar_t text[], int32_t first, int32_t end) {
        std::vector<std::wstring> names;
        std::wstring token;
        // The loop also handles the terminating zero, so the last name needs no semicolon after
        // it: "A;;B" gives A and B. Null is read as an empty text.
        for (const wchar_t * p = text ? text : L"";; ++p) {
            if (*p == L';' || !*p) {
                // An empty text or an empty entry names nobody.
                if (!token.empty())
                    names.push_back(token);
                token.clear();
                if (!*p)
                    break;
            } else
                token += *p;
        }
        // A two-column list of one name is shown centred; the centred run of
        // a category without one-column names holds only that name, so a
        // longer list decoded later takes it back.
        if (first == CREDITS_NAMES_TWO_FIRST && IsNone(m_oneColumn)) {
            if (names.size() == 1) {
                first = CREDITS_NAMES_ONE_FIRST;
                end = CREDITS_NAMES_ONE_END;
            } else
                for (int32_t code = CREDITS_NAMES_ONE_FIRST; code < CREDITS_NAMES_ONE_END && Child(code); ++code)
                    FrameDestroy(Child(code));
        }
        int32_t code = first;
        for (const std::wstring & name : names) {
            // The id range limits the run. Going on would create children with ids outside it,
            // which the loops over the range would not find.
            if (code >= end) {
                LogMsg(1, "Credits: names past %d left out", end - first);
                break;
            }
            FrameId child = Child(code);
            if (!child)
                child = FrameCreate(m_frameId, 0x80000, code, CreditsNameProc, nullptr, nullptr);
            CtlTextSetText(child, name.c_str());
            ++code;
        }
        // Starts just after the last name written. Ids have no gaps, so the first missing child
        // ends the search.
        for (; code < end; ++code) {
            const FrameId child = Child(code);
            if (!child)
                break;
            FrameDestroy(child);
        }
        // The number and the width of the names may have changed, so the old positions no longer
        // hold.
        FrameInvalidateLayout(m_frameId);
        FrameUpdateLayout(m_frameId);
    }
    // Routes a reply by the code that Decode sent along; a code that matches neither run is logged
    // and changes nothing.
    void OnDecodedText (const FrameMsgDecodedText & decoded) override {
        if (decoded.code == (uint32_t)CREDITS_NAMES_ONE_FIRST)
            Split(decoded.text, CREDITS_NAMES_ONE_FIRST, CREDITS_NAMES_ONE_END);
        else if (decoded.code == (uint32_t)CREDITS_NAMES_TWO_FIRST)
            Split(decoded.text, CREDITS_NAMES_TWO_FIRST, CREDITS_NAMES_TWO_END);
        else
            LogMsg(1, "Credits: a decoded text of code %u ignored", decoded.code);
    }
    // The centred run, then the two columns side by side. Returns the
    // size used.
    template <class F>
    MathVec2 Stack (float width, float height, F place) {
        // y is the distance from the top and grows downwards; OnLayout converts it to the frame's
        // coordinates. Measuring and layout share this function so that the reported size matches
        // the placement.
        float y = 0, runWidth = 0;
        auto centred = [&] (FrameId f) {
            MathVec2 size{};
            FrameMeasure(&size, f, { width, height });
            // In a width of 800, a text 200 wide starts at 300.
            place(f, (width - size.x) / 2, y, size.x, size.y);
            y += size.y;
            runWidth = std::max(runWidth, size.x);
        };
        // Either may be absent without the other, so each is looked up by itself, unlike the names
        // below.
        for (int32_t id : { CREDITS_CATEGORY_CHILD_TITLE, CREDITS_CATEGORY_CHILD_SUBTITLE })
            if (const FrameId f = Child(id))
                centred(f);
        for (int32_t code = CREDITS_NAMES_ONE_FIRST; code < CREDITS_NAMES_ONE_END; ++code) {
            const FrameId f = Child(code);
            if (!f)
                break;
            centred(f);
        }
        const float half = width / 2;
        // Each column keeps its own height, so a name that wraps in one does not push the other
        // down.
        float columns[2] = { 0, 0 }, widths[2] = { 0, 0 };
        for (int32_t code = CREDITS_NAMES_TWO_FIRST; code < CREDITS_NAMES_TWO_END; ++code) {
            const FrameId f = Child(code);
            if (!f)
                break;
            // Even offsets go left and odd ones right: the names 0, 2, 4 stand left and 1, 3, 5
            // right.
            const unsigned side = (unsigned)(code - CREDITS_NAMES_TWO_FIRST) & 1;
            MathVec2 size{};
            FrameMeasure(&size, f, { half, height });
            // The left column ends at the middle, the right starts there.
            place(f, side ? half : half - size.x, y + columns[side], size.x, size.y);
            columns[side] += size.y;
            widths[side] = std::max(widths[side], size.x);
        }
        // The two columns count together for the width but only the taller one for the height. A
        // run 200 wide over columns of 150 and 180 gives a width of 330.
        return { std::max(runWidth, widths[0] + widths[1]), y + std::max(columns[0], columns[1]) };
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        // Frame positions count from the bottom, hence the flip: in a height of 600, a text 20
        // high at the top gets y = 580.
        Stack(layout.width, layout.height, [&] (FrameId f, float x, float top, float w, float h) { FrameSetRect(f, { x, layout.height - top - h }, { w, h }); });
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        // The empty callback makes Stack compute the size without moving a child.
        if (measure.size)
            *measure.size = Stack(measure.width, measure.height, [] (FrameId, float, float, float, float) {});
    }
    // Only the names are requested again; the title and subtitle were given to their text controls
    // in encoded form.
    void OnLanguage (const FrameMsgLanguage &) override {
        Decode();
    }
};

// The window in its two forms, chosen by CREDITS_STYLE_DIALOG. Only the roll subscribes to ticks
// and uses the three fields below.
class CCredits : public UiCtlInstance {
public:
    uint32_t m_lastTick = 0;
    float m_offset = 0;
    // The scroll offset at which the roll is over. It stays 0 until the first layout, which OnTick
    // takes as not yet known.
    float m_end = 0;

    bool Dialog () const { return FrameTestStyles(m_frameId, CREDITS_STYLE_DIALOG) != 0; }
    // In the dialog the child is a view and the list is its page, so code that fills the list must
    // go through here.
    FrameId List () const {
        const FrameId child = FrameGetChild(m_frameId, CREDITS_CHILD_LIST);
        return Dialog() ? CtlViewGetPage(child) : child;
    }

    void OnCreate (void *) override {
        if (Dialog()) {
            CtlViewFrameDef page = { 0, CtlFrameListProc, nullptr };
            FrameCreate(m_frameId, 0x20000, CREDITS_CHILD_LIST, UiCtlViewProc, &page, nullptr);
            const FrameId chapters = FrameCreate(m_frameId, 0x100, CREDITS_CHILD_CHAPTERS, UiCtlDropListProc, nullptr, nullptr);
            // Item data holds the chapter, while the item's index is one less; both directions of
            // that mapping are used below.
            for (unsigned chapter = 1; chapter <= CHAPTERS; ++chapter)
                CtlDropListAddCodedItem(chapters, TextEncode(ConstChapterGetValue(chapter)), chapter);
            return;
        }
        const FrameId list = FrameCreate(m_frameId, 0x100, CREDITS_CHILD_LIST, CtlFrameListProc, nullptr, nullptr);
        FrameSetMouseFlags(list, 0, 0xffffffffu);
        FrameSetMouseFlags(m_frameId, 0, 0xffffffffu);
        // The roll counts from its creation.
        m_lastTick = TimeGetMs();
        FrameSubscribe(m_frameId, FRAME_MSG_TICK);
    }
    // Replaces the whole list. A chapter with no rows in the table leaves it empty.
    void CreditsShowChapter (unsigned chapter) {
        if (Dialog() && chapter >= 1 && chapter <= CHAPTERS)
            CtlDropListSetSelection(FrameGetChild(m_frameId, CREDITS_CHILD_CHAPTERS), chapter - 1);
        const FrameId list = List();
        FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        unsigned cursor = 0;
        // The cursor has already moved past the row when the item is added, so item ids are the
        // row index plus one: distinct and never 0.
        while (const ConstCreditsRow * row = CreditsGetCategory(chapter, &cursor))
            CtlFrameListAddItem(list, 0, (int32_t)cursor, CreditsCategoryProc, const_cast<ConstCreditsRow *>(row));
        FrameInvalidateLayout(m_frameId);
    }
    void OnChildNotify (const FrameNotify & n) override {
        // The notification carries the item's index, which the item data turns back into a
        // chapter.
        if (n.childId == CREDITS_CHILD_CHAPTERS && n.notifyId == CTL_DROPLIST_NOTIFY_CHANGED)
            CreditsShowChapter(CtlDropListGetItemData(n.frameId, n.value));
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        if (Dialog()) {
            MathVec2 chapters{};
            const FrameId drop = FrameGetChild(m_frameId, CREDITS_CHILD_CHAPTERS);
            FrameMeasure(&chapters, drop, { layout.width, layout.height });
            FrameSetRect(drop, { 0, layout.height - chapters.y }, { layout.width, chapters.y });
            // The view gets what the drop list leaves: with a height of 400 and a drop list of 24
            // it is 376. The clamp prevents a negative height in a very small window.
            FrameSetRect(FrameGetChild(m_frameId, CREDITS_CHILD_LIST), { 0, 0 }, { layout.width, std::max(0.0f, layout.height - chapters.y) });
            return;
        }
        MathVec2 size{};
        const FrameId list = List();
        FrameMeasure(&size, list, { layout.width, UNBOUNDED });
        // The list starts just below the window, with its top edge at y = 0.
        FrameSetRect(list, { 0, -size.y }, size);
        // A window of 600 and a list of 3000 give 3600: the list's bottom, starting at -3000, then
        // stands at 600, the window's top.
        m_end = layout.height + size.y;
    }
    void OnTick (const FrameMsgTick &) override {
        if (Dialog())
            return;
        const uint32_t now = TimeGetMs();
        // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0
        // to 0x10 is 32 ms. The speed is in units per second, and real time sets the pace, not the
        // number of ticks.
        m_offset += (float)(now - m_lastTick) * CREDITS_ROLL_SPEED / 1000.0f;
        m_lastTick = now;
        // Without the check of m_end, a tick before the first layout would end the roll at once.
        if (m_offset > m_end && m_end > 0) {
            FrameDestroy(m_frameId);
            // The window has just been destroyed, so neither its frame nor the members may be used
            // after this point.
            return;
        }
        FrameSetScrollOffset(m_frameId, { 0, m_offset });
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != CREDITS_MSG_SHOW)
            return false;
        // msg is not an address here: the chapter number is stored in the pointer value.
        static_cast<CCredits *>(Ptr(hdr))->CreditsShowChapter((unsigned)reinterpret_cast<uintptr_t>(msg));
        return true;
    }
};

} // namespace

// Steps through a chapter's rows: start with *cursor at 0 and call until null comes back. The rows
// must be sorted by chapter, for both the search and the end test. With chapters 1, 1, 3, 3, 5,
// asking for 3 finds row 2, then row 3, and stops at row 4.
const ConstCreditsRow * CreditsGetCategory (unsigned chapter, unsigned * cursor) {
    // 0 means not started. Each returned row leaves the cursor at 1 or more, even row 0, so the
    // search is not repeated within a run.
    if (!*cursor) {
        unsigned lo = 0, hi = CONST_CREDITS_ROWS;
        while (lo < hi) {
            const unsigned mid = (lo + hi) / 2;
            if (ConstCreditsGetRow(mid).chapter < chapter)
                lo = mid + 1;
            else
                hi = mid;
        }
        *cursor = lo;
    }
    // Also covers a chapter that is not in the table: the search then stops at the next higher
    // chapter or at the end of the rows.
    if (*cursor >= CONST_CREDITS_ROWS || ConstCreditsGetRow(*cursor).chapter != chapter)
        return nullptr;
    return &ConstCreditsGetRow((*cursor)++);
}

int32_t CreditsProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CCredits>(hdr, msg, result);
}
int32_t CreditsCategoryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CCreditsCategory>(hdr, msg, result);
}
