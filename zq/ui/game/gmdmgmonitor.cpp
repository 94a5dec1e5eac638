// The damage monitor: one row per skill that recently hit the watched
// character, with its icon, name and hit count; rows fade 4.75 seconds
// after their last hit and are reused.
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avcharact.h"
#include "zq/char/cli/charagent.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmeffectfloater.h"
#include "zq/ui/game/gmskhelpers.h"
#include "zq/ui/game/gmtipskill.h"
#include "zq/ui/ui.h"

#include <cmath>
#include <vector>

// The agent view posts the damage this client sees taken.
static_assert(UI_MSG_AGENT_DAMAGED == UI_MSG_OWN_DAMAGE && sizeof(GmDamageRecord) == sizeof(AvMsgOwnDamage));

namespace {

// Turns damage messages into a list of rows, one per skill. The monitor's procedure passes each
// record to Damage, which adds to the row of the same skill, or else takes a free row, adds a new
// one, or takes over the row that has gone longest without a hit. A row keeps its own state and is
// reached through the GM_DMG_ROW_MSG messages; it ages itself before each draw, fades, and frees
// itself by setting its skill to 0. Row frames stay in the list after that, ready for the next
// skill.
constexpr uint32_t TEXT_COLOR = 0xffff8080;
constexpr uint32_t TEXT_STYLE = 7;
constexpr float ICON = 32;
// Each row's own icon list; each skill set on the row takes the next of
// its images.
constexpr unsigned ROW_IMAGES = 10;
constexpr uint32_t HEALTH_FLAG_WATCHED = 0x10;

// Width and height are 0 until the first layout. At that height no row fits and there is none to
// reuse, so hits that come earlier are dropped. The code for new rows just counts up, so the id of
// a removed row is not given out again.
struct Monitor {
    FrameId frame;
    float width, height;
    uint32_t nextCode;
};

// A skill of 0 marks a row as free. Age counts the seconds since the last record was set, and
// total is the summed damage of the current skill. The row owns its image list and closes it on
// destroy.
struct Row {
    FrameId frame;
    float age;
    uint32_t hits;
    uint32_t total;
    uint32_t skillId;
    HFrameImageList images;
    unsigned imageIndex;
};

float TextHeight () {
    return 16; // text style 7's line
}

// Half a text line above the icon: 16 / 2 + 32 = 40.
float RowHeight () {
    return TextHeight() / 2 + ICON;
}

FrameId List (const Monitor & m) {
    return FrameGetChild(m.frame, GM_DMG_MONITOR_CHILD_LIST);
}

// Copies the children into a vector first, so that callers can remove or change rows without
// upsetting the walk.
std::vector<FrameId> Rows (FrameId list) {
    std::vector<FrameId> rows;
    for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c))
        rows.push_back(c);
    return rows;
}

GmDamageRecord RowDamage (FrameId row) {
    // Zeroed first, so a child that does not answer looks like a free row.
    GmDamageRecord r = {};
    FrameSendMessage(row, GM_DMG_ROW_MSG_GET_DAMAGE, nullptr, &r);
    return r;
}

float RowAge (FrameId row) {
    float age = 0;
    FrameSendMessage(row, GM_DMG_ROW_MSG_GET_AGE, nullptr, &age);
    return age;
}

void LayoutRows (const Monitor & m) {
    const FrameId list = List(m);
    if (!list)
        return;
    FrameSetRect(list, { 0, 0 }, { m.width, m.height });
    const float r = RowHeight();
    // Whole rows that fit: a height of 200 gives 200 / 40 = 5. Rows beyond the limit below are
    // taken off the end of the list.
    const unsigned k = (unsigned)std::floor(m.height / r);
    std::vector<FrameId> rows = Rows(list);
    while (rows.size() > k + 1) {
        FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE_ITEM, reinterpret_cast<void *>((intptr_t)FrameGetChildId(rows.back())), nullptr);
        rows.pop_back();
    }
}

