// The mission status window: the party, tournament and mission clock lines
// that hang from the top of the HUD, with the score box under them while
// neither a party nor a tournament line is shown.
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmmission.h"
#include "zq/ui/game/score/score.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charplayer.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>

namespace {

// Two frame procedures share the work. The window procedure turns mission, party and tournament
// messages into line frames, at most one per slot, and keeps no data of its own: which child
// frames exist is its whole state. PutLine and SetClock replace a slot's line with a new one and
// describe it in one GM_STATUS_LINE_MSG_SET. The line procedure keeps a Line, builds text, clock
// and buttons from that message, and then runs its clock by timer. Every change to a slot ends in
// ScoreBoxAndLayout, which settles the score box and places everything again.
constexpr uint32_t LINE_TEXT_STYLE = 8;
constexpr float LINE_TICK_SECONDS = 0.25f;
constexpr float FLASH_PERIOD = 0.5f;
constexpr float GAP = 10;
// Half of GAP, and it must stay so: lines on either side of the centre each keep this distance
// from it, which puts them GAP apart.
constexpr float HALF_GAP = 5;
constexpr uint32_t MISSION_TYPE_GUILD_HALL = 4;
constexpr uint32_t LINE_TIMER = 0;
constexpr uint32_t STATUS_LINE_MSG_GET_STATE = 71; // out GmStatusLineState

// The state of one line frame, allocated on FRAME_MSG_CREATE and deleted on FRAME_MSG_DESTROY. It
// holds no child ids; children are looked up by number whenever they are needed, so they can be
// destroyed and rebuilt freely.
struct Line {
    FrameId frame;
    unsigned lookIndex; // 0: none pushed
    // Meaningful only while lookIndex is not 0; it tells which of the two looks that index stands
    // for.
    bool tipLook;
    // Sent along when the mission or tournament button is clicked; for a tournament notice it is
    // the tournament id.
    uint32_t value;
    uint32_t flags;
    uint32_t timerType;
    // Seconds left for a countdown, seconds on the clock for the mission clock, and 0 for a line
    // without a clock.
    double m_timeSec;
};

// Carries a plain number in a message's pointer argument; the receiver must read the pointer
// itself and not follow it.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

// The plain look: margins 7, 9, 7, 9 around the line's children.
int32_t PlainLookProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_GET_MARGINS && result) {
        *static_cast<MathRect *>(result) = { 7, 9, 7, 9 };
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

FrameId CreateText (FrameId parent, uint32_t style, int32_t child) {
    const FrameId text = FrameCreate(parent, style, child, CtlTextProc, nullptr, nullptr);
    if (text) {
        FrameSetTextStyle(text, LINE_TEXT_STYLE);
        FrameSendMessage(text, CTLTEXT_MSG_SET_STYLE_FLAGS, Word(LINE_TEXT_STYLE), nullptr);
    }
    return text;
}

// A missing child is fine, so callers can clear a slot or a button without checking for it first.
void DestroyChild (FrameId parent, int32_t child) {
    if (const FrameId f = FrameGetChild(parent, child))
        FrameDestroy(f);
}

// Asks by broadcast, since this code keeps no record of it. If nobody answers, shown stays 0 and
// the answer is no.
bool AutoTournamentShown () {
    uint32_t shown = 0;
    FrameBroadcast(UI_MSG_AUTOTOURN_SHOWN_QUERY, nullptr, &shown);
    return shown != 0;
}

void CreateButton (FrameId line, int32_t child, uint32_t textId) {
    (void)FrameCreate(line, 0x20300, child, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(textId)), nullptr);
}

