// The match window: when a team battle's map starts, a card per team with
// its name, territory and rating beside its cape fades in on a circle round
// the middle of the screen, stays ten seconds and fades out.
#include "zq/ui/game/gmdoll.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmmission.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Allocated on the window's create message and kept in its instance slot. CreateWindow fills
// angleStep (radians) and radius from the number of cards, and each layout reads them again.
struct Window {
    FrameId frame;
    float angleStep;
    float radius;
};

struct Card {
    FrameId frame;
    float delay;
};

// One card to be made. A team without a rating carries 0xffffffff here instead of 0, so that it
// sorts behind every real rating.
struct Entry {
    uint32_t teamId;
    uint32_t rating;
};

constexpr uint32_t TIMER_FADE_IN = 0;
constexpr uint32_t TIMER_FADE_OUT = 1;
constexpr float CARD_WIDTH = 300;
constexpr float CARD_HEIGHT = 96;
constexpr float DOLL_SIZE = 96;
constexpr float TEXT_X = 100;
constexpr float TEXT_GAP = 4;
constexpr uint32_t MISSION_TYPE_RATED_GUILD = 16;
constexpr uint32_t TEXT_RATING_LINE = 531;
constexpr uint32_t TEXT_RATING_LINE_GUILD = 61746;
constexpr uint32_t TEXT_RATING = 4;
constexpr uint32_t TEXT_NO_RATING = 537;
constexpr uint32_t RANK_NONE_SHOWN = 1000;

// Packs a number into the message pointer itself. The receiver must read the pointer's value and
// not dereference it.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

bool IsTeamBattle (uint32_t type) {
    return type == 3 || type == 12 || type == 16;
}

// A line whose frame can't be created is left out of the card; CardLayout skips missing children,
// so the others close up.
void CreateText (FrameId card, uint32_t style, int32_t child, uint32_t textStyle, const wchar_t * text) {
    if (const FrameId f = FrameCreate(card, style, child, CtlTextProc, nullptr, nullptr)) {
        FrameSetTextStyle(f, textStyle);
        CtlTextSetCodedText(f, text);
    }
}

// Builds the line from nested coded texts, each a text id followed by pairs of parameter and
// value, ended by 0. Rating 800 with rank 7 gives text 4 with parameter 1 = 800, put as parameter
// 10 into text 531, whose parameter 1 is 7. Rating 0 takes text 537 in place of the inner text.
const wchar_t * RatingText (unsigned owner) {
    const uint32_t rating = MissionCliGetTeamRating(owner);
    uint32_t rank = MissionCliGetTeamRatingFlags(owner);
    if (!rank)
        rank = RANK_NONE_SHOWN;
    const wchar_t * ratingText = rating ? TextEncodeFormat(TEXT_RATING, 1, rating, 0) : TextEncode(TEXT_NO_RATING);
    return TextEncodeFormat(MissionCliGetMissionType() == MISSION_TYPE_RATED_GUILD ? TEXT_RATING_LINE_GUILD : TEXT_RATING_LINE, 10, ratingText, 1, rank, 0);
}

// The team comes from the frame's child id, which CreateWindow sets to the team id. The name,
// territory, rating and cape are then all looked up by the team's owner, not by the team id.
void CreateCard (Card & c) {
    const uint32_t team = (uint32_t)FrameGetChildId(c.frame);
    const unsigned owner = MissionCliGetTeamOwner(team, 0);
    FrameSetMouseFlags(c.frame, 0, 0xffffffff);
    CreateText(c.frame, 0x100, GM_MATCH_CARD_CHILD_NAME, 8, MissionCliGetTeamName(owner));
    CreateText(c.frame, 0x80100, GM_MATCH_CARD_CHILD_TERRITORY, 7, TextEncode(UiGetTerritoryText((int)MissionCliGetTeamKind(owner))));
    CreateText(c.frame, 0x100, GM_MATCH_CARD_CHILD_RATING, 0, RatingText(owner));
    if (const FrameId doll = FrameCreate(c.frame, 0xF100, GM_MATCH_CARD_CHILD_DOLL, GmDollProc, nullptr, nullptr)) {
        FrameAddClass(doll, UiCtlBackgroundProc, 1);
        FrameSetRect(doll, { 0, 0 }, { DOLL_SIZE, DOLL_SIZE });
        FrameSetMouseFlags(doll, 0, 0xffffffff);
        const unsigned colorId = MissionCliGetTeamColor(owner);
        int32_t depth = -129;
        FrameSendMessage(doll, 73, &depth, nullptr);
        uint32_t color[2] = { ConstColorGetTeamColor(colorId), 1 };
        FrameSendMessage(doll, 72, color, nullptr);
        FrameSendMessage(doll, 79, const_cast<uint32_t *>(MissionCliGetTeamGuild(owner)), nullptr);
        FrameSendMessage(doll, 80, Word(colorId), nullptr);
        uint32_t pair[2] = { 1, 1 };
        FrameSendMessage(doll, 82, pair, nullptr);
        // The doll gets its opacity by message. It starts at 0 like the card, and the card's tick
        // then copies the card's current opacity to it, so both fade together.
        float opacity = 0;
        FrameSendMessage(doll, 78, &opacity, nullptr);
    }
    FrameSetOpacity(c.frame, 0);
    FrameSubscribe(c.frame, FRAME_MSG_TICK);
    FrameSetTimer(c.frame, TIMER_FADE_IN, c.delay);
}

