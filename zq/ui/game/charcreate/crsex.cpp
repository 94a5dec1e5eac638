// The sex page: two cards, one per sex. Where the device renders into
// textures each card shows the character of that sex in the chosen chapter
// and profession, rendered every frame; otherwise a fixed picture.
#include "zq/ui/game/charcreate/crcards.h"
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/game/charcreate/crlocal.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "engine/text/text.h"
#include "zq/ui/char/uichmodel.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/uicardselect.h"

#include <cmath>

namespace {

// Ids for one card: the picture is a file id that OnCreate turns into a path, the caption a coded
// text id.
struct SexCard {
    uint32_t picture;
    uint32_t caption;
};
// Indexed by sex. The same index is the card's place in the carousel and the value handed to
// SetSex, so the order here must match the sex numbers.
const SexCard s_sexCards[CR_SEXES] = {
    { 0x28273, 421 },
    { 0x28271, 420 },
};

constexpr unsigned DEVICE_CAPS_METRIC = 19;
constexpr uint32_t DEVICE_CAP_TARGETS = 0x80000;
// Also the shape of the card: its 1:2 ratio sets the carousel's proportions in OnCreate and the
// view's half height in Render, so all of them follow a change made here.
constexpr MathVec2 TARGET_SIZE = { 256, 512 };
constexpr uint32_t LAYER_FLAGS = 0x180;
constexpr uint32_t FIXED_MATERIAL_FLAGS = 0x1c0;
constexpr uint32_t TARGET_MATERIAL_FLAGS = 0x180;
constexpr uint32_t LOOK_AT_KEY = 0x8ebf;
constexpr float EYE_BACK = 67.06707f;
constexpr float EYE_UP = 1.401402f;
constexpr float TARGET_UP = 0.700701f;
// Radians, from the middle of the view to its left or right edge; Render derives the vertical
// extent from it.
constexpr float HALF_FIELD = 0.1563035f;
constexpr float FRUSTUM_DISTANCE = 1000;

struct QuadVertex {
    float x, y, z, u, v;
};
constexpr uint32_t QUAD_FVF = 0x101;

// The render targets and their card materials, shared by the pages and
// made for one device reset count.
HGrTexture s_target[CR_SEXES];
// Null where there is no target; the card then falls back to the page's own m_fixed material.
HGrMaterial s_material[CR_SEXES];
// The device's count when the targets were last set up. OnPreDraw compares it with the current
// count to learn that a reset has made them stale.
unsigned s_resetCount;

// A null texture gives a null material, so a failed load passes through here and is caught by the
// callers' null tests. The texture handle stays the caller's to close.
HGrMaterial MaterialOf (HGrTexture texture, uint32_t materialFlags, unsigned sortOrder) {
    if (!texture)
        return nullptr;
    const uint32_t op = 0, flags = LAYER_FLAGS;
    return GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, materialFlags, sortOrder);
}

// Setting the handles to null lets this run twice in a row, and lets MakeTargets tell a missing
// target from one to keep.
void ReleaseTargets () {
    for (unsigned i = 0; i < CR_SEXES; ++i) {
        HandleCloseSafe(s_material[i]);
        HandleCloseSafe(s_target[i]);
        s_material[i] = nullptr;
        s_target[i] = nullptr;
    }
}

// A flush that fails leaves the cards their fixed pictures.
void MakeTargets () {
    // The outcome is all or nothing: a target that fails releases the ones made before it, so both
    // cards show the same kind of picture.
    for (unsigned i = 0; i < CR_SEXES; ++i) {
        if (s_target[i])
            continue;
        s_target[i] = GrTextureCreateRenderTarget({ (uint32_t)TARGET_SIZE.x, (uint32_t)TARGET_SIZE.y }, true);
        // Binding the new texture here proves that the device accepts it before any card depends
        // on it. The tests short-circuit, so a null texture is not bound.
        const bool good = s_target[i] && GrDeviceFlush(nullptr) && GrDeviceSetRenderTarget(nullptr, s_target[i], true);
        if (!good) {
            LogMsg(1, "Creation: the sex cards keep their pictures: no render target");
            ReleaseTargets();
            (void)GrDeviceSetRenderTarget(nullptr, nullptr, true);
            return;
        }
    }
    // Kept: the materials and the device are not validated here; a render
    // target holds the device in a sub-frame, where validation is refused.
    for (unsigned i = 0; i < CR_SEXES; ++i) {
        HandleCloseSafe(s_material[i]);
        // Made again even for a target that was kept, which is why the old handle is closed first.
        s_material[i] = MaterialOf(s_target[i], TARGET_MATERIAL_FLAGS, 0);
    }
    (void)GrDeviceSetRenderTarget(nullptr, nullptr, true);
    if (!GrDeviceFlush(nullptr)) {
        LogMsg(1, "Creation: the device does not take the sex cards' targets");
        ReleaseTargets();
    }
    // Also reached after the failed flush above, so that OnPreDraw does not try again until the
    // device's count changes.
    s_resetCount = GrDeviceGetResetCount(nullptr);
}

