// The world map's location tags and its info panel.
#include "zq/ui/game/map/maplocal.h"
#include "zq/ui/game/map/worldmap.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charquest.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictldistrict.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidistrict.h"
#include <cwchar>
#include <iterator>

#include <algorithm>
#include <vector>

namespace {

// Runs the tag that stands on the world map for one location, and the panel that describes a
// location and offers travel to it. A tag holds an optional name and icon, swaps the icon when the
// party mode changes, recolours the name when the quest changes, and hands the icon's clicks to
// its parent. The panel keeps a Panel record behind its frame. Creation builds the children,
// applies a form and then calls Retarget, which fills them for the destination; later choices of
// port or district update that record, and the parent can ask for it by message.
constexpr float PANEL_PAD = 8;
constexpr float PANEL_MIN_WIDTH = 240;
constexpr float PANEL_PORTS_HEIGHT = 80;
constexpr float PANEL_THUMB = 96;
constexpr float PANEL_TITLE_MIN_HEIGHT = 18, PANEL_DISTRICT_MIN_HEIGHT = 22;
constexpr float PANEL_THUMB_BORDER = 4; // the picture's border reaches past it
constexpr uint32_t NOTIFY_CLICK = 6, NOTIFY_DOUBLE_CLICK = 7;

// Tags made without a mission parameter carry it in their child id, counted from
// WORLD_MAP_CHILD_TAG_FIRST. An id outside the missions gives MISSIONS.
unsigned TagMission (FrameId frameId) {
    const int32_t id = FrameGetChildId(frameId) - WORLD_MAP_CHILD_TAG_FIRST;
    return id >= 0 && id < (int32_t)MISSIONS ? (unsigned)id : MISSIONS;
}

// A missing child (0) measures as nothing, so layouts can add up optional children without testing
// for them.
MathVec2 Measure (FrameId child, const MathVec2 & available) {
    MathVec2 size = {};
    if (child)
        FrameMeasure(&size, child, available);
    return size;
}

} // namespace

namespace {

constexpr uint32_t ROW_FLAG_KIND2_MODE = 0x10000000;
constexpr unsigned ACTIVE_QUEST_SPLIT_MISSION = 837, ACTIVE_QUEST_SPLIT_LOCATION = 17;
constexpr uint32_t TEXT_STYLE_WITH_ICON = 8, TEXT_STYLE_NAME_ONLY = 7;

// The frame's parameter holds the mission plus 1, so that mission 0 can be told from a parameter
// not yet set. Without one the child id decides.
unsigned TagMissionOf (const FrameMsgHdr & hdr) {
    return hdr.param && *hdr.param ? (unsigned)(uintptr_t)*hdr.param - 1 : TagMission(hdr.frameId);
}

// Brings the icon in line with the current flags: it is made when wanted and missing, destroyed
// when no longer wanted, and otherwise left alone. It can therefore be called again after a
// change.
void MapUpdateTagIcon (FrameId tag, unsigned mission) {
    const uint32_t flags = MapGetLocationFlags(mission);
    const MissionClientData & row = ConstMissionGetClientData(mission);
    // A kind 2 place has a second way to an icon: with its row flag set and the party client's
    // flag 10 on, it shows one even where the location flags refuse it.
    const bool wanted = (flags & MAP_LOCATION_ICON) || (GmMissionGetDisplayKind(mission) == 2 && (row.missionFlags & ROW_FLAG_KIND2_MODE) && PartyCliIsFlag10());
    const FrameId icon = FrameGetChild(tag, MAP_TAG_CHILD_ICON);
    if (wanted && !icon) {
        const FrameId made = FrameCreate(tag, 0x300, MAP_TAG_CHILD_ICON, MapLocationIconProc, reinterpret_cast<void *>((uintptr_t)mission), nullptr);
        if (!made)
            return;
        FrameSetLayer(made, 0);
        // The tooltip stands in for the label, so it is given just to an icon whose place does not
        // show its name.
        if ((flags & MAP_LOCATION_ICON) && !(flags & MAP_LOCATION_NAME) && row.nameTextId) {
            const wchar_t * name = TextEncode(row.nameTextId);
            // The size is in bytes and counts the closing zero: a text of 5 characters passes 6
            // times sizeof(wchar_t).
            FrameSetTooltip(made, 0, UiTipProc, name, (unsigned)((wcslen(name) + 1) * sizeof(wchar_t)));
        }
    } else if (!wanted && icon) {
        FrameDestroy(icon);
    }
}

void ColourTagName (FrameId tag, unsigned mission) {
    const FrameId name = FrameGetChild(tag, MAP_TAG_CHILD_NAME);
    if (!name)
        return;
    const unsigned active = MapGetActiveQuestMission();
    // One pair does not match by id: location 17 also lights up while the active quest points at
    // mission 837.
    const bool green = active == mission || (mission == ACTIVE_QUEST_SPLIT_LOCATION && active == ACTIVE_QUEST_SPLIT_MISSION);
    CtlTextSetColor(name, green ? MAP_TAG_NAME_ACTIVE_COLOR : 0);
}

} // namespace

