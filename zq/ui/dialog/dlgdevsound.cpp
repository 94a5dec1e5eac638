// The developer windows: 3D sound fall-off and category levels, and the
// interface's text styles.
#include "zq/ui/dialog/uidlg.h"

#include "base/rtl/err.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/ui/controls/uictl.h"

#include <cwchar>

namespace {

// Labels are text 8 with their literal.
constexpr uint32_t TEXT_LITERAL = 8;
constexpr uint32_t VALUE_STYLE = 0x20000;
constexpr uint32_t TITLE_STYLE = 0xA0000;

// The level is what the dialog shows; CreateSound reads it again at each opening. The key is 0
// until CreateSound derives it from the name.
struct Category {
    const wchar_t * name;
    uint32_t key = 0;
    int32_t level = 0;
};
// The position in this table fixes the child ids: entry c owns 14 + 3c and the two after it, so
// "fires" has 17, 18 and 19. The names have to fill the table, as an entry without one would hand
// a null name to Literal.
Category s_categories[DLG_DEV_SOUND_CATEGORIES] = {
    { L"default" },
    { L"fires" },
    { L"watfall" },
    { L"shrine" },
    { L"skillb" },
    { L"skills" },
    { L"skillw" },
    { L"axehit" },
    { L"hamhit" },
    { L"swohit" },
    { L"arrhit" },
    { L"maghit" },
    { L"woosh" },
    { L"plyvoc" },
    { L"monvoc" },
    { L"ambloop" },
    { L"ambone" },
    { L"feet" },
    { L"chamhit" },
    { L"caxehit" },
    { L"cmaghit" },
    { L"carrhit" },
    { L"speech" },
};
// The range of the category sliders, and the limits a level is clamped to when the dialog opens.
constexpr int32_t LEVEL_MIN = -4000;
constexpr int32_t LEVEL_MAX = 0;

// Whole numbers as the sliders deliver them: rolloff, minScale and maxScale are hundredths,
// distance is not. They outlive the dialog, so the next opening shows the values last set.
DlgDevSoundSettings s_settings = { 100, 30, 1200, 90 };
// The open sound dialog, or 0. The settings and levels are shared statics, and CreateSound asserts
// that there is one dialog at a time.
FrameId s_soundDialog;

// The sound engine keeps no category levels: a level reads 0 and setting
// one changes nothing.
int32_t CategoryLevel (uint32_t) {
    return 0;
}
void SetCategoryLevel (uint32_t, int32_t) {}

// Ids come in threes: title, slider, value text. Settings start at 0, 3, 6 and 9, which puts their
// sliders at 1, 4, 7 and 10; categories go on in the same way from 14. The ids also index the
// control array in RegisterForm, so they must stay dense.
enum : int32_t {
    CHILD_ROLLOFF = 1,
    CHILD_ROLLOFF_VALUE = 2,
    CHILD_MIN = 4,
    CHILD_MIN_VALUE = 5,
    CHILD_MAX = 7,
    CHILD_MAX_VALUE = 8,
    CHILD_DISTANCE = 10,
    CHILD_DISTANCE_VALUE = 11,
    CHILD_DEF_MIN = 12,
    CHILD_DEF_MAX = 13,
    CHILD_FIRST_CATEGORY = 14,
};

// The member pointer lets one loop read and write whichever setting the row stands for.
struct SettingRow {
    int32_t title;
    const wchar_t * label;
    int32_t min, max;
    uint32_t DlgDevSoundSettings::*value;
};
// ShowSetting picks the number format by row index, so reordering the rows changes how the values
// read.
const SettingRow s_rows[] = {
    { 0, L"FallOff", 0, 1000, &DlgDevSoundSettings::rolloff },
    { 3, L"MinDist", 0, 100, &DlgDevSoundSettings::minScale },
    { 6, L"MaxDist", 1, 10000, &DlgDevSoundSettings::maxScale },
    { 9, L"DefDist", 1, 500, &DlgDevSoundSettings::distance },
};

// Wraps plain text as coded text, the form that titles, labels and CtlTextSetCodedText take here.
// Callers pass the result straight on and do not keep it.
const wchar_t * Literal (const wchar_t text[]) {
    return TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, text, 0);
}

void SetValueText (FrameId dialog, int32_t id, const wchar_t text[]) {
    if (const FrameId frame = FrameGetChild(dialog, id))
        CtlTextSetCodedText(frame, Literal(text));
}

