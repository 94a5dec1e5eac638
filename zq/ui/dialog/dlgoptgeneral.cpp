// The general page of the options dialog: languages, chat filter, clock,
// the floater and camera sliders and the behaviour switches. Each control
// writes its preference the moment it changes.
#include "zq/ui/dialog/dlgopt.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/lang/lang.h"
#include "zq/net/cli/gclogin.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

#include <new>

namespace {

// Bounds the per-language arrays in General. Ids 0 to 10 have a native name to decode. Label shows
// a higher id with its plain name only, and OnDecoded rejects one.
constexpr unsigned NATIVE_LANGUAGES = 11;
// Item data of the first entry in the spoken-language list. It shares the field that holds
// language ids for the other entries, so it must stay outside the range of real ids.
constexpr uint32_t FOLLOW_TEXT_LANGUAGE = 0xFFFF;
constexpr unsigned SPOKEN_LANGUAGES_BELOW = 6;
constexpr uint32_t UI_MSG_CHAT_FILTER_CHANGED = 0x1000013D;
constexpr uint32_t TEXT_STYLE_HEADER = 8;
constexpr uint32_t LABEL_STYLE = 0x20000;
constexpr uint32_t CHECK_STYLE = 0x8000;
constexpr uint32_t TIMER_RELAYOUT = 0;
constexpr uint32_t TIMER_NAMES_KNOWN = 1;
constexpr int32_t REFUSAL_CHILD = 40;

// These ids tie a control to its notifications and to its row in s_rows, so they must be unique on
// the page. The check boxes take 5 to 25, written as plain numbers in s_checks.
enum : int32_t {
    CHILD_LANGUAGES_TEXT = 0,
    CHILD_AUDIO_TEXT = 1,
    CHILD_FILTER_TEXT = 2,
    CHILD_CLOCK_TEXT = 3,
    CHILD_CLOCK = 4,
    CHILD_RATINGS = 9,
    CHILD_FLOATER_LABEL = 26,
    CHILD_FOV_LABEL = 27,
    CHILD_ROTATE_LABEL = 28,
    CHILD_HEADER = 29,
    CHILD_LANGUAGES = 30,
    CHILD_AUDIO = 31,
    CHILD_FILTER = 32,
    CHILD_FLOATER = 33,
    CHILD_FOV = 34,
    CHILD_ROTATE = 35,
};

// While set, OnTextLanguage also moves the spoken language to each newly chosen text language.
constexpr unsigned PREF_FLAG_AUDIO_FOLLOWS = 19;
constexpr unsigned PREF_VALUE_FLOATER = 7;
constexpr unsigned PREF_VALUE_FOV = 36;
constexpr unsigned PREF_VALUE_ROTATE = 37;
constexpr unsigned PREF_VALUE_CLOCK = 40;

// Links a check box to the preference flag behind it. With inverted set, the box shows the
// opposite of the flag: flag 23 set leaves box 7 unchecked, and checking box 7 clears flag 23.
struct CheckRow {
    int32_t child;
    const wchar_t * name;
    uint32_t text;
    unsigned flag;
    bool inverted;
};
// In the order they are created (the ratings box first when it exists).
const CheckRow s_checks[] = {
    { 9, L"CheckShowKoreanRatings", 73953, 18, false },
    { 7, L"CheckMouseDisableWalk", 1393, 23, true },
    { 8, L"CheckMouseInvertVertical", 1394, 22, false },
    { 23, L"CheckWalkDoubleTap", 1415, 66, false },
    { 5, L"CheckCompassLock", 78871, 92, false },
    { 6, L"CheckMouseDisableAction", 1392, 21, true },
    { 19, L"CheckTargetEnableAutoForCombat", 73529, 57, false },
    { 20, L"CheckTargetEnableAutoForNonCombat", 73530, 58, false },
    { 21, L"CheckTargetHighlight", 1405, 59, false },
    { 24, L"CheckWindowDisableClose", 55111, 69, false },
    { 14, L"CheckSkillHotkeyDisableTip", 55110, 52, false },
    { 10, L"CheckSkillDescriptionUseConciseText", 76863, 50, false },
    { 11, L"CheckIgnoreNonFriendWhispers", 100269, 85, false },
    { 12, L"CheckChatTimestamps", 100271, 86, false },
    { 15, L"CheckInventoryCollapseBags", 100286, 87, false },
    { 16, L"CheckInventoryShowRarity", 100287, 88, false },
    { 17, L"CheckNameplatesShowOther", 1476, 89, false },
    { 18, L"CheckNameplatesShowTargets", 1478, 90, false },
    { 22, L"CheckTargetTagDistanceFadeEnable", 78225, 60, true },
    { 13, L"CheckSkillEffectDisableTip", 55297, 51, false },
    { 25, L"CheckFloaterSkillShowText", 56289, 17, false },
};

// State of one page, reached through the frame's param. Create allocates it and the destroy
// message frees it.
struct General {
    TArray<wchar_t> m_decodedNativeLanguageNames[NATIVE_LANGUAGES];
    // Kept apart from the names because a name may decode to an empty string and still count as
    // answered.
    bool m_received[NATIVE_LANGUAGES] = {};
    // True from the first size change until the relayout timer fires, so a burst of changes costs
    // one relayout.
    bool m_relayoutPending = false;

