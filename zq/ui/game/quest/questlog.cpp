// The "Quest" dialog: the list of quests over the details of the
// selection, the Abandon button and its confirmation. Selecting a quest
// makes it the active one, selecting the mission entry clears the active
// quest, and a quest the character client makes active is selected.
#include "zq/ui/game/quest/quest.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charquest.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

#include <cmath>
#include <cwchar>
#include <new>

namespace {

// The procedure for the dialog creates the list, details view, titles and Abandon button, then
// keeps them in step with client messages and child notifications. The selection is held by the
// list and read through Selected, not stored here. List notifications, client messages and
// creation all lead to QuestLogSelect, which swaps the details page and refreshes the button.
// Abandoning takes two steps: Confirm stores the selected tag in a box, and the box's Yes
// notification reads it back. The list must hold a quest before that quest can be selected.
constexpr uint32_t CONFIRM_NOTIFY_YES = 10;
constexpr uint32_t DLG_MSG_SET_NO_LABEL = 73;
constexpr uint32_t DLG_MSG_SET_YES_LABEL = 77;
constexpr uint32_t TEXT_YES = 23;
constexpr uint32_t TEXT_NO = 24;
constexpr uint32_t TITLE_COLOR = 0xFFFFEAB8;

FrameId ListView (FrameId log) {
    return FrameGetChild(log, QUEST_LOG_CHILD_LIST);
}

// Asks the list for its selection. Without a list the answer is QUEST_TAG_NONE, which callers
// treat as nothing selected.
QuestTag Selected (FrameId log) {
    QuestTag tag = QUEST_TAG_NONE;
    if (const FrameId view = ListView(log))
        FrameSendMessage(view, QUEST_LIST_MSG_GET_SELECTION, nullptr, &tag);
    return tag;
}

bool InOutpost () {
    return MissionCliGetMap() == MISSION_MAP_OUTPOST;
}

// Works out the button's state from the selection and sets it whole, so nothing is left over from
// the previous quest. The mission entry and an empty selection keep the defaults, which hide the
// button.
void UpdateAbandonButton (FrameId log) {
    const FrameId button = FrameGetChild(log, QUEST_LOG_CHILD_ABANDON);
    if (!button)
        return;
    const QuestTag tag = Selected(log);
    bool shown = false, enabled = false;
    uint32_t tip = 0;
    if (tag.questType == QUEST_TYPE_CHALLENGE) {
        CharQuest quest;
        CharCliQuestGet(tag.challengeCode, &quest);
        if (!(quest.flags & CHAR_QUEST_FLAG_AREA)) {
            shown = true;
            // The quest's own ban comes before the map check. An ordinary quest outside an outpost
            // is shown, disabled and given QUEST_TEXT_NOT_IN_OUTPOST; one with the no-abandon flag
            // gets its own tip on every map.
            if (quest.flags & CHAR_QUEST_FLAG_NO_ABANDON)
                tip = QUEST_TEXT_NO_ABANDON;
            else if (!InOutpost())
                tip = QUEST_TEXT_NOT_IN_OUTPOST;
            else
                enabled = true;
        }
    } else if (tag.questType != QUEST_TYPE_MISSION && tag.questType != QUEST_TYPE_NONE) {
        FATAL("No valid case for switch variable 'questTag.questType'");
    }
    const bool wasShown = FrameIsShown(button);
    FrameShow(button, shown);
    FrameEnable(button, enabled);
    if (tip) {
        const wchar_t * coded = TextEncode(tip);
        // The size is in bytes and includes the terminator: a coded string of 5 characters passes
        // 6 * sizeof(wchar_t).
        FrameSetTooltip(button, 0, UiTipProc, coded, (unsigned)((std::wcslen(coded) + 1) * sizeof(wchar_t)));
        FrameSetTooltipPlacement(button, 4, 2, { 0, 0 });
    } else {
        FrameClearTooltip(button);
    }
    // Layout gives the button space only while it is shown, so a change of visibility needs a new
    // layout, while a change of enabling or tooltip does not.
    if (wasShown != shown)
        FrameInvalidateLayout(log);
}

// Selects tag in the list (when asked) and shows its details page.
void QuestLogSelect (FrameId log, const QuestTag & tag, bool selectInList) {
    // False when the list itself reported the change, so its selection is not sent back to it.
    if (selectInList) {
        const FrameId view = ListView(log);
        if (view)
            FrameSendMessage(view, QUEST_LIST_MSG_SELECT, const_cast<QuestTag *>(&tag), nullptr);
        // The list's handling of the message can reach other code, so the log is checked again
        // before use.
        if (!FrameIsValid(log))
            return;
        // A tag the list lacks (the server may name any quest) changes
        // nothing.
        if (tag.questType != QUEST_TYPE_NONE && !(Selected(log) == tag))
            return;
    }
    const FrameId details = FrameGetChild(log, QUEST_LOG_CHILD_DETAILS);
    if (!details)
        return;
    // Stays QUEST_TAG_NONE when the view has no page, so selecting nothing in an empty view ends
    // at the comparison below.
    QuestTag shown = QUEST_TAG_NONE;
    if (CtlViewGetPage(details))
        FrameSendMessage(details, QUEST_PAGE_MSG_GET_TAG, nullptr, &shown);
    // Also ends repeated calls for one tag, for example when the list's notification has already
    // brought the page up.
    if (shown == tag)
        return;
    QuestTag param = tag;
    switch (tag.questType) {
        case QUEST_TYPE_CHALLENGE:
            CtlViewSetPage(details, 0, QuestChallengePageProc, &param);
            break;
        case QUEST_TYPE_MISSION:
            CtlViewSetPage(details, 0, QuestMissionPageProc, &param);
            break;
        case QUEST_TYPE_NONE:
            // An empty selection has no page procedure of its own; the old page is destroyed and
            // the view left empty.
            if (const FrameId page = CtlViewGetPage(details))
                FrameDestroy(page);
            break;
        default:
            FATAL("No valid case for switch variable 'questTag.questType'");
    }
    UpdateAbandonButton(log);
}

// A fresh cursor makes the enumeration return its first entry, so one call tells whether there are
// any.
bool MissionHasLog () {
    unsigned cursor = 0;
    return CharCliQuestEnumLog(&cursor) != CHAR_QUEST_NONE;
}

void AddToList (FrameId log, const QuestTag & tag) {
    if (const FrameId view = ListView(log))
        FrameSendMessage(view, QUEST_LIST_MSG_ADD, const_cast<QuestTag *>(&tag), nullptr);
}

// Builds the children first, then fills the list, then selects, because QuestLogSelect gives up on
// a tag the list lacks.
void OnCreate (FrameId log) {
    const FrameId abandon = FrameCreate(log, 0x20100, QUEST_LOG_CHILD_ABANDON, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(QUEST_TEXT_ABANDON)), nullptr);
    if (FrameIsValid(abandon))
        FrameSetClassFlags(abandon, UiCtlBtnProc, UI_CTL_BTN_MIN_WIDTH_100, 0);
    CtlViewFrameDef listPage = { 0, QuestListProc, nullptr };
    const FrameId view = FrameCreate(log, 0x20100, QUEST_LOG_CHILD_LIST, UiCtlViewProc, &listPage, nullptr);
    if (FrameIsValid(view))
        FrameAddClass(view, UiCtlBackgroundProc, 0);
    for (const auto & [child, text] : { std::pair{ QUEST_LOG_CHILD_TITLE, QUEST_TEXT_LIST_TITLE }, std::pair{ QUEST_LOG_CHILD_DETAILS_TITLE, QUEST_TEXT_DETAILS_TITLE } }) {
        const FrameId label = FrameCreate(log, 0x90100, child, CtlTextProc, const_cast<wchar_t *>(TextEncode(text)), nullptr);
        if (FrameIsValid(label)) {
            FrameSetTextStyle(label, 8);
            CtlTextSetColor(label, TITLE_COLOR);
        }
    }
    FrameCreate(log, 0x20100, QUEST_LOG_CHILD_DETAILS, UiCtlViewProc, nullptr, nullptr);

