// The score chart window: a drop list of the plotted score type, the chart
// control that draws one line per team's score series with the graphics
// core's models, and a horizontal scroll bar that pages through time.
#include "zq/ui/game/score/score.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grdyn.h"
#include "engine/gr/grfont.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "zq/char/cli/charscore.h"
#include "zq/const/const.h"
#include "zq/ui/controls/uictl.h"

#include <cmath>
#include <cstdio>

namespace {

// Two frame procedures split the work. The window's procedure creates the three children and turns
// drop list and scroll bar notifications into messages for the history frame, whose CScoreHistory
// holds the samples' geometry and models. The history reports its scrollable extent back, and the
// window adjusts the bar and may scroll to follow new data. Most changes only mark the lines
// dirty; PreDraw then rebuilds them and Draw submits the models. The line geometry comes from
// ScoreChartLineCounts and ScoreChartBuildLine, which hold no state and must agree on their
// counts.
constexpr uint32_t FVF = GR_FVF_POSITION | GR_FVF_TEXCOORD0;
constexpr uint32_t LABEL_COLOR = 0xffffeab8;
constexpr float LABEL_HEIGHT = 7;
constexpr uint32_t SERIES_ALPHA = 0xc0000000;
constexpr uint32_t BACKGROUND_COLOR = 0xc0000000;
constexpr uint32_t TEX_OP = 7;
constexpr uint32_t TEX_FLAGS = 0x61a;
constexpr uint32_t TEX_FLAGS_DASH = 0x40061a;
constexpr uint32_t MATERIAL_FLAGS = 0x3e0;
constexpr unsigned SORT_BACKGROUND = 4;
constexpr unsigned SORT_GRID = 5;
constexpr unsigned SORT_SERIES = 6;
constexpr uint32_t TYPE_DEFAULT = 2;

struct TypeRow {
    uint32_t scoreType;
    uint32_t label;
};
// The row order is the order in the drop list. Selection goes by row, while the score type travels
// as item data, so rows can be reordered freely.
const TypeRow s_typeRows[] = {
    { 2, 0xd1e8 },
    { 0, 0xcfeb },
    { 1, 0xcfec },
};

// The score type last chosen in any chart window.
uint32_t s_lastScoreType = TYPE_DEFAULT;

// Two triangles sharing the edge 1-2, for corners stored as left top, left bottom, right top,
// right bottom.
const uint16_t s_quadIndices[6] = { 0, 1, 2, 2, 1, 3 };

HGrMaterial Material (HGrTexture texture, uint32_t texFlags, unsigned sort) {
    if (!texture)
        return nullptr;
    return GrMaterialCreate(1, &texture, &TEX_OP, &texFlags, nullptr, nullptr, MATERIAL_FLAGS, sort);
}

HGrMaterial SolidMaterial (uint32_t color, unsigned sort) {
    HGrTexture texture = GrTextureCreateSolid(&color);
    HGrMaterial material = Material(texture, TEX_FLAGS, sort);
    HandleCloseSafe(texture);
    return material;
}

// Copies the pixels row by row into a temporary image, which is freed once the texture call
// returns. A failed allocation gives null, which Material passes on as a null material.
HGrTexture PixelTexture (unsigned width, unsigned height, const uint32_t pixels[]) {
    void ** image = GrImageAlloc(GR_FORMAT_ARGB8888, { width, height }, 1, nullptr);
    if (!image)
        return nullptr;
    auto * texels = static_cast<uint32_t *>(image[0]);
    for (unsigned i = 0; i < width * height; ++i)
        texels[i] = pixels[i];
    HGrTexture texture = GrTextureCreate({ image, GR_FORMAT_ARGB8888, { width, height }, 1, 0 });
    GrImageFree(image);
    return texture;
}

// Goes through the global world transform: it is set first and then handed to the model, so
// whatever was in it before is lost. PlaceAt does the same.
void IdentityTransform (HGrModel model) {
    if (!model)
        return;
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
}

void PlaceAt (HGrModel model, float x) {
    if (!model)
        return;
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, { x, 0, 0 });
    GrModelSetTransform(model, 0);
}

// Turns the direction a quarter to the left and scales it to half the line's thickness; (2, 0)
// gives a vector pointing straight up. A zero vector would divide by zero, which is avoided
// because consecutive samples differ in x by the sample spacing.
MathVec2 Normal (const MathVec2 & d) {
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    return { -d.y / len * SCORE_CHART_HALF_WIDTH, d.x / len * SCORE_CHART_HALF_WIDTH };
}

float Clamp01 (float t) {
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}

