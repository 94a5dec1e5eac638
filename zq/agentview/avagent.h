// The view records of the agent view: one per shown agent, owned by the
// manager (avmanager.h), which indexes them by agent id. AvAgent is the
// part every kind of record shares: it follows its engine agent on the
// ground, turns toward the agent's facing, places its model, fades with the
// distance from the camera and posts its name tag; the kinds (characters,
// gadgets, items) derive from it.
//
// The world's up is toward negative z: a record stands 1 unit above the
// ground height the map reports.
#pragma once

#include "engine/agent/agentpoint.h"
#include "engine/gr/grmodel.h"
#include "engine/map/mapoverlay.h"
#include "engine/model/mdlapi.h"
#include "engine/services/partition.h"

#include "base/rtl/array.h"
#include "base/rtl/list.h"
#include "base/rtl/math.h"

#include <cstdint>

namespace IAgentView {
class CTrigger;
}

// View types, also their bits in filter masks.
constexpr uint32_t AV_TYPE_CHAR = 219;
constexpr uint32_t AV_TYPE_GADGET = 512;
constexpr uint32_t AV_TYPE_ITEM = 1024;

// Flags of every record; bits above 0x4000 belong to the derived records.
constexpr uint32_t AV_FLAG_NO_GROUND = 0x1;
constexpr uint32_t AV_FLAG_DRAWN = 0x2;
constexpr uint32_t AV_FLAG_OWN_ALPHA = 0x4;
constexpr uint32_t AV_FLAG_UNDER_CURSOR = 0x8;
constexpr uint32_t AV_FLAG_HOVER = 0x10;
constexpr uint32_t AV_FLAG_NEAR = 0x20;
constexpr uint32_t AV_FLAG_ALIGN_GROUND = 0x40;
constexpr uint32_t AV_FLAG_TARGETED = 0x80;
constexpr uint32_t AV_FLAG_SECONDARY = 0x100;
constexpr uint32_t AV_FLAG_HIDDEN = 0x200;
constexpr uint32_t AV_FLAG_TAG_ALWAYS = 0x400;
constexpr uint32_t AV_FLAG_DIMMED = 0x800;
constexpr uint32_t AV_FLAG_TAG_NEARBY = 0x1000;
constexpr uint32_t AV_FLAG_TURN_LEFT = 0x2000;
constexpr uint32_t AV_FLAG_TURN_RIGHT = 0x4000;
// Any of these shows the tag in full.
constexpr uint32_t AV_FLAG_TAG_FULL = 0x598;

// Within this distance of the focus point a record is near.
constexpr float AV_NEAR_DISTANCE = 1500;
// Records fade out from 4750 to 5000 units from the camera eye.
constexpr float AV_FADE_START = 4750;
constexpr float AV_DRAW_DISTANCE = 5000;
// Turns: below one degree the facing snaps; else 20 / pi per second times
// the remaining angle, at least 5 rad/s.
constexpr float AV_TURN_SNAP = 0.017453292f;
constexpr float AV_TURN_RATE = 6.3661976f;
constexpr float AV_TURN_MIN_RATE = 5;

// User-interface messages of the name tags.
constexpr uint32_t UI_MSG_AGENT_TAG_SHOW = 0x10000019;
constexpr uint32_t UI_MSG_AGENT_TAG_HIDE = 0x1000001a;
constexpr uint32_t UI_MSG_AGENT_TAG_UPDATE = 0x1000001b;
// Floating texts over an agent.
constexpr uint32_t UI_MSG_AGENT_FLOAT_TEXT = 0x1000000d;
constexpr uint32_t UI_MSG_AGENT_FLOAT_VALUE = 0x1000000f;
// The kind of a value named by a skill.
constexpr uint32_t AV_FLOAT_KIND_SKILL = 7;
constexpr uint32_t UI_MSG_AGENT_FLOAT_NOTICE = 0x10000011;
// Tag kinds.
constexpr int32_t AV_TAG_KIND_HOVER = -4;
constexpr int32_t AV_TAG_KIND_TARGETED = -5;
constexpr int32_t AV_TAG_KIND_PLAIN = -6;

struct AvTagInfo {
    const wchar_t * text; // coded
    uint32_t style; // non-zero: always shown in full
    uint32_t color;
    uint32_t nearbyColor;
    uint32_t extra;
};

struct AvMarkerStyle {
    uint32_t color;
    uint32_t art; // 0..2
};

// The record of UI_MSG_AGENT_TAG_SHOW and UI_MSG_AGENT_TAG_UPDATE.
struct AvMsgTag {
    AgentId agent;
    uint32_t plain0;
    uint32_t plain1;
    const wchar_t * name;
    int32_t kind;
    uint32_t color;
    uint32_t nameExtra;
    uint32_t hover; // the hover bit << 8
    const wchar_t * title;
    uint32_t titleColor;
    uint32_t titleExtra;
};

struct AvMsgFloatText {
    AgentId agent;
    uint32_t kind;
    const wchar_t * text; // coded
    uint32_t color;
    uint32_t a;
    uint32_t b;
};

// The record of UI_MSG_AGENT_FLOAT_VALUE and UI_MSG_AGENT_FLOAT_NOTICE.
struct AvMsgFloatValue {
    AgentId agent;
    uint32_t flags;
    const wchar_t * text; // coded
    uint32_t color;
    uint32_t kind;
    uint32_t reserved;
    uint32_t skill;
    uint32_t style;
    AgentId source;
    int32_t amount;
};

// What the tag shows for a set of flags.
struct AvTagState {
    bool shown;
    bool nearbyOnly;
    int32_t kind;
};
AvTagState AvGetTagState (uint32_t flags);