// Writes a setting's value text: a rolloff of 150 reads 1.50, the two scales read as percentages
// and the distance gets a foot mark. Rows 1 to 3 also feed the two default distances, so those are
// rewritten as well.
void ShowSetting (FrameId dialog, unsigned row) {
    wchar_t text[64];
    const uint32_t value = s_settings.*s_rows[row].value;
    if (row == 0)
        StrPrintf(text, 64, L"%.2f", (double)value / 100);
    else if (row < 3)
        StrPrintf(text, 64, L"%u%%", value);
    else
        StrPrintf(text, 64, L"%u'", value);
    SetValueText(dialog, s_rows[row].title + 2, text);
    if (row == 0)
        return;
    // The scale is a percentage of the distance: 90 at 30 percent reads 27.00'.
    StrPrintf(text, 64, L"DefMinDist: %.2f'", (double)s_settings.distance * s_settings.minScale / 100);
    SetValueText(dialog, CHILD_DEF_MIN, text);
    StrPrintf(text, 64, L"DefMaxDist: %.2f'", (double)s_settings.distance * s_settings.maxScale / 100);
    SetValueText(dialog, CHILD_DEF_MAX, text);
}

void ShowLevel (FrameId dialog, unsigned category) {
    wchar_t text[16];
    StrPrintf(text, 16, L"%d", s_categories[category].level);
    // The value text is the third of the category's ids: category 2 has it at 14 + 6 + 2 = 22.
    SetValueText(dialog, CHILD_FIRST_CATEGORY + 3 * (int32_t)category + 2, text);
}

// The first three go out as factors, so 150 becomes 1.5; the distance is multiplied by 12, so 90
// becomes 1080. OnSlider calls this after each changed setting.
void Apply3d () {
    SndSet3dSettings((float)s_settings.rolloff / 100, (float)s_settings.minScale / 100, (float)s_settings.maxScale / 100, (float)s_settings.distance * 12);
}

constexpr float ROW_HEIGHT = 24;

// Describes the position of each child by its id. Settings take rows 0 to 3, the two default
// distances share row 4 and categories start at row 5.
void RegisterForm (FrameId dialog) {
    FrameFormControl controls[DLG_DEV_SOUND_CONTROLS] = {};
    // Fills three neighbouring controls from the id of the title. The columns meet without gaps:
    // 20 + 64 = 84, 84 + 256 = 340, 340 + 64 = 404, the width of the form. Row 5 has its top at 24
    // + 120 = 144.
    auto row = [&] (unsigned index, unsigned rowIndex) {
        const int32_t top = 24 + 24 * (int32_t)rowIndex;
        const int32_t xs[3] = { 20, 84, 340 };
        const uint32_t widths[3] = { 64, 256, 64 };
        for (unsigned i = 0; i < 3; ++i)
            controls[index + i] = { index + i, xs[i], top, widths[i], (uint32_t)ROW_HEIGHT, 0, 0, 0 };
    };
    for (unsigned r = 0; r < 4; ++r)
        row(3 * r, r);
    // Two halves of one row: 20 + 192 = 212, and 212 + 192 = 404.
    controls[CHILD_DEF_MIN] = { (uint32_t)CHILD_DEF_MIN, 20, 24 + 24 * 4, 192, (uint32_t)ROW_HEIGHT, 0, 0, 0 };
    controls[CHILD_DEF_MAX] = { (uint32_t)CHILD_DEF_MAX, 212, 24 + 24 * 4, 192, (uint32_t)ROW_HEIGHT, 0, 0, 0 };
    for (unsigned c = 0; c < DLG_DEV_SOUND_CATEGORIES; ++c)
        row(CHILD_FIRST_CATEGORY + 3 * c, 5 + c);
    // The top of the last category's row. The 48 added below is that row plus a margin of 24;
    // CreateSound sizes the dialog with the same sum, so the two have to change together.
    const uint32_t lastTop = 24 + 24 * (4 + DLG_DEV_SOUND_CATEGORIES);
    FrameRegisterForm(dialog, L"GmView-DlgDevSound", { 404, lastTop + 48 }, DLG_DEV_SOUND_CONTROLS, controls);
}

FrameId CreateSlider (FrameId dialog, int32_t id, int32_t min, int32_t max) {
    CtlSliderRange range = { min, max };
    return FrameCreate(dialog, 0, id, UiCtlSliderProc, &range, nullptr);
}