    // The cursor carries the position between calls; CHAR_QUEST_NONE ends the loop.
    unsigned cursor = 0;
    for (uint32_t id = CharCliQuestEnum(&cursor); id != CHAR_QUEST_NONE; id = CharCliQuestEnum(&cursor))
        AddToList(log, { QUEST_TYPE_CHALLENGE, id });
    const bool hasLog = MissionHasLog();
    if (hasLog)
        AddToList(log, QUEST_TAG_MISSION);

    uint32_t active = 0;
    float pos[2];
    QuestTag first = QUEST_TAG_NONE;
    if (CharCliQuestGetActive(&active, pos)) {
        // One finite coordinate is enough to count as placed. An active quest at (inf, 40) is
        // selected; at (inf, inf) the mission entry is preferred, unless the mission has no log,
        // and then the quest is selected after all.
        const bool placed = !(std::isinf(pos[0]) && std::isinf(pos[1]));
        first = placed || !hasLog ? QuestTag{ QUEST_TYPE_CHALLENGE, active } : QUEST_TAG_MISSION;
    } else if (hasLog) {
        first = QUEST_TAG_MISSION;
    }
    QuestLogSelect(log, first, true);
    // Needed when nothing was selected: QuestLogSelect then returns before its own button update,
    // and this call hides the button.
    UpdateAbandonButton(log);
    for (uint32_t m : { UI_MSG_QUEST_ADDED, UI_MSG_QUEST_REMOVED, UI_MSG_QUEST_UPDATED, UI_MSG_MISSION_LOG_ENTRY_ADDED })
        FrameSubscribe(log, m);
}

