// The mission picture control: the picture file of a mission's row drawn
// over the whole frame.
#include "zq/ui/ui.h"

#include "base/rtl/log.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/ui/controls/uictl.h"

namespace {

// Shows one mission's picture, driven wholly by frame messages. Creation puts a MissionArt in the
// frame's param slot, the set-mission message stores a file id there and invalidates the frame,
// and the content update draws that file. Destruction frees the object.
constexpr uint32_t LAYER = 0;

struct MissionArt {
    uint32_t fileId = 0;
};

// Null when the frame has no slot or the slot is empty, so the handlers test the result before
// using it.
MissionArt * Get (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<MissionArt *>(*hdr.param) : nullptr;
}

} // namespace

uint32_t UiMissionArtGetFile (unsigned missionId) {
    if (missionId == 0)
        return UI_MISSION_ART_NONE;
    return ConstMissionGetPictureFile(missionId);
}

int32_t UiMissionArtProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            if (hdr.param)
                *hdr.param = new MissionArt();
            break;
        case FRAME_MSG_DESTROY:
            delete Get(hdr);
            // Emptied after the delete, so a later message finds null and not a freed object.
            if (hdr.param)
                *hdr.param = nullptr;
            break;
        case UI_MISSION_ART_MSG_SET_MISSION:
            if (MissionArt * art = Get(hdr)) {
                // A message without data counts as mission 0.
                const unsigned missionId = msg ? *static_cast<const uint32_t *>(msg) : 0;
                const uint32_t fileId = UiMissionArtGetFile(missionId);
                if (!fileId)
                    LogMsg(2, "Ui: mission %u has no picture", missionId);
                // Two missions that share a picture cause no redraw.
                if (fileId != art->fileId) {
                    art->fileId = fileId;
                    FrameInvalidate(hdr.frameId);
                }
            }
            return 0;
        case FRAME_MSG_UPDATE_CONTENT: {
            const MissionArt * art = Get(hdr);
            const auto * update = static_cast<const FrameMsgUpdateContent *>(msg);
            // Layer 0 is bit 1 of the mask: invalidLayers 5 draws, 6 does not.
            if (!art || !art->fileId || !update || !(update->invalidLayers & (1u << LAYER)))
                break;
            const uint32_t whole[4] = { 0, 0, UI_MISSION_ART_SIZE, UI_MISSION_ART_SIZE };
            FrameAddArtContent(hdr.frameId, update->rect, UiArtPath(art->fileId).chars, { UI_MISSION_ART_SIZE, UI_MISSION_ART_SIZE }, whole, 7, 0, LAYER, nullptr);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