// Creation stores the mission and builds the children; the other cases find the children again by
// their ids, and each copes with a missing name or icon. Messages without a case go to the default
// procedure.
int32_t MapLocationTagProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // A parameter of 0 means mission 0, not "none". A creator that wants the child id used
            // has to pass MISSIONS or more.
            const uintptr_t param = msg ? reinterpret_cast<uintptr_t>(*static_cast<void **>(msg)) : MISSIONS;
            const unsigned mission = param < MISSIONS ? (unsigned)param : TagMission(hdr.frameId);
            if (mission >= MISSIONS) {
                LogMsg(1, "World map: location tag without a mission");
                return 0;
            }
            *hdr.param = reinterpret_cast<void *>((uintptr_t)mission + 1);
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            const uint32_t flags = MapGetLocationFlags(mission);
            const uint32_t nameText = ConstMissionGetClientData(mission).nameTextId;
            // The name is made here or not at all: later messages recolour, hide or show it, but
            // do not create one.
            if ((flags & MAP_LOCATION_NAME) && nameText)
                if (const FrameId name = FrameCreate(hdr.frameId, 0x300, MAP_TAG_CHILD_NAME, CtlTextProc, nullptr, nullptr)) {
                    FrameSetLayer(name, 1);
                    FrameSetTextStyle(name, (flags & MAP_LOCATION_ICON) ? TEXT_STYLE_WITH_ICON : TEXT_STYLE_NAME_ONLY);
                    CtlTextSetCodedText(name, TextEncode(nameText));
                }
            MapUpdateTagIcon(hdr.frameId, mission);
            // Comes after the name is made, because it looks the name up among the children.
            ColourTagName(hdr.frameId, mission);
            // These three are the broadcasts that have a case below.
            for (uint32_t m : { UI_MSG_PARTY_MODE_CHANGED, UI_MSG_QUEST_UPDATED, UI_MSG_QUEST_ACTIVE_CLEARED })
                FrameSubscribe(hdr.frameId, m);
            return 0;
        }
        // The answer is written into the sender's number, so msg is an output here.
        case MAP_TAG_MSG_MISSION:
            if (msg)
                *static_cast<uint32_t *>(msg) = TagMissionOf(hdr);
            return 0;
        case MAP_TAG_MSG_STYLE:
            if (const auto * style = static_cast<const uint32_t *>(msg)) {
                // 0 is the full form and 1 the compact one. Another value is logged and leaves
                // both the stored style and the children unchanged.
                if (*style > 1) {
                    LogMsg(1, "World map: tag style %u refused", *style);
                    return 0;
                }
                FrameSetUserData(hdr.frameId, *style);
                if (const FrameId name = FrameGetChild(hdr.frameId, MAP_TAG_CHILD_NAME))
                    FrameShow(name, *style ? 0 : 1);
                // The icon gets the same message and rebuilds its own pictures; the tag just hides
                // the name.
                if (const FrameId icon = FrameGetChild(hdr.frameId, MAP_TAG_CHILD_ICON))
                    FrameSendMessage(icon, MAP_TAG_MSG_STYLE, msg, nullptr);
            }
            return 0;
        case FRAME_MSG_MEASURE:
            if (const auto * measure = static_cast<const FrameMsgMeasure *>(msg); measure && measure->size) {
                const MathVec2 available = { measure->width, measure->height };
                const MathVec2 icon = Measure(FrameGetChild(hdr.frameId, MAP_TAG_CHILD_ICON), available);
                const FrameId nameFrame = FrameGetChild(hdr.frameId, MAP_TAG_CHILD_NAME);
                // A hidden name takes no room, so a compact tag is as large as its icon.
                const MathVec2 name = nameFrame && FrameIsShown(nameFrame) ? Measure(nameFrame, available) : MathVec2{ 0, 0 };
                // The icon in the middle with the name below it.
                *measure->size = FrameGetChild(hdr.frameId, MAP_TAG_CHILD_ICON) ? MathVec2{ std::max(icon.x, name.x), name.y + (name.y + icon.y) } : name;
            }
            return 0;
        case FRAME_MSG_LAYOUT:
            // A tag without area is not laid out, and its children keep their places.
            if (const auto * layout = static_cast<const FrameMsgLayout *>(msg); layout && layout->width > 0 && layout->height > 0) {
                const MathVec2 available = { layout->width, layout->height };
                const FrameId icon = FrameGetChild(hdr.frameId, MAP_TAG_CHILD_ICON);
                const FrameId name = FrameGetChild(hdr.frameId, MAP_TAG_CHILD_NAME);
                const MathVec2 iconSize = Measure(icon, available);
                const MathVec2 nameSize = Measure(name, available);
                // The icon is centred on the middle, which is why the measured height counts the
                // name twice. With a name 14 high and an icon 64 high the tag is 92 high: the icon
                // covers 14 to 78, the name 0 to 14, and 78 to 92 stays free.
                const float middle = layout->height / 2;
                if (icon)
                    FrameSetRect(icon, { (layout->width - iconSize.x) / 2, middle - iconSize.y / 2 }, iconSize);
                // y grows upwards, so the name lies under the icon by taking the smaller y.
                // Without an icon the name itself is centred.
                if (name)
                    FrameSetRect(name, { (layout->width - nameSize.x) / 2, icon ? middle - iconSize.y / 2 - nameSize.y : middle - nameSize.y / 2 }, nameSize);
            }
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            // The click goes on under the same number but from the tag, so the parent hears of a
            // location and need not know about icons. Other notifications of the icon stop here.
            if (const auto * notify = static_cast<const FrameNotify *>(msg); notify && notify->childId == MAP_TAG_CHILD_ICON && (notify->notifyId == NOTIFY_CLICK || notify->notifyId == NOTIFY_DOUBLE_CLICK))
                FrameNotifyParent(hdr.frameId, notify->notifyId, 0, nullptr);
            return 0;
        case UI_MSG_PARTY_MODE_CHANGED:
            // Kind 2 icons depend on the party, so the icon may have to appear or go.
            MapUpdateTagIcon(hdr.frameId, TagMissionOf(hdr));
            return 0;
        case UI_MSG_QUEST_UPDATED:
        case UI_MSG_QUEST_ACTIVE_CLEARED:
            // A quest change alters just the colour; the icon does not depend on it.
            ColourTagName(hdr.frameId, TagMissionOf(hdr));
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

