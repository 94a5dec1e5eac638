// The registry of view records, their partition and the manager's frame.
#include "zq/agentview/avmanager.h"

#include "zq/agentview/avchar.h"
#include "zq/agentview/avcharact.h"
#include "zq/agentview/avcharbar.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/aveffect.h"
#include "zq/agentview/avmannequin.h"
#include "zq/agentview/avpick.h"
#include "zq/agentview/avselect.h"
#include "zq/agentview/avutil.h"

#include "base/rtl/math.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charplayer.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"

#include "engine/gr/grtrans.h"
#include "engine/map/map.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/handle.h"

#include <cmath>

namespace {

// Indexed directly by agent id, with null in the free slots, so a lookup is one bounds check and
// one read. Slot 0 is not meant to hold a record, because ManagerAdd asserts a nonzero id.
TArray<AvAgent *> s_records;
// Both lists thread through the same link in the record, so a record can be in only one of them at
// a time, and a single unlink removes it whichever list holds it.
TList<AvAgent> s_charList(LinkOffsetOf(&AvAgent::m_managerLink));
TList<AvAgent> s_otherList(LinkOffsetOf(&AvAgent::m_managerLink));
TPartition<AvAgent> s_partition;
TArray<HModel> s_deferredCloses;
// Working space for ManagerQueryRect, kept between calls to reuse its allocation. It must be empty
// whenever no query is running.
TArray<AvAgent *> s_scratch;
TArray<HGrModel> s_frameModels;
// 0 while the records are shown, and minus the nesting depth while they are hidden.
int32_t s_hideCounter;
uint32_t s_flags;
// Destroying a record does not reset this id, so it can name an empty slot. Read it through
// ManagerGetFocusAgent, which checks the registry.
AgentId s_focusAgent;
uint32_t s_focusMarker;
MathVec3 s_focusPoint;
uint32_t s_tagAlwaysMask;
uint32_t s_tagNearbyMask;
int32_t s_alertCount;
void * s_floaterContext;
unsigned s_visRange;
bool s_partitionReady;
// The stamp of the last draw's visibility marks.
uint32_t s_visStamp = PARTITION_STAMP_NONE;
MathVec3 s_eye;
MathVec3 s_target;

void File (AvAgent * record) {
    // Without a partition nothing is filed. A record added that early is filed by the first
    // ManagerUpdate after the partition is ready.
    if (s_partitionReady) {
        const MathVec3 & p = record->GetPosition();
        PartitionUpdateCircle(&s_partition, record, { p.x, p.y }, record->GetRadius());
    }
}

void SetTagFlag (AvAgent * record, uint32_t bit, uint32_t mask) {
    // A zero mask clears the bit without running the filter.
    record->SetFlag(bit, mask != 0 && record->FilterTest(mask, nullptr) != 0);
}

void ForEach (void (*f)(AvAgent *)) {
    for (unsigned id = 0; id < s_records.Count(); ++id)
        if (AvAgent * record = s_records[id])
            f(record);
}

void CloseFrameModels () {
    for (HGrModel model : s_frameModels)
        HandleClose(model);
    s_frameModels.ArraySetCount(0);
}

void DrawList (TList<AvAgent> & list, float seconds, uint32_t stamp) {
    for (AvAgent * record = list.Head(); record; record = list.ListNext(record)) {
        // A mark counts only if it equals this draw's stamp, so marks left by earlier draws need
        // no clearing. One matching mark of the two is enough to draw.
        const bool skip = record->m_visMark[0] != stamp && record->m_visMark[1] != stamp;
        const unsigned start = s_frameModels.Count();
        // Called for unseen records too, with skip telling Animate so, and its time step is passed
        // either way.
        const unsigned drawn = record->Animate(skip, seconds, &s_frameModels);
        // The models append what they draw without a reference of the
        // list's: the manager takes its own, so that a record destroyed
        // before the next draw leaves them alive.
        for (unsigned i = start; i < s_frameModels.Count(); ++i)
            s_frameModels[i] = HandleDuplicateAs(s_frameModels[i]);
        // The record keeps its models as a range of the frame list: if the list grows from 12 to
        // 15, it stores start 12 and count 3. Both are 16-bit, so the list must stay below 65536
        // entries, and the range means nothing once the list is rebuilt.
        if (drawn) {
            record->m_drawnModelStart = (uint16_t)start;
            record->m_drawnModelCount = (uint16_t)(s_frameModels.Count() - start);
        } else {
            record->m_drawnModelStart = record->m_drawnModelCount = 0;
        }
    }
}

} // namespace

