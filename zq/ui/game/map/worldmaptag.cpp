// The world map's location tags and its info panel.
#include "zq/ui/game/map/worldmap.h"

#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/uidistrict.h"

#include <algorithm>

namespace {

constexpr int32_t TAG_CHILD_NAME = 0;
constexpr float TAG_ICON = 16;
constexpr float PANEL_PAD = 8;
constexpr float PANEL_MIN_WIDTH = 160;
constexpr uint32_t TEXT_TRAVEL = 703;
constexpr uint32_t NOTIFY_CLICK = 6, NOTIFY_DOUBLE_CLICK = 7;

unsigned TagMission (FrameId frameId) {
    const int32_t id = FrameGetChildId(frameId) - WORLD_MAP_CHILD_TAG_FIRST;
    return id >= 0 && id < (int32_t)MISSIONS ? (unsigned)id : MISSIONS;
}

MathVec2 Measure (FrameId child, const MathVec2 & available) {
    MathVec2 size = {};
    if (child)
        FrameMeasure(&size, child, available);
    return size;
}

} // namespace

int32_t MapLocationTagProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const unsigned mission = TagMission(hdr.frameId);
            const uint32_t nameText = ConstMissionGetClientData(mission).nameTextId;
            if (mission < MISSIONS && nameText && (MapGetLocationFlags(mission) & MAP_LOCATION_NAME))
                if (const FrameId name = FrameCreate(hdr.frameId, 0x4100, TAG_CHILD_NAME, CtlTextProc, nullptr, nullptr))
                    CtlTextSetCodedText(name, TextEncode(nameText));
            break;
        }
        case MAP_TAG_MSG_MISSION:
            if (msg)
                *static_cast<uint32_t *>(msg) = TagMission(hdr.frameId);
            return 0;
        case MAP_TAG_MSG_STYLE:
            if (msg)
                FrameSetUserData(hdr.frameId, *static_cast<const uint32_t *>(msg));
            return 0;
        case FRAME_MSG_MEASURE:
            if (const auto * measure = static_cast<const FrameMsgMeasure *>(msg); measure && measure->size) {
                const MathVec2 name = Measure(FrameGetChild(hdr.frameId, TAG_CHILD_NAME), { measure->width, measure->height });
                *measure->size = { std::max(TAG_ICON, name.x), TAG_ICON + name.y };
            }
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const FrameId name = FrameGetChild(hdr.frameId, TAG_CHILD_NAME); name && msg) {
                const auto * layout = static_cast<const FrameMsgLayout *>(msg);
                const MathVec2 size = Measure(name, { layout->width, layout->height });
                FrameSetRect(name, { (layout->width - size.x) / 2, 0 }, size);
            }
            break;
        case FRAME_MSG_MOUSE_DOWN:
            if (const auto * mouse = static_cast<const FrameMsgMouse *>(msg); mouse && mouse->button == 0)
                FrameNotifyParent(hdr.frameId, mouse->doubleClick ? NOTIFY_DOUBLE_CLICK : NOTIFY_CLICK, 0, nullptr);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t MapInfoPanelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const auto * create = msg ? static_cast<const MapInfoPanelCreate *>(*static_cast<void **>(msg)) : nullptr;
            const unsigned mission = create && create->missionId < MISSIONS ? create->missionId : MISSIONS;
            FrameSetUserData(hdr.frameId, mission);
            const uint32_t nameText = ConstMissionGetClientData(mission).nameTextId;
            if (nameText)
                if (const FrameId name = FrameCreate(hdr.frameId, 0x4100, MAP_PANEL_CHILD_NAME, UiCtlHeadingProc, nullptr, nullptr))
                    CtlTextSetCodedText(name, TextEncode(nameText));
            if (const FrameId travel = FrameCreate(hdr.frameId, 0x20100, MAP_PANEL_CHILD_TRAVEL, UiCtlBtnProc, nullptr, nullptr))
                CtlBtnSetCodedText(travel, TextEncode(TEXT_TRAVEL));
            break;
        }
        case MAP_PANEL_MSG_DESTINATION:
            if (auto * d = static_cast<MapTravelDestination *>(msg)) {
                const unsigned mission = FrameGetUserData(hdr.frameId);
                d->missionId = mission;
                d->district = 0;
                UiGetPreferredDistrict(MapTravelMission(mission), &d->territory, &d->language);
            }
            return 0;
        case FRAME_MSG_MEASURE:
            if (const auto * measure = static_cast<const FrameMsgMeasure *>(msg); measure && measure->size) {
                const MathVec2 a = { measure->width, measure->height };
                const MathVec2 name = Measure(FrameGetChild(hdr.frameId, MAP_PANEL_CHILD_NAME), a), button = Measure(FrameGetChild(hdr.frameId, MAP_PANEL_CHILD_TRAVEL), a);
                *measure->size = { std::max({ PANEL_MIN_WIDTH, name.x + 2 * PANEL_PAD, button.x + 2 * PANEL_PAD }), name.y + button.y + 3 * PANEL_PAD };
            }
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const auto * layout = static_cast<const FrameMsgLayout *>(msg)) {
                const MathVec2 a = { layout->width, layout->height };
                const FrameId name = FrameGetChild(hdr.frameId, MAP_PANEL_CHILD_NAME), travel = FrameGetChild(hdr.frameId, MAP_PANEL_CHILD_TRAVEL);
                const MathVec2 button = Measure(travel, a);
                if (travel)
                    FrameSetRect(travel, { (layout->width - button.x) / 2, PANEL_PAD }, button);
                if (name) {
                    const MathVec2 size = Measure(name, a);
                    FrameSetRect(name, { PANEL_PAD, layout->height - PANEL_PAD - size.y }, { layout->width - 2 * PANEL_PAD, size.y });
                }
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            if (const auto * notify = static_cast<const FrameNotify *>(msg); notify && notify->childId == MAP_PANEL_CHILD_TRAVEL && notify->notifyId == NOTIFY_CLICK && !FrameIsDestroying(hdr.frameId))
                FrameNotifyParent(hdr.frameId, NOTIFY_CLICK, 0, nullptr);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