void Damage (Monitor & m, const GmDamageRecord & d) {
    // Damage without a skill has no row to go to.
    if (!d.skillId)
        return;
    // The id comes with the message and is later used to look up the skill's data, so one past the
    // table is refused before it reaches a row.
    if (d.skillId >= SKILLS) {
        LogMsg(1, "DamageMonitor: damage of skill %u refused", d.skillId);
        return;
    }
    HelpGuideNoteSkill(d.skillId);
    const FrameId list = List(m);
    if (!list)
        return;
    const std::vector<FrameId> rows = Rows(list);
    FrameId empty = 0;
    for (FrameId row : rows) {
        const GmDamageRecord r = RowDamage(row);
        // The whole list is searched for the same skill before a free row is used, which is why a
        // free row is just noted on the way. Otherwise one skill could end up in two rows.
        if (r.skillId == d.skillId) {
            // SET replaces the row's total, so the sum is made here: 30 on the row and a hit of 20
            // send 50. HIT then raises the count and shows it. A row that has begun to fade still
            // has its skill, so it is picked up again too.
            GmDamageRecord sum = { r.amount + d.amount, d.skillId };
            FrameSendMessage(row, GM_DMG_ROW_MSG_SET, &sum, nullptr);
            FrameSendMessage(row, GM_DMG_ROW_MSG_HIT, nullptr, nullptr);
            return;
        }
        if (!r.skillId && !empty)
            empty = row;
    }
    if (empty) {
        // RESET goes first, because the row still has the count of its former skill. It puts the
        // count back to 1 and hides it, and SET then writes the new text.
        FrameSendMessage(empty, GM_DMG_ROW_MSG_RESET, nullptr, nullptr);
        FrameSendMessage(empty, GM_DMG_ROW_MSG_SET, const_cast<GmDamageRecord *>(&d), nullptr);
        return;
    }
    const float r = RowHeight();
    // Adds a row while one more still fits whole. With a height of 100, two rows take 80 and are
    // allowed, while a third would need 120, so the next skill takes over an old row.
    if ((float)(rows.size() + 1) * r <= m.height) {
        CtlFrameListAddItem(list, 0, (int32_t)m.nextCode++, GmDmgMonitorRowProc, const_cast<GmDamageRecord *>(&d));
        return;
    }
    // A monitor lower than one row has none to reuse: the hit is dropped.
    FrameId oldest = 0;
    // Starts below 0 so that a row hit just now, with age 0, can still be chosen. Among equal ages
    // the first in the list wins.
    float age = -1;
    for (FrameId row : rows)
        if (RowAge(row) > age) {
            age = RowAge(row);
            oldest = row;
        }
    if (!oldest)
        return;
    FrameSendMessage(oldest, GM_DMG_ROW_MSG_RESET, nullptr, nullptr);
    FrameSendMessage(oldest, GM_DMG_ROW_MSG_SET, const_cast<GmDamageRecord *>(&d), nullptr);
}

Monitor * MonitorOf (const FrameMsgHdr & hdr) {
    return GmInstanceOf<Monitor>(hdr);
}

Row * RowOf (const FrameMsgHdr & hdr) {
    return GmInstanceOf<Row>(hdr);
}

// True when the row's right edge lies in the last quarter of the screen, past 1200 on a root 1600
// wide. The row is then laid out mirrored and its tooltips are placed differently.
bool RightQuarter (const Row & r) {
    MathVec2 pos, size, screen;
    FrameGetRects(r.frame, &pos, &size, nullptr, nullptr);
    MathVec2 right;
    // The row's rectangle is relative to its parent, so the point is mapped from the parent and
    // not from the row.
    FrameMapPoint(&right, FrameGetParent(r.frame), { pos.x + size.x, pos.y }, 0);
    FrameGetRootSize(&screen);
    return right.x > 0.75f * screen.x;
}

FrameId MakeText (FrameId row, uint32_t style, int32_t child) {
    const FrameId text = FrameCreate(row, style, child, CtlTextProc, nullptr, nullptr);
    CtlTextSetColor(text, TEXT_COLOR);
    FrameSetTextStyle(text, TEXT_STYLE);
    FrameSendMessage(text, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)16), nullptr);
    // The texts give up their mouse flags; the icon is the part of a row that is set up for
    // hovering.
    FrameSetMouseFlags(text, 0, 0xffffffff);
    return text;
}

