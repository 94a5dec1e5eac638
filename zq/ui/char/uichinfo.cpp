// The character information panel: what the account's summary says of the
// selected character, or that it cannot be shown.
#include "zq/ui/char/uichselect.h"
#include "zq/ui/char/uichsummary.h"

#include "base/rtl/err.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/ui/controls/uictlinstance.h"

namespace {

constexpr uint32_t TEXT_NAME = 8;
constexpr uint32_t TEXT_PVE = 456;
constexpr uint32_t TEXT_PVP = 457;
constexpr uint32_t TEXT_LEVEL = 458;
constexpr uint32_t TEXT_LOCATION = 455;
constexpr uint32_t TEXT_LOCATION_SAVED = 511;
constexpr uint32_t TEXT_INVALID = 460;
// Takes two profession names, the primary first, and serves only when there is a secondary one.
constexpr uint32_t TEXT_PROFESSIONS = 767;
constexpr uint32_t TEXT_NO_PROFESSION = 3;
// One of these two is appended to each line written through Set, picked by the sex field of the
// character's appearance.
constexpr uint32_t TEXT_SUFFIX_SET = 10;
constexpr uint32_t TEXT_SUFFIX_CLEAR = 11;
// Stack takes it off on the left, and OnMeasure adds it once more for the right.
constexpr float MARGIN = 15;
constexpr float MIN_WIDTH = 256;
constexpr float MIN_HEIGHT = 140;

// The children in the order they are made, and stack.
const int32_t s_order[] = { UICH_INFO_CHILD_NAME, UICH_INFO_CHILD_PROFESSIONS, UICH_INFO_CHILD_KIND, UICH_INFO_CHILD_CHAPTER, UICH_INFO_CHILD_LEVEL, UICH_INFO_CHILD_LOCATION, UICH_INFO_CHILD_INVALID };

class UiCharInfo : public UiCtlInstance {
public:
    wchar_t m_characterName[GC_CHARACTER_CHARS] = {};
    // -1 while no valid summary is shown; the chapter query hands it out as it is.
    int32_t m_chapter = -1;
    // UICH_INFO_STATE_ bits, 0 when the character cannot be shown.
    uint32_t m_state = 0;
    // CONST_PROFESSIONS is one past the last profession and stands for none, here and in the
    // secondary.
    uint32_t m_profPrimary = CONST_PROFESSIONS;
    uint32_t m_profSecondary = CONST_PROFESSIONS;
    uint32_t m_suffix = TEXT_SUFFIX_CLEAR;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // Appends the current suffix, so m_suffix must be settled before the first call for a
    // character. The name line is written without it.
    void Set (int32_t id, const wchar_t coded[]) const { CtlTextSetCodedText(Child(id), TextConcat(coded, m_suffix)); }