namespace {

constexpr uint32_t PANEL_DIALOG_STYLE = UI_CTL_DLG_STYLE_SIZE_X | UI_CTL_DLG_STYLE_THIN;
// The labels, the name, the ports' title and the district arrive after the
// panel opens: each lays the panel out again when it does, so that none
// keeps the size it had without its text.
constexpr uint32_t PANEL_RELAYOUT = FRAME_STYLE_PARENT_RELAYOUT;

// The panel's own state, allocated at creation and freed when the frame is destroyed. location is
// where the panel was opened and destination is where travel leads; they differ when a port lists
// ports across the sea.
struct Panel {
    unsigned location;
    MapTravelDestination destination;
    MathVec2 anchor; // the location in the parent's coordinates
    // Owned by the panel: closed before a new one replaces it and once more at destruction.
    HGrModel wedge;
};

// Gives null before creation and after destruction, which the panel's procedure tests for.
Panel * PanelOf (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<Panel *>(*hdr.param) : nullptr;
}

void MapInfoUpdate (FrameId panel, unsigned mission);

// Points the panel at another mission. The destination keeps the id it was given, while districts
// are looked up for its travel successor. It finds its children by id, so creation has to make
// them before calling it.
void Retarget (FrameId panel, Panel & p, unsigned mission) {
    p.destination.missionId = mission;
    // A district picked for the former destination does not carry over.
    p.destination.district = 0;
    UiGetPreferredDistrict(MapTravelMission(mission), &p.destination.territory, &p.destination.language);
    // Guild halls have no district control; the preferred values are stored in the destination all
    // the same.
    if (const FrameId district = FrameGetChild(panel, MAP_PANEL_CHILD_DISTRICT)) {
        const UiCtlDistrict current = { MapTravelMission(mission), p.destination.territory, p.destination.language, 0 };
        FrameSendMessage(district, UI_CTL_DISTRICT_MSG_SET_CURRENT, const_cast<UiCtlDistrict *>(&current), nullptr);
    }
    MapInfoUpdate(panel, mission);
}


constexpr uint32_t TEXT_HELD_BY = 692, TEXT_GUILD_NAME_TAG = 510, TEXT_LINE = 2, TEXT_SIDE = 694, TEXT_NOT_HELD = 693, TEXT_PARAGRAPH = 7, TEXT_NO_SIDE = 3;
constexpr float PANEL_DESCRIPTION_HEIGHT = 72;
constexpr float PANEL_TABARD = 40;
constexpr uint32_t TABARD_BOX_ART = 175175;
constexpr float TABARD_MARGINS[4] = { 8, 5, 8, 8 }; // left, bottom, right, top

// The destination's territory record, for a contested territory only.
const GuildTerritory * TerritoryOf (unsigned mission) {
    const MissionClientData & row = ConstMissionGetClientData(mission);
    return mission < MISSIONS && row.words[MISSION_WORD_TERRITORY_THRESHOLD] ? GuildCliFindTerritory(mission) : nullptr;
}

// Refills the children that depend on the destination. Each is optional, so the same code serves
// panels built with fewer of them.
void MapInfoUpdate (FrameId panel, unsigned mission) {
    const GuildTerritory * record = TerritoryOf(mission);
    if (const FrameId thumb = FrameGetChild(panel, MAP_PANEL_CHILD_THUMB)) {
        // The picture falls back to mission 0 when there is no valid one.
        uint32_t shown = mission < MISSIONS ? mission : 0;
        FrameSendMessage(thumb, UI_MISSION_ART_MSG_SET_MISSION, &shown, nullptr);
    }
    if (const FrameId title = FrameGetChild(panel, MAP_PANEL_CHILD_TITLE)) {
        const uint32_t nameText = mission < MISSIONS ? ConstMissionGetClientData(mission).nameTextId : 0;
        // A place without a name clears the title, or the name of the former destination would
        // stay.
        if (nameText)
            CtlTextSetCodedText(title, TextEncode(nameText));
        else
            CtlTextSetText(title, L"");
    }
    if (const FrameId view = FrameGetChild(panel, MAP_PANEL_CHILD_DESCRIPTION)) {
        // The text points into this buffer, so the buffer has to live until the page has been
        // given it.
        TArray<wchar_t> buffer;
        const wchar_t * text = MapInfoDescription(mission, record, &buffer);
        if (const FrameId page = CtlViewGetPage(view))
            CtlTextMlSetCodedText(page, text ? text : L"");
        // Hiding the empty description also frees its band, since PanelLayout leaves hidden ones
        // out.
        FrameShow(view, text ? 1 : 0);
    }
    if (const FrameId tabard = FrameGetChild(panel, MAP_PANEL_CHILD_TABARD)) {
        // Without a record the old cape stays set, but the tabard is hidden below.
        if (record) {
            UiTabardCape cape = {};
            std::copy(std::begin(record->cape.values), std::end(record->cape.values), cape.values);
            FrameSendMessage(tabard, UI_TABARD_MSG_SET_CAPE, &cape, nullptr);
        }
        FrameShow(tabard, record ? 1 : 0);
    }
    // The title may have changed its height and two children may have come or gone, so the sizes
    // are out of date.
    FrameInvalidateLayout(panel);
}

// The ports across the sea from a port's world; none for other places.
std::vector<uint32_t> PortsFrom (unsigned location) {
    std::vector<uint32_t> ports;
    if (!MapIsPort(location))
        return ports;
    std::vector<uint32_t> all;
    const unsigned world = ConstMissionGetClientData(location).world;
    // The list holds ports of several worlds and already leaves out those not reachable; what
    // remains to do is drop the port's own world.
    MapGetPortList(world, &all);
    for (uint32_t m : all)
        if (ConstMissionGetClientData(m).world != world)
            ports.push_back(m);
    return ports;
}

// While no form places them, top to bottom: the name; the picture in its
// border with the alliance tabard beside it; the description; the ports'
// title and the ports in their gap; the district; Travel and Cancel.
void PanelLayout (FrameId panel, float w, float h, MathVec2 * measured) {
    const MathVec2 a = { w, h };
    const auto child = [panel] (int32_t id) { return FrameGetChild(panel, id); };
    // Yields 0 for a hidden child too, so that it is treated like a missing one. The tabard and
    // the description go through it because MapInfoUpdate hides them.
    const auto shown = [&] (int32_t id) {
        const FrameId f = child(id);
        return f && FrameIsShown(f) ? f : 0u;
    };
    const FrameId title = child(MAP_PANEL_CHILD_TITLE), thumb = child(MAP_PANEL_CHILD_THUMB), border = child(MAP_PANEL_CHILD_BORDER_THUMB);
    const FrameId tabard = shown(MAP_PANEL_CHILD_TABARD), description = shown(MAP_PANEL_CHILD_DESCRIPTION);
    const FrameId portsTitle = child(MAP_PANEL_CHILD_PORTS_TITLE), gap = child(MAP_PANEL_CHILD_PORTS_GAP), ports = child(MAP_PANEL_CHILD_PORTS);
    const FrameId district = child(MAP_PANEL_CHILD_DISTRICT), travel = child(MAP_PANEL_CHILD_TRAVEL), cancel = child(MAP_PANEL_CHILD_CANCEL);
    const float titleHeight = title ? std::max(PANEL_TITLE_MIN_HEIGHT, Measure(title, a).y) : 0.0f;
    // 40 plus margins of 8 and 8 makes 56 across; the height is 40 plus 5 and 8, thus 53.
    const float tabardSize = PANEL_TABARD + TABARD_MARGINS[0] + TABARD_MARGINS[2];
    // The picture with its border is 104 high and the tabard 53, so the picture decides the row's
    // height when both are there.
    const float rowHeight = thumb || tabard ? std::max(thumb ? PANEL_THUMB + 2 * PANEL_THUMB_BORDER : 0.0f, tabard ? PANEL_TABARD + TABARD_MARGINS[1] + TABARD_MARGINS[3] : 0.0f) : 0.0f;
    const float portsTitleHeight = portsTitle ? std::max(PANEL_TITLE_MIN_HEIGHT, Measure(portsTitle, a).y) : 0.0f;
    // Without the gap frame the ports have no border to keep clear of, and their band is 80 high.
    const float gapMargin = gap ? UI_CTL_FRAME_BORDER_MARGIN : 0.0f;
    const float portsHeight = ports ? PANEL_PORTS_HEIGHT + 2 * gapMargin : 0.0f;
    const float districtHeight = district ? std::max(PANEL_DISTRICT_MIN_HEIGHT, Measure(district, a).y) : 0.0f;
    const MathVec2 travelSize = Measure(travel, a), cancelSize = Measure(cancel, a);
    const float buttons = std::max(travelSize.y, cancelSize.y);
    // The heights from top to bottom, with 0 for a band that is absent. The measuring pass adds
    // them up and the placing pass takes them in the same order; a new band has to go into both.
    const float bands[] = { titleHeight, rowHeight, description ? PANEL_DESCRIPTION_HEIGHT : 0.0f, portsTitleHeight, portsHeight, districtHeight };
    // With measured set the function reports the size and places nothing; with null it places the
    // children in w by h.
    if (measured) {
        // A title of 18, a row of 104, a district of 22 and buttons of 24 give 24 + 16 + 26 + 112
        // + 30 = 208.
        float height = buttons + 2 * PANEL_PAD;
        for (float band : bands)
            if (band > 0)
                height += band + PANEL_PAD;
        // The widest of four needs: the minimum, the title, the two buttons with three gaps, and
        // the picture beside the tabard. The description is not asked, as it takes the width it is
        // given.
        const float width = std::max({ PANEL_MIN_WIDTH, (title ? Measure(title, a).x : 0.0f) + 2 * PANEL_PAD, travelSize.x + cancelSize.x + 3 * PANEL_PAD,
            (thumb ? PANEL_THUMB + 2 * PANEL_THUMB_BORDER : 0.0f) + (tabard ? tabardSize + PANEL_PAD : 0.0f) + 2 * PANEL_PAD });
        *measured = { width, height };
        return;
    }
    // Clamped at 0 so that a very narrow panel does not hand out negative widths.
    const float inner = std::max(0.0f, w - 2 * PANEL_PAD);
    float top = h - PANEL_PAD;
    // Takes the next band from the top and returns its bottom edge, as y grows upwards. In the 208
    // high example the title lands at 182, the row at 70 and the district at 40, which leaves 8 to
    // 32 for the buttons. Each call moves the position, so the calls must keep the order of the
    // bands.
    const auto band = [&] (float height) {
        top -= height;
        const float bottom = top;
        top -= PANEL_PAD;
        return bottom;
    };
    if (title)
        FrameSetRect(title, { PANEL_PAD, band(titleHeight) }, { inner, titleHeight });
    if (rowHeight > 0) {
        const float y = band(rowHeight);
        if (thumb) {
            // The picture sits one border width inside its frame, which starts at the left pad and
            // is 104 on a side.
            FrameSetRect(thumb, { PANEL_PAD + PANEL_THUMB_BORDER, y + rowHeight - PANEL_THUMB_BORDER - PANEL_THUMB }, { PANEL_THUMB, PANEL_THUMB });
            if (border)
                FrameSetRect(border, { PANEL_PAD, y + rowHeight - 2 * PANEL_THUMB_BORDER - PANEL_THUMB }, { PANEL_THUMB + 2 * PANEL_THUMB_BORDER, PANEL_THUMB + 2 * PANEL_THUMB_BORDER });
        }
        // Right aligned, with its top level with the top of the row.
        if (tabard)
            FrameSetRect(tabard, { w - PANEL_PAD - tabardSize, y + rowHeight - (PANEL_TABARD + TABARD_MARGINS[1] + TABARD_MARGINS[3]) }, { tabardSize, PANEL_TABARD + TABARD_MARGINS[1] + TABARD_MARGINS[3] });
    }
    if (description)
        FrameSetRect(description, { PANEL_PAD, band(PANEL_DESCRIPTION_HEIGHT) }, { inner, PANEL_DESCRIPTION_HEIGHT });
    if (portsTitle)
        FrameSetRect(portsTitle, { PANEL_PAD, band(portsTitleHeight) }, { inner, portsTitleHeight });
    if (ports) {
        // The gap and the ports share one band, so it is taken once and the ports are set inside
        // the gap's border.
        const float y = band(portsHeight);
        if (gap)
            FrameSetRect(gap, { PANEL_PAD, y }, { inner, portsHeight });
        FrameSetRect(ports, { PANEL_PAD + gapMargin, y + gapMargin }, { std::max(0.0f, inner - 2 * gapMargin), PANEL_PORTS_HEIGHT });
    }
    if (district)
        FrameSetRect(district, { PANEL_PAD, band(districtHeight) }, { inner, districtHeight });
    // The two buttons side by side, the pair in the middle: a long label
    // does not push its button past the panel's edge.
    const float pairLeft = (w - travelSize.x - (travel && cancel ? PANEL_PAD : 0.0f) - cancelSize.x) / 2;
    // With a width of 240 and buttons of 80 and 60, the pair starts at 46 and Cancel follows at
    // 134. A button alone is centred without the gap between them.
    if (travel)
        FrameSetRect(travel, { pairLeft, PANEL_PAD }, travelSize);
    if (cancel)
        FrameSetRect(cancel, { pairLeft + (travel ? travelSize.x + PANEL_PAD : 0.0f), PANEL_PAD }, cancelSize);
}

} // namespace