void Confirm (FrameId log) {
    // The button is enabled only in an outpost; a click after the map
    // changed does nothing.
    if (!InOutpost())
        return;
    // At most one box exists at a time; the old one goes before its child id is used again.
    const FrameId old = FrameGetChild(log, QUEST_LOG_CHILD_CONFIRM);
    if (old)
        FrameDestroy(old);
    const FrameId box = FrameCreate(log, 0x89000, QUEST_LOG_CHILD_CONFIRM, QuestLogConfirmProc, const_cast<wchar_t *>(TextEncode(QUEST_TEXT_ABANDON_ASK)), nullptr);
    if (!FrameIsValid(box))
        return;
    FrameAddClass(box, UiCtlDlgProc, 0);
    FrameSendMessage(box, DLG_MSG_SET_YES_LABEL, const_cast<wchar_t *>(TextEncode(TEXT_YES)), nullptr);
    FrameSendMessage(box, DLG_MSG_SET_NO_LABEL, const_cast<wchar_t *>(TextEncode(TEXT_NO)), nullptr);
    // The box keeps its own copy of the tag, so Yes abandons the quest that was asked about even
    // if the selection has moved since.
    QuestTag tag = Selected(log);
    FrameSendMessage(box, QUEST_CONFIRM_MSG_SET_TAG, &tag, nullptr);
}