    // Refills the whole panel for one character, both at creation and on UICH_INFO_MSG_SHOW. A
    // null name becomes an empty one. The query messages read the fields set here, so both ways
    // out leave them matching what is on screen.
    void Show (const wchar_t name[]) {
        StrCopy(m_characterName, name ? name : L"", GC_CHARACTER_CHARS);
        CharacterInfo info;
        GcGetCharacterByName(m_characterName, &info);
        CharSummary summary;
        bool outdated = false;
        // An empty name in the record means there is no such character, and the test stops there
        // without decoding. A summary that decodes but is outdated counts as invalid too.
        const bool valid = info.characterName[0] && CharSummaryDecode(&summary, info.summaryBytes, info.summary, &outdated) && !outdated;
        // The name is written whether or not the summary is valid, so the invalid notice still
        // says whom it concerns. It goes in as literal text, not as coded text.
        CtlTextSetCodedText(Child(UICH_INFO_CHILD_NAME), TextEncodeFormat(TEXT_NAME, TEXT_PARAM_LITERAL_FIRST, m_characterName, 0));
        // These lines and the invalid notice take turns: one side is shown while the other is
        // hidden. The chapter line may be hidden again further down.
        for (int32_t id : { UICH_INFO_CHILD_CHAPTER, UICH_INFO_CHILD_LEVEL, UICH_INFO_CHILD_LOCATION, UICH_INFO_CHILD_PROFESSIONS, UICH_INFO_CHILD_KIND })
            FrameShow(Child(id), valid ? 1 : 0);
        FrameShow(Child(UICH_INFO_CHILD_INVALID), valid ? 0 : 1);
        // Chosen before the first Set below, which already appends it.
        m_suffix = CharCliAppearanceUnpack(CHAR_APPEARANCE_SEX, summary.appearance) ? TEXT_SUFFIX_SET : TEXT_SUFFIX_CLEAR;
        // The fields go back to their none values, so a query after a failed lookup does not
        // answer for the character shown before.
        if (!valid) {
            m_chapter = -1;
            m_profPrimary = m_profSecondary = CONST_PROFESSIONS;
            m_state = 0;
            Set(UICH_INFO_CHILD_INVALID, TextEncode(TEXT_INVALID));
            FrameInvalidateLayout(m_frameId);
            return;
        }
        m_chapter = (int32_t)summary.chapter;
        m_profPrimary = CharSummaryGetProfession(summary);
        m_profSecondary = summary.secondaryProfession;
        m_state = UICH_INFO_STATE_VALID | (summary.isPvp ? UICH_INFO_STATE_PVP : 0) | (summary.extraFlag ? UICH_INFO_STATE_EXTRA : 0);
        // With neither a saved location nor a named map the line keeps its
        // text.
        const uint32_t mapName = summary.mapId ? ConstMissionGetClientData(summary.mapId).nameTextId : 0;
        // A saved location wins over the map's name. The map is looked up only when its id is not
        // 0, and a name id of 0 counts as unnamed.
        if (CharSummaryHasLocation(summary))
            Set(UICH_INFO_CHILD_LOCATION, TextEncodeFormat(TEXT_LOCATION, TEXT_PARAM_CODED_FIRST, TextEncode(TEXT_LOCATION_SAVED), 0));
        else if (mapName)
            Set(UICH_INFO_CHILD_LOCATION, TextEncodeFormat(TEXT_LOCATION, TEXT_PARAM_CODED_FIRST, TextEncode(mapName), 0));
        Set(UICH_INFO_CHILD_KIND, TextEncode(summary.isPvp ? TEXT_PVP : TEXT_PVE));
        const uint32_t chapterName = ConstChapterGetValueAlt(summary.chapter);
        if (chapterName)
            Set(UICH_INFO_CHILD_CHAPTER, TextEncode(chapterName));
        // Narrows the showing done above: a PvP character has no chapter line, nor has a chapter
        // without a name, whose old text would otherwise stay in view.
        FrameShow(Child(UICH_INFO_CHILD_CHAPTER), !summary.isPvp && chapterName ? 1 : 0);
        Set(UICH_INFO_CHILD_LEVEL, TextEncodeFormat(TEXT_LEVEL, TEXT_PARAM_NUMBER_FIRST, summary.level, 0));
        // A value out of range is treated as 0 for the text only; the fields keep the summary's
        // value for the queries. A secondary of CONST_PROFESSIONS becomes 0 here, so only the
        // primary is named.
        const unsigned primary = m_profPrimary < CONST_PROFESSIONS ? m_profPrimary : 0;
        const unsigned secondary = m_profSecondary < CONST_PROFESSIONS ? m_profSecondary : 0;
        if (secondary)
            Set(UICH_INFO_CHILD_PROFESSIONS, TextEncodeFormat(TEXT_PROFESSIONS, TEXT_PARAM_CODED_FIRST, TextEncode(ConstCharGetProfessionName(primary)), TEXT_PARAM_CODED_FIRST + 1, TextEncode(ConstCharGetProfessionName(secondary)), 0));
        else
            Set(UICH_INFO_CHILD_PROFESSIONS, TextEncode(primary ? ConstCharGetProfessionName(primary) : TEXT_NO_PROFESSION));
        // The texts and the set of shown lines may both have changed, and the stacking depends on
        // both.
        FrameInvalidateLayout(m_frameId);
    }

