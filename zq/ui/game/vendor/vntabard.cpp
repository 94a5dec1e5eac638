// The guild cape's pickers: three colours, a pattern and an emblem, each a
// control editing its part of one cape record; and the arrow art of the
// pattern picker's and the cape page's buttons.
#include "zq/ui/game/vendor/vendor.h"

#include "zq/ui/game/controls/colorpick.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/rand.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

#include <algorithm>

namespace {

// Packs a number into a message or creation parameter. The receiver converts the pointer back and
// must not dereference it, as the emblem cell does with its index.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

// Indices into GuildCape::values. The order of the colours differs from that of the colour
// picker's buttons: the pattern colour is 1 here but 2 there, and the emblem colour the reverse.
// Read and Write therefore pair them by name, and a plain loop over both would swap the two.
constexpr unsigned BACKGROUND = 0;
constexpr unsigned PATTERN_COLOR = 1;
constexpr unsigned EMBLEM_COLOR = 2;
constexpr unsigned DESIGN = 3;
constexpr unsigned VARIANT = 4;
constexpr unsigned EMBLEM = 5;
constexpr unsigned FLAGS = 6;

constexpr uint32_t TEXT_EMBLEM = 1029;
constexpr uint32_t TEXT_BACKGROUND = 1030;
constexpr uint32_t TEXT_PATTERN = 1031;
constexpr uint32_t TEXT_PATTERN_LABEL = 1028;
constexpr unsigned INITIAL_BRIGHTNESS = 8;
constexpr uint32_t ART_LAYOUT = VN_TABARD_ART_LAYOUT;
constexpr uint32_t ART_ARROWS = VN_TABARD_ART_ARROWS;
constexpr uint32_t EMBLEM_TIMER = 0;
constexpr float EMBLEM_TIMER_SECONDS = 0.1f;
// The selection that stands for no cell. Marking and scrolling skip it, and writing a cape turns
// it into emblem 0, so it never reaches the record.
constexpr uint32_t EMBLEM_NONE = ~0u;

// ---------------------------------------------------------------------------
// The colour picker. Colour index 0 is the background, 1 the emblem, 2 the
// pattern: the child ids of their buttons.

struct GuildColor {
    // Both are indices: id picks the swatch and brightness the slider position, up to
    // COLOR_COUNT_GUILD_BRIGHTNESS - 1. ConstColorGuildPack joins them into one cape value.
    unsigned id;
    unsigned brightness;
};

GuildColor Unpack (uint32_t packed) {
    GuildColor c{};
    ConstColorGuildUnpack(packed, &c.id, &c.brightness);
    return c;
}

// The colour picker's form of a guild colour: the adjustment packed as hue,
// saturation and value bytes with the brightness in hundredths.
uint32_t SwatchColor (unsigned colorId, unsigned brightness) {
    ConstColorAdjust a{};
    ConstColorGuildGetAdjustment(colorId, brightness, &a);
    // Rounds to the nearest whole number away from zero, then keeps the two's complement byte. The
    // cast through uint8_t stops a negative number from filling the upper bits: -25 becomes 0xE7,
    // not 0xFFFFFFE7, which would overwrite the neighbouring bytes once shifted.
    const auto signedByte = [] (float v) { return (uint32_t)(uint8_t)(int8_t)(v >= 0 ? v + 0.5f : v - 0.5f); };
    // Adding 0.5 rounds to the nearest step: a hue of 3.141593 gives 50. The mask leaves seven
    // bits, so the hue can't reach the saturation byte.
    const uint32_t hue = (uint32_t)(a.hue / 0.06283186f + 0.5f) & 0x7f;
    // Saturation and value are stored as their distance from 1, so an unchanged colour has zero in
    // both bytes. A saturation of 0.75 gives -25, stored as 0xE7 in bits 8 to 15.
    return hue | signedByte((a.saturation - 1) * 100) << 8 | signedByte((a.value - 1) * 100) << 16 | signedByte(a.brightness * 100) << 24;
}

// Holds three colours but has only one slider and one palette, which show the colour chosen by
// m_currColor. The radio buttons switch that colour, while the slider and the palette edit it and
// tell the parent that the cape has changed.
class CTabardColor : public UiCtlInstance {
public:
    // Indexed by the child ids of the three radio buttons, so those ids must stay within 0 to 2.
    GuildColor m_colors[3] = {};
    // Must agree with the radio button that OnCreate checks, or the first edit would go to a
    // colour other than the one shown as chosen.
    unsigned m_currColor = VN_TABARD_COLOR_CHILD_EMBLEM;
    uint32_t m_swatches[COLOR_COUNT_GUILD] = {};

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void OnCreate (void * param) override {
        const FrameId emblem = FrameCreate(m_frameId, CTL_BTN_STYLE_RADIO | CTL_BTN_STYLE_GROUP, VN_TABARD_COLOR_CHILD_EMBLEM, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_EMBLEM)), L"BtnEmblem");
        CtlBtnSetChecked(emblem, true);
        FrameCreate(m_frameId, CTL_BTN_STYLE_RADIO, VN_TABARD_COLOR_CHILD_BACKGROUND, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_BACKGROUND)), L"BtnBackground");
        FrameCreate(m_frameId, CTL_BTN_STYLE_RADIO, VN_TABARD_COLOR_CHILD_PATTERN, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_PATTERN)), L"BtnPattern");
        // The swatches are computed before the pick control is created, since its creation data
        // points at them.
        FillPalette(INITIAL_BRIGHTNESS);
        GmCtlColorPickCreate pick = { m_swatches, 1, 0, COLOR_COUNT_GUILD, 4, GM_CTL_COLOR_PICK_NONE };
        FrameCreate(m_frameId, 0, VN_TABARD_COLOR_CHILD_PICK, GmCtlColorPickProc, &pick, L"ColorPick");
        const FrameId slider = FrameCreate(m_frameId, 0, VN_TABARD_COLOR_CHILD_BRIGHTNESS, UiCtlSliderProc, nullptr, L"Brightness");
        const CtlSliderRange range = { 0, (int32_t)COLOR_COUNT_GUILD_BRIGHTNESS - 1 };
        FrameSendMessage(slider, CTL_SLIDER_MSG_SET_RANGE, const_cast<CtlSliderRange *>(&range), nullptr);
        // Read sends to the slider and the pick control, so it can run only after both have been
        // created.
        if (const auto * cape = static_cast<const GuildCape *>(param))
            Read(*cape);
        else {
            // Without a cape the colours start at the brightness the palette was just filled with,
            // so only the slider has to be set.
            for (GuildColor & c : m_colors)
                c = { 0, INITIAL_BRIGHTNESS };
            CtlSliderSetValue(slider, (int32_t)INITIAL_BRIGHTNESS);
        }
        FrameApplyForm(m_frameId, L"VnGuildTabardColor");
    }

    // All swatches share one brightness, so a change of brightness means computing the whole
    // palette again.
    void FillPalette (unsigned brightness) {
        for (unsigned i = 0; i < COLOR_COUNT_GUILD; ++i) {
            m_swatches[i] = SwatchColor(i, brightness);
        }
    }
    // Recomputes the palette for the current colour and sends it together with that colour's id,
    // so the pick control marks the right swatch. Needed after a change of m_currColor, of its
    // brightness, or of the colours as a whole.
    void Rebuild () {
        const GuildColor & c = m_colors[m_currColor];
        FillPalette(c.brightness);
        GmCtlColorPickColors colors = { m_swatches, c.id };
        FrameSendMessage(Child(VN_TABARD_COLOR_CHILD_PICK), GM_CTL_COLOR_PICK_MSG_SET_COLORS, &colors, nullptr);
    }
    // Takes over the three colours but leaves m_currColor alone, so the user goes on editing the
    // same part after a new cape is read.
    void Read (const GuildCape & cape) {
        m_colors[VN_TABARD_COLOR_CHILD_BACKGROUND] = Unpack(cape.values[BACKGROUND]);
        m_colors[VN_TABARD_COLOR_CHILD_EMBLEM] = Unpack(cape.values[EMBLEM_COLOR]);
        m_colors[VN_TABARD_COLOR_CHILD_PATTERN] = Unpack(cape.values[PATTERN_COLOR]);
        CtlSliderSetValue(Child(VN_TABARD_COLOR_CHILD_BRIGHTNESS), (int32_t)m_colors[m_currColor].brightness);
        Rebuild();
    }
    // Sets just the three colour values. The other pickers fill in their own values, so one record
    // can be passed to each of them in turn.
    void Write (GuildCape & cape) const {
        const auto pack = [] (const GuildColor & c) { return ConstColorGuildPack(c.id, c.brightness); };
        cape.values[BACKGROUND] = pack(m_colors[VN_TABARD_COLOR_CHILD_BACKGROUND]);
        cape.values[EMBLEM_COLOR] = pack(m_colors[VN_TABARD_COLOR_CHILD_EMBLEM]);
        cape.values[PATTERN_COLOR] = pack(m_colors[VN_TABARD_COLOR_CHILD_PATTERN]);
    }

    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case VN_TABARD_COLOR_CHILD_BACKGROUND:
            case VN_TABARD_COLOR_CHILD_EMBLEM:
            case VN_TABARD_COLOR_CHILD_PATTERN:
                if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
                    break;
                // The child id doubles as the index into m_colors. It is stored before the slider
                // moves, because a slider notification is applied to whichever colour is current.
                m_currColor = (unsigned)n.childId;
                CtlSliderSetValue(Child(VN_TABARD_COLOR_CHILD_BRIGHTNESS), (int32_t)m_colors[m_currColor].brightness);
                Rebuild();
                break;
            case VN_TABARD_COLOR_CHILD_BRIGHTNESS:
                if (n.notifyId != CTL_SLIDER_NOTIFY_CHANGED && n.notifyId != CTL_SLIDER_NOTIFY_RELEASED)
                    break;
                // Limits the position to the last brightness before it is stored, as the value
                // goes on into the colour tables and the packed cape.
                m_colors[m_currColor].brightness = std::min<unsigned>(n.value, COLOR_COUNT_GUILD_BRIGHTNESS - 1);
                Rebuild();
                FrameNotifyParent(m_frameId, VN_TABARD_NOTIFY_CHANGED, 0, nullptr);
                break;
            case VN_TABARD_COLOR_CHILD_PICK:
                // Anything at or past COLOR_COUNT_GUILD is no swatch and leaves the colour as it
                // was.
                if (n.notifyId != GM_CTL_COLOR_PICK_NOTIFY_SELECT || n.value >= COLOR_COUNT_GUILD)
                    break;
                // The swatches depend on brightness alone, so picking another id needs no Rebuild.
                m_colors[m_currColor].id = n.value;
                FrameNotifyParent(m_frameId, VN_TABARD_NOTIFY_CHANGED, 0, nullptr);
                break;
            default:
                break;
        }
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * p = static_cast<CTabardColor *>(Ptr(hdr));
        switch (hdr.msgId) {
            case VN_TABARD_MSG_RANDOMIZE:
                // Every colour gets a new brightness and id from 0 to 15, the low four bits of a
                // random number: 0x2A7 gives 7. The parent isn't notified here, so the sender has
                // to refresh whatever shows the cape.
                for (GuildColor & c : p->m_colors) {
                    c.brightness = RandomU32() & 15;
                    c.id = RandomU32() & 15;
                }
                p->Rebuild();
                return true;
            case VN_TABARD_MSG_WRITE:
                if (msg)
                    p->Write(*static_cast<GuildCape *>(msg));
                return true;
            case VN_TABARD_MSG_READ:
                if (msg)
                    p->Read(*static_cast<const GuildCape *>(msg));
                return true;
            default:
                return false;
        }
    }
};

