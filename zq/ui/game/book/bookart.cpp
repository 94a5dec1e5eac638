// The book art: the art files of the shown book type as materials, the
// page corner, the turn shadows, and the small controls every book uses
// (close and contents buttons, the page state button, the book image,
// the scroll view and the text classes).
#include "zq/ui/game/book/booklocal.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"
#include "zq/composite/composite.h"
#include "zq/ui/controls/uictl.h"

#include <cmath>
#include <iterator>

namespace {

// One row of the art table. A row's index is the art number that BookArtDraw, BookArtGetMaterial
// and the ART_ constants use.
struct ArtFile {
    uint32_t width;
    uint32_t height;
    uint32_t types; // bit t: book type t loads it
    uint32_t fileId;
};
// Row order matters, because the ART_ constants here and in the cipher book index into this table.
// The masks give type 0 rows 3, 4, 5, 6, 8, 9 and 10, type 1 rows 0, 1, 2 and 6, and type 3 row 7
// alone; row 6 (0x3) is shared by types 0 and 1.
const ArtFile s_artFiles[ART_FILES] = {
    { 256, 512, 0x2, 332762 },
    { 128, 512, 0x2, 329763 },
    { 64, 64, 0x2, 335309 },
    { 256, 512, 0x1, 329742 },
    { 256, 512, 0x1, 329744 },
    { 128, 128, 0x1, 329765 },
    { 256, 512, 0x3, 329746 },
    { 512, 512, 0x8, 329768 },
    { 128, 512, 0x1, 332766 },
    { 128, 512, 0x1, 332768 },
    { 64, 64, 0x1, 332770 },
};
// The corner and both shadows are rows with mask 0x1, so they draw nothing unless the loaded book
// is type 0.
constexpr uint32_t ART_CORNER = 10;
constexpr uint32_t ART_SHADOW_LEFT = 8;
constexpr uint32_t ART_SHADOW_RIGHT = 9;
constexpr uint32_t TEX_OP = 7;
constexpr uint32_t TEX_FLAGS = 402;
constexpr uint32_t MATERIAL_FLAGS = 0x3e0;
constexpr uint32_t LIST_TEX_FLAGS = 18;

// Holds one material per table row. Rows that the current book type skips, or whose file failed to
// load, stay null, and BookArtIsLoaded tests for that.
struct ArtManager {
    HGrMaterial m_materials[ART_FILES];
};
// Null while no book art is loaded. There is one set for the whole process, so creating art for a
// new book type replaces the set of the previous one.
ArtManager * s_artManager;

// Builds a material with a single texture stage; the locals stand in for one-element arrays. Both
// callers close their own texture handle right after this returns, so the material has to keep the
// texture alive.
HGrMaterial MaterialOf (HGrTexture texture) {
    const uint32_t op = TEX_OP, flags = TEX_FLAGS;
    return GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, MATERIAL_FLAGS, 0);
}

// An image list that lives while frames of its class do.
struct SharedList {
    // Size of one cell, while art below is the size of the whole file. For s_imgList, 32 by 32
    // cells in a 256 by 64 file make 8 by 2, which is 16 places for 15 images.
    FrameDims image;
    FrameDims art;
    uint32_t fileId;
    unsigned count;
    // Null while there are no users, and also when creation failed, so painters test it before
    // drawing.
    HFrameImageList list = nullptr;
    unsigned users = 0;

    // Only the step from zero to one user creates the list. If that creation yields null, later
    // users do not try again until the count has dropped back to zero.
    void Use () {
        if (!users++)
            list = FrameImageListCreate(0x11, TEX_OP, LIST_TEX_FLAGS, image, art, UiArtPath(fileId).chars, count);
    }
    void Release () {
        // The first test keeps an unmatched release from wrapping the unsigned count. The list is
        // closed when the last user goes.
        if (users && !--users) {
            HandleCloseSafe(list);
            list = nullptr;
        }
    }
};
// The close and contents lists have the same layout, three cells of 64 by 36 one above the other,
// which use 108 of the file's 128 units of height. That lets CBkButton treat them alike.
SharedList s_imgListClose = { { 64, 36 }, { 64, 128 }, 329767, 3 };
SharedList s_imgListToc = { { 64, 36 }, { 64, 128 }, 332772, 3 };
// Read as five rows of three columns; CBkStateButton::Image computes the index.
SharedList s_imgList = { { 32, 32 }, { 256, 64 }, 329741, 15 };

