// The appearance page: four pickers (hair style, hair colour, face, skin
// colour), each a grid of small previews of the character with one choice
// applied; only the picker under the mouse is expanded.
#include "zq/ui/game/charcreate/crappearance.h"

#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/game/charcreate/crlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/rand.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charappear.h"
#include "zq/const/const.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmdoll.h"
#include "zq/ui/ui.h"

#include <cmath>
#include <new>

namespace {

// Also the page's range of child ids: picker k is the page's child k, for k from 0 to 3. The
// page's layout, its search for the picker under the mouse and its expand messages loop or index
// by this.
constexpr unsigned PICKERS = 4;
// The doll's parts left out of a cell: all but the head's components.
constexpr uint32_t CR_CELL_PART_MASK = 0xFFFFFFF0;
// Child ids inside a picker. The cells come last because they are a run: cell i is child 3 + i, so
// 16 cells take ids 3 to 18. An id added for another child must stay outside that run.
constexpr int32_t CHILD_BACKGROUND = 0;
constexpr int32_t CHILD_LABEL = 1;
constexpr int32_t CHILD_SELECTION = 2;
constexpr int32_t CHILD_FIRST_CELL = 3;
constexpr float CELL = 68;
constexpr float FADE_SECONDS = 0.5f;
// The pause between two cells of a staged refresh. A full grid of 16 cells is renewed in 16/32, or
// half a second.
constexpr float STAGE_SECONDS = 1.0f / 32;
constexpr uint32_t TIMER_STAGE = 0;
constexpr uint32_t LABEL_COLOR = 0xFFFFEAB8;
constexpr uint32_t SOUND_PICK = 0x2ACE2;
constexpr uint32_t KEY_DOWN = 28, KEY_LEFT = 29, KEY_RIGHT = 30, KEY_UP = 31;

// What sets one picker apart from the others: its frame name, the appearance property it edits,
// the doll view its cells use and the coded text of its label.
struct PickerRow {
    const wchar_t * name;
    unsigned property;
    unsigned viewPreset;
    uint32_t label;
};
// A row's position is also the picker's child id, and the page's layout relies on it: rows 0 and 1
// form the left column, rows 2 and 3 the right one. Moving a row moves its picker on the page.
const PickerRow s_pickers[PICKERS] = {
    { L"HairStyle", CHAR_APPEARANCE_HAIR_STYLE, 5, 415 },
    { L"HairColor", CHAR_APPEARANCE_HAIR_COLOR, 5, 416 },
    { L"FaceType", CHAR_APPEARANCE_FACE, 4, 419 },
    { L"SkinColor", CHAR_APPEARANCE_SKIN_COLOR, 3, 417 },
};
// The pickers are made in this order.
const unsigned s_createOrder[PICKERS] = { 3, 0, 1, 2 };

// Create parameter of a picker. It lives on the page's stack during the create loop; the picker
// keeps the context and the property, while BuildPicker uses the view and the label once.
struct PickParam {
    CrContext * context;
    unsigned property;
    unsigned viewPreset;
    uint32_t label;
};

// The page's own state. It holds no record of which picker is expanded; that flag lives in the
// pickers, and the page only sends them CR_PICK_MSG_EXPAND.
struct CrAppearancePage {
    FrameId m_frame;
    CrContext * m_context;
};

// A picker's state. Changes reach it as messages from the context. An expanded picker acts on them
// at once, while a folded one only notes them in its two flags, and Expand catches up when it
// opens.
struct CrAppearancePick {
    // Another property changed, so the cells' preview words are out of date though their number
    // still holds. Cleared by RestartStaged, which renews the words one at a time.
    bool m_refreshPending;
    unsigned m_property;
    CrContext * m_context;
    FrameId m_frame;
    bool m_expanded;
    // Sex, chapter or profession changed, so the number of choices and their values may differ.
    // Cleared by RefreshAll, which renews the whole grid in one go.
    bool m_choicesChanged;
    // The state last announced. Expand and RefreshAll ask the context itself instead of reading
    // this.
    unsigned m_state;
    // The next cell the staged refresh will send a word to; at the number of choices or beyond,
    // the refresh is over.
    unsigned m_nextCell;
};

struct CellParam {
    CrContext * context;
    unsigned property;
    unsigned index;
};

// State of one cell, laid over a doll frame. The cell keeps its choice as an index, not as an
// appearance value, because the value behind an index depends on race, sex and profession.
struct CrAppearanceCell {
    unsigned m_property;
    CrContext * m_context;
    FrameId m_frame;
    bool m_selected;
    unsigned m_index;
};

// Choices of the property for the current race, sex and profession; the
// grid shows at most CR_PICK_CELLS (a longer list is logged).
unsigned Choices (const CrAppearancePick & p) {
    // Asked anew on each call, since race, sex and profession can change while the picker exists;
    // no count is kept in the picker.
    const unsigned n = CrContext::ChoiceCount(p.m_property, p.m_context->GetChapterIndex(), p.m_context->GetSex(), p.m_context->GetProfession());
    // Clipping here keeps callers' indices within the cells that BuildPicker made. With 20 choices
    // the result is 16, and choices 16 to 19 have no cell.
    if (n > CR_PICK_CELLS) {
        LogMsg(1, "Creation: %u choices of appearance %u, the grid shows %u", n, p.m_property, CR_PICK_CELLS);
        return CR_PICK_CELLS;
    }
    return n;
}

FrameId Cell (const CrAppearancePick & p, unsigned i) {
    return FrameGetChild(p.m_frame, CHILD_FIRST_CELL + (int32_t)i);
}

uint32_t PreviewWord (const CrAppearancePick & p, unsigned index) {
    // The index must be turned into a value for the current race, sex and profession before it is
    // packed. The rest of the word comes from the character as it stands now, so a preview shows
    // the other choices already made.
    const int32_t value = CrContext::ChoiceToValue(p.m_property, (int32_t)index, p.m_context->GetChapterIndex(), p.m_context->GetSex(), p.m_context->GetProfession());
    return CrAppearanceCellWord(p.m_context->GetAppearance(), p.m_property, value);
}

void SendWord (const CrAppearancePick & p, unsigned i) {
    // The word itself travels in the message pointer; it is not the address of a word.
    FrameSendMessage(Cell(p, i), GM_DOLL_MSG_SET_APPEARANCE, reinterpret_cast<void *>((uintptr_t)PreviewWord(p, i)), nullptr);
}

void PlaceSelection (const CrAppearancePick & p) {
    MathVec2 pos = {}, size = {}, parent = {};
    uint32_t align = 0;
    FrameGetRects(p.m_frame, &pos, &size, &parent, &align);
    const int32_t current = p.m_context->GetPropertyIndex(p.m_property);
    // With no current choice in the grid the selection frame stays where it was. This also covers
    // a choice past the clipped 16 cells.
    if (current < 0 || current >= (int32_t)Choices(p))
        return;
    // Columns start at 8 and are 73 apart, so index 6 (column 2) gives x = 154.
    const float x = (float)(current % CR_PICK_COLUMNS) * CR_PICK_PITCH + 8;
    // y grows upward, so rows are counted down from the picker's top. With 6 choices the height is
    // 173: row 0 lies at 173 - 73 - 23 = 77 and row 1 at 4.
    const float y = size.y - (float)(current / CR_PICK_COLUMNS + 1) * CR_PICK_PITCH - 23;
    FrameSetRect(FrameGetChild(p.m_frame, CHILD_SELECTION), { x - 8.1f, y - 7.1f }, { 85.1f, 85.1f });
}

// Brings the cells' selected marks, the hiding of surplus cells and the selection frame in line
// with the context. With words true it also resends the previews at once; false is enough when
// only the current choice moved. It hides cells but never shows them: Expand and RefreshAll do
// that.
void Reselect (const CrAppearancePick & p, bool words) {
    const unsigned n = Choices(p);
    const int32_t current = p.m_context->GetPropertyIndex(p.m_property);
    for (unsigned i = 0; i < CR_PICK_CELLS; ++i) {
        const FrameId cell = Cell(p, i);
        if (i >= n) {
            FrameShow(cell, 0);
            continue;
        }
        if (words)
            SendWord(p, i);
        FrameSendMessage(cell, CR_CELL_MSG_SELECTED, reinterpret_cast<void *>((uintptr_t)((int32_t)i == current)), nullptr);
    }
    PlaceSelection(p);
}

// Renews the grid in one pass after the list of choices changed. Both callers run it only while
// the picker is expanded; a folded picker keeps m_choicesChanged set until Expand gets here.
void RefreshAll (CrAppearancePick & p) {
    p.m_choicesChanged = false;
    // Choices that came with the change (a profession confirmed while the
    // grid is open) show as the grid's others did when it opened.
    if (p.m_expanded && p.m_context->GetState() == CR_STATE_APPEARANCE) {
        const unsigned n = Choices(p);
        for (unsigned i = 0; i < n; ++i) {
            const FrameId cell = Cell(p, i);
            // Only cells still hidden are shown and faded in, so those already on screen do not
            // blink. Going from 3 to 5 choices fades in cells 3 and 4; going back, Reselect hides
            // them.
            if (!FrameIsShown(cell)) {
                FrameShow(cell, 1);
                FrameFade(cell, 0, 1, FADE_SECONDS, 0);
            }
        }
    }
    Reselect(p, true);
}

// Starts the refresh over from cell 0, even if one is under way: cells it has already passed hold
// a word made before the newest change. The old timer is killed first so that the first step comes
// a full interval from now.
void RestartStaged (CrAppearancePick & p) {
    p.m_refreshPending = false;
    FrameKillTimer(p.m_frame, TIMER_STAGE);
    p.m_nextCell = 0;
    FrameSetTimer(p.m_frame, TIMER_STAGE, STAGE_SECONDS);
}

void StageStep (CrAppearancePick & p) {
    // Returning without setting the timer again is what ends the refresh. With 6 choices, six
    // ticks send words and the seventh stops here. The count is read on each tick, so a list that
    // shrinks midway ends it sooner.
    if (p.m_nextCell >= Choices(p))
        return;
    FrameSetTimer(p.m_frame, TIMER_STAGE, STAGE_SECONDS);
    SendWord(p, p.m_nextCell++);
}

void Expand (CrAppearancePick & p, bool expand) {
    // Stored before the state check on purpose: outside the appearance state nothing is shown yet,
    // but the wish is kept, and the handler of CR_MSG_STATE_CHANGED calls Expand with it once the
    // page's state begins.
    p.m_expanded = expand;
    if (p.m_context->GetState() != CR_STATE_APPEARANCE)
        return;
    const unsigned n = Choices(p);
    for (unsigned i = 0; i < CR_PICK_CELLS; ++i) {
        const FrameId cell = Cell(p, i);
        if (i < n && expand) {
            FrameShow(cell, 1);
            FrameFade(cell, 0, 1, FADE_SECONDS, 0);
            // Each cell's character idles out of step with its neighbours'.
            const float hold = RandomFloatRange(0, 2);
            FrameSendMessage(cell, GM_DOLL_MSG_HOLD, const_cast<float *>(&hold), nullptr);
        } else if (i < n)
            FrameFade(cell, 1, 0, FADE_SECONDS, 0);
        else
            FrameShow(cell, 0);
    }
    const FrameId background = FrameGetChild(p.m_frame, CHILD_BACKGROUND);
    const FrameId selection = FrameGetChild(p.m_frame, CHILD_SELECTION);
    if (expand) {
        // The work put off while folded is done now. RefreshAll needs m_expanded already true, or
        // it would skip showing added cells.
        if (p.m_choicesChanged)
            RefreshAll(p);
        if (p.m_refreshPending)
            RestartStaged(p);
        FrameFade(background, 0.1f, 1, FADE_SECONDS, 0);
        FrameFade(selection, 0, 1, FADE_SECONDS, 0);
        // Arrow keys are handled by the picker's own frame, so the picker that opens takes the
        // focus.
        FrameSetFocus(p.m_frame);
    } else {
        FrameFade(background, 1, 0.1f, FADE_SECONDS, 0);
        FrameFade(selection, 1, 0, FADE_SECONDS, 0);
    }
}

// The picker's background: the art grid of ART_PICK_BACKGROUND, cut in
// thirds, over its rectangle; it takes no mouse input.
constexpr uint32_t ART_PICK_BACKGROUND = 0x28255;

int32_t PickBackgroundProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            if (update.invalidLayers & 1)
                FrameAddArtGridContentThirds(hdr.frameId, update.rect, UiArtPath(ART_PICK_BACKGROUND).chars, { 128, 128 }, 7, 0, 0, nullptr);
            break;
        }
        case FRAME_MSG_GET_MARGINS:
            if (result) {
                *static_cast<MathRect *>(result) = { 13, 10, 11, 13 };
                return 0;
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// A cell's frame: the art of ART_PICK_CELL over the cell grown by 2.5; the
// labels' band.
constexpr uint32_t ART_PICK_CELL = 0x28253;
constexpr uint32_t ART_PICK_LABEL = 0x28257;

void BuildPicker (CrAppearancePick & p, const PickParam & param) {
    const FrameId label = FrameCreate(p.m_frame, 0, CHILD_LABEL, CtlTextProc, nullptr, L"Label");
    FrameAddClass(label, CrPickLabelArtProc, 0);
    CtlTextSetCodedText(label, TextEncode(param.label));
    FrameSetTextStyle(label, 8);
    CtlTextSetColor(label, LABEL_COLOR);
    FrameSendMessage(label, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)0x10), nullptr);
    // Over the background, which the picker's layout may lay under it.
    FrameSetLayer(label, 1);
    for (unsigned i = 0; i < CR_PICK_CELLS; ++i) {
        wchar_t name[16];
        StrPrintf(name, 16, L"Face%u", i + 1);
        // A local is enough because the cell's create handler copies the three fields into its own
        // object; it keeps no pointer to this parameter.
        CellParam cell = { p.m_context, p.m_property, i };
        const FrameId f = FrameCreate(p.m_frame, 0x18200, CHILD_FIRST_CELL + (int32_t)i, CrAppearanceCellProc, &cell, name);
        // The picker's view of the character (a head, a bust), at once;
        // the head's parts shown (the composite's components 0 to 3: the
        // face, the hair), the rest of the body left out; the mouse
        // neither turns nor zooms it.
        const uint32_t preset[2] = { param.viewPreset, 1 };
        FrameSendMessage(f, GM_DOLL_MSG_SET_PRESET, const_cast<uint32_t *>(preset), nullptr);
        FrameSendMessage(f, GM_DOLL_MSG_SET_PART_MASK, reinterpret_cast<void *>((uintptr_t)CR_CELL_PART_MASK), nullptr);
        const uint32_t mouse[3] = { 0, 0, param.viewPreset };
        FrameSendMessage(f, GM_DOLL_MSG_SET_MOUSE, const_cast<uint32_t *>(mouse), nullptr);
        FrameSetLayer(f, 1);
        // Cells start hidden; Expand shows as many as there are choices, once the picker is open
        // in the appearance state.
        FrameShow(f, 0);
    }
    const FrameId background = FrameCreate(p.m_frame, 0, CHILD_BACKGROUND, PickBackgroundProc, nullptr, L"Background");
    FrameSetOpacity(background, 0.1f);
    FrameSetMouseFlags(background, 0, ~0u);
    const FrameId selection = FrameCreate(p.m_frame, 0, CHILD_SELECTION, UiCtlAnimSelectionProc, nullptr, L"Selection");
    FrameSetOpacity(selection, 0);
    // Above the cells, which sit in layer 1, or 2 when selected, so the selection art is not
    // covered by the cell it surrounds.
    FrameSetLayer(selection, 4);
    // The picker's proc has a case for each of these messages; a new kind of change needs both a
    // subscription here and a case there.
    for (uint32_t id : { CR_MSG_SEX_CHANGED, CR_MSG_APPEARANCE_CHANGED, CR_MSG_CHAPTER_CHANGED, CR_MSG_PROFESSION_CHANGED, CR_MSG_STATE_CHANGED })
        FrameSubscribe(p.m_frame, id);
    FrameApplyForm(p.m_frame, L"CharCreate-AppearancePick");
    // A starting mark on cell 0; Reselect later moves it to the context's actual choice.
    FrameSendMessage(Cell(p, 0), CR_CELL_MSG_SELECTED, reinterpret_cast<void *>((uintptr_t)1), nullptr);
}