// ---------------------------------------------------------------------------
// The pattern picker.

class CTabardPattern : public UiCtlInstance {
public:
    // Both are kept below their counts by each path that sets them, so WRITE can store them
    // unchecked.
    uint32_t m_design = 0;
    uint32_t m_variant = 0;

    void OnCreate (void * param) override {
        FrameCreate(m_frameId, 0x4000, VN_TABARD_PATTERN_CHILD_TEXT, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_PATTERN_LABEL)), L"TxtPattern");
        const struct {
            int32_t id;
            uint32_t art;
            const wchar_t * name;
        } arrows[] = {
            { VN_TABARD_PATTERN_CHILD_LEFT_LARGE, VN_ARROW_LEFT_LARGE, L"BtnLeftLarge" },
            { VN_TABARD_PATTERN_CHILD_LEFT, 0, L"BtnLeft" },
            { VN_TABARD_PATTERN_CHILD_RIGHT, VN_ARROW_RIGHT, L"BtnRight" },
            { VN_TABARD_PATTERN_CHILD_RIGHT_LARGE, VN_ARROW_RIGHT_LARGE, L"BtnRightLarge" },
        };
        for (const auto & a : arrows) {
            const FrameId button = FrameCreate(m_frameId, CTL_BTN_STYLE_PUSHLIKE, a.id, UiCtlBtnProc, nullptr, a.name);
            // The button supplies the pushing and clicking, and the added class draws the arrow.
            // The art value selects the pair of images and reaches VnTabardArrowProc through its
            // class flags.
            FrameAddClass(button, VnTabardArrowProc, a.art);
        }
        if (const auto * cape = static_cast<const GuildCape *>(param))
            Read(*cape);
        FrameApplyForm(m_frameId, L"VnGuldTabardPattern");
    }
    void Read (const GuildCape & cape) {
        // A value past the patterns wraps instead of being refused: with 10 patterns, 12 becomes
        // 2. The emblem picker treats such a value differently and doesn't wrap it.
        m_design = cape.values[DESIGN] % ConstGuildGetPatternCount();
        m_variant = cape.values[VARIANT] % ConstGuildGetPatternVariantCount();
    }
    void OnChildNotify (const FrameNotify & n) override {
        // The arrows are recognised by the range of their ids, so the four must stay together, and
        // an arrow added outside the range would be ignored.
        if (n.notifyId != CTL_BTN_NOTIFY_CLICK || n.childId < VN_TABARD_PATTERN_CHILD_LEFT_LARGE || n.childId > VN_TABARD_PATTERN_CHILD_RIGHT_LARGE)
            return;
        VnTabardPatternStep(n.childId, &m_design, &m_variant);
        FrameNotifyParent(m_frameId, VN_TABARD_NOTIFY_CHANGED, 0, nullptr);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * p = static_cast<CTabardPattern *>(Ptr(hdr));
        switch (hdr.msgId) {
            case VN_TABARD_MSG_RANDOMIZE:
                p->m_design = RandomU32() % ConstGuildGetPatternCount();
                p->m_variant = RandomU32() % ConstGuildGetPatternVariantCount();
                return true;
            case VN_TABARD_MSG_WRITE:
                if (auto * cape = static_cast<GuildCape *>(msg)) {
                    cape->values[DESIGN] = p->m_design;
                    cape->values[VARIANT] = p->m_variant;
                    // The flags can't be edited here. They are copied from the cape of the
                    // player's own guild, or set to 0 when there is no guild or no cape, which
                    // replaces whatever the record held.
                    const unsigned own = GuildCliGetPlayerGuildId();
                    const GuildCape * guild = own ? GuildCliGetCape(own) : nullptr;
                    cape->values[FLAGS] = guild ? guild->values[FLAGS] : 0;
                }
                return true;
            case VN_TABARD_MSG_READ:
                if (msg)
                    p->Read(*static_cast<const GuildCape *>(msg));
                return true;
            default:
                return false;
        }
    }
};

