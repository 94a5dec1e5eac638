// The template summary and its two parts: the skill part (eight skill
// icons, the profession line and the attribute line) and the equipment
// part (a column of an item and its upgrades per entry, and the profession
// the armour needs).
#include "zq/ui/game/templates/templates.h"

#include "zq/ui/game/controls/itemctl.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmtipskill.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t CAPTION_COLOR = 0xFFFFEAB8;
constexpr uint32_t CAPTION_TEXT_STYLE = 7;
// ShowPart turns the summary's compact style into this bit on the part it creates, and the parts
// test only their own style.
constexpr uint32_t PART_STYLE_COMPACT = 0x1000;
// Private messages from the summary to its part. The agent travels as a value inside the pointer,
// the record as a pointer to the Summary's copy, which the part copies in turn.
constexpr uint32_t PART_MSG_SET_AGENT = 70;
constexpr uint32_t PART_MSG_SET_RECORD = 71;
// The shown values equal the template types, so a type can be handed straight to ShowPart. The
// part's child id is the value plus 1, and SHOWN_NONE is one past the last type.
constexpr unsigned SHOWN_SKILL = ACCOUNT_TEMPLATE_TYPE_SKILL;
constexpr unsigned SHOWN_EQUIP = ACCOUNT_TEMPLATE_TYPE_EQUIP;
constexpr unsigned SHOWN_NONE = ACCOUNT_TEMPLATE_TYPES;
constexpr uint32_t MISSION_FLAG_PVP_SKILLS = 0x40000;
constexpr unsigned MISSION_TYPE_PVP = 4;
constexpr float GAP = 2;
constexpr float COMPACT_ICON = 32;
constexpr float ITEM_ICON_WIDTH = 29.25f;
constexpr float ITEM_ICON_HEIGHT = 36;
constexpr float COMPACT_EQUIP_WIDTH = 400;

// A coded text held by a frame's state.
void Assign (TArray<wchar_t> * to, const wchar_t coded[]) {
    // Emptied first, so a null or empty text leaves a count of 0, which callers read as "not set".
    // Otherwise the count includes the terminator.
    to->ArraySetCount(0);
    if (coded && *coded)
        to->ArrayAssign(coded, StrLen(coded) + 1);
}

struct Summary {
    // The state behind a summary frame, kept in the frame's param. Members without an initializer
    // still start at zero because the object is created with Summary().
    FrameId frame;
    uint32_t agent;
    // Tells which of the two records below is current and which part child exists. Only ShowPart
    // changes it, so that the value and the child stay in step.
    unsigned shown = SHOWN_NONE;
    AccountTemplateDataEquip equip = {};
    AccountTemplateDataSkill skill = {};
    // Nonzero while a stored template is shown; Refresh then reads the record again from the
    // account. Zero means the record was handed in directly, or there is none.
    uint32_t templateId;
    // Plain characters, unlike the coded caption below, so it has to pass through PlainText before
    // display.
    TArray<wchar_t> name;
    TArray<wchar_t> caption;
};

bool Compact (FrameId frame) {
    return FrameTestStyles(frame, TEMPLATES_SUMMARY_STYLE_COMPACT) != 0;
}

void PlainText (const wchar_t text[], TArray<wchar_t> * out) {
    // Wraps raw characters as a literal parameter, which yields the coded form that the text
    // children take.
    TextEncodeFormatTo(out, TEMPLATES_TEXT_PLAIN, TEXT_PARAM_LITERAL_FIRST, text, 0);
}

// A text child of the frame made, set or removed.
void SetTextChild (FrameId parent, int32_t childId, FrameProc proc, const wchar_t coded[]) {
    // The child exists only while it has text. Stack passes over a missing child, so an absent
    // error or caption takes up no room.
    FrameId child = FrameGetChild(parent, childId);
    if (!coded || !*coded) {
        if (child)
            FrameDestroy(child);
        return;
    }
    if (!child) {
        child = FrameCreate(parent, 0, childId, proc, nullptr, nullptr);
        if (!child)
            return;
        // Colour and text style are set once, at creation; later calls only replace the text.
        if (childId == TEMPLATES_SUMMARY_CHILD_CAPTION) {
            CtlTextSetColor(child, CAPTION_COLOR);
            FrameSetTextStyle(child, CAPTION_TEXT_STYLE);
        }
        if (Compact(parent))
            FrameSetMouseFlags(child, 0, 0xffffffff);
    }
    // The two text controls take their text in different ways. proc must therefore be the one the
    // child was created with, which holds because Refresh pairs each child id with one proc.
    if (proc == CtlTextMlProc)
        FrameSendMessage(child, CTL_TEXTML_MSG_SET_CODED_TEXT, const_cast<wchar_t *>(coded), nullptr);
    else
        CtlTextSetCodedText(child, coded);
}

