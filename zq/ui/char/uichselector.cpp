// The strip of character cards of the character selection, on the card
// carousel: a card a slot, a character's face rendered from its preview
// model over the art of the region it was last in, an empty slot's the
// plain card art.
#include "zq/ui/char/uichselect.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/ui/char/uichmodel.h"
#include "zq/ui/char/uichsummary.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/uicardselect.h"

#include <cmath>

namespace {

constexpr uint32_t CARD_ART_FILE = 164398;
// Sizes both m_targets and m_faces and is the modulus of the turn in OnPreDraw, so up to eight
// cards can be rendered in one frame before a target is used twice.
constexpr unsigned TARGETS = 8;
constexpr unsigned TARGET_SIZE = 128;
constexpr unsigned DEVICE_CAPS_METRIC = 19;
constexpr uint32_t DEVICE_CAP_TARGETS = 0x80000;
constexpr uint32_t LAYER_FLAGS = 384;
constexpr uint32_t MATERIAL_FLAGS = 448;
constexpr uint32_t LOOK_AT_KEY = 0x9A20;
// The full angle in radians, about 12 degrees; Render halves it before taking the tangent.
constexpr float FIELD_OF_VIEW = 0.21055f;
// Also a real index into the background table, so it must stay below REGIONS: every lookup that
// fails ends on this entry.
constexpr unsigned REGION_UNKNOWN = 7;
constexpr unsigned REGIONS = 27;
// The bound UiChSelectorRegion checks before it indexes the mission constants with a map id read
// from a character's summary.
constexpr unsigned MAPS = 877;

// Handed to GrGeosetCreate as raw vertex memory described by QUAD_FVF, so the order and type of
// the fields and that format must change together.
struct QuadVertex {
    float x, y, z, u, v;
};
constexpr uint32_t QUAD_FVF = 0x101;

// Takes over the caller's texture handle and closes it whether or not the material could be made.
// A caller that still needs the texture must pass a duplicate, as MakeTargets does. A null texture
// gives a null material, so a failed texture creation can be passed straight in.
HGrMaterial MaterialOf (HGrTexture texture) {
    if (!texture)
        return nullptr;
    const uint32_t op = 7, flags = LAYER_FLAGS;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, MATERIAL_FLAGS, 0);
    HandleClose(texture);
    return material;
}

// Null means the file is absent, or the texture or material could not be made; both callers then
// fall back to a solid colour.
HGrMaterial LoadArt (uint32_t fileId, uint32_t loadFlags) {
    // Art the archive does not hold yet would draw nothing.
    if (!ArchiveHasFile(nullptr, fileId, 0))
        return nullptr;
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(fileId, path);
    return MaterialOf(GrTextureCreateFromFile(path, loadFlags));
}

// The card background: the square (-1, -1) to (1, 1) at depth 0; a plain
// one when the region's art is missing.
HGrModel MakeBackground (uint32_t fileId) {
    HGrMaterial material = LoadArt(fileId, 0);
    if (!material) {
        const uint32_t plain = 0xff404858;
        material = MaterialOf(GrTextureCreateSolid(&plain));
    }
    if (!material)
        return nullptr;
    // The corners run bottom left, top left, bottom right, top right, with v at 0 on the top edge
    // so the picture stands upright. The two triangles 0-1-2 and 2-1-3 share the diagonal from top
    // left to bottom right.
    const QuadVertex v[4] = { { -1, -1, 0, 0, 1 }, { -1, 1, 0, 0, 0 }, { 1, -1, 0, 1, 1 }, { 1, 1, 0, 1, 0 } };
    const uint16_t indices[6] = { 0, 1, 2, 2, 1, 3 };
    HGrGeoset geoset = GrGeosetCreate(4, QUAD_FVF, v, 6, indices, 0);
    HGrModel model = geoset ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    // The geoset and material handles are dropped whether or not the model was made; the caller
    // owns just the returned model.
    HandleCloseSafe(geoset);
    HandleClose(material);
    if (model) {
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(model, 0);
    }
    return model;
}

