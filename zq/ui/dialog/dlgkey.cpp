// The key bindings page of the options dialog: the commands, the keys bound
// to the chosen one, the capture box, assign, remove, reset and undo. Each
// change is stored in the key map preference at once.
#include "zq/ui/dialog/dlgopt.h"
#include "zq/ui/dialog/uidlg.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/event/event.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"

#include <cstring>

namespace {

// Edits a working copy of the key map held at file scope: s_keys gives each key its command,
// s_undo keeps the map as the page found it. Child notifications pass through DlgKeyProc to
// OnNotify, which alters s_keys, brings the key list in line and calls Store to refresh the
// buttons and write the whole map out. The chosen command and the captured key, s_command and
// s_currKey, decide what the list shows and whether assign is offered. Create sets s_instance
// before it makes a child, because the helpers find their children through it.
enum : int32_t {
    CHILD_HEADER = 0,
    CHILD_COMMAND_TEXT = 1,
    CHILD_COMMANDS = 2,
    CHILD_DESCRIPTION = 3,
    CHILD_KEYS_TEXT = 4,
    CHILD_KEYS = 5,
    CHILD_CAPTURE_TEXT = 6,
    CHILD_CAPTURED = 7,
    CHILD_CAPTURE = 8,
    CHILD_ASSIGN = 9,
    CHILD_REMOVE = 10,
    CHILD_RESET = 11,
    CHILD_UNDO = 12,
};

constexpr uint32_t TEXT_COLOR = 0xFFFFEAB8;
constexpr uint32_t TEXT_STYLE_HEADER = 8;
constexpr uint32_t TEXT_LITERAL = 8;
constexpr uint32_t TEXT_NONE = 1;
constexpr uint32_t TEXT_KEY_DOES = 164;
constexpr uint32_t TEXT_KEY_FREE = 165;
constexpr int32_t NO_KEY = -1;

FrameId s_instance;
// Indexed by key, holding a command code. A key that holds its own code is free, so after W is
// freed s_keys['W'] is 'W'. One slot per key means a key has a single command, while several keys
// may share one.
uint32_t s_keys[KEYS];
uint32_t s_undo[KEYS];
// Signed so that NO_KEY, -1, can stand beside the keys 0 to KEYS - 1; test for it before using
// this as an index.
int32_t s_currKey = NO_KEY;
uint32_t s_command = CONST_COMMAND_FIRST;

FrameId Child (int32_t id) {
    return FrameGetChild(s_instance, id);
}

const wchar_t * Literal (const wchar_t text[]) {
    return TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, text ? text : L"", 0);
}

const wchar_t * KeyName (uint32_t key) {
    const wchar_t * name = ConstKeyGetName(key);
    return name ? name : L"?";
}

void Enable (int32_t id, bool enabled) {
    if (const FrameId frame = Child(id))
        FrameEnable(frame, enabled ? 1 : 0);
}

void SetText (int32_t id, const wchar_t coded[]) {
    if (const FrameId frame = Child(id))
        CtlTextSetCodedText(frame, coded);
}

// The command rows belong to the page inside the scroll view, not to the view, so the view is
// asked for that page. Answers 0 when the view is missing.
FrameId CommandList () {
    FrameId list = 0;
    if (const FrameId view = Child(CHILD_COMMANDS))
        FrameSendMessage(view, CTL_VIEW_MSG_GET_PAGE, nullptr, &list);
    return list;
}

void AddKeyRow (uint32_t key) {
    CtlListItem item = {};
    item.fieldMask = CtlListItem::FIELD_PARAM | CtlListItem::FIELD_TEXT;
    item.index = CTL_LIST_INDEX_NULL;
    // The key code travels in the row's param, which is how SelectedKey gets from a row back to a
    // key without relying on the row order.
    item.param = key;
    item.text = Literal(KeyName(key));
    if (const FrameId list = Child(CHILD_KEYS))
        FrameSendMessage(list, CTL_LIST_MSG_INSERT_ROW, &item, nullptr);
}

void FillKeys () {
    Enable(CHILD_REMOVE, false);
    const FrameId list = Child(CHILD_KEYS);
    if (!list)
        return;
    FrameSendMessage(list, CTL_LIST_MSG_CLEAR, nullptr, nullptr);
    for (uint32_t key = 0; key < KEYS; ++key) {
        if (s_keys[key] == s_command)
            AddKeyRow(key);
    }
}

void ShowDescription () {
    SetText(CHILD_DESCRIPTION, ConstKeyGetDescription(s_command));
}

