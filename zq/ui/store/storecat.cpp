// The category tabs and the product list panel of the catalogue.
#include "zq/ui/store/store.h"
#include "zq/ui/store/storetest.h"

#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"

namespace {

// Interface message of the mission client: its four values changed.
constexpr uint32_t UI_MSG_MISSION_VALUES = 0x10000006;
constexpr unsigned TABS = 2;
// Tab 0 shows category 1, tab 1 category 0.
constexpr unsigned CategoryOfTab (unsigned tab) {
    return tab == 0 ? 1 : 0;
}
constexpr unsigned NO_CATEGORY = 2;

StoreShop * GetShop () {
    StoreShop * shop = nullptr;
    FrameBroadcast(STORE_MSG_GET_SHOP, nullptr, &shop);
    return shop;
}

class CategoriesInstance : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        for (unsigned i = 0; i < TABS; ++i)
            FrameCreate(m_frameId, i == 0 ? 0x10300 : 0x1300, (int32_t)i, StoreTabProc, const_cast<wchar_t *>(TextEncode(STORE_TEXT_CATEGORY[CategoryOfTab(i)])), nullptr);
    }
    void OnPaintLayers (const FrameMsgUpdateContent & m) override {
        const uint32_t area[4] = { 0, 0, 256, 66 };
        FrameAddArtContent(m_frameId, m.client, UiArtPath(200548).chars, { 256, 64 }, area, 7, 0, 4, nullptr);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.notifyId != 6 || n.childId < 0 || n.childId >= (int32_t)TABS)
            return;
        UiPlayClickSound();
        for (unsigned i = 0; i < TABS; ++i) {
            if (const FrameId tab = FrameGetChild(m_frameId, (int32_t)i))
                FrameSendMessage(tab, STORE_TAB_MSG_CHECK, reinterpret_cast<void *>((uintptr_t)(i == (unsigned)n.childId)), nullptr);
        }
        FrameBroadcast(STORE_MSG_SHOW_CATEGORY, reinterpret_cast<void *>((uintptr_t)CategoryOfTab((unsigned)n.childId)), nullptr);
    }
    void OnLayout (const FrameMsgLayout & m) override {
        MathRect area = { 0, 0, m.width, m.height };
        for (unsigned i = 0; i < TABS; ++i) {
            FrameMarginsConsume(50, FRAME_MARGINS_RIGHT, &area);
            if (const FrameId tab = FrameGetChild(m_frameId, (int32_t)i))
                FrameMarginsPlace(tab, 200, &area, nullptr);
        }
    }
};

class ListInstance : public UiCtlInstance {
public:
    MathSpring1 m_slide = { 0.125f, { 0 }, { 0 }, { 0 } };
    unsigned m_category = NO_CATEGORY;
    int m_chosen = -1;
    unsigned m_rebuilds = 0;