// The series arrays (ids, enable flags, geometry, models, vertex counts) run in parallel and share
// one index, so they are filled and emptied together.
class CScoreHistory {
public:
    FrameId m_frameId = 0;
    HGrModel m_background = nullptr;
    HGrModel m_grid = nullptr;
    HGrFont m_font = nullptr;
    float m_width = SCORE_CHART_WIDTH;
    float m_height = SCORE_CHART_HEIGHT;
    // Set when the line geometry no longer matches the samples, score type or scroll; cleared by
    // PreDraw.
    bool m_dirty = true;
    bool m_extentPending = true;
    uint32_t m_scoreType = TYPE_DEFAULT;
    // Horizontal offset in chart units, kept even because one sample takes two units.
    uint32_t m_scroll = 0;
    // The labels now in view. These handles are borrowed from m_labelCache, which alone closes
    // them, and entries may be null.
    TArray<HGrModel> m_labels{ 64 };
    // Label models by seconds / 30, built once each.
    TArray<HGrModel> m_labelCache{ 64 };
    unsigned m_labelsBuilt = 0;
    TArray<HGrModel> m_drawList{ 64 };
    TArray<uint32_t> m_samples{ 64 };
    TArray<HGrDynaset> m_seriesGeometry{ 64 };
    TArray<HGrModel> m_seriesModel{ 64 };
    TArray<uint32_t> m_seriesIds{ 64 };
    TArray<uint32_t> m_teamEnable{ 64 };
    TArray<unsigned> m_seriesVertices{ 64 };
    TArray<ScoreChartVertex> m_vertexScratch{ 256 };
    TArray<uint16_t> m_indexScratch{ 256 };

    // The order matters: labels need the font, and BuildLabels also positions the background and
    // grid, which therefore have to exist already.
    CScoreHistory(FrameId frame, uint32_t scoreType)
        : m_frameId(frame), m_scoreType(scoreType) {
        m_font = GrFontCreateDefault();
        BuildBackgroundAndGrid();
        BuildLabels();
        ResetSeries();
        FrameSubscribe(frame, FRAME_MSG_PRE_DRAW);
        FrameSubscribe(frame, UI_MSG_SCORE_HISTORY_RESET);
        FrameSubscribe(frame, UI_MSG_SCORE_HISTORY_SLICE);
    }
    ~CScoreHistory() {
        ReleaseSeries();
        HandleCloseSafe(m_background);
        HandleCloseSafe(m_grid);
        for (HGrModel m : m_labelCache)
            HandleCloseSafe(m);
        HandleCloseSafe(m_font);
    }

    void ReleaseSeries () {
        ASSERT(m_seriesGeometry.Count() == m_seriesModel.Count());
        for (unsigned i = 0; i < m_seriesModel.Count(); ++i) {
            HandleCloseSafe(m_seriesModel[i]);
            HandleCloseSafe(m_seriesGeometry[i]);
        }
        m_seriesModel.ArraySetCount(0);
        m_seriesGeometry.ArraySetCount(0);
        m_seriesIds.ArraySetCount(0);
        m_teamEnable.ArraySetCount(0);
        m_seriesVertices.ArraySetCount(0);
    }

    // Rebuilds the series from the current teams and enables them again, dropping earlier choices.
    // A team whose geometry or model could not be created still gets its slot with a null handle,
    // which keeps the parallel arrays aligned.
    void ResetSeries () {
        ReleaseSeries();
        unsigned iterator = 0;
        while (const unsigned team = CharCliScoreEnumTeams(&iterator)) {
            m_seriesIds.ArrayAdd(team);
            m_teamEnable.ArrayAdd(1);
        }
        for (uint32_t team : m_seriesIds) {
            // Keeps the team's red, green and blue and replaces the alpha: 0xff112233 becomes
            // 0xc0112233.
            const uint32_t color = (ConstColorGetTeamColor(team) & 0x00ffffff) | SERIES_ALPHA;
            HGrMaterial material = SolidMaterial(color, SORT_SERIES);
            HGrDynaset geometry = GrDynasetCreate(FVF, 0);
            HGrModel model = nullptr;
            if (geometry && material) {
                HGrGeoset geoset = reinterpret_cast<HGrGeoset>(geometry);
                model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
            }
            HandleCloseSafe(material);
            IdentityTransform(model);
            m_seriesGeometry.ArrayAdd(geometry);
            m_seriesModel.ArrayAdd(model);
            m_seriesVertices.ArrayAdd(0);
        }
        for (unsigned i = 0; i < m_seriesIds.Count(); ++i)
            BuildLine(i);
    }

    void ReadSamples (unsigned series) {
        m_samples.ArraySetCount(0);
        CharCliScoreGetSamples(m_seriesIds[series], m_scoreType, &m_samples);
    }

