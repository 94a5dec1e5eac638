// Drawings on the compass.
#include "zq/ui/game/compass/compassdraw.h"
#include "zq/ui/game/compass/compass.h"

#include "base/rtl/log.h"

#include <algorithm>
#include <cmath>

namespace {

// Stores strokes as lists of fading knots, keyed by player and id, and turns them into triangle
// strips for the compass. Local strokes are sampled as the pointer moves and queued in outgoing,
// which CompassDrawUpdate sends on a steady beat; received knots go straight into the table.
// Player 0 is the local user and player -1 the shown path. The table and the order list must name
// the same drawings, which is why adding and removing go through Add and Discard. Single clicks
// leave through the pings list, which the caller empties.
constexpr uint32_t SAMPLE_MS = 25;
constexpr int32_t SEND_MS = 250;
constexpr float KNOT_SECONDS = 5.0f;
constexpr unsigned SEND_KNOTS_MAX = 16;
// Half the ribbon's width in the units of the view rectangle, so a line is 3.84 across.
constexpr float HALF_WIDTH = 1.92f;

// The casts to 32 bits unsigned stop sign extension: without them an id of -1 would overwrite the
// player half. Player 0 with id 5 gives 5, and player 2 with id 5 gives 0x200000005.
uint64_t Key (int32_t player, int32_t id) {
    return (uint64_t)(uint32_t)player << 32 | (uint32_t)id;
}

// Coordinates are sent in steps of 96 world units, rounded to the nearest. 250 becomes 3 and is
// received as 288; the error is at most 48.
int32_t Quantise (float v) {
    return (int32_t)std::lround(v / 96.0f);
}

CompassDrawing * Find (CompassDrawings * d, int32_t player, int32_t id) {
    auto it = d->table.find(Key(player, id));
    return it == d->table.end() ? nullptr : &it->second;
}

// The key must not be in the table yet, or order would list it twice. Callers ensure this with a
// fresh id, a failed Find or a Discard. A refusal comes before either container changes.
CompassDrawing * Add (CompassDrawings * d, int32_t player, int32_t id, uint32_t color) {
    if (d->table.size() >= COMPASS_DRAWINGS_MAX) {
        LogMsg(1, "Compass: drawing %d of %d refused: %u drawings", id, player, COMPASS_DRAWINGS_MAX);
        return nullptr;
    }
    const uint64_t key = Key(player, id);
    d->order.push_back(key);
    CompassDrawing & drawing = d->table[key];
    drawing = { player, id, color, {} };
    return &drawing;
}

void Discard (CompassDrawings * d, int32_t player, int32_t id) {
    const uint64_t key = Key(player, id);
    // An absent key ends here, so an id cannot be put on the free list twice. Ids of other players
    // are not ours to reuse.
    if (!d->table.erase(key))
        return;
    std::erase(d->order, key);
    if (player == 0)
        d->freeIds.push_back(id);
}

void Queue (CompassDrawings * d, float x, float y) {
    d->outgoing.push_back(Quantise(x));
    d->outgoing.push_back(Quantise(y));
}

// The whole queue goes out under localId, so it must hold knots of one stroke only. With 20 knots
// the batches are 16 and 4, the second starting at outgoing[32]. The queue is emptied even without
// a send function or when sending fails.
void Send (CompassDrawings * d) {
    // A batch holds at most 16 knots; a longer queue goes out in several.
    const unsigned knots = (unsigned)d->outgoing.size() / 2;
    for (unsigned first = 0; first < knots; first += SEND_KNOTS_MAX) {
        const unsigned count = std::min(SEND_KNOTS_MAX, knots - first);
        if (d->send)
            (void)d->send(d->localId, count, &d->outgoing[2 * first]);
    }
    d->outgoing.clear();
}

MathVec2 Pin (const CompassDrawView & view, const MathVec2 & world) {
    MathVec2 p;
    // A point beyond the drawing radius moves along its ray from the middle onto the rim. Its
    // distance is then greater than the radius, so len is not zero.
    if (!CompassProject(view.rect, world, view.centre, view.dir, COMPASS_DRAW_RADIUS, &p)) {
        const float w = view.rect.x1 - view.rect.x0;
        const float h = view.rect.y1 - view.rect.y0;
        float nx = p.x / w - 0.5f;
        float ny = p.y / h - 0.5f;
        const float len = std::sqrt(nx * nx + ny * ny);
        nx = nx / len * COMPASS_DRAW_RADIUS;
        ny = ny / len * COMPASS_DRAW_RADIUS;
        p = { (nx + 0.5f) * w, (ny + 0.5f) * h };
    }
    return p;
}

// Returns the unit tangent, turned round if it points against the previous one. The caller takes
// the ribbon's two sides from it, and a sudden reversal would swap them and twist the strip. A
// zero tangent stays zero.
MathVec2 Normal (MathVec2 t, MathVec2 * previous) {
    const float len = std::sqrt(t.x * t.x + t.y * t.y);
    if (len > 0)
        t = { t.x / len, t.y / len };
    if (t.x * previous->x + t.y * previous->y < 0)
        t = { -t.x, -t.y };
    *previous = t;
    return t;
}

} // namespace

