#pragma once
// The set of distinct newsgroup names met in the log, kept in the newsgroup
// store as elements 1 to groupCount in the order first met, with the length
// of the longest in maxNameLength. A name is looked up through the index
// beside the store (state.groupIndex); every field ends as a fetch and compare
// of the stored names one by one would leave it, and so do the failures.

namespace grpaudit {

struct ProgramState;

// Looks up candidateName (not empty, no blank at either end). Afterwards it
// is element Element; groupCount has grown by one when it was new. A full
// store ends the run through FinishFailure (8 with Element 5001, or 10).
void FindOrAddGroup(ProgramState& state);

// Stores storedName as element Element, widening maxNameLength first. A
// failing put ends the run through FinishFailure.
void AppendGroup(ProgramState& state);

// Leaves element Element in storedName, fetched maxNameLength wide, trailing
// blanks removed. A failing fetch ends the run through FinishFailure.
void FetchGroup(ProgramState& state);

}  // namespace grpaudit
