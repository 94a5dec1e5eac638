// Shared by engine/frame/*.cpp and its tests: the frame record and its
// parts, and the frame system's internal operations.
#pragma once

#include "engine/frame/frame.h"

#include "base/rtl/array.h"
#include "base/rtl/hash.h"
#include "base/rtl/list.h"
#include "base/rtl/mem.h"

#include <cstdint>

typedef struct HGrModel__ * HGrModel;

struct Frame;
struct CRelation;

// One class of a frame's stack; index 0 is the deepest base.
struct FrameClass {
    FrameProc proc; // null after FrameSetClass with none: skipped everywhere
    void * param; // the instance-data slot
    uint32_t flags;
};

// One subscription of a frame to a broadcast id.
struct FrameSubscription {
    class CMsg * frame;
    uint32_t id;
    TLink<FrameSubscription> entryLink; // in the id's delivery list
    TLink<FrameSubscription> frameLink; // in the frame's own list
};

// The content part: the frame's content layers, opacity and fade.
// The dimming overlay of a modal frame.
struct FrameDim {
    float elapsed = 0;
    HGrModel model = nullptr;
    TLink<FrameDim> link;
};

class CContent {
public:
    float m_fadeDuration = 0;
    float m_fadeElapsed = 0;
    uint32_t m_fadeFlags = 0;
    float m_fadeSource = 0;
    float m_fadeTarget = 0;
    uint32_t m_invalid = 0xFFFFFFFF;
    FrameDim * m_dim = nullptr;
    TArray<HGrModel> m_layers[FRAME_CONTENT_LAYERS];
    unsigned m_layerCount = 0; // layers that ever held models
    float m_opacity = 1;
    TLink<CContent> m_fadeLink;
    TLink<CContent> m_invalidLink;
    // Set while the frame is rebuilt in this update.
    unsigned m_rebuildPass = 0;

    unsigned CountModels (uint32_t layer) const;
    // Closes the models of the layers in mask, last first.
    void ReleaseLayers (uint32_t mask);
};

// The rect part: where the frame wants to be and where it is.
class CRect {
public:
    TLink<CRect> m_queueLink;
    FramePosition m_position = { FRAME_ALIGN_AUTO, 0, 0, 0, 0 };
    MathRect m_client = {};
    MathRect m_visible = {};
    MathRect m_outer = {};
    // The clip rect at the last layout: a frame whose clip moved is viewed
    // again even where its own rects stayed.
    MathRect m_clip = {};
    int16_t m_maxWidth = 0, m_maxHeight = 0;
    int16_t m_minWidth = 0, m_minHeight = 0;
    int16_t m_scrollX = 0, m_scrollY = 0;
};

// An anchor layout item of a frame's layout part.
struct FrameLayoutState;
class CLayoutItem {
public:
    uint32_t m_childId = 0;
    uint32_t m_flags = 0;
    int32_t m_anchorKey = -1;
    MathVec2 m_offset = {};
    MathVec2 m_bound = {};

    virtual ~CLayoutItem() = default;
    virtual void ExtentCheck (MathVec2 *) {}
    virtual void Place (FrameLayoutState * state, Frame * frame, bool final) = 0;
    virtual bool KeyTest (uint32_t) const { return false; }
};

// The message part: classes, ids and subscriptions.
class CMsg {
public:
    TArray<FrameClass> m_classes{ 21 };
    int32_t m_childId;
    FrameId m_id;
    TList<FrameSubscription> m_subscriptions;

    explicit CMsg(int32_t childId);

    Frame * GetFrame ();
    static bool Validate (FrameId id);
    static Frame * Lookup (FrameId id);
    static void ReleaseIds ();

    void BuildClasses (FrameProc proc, void * createParam);
    void DestroyClasses ();
    void SetClass (unsigned index, FrameProc proc, uint32_t flags);
    // Drops the most derived class without sending it anything.
    void RemoveClass (unsigned index);
    int32_t Send (uint32_t msgId, void * msg, void * result);
    int32_t Call (FrameClass * curr, uint32_t msgId, void * msg, void * result);
    void Notify (uint32_t notifyId, uint32_t value, void * param);
    static void Broadcast (uint32_t msgId, void * msg, void * result);
    static void CallUnbound (FrameProc proc, uint32_t msgId);