void RebuildButtons (Line & l) {
    for (int32_t child : { STATUS_LINE_CHILD_BUTTON_MISSION, STATUS_LINE_CHILD_BUTTON_PARTY, STATUS_LINE_CHILD_BUTTON_TOURNAMENT })
        DestroyChild(l.frame, child);
    if (l.flags & STATUS_LINE_FLAG_TOURNAMENT_BUTTON) {
        CreateButton(l.frame, STATUS_LINE_CHILD_BUTTON_TOURNAMENT, STATUS_LINE_TEXT_TOURNAMENT);
        // A new button has missed earlier UI_MSG_AUTOTOURN_SHOWN messages, so the present state is
        // asked for here; later changes reach it through the line procedure.
        if (AutoTournamentShown())
            FrameEnable(FrameGetChild(l.frame, STATUS_LINE_CHILD_BUTTON_TOURNAMENT), 0);
    }
    if (l.flags & STATUS_LINE_FLAG_MISSION_BUTTON) {
        CreateButton(l.frame, STATUS_LINE_CHILD_BUTTON_MISSION, STATUS_LINE_TEXT_MISSION);
        // Flashing is set up while the button is created, which is why ClockUpdate rebuilds the
        // buttons when this flag changes.
        if (l.flags & STATUS_LINE_FLAG_FLASH) {
            float period = FLASH_PERIOD;
            FrameSendMessage(FrameGetChild(l.frame, STATUS_LINE_CHILD_BUTTON_MISSION), CTL_BTN_MSG_SET_FLASH, &period, nullptr);
        }
    }
    if (l.flags & STATUS_LINE_FLAG_PARTY_BUTTON)
        CreateButton(l.frame, STATUS_LINE_CHILD_BUTTON_PARTY, STATUS_LINE_TEXT_PARTY);
}

// The change test, the flash threshold and the displayed duration all go through this one
// conversion, so they agree on when a second has passed.
unsigned WholeSeconds (double seconds) {
    return MathRoundPositive((float)seconds);
}

// Advances the clock and refreshes what depends on it. A countdown subtracts the elapsed time from
// its own remainder, while the mission clock is read anew from the mission client on each call and
// so cannot drift. SetUp calls this with forced set and elapsed 0; the timer calls it with the
// real elapsed time.
void ClockUpdate (Line & l, bool forced, float elapsed) {
    double time = 0;
    if (l.timerType == TIMER_TYPE_COUNTDOWN) {
        time = l.m_timeSec - elapsed;
        // Written as a negation so that a remainder that is not a number also becomes 0, not just
        // a negative one.
        if (!(time > 0))
            time = 0;
    } else if (l.timerType == TIMER_TYPE_MISSION_CLOCK) {
        uint32_t ms = 0;
        (void)MissionCliGetClock(&ms);
        // The client counts in milliseconds: 90500 becomes 90.5 seconds.
        time = ms / 1000.0;
    }
    // The tick is a quarter second, so most ticks leave the whole second as it was and skip the
    // text and button work. On setup the old and new times are equal, and without forced the clock
    // text would stay empty.
    const bool changed = forced || WholeSeconds(time) != WholeSeconds(l.m_timeSec);
    l.m_timeSec = time;
    if (changed) {
        if (l.timerType == TIMER_TYPE_COUNTDOWN && (l.flags & STATUS_LINE_FLAG_MISSION_BUTTON)) {
            const bool flash = WholeSeconds(time) <= STATUS_LINE_FLASH_SECONDS;
            // Acts only when the wanted state differs from the flag, so the buttons are rebuilt
            // once on crossing the threshold and not every second, which would restart the
            // flashing each time.
            if (flash != ((l.flags & STATUS_LINE_FLAG_FLASH) != 0)) {
                l.flags ^= STATUS_LINE_FLAG_FLASH;
                RebuildButtons(l);
            }
        }
        if (const FrameId clock = FrameGetChild(l.frame, STATUS_LINE_CHILD_CLOCK))
            CtlTextSetCodedText(clock, ConstTimeFormatDuration(WholeSeconds(time)));
    }
    // Every update arms the timer again, also when nothing changed or a countdown stands at 0.
    // SetUp kills the timer for lines that get no clock.
    FrameSetTimer(l.frame, LINE_TIMER, LINE_TICK_SECONDS);
}

