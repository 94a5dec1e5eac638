// The skill lists' groups and entries: a collapsible header over a
// selectable frame list of entries, each entry an icon or a row of one
// copy of a skill, which starts drags of its skill.
#include "zq/ui/game/controls/skilllist.h"
#include "zq/ui/game/gmskhelpers.h"
#include "zq/ui/game/gmtipskill.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skillctl.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Entry messages start at FRAME_MSG_EX. The group sends those that set the agent and the view or
// read an entry back, and EntryAfter asks for names while the list sorts.
constexpr uint32_t ENTRY_MSG_DESELECT = FRAME_MSG_EX;
constexpr uint32_t ENTRY_MSG_SELECT = FRAME_MSG_EX + 1;
constexpr uint32_t ENTRY_MSG_GET_NAME = FRAME_MSG_EX + 2; // out TArray<wchar_t>
constexpr uint32_t ENTRY_MSG_GET_ENTRY = FRAME_MSG_EX + 3; // out SkillListEntry
constexpr uint32_t ENTRY_MSG_SET_AGENT = FRAME_MSG_EX + 4;
constexpr uint32_t ENTRY_MSG_SET_VIEW = FRAME_MSG_EX + 5;
// These numbers reach the group wrapped in CTL_FRAMELIST_NOTIFY_ITEM. The group tells its own
// parent under a different numbering: an entry's 8 goes out as 9 and its 9 as 10, so the two sets
// must not be mixed up.
constexpr uint32_t ENTRY_NOTIFY_SELECT = 7;
constexpr uint32_t ENTRY_NOTIFY_DRAG_SIZE = 8;
constexpr uint32_t ENTRY_NOTIFY_DRAG_QUERY = 9;
constexpr uint32_t ENTRY_NOTIFY_RESORT = 10;
constexpr uint32_t ENTRY_STYLE_NO_SELECT = 0x1000;
// One past the valid views, for a record that has not been given a view yet. The first real view
// therefore differs from it and makes the entry build its children.
constexpr unsigned VIEW_NONE = SKILL_LIST_VIEW_MODES;

// Ids 2 to 5 belong to the stat columns, which Rebuild and LayoutEntry name by literal numbers. An
// id changed in one has to change in the other.
constexpr int32_t ENTRY_CHILD_SELECTION = 0;
constexpr int32_t ENTRY_CHILD_ICON = 1;
constexpr int32_t ENTRY_CHILD_NAME = 6;
constexpr int32_t ENTRY_CHILD_TAG = 7;

// State of one entry frame, allocated on FRAME_MSG_CREATE, kept in the frame's param slot and
// freed on FRAME_MSG_DESTROY.
struct Entry {
    FrameId frame;
    SkillListEntry entry;
    // Zero means no agent; the tooltip data is filled differently then.
    uint32_t agent;
    // Decoded name including its terminator, so Ptr() can serve as a C string once Count() is not
    // zero. It is empty until the first FRAME_MSG_DECODED_TEXT.
    TArray<wchar_t> name{ 128 };
    unsigned view;
};

// State of one group frame, with the same lifetime as an entry's record. The agent and the view
// are kept here as well as in the entries, so that a copy added later can be given the current
// values.
struct Group {
    FrameId frame;
    uint32_t agent;
    TArray<wchar_t> title{ 128 };
    // Copies of all skills together, raised by AddCopy and lowered by RemoveCopy. It feeds the
    // header text and the IS_EMPTY answer without walking the list.
    unsigned count;
    // Matches the header's arrow state and the list's visibility; SetOpen changes the three
    // together.
    bool open;
    uint32_t sortCode;
    unsigned view;
};

template <class T>
T * Rec (const FrameMsgHdr & hdr) {
    // Null before creation has stored a record and after destruction has cleared the slot, which
    // is how both procedures know to leave a message to the default one.
    return hdr.param ? static_cast<T *>(*hdr.param) : nullptr;
}

// Word and AsMsg carry small integers and flags in the message pointer itself. Such a message must
// not be dereferenced.
uintptr_t Word (const void * msg) {
    return reinterpret_cast<uintptr_t>(msg);
}

void * AsMsg (uintptr_t value) {
    return reinterpret_cast<void *>(value);
}

// Entries.

void SetTooltip (const Entry & e) {
    // The agent is part of the tooltip's data, so this has to run again whenever e.agent changes.
    const TipSkillMsgCreate tip = { e.entry.skillId, 0, e.agent ? 0u : 1u, e.agent, 0 };
    FrameSetTooltip(e.frame, 0, GmTipSkillProc, &tip, sizeof(tip));
}

// Icons use one fixed placement. A row picks its side by the half of the root frame it lies in, so
// the result depends on position and is worked out again on Rebuild and on FRAME_MSG_RECT_CHANGED.
void PlaceTooltip (const Entry & e) {
    if (e.view < 2) {
        FrameSetTooltipPlacement(e.frame, 12, 3, { 0, 0 });
        return;
    }
    MathVec2 centre, root;
    MathVec2 pos, size;
    FrameGetRects(e.frame, &pos, &size, nullptr, nullptr);
    // The middle of the entry, taken in its own coordinates and mapped to the root's. With a root
    // 1920 wide, a centre at x = 1200 is past 960 and takes the first placement; exactly 960 takes
    // the second.
    FrameMapPoint(&centre, e.frame, { size.x / 2, size.y / 2 }, 0);
    FrameGetRects(0, nullptr, &root, nullptr, nullptr);
    if (centre.x > root.x / 2)
        FrameSetTooltipPlacement(e.frame, 3, 12, { 0, 0 });
    else
        FrameSetTooltipPlacement(e.frame, 5, 10, { 0, 0 });
}