void AvSetCamera (const MathVec3 & eye, const MathVec3 & target) {
    s_eye = eye;
    s_target = target;
}

MathVec2 AvGetViewDirection2d () {
    const float dx = s_target.x - s_eye.x, dy = s_target.y - s_eye.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Eye (0, 0) and target (3, 4) give length 5 and direction (0.6, 0.8). The test avoids a
    // division by zero when the two points share x and y.
    return length > 0 ? MathVec2{ dx / length, dy / length } : MathVec2{ 1, 0 };
}

const MathVec3 & AvGetCameraEye () {
    return s_eye;
}

float AvGetCameraDistance (const MathVec3 & point) {
    const MathVec3 d = MathSub3(point, s_eye);
    return std::sqrt(MathDot3(d, d));
}

void ManagerInit () {
    PartitionInit(&s_partition);
    // The partition reaches its link inside the record through this offset, so a filed record must
    // be removed from the partition before its memory is freed.
    s_partition.m_objectOffset = LinkOffsetOf(&AvAgent::m_partitionLink);
    s_partition.m_stamp = 0;
    MapRect rect;
    MapGetRect(&rect);
    PartitionCreate(&s_partition, { rect.x0, rect.y0, rect.x1, rect.y1 }, MANAGER_PARTITION_CHUNK);
    // The range in cells, rounded up so that it never falls short of the distance. Cells 96 units
    // wide would give 5000 / 96 = 52.08, hence 53.
    s_visRange = (unsigned)std::ceil(MANAGER_VIS_RANGE * s_partition.m_invCellSize);
    s_partitionReady = true;
    s_focusPoint = {};
    s_focusAgent = 0;
    s_focusMarker = 0;
    s_tagAlwaysMask = s_tagNearbyMask = 0;
    s_alertCount = 0;
    s_flags = 0;
    s_hideCounter = 0;
}

void ManagerAdd (AvAgent * record) {
    AgentId id = record->GetAgent();
    ASSERT(id);
    ASSERT(!ManagerFindAgent(id));
    // Growing nulls the new slots, because lookups and walks take any non-null slot for a live
    // record. With 5 slots and id 9, the array grows to 10 and slots 5 to 9 are nulled before slot
    // 9 is filled.
    if (id >= s_records.Count()) {
        unsigned old = s_records.Count();
        s_records.ArraySetCount(id + 1);
        for (unsigned i = old; i <= id; ++i)
            s_records[i] = nullptr;
    }
    s_records[id] = record;
    (record->GetType() == AV_TYPE_CHAR ? s_charList : s_otherList).ListLinkTail(record);
    File(record);
    // The mask setters walk only the records registered at that moment, so a record arriving later
    // has to be tested against the current masks here.
    if (s_tagAlwaysMask && record->FilterTest(s_tagAlwaysMask, nullptr))
        record->SetFlag(AV_FLAG_TAG_ALWAYS, true);
    if (s_tagNearbyMask && record->FilterTest(s_tagNearbyMask, nullptr))
        record->SetFlag(AV_FLAG_TAG_NEARBY, true);
}

void ManagerDestroyAgent (AvAgent * record) {
    AgentId id = record->GetAgent();
    ASSERT(ManagerFindAgent(id) == record);
    // The outside references are dropped first, while the record is still registered and its id
    // can still be looked up. The delete comes last, after the lists, the registry and the
    // partition have let go of it.
    if (record->m_selectLink.IsLinked())
        CycleTargetRemove(record);
    if (record->TestFlags(AV_FLAG_UNDER_CURSOR))
        AvPickForget(record);
    SelectOnAgentDestroyed(id, record->GetType() == AV_TYPE_CHAR);
    AvEffectForgetAgent(id);
    record->Flush();
    record->m_managerLink.LinkUnlink();
    s_records[id] = nullptr;
    // Trailing empty slots are trimmed to keep the count at the highest occupied id + 1. With
    // records at 3 and 7, destroying 7 starts at 7, steps back over 6, 5 and 4, and leaves a count
    // of 4. Destroying 3 instead leaves the count at 8.
    if (id + 1 == s_records.Count()) {
        unsigned count = id;
        while (count && !s_records[count - 1])
            --count;
        s_records.ArrayTruncate(count);
    }
    if (s_partitionReady)
        PartitionRemove(&s_partition, record);
    delete record;
}