const CompassDrawing * CompassDrawFind (const CompassDrawings & d, int32_t player, int32_t id) {
    auto it = d.table.find(Key(player, id));
    return it == d.table.end() ? nullptr : &it->second;
}

void CompassDrawStart (CompassDrawings * d, uint32_t now, const MathVec2 & world) {
    // Knots still queued belong to the stroke named by localId. Starting now would send them under
    // the new id, so the press is ignored until the next send has emptied the queue.
    if (!d->outgoing.empty())
        return;
    int32_t id;
    if (!d->freeIds.empty()) {
        id = d->freeIds.front();
        d->freeIds.pop_front();
    } else
        id = d->nextId++;
    CompassDrawing * drawing = Add(d, 0, id, 0xffffffff);
    if (!drawing) {
        // Refused for lack of room: the id goes back to the front, so the next attempt takes it
        // again and a number from nextId is not lost.
        d->freeIds.push_front(id);
        return;
    }
    d->localId = id;
    // The first knot stays as the anchor and the second follows the pointer, so a stroke has a
    // movable end from the start.
    drawing->knots.push_back({ 0, 0, world.x, world.y });
    drawing->knots.push_back({ 0, 0, world.x, world.y });
    d->lastSample = now;
    d->drawing = true;
}

void CompassDrawContinue (CompassDrawings * d, uint32_t now, const MathVec2 & world) {
    // A stroke whose knots have all faded is gone from the table although drawing is still set;
    // further moves then do nothing.
    CompassDrawing * drawing = d->drawing ? Find(d, 0, d->localId) : nullptr;
    if (!drawing)
        return;
    // The unsigned difference survives a wrap of the clock. Until more than 25 ms have passed, or
    // once the drawing is full, the last knot is moved instead, which also resets its age.
    if (now - d->lastSample > SAMPLE_MS && drawing->knots.size() < COMPASS_DRAWING_KNOTS_MAX) {
        d->lastSample = now;
        // The anchor was not queued at the press, since a click sends just one knot. Start at A
        // and sample B after 30 ms: A and B are queued here, while moves between samples remain
        // local.
        if (d->outgoing.empty() && drawing->knots.size() == 2)
            Queue(d, drawing->knots[0].x, drawing->knots[0].y);
        drawing->knots.push_back({ 0, 0, world.x, world.y });
        Queue(d, world.x, world.y);
    } else
        drawing->knots.back() = { 0, 0, world.x, world.y };
}

void CompassDrawFinish (CompassDrawings * d, const MathVec2 & world) {
    if (!d->drawing)
        return;
    d->drawing = false;
    CompassDrawing * drawing = Find(d, 0, d->localId);
    if (!drawing)
        return;
    drawing->knots.back() = { 0, 0, world.x, world.y };
    Queue(d, world.x, world.y);
    // Both tests are needed. After a send the queue may hold just the release point of a long
    // stroke, but that stroke has more than two knots. A drag too short to be sampled still counts
    // as a click, at its release point.
    if (drawing->knots.size() <= 2 && d->outgoing.size() == 2) {
        // A click: a ping, and the one knot goes out as a drawing of one.
        d->pings.push_back(world);
        // This frees the id while its knot is still queued. localId keeps the value until the
        // send, because CompassDrawStart refuses to begin with a filled queue.
        Discard(d, 0, d->localId);
    }
}

