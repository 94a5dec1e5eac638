// A double of the map's path queries for the agent worlds' tests and the
// loopback server: flat walkable ground everywhere, with circle obstacles
// that a test places. It stands in for the map core, which the program
// links in its place.
#pragma once

// Adds an obstacle circle; the double holds at most AGENT_MAP_DOUBLE_MAX.
constexpr unsigned AGENT_MAP_DOUBLE_MAX = 64;
void AgentMapDoubleAddObstacle (float x, float y, float radius);
void AgentMapDoubleClear ();