// Returns 0 when the frame could not be made. The three state messages are the same ones StartDrag
// sends to the dragged image, so a change to the icon's look belongs in both places.
FrameId CreateIcon (const Entry & e, FrameId parent, int32_t child) {
    const FrameId icon = FrameCreate(parent, 0, child, GmCtlSkillImageProc, nullptr, nullptr);
    if (!FrameIsValid(icon))
        return 0;
    // Presses and hovering are handled by the entry's own procedure, which passes the hover state
    // to the icon by message.
    FrameSetMouseFlags(icon, 0, 0xffffffff);
    FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE, AsMsg(!GmSkillIsUsable(e.entry.skillId)), nullptr);
    FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED, AsMsg(e.entry.flags & 1), nullptr);
    FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, AsMsg(e.entry.skillId), nullptr);
    return icon;
}

// Does nothing in the icon views, which have no name child. It is called both when the name
// arrives and when a rebuild makes a new, empty text control, because either can come first.
void RefreshName (const Entry & e) {
    const FrameId name = FrameGetChild(e.frame, ENTRY_CHILD_NAME);
    if (!name)
        return;
    const wchar_t * plain = e.name.Count() ? e.name.Ptr() : L"";
    // Flag 2 or 4 adds a suffix to the name unless flag 1 is set, when Rebuild shows the same text
    // in a separate tag. Flags 2 give the name with text 903, flags 4 with 904, flags 6 again 903,
    // and flags 3 the plain name.
    if ((e.entry.flags & 6) && !(e.entry.flags & 1))
        CtlTextSetCodedText(name, TextEncodeFormat(31485, 7, plain, 11, TextEncode(e.entry.flags & 2 ? 903 : 904), 0));
    else
        CtlTextSetText(name, plain);
}

void AddStat (const Entry & e, int32_t child, uint32_t kind) {
    GmCtlSkillStatParam param = { e.entry.skillId, kind };
    const FrameId stat = FrameCreate(e.frame, 0x100, child, GmCtlSkillStatProc, &param, nullptr);
    if (FrameIsValid(stat))
        FrameSetMouseFlags(stat, 0, 0xffffffff);
}

// Throws away the children and makes those of e.view, so frame ids of children must not be kept
// across a view change. The view must be a real one; VIEW_NONE fails the assertion.
void Rebuild (Entry & e) {
    ASSERT(e.view < SKILL_LIST_VIEW_MODES);
    FrameDestroyChildren(e.frame);
    if (e.view < 2) {
        CreateIcon(e, e.frame, ENTRY_CHILD_ICON);
    } else {
        const SkillData & row = ConstSkillGetData(e.entry.skillId);
        CreateIcon(e, e.frame, ENTRY_CHILD_ICON);
        const FrameId selection = FrameCreate(e.frame, 0, ENTRY_CHILD_SELECTION, GmCtlSelectionProc, nullptr, nullptr);
        // LayoutEntry stretches the selection over the row, the same area the icon and the texts
        // use, so it gets a layer of its own at -1.
        if (FrameIsValid(selection))
            FrameSetLayer(selection, -1);
        const FrameId name = FrameCreate(e.frame, 0x80100, ENTRY_CHILD_NAME, CtlTextProc, nullptr, nullptr);
        if (FrameIsValid(name)) {
            FrameSetTextStyle(name, 0);
            // The forbidden colour wins over the elite one for a skill that is both.
            if (row.Flags() & SKILLFLAG_RULE_FORBIDDEN)
                CtlTextSetColor(name, 0xFFB932E6);
            else if (row.IsElite())
                CtlTextSetColor(name, 0xFFE6B932);
        }
        // The tag takes the place of the stat columns: flags 3 or 5 show a tag and no stats, while
        // flag 1 alone keeps the stats.
        if ((e.entry.flags & 1) && (e.entry.flags & 6)) {
            const FrameId tag = FrameCreate(e.frame, 0x88100, ENTRY_CHILD_TAG, CtlTextProc, nullptr, nullptr);
            if (FrameIsValid(tag)) {
                FrameSetTextStyle(tag, 2);
                CtlTextSetCodedText(tag, TextEncode(e.entry.flags & 2 ? 903 : 904));
            }
        } else {
            // The row holds an index for energy, which has to be looked up to get a cost;
            // adrenaline is tested directly.
            const bool energy = ConstSkillGetEnergyCost(row.EnergyIndex()) != 0;
            const bool adrenaline = row.Adrenaline() != 0;
            const bool upkeep = row.UpkeepCode() == SKILL_UPKEEP_CODE_ENERGY;
            // The table's data may hold both; the energy cost and the
            // upkeep are shown then.
            if (energy || adrenaline)
                AddStat(e, 2, energy ? SKILL_STAT_ENERGY : SKILL_STAT_ADRENALINE);
            if (row.Activation() != 0)
                AddStat(e, 3, SKILL_STAT_ACTIVATION);
            // Both zero and SKILL_RECHARGE_NONE stand for no recharge, and either leaves the
            // column out.
            if (row.Recharge() && row.Recharge() != SKILL_RECHARGE_NONE)
                AddStat(e, 4, SKILL_STAT_RECHARGE);
            // Column 5 is shared, so one of the three at most is shown, with upkeep before
            // sacrifice and sacrifice before the extra value.
            if (upkeep)
                AddStat(e, 5, SKILL_STAT_UPKEEP);
            else if (row.Sacrifice())
                AddStat(e, 5, SKILL_STAT_SACRIFICE);
            else if (row.Extra() && (row.Flags() & SKILLFLAG_UPKEEP))
                AddStat(e, 5, SKILL_STAT_EXTRA);
        }
        // The new text control is empty, and the name may have been decoded long before, with no
        // further message to fill it.
        RefreshName(e);
    }
    PlaceTooltip(e);
    FrameInvalidateLayout(e.frame);
}

