// Text floaters over agents: the name tag, the party tag and the speech
// bubble, children of the game view that follow their agent every frame.
// The avoiding kinds push each other up so that no two of them overlap.
#pragma once

#include "base/rtl/math.h"
#include "engine/frame/frame.h"

#include <cstdint>

constexpr uint32_t AT_FLAG_BACKGROUND = 0x01;
constexpr uint32_t AT_FLAG_BACKGROUND_DARK = 0x02;
constexpr uint32_t AT_FLAG_OFFSCREEN = 0x04;
constexpr uint32_t AT_FLAG_TRUNCATE = 0x08;
constexpr uint32_t AT_FLAG_CLICKABLE = 0x10;
constexpr uint32_t AT_FLAG_ANCHOR_HEAD = 0x20;
constexpr uint32_t AT_FLAG_ANCHOR_BODY = 0x40;
// Name tag: the agent carries a marker. Speech bubble: its display time
// was given.
constexpr uint32_t AT_FLAG_MARKED = 0x80;

// The floaters' child ids under the game view: base + agent.
constexpr int32_t AT_CHILD_FLOAT = 0x1000000;
constexpr int32_t AT_CHILD_MONOLOG = 0x2000000;
constexpr int32_t AT_CHILD_NAME = 0x3000000;
constexpr int32_t AT_CHILD_PARTY = 0x4000000;
// Agent ids above this would run into the next kind's ids.
constexpr unsigned AT_AGENT_MAX = 0xFFFFFF;

// A speech bubble: {agent, coded text, display milliseconds (0: from the
// text's length), non-zero: cut long texts}.
constexpr uint32_t UI_MSG_AGENT_MONOLOG = 0x10000017;
struct AtMonologCreate {
    unsigned agent;
    const wchar_t * codedText;
    uint32_t displayMs;
    uint32_t truncate;
};

// A party tag: {player, the party's size, colour}.
struct AtPartyCreate {
    unsigned player;
    unsigned count;
    uint32_t color;
};
// The record of a party of count: white for one, else cyan.
AtPartyCreate AtPartyRecord (unsigned player, unsigned count);

// The flag preference that keeps name tags fully opaque.
constexpr unsigned AT_PREF_TAGS_OPAQUE = 60;

// {left, bottom, right, top} in game-view units, y growing upward.
struct AtRect {
    float left, bottom, right, top;
};

class CAgentText {
public:
    CAgentText(FrameId frameId, unsigned agent);
    virtual void Update ();
    virtual ~CAgentText();

    unsigned m_agent;
    MathVec2 m_pos{};
    AtRect m_rect{};
    MathVec2 m_anchor{};
    uint32_t m_flags = 0;
    FrameId m_frameId;
    MathVec2 m_offset{};
    float m_scale = 1;
    int32_t m_kind = 2;
    int32_t m_value = 0;

protected:
    // Projects the agent's anchor; false (and hidden) when off screen.
    bool UpdateAnchor ();
};

class CAgentTextAvoid : public CAgentText {
public:
    CAgentTextAvoid(FrameId frameId, unsigned agent);
    ~CAgentTextAvoid() override;

    FrameId m_keyFrameId;
    CAgentTextAvoid * m_prev = nullptr; // all avoiding floaters, by age
    CAgentTextAvoid * m_next = nullptr;
    unsigned m_rank = 0; // this frame's place in the order by height
};

// Rising floaters: texts along a float path, numbers along a floater
// spline. They do not avoid the tags; a new one is pushed sideways once
// until it overlaps no other rising floater.
class CAgentTextFloat : public CAgentText {
public:
    CAgentTextFloat(FrameId frameId, unsigned agent);
    ~CAgentTextFloat() override;
    virtual void Tick (float elapsed);
    virtual void Measure (const MathVec2 & available, MathVec2 * size);
    // Links the floater at the head of the rising list (once).
    void Link ();

    uint32_t m_color = 0;
    unsigned m_path = 0;
    bool m_linked = false;
    CAgentTextFloat * m_floatPrev = nullptr; // newest first
    CAgentTextFloat * m_floatNext = nullptr;
};

class CAgentTextModelFloat : public CAgentTextFloat {
public:
    CAgentTextModelFloat(FrameId frameId, unsigned agent);
    ~CAgentTextModelFloat() override;
    void Update () override;
    void Tick (float elapsed) override;
    void Measure (const MathVec2 & available, MathVec2 * size) override;
    // Scales the model for the distance, places the floater beside the
    // rising floaters on screen and starts its spline.
    void Start ();

    MathVec2 m_startOffset{};
    struct HGrModel__ * m_model = nullptr;
    float m_width = 0, m_height = 0;
    float m_alpha = 0;
    unsigned m_source = 0;
    unsigned m_spline = 0;
    float m_elapsed = 0;
    float m_baseScale = 1;
};

