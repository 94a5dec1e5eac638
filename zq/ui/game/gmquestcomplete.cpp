// The quest complete window: a medal or trophy model plays its sequence in
// the middle of the screen while the completion notes and the rewards fade
// in near the top and the bottom; both go to the chat log too.
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmmission.h"
#include "zq/ui/game/gmview.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "engine/model/model.h"
#include "engine/text/text.h"
#include "zq/char/cli/charquest.h"
#include "zq/comm/comm.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/controls/uictl.h"

#include <cmath>

namespace {

// Turns completion messages into a timed display: OnCompletion picks a model and sequence,
// replaces the model and then replaces the two text panels, so a new completion takes over from
// one still showing. Model, notes and rewards run out on timers of their own, and a check repeated
// each second destroys the window once none of the three is left. This record lives from
// FRAME_MSG_CREATE to FRAME_MSG_DESTROY and owns the model and light handles, which CloseModel
// releases. The panels are not stored but looked up by child id.
struct Complete {
    FrameId frame;
    HModel m_model;
    HGrLight m_light;
};

constexpr uint32_t TIMER_SEQUENCE = 0;
constexpr uint32_t TIMER_NOTES = 1;
constexpr uint32_t TIMER_REWARDS = 2;
constexpr uint32_t TIMER_CHECK = 3;
constexpr float SHOW_SECONDS = 7;
constexpr uint32_t MODEL_FLAGS = 18;
constexpr uint32_t SEQUENCE_FLAGS = 4;
constexpr uint32_t TEXT_NONE = 3;
constexpr uint32_t TEXT_LINE_BREAK = 2;
constexpr uint32_t TEXT_PRIMARY_GAINED = 1235;
constexpr uint32_t TEXT_SECONDARY_GAINED = 1236;

struct Fixed {
    uint32_t msgId;
    uint32_t model;
    uint32_t sequence;
    bool rewardsToChat;
};
// Messages whose model does not depend on the mission or the party; GmQuestCompleteGetModel
// searches them before it looks at the facts.
const Fixed s_fixed[] = {
    { UI_MSG_QUEST_COMPLETE_QUEST, 301094, 0x35E6AE29, false },
    { UI_MSG_QUEST_COMPLETE_GENERAL, 301107, 0x35E6AE29, true },
    { UI_MSG_QUEST_COMPLETE_UNLOCK, 293044, 0xD08981E2, true },
};
// The row is 0 with the party flag and 1 without, the column is the medal less one. IsMedal limits
// the medal, so a higher CHAR_MISSION_MEDALS needs wider rows.
const uint32_t s_medalSequences[2][3] = {
    { 0xEED59343, 0x36375250, 0x3000A470 }, // party flag 0x10
    { 0x31E4DA33, 0x36375250, 0x3000A470 },
};

// The timer is killed along with the model, or the old sequence's end would close the model that
// follows. The null handles are what Draw and the periodic check test for.
void CloseModel (Complete & c) {
    FrameKillTimer(c.frame, TIMER_SEQUENCE);
    HandleCloseSafe(c.m_model);
    HandleCloseSafe(c.m_light);
    c.m_model = nullptr;
    c.m_light = nullptr;
}

void ShowModel (Complete & c, uint32_t file, uint32_t sequence) {
    CloseModel(c);
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(file, path);
    const MathVec3 zero = { 0, 0, 0 };
    c.m_model = ModelCreate(path, &zero, MODEL_FLAGS, nullptr);
    // The display goes on without a model: OnCompletion still sets the notes and rewards.
    if (!c.m_model) {
        LogMsg(2, "QuestComplete: model %u cannot be made", file);
        return;
    }
    ModelPlaySequence(c.m_model, sequence, SEQUENCE_FLAGS);
    const uint8_t white[3] = { 255, 255, 255 };
    c.m_light = GrLightCreate(0, white, 1.0f);
    if (c.m_light) {
        GrLightSetDirection(c.m_light, { 1, -1, 1 }, false);
        GrLightSetSecondaryColor(c.m_light, white, 0.5f);
        // The light stays off except while Draw renders the model, so it does not shine on what
        // else is drawn.
        GrLightDisable(c.m_light);
    }
    unsigned count = 0, first = 0;
    // A count of 0 means the model lacks the sequence; otherwise first is the index whose duration
    // is asked for below.
    ModelGetSequenceRange(c.m_model, sequence, &count, &first);
    if (!count) {
        // Archive data: a model without the sequence shows nothing.
        LogMsg(2, "QuestComplete: model %u has no sequence 0x%08x", file, sequence);
        CloseModel(c);
        return;
    }
    ModelSequenceInfo info = {};
    ModelQuerySequence(c.m_model, first, &info);
    // The model goes when its sequence has played once. A duration that is infinite, not a number
    // or not above zero is passed as 0, so no such value reaches the timer.
    FrameSetTimer(c.frame, TIMER_SEQUENCE, std::isfinite(info.duration) && info.duration > 0 ? info.duration : 0);
}

// A tooltip panel around one marked-up text (its child 0), so that the
// text draws over the panel's art.
int32_t TextPanelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlTipProc;
            return 0;
        case FRAME_MSG_CREATE: {
            // At creation msg points to the creation parameter, not to the text, hence the two
            // steps.
            const wchar_t * text = msg ? static_cast<const wchar_t *>(*static_cast<void **>(msg)) : nullptr;
            if (const FrameId t = FrameCreate(hdr.frameId, 0, 0, CtlTextMlProc, const_cast<wchar_t *>(text), nullptr))
                FrameSetMouseFlags(t, 0, 0xffffffff);
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout * m = static_cast<const FrameMsgLayout *>(msg);
            GmLayoutFillChildren(hdr.frameId, m->width, m->height);
            return 0;
        }
        // The panel takes its size from the text alone and returns before the base proc can answer
        // instead.
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure * m = static_cast<const FrameMsgMeasure *>(msg);
            if (const FrameId t = FrameGetChild(hdr.frameId, 0))
                FrameMeasure(m->size, t, { m->width, m->height });
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Returns 0 when the panel cannot be made, and the callers then start no timer for it.
FrameId CreatePanel (FrameId parent, uint32_t style, int32_t child, const wchar_t * text) {
    const FrameId panel = FrameCreate(parent, style, child, TextPanelProc, const_cast<wchar_t *>(text), nullptr);
    if (panel) {
        FrameSetMouseFlags(panel, 0, 0xffffffff);
        FrameFade(panel, 0, 1, 1, 4);
    }
    return panel;
}

// The old timer and panel go before the new notes are looked at. A completion without notes thus
// clears those of the last one, and a timer left running cannot fade the new panel early.
void SetNotes (Complete & c, const wchar_t * notes) {
    FrameKillTimer(c.frame, TIMER_NOTES);
    if (const FrameId old = FrameGetChild(c.frame, GM_QUEST_COMPLETE_CHILD_NOTES))
        FrameDestroy(old);
    if (!notes || !notes[0])
        return;
    // The notes come with the message, so they are checked before a text control or the chat gets
    // them.
    if (!TextValidateCoded(notes)) {
        LogMsg(2, "QuestComplete: notes are no valid text");
        return;
    }
    if (!CreatePanel(c.frame, 0x80100, GM_QUEST_COMPLETE_CHILD_NOTES, notes))
        return;
    FrameSetTimer(c.frame, TIMER_NOTES, SHOW_SECONDS);
    CommCliPostCodedText(GM_QUEST_COMPLETE_CHAT_CHANNEL, notes);
}

// Guards the lookups by medal: the sequence table and the medal names are reached with kinds that
// passed here.
bool IsMedal (uint32_t kind) {
    return kind != CHAR_MISSION_MEDAL_NONE && kind < CHAR_MISSION_MEDALS;
}

// Server data: at most GM_QUEST_COMPLETE_REWARDS_MAX rewards, a simple
// reward alone (its first one counts), medals of the table.
unsigned UsableRewards (unsigned count, const CharQuestReward * rewards) {
    if (count && !rewards) {
        LogMsg(2, "QuestComplete: %u rewards without records", count);
        return 0;
    }
    if (count > GM_QUEST_COMPLETE_REWARDS_MAX) {
        LogMsg(2, "QuestComplete: %u rewards, the first %u shown", count, GM_QUEST_COMPLETE_REWARDS_MAX);
        count = GM_QUEST_COMPLETE_REWARDS_MAX;
    }
    // The first reward decides: three rewards led by a simple one become one, while a simple
    // reward further back stays in the count and is left out when the text is made.
    if (count > 1 && rewards[0].kind == CHAR_QUEST_REWARD_SIMPLE) {
        LogMsg(2, "QuestComplete: a simple reward among %u, it alone shown", count);
        count = 1;
    }
    return count;
}

const wchar_t * MissionName () {
    return TextEncode(ConstMissionGetClientData(MissionCliGetMissionId()).nameTextId);
}

void SetRewards (Complete & c, const CharQuestComplete & m, bool toChat) {
    FrameKillTimer(c.frame, TIMER_REWARDS);
    if (const FrameId old = FrameGetChild(c.frame, GM_QUEST_COMPLETE_CHILD_REWARDS))
        FrameDestroy(old);
    // The text may lie in this buffer, so the buffer has to last until the chat lines at the end
    // are posted.
    TArray<wchar_t> buffer{ 128 };
    const unsigned count = UsableRewards(m.rewardCount, m.rewards);
    const wchar_t * blurb = GmQuestCompleteRewardsText(&buffer, count, m.rewards);
    // No usable rewards: the old panel is gone already and nothing takes its place.
    if (!blurb)
        return;
    if (CreatePanel(c.frame, 0x100, GM_QUEST_COMPLETE_CHILD_REWARDS, blurb))
        FrameSetTimer(c.frame, TIMER_REWARDS, SHOW_SECONDS);
    if (!toChat)
        return;
    // Reading the first reward is valid here, since a text was returned and that needs a count
    // above zero and a record pointer.
    if (m.rewards[0].kind == CHAR_QUEST_REWARD_SIMPLE) {
        CommCliPostCodedText(GM_QUEST_COMPLETE_CHAT_CHANNEL, blurb);
        return;
    }
    // Chat gets one line a medal, with the mission's name added, where the panel has one text for
    // them together.
    for (unsigned i = 0; i < count; ++i) {
        const CharQuestReward & r = m.rewards[i];
        if (!IsMedal(r.kind))
            continue;
        const wchar_t * line = TextEncodeFormat(33632, 1, r.amounts[0], 2, r.amounts[1], 3, r.amounts[2], 10, TextEncode(ConstCharGetMissionMedalName(r.kind)), 11, MissionName(), 0);
        CommCliPostCodedText(GM_QUEST_COMPLETE_CHAT_CHANNEL, line);
    }
}

// Depends on the completion ids being consecutive, as does the subscription loop in
// GmQuestCompleteProc.
bool Completion (uint32_t msgId) {
    return msgId >= UI_MSG_QUEST_COMPLETE_QUEST && msgId <= UI_MSG_QUEST_COMPLETE_UNLOCK;
}

void OnCompletion (Complete & c, uint32_t msgId, const void * msg) {
    const CharQuestComplete & m = *static_cast<const CharQuestComplete *>(msg);
    // The facts are gathered here so that GmQuestCompleteGetModel decides from its arguments
    // alone.
    GmQuestCompleteFacts facts = { PartyCliIsFlag10(), ConstMissionGetClientData(MissionCliGetMissionId()).missionType };
    uint32_t file = 0, sequence = 0;
    if (GmQuestCompleteGetModel(msgId, msg, facts, &file, &sequence))
        ShowModel(c, file, sequence);
    else
        CloseModel(c);
    SetNotes(c, m.notes);
    // Rewards of a plain quest are shown but not posted to chat; the notes are posted for every
    // kind of completion.
    bool toChat = msgId != UI_MSG_QUEST_COMPLETE_QUEST;
    if (msgId == UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL) {
        const auto & n = *static_cast<const UiMsgQuestCompleteMissionNonMedal *>(msg);
        if (n.completionFlagsGained & COMPLETION_FLAG_PRIMARY)
            CommCliPostCodedText(GM_QUEST_COMPLETE_CHAT_CHANNEL, TextEncode(TEXT_PRIMARY_GAINED));
        if (n.completionFlagsGained & COMPLETION_FLAG_SECONDARY)
            CommCliPostCodedText(GM_QUEST_COMPLETE_CHAT_CHANNEL, TextEncode(TEXT_SECONDARY_GAINED));
    }
    SetRewards(c, m, toChat);
}

void Layout (FrameId frame, float w, float h) {
    MathVec2 root;
    FrameGetRootSize(&root);
    // The bar height follows from the root's size, while the positions are within this frame. With
    // w 800, h 1000, bars of 100 and a text of 200 by 40, the notes go to x 300, y 1000 - 100 - 70
    // - 40 = 790, and the rewards would start at y 160.
    const float b = GmCinematicGetBarHeight(root.x, root.y);
    if (const FrameId notes = FrameGetChild(frame, GM_QUEST_COMPLETE_CHILD_NOTES)) {
        MathVec2 size;
        FrameMeasure(&size, notes, { w, h });
        FrameSetRect(notes, { (w - size.x) / 2, h - b - 70 - size.y }, size);
    }
    if (const FrameId rewards = FrameGetChild(frame, GM_QUEST_COMPLETE_CHILD_REWARDS)) {
        MathVec2 size;
        FrameMeasure(&size, rewards, { w, h });
        FrameSetRect(rewards, { (w - size.x) / 2, b + 60 }, size);
    }
}

void Draw (Complete & c, const FrameMsgRender & r) {
    // Without the light nothing is drawn either, though the sequence timer still runs and removes
    // the model.
    if (!c.m_model || !c.m_light)
        return;
    FrameSetPerspective(c.frame, 1.3089970f, 1000, 0);
    const MathVec3 eye = { 0, 250, -35 }, target = { 0, 0, 0 };
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, { 0, 0, -1 });
    // Clears depth and not colour: the model is not hidden by what was drawn before, and that
    // picture stays visible around it.
    GrDeviceClear(nullptr, GR_CLEAR_DEPTH, nullptr);
    GrLightEnable(c.m_light);
    // Takes the eye and a direction rather than a target: here (0, -250, 35), the way from the eye
    // to the origin.
    ModelSetView(eye.x, eye.y, eye.z, target.x - eye.x, target.y - eye.y, target.z - eye.z);
    TArray<HGrModel> list{ 16 };
    ModelUpdate(c.m_model, r.time, &list, 0);
    if (list.Count()) {
        GrModelBindTransforms(list.Count(), list.Ptr());
        GrDeviceRenderModels(nullptr, list.Count(), list.Ptr(), 0);
        GrDeviceFlush(nullptr);
    }
    GrLightDisable(c.m_light);
}