    // The children must exist before Show runs, since it writes to them. Without a name the panel
    // opens on the invalid notice.
    void OnCreate (void * param) override {
        for (int32_t id : s_order)
            FrameCreate(m_frameId, id == UICH_INFO_CHILD_INVALID ? 0 : 0x300, id, CtlTextProc, nullptr, nullptr);
        FrameSetTextStyle(Child(UICH_INFO_CHILD_NAME), 8);
        Show(static_cast<const wchar_t *>(param));
    }
    // The shown children stacked from the top, half a line apart, each as
    // tall as its text, after a margin on the left; measuring, the room
    // they take (the margin's width apart).
    void Stack (float width, float height, MathVec2 * measured) const {
        const float line = FrameGetTextHeight(m_frameId);
        // The room still free; each step below cuts its share off the top.
        MathRect m = { 0, 0, width, height };
        FrameMarginsConsume(MARGIN, FRAME_MARGINS_LEFT, &m);
        for (int32_t id : s_order) {
            // Skipped before the gap is taken, so a hidden line leaves no hole in the stack.
            const FrameId child = Child(id);
            if (!child || !FrameIsShown(child))
                continue;
            // Both branches take the same steps in the same order; a change to one alone would
            // make the measured size differ from the layout.
            if (measured) {
                FrameMarginsConsumeMeasure(line / 2, FRAME_MARGINS_TOP, &m, measured);
                FrameMarginsPlaceMeasure(child, 0x114, &m, measured, nullptr);
            } else {
                FrameMarginsConsume(line / 2, FRAME_MARGINS_TOP, &m);
                FrameMarginsPlace(child, 0x114, &m, nullptr);
            }
        }
        // Half a line below the last child, counted only when measuring. With 20-high lines and
        // three one-line children that makes 3 * (10 + 20) + 10 = 100.
        if (measured)
            FrameMarginsConsumeMeasure(line / 2, FRAME_MARGINS_TOP, &m, measured);
    }
    void OnLayout (const FrameMsgLayout & l) override { Stack(l.width, l.height, nullptr); }
    void OnMeasure (const FrameMsgMeasure & m) override {
        MathVec2 taken = {};
        Stack(m.width, m.height, &taken);
        // Stack counts only the left margin, so the right one is added here. A taken width of 200
        // gives 215 and is raised to 256, while 300 gives 315 and stays.
        const float width = taken.x + MARGIN;
        *m.size = { width > MIN_WIDTH ? width : MIN_WIDTH, taken.y > MIN_HEIGHT ? taken.y : MIN_HEIGHT };
    }

    // Answers the panel's own messages from the fields Show left, and returns false for a message
    // it does not know. The chapter is written as a signed number because it can be -1, the other
    // answers as unsigned.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
        UiCharInfo * info = static_cast<UiCharInfo *>(UiCtlInstance::Ptr(hdr));
        *answer = 0;
        switch (hdr.msgId) {
            case UICH_INFO_MSG_GET_CHAPTER:
                ASSERT(result);
                *static_cast<int32_t *>(result) = info->m_chapter;
                return true;
            case UICH_INFO_MSG_IS_PVP:
                ASSERT(result);
                *static_cast<uint32_t *>(result) = (info->m_state & UICH_INFO_STATE_PVP) ? 1 : 0;
                return true;
            // May answer CONST_PROFESSIONS, so the caller must check the range before using it as
            // an index.
            case UICH_INFO_MSG_GET_PRIMARY:
                ASSERT(result);
                *static_cast<uint32_t *>(result) = info->m_profPrimary;
                return true;
            case UICH_INFO_MSG_GET_SECONDARY:
                ASSERT(result);
                *static_cast<uint32_t *>(result) = info->m_profSecondary;
                return true;
            case UICH_INFO_MSG_IS_VALID:
                ASSERT(result);
                *static_cast<uint32_t *>(result) = (info->m_state & UICH_INFO_STATE_VALID) ? 1 : 0;
                return true;
            case UICH_INFO_MSG_SHOW:
                // The message data is the name itself; null shows the invalid notice.
                info->Show(static_cast<const wchar_t *>(msg));
                return true;
            default:
                return false;
        }
    }
};

} // namespace

int32_t UiChInfoProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<UiCharInfo>(hdr, msg, result);
}