// Carves the entry's rectangle up step by step: what is placed or consumed first leaves less for
// what follows, so the order of the steps decides the positions.
void LayoutEntry (const Entry & e, float w, float h) {
    MathRect m = { 0, 0, w, h };
    if (e.view < 2) {
        // Two units come off each edge, so a 60 by 60 cell leaves 56 by 56 for the icon.
        for (uint32_t edge : { FRAME_MARGINS_BOTTOM, FRAME_MARGINS_LEFT, FRAME_MARGINS_RIGHT, FRAME_MARGINS_TOP })
            FrameMarginsConsume(2, edge, &m);
        if (const FrameId icon = FrameGetChild(e.frame, ENTRY_CHILD_ICON))
            FrameMarginsPlace(icon, 0x60, &m, nullptr);
        return;
    }
    // Also catches VIEW_NONE, where no children exist yet.
    if (e.view != 2)
        return;
    FrameMarginsConsume(1, FRAME_MARGINS_BOTTOM, &m);
    if (const FrameId selection = FrameGetChild(e.frame, ENTRY_CHILD_SELECTION)) {
        // Placed in a copy, because placing takes space from the rectangle it is given and the
        // icon and columns still need the whole row.
        MathRect all = m;
        FrameMarginsPlace(selection, 0x60, &all, nullptr);
    }
    FrameMarginsConsume(1, FRAME_MARGINS_LEFT, &m);
    if (const FrameId icon = FrameGetChild(e.frame, ENTRY_CHILD_ICON)) {
        // Square icon sized from the row's height: a row 23 high gives a side of 20. The clamp
        // keeps rows lower than 3 from giving a negative size.
        const float side = std::max(0.0f, h - 3);
        FrameMarginsParams p = { 1 | 8, side, side, 0, 0, 0, 0 };
        FrameMarginsPlace(icon, 0x86, &m, &p);
    }
    FrameMarginsConsume(2, FRAME_MARGINS_RIGHT, &m);
    if (const FrameId tag = FrameGetChild(e.frame, ENTRY_CHILD_TAG)) {
        // The tag's inset from the top is undone after it is placed, since the name takes the same
        // 8 units itself further down. Without that the name would sit 8 lower in tagged rows.
        FrameMarginsConsume(8, FRAME_MARGINS_TOP, &m);
        FrameMarginsPlace(tag, 0x98, &m, nullptr);
        m.y1 += 8;
    } else {
        // Columns are filled from the right edge inwards. A missing one still uses up its 35
        // units, so a given stat lines up from row to row. In a row 300 wide, column 4 spans 263
        // to 298, column 3 228 to 263 and column 2 193 to 228.
        for (int32_t child : { 4, 3, 2 }) {
            const FrameId column = FrameGetChild(e.frame, child);
            if (column) {
                FrameMarginsParams p = { 1, 35, 0, 0, 0, 0, 0 };
                FrameMarginsPlace(column, 0x8A, &m, &p);
            } else {
                FrameMarginsConsume(35, FRAME_MARGINS_RIGHT, &m);
            }
        }
        // Unlike the other columns this one leaves no gap when missing, and the name gets its
        // width. In the row 300 wide the name ends at 188 without it and at 153 with it.
        if (const FrameId column = FrameGetChild(e.frame, 5)) {
            FrameMarginsParams p = { 1, 35, 0, 0, 0, 0, 0 };
            FrameMarginsPlace(column, 0x8A, &m, &p);
        }
    }
    FrameMarginsConsume(3, FRAME_MARGINS_LEFT, &m);
    FrameMarginsConsume(5, FRAME_MARGINS_RIGHT, &m);
    FrameMarginsConsume(8, FRAME_MARGINS_TOP, &m);
    if (const FrameId name = FrameGetChild(e.frame, ENTRY_CHILD_NAME))
        FrameMarginsPlace(name, 0x94, &m, nullptr);
}

