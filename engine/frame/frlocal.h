// Shared by engine/frame/*.cpp and its tests: the frame record and its
// parts, and the frame system's internal operations.
#pragma once

#include "engine/frame/frame.h"

#include "base/rtl/array.h"
#include "base/rtl/hash.h"
#include "base/rtl/list.h"

#include <cstdint>

#ifndef arrsize
#define arrsize(a) (sizeof(a) / sizeof((a)[0]))
#endif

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

// The content part: the models of the frame's content layers.
struct FrameContentModel {
    uint32_t layer;
    HGrModel model;
};

class CContent {
public:
    TArray<FrameContentModel> m_models;

    void AddModel (uint32_t layer, HGrModel model);
    unsigned CountModels (uint32_t layer) const;
    // Closes every model.
    void Teardown ();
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

// The frame record, its parts in construction order.
struct Frame {
    CContent content;
    int32_t formSpec = -1;
    uint32_t formHash = 0xFFFFFFFF;
    CMsg msg;
    CRelation relation;
    CState state;
    uint32_t style;
    CTimer timer;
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

// Content.
void FrameAddMaterialContent (FrameId frameId, uint32_t layer, struct HGrMaterial__ * material, const float rect[4], HGrModel * model);

// For tests: the frame system's module state back to program start (no
// frame may exist).
void IFrameResetForTest ();