// Rewrites the text just, and leaves showing or hiding the count to RESET and HIT.
void CountText (const Row & r) {
    if (const FrameId count = FrameGetChild(r.frame, GM_DMG_ROW_CHILD_COUNT))
        CtlTextSetCodedText(count, TextEncodeFormat(GM_DMG_TEXT_HITS, 1, r.hits, 0));
}

void SetFromRecord (Row & r, const GmDamageRecord & d) {
    // Brings the row back to full opacity, which also turns round a fade that Age had started.
    FrameFade(r.frame, 1, 1, 0.25f, 4);
    r.age = 0;
    r.total = d.amount;
    // An id outside the table is stored as 0, which leaves the row free and without an icon.
    r.skillId = d.skillId < SKILLS ? d.skillId : 0;
    if (const FrameId pop = FrameGetChild(r.frame, GM_DMG_ROW_CHILD_POP))
        FrameDestroy(pop);
    HGrModel model = nullptr;
    if (r.images && r.skillId) {
        // Goes round the row's ten images. The index starts at 9, so the first skill gets (9 + 1)
        // % 10 = 0.
        r.imageIndex = (r.imageIndex + 1) % ROW_IMAGES;
        UiIconSetSkillImage(r.images, r.imageIndex, r.skillId, 0);
        MathVec2 texDims = {}, texPos = {};
        if (HGrMaterial material = FrameImageListGetImage(r.images, r.imageIndex, &texDims, &texPos)) {
            model = SkillImageCreateQuadModel({ 0, 0, 1, 1 }, material, texPos, texDims);
            // The material handle is closed here whether or not a model was made from it.
            HandleClose(material);
        }
    }
    if (model) {
        static const GmFloaterScalarKey s_opacity[] = { { 0, GM_FLOATER_INTERP_HOLD, 1.0f } };
        // Ten keys 0.05 s apart (each key gives the time since the one
        // before it).
        static const GmFloaterPointKey s_position[] = {
            { 0, GM_FLOATER_INTERP_CUBIC, 16, 16 },
            { 0.05f, GM_FLOATER_INTERP_CUBIC, 16, 16 },
            { 0.05f, GM_FLOATER_INTERP_CUBIC, 16, 16 },
            { 0.05f, GM_FLOATER_INTERP_CUBIC, 16, 16 },
            { 0.05f, GM_FLOATER_INTERP_CUBIC, 16, 16 },
            { 0.05f, GM_FLOATER_INTERP_CUBIC, 16, 16 },
            { 0.05f, GM_FLOATER_INTERP_CUBIC, 16, 16 },
            { 0.05f, GM_FLOATER_INTERP_CUBIC, 16, 16 },
            { 0.05f, GM_FLOATER_INTERP_CUBIC, 16, 16 },
            { 0.05f, GM_FLOATER_INTERP_CUBIC, 16, 16 },
        };
        // The icon pops: size 8 at the start, 48 after 0.05 s and 32, its normal size, after 0.1
        // s. The position keys hold it at 16, 16, the middle of the 32 wide icon square. The key
        // arrays are static, so the pointers in the create record stay good after this call.
        static const GmFloaterScalarKey s_scale[] = { { 0, GM_FLOATER_INTERP_HOLD, 8 }, { 0.05f, GM_FLOATER_INTERP_CUBIC, 48 }, { 0.05f, GM_FLOATER_INTERP_CUBIC, 32 } };
        GmEffectFloaterCreate create = { model, { 0, 0, 1, 1 }, { 1, 1 }, s_opacity, 1, s_position, 10, s_scale, 3 };
        const FrameId pop = FrameCreate(r.frame, 0x100, GM_DMG_ROW_CHILD_POP, GmEffectFloaterProc, &create, nullptr);
        // Closed after the floater is created, because the create record refers to the model.
        HandleClose(model);
        if (FrameIsValid(pop)) {
            const TipSkillMsgCreate tip = { r.skillId, 0, TIP_SKILL_POWER_RANGE, 0, 0 };
            FrameSetTooltip(pop, 0, GmTipSkillProc, &tip, sizeof(tip));
            // The icon is a new frame each time, so its tooltip side is chosen here; the layout
            // sets the side for the row itself.
            if (RightQuarter(r))
                FrameSetTooltipPlacement(pop, 10, 12, { 0, 0 });
            else
                FrameSetTooltipPlacement(pop, 12, 10, { 0, 0 });
            FrameSetMouseFlags(pop, FRAME_MOUSE_HOVER, 0xffffffff);
        }
    }
    // The skill id is below SKILLS by now, so the lookup stays inside the table.
    if (const FrameId name = FrameGetChild(r.frame, GM_DMG_ROW_CHILD_NAME))
        CtlTextSetCodedText(name, TextEncode(ConstSkillGetData(r.skillId).NameText()));
    CountText(r);
    FrameInvalidate(r.frame);
}