// Selects the entry, asks whether and how large to drag, then starts the drag. A handler of any of
// the three notifications may destroy the frame and free the record with it, so the frame is
// checked after each one before e is read.
void StartDrag (Entry & e, FrameId frame) {
    FrameNotifyParent(frame, ENTRY_NOTIFY_SELECT, 0, nullptr);
    if (!FrameIsValid(frame))
        return;
    // Starts at zero, so a query that nobody answers refuses the drag.
    uint32_t allowed = 0;
    FrameNotifyParent(frame, ENTRY_NOTIFY_DRAG_QUERY, 0, &allowed);
    if (!allowed || !FrameIsValid(frame))
        return;
    // Default size, kept unless the handler of the notification writes another. The image is then
    // held by its middle, for example at 28, 28.
    MathVec2 size = { 56, 56 };
    FrameNotifyParent(frame, ENTRY_NOTIFY_DRAG_SIZE, 0, &size);
    if (!FrameIsValid(frame))
        return;
    const FrameId drag = FrameDragBegin(0, GmCtlSkillImageProc, nullptr, size, { size.x / 2, size.y / 2 });
    if (FrameIsValid(drag)) {
        FrameSendMessage(drag, GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE, AsMsg(!GmSkillIsUsable(e.entry.skillId)), nullptr);
        FrameSendMessage(drag, GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED, AsMsg(e.entry.flags & 1), nullptr);
        FrameSendMessage(drag, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, AsMsg(e.entry.skillId), nullptr);
    }
    const SkillListDrag data = { e.entry.skillId, e.agent, 8 };
    // The mouse operation is what carries the skill and the agent to a target; the image is just
    // for show, so the operation starts even if the image could not be made.
    // FRAME_MSG_MOUSE_OP_END takes the image down again.
    FrameMouseOpBegin(frame, 0, 0, SKILL_LIST_DRAG_CODE, &data, sizeof(data));
}

// Groups.

FrameId Entries (const Group & g) {
    return FrameGetChild(g.frame, SKILL_LIST_GROUP_CHILD_ENTRIES);
}

// Has to follow each change of g.count, as the count is part of the header's text. A group without
// a title has no header and is skipped.
void UpdateHeader (const Group & g) {
    if (const FrameId header = FrameGetChild(g.frame, SKILL_LIST_GROUP_CHILD_HEADER)) {
        const wchar_t * title = g.title.Count() ? g.title.Ptr() : TextEncode(0);
        FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_NAME, const_cast<wchar_t *>(TextEncodeFormat(59833, 10, title, 1, g.count, 0)), nullptr);
    }
}

// The copies of a skill in the group: the codes in use.
unsigned Copies (const Group & g, uint32_t skillId) {
    const FrameId list = Entries(g);
    unsigned copies = 0;
    // Probes copy 0, 1, 2 and so on until a code has no frame, so the codes of a skill must stay
    // without gaps. With copies 0, 1 and 2 present the probe for 3 fails and the result is 3,
    // which is also the next free copy number.
    while (copies < SKILL_LIST_ENTRY_ID_LIMIT && list && CtlFrameListGetItemFrameId(list, (int32_t)SkillListCopyCode(skillId, copies)))
        ++copies;
    return copies;
}

// Sort handler of the list: true when a belongs after b. Equal names give false both ways round,
// and a name not decoded yet counts as empty and sorts to the front until the entry asks to be
// placed again.
bool EntryAfter (FrameId a, FrameId b) {
    TArray<wchar_t> na, nb;
    FrameSendMessage(a, ENTRY_MSG_GET_NAME, nullptr, &na);
    FrameSendMessage(b, ENTRY_MSG_GET_NAME, nullptr, &nb);
    return StrCmp(na.Count() ? na.Ptr() : L"", nb.Count() ? nb.Ptr() : L"") > 0;
}

// The first item stands for all of them. The grid relies on this, which holds because the entries
// of a group share one view.
MathVec2 ItemSize (const TArray<FrameId> & items) {
    MathVec2 size = {};
    if (items.Count())
        FrameMeasure(&size, items[0], { 0, 0 });
    return size;
}

void GridMeasure (const TArray<FrameId> & items, FrameMsgMeasure & measure) {
    const MathVec2 item = ItemSize(items);
    // Leaves before the division below, with no size for an empty list.
    if (!items.Count()) {
        *measure.size = { 0, 0 };
        return;
    }
    // A started row counts in full: 10 items in 4 columns give ceil(2.5) = 3 rows. The column
    // count must not be zero.
    const unsigned n = SkillListGridColumns(measure.width, item.x);
    *measure.size = { n * item.x, std::ceil((float)items.Count() / n) * item.y };
}

void GridLayout (const TArray<FrameId> & items, const FrameMsgLayout & layout) {
    const MathVec2 item = ItemSize(items);
    const unsigned n = SkillListGridColumns(layout.width, item.x);
    // The offset is left free on both sides of the grid.
    const float offset = SkillListGridOffset(layout.width, item.x, n);
    MathRect m = { offset, 0, layout.width - offset, layout.height };
    const MathRect row = m;
    for (unsigned i = 0; i < items.Count(); ++i) {
        FrameMarginsParams p = { 1 | 8, item.x, item.y, 0, 0, 0, 0 };
        FrameMarginsPlace(items[i], 0x94, &m, &p);
        // Placing an item uses up width in m, so after the last column the full width is restored
        // and one row's height is taken off the top. With 4 columns this happens after i = 3, 7
        // and so on.
        if ((i + 1) % n == 0) {
            m.x0 = row.x0;
            m.x1 = row.x1;
            FrameMarginsConsume(item.y, FRAME_MARGINS_TOP, &m);
        }
    }
}

