// The name tag over an agent: its name line and an optional description
// line, faded with the distance from the camera.
#include "zq/ui/game/agenttext/agenttext.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avagent.h"
#include "zq/agentview/avchar.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmcam.h"

#include <algorithm>

namespace {

// Keeps an agent's name tag up to date with its tag records and with the camera. Creation makes
// two text lines, name and description, and Apply fills them and the tag's flags from a record, at
// creation and again at each update for this agent. The description stays as a hidden child when
// there is none, and measuring, layout and drawing all go by whether it is shown. While tags
// aren't set to be opaque, a tick subscription recomputes the opacity from the camera distance;
// AtBaseProc gets the messages left over.
constexpr int32_t CHILD_NAME = 0;
constexpr int32_t CHILD_DESCRIPTION = 1;
constexpr uint32_t TEXT_STYLE = 0x300;
constexpr float MEASURE_WIDTH_MAX = 400;
constexpr uint32_t ART_MARKER = 379423;
constexpr uint32_t ART_BACKGROUND = 143005;
constexpr uint32_t ART_MODE = 7;
constexpr uint32_t LAYER_MARKER = 5;

class CAgentTextName : public CAgentTextAvoid {
public:
    using CAgentTextAvoid::CAgentTextAvoid;
};

bool HasText (const wchar_t * text) {
    return text && text[0];
}

// Whether a line can take the text: whole coded text. Names come from
// servers through several modules; anything else (an empty or plain
// string) would stop the decoding.
bool Usable (const wchar_t * text) {
    return text && TextValidateCoded(text);
}

void ApplyLine (FrameId line, const wchar_t * codedText, uint32_t color, uint32_t style, uint32_t flags) {
    CtlTextMlSetCodedText(line, codedText);
    // A colour whose top byte is 0 means no colour of its own; the line's colour is then left
    // alone.
    if (color >> 24)
        CtlTextMlSetTextColor(line, color);
    CtlTextMlSetFlags(line, flags);
    CtlTextMlSetStyleFlags(line, style);
}

// Sets both lines and the tag's flags from the record, whose name is
// usable; false when a line is missing. A description that is no coded
// text is left out.
bool Apply (CAgentTextName & t, const AvMsgTag & tag) {
    const FrameId name = FrameGetChild(t.m_frameId, CHILD_NAME);
    const FrameId description = FrameGetChild(t.m_frameId, CHILD_DESCRIPTION);
    // Checked before anything is set, so a failure leaves the tag as it was.
    if (!name || !description)
        return false;
    ApplyLine(name, tag.name, tag.color, tag.nameExtra, tag.hover | 0x10);
    // An empty title simply means no description; only a title that has text but isn't coded gets
    // logged.
    bool described = HasText(tag.title);
    if (described && !Usable(tag.title)) {
        LogMsgCounted(2, __FILE__, __LINE__, "AtName: the description of agent %u is no coded text; left out", t.m_agent);
        described = false;
    }
    if (described)
        ApplyLine(description, tag.title, tag.titleColor, tag.titleExtra, 0);
    FrameShow(description, described ? 1 : 0);
    FrameSetLayer(t.m_frameId, tag.kind);
    // Cleared first, so that an update can also take a background or the clicks away. The marker
    // and offscreen flags aren't touched here.
    t.m_flags &= ~(AT_FLAG_BACKGROUND | AT_FLAG_BACKGROUND_DARK | AT_FLAG_CLICKABLE);
    if (tag.kind > -3)
        t.m_flags |= AT_FLAG_BACKGROUND_DARK;
    if (tag.plain0)
        t.m_flags |= AT_FLAG_BACKGROUND;
    if (tag.plain1)
        t.m_flags |= AT_FLAG_CLICKABLE;
    return true;
}

void ApplyDistanceOpacity (const CAgentTextName & t) {
    // The tag can outlive its agent; the last opacity then stays.
    if (!AvValidate(t.m_agent))
        return;
    MathVec3 eye{}, target{};
    float fov = 0;
    GmCamGetCurrentView(&eye, &target, &fov);
    float p[3];
    AvGetPosition(t.m_agent, p);
    const float dx = p[0] - eye.x, dy = p[1] - eye.y, dz = p[2] - eye.z;
    FrameSetOpacity(t.m_frameId, AtNameDistanceOpacity(dx * dx + dy * dy + dz * dz));
}

void FollowOpacityPref (CAgentTextName & t) {
    // Run at creation and whenever the preference changes. An opaque tag needs no ticks; otherwise
    // the opacity is also set at once instead of at the next tick.
    if (PrefGetFlag(AT_PREF_TAGS_OPAQUE)) {
        FrameUnsubscribe(t.m_frameId, FRAME_MSG_TICK);
        FrameSetOpacity(t.m_frameId, 1);
    } else {
        FrameSubscribe(t.m_frameId, FRAME_MSG_TICK);
        ApplyDistanceOpacity(t);
    }
}

void Measure (FrameId frame, const FrameMsgMeasure & measure) {
    const FrameId name = FrameGetChild(frame, CHILD_NAME);
    const FrameId description = FrameGetChild(frame, CHILD_DESCRIPTION);
    if (!name || !description) {
        LogMsg(2, "AtName with no name or desc; child codes:");
        for (FrameId child = FrameGetRelative(frame, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(frame, FRAME_REL_NEXT_CHILD, child))
            LogMsg(2, "%u", (unsigned)FrameGetChildId(child));
        // Returns with measure.size not written.
        return;
    }
    const MathVec2 available{ std::min(measure.width, MEASURE_WIDTH_MAX), measure.height };
    MathVec2 n{}, d{};
    FrameMeasure(&n, name, available);
    if (FrameIsShown(description))
        FrameMeasure(&d, description, available);
    measure.size->x = std::max(n.x, d.x) + 2;
    // One unit for the border, plus 5 more when a description adds height. A name of 80 by 14 over
    // a description of 60 by 12 gives a tag 82 wide and 14 + 12 + 1 + 5 = 32 high.
    measure.size->y = n.y + d.y + 1 + (d.y != 0 ? 5 : 0);
}

void Layout (FrameId frame, float w, float h) {
    const FrameId name = FrameGetChild(frame, CHILD_NAME);
    const FrameId description = FrameGetChild(frame, CHILD_DESCRIPTION);
    if (!name)
        return;
    MathVec2 n{};
    FrameMeasure(&n, name, MathVec2{ std::min(w - 2, MEASURE_WIDTH_MAX), h - 1 });
    // The name sits at the high end of y, the description at the low end. With a height of 32 and
    // a name 14 high, the name runs from 17 to 31 and the description gets 32 - 14 - 6 = 12, from
    // 1 to 13, which leaves a gap of 4. These numbers must agree with Measure.
    FrameSetRect(name, MathVec2{ 1, h - n.y - 1 }, n);
    if (description && FrameIsShown(description))
        FrameSetRect(description, MathVec2{ 1, 1 }, MathVec2{ w - 2, h - n.y - 6 });
}

// The marker beside a marked tag and the framed background of a tag with
// a description; false leaves the plain background to the base.
bool Content (const CAgentTextName & t, const FrameMsgUpdateContent & content) {
    const MathRect & r = content.rect;
    // Drawn before the background is looked at, so a marked tag shows its marker with or without
    // one.
    if ((t.m_flags & AT_FLAG_MARKED) && (content.invalidLayers & (1u << LAYER_MARKER))) {
        const float h = r.y1 - r.y0;
        const uint32_t piece[4] = { 0, 0, 32, 32 };
        // A square just past the right edge, its side being the tag's height plus 10: 42 by 42 for
        // a height of 32.
        FrameAddArtContent(t.m_frameId, MathRect{ r.x1 - 2, r.y0 - 3, r.x1 + 8 + h, r.y1 + 7 }, UiArtPath(ART_MARKER).chars, { 32, 32 }, piece, ART_MODE, 0, LAYER_MARKER, nullptr);
    }
    // True ends the handling, so a tag without the flag gets no background from the base either.
    if (!(t.m_flags & AT_FLAG_BACKGROUND))
        return true;
    const FrameId description = FrameGetChild(t.m_frameId, CHILD_DESCRIPTION);
    if (!description || !FrameIsShown(description))
        return false;
    // The frame reaches 7 past the sides and 9 past top and bottom. True is returned even when
    // layer 0 is still valid, since the base would otherwise add its plain background.
    if (content.invalidLayers & 1)
        FrameAddArtGridContentThirds(t.m_frameId, MathRect{ r.x0 - 7, r.y0 - 9, r.x1 + 7, r.y1 + 9 }, UiArtPath(ART_BACKGROUND).chars, { 32, 32 }, ART_MODE, 0, 0, nullptr);
    return true;
}

} // namespace

float AtNameDistanceOpacity (float distanceSquared) {
    // Takes the squared distance, which saves a root. Up to 1000 units the opacity is 1, from 3000
    // on it is 0.55. At 2000, t is (4000000 - 1000000) / 8000000 = 0.375 and the opacity 0.625 *
    // 0.45 + 0.55, about 0.83.
    const float t = std::clamp((distanceSquared - 1000000.0f) / 8000000.0f, 0.0f, 1.0f);
    return (1 - t) * 0.45f + 0.55f;
}

int32_t AtNameProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    CAgentTextName * t = static_cast<CAgentTextName *>(*hdr.param);
    if (hdr.msgId == FRAME_MSG_CREATE) {
        const AvMsgTag * tag = msg ? static_cast<const AvMsgTag *>(*static_cast<void **>(msg)) : nullptr;
        ASSERT(tag);
        t = new CAgentTextName(hdr.frameId, tag->agent);
        *hdr.param = t;
        // Both lines are made even when the record has no description, because Apply needs both
        // and a later update may bring one.
        for (int32_t child : { CHILD_NAME, CHILD_DESCRIPTION })
            if (const FrameId line = FrameCreate(hdr.frameId, TEXT_STYLE, child, CtlTextMlProc, nullptr, nullptr))
                FrameSetMouseFlags(line, 0, 0xffffffff);
        // Without a usable name the tag is blank (no background, no
        // clicks) until an update gives it one.
        if (Usable(tag->name))
            Apply(*t, *tag);
        else
            LogMsgCounted(2, __FILE__, __LINE__, "AtName: the name of agent %u is no coded text; the tag is blank", t->m_agent);
        // The starting state of the marker; later changes come with UI_MSG_AGENT_EFFECT_FLAGS,
        // which tests the same bit.
        if (AvGetStatus(t->m_agent) & 0x80000000u)
            t->m_flags |= AT_FLAG_MARKED;
        // Hidden until the avoidance places it.
        t->m_flags |= AT_FLAG_OFFSCREEN;
        FrameShow(hdr.frameId, 0);
        FollowOpacityPref(*t);
        FrameSubscribe(hdr.frameId, UI_MSG_AGENT_TAG_UPDATE);
        FrameSubscribe(hdr.frameId, UI_MSG_PREF_FLAG_CHANGED);
        return 0;
    }
    if (!t)
        return AtBaseProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_DESTROY:
            // The slot is cleared after the delete, so no later message reaches the freed object.
            delete t;
            *hdr.param = nullptr;
            return FrameDefProc(hdr, msg, result);
        case FRAME_MSG_TICK:
            ApplyDistanceOpacity(*t);
            // The tick also goes on to AtBaseProc.
            break;
        case UI_MSG_PREF_FLAG_CHANGED:
            if (const PrefMsgChanged * changed = static_cast<const PrefMsgChanged *>(msg); changed && changed->id == AT_PREF_TAGS_OPAQUE)
                FollowOpacityPref(*t);
            return 0;
        case UI_MSG_AGENT_EFFECT_FLAGS: {
            // From the game view: the marker follows bit 31 of the status.
            const AvMsgAgentEffectFlags * flags = static_cast<const AvMsgAgentEffectFlags *>(msg);
            if (!flags)
                return 0;
            // The message must name this tag's agent; another agent's flags would set the wrong
            // marker.
            if (flags->agent != t->m_agent) {
                LogMsg(2, "AtName: effect flags of agent %u sent to the tag of agent %u ignored", flags->agent, t->m_agent);
                return 0;
            }
            if (flags->status & 0x80000000u)
                t->m_flags |= AT_FLAG_MARKED;
            else
                t->m_flags &= ~AT_FLAG_MARKED;
            // Bit 5 is the marker's layer, so nothing else is redrawn.
            FrameInvalidateLayers(hdr.frameId, 0x20);
            return 0;
        }
        case UI_MSG_AGENT_TAG_UPDATE: {
            // Every tag hears every update: only its own agent's applies.
            const AvMsgTag * tag = static_cast<const AvMsgTag *>(msg);
            if (!tag || tag->agent != t->m_agent)
                return 0;
            // The whole update is dropped, description and flags included, and the tag keeps what
            // it showed before.
            if (!Usable(tag->name)) {
                LogMsgCounted(2, __FILE__, __LINE__, "AtName: update of agent %u without a usable name ignored", t->m_agent);
                return 0;
            }
            // The marker's size follows the tag's height, which new lines can change, so a marked
            // tag redraws layer 5 as well as layer 0.
            if (Apply(*t, *tag))
                FrameInvalidateLayers(hdr.frameId, (t->m_flags & AT_FLAG_MARKED) ? 0x21 : 0x1);
            return 0;
        }
        case FRAME_MSG_MEASURE:
            if (const FrameMsgMeasure * measure = static_cast<const FrameMsgMeasure *>(msg); measure && measure->size)
                Measure(hdr.frameId, *measure);
            return 0;
        case FRAME_MSG_UPDATE_CONTENT:
            if (const FrameMsgUpdateContent * content = static_cast<const FrameMsgUpdateContent *>(msg))
                if (Content(*t, *content))
                    return 0;
            break;
        case FRAME_MSG_LAYOUT:
            if (const FrameMsgLayout * layout = static_cast<const FrameMsgLayout *>(msg))
                Layout(hdr.frameId, layout->width, layout->height);
            return 0;
        default:
            break;
    }
    return AtBaseProc(hdr, msg, result);
}
