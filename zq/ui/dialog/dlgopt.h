// The options dialog's pages and the row layout they share; for the
// dialog's sources only.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

int32_t DlgOptGeneralProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t DlgOptGrProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The advanced page inside the graphics page: message
// DLG_OPT_GR_ADVANCED_MSG_SHOW shows the current settings again; it
// notifies DLG_OPT_GR_ADVANCED_NOTIFY_CHANGED after every change it
// applied.
int32_t DlgOptGrAdvancedProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t DLG_OPT_GR_ADVANCED_MSG_SHOW = 70;
constexpr uint32_t DLG_OPT_GR_ADVANCED_NOTIFY_CHANGED = 6;
int32_t DlgOptSoundProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The sound page's preferences (the master and type volumes, the quality)
// given to the sound engine: at start, once it runs, so that what the page
// stored is what plays.
void DlgOptSoundApplyPrefs ();
int32_t DlgKeyProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t DlgCustomizeProc (const FrameMsgHdr & hdr, void * msg, void * result);

// One row of a page, top to bottom: a label and a control beside it (either
// child id may be DLG_OPT_NONE), after a gap. A row with only a label
// spans the page; indent moves the row to the right. A trailing child
// (a slider's far-end label) ends the row at its natural width, the
// control taking the rest.
constexpr int32_t DLG_OPT_NONE = -1;
struct DlgOptRow {
    int32_t label;
    int32_t control;
    float gapBefore;
    float indent = 0;
    int32_t trailing = DLG_OPT_NONE;
};
// The label column: fixed when width > 0, else the widest label of the
// rows plus extra, at most limit (0: no limit).
struct DlgOptColumn {
    float width;
    float extra;
    float limit;
};
// Places the rows of the page's children from the top of the client area
// and answers a measure of them (width: the label column and the widest
// control; height: the rows and gaps). Missing children are skipped.
void DlgOptLayoutRows (FrameId page, const DlgOptRow rows[], unsigned count, const DlgOptColumn & column, const FrameMsgLayout & layout);
MathVec2 DlgOptMeasureRows (FrameId page, const DlgOptRow rows[], unsigned count, const DlgOptColumn & column);
// Lays the page's rows out again after a child's size changed (a text
// that came, another language): the page and the frames that hold it, so
// that a scroll view around it measures it anew.
void DlgOptRelayout (FrameId page);

// Creation helpers: a label (CtlTextProc) with a coded text and a check box
// (UiCtlBtnProc) with a coded label; the frames made.
FrameId DlgOptCreateLabel (FrameId page, int32_t childId, uint32_t style, const wchar_t codedText[], const wchar_t name[]);
FrameId DlgOptCreateCheck (FrameId page, int32_t childId, uint32_t style, uint32_t textId, const wchar_t name[]);
// A slider over {min, max} at value, clamped into the range.
FrameId DlgOptCreateSlider (FrameId page, int32_t childId, int32_t min, int32_t max, int32_t value, const wchar_t name[]);
// Sets a slider's value clamped into its range {min, max}.
void DlgOptSetSlider (FrameId slider, int32_t min, int32_t max, int32_t value);