    FrameId View () const { return FrameGetChild(m_frameId, 0); }
    void OnCreate (void *) override {
        const FrameId view = FrameCreate(m_frameId, 0x20300, 0, UiCtlViewProc, nullptr, nullptr);
        if (FrameIsValid(view)) {
            CtlViewSetHeader(view, 0x300, StoreListHeaderProc, nullptr);
            CtlViewSetPage(view, 0x300, CtlFrameListProc, nullptr);
        }
        static const uint32_t s_subscriptions[] = { FRAME_MSG_PRE_DRAW, UI_MSG_MISSION_VALUES, STORE_MSG_CATEGORY_SHOWN, STORE_MSG_SELECT_ITEM,
            STORE_MSG_ITEM_ADDED, STORE_MSG_ITEM_REMOVED, STORE_MSG_COUNT_CHANGED, STORE_MSG_REGION_CHECKED };
        for (uint32_t msg : s_subscriptions)
            FrameSubscribe(m_frameId, msg);
    }
    void Header (unsigned category) {
        if (const FrameId view = View()) {
            if (const FrameId header = CtlViewGetHeader(view))
                FrameSendMessage(header, FRAME_MSG_EX, reinterpret_cast<void *>((uintptr_t)category), nullptr);
        }
    }
    void Rebuild (bool keepScroll) {
        if (m_category == NO_CATEGORY)
            return;
        ++m_rebuilds;
        const FrameId view = View();
        if (!view)
            return;
        CtlViewScrollData scroll = {};
        if (keepScroll)
            CtlViewGetScrollDataV(view, &scroll);
        const FrameId page = CtlViewGetPage(view);
        if (page)
            FrameSendMessage(page, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        CtlViewSetScrollPosV(view, 0);
        unsigned first = 0, last = 0;
        ConstStoreGetCategory(m_category, &first, &last);
        const StoreShop * shop = GetShop();
        for (unsigned p = first; p <= last && shop && page; ++p) {
            if (StoreShopIsListed(*shop, p))
                CtlFrameListAddItem(page, 0x300, (int32_t)p, StoreDetailsProc, nullptr);
        }
        Header(m_category);
        if (keepScroll)
            CtlViewSetScrollPosV(view, scroll.pos);
    }
    void OnPreDraw (const FrameMsgPreDraw & m) override {
        if (!(m.renderSeconds > 0))
            return;
        MathSpringUpdate1(&m_slide, m.renderSeconds);
        if (m_slide.target[0] == 0 && m_slide.position[0] < 0.01f) {
            m_slide.target[0] = 1;
            Rebuild(false);
        }
        MathVec2 root;
        FrameGetRootSize(&root);
        if (const FrameId view = View()) {
            MathVec2 pos, size, parent;
            uint32_t align;
            FrameGetRects(view, &pos, &size, &parent, &align);
            FrameSetPos(view, { 10, root.y * m_slide.position[0] - root.y });
        }
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * l = static_cast<ListInstance *>(UiCtlInstance::Ptr(hdr));
        switch (hdr.msgId) {
            case STORE_MSG_CATEGORY_SHOWN: {
                const unsigned c = (unsigned)reinterpret_cast<uintptr_t>(msg);
                if (c == l->m_category)
                    return true;
                l->m_category = c;
                if (l->m_slide.target[0] != 0) {
                    l->m_slide.target[0] = 0;
                    l->Header(NO_CATEGORY);
                }
                return true;
            }
            case STORE_MSG_SELECT_ITEM:
                l->m_chosen = (int)reinterpret_cast<intptr_t>(msg);
                return true;
            case STORE_MSG_ITEM_ADDED:
            case STORE_MSG_ITEM_REMOVED:
            case STORE_MSG_COUNT_CHANGED:
            case UI_MSG_MISSION_VALUES:
                l->Rebuild(true);
                return true;
            case STORE_MSG_REGION_CHECKED:
                l->Rebuild(false);
                return true;
            case STORE_LIST_MSG_GET_INFO:
                if (result)
                    *static_cast<StoreListInfo *>(result) = { (int)l->m_category, l->m_chosen, l->m_slide.position[0], l->m_slide.target[0], l->m_rebuilds };
                return true;
            default:
                return false;
        }
    }
};

class ListHeaderInstance : public UiCtlInstance {
public:
    HGrMaterial m_material = nullptr;
    void OnCreate (void *) override {
        const FrameId title = FrameCreate(m_frameId, 0x300, 0, CtlTextProc, nullptr, nullptr);
        if (FrameIsValid(title)) {
            FrameSetTextStyle(title, 8);
            FrameSetOpacity(title, 0);
        }
        const FrameId picture = FrameCreate(m_frameId, 0x300, 1, CtlImgProc, nullptr, nullptr);
        m_material = StoreMaterialFromFile(UiArtPath(200559).chars, false);
        if (FrameIsValid(picture) && m_material)
            CtlImgSetImage(picture, m_material, { 16, 16 }, { 1, 1 }, { 0, 0 });
    }
    void OnDestroy () override {
        HandleCloseSafe(m_material);
        m_material = nullptr;
    }
    void OnLayout (const FrameMsgLayout & m) override {
        const float half = FrameGetTextHeight(m_frameId) / 2;
        MathRect area = { 0, 0, m.width, m.height };
        FrameMarginsConsume(half, FRAME_MARGINS_LEFT, &area);
        if (const FrameId title = FrameGetChild(m_frameId, 0))
            FrameMarginsPlace(title, 276, &area, nullptr);
        FrameMarginsConsume(half, FRAME_MARGINS_RIGHT, &area);
        if (const FrameId picture = FrameGetChild(m_frameId, 1))
            FrameMarginsPlace(picture, 304, &area, nullptr);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != FRAME_MSG_EX)
            return false;
        const unsigned c = (unsigned)reinterpret_cast<uintptr_t>(msg);
        const FrameId title = FrameGetChild(hdr.frameId, 0);
        if (!title)
            return true;
        if (c >= CONST_STORE_CATEGORIES)
            FrameFade(title, 1, 0, 0.125f, FRAME_FADE_FROM_SOURCE);
        else {
            FrameFade(title, 0, 1, 0.125f, FRAME_FADE_FROM_SOURCE);
            CtlTextSetCodedText(title, TextEncode(STORE_TEXT_CATEGORY[c]));
        }
        return true;
    }
};

} // namespace

int32_t StoreCategoriesProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CategoriesInstance>(hdr, msg, result);
}

int32_t StoreListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<ListInstance>(hdr, msg, result);
}

int32_t StoreListHeaderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<ListHeaderInstance>(hdr, msg, result);
}