void OnTimer (Complete & c, uint32_t code) {
    // Killed first, so each timer fires once; the check sets itself again below if it is still
    // needed.
    FrameKillTimer(c.frame, code);
    switch (code) {
        case TIMER_SEQUENCE:
            CloseModel(c);
            break;
        case TIMER_NOTES:
        case TIMER_REWARDS:
            // The panel is destroyed at the end of its fade. Until then the check still finds it
            // and keeps the window.
            if (const FrameId text = FrameGetChild(c.frame, code == TIMER_NOTES ? GM_QUEST_COMPLETE_CHILD_NOTES : GM_QUEST_COMPLETE_CHILD_REWARDS))
                FrameFade(text, 1, 0, 1, FRAME_FADE_DESTROY);
            break;
        case TIMER_CHECK:
            // Destroying the window also deletes c through FRAME_MSG_DESTROY, so nothing may use c
            // after it.
            if (!c.m_model && !FrameGetChild(c.frame, GM_QUEST_COMPLETE_CHILD_NOTES) && !FrameGetChild(c.frame, GM_QUEST_COMPLETE_CHILD_REWARDS))
                FrameDestroy(c.frame);
            else
                FrameSetTimer(c.frame, TIMER_CHECK, 1);
            break;
        default:
            break;
    }
}

} // namespace