// False means the batch was refused; an empty one is accepted without effect. A batch is taken
// whole or not at all, and knots must hold two values per knot.
bool CompassDrawReceive (CompassDrawings * d, uint32_t now, int32_t player, int32_t id, unsigned count, const int32_t knots[]) {
    if (!count)
        return true;
    if (count > SEND_KNOTS_MAX) {
        LogMsg(1, "Compass: drawing of %u knots from %d refused", count, player);
        return false;
    }
    CompassDrawing * drawing = Find(d, player, id);
    if (!drawing) {
        // One knot for an unknown drawing is the sender's click. For a drawing already in the
        // table it is an ordinary further knot.
        if (count == 1) {
            d->pings.push_back({ (float)knots[0] * 96.0f, (float)knots[1] * 96.0f });
            return true;
        }
        drawing = Add(d, player, id, 0xffffffff);
        if (!drawing)
            return false;
    }
    if (drawing->knots.size() + count > COMPASS_DRAWING_KNOTS_MAX) {
        LogMsg(1, "Compass: drawing %d from %d refused: %u knots", id, player, COMPASS_DRAWING_KNOTS_MAX);
        return false;
    }
    // Times lie 25 ms apart in the future, so a batch appears knot by knot as it was drawn: four
    // knots reach full strength after 25, 50, 75 and 100 ms.
    for (unsigned j = 0; j < count; ++j)
        drawing->knots.push_back({ now + SAMPLE_MS * (j + 1), 0, (float)knots[2 * j] * 96.0f, (float)knots[2 * j + 1] * 96.0f });
    return true;
}

void CompassDrawShowPath (CompassDrawings * d, uint32_t now, unsigned count, const MathVec2 points[]) {
    // The path has one fixed key, so the old one must go before Add. A count of 0 leaves an empty
    // drawing, which the next update removes.
    Discard(d, -1, -1);
    CompassDrawing * drawing = Add(d, -1, -1, 0xffffff20);
    if (!drawing)
        return;
    count = std::min(count, COMPASS_DRAWING_KNOTS_MAX);
    for (unsigned i = 0; i < count; ++i)
        drawing->knots.push_back({ now, 0, points[i].x, points[i].y });
}