void SetView (Group & g, unsigned view) {
    if (view == g.view)
        return;
    // Stored before the list is looked up, so entries added later get this view from AddCopy.
    g.view = view;
    const FrameId list = Entries(g);
    if (!list)
        return;
    for (FrameId item = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); item; item = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, item))
        FrameSendMessage(item, ENTRY_MSG_SET_VIEW, AsMsg(view), nullptr);
    const bool grid = view < 2;
    // The two icon views need both grid handlers, for measuring and for placing, or the list's
    // size and its contents would disagree. For rows they are set back to null.
    FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_LAYOUT_HANDLER, grid ? reinterpret_cast<void *>(GridLayout) : nullptr, nullptr);
    FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_MEASURE_HANDLER, grid ? reinterpret_cast<void *>(GridMeasure) : nullptr, nullptr);
}

void AddCopy (Group & g, const SkillListEntry & entry) {
    const FrameId list = Entries(g);
    if (!list)
        return;
    // The count of copies doubles as the new copy's number, since the numbers run from 0 without
    // gaps. At the limit the entry is dropped with a log line and g.count stays as it was.
    const unsigned copy = Copies(g, entry.skillId);
    if (copy >= SKILL_LIST_ENTRY_ID_LIMIT) {
        LogMsg(1, L"Skill lists: no room for another copy of skill %u", entry.skillId);
        return;
    }
    SkillListEntry param = entry;
    // The group's no-select style is handed down to the entry, whose procedure tests it when told
    // to show itself selected.
    const FrameId item = CtlFrameListAddItem(list, FrameTestStyles(g.frame, ENTRY_STYLE_NO_SELECT), (int32_t)SkillListCopyCode(entry.skillId, copy), GmCtlSkillListEntryProc, &param);
    if (FrameIsValid(item)) {
        // Creation passes just the skill's data, so the agent and the view follow as messages.
        // Setting the view is what builds the entry's children; while the group itself has
        // VIEW_NONE it changes nothing.
        FrameSendMessage(item, ENTRY_MSG_SET_AGENT, AsMsg(g.agent), nullptr);
        FrameSendMessage(item, ENTRY_MSG_SET_VIEW, AsMsg(g.view), nullptr);
    }
    ++g.count;
    UpdateHeader(g);
}

SkillListEntry SelectedOf (const Group & g) {
    // A skillId of 0 means that nothing is selected; SelectFirst relies on that.
    SkillListEntry entry = {};
    const FrameId list = Entries(g);
    int32_t code = 0;
    if (list && CtlFrameListGetSelection(list, &code))
        if (const FrameId item = CtlFrameListGetItemFrameId(list, code))
            FrameSendMessage(item, ENTRY_MSG_GET_ENTRY, nullptr, &entry);
    return entry;
}

// One routine both measures and places, so that the two cannot drift apart: with measured set it
// adds up the space used, with null it moves the children. The header comes first and the list
// gets what is left.
void LayoutGroup (const Group & g, float w, float h, MathVec2 * measured) {
    MathRect m = { 0, 0, w, h };
    MathVec2 occupied = { w, 0 };
    const FrameId header = FrameGetChild(g.frame, SKILL_LIST_GROUP_CHILD_HEADER);
    const FrameId list = Entries(g);
    if (header) {
        if (measured)
            FrameMarginsPlaceMeasure(header, 0x130, &m, &occupied, nullptr);
        else
            FrameMarginsPlace(header, 0x130, &m, nullptr);
    }
    // A hidden list takes no space, so a closed group measures as high as its header. The indent
    // of 10 applies just below a header.
    if (list && FrameIsShown(list)) {
        if (header) {
            if (measured)
                FrameMarginsConsumeMeasure(10, FRAME_MARGINS_LEFT, &m, &occupied);
            else
                FrameMarginsConsume(10, FRAME_MARGINS_LEFT, &m);
        }
        if (measured)
            FrameMarginsPlaceMeasure(list, 0x130, &m, &occupied, nullptr);
        else
            FrameMarginsPlace(list, 0x60, &m, nullptr);
    }
    if (measured)
        *measured = { w, occupied.y };
}

} // namespace