    // The id entry goes to -1, the subscriptions are freed and the frame
    // count falls.
    void Teardown ();
};

// The keys of the relation part's two tables.
struct FrameCodeKey {
    CRelation * m_parent; // null for the root and for markers
    int32_t m_code;
    uint64_t GetKey () const;
};

struct FrameNameKey {
    CRelation * m_parent;
    uint32_t m_hash; // 0 without a name
    THashLink<FrameNameKey> m_link;
    uint64_t GetKey () const;
};

// A node of the popup or the overlay table.
struct FrameTableNode {
    CRelation * m_relation;
    THashLink<FrameTableNode> m_link;
    uint32_t GetKey () const { return (uint32_t)(uintptr_t)m_relation; }
};

// The relation part: the frame's place in the tree and in the tables.
class CRelation {
public:
    FrameCodeKey m_keyCode;
    FrameNameKey m_keyName;
    TList<CRelation> m_childList;
    TList<CRelation> m_depthList;
    int32_t m_layer = 0;
    TLink<CRelation> m_childLink;
    TLink<CRelation> m_depthLink;
    THashLink<CRelation> m_codeLink;

    // A marker: linked into a child or depth list to keep a walk's place.
    CRelation();
    CRelation(CRelation * parent, int32_t code, const wchar_t name[]);
    CRelation(const CRelation &) = delete;
    CRelation & operator= (const CRelation &) = delete;

    Frame * GetFrame ();
    Frame * GetParent ();
    bool IsMarker () const { return !m_keyCode.m_parent; }
    uint64_t GetKey () const { return m_keyCode.GetKey(); }

    // The related frame's relation part (markers passed over), or null.
    CRelation * GetRelative (unsigned relation, CRelation * child);
    // The creation hook: the popup and overlay tables.
    void OnCreateStyle (uint32_t style);
    // Before teardown: leaves the popup and overlay tables.
    void BeforeTeardown (uint32_t style);
    void Teardown ();
};

// A walk over a list of children that survives frames being destroyed or
// moved: the marker keeps the walk's place in the list.
class CRelationWalk {
public:
    explicit CRelationWalk(CRelation * parent);
    ~CRelationWalk();
    CRelationWalk(const CRelationWalk &) = delete;
    CRelationWalk & operator= (const CRelationWalk &) = delete;

    // The next frame by the relation code, or null at the end: a code
    // that starts a list (0, 1, 3, 7) first, then the continuing ones.
    Frame * Step (unsigned relation);

private:
    CRelation * m_parent;
    CRelation m_marker;
};

struct FrameTimerNode {
    uint32_t code;
    float seconds;
    float elapsed;
    TLink<FrameTimerNode> link;
    bool marker;
};

// The timer part.
class CTimer {
public:
    TLink<CTimer> m_activeLink;
    TList<FrameTimerNode> m_list;

    CTimer();
    void Set (uint32_t code, float seconds);
    void Kill (uint32_t code);
    bool HasTimers () const;
    void Teardown ();
};

// The state word and its one change operation.
class CState {
public:
    uint32_t m_bits = FRAME_STATE_INITIAL;

    uint32_t Test (uint32_t mask) const { return m_bits & mask; }
    void Change (uint32_t set, uint32_t clear, uint32_t toggle);
    // True when the visibility bits went from none to some or back.
    static bool VisibilityChanged (uint32_t oldBits, uint32_t newBits);
};

struct Frame;

// A hotkey, capture or delivered-key node of the key part.
struct FrameKeyNode {
    uint32_t code; // all ones for a capture
    uint32_t flags;
    Frame * frame;
    TLink<FrameKeyNode> frameLink; // in the frame's list
    TLink<FrameKeyNode> listLink; // in the key entry, pressed key or captures
};

// The key part.
class CKey {
public:
    TList<FrameKeyNode> m_dispatchList; // keys down that were delivered here
    TList<FrameKeyNode> m_registerList; // hotkeys and the capture