// Call this once per frame: it sends what is due, ages the knots and rebuilds points, intensities,
// vertices and indices from nothing.
void CompassDrawUpdate (CompassDrawings * d, uint32_t now, const CompassDrawView & view) {
    const uint32_t elapsed = now - d->lastUpdate;
    // With 100 ms to go and 130 elapsed, the send is 30 late and the next is due in 220. After a
    // long pause the missed beats are skipped and one send covers the queue.
    if ((int32_t)elapsed < d->sendCountdown)
        d->sendCountdown -= (int32_t)elapsed;
    else {
        // The next send keeps the 250 ms beat from the one due.
        d->sendCountdown = SEND_MS - (int32_t)((elapsed - (uint32_t)d->sendCountdown) % SEND_MS);
        if (!d->outgoing.empty())
            Send(d);
    }
    const float t = (float)elapsed / 1000.0f;
    d->lastUpdate = now;
    d->points.clear();
    d->intensities.clear();
    d->vertices.clear();
    d->indices.clear();
    std::vector<std::pair<uint32_t, unsigned>> & lines = d->lines;
    std::vector<uint64_t> & empty = d->emptied;
    lines.clear();
    empty.clear();
    for (uint64_t key : d->order) {
        // Relies on order holding just keys that are in the table, since the lookup would
        // otherwise create an empty drawing. Walking order keeps older drawings beneath newer
        // ones.
        CompassDrawing & drawing = d->table[key];
        const size_t before = d->points.size();
        for (size_t i = 0; i < drawing.knots.size();) {
            CompassKnot & k = drawing.knots[i];
            k.age += t;
            // Knots expire one by one, so a stroke vanishes from its oldest part while the newer
            // part still shows.
            if (k.age > KNOT_SECONDS) {
                drawing.knots.erase(drawing.knots.begin() + (ptrdiff_t)i);
                continue;
            }
            d->points.push_back(Pin(view, { k.x, k.y }));
            // A received knot whose time is still ahead fades in over its last 25 ms: with 10 ms
            // left it has 0.6, and with 100 left -3, raised to 0 below. Others fade by the square
            // of their age, so 2.5 seconds gives 0.75. The signed difference keeps the test right
            // across a clock wrap.
            float intensity;
            if (drawing.player != 0 && (int32_t)(k.time - now) > 0)
                intensity = 1 - (float)(k.time - now) / SAMPLE_MS;
            else
                intensity = 1 - (k.age / KNOT_SECONDS) * (k.age / KNOT_SECONDS);
            d->intensities.push_back(std::max(intensity, 0.0f));
            ++i;
        }
        const size_t added = d->points.size() - before;
        // One knot makes no line. Its point is taken back because lines finds its points by adding
        // up counts, and a stray one would shift those after it.
        if (added == 1) {
            d->points.pop_back();
            d->intensities.pop_back();
        } else if (added >= 2)
            lines.push_back({ drawing.color, (unsigned)added });
        // Discarding here would erase from order while the loop walks it, so the keys wait for the
        // loop below.
        if (drawing.knots.empty())
            empty.push_back(key);
    }
    for (uint64_t key : empty) {
        const CompassDrawing & drawing = d->table[key];
        Discard(d, drawing.player, drawing.id);
    }
    // Each line of n knots takes 8n - 6 vertices; lines that would pass
    // the 16-bit indices are left out.
    const float w = view.rect.x1 - view.rect.x0;
    const float h = view.rect.y1 - view.rect.y0;
    size_t first = 0;
    for (const auto & [color, n] : lines) {
        const MathVec2 * p = &d->points[first];
        const float * intensity = &d->intensities[first];
        // Moved on before the size test, so that a line left out still gives up its points.
        first += n;
        // n knots give n pairs plus three in each of the n - 1 gaps: 4n - 3 pairs, or 8n - 6
        // vertices. Two knots make 10. Up to 65536 vertices fit, as the last index is then 65535.
        if (d->vertices.size() + 8 * (size_t)n - 6 > 0x10000) {
            LogMsg(1, "Compass: a line of %u knots left out: too many vertices", n);
            continue;
        }
        MathVec2 previous = { 0, 0 };
        bool started = false;
        // Adds the ribbon's two edge vertices at one place and joins them to the pair before with
        // two triangles. The first pair of a line has nothing to join, which keeps separate lines
        // apart.
        auto pair = [&] (MathVec2 at, MathVec2 tangent, float v, uint32_t c) {
            const MathVec2 n2 = Normal(tangent, &previous);
            const MathVec2 off = { -n2.y * HALF_WIDTH, n2.x * HALF_WIDTH };
            const uint16_t b = (uint16_t)d->vertices.size();
            d->vertices.push_back({ at.x - off.x, at.y - off.y, 0, c, 0, v });
            d->vertices.push_back({ at.x + off.x, at.y + off.y, 0, c, 0.5f, v });
            if (started) {
                const uint16_t a = (uint16_t)(b - 2);
                for (uint16_t i : { a, (uint16_t)(a + 2), (uint16_t)(a + 1), (uint16_t)(a + 1), (uint16_t)(a + 2), (uint16_t)(a + 3) })
                    d->indices.push_back(i);
            }
            started = true;
        };
        for (unsigned i = 0; i < n; ++i) {
            // The knot's intensity replaces the colour's own alpha, and the three steps up to the
            // next knot share it.
            const uint32_t c = (uint32_t)std::floor(intensity[i] * 255) << 24 | (color & 0xffffff);
            // At the ends the missing neighbours are replaced by the nearest knot, so the curve
            // begins at the first and stops at the last.
            const MathVec2 prev = p[i ? i - 1 : 0];
            const MathVec2 next = p[i + 1 < n ? i + 1 : i];
            const MathVec2 next2 = i + 2 < n ? p[i + 2] : next;
            // Catmull-Rom coefficients for the stretch from p[i] to next. At s = 0 the curve is at
            // p[i], and at s = 1 the terms add up to next, so it passes through the knots.
            const MathVec2 a = { 0.5f * (-prev.x + 3 * p[i].x - 3 * next.x + next2.x), 0.5f * (-prev.y + 3 * p[i].y - 3 * next.y + next2.y) };
            const MathVec2 b = { 0.5f * (2 * prev.x - 5 * p[i].x + 4 * next.x - next2.x), 0.5f * (2 * prev.y - 5 * p[i].y + 4 * next.y - next2.y) };
            const MathVec2 cc = { 0.5f * (next.x - prev.x), 0.5f * (next.y - prev.y) };
            pair(p[i], cc, i == 0 ? 0.0f : i + 1 == n ? 0.5f
                                                      : 0.25f,
                c);
            if (i + 1 == n)
                break;
            // The values 0 and 1 are left out because the knots themselves supply those pairs.
            for (float s : { 0.25f, 0.5f, 0.75f }) {
                MathVec2 at = { ((a.x * s + b.x) * s + cc.x) * s + p[i].x, ((a.y * s + b.y) * s + cc.y) * s + p[i].y };
                const float dx = at.x - w / 2;
                const float dy = at.y - h / 2;
                const float r = COMPASS_DRAW_RADIUS * w;
                const float len = std::sqrt(dx * dx + dy * dy);
                // The curve can swing past the rim even between two knots that were pinned to it,
                // so the steps are pulled back as well.
                if (len > r)
                    at = { w / 2 + dx / len * r, h / 2 + dy / len * r };
                // The derivative of the curve at s, taken before any pull to the rim, so it
                // follows the stroke and not the circle.
                const MathVec2 tangent = { (3 * a.x * s + 2 * b.x) * s + cc.x, (3 * a.y * s + 2 * b.y) * s + cc.y };
                pair(at, tangent, 0.25f, c);
            }
        }
    }
}
