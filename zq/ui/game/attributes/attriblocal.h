// Shared by zq/ui/game/attributes/*.cpp only.
#pragma once

#include "engine/frame/frame.h"

// The rows of a page's frame list in list order get their position flags
// (ATTRIB_ROW_MSG_SET_POSITION): the first and the last shown row are
// marked, a hidden row gets none.
void AttribSetRowPositions (FrameId list);
// A page's frame list inside its scroll view (child ATTRIB_PAGE_CHILD_VIEW).
FrameId AttribPageList (FrameId page);
