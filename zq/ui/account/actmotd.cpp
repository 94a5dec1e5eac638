// The message of the day: the announcements of the data file, of the
// yearly event windows and of the weekly rotations, and the panel that
// lists them.
#include "zq/ui/account/act.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"

#include <iterator>

namespace {

// A word of the file's flag lists and its bit. The bits have to agree with ActMotdMask, which
// shifts 1 by the language number and ACT_MOTD_LOC_FIRST by the territory. LangCHT, for example,
// is language 6: 1 << 6 = 0x40.
struct FlagToken {
    const wchar_t * token;
    uint32_t bit;
};
const FlagToken s_flags[] = {
    { L"LangEnglish", 0x1 },
    { L"LangKorean", 0x2 },
    { L"LangFrench", 0x4 },
    { L"LangGerman", 0x8 },
    { L"LangItalian", 0x10 },
    { L"LangSpanish", 0x20 },
    { L"LangCHT", 0x40 },
    { L"LangCHS", 0x80 },
    { L"LangJPN", 0x100 },
    { L"LangPolish", 0x200 },
    { L"LangRussian", 0x400 },
    { L"LocAmerica", 0x10000 },
    { L"LocKorea", 0x20000 },
    { L"LocEurope", 0x40000 },
    { L"LocCHT", 0x80000 },
    { L"LocJPN", 0x100000 },
    { L"LocCHS", 0x200000 },
    { L"LocCHN", 0x400000 },
};

// As many as there are Loc tokens in s_flags. A new territory needs both.
constexpr int MOTD_TERRITORIES = 7;

// A yearly window: from (month, day, hour) of the year to (month, day,
// hour) of the year plus endYears.
struct Window {
    unsigned fromMonth, fromDay, fromHour;
    // endYears is 1 for a window that runs over the new year and 0 for the others.
    unsigned endYears, toMonth, toDay, toHour;
    uint32_t headerText, bodyText;
};
// The year is taken from the current date, so from January 1 on the December row already means the
// coming winter. The row after it, January 1 to 2 with the same texts, covers the end of the
// window. Windows may overlap, as the two in October do. All that are open are listed, in the
// order of this table and not of the calendar.
const Window s_windows[] = {
    { 1, 24, 20, 0, 2, 7, 20, 99835, 99836 },
    { 6, 20, 19, 0, 7, 4, 19, 99845, 99846 },
    { 10, 11, 19, 0, 11, 2, 20, 99855, 99856 },
    { 12, 12, 20, 1, 1, 2, 20, 99859, 99860 },
    { 1, 1, 0, 0, 1, 2, 20, 99859, 99860 },
    { 3, 7, 19, 0, 3, 21, 19, 99837, 99838 },
    { 4, 1, 7, 0, 4, 2, 7, 99839, 99840 },
    { 4, 3, 19, 0, 4, 17, 19, 99841, 99842 },
    { 4, 15, 19, 0, 5, 6, 19, 99843, 99844 },
    { 7, 17, 19, 0, 7, 31, 19, 99847, 99848 },
    { 8, 18, 19, 0, 9, 1, 19, 99849, 99850 },
    { 9, 6, 19, 0, 9, 20, 19, 99851, 99852 },
    { 10, 1, 7, 0, 11, 1, 8, 99853, 99854 },
    { 11, 14, 20, 0, 11, 28, 20, 99857, 99858 },
};

// An announcement that belongs to one value of a weekly rotation. Values are unique within a
// table, and the search stops at the first match.
struct Rotation {
    uint32_t value, headerText, bodyText;
};
const Rotation s_rotationA[] = {
    { 24, 100075, 100076 },
    { 12, 100069, 100070 },
    { 25, 100073, 100074 },
    { 23, 100081, 100082 },
    { 128, 100085, 100086 },
    { 129, 100079, 100080 },
    { 130, 100071, 100072 },
    { 131, 100077, 100078 },
    { 132, 100083, 100084 },
};
const Rotation s_rotationB[] = {
    { 28, 100057, 100058 },
    { 9, 100065, 100066 },
    { 14, 100063, 100064 },
    { 92, 100067, 100068 },
    { 6, 100059, 100060 },
    { 30, 100061, 100062 },
};

constexpr uint64_t FILETIME_PER_HOUR = 3600 * TIME_FILETIME_PER_SECOND;
// Days from 1601-01-01 (day 0 of the file time) to 1970-01-01.
constexpr int64_t DAYS_1601_TO_1970 = 134774;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil (int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that a leap day is the last day of its year. January and
    // February therefore belong to the year before.
    y -= m <= 2;
    // Eras are blocks of 400 years, each 146097 days long. Division rounds towards zero, so
    // negative years are moved down by 399 first to round downwards.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = (unsigned)(y - era * 400);
    // The day within the year from March. The fraction yields the days before the month: 0 for
    // March, 306 for January. January 24 is thus 306 + 23 = 329.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the count from March 1 of year 0 to 1970-01-01. For that date itself y is 1969,
    // era 4, yoe 369 and doy 306, so doe is 135080, and 4 x 146097 + 135080 - 719468 = 0.
    return era * 146097 + (int64_t)doe - 719468;
}

// The inverse of DaysFromCivil, kept to the year. Month and day are not returned; the month is
// worked out because it decides whether the year from March has to be raised by one.
int64_t YearOfDays (int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = (unsigned)(z - era * 146097);
    // Takes the leap days passed so far out of doe, so that what remains divides evenly by 365.
    // Day 0 has doe 135080, which gives (135080 - 92 + 3) / 365 = 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // mp counts from March, so 10 and 11 are January and February, which lie in the next calendar
    // year. Day 0 gives 369 + 1600 + 1 = 1970.
    return (int64_t)yoe + era * 400 + (m <= 2);
}

// The date must not be before 1601-01-01. An earlier one makes the day count negative, and the
// cast turns that into a huge time.
uint64_t FileTimeOf (int64_t y, unsigned m, unsigned d, unsigned h) {
    return (uint64_t)(DaysFromCivil(y, m, d) + DAYS_1601_TO_1970) * 24 * FILETIME_PER_HOUR + h * FILETIME_PER_HOUR;
}

void Add (std::vector<ActMotdItem> * items, const wchar_t header[], const wchar_t body[], uint32_t headerText, uint32_t bodyText) {
    items->push_back({ header, body, headerText, bodyText });
}

// Adds the file's announcements meant for this mask, in the order the sections are enumerated.
void CollectFile (HProfile profile, uint32_t mask, std::vector<ActMotdItem> * items) {
    HProfSectionEnum sections = ProfileEnumSections(profile);
    unsigned listed = 0;
    while (const wchar_t * section = ProfileEnumNextSection(sections)) {
        // StrCmpI gives 0 for equal strings. The ChatFilter section is not an announcement.
        if (!StrCmpI(section, L"ChatFilter"))
            continue;
        uint32_t exact = 0, partial = 0;
        // A missing key reads as an empty list, which parses to 0 and sets no condition. A list
        // with an unknown word drops the whole section, since its audience cannot be told.
        if (!ActMotdParseFlags(ProfileGetString(profile, section, L"exact", L"", 0), &exact) || !ActMotdParseFlags(ProfileGetString(profile, section, L"partial", L"", 0), &partial))
            continue;
        // Each exact flag must be in the mask, while of the partial flags one is enough. With the
        // mask 0x40001, exact "LocEurope" passes, but partial "LangFrench LangGerman" (0xC) shares
        // no bit with it and the section is left out.
        if ((exact & mask) != exact || (partial && !(partial & mask)))
            continue;
        // Checked after the flags, so sections for other audiences do not use up the limit, and
        // the message appears just when a fitting section is really left out.
        if (listed == ACT_MOTD_FILE_ITEMS_MAX) {
            LogMsg(1, "MotD: more than %u announcements in the file: the rest are left out", ACT_MOTD_FILE_ITEMS_MAX);
            break;
        }
        ++listed;
        Add(items, ProfileGetString(profile, section, L"header", L"", 0), ProfileGetString(profile, section, L"text", L"", 0), ACT_MOTD_TEXT_LITERAL, ACT_MOTD_TEXT_LITERAL);
    }
    // The loop's break ends up here too, so the enumeration is closed either way.
    HandleClose(sections);
}

} // namespace