// Pass true after s_keys was altered; false skips the two whole-map comparisons when just the
// command or the captured key moved, and leaves reset and undo as they are.
void Update (bool changed) {
    if (changed) {
        Enable(CHILD_RESET, std::memcmp(s_keys, ConstKeyGetTable(), sizeof(s_keys)) != 0);
        Enable(CHILD_UNDO, std::memcmp(s_keys, s_undo, sizeof(s_keys)) != 0);
    }
    const int32_t k = s_currKey;
    // The NO_KEY test comes first so that s_keys[-1] is not read. The unknown key is turned down
    // even though its slot differs from the command.
    Enable(CHILD_ASSIGN, k != NO_KEY && k != (int32_t)KEY_CAPTURE_KEY_UNKNOWN && s_keys[k] != s_command);
    if (k == NO_KEY) {
        SetText(CHILD_CAPTURED, TextEncode(TEXT_NONE));
        return;
    }
    const uint32_t bound = s_keys[k];
    // A key bound to a code that is no command counts as free.
    TArray<wchar_t> what;
    // With s_keys[60] at 141 the text names command 141; with s_keys[87] at 87 the key holds
    // itself and is shown as free.
    TextAppendCoded(&what, bound != (uint32_t)k && ConstKeyIsCommand(bound) ? ConstKeyGetCommandName(bound) : TextEncode(TEXT_KEY_FREE));
    SetText(CHILD_CAPTURED, TextEncodeFormat(TEXT_KEY_DOES, TEXT_PARAM_CODED_FIRST, what.Ptr(), 0));
}

void Store () {
    Update(true);
    PrefSetKeyMap(KEYS, s_keys);
}

void EmptyCapture () {
    if (const FrameId box = Child(CHILD_CAPTURE))
        FrameSendMessage(box, CTL_EDIT_MSG_SET_TEXT, const_cast<wchar_t *>(L""), nullptr);
    s_currKey = NO_KEY;
}

bool SelectedKey (uint32_t * key) {
    const FrameId list = Child(CHILD_KEYS);
    if (!list)
        return false;
    uint32_t row = CTL_LIST_INDEX_NULL;
    FrameSendMessage(list, CTL_LIST_MSG_GET_SELECTION, nullptr, &row);
    if (row == CTL_LIST_INDEX_NULL)
        return false;
    CtlListItem item = {};
    item.fieldMask = CtlListItem::FIELD_PARAM;
    item.index = row;
    FrameSendMessage(list, CTL_LIST_MSG_GET_ITEM, &item, nullptr);
    // The caller indexes s_keys with this value, so anything outside the map is refused and *key
    // stays untouched.
    if (item.param >= KEYS)
        return false;
    *key = item.param;
    return true;
}

FrameId CreateText (int32_t id, uint32_t style, const wchar_t coded[], bool coloured) {
    const FrameId text = FrameCreate(s_instance, style, id, CtlTextProc, const_cast<wchar_t *>(coded), nullptr);
    if (coloured && text)
        CtlTextSetColor(text, TEXT_COLOR);
    return text;
}

void Create (FrameId page) {
    // The arrays are shared by the whole file, so two pages at a time would edit the same map.
    ASSERT(!s_instance);
    s_instance = page;
    // The bindings in force: a preference that binds no key to a command
    // (none was ever stored) stands for the default map.
    FrameGetKeyRemap(KEYS, s_keys);
    // Taken once, before any change, and not rewritten by Store, so undo reaches back over all
    // changes made since opening.
    std::memcpy(s_undo, s_keys, sizeof(s_keys));
    s_currKey = NO_KEY;
    s_command = CONST_COMMAND_FIRST;
    if (const FrameId header = CreateText(CHILD_HEADER, 0x100, TextEncode(38703), false))
        FrameSetTextStyle(header, TEXT_STYLE_HEADER);
    CreateText(CHILD_COMMAND_TEXT, 0x100, TextEncode(167), true);
    CtlViewFrameDef def = { 0, CtlFrameListSelectProc, nullptr };
    if (const FrameId view = FrameCreate(page, 0x20000, CHILD_COMMANDS, UiCtlViewProc, &def, nullptr)) {
        FrameAddClass(view, UiCtlBackgroundProc, 0);
        FrameId list = 0;
        FrameSendMessage(view, CTL_VIEW_MSG_GET_PAGE, nullptr, &list);
        if (list) {
            // Set before the first item goes in; OnNotify has a row placed again once its text is
            // ready.
            FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_SORT_HANDLER, reinterpret_cast<void *>(CtlTextSelectableSortHandler), nullptr);
            // The command code doubles as the item's child id, and OnNotify takes the value of the
            // selection notification as the command. Codes in the range that are no commands get
            // no row.
            for (uint32_t command = CONST_COMMAND_FIRST; command <= CONST_COMMAND_LAST; ++command)
                if (ConstKeyIsCommand(command))
                    CtlFrameListAddItem(list, 0x4000, (int32_t)command, UiCtlTextSelectableProc, const_cast<wchar_t *>(ConstKeyGetCommandName(command)));
        }
    }
    CreateText(CHILD_DESCRIPTION, 0x40100, nullptr, false);
    FrameCreate(page, 0x100, CHILD_CAPTURE, KeyCaptureBoxProc, nullptr, nullptr);
    CreateText(CHILD_CAPTURE_TEXT, 0x100, TextEncode(168), true);
    CreateText(CHILD_CAPTURED, 0x40100, nullptr, true);
    CreateText(CHILD_KEYS_TEXT, 0x100, TextEncode(169), true);
    if (const FrameId keys = FrameCreate(page, 0, CHILD_KEYS, UiCtlListProc, nullptr, nullptr))
        FrameAddClass(keys, UiCtlBackgroundProc, 0);
    FrameCreate(page, 0x224102, CHILD_ASSIGN, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(20)), nullptr);
    FrameCreate(page, 0x220102, CHILD_REMOVE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(21)), nullptr);
    FrameCreate(page, 0x220100, CHILD_RESET, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(41930)), nullptr);
    FrameCreate(page, 0x220100, CHILD_UNDO, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(41982)), nullptr);
    Enable(CHILD_UNDO, false);
    if (const FrameId list = CommandList())
        CtlFrameListSetSelection(list, (int32_t)CONST_COMMAND_FIRST);
    ShowDescription();
    FillKeys();
    Update(false);
    // Update(false) leaves the reset button alone, and the map in force may already differ from
    // the defaults at opening.
    Enable(CHILD_RESET, std::memcmp(s_keys, ConstKeyGetTable(), sizeof(s_keys)) != 0);
}