    // Sizes the scratch arrays from the line counts, builds into them and then copies to the
    // graphics buffers. With fewer than two visible samples both counts are 0, and the buffers are
    // still locked with those counts rather than left with the old line.
    void BuildLine (unsigned series) {
        ReadSamples(series);
        unsigned vertexCount = 0, indexCount = 0;
        ScoreChartLineCounts(m_samples.Count(), m_scroll, m_width, &vertexCount, &indexCount);
        m_vertexScratch.ArraySetCount(vertexCount);
        m_indexScratch.ArraySetCount(indexCount);
        const unsigned written = ScoreChartBuildLine(m_samples.Ptr(), m_samples.Count(), m_scroll, m_width, m_height, m_vertexScratch.Ptr(), m_indexScratch.Ptr());
        ASSERT(written == indexCount);
        // Recorded before the geometry check, so ScoreHistoryInspect reports the count even where
        // no geometry exists.
        m_seriesVertices[series] = vertexCount;
        HGrDynaset geometry = m_seriesGeometry[series];
        if (!geometry)
            return;
        auto * v = static_cast<ScoreChartVertex *>(GrDynasetLockVertices(geometry, vertexCount));
        uint16_t * pi = GrDynasetLockIndices(geometry, indexCount);
        for (unsigned i = 0; v && i < vertexCount; ++i)
            v[i] = m_vertexScratch[i];
        for (unsigned i = 0; pi && i < indexCount; ++i)
            pi[i] = m_indexScratch[i];
        GrDynasetUnlockIndices(geometry);
        GrDynasetUnlockVertices(geometry, { (float)m_scroll, 0, 0 }, { m_scroll + m_width, m_height, 0 });
    }

    // Labels lie 30 seconds apart, so 90 seconds uses slot 3. Gaps opened by growing the cache are
    // set to null, which marks them as not built. A failed build also leaves null and is tried
    // again on the next request.
    HGrModel Label (uint32_t seconds) {
        const unsigned slot = seconds / 30;
        if (slot >= m_labelCache.Count()) {
            const unsigned old = m_labelCache.Count();
            m_labelCache.ArraySetCount(slot + 1);
            for (unsigned i = old; i <= slot; ++i)
                m_labelCache[i] = nullptr;
        }
        if (!m_labelCache[slot] && m_font) {
            wchar_t text[16];
            ScoreChartFormatLabel(seconds, text);
            unsigned count = 0;
            while (text[count])
                ++count;
            m_labelCache[slot] = GrFontBuildModel(m_font, text, count, LABEL_HEIGHT, { 0, 0, 0 }, { 0, 0, m_width, m_height }, LABEL_COLOR, 0);
            ++m_labelsBuilt;
        }
        return m_labelCache[slot];
    }

    void BuildLabels () {
        m_labels.ArraySetCount(0);
        // Rounds the scroll down to a tick. With a tick of, say, 60, a scroll of 130 and a width
        // of 300, a is 120 and end is 480, giving labels at x 120 to 420 with times from 01:00 to
        // 03:30. The extra tick in end covers the part lost by rounding.
        const uint32_t a = m_scroll / SCORE_CHART_TICK * SCORE_CHART_TICK;
        const uint32_t end = a + (uint32_t)std::floor(m_width) + SCORE_CHART_TICK;
        uint32_t t = a * 30 / SCORE_CHART_TICK;
        for (uint32_t x = a; x < end; x += SCORE_CHART_TICK, t += 30) {
            HGrModel label = Label(t);
            PlaceAt(label, (float)x);
            m_labels.ArrayAdd(label);
        }
        // The background follows the exact scroll and fills the view, while the grid moves by
        // whole ticks and so stays put in time between jumps.
        PlaceAt(m_background, (float)m_scroll);
        PlaceAt(m_grid, (float)a);
    }

    void Scroll (uint32_t offset) {
        ASSERT((int32_t)offset >= 0);
        m_dirty = true;
        // Clearing the low bit keeps scroll / 2 an exact sample index: 131 becomes 130, and the
        // line starts at sample 65. The lines hold only a window of samples, so a scroll also
        // makes them dirty.
        m_scroll = offset & ~1u;
        BuildLabels();
    }