// Stacks the lines downwards from the card's top edge, y growing upwards. A card 300 wide leaves
// 300 - 96 - 4 = 200 for text, starting at x 100. With a name 20 high, the name's rectangle starts
// at y 76 and the next line's top is 76 - 4 = 72.
void CardLayout (FrameId card, float w) {
    float top = CARD_HEIGHT;
    for (int32_t child : { GM_MATCH_CARD_CHILD_NAME, GM_MATCH_CARD_CHILD_TERRITORY, GM_MATCH_CARD_CHILD_RATING }) {
        const FrameId f = FrameGetChild(card, child);
        if (!f)
            continue;
        MathVec2 size;
        FrameMeasure(&size, f, { w - DOLL_SIZE - TEXT_GAP, 0 });
        // The name is capped at two text lines, so that a long one can't push the territory and
        // rating off the card.
        if (child == GM_MATCH_CARD_CHILD_NAME)
            size.y = std::min(size.y, 2 * FrameGetTextHeight(f));
        else
            top -= TEXT_GAP;
        FrameSetRect(f, { TEXT_X, top - size.y }, size);
        top -= size.y;
    }
}

// The cards of the teams that have an owner, lowest rating first (no
// rating last).
std::vector<Entry> SortedTeams (const TArray<uint32_t> & teams) {
    std::vector<Entry> entries;
    for (uint32_t team : teams) {
        const unsigned owner = MissionCliGetTeamOwner(team, 0);
        if (!owner) {
            LogMsg(2, "Match: team %u has no owner, no card", team);
            continue;
        }
        const uint32_t rating = MissionCliGetTeamRating(owner);
        // Without this replacement a rating of 0 would sort first.
        entries.push_back({ team, rating ? rating : 0xffffffffu });
    }
    // The stable sort keeps teams of equal rating, and those without one, in the order the mission
    // client listed them.
    std::stable_sort(entries.begin(), entries.end(), [] (const Entry & a, const Entry & b) { return a.rating < b.rating; });
    return entries;
}

// Goes through a fade of no length instead of destroying the frame directly, because the callers
// are still inside one of the window's own messages.
void End (FrameId window) {
    FrameFade(window, 0, 0, 0, FRAME_FADE_DESTROY);
}

void CreateWindow (Window & w, const TArray<uint32_t> * teams) {
    FrameSetMouseFlags(w.frame, 0, 0xffffffff);
    const std::vector<Entry> entries = teams ? SortedTeams(*teams) : std::vector<Entry>{};
    // Counts the entries, not the teams passed in: a team without an owner must not leave a gap in
    // the circle.
    const GmMatchGeometry g = GmMatchGetGeometry((unsigned)entries.size());
    w.angleStep = g.angleStep;
    w.radius = g.radius;
    // Each card copies the delay while it is created, so one variable can serve all. Five cards
    // get 2.0, 2.2, 2.4, 2.6 and 2.8 seconds.
    float delay = GM_MATCH_FIRST_DELAY;
    for (const Entry & e : entries) {
        (void)FrameCreate(w.frame, 0x100, (int32_t)e.teamId, GmMatchTeamProc, &delay, nullptr);
        delay += g.delayStep;
    }
    // Without a card no child would ever report its destruction, and the window would stay open,
    // so it is ended here.
    if (entries.empty()) {
        LogMsg(2, "Match: no team to show");
        End(w.frame);
    }
}