void OnNotify (const FrameNotify & n) {
    switch (n.childId) {
        case CHILD_COMMANDS:
            // A name decoded after its row was added sorts it anew.
            if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n.value) {
                // The list wraps its item's own notification: value holds the address of a second
                // FrameNotify, hence the test for nonzero before the cast.
                const FrameNotify & item = *reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
                if (item.notifyId == CTL_TEXTSEL_NOTIFY_TEXT_READY)
                    if (const FrameId list = CommandList())
                        FrameSendMessage(list, CTL_FRAMELIST_MSG_PLACE_ITEM, reinterpret_cast<void *>((intptr_t)item.childId), nullptr);
                break;
            }
            if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED && n.value >= CONST_COMMAND_FIRST && n.value <= CONST_COMMAND_LAST) {
                s_command = n.value;
                ShowDescription();
                FillKeys();
                Update(false);
            }
            break;
        case CHILD_KEYS:
            if (n.notifyId == CTL_LIST_NOTIFY_SELECT)
                Enable(CHILD_REMOVE, n.value != CTL_LIST_INDEX_NULL);
            break;
        case CHILD_CAPTURE:
            if (n.notifyId == KEY_CAPTURE_NOTIFY_KEY) {
                const int32_t k = (int32_t)n.value;
                // A value such as 0xFFFFFFFF turns into -1 and ends up as NO_KEY, as does a code
                // at or above KEYS.
                s_currKey = k >= 0 && k < (int32_t)KEYS ? k : NO_KEY;
                Update(false);
            }
            break;
        case CHILD_ASSIGN:
            // The conditions are tested again here rather than left to the button's state, since
            // s_currKey indexes the map below.
            if (n.notifyId != CTL_BTN_NOTIFY_CLICK || s_currKey == NO_KEY || s_currKey == (int32_t)KEY_CAPTURE_KEY_UNKNOWN)
                break;
            if (s_keys[s_currKey] != s_command) {
                // Overwriting the slot also takes the key from its earlier command: giving 'M'
                // from 140 to 141 leaves 140 without it. The test above keeps a second row for the
                // same key out of the list.
                s_keys[s_currKey] = s_command;
                AddKeyRow((uint32_t)s_currKey);
            }
            // Before Store, so that Update sees NO_KEY and turns the assign button off.
            EmptyCapture();
            Store();
            break;
        case CHILD_REMOVE: {
            uint32_t key = 0;
            if (n.notifyId != CTL_BTN_NOTIFY_CLICK || !SelectedKey(&key))
                break;
            // Holding its own code marks the key as free. SelectedKey has already read the key,
            // which has to happen while the row still exists.
            s_keys[key] = key;
            FrameSendMessage(Child(CHILD_KEYS), CTL_LIST_MSG_DELETE_ROW, reinterpret_cast<void *>((uintptr_t)CTL_LIST_INDEX_NULL), nullptr);
            Enable(CHILD_REMOVE, false);
            Store();
            break;
        }
        case CHILD_RESET:
        case CHILD_UNDO:
            if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
                break;
            // s_undo is left as it is, so undo can also take back a reset.
            std::memcpy(s_keys, n.childId == CHILD_RESET ? ConstKeyGetTable() : s_undo, sizeof(s_keys));
            FillKeys();
            Store();
            break;
        default:
            break;
    }
}