    void BuildBackgroundAndGrid () {
        HandleCloseSafe(m_background);
        HandleCloseSafe(m_grid);
        // Nulled at once, so a failed creation below leaves no closed handle for Draw or the
        // destructor.
        m_background = nullptr;
        m_grid = nullptr;
        if (HGrMaterial material = SolidMaterial(BACKGROUND_COLOR, SORT_BACKGROUND)) {
            m_background = GrModelCreateQuad({ 0, 0, m_width, m_height }, 0, 0, material);
            HandleClose(material);
            IdentityTransform(m_background);
        }
        uint32_t dash[8 * 4], axis[32 * 8];
        for (unsigned row = 0; row < 4; ++row)
            for (unsigned x = 0; x < 8; ++x)
                dash[row * 8 + x] = x < 4 ? 0xff808080 : 0;
        for (unsigned row = 0; row < 8; ++row)
            for (unsigned x = 0; x < 32; ++x)
                axis[row * 32 + x] = (x == 0 && row <= 6) || row == 4 ? 0xffffffff : 0;
        HGrTexture dashTexture = PixelTexture(8, 4, dash);
        HGrTexture axisTexture = PixelTexture(32, 8, axis);
        HGrMaterial materials[2] = { Material(dashTexture, TEX_FLAGS_DASH, SORT_GRID), Material(axisTexture, TEX_FLAGS, SORT_GRID) };
        HandleCloseSafe(dashTexture);
        HandleCloseSafe(axisTexture);
        // One tick wider than the view, because BuildLabels may place the grid up to a tick left
        // of the scroll offset.
        const float right = m_width + SCORE_CHART_TICK;
        ScoreChartVertex lines[12];
        uint16_t lineIndices[18];
        for (unsigned k = 0; k < 3; ++k) {
            // Three lines at a quarter, half and three quarters of the space above the band. With
            // a band of 20 and a height of 200 they lie at 65, 110 and 155.
            const float y = SCORE_CHART_BAND + (m_height - SCORE_CHART_BAND) * 0.25f * (float)(k + 1);
            // One unit thick: the dash's rows 0.125..0.875 across it.
            lines[k * 4 + 0] = { 0, y + 0.5f, 0, 0, 0.125f };
            lines[k * 4 + 1] = { 0, y - 0.5f, 0, 0, 0.875f };
            lines[k * 4 + 2] = { right, y + 0.5f, 0, right / 8, 0.125f };
            lines[k * 4 + 3] = { right, y - 0.5f, 0, right / 8, 0.875f };
            for (unsigned i = 0; i < 6; ++i)
                lineIndices[k * 6 + i] = (uint16_t)(k * 4 + s_quadIndices[i]);
        }
        // The v range 0.0625 to 0.9375 runs between the centres of the first and last of the
        // texture's 8 rows, and right / 32 repeats its 32 columns at one texel per unit.
        const ScoreChartVertex axisQuad[4] = {
            { 0, 15, 0, 0, 0.0625f },
            { 0, 7, 0, 0, 0.9375f },
            { right, 15, 0, right / 32, 0.0625f },
            { right, 7, 0, right / 32, 0.9375f },
        };
        HGrGeoset geosets[2] = { GrGeosetCreate(12, FVF, lines, 18, lineIndices, 0), GrGeosetCreate(4, FVF, axisQuad, 6, s_quadIndices, 0) };
        if (geosets[0] && geosets[1] && materials[0] && materials[1])
            m_grid = GrModelCreate(2, geosets, materials, nullptr, nullptr);
        // The local handles are closed whether or not the grid was made, which also covers a
        // half-finished set.
        for (unsigned i = 0; i < 2; ++i) {
            HandleCloseSafe(geosets[i]);
            HandleCloseSafe(materials[i]);
        }
        IdentityTransform(m_grid);
    }

    void ReportExtent (unsigned slices) {
        FrameNotifyParent(m_frameId, SCORE_HISTORY_NOTIFY_EXTENT, ScoreChartExtent(slices, m_width), nullptr);
    }

    void Layout (float width, float height) {
        if (width != m_width || height != m_height) {
            m_width = width;
            m_height = height;
            BuildBackgroundAndGrid();
            // Called with an unchanged offset for its side effects: the new background and grid
            // get positioned, the labels are picked for the new width and the lines become dirty.
            Scroll(m_scroll);
        }
        if (m_extentPending) {
            // The first layout reports the extent once from the samples already there; later
            // reports come from slice messages. The first series stands for the length, and with
            // no series the count is 0.
            m_extentPending = false;
            m_samples.ArraySetCount(0);
            if (m_seriesIds.Count())
                ReadSamples(0);
            m_dirty = true;
            ReportExtent(m_samples.Count());
        }
    }

    void PreDraw () {
        // Several slices or scroll steps between two frames thus cost a single rebuild.
        if (!m_dirty)
            return;
        for (unsigned i = 0; i < m_seriesIds.Count(); ++i)
            BuildLine(i);
        m_dirty = false;
    }