// Keeps exactly one look class on the frame. The old class has to come off before the other is
// added, and an unchanged look is left in place. Reads l.flags, so the flags must be stored first.
void SetLook (Line & l) {
    const bool tip = (l.flags & STATUS_LINE_FLAG_TIP_LOOK) != 0;
    if (l.lookIndex && l.tipLook != tip) {
        FrameRemoveClass(l.frame, l.lookIndex);
        l.lookIndex = 0;
    }
    if (!l.lookIndex) {
        l.lookIndex = FrameAddClass(l.frame, tip ? UiCtlTipProc : PlainLookProc, 0);
        l.tipLook = tip;
    }
    if (tip) {
        // Sent even when the line is not tinted, since the look may have been kept from an earlier
        // setup and 0 then takes the former tint away.
        uint32_t tint = (l.flags & STATUS_LINE_FLAG_TINTED) ? STATUS_LINE_TINT : 0;
        FrameSendMessage(l.frame, UI_CTL_MSG_SET_TINT, &tint, nullptr);
    }
    FrameInvalidateLayout(l.frame);
}

// Brings the line to the state the message describes, whatever it showed before: children that are
// wanted are reused or created, the others destroyed. The flags and value go in first because
// SetLook, ClockUpdate and RebuildButtons read them.
void SetUp (Line & l, const GmStatusLineMsg & m) {
    l.flags = m.flags;
    l.value = m.value;
    SetLook(l);
    // Stops a tick left from an earlier setup; a line with a clock gets its timer back from
    // ClockUpdate below.
    FrameKillTimer(l.frame, LINE_TIMER);
    l.timerType = m.timerType;
    // A countdown starts above 0; a line without a clock carries no time.
    l.m_timeSec = m.timerType == TIMER_TYPE_COUNTDOWN ? m.clockSeconds : 0;
    if (m.timerType != TIMER_TYPE_NONE) {
        if (!FrameGetChild(l.frame, STATUS_LINE_CHILD_CLOCK))
            (void)CreateText(l.frame, 0x80300, STATUS_LINE_CHILD_CLOCK);
        ClockUpdate(l, true, 0);
    } else {
        DestroyChild(l.frame, STATUS_LINE_CHILD_CLOCK);
    }
    if (m.text && m.text[0]) {
        FrameId text = FrameGetChild(l.frame, STATUS_LINE_CHILD_TEXT);
        if (!text)
            text = CreateText(l.frame, 0x4300, STATUS_LINE_CHILD_TEXT);
        if (text)
            CtlTextSetCodedText(text, m.text);
    } else {
        DestroyChild(l.frame, STATUS_LINE_CHILD_TEXT);
    }
    // Runs last and without condition: ClockUpdate rebuilds the buttons only when the flash flag
    // changes, and not at all for a line without a countdown.
    RebuildButtons(l);
}

// The value is copied to a local before each broadcast, and the line is not touched afterwards, so
// a receiver may replace this line in response.
void Click (Line & l, int32_t child) {
    switch (child) {
        case STATUS_LINE_CHILD_BUTTON_MISSION: {
            uint32_t value = l.value;
            FrameBroadcast(UI_MSG_PARTY_MISSION_REQUEST, &value, nullptr);
            break;
        }
        case STATUS_LINE_CHILD_BUTTON_PARTY:
            // The button stays disabled after the request until RebuildButtons makes a new one, so
            // one button sends one request.
            FrameEnable(FrameGetChild(l.frame, child), 0);
            PartyCliRequestAB();
            break;
        case STATUS_LINE_CHILD_BUTTON_TOURNAMENT: {
            uint32_t value = l.value;
            FrameBroadcast(UI_MSG_AUTOTOURN_SHOW, &value, nullptr);
            break;
        }
        default:
            break;
    }
}

