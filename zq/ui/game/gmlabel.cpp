// Title labels: the large centred title and subtitle that fade in when the
// player enters a map, or when the view or a cinematic asks for one. A new
// label fades out every earlier one.
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmview.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/missioncli.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds a label as a frame with up to two text children and runs it on three timers. The create
// functions turn a request or the current map's facts into a GmLabelRecord, fade out what is
// listed, then create the frame; the label's procedure copies what it needs from the record while
// it handles the create message. From then on the label runs itself: the title timer starts the
// title's fade and sets the other two, and the end timer fades the whole label and destroys it.
// s_labels ties labels together and must stay sorted, as removal from it is a binary search.
constexpr int32_t CHILD_TITLE = 0;
constexpr int32_t CHILD_SUBTITLE = 1;
constexpr uint32_t TEXT_STYLE = 0x24100;
constexpr uint32_t TITLE_TEXT_STYLE = 10;
constexpr uint32_t TIMER_TITLE = 0;
constexpr uint32_t TIMER_SUBTITLE = 1;
constexpr uint32_t TIMER_END = 2;
constexpr float TEXT_GAP = 12.0f;
constexpr float FADE_ALL_SECONDS = 1.0f;

// The live labels' frame ids, ascending.
TArray<FrameId> s_labels;

// The instance word: whole display seconds above, whole fade seconds below.
float DisplaySeconds (FrameId label) {
    return (float)(FrameGetUserData(label) >> 16);
}
float FadeSeconds (FrameId label) {
    return (float)(FrameGetUserData(label) & 0xffff);
}

// Rounds to the nearest second and keeps the result within 16 bits, so that it fits its half of
// the instance word: 2.5 gives 3, 0.4 gives 0 and 70000 gives 65535. The negated test also sends
// NaN to 0.
uint32_t WholeSeconds (float seconds) {
    if (!(seconds > 0.0f))
        return 0;
    return seconds >= 65535.0f ? 0xffffu : (uint32_t)std::lround(seconds);
}

// A label that is not listed is normal here: GmLabelFadeAll empties the list before the frames it
// fades are destroyed. lower_bound then gives the end or a neighbour, so the id is compared before
// anything is removed.
void Forget (FrameId label) {
    FrameId * begin = s_labels.Ptr();
    FrameId * end = begin + s_labels.Count();
    FrameId * found = std::lower_bound(begin, end, label);
    if (found != end && *found == label)
        s_labels.ArrayRemoveAt((unsigned)(found - begin));
}

// A label without a subtitle has no child for it.
FrameId MakeText (FrameId label, int32_t child, const wchar_t coded[], uint32_t textStyle, uint32_t color) {
    if (!coded || !coded[0])
        return 0;
    const FrameId text = FrameCreate(label, TEXT_STYLE, child, CtlTextProc, const_cast<wchar_t *>(coded), nullptr);
    if (!text)
        return 0;
    FrameSetTextStyle(text, textStyle);
    // The text starts invisible and waits for its timer to fade it in; otherwise it would show
    // during the delay.
    FrameSetOpacity(text, 0);
    CtlTextSetColor(text, color);
    return text;
}

// Centres the two texts as one block, with the title at the greater y. In a height of 600, a title
// 40 high and a subtitle 20 high give subtitleY = 300 - 72 / 2 = 264 and put the title at 264 + 20
// + 12 = 296, so the block runs from 264 to 336. A missing child counts as size zero but the gap
// stays, so a title alone sits 6 units off the centre.
void Layout (FrameId label, float width, float height) {
    const FrameId title = FrameGetChild(label, CHILD_TITLE);
    const FrameId subtitle = FrameGetChild(label, CHILD_SUBTITLE);
    MathVec2 titleSize = {}, subtitleSize = {};
    const MathVec2 available = { width, height };
    if (title)
        FrameMeasure(&titleSize, title, available);
    if (subtitle)
        FrameMeasure(&subtitleSize, subtitle, available);
    const float subtitleY = height / 2.0f - (titleSize.y + subtitleSize.y + TEXT_GAP) / 2.0f;
    if (subtitle)
        FrameSetRect(subtitle, { (width - subtitleSize.x) / 2.0f, subtitleY }, subtitleSize);
    if (title)
        FrameSetRect(title, { (width - titleSize.x) / 2.0f, subtitleY + subtitleSize.y + TEXT_GAP }, titleSize);
}

} // namespace