    void Draw () {
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformTranslate(GR_TRANSFORM_VIEW, { 0, 0, 0 });
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        // Lines and labels use absolute x positions, so the projection starts at the scroll offset
        // instead of at 0.
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, { (float)m_scroll, 0, m_scroll + m_width, m_height }, 1);
        m_drawList.ArraySetCount(0);
        if (m_background)
            m_drawList.ArrayAdd(m_background);
        if (m_grid)
            m_drawList.ArrayAdd(m_grid);
        for (HGrModel label : m_labels)
            if (label)
                m_drawList.ArrayAdd(label);
        // A disabled series keeps its line up to date and is merely left out here, so enabling it
        // needs no rebuild.
        for (unsigned i = 0; i < m_seriesModel.Count(); ++i)
            if (m_teamEnable[i] && m_seriesModel[i])
                m_drawList.ArrayAdd(m_seriesModel[i]);
        if (!m_drawList.Count())
            return;
        GrModelBindTransforms(m_drawList.Count(), m_drawList.Ptr());
        GrDeviceRenderModels(nullptr, m_drawList.Count(), m_drawList.Ptr(), 0);
        GrDeviceFlush(nullptr);
    }

    void Enable (const ScoreHistoryEnable & e) {
        // A reset may have shrunk the series since the window sent this.
        if (e.series >= m_teamEnable.Count()) {
            LogMsg(1, "ScoreChart: series %u is past the %u series", e.series, m_teamEnable.Count());
            return;
        }
        m_teamEnable[e.series] = e.enabled;
    }
};

CScoreHistory * History (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<CScoreHistory *>(*hdr.param) : nullptr;
}

struct ScoreChart {
    FrameId frame;
};

FrameId Child (FrameId frame, int32_t id) {
    return FrameGetChild(frame, id);
}

int32_t ScrollPos (FrameId bar) {
    int32_t pos = 0;
    FrameSendMessage(bar, CTL_SCROLL_MSG_GET_POS, nullptr, &pos);
    return pos;
}
CtlScrollRange ScrollRange (FrameId bar) {
    CtlScrollRange range = {};
    FrameSendMessage(bar, CTL_SCROLL_MSG_GET_RANGE, nullptr, &range);
    return range;
}
void SetScrollPos (FrameId bar, int32_t pos) {
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, reinterpret_cast<void *>((intptr_t)pos), nullptr);
}
void SendScroll (FrameId chart, uint32_t offset) {
    FrameSendMessage(Child(chart, SCORE_CHART_CHILD_HISTORY), SCORE_HISTORY_MSG_SCROLL, reinterpret_cast<void *>((uintptr_t)offset), nullptr);
}

void CreateChart (FrameId frame) {
    const FrameId list = FrameCreate(frame, 0, SCORE_CHART_CHILD_DROPLIST, UiCtlDropListProc, nullptr, L"ScoreDroplist");
    // Row 0 stays selected if the remembered score type matches no row.
    uint32_t selected = 0;
    for (uint32_t row = 0; row < std::size(s_typeRows); ++row) {
        CtlDropListAddCodedItem(list, TextEncode(s_typeRows[row].label), s_typeRows[row].scoreType);
        if (s_typeRows[row].scoreType == s_lastScoreType)
            selected = row;
    }
    FrameCreate(frame, 0, SCORE_CHART_CHILD_HISTORY, ScoreHistoryProc, reinterpret_cast<void *>((uintptr_t)s_lastScoreType), L"History");
    const FrameId bar = FrameCreate(frame, CTL_SCROLL_STYLE_HORZ, SCORE_CHART_CHILD_SCROLLBAR, UiCtlScrollProc, nullptr, L"Scrollbar");
    const CtlScrollRange none = { 0, 0 };
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, const_cast<CtlScrollRange *>(&none), nullptr);
    SetScrollPos(bar, 0);
    CtlDropListSetSelection(list, selected);
    FrameApplyForm(frame, L"ScoreChart");
}

void OnScrollNotify (FrameId frame, const FrameNotify & n) {
    const FrameId bar = n.frameId;
    const int32_t p = ScrollPos(bar);
    switch (n.notifyId) {
        case CTL_SCROLL_NOTIFY_NEXT:
            SetScrollPos(bar, p + SCORE_CHART_STEP);
            break;
        case CTL_SCROLL_NOTIFY_PREV:
            SetScrollPos(bar, p - SCORE_CHART_STEP);
            break;
        case CTL_SCROLL_NOTIFY_PAGE_NEXT:
            SetScrollPos(bar, p + SCORE_CHART_PAGE);
            break;
        case CTL_SCROLL_NOTIFY_PAGE_PREV:
            SetScrollPos(bar, p - SCORE_CHART_PAGE);
            break;
        case CTL_SCROLL_NOTIFY_POS:
            SetScrollPos(bar, (int32_t)n.value);
            break;
        default:
            break;
    }
    // The position is read back instead of reusing the computed one, because the bar keeps it
    // within its range and the history has to show what the bar shows.
    SendScroll(frame, (uint32_t)ScrollPos(bar));
}

