// One image of an image list drawn over the frame.
#include "engine/controls/ctllocal.h"

namespace {

constexpr uint32_t LAYER_IMAGE = 5;

struct ImageRecord {
    FrameId m_frameId;
    HFrameImageList m_imageList;
    int32_t m_index;
};

ImageRecord * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<ImageRecord *>(*hdr.param);
}

void SetImage (ImageRecord * obj, HFrameImageList list, int32_t index) {
    HFrameImageList previous = obj->m_imageList;
    obj->m_imageList = HandleDuplicateAs(list);
    HandleCloseSafe(previous);
    obj->m_index = index;
    FrameInvalidateLayers(obj->m_frameId, 1u << LAYER_IMAGE);
}

} // namespace

int32_t CtlImageListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param);
            void * obj = *hdr.param;
            ASSERT(!obj);
            ImageRecord * rec = CtlNewRecord<ImageRecord>();
            *rec = { frameId, nullptr, -1 };
            *hdr.param = rec;
            FrameSetMouseFlags(frameId, 0, 0xFFFFFFFF);
            const CtlImageListImage * image = *static_cast<const CtlImageListImage * const *>(msg);
            if (image && image->imageList)
                SetImage(rec, image->imageList, image->index);
            break;
        }
        case FRAME_MSG_DESTROY: {
            ImageRecord * rec = Get(hdr);
            HandleCloseSafe(rec->m_imageList);
            CtlDeleteRecord(rec);
            *hdr.param = nullptr;
            break;
        }
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            ImageRecord * rec = Get(hdr);
            if ((update.invalidLayers & (1u << LAYER_IMAGE)) && rec->m_imageList && rec->m_index >= 0)
                FrameAddImageContent(frameId, { 0, 0, update.width, update.height }, rec->m_imageList, (unsigned)rec->m_index, LAYER_IMAGE, nullptr);
            break;
        }
        case FRAME_MSG_MEASURE: {
            ImageRecord * rec = Get(hdr);
            MathVec2 dims = { 0, 0 };
            if (rec->m_imageList && rec->m_index >= 0)
                FrameImageListGetDims(&dims, rec->m_imageList);
            *static_cast<FrameMsgMeasure *>(msg)->size = dims;
            break;
        }
        case FRAME_MSG_MOUSE_DOWN:
        case FRAME_MSG_MOUSE_OVER:
        case FRAME_MSG_MOUSE_OP_END:
            ICtlNotifyMouse(frameId, hdr.msgId, msg);
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case CTL_IMAGELIST_MSG_GET_IMAGE: {
            CtlImageListImage * image = static_cast<CtlImageListImage *>(result);
            ASSERT(image);
            ImageRecord * rec = Get(hdr);
            image->imageList = rec->m_imageList ? HandleDuplicateAs(rec->m_imageList) : nullptr;
            image->index = rec->m_index;
            return 0;
        }
        case CTL_IMAGELIST_MSG_GET_INDEX: {
            int32_t * imageIndex = static_cast<int32_t *>(result);
            ASSERT(imageIndex);
            *imageIndex = Get(hdr)->m_index;
            return 0;
        }
        case CTL_IMAGELIST_MSG_SET_INDEX: {
            ImageRecord * rec = Get(hdr);
            ASSERT(rec->m_imageList);
            rec->m_index = (int32_t) reinterpret_cast<intptr_t>(msg);
            FrameInvalidateLayers(frameId, 1u << LAYER_IMAGE);
            return 0;
        }
        case CTL_IMAGELIST_MSG_SET_IMAGE: {
            const CtlImageListImage & image = *static_cast<const CtlImageListImage *>(msg);
            ASSERT(image.imageList);
            SetImage(Get(hdr), image.imageList, image.index);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

void CtlImageListGetImage (FrameId frameId, HFrameImageList * imageList, int32_t * index) {
    CtlImageListImage image = { nullptr, -1 };
    FrameSendMessage(frameId, CTL_IMAGELIST_MSG_GET_IMAGE, nullptr, &image);
    if (imageList)
        *imageList = image.imageList;
    else
        HandleCloseSafe(image.imageList);
    if (index)
        *index = image.index;
}

int32_t CtlImageListGetIndex (FrameId frameId) {
    int32_t index = -1;
    FrameSendMessage(frameId, CTL_IMAGELIST_MSG_GET_INDEX, nullptr, &index);
    return index;
}

void CtlImageListSetImage (FrameId frameId, HFrameImageList imageList, int32_t index) {
    CtlImageListImage image = { imageList, index };
    FrameSendMessage(frameId, CTL_IMAGELIST_MSG_SET_IMAGE, &image, nullptr);
}