constexpr unsigned AT_FLOAT_PATHS = 2;
struct AtFloatPath {
    float length, speed, fadeInEnd, fadeOutStart;
};
const AtFloatPath & AtFloatGetPath (unsigned path);
// The alpha at the fraction t of the path.
uint32_t AtFloatPathAlpha (const AtFloatPath & path, float t);
// Pushes a new floater sideways, alternately left and right, until it
// overlaps no rising floater, then margin units further.
void AtFloatResolveOverlap (CAgentTextFloat * floater, float margin);
unsigned AtFloatCount ();
// The newest rising floater.
CAgentTextFloat * AtFloatGetFirst ();

struct AtSplineKey {
    float time, value;
};
float AtFloaterSplineEval (const AtSplineKey keys[], unsigned count, float time, bool cubic);
struct AtSplineCurve {
    const AtSplineKey * keys;
    unsigned count;
    bool cubic;
};
constexpr unsigned FLOATER_SPLINES = 3;
struct AtFloaterSpline {
    float duration;
    AtSplineCurve scale, alpha, height;
};
const AtFloaterSpline & AtGetFloaterSpline (unsigned spline);

// Number glyphs: the digits 0 to 9, then the minus and the plus sign.
constexpr unsigned FLOATER_CHARACTERS = 12;
constexpr uint8_t AT_GLYPH_MINUS = 10;
constexpr uint8_t AT_GLYPH_PLUS = 11;
// A sign and the ten digits of the largest magnitude.
constexpr unsigned AT_NUMBER_GLYPHS_MAX = 11;
// The glyphs of a value, sign first; returns their count. Every digit
// shows: a magnitude of 100000 or more is not cut to its lowest five
// digits, which would show a wrong number.
unsigned AtNumberGlyphs (int32_t value, uint8_t glyphs[AT_NUMBER_GLYPHS_MAX]);
// The glyph's {umin, vmin, umax, vmax} in the 4 × 4 sheet.
void AtNumberGlyphRect (unsigned glyph, float rect[4]);
// Which of the five number sheets draws a value.
unsigned AtNumberMaterial (uint32_t kind, int32_t value, bool sourceFriendly);
// The base scale of a model floater: the font scale and the value
// preference, shrunk with the distance from the eye, at least 0.5.
float AtModelBaseScale (float fontScale, uint32_t sizePref, bool agentValid, float distanceSquared);

// The projected point of a view-space point after the projection: off
// screen when w < 0 or x / w, y / w leave [-1, 1]; else the point in a
// parent of the given size.
bool AgentTextMapAnchor (const MathVec3 & projected, const MathVec2 & parentSize, MathVec2 * anchor);
// Centres a size on the point and keeps it within 1 .. width - 1
// horizontally (a rectangle wider than the view ends at width - 1).
AtRect AgentTextPlaceRect (const MathVec2 & centre, const MathVec2 & size, float viewWidth);
// A name tag's opacity at the squared distance from the camera eye:
// opaque to 1000 units, 0.55 from 3000.
float AtNameDistanceOpacity (float distanceSquared);
// Cleans a speech text in place: bracket tags keep only their first
// part, paragraph tags go, filtered words are masked at the level, and a
// cut text keeps 28 characters and "...". Returns the new length.
unsigned AtMonologStripTags (wchar_t text[], unsigned level, bool truncate);
// Drops every "<p>" of the first length characters up to the first "<"
// that begins something else; returns the new length.
unsigned AtMonologStripParagraphs (wchar_t text[], unsigned length);

// The speech bubble's grid: six columns (the tail in the third, 8 wide,
// under the anchor) and four rows from the top.
struct AtBubbleGrid {
    float x[6];
    float y[4];
};
void AtMonologBubbleGrid (const MathRect & contentRect, float tailAt, float width, AtBubbleGrid * grid);
// The bubble's material, made at the first bubble.
void AtMonologRelease ();

// The shared resources of all floaters; the game view makes them when it
// starts and releases them when it ends.
void AgentTextInit ();
void AgentTextDestroy ();
// The party icon's list.
void AtPartyInit ();
void AtPartyDestroy ();
// The number sheets' materials, made at the first number.
void AtModelNumberRelease ();
bool AgentTextIsInitialized ();
// Places every avoiding floater, once per drawn frame.
void AgentTextAvoidUpdate ();
unsigned AgentTextAvoidCount ();
// Deletes the avoiding floaters that have no frame left.
void AgentTextAvoidDeleteAll ();

int32_t AtBaseProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Create parameter: the agent view's tag record (AvMsgTag).
int32_t AtNameProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Create parameter: the agent view's float text record (AvMsgFloatText).
int32_t AtFloatProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AtModelFloatProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Create parameter: the agent view's float value record (AvMsgFloatValue).
int32_t AtModelNumberProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Create parameter: the agent view's notice record (AvMsgFloatValue).
int32_t AtModelTextProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Create parameter: AtPartyCreate.
int32_t AtPartyProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Create parameter: AtMonologCreate.
int32_t AtMonologProc (const FrameMsgHdr & hdr, void * msg, void * result);