// ---------------------------------------------------------------------------
// The emblem picker and its cells.

HFrameImageList s_arrowImgList;

struct EmblemCell {
    uint32_t emblem = 0;
    bool selected = false;
};

// Gives null before creation and after destruction, so callers must check it.
EmblemCell * Cell (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<EmblemCell *>(*hdr.param) : nullptr;
}

// Each placement takes its space out of margins, so the next cell lands beside it. The caller must
// pass fresh margins for a new row. When measuring, the extent is gathered in occupied, which may
// be null otherwise.
void PlaceRow (const TArray<FrameId> & items, unsigned first, unsigned end, MathRect * margins, bool measure, MathVec2 * occupied) {
    for (unsigned i = first; i < end; ++i) {
        FrameMarginsParams params = {};
        if (measure)
            FrameMarginsPlaceMeasure(items[i], 148, margins, occupied, &params);
        else
            FrameMarginsPlace(items[i], 148, margins, &params);
    }
}

// The first half of the cells in the top row, the rest in a second row
// under it.
void PlaceTwoRows (const TArray<FrameId> & items, const FrameMsgLayout & layout) {
    const unsigned n = items.Count();
    if (!n)
        return;
    MathRect margins = { 0, 0, layout.width, layout.height };
    // The division rounds down, so an odd cell goes to the second row: 7 cells split into 0 to 2
    // above and 3 to 6 below.
    PlaceRow(items, 0, n / 2, &margins, false, nullptr);
    MathVec2 cell = {};
    FrameMeasure(&cell, items[0], { layout.width, layout.height });
    // The first row has used up space from the left, so the left edge goes back to 0. The height
    // of one cell then comes off the top, which assumes that all cells are equally high.
    margins.x0 = 0;
    FrameMarginsConsume(cell.y, FRAME_MARGINS_TOP, &margins);
    PlaceRow(items, n / 2, n, &margins, false, nullptr);
}