class AvAgent {
public:
    AvAgent(AgentId agent, uint32_t type);
    AvAgent(const AvAgent &) = delete;
    AvAgent & operator= (const AvAgent &) = delete;

    virtual uint32_t GetMarkerColor (bool selected, AvMarkerStyle * out);
    virtual void GetNameInfo (AvTagInfo * name, AvTagInfo * title);
    virtual ~AvAgent();
    virtual void Update (float seconds);
    // Called before the manager destroys the record.
    virtual void Flush () {}
    // The record's vertical cylinder against the ray; a hit nearer than
    // *distance sets it.
    virtual bool HitTest (const MathVec3 & origin, const MathVec3 & direction, float * distance);
    // Advances the model and, unless skip, pushes it to models; non-zero
    // when it pushed something.
    virtual unsigned Animate (bool skip, float seconds, TArray<HGrModel> * models);
    // weight = 0; the mask's bits of the view type.
    virtual uint32_t FilterTest (uint32_t mask, float * weight);
    // A trigger owned by the record's agent fires.
    virtual void OnTrigger (IAgentView::CTrigger *) {}

    AgentId GetAgent () const { return m_agent; }
    uint32_t GetType () const { return m_type; }
    uint32_t GetFlags () const { return m_flags; }
    bool TestFlags (uint32_t bits) const { return (m_flags & bits) != 0; }
    const MathVec3 & GetPosition () const { return m_position; }
    uint32_t GetPlane () const { return m_plane; }
    float GetAngle () const { return m_angle; }
    MathVec2 GetFacing () const { return m_facing; }
    float GetRadius () const { return m_bounds[1][0]; }
    float GetHeight () const { return m_bounds[1][1]; }
    float GetScale () const { return m_scale; }
    HModel GetModel () const { return m_model; }
    // The selection circle on the ground; null when none.
    HMapOverlay GetSelectMarker () const { return m_selectMarker; }
    uint8_t GetDrawAlpha () const { return m_drawAlpha; }
    uint8_t GetAlpha () const { return m_alpha; }
    const MathVec3 & GetForward () const { return m_forward; }
    const MathVec3 & GetUp () const { return m_up; }

    // Sets or clears bits; a change runs the tag notification.
    void SetFlag (uint32_t bits, bool on);
    // The tag notification for a change the caller made itself; force
    // posts even when nothing changed.
    void RepostTag (uint32_t oldFlags, uint32_t newFlags, bool force);
    bool IsTagShown () const;

    void SetModel (HModel model);
    // Hands the model to the manager's deferred closes.
    void ReleaseModel ();
    // 0 counts as 1.
    void SetScale (float scale, bool apply);
    void SetAlignToGround (bool on);
    void SetOwnAlpha (bool on);
    void SetAlpha (uint8_t alpha) { m_alpha = alpha; }
    void SetHover (bool on);
    void SetTargeted (bool on);
    void SetSecondary (bool on);

    // The cached ground query: ground height at point (altitude - 1), or
    // the last height when the query fails.
    float GroundHeight (const AgentPoint & point, MathVec3 * normal);
    void GetVelocity (MathVec3 * out);
    void GetActionPoint (uint32_t key, MathVec3 * out);
    bool IntersectCylinder (const MathVec3 & origin, const MathVec3 & direction, float limit, float slack);
    bool IntersectDrawnModel (HGrModel model, const MathVec3 & origin, const MathVec3 & direction, float * distance);
    // Floating texts, posted only while agents are shown, the record is
    // within 5000 units of the camera eye and its own alpha is above 1.
    void PostFloatText (uint32_t kind, const wchar_t text[], uint32_t color, uint32_t a, uint32_t b);
    void PostFloatValue (int32_t amount, AgentId source, uint32_t flags);
    // The value named by the skill (its name's text, kind 7).
    void PostFloatSkillValue (uint32_t skill, int32_t amount, AgentId source, uint32_t flags);
    void PostFloatNotice (const wchar_t text[], uint32_t color, uint32_t kind, uint32_t flags);
    bool CanPostFloater () const;
    // The distance fade from the camera eye, by the derived Animate.
    void UpdateDrawAlpha ();

    // Written by the manager's visibility pass and its area queries.
    uint32_t m_visMark[2] = { PARTITION_STAMP_NONE, PARTITION_STAMP_NONE };
    // Membership in the manager's character list or other list.
    TLink<AvAgent> m_managerLink;
    // Membership in the target-cycle list.
    TLink<AvAgent> m_selectLink;
    // Filing in the manager's partition.
    IPartition::Link m_partitionLink;
    // The range of the manager's frame models the last draw filled.
    uint16_t m_drawnModelCount = 0;
    uint16_t m_drawnModelStart = 0;

protected:
    HModel m_model = nullptr;

private:
    bool Turn (float seconds);
    void Orient (const MathVec3 & normal);
    void PlaceModel ();
    void ShowMarker (bool selected);
    void CloseMarker ();

    AgentId m_agent;
    // Whether the interface holds a tag of this record's (shown, not
    // hidden since).
    bool m_tagPosted = false;
    HMapOverlay m_selectMarker = nullptr;
    float m_groundHeight = 0;
    // Per model axis {size, extent}, scaled.
    float m_bounds[3][2] = {};
    float m_angle = 0;
    MathVec2 m_facing = { 1, 0 };
    uint32_t m_flags = 0;
    uint32_t m_plane = 0;
    MathVec3 m_normal = { 0, 0, -1 };
    uint8_t m_drawAlpha = 255;
    uint8_t m_alpha = 255;
    AgentPoint m_queryPoint;
    MathVec3 m_position = {};
    float m_scale = 1;
    uint32_t m_type;
    MathVec3 m_velocity = {};
    MathVec3 m_forward = { 1, 0, 0 };
    MathVec3 m_up = { 0, 0, -1 };
};