// The flags of this player: one language bit and one location bit. The territory -1 counts as 0.
// Any other value outside the table is logged and leaves the location out, so sections that demand
// a location do not match.
uint32_t ActMotdMask (int territory, unsigned language) {
    if (territory == -1)
        territory = 0;
    // Shifting a 32-bit value by 32 or more is undefined, so such a language gets no bit.
    uint32_t mask = language < 32 ? 1u << language : 0;
    if (territory >= 0 && territory < MOTD_TERRITORIES)
        mask |= ACT_MOTD_LOC_FIRST << territory;
    else
        LogMsg(1, "MotD: territory %d has no location flag", territory);
    return mask;
}

// Words are separated by spaces or tabs and compared without regard to case. Null and empty text
// succeed with a mask of 0. On an unknown word the result is false and *mask may already hold the
// bits of the words before it, so it is not to be used then.
bool ActMotdParseFlags (const wchar_t text[], uint32_t * mask) {
    ASSERT(mask);
    *mask = 0;
    const wchar_t * cursor = text ? text : L"";
    wchar_t token[64];
    while (StrTokenize(&cursor, token, std::size(token), L" \t")) {
        bool found = false;
        for (const FlagToken & f : s_flags) {
            if (!StrCmpI(token, f.token)) {
                *mask |= f.bit;
                found = true;
                break;
            }
        }
        if (!found) {
            LogMsg(2, L"Unknown flag token '%s' in MotD file", token);
            return false;
        }
    }
    return true;
}

