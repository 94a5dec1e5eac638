// The drag-model control: one model shown by the drag frame.
#include "engine/controls/ctllocal.h"

#include "base/rtl/handle.h"

namespace {

// Shows one model on a frame and holds its own handle to it for as long as it is shown. The Holder
// is made on create, stored in the frame's parameter slot and freed on destroy; create and the set
// message both go through Set, which swaps the handle and invalidates the frame, and the next
// content update adds the model.
constexpr uint32_t LAYER_MODEL = 4;

struct Holder {
    HGrModel model;
};

void Set (FrameId frameId, Holder * prop, HGrModel model) {
    ASSERT(prop);
    HandleCloseSafe(prop->model);
    prop->model = model ? HandleDuplicateAs(model) : nullptr;
    FrameInvalidate(frameId);
}

} // namespace

int32_t CtlDragModelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    (void)result;
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            Holder * prop = static_cast<Holder *>(ALLOCZERO(sizeof(Holder)));
            *hdr.param = prop;
            // With these flags the frame does not become the mouse frame.
            FrameSetMouseFlags(frameId, 0, 0xffffffff);
            // Both levels may be empty: a null pointer and a null handle each start the control
            // without a model.
            const HGrModel * model = *static_cast<const HGrModel * const *>(msg);
            Set(frameId, prop, model ? *model : nullptr);
            break;
        }
        case CTL_DRAG_MODEL_MSG_SET:
            ASSERT(msg);
            Set(frameId, static_cast<Holder *>(hdr.param ? *hdr.param : nullptr), *static_cast<const HGrModel *>(msg));
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            const Holder * prop = static_cast<const Holder *>(hdr.param ? *hdr.param : nullptr);
            // The model goes to layer 4 while that layer is rebuilt.
            if (prop && prop->model && (static_cast<const FrameMsgUpdateContent *>(msg)->invalidLayers & (1u << LAYER_MODEL)))
                FrameAddModelContent(frameId, 1, &prop->model, LAYER_MODEL);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (hdr.param && *hdr.param) {
                Holder * prop = static_cast<Holder *>(*hdr.param);
                HandleCloseSafe(prop->model);
                FREE(prop);
                *hdr.param = nullptr;
            }
            break;
        default:
            break;
    }
    return 0;
}