// Close and contents buttons.
class CBkButton : public UiCtlInstance {
public:
    // Chosen once in OnCreate and kept, so that OnDestroy releases the same list it took.
    SharedList * m_list = nullptr;

    void OnCreate (void *) override {
        // A button without the close style counts as the contents button.
        m_list = FrameTestStyles(m_frameId, BOOK_BUTTON_STYLE_CLOSE) ? &s_imgListClose : &s_imgListToc;
        m_list->Use();
    }
    void OnDestroy () override { m_list->Release(); }
    // The book's art stands in for the button's own background.
    bool Other (const FrameMsgHdr & hdr, void *, void *, int32_t *) { return hdr.msgId == FRAME_MSG_ADD_ELEMENT; }

    // The image drawn depends on the enabled and hover state, so a change of either has to trigger
    // a repaint.
    void OnEnable (bool) override { FrameInvalidate(m_frameId); }
    void OnMouseOver (bool) override { FrameInvalidate(m_frameId); }
    void OnPaintLayers (const FrameMsgUpdateContent & update) override {
        if (!(update.invalidLayers & 1) || !m_list->list)
            return;
        // Disabled and pushed share image 2, and both win over hovering (image 1); image 0 is the
        // idle look.
        const unsigned image = !FrameIsEnabled(m_frameId) || CtlBtnIsPushed(m_frameId) ? 2 : FrameIsMouseOver(m_frameId) ? 1
                                                                                                                         : 0;
        FrameAddImageContent(m_frameId, update.rect, m_list->list, image, 0, nullptr);
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        // Matches the list's cell size, so a button laid out at its measured size shows the art
        // unscaled.
        if (m.size)
            *m.size = { 64, 36 };
    }
    static void ClassQuery (FrameClassQuery & q) {
        if (q.baseParam)
            *q.baseParam = nullptr;
    }
};

// A button whose picture is a cell of a three-column sheet. The owner picks the row by message;
// the column follows the mouse unless the owner fixes that too.
class CBkStateButton : public UiCtlInstance {
public:
    // The MOUSE value is a marker, not a column: it makes Image work the column out from the
    // button's state. Other values are used as the column number.
    uint32_t m_column = BOOK_STATE_COLUMN_MOUSE;
    uint32_t m_row = BOOK_STATE_ROW_NONE;

    void OnCreate (void *) override { s_imgList.Use(); }
    void OnDestroy () override { s_imgList.Release(); }
    // The book's art stands in for the button's own background.
    bool Other (const FrameMsgHdr & hdr, void *, void *, int32_t *) { return hdr.msgId == FRAME_MSG_ADD_ELEMENT; }

    void OnEnable (bool) override { FrameInvalidate(m_frameId); }
    void OnMouseOver (bool) override { FrameInvalidate(m_frameId); }
    // Returns the sheet cell to draw, or -1 for none. BookStateButtonImage gets the same answer
    // through a message, so what it reports matches what is painted.
    int32_t Image () const {
        uint32_t column = m_column;
        if (column == BOOK_STATE_COLUMN_MOUSE)
            column = !FrameIsEnabled(m_frameId) || CtlBtnIsPushed(m_frameId) ? 2 : FrameIsMouseOver(m_frameId) ? 1
                                                                                                               : 0;
        // Row 2 while hovered gives 1 + 3 * 2 = 7, and row 4 while pushed gives 14, the last cell.
        // Row 5 starts at 15, which is past the sheet and becomes -1, so nothing is drawn.
        const uint32_t index = column + 3 * m_row;
        return index > 14 ? -1 : (int32_t)index;
    }
    void OnPaintLayers (const FrameMsgUpdateContent & update) override {
        const int32_t image = Image();
        if (!(update.invalidLayers & 1) || image < 0 || !s_imgList.list)
            return;
        // The art spills over the button's own box: the 22 by 22 measured size grows by 5 on the
        // low sides and 6 on the high sides, to 33 by 33.
        const MathRect r = { update.rect.x0 - 5, update.rect.y0 - 5, update.rect.x1 + 6, update.rect.y1 + 6 };
        FrameAddImageContent(m_frameId, r, s_imgList.list, (unsigned)image, 0, nullptr);
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { 22, 22 };
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * b = static_cast<CBkStateButton *>(Ptr(hdr));
        if (hdr.msgId == BOOK_STATE_MSG_COLUMN || hdr.msgId == BOOK_STATE_MSG_ROW) {
            (hdr.msgId == BOOK_STATE_MSG_COLUMN ? b->m_column : b->m_row) = BkWord(msg);
            FrameInvalidate(hdr.frameId);
            return true;
        }
        return false;
    }
    static void ClassQuery (FrameClassQuery & q) {
        if (q.baseParam)
            *q.baseParam = nullptr;
    }
};