    CKey();
    ~CKey();
    CKey(const CKey &) = delete;
    CKey & operator= (const CKey &) = delete;
};

// A button held on a frame.
struct FrameButtonNode {
    uint32_t button;
    Frame * frame;
    TLink<FrameButtonNode> frameLink;
    TLink<FrameButtonNode> heldLink; // in the held-button list, oldest first
};

// The mouse part.
class CMouse {
public:
    uint32_t m_buttonState = 0; // buttons held and delivered here
    uint32_t m_flags = FRAME_MOUSE_BUTTON0 | FRAME_MOUSE_HOVER;
    TList<FrameButtonNode> m_dispatchList;

    CMouse();
    ~CMouse();
    CMouse(const CMouse &) = delete;
    CMouse & operator= (const CMouse &) = delete;
};

// The frame record, its parts in construction order.
struct Frame {
    uint32_t cacheDepth = 0; // the depth in the draw list
    uint32_t cacheIndex = 0; // the place in the draw list (later: in front)
    CContent content;
    CRect rect;
    TArray<CLayoutItem *> layoutItems;
    int32_t formSpec = -1;
    uint32_t formHash = 0xFFFFFFFF;
    CMsg msg;
    CRelation relation;
    CState state;
    uint32_t style;
    CTimer timer;
    CKey key;
    CMouse mouse;
    struct FrameTipRecord * tip = nullptr; // the tooltip part
    struct FrameCursorArt * cursor = nullptr; // the cursor part: its own cursor
    uint32_t textStyle; // the text part: set from the parent's at creation
    uint32_t userData = 0;
    // Set once the destruction has passed the children: a handler that
    // destroys the frame again from then on changes nothing.
    bool tearingDown = false;

    Frame(Frame * parent, uint32_t styleFlags, int32_t childId, const wchar_t name[]);
};

// Frame records from parts.
Frame * FrameFromMsg (CMsg * msg);
Frame * FrameFromRelation (CRelation * relation);
Frame * FrameFromTimer (CTimer * timer);
Frame * FrameFromState (CState * state);

// Lifetime internals.
Frame * IFrameLookup (FrameId frameId); // asserts "frameId" and "Validate(id)"
Frame * IFrameLookupParent (FrameId parent); // 0: the root
Frame * IFrameGetRoot (); // asserts "s_codeTable.Head()"
FrameId IFrameRootCreate ();
void IFrameDestroy (Frame * frame);
int32_t IFrameCount ();
unsigned IFrameClassRegistryCount ();

// The relation part's tables and walks, for the parts that draw and hit.
Frame * IFrameFindByName (Frame * parent, uint32_t nameHash);
unsigned IFrameEnumPopups (Frame ** array, unsigned capacity);
unsigned IFrameEnumOverlays (Frame ** array, unsigned capacity);
// The next relative of sibling and whether the layer changed on the way.
Frame * IFrameGetRelativeLayer (Frame * parent, unsigned relation, Frame * sibling, bool * layerChanged);
// Activates the popup of frame (null: none, only the deactivation).
void IFramePopupActivate (Frame * popupFrame);

// The draw and hit list and the mouse-over frame. They are rebuilt and
// evaluated by the drawing and mouse parts; here they count the requests.
void IFrameCacheInvalidate ();
void IFrameMouseReevaluate ();
unsigned IFrameCacheInvalidations ();

// The frame pass's timer update.
void IFrameTimersUpdate (float seconds);

// The font part's scale state.
void IFrameFontSetScale (int32_t level);
void IFrameFontSetFontSet (uint32_t fontSet);
int32_t IFrameFontGetScale ();

// Screen size and the root's size in UI units.
void FrameSetScreenSize (unsigned width, unsigned height);
void IFrameGetRootSize (float * width, float * height);

