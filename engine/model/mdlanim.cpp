// Placement, the view stack, key tracks and the advance of playing
// sequences.
#include "engine/model/mdlanim.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlimpostor.h"
#include "engine/model/mdllocal.h"
#include "engine/model/model.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

std::vector<ModelView> & Views () {
    // One view from the start; the first ModelSetView fills it.
    static std::vector<ModelView> s_modelView = [] {
        // The limit is reserved up front and ModelPushView stays below it, so a push never
        // reallocates. A reference from IModelTopView survives a push, though it then refers to
        // the view below the top.
        std::vector<ModelView> views(1);
        views.reserve(MODEL_VIEW_ABUSE);
        return views;
    }();
    return s_modelView;
}

constexpr MathVec3 DEFAULT_FORWARD = { 0, 1, 0 };
constexpr MathVec3 DEFAULT_UP = { 0, 0, -1 };

// The squared length is tested, so lengths from about 0.995 to 1.005 pass. A NaN component fails
// the comparison and counts as not unit.
bool Unit (const MathVec3 & v) {
    return std::fabs(MathDot3(v, v) - 1.0f) < 0.01f;
}

const ModelSeqRow * RowOf (const ModelSkel * skel, const ModelSeqState & state) {
    if (state.row < 0 || (size_t)state.row >= skel->m_sequences.size())
        return nullptr;
    return &skel->m_sequences[(size_t)state.row];
}

// Runs the one-shot blend or the cross-fade on; the blend factor, 0 once
// it is over.
float RunBlend (IModel * model, int32_t dt) {
    model->m_blendElapsed += dt;
    if (model->m_blendElapsed > 0 && model->m_blendElapsed < model->m_blendDuration) {
        // The blend sequence coming to rest does not end the blend; the weight runs on until the
        // duration is up.
        if (IMdlSeqAdvance(model->m_skel, &model->m_blendSeq, dt, model))
            model->m_flags |= MODEL_FLAG_DIRTY;
        return IModelBlendWeight(model) * model->m_blendWeight;
    }
    // The duration is cleared along with the flag because IModelAdvanceSequences tests both, and
    // either one left set would keep it from reaching the seam fade.
    model->m_blendElapsed = 0;
    model->m_blendDuration = 0;
    model->m_flags &= ~MODEL_FLAG_ONE_SHOT_BLEND;
    return 0;
}

} // namespace

// Placement.

MdlMatrix34 MdlMatrixFromAxes (const MathVec3 & p, const MathVec3 & f, const MathVec3 & u, float scale) {
    // With forward (0, 1, 0) and up (0, 0, -1), s is (-1, 0, 0) and the sign changes turn the rows
    // into the identity times scale, the same matrix IModelPlacementMatrix builds without
    // orientation. The axes must be unit and at right angles for the rows to add no stretch or
    // skew of their own.
    const MathVec3 s = MathCross3(f, u);
    MdlMatrix34 out = { { { -s.x * scale, s.y * scale, -s.z * scale, p.x }, { -f.x * scale, f.y * scale, -f.z * scale, p.y }, { -u.x * scale, u.y * scale, -u.z * scale, p.z } } };
    return out;
}

MdlMatrix34 IModelPlacementMatrix (const IModel * model) {
    if (model->m_flags & MODEL_FLAG_ORIENTED)
        return MdlMatrixFromAxes(model->m_position, model->m_forward, model->m_up, model->m_scale);
    const MathVec3 & p = model->m_position;
    const float s = model->m_scale;
    MdlMatrix34 out = { { { s, 0, 0, p.x }, { 0, s, 0, p.y }, { 0, 0, s, p.z } } };
    return out;
}

void IModelPlace (IModel * model, const MathVec3 & position, const MathVec3 & forward, const MathVec3 & up, uint32_t placeFlags) {
    model->m_position = position;
    model->m_forward = forward;
    model->m_up = up;
    model->m_flags = placeFlags | (model->m_flags & ~MODEL_FLAG_ORIENTED);
    IMdlImpostorSetPosition(model->m_impostorId, position, forward, up);
}

void IModelPushPlacement (const IModel * model) {
    const MdlMatrix34 m = IModelPlacementMatrix(model);
    GrMatrix g = {};
    memcpy(g.m, m.m, sizeof(g.m));
    g.flags = GR_MATRIX_ROTATION | GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE;
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformSet(GR_TRANSFORM_WORLD, g);
}

