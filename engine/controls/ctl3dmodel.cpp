// The 3D-model control: a model file in a small 3D view of its own, with
// its camera, a directional light that shines only while it draws, and
// the model's animation, drawn in the frame system's 3D pass.
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctllocal.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"

namespace {

// Shows one model file in a frame with its own camera and light. Callers use the free functions at
// the end, which wrap their arguments in messages; OnGeneral stores the camera, replaces the light
// or the model, or starts a sequence. Drawing waits for the frame's render message, when Render
// advances the animation and draws with whatever is stored. The transforms and fog belong to the
// shared device, so Render puts back what it replaces, and the light stays disabled between
// passes.
constexpr uint32_t LIGHT_DIRECTIONAL = 0;
constexpr MathVec3 UP = { 0, 0, -1 };

class C3dModel : public CCtlInstance {
public:
    // Eye and target both start at the origin, so the view has no direction until the owner moves
    // at least one of them.
    MathVec3 m_eye = {};
    MathVec3 m_target = {};
    HGrLight m_light = nullptr;
    HGrLightZone m_lightZone = nullptr;
    HModel m_model = nullptr;
    // Emptied and refilled by each ModelUpdate. Its handles are not closed here; only m_model is
    // owned.
    TArray<HGrModel> m_models{ 64 };
    bool m_reported = false; // a pass without a model was logged

    void OnCreate (void *) { FrameSubscribe(m_frameId, FRAME_MSG_RENDER); }
    void OnDestroy () {
        CloseLight();
        HandleCloseSafe(m_model);
        m_model = nullptr;
    }
    void OnGeneral (uint32_t msgId, void * msg, void *) {
        switch (msgId) {
            case CTL_3D_MODEL_MSG_SET_EYE:
                ASSERT(msg);
                m_eye = *static_cast<const MathVec3 *>(msg);
                break;
            case CTL_3D_MODEL_MSG_SET_TARGET:
                ASSERT(msg);
                m_target = *static_cast<const MathVec3 *>(msg);
                break;
            case CTL_3D_MODEL_MSG_SET_LIGHT:
                ASSERT(msg);
                SetLight(*static_cast<const Ctl3dModelLight *>(msg));
                break;
            case CTL_3D_MODEL_MSG_SET_MODEL:
                ASSERT(msg);
                SetModel(static_cast<const Ctl3dModelFile *>(msg)->fileName);
                break;
            case CTL_3D_MODEL_MSG_PLAY:
                ASSERT(msg);
                // Without a model the request is dropped, not kept for later, so a sequence has to
                // be started after the model is set.
                if (m_model)
                    ModelPlaySequence(m_model, static_cast<const Ctl3dModelSequence *>(msg)->sequenceId, static_cast<const Ctl3dModelSequence *>(msg)->flags);
                break;
            default:
                break;
        }
    }
    void OnMessage (uint32_t msgId, void * msg, void *) {
        if (msgId == FRAME_MSG_RENDER)
            Render(static_cast<const FrameMsgRender *>(msg)->time);
    }

private:
    void CloseLight () {
        HandleCloseSafe(m_light);
        HandleCloseSafe(m_lightZone);
        m_light = nullptr;
        m_lightZone = nullptr;
    }

    void SetLight (const Ctl3dModelLight & light) {
        CloseLight();
        // One nonzero intensity is enough for a light. With both 0 the light and its zone stay
        // null, and Render hands the null zone to the models.
        if (light.intensity == 0 && light.secondaryIntensity == 0)
            return;
        m_lightZone = GrLightZoneCreate(0);
        m_light = GrLightCreateInZone(m_lightZone, LIGHT_DIRECTIONAL, light.color, light.intensity);
        GrLightSetDirection(m_light, light.direction, false);
        GrLightSetSecondaryColor(m_light, light.secondaryColor, light.secondaryIntensity);
        // Switched off at once: Render enables it just around its own draw call, so it does not
        // light what others draw.
        GrLightDisable(m_light);
    }