// Works in two steps. The first switch makes or frees the record; the second handles the messages
// that need one. Creation and destruction then both go on to FrameDefProc, the former through the
// second switch's default case.
int32_t GmCtlSkillListEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Entry * e = Rec<Entry>(hdr);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!e);
            // On creation msg points to a pointer to the parameter, unlike the group's ADD
            // message, which points to the entry directly.
            const auto * p = msg ? static_cast<const SkillListEntry *>(*static_cast<void **>(msg)) : nullptr;
            ASSERT(p && p->skillId);
            e = new (ALLOC(sizeof(Entry))) Entry{ hdr.frameId, *p, 0, TArray<wchar_t>(128), VIEW_NONE };
            *hdr.param = e;
            // The name comes back as FRAME_MSG_DECODED_TEXT, which is handled only when a record
            // exists, so the record is stored before the request.
            FrameDecodeText(hdr.frameId, TextEncode(ConstSkillGetData(p->skillId).NameText()), 0);
            SetTooltip(*e);
            // Needed for the name to be decoded again when the language changes.
            FrameSubscribe(hdr.frameId, FRAME_MSG_LANGUAGE);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (e) {
                // The record was built with placement new in ALLOC memory, so it is destructed and
                // freed in two steps, and the slot is cleared for messages that come later.
                e->~Entry();
                FREE(e);
                *hdr.param = nullptr;
                e = nullptr;
            }
            break;
        default:
            break;
    }
    if (!e)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case ENTRY_MSG_DESELECT:
        case ENTRY_MSG_SELECT: {
            const bool on = hdr.msgId == ENTRY_MSG_SELECT;
            // Swallows selecting for entries that must not show it; deselecting still goes
            // through.
            if (on && (hdr.style & ENTRY_STYLE_NO_SELECT))
                return 0;
            // Where the selected look is drawn depends on the view: the icon draws it itself, a
            // row has a separate frame behind it. Hovering below is split the same way.
            if (e->view < 2) {
                if (const FrameId icon = FrameGetChild(hdr.frameId, ENTRY_CHILD_ICON))
                    FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SELECTED, AsMsg(on), nullptr);
            } else if (const FrameId selection = FrameGetChild(hdr.frameId, ENTRY_CHILD_SELECTION))
                FrameSendMessage(selection, GM_CTL_SELECTION_MSG_SET_SELECTED, AsMsg(on), nullptr);
            return 0;
        }
        case ENTRY_MSG_GET_NAME:
            if (auto * out = static_cast<TArray<wchar_t> *>(result)) {
                // The caller's array is replaced, not appended to, and receives the terminator
                // with the text.
                out->ArraySetCount(0);
                for (unsigned i = 0; i < e->name.Count(); ++i)
                    out->ArrayAdd(e->name[i]);
            }
            return 0;
        case ENTRY_MSG_GET_ENTRY:
            if (result)
                *static_cast<SkillListEntry *>(result) = e->entry;
            return 0;
        case ENTRY_MSG_SET_AGENT:
            if ((uint32_t)Word(msg) != e->agent) {
                e->agent = (uint32_t)Word(msg);
                SetTooltip(*e);
            }
            return 0;
        case ENTRY_MSG_SET_VIEW:
            // An unchanged view is ignored, which saves rebuilding the children and keeps a
            // VIEW_NONE sent to a new entry away from Rebuild's assertion.
            if ((unsigned)Word(msg) != e->view) {
                e->view = (unsigned)Word(msg);
                Rebuild(*e);
            }
            return 0;
        case FRAME_MSG_DECODED_TEXT: {
            const auto * d = static_cast<const FrameMsgDecodedText *>(msg);
            e->name.ArraySetCount(0);
            // A null text is accepted and gives an empty name; the terminator is added in either
            // case.
            for (const wchar_t * c = d->text; c && *c; ++c)
                e->name.ArrayAdd(*c);
            e->name.ArrayAdd(L'\0');
            if (e->view == 2)
                RefreshName(*e);
            // The entry was put into the list before its name was known, so it asks to be sorted
            // again now that the name is there. The group answers by having the list place it
            // anew.
            if (d->code == 0)
                FrameNotifyParent(hdr.frameId, ENTRY_NOTIFY_RESORT, 0, nullptr);
            return 0;
        }
        case FRAME_MSG_LANGUAGE: {
            const auto * l = static_cast<const FrameMsgLanguage *>(msg);
            FrameDecodeText(hdr.frameId, TextEncode(ConstSkillGetData(e->entry.skillId).NameText()), l ? l->flag : 0);
            break;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            *m->size = SkillListEntrySize(e->view, m->width);
            return 0;
        }
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            LayoutEntry(*e, l->width, l->height);
            return 0;
        }
        case FRAME_MSG_RECT_CHANGED:
            PlaceTooltip(*e);
            break;
        case FRAME_MSG_MOUSE_DOWN:
            // The left button selects the entry and begins the drag at once, with no distance to
            // move first. Other buttons go to the default procedure.
            if (static_cast<const FrameMsgMouse *>(msg)->button == 0) {
                StartDrag(*e, hdr.frameId);
                return 0;
            }
            break;
        case FRAME_MSG_MOUSE_OP_END:
            FrameDragEnd();
            return 0;
        case FRAME_MSG_MOUSE_OVER: {
            // The frame system passes 1 on entering, null on leaving.
            const uintptr_t on = msg ? 1 : 0;
            if (e->view < 2) {
                if (const FrameId icon = FrameGetChild(hdr.frameId, ENTRY_CHILD_ICON))
                    FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_HOVER, AsMsg(on), nullptr);
            } else if (const FrameId selection = FrameGetChild(hdr.frameId, ENTRY_CHILD_SELECTION))
                FrameSendMessage(selection, GM_CTL_SELECTION_MSG_SET_HIGHLIGHT, AsMsg(on), nullptr);
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

namespace {

// The group's record, its header when it has a title, and its list of
// entries (hidden until the group opens).
void CreateGroup (const FrameMsgHdr & hdr, void * msg) {
    const auto * p = msg ? static_cast<const SkillListGroupParam *>(*static_cast<void **>(msg)) : nullptr;
    // Starts closed, without a view and with no agent. Without a parameter the sort code is the
    // highest value there is.
    Group * g = new (ALLOC(sizeof(Group))) Group{ hdr.frameId, 0, TArray<wchar_t>(128), 0, false, p ? p->sortCode : 0xFFFFFFFF, VIEW_NONE };
    *hdr.param = g;
    // A null and an empty title both mean a group without a header, which the other functions
    // allow for by testing the header's frame.
    if (p && p->title && *p->title) {
        for (const wchar_t * c = p->title; *c; ++c)
            g->title.ArrayAdd(*c);
        g->title.ArrayAdd(L'\0');
        const FrameId header = FrameCreate(hdr.frameId, 0x300, SKILL_LIST_GROUP_CHILD_HEADER, UiCtlGroupHeaderProc, const_cast<wchar_t *>(p->title), nullptr);
        // The null message means closed, in step with g.open and with the list hidden below.
        if (FrameIsValid(header))
            FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, nullptr, nullptr);
    }
    const FrameId list = FrameCreate(hdr.frameId, 0x8300, SKILL_LIST_GROUP_CHILD_ENTRIES, CtlFrameListSelectProc, nullptr, nullptr);
    if (FrameIsValid(list)) {
        // Set while the list is still empty, so that the first entry added is already sorted by
        // it.
        CtlFrameListSetSortHandler(list, EntryAfter);
        FrameShow(list, 0);
    }
    UpdateHeader(*g);
}