void IModelPopPlacement () {
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

void ModelSetPosition (HModel handle, const MathVec3 * position, const MathVec3 * forward) {
    IModel * model = IModelFromHandle(handle);
    if (!Unit(*forward))
        LogMsg(2, "ModelSetPosition: Invalid forward(%f,%f,%f)", (double)forward->x, (double)forward->y, (double)forward->z);
    IModelPlace(model, *position, *forward, DEFAULT_UP, MODEL_FLAG_DIRTY | MODEL_FLAG_ORIENTED);
}

void ModelSetPositionUp (HModel handle, const MathVec3 * position, const MathVec3 * forward, const MathVec3 * up) {
    IModel * model = IModelFromHandle(handle);
    if (!Unit(*forward) || !Unit(*up)) {
        LogMsg(2, "ModelSetPosition: Invalid forward(%f,%f,%f) mag %f or up(%f,%f,%f) mag %f", (double)forward->x, (double)forward->y, (double)forward->z, (double)MathDot3(*forward, *forward), (double)up->x, (double)up->y, (double)up->z, (double)MathDot3(*up, *up));
        // One bad vector replaces both, since a default axis need not be at right angles to the
        // caller's other one.
        IModelPlace(model, *position, DEFAULT_FORWARD, DEFAULT_UP, MODEL_FLAG_DIRTY | MODEL_FLAG_ORIENTED);
        return;
    }
    IModelPlace(model, *position, *forward, *up, MODEL_FLAG_DIRTY | MODEL_FLAG_ORIENTED);
}

void ModelSetPoint (HModel handle, const MathVec3 * position) {
    IModelPlace(IModelFromHandle(handle), *position, DEFAULT_FORWARD, DEFAULT_UP, MODEL_FLAG_DIRTY);
}

void ModelSetScale (HModel handle, float scale) {
    IModel * model = IModelFromHandle(handle);
    // Both limits are written as negated comparisons so that a NaN fails them too.
    if (!(scale > 0))
        FATAL("scale>0");
    if (!(scale < 10000.0f))
        FATAL("scale<10000.0f");
    model->m_scale = scale;
    model->m_flags |= MODEL_FLAG_DIRTY;
}

// The view stack.

const ModelView & IModelTopView () {
    return Views().back();
}

unsigned IModelViewCount () {
    return (unsigned)Views().size();
}

void ModelSetView (float x, float y, float z, float dx, float dy, float dz) {
    std::vector<ModelView> & views = Views();
    if (views.empty())
        FATAL("m_count");
    ModelView & v = views.back();
    v.position = { x, y, z };
    MathVec3 d = { -dx, -dy, -dz };
    // Looking straight up or down leaves r no direction to normalise. The new position is already
    // stored by now, while the matrices keep their last values.
    if (d.x == 0 && d.y == 0)
        return;
    MathVec2 r = { d.y, -d.x };
    MathNormalize2(&r);
    MathNormalize3(&d);
    // The columns are r, d and their cross product; the position is held apart, so the last column
    // is 0. Looking along (0, 1, 0) gives d = (0, -1, 0), r = (-1, 0) and the rows (-1, 0, 0), (0,
    // -1, 0), (0, 0, 1). The upright matrix uses r alone, so it turns about z and ignores pitch.
    const float view[3][4] = { { r.x, d.x, d.z * r.y, 0 }, { r.y, d.y, -r.x * d.z, 0 }, { 0, d.z, r.x * d.y - r.y * d.x, 0 } };
    const float upright[3][4] = { { r.x, -r.y, 0, 0 }, { r.y, r.x, 0, 0 }, { 0, 0, 1, 0 } };
    memcpy(v.view, view, sizeof(view));
    memcpy(v.upright, upright, sizeof(upright));
}

void ModelPushView () {
    std::vector<ModelView> & views = Views();
    if (views.empty())
        FATAL("m_count");
    if (views.size() + 1 >= MODEL_VIEW_ABUSE)
        FATAL("s_modelView.Count()<MODEL_VIEW_ABUSE");
    views.push_back(views.back());
}

void ModelPopView () {
    std::vector<ModelView> & views = Views();
    if (views.size() <= 1)
        FATAL("s_modelView.Count()");
    views.pop_back();
}

// Key tracks.

namespace {

template <class TTime>
void KeyFind (TTime time, unsigned count, int32_t t, unsigned * lo, float * fraction) {
    *lo = 0;
    *fraction = 0;
    if (count < 2 || t <= time(0))
        return;
    // Stopping at count - 2 with fraction 1 lets a caller read key lo + 1 on any track of two or
    // more keys.
    if (t >= time(count - 1)) {
        *lo = count - 2;
        *fraction = 1;
        return;
    }
    // The search keeps time(a) <= t < time(b), which the two returns above establish. With times
    // 0, 10, 20, 40 and t = 25, a goes 0, 1, 2 while b stays 3, so lo is 2 and the fraction 5 / 20
    // = 0.25.
    unsigned a = 0, b = count - 1;
    while (b - a >= 2) {
        unsigned mid = (a + b) / 2;
        if (time(mid) <= t)
            a = mid;
        else
            b = mid;
    }
    *lo = a;
    const int32_t t0 = time(a), t1 = time(a + 1);
    if (t1 > t0)
        *fraction = (float)(t - t0) / (float)(t1 - t0);
}

} // namespace

void IMdlKeyFind (const int32_t times[], unsigned count, int32_t t, unsigned * lo, float * fraction) {
    KeyFind([times] (unsigned i) { return times[i]; }, count, t, lo, fraction);
}

void IMdlKeyFindBytes (const uint8_t times[], unsigned count, int32_t t, unsigned * lo, float * fraction) {
    // The search reads below count only: the times straight from the
    // bytes, every key of every bone every frame.
    KeyFind([times] (unsigned i) {
        int32_t v;
        memcpy(&v, times + 4 * (size_t)i, sizeof(v));
        return v;
    },
        count, t, lo, fraction);
}

unsigned IMdlKeyFindIndex (const int32_t times[], unsigned count, int32_t t) {
    if (count < 2)
        return 0;
    if (t >= times[count - 1])
        return count - 1;
    unsigned lo;
    float fraction;
    IMdlKeyFind(times, count, t, &lo, &fraction);
    return lo;
}

MdlQuat MdlQuatNlerp (const MdlQuat & a, const MdlQuat & b, float x) {
    // A quaternion and its negative are the same rotation, so a negative dot product flips b to
    // take the shorter way. For unit inputs and x from 0 to 1 this also keeps n at 0.5 or more, so
    // the square root below never meets 0.
    const float d = (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) < 0 ? -x : x;
    const float c = 1 - x;
    MdlQuat q = { a.x * c + b.x * d, a.y * c + b.y * d, a.z * c + b.z * d, a.w * c + b.w * d };
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    float k;
    if (n > 1.1f || n < 0.9f) {
        k = 1 / std::sqrt(n);
    } else {
        // Two Newton steps of the inverse square root from 1.
        const float a1 = 3 - n;
        // The first step gives (3 - n) / 2, the second this. At n = 1.1 it is 1.9 * (12 - 3.971) /
        // 16 = 0.95344 against an exact 0.95346; further from 1 the error grows, hence the window.
        k = a1 * (12 - n * a1 * a1) / 16;
    }
    return { q.x * k, q.y * k, q.z * k, q.w * k };
}

// The formula holds for a unit q only. With z = w = 0.7071 the rows are (0, 1, 0), (-1, 0, 0), (0,
// 0, 1), so a column vector along x turns to -y.
MdlMatrix34 MdlQuatToMatrix (const MdlQuat & q, const MathVec3 & t) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    MdlMatrix34 m = { { { 1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), t.x }, { 2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), t.y }, { 2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), t.z } } };
    return m;
}