constexpr uint32_t STRIP_ART_FILE = 200570;
constexpr float STRIP_HEIGHT = 256;
constexpr float STRIP_PART = 502;
constexpr float STRIP_U0 = 1.0f / 1024;
// Equal to 502/512, the same 502 as STRIP_PART.
constexpr float STRIP_U1 = 0.98046875f;

// The strip of art along the top of the selector: a left part, its mirror
// on the right and the column between them stretched across the middle;
// a frame too narrow for both parts shows half of each.
HGrModel MakeStrip (float width, float height) {
    // Written as !(x > 0) so that a NaN size is turned away along with zero and negative ones.
    if (!ArchiveHasFile(nullptr, STRIP_ART_FILE, 0) || !(width > 0) || !(height > 0))
        return nullptr;
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(STRIP_ART_FILE, path);
    HGrTexture texture = GrTextureCreateFromFile(path, 48);
    if (!texture)
        return nullptr;
    const uint32_t op = 7, flags = 402;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 992, 0);
    HandleClose(texture);
    if (!material)
        return nullptr;
    // At width 1200 the parts cover 0 to 502 and 698 to 1200, with the middle stretched over 502
    // to 698. At width 800 the frame is narrow: each part is 400 wide and uEnd is 400/502, about
    // 0.797, so the art is cropped rather than squeezed.
    const bool narrow = width < 2 * STRIP_PART;
    const float part = narrow ? width / 2 : STRIP_PART;
    const float uEnd = narrow ? (width / 2) / STRIP_PART : STRIP_U1;
    // Here y grows upwards: in a frame 536 high the strip spans 280 to 536.
    const float y0 = height - STRIP_HEIGHT, y1 = height, v0 = 511.0f / 512, v1 = 1.0f / 512;
    const float xs[3][2] = { { 0, part }, { part, width - part }, { width - part, width } };
    // The middle quad has the same u on both sides, which repeats a single column of the art
    // across it; the right quad runs its u backwards to mirror the left.
    const float us[3][2] = { { STRIP_U0, uEnd }, { STRIP_U1, STRIP_U1 }, { uEnd, STRIP_U0 } };
    QuadVertex v[12];
    uint16_t indices[18];
    for (unsigned q = 0; q < 3; ++q) {
        v[q * 4 + 0] = { xs[q][0], y0, 0, us[q][0], v0 };
        v[q * 4 + 1] = { xs[q][0], y1, 0, us[q][0], v1 };
        v[q * 4 + 2] = { xs[q][1], y0, 0, us[q][1], v0 };
        v[q * 4 + 3] = { xs[q][1], y1, 0, us[q][1], v1 };
        const uint16_t b = (uint16_t)(q * 4);
        const uint16_t quad[6] = { b, (uint16_t)(b + 1), (uint16_t)(b + 2), (uint16_t)(b + 2), (uint16_t)(b + 1), (uint16_t)(b + 3) };
        for (unsigned k = 0; k < 6; ++k)
            indices[q * 6 + k] = quad[k];
    }
    const unsigned quads = narrow ? 2 : 3;
    // A narrow strip has no middle: its two parts meet.
    if (narrow) {
        // The right part's vertices, 8 to 11, move over the unused middle's, 4 to 7. The first
        // twelve indices refer to vertices 0 to 7, so a count of two quads then draws left and
        // right.
        for (unsigned k = 0; k < 4; ++k)
            v[4 + k] = v[8 + k];
    }
    HGrGeoset geoset = GrGeosetCreate(quads * 4, QUAD_FVF, v, quads * 6, indices, 0);
    HGrModel model = geoset ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(geoset);
    HandleClose(material);
    if (model) {
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(model, 0);
    }
    return model;
}

// One occupied slot. It owns its background and one reference to its preview, both given up in the
// destructor, so cards are held by pointer and not copied. The info is the selector's own copy,
// which a rename edits. The two arrays are work lists that Render empties and refills.
struct UiCharCard {
    HGrModel background = nullptr;
    UiCharModel * preview = nullptr;
    CharacterInfo info = {};
    TArray<HGrModel> models{ 64 };
    TArray<MathVec3> points{ 21 };