// Declared ahead because ShowPart creates frames with both procs.
int32_t TemplatesSummarySkillProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t TemplatesSummaryEquipProc (const FrameMsgHdr & hdr, void * msg, void * result);

// Swaps the part child. A repeated type returns at once, so the existing part keeps its icons and
// its record. A new part starts empty and is filled by the Refresh that follows.
void ShowPart (Summary & s, unsigned type) {
    if (type > SHOWN_NONE || type == s.shown)
        return;
    // The old part is found through s.shown, so it must be destroyed before the new type is
    // stored.
    if (const FrameId old = FrameGetChild(s.frame, (int32_t)s.shown + 1))
        FrameDestroy(old);
    s.shown = type;
    const bool compact = Compact(s.frame);
    if (type != SHOWN_NONE) {
        const FrameId part = FrameCreate(s.frame, compact ? PART_STYLE_COMPACT : 0, (int32_t)type + 1, type == SHOWN_SKILL ? TemplatesSummarySkillProc : TemplatesSummaryEquipProc, nullptr, nullptr);
        if (part && compact)
            FrameSetMouseFlags(part, 0, 0xffffffff);
    }
    // The button lives as long as some part is shown: it survives a switch between skills and
    // equipment and goes when nothing is left to encode.
    if (FrameTestStyles(s.frame, TEMPLATES_SUMMARY_STYLE_CODE_BUTTON)) {
        FrameId button = FrameGetChild(s.frame, TEMPLATES_SUMMARY_CHILD_CODE_BUTTON);
        if (type == SHOWN_NONE && button)
            FrameDestroy(button);
        else if (type != SHOWN_NONE && !button)
            FrameCreate(s.frame, 0, TEMPLATES_SUMMARY_CHILD_CODE_BUTTON, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEMPLATES_TEXT_CODE_BUTTON)), nullptr);
    }
}

// Rebuilds the visible state from the Summary. The caption has three sources, each overriding the
// one before: the stored template's name, the name that was set, the caption that was set.
void Refresh (Summary & s) {
    // Both start empty on each run, so an error or caption that no longer applies reaches
    // SetTextChild as null and its child is removed.
    TArray<wchar_t> caption, error;
    if (s.templateId) {
        PlainText(AccountCliTemplateGetName(s.templateId), &caption);
        unsigned err = ACCOUNT_TEMPLATE_ERROR_NONE;
        // A type that is neither skill nor equipment is reported as a file failure.
        const unsigned type = AccountCliTemplateGetType(s.templateId);
        bool ok = false;
        if (type == ACCOUNT_TEMPLATE_TYPE_SKILL)
            ok = AccountCliTemplateGetSkill(s.templateId, &s.skill, &err);
        else if (type == ACCOUNT_TEMPLATE_TYPE_EQUIP)
            ok = AccountCliTemplateGetEquip(s.templateId, &s.equip, &err);
        else
            err = ACCOUNT_TEMPLATE_ERROR_FILE;
        // The part is switched only after the record was read. On failure it is removed and an
        // error text takes its place, while the caption still shows the template's name.
        if (ok) {
            ShowPart(s, type);
        } else {
            TextEncodeTo(&error, err == ACCOUNT_TEMPLATE_ERROR_CODE ? TEMPLATES_TEXT_INVALID_CODE : err == ACCOUNT_TEMPLATE_ERROR_FILE ? TEMPLATES_TEXT_FILE_FAILURE
                                                                                                                                       : TEMPLATES_TEXT_OTHER_FAILURE);
            ShowPart(s, SHOWN_NONE);
        }
    }
    if (s.name.Count())
        PlainText(s.name.Ptr(), &caption);
    if (s.shown != SHOWN_NONE) {
        if (const FrameId part = FrameGetChild(s.frame, (int32_t)s.shown + 1)) {
            // The agent goes before the record, and both are needed. An unchanged record makes the
            // part return early, so a new agent's warnings come from the first message; a new
            // record is then checked against the agent already set.
            FrameSendMessage(part, PART_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)s.agent), nullptr);
            FrameSendMessage(part, PART_MSG_SET_RECORD, s.shown == SHOWN_SKILL ? static_cast<void *>(&s.skill) : static_cast<void *>(&s.equip), nullptr);
        }
    }
    // Already coded, so it is copied as it stands; the count carries the terminator along.
    if (s.caption.Count())
        caption.ArrayAssign(s.caption.Ptr(), s.caption.Count());
    SetTextChild(s.frame, TEMPLATES_SUMMARY_CHILD_ERROR, CtlTextMlProc, error.Count() ? error.Ptr() : nullptr);
    SetTextChild(s.frame, TEMPLATES_SUMMARY_CHILD_CAPTION, CtlTextProc, caption.Count() ? caption.Ptr() : nullptr);
    FrameInvalidate(s.frame);
}

