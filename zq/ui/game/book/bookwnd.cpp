// The "Book" window: the book context every book control reads, the page
// queries, and the window that hosts the control of the open book's type.
#include "zq/ui/game/book/booklocal.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avsound.h"
#include "zq/char/cli/charagent.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/pref/pref.h"
#include "zq/ui/ui.h"

#include <iterator>

namespace {

// Keeps one book context for the process and runs the window that owns it: the window creates the
// context with itself and deletes it when destroyed, so two book windows can't exist at once.
// BookOpen fills the context from the item client and the constant tables, then makes or reuses
// the child control for the book's type. The page queries read that context and give an empty
// answer while there is none. Page numbers count from 1 beside the contents page, while masks,
// texts and requests count from 0.
BookContext * s_context;
// While set, the hook takes the place of both ways of playing a sound; null restores them.
FBookSoundHook s_soundHook;

constexpr uint32_t CLOSE_KEY = 9;
constexpr uint32_t PREF_FLAG_CLOSE_KEY = 69;

// Indexed by a book's type, so the order must follow the type values. BookOpen and
// BookGetControlProc check the type before they index.
const FrameProc s_bookProc[CONST_BOOK_TYPES] = { BkBookProc, BkCipherBookProc, BkGridBookProc, BkSinglePageBookProc };

// Null without a context, for the contents page and for a page past the book. With a pageStart of
// 40, page 2 is definition 41.
const BookPageDef * PageDefOf (unsigned page) {
    if (!s_context || page == PAGE_INDEX_TOC || page >= s_context->bookDef.pageCount)
        return nullptr;
    const BookDef * book = ConstItemGetBook(s_context->bookId);
    return book ? ConstBookGetPage(book->pageStart + page - 1) : nullptr;
}

class CBookWindow : public UiCtlInstance {
public:
    FrameId Control () const { return FrameGetChild(m_frameId, BOOK_CHILD_CONTROL); }

    void Refresh () {
        if (const FrameId control = Control())
            FrameSendMessage(control, BOOK_CTL_MSG_INVENTORY, nullptr, nullptr);
    }
    void BindCloseKey () { FrameAddHotkey(m_frameId, CLOSE_KEY, FRAME_KEY_ANY_MODIFIERS); }
    void OnCreate (void *) override {
        // The context has to exist before BOOK_MSG_OPEN arrives, because BookOpen fails without
        // one.
        BookContextCreate();
        FrameSubscribe(m_frameId, UI_MSG_ITEM_ADDED_TO_BAG);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_REMOVED_FROM_BAG);
        FrameSubscribe(m_frameId, UI_MSG_BOOK_CLOSE);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_UPDATED);
        FrameSubscribe(m_frameId, UI_MSG_PREF_FLAG_CHANGED);
        BindCloseKey();
        FrameSetMouseFlags(m_frameId, 0, 0xffffffffu);
    }
    void OnDestroy () override {
        BookArtDestroy();
        BookContextDestroy();
    }
    void OnKeyDown (const FrameMsgKey & key) override {
        if (key.code == CLOSE_KEY)
            FrameClose(m_frameId);
    }
    // A page number from a control must name one of the book's pages.
    static bool IsBookPage (uint32_t page) {
        // The contents page has no entry of its own to add or remove. pageCount includes it, so a
        // book of 20 pages has a count of 21 and accepts 1 to 20.
        if (page != PAGE_INDEX_TOC && s_context && page < s_context->bookDef.pageCount)
            return true;
        LogMsg(1, "Book: page %u is no page of the book, nothing sent", page);
        return false;
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId != BOOK_CHILD_CONTROL || !s_context)
            return;
        const uint32_t item = s_context->itemId;
        switch (n.notifyId) {
            case BOOK_NOTIFY_CLOSE:
                FrameClose(m_frameId);
                break;
            case BOOK_NOTIFY_REQUEST:
                ItemCliBookRequest(item);
                break;
            case BOOK_NOTIFY_REMOVE_PAGE:
                // Requests count pages from 0, and the check above keeps the subtraction within
                // the book.
                if (IsBookPage(n.value))
                    ItemCliBookRemovePage(item, n.value - 1, -1, -1);
                break;
            case BOOK_NOTIFY_ADD_PAGE:
                // BookGetPageItem gives 0 when the page has no item or the player carries none,
                // and then no request goes out.
                if (IsBookPage(n.value))
                    if (const unsigned pageItem = BookGetPageItem(n.value))
                        ItemCliBookAddPage(item, pageItem, n.value - 1);
                break;
            default:
                break;
        }
    }
    void OnLayout (const FrameMsgLayout & layout) override { BkPlace(Control(), 0, 0, layout.width, layout.height); }
    void OnMeasure (const FrameMsgMeasure & m) override {
        // With no control yet, the caller's size is left as it was.
        if (m.size && Control())
            *m.size = BkMeasure(Control(), m.width, m.height);
    }
    // Returns true for the messages it handles, even when their data is null and nothing is done,
    // and false for all others.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * w = static_cast<CBookWindow *>(Ptr(hdr));
        switch (hdr.msgId) {
            case BOOK_MSG_OPEN:
                // A failed open closes the window only if it has no control yet. A window that
                // already shows a book keeps it.
                if (const auto * open = static_cast<const UiMsgBookOpen *>(msg))
                    if (!BookOpen(hdr.frameId, open->itemId, true, open->soundFileId) && !w->Control())
                        FrameClose(hdr.frameId);
                return true;
            case UI_MSG_ITEM_ADDED_TO_BAG:
                w->Refresh();
                return true;
            case UI_MSG_ITEM_REMOVED_FROM_BAG:
                if (const auto * change = static_cast<const UiMsgItemBagChange *>(msg)) {
                    // Losing the open book closes the window. Any other item may be one of its
                    // pages, so the control is only told to look at the inventory again.
                    if (s_context && change->itemId == s_context->itemId)
                        FrameClose(hdr.frameId);
                    else
                        w->Refresh();
                }
                return true;
            case UI_MSG_BOOK_CLOSE:
                // The message's word is a sound file id, and 0 plays nothing.
                if (msg && *static_cast<const uint32_t *>(msg))
                    BookPlaySoundAtCharacter(*static_cast<const uint32_t *>(msg));
                FrameClose(hdr.frameId);
                return true;
            case UI_MSG_ITEM_UPDATED:
                // Toggle is false here, since with true the matching item id would close the
                // window instead of updating it. If the item no longer holds a known book,
                // BookOpen changes nothing and the window stays as it is.
                if (msg && s_context && *static_cast<const uint32_t *>(msg) == s_context->itemId)
                    (void)BookOpen(hdr.frameId, s_context->itemId, false, 0);
                return true;
            case UI_MSG_PREF_FLAG_CHANGED:
                if (msg && static_cast<const PrefMsgChanged *>(msg)->id == PREF_FLAG_CLOSE_KEY)
                    w->BindCloseKey();
                return true;
            default:
                return false;
        }
    }
};

} // namespace