    ~UiCharCard() {
        HandleCloseSafe(background);
        UiCharModelRelease(preview);
    }
};

// Keeps the characters while the child carousel keeps the cards on screen; the two are tied
// together by index alone. Messages from the parent change both lists in step, picks in the
// carousel go up to the parent with the character's name, and each pre-draw renders the visible
// characters into textures that are handed to the carousel as card materials.
class UiCharSelector : public UiCtlInstance {
public:
    // A null entry is an empty slot. It still takes an index, because position i here must be card
    // i of the carousel.
    TArray<UiCharCard *> m_cards{ 64 };
    HGrMaterial m_default = nullptr;
    // Advanced before use: from 0 the first render goes to target 1, and target 0 comes after
    // target 7.
    uint32_t m_nextTarget = 0;
    // m_faces[i] is the material that shows m_targets[i]; the selector owns a handle to each.
    HGrMaterial m_faces[TARGETS] = {};
    HGrTexture m_targets[TARGETS] = {};
    // True only once all eight targets and their materials exist and the normal target is back in
    // place; until then OnPreDraw does nothing.
    bool m_canRender = false;
    HGrModel m_strip = nullptr;

    ~UiCharSelector() override {
        Clear();
        HandleCloseSafe(m_default);
        HandleCloseSafe(m_strip);
        ReleaseTargets();
    }

    FrameId Carousel () const { return FrameGetChild(m_frameId, UICH_SELECTOR_CHILD_CAROUSEL); }

    // Copes with a half-filled set. The entries are nulled because the destructor calls this again
    // after a failed MakeTargets has already done so.
    void ReleaseTargets () {
        for (unsigned i = 0; i < TARGETS; ++i) {
            HandleCloseSafe(m_faces[i]);
            HandleCloseSafe(m_targets[i]);
            m_faces[i] = nullptr;
            m_targets[i] = nullptr;
        }
        m_canRender = false;
    }

    void Clear () {
        for (UiCharCard * card : m_cards)
            delete card;
        m_cards.ArraySetCount(0);
    }

    // All or nothing: each target is not just created but set and flushed once, to prove that the
    // device accepts it. The first failure stops the loop, and whatever was made is released.
    void MakeTargets () {
        if (!GrDeviceExists() || !(GrDeviceGetMetric(nullptr, DEVICE_CAPS_METRIC) & DEVICE_CAP_TARGETS))
            return;
        bool good = GrDeviceFlush(nullptr);
        for (unsigned i = 0; good && i < TARGETS; ++i) {
            m_targets[i] = GrTextureCreateRenderTarget({ TARGET_SIZE, TARGET_SIZE }, true);
            good = m_targets[i] && GrDeviceSetRenderTarget(nullptr, m_targets[i], true) && GrDeviceFlush(nullptr);
            // MaterialOf closes the handle it is given, so it gets a duplicate and m_targets keeps
            // its own for Render.
            if (good)
                m_faces[i] = MaterialOf(HandleDuplicateAs(m_targets[i]));
            good = good && m_faces[i];
        }
        // Done even when a target failed, since the device may still be pointed at one of the
        // textures.
        const bool restored = GrDeviceSetRenderTarget(nullptr, nullptr, true) && GrDeviceFlush(nullptr);
        m_canRender = good && restored;
        if (!m_canRender) {
            LogMsg(1, "Character cards keep their plain art: no render targets");
            ReleaseTargets();
        }
    }

    void OnCreate (void *) override {
        MakeTargets();
        // Needed before any card is added: the ADD message gives this material to the carousel,
        // and REMOVE puts it back.
        m_default = LoadArt(CARD_ART_FILE, 32);
        if (!m_default) {
            // Without its art a card is a plain grey one, still to be seen
            // and picked.
            LogMsg(1, "Character card art %u is missing: plain cards", CARD_ART_FILE);
            const uint32_t grey = 0xff505050;
            m_default = MaterialOf(GrTextureCreateSolid(&grey));
        }
        static const UiCardSelectParams params = { 0.4f, 0.4f, 0.0f, 1.0f, 1.0f, 8 };
        FrameCreate(m_frameId, FRAME_STYLE_FILL_PARENT, UICH_SELECTOR_CHILD_CAROUSEL, UiCardSelectProc, const_cast<UiCardSelectParams *>(&params), nullptr);
        FrameSubscribe(m_frameId, FRAME_MSG_PRE_DRAW);
    }