// False means that no model is to be shown, and the outputs do not count then: modelFile can
// already be written when the sequence turns out to be missing.
bool GmQuestCompleteGetModel (uint32_t msgId, const void * msg, const GmQuestCompleteFacts & facts, uint32_t * modelFile, uint32_t * sequence) {
    for (const Fixed & f : s_fixed) {
        if (f.msgId == msgId) {
            *modelFile = f.model;
            *sequence = f.sequence;
            return true;
        }
    }
    const uint32_t kind = facts.locationKind;
    if (msgId == UI_MSG_QUEST_COMPLETE_MISSION_MEDAL) {
        const uint32_t medal = static_cast<const CharQuestCompleteMedal *>(msg)->medal;
        if (!IsMedal(medal)) {
            LogMsg(2, "QuestComplete: medal %u refused", medal);
            return false;
        }
        // The flag and the location's kind choose the model together: kinds 2, 4 and 5 share one
        // with the flag, while without it 2 has its own and 4 and 5 share another.
        if (facts.partyFlag10 && (kind == 2 || kind == 4 || kind == 5))
            *modelFile = 293044;
        else if (!facts.partyFlag10 && kind == 2)
            *modelFile = 175190;
        else if (!facts.partyFlag10 && (kind == 4 || kind == 5))
            *modelFile = 229493;
        else {
            LogMsg(2, "QuestComplete: a medal in a location of kind %u", kind);
            return false;
        }
        *sequence = s_medalSequences[facts.partyFlag10 ? 0 : 1][medal - 1];
        return true;
    }
    if (msgId != UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL)
        return false;
    const auto & n = *static_cast<const UiMsgQuestCompleteMissionNonMedal *>(msg);
    if (kind != 0 && kind != 1) {
        LogMsg(2, "QuestComplete: a mission completion in a location of kind %u", kind);
        return false;
    }
    const uint32_t held = n.completionFlags, gained = n.completionFlagsGained;
    if (facts.partyFlag10) {
        // With the party flag, old and new flags count alike: primary held and secondary gained
        // gives the same sequence as both gained at once.
        const uint32_t f = held | gained;
        *modelFile = 293044;
        if (f & COMPLETION_FLAG_PRIMARY)
            *sequence = (f & COMPLETION_FLAG_SECONDARY) ? 0x36375250 : 0xEED59343;
        else if (f & COMPLETION_FLAG_SECONDARY)
            *sequence = 0xEFFC3528;
        else {
            LogMsg(2, "QuestComplete: a mission completion without completion flags");
            return false;
        }
        return true;
    }
    *modelFile = 9179;
    // Here what was gained now leads and what was held before picks the variant. Primary gained
    // with secondary held plays 0xCB8A2E7F, without it 0xEED59343. If both are gained at once,
    // primary is the one that counts.
    if (gained & COMPLETION_FLAG_PRIMARY)
        *sequence = (held & COMPLETION_FLAG_SECONDARY) ? 0xCB8A2E7F : 0xEED59343;
    else if (gained & COMPLETION_FLAG_SECONDARY)
        *sequence = (held & COMPLETION_FLAG_PRIMARY) ? 0xB23844D1 : 0xEFFC3528;
    else {
        LogMsg(2, "QuestComplete: a mission completion that gained no flag");
        return false;
    }
    return true;
}