// Children top to bottom at the left edge; returns the height used.
float Stack (FrameId frame, const int32_t order[], const float gaps[], unsigned count, float width, float top, bool place) {
    // y grows upwards, so children are placed by subtracting. With top 100, heights 20 and 30 and
    // a gap of 2, they land at y 80 and 48 and the result is 52. Measuring passes top 0: y turns
    // negative, but top - y is still the height.
    float y = top;
    bool any = false;
    for (unsigned i = 0; i < count; ++i) {
        const FrameId child = FrameGetChild(frame, order[i]);
        // A hidden child takes neither height nor gap.
        if (!child || !FrameIsShown(child))
            continue;
        // gaps[i] is the space above child i, used only once something stands above it. The first
        // visible child starts flush at the top, whichever index it has, and gaps[0] has no
        // effect.
        if (any)
            y -= gaps[i];
        MathVec2 size = {};
        FrameMeasure(&size, child, { width, 0 });
        y -= size.y;
        // A child that measures no width of its own gets the full width.
        if (place)
            FrameSetRect(child, { 0, y }, { size.x > 0 ? size.x : width, size.y });
        any = true;
    }
    return top - y;
}

// Encodes the record on show and asks for the code window by broadcast. A record that fails
// validation ends the click without a message.
void CodeButton (Summary & s) {
    if (s.shown == SHOWN_NONE)
        return;
    TArray<wchar_t> name, code;
    // The name is read back from the caption child, so the window gets the text the user sees,
    // whichever source it came from.
    if (const FrameId caption = FrameGetChild(s.frame, TEMPLATES_SUMMARY_CHILD_CAPTION))
        CtlTextGetDecodedText(caption, &name);
    if (s.shown == SHOWN_SKILL) {
        if (!AccountTemplateSkillIsValid(s.skill))
            return;
        AccountTemplateEncodeSkill(s.skill, &code);
    } else {
        if (!AccountTemplateEquipIsValid(s.equip))
            return;
        AccountTemplateEncodeEquip(s.equip, &code);
    }
    // The agent is 0, as the code belongs to a record and not to a character. The code and name
    // pointers refer to locals and end with this function, so a receiver that wants to keep them
    // must copy.
    UiMsgTemplatesOpenCode open = { 0, s.shown, &code, name.Count() ? name.Ptr() : L"" };
    FrameBroadcast(UI_MSG_TEMPLATES_OPEN_CODE, &open, nullptr);
}

// ---------------------------------------------------------------------------
// The skill part.

struct SkillPart {
    FrameId frame;
    // The record last shown, compared by SkillRecord to skip repeats. It starts zeroed, so an
    // all-zero first record counts as a repeat; the professions line has by then been written by
    // the agent message, and the attribute line is still hidden.
    AccountTemplateDataSkill record = {};
    uint32_t agent;
};

void SkillProfessions (SkillPart & p) {
    // Without an agent there is nobody to compare with, so the flags stay 0 and no profession is
    // marked.
    uint32_t flags = 0;
    // Only the flags matter here; whether the template could be applied as a whole is ignored.
    if (p.agent)
        (void)TemplatesSkillsCanApply(p.agent, p.record, &flags);
    TArray<wchar_t> primary, line;
    // Profession 0 means none, and values past the table are left out in the same way.
    if (p.record.profPrimary && p.record.profPrimary < CONST_PROFESSIONS) {
        TextEncodeTo(&primary, ConstCharGetProfessionName(p.record.profPrimary));
        if (flags & TEMPLATE_APPLY_ERROR_PROFESSION) {
            // A second array is needed because TemplatesWarningText rewrites its output before it
            // reads its input.
            TArray<wchar_t> warned;
            TemplatesWarningText(primary.Ptr(), &warned);
            primary = warned;
        }
    }
    // The secondary profession appears only when the record makes use of it, not merely because it
    // is set.
    if (AccountTemplateSkillUsesSecondary(p.record) && p.record.profSecondary < CONST_PROFESSIONS) {
        TArray<wchar_t> secondary;
        TextEncodeTo(&secondary, ConstCharGetProfessionName(p.record.profSecondary));
        if (flags & TEMPLATE_APPLY_ERROR_SECONDARY) {
            TArray<wchar_t> warned;
            TemplatesWarningText(secondary.Ptr(), &warned);
            secondary = warned;
        }
        // The two-profession format needs both parameters, so a missing primary is filled with the
        // "none" text.
        if (!primary.Count())
            TextEncodeTo(&primary, TEMPLATES_TEXT_NONE);
        TextEncodeFormatTo(&line, TEMPLATES_TEXT_TWO_PROFESSIONS, TEXT_PARAM_CODED_FIRST, primary.Ptr(), TEXT_PARAM_CODED_FIRST + 1, secondary.Ptr(), 0);
    } else if (primary.Count()) {
        line = primary;
    } else {
        TextEncodeTo(&line, TEMPLATES_TEXT_NONE);
    }
    if (const FrameId text = FrameGetChild(p.frame, TEMPLATES_SKILL_PART_PROFESSIONS))
        FrameSendMessage(text, CTL_TEXTML_MSG_SET_CODED_TEXT, line.Ptr(), nullptr);
}

