// The party search window's member tabs (heroes, henchmen): a list of
// rows by id, each row marked while its member is in the party.
#pragma once

#include "zq/ui/game/party/pslocal.h"

#include "zq/ui/controls/uictlinstance.h"

#include <cstdint>

class CPsMemberList : public UiCtlInstance {
public:
    FrameId List () const;
    // The row of an id, 0 when there is none.
    FrameId Item (uint32_t id) const;
    // A row of entry windows of proc for an id that has none.
    void AddRow (uint32_t id, FrameProc proc);
    // A member without a row takes no mark.
    void Mark (uint32_t id, bool in);
    void ClearMarks ();

protected:
    // The scrolling view the rows go in.
    void CreateView ();
    // The messages every member tab answers: the selection and the own
    // party's size; false for any other.
    bool ListMessage (const FrameMsgHdr & hdr, void * result);

    void OnChildNotify (const FrameNotify & n) override;
    void OnLayout (const FrameMsgLayout & layout) override;
    void OnMeasure (const FrameMsgMeasure & measure) override;
};