void BookContextCreate () {
    // Trips when a second book window is created while the first still lives.
    ASSERT(!s_context);
    s_context = new BookContext{};
    s_context->bookId = CONST_BOOK_NONE;
    // One past the last valid type, for which BookGetControlProc returns null.
    s_context->bookDef.bookType = CONST_BOOK_TYPES;
    s_context->bookDef.description = CONST_BOOK_TEXT_NONE;
}

// Clearing the pointer matters: the page queries take null to mean that no book is open.
void BookContextDestroy () {
    delete s_context;
    s_context = nullptr;
}

// Null while no book window exists. The context belongs to the window, so the pointer must not be
// kept past its destruction.
const BookContext * BookContextGet () {
    return s_context;
}

// Opens the item's book in the window, or with toggle closes the window if that item is already
// open; both return true. On false the context and the control are unchanged. A refresh passes
// toggle as false.
bool BookOpen (FrameId window, unsigned itemId, bool toggle, uint32_t soundFileId) {
    if (!s_context)
        return false;
    // The book id and the page mask are the server's.
    const uint32_t bookId = ItemCliGetBook(itemId);
    const BookDef * book = ConstItemGetBook(bookId);
    // All checks come before the first write to the context. The type check also guards the index
    // into s_bookProc.
    if (!book || book->bookId == CONST_BOOK_NONE || book->bookType >= CONST_BOOK_TYPES) {
        LogMsg(1, "Book: item %u holds no known book (%u), not opened", itemId, bookId);
        return false;
    }
    // This compares with the item opened before, so it must come before the context is written.
    // Closing this way plays no sound.
    if (toggle && itemId == s_context->itemId) {
        FrameClose(window);
        return true;
    }
    if (soundFileId)
        BookPlaySoundAtCharacter(soundFileId);
    // The term is one past the last page: a start of 40 and a term of 60 make 20 pages.
    const uint32_t pages = book->pageTerm - book->pageStart;
    uint32_t mask = ItemCliGetBookPageMask(itemId);
    // For 20 pages this is 0xfffff. Shifting a 32-bit value by 32 or more is undefined, so longer
    // books take all bits.
    const uint32_t known = pages >= 32 ? 0xffffffffu : (1u << pages) - 1;
    if (mask & ~known) {
        LogMsg(1, "Book: page mask 0x%x of item %u names pages past book %u's %u, those ignored", mask, itemId, bookId, pages);
        mask &= known;
    }
    s_context->itemId = itemId;
    s_context->bookId = bookId;
    // The extra one counts the contents page.
    s_context->bookDef = { book->flags, book->coverFileId, book->description, book->bookType, pages + 1, mask };
    const FrameProc proc = s_bookProc[book->bookType];
    FrameId control = FrameGetChild(window, BOOK_CHILD_CONTROL);
    // A control of the right class is kept. Otherwise the old one is destroyed before the new one
    // is made, since both use the same child id. The context is already filled, so a new control
    // can read it at once.
    if (!control || !FrameHasClass(control, proc)) {
        if (control)
            FrameDestroy(control);
        control = FrameCreate(window, BOOK_CONTROL_STYLE, BOOK_CHILD_CONTROL, proc, nullptr, nullptr);
    }
    FrameSendMessage(control, toggle ? BOOK_CTL_MSG_OPEN : BOOK_CTL_MSG_REFRESH, nullptr, nullptr);
    return true;
}