void SkillRecord (SkillPart & p, const AccountTemplateDataSkill & record) {
    // Refresh sends the record every time, even when only the caption changed. This return spares
    // the icons, tooltips and texts.
    if (!std::memcmp(&record, &p.record, sizeof(record)))
        return;
    p.record = record;
    SkillProfessions(p);
    // Points by attribute id, for the tooltips below; attributes the record doesn't list stay at
    // 0.
    uint32_t points[CHAR_ATTRIBS] = {};
    // The record's own count is limited to the array size, as it bounds the reads here and the
    // writes to pairs below.
    const unsigned count = std::min<unsigned>(record.attribCount, ACCOUNT_TEMPLATE_ATTRIBS);
    for (unsigned i = 0; i < count; ++i)
        if (record.attrib[i] < CHAR_ATTRIBS)
            points[record.attrib[i]] = record.attribValue[i];
    const bool pvp = TemplatesIsPvpMap();
    const bool special = ConstSkillIsSpecial(MissionCliGetMissionId());
    const bool compact = FrameTestStyles(p.frame, PART_STYLE_COMPACT) != 0;
    // Counts down without unsigned wrap: the test runs before the decrement, so with eight slots
    // the body sees 7 first and 0 last.
    for (unsigned slot = ACCOUNT_TEMPLATE_SKILLS; slot-- > 0;) {
        uint32_t skill = record.skill[slot];
        const SkillData & row = ConstSkillGetData(skill);
        // On a PvP map the icon shows the linked skill, unless there is no link or the row carries
        // the flag.
        if (pvp && row.words[SKILL_WORD_LINKED] != SKILL_NONE && !(row.words[SKILL_WORD_FLAGS] & TEMPLATES_SKILL_FLAG_USE_LINKED))
            skill = row.words[SKILL_WORD_LINKED];
        // Comes after the link swap, so it tests the skill that would really be shown.
        if (special && skill == TEMPLATES_SKILL_REPLACEMENT)
            skill = TEMPLATES_SKILL_REPLACED;
        const FrameId icon = FrameGetChild(p.frame, (int32_t)slot);
        if (!icon)
            continue;
        // Skill 0 is sent too, or an emptied slot would keep the previous record's icon.
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, reinterpret_cast<void *>((uintptr_t)skill), nullptr);
        if (compact)
            continue;
        // An empty slot has to lose the tooltip left by the record before.
        if (!skill) {
            FrameClearTooltip(icon);
            continue;
        }
        // Looked up again instead of using row, since skill may have been swapped above. An
        // attribute outside the table counts as 0 points.
        const uint32_t attrib = ConstSkillGetData(skill).words[SKILL_WORD_ATTRIBUTE];
        const TipSkillMsgCreate tip = { skill, 0, TIP_SKILL_POWER_EXPLICIT, 0, attrib < CHAR_ATTRIBS ? points[attrib] : 0 };
        FrameSetTooltip(icon, 0, GmTipSkillProc, &tip, sizeof(tip));
    }
    // The attributes from the fewest points to the most: sorted from the
    // most (equal points keeping their order), then written from the last.
    struct Pair {
        uint32_t attrib, points;
    };
    Pair pairs[ACCOUNT_TEMPLATE_ATTRIBS];
    for (unsigned i = 0; i < count; ++i)
        pairs[i] = { record.attrib[i], record.attribValue[i] };
    // With A 9, B 12 and C 9 the sort gives B, A, C and the line reads C, A, B. Equal points thus
    // appear in the reverse of the record's order.
    std::stable_sort(pairs, pairs + count, [] (const Pair & a, const Pair & b) { return a.points > b.points; });
    TArray<wchar_t> line;
    for (unsigned i = count; i-- > 0;) {
        TArray<wchar_t> name;
        TextEncodeTo(&name, ConstAttribGetName(pairs[i].attrib));
        // The separator goes in front of each entry but the first one written, so none trails at
        // the end.
        if (line.Count())
            TextAppend(&line, TEMPLATES_TEXT_SEPARATOR);
        TextAppendFormat(&line, TEMPLATES_TEXT_ATTRIBUTE_POINTS, TEXT_PARAM_NUMBER_FIRST, pairs[i].points, TEXT_PARAM_CODED_FIRST, name.Ptr(), 0);
    }
    if (const FrameId text = FrameGetChild(p.frame, TEMPLATES_SKILL_PART_ATTRIBUTES)) {
        if (line.Count())
            FrameSendMessage(text, CTL_TEXTML_MSG_SET_CODED_TEXT, line.Ptr(), nullptr);
        // Hidden when there are no attributes, so that Stack leaves no gap for it.
        FrameShow(text, line.Count() != 0);
    }
}

