// The one-time choice between concise and full skill descriptions after a
// login: one example skill described both ways, a button under each.
#include "zq/ui/account/act.h"

#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmskhelpers.h"

namespace {

// Builds a dialog of two buttons and three texts, sizes and stacks them from one table of parts,
// and turns a button click into stored preferences. The procedure at the end receives the frame
// messages and hands creation, measuring, layout and clicks to the helpers above it. Measuring and
// layout walk the same table, so both work from the same order of parts. A click stores the choice
// first, then tells the parent, and only then takes the dialog down.
constexpr uint32_t BUTTON_STYLE = 0x20300;
constexpr uint32_t TEXT_STYLE = 768;
constexpr uint32_t EXAMPLE_SKILL = 345;
constexpr float MIN_WIDTH = 400;

enum : int32_t {
    CHILD_CONCISE = 0,
    CHILD_FULL = 1,
    CHILD_INTRO = 2,
    CHILD_CONCISE_EXAMPLE = 3,
    CHILD_FULL_EXAMPLE = 4,
};

// The example over the ranks of its kind: up to 15 for a title skill, 12
// for an attribute skill.
const wchar_t * Example (uint32_t textId, bool concise) {
    const bool title = ConstSkillGetData(EXAMPLE_SKILL).Title() < TITLES;
    return TextEncodeFormat(textId, TEXT_PARAM_CODED_FIRST, GmSkillGetName(EXAMPLE_SKILL), TEXT_PARAM_CODED_FIRST + 1, GmSkillGetDescription(EXAMPLE_SKILL, 0, title ? GM_SKILL_RANK_MAX : GM_SKILL_RANK_ATTRIB_RANGE, concise), 0);
}

void Create (FrameId dialog) {
    FrameCreate(dialog, BUTTON_STYLE, CHILD_CONCISE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(81865)), nullptr);
    FrameCreate(dialog, BUTTON_STYLE, CHILD_FULL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(81866)), nullptr);
    FrameCreate(dialog, TEXT_STYLE, CHILD_INTRO, CtlTextMlProc, const_cast<wchar_t *>(TextEncode(81867)), nullptr);
    FrameCreate(dialog, TEXT_STYLE, CHILD_CONCISE_EXAMPLE, CtlTextMlProc, const_cast<wchar_t *>(Example(81868, true)), nullptr);
    FrameCreate(dialog, TEXT_STYLE, CHILD_FULL_EXAMPLE, CtlTextMlProc, const_cast<wchar_t *>(Example(81869, false)), nullptr);
    FrameAddClass(dialog, UiCtlDlgProc, 0);
}

// Top to bottom, with the gap before each part in lines.
struct Part {
    int32_t child;
    float linesBefore;
};
// The order here is the order on screen, not that of the child ids. The gaps add up to 6 lines,
// the factor Measure multiplies by the text height, so a changed gap needs that factor changed
// with it.
const Part s_parts[] = {
    { CHILD_INTRO, 0 },
    { CHILD_FULL_EXAMPLE, 2 },
    { CHILD_FULL, 1 },
    { CHILD_CONCISE_EXAMPLE, 2 },
    { CHILD_CONCISE, 1 },
};

// The width is settled first, because the texts wrap and their heights depend on it. With buttons
// 120 and 450 wide and a passed width of 0 it comes to 450; with both under 400 it stays at
// MIN_WIDTH.
MathVec2 Measure (FrameId dialog, float width) {
    float buttons = 0;
    for (int32_t id : { CHILD_CONCISE, CHILD_FULL }) {
        MathVec2 size = {};
        if (const FrameId button = FrameGetChild(dialog, id))
            FrameGetNaturalSize(&size, button);
        buttons = MathMax(buttons, size.x);
    }
    MathVec2 total = { MathMax(MathMax(buttons, MIN_WIDTH), width), 6 * FrameGetTextHeight(dialog) };
    for (const Part & part : s_parts) {
        MathVec2 size = {};
        if (const FrameId child = FrameGetChild(dialog, part.child))
            FrameMeasure(&size, child, { total.x, 0 });
        total.y += size.y;
    }
    return total;
}

void Layout (FrameId dialog, const FrameMsgLayout & layout) {
    const float line = FrameGetTextHeight(dialog);
    float top = layout.height;
    for (const Part & part : s_parts) {
        const FrameId child = FrameGetChild(dialog, part.child);
        if (!child)
            continue;
        MathVec2 size = {};
        FrameMeasure(&size, child, { layout.width, 0 });
        // y counts up from the bottom edge, so the stack starts at the full height and goes down.
        // With height 300, lines of 10, an intro 40 high and a next part 50 high, the intro sits
        // at 260 and the next part at 260 - 20 - 50 = 190.
        top -= part.linesBefore * line + size.y;
        FrameSetRect(child, { 0, top }, { layout.width, size.y });
    }
}

void Choose (FrameId dialog, bool concise) {
    // Both flags are written before the parent is told, so its handler already reads the new
    // choice and an offer that is switched off.
    PrefSetFlag(ACT_PREF_FLAG_CONCISE_SKILL_TEXT, concise ? 1 : 0);
    PrefSetFlag(ACT_PREF_FLAG_OFFER_SKILL_TEXT, 0);
    FrameNotifyParent(dialog, concise ? ACT_SKILL_TEXT_NOTIFY_CONCISE : ACT_SKILL_TEXT_NOTIFY_FULL, 0, nullptr);
    // The parent may have destroyed the dialog while handling the notification, so the frame is
    // checked before it is destroyed here.
    if (FrameIsValid(dialog) && !FrameIsDestroying(dialog))
        FrameDestroy(dialog);
}

} // namespace

int32_t ActDlgConciseSkillTextOfferProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            Create(hdr.frameId);
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (n->notifyId == CTL_BTN_NOTIFY_CLICK && (n->childId == CHILD_CONCISE || n->childId == CHILD_FULL)) {
                Choose(hdr.frameId, n->childId == CHILD_CONCISE);
                // Choose may have destroyed the dialog by now, so the message must not go on to
                // the default handler with this frame id.
                return 0;
            }
            break;
        }
        case FRAME_MSG_MEASURE: {
            // The default handler runs first, so that the size written after it is the one that
            // stands.
            const int32_t r = FrameDefProc(hdr, msg, result);
            auto * measure = static_cast<FrameMsgMeasure *>(msg);
            *measure->size = Measure(hdr.frameId, 0);
            return r;
        }
        case FRAME_MSG_LAYOUT:
            Layout(hdr.frameId, *static_cast<const FrameMsgLayout *>(msg));
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
