// Lines drawn on the compass: the local drawing sampled every 25 ms and
// sent in batches every 250 ms, drawings received from party members
// (growing at 25 ms a knot), a path another window shows, and the ribbon
// vertices all lines make each frame. Every knot fades out over five
// seconds.
#pragma once

#include "base/rtl/math.h"

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

// Drawings kept at once (a new one past this is refused, logged), and the
// knots one drawing keeps (later knots are refused, logged).
constexpr unsigned COMPASS_DRAWINGS_MAX = 64;
constexpr unsigned COMPASS_DRAWING_KNOTS_MAX = 1024;
constexpr float COMPASS_DRAW_RADIUS = 0.375f;

struct CompassKnot {
    uint32_t time; // ms from which it shows; 0 for local knots
    float age; // seconds
    float x, y; // world
};

struct CompassDrawing {
    int32_t player; // 0 local, -1 a path, else the sender
    int32_t id;
    uint32_t color;
    std::vector<CompassKnot> knots;
};

// One ribbon vertex.
struct CompassDrawVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

struct CompassDrawings {
    std::deque<int32_t> freeIds{ 7, 6, 5, 4, 3, 2, 1, 0 };
    int32_t nextId = 8;
    int32_t localId = 0;
    bool drawing = false;
    uint32_t lastSample = 0;
    uint32_t lastUpdate = 0;
    int32_t sendCountdown = 250;
    std::vector<int32_t> outgoing; // (x, y) pairs
    std::unordered_map<uint64_t, CompassDrawing> table;
    std::vector<uint64_t> order; // keys in the order they were added
    // The last frame's work and output; they keep their storage.
    std::vector<MathVec2> points;
    std::vector<float> intensities;
    std::vector<std::pair<uint32_t, unsigned>> lines; // colour, knots
    std::vector<uint64_t> emptied; // drawings left without knots
    std::vector<CompassDrawVertex> vertices;
    std::vector<uint16_t> indices;
    // What is sent, and pings asked for (world points).
    bool (*send)(int32_t id, unsigned count, const int32_t knots[]) = nullptr;
    std::vector<MathVec2> pings;
};

// The view a drawing step sees: the disc rectangle, centre and direction.
struct CompassDrawView {
    MathRect rect;
    MathVec2 centre;
    MathVec2 dir;
};

void CompassDrawStart (CompassDrawings * d, uint32_t now, const MathVec2 & world);
void CompassDrawContinue (CompassDrawings * d, uint32_t now, const MathVec2 & world);
void CompassDrawFinish (CompassDrawings * d, const MathVec2 & world);
// A drawing from a party member; false (logged) when refused.
bool CompassDrawReceive (CompassDrawings * d, uint32_t now, int32_t player, int32_t id, unsigned count, const int32_t knots[]);
void CompassDrawShowPath (CompassDrawings * d, uint32_t now, unsigned count, const MathVec2 points[]);
// The send rhythm and the ribbons of one frame at now.
void CompassDrawUpdate (CompassDrawings * d, uint32_t now, const CompassDrawView & view);
const CompassDrawing * CompassDrawFind (const CompassDrawings & d, int32_t player, int32_t id);