// Replaces the contents of items: first the file, then the open yearly windows, then at most one
// entry from each rotation. The order is visible, because the panel opens the first item. profile
// may be null, and then the file's part is skipped.
void ActMotdCollect (HProfile profile, uint32_t mask, uint64_t fileTime, uint32_t rotationA, uint32_t rotationB, std::vector<ActMotdItem> * items) {
    ASSERT(items);
    items->clear();
    if (profile)
        CollectFile(profile, mask, items);
    // Whole days since 1601, moved to the 1970 count that YearOfDays expects.
    const int64_t days = (int64_t)(fileTime / (24 * FILETIME_PER_HOUR)) - DAYS_1601_TO_1970;
    const int64_t year = YearOfDays(days);
    for (const Window & w : s_windows) {
        const uint64_t from = FileTimeOf(year, w.fromMonth, w.fromDay, w.fromHour);
        const uint64_t to = FileTimeOf(year + w.endYears, w.toMonth, w.toDay, w.toHour);
        // Both ends are exclusive. The dots are placeholders: ItemText ignores the strings when
        // the text id is not ACT_MOTD_TEXT_LITERAL.
        if (from < fileTime && fileTime < to)
            Add(items, L"...", L"...", w.headerText, w.bodyText);
    }
    // A value that is not in the table adds nothing.
    for (const Rotation & r : s_rotationA) {
        if (r.value == rotationA) {
            Add(items, L"", L"", r.headerText, r.bodyText);
            break;
        }
    }
    for (const Rotation & r : s_rotationB) {
        if (r.value == rotationB) {
            Add(items, L"", L"", r.headerText, r.bodyText);
            break;
        }
    }
}

// The panel.

#include "base/rtl/exe/file.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/net/cli/gc.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

namespace {

constexpr uint32_t TEXT_MOTD_TITLE = 33250;
constexpr uint32_t TEXT_LITERAL = 8;
constexpr float MOTD_FADE_SECONDS = 0.25f;
constexpr float ITEM_TEXT_WIDTH = 310;
constexpr uint32_t SOUND_TOGGLE = 175330;
constexpr unsigned URL_CHARS = 256;
constexpr uint32_t ART_BORDER = 192406;
constexpr FrameDims ART_BORDER_DIMS = { 128, 128 };
constexpr uint32_t ART_BLEND = 7;

// The file's announcements carry their own words and the marker id, the others carry the id of a
// text in the game's tables.
const wchar_t * ItemText (const std::wstring & text, uint32_t textId) {
    return textId == ACT_MOTD_TEXT_LITERAL ? TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, text.c_str(), 0) : TextEncode(textId);
}

// Only web addresses are opened from an announcement.
void OpenLink (const wchar_t target[]) {
    // StrCmpI is nonzero when the strings differ, so the target is refused when neither beginning
    // matches. Just the first 7 or 8 characters are compared, without regard to case, and an empty
    // target is refused as well.
    if (StrCmpI(target, L"http://", 7) && StrCmpI(target, L"https://", 8)) {
        LogMsg(1, L"MotD: the link '%s' is not a web address", target);
        return;
    }
    UiOpenUrlWide(target);
}

