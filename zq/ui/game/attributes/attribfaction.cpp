// The faction page: a row per faction with its icon, name and a bar of the
// available points against their cap; the total shows in the tooltip.
#include "zq/ui/game/attributes/attrib.h"
#include "zq/ui/game/attributes/attriblocal.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"
#include "zq/char/cli/charstat.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

#include <new>

namespace {

// Describes one faction: the stats that hold its available and total points, the function that
// returns its cap, its tooltip text and its icon file. The cap is a function because it can change
// while the page is open.
struct Faction {
    unsigned availableStat;
    unsigned totalStat;
    uint32_t (*cap)();
    uint32_t tipText;
    FileId icon;
};
// Indexed by faction number, which is also the list item id and the row's create parameter.
// RefreshPage and the page's stat handler name the total stats 2, 4 and 6 directly, so a change to
// those entries must be made there as well.
const Faction s_factions[ATTRIB_FACTIONS] = {
    { 1, 2, CharCliGetFactionMax0, 695, 191406 },
    { 3, 4, CharCliGetFactionMax1, 696, 191408 },
    { 11, 12, CharCliGetFactionMax2, 27708, 191412 },
    { 5, 6, CharCliGetFactionMax3, 95124, 369945 },
};
constexpr uint32_t TEXT_BAR = 31262;
// Index into s_factions, not a stat number. This row is left out of the visibility test and is
// moved to the front of the list.
constexpr unsigned ALWAYS_SHOWN = 2;
constexpr uint32_t WORLD_FACTIONS = 2;
constexpr uint32_t BAR_SKIN = 6;
constexpr float ICON_SIZE = 32;
constexpr float ROW_GAP = 6;

struct Page {
    FrameId frame;
};

// State of one row. The position byte holds the first and last flags, which decide the outer gaps
// and whether there is a separator.
struct Row {
    FrameId frame;
    uint32_t faction;
    uint8_t position;
};

// Supplies the tooltip text of one faction row. It holds just the index and asks for the text anew
// on each call, so the total it shows is the current one.
class FactionTip final : public UiTipSource {
public:
    explicit FactionTip(unsigned faction)
        : m_faction(faction) {}
    // The object was built by placement new in a block from ALLOC, so it is destroyed and freed by
    // hand. Nothing may touch a member after these two steps.
    void Destroy (uint32_t) override {
        this->~FactionTip();
        FREE(this);
    }
    const wchar_t * GetText () override { return AttribFactionTipText(m_faction); }
    // The payload of this message is the stat number itself, carried in the pointer. The text
    // depends on the total alone: for faction 1 a change of stat 4 makes it stale, while stat 3
    // does not.
    bool IsStale (const FrameMsgHdr & hdr, const void * payload) override { return hdr.msgId == UI_MSG_CHAR_STAT_CHANGED && (uintptr_t)payload == s_factions[m_faction].totalStat; }
    void GetMessages (TArray<uint32_t> * messages) override { messages->ArrayAdd(UI_MSG_CHAR_STAT_CHANGED); }

private:
    unsigned m_faction;
};

UiTipSource * FactionTipFactory (void * argument) {
    return new (ALLOC(sizeof(FactionTip))) FactionTip((unsigned)(uintptr_t)argument);
}

// Decides which rows show, then their order, then their positions.
void RefreshPage (FrameId page) {
    const FrameId list = AttribPageList(page);
    // The three optional rows appear or vanish together. Outside the faction world, a total in
    // stat 4 alone is enough to show the rows of factions 0, 1 and 3.
    const bool visible = MissionCliGetWorld() == WORLD_FACTIONS || CharCliGetStat(2) || CharCliGetStat(4) || CharCliGetStat(6);
    for (unsigned f = 0; f < ATTRIB_FACTIONS; ++f)
        if (f != ALWAYS_SHOWN)
            CtlFrameListShowItem(list, (int32_t)f, visible);
    CtlFrameListMoveItem(list, ALWAYS_SHOWN, CTL_FRAMELIST_REL_FIRST, 0);
    // Comes last because hiding and moving rows changes which of them is first or last, and gaps
    // and separators depend on that.
    AttribSetRowPositions(list);
}

// Reads both numbers afresh and sends them as a maximum, a current value and a text, so bar and
// label agree. The maximum goes first, so the new value arrives with its own cap already set.
void RefreshBar (const Row & r) {
    const Faction & f = s_factions[r.faction];
    const uint32_t available = CharCliGetStat(f.availableStat), cap = f.cap();
    const FrameId bar = FrameGetChild(r.frame, ATTRIB_FACTION_CHILD_BAR);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_MAX, (void *)(uintptr_t)cap, nullptr);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_CURR, (void *)(uintptr_t)available, nullptr);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT, const_cast<wchar_t *>(TextEncodeFormat(TEXT_BAR, 1, available, 2, cap, 0)), nullptr);
}

