// The dialogs of the server's skill offers: capturing a boss's skill,
// placing a skill just gained on the skill bar, and learning a skill from
// a tome. Each is a floating dialog of the game view, made with the create
// parameter below.
#pragma once

#include "engine/frame/frame.h"
#include "zq/char/cli/charwindow.h"

#include <cstdint>

// The skill capture dialog ("DlgSkillCapture"): the bosses' names and the
// offered skills, those already owned marked.
using GmSkillCaptureCreate = UiMsgSkillCaptureOffer;
constexpr int32_t GM_SKILL_CAPTURE_CHILD_CAPTURE = 0;
constexpr int32_t GM_SKILL_CAPTURE_CHILD_CANCEL = 1;
constexpr int32_t GM_SKILL_CAPTURE_CHILD_BOSSES = 2;
constexpr int32_t GM_SKILL_CAPTURE_CHILD_SKILLS = 3;
constexpr int32_t GM_SKILL_CAPTURE_CHILD_HEADING = 4;
constexpr int32_t GM_SKILL_CAPTURE_CHILD_SUMMARY = 5;
// The list entries' flags: owned, and the bit that keeps capture off.
constexpr uint32_t GM_SKILL_OFFER_OWNED = 3;
// At most this many bosses and offered skills are shown; the rest are
// skipped (logged).
constexpr uint32_t GM_SKILL_CAPTURE_BOSSES_MAX = 16;
constexpr uint32_t GM_SKILL_CAPTURE_SKILLS_MAX = 64;
int32_t GmSkillCaptureProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The skill placement dialog ("DlgSkillPlace"). The agent that gave the
// skill is the game view's (UI_MSG_SKILL_PLACE_OFFER); the dialog does not
// read it.
struct GmSkillPlaceCreate {
    uint32_t skillId;
    uint32_t agent;
    uint32_t owned;
};
constexpr int32_t GM_SKILL_PLACE_CHILD_TITLE = 0;
constexpr int32_t GM_SKILL_PLACE_CHILD_LEARNED = 1;
constexpr int32_t GM_SKILL_PLACE_CHILD_INFO = 2;
constexpr int32_t GM_SKILL_PLACE_CHILD_NO_ROOM = 3;
constexpr int32_t GM_SKILL_PLACE_CHILD_LATER = 4;
constexpr int32_t GM_SKILL_PLACE_CHILD_EQUIP = 5;
constexpr int32_t GM_SKILL_PLACE_CHILD_CANCEL = 6;
constexpr int32_t GM_SKILL_PLACE_CHILD_BORDER = 7;
constexpr int32_t GM_SKILL_PLACE_CHILD_NEW_ICON = 8;
constexpr int32_t GM_SKILL_PLACE_CHILD_SLOT_FIRST = 9;
int32_t GmSkillPlaceProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmSkillPlaceSlotProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The slot chosen so far, -1 none.
int32_t GmSkillPlaceGetChosenSlot (FrameId dialog);

// The skill tome dialog ("SkillTome").
using GmSkillTomeCreate = UiMsgSkillTomeOpen;
constexpr int32_t GM_SKILL_TOME_CHILD_LEARN = 0;
constexpr int32_t GM_SKILL_TOME_CHILD_CANCEL = 1;
constexpr int32_t GM_SKILL_TOME_CHILD_SKILLS = 2;
constexpr int32_t GM_SKILL_TOME_CHILD_TEXT = 3;
int32_t GmSkillTomeProc (const FrameMsgHdr & hdr, void * msg, void * result);