// Children come first, then the form that places them by id, then the values. ShowSetting writes
// into text frames of other rows, so it has to wait until all of them exist.
void CreateSound (FrameId dialog) {
    ASSERT(!s_soundDialog);
    s_soundDialog = dialog;
    FrameSetTitle(dialog, Literal(L"DlgDevSound"));
    for (unsigned r = 0; r < 4; ++r) {
        const SettingRow & row = s_rows[r];
        FrameCreate(dialog, r == 0 ? TITLE_STYLE : VALUE_STYLE, row.title, CtlTextProc, const_cast<wchar_t *>(Literal(row.label)), nullptr);
        CreateSlider(dialog, row.title + 1, row.min, row.max);
        FrameCreate(dialog, VALUE_STYLE, row.title + 2, CtlTextProc, nullptr, nullptr);
    }
    FrameCreate(dialog, VALUE_STYLE, CHILD_DEF_MIN, CtlTextProc, nullptr, nullptr);
    FrameCreate(dialog, VALUE_STYLE, CHILD_DEF_MAX, CtlTextProc, nullptr, nullptr);
    for (unsigned c = 0; c < DLG_DEV_SOUND_CATEGORIES; ++c) {
        const int32_t first = CHILD_FIRST_CATEGORY + 3 * (int32_t)c;
        FrameCreate(dialog, VALUE_STYLE, first, CtlTextProc, const_cast<wchar_t *>(Literal(s_categories[c].name)), nullptr);
        CreateSlider(dialog, first + 1, LEVEL_MIN, LEVEL_MAX);
        FrameCreate(dialog, VALUE_STYLE, first + 2, CtlTextProc, nullptr, nullptr);
    }
    // The form is registered under the name that FrameApplyForm looks up next, so the order and
    // the two strings have to match.
    RegisterForm(dialog);
    FrameApplyForm(dialog, L"GmView-DlgDevSound");
    FrameSetRect(dialog, { 0, 0 }, { 404, 24 + 24 * (4 + DLG_DEV_SOUND_CATEGORIES) + 48 });
    for (unsigned r = 0; r < 4; ++r) {
        CtlSliderSetValue(FrameGetChild(dialog, s_rows[r].title + 1), (int32_t)(s_settings.*s_rows[r].value));
        ShowSetting(dialog, r);
    }
    for (unsigned c = 0; c < DLG_DEV_SOUND_CATEGORIES; ++c) {
        Category & category = s_categories[c];
        category.key = SndKeyFromName(category.name);
        int32_t level = CategoryLevel(category.key);
        // Keeps the stored level within what the slider can show: -4500 would become -4000, and 25
        // would become 0.
        category.level = level < LEVEL_MIN ? LEVEL_MIN : level > LEVEL_MAX ? LEVEL_MAX
                                                                           : level;
        CtlSliderSetValue(FrameGetChild(dialog, CHILD_FIRST_CATEGORY + 3 * (int32_t)c + 1), category.level);
        ShowLevel(dialog, c);
    }
}

// Finds from the child id which value a slider stands for, stores it and then refreshes the text,
// which reads the stored value.
void OnSlider (FrameId dialog, int32_t child, int32_t value) {
    if (child >= CHILD_FIRST_CATEGORY) {
        // For child 18, 18 - 14 = 4: 4 / 3 gives category 1, and the remainder 1 says it is the
        // slider. Titles and value texts leave 0 and 2 and are ignored, as are ids past the last
        // category.
        const unsigned category = (unsigned)(child - CHILD_FIRST_CATEGORY) / 3;
        if ((child - CHILD_FIRST_CATEGORY) % 3 != 1 || category >= DLG_DEV_SOUND_CATEGORIES)
            return;
        s_categories[category].level = value;
        SetCategoryLevel(s_categories[category].key, value);
        ShowLevel(dialog, category);
        return;
    }
    for (unsigned r = 0; r < 4; ++r) {
        if (child != s_rows[r].title + 1)
            continue;
        // Raised to the row's minimum before the cast, so a negative value cannot wrap to a huge
        // unsigned one; a MaxDist of 0 becomes 1.
        s_settings.*s_rows[r].value = (uint32_t)(value < s_rows[r].min ? s_rows[r].min : value);
        ShowSetting(dialog, r);
        Apply3d();
        return;
    }
}

} // namespace