    // The strip's vertices are computed from the frame's width and height, so it is built anew on
    // each repaint of its layer and the previous model is closed first. If MakeStrip returns null,
    // m_strip is null too and no content is added.
    void OnPaintLayers (const FrameMsgUpdateContent & m) override {
        if (!(m.invalidLayers & 2))
            return;
        HandleCloseSafe(m_strip);
        m_strip = MakeStrip(m.width, m.height);
        if (m_strip) {
            HGrModel strip = m_strip;
            FrameAddModelContent(m_frameId, 1, &strip, 1);
        }
    }

    void OnShow (bool shown) override {
        if (shown)
            FrameSendMessage(Carousel(), UI_CARDSELECT_MSG_RESTART, nullptr, nullptr);
    }

    // An index past the list, or one of an empty slot, is reported with a null name but still with
    // its slot number, so the parent can tell which empty slot was picked. The name points into
    // the card and lasts only as long as the card does; a parent that wants to keep it must copy
    // it.
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId != UICH_SELECTOR_CHILD_CAROUSEL || n.notifyId != UI_CARDSELECT_NOTIFY_SELECT || !n.param)
            return;
        const auto * note = static_cast<const UiCardSelectNote *>(n.param);
        const UiCharCard * card = note->index < m_cards.Count() ? m_cards[note->index] : nullptr;
        UiChSelectorChoice choice = { card ? card->info.characterName : nullptr, note->value, (int32_t)note->index };
        FrameNotifyParent(m_frameId, UICH_SELECTOR_NOTIFY_CHOICE, 0, &choice);
    }

    // Gives -1 for a null name or no match. Empty slots are skipped, and of two equal names the
    // lower index wins.
    int32_t Find (const wchar_t name[]) const {
        for (unsigned i = 0; name && i < m_cards.Count(); ++i)
            if (m_cards[i] && !StrCmp(m_cards[i]->info.characterName, name, GC_CHARACTER_CHARS))
                return (int32_t)i;
        return -1;
    }

    // Needs an occupied slot, a target below TARGETS and m_canRender set. It works in two passes:
    // first the transforms are bound to the models, the background under a flat projection and the
    // character under the camera, then all of them are drawn into the target.
    void Render (unsigned index, unsigned target) {
        UiCharCard & card = *m_cards[index];
        card.points.ArraySetCount(0);
        UiCharModelGetAttachPoints(card.preview, LOOK_AT_KEY, &card.points, nullptr);
        // Without an attach point the camera aims 60 units above the model's origin; up is
        // negative z here, as the look-at call shows.
        const MathVec3 look = card.points.Count() ? card.points[0] : MathVec3{ 0, 0, -60 };
        // The eye sits about 81.9 units from the look point and, with z pointing down, a little
        // below it, so the face is seen slightly from underneath.
        const MathVec3 eye = { look.x, look.y + 77.07708f, look.z + 27.72773f };
        // Half the width of the view at distance 1000: tan(0.105275) * 1000 is about 105.7. The
        // 1000 must match the one given to GrTransformFrustum. At the look point, 81.9 units away,
        // the picture is about 17.3 units across.
        const float l = std::tan(FIELD_OF_VIEW * 0.5f) * 1000;
        card.models.ArraySetCount(0);
        UiCharModelGetModels(card.preview, &card.models);
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        if (card.background) {
            // The background fills the face whatever the camera.
            GrTransformOrtho(GR_TRANSFORM_PROJECTION, { -1, -1, 1, 1 }, 1);
            GrTransformTranslate(GR_TRANSFORM_VIEW, { 0, 0, 0.5f });
            // Bound before the matrices are reset, as the camera set up below is not meant for the
            // background.
            GrModelBindTransform(card.background);
            GrTransformIdentity(GR_TRANSFORM_PROJECTION);
            GrTransformIdentity(GR_TRANSFORM_VIEW);
        }
        GrTransformFrustum(GR_TRANSFORM_PROJECTION, { -l, -l, l, l }, 1000);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, look, { 0, 0, -1 });
        MathVec3 at = {}, dir = {};
        // Takes the view position and direction at the centre of the picture from the matrices
        // just set, so it must come before they are popped. The model code gets them through
        // ModelSetView, and ModelPopView at the end gives other models their own view back.
        GrTransformUnproject(&at, 0, 0, false);
        GrTransformUnprojectDir(&dir, 0, 0);
        ModelPushView();
        ModelSetView(at.x, at.y, at.z, dir.x, dir.y, dir.z);
        if (card.models.Count())
            GrModelBindTransforms(card.models.Count(), card.models.Ptr());
        GrTransformPop(GR_TRANSFORM_VIEW);
        GrTransformPop(GR_TRANSFORM_PROJECTION);
        const uint32_t clear = 0;
        // Sends off what is already queued before the target changes; the flush after drawing does
        // the same for the card before the normal target returns.
        GrDeviceFlush(nullptr);
        // If the target cannot be set, this drawing is skipped but the view is still popped below,
        // so the pushes and pops stay balanced.
        if (GrDeviceSetRenderTarget(nullptr, m_targets[target], true)) {
            GrDeviceSetViewport(nullptr, { 0, 0, 1, 1 });
            GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &clear);
            if (card.background)
                GrDeviceRenderModels(nullptr, 1, &card.background, 0);
            if (card.models.Count())
                GrDeviceRenderModels(nullptr, card.models.Count(), card.models.Ptr(), 0);
            GrDeviceFlush(nullptr);
            GrDeviceSetRenderTarget(nullptr, nullptr, true);
        }
        GrDeviceFlush(nullptr);
        ModelPopView();
        card.models.ArraySetCount(0);
    }

    // Empty and hidden cards use up no target. With seven visible characters the first frame takes
    // targets 1 to 7 and the next starts with 0, then 1. A card's target thus changes between
    // frames, which is why its material is sent again after each render.
    void OnPreDraw (const FrameMsgPreDraw &) override {
        if (!m_canRender || !FrameIsShown(m_frameId))
            return;
        const FrameId carousel = Carousel();
        for (unsigned i = 0; i < m_cards.Count(); ++i) {
            if (!m_cards[i])
                continue;
            uint32_t visible = 0;
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_IS_VISIBLE, reinterpret_cast<void *>((uintptr_t)i), &visible);
            if (!visible)
                continue;
            m_nextTarget = (m_nextTarget + 1) % TARGETS;
            Render(i, m_nextTarget);
            const UiCardSelectMaterial face = { i, m_faces[m_nextTarget] };
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_SET_MATERIAL, const_cast<UiCardSelectMaterial *>(&face), nullptr);
        }
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer);
};

