// The picture: a window of a texture at its natural size, stretched,
// fitted or cropped to the frame.
#include "engine/controls/ctllocal.h"

#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"

namespace {

constexpr uint32_t LAYER_PICTURE = 5;

// One record per frame, made on the create message and freed on destroy. Content works out
// m_imageRect while drawing, and the two coordinate messages read it later, so their answers
// reflect the last content pass.
struct Picture {
    MathVec2 m_size;
    // Where the whole picture lies in frame units; when cropped it can reach past the frame's
    // edges.
    MathRect m_imageRect;
    // An owned duplicate, closed when another image replaces it and on destroy.
    HGrMaterial m_material;
    MathVec2 m_texDims;
    MathVec2 m_texPos;
    TArray<CtlImgTransform> m_transforms{ 4 };
};

// Valid only between the create and destroy messages, while the frame's parameter slot holds a
// record.
Picture * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<Picture *>(*hdr.param);
}

// A null material is accepted and leaves the picture with nothing to draw. The natural size feeds
// Measure, so a new image needs a layout update as well as a redraw.
void SetImage (FrameId frameId, Picture * pic, const CtlImgImage * prop) {
    ASSERT(prop);
    HGrMaterial previous = pic->m_material;
    // Duplicated before the old handle is closed, so setting the material already held does not
    // release it first.
    pic->m_material = prop->material ? HandleDuplicateAs(prop->material) : nullptr;
    HandleCloseSafe(previous);
    pic->m_texDims = prop->texDims;
    pic->m_texPos = prop->texPos;
    pic->m_size = prop->size;
    FrameInvalidate(frameId);
    FrameUpdateLayout(frameId);
}

void Content (FrameId frameId, Picture * pic, const FrameMsgUpdateContent & update) {
    if (!(update.invalidLayers & (1u << LAYER_PICTURE)) || !pic->m_material)
        return;
    FrameUpdateLayout(frameId);
    // The layout call comes before this check because destroying the frame frees pic, which is
    // read below.
    if (!FrameIsValid(frameId))
        return;
    const float w = update.width, h = update.height;
    // A frame or a picture without area shows nothing (its aspect is
    // undefined).
    if (!(w > 0 && h > 0 && pic->m_size.x > 0 && pic->m_size.y > 0)) {
        // An empty rectangle makes both coordinate messages answer {0, 0}.
        pic->m_imageRect = { 0, 0, 0, 0 };
        return;
    }
    const float fa = w / h;
    const float pa = pic->m_size.x / pic->m_size.y;
    MathRect drawRect = { 0, 0, w, h };
    MathVec2 texDims = pic->m_texDims;
    MathVec2 texPos = pic->m_texPos;
    // Crop center wins over crop corner, and either wins over fit; with none of them the picture
    // stretches to the frame.
    const bool cropCenter = FrameTestStyles(frameId, CTL_IMG_STYLE_CROP_CENTER) != 0;
    const bool cropCorner = FrameTestStyles(frameId, CTL_IMG_STYLE_CROP_CORNER) != 0;
    if (cropCenter || cropCorner) {
        // The share of the picture visible on each axis. A 200x100 picture in a 100x100 frame has
        // pa 2 and fa 1, so s is {0.5, 1}, virt is {200, 100} and half the texture width is drawn.
        const MathVec2 s = fa <= pa ? MathVec2{ fa / pa, 1 } : MathVec2{ 1, pa / fa };
        const MathVec2 virt = { w / s.x, h / s.y };
        texDims = { pic->m_texDims.x * s.x, pic->m_texDims.y * s.y };
        if (cropCenter) {
            // Skips half of the hidden part: with s.x 0.5 the window starts a quarter of its width
            // further in, and the image rectangle is {-50, 0, 150, 100}.
            texPos.x += pic->m_texDims.x * 0.5f * (1 - s.x);
            texPos.y += pic->m_texDims.y * 0.5f * (1 - s.y);
            pic->m_imageRect = { (w - virt.x) / 2, (h - virt.y) / 2, (w + virt.x) / 2, (h + virt.y) / 2 };
        } else {
            pic->m_imageRect = { 0, 0, virt.x, virt.y };
        }
    } else if (FrameTestStyles(frameId, CTL_IMG_STYLE_FIT)) {
        // Shrinks the drawn area instead of the texture window: the same 200x100 picture in a
        // 100x100 frame gives s {1, 0.5} and the rectangle {0, 25, 100, 75}.
        const MathVec2 s = fa <= pa ? MathVec2{ 1, fa / pa } : MathVec2{ pa / fa, 1 };
        const float x0 = w / 2 * (1 - s.x), y0 = h / 2 * (1 - s.y);
        pic->m_imageRect = { x0, y0, x0 + w * s.x, y0 + h * s.y };
        drawRect = pic->m_imageRect;
    } else {
        pic->m_imageRect = { 0, 0, w, h };
    }
    HGrModel model = nullptr;
    FrameAddMaterialContent(frameId, drawRect, pic->m_material, texDims, texPos, LAYER_PICTURE, &model);
    if (!model)
        return;
    for (const CtlImgTransform & t : pic->m_transforms) {
        // The texture transform is shared state, so each entry starts from identity and inherits
        // nothing from the one before.
        GrTransformIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformSetBasis(GR_TRANSFORM_TEXTURE, t.axes[0], t.axes[1], t.axes[2]);
        GrModelSetTextureTransform(model, t.slot);
    }
    HandleClose(model);
}