// The line's children top down, 4 apart: text (at most 300 wide), clock,
// then buttons 2, 0 and 1 at least 100 wide each.
void LineWalk (FrameId frame, float width, float height, MathVec2 * measured) {
    // Measuring and placing share this walk so that the measured size matches the layout. With
    // measured null the children are really placed; otherwise their extent is gathered in
    // occupied. In both cases margins is the space still free, shrinking from the top.
    MathRect margins = { 0, 0, width, height };
    MathVec2 occupied = { 0, 0 };
    auto place = [&] (int32_t child, uint32_t mask, float w) {
        const FrameId f = FrameGetChild(frame, child);
        if (!f)
            return false;
        FrameMarginsParams p = {};
        p.inputMask = mask;
        p.width = w;
        if (measured)
            FrameMarginsPlaceMeasure(f, 0x112, &margins, &occupied, &p);
        else
            FrameMarginsPlace(f, 0x112, &margins, &p);
        return true;
    };
    auto consume = [&] (float amount) {
        if (measured)
            FrameMarginsConsumeMeasure(amount, FRAME_MARGINS_TOP, &margins, &occupied);
        else
            FrameMarginsConsume(amount, FRAME_MARGINS_TOP, &margins);
    };
    if (const FrameId text = FrameGetChild(frame, STATUS_LINE_CHILD_TEXT)) {
        MathVec2 size;
        FrameMeasure(&size, text, { width, height });
        // The text gets the width it asks for up to the limit: 180 stays 180, 420 becomes 300 and
        // the text has to wrap or fit within that. The gap is consumed only if the child exists,
        // so a missing text leaves no hole above the clock.
        if (place(STATUS_LINE_CHILD_TEXT, 1, std::min(size.x, 300.0f)))
            consume(4);
    }
    if (place(STATUS_LINE_CHILD_CLOCK, 0, 0))
        consume(4);
    // No gap is consumed between the buttons; they follow directly on one another.
    for (int32_t b : { STATUS_LINE_CHILD_BUTTON_TOURNAMENT, STATUS_LINE_CHILD_BUTTON_MISSION, STATUS_LINE_CHILD_BUTTON_PARTY })
        (void)place(b, 4, 100);
    if (measured)
        *measured = occupied;
}

// The window.

FrameId Slot (FrameId window, int32_t slot) {
    return FrameGetChild(window, slot);
}

// The clock line is left out of the test on purpose: it can stand together with the score box.
// Must run after every slot change, as both the box's visibility and all positions depend on which
// slots are filled.
void ScoreBoxAndLayout (FrameId window) {
    const bool lines = Slot(window, GM_MISSION_STATUS_SLOT_PARTY) || Slot(window, GM_MISSION_STATUS_SLOT_TOURNAMENT);
    if (const FrameId box = Slot(window, GM_MISSION_STATUS_CHILD_SCORE_BOX))
        FrameShow(box, lines ? 0 : 1);
    FrameUpdateLayout(window);
}

void RemoveSlot (FrameId window, int32_t slot) {
    DestroyChild(window, slot);
    ScoreBoxAndLayout(window);
}

// Replaces the slot's line instead of updating it, so a countdown starts over from seconds. With
// 90 the line counts down from 90; with 0 it has no clock at all.
void PutLine (FrameId window, int32_t slot, const wchar_t * text, uint32_t seconds, uint32_t flags, uint32_t value) {
    DestroyChild(window, slot);
    const FrameId line = FrameCreate(window, 0x300, slot, GmMissionStatusLineProc, nullptr, nullptr);
    if (line) {
        GmStatusLineMsg m = { seconds, 0, flags | STATUS_LINE_FLAG_TIP_LOOK, text, seconds ? TIMER_TYPE_COUNTDOWN : TIMER_TYPE_NONE, value };
        FrameSendMessage(line, GM_STATUS_LINE_MSG_SET, &m, nullptr);
    }
    ScoreBoxAndLayout(window);
}

void PartyWait (FrameId window, uint32_t value) {
    // Leaves the party slot untouched, even for value 0, so a line put there by other messages
    // survives.
    if (PartyCliIsFlag80())
        return;
    if (!value) {
        RemoveSlot(window, GM_MISSION_STATUS_SLOT_PARTY);
        return;
    }
    // The lock and the member list arrive apart: a locked membership
    // without a leader yet names nobody.
    const PartyPlayer * leader = PartyCliGetPlayer(0, 0);
    const wchar_t * name = leader ? CharCliPlayerGetName(leader->playerId) : nullptr;
    // The name is coded first and then inserted as an argument into the waiting text; a missing
    // leader and an empty name both take the substitute text.
    const wchar_t * coded = name && name[0] ? TextEncodeFormat(8, 7, name, 0) : TextEncode(GM_MISSION_STATUS_TEXT_NO_NAME);
    PutLine(window, GM_MISSION_STATUS_SLOT_PARTY, TextEncodeFormat(GM_MISSION_STATUS_TEXT_WAIT, 10, coded, 0), 0, 0, 0);
}

