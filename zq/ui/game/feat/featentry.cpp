// A feat's row (its rank as a medal or a number, the score and the feat's
// text) and the detail tooltip (a large medal, the map's name, the
// category, rank and score, and the names of those who made it).
#include "zq/ui/game/feat/feat.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grbuild.h"
#include "engine/text/text.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include <algorithm>

namespace {

// Builds the row of a feat and the tooltip with its details. A row takes its texts from the feat
// it is created with and, if the feat has details, attaches a tooltip that carries only board,
// category and rank; the tooltip looks the feat up again in the mission client when it is created.
// Both classes place their children in one walk that serves measuring and layout alike, so the two
// agree on sizes. Rows share one image list and tooltips another, each made with the first
// instance and closed with the last.
constexpr uint32_t TEXT_RANK = 27505;
constexpr uint32_t TEXT_NUMBER = 4;
constexpr uint32_t TEXT_DETAIL_LINE = 34034;
constexpr uint32_t TEXT_LITERAL = 8;
constexpr uint32_t BAND_COLOR = 0x20ffffff;
constexpr uint32_t BAND_MATERIAL_FLAGS = 0x3e0;
constexpr uint32_t BAND_TEXTURE_FLAGS = 18;
// RANK_WIDTH plus GAP is 44, the same step the medal column takes, which keeps the scores of all
// rows in line.
constexpr float RANK_WIDTH = 40;
constexpr float SCORE_WIDTH = 90;
constexpr float GAP = 4;
constexpr float BULLET = 7;

HFrameImageList s_iconImageList;
HFrameImageList s_medalImageList;
// Counts of the rows and tooltips alive, which decide when the shared image lists are made and
// closed.
unsigned s_entries, s_details;

// Ranks count from 0, so the first place gets style 8, the second and third 7, and the rest 0.
uint32_t TextStyleOf (uint32_t rank) {
    return rank == 0 ? 8 : rank <= 2 ? 7
                                     : 0;
}

// The text may be null, as for a feat without a valid one; the frame is made all the same.
FrameId MakeText (FrameId parent, int32_t id, uint32_t style, const wchar_t coded[], uint32_t textStyle) {
    const FrameId t = FrameCreate(parent, style, id, CtlTextProc, const_cast<wchar_t *>(coded), nullptr);
    CtlTextSetColor(t, FEAT_TEXT_COLOR);
    FrameSetTextStyle(t, textStyle);
    return t;
}

class CFeatEntry : public UiCtlInstance {
public:
    // Zero-based, and 0 as well for a row created without a feat.
    uint32_t m_rank = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void OnCreate (void * param) override {
        // Counted before the check for a feat, because OnDestroy counts down for empty rows too.
        if (!s_entries++)
            s_iconImageList = FrameImageListCreate(17, 7, 0, { 32, 32 }, { 128, 32 }, UiArtPath(FEAT_ART_ICONS).chars, 3);
        const auto * feat = static_cast<const Feat *>(param);
        if (!feat)
            return;
        m_rank = feat->slot;
        const uint32_t style = TextStyleOf(m_rank);
        // A row has either a medal or a rank number, never both. Ranks 0 to 2 pick the medal image
        // of that index; rank 3 is written as 4.
        if (m_rank <= 2) {
            CtlImageListImage image = { s_iconImageList, (int32_t)m_rank };
            FrameCreate(m_frameId, 0, FEAT_ENTRY_CHILD_MEDAL, CtlImageListProc, &image, nullptr);
        } else
            MakeText(m_frameId, FEAT_ENTRY_CHILD_RANK, 0x84300, TextEncodeFormat(TEXT_RANK, TEXT_PARAM_NUMBER_FIRST, m_rank + 1, 0), style);
        MakeText(m_frameId, FEAT_ENTRY_CHILD_SCORE, 0x84300, TextEncodeFormat(TEXT_NUMBER, TEXT_PARAM_NUMBER_FIRST, feat->value, 0), style);
        // The text is used as coded text only once it has been validated; otherwise the child
        // stays empty.
        MakeText(m_frameId, FEAT_ENTRY_CHILD_TEXT, 0x84300, feat->text && TextValidateCoded(feat->text) ? feat->text : nullptr, style);
        if (feat->kind) {
            // The record names the feat instead of pointing to it, since a refresh can replace the
            // list while the row's tooltip is still attached.
            const FeatDetailRecord record = { feat->group, feat->subgroup, feat->slot };
            FrameSetTooltip(m_frameId, 0, FeatDetailProc, &record, sizeof(record));
        }
    }
    void OnDestroy () override {
        // The check for zero keeps the unsigned count from wrapping round.
        if (s_entries && !--s_entries && s_iconImageList) {
            HandleClose(s_iconImageList);
            s_iconImageList = nullptr;
        }
    }
    void OnGetMargins (MathRect * margins) override {
        if (margins)
            *margins = { 20, 4, 20, 4 };
    }
    void OnPaintLayers (const FrameMsgUpdateContent & update) override {
        // Ranks 0, 2, 4 and so on get the band, that is the first, third and fifth places, and
        // only when the lowest layer bit asks for new content.
        if ((m_rank & 1) || !(update.invalidLayers & 1))
            return;
        HGrMaterial band = GrMaterialCreateSolidEx(&BAND_COLOR, BAND_MATERIAL_FLAGS, BAND_TEXTURE_FLAGS);
        FrameAddMaterialContent(m_frameId, update.rect, band, { 1, 1 }, { 0, 0 }, 0, nullptr);
        HandleClose(band);
    }
    void OnRectChanged (const FrameMsgRectChanged &) override {
        MathVec2 pos{}, size{}, parent{}, centre{}, root{};
        uint32_t align = 0;
        FrameGetRects(m_frameId, &pos, &size, &parent, &align);
        FrameMapPoint(&centre, m_frameId, { size.x / 2, size.y / 2 }, 0);
        FrameGetRootSize(&root);
        // The row's centre is compared with the middle of the root, so the tooltip's placement
        // depends on the half of the screen the row is in. A centre exactly in the middle counts
        // as left.
        if (centre.x > root.x / 2)
            FrameSetTooltipPlacement(m_frameId, 2, 4, { 0, 0 });
        else
            FrameSetTooltipPlacement(m_frameId, 4, 2, { 0, 0 });
    }
    // Medal or rank, score, then the text, left to right.
    template <class F>
    float Columns (float width, float height, F place) {
        // x runs along the row while the tallest child gives the height. The callback sets
        // rectangles during layout and does nothing during measuring. A row without children still
        // gets the 16 units returned at the end.
        float x = 0, tallest = 0;
        if (const FrameId medal = Child(FEAT_ENTRY_CHILD_MEDAL)) {
            const float m = m_rank == 0 ? 32.0f : 24.0f;
            // The medal is centred in a column of 40: the first place's 32 units start at 4, the
            // smaller 24 at 8.
            place(medal, x + (40 - m) / 2, m, m);
            x += std::max(m + GAP, 44.0f);
            tallest = m;
        }
        if (const FrameId rank = Child(FEAT_ENTRY_CHILD_RANK)) {
            MathVec2 size{};
            FrameMeasure(&size, rank, { RANK_WIDTH, height });
            place(rank, x, RANK_WIDTH, size.y);
            x += RANK_WIDTH + GAP;
            tallest = std::max(tallest, size.y);
        }
        // A width of 0 marks the column that takes what is left. In a row of 400 the score spans
        // 44 to 134, and the text starts at 138 with 262 units.
        for (const auto & [id, w] : { std::pair{ FEAT_ENTRY_CHILD_SCORE, SCORE_WIDTH }, std::pair{ FEAT_ENTRY_CHILD_TEXT, 0.0f } }) {
            const FrameId c = Child(id);
            if (!c)
                continue;
            const float cw = w ? w : std::max(0.0f, width - x);
            MathVec2 size{};
            FrameMeasure(&size, c, { cw, height });
            place(c, x, cw, size.y);
            x += cw + GAP;
            tallest = std::max(tallest, size.y);
        }
        return std::max(tallest, 16.0f);
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        // Each child is centred on the row's height, so a medal and lower texts share one middle
        // line.
        Columns(layout.width, layout.height, [&] (FrameId f, float x, float w, float h) { FrameSetRect(f, { x, (layout.height - h) / 2 }, { w, h }); });
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { measure.width, Columns(measure.width, measure.height, [] (FrameId, float, float, float) {}) };
    }
};

int32_t FeatBulletProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Margins are answered here, as zero, in place of whatever the base would give; all other
    // messages go on to the bullet control.
    if (hdr.msgId == FRAME_MSG_GET_MARGINS && result) {
        *static_cast<MathRect *>(result) = {};
        return 0;
    }
    return UiCtlBulletProc(hdr, msg, result);
}

