// Model floaters: a number or text drawn as a model and animated in
// scale, opacity and height along a floater spline.
#include "zq/ui/game/agenttext/agenttext.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "zq/agentview/av.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmview.h"

#include <algorithm>

namespace {

// Evaluates three curves at the time since the start and applies them to a model that a derived
// class has built. That class must set the model, its width and height and the first offset before
// it calls Start, which works out the base scale, places the floater beside the others and links
// it. Tick then drives the model until the curves end, while AtModelFloatProc hands the model to
// the frame and leaves the other messages to AtFloatProc.
constexpr uint32_t CONTENT_LAYER = 8;
constexpr float MODEL_UNIT = 0.0025f;
constexpr unsigned PREF_VALUE_FLOATER_SIZE = 7;
constexpr float SIDE_MARGIN = 10;

const AtSplineKey SCALE_0[] = { { 0, 0.757401f } };
// The first key is just above 0 because Tick ends a floater whose alpha is 0; a tick with no
// elapsed time would otherwise destroy it at once.
const AtSplineKey ALPHA_0[] = { { 0, 0.001f }, { 0.200865f, 0.37137f }, { 0.424039f, 1 }, { 0.837391f, 1 }, { 1.080876f, 0.37137f }, { 1.25f, 0 } };
const AtSplineKey HEIGHT_0[] = { { 0, 42.1021f }, { 1.25f, 150 } };
const AtSplineKey SCALE_1[] = { { 0, 0.757401f }, { 0.07879f, 1.230104f }, { 0.248886f, 0.88414f } };
const AtSplineKey ALPHA_1[] = { { 0, 1 }, { 1.12f, 1 }, { 1.25f, 0 } };
const AtSplineKey SCALE_2[] = { { 0, 0.432134f }, { 0.218691f, 0.757401f } };
const AtSplineKey HEIGHT_2[] = { { 0, 22.1021f } };

constexpr AtSplineCurve Curve (const AtSplineKey * keys, unsigned count, bool cubic) {
    return AtSplineCurve{ keys, count, cubic };
}

// The duration of a spline is the last key of its longest curve.
float Duration (const AtFloaterSpline & s) {
    float d = 0;
    for (const AtSplineCurve * c : { &s.scale, &s.alpha, &s.height })
        if (c->count)
            d = std::max(d, c->keys[c->count - 1].time);
    return d;
}

// The alpha curve sets the duration, 1.25 s, in all three splines. A curve that ends sooner, such
// as SCALE_1 at 0.248886, holds its last value for the rest.
AtFloaterSpline MakeSpline (AtSplineCurve scale, AtSplineCurve alpha, AtSplineCurve height) {
    AtFloaterSpline s{ 0, scale, alpha, height };
    s.duration = Duration(s);
    return s;
}

const AtFloaterSpline s_floaterSplines[FLOATER_SPLINES] = {
    MakeSpline(Curve(SCALE_0, 1, true), Curve(ALPHA_0, 6, true), Curve(HEIGHT_0, 2, false)),
    MakeSpline(Curve(SCALE_1, 3, true), Curve(ALPHA_1, 3, true), Curve(HEIGHT_0, 2, true)),
    MakeSpline(Curve(SCALE_2, 2, false), Curve(ALPHA_1, 3, false), Curve(HEIGHT_2, 1, false)),
};

float Eval (const AtSplineCurve & c, float t) {
    return AtFloaterSplineEval(c.keys, c.count, t, c.cubic);
}

// The world transform is reset first, so the scale is absolute and repeated calls do not multiply
// up.
void ScaleModel (HGrModel model, float scale) {
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformScale(GR_TRANSFORM_WORLD, scale);
    GrModelSetTransform(model, 0);
}

} // namespace

const AtFloaterSpline & AtGetFloaterSpline (unsigned spline) {
    ASSERT(spline < FLOATER_SPLINES);
    return s_floaterSplines[spline];
}

