// Feat boards: the ranking boards a character in the world offers, with
// the best results of a board in three categories, one page each, and the
// detail of a feat in a row's tooltip.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// Posted when the server asks to open an agent's feat board: {agent,
// board}; the game view opens the "FeatBoard" dialog and forwards it.
constexpr uint32_t UI_MSG_FEAT_BOARD_OPEN = 0x10000042;

constexpr unsigned FEAT_BOARDS = 13;
constexpr unsigned FEAT_CATEGORIES = 3;
constexpr float FEAT_REFRESH_SECONDS = 30;
constexpr uint32_t FEAT_TEXT_NONE = 100298;

constexpr int32_t FEAT_CHILD_DESCRIPTION = 0;
constexpr int32_t FEAT_CHILD_PAGES = 1;
constexpr int32_t FEAT_PAGE_CHILD_HEADER = 0;
constexpr int32_t FEAT_PAGE_CHILD_LIST = 1;
constexpr uint32_t FEAT_PAGE_MSG_ADD = FRAME_MSG_EX; // msg: const Feat *
constexpr uint32_t FEAT_PAGE_MSG_CLEAR = FRAME_MSG_EX + 1;

constexpr int32_t FEAT_ENTRY_CHILD_RANK = 0;
constexpr int32_t FEAT_ENTRY_CHILD_SCORE = 1;
constexpr int32_t FEAT_ENTRY_CHILD_TEXT = 2;
constexpr int32_t FEAT_ENTRY_CHILD_MEDAL = 3;
constexpr int32_t FEAT_DETAIL_CHILD_MEDAL = 0;
constexpr int32_t FEAT_DETAIL_CHILD_LINE = 1;
constexpr int32_t FEAT_DETAIL_CHILD_MAP = 2;
constexpr int32_t FEAT_DETAIL_CHILD_NAME = 2; // + name index 1..8
constexpr int32_t FEAT_DETAIL_CHILD_BULLET = 10; // + name index 1..7
constexpr uint32_t FEAT_ART_ICONS = 193161;
constexpr uint32_t FEAT_ART_MEDALS = 193163;
constexpr uint32_t FEAT_TEXT_COLOR = 0xfff0f0f0;

// The "FeatBoard" dialog of the game view.
int32_t FeatBoard (const FrameMsgHdr & hdr, void * msg, void * result);
// A category's page (create parameter: the category) and its rows.
int32_t FeatPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t FeatEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The detail tooltip: create record {board, category, rank}.
struct FeatDetailRecord {
    uint32_t board;
    uint32_t category;
    uint32_t rank;
};
int32_t FeatDetailProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The board's description and a category's page label and list header
// (FEAT_TEXT_NONE past their tables).
uint32_t FeatGetBoardDescription (unsigned board);
uint32_t FeatGetCategoryName (unsigned category);
uint32_t FeatGetCategoryHeader (unsigned category);