int32_t FeatNameProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // As with the bullet, only the margins differ from the base control, here a plain text.
    if (hdr.msgId == FRAME_MSG_GET_MARGINS && result) {
        *static_cast<MathRect *>(result) = { 2, 4, 2, 4 };
        return 0;
    }
    return CtlTextProc(hdr, msg, result);
}

class CFeatDetail : public UiCtlInstance {
public:
    // Stays 0 when the feat was not found, so Flow then places no names.
    unsigned m_names = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void OnCreate (void * param) override {
        if (!s_details++)
            s_medalImageList = FrameImageListCreate(2, 7, 0, { 64, 96 }, { 256, 128 }, UiArtPath(FEAT_ART_MEDALS).chars, 4);
        const auto * record = static_cast<const FeatDetailRecord *>(param);
        // The lookup goes by position while the record holds a rank. The two agree in a list in
        // rank order without gaps, and the comparison of slots below refuses any other feat found
        // there.
        const Feat * feat = record ? MissionCliGetFeat(record->board, record->category, record->rank) : nullptr;
        // The list may have been refreshed since the row was made.
        if (!feat || feat->slot != record->rank)
            return;
        // Ranks 0 to 2 have a medal image each; all later ones share image 3.
        CtlImageListImage medal = { s_medalImageList, (int32_t)std::min(feat->slot, 3u) };
        FrameCreate(m_frameId, 0, FEAT_DETAIL_CHILD_MEDAL, CtlImageListProc, &medal, nullptr);
        const MissionClientData & row = ConstMissionGetClientData(MissionCliGetMissionId());
        FrameSetTextStyle(FrameCreate(m_frameId, 0x80300, FEAT_DETAIL_CHILD_MAP, CtlTextProc, const_cast<wchar_t *>(TextEncode(row.nameTextId)), nullptr), 8);
        wchar_t category[64], rank[64];
        // Category and rank are encoded and copied into their own buffers first, because the line
        // below nests both as coded parameters beside the score.
        StrCopy(category, TextEncode(FeatGetCategoryName(feat->subgroup)), 64);
        StrCopy(rank, TextEncodeFormat(TEXT_RANK, TEXT_PARAM_NUMBER_FIRST, feat->slot + 1, 0), 64);
        FrameSetTextStyle(FrameCreate(m_frameId, 0x80300, FEAT_DETAIL_CHILD_LINE, CtlTextProc, const_cast<wchar_t *>(TextEncodeFormat(TEXT_DETAIL_LINE, TEXT_PARAM_CODED_FIRST, category, TEXT_PARAM_CODED_FIRST + 1, rank, TEXT_PARAM_NUMBER_FIRST, feat->value, 0)), nullptr), 7);
        // The count comes with the feat, so it is limited to the names the array can hold.
        m_names = std::min<unsigned>(feat->nameCount, MISSION_FEAT_NAMES);
        // Counting from 1 keeps the ids apart: the map's name is 2, names 1 to 8 take 3 to 10, and
        // bullets 1 to 7 take 11 to 17. A ninth name would collide with the first bullet.
        for (unsigned i = 1; i <= m_names; ++i) {
            FrameCreate(m_frameId, 0x80300, FEAT_DETAIL_CHILD_NAME + (int32_t)i, FeatNameProc, const_cast<wchar_t *>(TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, feat->names[i - 1] ? feat->names[i - 1] : L"", 0)), nullptr);
            // Bullet i stands between name i and the next, so the last name has none.
            if (i < m_names) {
                const FrameId bullet = FrameCreate(m_frameId, 0, FEAT_DETAIL_CHILD_BULLET + (int32_t)i, FeatBulletProc, nullptr, nullptr);
                FrameSendMessage(bullet, UI_CTL_BULLET_MSG_SET_STATE, reinterpret_cast<void *>((uintptr_t)1), nullptr);
            }
        }
    }
    void OnDestroy () override {
        if (s_details && !--s_details && s_medalImageList) {
            HandleClose(s_medalImageList);
            s_medalImageList = nullptr;
        }
    }
    // The medal on the left; the map's name and the line over the names,
    // which flow in lines with bullets between them. Returns the height.
    template <class F>
    float Flow (float width, float height, F place) {
        // Positions in here count down from the top edge; OnLayout turns them round. With a medal,
        // everything else starts at 64 + 4 = 68.
        float x0 = 0;
        float top = 0;
        if (const FrameId medal = Child(FEAT_DETAIL_CHILD_MEDAL)) {
            place(medal, 0.0f, 0.0f, 64.0f, 96.0f);
            x0 = 64 + GAP;
        }
        const float inner = std::max(0.0f, width - x0);
        for (int32_t id : { FEAT_DETAIL_CHILD_MAP, FEAT_DETAIL_CHILD_LINE }) {
            if (const FrameId c = Child(id)) {
                MathVec2 size{};
                FrameMeasure(&size, c, { inner, height });
                place(c, x0, top, inner, size.y);
                // The map's name is followed by a gap of 2, the detail line by 16 to set the names
                // apart.
                top += size.y + (id == FEAT_DETAIL_CHILD_MAP ? 2 : 16);
            }
        }
        // Only the names there are are placed.
        float x = x0, lineTop = top, lineHeight = 0;
        for (unsigned i = 1; i <= m_names; ++i) {
            const FrameId name = Child(FEAT_DETAIL_CHILD_NAME + (int32_t)i);
            if (!name)
                break;
            MathVec2 size{};
            FrameMeasure(&size, name, { inner, height });
            // The bullet in front of a name carries the index of the name before it.
            const FrameId bullet = i > 1 ? Child(FEAT_DETAIL_CHILD_BULLET + (int32_t)i - 1) : 0;
            // A name needs its width plus 9 for the bullet. With a width of 292 and names of 100,
            // the first sits at 68 and the second at 179, as 170 + 109 fits; the third would need
            // 281 + 109 and wraps. The first name never wraps, however wide.
            if (i > 1 && x + size.x + BULLET + 2 > width) {
                x = x0;
                lineTop += lineHeight;
                lineHeight = 0;
                if (bullet)
                    FrameShow(bullet, 0);
            } else if (bullet) {
                // Shown again each time, since a narrower flow may have hidden it. Measuring runs
                // this too, so visibility follows the last width used.
                FrameShow(bullet, 1);
                // Centred on the height of the names already in this line: for 14 units it starts
                // 3.5 below the line's top.
                place(bullet, x, lineTop + (lineHeight - BULLET) / 2, BULLET, BULLET);
                x += BULLET + 2;
            }
            place(name, x, lineTop, size.x, size.y);
            x += size.x + 2;
            lineHeight = std::max(lineHeight, size.y);
        }
        // Never lower than the medal's 96, even with few names or none.
        return std::max(96.0f, lineTop + lineHeight);
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        // Frame positions count from the bottom: in a height of 200 the medal, with top 0 and
        // height 96, goes to 104.
        Flow(layout.width, layout.height, [&] (FrameId f, float x, float top, float w, float h) { FrameSetRect(f, { x, layout.height - top - h }, { w, h }); });
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        // Only the two headings can widen the tooltip; names wrap instead. The 68 added below is
        // the medal's column, so the smallest width is 292, and a heading of 300 gives 368.
        float width = 224;
        for (int32_t id : { FEAT_DETAIL_CHILD_MAP, FEAT_DETAIL_CHILD_LINE })
            if (const FrameId c = Child(id)) {
                MathVec2 size{};
                FrameMeasure(&size, c, { measure.width, measure.height });
                width = std::max(width, size.x);
            }
        width += 68;
        *measure.size = { width, Flow(width, measure.height, [] (FrameId, float, float, float, float) {}) };
    }
};

int32_t DetailBase (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CFeatDetail>(hdr, msg, result);
}

} // namespace

int32_t FeatEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CFeatEntry>(hdr, msg, result);
}

int32_t FeatDetailProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The class query is answered ahead of the instance's own handling, so that the tooltip is
    // built on UiCtlTipProc; everything else goes to CFeatDetail.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlTipProc;
        return FrameDefProc(hdr, msg, result);
    }
    return DetailBase(hdr, msg, result);
}