// Sequences.

bool IMdlSeqRowLoops (const ModelSeqRow & row) {
    // The 64-bit difference cannot overflow. The strict test leaves at least one unit between loop
    // start and end, which IMdlSeqAdvance divides by. A row from 1000 to 5000 loops with offset
    // 3999 but not with 4000.
    const int64_t s = (int32_t)row.startTime, e = (int32_t)row.endTime;
    return e > s && (int64_t)row.loopOffset < e - s;
}

bool IMdlSeqAdvance (const ModelSkel * skel, ModelSeqState * state, int32_t dt, IModel * fire) {
    const ModelSeqRow * row = RowOf(skel, *state);
    if (!row)
        return false;
    const int32_t s = (int32_t)row->startTime, e = (int32_t)row->endTime;
    // A held state keeps its time and fires nothing, yet counts as playing unless its row has no
    // length.
    if (state->flags & MODEL_SEQ_HOLD)
        return s != e;
    const int32_t old = state->time;
    state->time += dt;
    auto events = [&] (int32_t from, int32_t to) {
        if (!fire)
            return;
        IModelFireSoundEvents(fire, from - s, to - s, *state);
        IModelFireSpawnEvents(fire, from, to, *state);
    };
    if (s <= state->time && state->time < e) {
        events(old, state->time);
        return true;
    }
    if (s == e)
        return false;
    // The step that reaches the end fires the remaining events and still returns true, so the
    // final pose gets evaluated. The next step finds old at e and returns false.
    if ((state->flags & MODEL_SEQ_ONCE) || !IMdlSeqRowLoops(*row)) {
        state->time = e;
        if (old >= e)
            return false;
        events(old, e);
        return true;
    }
    const int32_t m = s + (int32_t)row->loopOffset;
    events(old, e);
    // Only a time that wrapped plays the loop's start again; one that
    // stops at the end has had its events.
    if (state->time > e) {
        // For a row from 0 to 100 with loop offset 20, a step of 30 from 90 gives 120. Events fire
        // for 90 to 100, then (120 - 20) % 80 = 20 puts the time at 40 and events fire for 20 to
        // 40.
        state->time = m + (state->time - m) % (e - m);
        events(m, state->time);
    } else if (state->time < m) {
        state->time = e - (e - state->time) % (e - m);
    }
    return true;
}