// Places icon, count and name from one edge inward, mirrored near the right of the screen. Each
// step takes its strip off the margins, so the order of the steps sets the order on the row.
void RowLayout (Row & r, float w, float h) {
    // Written as a negated test so that a size that is not a number is turned away along with zero
    // and negative ones.
    if (!(w > 0) || !(h > 0))
        return;
    const bool right = RightQuarter(r);
    if (right)
        FrameSetTooltipPlacement(r.frame, 12, 12, { -32, 0 });
    else
        FrameSetTooltipPlacement(r.frame, 10, 10, { 32, 0 });
    const float x = TextHeight() / 2;
    MathRect margins = { 0, 0, w, h };
    FrameMarginsConsume(x, 1, &margins);
    if (const FrameId pop = FrameGetChild(r.frame, GM_DMG_ROW_CHILD_POP)) {
        const float px = right ? margins.x1 - ICON : margins.x0;
        FrameSetRect(pop, { px, margins.y1 - ICON }, { ICON, ICON });
    }
    FrameMarginsConsume(x + ICON, right ? 8 : 4, &margins);
    if (const FrameId count = FrameGetChild(r.frame, GM_DMG_ROW_CHILD_COUNT)) {
        FrameMarginsParams params = {};
        FrameMarginsPlace(count, right ? 0x8a : 0x86, &margins, &params);
    }
    FrameMarginsConsume(2 * x, right ? 8 : 4, &margins);
    if (const FrameId name = FrameGetChild(r.frame, GM_DMG_ROW_CHILD_NAME)) {
        // The icon takes 40 and the count 16, so the name has the row's width less 56. At 200 it
        // gets 144 and is shown; at 150 it would get 94, under the 100 it needs, and is hidden.
        const bool room = margins.x1 - margins.x0 >= 100;
        FrameShow(name, room);
        if (room) {
            FrameMarginsParams params = {};
            FrameMarginsPlace(name, right ? 0x0a : 0x06, &margins, &params);
        }
    }
}

void Age (Row & r, float elapsed) {
    // Age grows even while one of the tests below holds the row, so a row that was held for long
    // starts to fade as soon as it is let go.
    r.age += elapsed;
    const unsigned self = CharCliAgentGetControlled();
    CharStatInfo health = {};
    AvGetHealth(self, &health);
    // Outside observer mode this health flag keeps the rows up for as long as it is set.
    if (!MissionCliIsObserver() && (health.status & HEALTH_FLAG_WATCHED))
        return;
    const FrameId pop = FrameGetChild(r.frame, GM_DMG_ROW_CHILD_POP);
    // A row whose icon is under the mouse does not fade, so its tooltip can be read.
    if (pop && FrameIsMouseOver(pop))
        return;
    if (r.skillId && r.age > GM_DMG_ROW_FADE_AGE) {
        // The fade is started from full opacity alone. Without the test it would be started again
        // on each frame that follows.
        if (FrameGetOpacity(r.frame) >= 1)
            FrameFade(r.frame, 1, 0, 0.25f, 0);
        // Nearly invisible, the row gives up its skill and becomes free for Damage. The condition
        // above then fails, so nothing more happens until a new record is set.
        if (FrameGetOpacity(r.frame) < 0.05f)
            r.skillId = 0;
        FrameInvalidate(r.frame);
    }
}

} // namespace