AvAgent * ManagerFindAgent (AgentId agent) {
    return agent < s_records.Count() ? s_records[agent] : nullptr;
}

static AvAgent * FindOfType (AgentId agent, uint32_t type) {
    AvAgent * record = ManagerFindAgent(agent);
    return record && record->GetType() == type ? record : nullptr;
}

AvAgent * ManagerFindChar (AgentId agent) {
    return FindOfType(agent, AV_TYPE_CHAR);
}

AvAgent * ManagerFindGadget (AgentId agent) {
    return FindOfType(agent, AV_TYPE_GADGET);
}

AvAgent * ManagerFindItem (AgentId agent) {
    return FindOfType(agent, AV_TYPE_ITEM);
}

unsigned ManagerGetCount () {
    return s_records.Count();
}

void ManagerShutdown () {
    // ManagerDestroyAgent shrinks the array during this walk, so the count must be read again on
    // each pass. With records at 2 and 5, destroying 5 trims the array to 0 and ends the loop.
    for (unsigned id = 0; id < s_records.Count(); ++id)
        if (AvAgent * record = s_records[id])
            ManagerDestroyAgent(record);
    s_records.ArraySetAlloc(0, 0);
    CycleTargetReset();
    // Done after the records are gone, so that a model queued while one was being destroyed is
    // closed as well.
    for (HModel model : s_deferredCloses)
        HandleClose(model);
    s_deferredCloses.ArraySetAlloc(0, 0);
    CloseFrameModels();
    s_frameModels.ArraySetAlloc(0, 0);
    s_scratch.ArraySetAlloc(0, 0);
    // The flag stays set until here because ManagerDestroyAgent needs it to take each record out
    // of the partition.
    if (s_partitionReady) {
        PartitionRemoveAll(&s_partition);
        PartitionClear(&s_partition);
        s_partitionReady = false;
    }
    // Makes ManagerIsVisible answer false until another draw has marked the records.
    s_visStamp = PARTITION_STAMP_NONE;
}

void ManagerUpdate (float seconds) {
    for (HModel model : s_deferredCloses)
        HandleClose(model);
    s_deferredCloses.ArraySetCount(0);
    CharVisAdvanceAll(seconds);
    // Actions queued too long ago play out before the records move on.
    CharActionsCheckCongestion();
    for (unsigned id = 0; id < s_records.Count(); ++id) {
        if (AvAgent * record = s_records[id]) {
            // The position or radius may change in Update, so filing comes after it. File then
            // reads the record, so Update must not destroy the record it is running on.
            record->Update(seconds);
            File(record);
        }
    }
}

void ManagerDraw (float seconds, TArray<HGrModel> * models) {
    CharMarkerAdvance(seconds);
    CloseFrameModels();
    uint32_t stamp = PARTITION_STAMP_NONE;
    if (s_partitionReady) {
        const unsigned level = MANAGER_VIS_LEVEL_SHIFT;
        const uint32_t * end;
        const uint32_t * mask0 = MapGetVisList(1, level, &end);
        const uint32_t * mask1 = MapGetVisList(0, level, &end);
        PartitionGatherVisibleCells(&s_partition, { s_eye.x, s_eye.y }, level, s_visRange, mask0, mask1);
        // A fresh stamp outdates the earlier marks at once. If the last draw used 7 and this one
        // gets 8, a record outside the visible cells still holds 7 and is skipped.
        stamp = IPartitionNextStamp(&s_partition);
        for (IPartition::Cell * cell : s_partition.m_result) {
            // A circle that overlaps several cells can bring the same record up more than once;
            // writing the same stamp again changes nothing.
            for (IPartition::Tag * tag = cell->m_tags.Head(); tag; tag = cell->m_tags.ListNext(tag)) {
                AvAgent * record = static_cast<AvAgent *>(tag->m_object);
                if (cell->m_user & 1)
                    record->m_visMark[0] = stamp;
                if (cell->m_user & 2)
                    record->m_visMark[1] = stamp;
            }
        }
    }
    s_visStamp = stamp;
    if (s_charList.Head()) {
        // The characters draw inside transform levels of their own; the
        // models they append to the frame's list take the view state then.
        const unsigned first = s_frameModels.Count();
        GrTransformPush(1);
        GrTransformPush(0);
        DrawList(s_charList, seconds, stamp);
        GrTransformPop(1);
        GrTransformPop(0);
        // Binds only the models the characters have just added, and is passed over when they added
        // none.
        if (s_frameModels.Count() > first)
            GrModelBindTransforms(s_frameModels.Count() - first, s_frameModels.Ptr() + first);
    }
    DrawList(s_otherList, seconds, stamp);
    // The mannequins' models follow the records' (they keep no range), as
    // frame models of their own.
    const unsigned mannequins = s_frameModels.Count();
    MannequinDrawAll(s_eye, &s_frameModels);
    for (unsigned i = mannequins; i < s_frameModels.Count(); ++i)
        s_frameModels[i] = HandleDuplicateAs(s_frameModels[i]);
    // The caller owns a reference of every model appended, and closes it.
    for (HGrModel model : s_frameModels)
        models->ArrayAdd(HandleDuplicateAs(model));
}