// Layout: the header on top, the command list on the left, the column of
// texts, the key list and the buttons on the right.
constexpr float COLUMN_MIN = 162;
constexpr float BUTTON_WIDTH = 130;
constexpr float LINE = 16;

float Height (int32_t id) {
    MathVec2 size = {};
    if (const FrameId frame = Child(id))
        FrameGetNaturalSize(&size, frame);
    return size.y;
}

float Width (int32_t id) {
    MathVec2 size = {};
    if (const FrameId frame = Child(id))
        FrameGetNaturalSize(&size, frame);
    return size.x;
}

// Takes the top edge and turns it into the bottom one, as y grows upward: top 100 and height 16
// put the frame at y 84.
void Place (int32_t id, float x, float top, float width, float height) {
    if (const FrameId frame = Child(id))
        FrameSetRect(frame, { x, top - height }, { MathMax(width, 0.0f), MathMax(height, 0.0f) });
}

void Layout (const FrameMsgLayout & layout) {
    float top = layout.height;
    const float headerHeight = Height(CHILD_HEADER);
    Place(CHILD_HEADER, 0, top, layout.width, headerHeight);
    top -= headerHeight + 4;
    // The right column is as wide as its widest text, at least 162. On a page 600 wide with narrow
    // texts, left becomes 600 - 162 - 8 = 430.
    const float column = MathMax(COLUMN_MIN, MathMax(Width(CHILD_KEYS_TEXT), MathMax(Width(CHILD_CAPTURE_TEXT), Width(CHILD_CAPTURED))));
    const float left = MathMax(layout.width - column - 8, 0.0f);
    // Above the command list: its heading and the description.
    const float textHeight = Height(CHILD_COMMAND_TEXT);
    Place(CHILD_COMMAND_TEXT, 0, top, left, textHeight);
    Place(CHILD_DESCRIPTION, 0, top - textHeight, left, 4.5f * LINE);
    const float listTop = top - textHeight - 4.5f * LINE;
    // Given its own top as height, the list reaches down to y 0.
    Place(CHILD_COMMANDS, 0, listTop, left - 8, listTop);
    // The right column.
    const float x = left;
    float y = top;
    Place(CHILD_KEYS_TEXT, x, y, column, Height(CHILD_KEYS_TEXT));
    y -= Height(CHILD_KEYS_TEXT);
    const float buttons = Height(CHILD_UNDO) + Height(CHILD_REMOVE) + 8;
    const float captureBlock = 2.5f * LINE + Height(CHILD_CAPTURE) + Height(CHILD_CAPTURE_TEXT) + 8;
    // The key list takes what the buttons and the capture block leave over, but at least three
    // lines, 48.
    const float keysHeight = MathMax(y - buttons - captureBlock, 3 * LINE);
    Place(CHILD_KEYS, x, y, column, keysHeight);
    y -= keysHeight + 4;
    Place(CHILD_UNDO, x, y, BUTTON_WIDTH / 2, Height(CHILD_UNDO));
    Place(CHILD_RESET, x + column / 2, y, BUTTON_WIDTH / 2, Height(CHILD_RESET));
    y -= Height(CHILD_UNDO) + 4;
    Place(CHILD_REMOVE, x, y, BUTTON_WIDTH / 2, Height(CHILD_REMOVE));
    Place(CHILD_ASSIGN, x + column / 2, y, BUTTON_WIDTH / 2, Height(CHILD_ASSIGN));
    y -= Height(CHILD_REMOVE) + 4;
    Place(CHILD_CAPTURED, x, y, column, 2.5f * LINE);
    y -= 2.5f * LINE;
    Place(CHILD_CAPTURE, x, y, column, Height(CHILD_CAPTURE));
    y -= Height(CHILD_CAPTURE);
    Place(CHILD_CAPTURE_TEXT, x, y, column, Height(CHILD_CAPTURE_TEXT));
}

} // namespace

int32_t DlgKeyProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            Create(hdr.frameId);
            break;
        case FRAME_MSG_DESTROY:
            if (s_instance == hdr.frameId)
                s_instance = 0;
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            if (s_instance == hdr.frameId)
                OnNotify(*static_cast<const FrameNotify *>(msg));
            return 0;
        case FRAME_MSG_LAYOUT:
            if (s_instance == hdr.frameId)
                Layout(*static_cast<const FrameMsgLayout *>(msg));
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