int32_t TemplatesSummarySkillProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    SkillPart * p = static_cast<SkillPart *>(*hdr.param);
    // Before creation and after destruction the param is null, and the default handling has to
    // cope alone.
    if (!p && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // Placement new on zeroed memory; FRAME_MSG_DESTROY must match it with an explicit
            // destructor call and FREE, not delete.
            p = new (ALLOCZERO(sizeof(SkillPart))) SkillPart();
            p->frame = hdr.frameId;
            *hdr.param = p;
            // The slot number is the child id, which SkillRecord and the layout use to find the
            // icon again.
            for (int32_t slot = 0; slot < (int32_t)ACCOUNT_TEMPLATE_SKILLS; ++slot)
                FrameCreate(hdr.frameId, 0, slot, GmCtlSkillImageProc, nullptr, nullptr);
            FrameShow(FrameCreate(hdr.frameId, 0, TEMPLATES_SKILL_PART_ATTRIBUTES, CtlTextMlProc, nullptr, nullptr), false);
            FrameCreate(hdr.frameId, 0, TEMPLATES_SKILL_PART_PROFESSIONS, CtlTextMlProc, nullptr, nullptr);
            FrameSubscribe(hdr.frameId, UI_MSG_PROFESSION_BITS_CHANGED);
            // Leaves the switch rather than returning, so the default handling sees the creation
            // as well.
            break;
        }
        case FRAME_MSG_DESTROY:
            p->~SkillPart();
            FREE(p);
            *hdr.param = nullptr;
            break;
        case PART_MSG_SET_AGENT:
            p->agent = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            SkillProfessions(*p);
            return 0;
        case PART_MSG_SET_RECORD:
            if (msg)
                SkillRecord(*p, *static_cast<const AccountTemplateDataSkill *>(msg));
            return 0;
        case UI_MSG_PROFESSION_BITS_CHANGED:
            // The agent's professions decide the warning colours, so a change for this agent
            // rewrites the line; other agents' changes are ignored.
            if (msg && static_cast<const UiMsgProfessionBits *>(msg)->agentId == p->agent)
                SkillProfessions(*p);
            return 0;
        // Measure and layout share one computation, so the size asked for and the places given
        // cannot drift apart.
        case FRAME_MSG_MEASURE:
        case FRAME_MSG_LAYOUT: {
            const bool compact = FrameTestStyles(hdr.frameId, PART_STYLE_COMPACT) != 0;
            float width = hdr.msgId == FRAME_MSG_LAYOUT ? static_cast<const FrameMsgLayout *>(msg)->width : static_cast<const FrameMsgMeasure *>(msg)->width;
            // The eight icons fill the row: a width of 400 gives icons of 50. In compact style, or
            // with no width given, they are 32 and the row becomes 256.
            const float icon = compact || width <= 0 ? COMPACT_ICON : width / ACCOUNT_TEMPLATE_SKILLS;
            if (compact || width <= 0)
                width = icon * ACCOUNT_TEMPLATE_SKILLS;
            const float top = hdr.msgId == FRAME_MSG_LAYOUT ? static_cast<const FrameMsgLayout *>(msg)->height : 0;
            const int32_t order[] = { TEMPLATES_SKILL_PART_PROFESSIONS, TEMPLATES_SKILL_PART_ATTRIBUTES };
            const float gaps[] = { 0, GAP };
            const float lines = Stack(hdr.frameId, order, gaps, 2, width, top, hdr.msgId == FRAME_MSG_LAYOUT);
            if (hdr.msgId == FRAME_MSG_LAYOUT) {
                // The icons stand below the text lines. With height 100, lines of 40 and icons of
                // 32 they sit at y 26; at exactly the measured height they sit at 0.
                for (int32_t slot = 0; slot < (int32_t)ACCOUNT_TEMPLATE_SKILLS; ++slot)
                    if (const FrameId c = FrameGetChild(hdr.frameId, slot))
                        FrameSetRect(c, { slot * icon, top - lines - GAP - icon }, { icon, icon });
                return 0;
            }
            auto * m = static_cast<FrameMsgMeasure *>(msg);
            // The sender may leave size null, in which case there is nothing to report.
            if (m->size)
                *m->size = { width, lines + GAP + icon };
            return 0;
        }
    }
    return FrameDefProc(hdr, msg, result);
}