    // A file whose first update yields nothing leaves the control without
    // a model: it draws nothing.
    void SetModel (const wchar_t fileName[]) {
        HandleCloseSafe(m_model);
        m_model = nullptr;
        // A new file may be reported again; the flag left from the previous one would silence its
        // log line.
        m_reported = false;
        m_models.ArraySetCount(0);
        if (!fileName)
            return;
        const MathVec3 origin = { 0, 0, 0 };
        HModel model = ModelCreate(fileName, &origin, CTL_3D_MODEL_CREATE_FLAGS, nullptr);
        if (!model) {
            LogMsg(2, L"3D model: no model from %s", fileName);
            return;
        }
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        // A trial update with no time passed shows whether the file yields anything to draw.
        // m_model is assigned only after it, so a set m_model has given at least one model.
        ModelUpdate(model, 0, &m_models, 0);
        if (!m_models.Count()) {
            LogMsg(2, L"3D model: %s gives no model to draw", fileName);
            // m_model does not hold this handle yet, so OnDestroy would not close it.
            HandleClose(model);
            return;
        }
        GrModelSetTransform(m_models[0], 0);
        m_model = model;
    }

    void Render (float seconds) {
        if (!m_model) {
            if (!m_reported)
                LogMsg(1, "3D model: frame %u has no model to draw", m_frameId);
            m_reported = true;
            return;
        }
        // No model of the previous pass may stay in the list, or it would be drawn again.
        m_models.ArraySetCount(0);
        ModelUpdate(m_model, seconds, &m_models, 0);
        // From here to the pops there must be no return, or the replaced transforms and fog would
        // stay in force for later drawing.
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, m_eye, m_target, UP);
        FrameSetPerspective(m_frameId, CTL_3D_MODEL_FOV, CTL_3D_MODEL_FAR, 0);
        const unsigned count = m_models.Count();
        GrModelBindTransforms(count, m_models.Ptr());
        GrModelSetLightZone(count, m_models.Ptr(), m_lightZone);
        const uint32_t black = 0;
        // Only the depth is cleared: colours already drawn stay as the backdrop, while their depth
        // can no longer hide the model.
        GrDeviceClear(nullptr, GR_CLEAR_DEPTH, &black);
        if (m_light)
            GrLightEnable(m_light);
        GrDevicePushFog(nullptr);
        GrDeviceSetFog(nullptr, &black, 0, 0);
        GrDeviceSetHaze(nullptr, 0, 0);
        GrDeviceRenderModels(nullptr, count, m_models.Ptr(), 0);
        if (m_light)
            GrLightDisable(m_light);
        GrDevicePopFog(nullptr);
        GrTransformPop(GR_TRANSFORM_VIEW);
        GrTransformPop(GR_TRANSFORM_PROJECTION);
    }
};

} // namespace

int32_t Ctl3dModelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return CtlInstance<C3dModel>::Proc(hdr, msg, result);
}

void Ctl3dModelSetEye (FrameId frameId, const MathVec3 & eye) {
    FrameSendMessage(frameId, CTL_3D_MODEL_MSG_SET_EYE, const_cast<MathVec3 *>(&eye), nullptr);
}

void Ctl3dModelSetTarget (FrameId frameId, const MathVec3 & target) {
    FrameSendMessage(frameId, CTL_3D_MODEL_MSG_SET_TARGET, const_cast<MathVec3 *>(&target), nullptr);
}

void Ctl3dModelSetLight (FrameId frameId, const Ctl3dModelLight & light) {
    FrameSendMessage(frameId, CTL_3D_MODEL_MSG_SET_LIGHT, const_cast<Ctl3dModelLight *>(&light), nullptr);
}

void Ctl3dModelSetModel (FrameId frameId, const wchar_t fileName[]) {
    Ctl3dModelFile file = { fileName };
    // The record is a local, so it has to be read before the send returns; the control stores no
    // pointer to it.
    FrameSendMessage(frameId, CTL_3D_MODEL_MSG_SET_MODEL, &file, nullptr);
}

void Ctl3dModelPlay (FrameId frameId, uint32_t flags, uint32_t sequenceId) {
    Ctl3dModelSequence play = { flags, sequenceId };
    FrameSendMessage(frameId, CTL_3D_MODEL_MSG_PLAY, &play, nullptr);
}