// Owns the Monitor from create to destroy. After destroy the instance pointer is null, so that
// message goes on to the default procedure without touching the deleted object, as does anything
// that comes before create.
int32_t GmDmgMonitorProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!*hdr.param);
            *hdr.param = new Monitor{ hdr.frameId, 0, 0, 0 };
            FrameSubscribe(hdr.frameId, UI_MSG_AGENT_DAMAGED);
            const FrameId list = FrameCreate(hdr.frameId, 0, GM_DMG_MONITOR_CHILD_LIST, CtlFrameListProc, nullptr, nullptr);
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            // Monitor and list clear their mouse flags as well, so the area they cover does not
            // act on the mouse.
            if (list)
                FrameSetMouseFlags(list, 0, 0xffffffff);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            delete MonitorOf(hdr);
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    Monitor * m = MonitorOf(hdr);
    if (!m)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case UI_MSG_AGENT_DAMAGED:
            if (msg)
                Damage(*m, *static_cast<const GmDamageRecord *>(msg));
            return 0;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            // An empty layout is ignored, and the last real size goes on deciding how many rows
            // fit.
            if (l->width > 0 && l->height > 0) {
                m->width = l->width;
                m->height = l->height;
                LayoutRows(*m);
            }
            return 1;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmDmgMonitorRowProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!*hdr.param);
            // The create message holds a pointer to the create parameter, hence the two steps.
            // Without a record the row starts out free.
            const auto * d = msg ? static_cast<const GmDamageRecord *>(*static_cast<void **>(msg)) : nullptr;
            Row * r = new Row{ hdr.frameId, 0, 1, 0, 0, UiIconCreateImageList(ROW_IMAGES, 0), ROW_IMAGES - 1 };
            *hdr.param = r;
            // Both texts have to exist before SetFromRecord, which looks them up to fill them. The
            // count stays hidden until a second hit of the same skill.
            MakeText(hdr.frameId, 0x100, GM_DMG_ROW_CHILD_NAME);
            FrameShow(MakeText(hdr.frameId, 0x8101, GM_DMG_ROW_CHILD_COUNT), 0);
            FrameSubscribe(hdr.frameId, FRAME_MSG_PRE_DRAW);
            if (d)
                SetFromRecord(*r, *d);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            if (Row * r = RowOf(hdr)) {
                HandleCloseSafe(r->images);
                delete r;
            }
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    Row * r = RowOf(hdr);
    if (!r)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case GM_DMG_ROW_MSG_RESET:
            // A row that is taken over starts with the hit that took it, so the count is 1 and not
            // 0.
            r->hits = 1;
            if (const FrameId count = FrameGetChild(hdr.frameId, GM_DMG_ROW_CHILD_COUNT))
                FrameShow(count, 0);
            return 0;
        case GM_DMG_ROW_MSG_GET_AGE:
            if (result)
                *static_cast<float *>(result) = r->age;
            return 0;
        case GM_DMG_ROW_MSG_GET_DAMAGE:
            if (result)
                *static_cast<GmDamageRecord *>(result) = { r->total, r->skillId };
            return 0;
        case GM_DMG_ROW_MSG_HIT:
            ++r->hits;
            CountText(*r);
            if (const FrameId count = FrameGetChild(hdr.frameId, GM_DMG_ROW_CHILD_COUNT))
                FrameShow(count, 1);
            return 0;
        case GM_DMG_ROW_MSG_SET:
            if (msg)
                SetFromRecord(*r, *static_cast<const GmDamageRecord *>(msg));
            return 0;
        case FRAME_MSG_PRE_DRAW:
            if (msg)
                Age(*r, static_cast<const FrameMsgPreDraw *>(msg)->renderSeconds);
            // Leaves the switch instead of returning, so the default procedure sees the draw
            // message too.
            break;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            RowLayout(*r, l->width, l->height);
            return 1;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            // A width of 0 states no wish of its own; the height is what stacks the rows 40 apart.
            if (m->size)
                *m->size = { 0, RowHeight() };
            return 1;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