int32_t DlgDevSoundProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlTipProc;
            break;
        case FRAME_MSG_CREATE:
            CreateSound(hdr.frameId);
            break;
        case FRAME_MSG_DESTROY:
            // Cleared just for the recorded frame, so destroying another one leaves the record
            // alone.
            if (s_soundDialog == hdr.frameId)
                s_soundDialog = 0;
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            // Notifications of other kinds are swallowed: the handler returns 0 without passing
            // them to FrameDefProc.
            if (n->notifyId == CTL_SLIDER_NOTIFY_CHANGED)
                OnSlider(hdr.frameId, n->childId, (int32_t)n->value);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Returns a copy, so a caller cannot change the settings through it.
DlgDevSoundSettings DlgDevSoundGetSettings () {
    return s_settings;
}

// Reads 0 before the dialog has first been opened, from the table's initial value.
int32_t DlgDevSoundGetLevel (unsigned category) {
    ASSERT(category < DLG_DEV_SOUND_CATEGORIES);
    return s_categories[category].level;
}

// The text dialog.

namespace {

// Indexed by style number, as the next table is by font number. DlgDevTextDescribeStyle shows a
// question mark for an index past the end.
const wchar_t * const s_styleNames[] = { L"BODY", L"BODY_EMPHASIS", L"BODY_DEEMPHASIS", L"CONTROL", L"CONTROL_DISABLED", L"CONTROL_HIGHLIGHT", L"TITLEBAR", L"HEADER_1", L"HEADER_2", L"BANNER_SUB", L"BANNER", L"CINECAPTION" };
const wchar_t * const s_fontNames[] = { L"BODY", L"BODY_EMPHASIS", L"TITLEBAR", L"HEADER_1", L"HEADER_2", L"CINECAPTION", L"BANNER_SUB", L"BANNER" };
// The position is the bit number in the effects mask: Outline, at index 3, is 0x8.
const wchar_t * const s_effectNames[] = { L"Bold", L"Hotkey", L"Inverse", L"Outline", L"Shadow", L"Shadow Inverse", L"Shadow Soft", L"Strikeout", L"Underline" };
const wchar_t * const s_colorTags[] = { L"@CinName", L"@ItemCommon", L"@ItemEnhance", L"@ItemUncommon", L"@ItemRare", L"@ItemUnique", L"@ItemDull", L"@ItemBasic", L"@ItemBonus", L"@ItemAssign", L"@ItemCustom", L"@ItemRestrict", L"@Label", L"@Quest", L"@Warning" };
constexpr uint32_t TEXT_SAMPLE = 41;
constexpr uint32_t DESCRIPTION_COLOR = 0xFFC7F0FE;
constexpr uint32_t TAG_TEXT_STYLE = 9;
constexpr uint32_t VIEW_STYLE = 0x20380;
constexpr unsigned DESCRIPTION_CHARS = 512;

// The size is that of the whole buffer, and the buffer must already be terminated, as its length
// is measured each time. Text that does not fit is cut, and a full buffer is left as it is.
void Append (wchar_t out[], unsigned chars, const wchar_t text[]) {
    const size_t used = wcslen(out);
    if (used + 1 < chars)
        StrCopy(out + used, text, (unsigned)(chars - used));
}

// Fills a scrolling list with a sample and a description for each style, then one line per colour
// tag drawn in its own colour.
void CreateText (FrameId dialog) {
    FrameSetTitle(dialog, Literal(L"DlgDevText"));
    CtlViewFrameDef def = { 0, CtlFrameListProc, nullptr };
    const FrameId view = FrameCreate(dialog, VIEW_STYLE, 0, UiCtlViewProc, &def, nullptr);
    FrameId list = 0;
    // The list belongs to the view and is fetched by message. It stays 0 if the view could not be
    // made, and the dialog is then left empty.
    if (view)
        FrameSendMessage(view, CTL_VIEW_MSG_GET_PAGE, nullptr, &list);
    if (!list)
        return;
    // Runs on through both loops so that no two items share a code: style 3 has its sample at 6
    // and its description at 7. It advances even when an item cannot be added.
    int32_t code = 0;
    for (unsigned style = 0; style < CONST_TXT_STYLES; ++style) {
        if (const FrameId sample = CtlFrameListAddItem(list, 0, code++, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_SAMPLE))))
            FrameSetTextStyle(sample, style);
        wchar_t description[DESCRIPTION_CHARS];
        DlgDevTextDescribeStyle(style, *ConstTxtStyleGet(style), DESCRIPTION_CHARS, description);
        if (const FrameId text = CtlFrameListAddItem(list, 0, code++, CtlTextProc, nullptr)) {
            // The description is plain text, so the item is created empty and filled by message
            // instead of with a coded string.
            FrameSendMessage(text, CTLTEXT_MSG_SET_TEXT, description, nullptr);
            CtlTextSetColor(text, DESCRIPTION_COLOR);
        }
    }
    for (const wchar_t * tag : s_colorTags) {
        // The tag is written twice, once as the colour and once as the visible text. The longest
        // has 13 characters, which makes 34 with the markup.
        wchar_t markup[64];
        StrPrintf(markup, 64, L"<c=%s>%s</c>", tag, tag);
        if (const FrameId row = CtlFrameListAddItem(list, 0, code++, CtlTextMlProc, const_cast<wchar_t *>(Literal(markup))))
            FrameSetTextStyle(row, TAG_TEXT_STYLE);
    }
}

} // namespace