// Returns null when the place has no description, and otherwise a pointer into the caller's
// buffer, good for as long as that buffer lives unchanged.
const wchar_t * MapInfoDescription (unsigned missionId, const GuildTerritory * record, TArray<wchar_t> * buffer) {
    const MissionClientData & row = ConstMissionGetClientData(missionId);
    // The rows carry no description of their own: only a contested
    // territory has one.
    if (missionId >= MISSIONS || !row.words[MISSION_WORD_TERRITORY_THRESHOLD])
        return nullptr;
    if (record) {
        TArray<wchar_t> guild, side;
        // One character longer than the record's fields and filled with zeros, so a name that uses
        // all 32 characters still ends.
        wchar_t name[33] = {}, tag[6] = {};
        std::copy_n(record->name, 32, name);
        std::copy_n(record->tag, 5, tag);
        // The parameters come in pairs of id and value, closed by a 0. guild and side are locals
        // that the later formats read from, so they must outlive those calls.
        TextEncodeFormatTo(&guild, TEXT_GUILD_NAME_TAG, TEXT_PARAM_LITERAL_FIRST, name, TEXT_PARAM_LITERAL_FIRST + 1, tag, 0);
        // Just sides 0 and 1 have a faction name; other values take a text of their own.
        TextEncodeTo(&side, record->side <= 1 ? ConstCharGetFactionName(record->side) : TEXT_NO_SIDE);
        // This call starts the buffer and the next two append to it, so their order is the order
        // of the sentences.
        TextEncodeFormatTo(buffer, TEXT_HELD_BY, TEXT_PARAM_CODED_FIRST, guild.Ptr(), 0);
        TextAppend(buffer, TEXT_LINE);
        TextAppendFormat(buffer, TEXT_SIDE, TEXT_PARAM_CODED_FIRST + 1, side.Ptr(), TEXT_PARAM_NUMBER_FIRST, record->value1, 0);
    } else {
        TextEncodeTo(buffer, TEXT_NOT_HELD);
    }
    return buffer->Ptr();
}