// A frame around a single picture child. The child holds the material; this frame loads it,
// reports the child's size as its own and centres the child.
class CBkImage : public UiCtlInstance {
public:
    FrameId Picture () const { return FrameGetChild(m_frameId, 0); }
    void OnCreate (void *) override {
        const FrameId picture = FrameCreate(m_frameId, 0x380, 0, CtlImgProc, nullptr, nullptr);
        FrameSetMouseFlags(picture, 0, 0xffffffffu);
    }
    // Loads the picture by file path or through the composite loader, then hands it to the child.
    // A failed load passes a null material on instead of returning early, so the child is still
    // updated.
    void Set (const BookImage & image) {
        HGrTexture texture = nullptr;
        if (image.fromFile) {
            wchar_t path[FILE_ID_PATH_CHARS];
            FileMakeIdPath(image.fileId, path);
            texture = GrTextureCreateFromFile(path, image.darkened ? 0x70 : 0x30);
        } else {
            texture = CompositeLoadUiTextureFile(image.fileId);
        }
        // The colour change has to come before the material is made and the texture handle is
        // closed. For file textures the darkened case also loads with different flags (0x70
        // instead of 0x30).
        if (texture && image.darkened)
            GrTextureAdjustColor(texture, 0, 1, 0, 0.3f, 0.8f);
        HGrMaterial material = texture ? MaterialOf(texture) : nullptr;
        HandleCloseSafe(texture);
        // A layout other than icon or picture leaves both values at zero.
        MathVec2 size{}, dims{};
        if (image.layout == BOOK_IMAGE_LAYOUT_ICON) {
            size = { 64, 64 };
            dims = { 1, 1 };
        } else if (image.layout == BOOK_IMAGE_LAYOUT_PICTURE) {
            // The picture uses part of its texture: 240 / 256 = 0.9375 and 330 / 512 = 0.64453125,
            // so the dims fit a 256 by 512 file. A file of another size would need other
            // fractions.
            size = { 240, 330 };
            dims = { 0.9375f, 0.64453125f };
        }
        CtlImgSetImage(Picture(), material, size, dims, { 0, 0 });
        // The child has been given the material by now, so this closes only the local handle; the
        // texture handle was closed the same way above.
        HandleCloseSafe(material);
        // The new picture can have another size, and this frame's measure and the child's position
        // both depend on it.
        FrameInvalidateLayout(m_frameId);
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        const MathVec2 size = BkMeasure(Picture(), layout.width, layout.height);
        // Centres the child at its measured size; a 64 wide icon in a 100 wide frame lands at x =
        // 18.
        BkPlace(Picture(), (layout.width - size.x) / 2, (layout.height - size.y) / 2, size.x, size.y);
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = BkMeasure(Picture(), m.width, m.height);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != BOOK_IMAGE_MSG_SET)
            return false;
        // A null record leaves the current picture as it is, yet the message still counts as
        // handled.
        if (msg)
            static_cast<CBkImage *>(Ptr(hdr))->Set(*static_cast<const BookImage *>(msg));
        return true;
    }
};