bool ManagerIsVisible (const AvAgent * record) {
    // The first test keeps a record whose marks equal the no-stamp value from counting as visible
    // when no draw has marked anything.
    return s_visStamp != PARTITION_STAMP_NONE && (record->m_visMark[0] == s_visStamp || record->m_visMark[1] == s_visStamp);
}

const TArray<HGrModel> & ManagerGetFrameModels () {
    return s_frameModels;
}

void ManagerEnumAgents (uint32_t mask, TArray<AgentId> * ids) {
    for (unsigned id = 0; id < s_records.Count(); ++id)
        if (AvAgent * record = s_records[id])
            if (record->FilterTest(mask, nullptr))
                ids->ArrayAdd(id);
}

void ManagerQueryRect (const MathRect & rect, uint32_t mask, TArray<AgentId> * ids) {
    if (!s_partitionReady)
        return;
    // The shared array makes the query non-reentrant: a FilterTest that called back into it would
    // trip this assert.
    ASSERT(!s_scratch.Count());
    // Gathered by the partition link's own stamp, so the draw's marks
    // stand until the next draw.
    PartitionGatherCells(&s_partition, PartitionGetCellRect(&s_partition, rect));
    // Reads the cells that the gather above left in the partition. Records are not tested against
    // the rectangle itself afterwards, so one that merely shares a cell with it can be returned.
    PartitionGatherObjects(&s_partition, &s_scratch);
    for (AvAgent * record : s_scratch)
        if (record->FilterTest(mask, nullptr))
            ids->ArrayAdd(record->GetAgent());
    s_scratch.ArraySetCount(0);
}

void ManagerHideAgents () {
    // Only the outermost hide touches the records. Hide, hide, show runs 0, -1, -2, -1 and leaves
    // them hidden; one more show reaches 0 and reveals them.
    if (s_hideCounter == 0) {
        SelectEnable(false);
        ForEach([] (AvAgent * record) { record->SetFlag(AV_FLAG_HIDDEN, true); });
        s_hideCounter = -1;
    } else {
        --s_hideCounter;
    }
}

void ManagerShowAgents () {
    if (++s_hideCounter == 0) {
        ForEach([] (AvAgent * record) { record->SetFlag(AV_FLAG_HIDDEN, false); });
        SelectEnable(true);
    }
}

bool ManagerAgentsShown () {
    return s_hideCounter >= 0;
}

void ManagerSetTagAlwaysMask (uint32_t mask) {
    // Setting the same mask again does no work, so it does not pick up a record whose filter
    // result has changed; ManagerRefreshTagFlags does that for one record.
    if (mask == s_tagAlwaysMask)
        return;
    // Stored before the walk because the lambda captures nothing and reads the mask from here.
    s_tagAlwaysMask = mask;
    ForEach([] (AvAgent * record) { SetTagFlag(record, AV_FLAG_TAG_ALWAYS, s_tagAlwaysMask); });
}

void ManagerSetTagNearbyMask (uint32_t mask) {
    if (mask == s_tagNearbyMask)
        return;
    s_tagNearbyMask = mask;
    ForEach([] (AvAgent * record) { SetTagFlag(record, AV_FLAG_TAG_NEARBY, s_tagNearbyMask); });
}