// Unlike PutLine, the look and the clock are optional here: bit0 chooses the tip look, and bit1
// leaves the caption without a clock. No seconds are passed, because a mission clock line reads
// its time from the mission client itself.
void SetClock (FrameId window, const MissionMsgClock & clock) {
    DestroyChild(window, GM_MISSION_STATUS_SLOT_CLOCK);
    ScoreBoxAndLayout(window);
    const FrameId line = FrameCreate(window, 0x300, GM_MISSION_STATUS_SLOT_CLOCK, GmMissionStatusLineProc, nullptr, nullptr);
    FrameUpdateLayout(window);
    if (line) {
        uint32_t flags = clock.bit0 ? STATUS_LINE_FLAG_TIP_LOOK : 0;
        // The party button needs all four conditions: an outpost, not of the guild hall type, with
        // a party building and the party flag set.
        if (MissionCliGetMap() == MISSION_MAP_OUTPOST && MissionCliGetMissionType() != MISSION_TYPE_GUILD_HALL && PartyCliHasPartyBuilding() && PartyCliIsFlag80())
            flags |= STATUS_LINE_FLAG_PARTY_BUTTON;
        GmStatusLineMsg m = { 0, 0, flags, clock.caption, clock.bit1 ? TIMER_TYPE_NONE : TIMER_TYPE_MISSION_CLOCK, 0 };
        FrameSendMessage(line, GM_STATUS_LINE_MSG_SET, &m, nullptr);
    }
    ScoreBoxAndLayout(window);
}

struct Arrangement {
    bool sideBySide;
    MathVec2 box;
};

// The score box's shape decides for the whole window: 200 x 60 puts the lines side by side, 60 x
// 200 stacks them. A square or missing box means stacked. The box is measured even while hidden,
// so the arrangement does not depend on whether it is shown.
Arrangement Arrange (FrameId window, const MathVec2 & available) {
    Arrangement a = { false, { 0, 0 } };
    if (const FrameId box = Slot(window, GM_MISSION_STATUS_CHILD_SCORE_BOX))
        FrameMeasure(&a.box, box, available);
    a.sideBySide = a.box.y < a.box.x;
    return a;
}

bool ScoreBoxShown (FrameId window) {
    const FrameId box = Slot(window, GM_MISSION_STATUS_CHILD_SCORE_BOX);
    return box && FrameIsShown(box);
}

// The lines' sizes by slot (0 x 0 for an empty slot).
void MeasureLines (FrameId window, const MathVec2 & available, MathVec2 sizes[4]) {
    for (int32_t s = GM_MISSION_STATUS_SLOT_PARTY; s <= GM_MISSION_STATUS_SLOT_CLOCK; ++s) {
        sizes[s] = { 0, 0 };
        if (const FrameId line = Slot(window, s))
            FrameMeasure(&sizes[s], line, available);
    }
}