int32_t GmLabelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId label = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const GmLabelRecord * record = msg ? static_cast<const GmLabelRecord *>(*static_cast<void **>(msg)) : nullptr;
            FrameSetMouseFlags(label, 0, 0xffffffff);
            s_labels.ArrayAdd(label);
            // Sorted again after each addition because Forget searches by halves, and nothing here
            // promises that a new frame id is greater than the listed ones.
            std::sort(s_labels.Ptr(), s_labels.Ptr() + s_labels.Count());
            // Without a record the label stays listed but gets no texts and no timers, so it will
            // not end by itself.
            if (!record)
                break;
            MakeText(label, CHILD_TITLE, record->title, TITLE_TEXT_STYLE, record->color);
            MakeText(label, CHILD_SUBTITLE, record->subtitle, record->subtitleStyle, record->color);
            // Packs both times into one word, which is all the state a label keeps: 6 seconds of
            // display and 2 of fade become 0x60002.
            FrameSetUserData(label, WholeSeconds(record->displaySeconds) << 16 | WholeSeconds(record->fadeSeconds));
            FrameSetTimer(label, TIMER_TITLE, record->delaySeconds > 0.0f ? record->delaySeconds : 0.0f);
            break;
        }
        case FRAME_MSG_DESTROY:
            Forget(label);
            break;
        case FRAME_MSG_TIMER: {
            const FrameMsgTimer * timer = static_cast<const FrameMsgTimer *>(msg);
            if (!timer)
                break;
            // Each timer serves once per label, so it is stopped before its step runs.
            FrameKillTimer(label, timer->code);
            // Display time counts from here, not from the label's creation. With a delay of 3, a
            // display of 6 and a fade of 2 seconds, the title starts to appear at 3, the subtitle
            // at 4, the fade-out starts at 9 and ends at 11. Both later timers are set even when a
            // text is missing, so the label still ends.
            if (timer->code == TIMER_TITLE) {
                if (const FrameId title = FrameGetChild(label, CHILD_TITLE))
                    FrameFade(title, 0, 1, FadeSeconds(label), 0);
                FrameSetTimer(label, TIMER_SUBTITLE, 1.0f);
                FrameSetTimer(label, TIMER_END, DisplaySeconds(label));
            } else if (timer->code == TIMER_SUBTITLE) {
                if (const FrameId subtitle = FrameGetChild(label, CHILD_SUBTITLE))
                    FrameFade(subtitle, 0, 1, FadeSeconds(label), 0);
            } else if (timer->code == TIMER_END) {
                FrameFade(label, 1, 0, FadeSeconds(label), FRAME_FADE_DESTROY);
            }
            return 0;
        }
        case FRAME_MSG_LAYOUT:
            if (const FrameMsgLayout * layout = static_cast<const FrameMsgLayout *>(msg))
                Layout(label, layout->width, layout->height);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

void GmLabelFadeAll () {
    for (FrameId label : s_labels) {
        if (!FrameIsValid(label))
            continue;
        // A timer left running could start another fade on a label that is already on its way out.
        for (uint32_t timer : { TIMER_TITLE, TIMER_SUBTITLE, TIMER_END })
            FrameKillTimer(label, timer);
        FrameFade(label, 1, 0, FADE_ALL_SECONDS, FRAME_FADE_DESTROY);
    }
    // The frames live on until their fade ends, but they no longer count as labels, and a second
    // call does not start their fade again.
    s_labels.ArrayTruncate(0);
}

// Labels sent away by GmLabelFadeAll are not counted even while still visible; one fading out on
// its own end timer is counted until it is destroyed.
unsigned GmLabelCount () {
    return s_labels.Count();
}

FrameId GmLabelCreate (FrameId parent, int32_t childId, const GmLabelRequest & request) {
    const bool subtitled = request.subtitle && request.subtitle[0];
    // Style 8 needs both the flag and a subtitle with text in it; a time that is not positive
    // becomes 4 seconds.
    const GmLabelRecord record = {
        request.title,
        request.subtitle,
        subtitled && request.subtitleStyleFlag ? 8u : 9u,
        request.color,
        0.0f,
        request.seconds > 0.0f ? request.seconds : 4.0f,
        2.0f,
    };
    // Must come before FrameCreate: the new label lists itself as it is created and would
    // otherwise be faded out with the rest.
    GmLabelFadeAll();
    return FrameCreate(parent, 0, childId, GmLabelProc, const_cast<GmLabelRecord *>(&record), nullptr);
}

namespace {

// The subtitle text of a display kind; 0 none.
uint32_t SubtitleText (unsigned kind) {
    switch (kind) {
        case 0:
            return 819;
        case 1:
        case 12:
        case 15:
            return 23682;
        case 2:
        case 14:
            return 23681;
        case 5:
        case 6:
            return 31435;
        case 7:
            return 818;
        case 8:
            return 1213;
        case 9:
            return 820;
        case 10:
            return 32240;
        case 11:
            return 31434;
        case 13:
            return 32241;
        case 18:
            return 71287;
        case 19:
            return 77605;
        default:
            return 0;
    }
}

constexpr uint32_t TEXT_GUILD = 510;
constexpr uint32_t TEXT_TERRITORY = 33061;
constexpr unsigned DISPLAY_KIND_GUILD_HALL = 4;
constexpr unsigned MISSION_NO_TITLE = 646;

} // namespace