// The rect part and the layout pass.
void IFrameRectCreate (Frame * frame); // queues the new frame
void IFrameRectCreated (Frame * frame); // creation completed: parent styles
void IFrameRectDestroy (Frame * frame);
void IFrameLayoutQueue (Frame * frame);
void IFrameLayoutPass ();
void IFrameRelayoutAll ();
MathRect IFrameGetClipRect (Frame * frame);
MathRect IFrameGetSnappedVisibleRect (Frame * frame);
// Where the frame's rectangle (or client rectangle) is drawn, on whole
// pixels (its origin on the nearest pixel, its size rounded to whole
// pixels), cut to its clip rect. Inverted or empty when none of it shows.
MathRect IFrameGetDrawRect (Frame * frame, bool client);
// Changes whenever what a draw rect is made of may have changed: a frame's
// rectangles, the root's size or the pixel scale.
uint32_t IFrameRectSerial ();
void IFrameRectNoteChange ();
MathVec2 IFrameGetClientSize (Frame * frame); // (W, H) without a frame
// 0 miss, 1 hit, other values as the procedures leave them.
uint32_t IFrameHitTest (Frame * frame, float x, float y);
void IFrameRootToClient (Frame * frame, MathVec2 * point);
void IFrameClientToRoot (Frame * frame, MathVec2 * point);
MathVec2 IFramePointToNormalized (Frame * frame, const MathVec2 & point);
void IFramePlaceFromTopLeft (Frame * frame, float x, float y);
MathVec2 IFramePosFromTopLeft (Frame * frame);
// Orthographic content view of the snapped visible rect (or of the clip
// rect), then stack 1 on the client origin.
void IFrameSetContentView (Frame * frame, bool clipRect);
void IFrameSetOrthoView (const MathRect & rect);
bool IFrameRectsEqual (const MathRect & a, const MathRect & b);
// The measure of a frame.
MathVec2 IFrameMeasure (Frame * frame, MathVec2 available);
void IFrameLayoutDestroy (Frame * frame);
MathVec2 IFramePlacementSize (Frame * frame);
void IFrameLayoutPlaceItems (Frame * frame, const MathVec2 & area, bool final, MathVec2 * measured);
void IFrameLayoutResetForTest ();

// Named forms, for the rect part and the layout.
MathVec2 IFrameFormSize (Frame * frame); // of the form applied to the frame
FrameDims IFrameFormMinSize (Frame * frame);
FrameDims IFrameFormControlSize (Frame * frame, int32_t pw, int32_t ph);
bool IFrameFormControlPos (Frame * frame, int32_t ox, int32_t oy, int32_t pw, int32_t ph, int32_t w, int32_t h, int32_t * x, int32_t * y);
void IFrameFormsResetForTest ();
// Forgets the form a destroyed frame waits for.
void IFrameFormFrameDestroyed (FrameId frameId);

// The content part.
void IFrameContentCreate (Frame * frame);
void IFrameContentDestroy (Frame * frame);
void IFrameContentUpdate (float seconds);
// The rect part's news: the outer or client rect moved or changed size.
void IFrameContentRectChanged (Frame * frame, bool outerSized, bool outerMoved, bool clientSized, bool clientMoved);
void IFrameContentStateChanged (Frame * frame, uint32_t oldBits, uint32_t newBits);
void IFrameInvalidateLayers (Frame * frame, uint32_t mask);
float IFrameEffectiveOpacity (Frame * frame);
void IFrameContentResetForTest ();

// The content models, built in UI coordinates.
HGrModel IFrameModelImage (const MathRect & rect, const MathVec2 & texA, const MathVec2 & texB, struct HGrMaterial__ * material);
struct HGrMaterial__ * IFrameModelArtMaterial (const wchar_t artFilename[], uint32_t texOp, uint32_t texFlags);
HGrModel IFrameModelArt (const MathRect & rect, const wchar_t artFilename[], const FrameDims & artDims, const uint32_t region[4], uint32_t texOp, uint32_t texFlags);
HGrModel IFrameModelOutline (const MathRect & rect, uint32_t color, uint32_t mask);
HGrModel IFrameModelGrid (const MathRect & rect, const float borders[4], const wchar_t artFilename[], const FrameDims & artDims, uint32_t texOp, uint32_t texFlags, uint32_t options = 0);
unsigned IFrameArtCacheCount ();