// A turn shadow for one art number. Making the number a template argument gives the left and right
// shadows separate classes, and so separate s_mirror flags.
template <unsigned ART>
class CBkShadow : public UiCtlInstance {
public:
    static inline uint32_t s_mirror; // one per class
    void OnPaintLayers (const FrameMsgUpdateContent & update) override {
        if (!(update.invalidLayers & 1) || !BookArtIsLoaded(ART))
            return;
        MathRect r = update.rect;
        // A rectangle whose x0 is greater than its x1 draws the art flipped left to right, so one
        // file serves both directions of a turn.
        if (s_mirror)
            std::swap(r.x0, r.x1);
        BookArtDraw(m_frameId, ART, r, 1, 1, 0);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != BOOK_SHADOW_MSG_MIRROR)
            return false;
        // Repaints only when the word differs from the stored one, so an owner may send it
        // repeatedly without cost.
        if (s_mirror != BkWord(msg)) {
            s_mirror = BkWord(msg);
            FrameInvalidate(hdr.frameId);
        }
        return true;
    }
};

// The style is a template argument, so each text style becomes its own frame class and needs no
// creation parameter.
template <uint32_t STYLE>
class CBkText : public UiCtlInstance {
public:
    void OnCreate (void *) override { FrameSetTextStyle(m_frameId, STYLE); }
};
class CBkTextMl : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        FrameSetTextStyle(m_frameId, 12);
        FrameSetMouseFlags(m_frameId, 0, 0xffffffffu);
    }
};

// The book's scroll bar: its arrows, track and thumb from the book's art.
constexpr uint32_t SCROLL_ARROWS = 329770;
constexpr uint32_t SCROLL_TRACK = 329771;
constexpr uint32_t SCROLL_THUMB = 329772;
// Belongs to the frame class, not to one scroll bar: made at class init, closed at class term and
// shared by the bars in between.
HFrameImageList s_btnImage;

// Skins the stock scroll control. Elements drawn here return 0, which keeps them from the base
// control; other elements, and the class messages after their work here, go on to FrameDefProc.
int32_t BkScrollSkinProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlScrollProc;
            break;
        case FRAME_MSG_CLASS_INIT:
            ASSERT(!s_btnImage);
            // Four 16 by 16 cells side by side in a 64 by 16 file.
            s_btnImage = FrameImageListCreate(0x11, TEX_OP, LIST_TEX_FLAGS, { 16, 16 }, { 64, 16 }, UiArtPath(SCROLL_ARROWS).chars, 4);
            break;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_btnImage);
            s_btnImage = nullptr;
            break;
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            const MathRect r = { e.rect[0], e.rect[1], e.rect[2], e.rect[3] };
            if (e.kind == CTL_SCROLL_ELEMENT_NEXT || e.kind == CTL_SCROLL_ELEMENT_PREV) {
                const int32_t index = CtlImageListGetIndex(hdr.frameId);
                // Cells 0 and 1 are the normal previous and next arrows, 2 and 3 their alternates.
                // Index 1 switches the next arrow to cell 3 and index 2 the previous arrow to cell
                // 2, so at most one arrow shows its alternate.
                const unsigned image = e.kind == CTL_SCROLL_ELEMENT_NEXT ? (index == 1 ? 3 : 1) : (index == 2 ? 2 : 0);
                if (s_btnImage)
                    FrameAddImageContent(hdr.frameId, r, s_btnImage, image, e.layer, e.model);
                return 0;
            }
            if (e.kind == CTL_SCROLL_ELEMENT_TRACK_NEXT) {
                const uint32_t whole[4] = { 0, 0, 16, 16 };
                FrameAddArtContent(hdr.frameId, r, UiArtPath(SCROLL_TRACK).chars, { 16, 16 }, whole, TEX_OP, 0, e.layer, e.model);
                return 0;
            }
            if (e.kind == CTL_SCROLL_ELEMENT_TRACK_PREV) {
                // This element gets the thumb art, cut into a grid of thirds, whereas the track
                // above is drawn from its whole 16 by 16 image.
                FrameAddArtGridContentThirds(hdr.frameId, r, UiArtPath(SCROLL_THUMB).chars, { 16, 16 }, TEX_OP, 0, e.layer, e.model);
                return 0;
            }
            break;
        }
        case CTL_SCROLL_MSG_GET_METRICS:
            // The same 16 units as the arrow cells, so the bar's parts line up with the art.
            if (result)
                *static_cast<CtlScrollMetrics *>(result) = { 16, 16 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// A normal view except that, when asked for its scroll bar class, it names the skinned one above.
class CBkView : public UiCtlInstance {
public:
    static bool Private (const FrameMsgHdr & hdr, void *, void * result, int32_t *) {
        if (hdr.msgId != CTL_VIEW_MSG_GET_SCROLL_CLASS || !result)
            return false;
        *static_cast<FrameProc *>(result) = BkScrollSkinProc;
        return true;
    }
};

} // namespace

