// The skill capture dialog: the bosses offering a skill, the offered
// skills with those already owned marked, and the answer to the server.
#include "zq/ui/game/gmskoffer.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charskill.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skilllist.h"

#include <new>

namespace {

// Stands in for a boss without a name and for a profession that is 0 or past the table.
constexpr uint32_t TEXT_NONE = 3;
constexpr uint32_t TEXT_HEADING = 861;
constexpr uint32_t TEXT_CAPTURE = 863;
constexpr uint32_t TEXT_CANCEL = 864;
constexpr uint32_t TEXT_SOME_NEW = 865;
constexpr uint32_t TEXT_ALL_OWNED = 866;
constexpr uint32_t TEXT_NONE_OFFERED = 867;
constexpr uint32_t TEXT_TWO_PROFESSIONS = 868;
constexpr uint32_t TEXT_ONE_PROFESSION = 869;
constexpr uint32_t BUTTON_STYLE = 0x220000;
constexpr float BUTTON_MIN_WIDTH = 120;
constexpr float BOSS_INDENT = 20;

// Kept in the frame's param slot from the create message to the destroy message. A null slot means
// the frame has no record yet or has already released it, which is why the inventory handler tests
// it.
struct Capture {
    FrameId frame;
};

// The child is looked up at each use, so no child id has to be kept in step with the dialog's
// life.
FrameId Skills (FrameId dialog) {
    return FrameGetChild(dialog, GM_SKILL_CAPTURE_CHILD_SKILLS);
}

// The entry starts zeroed, so when the list writes nothing into it the skill id stays 0, which
// both callers take as no selection.
SkillListEntry Selected (FrameId dialog) {
    SkillListEntry e = {};
    FrameSendMessage(Skills(dialog), GM_CTL_SKILL_LIST_MSG_GET_SELECTED, nullptr, &e);
    return e;
}

// The capture button is live only for a selected skill whose flag bit 0 is clear. This has to run
// after each change of the rows or the selection, or the button keeps the state of the former
// selection. The click handler makes the same test, so change the two together.
void RefreshCapture (FrameId dialog) {
    const SkillListEntry e = Selected(dialog);
    FrameEnable(FrameGetChild(dialog, GM_SKILL_CAPTURE_CHILD_CAPTURE), e.skillId && !(e.flags & 1));
}

// The range test comes before the lookup, so the name table is never asked for profession 0 or for
// an id at or past CONST_PROFESSIONS.
const wchar_t * ProfessionName (unsigned profession) {
    return profession && profession < CONST_PROFESSIONS ? TextEncode(ConstCharGetProfessionName(profession)) : TextEncode(TEXT_NONE);
}

// Builds the children first, then fills the boss rows, the status line and the skill rows. The
// summary text needs the counts from the skill loop, and RefreshCapture needs both the button and
// the filled list, so those two come after the loop. Pointers in the offer are read only during
// this call.
void Create (FrameId frame, const GmSkillCaptureCreate & c) {
    const FrameId capture = FrameCreate(frame, BUTTON_STYLE, GM_SKILL_CAPTURE_CHILD_CAPTURE, UiCtlBtnProc, nullptr, nullptr);
    CtlBtnSetCodedText(capture, TextEncode(TEXT_CAPTURE));
    const FrameId cancel = FrameCreate(frame, BUTTON_STYLE, GM_SKILL_CAPTURE_CHILD_CANCEL, UiCtlBtnProc, nullptr, nullptr);
    CtlBtnSetCodedText(cancel, TextEncode(TEXT_CANCEL));
    const FrameId bosses = FrameCreate(frame, 0, GM_SKILL_CAPTURE_CHILD_BOSSES, CtlFrameListProc, nullptr, nullptr);
    const FrameId skills = FrameCreate(frame, 0, GM_SKILL_CAPTURE_CHILD_SKILLS, GmCtlSkillListProc, nullptr, nullptr);
    // The texts lay the dialog out again when they arrive: the list under
    // them stands where their decoded lines end.
    const FrameId heading = FrameCreate(frame, FRAME_STYLE_PARENT_RELAYOUT, GM_SKILL_CAPTURE_CHILD_HEADING, CtlTextMlProc, nullptr, nullptr);
    FrameSetTextStyle(heading, 8);
    CtlTextMlSetCodedText(heading, TextEncode(TEXT_HEADING));
    const FrameId summary = FrameCreate(frame, FRAME_STYLE_PARENT_RELAYOUT, GM_SKILL_CAPTURE_CHILD_SUMMARY, CtlTextMlProc, nullptr, nullptr);
    FrameSendMessage(skills, GM_CTL_SKILL_LIST_MSG_SET_FLAGS, nullptr, nullptr);
    FrameSendMessage(skills, GM_CTL_SKILL_LIST_MSG_SET_AGENT, (void *)(uintptr_t)CharCliAgentGetControlled(), nullptr);
    FrameSendMessage(skills, GM_CTL_SKILL_LIST_MSG_SET_PREF_TYPE, nullptr, nullptr);
    // The counts and ids are the server's: an empty boss list, more than
    // the dialog shows, or skills past the table are skipped.
    if (!c.bossCount)
        LogMsg(2, "SkillCapture: an offer without bosses");
    // A null array counts as empty whatever the count beside it says; the loop then never reads
    // it.
    const uint32_t bossCount = c.bosses ? c.bossCount : 0;
    if (bossCount > GM_SKILL_CAPTURE_BOSSES_MAX)
        LogMsg(2, "SkillCapture: %u bosses, %u shown", bossCount, GM_SKILL_CAPTURE_BOSSES_MAX);
    // Both bounds matter: the first keeps the read inside the server's array, the second caps the
    // rows at what the dialog shows. The surplus is only logged.
    for (uint32_t i = 0; i < bossCount && i < GM_SKILL_CAPTURE_BOSSES_MAX; ++i) {
        const wchar_t * name = CharCliAgentGetName(c.bosses[i]);
        const FrameId item = CtlFrameListAddItem(bosses, 0x80000, (int32_t)i, CtlTextMlProc, nullptr);
        // A missing name and an empty one are treated alike, so each boss shown still has its row.
        CtlTextMlSetCodedText(item, name && name[0] ? name : TextEncode(TEXT_NONE));
    }
    // The record can be absent; the primary profession is then 0 and ProfessionName turns it into
    // the fallback text.
    const CharPlayerRecord * player = CharCliPlayerGetRecord(MissionCliGetPlayerId());
    const unsigned primary = player ? (unsigned)CharCliAppearanceUnpack(CHAR_APPEARANCE_PROFESSION, player->appearance) : 0;
    const unsigned secondary = CharCliAgentGetSecondaryProf(CharCliAgentGetControlled());
    // The arguments after the text id are pairs of parameter number and value, closed by 0: 10 is
    // the primary profession, 11 the secondary. Without a valid secondary the one-profession text
    // is used, which takes parameter 10 alone.
    const wchar_t * status = secondary && secondary < CONST_PROFESSIONS ? TextEncodeFormat(TEXT_TWO_PROFESSIONS, 10, ProfessionName(primary), 11, ProfessionName(secondary), 0)
                                                                        : TextEncodeFormat(TEXT_ONE_PROFESSION, 10, ProfessionName(primary), 0);
    FrameSendMessage(skills, GM_CTL_SKILL_LIST_MSG_SET_STATUS, const_cast<wchar_t *>(status), nullptr);
    // Only rows really added are counted, so skipped ids do not affect the summary.
    unsigned offered = 0, fresh = 0;
    const uint32_t skillCount = c.skills ? c.skillCount : 0;
    for (uint32_t i = 0; i < skillCount && i < GM_SKILL_CAPTURE_SKILLS_MAX; ++i) {
        const uint32_t skill = c.skills[i];
        // Id 0 is no skill, and an id at or past SKILLS must not reach the ownership lookup or the
        // list. The rest of the offer is still shown.
        if (!skill || skill >= SKILLS) {
            LogMsg(2, "SkillCapture: offered skill %u skipped", skill);
            continue;
        }
        const bool owned = CharCliSkillGetOwnedCopies(skill) != 0;
        SkillListEntry e = { skill, owned ? GM_SKILL_OFFER_OWNED : 0u };
        FrameSendMessage(skills, GM_CTL_SKILL_LIST_MSG_ADD, &e, nullptr);
        ++offered;
        fresh += owned ? 0 : 1;
    }
    // With the offer 0, A, B where A and B are owned, offered is 2 and fresh is 0, which picks the
    // all-owned text. One unowned skill among them picks the some-new text, and an offer whose ids
    // were all skipped picks the none-offered text.
    CtlTextMlSetCodedText(summary, TextEncode(!offered ? TEXT_NONE_OFFERED : fresh ? TEXT_SOME_NEW
                                                                                   : TEXT_ALL_OWNED));
    RefreshCapture(frame);
    // Subscribed last, once the children that the handlers of these messages look up exist.
    FrameSubscribe(frame, UI_MSG_SKILL_INVENTORY_CHANGED);
    FrameSubscribe(frame, UI_MSG_SKILL_OFFER_ENDED);
}

// Works from the outside in: the buttons take the bottom, then summary, heading and bosses are
// placed from the top down, and the skill list gets the area that remains. The order of the calls
// is therefore the order on screen.
void Layout (FrameId frame, const FrameMsgLayout & l) {
    if (l.width <= 0 || l.height <= 0)
        return;
    MathRect m = { 0, 0, l.width, l.height };
    // The buttons are placed in a copy, so m stays whole until the taller button's height is taken
    // from it below. With heights of 24 and 30, the texts and lists lose 30.
    MathRect bottom = m;
    FrameMarginsParams cancel = { 4, BUTTON_MIN_WIDTH, 0, 0, 0, 0, 0 }, capture = cancel;
    FrameMarginsPlace(FrameGetChild(frame, GM_SKILL_CAPTURE_CHILD_CANCEL), 0x89, &bottom, &cancel);
    FrameMarginsPlace(FrameGetChild(frame, GM_SKILL_CAPTURE_CHILD_CAPTURE), 0x89, &bottom, &capture);
    FrameMarginsConsume(cancel.outHeight > capture.outHeight ? cancel.outHeight : capture.outHeight, FRAME_MARGINS_BOTTOM, &m);
    const float h = FrameGetTextHeight(frame);
    FrameMarginsPlace(FrameGetChild(frame, GM_SKILL_CAPTURE_CHILD_SUMMARY), 0x114, &m, nullptr);
    // One line of text height is left between the summary and the heading, and again between the
    // bosses and the skills.
    FrameMarginsConsume(h, FRAME_MARGINS_TOP, &m);
    FrameMarginsPlace(FrameGetChild(frame, GM_SKILL_CAPTURE_CHILD_HEADING), 0x114, &m, nullptr);
    // The indent applies to the boss list only; the left edge is remembered here and put back
    // before the skill list is placed.
    const float left = m.x0, top = m.y1;
    FrameMarginsConsume(BOSS_INDENT, FRAME_MARGINS_LEFT, &m);
    FrameMarginsParams list = {};
    FrameMarginsPlace(FrameGetChild(frame, GM_SKILL_CAPTURE_CHILD_BOSSES), 0x114, &m, &list);
    m.x0 = left;
    (void)top;
    FrameMarginsConsume(h, FRAME_MARGINS_TOP, &m);
    FrameMarginsPlace(FrameGetChild(frame, GM_SKILL_CAPTURE_CHILD_SKILLS), 0x60, &m, nullptr);
}

} // namespace