// Walks the cards in creation order, which is the order by rating. Angle 0 lies straight above the
// middle and sine drives x, so the cards run clockwise. Two cards at radius 100 have their centres
// 100 above and 100 below the middle.
void WindowLayout (const Window & w, float width, float height) {
    float angle = 0;
    for (FrameId c = FrameGetRelative(w.frame, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(w.frame, FRAME_REL_NEXT_CHILD, c)) {
        const MathVec2 centre = { width / 2 + std::sin(angle) * w.radius, height / 2 + std::cos(angle) * w.radius };
        MathVec2 size;
        FrameMeasure(&size, c, { width, height });
        FrameSetRect(c, { centre.x - size.x / 2, centre.y - size.y / 2 }, size);
        angle += w.angleStep;
    }
}

// A card that is being destroyed but is still linked to the window does not count.
unsigned CardsLeft (FrameId window) {
    unsigned n = 0;
    for (FrameId c = FrameGetRelative(window, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(window, FRAME_REL_NEXT_CHILD, c))
        n += FrameIsDestroying(c) ? 0 : 1;
    return n;
}

} // namespace

GmMatchGeometry GmMatchGetGeometry (unsigned teams) {
    GmMatchGeometry g = { 100, 0, 0 };
    // Returns before the division by the number of teams.
    if (!teams)
        return g;
    g.angleStep = 6.2831855f / (float)teams;
    g.radius = teams <= 2 ? 100.0f : teams <= 4 ? 200.0f
                                                : 240.0f;
    g.delayStep = teams > 2 ? 0.2f : 0.0f;
    return g;
}

// Returns -1 for a frame that is not a match card. The class check matters because FRAME_MSG_EX
// has this meaning only to GmMatchTeamProc.
float GmMatchTeamGetDelay (FrameId card) {
    float delay = -1;
    if (FrameIsValid(card) && FrameHasClass(card, GmMatchTeamProc))
        FrameSendMessage(card, FRAME_MSG_EX, &delay, nullptr);
    return delay;
}

void GmMatchCreate (FrameId view) {
    if (MissionCliGetMap() != MISSION_MAP_GAME || !IsTeamBattle(MissionCliGetMissionType()))
        return;
    if (FrameGetChild(view, GM_MATCH_VIEW_CHILD))
        return;
    TArray<uint32_t> teams;
    MissionCliEnumTeams(&teams);
    // Counts teams with and without an owner, so a window made for two teams may show one card, or
    // none and end at once.
    if (teams.Count() > 1)
        (void)FrameCreate(view, 0xa0, GM_MATCH_VIEW_CHILD, GmMatchProc, &teams, nullptr);
}

int32_t GmMatchProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Window * w = GmInstanceOf<Window>(hdr);
    // Before creation and after destruction there is no instance, and the cases below would
    // dereference null.
    if (!w && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            w = new Window{ hdr.frameId, 0, 100 };
            *hdr.param = w;
            // The create message points to the creation parameter, hence the double dereference.
            // The instance is stored in the slot first, so that messages arriving while the cards
            // are made find it.
            CreateWindow(*w, msg ? static_cast<const TArray<uint32_t> *>(*static_cast<void **>(msg)) : nullptr);
            return 0;
        case FRAME_MSG_DESTROY:
            delete w;
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            // The window goes with its last card.
            const FrameNotify * n = static_cast<const FrameNotify *>(msg);
            // Skipped while the window itself is being destroyed, since its cards then go with it
            // and no fade must be started.
            if (n && n->notifyId == FRAME_NOTIFY_DESTROYED && !FrameIsDestroying(hdr.frameId) && CardsLeft(hdr.frameId) == 0)
                End(hdr.frameId);
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout * m = static_cast<const FrameMsgLayout *>(msg);
            WindowLayout(*w, m->width, m->height);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmMatchTeamProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Answered ahead of the instance check, as it needs no instance.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlTipProc;
        return 0;
    }
    Card * c = GmInstanceOf<Card>(hdr);
    if (!c && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const float * delay = msg ? static_cast<const float *>(*static_cast<void **>(msg)) : nullptr;
            c = new Card{ hdr.frameId, delay ? *delay : GM_MATCH_FIRST_DELAY };
            *hdr.param = c;
            CreateCard(*c);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            delete c;
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_EX:
            *static_cast<float *>(msg) = c->delay;
            return 0;
        case FRAME_MSG_TICK:
            if (const FrameId doll = FrameGetChild(hdr.frameId, GM_MATCH_CARD_CHILD_DOLL)) {
                float opacity = FrameGetOpacity(hdr.frameId);
                FrameSendMessage(doll, 78, &opacity, nullptr);
            }
            break;
        case FRAME_MSG_TIMER: {
            const FrameMsgTimer * t = static_cast<const FrameMsgTimer *>(msg);
            if (!t)
                return 0;
            // Killed as it fires, so that each of the two steps runs once.
            FrameKillTimer(hdr.frameId, t->code);
            if (t->code == TIMER_FADE_IN) {
                FrameFade(hdr.frameId, 0, 1, 1, 0);
                // Started together with the fade in, so the ten seconds include its one second. A
                // card with delay 2 fades in from 2 to 3, starts to fade out at 12 and is gone at
                // 12.5.
                FrameSetTimer(hdr.frameId, TIMER_FADE_OUT, GM_MATCH_SHOW_SECONDS);
            } else if (t->code == TIMER_FADE_OUT) {
                // The fade destroys the card at its end, and the notification of that lets
                // GmMatchProc close the window after the last one.
                FrameFade(hdr.frameId, 1, 0, 0.5f, FRAME_FADE_DESTROY);
            }
            return 0;
        }
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout * m = static_cast<const FrameMsgLayout *>(msg);
            CardLayout(hdr.frameId, m->width);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure * m = static_cast<const FrameMsgMeasure *>(msg);
            *m->size = { CARD_WIDTH, CARD_HEIGHT };
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