// Brings the separator in line with the position flags: a row that is not last has one, the last
// row has none. Calling it again with the same flags changes nothing, because it looks for an
// existing child first.
void PlaceSeparator (const Row & r) {
    const FrameId separator = FrameGetChild(r.frame, ATTRIB_FACTION_CHILD_SEPARATOR);
    if (!(r.position & ATTRIB_ROW_LAST) && !separator)
        FrameSetOpacity(FrameCreate(r.frame, 0x300, ATTRIB_FACTION_CHILD_SEPARATOR, UiCtlSeparatorProc, nullptr, nullptr), 0.5f);
    else if ((r.position & ATTRIB_ROW_LAST) && separator)
        FrameDestroy(separator);
}

// The image frame is created before the texture is loaded, so a row whose icon fails to load still
// keeps its icon column in LayoutRow.
void CreateIcon (const Row & r) {
    const FrameId icon = FrameCreate(r.frame, 0, ATTRIB_FACTION_CHILD_ICON, CtlImgProc, nullptr, nullptr);
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(s_factions[r.faction].icon, path);
    HGrTexture texture = GrTextureCreateFromFile(path, 0x20);
    if (!texture)
        return;
    const uint32_t op = 7, flags = 0x12;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0x3E0, 0);
    if (material) {
        CtlImgImage image = { material, { 1, 1 }, { 0, 0 }, { ICON_SIZE, ICON_SIZE } };
        FrameSendMessage(icon, CTL_IMG_MSG_SET_IMAGE, &image, nullptr);
        // Both handles belong to this function. The material is closed after the control has
        // handled the message, and the texture is closed whether or not the material was made.
        HandleClose(material);
    }
    HandleClose(texture);
}

// Measures or places a row through the two helpers below, so both passes make the same steps in
// the same order. The rectangle is a copy that narrows along the way.
void LayoutRow (const Row & r, MathRect m, bool measuring, MathVec2 * used) {
    auto consume = [&] (float amount, uint32_t edge) {
        if (measuring)
            FrameMarginsConsumeMeasure(amount, edge, &m, used);
        else
            FrameMarginsConsume(amount, edge, &m);
    };
    // Skips a child that does not exist, which is normal for the separator of the last row.
    auto place = [&] (int32_t child, uint32_t flags, FrameMarginsParams * params) {
        const FrameId id = FrameGetChild(r.frame, child);
        if (!id)
            return;
        if (measuring)
            FrameMarginsPlaceMeasure(id, flags, &m, used, params);
        else
            FrameMarginsPlace(id, flags, &m, params);
    };
    if (!(r.position & ATTRIB_ROW_FIRST))
        consume(ROW_GAP, FRAME_MARGINS_TOP);
    // The left edge is saved because the icon and its gap push it inwards; it is put back below so
    // that the separator spans the full width.
    const float left = m.x0;
    FrameMarginsParams icon = { 9, ICON_SIZE, ICON_SIZE, 0, 0, 0, 0 };
    place(ATTRIB_FACTION_CHILD_ICON, 0x94, &icon);
    consume(4, FRAME_MARGINS_LEFT);
    const float top = m.y1;
    place(ATTRIB_FACTION_CHILD_NAME, 0x130, nullptr);
    place(ATTRIB_FACTION_CHILD_BAR, 0x130, nullptr);
    const float usedHeight = top - m.y1;
    // Pads the row to the height of the icon when the texts are shorter. With name and bar using
    // 26, another 6 is consumed to reach 32; with 40 nothing is added.
    if (usedHeight < ICON_SIZE)
        consume(ICON_SIZE - usedHeight, FRAME_MARGINS_TOP);
    m.x0 = left;
    if (!(r.position & ATTRIB_ROW_LAST)) {
        consume(ROW_GAP, FRAME_MARGINS_TOP);
        place(ATTRIB_FACTION_CHILD_SEPARATOR, 0x130, nullptr);
    }
}

} // namespace

// The index must lie within the table, as it is used unchecked apart from the assert. Also called
// by FactionTip for its text.
const wchar_t * AttribFactionTipText (unsigned faction) {
    ASSERT(faction < ATTRIB_FACTIONS);
    return TextEncodeFormat(s_factions[faction].tipText, 1, CharCliGetStat(s_factions[faction].totalStat), 0);
}

uint32_t AttribFactionRowGetPosition (FrameId row) {
    // Starts at 0 so that a row that does not answer the message reads as having no position
    // flags.
    uint32_t position = 0;
    FrameSendMessage(row, ATTRIB_ROW_MSG_GET_POSITION, nullptr, &position);
    return position;
}