void MeasureTwoRows (const TArray<FrameId> & items, FrameMsgMeasure & measure) {
    if (!measure.size)
        return;
    const unsigned n = items.Count();
    MathVec2 first = {}, second = {};
    MathRect margins = { 0, 0, measure.width, measure.height };
    PlaceRow(items, 0, n / 2, &margins, true, &first);
    // Each row is measured from full margins, as if it stood alone. The result is the wider row by
    // the sum of the heights: rows of 192 by 64 and 256 by 64 give 256 by 128. The split must
    // match PlaceTwoRows.
    margins = { 0, 0, measure.width, measure.height };
    PlaceRow(items, n / 2, n, &margins, true, &second);
    *measure.size = { std::max(first.x, second.x), first.y + second.y };
}

// Keeps the chosen emblem as an index and mirrors it in the cells, which only draw their mark and
// report clicks. Changes go through Select so that one cell at most is marked.
class CTabardEmblem : public UiCtlInstance {
public:
    uint32_t m_selected = 0;

    FrameId View () const { return FrameGetChild(m_frameId, VN_TABARD_EMBLEM_CHILD_VIEW); }
    FrameId List () const { return CtlViewGetPage(View()); }

    void OnCreate (void * param) override {
        // The view's page is the frame list that holds the cells, and List() fetches it from
        // there.
        CtlViewFrameDef page = { 0, CtlFrameListProc, nullptr };
        const FrameId view = FrameCreate(m_frameId, 0xa000, VN_TABARD_EMBLEM_CHILD_VIEW, UiCtlViewProc, &page, L"Emblems");
        FrameSendMessage(view, CTL_FRAMELIST_MSG_SET_LAYOUT_HANDLER, reinterpret_cast<void *>(PlaceTwoRows), nullptr);
        FrameSendMessage(view, CTL_FRAMELIST_MSG_SET_MEASURE_HANDLER, reinterpret_cast<void *>(MeasureTwoRows), nullptr);
        // The emblem index serves both as the item's id and as its creation parameter. Clicks and
        // lookups rely on the id, the drawing on the parameter.
        for (unsigned i = 0; i < ConstGuildGetValidEmblemCount(); ++i)
            CtlFrameListAddItem(List(), 0, (int32_t)i, VnGuildTabardEmblemCellProc, Word(i));
        FrameApplyForm(m_frameId, L"VnGuildTabardEmblem");
        if (const auto * cape = static_cast<const GuildCape *>(param)) {
            // An emblem out of range falls back to 0. The cell is marked directly, because Select
            // compares with m_selected, which has just been set, and would return at once.
            m_selected = cape->values[EMBLEM] < ConstGuildGetValidEmblemCount() ? cape->values[EMBLEM] : 0;
            SetCellSelected(m_selected, true);
            ScrollToSelection();
        }
        // The view may have no extent yet during creation, so the scrolling is done again from the
        // timer.
        FrameSetTimer(m_frameId, EMBLEM_TIMER, EMBLEM_TIMER_SECONDS);
    }
    void OnLayout (const FrameMsgLayout & layout) override { FrameSetRect(View(), { 0, 0 }, { layout.width, layout.height }); }
    void SetCellSelected (uint32_t emblem, bool selected) {
        if (emblem == EMBLEM_NONE)
            return;
        if (const FrameId cell = CtlFrameListGetItemFrameId(List(), (int32_t)emblem))
            FrameSendMessage(cell, VN_EMBLEM_CELL_MSG_SET_SELECTED, Word(selected ? 1 : 0), nullptr);
    }
    void Select (uint32_t emblem) {
        if (emblem == m_selected)
            return;
        // The old cell is unmarked while m_selected still names it, and only then is the new index
        // stored.
        SetCellSelected(m_selected, false);
        SetCellSelected(emblem, true);
        m_selected = emblem;
    }
    void ScrollToSelection () {
        if (m_selected == EMBLEM_NONE)
            return;
        const FrameId cell = CtlFrameListGetItemFrameId(List(), (int32_t)m_selected);
        if (!cell)
            return;
        CtlViewScrollData data = {};
        // Mapping the cell's corner into the view gives a place relative to what is visible, so
        // the current scroll position is added to get an absolute one. At position 100, a cell
        // seen at 40 scrolls to 140.
        CtlViewGetScrollDataH(View(), &data);
        MathRect rect = {};
        CtlFrameListGetItemRect(List(), (int32_t)m_selected, &rect);
        MathVec2 at = {};
        FrameMapPoint(&at, List(), { rect.x0, rect.y0 }, View());
        CtlViewSetScrollPosH(View(), (int32_t)(at.x + (float)data.pos));
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId != VN_TABARD_EMBLEM_CHILD_VIEW || n.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !n.value)
            return;
        // A cell's click arrives wrapped: the list reports an item notification whose value is the
        // address of the cell's own. The inner childId is the emblem index, whereas the outer one
        // is the view.
        const auto * item = reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
        if (item->notifyId != VN_EMBLEM_CELL_NOTIFY_CLICK)
            return;
        if ((uint32_t)item->childId >= ConstGuildGetValidEmblemCount()) {
            LogMsg(2, "Vendor: an emblem cell past the emblems notified, ignored");
            return;
        }
        Select((uint32_t)item->childId);
        FrameNotifyParent(m_frameId, VN_TABARD_NOTIFY_CHANGED, 0, nullptr);
    }
    void OnTimer (const FrameMsgTimer & t) override {
        if (t.code != EMBLEM_TIMER)
            return;
        CtlViewScrollData data = {};
        CtlViewGetScrollDataH(View(), &data);
        // A page of zero means that the view hasn't been laid out, so the timer is set again. Once
        // there is a page, the selection is scrolled to and the timer isn't renewed.
        if (!data.page) {
            FrameSetTimer(m_frameId, EMBLEM_TIMER, EMBLEM_TIMER_SECONDS);
            return;
        }
        ScrollToSelection();
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * p = static_cast<CTabardEmblem *>(Ptr(hdr));
        const uint32_t count = ConstGuildGetValidEmblemCount();
        switch (hdr.msgId) {
            case VN_TABARD_MSG_RANDOMIZE: {
                uint32_t b = RandomU32() % count;
                // Moves to the next emblem when the draw repeats the current one, so the user sees
                // a change. With a single emblem it comes back to the same index, and Select is
                // skipped.
                if (b == p->m_selected)
                    b = (b + 1) % count;
                if (b != p->m_selected)
                    p->Select(b);
                p->ScrollToSelection();
                return true;
            }
            case VN_TABARD_MSG_WRITE:
                if (auto * cape = static_cast<GuildCape *>(msg))
                    cape->values[EMBLEM] = p->m_selected == EMBLEM_NONE ? 0 : p->m_selected;
                return true;
            case VN_TABARD_MSG_READ:
                if (const auto * cape = static_cast<const GuildCape *>(msg)) {
                    // An unknown emblem keeps the present selection and is logged, unlike in
                    // OnCreate, where it becomes 0.
                    if (cape->values[EMBLEM] < count)
                        p->Select(cape->values[EMBLEM]);
                    else
                        LogMsg(2, "Vendor: a cape's emblem %u is past the emblems, kept the selection", cape->values[EMBLEM]);
                    p->ScrollToSelection();
                }
                return true;
            default:
                return false;
        }
    }
};

} // namespace