// Decides from the facts alone whether the map gets a title, and builds its subtitle. The
// subtitle's text is encoded into out->subtitleBuffer, so the caller must keep out alive and
// unchanged until the label has been created. On false, out holds no subtitle.
bool GmLabelMapTitleBy (const GmMapTitleFacts & facts, GmMapTitle * out) {
    out->subtitle = nullptr;
    out->subtitleStyle = 9;
    out->subtitleBuffer.ArrayTruncate(0);
    const unsigned kind = facts.displayKind;
    if (facts.missionId == MISSION_NO_TITLE)
        return false;
    // On a map kind other than 0 just display kinds 2, 14 and 18 get a title: kind 0 with map kind
    // 1 stops here, kind 14 goes on.
    if (kind != 2 && kind != 14 && kind != 18 && facts.mapKind != 0)
        return false;
    if (kind == DISPLAY_KIND_GUILD_HALL) {
        // The guild state can be reset before the title shows: without a
        // guild the hall's title has no subtitle.
        if (facts.guildName) {
            out->subtitle = TextEncodeFormatTo(&out->subtitleBuffer, TEXT_GUILD, TEXT_PARAM_LITERAL_FIRST, facts.guildName, TEXT_PARAM_LITERAL_FIRST + 1, facts.guildTag ? facts.guildTag : L"", 0);
            out->subtitleStyle = 8;
        } else {
            LogMsg(1, L"Game view: the guild hall of mission %u has no guild for its title", facts.missionId);
        }
    } else if (const uint32_t text = SubtitleText(kind)) {
        out->subtitle = TextEncodeTo(&out->subtitleBuffer, text);
    }
    if (facts.territory) {
        TArray<wchar_t> owner;
        const wchar_t * ownerText = TextEncodeFormatTo(&owner, TEXT_GUILD, TEXT_PARAM_LITERAL_FIRST, facts.territory->name, TEXT_PARAM_LITERAL_FIRST + 1, facts.territory->tag, 0);
        TArray<wchar_t> above;
        // The subtitle so far was encoded into the same buffer that the next format writes to, so
        // it is first copied to a buffer of its own. Without a subtitle, text 0 fills the place,
        // as the format takes two parameters.
        const wchar_t * aboveText = out->subtitle ? TextAppendCoded(&above, out->subtitle) : TextEncodeTo(&above, 0);
        out->subtitle = TextEncodeFormatTo(&out->subtitleBuffer, TEXT_TERRITORY, TEXT_PARAM_CODED_FIRST, aboveText, TEXT_PARAM_CODED_FIRST + 1, ownerText, 0);
        out->subtitleStyle = 8;
    }
    return true;
}

// Gathers the facts from the mission and guild clients and leaves the decision to
// GmLabelMapTitleBy. When the map has no title it returns 0 before GmLabelFadeAll, so labels
// already on screen stay.
FrameId GmLabelShowMapTitle (FrameId parent) {
    GmMapTitleFacts facts = {};
    facts.missionId = MissionCliGetMissionId();
    facts.mapKind = MissionCliGetMap();
    facts.displayKind = GmMissionGetDisplayKind(facts.missionId);
    if (facts.displayKind == DISPLAY_KIND_GUILD_HALL) {
        // With guild state 0 the name and tag stay null, which leads to the title without a
        // subtitle.
        if (const unsigned guild = GuildCliGetStateValue()) {
            facts.guildName = GuildCliGetName(guild);
            facts.guildTag = GuildCliGetTag(guild);
        }
    }
    // A mission whose territory the guild client holds names its owner.
    facts.territory = GuildCliFindTerritory(facts.missionId);
    GmMapTitle title;
    if (!GmLabelMapTitleBy(facts, &title))
        return 0;
    TArray<wchar_t> name;
    // The record, the name and the title's buffer are locals, so they last only until this
    // function returns; the label has to take what it needs during FrameCreate.
    const GmLabelRecord record = {
        TextEncodeTo(&name, GmMissionGetNameText(facts.missionId)),
        title.subtitle,
        title.subtitleStyle,
        0,
        3.0f,
        6.0f,
        2.0f,
    };
    GmLabelFadeAll();
    return FrameCreate(parent, 0, 0, GmLabelProc, const_cast<GmLabelRecord *>(&record), nullptr);
}