// Side by side the party and tournament lines share the top row, each
// against the centre; the clock line joins them when one of them is
// missing, and goes centred under the row when both are there.
float LayoutSideBySide (FrameId window, float w, float h) {
    MathVec2 sizes[4];
    MeasureLines(window, { w, h }, sizes);
    const FrameId party = Slot(window, GM_MISSION_STATUS_SLOT_PARTY);
    const FrameId tournament = Slot(window, GM_MISSION_STATUS_SLOT_TOURNAMENT);
    const FrameId clock = Slot(window, GM_MISSION_STATUS_SLOT_CLOCK);
    const unsigned n = (party ? 1 : 0) + (tournament ? 1 : 0) + (clock ? 1 : 0);
    const float centre = w / 2;
    float band = 0;
    auto put = [&] (FrameId line, int32_t slot, float x0, float top) {
        // Heights count upward from the bottom edge, so a distance from the top has to be turned
        // round using the line's own height.
        FrameSetRect(line, { x0, h - top - sizes[slot].y }, sizes[slot]);
    };
    if (n == 1) {
        for (int32_t s = GM_MISSION_STATUS_SLOT_PARTY; s <= GM_MISSION_STATUS_SLOT_CLOCK; ++s) {
            if (const FrameId line = Slot(window, s)) {
                put(line, s, centre - sizes[s].x / 2, 0);
                band = sizes[s].y + GAP;
            }
        }
        return band;
    }
    const bool clockBelow = party && tournament && clock;
    if (party) {
        put(party, GM_MISSION_STATUS_SLOT_PARTY, centre - HALF_GAP - sizes[GM_MISSION_STATUS_SLOT_PARTY].x, 0);
        band = std::max(band, sizes[GM_MISSION_STATUS_SLOT_PARTY].y + GAP);
    }
    if (tournament) {
        // Without a party line the tournament takes the left place, which leaves the right one to
        // the clock.
        const float x0 = party ? centre + HALF_GAP : centre - HALF_GAP - sizes[GM_MISSION_STATUS_SLOT_TOURNAMENT].x;
        put(tournament, GM_MISSION_STATUS_SLOT_TOURNAMENT, x0, 0);
        band = std::max(band, sizes[GM_MISSION_STATUS_SLOT_TOURNAMENT].y + GAP);
    }
    if (clock) {
        if (clockBelow) {
            // band already covers the taller of the two upper lines and its gap: heights 30 and 40
            // give 50, so the clock starts 50 below the top, and a clock 20 high raises the band
            // to 80.
            put(clock, GM_MISSION_STATUS_SLOT_CLOCK, centre - sizes[GM_MISSION_STATUS_SLOT_CLOCK].x / 2, band);
            band += sizes[GM_MISSION_STATUS_SLOT_CLOCK].y + GAP;
        } else {
            put(clock, GM_MISSION_STATUS_SLOT_CLOCK, centre + HALF_GAP, 0);
            band = std::max(band, sizes[GM_MISSION_STATUS_SLOT_CLOCK].y + GAP);
        }
    }
    return band;
}

float LayoutStacked (FrameId window, float w, float h) {
    MathRect margins = { 0, 0, w, h };
    float band = 0;
    // From the top the order is party, clock, tournament, which differs from the slot order used
    // elsewhere. band grows in step with the space taken from margins.
    for (int32_t s : { GM_MISSION_STATUS_SLOT_PARTY, GM_MISSION_STATUS_SLOT_CLOCK, GM_MISSION_STATUS_SLOT_TOURNAMENT }) {
        const FrameId line = Slot(window, s);
        if (!line)
            continue;
        FrameMarginsParams p = {};
        FrameMarginsPlace(line, 0x112, &margins, &p);
        FrameMarginsConsume(GAP, FRAME_MARGINS_TOP, &margins);
        band += p.outHeight + GAP;
    }
    return band;
}

void Layout (FrameId window, float w, float h) {
    const Arrangement a = Arrange(window, { w, h });
    const float band = a.sideBySide ? LayoutSideBySide(window, w, h) : LayoutStacked(window, w, h);
    // A shown box is centred right under the lines: with h 300, a band of 40 and a box 100 high,
    // its lower edge is at 160.
    if (ScoreBoxShown(window))
        FrameSetRect(Slot(window, GM_MISSION_STATUS_CHILD_SCORE_BOX), { (w - a.box.x) / 2, h - band - a.box.y }, a.box);
}