// Checks the record without changing it. Each colour must fit in one byte, and the indices must
// lie below their counts. The flags aren't checked.
bool VnTabardIsValid (const GuildCape & cape) {
    for (unsigned color : { BACKGROUND, PATTERN_COLOR, EMBLEM_COLOR })
        if (cape.values[color] > 0xff)
            return false;
    return cape.values[DESIGN] < ConstGuildGetPatternCount() && cape.values[VARIANT] < ConstGuildGetPatternVariantCount() && cape.values[EMBLEM] < ConstGuildGetValidEmblemCount();
}

// Gives the images of an arrow, first at rest and then pushed. The pairs follow one another, so
// right is 4 and 5 and zoom 8 and 9. A parameter without a case of its own gets 2 and 3.
void VnTabardArrowImages (uint32_t param, unsigned out[2]) {
    unsigned first = 2;
    switch (param) {
        case VN_ARROW_LEFT_LARGE:
            first = 0;
            break;
        case VN_ARROW_RIGHT:
            first = 4;
            break;
        case VN_ARROW_RIGHT_LARGE:
            first = 6;
            break;
        case VN_ARROW_ZOOM:
            first = 8;
            break;
        default:
            break;
    }
    out[0] = first;
    out[1] = first + 1;
}

void VnTabardPatternStep (int32_t arrow, uint32_t * design, uint32_t * variant) {
    const uint32_t designs = ConstGuildGetPatternCount();
    const uint32_t variants = ConstGuildGetPatternVariantCount();
    // Brings both into range first, so even an unknown arrow leaves valid values behind. The
    // counts are divisors and must not be zero.
    uint32_t d = *design % designs, v = *variant % variants;
    switch (arrow) {
        case VN_TABARD_PATTERN_CHILD_LEFT_LARGE:
            // Adds the count before subtracting, as the numbers are unsigned: with 5 designs, 0
            // goes to 4. The large arrows keep the variant.
            d = (d + designs - 1) % designs;
            break;
        case VN_TABARD_PATTERN_CHILD_LEFT:
            // The small arrows walk through all variants of a design before changing it. With 4
            // variants, left from design 2, variant 0 gives design 1, variant 3, and right from
            // there leads back.
            if (v)
                --v;
            else {
                v = variants - 1;
                d = (d + designs - 1) % designs;
            }
            break;
        case VN_TABARD_PATTERN_CHILD_RIGHT:
            if (v + 1 < variants)
                ++v;
            else {
                v = 0;
                d = (d + 1) % designs;
            }
            break;
        case VN_TABARD_PATTERN_CHILD_RIGHT_LARGE:
            d = (d + 1) % designs;
            break;
        default:
            break;
    }
    *design = d;
    *variant = v;
}