// ---------------------------------------------------------------------------
// The equipment part.

struct EquipPart {
    FrameId frame;
    AccountTemplateDataEquip record = {};
    uint32_t agent;
};

bool ShownEntry (const AccountTemplateEquipEntry & e) {
    // Entries in slots 7 and 8 are left out, as are entries without an item index.
    return e.equipSlot != 7 && e.equipSlot != 8 && e.pvpItemIndex;
}

void EquipProfession (EquipPart & p) {
    // profession starts out of range, so it still reads as "none" if the check does not set it.
    // Unlike the skill part, a missing agent is replaced by the controlled one, so warnings can
    // appear here without an agent set.
    uint32_t flags = 0, profession = CONST_PROFESSIONS;
    (void)TemplatesEquipmentCanApply(p.agent ? p.agent : CharCliAgentGetControlled(), p.record, &flags, &profession);
    const FrameId text = FrameGetChild(p.frame, TEMPLATES_EQUIP_PART_PROFESSION);
    if (!text)
        return;
    if (profession >= CONST_PROFESSIONS) {
        // The line is hidden rather than emptied, so the item grid moves up into its place.
        FrameShow(text, false);
        return;
    }
    TArray<wchar_t> name;
    TextEncodeTo(&name, ConstCharGetProfessionName(profession));
    if (flags & TEMPLATE_APPLY_ERROR_PROFESSION) {
        TArray<wchar_t> warned;
        TemplatesWarningText(name.Ptr(), &warned);
        name = warned;
    }
    FrameSendMessage(text, CTL_TEXTML_MSG_SET_CODED_TEXT, name.Ptr(), nullptr);
    FrameShow(text, true);
}

void EquipRecord (EquipPart & p, const AccountTemplateDataEquip & record) {
    if (!std::memcmp(&record, &p.record, sizeof(record)))
        return;
    p.record = record;
    EquipProfession(p);
    const unsigned count = std::min<unsigned>(record.count, ACCOUNT_TEMPLATE_EQUIP_ENTRIES);
    // Runs over every possible entry, not just count, so that icons left from a longer record are
    // hidden.
    for (unsigned r = 0; r < ACCOUNT_TEMPLATE_EQUIP_ENTRIES; ++r) {
        const AccountTemplateEquipEntry & e = record.entry[r];
        const bool shown = r < count && ShownEntry(e);
        if (const FrameId item = FrameGetChild(p.frame, (int32_t)r + 1)) {
            if (shown) {
                GmCtlItemImageSet image = { e.color, e.pvpItemIndex, GM_CTL_ITEM_TYPE_PVP_ITEM };
                FrameSendMessage(item, GM_CTL_ITEM_MSG_SET_ITEM, &image, nullptr);
            }
            FrameShow(item, shown);
        }
        for (unsigned k = 0; k < ACCOUNT_TEMPLATE_UPGRADES; ++k) {
            // Ids go by tens: the item of entry r is r + 1 and its upgrade k is r + 11 + 10 * k.
            // For r 2 and k 1 that is 23. Creation and layout count the item as k 0, so the same
            // icon has k 2 there and again gets 2 + 1 + 20 = 23.
            const FrameId upgrade = FrameGetChild(p.frame, (int32_t)(r + 11 + 10 * k));
            if (!upgrade)
                continue;
            // An upgrade shows only along with its item, so a skipped entry hides its whole
            // column.
            const bool has = shown && k < e.unlockCount;
            if (has) {
                GmCtlItemImageSet image = { 0, e.unlockId[k], GM_CTL_ITEM_TYPE_PVP_UNLOCK };
                FrameSendMessage(upgrade, GM_CTL_ITEM_MSG_SET_ITEM, &image, nullptr);
            }
            FrameShow(upgrade, has);
        }
    }
}

int32_t TemplatesSummaryEquipProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    EquipPart * p = static_cast<EquipPart *>(*hdr.param);
    if (!p && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            p = new (ALLOCZERO(sizeof(EquipPart))) EquipPart();
            p->frame = hdr.frameId;
            *hdr.param = p;
            FrameShow(FrameCreate(hdr.frameId, 0, TEMPLATES_EQUIP_PART_PROFESSION, CtlTextMlProc, nullptr, nullptr), false);
            // The whole grid is created once and hidden; EquipRecord only fills and shows icons,
            // never creating or destroying them.
            for (int32_t r = 0; r < (int32_t)ACCOUNT_TEMPLATE_EQUIP_ENTRIES; ++r)
                for (int32_t k = 0; k <= (int32_t)ACCOUNT_TEMPLATE_UPGRADES; ++k)
                    FrameShow(FrameCreate(hdr.frameId, 0, r + 1 + 10 * k, GmCtlItemImageProc, nullptr, nullptr), false);
            break;
        }
        case FRAME_MSG_DESTROY:
            p->~EquipPart();
            FREE(p);
            *hdr.param = nullptr;
            break;
        case PART_MSG_SET_AGENT:
            p->agent = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            EquipProfession(*p);
            return 0;
        case PART_MSG_SET_RECORD:
            if (msg)
                EquipRecord(*p, *static_cast<const AccountTemplateDataEquip *>(msg));
            return 0;
        case FRAME_MSG_MEASURE:
        case FRAME_MSG_LAYOUT: {
            const bool layout = hdr.msgId == FRAME_MSG_LAYOUT;
            // Never narrower than one column for each possible entry, whatever width the parent
            // offers.
            const float width = std::max(layout ? static_cast<const FrameMsgLayout *>(msg)->width : static_cast<const FrameMsgMeasure *>(msg)->width, ITEM_ICON_WIDTH * ACCOUNT_TEMPLATE_EQUIP_ENTRIES);
            const float top = layout ? static_cast<const FrameMsgLayout *>(msg)->height : 0;
            const int32_t order[] = { TEMPLATES_EQUIP_PART_PROFESSION };
            const float gaps[] = { 0 };
            const float line = Stack(hdr.frameId, order, gaps, 1, width, top, layout);
            // The top edge of the item grid. The gap counts only when the profession line is
            // shown, so without it the grid starts at the very top.
            const float below = top - line - (line > 0 ? GAP : 0);
            if (layout) {
                // Counts visible items only, so the columns close up: if entries 0 and 2 are
                // shown, they stand at x 0 and 29.25.
                unsigned column = 0;
                for (unsigned r = 0; r < ACCOUNT_TEMPLATE_EQUIP_ENTRIES; ++r) {
                    const FrameId item = FrameGetChild(hdr.frameId, (int32_t)r + 1);
                    if (!item || !FrameIsShown(item))
                        continue;
                    // Row 0 is the item and the upgrades follow downwards, 36 apart. Hidden
                    // upgrades are placed too and leave their cell blank.
                    for (unsigned k = 0; k <= ACCOUNT_TEMPLATE_UPGRADES; ++k)
                        if (const FrameId icon = FrameGetChild(hdr.frameId, (int32_t)(r + 1 + 10 * k)))
                            FrameSetRect(icon, { column * ITEM_ICON_WIDTH, below - (k + 1) * ITEM_ICON_HEIGHT }, { ITEM_ICON_WIDTH, ITEM_ICON_HEIGHT });
                    ++column;
                }
                return 0;
            }
            auto * m = static_cast<FrameMsgMeasure *>(msg);
            // The height allows for every upgrade row even when none is shown, so it doesn't
            // change with the number of upgrades.
            if (m->size)
                *m->size = { FrameTestStyles(hdr.frameId, PART_STYLE_COMPACT) ? std::max(width, COMPACT_EQUIP_WIDTH) : width, top - below + (ACCOUNT_TEMPLATE_UPGRADES + 1) * ITEM_ICON_HEIGHT };
            return 0;
        }
    }
    return FrameDefProc(hdr, msg, result);
}

} // namespace

// Puts the text between colour tags. The output is overwritten first, so coded must not point into
// it; a null or empty text leaves just the pair of tags.
void TemplatesWarningText (const wchar_t coded[], TArray<wchar_t> * out) {
    ASSERT(out);
    TextEncodeFormatTo(out, TEMPLATES_TEXT_PLAIN, TEXT_PARAM_LITERAL_FIRST, L"<c=@Warning>", 0);
    if (coded && *coded)
        TextAppendCoded(out, coded);
    TextAppendFormat(out, TEMPLATES_TEXT_PLAIN, TEXT_PARAM_LITERAL_FIRST, L"</c>", 0);
}

bool TemplatesIsPvpMap () {
    // Either the mission flag or the mission type is enough.
    return (MissionCliGetMissionFlags() & MISSION_FLAG_PVP_SKILLS) || MissionCliGetMissionType() == MISSION_TYPE_PVP;
}