// Keys must be in ascending time. With keys (0, 0), (1, 10), (2, 30), (3, 30) and t = 1.5, k stops
// at 2, so i is 1 and u is 0.5: linear gives 20, cubic 20.625.
float AtFloaterSplineEval (const AtSplineKey keys[], unsigned n, float t, bool cubic) {
    if (n == 0)
        return 0;
    unsigned k = 0;
    while (k < n && keys[k].time < t)
        ++k;
    if (k == n || n == 1)
        return keys[n - 1].value;
    // Here n is at least 2 and k is below n, so keys[i + 1] exists even when t is at or before the
    // first key.
    const unsigned i = k ? k - 1 : 0;
    if (t < keys[i].time)
        return keys[i].value;
    const float span = keys[i + 1].time - keys[i].time;
    // The span can only be 0 when the first two keys share a time and t is exactly that time; the
    // first key's value is then used.
    const float u = span != 0 ? (t - keys[i].time) / span : 0;
    const float p1 = keys[i].value, p2 = keys[i + 1].value;
    if (!cubic)
        return p1 + u * (p2 - p1);
    // At either end the missing neighbour is replaced by the nearest key, so two keys are enough
    // for a cubic curve.
    const float p0 = i ? keys[i - 1].value : keys[0].value;
    const float p3 = i + 2 < n ? keys[i + 2].value : p2;
    return p1 + u * (u * (u * (p3 + 3 * p1 - p0 - 3 * p2) / 2 + (p0 + 2 * p2 - (p3 + 5 * p1) / 2)) + (p2 - p0) / 2);
}

// With font scale 1, preference 100 and a valid agent at distance 0 this gives 1.5 * 1.1 = 1.65;
// font scale 2 without an agent gives 0.75. The distance factor turns negative far away, at 10000
// it is -8.9, and the floor of 0.5 catches that too.
float AtModelBaseScale (float fontScale, uint32_t sizePref, bool agentValid, float distanceSquared) {
    float scale = std::min(fontScale > 0 ? 1 / fontScale : 1.0f, 1.0f) * ((float)sizePref / 100.0f * 0.8f + 0.7f);
    if (agentValid)
        scale *= 1.1f - distanceSquared / 3000000.0f * 0.3f;
    return std::max(scale, 0.5f);
}

CAgentTextModelFloat::CAgentTextModelFloat(FrameId frameId, unsigned agent)
    : CAgentTextFloat(frameId, agent) {}

CAgentTextModelFloat::~CAgentTextModelFloat() {
    if (m_model)
        HandleClose(m_model);
}

void CAgentTextModelFloat::Update() {
    if (!UpdateAnchor())
        return;
    float view[2];
    GmViewGetSize(view);
    // The size uses m_baseScale rather than the animated m_scale, so the rectangle does not swell
    // and shrink with the scale curve.
    m_rect = AgentTextPlaceRect(MathVec2{ m_anchor.x + m_offset.x, m_anchor.y + m_offset.y }, MathVec2{ m_width * m_baseScale, m_height * m_baseScale }, view[0]);
    m_pos = MathVec2{ m_rect.left, m_rect.bottom };
}

void CAgentTextModelFloat::Measure(const MathVec2 &, MathVec2 * size) {
    size->x = m_width * m_baseScale;
    size->y = m_height * m_baseScale;
}