void DestroyGroup (const FrameMsgHdr & hdr, Group * g) {
    g->~Group();
    FREE(g);
    *hdr.param = nullptr;
}

// Leaves an existing selection alone, and does nothing in an empty list.
void SelectFirst (const Group & g, FrameId list) {
    if (!list || SelectedOf(g).skillId)
        return;
    int32_t code = 0;
    FrameId first = 0;
    CtlFrameListGetItem(list, CTL_FRAMELIST_REL_FIRST, 0, &first, &code);
    if (first)
        CtlFrameListSetSelection(list, code);
}

// The skill's last copy leaves the list.
void RemoveCopy (Group & g, FrameId list, uint32_t skill) {
    // The highest number goes, because Copies stops at the first gap: removing copy 0 of three
    // would make it report none. The skill must be present, or the assertion fails;
    // SKILL_LIST_GROUP_MSG_COUNT tells beforehand.
    const unsigned copies = Copies(g, skill);
    ASSERT(copies && g.count);
    FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE_ITEM, AsMsg(SkillListCopyCode(skill, copies - 1)), nullptr);
    --g.count;
    UpdateHeader(g);
}

void GetHeader (const Group & g, TArray<wchar_t> * out) {
    out->ArraySetCount(0);
    if (const FrameId header = FrameGetChild(g.frame, SKILL_LIST_GROUP_CHILD_HEADER))
        FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_GET_NAME, nullptr, out);
}

// Appends to the caller's array in the order of the list's children, without emptying it first as
// GetHeader does.
void GetEntries (FrameId list, TArray<SkillListEntry> * out) {
    for (FrameId item = list ? FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0) : 0; item; item = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, item)) {
        SkillListEntry entry = {};
        FrameSendMessage(item, ENTRY_MSG_GET_ENTRY, nullptr, &entry);
        if (entry.skillId)
            out->ArrayAdd(entry);
    }
}

// The skill's first copy selected, told to the parent.
void SelectSkill (const Group & g, FrameId list, uint32_t skill) {
    // A skill without a copy in this group changes nothing and tells the parent nothing.
    const int32_t code = (int32_t)SkillListCopyCode(skill, 0);
    if (list && CtlFrameListGetItemFrameId(list, code)) {
        CtlFrameListSetSelection(list, code);
        FrameNotifyParent(g.frame, 7, 0, nullptr);
    }
}

void SetGroupAgent (Group & g, FrameId list, void * msg) {
    if ((uint32_t)Word(msg) == g.agent)
        return;
    // Kept even when there is no list, and used by AddCopy for later entries.
    g.agent = (uint32_t)Word(msg);
    for (FrameId item = list ? FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0) : 0; item; item = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, item))
        FrameSendMessage(item, ENTRY_MSG_SET_AGENT, msg, nullptr);
}

// The group opened or closed: its header and its list follow, and the
// group is laid out again.
void SetOpen (Group & g, FrameId list, void * msg) {
    const bool open = Word(msg) != 0;
    if (open == g.open)
        return;
    g.open = open;
    if (const FrameId header = FrameGetChild(g.frame, SKILL_LIST_GROUP_CHILD_HEADER))
        FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, msg, nullptr);
    // The list's visibility has to change before the layout is redone, as LayoutGroup counts the
    // list just while it is shown.
    if (list)
        FrameShow(list, open);
    FrameInvalidateLayout(g.frame);
    FrameUpdateLayout(g.frame);
}

// A selected entry is told to the parent, then (while the group still
// is) which entry it is.
void OnEntrySelected (FrameId self, const FrameNotify & n) {
    // The parent may react by destroying the group or removing the entry, hence the check and the
    // fresh lookup of the item. If the item is gone, an entry with skillId 0 is sent. The entry
    // lives on the stack, so a handler must copy what it wants to keep.
    FrameNotifyParent(self, 7, 0, nullptr);
    if (!FrameIsValid(self))
        return;
    SkillListEntry entry = {};
    if (const FrameId item = CtlFrameListGetItemFrameId(n.frameId, (int32_t)n.value))
        FrameSendMessage(item, ENTRY_MSG_GET_ENTRY, nullptr, &entry);
    FrameNotifyParent(self, 13, 0, &entry);
}