// Returns true for the selector's own messages, with 0 left in answer, and false for any other.
bool UiCharSelector::Private(const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
    auto & s = *static_cast<UiCharSelector *>(UiCtlInstance::Ptr(hdr));
    *answer = 0;
    const FrameId carousel = s.Carousel();
    switch (hdr.msgId) {
        case UICH_SELECTOR_MSG_ADD: {
            const auto * pair = static_cast<const UiChSlotPair *>(msg);
            UiCharCard * card = nullptr;
            // A null pair, null info or empty name all mean an empty slot. The null card is still
            // appended and the carousel still gets a card, or the indices of the two lists would
            // drift apart.
            if (pair && pair->info && pair->info->characterName[0]) {
                card = new UiCharCard;
                card->info = *pair->info;
                // The card takes a reference of its own, which its destructor releases.
                card->preview = pair->model;
                if (card->preview)
                    UiCharModelAddRef(card->preview);
                card->background = MakeBackground(UiChSelectorBackgroundFile(UiChSelectorRegion(card->info)));
            }
            s.m_cards.ArrayAdd(card);
            // Each card starts with the default art; OnPreDraw swaps in a rendered face once the
            // card is visible and targets exist.
            const UiCardSelectAdd add = { 1, s.m_default, 0, 0, 1, 1 };
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_ADD, const_cast<UiCardSelectAdd *>(&add), nullptr);
            return true;
        }
        case UICH_SELECTOR_MSG_CLEAR:
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_CLEAR, nullptr, nullptr);
            s.Clear();
            return true;
        case UICH_SELECTOR_MSG_SELECT: {
            const auto * name = static_cast<const wchar_t *>(msg);
            const int32_t found = s.Find(name);
            // A null name sends Find's -1 on to the carousel, which clears the selection. An
            // unknown name sends nothing, so with Bob selected, asking for "Nobody" leaves Bob
            // selected.
            if (!name || found >= 0)
                FrameSendMessage(carousel, UI_CARDSELECT_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)(uint32_t)found), nullptr);
            return true;
        }
        case UICH_SELECTOR_MSG_GET_INDEX: {
            // Stays -1, no selection, if the carousel writes nothing.
            uint32_t index = (uint32_t)-1;
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_GET_SELECTED, nullptr, &index);
            if (result)
                *static_cast<int32_t *>(result) = (int32_t)index;
            return true;
        }
        case UICH_SELECTOR_MSG_REMOVE: {
            const int32_t found = s.Find(static_cast<const wchar_t *>(msg));
            if (found < 0)
                return true;
            delete s.m_cards[(unsigned)found];
            // The entry is emptied, not taken out, so later cards keep their indices: with Ann at
            // 0 and Bob at 2, removing Ann leaves Bob at 2.
            s.m_cards[(unsigned)found] = nullptr;
            // OnPreDraw passes over empty slots and would never replace the removed character's
            // last face, so the plain art is put back here.
            const UiCardSelectMaterial plain = { (uint32_t)found, s.m_default };
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_SET_MATERIAL, const_cast<UiCardSelectMaterial *>(&plain), nullptr);
            return true;
        }
        // Changes just the name in the card's copy of the info; index, preview and background
        // stay. An unknown old name is ignored.
        case UICH_SELECTOR_MSG_RENAME: {
            const auto * names = static_cast<const UiChRenameNames *>(msg);
            const int32_t found = names ? s.Find(names->oldName) : -1;
            if (found >= 0)
                StrCopy(s.m_cards[(unsigned)found]->info.characterName, names->newName, GC_CHARACTER_CHARS);
            return true;
        }
        default:
            return false;
    }
}

} // namespace