int32_t VnGuildTabardColor (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CTabardColor>(hdr, msg, result);
}

int32_t VnGuldTabardPattern (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CTabardPattern>(hdr, msg, result);
}

int32_t VnGuildTabardEmblem (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CTabardEmblem>(hdr, msg, result);
}

int32_t VnGuildTabardEmblemCellProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            // The creation message points at the parameter, which is itself the emblem index made
            // by Word, so one level is dereferenced and the rest converted. The frame owns the
            // cell until FRAME_MSG_DESTROY.
            if (hdr.param)
                *hdr.param = new EmblemCell{ msg ? (uint32_t) reinterpret_cast<uintptr_t>(*static_cast<void * const *>(msg)) : 0u, false };
            break;
        case FRAME_MSG_DESTROY:
            delete Cell(hdr);
            if (hdr.param)
                *hdr.param = nullptr;
            break;
        case FRAME_MSG_MEASURE:
            if (msg && static_cast<const FrameMsgMeasure *>(msg)->size) {
                *static_cast<const FrameMsgMeasure *>(msg)->size = { VN_EMBLEM_CELL_SIZE, VN_EMBLEM_CELL_SIZE };
                return 0;
            }
            break;
        case FRAME_MSG_MOUSE_DOWN:
            // Only button 0 chooses the cell. The cell doesn't mark itself; it waits for the
            // picker to send the selection back.
            if (msg && static_cast<const FrameMsgMouse *>(msg)->button == 0)
                FrameNotifyParent(hdr.frameId, VN_EMBLEM_CELL_NOTIFY_CLICK, 0, nullptr);
            return 0;
        case VN_EMBLEM_CELL_MSG_SET_SELECTED:
            if (EmblemCell * c = Cell(hdr)) {
                const bool selected = reinterpret_cast<uintptr_t>(msg) != 0;
                // Redraws only on a real change, so repeating the same state costs nothing.
                if (selected != c->selected) {
                    c->selected = selected;
                    FrameInvalidate(hdr.frameId);
                }
            }
            return 0;
        case VN_EMBLEM_CELL_MSG_GET_EMBLEM:
            if (result)
                *static_cast<uint32_t *>(result) = Cell(hdr) ? Cell(hdr)->emblem : 0;
            return 0;
        case VN_EMBLEM_CELL_MSG_IS_SELECTED:
            if (result)
                *static_cast<uint32_t *>(result) = Cell(hdr) && Cell(hdr)->selected ? 1 : 0;
            return 0;
        case FRAME_MSG_UPDATE_CONTENT: {
            const EmblemCell * c = Cell(hdr);
            const auto * update = static_cast<const FrameMsgUpdateContent *>(msg);
            if (!c || !update || !(update->invalidLayers & 0xf))
                break;
            // The cell's ground, the emblem in the white of guild colour
            // {15, 15}, the selection and the frame over it, each in a
            // layer of its own: the pieces of one layer may be drawn in
            // any order, the layers are drawn one after another.
            const auto piece = [&] (unsigned image, uint32_t layer) {
                // The sheet holds 64 pixel squares side by side: image 2 starts at x 128. Only
                // layers marked invalid are filled again.
                const uint32_t rect[4] = { image * 64, 0, 64, 64 };
                if (update->invalidLayers & (1u << layer))
                    FrameAddArtContent(hdr.frameId, update->rect, UiArtPath(ART_LAYOUT).chars, { 256, 64 }, rect, 7, 0, layer, nullptr);
            };
            piece(2, 0);
            // An emblem without art leaves layer 1 empty. The mask 2 is the bit of layer 1, the
            // test that piece makes for the other layers.
            if (const uint32_t art = ConstGuildEmblemGet(c->emblem); art && (update->invalidLayers & 2)) {
                const uint32_t whole[4] = { 0, 0, 64, 64 };
                FrameAddArtContent(hdr.frameId, update->rect, UiArtPath(art).chars, { 64, 64 }, whole, 7, 0, 1, nullptr);
            }
            if (c->selected)
                piece(1, 2);
            piece(0, 3);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t VnTabardArrowProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            // Creates the list only once, even if the class is initialised again.
            if (!s_arrowImgList)
                s_arrowImgList = FrameImageListCreate(3, 7, 18, { 21, 21 }, { 128, 64 }, UiArtPath(ART_ARROWS).chars, 10);
            return 0;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_arrowImgList);
            s_arrowImgList = nullptr;
            return 0;
        case FRAME_MSG_ADD_ELEMENT: {
            const auto * e = static_cast<const FrameElement *>(msg);
            // Elements of another kind get no content from this class, and returning here keeps
            // them from the default handling.
            if (!e || e->kind != 0 || !s_arrowImgList)
                return 0;
            unsigned images[2];
            // The class flags carry the arrow value given to FrameAddClass. The dispatch bit has
            // to be removed, or no case in VnTabardArrowImages would match.
            VnTabardArrowImages(hdr.classFlags & ~CLASS_FLAG_DISPATCHABLE, images);
            const MathRect rect = { e->rect[0], e->rect[1], e->rect[2], e->rect[3] };
            FrameAddImageContent(hdr.frameId, rect, s_arrowImgList, images[CtlBtnIsPushed(hdr.frameId) ? 1 : 0], e->layer, nullptr);
            return 0;
        }
        case FRAME_MSG_GET_MARGINS:
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