void OnChildNotify (FrameId log, const FrameNotify & n) {
    if (n.childId == QUEST_LOG_CHILD_ABANDON && n.notifyId == CTL_BTN_NOTIFY_CLICK) {
        Confirm(log);
        return;
    }
    if (n.childId == QUEST_LOG_CHILD_CONFIRM && n.notifyId == CONFIRM_NOTIFY_YES) {
        QuestTag tag = QUEST_TAG_NONE;
        FrameSendMessage(n.frameId, QUEST_CONFIRM_MSG_GET_TAG, nullptr, &tag);
        if (tag.questType != QUEST_TYPE_CHALLENGE)
            FATAL("No valid case for switch variable 'questTag.questType'");
        // The removal message for this quest destroys the box, so nothing here uses the box after
        // this call.
        CharCliQuestAbandon(tag.challengeCode);
        return;
    }
    if (n.childId != QUEST_LOG_CHILD_LIST)
        return;
    // Deselecting empties the details but leaves the active quest as it is.
    if (n.notifyId == QUEST_LIST_NOTIFY_DESELECTED) {
        QuestLogSelect(log, QUEST_TAG_NONE, false);
        return;
    }
    if (n.notifyId == QUEST_LIST_NOTIFY_SELECTED && n.param) {
        // Copied, so the steps below do not depend on the sender's storage.
        const QuestTag tag = *static_cast<const QuestTag *>(n.param);
        QuestLogSelect(log, tag, false);
        if (tag.questType == QUEST_TYPE_CHALLENGE) {
            uint32_t active = 0;
            float pos[2];
            // Selecting the quest that is already active sends no new request. The position is
            // fetched only because the call requires it.
            if (!CharCliQuestGetActive(&active, pos) || active != tag.challengeCode)
                CharCliQuestSetActive(tag.challengeCode);
        } else if (tag.questType == QUEST_TYPE_MISSION) {
            CharCliQuestClearActive();
        } else {
            FATAL("No valid case for switch variable 'questTag.questType'");
        }
    }
}

// Works from the top down, with m as the space still free: title, list, a row shared by the
// details title and the Abandon button, then the details.
void Layout (FrameId log, float width, float height) {
    MathRect m = { 0, 0, width, height };
    if (const FrameId title = FrameGetChild(log, QUEST_LOG_CHILD_TITLE))
        FrameMarginsPlace(title, 0x130, &m, nullptr);
    FrameMarginsConsume(4, FRAME_MARGINS_TOP, &m);
    const MathRect kept = m;
    FrameMarginsConsume(2, FRAME_MARGINS_LEFT, &m);
    FrameMarginsConsume(2, FRAME_MARGINS_RIGHT, &m);
    if (const FrameId list = ListView(log)) {
        MathRect band = m;
        // The list's band is the upper 40 percent of what is left: with y from 0 to 400 it runs
        // from 240 to 400.
        band.y0 = m.y1 - 0.4f * (m.y1 - m.y0);
        FrameMarginsParams p = { 0x20, 0, 80, 0, 0, 0, 0 };
        FrameMarginsPlace(list, 0x130, &band, &p);
        m.y1 = band.y1;
    }
    // Undoes the side margins, which were meant for the list only; y1 keeps the space the list
    // used.
    m.x0 = kept.x0;
    m.x1 = kept.x1;
    m.y0 = kept.y0;
    FrameMarginsConsume(4, FRAME_MARGINS_TOP, &m);
    const MathRect row = m;
    float b = 0, c = 0;
    const FrameId abandon = FrameGetChild(log, QUEST_LOG_CHILD_ABANDON);
    if (abandon && FrameIsShown(abandon)) {
        // Placing the button can move the top edge. Restoring it lets the title be placed in the
        // same row.
        const float top = m.y1;
        FrameMarginsParams p = { 4, 100, 0, 0, 0, 0, 0 };
        FrameMarginsPlace(abandon, 0x98, &m, &p);
        b = std::fmax(0.0f, p.outHeight);
        m.y1 = top;
    }
    if (const FrameId label = FrameGetChild(log, QUEST_LOG_CHILD_DETAILS_TITLE)) {
        FrameMarginsParams p = {};
        FrameMarginsPlace(label, 0x94, &m, &p);
        c = p.outHeight;
    }
    m = row;
    // The taller of the two sets the row's height: a button of 24 and a title of 18 take 24. A
    // hidden button counts as 0.
    FrameMarginsConsume(std::fmax(b, c), FRAME_MARGINS_TOP, &m);
    FrameMarginsConsume(5, FRAME_MARGINS_TOP, &m);
    if (const FrameId details = FrameGetChild(log, QUEST_LOG_CHILD_DETAILS))
        FrameMarginsPlace(details, 0x60, &m, nullptr);
}

} // namespace