// Replaces whatever set was loaded before. It has to run before art is drawn or fetched; until
// then the draw calls do nothing and BookArtGetMaterial returns null.
void BookArtCreate (uint32_t bookType) {
    BookArtDestroy();
    s_artManager = new ArtManager{};
    for (unsigned file = 0; file < ART_FILES; ++file) {
        // The range test must come first, since shifting a 32-bit value by 32 or more is
        // undefined.
        if (bookType >= 32 || !(s_artFiles[file].types & (1u << bookType)))
            continue;
        HGrTexture texture = GrTextureCreateFromFile(UiArtPath(s_artFiles[file].fileId).chars, 0x30);
        if (!texture) {
            // A missing file costs only its own slot; the rest of the set still loads.
            LogMsg(1, "Book: art %u (file %u) did not load", file, s_artFiles[file].fileId);
            continue;
        }
        s_artManager->m_materials[file] = MaterialOf(texture);
        HandleClose(texture);
    }
}

void BookArtDestroy () {
    if (!s_artManager)
        return;
    // Slots of rows that this book type does not use are still null here, hence HandleCloseSafe
    // and not HandleClose.
    for (HGrMaterial & material : s_artManager->m_materials)
        HandleCloseSafe(material);
    delete s_artManager;
    s_artManager = nullptr;
}

bool BookArtIsLoaded (unsigned file) {
    return s_artManager && file < ART_FILES && s_artManager->m_materials[file];
}

// Returns a duplicate handle that the caller must close. The set keeps its own, so the caller's
// material outlives BookArtDestroy.
HGrMaterial BookArtGetMaterial (unsigned file) {
    if (!BookArtIsLoaded(file)) {
        LogMsg(1, "Book: art %u is not loaded for the book shown", file);
        return nullptr;
    }
    return HandleDuplicateAs(s_artManager->m_materials[file]);
}

// Answers from the table alone, so the size is known even when the file is not loaded.
BookArtDims BookArtGetDims (unsigned file) {
    if (file >= ART_FILES)
        return { 0, 0 };
    return { (float)s_artFiles[file].width, (float)s_artFiles[file].height };
}

// Draws with the set's own handle and takes no duplicate. Art that is not loaded is skipped
// without a log line, so painters may call this for any book type.
void BookArtDraw (FrameId frameId, unsigned file, const MathRect & rect, float u, float v, uint32_t layer) {
    if (!BookArtIsLoaded(file))
        return;
    FrameAddMaterialContent(frameId, rect, s_artManager->m_materials[file], { u, v }, { 0, 0 }, layer, nullptr);
}

void BookArtAddCorner (FrameId frameId, bool left, const MathRect & rect) {
    // y grows upward: the corner sits at the page's top edge.
    const float top = rect.y1;
    // Both corners are 64 by 64, from top - 66 to top - 2. The left one runs from x0 + 60 back to
    // x0 - 4, which mirrors the art and lets it hang 4 units over the page edge; with x0 = 0 that
    // is 60 down to -4.
    MathRect r = left ? MathRect{ rect.x0 + 60, top - 66, rect.x0 - 4, top - 2 } : MathRect{ rect.x1 - 64, top - 66, rect.x1, top - 2 };
    BookArtDraw(frameId, ART_CORNER, r, 1, 1, 1);
}

// Returns -1 for an invalid frame, for a frame of another class and for a state button that
// currently draws nothing.
int32_t BookStateButtonImage (FrameId button) {
    if (!FrameIsValid(button) || !FrameHasClass(button, BkStateButtonProc))
        return -1;
    int32_t image = -1;
    FrameSendMessage(button, FRAME_MSG_EX + 20, nullptr, &image);
    return image;
}

// Shared helpers.
bool BkShow (FrameId frameId, bool show) {
    // The result tells the caller whether visibility really changed, so it can do follow-up work
    // only then.
    if (!frameId || FrameIsShown(frameId) == show)
        return false;
    FrameShow(frameId, show);
    return true;
}