// Wraps the tabard control: it supplies margins and a box behind the cape and leaves the rest to
// UiTabardProc.
int32_t MapTabardBoxProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_GET_MARGINS:
            if (result) {
                *static_cast<MathRect *>(result) = { TABARD_MARGINS[0], TABARD_MARGINS[1], TABARD_MARGINS[2], TABARD_MARGINS[3] };
                // Returns so that the tabard's own answer does not replace these margins.
                return 0;
            }
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            // The box under the cape, on the same layer.
            const auto * content = static_cast<const FrameMsgUpdateContent *>(msg);
            // The box is added before UiTabardProc runs below, and breaking instead of returning
            // lets that call draw the cape over it. The test keeps the box from being added when
            // its layer is not being rebuilt.
            if (content && (content->invalidLayers & 1))
                FrameAddArtGridContentThirds(hdr.frameId, content->rect, UiArtPath(TABARD_BOX_ART).chars, { 32, 32 }, 7, 0, 0, nullptr);
            break;
        }
        default:
            break;
    }
    return UiTabardProc(hdr, msg, result);
}

bool MapIsPort (unsigned missionId) {
    // The range test keeps MISSIONS from matching a chapter whose port is "none".
    for (unsigned chapter = 0; chapter < MISSION_CHAPTERS; ++chapter)
        if (ConstMissionGetChapterData(chapter).portMission == missionId && missionId < MISSIONS)
            return true;
    return false;
}

