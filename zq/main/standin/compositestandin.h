// What the composite appearance's stand-in lets a test set: the part
// counts it answers (CompositeGetPartCount). By default every profession
// of each race row has the faces of the chapter that brought them (4, 2
// and 2) and six hair styles, of either sex.
#pragma once

void CompositeStandinSetPartCount (unsigned kind, unsigned raceRow, unsigned profession, unsigned count);
void CompositeStandinResetPartCounts ();