// The draw cache.
void IFrameCacheCreate (Frame * frame);
void IFrameCacheDestroy (Frame * frame);
void IFrameCacheDropCommands ();
void IFrameCacheDropDrawList ();
void IFrameCacheDraw (float time);
// Whether the next IFrameCacheDraw draws something other than the last
// one did, whatever the graphics core's change count: the draw list or the
// command list is to be rebuilt, or a frame draws itself (a view whose
// drawing is not switched off).
bool IFrameCacheDrawDue ();
Frame * const * IFrameCacheGetDrawList (unsigned * count);
uint32_t IFrameCacheGetDepth (Frame * frame);
uint32_t IFrameCacheGetDrawIndex (Frame * frame);
unsigned IFrameCacheCommandCount (unsigned type);
void IFrameCacheResetForTest ();

// The text part's line height of a text style; 0 until text styles exist.
float IFrameGetTextStyleHeight (unsigned style);

// Tree tests: no visibility bit on the frame or an ancestor; no disabled
// frame up to the nearest popup or overlay; ancestor is frame or above it.
bool IFrameVisibleInTree (Frame * frame);
bool IFrameEnabledInTree (Frame * frame);
bool IFrameIsInside (Frame * ancestor, Frame * frame);

// The key part's hooks and handlers.
void IFrameKeyCreated (Frame * frame); // creation completed
void IFrameKeyDestroy (Frame * frame);
void IFrameKeyStateChanged (Frame * frame, uint32_t oldBits, uint32_t newBits);
void IFrameKeyRegisterHandlers ();
void IFrameKeyResetForTest ();
void IFrameKeyDown (const struct EventKey & evt);
void IFrameKeyUp (const struct EventKey & evt);

// The mouse part's hooks and handlers.
// Escape is offered to the mouse part first: true when it took it.
bool IFrameMouseEscape ();
void IFrameMouseCreated (Frame * frame);
void IFrameMouseDestroy (Frame * frame);
void IFrameMouseStateChanged (Frame * frame, uint32_t oldBits, uint32_t newBits);
void IFrameMouseFrameUpdate (); // the hover update when hover is dirty
void IFrameMouseRegisterHandlers ();
void IFrameMouseResetForTest ();
// What the mouse part tells the non-client, cursor, drag-frame and tooltip
// handling.
void IFrameNonclientLeave (Frame * frame);
void IFrameNonclientButton (Frame * frame, uint32_t hit, const struct EventMouse & evt, bool down);
void IFrameNonclientMove (Frame * frame, uint32_t hit, const struct EventMouse & evt);
void IFrameCursorMove (const struct EventMouse & evt);
void IFrameCursorShow (Frame * hovered);
void IFrameDragFrameClose ();
Frame * IFrameGetDragFrame (); // null without a drag frame
void IFrameTipMouseFrame (Frame * frame);
// Places the shown tooltip again when its natural size has changed; each
// layout pass starts with it.
void IFrameTipRefit ();
// The non-client elements of a frame (0 and 0 unless it has the mouse).
void IFrameNonclientGetElements (Frame * frame, uint32_t * clickElement, uint32_t * trackElement);
uint32_t IFrameNonclientCursor (); // the resize cursor shown, 0 for none
void IFrameCursorShowResize (uint32_t cursor);
// The cursor part: counted with every frame record, the frame loop's
// update and drawing, the display size and the cursor show event.
void IFrameCursorCreate (Frame * frame);
void IFrameCursorDestroy (Frame * frame);
void IFrameCursorUpdate ();
void IFrameCursorDraw ();
void IFrameCursorDisplaySize ();
void IFrameCursorRegisterHandlers ();
void IFrameCursorResetForTest ();
void IFrameNonclientResetForTest ();
void IFrameNonclientRedecode (); // titles and labels after a language change
void IFrameNonclientDestroy (Frame * frame);
void IFrameTipDestroy (Frame * frame);
void IFrameTipResetForTest ();
// For tests: the tooltip frame shown (0 none).
FrameId IFrameTipGetShown ();
struct HGrDevice__ * IFrameGetDevice (); // the device given to FrameInit

// For tests: the frame system's module state back to program start (no
// frame may exist).
void IFrameResetForTest ();