// The card background: the square (-1, -1) to (1, 1) at depth 0, seen
// through an orthographic view of the same square.
HGrModel MakeQuad (HGrMaterial material) {
    if (!material)
        return nullptr;
    const QuadVertex v[4] = { { -1, -1, 0, 0, 1 }, { -1, 1, 0, 0, 0 }, { 1, -1, 0, 1, 1 }, { 1, 1, 0, 1, 0 } };
    // Two triangles sharing the edge 1-2, wound the same way.
    const uint16_t indices[6] = { 0, 1, 2, 2, 1, 3 };
    HGrGeoset geoset = GrGeosetCreate(4, QUAD_FVF, v, 6, indices, 0);
    HGrModel model = geoset ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(geoset);
    if (!model)
        return nullptr;
    // The view and projection are saved here and restored below, so the caller's camera survives.
    // The world transform is not saved and is left as identity.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, { -1, -1, 1, 1 }, 1);
    GrModelSetTransform(model, 0);
    // Must come before the pops, while the orthographic view is current. Render does not bind the
    // quad again, so what is bound here is what it is drawn with.
    GrModelBindTransform(model);
    GrTransformPop(GR_TRANSFORM_VIEW);
    GrTransformPop(GR_TRANSFORM_PROJECTION);
    return model;
}

// OnCreate builds the cards, OnPreDraw redraws their targets, UpdateModels dresses the previews
// after a change and OnChildNotify writes the player's pick to the shared context.
class CrSexPage : public UiCtlInstance {
public:
    // The fixed picture as a model, used as the background behind the character in the render
    // target. Null if the picture did not load.
    HGrModel m_quad[CR_SEXES] = {};
    HGrMaterial m_fixed[CR_SEXES] = {};
    UiCharModel * m_preview[CR_SEXES] = {};
    // Borrowed from the creator through the create parameter; the page does not free it, and it
    // must outlive the page.
    CrContext * m_context = nullptr;
    // Scratch list for Render, kept as a member to reuse its storage. Its handles are borrowed, so
    // emptying it closes nothing.
    TArray<HGrModel> m_models{ 64 };
    TArray<MathVec3> m_points{ 21 };
    bool m_canRender = false;

    CrSexPage() {
        for (UiCharModel *& preview : m_preview) {
            preview = UiCharModelCreate();
            // This reference is the one the destructor releases.
            UiCharModelAddRef(preview);
        }
    }
    ~CrSexPage() override {
        for (unsigned i = 0; i < CR_SEXES; ++i) {
            HandleCloseSafe(m_quad[i]);
            HandleCloseSafe(m_fixed[i]);
            UiCharModelRelease(m_preview[i]);
        }
        ReleaseTargets();
    }

    FrameId Carousel () const { return FrameGetChild(m_frameId, 0); }

