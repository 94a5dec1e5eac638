// For the text's tests: what the overlap avoidance did in its last
// placing.
#pragma once

// The overlap tests the last placing made: at most one for each pair of
// floaters sharing some width.
unsigned AgentTextAvoidGetTests ();