void OnExtent (FrameId frame, uint32_t extent) {
    const FrameId bar = Child(frame, SCORE_CHART_CHILD_SCROLLBAR);
    const CtlScrollRange old = ScrollRange(bar);
    // The old maximum and position have to be read before the new range is set, as the test for
    // following the newest slice compares against them.
    const int32_t m = old.max, p = ScrollPos(bar);
    const int32_t e = (int32_t)extent;
    // The maximum is the extent plus one step. With a step of 10, an extent of 100 gives 110, and
    // a position of 100 or more counts as the end. A fresh bar has maximum and position 0 and
    // passes that test, so the chart opens at the newest data.
    if (e + SCORE_CHART_STEP == m)
        return;
    const CtlScrollRange range = { 0, e + SCORE_CHART_STEP };
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, const_cast<CtlScrollRange *>(&range), nullptr);
    // At the end of the range (the bar keeps its position within it) and
    // the range grew: follow the newest slice.
    if (p >= m - SCORE_CHART_STEP && e + SCORE_CHART_STEP > m) {
        SetScrollPos(bar, e + 2 * SCORE_CHART_STEP);
        SendScroll(frame, (uint32_t)(e + 2 * SCORE_CHART_STEP));
    }
}

} // namespace

// Two units per slice, less the width. 200 slices in a width of 300.5 give 400 - 300 = 100. The
// signed 64-bit sum lets 100 slices come out as -100 and then 0, where unsigned arithmetic would
// wrap to a huge extent.
uint32_t ScoreChartExtent (unsigned slices, float width) {
    const int64_t extent = 2 * (int64_t)slices - (int64_t)std::floor(width);
    return extent > 0 ? (uint32_t)extent : 0;
}