FrameId BkCreateText (FrameId parent, uint32_t style, int32_t childId, FrameProc proc, const wchar_t coded[]) {
    return FrameCreate(parent, style, childId, proc, const_cast<wchar_t *>(coded), nullptr);
}

void BkSetText (FrameId text, const wchar_t coded[]) {
    if (!text)
        return;
    // Single-line and multi-line text controls have different setters, so the frame's class
    // decides. A null string becomes the shared empty-text entry in both cases.
    if (FrameHasClass(text, CtlTextMlProc))
        CtlTextMlSetCodedText(text, coded ? coded : TextEncode(CONST_BOOK_TEXT_NONE));
    else
        CtlTextSetCodedText(text, coded ? coded : TextEncode(CONST_BOOK_TEXT_NONE));
}

const wchar_t * BkNumberText (unsigned n) {
    return TextEncodeFormat(4, 1, n, 0);
}

void BkPlace (FrameId frameId, float x, float y, float width, float height) {
    if (frameId)
        FrameSetRect(frameId, { x, y }, { width, height });
}

MathVec2 BkMeasure (FrameId frameId, float width, float height) {
    // A missing frame measures as zero, so layout code can add up sizes without testing each
    // child.
    MathVec2 size{};
    if (frameId)
        FrameMeasure(&size, frameId, { width, height });
    return size;
}

void BkSetImage (FrameId image, uint32_t fromFile, uint32_t fileId, uint32_t layout, bool darkened) {
    // The record lives on the stack. That works because CBkImage::Set copies out what it needs
    // before the send returns and keeps no pointer to it.
    BookImage record = { fromFile, fileId, layout, darkened ? 1u : 0u };
    FrameSendMessage(image, BOOK_IMAGE_MSG_SET, &record, nullptr);
}

// The list wraps an entry's own notification: value holds a pointer to the inner record. Only its
// ids 6 and 7 pass on, with the entry's child id as the value; the cipher contents use the page
// number as that id, so the book receives a page.
void BkForwardEntryNotify (FrameId page, int32_t viewChild, const FrameNotify & n) {
    if (n.childId != viewChild || n.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !n.value)
        return;
    const auto * entry = reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
    if (entry->notifyId == 6 || entry->notifyId == 7)
        FrameNotifyParent(page, entry->notifyId, (uint32_t)entry->childId, nullptr);
}

void BkDragCursor (FrameId frameId, bool accepted) {
    if (accepted) {
        FrameSetCursorImage(frameId, UiArtPath(9075).chars, { 0, 0 });
    } else {
        FrameSetCursorImage(frameId, UiArtPath(8957).chars, { 0, 0 });
        FrameSetCursorFile(frameId, UiArtPath(89820).chars);
    }
}

int32_t BkButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkButton>(hdr, msg, result, CtlBtnProc);
}
int32_t BkStateButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Answered here, ahead of the shared instance code, and only while the instance pointer
    // exists, because Image reads the object's fields.
    if (hdr.msgId == FRAME_MSG_EX + 20 && hdr.param && *hdr.param) {
        if (result)
            *static_cast<int32_t *>(result) = static_cast<CBkStateButton *>(UiCtlInstance::Ptr(hdr))->Image();
        return 0;
    }
    return BkInstanceProc<CBkStateButton>(hdr, msg, result, CtlBtnProc);
}
int32_t BkImageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkImage>(hdr, msg, result);
}
int32_t BkViewProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkView>(hdr, msg, result, UiCtlViewProc);
}
// Left and right are separate instantiations, so mirroring one does not affect the other.
int32_t BkShadowLeftProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkShadow<ART_SHADOW_LEFT>>(hdr, msg, result);
}
int32_t BkShadowRightProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkShadow<ART_SHADOW_RIGHT>>(hdr, msg, result);
}
int32_t BkText12Proc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkText<12>>(hdr, msg, result, CtlTextProc);
}
int32_t BkText13Proc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkText<13>>(hdr, msg, result, CtlTextProc);
}
int32_t BkText14Proc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkText<14>>(hdr, msg, result, CtlTextProc);
}
int32_t BkTextMl12Proc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkTextMl>(hdr, msg, result, CtlTextMlProc);
}