// On false only the page number is filled in and the rest is cleared.
bool BookGetPageInfo (unsigned page, BookPageInfo * info) {
    *info = {};
    info->page = page;
    if (!s_context || page >= s_context->bookDef.pageCount)
        return false;
    // The contents page has no definition, item or texts, and must leave before the page - 1
    // below.
    if (page == PAGE_INDEX_TOC) {
        info->present = s_context->bookDef.pageCount != 0;
        return true;
    }
    info->pageDef = PageDefOf(page);
    // Page 3 is bit 2.
    info->present = (s_context->bookDef.pageMask >> (page - 1)) & 1;
    info->item = BookGetPageItem(page);
    // Starting from null keeps texts that the item client does not fill in from being read as
    // garbage.
    const wchar_t * texts[ITEM_BOOK_PAGE_TEXTS] = {};
    ItemCliGetBookPageTexts(s_context->itemId, page - 1, texts);
    info->texts = { texts[0], texts[1], texts[2], texts[3] };
    return true;
}

// Gives 0 alike for no open book, the contents page, a page without an item and an item that is
// not carried.
unsigned BookGetPageItem (unsigned page) {
    const BookPageDef * def = PageDefOf(page);
    if (!def || def->fileId == CONST_BOOK_NO_PAGE_ITEM)
        return 0;
    return ItemCliFindInventoryItem(def->fileId, 0);
}

// The reverse of BookGetPageItem: finds the first page whose file id is the item's. Returns -1
// when no page takes it, and never the contents page.
int32_t BookFindItemPage (unsigned itemId) {
    uint32_t fileId = 0;
    if (!s_context || !ItemCliGetValue(itemId, &fileId))
        return -1;
    for (unsigned page = 1; page < s_context->bookDef.pageCount; ++page)
        if (const BookPageDef * def = PageDefOf(page))
            if (def->fileId != CONST_BOOK_NO_PAGE_ITEM && def->fileId == fileId)
                return (int32_t)page;
    return -1;
}

const wchar_t * BookGetName () {
    const wchar_t * name = nullptr;
    if (s_context)
        ItemCliGetName(s_context->itemId, 0, &name);
    return name;
}

// A missing page takes its own title for that case if it has a non-empty one, and the ordinary
// title otherwise, which may be null.
const wchar_t * BookGetPageTitle (const BookPageInfo & info) {
    if (info.page == PAGE_INDEX_TOC)
        return TextEncode(BOOK_TEXT_TOC);
    if (!info.present && info.texts.missingTitle && *info.texts.missingTitle)
        return info.texts.missingTitle;
    return info.texts.title;
}

// The number of pages without the contents page: a pageCount of 21 gives 20. The test for 0 keeps
// the unsigned subtraction from wrapping.
unsigned BookGetTablePageCount () {
    return s_context && s_context->bookDef.pageCount ? s_context->bookDef.pageCount - 1 : 0;
}

FrameProc BookGetControlProc (uint32_t bookType) {
    return bookType < std::size(s_bookProc) ? s_bookProc[bookType] : nullptr;
}

void BookSetSoundHook (FBookSoundHook hook) {
    s_soundHook = hook;
}

// Plays through the interface, with no place in the world, unlike BookPlaySoundAtCharacter.
void BookPlaySound (uint32_t fileId) {
    if (s_soundHook) {
        s_soundHook(fileId);
        return;
    }
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(fileId, path);
    UiPlaySound(path);
}

// The book's sounds play at the character as sounds of type 4.
constexpr uint32_t BOOK_SOUND_FLAGS = 4;

// Silent when no character is controlled or its agent is not valid in the view, unless a hook is
// set, which is called regardless.
void BookPlaySoundAtCharacter (uint32_t fileId) {
    if (s_soundHook) {
        s_soundHook(fileId);
        return;
    }
    const unsigned agent = CharCliAgentGetControlled();
    if (!agent || !AvValidate(agent))
        return;
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(fileId, path);
    AvPlaySound(agent, path, BOOK_SOUND_FLAGS);
}

int32_t BkMainProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBookWindow>(hdr, msg, result);
}