void CAgentTextModelFloat::Start() {
    if (m_model)
        ScaleModel(m_model, MODEL_UNIT);
    float distanceSquared = 0;
    const bool valid = AvValidate(m_agent);
    if (valid) {
        MathVec3 eye{}, target{};
        float fov = 0;
        GmCamGetCurrentView(&eye, &target, &fov);
        float p[3];
        AvGetPosition(m_agent, p);
        distanceSquared = (p[0] - eye.x) * (p[0] - eye.x) + (p[1] - eye.y) * (p[1] - eye.y) + (p[2] - eye.z) * (p[2] - eye.z);
    }
    m_baseScale = AtModelBaseScale(FrameGetUiScaleFactor(), PrefGetValue(PREF_VALUE_FLOATER_SIZE), valid, distanceSquared);
    m_flags |= AT_FLAG_ANCHOR_BODY;
    Update();
    if (m_frameId)
        FrameSetPos(m_frameId, m_pos);
    // A floater that is already linked must not count itself as one of the others.
    const unsigned others = AtFloatCount() - (m_linked ? 1 : 0);
    const CAgentTextFloat * first = AtFloatGetFirst();
    if (first == this)
        first = first->m_floatNext;
    // A rectangle of all zeros has no width, so the strict overlap test would never find it; that
    // is why this case is handled apart.
    const bool zeroRect = first && first->m_rect.left == 0 && first->m_rect.bottom == 0 && first->m_rect.right == 0 && first->m_rect.top == 0;
    if (others == 1 && zeroRect) {
        // The other floater was never placed: step beside it.
        const float dx = m_width * m_baseScale + SIDE_MARGIN;
        m_offset.x += dx;
        m_rect.left += dx;
        m_rect.right += dx;
        m_pos.x += dx;
    } else if (others) {
        AtFloatResolveOverlap(this, SIDE_MARGIN);
    }
    // Taken after the sideways push. Tick rebuilds only the height from it, so the push stays in
    // m_offset.x.
    m_startOffset = m_offset;
    m_flags |= AT_FLAG_OFFSCREEN;
    if (m_frameId) {
        FrameShow(m_frameId, 0);
        FrameSubscribe(m_frameId, FRAME_MSG_FRAME);
        FrameEnable(m_frameId, 0);
    }
    Link();
}

void CAgentTextModelFloat::Tick(float elapsed) {
    if (!m_model)
        return;
    const AtFloaterSpline & spline = AtGetFloaterSpline(m_spline);
    m_elapsed += elapsed;
    if (spline.duration < m_elapsed) {
        FrameDestroy(m_frameId);
        return;
    }
    m_scale = std::max(Eval(spline.scale, m_elapsed) * m_baseScale, 0.0f);
    // The clamp is needed because cubic curves overshoot their keys: halfway between ALPHA_0's two
    // keys of 1 the curve reaches about 1.08.
    m_alpha = std::clamp(Eval(spline.alpha, m_elapsed), 0.0f, 1.0f);
    // The climb grows with the base scale: on spline 0 at base scale 0.5 it runs from about 21 to
    // 75 above the start offset.
    m_offset.y = m_startOffset.y + m_baseScale * Eval(spline.height, m_elapsed);
    if (m_alpha == 0 || m_scale == 0) {
        FrameDestroy(m_frameId);
        return;
    }
    FrameSetOpacity(m_frameId, m_alpha);
    // The start's tiny unit only keeps the model out of sight until its
    // first tick; from then on it is drawn at the curve's scale.
    ScaleModel(m_model, m_scale);
    Update();
    if (!(m_flags & AT_FLAG_OFFSCREEN))
        FrameSetPos(m_frameId, m_pos);
}

int32_t AtModelFloatProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    CAgentTextModelFloat * f = hdr.param ? static_cast<CAgentTextModelFloat *>(*hdr.param) : nullptr;
    if (f) {
        switch (hdr.msgId) {
            case FRAME_MSG_UPDATE_CONTENT:
                if (f->m_model) {
                    HGrModel model = f->m_model;
                    FrameAddModelContent(hdr.frameId, 1, &model, CONTENT_LAYER);
                }
                return 0;
            default:
                break;
        }
    }
    // A create message must be dealt with before it gets this far, as AtModelNumberProc does,
    // because AtFloatProc would answer it by making a plain text floater.
    return AtFloatProc(hdr, msg, result);
}