const wchar_t * MapInfoPanelForm (unsigned missionId, bool portList) {
    // The kind is read from the travel successor, as the panel's creation does, so both agree on
    // what a guild hall is.
    if (missionId < MISSIONS && ConstMissionGetClientData(MapTravelMission(missionId)).missionType == MISSION_KIND_GUILD_HALL)
        return L"GmMapInfo-GuildHall";
    return portList ? L"GmMapInfo-UsingPortList" : L"GmMapInfo";
}

// Handles messages in two steps. Creation and destruction come first, as they make and free the
// Panel; the second switch may then rely on having one.
int32_t GmMapInfoProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const auto * create = msg ? static_cast<const MapInfoPanelCreate *>(*static_cast<void **>(msg)) : nullptr;
            // Missing creation data and a bad id both become MISSIONS, and the panel still opens,
            // without a district or a port list.
            const unsigned mission = create && create->missionId < MISSIONS ? create->missionId : MISSIONS;
            // The frame's parameter owns this until FRAME_MSG_DESTROY. The destination is a
            // placeholder that Retarget fills in at the end of creation.
            Panel * p = new Panel{ mission, { UI_CTL_DISTRICT_NO_LANGUAGE, -1, MISSIONS, 7 }, create ? MathVec2{ create->x, create->y } : MathVec2{ 0, 0 }, nullptr };
            *hdr.param = p;
            FrameSetUserData(hdr.frameId, mission);
            // The picture under its border, the tabard between them.
            // The border is the background control's overlay frame, whose
            // middle leaves the picture under it seen.
            if (const FrameId border = FrameCreate(hdr.frameId, 0, MAP_PANEL_CHILD_BORDER_THUMB, FrameDefProc, nullptr, L"BorderThumb")) {
                FrameAddClass(border, UiCtlBackgroundProc, UI_CTL_BG_OVERLAY);
                FrameSetLayer(border, 2);
            }
            if (const FrameId cancel = FrameCreate(hdr.frameId, 0x222000 | PANEL_RELAYOUT, MAP_PANEL_CHILD_CANCEL, UiCtlBtnProc, nullptr, L"BtnCancel"))
                CtlBtnSetCodedText(cancel, TextEncode(MAP_PANEL_TEXT_CANCEL));
            if (const FrameId travel = FrameCreate(hdr.frameId, 0x224000 | PANEL_RELAYOUT, MAP_PANEL_CHILD_TRAVEL, UiCtlBtnProc, nullptr, L"BtnTravel"))
                CtlBtnSetCodedText(travel, TextEncode(MAP_PANEL_TEXT_TRAVEL));
            const bool hall = mission < MISSIONS && ConstMissionGetClientData(MapTravelMission(mission)).missionType == MISSION_KIND_GUILD_HALL;
            // Unknown missions and guild halls get no district choice, and the code that uses the
            // control tolerates its absence.
            if (mission < MISSIONS && !hall)
                FrameCreate(hdr.frameId, 0x1000 | PANEL_RELAYOUT, MAP_PANEL_CHILD_DISTRICT, UiCtlDistrictProc, nullptr, L"District");
            if (const FrameId thumb = FrameCreate(hdr.frameId, 0x1000, MAP_PANEL_CHILD_THUMB, UiMissionArtProc, nullptr, L"ImgThumb"))
                FrameSetLayer(thumb, 0);
            if (const FrameId tabard = FrameCreate(hdr.frameId, 0, MAP_PANEL_CHILD_TABARD, MapTabardBoxProc, nullptr, L"TabardAlliance"))
                FrameSetLayer(tabard, 1);
            {
                CtlViewFrameDef page = { 0x300, CtlTextMlProc, nullptr };
                FrameCreate(hdr.frameId, 0x20000, MAP_PANEL_CHILD_DESCRIPTION, UiCtlViewProc, &page, L"TxtDesc");
            }
            if (const FrameId title = FrameCreate(hdr.frameId, 0xA4000 | PANEL_RELAYOUT, MAP_PANEL_CHILD_TITLE, CtlTextProc, nullptr, L"TxtTitle"))
                FrameSetTextStyle(title, 8);
            // A port lists the ports across the sea; without one the
            // panel travels to the port itself. A guild hall lists none.
            unsigned destination = mission;
            // Empty for places that are not ports, for guild halls, and for ports from which no
            // other world can be reached.
            const std::vector<uint32_t> ports = hall ? std::vector<uint32_t>{} : PortsFrom(mission);
            if (!ports.empty()) {
                FrameCreate(hdr.frameId, 0x4000, MAP_PANEL_CHILD_PORTS_GAP, UiCtlFrameBorderProc, nullptr, L"GapPorts");
                CtlViewFrameDef page = { 0x18000, CtlFrameListSelectProc, nullptr };
                const FrameId view = FrameCreate(hdr.frameId, 0x20000, MAP_PANEL_CHILD_PORTS, UiCtlViewProc, &page, L"ListPorts");
                if (view)
                    FrameAddClass(view, UiCtlBackgroundProc, 0);
                const FrameId list = view ? CtlViewGetPage(view) : 0;
                // Each row's item id is its mission id, which is how a later selection tells the
                // new destination without a separate table.
                for (uint32_t port : ports)
                    if (list)
                        CtlFrameListAddItem(list, 0x4000, (int32_t)port, UiCtlTextSelectableProc, const_cast<wchar_t *>(TextEncode(ConstMissionGetClientData(port).nameTextId)));
                if (list)
                    CtlFrameListSetSelection(list, (int32_t)ports[0]);
                // Matches the row selected above, so Travel works before the player touches the
                // list.
                destination = ports[0];
                if (const FrameId portsTitle = FrameCreate(hdr.frameId, 0x80000 | PANEL_RELAYOUT, MAP_PANEL_CHILD_PORTS_TITLE, CtlTextProc, const_cast<wchar_t *>(TextEncode(MAP_PANEL_TEXT_PORTS)), L"TxtPorts"))
                    FrameSetTextStyle(portsTitle, 8);
            } else if (MapIsPort(mission)) {
                LogMsg(2, "World map: port %u reaches no other world; travel goes to the port", mission);
            }
            // Applied once the children exist, since it is they that the form arranges.
            FrameApplyForm(hdr.frameId, MapInfoPanelForm(mission, !ports.empty()));
            // Fills the children just made, with the first port across the sea if there is one and
            // the place itself otherwise.
            Retarget(hdr.frameId, *p, destination);
            // A territory can change hands while the panel is open; the description and tabard are
            // then refreshed.
            FrameSubscribe(hdr.frameId, UI_MSG_GUILD_TERRITORIES_CHANGED);
            // The game's dialog frame round the panel, thin and sized across.
            FrameAddClass(hdr.frameId, UiCtlDlgProc, PANEL_DIALOG_STYLE);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            // The model is closed before the record that holds its handle is deleted. The
            // parameter is then cleared, so that the code after the switch finds no panel and goes
            // to the default procedure.
            if (Panel * p = PanelOf(hdr))
                HandleCloseSafe(p->wedge);
            delete PanelOf(hdr);
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    Panel * p = PanelOf(hdr);
    // Messages that arrive before creation or after destruction have no state to work on.
    if (!p)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case MAP_PANEL_MSG_DESTINATION:
            // Copies the destination out, so the sender keeps a value that later choices in the
            // panel do not change.
            if (auto * d = static_cast<MapTravelDestination *>(msg))
                *d = p->destination;
            return 0;
        case UI_MSG_GUILD_TERRITORIES_CHANGED:
            // Uses the destination and not the location, because the text and tabard belong to the
            // place travelled to.
            MapInfoUpdate(hdr.frameId, p->destination.missionId);
            return 0;
        case FRAME_MSG_UPDATE_CONTENT: {
            // A shade pointing from the panel to its location.
            const auto * content = static_cast<const FrameMsgUpdateContent *>(msg);
            // The shade lies on one layer and is rebuilt just when that layer is.
            if (content && (content->invalidLayers & 1)) {
                MathVec2 anchor = {};
                // The anchor is kept in the parent's coordinates and mapped anew on each rebuild,
                // so the shade still meets the location after the panel has moved or changed its
                // size.
                FrameMapPoint(&anchor, FrameGetParent(hdr.frameId), p->anchor, hdr.frameId);
                // The old model is released before its handle is overwritten, or it would leak.
                HandleCloseSafe(p->wedge);
                p->wedge = MapWedgeModel(content->rect, anchor);
                // There may be no shade to draw; the panel then goes without.
                if (p->wedge)
                    FrameAddModelContent(hdr.frameId, 1, &p->wedge, 1);
            }
            break;
        }
        case FRAME_MSG_MEASURE:
            // Passing the size pointer selects PanelLayout's measuring pass; the layout case below
            // passes null to place the children.
            if (const auto * measure = static_cast<const FrameMsgMeasure *>(msg); measure && measure->size)
                PanelLayout(hdr.frameId, measure->width, measure->height, measure->size);
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const auto * layout = static_cast<const FrameMsgLayout *>(msg))
                PanelLayout(hdr.frameId, layout->width, layout->height, nullptr);
            // Sent after the children have their places, so the parent hears of a finished layout.
            // A panel on its way out stays silent.
            if (!FrameIsDestroying(hdr.frameId))
                FrameNotifyParent(hdr.frameId, MAP_PANEL_NOTIFY_LAID_OUT, 0, nullptr);
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * notify = static_cast<const FrameNotify *>(msg);
            // Children can still notify while the panel is being destroyed; acting on that could
            // destroy it twice or report a click from it.
            if (!notify || FrameIsDestroying(hdr.frameId))
                return 0;
            if (notify->childId == MAP_PANEL_CHILD_TRAVEL && notify->notifyId == NOTIFY_CLICK) {
                // The panel does not travel itself: it reports a click of its own, and the
                // destination can be asked for with MAP_PANEL_MSG_DESTINATION.
                FrameNotifyParent(hdr.frameId, NOTIFY_CLICK, 0, nullptr);
            } else if (notify->childId == MAP_PANEL_CHILD_CANCEL && notify->notifyId == NOTIFY_CLICK) {
                // Destruction frees the Panel, so p must not be used after this; the case goes
                // straight to its return.
                FrameDestroy(hdr.frameId);
            } else if (notify->childId == MAP_PANEL_CHILD_DISTRICT && notify->notifyId == UI_CTL_DISTRICT_NOTIFY_CHOSEN && notify->param) {
                // Takes over the three district values and leaves the mission alone. They hold
                // until Retarget puts the preferred ones back.
                const auto * d = static_cast<const UiCtlDistrict *>(notify->param);
                p->destination.territory = d->territory;
                p->destination.language = d->language;
                p->destination.district = d->instance;
            } else if (notify->childId == MAP_PANEL_CHILD_PORTS && notify->notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
                // The value is the row's item id, which is the port's mission. Values out of range
                // keep the present destination.
                if (notify->value < MISSIONS)
                    Retarget(hdr.frameId, *p, notify->value);
            } else if (notify->childId == MAP_PANEL_CHILD_PORTS && notify->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && notify->value) {
                // The list wraps a row's own notification: its value carries the address of the
                // inner one, so it is tested for null before the cast.
                const auto * item = reinterpret_cast<const FrameNotify *>((uintptr_t)notify->value);
                // An inner notification 8 with the lowest bit of its value set counts like a press
                // of Travel; the other notifications of a row are dropped.
                if (item->notifyId == 8 && (item->value & 1))
                    FrameNotifyParent(hdr.frameId, NOTIFY_CLICK, 0, nullptr);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