// 90 gives 01:30 and 3690 gives 1:01:30. The hours are not padded, and the largest input still
// fits in 16 characters.
void ScoreChartFormatLabel (uint32_t seconds, wchar_t out[16]) {
    if (seconds < 3600)
        swprintf(out, 16, L"%02u:%02u", seconds / 60, seconds % 60);
    else
        swprintf(out, 16, L"%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

void ScoreChartLineCounts (unsigned samples, uint32_t scroll, float width, unsigned * vertices, unsigned * indices) {
    // For n visible samples there are 2 start vertices, 3 at each of the n - 2 bends and 2 at the
    // end, hence 3n - 2. Each segment takes 6 indices and each bend 3, which equals 3(v - 2): 5
    // samples give 13 vertices and 33 indices. ScoreChartBuildLine must write exactly these
    // numbers, as the buffers are sized by them.
    const unsigned first = scroll / 2;
    // 16-bit indices reach 65535 vertices: 21845 samples.
    const int64_t widthCap = std::min<int64_t>((int64_t)std::floor(width), 21845);
    int64_t visible = samples > first + 1 ? (int64_t)samples - first : 0;
    if (visible > widthCap)
        visible = widthCap;
    const unsigned v = visible >= 2 ? (unsigned)(3 * visible - 2) : 0;
    *vertices = v;
    *indices = v >= 4 ? 3 * (v - 2) : 0;
}

unsigned ScoreChartBuildLine (const uint32_t samples[], unsigned count, uint32_t scroll, float width, float height, ScoreChartVertex vertices[], uint16_t indices[]) {
    unsigned vertexCount = 0, indexCount = 0;
    ScoreChartLineCounts(count, scroll, width, &vertexCount, &indexCount);
    if (vertexCount < 4)
        return 0;
    const unsigned first = scroll / 2;
    // Inverts 3n - 2 to get the sample count back: 13 vertices mean 5 samples.
    const unsigned m = (vertexCount + 2) / 3;
    auto point = [&] (unsigned k) {
        // A sample of 0 lies on top of the band and one of 255 at the full height.
        return MathVec2{ (float)scroll + (float)k * SCORE_CHART_SAMPLE_SPACING, (float)samples[first + k] / 255.0f * (height - SCORE_CHART_BAND) + SCORE_CHART_BAND };
    };
    unsigned nv = 0;
    uint16_t * pi = indices;
    auto vertex = [&] (const MathVec2 & p) {
        vertices[nv] = { p.x, p.y, 0, 0, 0 };
        return (uint16_t)nv++;
    };
    MathVec2 p0 = point(0), p1 = point(1);
    MathVec2 d = { p1.x - p0.x, p1.y - p0.y };
    MathVec2 n = Normal(d);
    // The start points of the current segment on its left and right edges.
    uint16_t startL = vertex({ p0.x + n.x, p0.y + n.y });
    uint16_t startR = vertex({ p0.x - n.x, p0.y - n.y });
    for (unsigned j = 0; j + 1 < m; ++j) {
        const MathVec2 a = point(j), b = point(j + 1);
        const MathVec2 eL0 = { a.x + n.x, a.y + n.y }, eR0 = { a.x - n.x, a.y - n.y };
        uint16_t endL, endR, nextL, nextR;
        MathVec2 nd = {}, nn = {};
        // The last segment has no bend after it, so it ends square and adds 2 vertices.
        if (j + 2 == m) {
            endL = vertex({ eL0.x + d.x, eL0.y + d.y });
            endR = vertex({ eR0.x + d.x, eR0.y + d.y });
            nextL = endL;
            nextR = endR;
        } else {
            const MathVec2 c = point(j + 2);
            nd = { c.x - b.x, c.y - b.y };
            nn = Normal(nd);
            const MathVec2 fL0 = { b.x + nn.x, b.y + nn.y }, fR0 = { b.x - nn.x, b.y - nn.y };
            if (std::fabs(nd.y - d.y) < SCORE_CHART_SAMPLE_SPACING) {
                // A gentle bend: the next segment starts at this one's ends.
                endL = vertex({ eL0.x + d.x, eL0.y + d.y });
                endR = vertex({ eR0.x + d.x, eR0.y + d.y });
                // Repeats the position of endL, which makes the join triangle empty. It is emitted
                // anyway so that a gentle bend costs the same 3 vertices and 3 indices as a sharp
                // one.
                const uint16_t joint = vertex({ eL0.x + d.x, eL0.y + d.y });
                *pi++ = endL;
                *pi++ = endR;
                *pi++ = joint;
                nextL = endL;
                nextR = endR;
            } else {
                float taL = 1, tbL = 0, taR = 1, tbR = 0;
                if (!MathIntersectLines2(eL0, d, fL0, nd, &taL, &tbL))
                    taL = tbL = 1;
                if (!MathIntersectLines2(eR0, d, fR0, nd, &taR, &tbR))
                    taR = tbR = 1;
                // On the inner side the edges cross within both segments, and the crossing is
                // used. On the outer side they cross beyond the end, so ta above 1 becomes 1 and
                // tb below 0 becomes 0, which yields the plain ends and the gap to be closed.
                taL = Clamp01(taL);
                tbL = Clamp01(tbL);
                taR = Clamp01(taR);
                tbR = Clamp01(tbR);
                // The inner side of the bend shares one point; the outer
                // side's gap is closed by the join triangle.
                const bool leftInner = d.x * nd.y - d.y * nd.x > 0;
                // The cross product is positive for a left turn: d (2, 0) and next (2, 4) give 8,
                // so the left edge is the inner one.
                if (leftInner) {
                    endL = vertex({ eL0.x + taL * d.x, eL0.y + taL * d.y });
                    endR = vertex({ eR0.x + taR * d.x, eR0.y + taR * d.y });
                    nextR = vertex({ fR0.x + tbR * nd.x, fR0.y + tbR * nd.y });
                    nextL = endL;
                    *pi++ = endL;
                    *pi++ = endR;
                    *pi++ = nextR;
                } else {
                    // Mirror image of the case above. The triangle lists its corners in another
                    // order so that its winding stays the same as that of the segments.
                    endR = vertex({ eR0.x + taR * d.x, eR0.y + taR * d.y });
                    endL = vertex({ eL0.x + taL * d.x, eL0.y + taL * d.y });
                    nextL = vertex({ fL0.x + tbL * nd.x, fL0.y + tbL * nd.y });
                    nextR = endR;
                    *pi++ = endR;
                    *pi++ = nextL;
                    *pi++ = endL;
                }
            }
        }
        *pi++ = startL;
        *pi++ = startR;
        *pi++ = endL;
        *pi++ = endL;
        *pi++ = startR;
        *pi++ = endR;
        // The next segment starts from the points chosen at this bend, which is what joins the
        // strip without a break.
        startL = nextL;
        startR = nextR;
        d = nd;
        n = nn;
    }
    ASSERT(nv == vertexCount);
    const unsigned written = (unsigned)(pi - indices);
    ASSERT(written == indexCount);
    return written;
}

bool ScoreHistoryInspect (FrameId chart, ScoreHistoryView * view) {
    *view = {};
    if (!FrameIsValid(chart) || !FrameHasClass(chart, ScoreHistoryProc))
        return false;
    const CScoreHistory * h = nullptr;
    // A message number private to ScoreHistoryProc, hence the class check before it is sent. The
    // returned pointer still belongs to the frame.
    FrameSendMessage(chart, FRAME_MSG_EX + 0x7d00, &h, nullptr);
    if (!h)
        return false;
    view->series = h->m_seriesIds.Count();
    // series holds the full count even if the view's arrays have room for fewer.
    for (unsigned i = 0; i < view->series && i < std::size(view->seriesId); ++i) {
        view->seriesId[i] = h->m_seriesIds[i];
        view->enabled[i] = h->m_teamEnable[i];
        view->vertices[i] = h->m_seriesVertices[i];
    }
    view->scoreType = h->m_scoreType;
    view->scroll = h->m_scroll;
    view->dirty = h->m_dirty;
    view->labels = h->m_labels.Count();
    view->firstLabelSeconds = h->m_scroll / SCORE_CHART_TICK * 30;
    view->labelsBuilt = h->m_labelsBuilt;
    view->drawn = h->m_drawList.Count();
    return true;
}

int32_t ScoreHistoryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    CScoreHistory * h = History(hdr);
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            if (msg)
                *static_cast<FrameClassQuery *>(msg)->style |= FRAME_STYLE_VIEW;
            break;
        case FRAME_MSG_CREATE:
            ASSERT(!h);
            *hdr.param = new CScoreHistory(hdr.frameId, (uint32_t) reinterpret_cast<uintptr_t>(msg ? *static_cast<void **>(msg) : nullptr));
            break;
        case FRAME_MSG_DESTROY:
            delete h;
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    // h was read before the first switch. During create it is still null, and during destroy it
    // still holds the deleted object's address, so the switch below must not gain a destroy case
    // that uses it.
    if (!h)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_RENDER:
            h->Draw();
            return 0;
        case FRAME_MSG_LAYOUT:
            if (msg) {
                const auto * m = static_cast<const FrameMsgLayout *>(msg);
                h->Layout(m->width, m->height);
            }
            break;
        case FRAME_MSG_PRE_DRAW:
            h->PreDraw();
            return 0;
        case SCORE_HISTORY_MSG_ENABLE_SERIES:
            if (msg)
                h->Enable(*static_cast<const ScoreHistoryEnable *>(msg));
            return 0;
        case SCORE_HISTORY_MSG_SET_SCORE_TYPE:
            h->m_scoreType = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            h->m_dirty = true;
            h->BuildLabels();
            return 0;
        case SCORE_HISTORY_MSG_SCROLL:
            h->Scroll((uint32_t) reinterpret_cast<uintptr_t>(msg));
            return 0;
        case FRAME_MSG_EX + 0x7d00:
            if (msg)
                *static_cast<const CScoreHistory **>(msg) = h;
            return 0;
        case UI_MSG_SCORE_HISTORY_RESET:
            h->ResetSeries();
            return 0;
        case UI_MSG_SCORE_HISTORY_SLICE:
            // Slice messages carry a pointer to the slice count, and null counts as 0. Only the
            // extent is reported at once; the lines wait for PreDraw.
            h->m_dirty = true;
            h->ReportExtent(msg ? *static_cast<const uint32_t *>(msg) : 0);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t ScoreChartProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    auto * c = hdr.param ? static_cast<ScoreChart *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!c);
            *hdr.param = new ScoreChart{ hdr.frameId };
            // The object is stored before the children are created, so a notification they send
            // meanwhile is handled below instead of being passed over.
            CreateChart(hdr.frameId);
            break;
        case FRAME_MSG_DESTROY:
            delete c;
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            if (!c || !msg)
                break;
            const auto & n = *static_cast<const FrameNotify *>(msg);
            if (n.childId == SCORE_CHART_CHILD_DROPLIST && n.notifyId == CTL_DROPLIST_NOTIFY_CHANGED) {
                // The notification value is the row, which the item data turns into a score type.
                // Keeping it in the static makes the next chart window open with the same choice.
                s_lastScoreType = CtlDropListGetItemData(n.frameId, n.value);
                ASSERT(s_lastScoreType < CHAR_SCORES_TEAM);
                FrameSendMessage(Child(hdr.frameId, SCORE_CHART_CHILD_HISTORY), SCORE_HISTORY_MSG_SET_SCORE_TYPE, reinterpret_cast<void *>((uintptr_t)s_lastScoreType), nullptr);
            } else if (n.childId == SCORE_CHART_CHILD_SCROLLBAR) {
                OnScrollNotify(hdr.frameId, n);
            } else if (n.childId == SCORE_CHART_CHILD_HISTORY && n.notifyId == SCORE_HISTORY_NOTIFY_EXTENT) {
                OnExtent(hdr.frameId, n.value);
            }
            return 0;
        }
        case SCORE_CHART_MSG_ENABLE_SERIES:
            // The record goes on unchanged; the history checks the series index itself in Enable.
            FrameSendMessage(Child(hdr.frameId, SCORE_CHART_CHILD_HISTORY), SCORE_HISTORY_MSG_ENABLE_SERIES, msg, nullptr);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