// One announcement: a header that stays visible and a body that opens and closes. m_expanded
// decides. Toggle brings the body and the button in line with it and reports the new size upwards.
class CMotdItem : public UiCtlInstance {
public:
    bool m_expanded = false;

    void Toggle () {
        // Flipped before the button is set. Should the button report that change, OnChildNotify
        // finds both states equal and does not toggle a second time.
        m_expanded = !m_expanded;
        FrameShow(FrameGetChild(m_frameId, ACT_MOTD_ITEM_CHILD_BODY), m_expanded);
        CtlBtnSetChecked(FrameGetChild(m_frameId, ACT_MOTD_ITEM_CHILD_EXPAND), m_expanded);
        FrameNotifyParent(m_frameId, ACT_MOTD_ITEM_NOTIFY_RESIZED, 0, nullptr);
    }
    // param is read during creation and not kept, because CMotd::Fill passes the address of a
    // local variable.
    void OnCreate (void * param) override {
        const ActMotdItemCreate & create = *static_cast<const ActMotdItemCreate *>(param);
        // Language 6 is LangCHT in s_flags, and its headers get a style and colour of their own.
        const bool cht = TextGetLanguage() == 6;
        FrameCreate(m_frameId, 0, ACT_MOTD_ITEM_CHILD_EXPAND, UiCtlBtnExpandProc, nullptr, nullptr);
        const FrameId header = FrameCreate(m_frameId, 768, ACT_MOTD_ITEM_CHILD_HEADER, CtlTextMlProc, const_cast<wchar_t *>(ItemText(create.item->header, create.item->headerText)), nullptr);
        FrameSetTextStyle(header, cht ? 1 : 7);
        CtlTextMlSetTextColor(header, cht ? 0xFFFFFFFF : 0xFFF0F0F0);
        const FrameId body = FrameCreate(m_frameId, 769, ACT_MOTD_ITEM_CHILD_BODY, CtlTextMlProc, const_cast<wchar_t *>(ItemText(create.item->body, create.item->bodyText)), nullptr);
        // The item starts closed. Opening goes through Toggle, which looks the children up by id
        // and so has to come after they are made.
        FrameShow(body, 0);
        if (create.expanded)
            Toggle();
    }
    void OnChildNotify (const FrameNotify & n) override {
        // The button checks itself on a click; the header is clicked (or
        // its text's link is).
        const bool button = n.childId == ACT_MOTD_ITEM_CHILD_EXPAND && (n.notifyId == CTL_BTN_NOTIFY_CHECKED || n.notifyId == CTL_BTN_NOTIFY_UNCHECKED);
        const bool header = n.childId == ACT_MOTD_ITEM_CHILD_HEADER && (n.notifyId == FRAME_NOTIFY_MOUSE_DOWN || n.notifyId == CTL_TEXTML_NOTIFY_ANCHOR);
        // A clicked button has already changed its own state, so it differs from m_expanded and
        // the item follows. The header has no state of its own, so each click on it toggles.
        if ((button && (n.notifyId == CTL_BTN_NOTIFY_CHECKED) != m_expanded) || header) {
            wchar_t path[FILE_ID_PATH_CHARS];
            FileMakeIdPath(SOUND_TOGGLE, path);
            UiPlaySound(path);
            Toggle();
        } else if (n.childId == ACT_MOTD_ITEM_CHILD_BODY && n.notifyId == CTL_TEXTML_NOTIFY_ANCHOR) {
            // A link's address is its parameter text or, if that is empty, the words of the link
            // itself. The buffer starts zeroed so that the test for an empty parameter holds even
            // when nothing is written.
            wchar_t target[URL_CHARS + 1] = {};
            const CtlTextMlAnchorQuery query = { n.value, URL_CHARS + 1 };
            const FrameId body = FrameGetChild(m_frameId, ACT_MOTD_ITEM_CHILD_BODY);
            FrameSendMessage(body, CTL_TEXTML_MSG_GET_ANCHOR_PARAM_TEXT, const_cast<CtlTextMlAnchorQuery *>(&query), target);
            if (!target[0])
                FrameSendMessage(body, CTL_TEXTML_MSG_GET_ANCHOR_TEXT, const_cast<CtlTextMlAnchorQuery *>(&query), target);
            target[URL_CHARS] = 0;
            OpenLink(target);
        }
    }
    // The texts are ITEM_TEXT_WIDTH wide, or the room the list leaves.
    float m_width = ITEM_TEXT_WIDTH;
    // A child not made yet (the header's text may tell of its size while
    // the item is being made) measures nothing.
    void Sizes (MathVec2 * header, MathVec2 * body) const {
        *header = {};
        *body = {};
        // The height of 1e6 stands for no limit: the text wraps at m_width and takes the lines it
        // needs.
        if (const FrameId h = FrameGetChild(m_frameId, ACT_MOTD_ITEM_CHILD_HEADER))
            FrameMeasure(header, h, { m_width, 1e6f });
        if (const FrameId b = FrameGetChild(m_frameId, ACT_MOTD_ITEM_CHILD_BODY))
            FrameMeasure(body, b, { m_width, 1e6f });
    }
    // The header 10 below the top at x 20, the body 10 under it, the
    // button's bottom 3 under the header's (y counts up).
    void OnLayout (const FrameMsgLayout & l) override {
        MathVec2 header, body;
        Sizes(&header, &body);
        const float headerBottom = l.height - 10 - header.y;
        FrameSetRect(FrameGetChild(m_frameId, ACT_MOTD_ITEM_CHILD_HEADER), { 20, headerBottom }, header);
        FrameSetRect(FrameGetChild(m_frameId, ACT_MOTD_ITEM_CHILD_EXPAND), { 0, headerBottom - 3 }, { 16, 16 });
        if (m_expanded)
            FrameSetRect(FrameGetChild(m_frameId, ACT_MOTD_ITEM_CHILD_BODY), { 20, headerBottom - 10 - body.y }, body);
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        // Leaves 20 for the indent: a list 200 wide gives texts of 180, a wide one stops at 310,
        // and one of 20 or less also falls back to 310. The result is kept in m_width so that
        // OnLayout wraps the texts at the same width.
        m_width = m.width > 20 && m.width - 20 < ITEM_TEXT_WIDTH ? m.width - 20 : ITEM_TEXT_WIDTH;
        // The height is the header with 10 above and below and, when open, the body with 10 more.
        // A header of 20 and a body of 50 give 40 closed and 100 open.
        MathVec2 header, body;
        Sizes(&header, &body);
        *m.size = { header.x, header.y + 20 + (m_expanded ? body.y + 10 : 0) };
    }
};