// Creation and unhandled messages go on to FrameDefProc; the other cases end here with 0. Quest
// messages without data are ignored.
int32_t QuestLogProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId log = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            OnCreate(log);
            break;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            Layout(log, l->width, l->height);
            return 0;
        }
        case FRAME_MSG_CHILD_NOTIFY:
            OnChildNotify(log, *static_cast<const FrameNotify *>(msg));
            return 0;
        case UI_MSG_QUEST_ADDED:
            if (msg) {
                const QuestTag tag = { QUEST_TYPE_CHALLENGE, static_cast<const UiMsgQuest *>(msg)->questId };
                // Must come before the selection, which is dropped for a tag the list does not
                // hold.
                AddToList(log, tag);
                QuestLogSelect(log, tag, true);
            }
            return 0;
        case UI_MSG_QUEST_REMOVED:
            if (msg) {
                // This message carries a bare quest id, unlike the added and updated ones, which
                // carry a UiMsgQuest.
                const QuestTag tag = { QUEST_TYPE_CHALLENGE, *static_cast<const uint32_t *>(msg) };
                if (const FrameId view = ListView(log))
                    FrameSendMessage(view, QUEST_LIST_MSG_REMOVE, const_cast<QuestTag *>(&tag), nullptr);
                // A question about the removed quest is withdrawn; one about another quest stays
                // open.
                if (const FrameId box = FrameGetChild(log, QUEST_LOG_CHILD_CONFIRM)) {
                    QuestTag asked = QUEST_TAG_NONE;
                    FrameSendMessage(box, QUEST_CONFIRM_MSG_GET_TAG, nullptr, &asked);
                    if (asked == tag)
                        FrameDestroy(box);
                }
                if (FrameIsValid(log))
                    UpdateAbandonButton(log);
            }
            return 0;
        case UI_MSG_QUEST_UPDATED:
            if (msg)
                QuestLogSelect(log, { QUEST_TYPE_CHALLENGE, static_cast<const UiMsgQuest *>(msg)->questId }, true);
            return 0;
        case UI_MSG_MISSION_LOG_ENTRY_ADDED:
            AddToList(log, QUEST_TAG_MISSION);
            // The new entry takes the selection only when nothing is selected, so a quest being
            // read stays in view.
            if (Selected(log).questType == QUEST_TYPE_NONE)
                QuestLogSelect(log, QUEST_TAG_MISSION, true);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The box owns one heap QuestTag, kept in the frame's parameter slot from creation to destruction.
// Creation and destruction also pass on to FrameDefProc.
int32_t QuestLogConfirmProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlDlgMsgProc;
            break;
        case FRAME_MSG_CREATE:
            *hdr.param = new (ALLOC(sizeof(QuestTag))) QuestTag(QUEST_TAG_NONE);
            break;
        case FRAME_MSG_DESTROY:
            // Clearing the slot after the free keeps a later message from reading or freeing the
            // tag again.
            if (hdr.param && *hdr.param) {
                FREE(*hdr.param);
                *hdr.param = nullptr;
            }
            break;
        case QUEST_CONFIRM_MSG_GET_TAG:
            if (!result)
                FATAL("param");
            // Without a stored tag the result is left untouched, which is why callers start theirs
            // at QUEST_TAG_NONE.
            if (hdr.param && *hdr.param)
                *static_cast<QuestTag *>(result) = *static_cast<QuestTag *>(*hdr.param);
            return 0;
        case QUEST_CONFIRM_MSG_SET_TAG:
            if (!msg)
                FATAL("data");
            if (hdr.param && *hdr.param)
                *static_cast<QuestTag *>(*hdr.param) = *static_cast<const QuestTag *>(msg);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