// Played for a click on a cell only; a choice made with the arrow keys is silent.
void PlayPickSound () {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(SOUND_PICK, path);
    UiPlaySound(path);
}

} // namespace

// The label band: ART_PICK_LABEL over the label's rectangle moved left
// by 5 and down by 8.
int32_t CrPickLabelArtProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            if (update.invalidLayers & 1) {
                // Both edges move by the same amount, so the band keeps the label's size. The text
                // is left to the base proc, which still gets this message after the art is added.
                const MathRect r = { update.rect.x0 - 5, update.rect.y0 - 8, update.rect.x1 - 5, update.rect.y1 - 8 };
                const uint32_t whole[4] = { 0, 0, 256, 64 };
                FrameAddArtContent(hdr.frameId, r, UiArtPath(ART_PICK_LABEL).chars, { 256, 64 }, whole, 7, 0, 0, nullptr);
            }
            break;
        }
        case FRAME_MSG_GET_MARGINS:
            if (result) {
                *static_cast<MathRect *>(result) = { 0, 0, 0, 0 };
                return 0;
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t CrAppearanceArrow (uint32_t key, int32_t index, unsigned count) {
    const int32_t n = (int32_t)count;
    // Tested before the index, so a key that is no arrow gives -1 even when the index is out of
    // range. The picker then passes the key on instead of choosing 0.
    if (!n || (key != KEY_DOWN && key != KEY_LEFT && key != KEY_RIGHT && key != KEY_UP))
        return -1;
    if (index < 0 || index >= n)
        return 0;
    int32_t next = index;
    switch (key) {
        case KEY_DOWN:
            // Past the end, the move goes to the top row in the same column. With 6 choices, 1
            // goes to 5, 5 goes back to 1, and 3 stays at 3 because 7 does not exist.
            next = index + 4 >= n ? index % 4 : index + 4;
            break;
        case KEY_LEFT:
            next = index - 1 < 0 ? n - 1 : index - 1;
            break;
        case KEY_RIGHT:
            next = index + 1 >= n ? 0 : index + 1;
            break;
        default:
            next = index - 4;
            if (next < 0) {
                // Going up from the top row adds the count rounded up to full rows, landing in the
                // last row; if that row is short there, one row is taken off. With 6 choices the
                // addition is 8: from 1, -3 + 8 = 5 is valid; from 3, -1 + 8 = 7 is not, and
                // becomes 3.
                next += (n + 3) / 4 * 4;
                if (next >= n)
                    next -= 4;
            }
            break;
    }
    return next >= 0 && next < n ? next : 0;
}

float CrAppearancePickHeight (unsigned count) {
    // The division rounds up, so a part-filled row counts whole: 6 choices make 2 rows, 2 * 73 +
    // 27 = 173. No choices leave the bare 27.
    return (float)((count + CR_PICK_COLUMNS - 1) / CR_PICK_COLUMNS) * CR_PICK_PITCH + 27;
}

uint32_t CrAppearanceCellWord (uint32_t word, unsigned property, int32_t value) {
    // Packing -1 fills the property's field with ones, which makes it the mask that clears the old
    // value. Without the clearing, old and new bits would mix: style 2 replaced by 5 would read 7.
    word = (word & ~CharCliAppearancePack(property, -1)) | CharCliAppearancePack(property, value);
    // With the height field the same in each preview, a change of height alters no cell, which is
    // why the picker can ignore it.
    return word | CharCliAppearancePack(CHAR_APPEARANCE_HEIGHT, -1);
}

int32_t CrAppearanceCellProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    CrAppearanceCell * c = hdr.param ? static_cast<CrAppearanceCell *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        // Makes the cell a doll: what this proc passes to FrameDefProc goes on to GmDollProc.
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = GmDollProc;
            break;
        case FRAME_MSG_CREATE: {
            const auto * param = static_cast<const CellParam *>(*static_cast<void * const *>(msg));
            ASSERT(param);
            c = new (ALLOC(sizeof(CrAppearanceCell))) CrAppearanceCell{ param->property, param->context, hdr.frameId, false, param->index };
            *hdr.param = c;
            const CrContext & ctx = *c->m_context;
            const int32_t value = CrContext::ChoiceToValue(c->m_property, (int32_t)c->m_index, ctx.GetChapterIndex(), ctx.GetSex(), ctx.GetProfession());
            // The doll underneath must handle its own create before it can be given an appearance,
            // so the base runs first and its result is returned at the end.
            const int32_t r = FrameDefProc(hdr, msg, result);
            FrameSendMessage(hdr.frameId, GM_DOLL_MSG_SET_APPEARANCE, reinterpret_cast<void *>((uintptr_t)CrAppearanceCellWord(ctx.GetAppearance(), c->m_property, value)), nullptr);
            return r;
        }
        case FRAME_MSG_DESTROY:
            if (c) {
                // Released without a destructor call, as are the picker's and the page's objects,
                // so these structs must stay free of members that need one.
                FREE(c);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_MOUSE_DOWN:
            if (c) {
                // The cell passes its index and changes nothing of its own. Its mark and the
                // selection frame follow when the picker hears CR_MSG_APPEARANCE_CHANGED.
                c->m_context->SetProperty(c->m_property, (int32_t)c->m_index);
                PlayPickSound();
                return 0;
            }
            break;
        case FRAME_MSG_WHEEL:
            // Swallowed here so that the wheel does not reach the doll.
            return 0;
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            if (update.invalidLayers & 1) {
                const MathRect r = { update.rect.x0 - 2.5f, update.rect.y0 - 2.5f, update.rect.x1 + 2.5f, update.rect.y1 + 2.5f };
                const uint32_t whole[4] = { 0, 0, 64, 64 };
                FrameAddArtContent(hdr.frameId, r, UiArtPath(ART_PICK_CELL).chars, { 64, 64 }, whole, 7, 0, 0, nullptr);
            }
            break;
        }
        case CR_CELL_MSG_SELECTED:
            if (c) {
                // The pointer is used as a flag: null means not selected. A selected cell rises to
                // layer 2, above its neighbours in layer 1, since cell art reaches 2.5 past the
                // cell.
                const bool selected = msg != nullptr;
                if (selected != c->m_selected) {
                    c->m_selected = selected;
                    FrameSetLayer(hdr.frameId, selected ? 2 : 1);
                }
            }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Two switches in turn: the first makes or frees the object, the second handles messages that need
// it. Create and destroy have no case in the second and go on to the base proc; after destroy, p
// still holds the freed address, so the second switch must not use it for that message.
int32_t CrAppearancePickProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    CrAppearancePick * p = hdr.param ? static_cast<CrAppearancePick *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            if (p)
                FATAL("!obj");
            const auto * param = static_cast<const PickParam *>(*static_cast<void * const *>(msg));
            ASSERT(param && param->context);
            p = new (ALLOC(sizeof(CrAppearancePick))) CrAppearancePick{ false, param->property, param->context, hdr.frameId, false, false, CR_STATE_APPEARANCE, 0 };
            *hdr.param = p;
            // The object is stored in the frame before this call, so a message that reaches the
            // picker while its children are being built finds it.
            BuildPicker(*p, *param);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (p) {
                FREE(p);
                *hdr.param = nullptr;
            }
            break;
        default:
            break;
    }
    if (!p)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_KEY_DOWN: {
            const auto & key = *static_cast<const FrameMsgKey *>(msg);
            const unsigned n = Choices(*p);
            // A folded picker or one without choices leaves the key to the base proc.
            if (!p->m_expanded || !n)
                break;
            const int32_t next = CrAppearanceArrow(key.code, p->m_context->GetPropertyIndex(p->m_property), n);
            if (next >= 0) {
                p->m_context->SetProperty(p->m_property, next);
                return 0;
            }
            break;
        }
        case FRAME_MSG_LAYOUT:
            // The selection frame is placed from the top, so it must follow a change of height.
            // Going from 3 to 5 choices raises the height from 100 to 173 and row 0 from y = 4 to
            // 77.
            PlaceSelection(*p);
            break;
        case FRAME_MSG_MEASURE: {
            const auto & m = *static_cast<const FrameMsgMeasure *>(msg);
            const MathVec2 size = { CR_PICK_WIDTH, CrAppearancePickHeight(Choices(*p)) };
            if (m.size)
                *m.size = size;
            // The background is sized along with the measurement, so it follows the number of
            // rows.
            FrameSetRect(FrameGetChild(hdr.frameId, CHILD_BACKGROUND), { 0, 0 }, size);
            return 0;
        }
        case FRAME_MSG_TIMER:
            if (static_cast<const FrameMsgTimer *>(msg)->code == TIMER_STAGE)
                StageStep(*p);
            return 0;
        case CR_PICK_MSG_EXPAND:
            Expand(*p, msg != nullptr);
            return 0;
        case CR_MSG_APPEARANCE_CHANGED: {
            // A message without data names no single property; the count of properties stands in
            // for one and leads to the full refresh of the words below.
            const uint32_t property = msg ? *static_cast<const uint32_t *>(msg) : CHAR_APPEARANCE_PROPERTIES;
            // The picker's own property is overwritten in each preview by that cell's choice, so
            // the words stay right and only the mark moves. A new hair colour moves the mark in
            // its own picker, while the other three need new words.
            if (property == p->m_property)
                Reselect(*p, false);
            else if (property != CHAR_APPEARANCE_PROFESSION && property != CHAR_APPEARANCE_HEIGHT) {
                p->m_refreshPending = true;
                if (p->m_expanded)
                    RestartStaged(*p);
            }
            return 0;
        }
        case CR_MSG_SEX_CHANGED:
        case CR_MSG_CHAPTER_CHANGED:
        case CR_MSG_PROFESSION_CHANGED:
            p->m_choicesChanged = true;
            // The height follows the number of choices, so the layout is redone even while the
            // picker is folded; renewing the cells can wait until it opens.
            FrameInvalidateLayout(hdr.frameId);
            if (p->m_expanded)
                RefreshAll(*p);
            return 0;
        case CR_MSG_STATE_CHANGED:
            p->m_state = p->m_context->GetState();
            if (p->m_state == CR_STATE_APPEARANCE) {
                // Applies the expansion that was asked for while another state was showing, then
                // sets the marks to the current choice.
                Expand(*p, p->m_expanded);
                Reselect(*p, false);
            }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t CrAppearanceProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    CrAppearancePage * page = hdr.param ? static_cast<CrAppearancePage *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            CrContext * context = static_cast<CrContext *>(*static_cast<void * const *>(msg));
            ASSERT(context);
            page = new (ALLOC(sizeof(CrAppearancePage))) CrAppearancePage{ hdr.frameId, context };
            *hdr.param = page;
            for (unsigned k : s_createOrder) {
                // The creation order differs from the table's, but the child id is still the table
                // index k, so later lookups do not depend on the order.
                const PickerRow & row = s_pickers[k];
                PickParam param = { context, row.property, row.viewPreset, row.label };
                FrameCreate(hdr.frameId, 0x100, (int32_t)k, CrAppearancePickProc, &param, row.name);
            }
            FrameApplyForm(hdr.frameId, L"CharCreate-AppearanceGroup");
            FrameSubscribe(hdr.frameId, CR_MSG_SEX_CHANGED);
            FrameSubscribe(hdr.frameId, CR_MSG_PROFESSION_CHANGED);
            FrameSubscribe(hdr.frameId, FRAME_MSG_MOUSE_FRAME);
            FrameInvalidateLayout(hdr.frameId);
            // The first picker opens before any mouse movement, so the page does not start with
            // all four folded.
            FrameSendMessage(FrameGetChild(hdr.frameId, 0), CR_PICK_MSG_EXPAND, reinterpret_cast<void *>((uintptr_t)1), nullptr);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (page) {
                FREE(page);
                *hdr.param = nullptr;
            }
            break;
        default:
            break;
    }
    if (!page)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_LAYOUT: {
            const auto & l = *static_cast<const FrameMsgLayout *>(msg);
            MathVec2 sizes[PICKERS] = {};
            for (unsigned k = 0; k < PICKERS; ++k)
                FrameMeasure(&sizes[k], FrameGetChild(hdr.frameId, (int32_t)k), { l.width, l.height });
            // y grows upward: the upper picker of a column ends 36 below the page's top, the lower
            // one 40 beneath it. At height 800 with two pickers 173 high, the upper starts at 800
            // - 173 - 36 = 591 and the lower at 591 - 213 = 378.
            const float left0 = l.height - sizes[0].y - 36, right0 = l.height - sizes[2].y - 36;
            FrameSetRect(FrameGetChild(hdr.frameId, 0), { 20, left0 }, sizes[0]);
            FrameSetRect(FrameGetChild(hdr.frameId, 1), { 20, left0 - (sizes[1].y + 40) }, sizes[1]);
            FrameSetRect(FrameGetChild(hdr.frameId, 2), { l.width - sizes[2].x - 20, right0 }, sizes[2]);
            FrameSetRect(FrameGetChild(hdr.frameId, 3), { l.width - sizes[3].x - 20, right0 - (sizes[3].y + 40) }, sizes[3]);
            break;
        }
        case FRAME_MSG_MOUSE_FRAME: {
            const auto * frames = static_cast<const FrameId *>(msg);
            int32_t over = -1;
            // Climbs from the reported frame through its parents until one is a picker, so
            // pointing at a cell or a label counts as pointing at its picker.
            for (FrameId f = frames ? frames[0] : 0; f && over < 0; f = FrameGetParent(f))
                for (unsigned k = 0; k < PICKERS; ++k)
                    if (FrameGetChild(hdr.frameId, (int32_t)k) == f)
                        over = (int32_t)k;
            // Off the pickers nothing is sent, so the last one expanded stays open.
            if (over < 0)
                break;
            for (unsigned k = 0; k < PICKERS; ++k)
                FrameSendMessage(FrameGetChild(hdr.frameId, (int32_t)k), CR_PICK_MSG_EXPAND, reinterpret_cast<void *>((uintptr_t)((int32_t)k == over)), nullptr);
            break;
        }
        case CR_MSG_SEX_CHANGED:
        case CR_MSG_PROFESSION_CHANGED:
            // A new number of choices changes a picker's height, and the lower picker of its
            // column has to move with it.
            FrameInvalidateLayout(hdr.frameId);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