// Shrinks the natural size to the offered space, keeping its aspect and never enlarging. For
// 400x200 offered 100x40, the width step gives 100x50 and the height step then 80x40.
void Measure (const Picture * pic, FrameMsgMeasure & measure) {
    MathVec2 size = pic->m_size;
    if (size.x > measure.width && size.x > 0)
        size = { measure.width, size.y * measure.width / size.x };
    if (size.y > measure.height && size.y > 0)
        size = { size.x * measure.height / size.y, measure.height };
    *measure.size = size;
}

} // namespace

void ICtlNotifyMouse (FrameId frameId, uint32_t msgId, void * msg) {
    switch (msgId) {
        case FRAME_MSG_MOUSE_DOWN:
            FrameNotifyParent(frameId, CTL_IMG_NOTIFY_MOUSE_DOWN, (uint32_t) reinterpret_cast<uintptr_t>(msg), nullptr);
            break;
        case FRAME_MSG_MOUSE_OVER:
            FrameNotifyParent(frameId, CTL_IMG_NOTIFY_MOUSE_OVER, (uint32_t) reinterpret_cast<uintptr_t>(msg), nullptr);
            break;
        case FRAME_MSG_MOUSE_OP_END:
            FrameNotifyParent(frameId, CTL_IMG_NOTIFY_MOUSE_OP_END, (uint32_t) reinterpret_cast<uintptr_t>(msg), nullptr);
            break;
        default:
            break;
    }
}

int32_t CtlImgProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            Picture * pic = CtlNewRecord<Picture>();
            *hdr.param = pic;
            FrameSetMouseFlags(frameId, 0, 0xFFFFFFFF);
            // The message holds a pointer to the image pointer; when that is null, the image can
            // be set later by message.
            if (const CtlImgImage * image = *static_cast<const CtlImgImage * const *>(msg))
                SetImage(frameId, pic, image);
            break;
        }
        case FRAME_MSG_DESTROY: {
            Picture * pic = Get(hdr);
            HandleCloseSafe(pic->m_material);
            CtlDeleteRecord(pic);
            *hdr.param = nullptr;
            break;
        }
        case FRAME_MSG_UPDATE_CONTENT:
            Content(frameId, Get(hdr), *static_cast<const FrameMsgUpdateContent *>(msg));
            break;
        case FRAME_MSG_MEASURE:
            Measure(Get(hdr), *static_cast<FrameMsgMeasure *>(msg));
            break;
        case FRAME_MSG_MOUSE_DOWN:
        case FRAME_MSG_MOUSE_OVER:
        case FRAME_MSG_MOUSE_OP_END:
            ICtlNotifyMouse(frameId, hdr.msgId, msg);
            break;
        // The picture's y runs opposite to the frame's: in the rectangle {-50, 0, 150, 100},
        // picture point {0.5, 0.25} maps to {50, 75}.
        case CTL_IMG_MSG_PICTURE_TO_FRAME: {
            const MathVec2 & uv = *static_cast<const MathVec2 *>(msg);
            const MathRect & r = Get(hdr)->m_imageRect;
            *static_cast<MathVec2 *>(result) = { r.x0 + uv.x * (r.x1 - r.x0), r.y0 + (1 - uv.y) * (r.y1 - r.y0) };
            break;
        }
        case CTL_IMG_MSG_FRAME_TO_PICTURE: {
            const MathVec2 & p = *static_cast<const MathVec2 *>(msg);
            const MathRect & r = Get(hdr)->m_imageRect;
            MathVec2 & out = *static_cast<MathVec2 *>(result);
            // Keeps the inverse mapping from dividing by a zero width or height.
            if (r.x1 == r.x0 || r.y1 == r.y0)
                out = { 0, 0 };
            else
                out = { (p.x - r.x0) / (r.x1 - r.x0), 1 - (p.y - r.y0) / (r.y1 - r.y0) };
            break;
        }
        case CTL_IMG_MSG_SET_IMAGE:
            SetImage(frameId, Get(hdr), static_cast<const CtlImgImage *>(msg));
            break;
        case CTL_IMG_MSG_SET_TRANSFORMS: {
            const CtlImgTransforms * set = static_cast<const CtlImgTransforms *>(msg);
            ASSERT(set);
            ASSERT(!set->count || set->transforms);
            // Replaces the whole list, and a count of 0 clears it. Transforms affect drawing but
            // not the measured size, so a redraw is enough.
            Get(hdr)->m_transforms.ArrayAssign(set->transforms, set->count);
            FrameInvalidate(frameId);
            break;
        }
        default:
            break;
    }
    return 0;
}

// The handler copies the fields and duplicates the material, so the caller keeps its own handle.
void CtlImgSetImage (FrameId frameId, HGrMaterial material, const MathVec2 & size, const MathVec2 & texDims, const MathVec2 & texPos) {
    CtlImgImage image = { material, texDims, texPos, size };
    FrameSendMessage(frameId, CTL_IMG_MSG_SET_IMAGE, &image, nullptr);
}