unsigned UiChSelectorRegion (const CharacterInfo & info) {
    CharSummary summary;
    bool outdated = false;
    // The order matters: the size is checked before the decoder reads the summary, and mapId is
    // looked at only after a successful decode. A summary that is marked outdated but still
    // decodes is used like any other.
    if (info.summaryBytes > GC_SUMMARY_BYTES || !CharSummaryDecode(&summary, info.summaryBytes, info.summary, &outdated) || summary.mapId >= MAPS)
        return REGION_UNKNOWN;
    const unsigned region = ConstMissionGetClientData(summary.mapId).region;
    return region < REGIONS ? region : REGION_UNKNOWN;
}

uint32_t UiChSelectorBackgroundFile (unsigned region) {
    // Indexed by region, with several regions sharing a file, such as 0, 25 and 26. Raising
    // REGIONS without adding entries would leave zeros at the end. Region 27 is out of range and
    // gets entry 7, file 164404.
    static constexpr uint32_t FILES[REGIONS] = { 164400, 164406, 164414, 164418, 164410, 164402, 164422, 164404, 164420, 164408, 164416, 164412, 256676, 256674, 256670, 256672, 256678, 283980, 283986, 283982, 283984, 293931, 256674, 283984, 164412, 164400, 164400 };
    return FILES[region < REGIONS ? region : REGION_UNKNOWN];
}

int32_t UiChSelectorProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<UiCharSelector>(hdr, msg, result);
}