// The panel. Fill rebuilds the list from nothing whenever something it depends on arrives or
// changes, so no item is updated in place.
class CMotd : public UiCtlInstance {
public:
    // The number of items, and while filling the code of the next one. The codes run from 0
    // without a gap, which ActMotdCount relies on.
    unsigned m_count = 0;

    // Fades the panel out before anything else. Without a known territory it ends there, and the
    // territory's reply brings it back through OnAppMessage.
    void Fill () {
        FrameFade(m_frameId, 1, 0, MOTD_FADE_SECONDS, 0);
        int territory = -1;
        if (GcQueryTerritory(&territory) == -1)
            return;
        // A new, empty frame list as the scroll view's page.
        const FrameId view = FrameGetChild(m_frameId, ACT_MOTD_CHILD_LIST);
        CtlViewSetPage(view, 0, CtlFrameListProc, nullptr);
        const FrameId list = CtlViewGetPage(view);
        m_count = 0;
        HProfile profile = ProfileCreate();
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(ACT_MOTD_DATA_FILE, path);
        // Without the file the panel still shows windows and rotations: the null profile tells
        // ActMotdCollect to skip the file's part.
        if (!ProfileAddFile(profile, path)) {
            LogMsg(0, "MotD: no data file %u", ACT_MOTD_DATA_FILE);
            HandleClose(profile);
            profile = nullptr;
        }
        std::vector<ActMotdItem> items;
        ActMotdCollect(profile, ActMotdMask(territory, TextGetLanguage()), TimeGetFileTime(), ConstCharWeeklyRotationA(), ConstCharWeeklyRotationB(), &items);
        if (profile)
            HandleClose(profile);
        for (const ActMotdItem & item : items) {
            // The first announcement starts open, the others closed. m_count is raised in the next
            // statement, so it is still 0 here for the first.
            const ActMotdItemCreate create = { &item, m_count == 0 };
            CtlFrameListAddItem(list, 0, (int32_t)m_count++, ActMotdItemProc, const_cast<ActMotdItemCreate *>(&create));
        }
        // With nothing to announce the panel stays faded out.
        if (m_count)
            FrameFade(m_frameId, 0, 1, MOTD_FADE_SECONDS, 0);
    }
    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0, ACT_MOTD_CHILD_TITLE, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_MOTD_TITLE)), L"Announce");
        FrameSetTextStyle(FrameGetChild(m_frameId, ACT_MOTD_CHILD_TITLE), 8);
        // The announcements, scrolled when they outgrow the panel.
        FrameCreate(m_frameId, CTL_VIEW_STYLE_SCROLL_ON_RIGHT, ACT_MOTD_CHILD_LIST, UiCtlViewProc, nullptr, L"List");
        // Invisible from the start, as Fill fades it in once there are items. The list must exist
        // by then, because Fill puts its page into it.
        FrameSetOpacity(m_frameId, 0);
        FrameSubscribe(m_frameId, FRAME_MSG_LANGUAGE);
        FrameSubscribe(m_frameId, FRAME_MSG_APP_MESSAGE);
        Fill();
        FrameApplyForm(m_frameId, L"Motd");
    }
    void OnGetMargins (MathRect * margins) override { *margins = { 16, 16, 16, 16 }; }
    void OnLanguage (const FrameMsgLanguage &) override { Fill(); }
    // Either reply can change what is to be shown, and the first may be what an earlier Fill
    // stopped for.
    void OnAppMessage (const FrameMsgAppMessage & app) override {
        if (app.code == GC_REPLY_TERRITORY || app.code == ACT_REPLY_MOTD)
            Fill();
    }
    // An announcement that opened or closed comes through the frame list
    // and the view: both are laid out again.
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId != ACT_MOTD_CHILD_LIST || n.notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
            return;
        const FrameId view = FrameGetChild(m_frameId, ACT_MOTD_CHILD_LIST);
        if (const FrameId list = CtlViewGetPage(view))
            FrameInvalidateLayout(list);
        FrameInvalidateLayout(view);
    }
    void OnLayout (const FrameMsgLayout & l) override {
        MathVec2 title;
        const FrameId titleFrame = FrameGetChild(m_frameId, ACT_MOTD_CHILD_TITLE);
        FrameMeasure(&title, titleFrame, { l.width, l.height });
        // A title whose text is not loaded yet measures nothing: it keeps
        // its line, so that the list stands where it will stay.
        if (title.y < FrameGetTextHeight(titleFrame))
            title.y = FrameGetTextHeight(titleFrame);
        // The title on top, the list under it (y counts up).
        FrameSetRect(FrameGetChild(m_frameId, ACT_MOTD_CHILD_TITLE), { 0, l.height - title.y }, { l.width, title.y });
        // The list gets what is left under the title and a gap of 8: 172 of a height of 200 with a
        // title of 20. A panel too low for both gives it 0 instead of a negative height.
        if (const FrameId list = FrameGetChild(m_frameId, ACT_MOTD_CHILD_LIST))
            FrameSetRect(list, { 0, 0 }, { l.width, l.height > title.y + 8 ? l.height - title.y - 8 : 0 });
    }
    void OnPaintLayers (const FrameMsgUpdateContent & update) override {
        if (update.invalidLayers & 1)
            FrameAddArtGridContentThirds(m_frameId, update.rect, UiArtPath(ART_BORDER).chars, ART_BORDER_DIMS, ART_BLEND, 0, 0, nullptr);
    }
};

} // namespace

// The creation parameter must point to an ActMotdItemCreate whose item is valid during the call.
int32_t ActMotdItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CMotdItem>(hdr, msg, result);
}

int32_t ActMotdProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CMotd>(hdr, msg, result);
}

// Counts the children with the codes 0, 1, 2 and so on up to the first one missing. A panel
// without a list or without a page counts as 0.
unsigned ActMotdCount (FrameId panel) {
    const FrameId view = FrameGetChild(panel, ACT_MOTD_CHILD_LIST);
    const FrameId list = view ? CtlViewGetPage(view) : 0;
    unsigned n = 0;
    while (list && FrameGetChild(list, (int32_t)n))
        ++n;
    return n;
}