int32_t TemplatesSummaryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    Summary * s = static_cast<Summary *>(*hdr.param);
    if (!s && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            s = new (ALLOCZERO(sizeof(Summary))) Summary();
            s->frame = hdr.frameId;
            *hdr.param = s;
            if (Compact(hdr.frameId))
                FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            FrameSubscribe(hdr.frameId, UI_MSG_TEMPLATE_CHANGED);
            break;
        case FRAME_MSG_DESTROY:
            s->~Summary();
            FREE(s);
            *hdr.param = nullptr;
            break;
        case TEMPLATES_SUMMARY_MSG_SET_CAPTION: {
            const wchar_t * coded = static_cast<const wchar_t *>(msg);
            // Null, empty and "never set" count as the same caption, so clearing one that is
            // already clear costs no refresh.
            const bool same = coded && *coded ? s->caption.Count() && !StrCmp(coded, s->caption.Ptr()) : !s->caption.Count();
            if (!same) {
                Assign(&s->caption, coded);
                Refresh(*s);
            }
            return 0;
        }
        case TEMPLATES_SUMMARY_MSG_SET_NAME: {
            // A name may come from another player's link: it is shown as
            // plain text, without control characters.
            s->name.ArraySetCount(0);
            // A null message skips the loop and leaves the name cleared.
            for (const wchar_t * c = static_cast<const wchar_t *>(msg); c && *c; ++c)
                if (*c >= L' ')
                    s->name.ArrayAdd(*c);
            // The terminator is added only after real characters. A name that loses all of them
            // keeps a count of 0 and doesn't override the caption.
            if (s->name.Count())
                s->name.ArrayAdd(L'\0');
            // The name is only stored; it appears at the next Refresh, such as the one caused by a
            // record or template sent after it.
            return 0;
        }
        case TEMPLATES_SUMMARY_MSG_SET_AGENT: {
            const uint32_t agent = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            if (agent != s->agent) {
                s->agent = agent;
                Refresh(*s);
            }
            return 0;
        }
        case TEMPLATES_SUMMARY_MSG_SET_EQUIP:
            if (msg) {
                // Cleared before Refresh, which would otherwise load the stored template over the
                // record just received.
                s->templateId = 0;
                s->equip = *static_cast<const AccountTemplateDataEquip *>(msg);
                // The part has to exist before Refresh, which sends records only to a part that is
                // already there.
                ShowPart(*s, SHOWN_EQUIP);
                Refresh(*s);
            }
            return 0;
        case TEMPLATES_SUMMARY_MSG_SET_SKILL:
            if (msg) {
                s->templateId = 0;
                s->skill = *static_cast<const AccountTemplateDataSkill *>(msg);
                ShowPart(*s, SHOWN_SKILL);
                Refresh(*s);
            }
            return 0;
        case TEMPLATES_SUMMARY_MSG_SET_TEMPLATE: {
            const uint32_t id = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            if (id != s->templateId) {
                s->templateId = id;
                // Refresh leaves the part alone when there is no template id, so dropping the
                // template has to remove it here.
                if (!id)
                    ShowPart(*s, SHOWN_NONE);
                Refresh(*s);
            }
            return 0;
        }
        case UI_MSG_TEMPLATE_CHANGED:
            // The id is the same but its content may differ, so this goes straight to Refresh,
            // past the unchanged-id test above.
            if (msg && s->templateId && static_cast<const UiMsgTemplateId *>(msg)->id == s->templateId)
                Refresh(*s);
            return 0;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (n && n->childId == TEMPLATES_SUMMARY_CHILD_CODE_BUTTON && n->notifyId == CTL_BTN_NOTIFY_CLICK) {
                CodeButton(*s);
                return 0;
            }
            break;
        }
        case FRAME_MSG_MEASURE:
        case FRAME_MSG_LAYOUT: {
            const bool layout = hdr.msgId == FRAME_MSG_LAYOUT;
            const float width = layout ? static_cast<const FrameMsgLayout *>(msg)->width : static_cast<const FrameMsgMeasure *>(msg)->width;
            const float top = layout ? static_cast<const FrameMsgLayout *>(msg)->height : 0;
            const float half = 8;
            // Top to bottom: caption, the current part, error, code button. Children that don't
            // exist are skipped by Stack.
            const int32_t order[] = { TEMPLATES_SUMMARY_CHILD_CAPTION, (int32_t)s->shown + 1, TEMPLATES_SUMMARY_CHILD_ERROR, TEMPLATES_SUMMARY_CHILD_CODE_BUTTON };
            const float gaps[] = { 0, GAP, half, half };
            const float used = Stack(hdr.frameId, order, gaps, 4, width, top, layout);
            if (!layout) {
                auto * m = static_cast<FrameMsgMeasure *>(msg);
                if (m->size) {
                    MathVec2 part = {};
                    // Stack returns only a height, so the part is measured again for its width. A
                    // compact summary is as wide as its part, or 0 without one; otherwise it takes
                    // the width offered.
                    if (const FrameId p = FrameGetChild(hdr.frameId, (int32_t)s->shown + 1))
                        FrameMeasure(&part, p, { width, 0 });
                    *m->size = { Compact(hdr.frameId) ? part.x : width, used };
                }
            }
            return 0;
        }
    }
    return FrameDefProc(hdr, msg, result);
}