// Builds the description piece by piece through Append, so a small buffer gets a shortened text.
// The leading terminator is needed because Append measures what is already there.
void DlgDevTextDescribeStyle (unsigned index, const ConstTxtStyle & row, unsigned chars, wchar_t out[]) {
    ASSERT(chars && out);
    out[0] = 0;
    const ConstTxtStyle * style = &row;
    const wchar_t * styleName = index < sizeof(s_styleNames) / sizeof(s_styleNames[0]) ? s_styleNames[index] : L"?";
    const wchar_t * fontName = style->font < sizeof(s_fontNames) / sizeof(s_fontNames[0]) ? s_fontNames[style->font] : L"?";
    wchar_t part[160];
    StrPrintf(part, 160, L"    * Style: %s (%d)\n    * Font: %s (%d)\n", styleName, (int)index, fontName, (int)style->font);
    Append(out, chars, part);
    StrPrintf(part, 160, L"    * Effects: %#x", style->effects);
    Append(out, chars, part);
    // A mask of 0x9 reads 0x9 (Bold, Outline); a mask of 0 gets no brackets.
    if (style->effects) {
        Append(out, chars, L" (");
        bool first = true;
        for (unsigned bit = 0; bit < sizeof(s_effectNames) / sizeof(s_effectNames[0]); ++bit) {
            if (!(style->effects & (1u << bit)))
                continue;
            if (!first)
                Append(out, chars, L", ");
            Append(out, chars, s_effectNames[bit]);
            first = false;
        }
        // Nine names make a mask of 0x1FF. A set bit outside it has no name and is shown by a
        // question mark: 0x201 ends in (Bold?).
        const uint32_t known = (1u << (sizeof(s_effectNames) / sizeof(s_effectNames[0]))) - 1;
        Append(out, chars, (style->effects & ~known) ? L"?)" : L")");
    }
    Append(out, chars, L"\n");
    // Two digits a channel: unpadded, 1, 35, 69 and 18, 52, 5 would both
    // read 0x12345.
    StrPrintf(part, 160, L"    * Color (RGB): 0x%02X%02X%02X (%u, %u, %u)\n", style->red, style->green, style->blue, style->red, style->green, style->blue);
    Append(out, chars, part);
    StrPrintf(part, 160, L"    * Height: %.1f\n\n", (double)style->height);
    Append(out, chars, part);
}

int32_t DlgDevTextProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // The default handling runs before the children are made, and its result is what the
            // message returns.
            const int32_t r = FrameDefProc(hdr, msg, result);
            CreateText(hdr.frameId);
            FrameAddClass(hdr.frameId, UiCtlDlgProc, 89);
            return r;
        }
        case FRAME_MSG_MEASURE: {
            const int32_t r = FrameDefProc(hdr, msg, result);
            // Replaces the default size with the view's natural one, so the dialog asks for the
            // room its list wants.
            if (const FrameId view = FrameGetChild(hdr.frameId, 0))
                FrameGetNaturalSize(static_cast<FrameMsgMeasure *>(msg)->size, view);
            return r;
        }
        case FRAME_MSG_LAYOUT:
            // The view is the one child placed here and covers the whole area.
            if (const FrameId view = FrameGetChild(hdr.frameId, 0)) {
                const auto * layout = static_cast<const FrameMsgLayout *>(msg);
                FrameSetRect(view, { 0, 0 }, { layout->width, layout->height });
            }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