// Follows the same cases as the layout functions and must change with them. Side by side, lines of
// 120 x 30 and 100 x 40 with a clock of 80 x 20 give a width of 120 + 10 + 100 = 230 and a height
// of 40 + 10 + 20 = 70.
MathVec2 Measure (FrameId window, const MathVec2 & available) {
    const Arrangement a = Arrange(window, { 0, 0 });
    MathVec2 sizes[4];
    MeasureLines(window, available, sizes);
    MathVec2 size = { 0, 0 };
    unsigned n = 0;
    const bool all = Slot(window, GM_MISSION_STATUS_SLOT_PARTY) && Slot(window, GM_MISSION_STATUS_SLOT_TOURNAMENT) && Slot(window, GM_MISSION_STATUS_SLOT_CLOCK);
    for (int32_t s = GM_MISSION_STATUS_SLOT_PARTY; s <= GM_MISSION_STATUS_SLOT_CLOCK; ++s) {
        if (!Slot(window, s))
            continue;
        // The clock is the last slot visited, so when all three are there the height of the upper
        // row is complete before the clock is added below it.
        if (a.sideBySide && !(all && s == GM_MISSION_STATUS_SLOT_CLOCK)) {
            size.x += (n ? GAP : 0) + sizes[s].x;
            size.y = std::max(size.y, sizes[s].y);
        } else if (a.sideBySide) {
            size.x = std::max(size.x, sizes[s].x);
            size.y += GAP + sizes[s].y;
        } else {
            size.x = std::max(size.x, sizes[s].x);
            size.y += (n ? GAP : 0) + sizes[s].y;
        }
        ++n;
    }
    if (ScoreBoxShown(window)) {
        size.x = std::max(size.x, a.box.x);
        size.y += a.box.y + GAP;
    }
    // The result is never smaller than the space offered; the lines and the box can only enlarge
    // it.
    return { std::max(size.x, available.x), std::max(size.y, available.y) };
}

uint32_t Words (const void * msg, unsigned index) {
    return msg ? static_cast<const uint32_t *>(msg)[index] : 0;
}

} // namespace

int32_t GmMissionStatusLineProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Line * l = GmInstanceOf<Line>(hdr);
    // Before creation and after destruction there is no Line, and everything but the create
    // message goes to the default procedure.
    if (!l && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!l);
            *hdr.param = new Line{ hdr.frameId, 0, false, 0, 0, TIMER_TYPE_MISSION_CLOCK, 0 };
            FrameSubscribe(hdr.frameId, UI_MSG_AUTOTOURN_SHOWN);
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            FrameSetTextStyle(hdr.frameId, LINE_TEXT_STYLE);
            return 0;
        case FRAME_MSG_DESTROY:
            delete l;
            *hdr.param = nullptr;
            return FrameDefProc(hdr, msg, result);
        case GM_STATUS_LINE_MSG_SET:
            if (msg) {
                SetUp(*l, *static_cast<const GmStatusLineMsg *>(msg));
                FrameUpdateLayout(hdr.frameId);
            }
            return 0;
        // Writes through msg without a check; GmMissionStatusLineGetState has made sure that it is
        // not null. The 1 tells that caller that the state was filled in.
        case STATUS_LINE_MSG_GET_STATE:
            *static_cast<GmStatusLineState *>(msg) = { l->flags, l->timerType, l->value, l->m_timeSec, l->tipLook };
            return 1;
        case UI_MSG_AUTOTOURN_SHOWN:
            // Here msg is used as a plain yes or no: anything but null means shown, and the button
            // is disabled.
            if (const FrameId b = FrameGetChild(hdr.frameId, STATUS_LINE_CHILD_BUTTON_TOURNAMENT))
                FrameEnable(b, msg ? 0 : 1);
            return 0;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify * n = static_cast<const FrameNotify *>(msg);
            if (n && n->notifyId == CTL_BTN_NOTIFY_CLICK)
                Click(*l, n->childId);
            return 0;
        }
        case FRAME_MSG_TIMER: {
            const FrameMsgTimer * t = static_cast<const FrameMsgTimer *>(msg);
            if (t && t->code == LINE_TIMER)
                ClockUpdate(*l, false, t->elapsed);
            return 0;
        }
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout * m = static_cast<const FrameMsgLayout *>(msg);
            LineWalk(hdr.frameId, m->width, m->height, nullptr);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure * m = static_cast<const FrameMsgMeasure *>(msg);
            LineWalk(hdr.frameId, m->width, m->height, m->size);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The class check matters because the message number is private to this file: another kind of
// frame could give it a different meaning.
bool GmMissionStatusLineGetState (FrameId line, GmStatusLineState * state) {
    if (!state || !FrameIsValid(line) || !FrameHasClass(line, GmMissionStatusLineProc))
        return false;
    return FrameSendMessage(line, STATUS_LINE_MSG_GET_STATE, state, nullptr) == 1;
}

