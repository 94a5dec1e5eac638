// The procedures of the game view's children and dialogs that are not
// built yet: each makes an empty frame under the name the view gives it.
// The view links them from the stand-in library until each lands.
#pragma once

#include "engine/frame/frame.h"

int32_t ObserveAutoProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t UiCtlDistrictProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmStartMenuButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The agent doll (its messages from 84 on), until it is built.
int32_t GmAgentDollProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AtnMainProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmHairStyleProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t InvAccountProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmMercenaryRosterProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t ObserveSelectProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtBattleGuideProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PvpItemCreateProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t ScoreChartTopProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmSelectMissionProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t ScoreSummaryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmPerfProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtFrameProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The game's character doll, until the game's own control lands: it keeps
// the appearance word it is given (GM_DOLL_MSG_SET_APPEARANCE) in its
// frame's user data and draws nothing.
constexpr uint32_t GM_DOLL_MSG_SET_APPEARANCE = 71; // msg: the word
int32_t GmDollProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The match's score box, until it lands: an empty frame that asks for
// GM_SCORE_BOX_STANDIN_SIZE (wider than tall, so that status lines sit
// side by side over it).
constexpr float GM_SCORE_BOX_STANDIN_WIDTH = 160;
constexpr float GM_SCORE_BOX_STANDIN_HEIGHT = 48;
int32_t GmScoreBoxProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The party rows and roster the minion roster and the observed-parties
// display are made of, until the party window lands: empty frames, and a
// fit that does nothing.
int32_t PtRosterProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtTeamAgentProc (const FrameMsgHdr & hdr, void * msg, void * result);
void PtFrameFit (FrameId frameId);