void ManagerRefreshTagFlags (AvAgent * record) {
    SetTagFlag(record, AV_FLAG_TAG_ALWAYS, s_tagAlwaysMask);
    SetTagFlag(record, AV_FLAG_TAG_NEARBY, s_tagNearbyMask);
}

void ManagerSetFlags (uint32_t bits) {
    s_flags |= bits;
}

void ManagerClearFlags (uint32_t bits) {
    s_flags &= ~bits;
}

bool ManagerTestFlags (uint32_t bits) {
    // True when at least one of the given bits is set, not only when they all are; 0 gives false.
    return (s_flags & bits) != 0;
}

bool ManagerIsViewingOther () {
    return MissionCliIsObserver() || (s_flags & MANAGER_FLAG_VIEWING_OTHER);
}

void ManagerSetFocusAgent (AgentId agent) {
    // Looked up before the focus id is overwritten, so that the previous record's tag flags can be
    // refreshed at the end. The refresh waits until the new focus is stored, so a filter that asks
    // for the focus gets the new one.
    AvAgent * old = ManagerFindAgent(s_focusAgent);
    if (IAgentView::CCharData * character = CharViewFind(s_focusAgent))
        character->SetFocus(false);
    s_focusAgent = agent;
    // An agent and a marker never hold the focus together; each setter zeroes the other's id.
    s_focusMarker = 0;
    if (IAgentView::CCharData * character = CharViewFind(agent))
        character->SetFocus(true);
    // Whether the camera follows someone other than this client's own
    // character.
    if (agent != CharCliPlayerGetAgent(MissionCliGetPlayerId()))
        s_flags |= MANAGER_FLAG_VIEWING_OTHER;
    else
        s_flags &= ~MANAGER_FLAG_VIEWING_OTHER;
    if (old)
        ManagerRefreshTagFlags(old);
    if (AvAgent * record = ManagerFindAgent(agent))
        if (record != old)
            ManagerRefreshTagFlags(record);
}

AgentId ManagerGetFocusAgent () {
    return ManagerFindAgent(s_focusAgent) ? s_focusAgent : 0;
}

bool ManagerSetFocusMarker (uint32_t marker) {
    CharMarker known;
    if (!marker || !CharCliMarkerGet(marker, &known)) {
        AvLog(2, "Focus on unknown marker %u refused", marker);
        return false;
    }
    AvAgent * old = ManagerFindAgent(s_focusAgent);
    if (IAgentView::CCharData * character = CharViewFind(s_focusAgent))
        character->SetFocus(false);
    // A marker is never the player's own character, so the flag is set without the comparison that
    // ManagerSetFocusAgent makes.
    s_flags |= MANAGER_FLAG_VIEWING_OTHER;
    s_focusAgent = 0;
    s_focusMarker = marker;
    // The height is looked up from the map at the marker's position and plane.
    s_focusPoint = { known.x, known.y, MapGetAltitude({ known.x, known.y, known.plane, 0 }, 0) };
    if (old)
        ManagerRefreshTagFlags(old);
    return true;
}

uint32_t ManagerGetFocusMarker () {
    return s_focusMarker;
}

void ManagerSetFocusPoint (const MathVec3 & point) {
    // Moves the point only; the focused agent or marker stays as it is.
    s_focusPoint = point;
}

const MathVec3 & ManagerGetFocusPoint () {
    return s_focusPoint;
}

void ManagerAddAlert () {
    // A count rather than a flag, so overlapping alerts hold: after two adds and one release the
    // alert is still on.
    ++s_alertCount;
}

void ManagerReleaseAlert () {
    if (s_alertCount == 0) {
        AvLog(2, "Alert released at 0");
        return;
    }
    --s_alertCount;
}

bool ManagerIsAlert () {
    return s_alertCount != 0;
}

void ManagerReleaseModelLater (HModel model) {
    // The manager closes the handle once for each time it is queued, so the caller hands over a
    // reference and must not close it too.
    s_deferredCloses.ArrayAdd(model);
}

void ManagerSetFloaterContext (void * context) {
    // Only the pointer is kept. The manager does not free it, and neither ManagerInit nor
    // ManagerShutdown resets it.
    s_floaterContext = context;
}

void * ManagerGetFloaterContext () {
    return s_floaterContext;
}