// An entry's own notification, passed on through the list.
void OnEntryNotify (FrameId self, FrameId list, const FrameNotify & item) {
    // Size and permission of a drag are decided further up, and param is passed through so that
    // the answer lands in StartDrag's own variables. Sorting and selecting are settled here with
    // the list.
    if (item.notifyId == ENTRY_NOTIFY_DRAG_SIZE)
        FrameNotifyParent(self, 9, item.value, item.param);
    else if (item.notifyId == ENTRY_NOTIFY_DRAG_QUERY)
        FrameNotifyParent(self, 10, item.value, item.param);
    else if (item.notifyId == ENTRY_NOTIFY_RESORT)
        FrameSendMessage(list, CTL_FRAMELIST_MSG_PLACE_ITEM, AsMsg((uint32_t)item.childId), nullptr);
    else if (item.notifyId == ENTRY_NOTIFY_SELECT)
        CtlFrameListSetSelection(list, item.childId);
}

// The header's and the list's notifications; true when the group is done
// with the notification.
bool OnGroupChildNotify (FrameId self, const FrameNotify & n) {
    if (n.childId == SKILL_LIST_GROUP_CHILD_HEADER) {
        // The group does not open itself when its header is clicked. It tells the parent, and
        // changes state when SKILL_LIST_GROUP_MSG_SET_OPEN comes back.
        if (n.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED)
            FrameNotifyParent(self, 11, 0, nullptr);
        else if (n.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_TEXT_READY)
            FrameNotifyParent(self, 12, 1, AsMsg(1));
        return true;
    }
    if (n.childId != SKILL_LIST_GROUP_CHILD_ENTRIES)
        return false;
    if (n.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED) {
        FrameNotifyParent(self, 8, 0, nullptr);
        return true;
    }
    if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
        OnEntrySelected(self, n);
        return true;
    }
    // The value holds a pointer to the entry's own notification, so zero is ruled out before it is
    // dereferenced.
    if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n.value) {
        OnEntryNotify(self, n.frameId, *reinterpret_cast<const FrameNotify *>((uintptr_t)n.value));
        return true;
    }
    return false;
}

// The messages of a made group; true when the group is done with the
// message, false sends it on to the default procedure.
bool OnGroupMessage (const FrameMsgHdr & hdr, Group & g, void * msg, void * result) {
    // May be 0 if the list could not be made; most helpers test for that themselves.
    const FrameId list = Entries(g);
    switch (hdr.msgId) {
        case SKILL_LIST_GROUP_MSG_CLEAR_SELECTION:
            if (list)
                CtlFrameListClearSelection(list);
            return true;
        case SKILL_LIST_GROUP_MSG_SELECT_FIRST:
            SelectFirst(g, list);
            return true;
        case SKILL_LIST_GROUP_MSG_ADD:
            ASSERT(msg);
            AddCopy(g, *static_cast<const SkillListEntry *>(msg));
            return true;
        case SKILL_LIST_GROUP_MSG_REMOVE:
            RemoveCopy(g, list, (uint32_t)Word(msg));
            return true;
        case SKILL_LIST_GROUP_MSG_IS_EMPTY:
            *static_cast<uint32_t *>(result) = g.count == 0;
            return true;
        case SKILL_LIST_GROUP_MSG_GET_HEADER:
            GetHeader(g, static_cast<TArray<wchar_t> *>(result));
            return true;
        case SKILL_LIST_GROUP_MSG_GET_SELECTED:
            *static_cast<SkillListEntry *>(result) = SelectedOf(g);
            return true;
        case SKILL_LIST_GROUP_MSG_COUNT:
            *static_cast<uint32_t *>(result) = Copies(g, (uint32_t)Word(msg));
            return true;
        case SKILL_LIST_GROUP_MSG_GET_ENTRIES:
            GetEntries(list, static_cast<TArray<SkillListEntry> *>(result));
            return true;
        case SKILL_LIST_GROUP_MSG_GET_SORT_CODE:
            *static_cast<uint32_t *>(result) = g.sortCode;
            return true;
        case SKILL_LIST_GROUP_MSG_SELECT:
            SelectSkill(g, list, (uint32_t)Word(msg));
            return true;
        case SKILL_LIST_GROUP_MSG_SET_AGENT:
            SetGroupAgent(g, list, msg);
            return true;
        case SKILL_LIST_GROUP_MSG_SET_VIEW:
            SetView(g, (unsigned)Word(msg));
            return true;
        case SKILL_LIST_GROUP_MSG_SET_OPEN:
            SetOpen(g, list, msg);
            return true;
        case FRAME_MSG_CHILD_NOTIFY:
            return OnGroupChildNotify(hdr.frameId, *static_cast<const FrameNotify *>(msg));
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            // A layout without area is skipped, while measuring has no such test and answers for
            // whatever size is offered.
            if (l->width > 0 && l->height > 0)
                LayoutGroup(g, l->width, l->height, nullptr);
            return true;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            LayoutGroup(g, m->width, m->height, m->size);
            return true;
        }
        default:
            return false;
    }
}

} // namespace

// Creation reads the record back after making it, and destruction drops the pointer, so no message
// is handled on freed memory. Messages the group finishes return 0; the rest, creation and
// destruction among them, reach FrameDefProc.
int32_t GmCtlSkillListGroupProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Group * g = Rec<Group>(hdr);
    if (hdr.msgId == FRAME_MSG_CREATE) {
        ASSERT(!g);
        CreateGroup(hdr, msg);
        g = Rec<Group>(hdr);
    } else if (hdr.msgId == FRAME_MSG_DESTROY && g) {
        DestroyGroup(hdr, g);
        g = nullptr;
    }
    if (g && OnGroupMessage(hdr, *g, msg, result))
        return 0;
    return FrameDefProc(hdr, msg, result);
}