    General() {
        for (TArray<wchar_t> & name : m_decodedNativeLanguageNames)
            name = TArray<wchar_t>(128);
    }
};

// Yields null once the destroy message has cleared the param, which is why the frame procedure
// tests it before handing on a message.
General * Get (const FrameMsgHdr & hdr) {
    return static_cast<General *>(*hdr.param);
}

FrameId Child (FrameId page, int32_t id) {
    return FrameGetChild(page, id);
}

// Returns null for a child that is not a check box. OnNotify relies on that to go on to its
// switch.
const CheckRow * FindCheck (int32_t child) {
    for (const CheckRow & row : s_checks) {
        if (row.child == child)
            return &row;
    }
    return nullptr;
}

bool AllNamesKnown (const General & g) {
    for (bool received : g.m_received) {
        if (!received)
            return false;
    }
    return true;
}

// A language's label: its name, with its own name beside it for a
// language other than the interface's whose native name is known.
const wchar_t * Label (const General & g, unsigned language) {
    const uint32_t nameText = LangGetNameTextId(language);
    // The range test comes first because it guards the array index. The count includes the closing
    // zero, so a name that decoded empty has a count of 1 and falls through to the plain label,
    // while a three-letter name has 4.
    if (language < NATIVE_LANGUAGES && language != UiGetCurrentLanguage(UI_LANGUAGE_USE_TEXT) && g.m_decodedNativeLanguageNames[language].Count() > 1)
        return TextEncodeFormat(71289, TEXT_PARAM_CODED_FIRST, TextEncode(nameText), TEXT_PARAM_LITERAL_FIRST + 1, g.m_decodedNativeLanguageNames[language].Ptr(), 0);
    return TextEncode(nameText);
}

// Selects the first item carrying the data. If no item matches, the selection is left as it was.
void SelectByData (FrameId list, uint32_t data) {
    const unsigned count = CtlDropListGetCount(list);
    for (unsigned i = 0; i < count; ++i) {
        if (CtlDropListGetItemData(list, i) == data) {
            CtlDropListSetSelection(list, i);
            return;
        }
    }
}

// Sets both lists from the settings in force, not from what was last clicked. It therefore serves
// after a fill and also to undo a refused choice.
void SelectLanguages (FrameId page) {
    if (const FrameId list = Child(page, CHILD_LANGUAGES))
        SelectByData(list, UiGetCurrentLanguage(UI_LANGUAGE_USE_TEXT));
    if (const FrameId audio = Child(page, CHILD_AUDIO)) {
        // Index 0 is the entry for following the text language, which FillLanguages must keep
        // adding first.
        if (PrefGetFlag(PREF_FLAG_AUDIO_FOLLOWS))
            CtlDropListSetSelection(audio, 0);
        else
            SelectByData(audio, UiGetCurrentLanguage(UI_LANGUAGE_USE_AUDIO));
    }
}

// Runs once from Create and again when all native names are known. Clearing the lists first keeps
// the second run from doubling the entries.
void FillLanguages (FrameId page, const General & g) {
    const FrameId list = Child(page, CHILD_LANGUAGES);
    const FrameId audio = Child(page, CHILD_AUDIO);
    if (!list || !audio)
        return;
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
    FrameSendMessage(audio, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
    CtlDropListAddCodedItem(audio, TextEncode(56291), FOLLOW_TEXT_LANGUAGE);
    // The position only sets the display order. Each item carries the language id as its data, so
    // the handlers never have to map a list index back through LangEnum.
    for (unsigned position = 0; position < LANG_ENUM_COUNT; ++position) {
        const unsigned language = LangEnum(position);
        unsigned reason = 0;
        // Every usable language, simplified Chinese (7) too: it is the
        // data set's second language.
        if (UiLanguageIsUsable(language, UI_LANGUAGE_USE_TEXT, &reason))
            CtlDropListAddCodedItem(list, Label(g, language), language);
        // Only ids 0 to 5 are offered as spoken languages, and each must also be usable for audio.
        // The reason for a refusal is not needed here, as an unusable language is simply not
        // listed.
        if (language < SPOKEN_LANGUAGES_BELOW && UiLanguageIsUsable(language, UI_LANGUAGE_USE_AUDIO, &reason))
            CtlDropListAddCodedItem(audio, Label(g, language), language);
    }
    SelectLanguages(page);
}

void ShowRefusal (FrameId page, unsigned language, unsigned reason) {
    uint32_t text = 0;
    if (reason == UI_LANGUAGE_REFUSED_INVALID)
        text = 1382;
    else if (reason == UI_LANGUAGE_REFUSED_SCREEN)
        text = 40930;
    // Reasons other than the two above, UI_LANGUAGE_REFUSED_NO_TEXTS among them, show no message.
    if (!text)
        return;
    (void)page;
    UiCreateMessageFrame(0, REFUSAL_CHILD, TextEncodeFormat(text, TEXT_PARAM_CODED_FIRST, TextEncode(LangGetNameTextId(language)), 0));
}

// Sets the language for the use, or answers why it cannot be set.
bool SetLanguage (unsigned use, unsigned language, unsigned * reason) {
    *reason = 0;
    if (!UiLanguageIsUsable(language, use, reason))
        return false;
    // A language that passes the usable test can still fail to be set, and the caller then gets
    // this separate reason.
    if (!UiSetLanguage(use, language)) {
        *reason = UI_LANGUAGE_REFUSED_NO_TEXTS;
        return false;
    }
    return true;
}

// Handles a choice in the text-language list. The index is a list position, so the language id is
// read from the item's data.
void OnTextLanguage (FrameId page, uint32_t index) {
    const FrameId list = Child(page, CHILD_LANGUAGES);
    const unsigned chosen = CtlDropListGetItemData(list, index);
    // Choosing the language already in use ends here, without setting it again.
    if (chosen == UiGetCurrentLanguage(UI_LANGUAGE_USE_TEXT))
        return;
    unsigned reason = 0;
    if (!SetLanguage(UI_LANGUAGE_USE_TEXT, chosen, &reason)) {
        // The page must still exist after the attempt before its lists are touched. The selection
        // then goes back to the language still in force.
        if (FrameIsValid(page))
            SelectLanguages(page);
        ShowRefusal(page, chosen, reason);
        return;
    }
    // The text language has already changed at this point. If the spoken one cannot follow, that
    // is only logged: the text change and the follow flag both stay.
    if (PrefGetFlag(PREF_FLAG_AUDIO_FOLLOWS) && UiGetCurrentLanguage(UI_LANGUAGE_USE_AUDIO) != chosen) {
        if (!SetLanguage(UI_LANGUAGE_USE_AUDIO, chosen, &reason))
            LogMsg(1, L"Options: the spoken language cannot follow language %u (%u)", chosen, reason);
    }
}

void OnSpokenLanguage (FrameId page, uint32_t index) {
    const FrameId audio = Child(page, CHILD_AUDIO);
    const uint32_t data = CtlDropListGetItemData(audio, index);
    const bool follow = data == FOLLOW_TEXT_LANGUAGE;
    const bool wasFollowing = PrefGetFlag(PREF_FLAG_AUDIO_FOLLOWS) != 0;
    const unsigned wanted = follow ? UiGetCurrentLanguage(UI_LANGUAGE_USE_TEXT) : data;
    // Both the follow flag and the resulting language must be unchanged to stop here. With text
    // and spoken language both 2 and no following, picking the follow entry wants 2 again, yet the
    // flag still has to be written.
    if (follow == wasFollowing && wanted == UiGetCurrentLanguage(UI_LANGUAGE_USE_AUDIO))
        return;
    PrefSetFlag(PREF_FLAG_AUDIO_FOLLOWS, follow);
    // Only the flag differed, so there is no language to set.
    if (wanted == UiGetCurrentLanguage(UI_LANGUAGE_USE_AUDIO))
        return;
    unsigned reason = 0;
    if (!SetLanguage(UI_LANGUAGE_USE_AUDIO, wanted, &reason)) {
        // The flag was written before the language was tried, so a refusal has to put it back
        // before SelectLanguages reads it.
        PrefSetFlag(PREF_FLAG_AUDIO_FOLLOWS, wasFollowing);
        SelectLanguages(page);
        ShowRefusal(page, wanted, reason);
    }
}

// Asks for each language's name in that language by switching the text language around each
// request. The answers come back to OnDecoded.
void DecodeNativeNames (FrameId page) {
    // Remembered because the loop ends with language 0 set, and the interface's own language must
    // be restored afterwards.
    const unsigned current = TextGetLanguage();
    // Counts from 10 down to 0. The test happens before the decrement, so the unsigned counter
    // never wraps inside the body.
    for (unsigned n = NATIVE_LANGUAGES; n-- > 0;) {
        (void)TextSetLanguage(n);
        // The last argument returns as the code of the decoded text and tells OnDecoded which
        // language the name belongs to.
        FrameDecodeText(page, TextEncode(LangGetNameTextId(n)), n);
    }
    (void)TextSetLanguage(current);
}

FrameId CreateList (FrameId page, int32_t id, const wchar_t name[]) {
    return FrameCreate(page, 0, id, UiCtlDropListProc, nullptr, name);
}

void Create (const FrameMsgHdr & hdr, void * createParam) {
    // Built in memory from MemAlloc, so it must be ended by an explicit destructor call and
    // MemFree, not by delete. It is stored in the param before any child is created, because
    // notifications from the children look it up there.
    auto * g = new (MemAlloc(sizeof(General), 0, __FILE__, __LINE__)) General;
    *hdr.param = g;
    const FrameId page = hdr.frameId;
    if (const FrameId header = DlgOptCreateLabel(page, CHILD_HEADER, 0, TextEncode(38702), L"HeaderText"))
        FrameSetTextStyle(header, TEXT_STYLE_HEADER);
    DlgOptCreateLabel(page, CHILD_LANGUAGES_TEXT, LABEL_STYLE, TextEncode(1377), L"LanguagesText");
    CreateList(page, CHILD_LANGUAGES, L"LanguagesDropList");
    DlgOptCreateLabel(page, CHILD_AUDIO_TEXT, LABEL_STYLE, TextEncode(56290), L"LanguagesAudioText");
    CreateList(page, CHILD_AUDIO, L"LanguagesAudioDropList");
    DlgOptCreateLabel(page, CHILD_FILTER_TEXT, LABEL_STYLE, TextEncode(1378), L"FilterText");
    const FrameId filter = CreateList(page, CHILD_FILTER, L"FilterDropList");
    DlgOptCreateLabel(page, CHILD_CLOCK_TEXT, LABEL_STYLE, TextEncode(78873), L"ClockText");
    const FrameId clock = CreateList(page, CHILD_CLOCK, L"ClockDropList");
    const int territory = GcGetHomeTerritory();
    for (const CheckRow & row : s_checks) {
        // Only home territory 1 gets the ratings box. Its row stays in s_rows either way.
        if (row.child == CHILD_RATINGS && territory != 1)
            continue;
        const FrameId box = DlgOptCreateCheck(page, row.child, CHECK_STYLE, row.text, row.name);
        // The comparison flips the flag for inverted rows: set and not inverted gives checked, set
        // and inverted gives unchecked. OnNotify applies the same rule in reverse, so the two must
        // change together.
        if (box)
            CtlBtnSetChecked(box, (PrefGetFlag(row.flag) != 0) != row.inverted);
    }
    DlgOptCreateLabel(page, CHILD_FLOATER_LABEL, 0, TextEncode(31686), L"FloaterScaleLabel");
    DlgOptCreateSlider(page, CHILD_FLOATER, 0, 100, (int32_t)PrefGetValue(PREF_VALUE_FLOATER), L"FloaterScaleSlider");
    DlgOptCreateLabel(page, CHILD_FOV_LABEL, 0, TextEncode(100272), L"CameraFovLabel");
    DlgOptCreateSlider(page, CHILD_FOV, 50, 100, (int32_t)PrefGetValue(PREF_VALUE_FOV), L"CameraFovSlider");
    DlgOptCreateLabel(page, CHILD_ROTATE_LABEL, 0, TextEncode(100273), L"CameraRotateLabel");
    // The value is a percentage: 25 to 175 becomes a rotation speed of 0.25 to 1.75 in OnNotify.
    DlgOptCreateSlider(page, CHILD_ROTATE, 25, 175, (int32_t)PrefGetValue(PREF_VALUE_ROTATE), L"CameraRotateSlider");
    // The language lists wait for the native names.
    FrameEnable(Child(page, CHILD_LANGUAGES), 0);
    // Both language lists stay disabled until the TIMER_NAMES_KNOWN timer enables and refills
    // them.
    FrameEnable(Child(page, CHILD_AUDIO), 0);
    DecodeNativeNames(page);
    // If the page went away during the decoding, its state was freed with it, so neither g nor the
    // child frames may be used after this point.
    if (!FrameIsValid(page))
        return;
    if (clock) {
        FrameSendMessage(clock, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
        // The items need no data of their own, because the list index itself is what gets saved.
        for (uint32_t text : { 78874u, 78875u, 78876u })
            CtlDropListAddCodedItem(clock, TextEncode(text), 0);
        // Three entries exist, so a stored value above 2 selects the last one: 5 becomes 2.
        CtlDropListSetSelection(clock, MathMin(PrefGetValue(PREF_VALUE_CLOCK), 2u));
    }
    if (filter) {
        FrameSendMessage(filter, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
        for (uint32_t text : { 1379u, 1380u, 1381u })
            CtlDropListAddCodedItem(filter, TextEncode(text), 0);
        CtlDropListSetSelection(filter, MathMin(PrefGetChatFilterLevel(), 2u));
        // The filter still shows its level but cannot be changed in territories 5 and 6, or when
        // the page was created with a non-null parameter.
        if (territory == 5 || territory == 6 || createParam)
            FrameEnable(filter, 0);
    }
    FillLanguages(page, *g);
    // Lets the page hear of a language change, which the frame procedure answers with a relayout.
    FrameSubscribe(page, FRAME_MSG_LANGUAGE);
}

// Size changes are taken first, whichever child sends them. Check boxes are then looked up in
// their table, and the remaining controls are told apart by id.
void OnNotify (const FrameMsgHdr & hdr, const FrameNotify & n) {
    General * g = Get(hdr);
    const FrameId page = hdr.frameId;
    // Any child's new size (the header's text among them, whichever string
    // comes last) moves the rows below it.
    if (n.notifyId == FRAME_NOTIFY_RECT_CHANGED) {
        if (!g->m_relayoutPending) {
            g->m_relayoutPending = true;
            FrameSetTimer(page, TIMER_RELAYOUT, 0);
        }
        return;
    }
    if (const CheckRow * row = FindCheck(n.childId)) {
        // Box 7 is inverted: checking it gives true != true, so flag 23 is cleared. Other
        // notifications from a check box are dropped.
        if (n.notifyId == CTL_BTN_NOTIFY_CHECKED || n.notifyId == CTL_BTN_NOTIFY_UNCHECKED)
            PrefSetFlag(row->flag, (n.notifyId == CTL_BTN_NOTIFY_CHECKED) != row->inverted);
        return;
    }
    switch (n.childId) {
        case CHILD_CLOCK:
            if (n.notifyId == CTL_DROPLIST_NOTIFY_CHANGED)
                PrefSetValue(PREF_VALUE_CLOCK, n.value);
            break;
        case CHILD_FILTER:
            // A value above 2 is neither saved nor broadcast.
            if (n.notifyId == CTL_DROPLIST_NOTIFY_CHANGED && n.value <= 2) {
                PrefSetChatFilterLevel(n.value);
                // The broadcast passes a pointer to this local copy, which lives only until the
                // block ends.
                uint32_t level = n.value;
                FrameBroadcast(UI_MSG_CHAT_FILTER_CHANGED, &level, nullptr);
            }
            break;
        case CHILD_FLOATER:
            // The sliders save on release, so dragging does not write the preference at every
            // step.
            if (n.notifyId == CTL_SLIDER_NOTIFY_RELEASED)
                PrefSetValue(PREF_VALUE_FLOATER, n.value);
            break;
        case CHILD_FOV:
            if (n.notifyId == CTL_SLIDER_NOTIFY_RELEASED) {
                PrefSetValue(PREF_VALUE_FOV, n.value);
                // The saved number is the angle in degrees and reaches the camera at once, without
                // scaling.
                GmCamSetFovDegrees((float)n.value);
            }
            break;
        case CHILD_ROTATE:
            if (n.notifyId == CTL_SLIDER_NOTIFY_RELEASED) {
                PrefSetValue(PREF_VALUE_ROTATE, n.value);
                // The cast comes before the division to keep the fraction: 150 gives 1.5, where
                // whole-number division would give 1.
                GmCamSetRotationSpeed((float)n.value / 100);
            }
            break;
        case CHILD_LANGUAGES:
            if (n.notifyId == CTL_DROPLIST_NOTIFY_CHANGED)
                OnTextLanguage(page, n.value);
            break;
        case CHILD_AUDIO:
            if (n.notifyId == CTL_DROPLIST_NOTIFY_CHANGED)
                OnSpokenLanguage(page, n.value);
            break;
        default:
            break;
    }
}

// Stores one native name and notices when the last one has arrived. The names may come in any
// order, since each carries its language as the code.
void OnDecoded (const FrameMsgHdr & hdr, const FrameMsgDecodedText & decoded) {
    General * g = Get(hdr);
    // The code is used as an array index below, so anything above 10 has to be turned away first.
    if (decoded.code >= NATIVE_LANGUAGES) {
        LogMsg(1, L"Options: a decoded text for no language (%u)", decoded.code);
        return;
    }
    TArray<wchar_t> & name = g->m_decodedNativeLanguageNames[decoded.code];
    // Emptied first so that a repeated answer replaces the name instead of adding to it.
    name.ArraySetCount(0);
    const wchar_t * text = decoded.text ? decoded.text : L"";
    while (*text)
        name.ArrayAdd(*text++);
    // The closing zero is part of the count, which Label takes into account with its test for more
    // than 1.
    name.ArrayAdd(0);
    // A string file without a language's name decodes it empty: that
    // name is known as well, and its label stays the plain name.
    const bool wasComplete = AllNamesKnown(*g);
    // Completeness is read just before this mark and again after it. Only the answer that supplies
    // the last outstanding name starts the timer, and a later repeat does not start it again.
    g->m_received[decoded.code] = true;
    // The lists are filled after the decode has returned: filling starts
    // decodes of its own, which must not run inside the text engine's
    // answer.
    if (!wasComplete && AllNamesKnown(*g))
        FrameSetTimer(hdr.frameId, TIMER_NAMES_KNOWN, 0);
}

// Rows in display order, which is independent of the creation order in s_checks. Each pairs a
// label with its control, or holds a single child with DLG_OPT_NONE. Layout and measuring both use
// this table, so a new control needs a row here.
const DlgOptRow s_rows[] = {
    { CHILD_HEADER, DLG_OPT_NONE, 0 },
    { CHILD_LANGUAGES_TEXT, CHILD_LANGUAGES, 3 },
    { CHILD_AUDIO_TEXT, CHILD_AUDIO, 3 },
    { CHILD_FILTER_TEXT, CHILD_FILTER, 3 },
    { CHILD_CLOCK_TEXT, CHILD_CLOCK, 3 },
    { CHILD_FLOATER_LABEL, CHILD_FLOATER, 3 },
    { CHILD_FOV_LABEL, CHILD_FOV, 3 },
    { CHILD_ROTATE_LABEL, CHILD_ROTATE, 3 },
    { 5, DLG_OPT_NONE, 3 },
    { 7, DLG_OPT_NONE, 3 },
    { 8, DLG_OPT_NONE, 3 },
    { 23, DLG_OPT_NONE, 3 },
    { 6, DLG_OPT_NONE, 3 },
    { 21, DLG_OPT_NONE, 3 },
    { 24, DLG_OPT_NONE, 3 },
    { 14, DLG_OPT_NONE, 3 },
    { 13, DLG_OPT_NONE, 3 },
    { 25, DLG_OPT_NONE, 3 },
    { 19, DLG_OPT_NONE, 3 },
    { 20, DLG_OPT_NONE, 3 },
    { 22, DLG_OPT_NONE, 3 },
    { 10, DLG_OPT_NONE, 3 },
    { 11, DLG_OPT_NONE, 3 },
    { 12, DLG_OPT_NONE, 3 },
    { 15, DLG_OPT_NONE, 3 },
    { 16, DLG_OPT_NONE, 3 },
    { 17, DLG_OPT_NONE, 3 },
    { 18, DLG_OPT_NONE, 3 },
    { 9, DLG_OPT_NONE, 3 },
};
constexpr unsigned ROWS = sizeof(s_rows) / sizeof(s_rows[0]);
constexpr DlgOptColumn s_column = { 0, 10, 0 };

} // namespace

// Messages that break out of the switch go on to FrameDefProc, while those that return are
// finished here.
int32_t DlgOptGeneralProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            Create(hdr, *static_cast<void **>(msg));
            break;
        case FRAME_MSG_DESTROY:
            // The state may be missing, so it is tested before being torn down. Clearing the param
            // afterwards makes later messages find no state instead of freed memory.
            if (General * g = Get(hdr)) {
                g->~General();
                MemFree(g);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            if (Get(hdr))
                OnNotify(hdr, *static_cast<const FrameNotify *>(msg));
            return 0;
        case FRAME_MSG_DECODED_TEXT:
            if (Get(hdr))
                OnDecoded(hdr, *static_cast<const FrameMsgDecodedText *>(msg));
            return 0;
        case FRAME_MSG_TIMER: {
            General * g = Get(hdr);
            const uint32_t code = static_cast<const FrameMsgTimer *>(msg)->code;
            if (g && code == TIMER_RELAYOUT) {
                // Cleared before the relayout, so that size changes caused by the relayout can ask
                // for another one.
                g->m_relayoutPending = false;
                DlgOptRelayout(hdr.frameId);
            } else if (g && code == TIMER_NAMES_KNOWN) {
                FrameEnable(Child(hdr.frameId, CHILD_LANGUAGES), 1);
                FrameEnable(Child(hdr.frameId, CHILD_AUDIO), 1);
                // Refilling is allowed here because the timer message arrives outside the decode
                // answer. The labels now include the native names.
                FillLanguages(hdr.frameId, *g);
            }
            return 0;
        }
        case FRAME_MSG_LANGUAGE:
            DlgOptRelayout(hdr.frameId);
            break;
        case FRAME_MSG_LAYOUT:
            DlgOptLayoutRows(hdr.frameId, s_rows, ROWS, s_column, *static_cast<const FrameMsgLayout *>(msg));
            return 0;
        case FRAME_MSG_MEASURE: {
            // The default handling runs first because the size it may write is then replaced by
            // the one measured from the rows.
            const int32_t r = FrameDefProc(hdr, msg, result);
            *static_cast<FrameMsgMeasure *>(msg)->size = DlgOptMeasureRows(hdr.frameId, s_rows, ROWS, s_column);
            return r;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