float IModelBlendWeight (const IModel * model) {
    const float a = (float)model->m_blendRampIn, c = (float)model->m_blendRampOut;
    const float b = (float)model->m_blendElapsed, d = (float)model->m_blendDuration;
    // The ramp in amounts to b / a, so 25 of 100 gives 0.25; with a at 0 the branch is not taken,
    // as RunBlend calls with b above 0. For the ramp out, a duration of 1000 with a ramp of 200
    // gives 1 - 100 / 200 = 0.5 at 900.
    if (b < a)
        return 1 - (a - b) / a;
    if (c > 0 && d - c < b)
        return 1 - (b + c - d) / c;
    return 1;
}

float IModelAdvanceSequences (IModel * model, int32_t dt) {
    if (IMdlSeqAdvance(model->m_skel, &model->m_mainSeq, dt, model))
        model->m_flags |= MODEL_FLAG_DIRTY;
    float x = 0;
    if (model->m_flags & MODEL_FLAG_ONE_SHOT_BLEND) {
        x = RunBlend(model, dt);
    } else if (model->m_blendDuration) {
        x = RunBlend(model, dt);
    } else if (const ModelSeqRow * row = RowOf(model->m_skel, model->m_mainSeq); row && !(model->m_mainSeq.flags & (MODEL_SEQ_NO_FADE | MODEL_SEQ_ONCE)) && row->loopOffset == 0 && (int64_t)(int32_t)row->endTime - (int32_t)row->startTime > 20000) {
        // The poses cross-fade across the loop seam over 0.1 s either side.
        const int32_t s = (int32_t)row->startTime, e = (int32_t)row->endTime, t = model->m_mainSeq.time;
        // The main pose is mixed with the fixed pose at the row's other end. On both sides of the
        // seam x is 0.5, half of each pose, so the wrap does not jump; 5000 units away it is 0.25,
        // and at 10000 it reaches 0. Rows longer than 20000 keep the two windows apart.
        if (t - s < 10000) {
            model->m_blendSeq = model->m_mainSeq;
            model->m_blendSeq.time = e;
            model->m_blendWeight = 0;
            x = 0.5f - (float)(t - s) / 20000;
        } else if (e - t < 10000) {
            model->m_blendSeq = model->m_mainSeq;
            model->m_blendSeq.time = s;
            model->m_blendWeight = 0;
            x = 0.5f - (float)(e - t) / 20000;
        }
    }
    for (size_t i = 0; i < model->m_layers.size();) {
        if (IMdlSeqAdvance(model->m_skel, &model->m_layers[i].state, dt, model)) {
            model->m_flags |= MODEL_FLAG_DIRTY;
            ++i;
        } else {
            // The index stays put after an erase, because the next layer has moved into this
            // place.
            model->m_layers.erase(model->m_layers.begin() + (ptrdiff_t)i);
        }
    }
    return x;
}