int32_t AttribFactionPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Page * p = hdr.param ? static_cast<Page *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!p);
            *hdr.param = new (ALLOC(sizeof(Page))) Page{ hdr.frameId };
            CtlViewFrameDef page = { 0, CtlFrameListProc, nullptr };
            // The view builds the frame list as its page, so AttribPageList can find it only after
            // this call.
            const FrameId view = FrameCreate(hdr.frameId, 0x20080, ATTRIB_PAGE_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
            FrameAddClass(view, UiCtlBackgroundProc, 0);
            const FrameId list = AttribPageList(hdr.frameId);
            for (unsigned f = 0; f < ATTRIB_FACTIONS; ++f)
                CtlFrameListAddItem(list, 0, (int32_t)f, AttribFactionRowProc, (void *)(uintptr_t)f);
            // Needs all rows in the list already, since it shows, hides and moves them by item id.
            RefreshPage(hdr.frameId);
            FrameSubscribe(hdr.frameId, UI_MSG_CHAR_STAT_CHANGED);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (p) {
                FREE(p);
                *hdr.param = nullptr;
            }
            break;
        case UI_MSG_CHAR_STAT_CHANGED: {
            const uintptr_t stat = (uintptr_t)msg;
            // These are the totals tested in RefreshPage. Available points cannot change which
            // rows show, so their stats are ignored here.
            if (p && (stat == 2 || stat == 4 || stat == 6))
                RefreshPage(hdr.frameId);
            break;
        }
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t AttribFactionRowProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Row * r = hdr.param ? static_cast<Row *>(*hdr.param) : nullptr;
    // The shared row messages are tried first, with this file's layout and separator functions as
    // callbacks. It also runs before create, when r is still null.
    if (AttribRowMessage(hdr, msg, result, r, LayoutRow, PlaceSeparator))
        return 1;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!r);
            const uint32_t faction = (uint32_t)(uintptr_t)(msg ? *static_cast<void **>(msg) : nullptr);
            ASSERT(faction < ATTRIB_FACTIONS);
            // Position 0 means neither first nor last, so PlaceSeparator below gives each new row
            // a separator. The last row loses it once RefreshPage has set the positions.
            r = new (ALLOC(sizeof(Row))) Row{ hdr.frameId, faction, 0 };
            *hdr.param = r;
            const FrameId name = FrameCreate(hdr.frameId, 0x80300, ATTRIB_FACTION_CHILD_NAME, CtlTextProc, const_cast<wchar_t *>(TextEncode(ConstCharGetFactionName(faction))), nullptr);
            CtlTextSetColor(name, ATTRIB_NAME_COLOR);
            const FrameId bar = FrameCreate(hdr.frameId, 0x300, ATTRIB_FACTION_CHILD_BAR, UiCtlProgressStatProc, nullptr, nullptr);
            FrameSetMouseFlags(bar, 0, 0xffffffff);
            FrameSendMessage(bar, UI_CTL_PROGRESS_MSG_SET_STAT_SKIN, (void *)(uintptr_t)BAR_SKIN, nullptr);
            CreateIcon(*r);
            UiTipFactoryParam tip = { FactionTipFactory, (void *)(uintptr_t)faction };
            FrameSetTooltip(hdr.frameId, 0, UiTipFactoryProc, &tip, sizeof(tip));
            FrameSetTooltipPlacement(hdr.frameId, 10, 3, { 0, 0 });
            PlaceSeparator(*r);
            RefreshBar(*r);
            FrameSubscribe(hdr.frameId, UI_MSG_CHAR_STAT_CHANGED);
            // The cap messages have consecutive ids, one per faction. A row subscribes to them all
            // and picks out its own in the default branch.
            for (unsigned f = 0; f < ATTRIB_FACTIONS; ++f)
                FrameSubscribe(hdr.frameId, UI_MSG_FACTION_MAX_CHANGED + f);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (r) {
                FREE(r);
                *hdr.param = nullptr;
            }
            break;
        case UI_MSG_CHAR_STAT_CHANGED:
            // The bar shows available points, so a change of the total is left to the tooltip.
            if (r && (uintptr_t)msg == s_factions[r->faction].availableStat)
                RefreshBar(*r);
            break;
        default:
            // This id depends on the row's faction and is no constant, so it cannot be a case
            // label. For faction 3 it is UI_MSG_FACTION_MAX_CHANGED + 3.
            if (r && hdr.msgId == UI_MSG_FACTION_MAX_CHANGED + r->faction)
                RefreshBar(*r);
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