const wchar_t * GmQuestCompleteRewardsText (TArray<wchar_t> * buffer, unsigned count, const CharQuestReward * rewards) {
    if (!count || !rewards)
        return nullptr;
    const CharQuestReward & first = rewards[0];
    if (first.kind == CHAR_QUEST_REWARD_SIMPLE) {
        const uint32_t a = first.amounts[0], b = first.amounts[1], c = first.amounts[2];
        // A first amount of 0 gives the empty-handed text whatever the other two hold. Otherwise
        // the format depends on which of them are set: 500, 0, 3 uses 64899 with 500 and 3.
        if (!a)
            return TextEncodeTo(buffer, TEXT_NONE);
        if (b && c)
            return TextEncodeFormatTo(buffer, 61803, 1, a, 2, b, 3, c, 0);
        if (b)
            return TextEncodeFormatTo(buffer, 61802, 1, a, 2, b, 0);
        if (c)
            return TextEncodeFormatTo(buffer, 64899, 1, a, 2, c, 0);
        return TextEncodeFormatTo(buffer, 1237, 1, a, 0);
    }
    (void)TextEncodeTo(buffer, 33631);
    // Each medal adds a line break and a line under the heading. Other kinds are skipped, so if
    // none is a medal the heading stands alone.
    for (unsigned i = 0; i < count; ++i) {
        const CharQuestReward & r = rewards[i];
        if (!IsMedal(r.kind)) {
            LogMsg(2, "QuestComplete: reward of kind %u left out", r.kind);
            continue;
        }
        (void)TextAppend(buffer, TEXT_LINE_BREAK);
        (void)TextAppendFormat(buffer, 33630, 1, r.amounts[0], 2, r.amounts[1], 3, r.amounts[2], 10, TextEncode(ConstCharGetMissionMedalName(r.kind)), 0);
    }
    // Fetched after the last append, since a growing array may move its storage.
    return buffer->Ptr();
}