int32_t GmMissionStatusProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId window = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            FrameSetMouseFlags(window, 0, 0xffffffff);
            (void)FrameCreate(window, 0x300, GM_MISSION_STATUS_CHILD_SCORE_BOX, ScoreBoxListProc, nullptr, nullptr);
            // These arrive as broadcasts. GM_MISSION_STATUS_MSG_PARTY_WAIT is not subscribed to
            // and has to be sent to the window directly.
            for (uint32_t id : { UI_MSG_MISSION_CLOCK_REMOVED, UI_MSG_MISSION_CLOCK_CHANGED, UI_MSG_PARTY_LOCK_FLAG_CHANGED, UI_MSG_PARTY_STATUS_TEXT, UI_MSG_PARTY_HOLD_CHANGED, UI_MSG_TOURNAMENT_NOTICE })
                FrameSubscribe(window, id);
            return 0;
        case GM_MISSION_STATUS_MSG_PARTY_WAIT:
            // The value travels in the pointer itself here, whereas UI_MSG_PARTY_LOCK_FLAG_CHANGED
            // below points to it.
            PartyWait(window, (uint32_t)(uintptr_t)msg);
            return 0;
        case UI_MSG_MISSION_CLOCK_REMOVED:
            RemoveSlot(window, GM_MISSION_STATUS_SLOT_CLOCK);
            return 0;
        case UI_MSG_MISSION_CLOCK_CHANGED:
            if (msg)
                SetClock(window, *static_cast<const MissionMsgClock *>(msg));
            return 0;
        case UI_MSG_PARTY_LOCK_FLAG_CHANGED:
            // A null message is ignored; passed on, it would read as 0 and remove the party line.
            if (msg)
                PartyWait(window, Words(msg, 0));
            return 0;
        case UI_MSG_PARTY_STATUS_TEXT: {
            // The message is an array of pointer-sized words: the text, whether to offer the party
            // button, and the seconds to count down.
            const auto * w = static_cast<const uintptr_t *>(msg);
            const wchar_t * text = w ? reinterpret_cast<const wchar_t *>(w[0]) : nullptr;
            if (text && text[0])
                PutLine(window, GM_MISSION_STATUS_SLOT_PARTY, text, (uint32_t)w[2], w[1] ? STATUS_LINE_FLAG_PARTY_BUTTON : 0, 0);
            else
                RemoveSlot(window, GM_MISSION_STATUS_SLOT_PARTY);
            return 0;
        }
        case UI_MSG_PARTY_HOLD_CHANGED:
            // Acts only when the first word is 0. The line is removed before PartyWait because
            // that may return without touching the slot, which would leave the old line standing.
            if (msg && !Words(msg, 0)) {
                RemoveSlot(window, GM_MISSION_STATUS_SLOT_PARTY);
                if (PartyCliIsMembershipLocked())
                    PartyWait(window, 1);
            }
            return 0;
        case UI_MSG_TOURNAMENT_NOTICE: {
            const MissionMsgTournamentNotice * n = static_cast<const MissionMsgTournamentNotice *>(msg);
            if (n && n->text && n->text[0]) {
                uint32_t flags = 0;
                // The urgency is a set of independent bits: 5 gives a tinted line with the mission
                // and tournament buttons, 2 an untinted one with the party button.
                if (n->urgency & 1)
                    flags |= STATUS_LINE_FLAG_TINTED | STATUS_LINE_FLAG_MISSION_BUTTON;
                if (n->urgency & 2)
                    flags |= STATUS_LINE_FLAG_PARTY_BUTTON;
                if (n->urgency & 4)
                    flags |= STATUS_LINE_FLAG_TOURNAMENT_BUTTON;
                PutLine(window, GM_MISSION_STATUS_SLOT_TOURNAMENT, n->text, n->secondsToStart, flags, n->tournamentId);
            } else {
                RemoveSlot(window, GM_MISSION_STATUS_SLOT_TOURNAMENT);
            }
            return 0;
        }
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout * m = static_cast<const FrameMsgLayout *>(msg);
            Layout(window, m->width, m->height);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure * m = static_cast<const FrameMsgMeasure *>(msg);
            *m->size = Measure(window, { m->width, m->height });
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