int32_t GmSkillCaptureProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Capture * c = hdr.param ? static_cast<Capture *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!c);
            *hdr.param = new (ALLOC(sizeof(Capture))) Capture{ hdr.frameId };
            // The message holds a pointer to the creation data pointer, hence the double step.
            // When either is null the dialog is built from a zeroed offer: no bosses, no skills
            // and the none-offered summary.
            const auto * create = msg ? static_cast<const GmSkillCaptureCreate *>(*static_cast<void **>(msg)) : nullptr;
            const GmSkillCaptureCreate none = {};
            Create(hdr.frameId, create ? *create : none);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (c) {
                FREE(c);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CLOSE_QUERY:
            // Closing the window counts as declining, so the server gets the same answer as from
            // the cancel button; the default procedure then handles the query itself.
            CharCliSendSkillCaptureCancel();
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (n->childId == GM_SKILL_CAPTURE_CHILD_CAPTURE && n->notifyId == FRAME_NOTIFY_EX) {
                const SkillListEntry e = Selected(hdr.frameId);
                // The selection is read again at the click and not taken from the button's state.
                // If nothing can be captured, no answer is sent and the dialog stays open.
                if (e.skillId && !(e.flags & 1)) {
                    CharCliSendSkillCapture(e.skillId);
                    FrameDestroy(hdr.frameId);
                }
                return 0;
            }
            if (n->childId == GM_SKILL_CAPTURE_CHILD_CANCEL && n->notifyId == FRAME_NOTIFY_EX) {
                // The answer goes out before the frame is destroyed, and the handler returns at
                // once so that nothing below works on the destroyed frame.
                CharCliSendSkillCaptureCancel();
                FrameDestroy(hdr.frameId);
                return 0;
            }
            if (n->childId == GM_SKILL_CAPTURE_CHILD_SKILLS && n->notifyId == GM_CTL_SKILL_LIST_NOTIFY_SELECTION)
                RefreshCapture(hdr.frameId);
            break;
        }
        case FRAME_MSG_LAYOUT:
            Layout(hdr.frameId, *static_cast<const FrameMsgLayout *>(msg));
            return 1;
        case UI_MSG_SKILL_INVENTORY_CHANGED: {
            const uint32_t skill = msg ? static_cast<const uint32_t *>(msg)[0] : 0;
            uint32_t copies = 0;
            // Asks the list whether it holds the skill, because the message also comes for skills
            // that are not part of this offer; those change nothing here.
            FrameSendMessage(Skills(hdr.frameId), GM_CTL_SKILL_LIST_MSG_COUNT, (void *)(uintptr_t)skill, &copies);
            if (c && skill && copies) {
                // The row is replaced by one marked as owned. The old row goes first, or the skill
                // would be listed twice, and the button is refreshed because the selected row may
                // be the one replaced.
                FrameSendMessage(Skills(hdr.frameId), GM_CTL_SKILL_LIST_MSG_REMOVE, (void *)(uintptr_t)skill, nullptr);
                SkillListEntry e = { skill, GM_SKILL_OFFER_OWNED };
                FrameSendMessage(Skills(hdr.frameId), GM_CTL_SKILL_LIST_MSG_ADD, &e, nullptr);
                RefreshCapture(hdr.frameId);
            }
            break;
        }
        case UI_MSG_SKILL_OFFER_ENDED:
            // The offer is over, so the dialog goes without sending a capture or a cancel.
            FrameDestroy(hdr.frameId);
            return 0;
    }
    return FrameDefProc(hdr, msg, result);
}