int32_t GmQuestCompleteProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Complete * c = GmInstanceOf<Complete>(hdr);
    // The class query concerns the class rather than a window, so it is answered ahead of the
    // check for an instance.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        if (msg)
            *static_cast<FrameClassQuery *>(msg)->style |= FRAME_STYLE_VIEW;
        return FrameDefProc(hdr, msg, result);
    }
    // Until creation has stored the record, and again once it is deleted, messages go to the
    // default proc, so the cases below can use c.
    if (!c && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!c);
            *hdr.param = new Complete{ hdr.frameId, nullptr, nullptr };
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            for (uint32_t id = UI_MSG_QUEST_COMPLETE_QUEST; id <= UI_MSG_QUEST_COMPLETE_UNLOCK; ++id)
                FrameSubscribe(hdr.frameId, id);
            // The first check comes after a second, so a window that has received nothing to show
            // by then closes itself.
            FrameSetTimer(hdr.frameId, TIMER_CHECK, 1);
            return 0;
        case FRAME_MSG_DESTROY:
            // Complete has no destructor that releases the handles, so they are closed before the
            // record is deleted.
            CloseModel(*c);
            delete c;
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_RENDER:
            if (msg)
                Draw(*c, *static_cast<const FrameMsgRender *>(msg));
            break;
        case FRAME_MSG_TIMER:
            // The check may destroy the window and delete c inside this call; the code returns
            // right after without using it.
            if (msg)
                OnTimer(*c, static_cast<const FrameMsgTimer *>(msg)->code);
            return 0;
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout * m = static_cast<const FrameMsgLayout *>(msg);
            Layout(hdr.frameId, m->width, m->height);
            return 0;
        }
        default:
            // The subscribed completion messages end here and do not reach the default proc, even
            // when they come without data.
            if (Completion(hdr.msgId)) {
                if (msg)
                    OnCompletion(*c, hdr.msgId, msg);
                return 0;
            }
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