    // Static, so the page is found through the header. The result tells whether the message was
    // handled here.
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId != CR_MSG_PROFESSION_CHANGED)
            return false;
        static_cast<CrSexPage *>(UiCtlInstance::Ptr(hdr))->UpdateModels();
        return true;
    }

    void OnCreate (void * createParam) override {
        ASSERT(createParam);
        m_context = static_cast<CrContext *>(createParam);
        // The metric is asked for only when a device exists. The answer is kept for the page's
        // life; without it no target is made and OnPreDraw returns at once.
        m_canRender = GrDeviceExists() && (GrDeviceGetMetric(nullptr, DEVICE_CAPS_METRIC) & DEVICE_CAP_TARGETS);
        if (m_canRender)
            MakeTargets();
        for (unsigned sex = 0; sex < CR_SEXES; ++sex) {
            wchar_t path[FILE_ID_PATH_CHARS];
            FileMakeIdPath(s_sexCards[sex].picture, path);
            HGrTexture texture = GrTextureCreateFromFile(path, 0);
            m_fixed[sex] = MaterialOf(texture, FIXED_MATERIAL_FLAGS, 1);
            // The page's hold on the texture ends here; the material goes on using it.
            HandleCloseSafe(texture);
            m_quad[sex] = MakeQuad(m_fixed[sex]);
        }
        // The second value is 0.4 * 512 / 256 = 0.8, twice the first, so that the target is not
        // stretched on the card.
        const UiCardSelectParams params = { 0.4f, 0.4f * TARGET_SIZE.y / TARGET_SIZE.x, -0.2f, 0, 1.0f, 4 };
        const FrameId carousel = CrCardsCreate(m_frameId, params);
        for (uint32_t sex = 0; sex < CR_SEXES; ++sex) {
            // MakeTargets has run by now, so a null material here means that the card gets its
            // fixed picture.
            const UiCardSelectAdd add = { 1, s_material[sex] ? s_material[sex] : m_fixed[sex], 0, 0, 1, 1 };
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_ADD, const_cast<UiCardSelectAdd *>(&add), nullptr);
            // The caption is addressed by card index, which equals the sex because the cards are
            // added in that order.
            const UiCardSelectCaption caption = { sex, 0, carousel, TextEncode(s_sexCards[sex].caption) };
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_SET_CAPTION, const_cast<UiCardSelectCaption *>(&caption), nullptr);
        }
        FrameSendMessage(carousel, UI_CARDSELECT_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)m_context->GetSex()), nullptr);
        // The first dressing is done by hand; later ones come from the message subscribed to
        // below.
        UpdateModels();
        FrameSubscribe(m_frameId, FRAME_MSG_PRE_DRAW);
        FrameSubscribe(m_frameId, CR_MSG_PROFESSION_CHANGED);
    }

    // Each sex's preview in the current chapter and profession, dressed in
    // the chapter's armour in the head slot's colour.
    void UpdateModels () {
        // The PvP index counts from 0 and the armour sets from 1: index 2 dresses set 3. Otherwise
        // the chapter number is used as it is, and a chapter of 0 falls back to set 1 below.
        const unsigned chapter = m_context->GetFlags(CR_FLAG_PVP) ? m_context->GetChapterIndex() + 1 : m_context->GetChapter();
        for (uint32_t sex = 0; sex < CR_SEXES; ++sex) {
            UiCharModelSetAppearance(m_preview[sex], m_context->GetAppearanceForSex(sex));
            UiCharModelDressSet(m_preview[sex], chapter ? chapter : 1, m_context->GetSlotColor(0));
            FrameSendMessage(Carousel(), UI_CARDSELECT_MSG_ENABLE, reinterpret_cast<void *>((uintptr_t)sex), nullptr);
        }
    }

    // Draws one preview into its target in three steps: set up a camera from the character's
    // attach point, collect and bind the models under that camera, then switch to the target and
    // draw.
    void Render (unsigned sex, float seconds) {
        m_points.ArraySetCount(0);
        UiCharModelGetAttachPoints(m_preview[sex], LOOK_AT_KEY, &m_points, nullptr);
        const bool point = m_points.Count() != 0;
        // The origin only keeps the camera maths valid when there is no point; the character's
        // models are dropped further down in that case.
        const MathVec3 p = point ? m_points[0] : MathVec3{ 0, 0, 0 };
        // 1000 * tan(0.1563) is about 157.6, and dividing by 256 / 512 gives a half height of
        // about 315.2, both measured at FRUSTUM_DISTANCE.
        const float halfWidth = FRUSTUM_DISTANCE * std::tan(HALF_FIELD);
        const float halfHeight = halfWidth / (TARGET_SIZE.x / TARGET_SIZE.y);
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformFrustum(GR_TRANSFORM_PROJECTION, { -halfWidth, -halfHeight, halfWidth, halfHeight }, FRUSTUM_DISTANCE);
        // The up vector is -z, so adding to z moves down the picture: the eye sits about 67 units
        // along y from the point and 1.4 below it, looking at a spot 0.7 below it.
        GrTransformLookAt(GR_TRANSFORM_VIEW, { p.x, p.y + EYE_BACK, p.z + EYE_UP }, { p.x, p.y, p.z + TARGET_UP }, { 0, 0, -1 });
        MathVec3 at = {}, dir = {};
        // Reads the eye's position and direction back from the transforms just set, so it has to
        // follow the look-at. The model code gets them as its view until ModelPopView.
        GrTransformUnproject(&at, 0, 0, false);
        GrTransformUnprojectDir(&dir, 0, 0);
        ModelPushView();
        ModelSetView(at.x, at.y, at.z, dir.x, dir.y, dir.z);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        m_models.ArraySetCount(0);
        // Runs even when no point was found, so the preview still receives the elapsed time.
        UiCharModelUpdate(m_preview[sex], seconds, &m_models);
        // Without a point to look at only the background is drawn. Kept:
        // no shared character lights here; the models keep their own.
        if (!point)
            m_models.ArraySetCount(0);
        // Binds the character to the camera while it is current. The quad is added only
        // afterwards, or this would replace the orthographic binding that MakeQuad gave it.
        if (m_models.Count())
            GrModelBindTransforms(m_models.Count(), m_models.Ptr());
        if (m_quad[sex])
            m_models.ArrayAdd(m_quad[sex]);
        GrTransformPop(GR_TRANSFORM_VIEW);
        GrTransformPop(GR_TRANSFORM_PROJECTION);
        GrDeviceFlush(nullptr);
        if (GrDeviceSetRenderTarget(nullptr, s_target[sex], true)) {
            GrDeviceSetViewport(nullptr, { 0, 0, 1, 1 });
            const uint32_t clear = 0;
            // Depth left from the previous frame would hide parts of this one. Colour is not
            // cleared here; the background quad spans the whole target.
            GrDeviceClear(nullptr, GR_CLEAR_DEPTH, &clear);
            if (m_models.Count())
                GrDeviceRenderModels(nullptr, m_models.Count(), m_models.Ptr(), 0);
            GrDeviceSetRenderTarget(nullptr, nullptr, true);
        }
        GrDeviceFlush(nullptr);
        ModelPopView();
        m_models.ArraySetCount(0);
    }

    void OnPreDraw (const FrameMsgPreDraw & m) override {
        if (!m_canRender || !FrameIsVisible(m_frameId))
            return;
        const unsigned resets = GrDeviceGetResetCount(nullptr);
        // The carousel still holds the old materials after a reset, so it must be handed the new
        // ones, or the fixed pictures if the targets could not be made again.
        if (resets != s_resetCount) {
            ReleaseTargets();
            MakeTargets();
            for (uint32_t sex = 0; sex < CR_SEXES; ++sex) {
                const UiCardSelectMaterial face = { sex, s_material[sex] ? s_material[sex] : m_fixed[sex] };
                FrameSendMessage(Carousel(), UI_CARDSELECT_MSG_SET_MATERIAL, const_cast<UiCardSelectMaterial *>(&face), nullptr);
            }
        }
        // Testing the first is enough to know that there are none, as MakeTargets leaves all or
        // nothing.
        if (!s_target[0])
            return;
        for (unsigned sex = 0; sex < CR_SEXES; ++sex)
            if (s_target[sex])
                Render(sex, m.renderSeconds);
    }

    void OnChildNotify (const FrameNotify & n) override {
        const UiCardSelectNote * picked = CrCardsPicked(n);
        if (!picked)
            return;
        const UiCardSelectNote & note = *picked;
        if (note.index >= CR_SEXES)
            return;
        // Stored on a plain pick too, so the context follows the carousel; a note with a value
        // also asks the parent to go on to the next page.
        m_context->SetSex(note.index);
        if (note.value)
            FrameNotifyParent(m_frameId, CR_NOTIFY_NEXT, 0, nullptr);
    }

    void OnShow (bool shown) override { CrCardsShown(m_frameId, shown); }
};

} // namespace

int32_t CrSexProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CrSexPage>(hdr, msg, result);
}
