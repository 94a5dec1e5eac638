// The skill list of a skill-unlocking product: its skills grouped by
// profession, two to a row with their pictures and names, each group
// sorted by name once all of its names have been decoded.
#include "zq/ui/store/store.h"
#include "zq/ui/store/storetest.h"

#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"

#include <algorithm>

namespace {

constexpr unsigned CHAPTERS = 6;
// Sizes the bucket tables, which Fill indexes up to lastProfession; a ProductGroups row with a
// value above 10 needs this raised.
constexpr unsigned PROFESSIONS = 11;
constexpr uint32_t ROW_STYLE = 0x300;
constexpr uint32_t NAME_COLOR = 0xfff0f0f0;
constexpr uint32_t NAME_COLOR_ELITE = 0xffe6b932;
constexpr uint32_t TITLE_COLOR = 0xffffeab8;
constexpr uint32_t ART_OVERLAYS = 104946;
constexpr uint32_t ART_GROUP = 200559;
constexpr uint32_t ART_OP = 7;
constexpr unsigned OVERLAYS = 5;
// Painting, layout and measuring share this side, so the names start to the right of the pictures
// and the row is tall enough for them.
constexpr float PICTURE_SIDE = 32;

// 1 to 8 map to consecutive ids, 2041 to 2048; 0, 9 and 10 have ids of their own, and anything
// above 10 would get the text of 10.
uint32_t ProfessionNameText (unsigned profession) {
    if (profession == 0)
        return 57818;
    if (profession <= 8)
        return 2040 + profession;
    return profession == 9 ? 31548 : 31549;
}

// A zero skill id marks an empty slot and an empty name marks one not yet decoded, so new entries
// must start zeroed.
StoreSkillEntry ZeroEntry () {
    StoreSkillEntry e;
    MemZero(&e, sizeof(e));
    return e;
}

// The products' groups: a chapter and the professions 0..last; products
// 27-29 put the profession's chapter-0 skills in each group too.
struct ProductGroups {
    unsigned chapter;
    // Inclusive: 6 gives seven groups, 0 to 6.
    unsigned lastProfession;
    bool withChapter0;
};
// On false, out is left unset and must not be read.
bool GroupsOf (uint32_t product, ProductGroups * out) {
    switch (product) {
        case 27:
            *out = { 1, 6, true };
            return true;
        case 28:
            *out = { 2, 8, true };
            return true;
        case 29:
            *out = { 3, 10, true };
            return true;
        case 49:
            *out = { 0, 6, false };
            return true;
        case 50:
            *out = { 1, 6, false };
            return true;
        case 51:
            *out = { 2, 8, false };
            return true;
        case 52:
            *out = { 3, 10, false };
            return true;
        case 53:
            *out = { 4, 10, false };
            return true;
        default:
            return false;
    }
}

// Child 0 is the view whose page holds the rows, child 1 the title. Fill adds the rows and asks
// for the names, OnDecodedText stores and sorts them, and ShowRows sends them to the rows. Rows
// are found by number alone, so Fill and ShowRows must count them in the same way.
class SkillListInstance : public UiCtlInstance {
public:
    // The code given to the next row, header or pair, counted from 0 after each Clear.
    int32_t m_rowCounter = 0;
    // Marks the groups that have a header. An empty group still takes one row code, which its
    // bucket alone would not show.
    bool m_present[CHAPTERS][PROFESSIONS] = {};
    TArray<StoreSkillEntry> m_buckets[CHAPTERS][PROFESSIONS];

    SkillListInstance() {
        for (auto & chapter : m_buckets) {
            for (auto & bucket : chapter)
                bucket = TArray<StoreSkillEntry>(1);
        }
    }
    // Answers 0 when there is no view, so callers test it before use.
    FrameId Page () const {
        const FrameId view = FrameGetChild(m_frameId, 0);
        return view ? CtlViewGetPage(view) : 0;
    }
    void OnCreate (void *) override {
        const FrameId view = FrameCreate(m_frameId, 0x20300, 0, UiCtlViewProc, nullptr, nullptr);
        if (FrameIsValid(view))
            CtlViewSetPage(view, 0x300, CtlFrameListProc, nullptr);
        if (const FrameId title = FrameCreate(m_frameId, 0x300, 1, CtlTextProc, const_cast<wchar_t *>(TextEncode(353)), nullptr)) {
            CtlTextSetColor(title, TITLE_COLOR);
            FrameSendMessage(title, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)16), nullptr);
            FrameSetTextStyle(title, 8);
        }
    }
    void Clear () {
        // The old rows must leave along with the counter, or new rows would reuse codes still in
        // the list.
        if (const FrameId page = Page())
            FrameSendMessage(page, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        m_rowCounter = 0;
        for (unsigned c = 0; c < CHAPTERS; ++c) {
            for (unsigned p = 0; p < PROFESSIONS; ++p) {
                m_buckets[c][p].ArraySetAlloc(0, 0);
                m_present[c][p] = false;
            }
        }
    }
    // Appends the listed skills of (chapter, profession) but those limited
    // on a bar or forbidden by a rule; answers their count.
    static uint32_t Append (TArray<StoreSkillEntry> * bucket, unsigned chapter, unsigned profession) {
        uint32_t n = 0;
        unsigned index = 0;
        while (const unsigned id = ConstSkillFindNext(&index, chapter, profession)) {
            // Skipped before the count, so the totals match the entries that get rows.
            if (ConstSkillGetData(id).Flags() & (SKILLFLAG_LIMITED | SKILLFLAG_RULE_FORBIDDEN))
                continue;
            StoreSkillEntry e = ZeroEntry();
            e.chapter = chapter;
            e.profession = profession;
            e.skillId = id;
            bucket->ArrayAdd(e);
            ++n;
        }
        return n;
    }
    // Counts chapter-0 extras in a and the product's own chapter in b. Product 27 fills a from
    // chapter 0 and b from chapter 1; product 49 lists chapter 0 as its own, so a stays 0. An
    // unknown product empties the list and answers zeros.
    StoreSkillCounts Fill (uint32_t product) {
        StoreSkillCounts counts = {};
        Clear();
        ProductGroups groups;
        const FrameId page = Page();
        if (!page || !GroupsOf(product, &groups))
            return counts;
        const unsigned c = groups.chapter;
        for (unsigned p = 0; p <= groups.lastProfession; ++p) {
            const int32_t header = m_rowCounter++;
            // The last argument is the profession number itself, not an address;
            // SkillGroupInstance::OnCreate casts it back.
            CtlFrameListAddItem(page, ROW_STYLE, header, StoreSkillGroupProc, reinterpret_cast<void *>((uintptr_t)p));
            m_present[c][p] = true;
            TArray<StoreSkillEntry> & bucket = m_buckets[c][p];
            if (groups.withChapter0) {
                // The chapter is rewritten because it goes into the decode code below. Left at 0,
                // the names would be delivered to the chapter-0 bucket and this group would never
                // complete.
                counts.a += Append(&bucket, 0, p);
                // The chapter-0 skills belong to this group's bucket.
                for (StoreSkillEntry & e : bucket)
                    e.chapter = c;
                counts.b += Append(&bucket, c, p);
            } else
                counts.b += Append(&bucket, c, p);
            const unsigned n = bucket.Count();
            // Rounded up, so five skills take three rows and the last has one empty slot.
            for (unsigned row = 0; row < (n + 1) / 2; ++row)
                CtlFrameListAddItem(page, ROW_STYLE, m_rowCounter++, StoreSkillRowProc, nullptr);
            // Names are requested only once the bucket is full and its rows exist, so an early
            // answer cannot make a part-filled group look complete.
            for (const StoreSkillEntry & e : bucket) {
                ASSERT(e.chapter < 0xFF && "chapter < 0xFF");
                ASSERT(e.profession < 0xFF && "profession < 0xFF");
                ASSERT(e.skillId < 0xFFFF && "skillId < 0xFFFF");
                // The code carries the address of the entry: skill 0x123 of profession 5 in
                // chapter 2 gives 0x02050123. The asserts keep the fields from running into each
                // other.
                const uint32_t code = e.skillId | e.profession << 16 | e.chapter << 24;
                FrameDecodeText(m_frameId, TextEncode(ConstSkillGetData(e.skillId).NameText()), code);
            }
            // The header is hidden rather than removed, so its row code stays taken and the later
            // groups keep theirs.
            if (!groups.withChapter0 && !n)
                CtlFrameListShowItem(page, header, false);
        }
        return counts;
    }
    void OnDecodedText (const FrameMsgDecodedText & m) override {
        const unsigned skillId = m.code & 0xffff, profession = (m.code >> 16) & 0xff, chapter = m.code >> 24;
        // The code's fields can hold values beyond the tables, so they are checked before they
        // index a bucket.
        if (chapter >= CHAPTERS || profession >= PROFESSIONS || !m.text)
            return;
        TArray<StoreSkillEntry> & bucket = m_buckets[chapter][profession];
        for (StoreSkillEntry & e : bucket) {
            // Matched by skill id, not by position, because sorting moves the entries. An answer
            // for a skill no longer listed writes nothing.
            if (e.skillId == skillId)
                StrCopy(e.name, m.text, (unsigned)std::size(e.name));
        }
        for (const StoreSkillEntry & e : bucket) {
            // Sorting and showing wait for the last name of the group; an empty one is taken as
            // still awaited.
            if (!e.name[0])
                return;
        }
        if (bucket.Count() > 1) {
            // The stable sort keeps skills of equal name in the order they were appended. It must
            // run before ShowRows, which pairs entries by position.
            std::stable_sort(bucket.begin(), bucket.end(), [] (const StoreSkillEntry & a, const StoreSkillEntry & b) { return StrCmp(a.name, b.name) < 0; });
        }
        ShowRows();
    }
    // An empty bucket counts as complete; it has no pairs to send.
    static bool Complete (const TArray<StoreSkillEntry> & bucket) {
        for (const StoreSkillEntry & e : bucket) {
            if (!e.name[0])
                return false;
        }
        return true;
    }
    // Sends every complete group's rows their pairs of entries; a group
    // still awaiting names keeps its rows as they are.
    void ShowRows () {
        const FrameId page = Page();
        int32_t code = 0;
        for (unsigned c = 0; c < CHAPTERS; ++c) {
            for (unsigned p = 0; p < PROFESSIONS; ++p) {
                if (!m_present[c][p])
                    continue;
                // Steps over the header, repeating the numbering of Fill. A first group with three
                // skills has its header at 0 and rows at 1 and 2; the next header is 3, so its
                // rows start at 4.
                ++code;
                const TArray<StoreSkillEntry> & bucket = m_buckets[c][p];
                const bool complete = Complete(bucket);
                for (unsigned k = 0; k < bucket.Count(); k += 2, ++code) {
                    // Skips only the sending: the loop still advances code, so an unfinished group
                    // does not shift the rows of those after it.
                    if (!complete)
                        continue;
                    // With an odd count, the last row gets a zero entry, which
                    // SkillRowInstance::Show turns into an empty slot.
                    StoreSkillEntry pair[2] = { bucket[k], k + 1 < bucket.Count() ? bucket[k + 1] : ZeroEntry() };
                    if (const FrameId row = page ? CtlFrameListGetItemFrameId(page, code) : 0)
                        FrameSendMessage(row, STORE_SKILLS_MSG_SHOW, pair, nullptr);
                }
            }
        }
    }
    void OnLayout (const FrameMsgLayout & m) override {
        const float h = FrameGetTextHeight(m_frameId) / 2;
        MathRect area = { 0, 0, m.width, m.height };
        if (const FrameId title = FrameGetChild(m_frameId, 1))
            FrameMarginsPlace(title, 276, &area, nullptr);
        FrameMarginsConsume(h, FRAME_MARGINS_BOTTOM, &area);
        // In a frame too low for the margin, this keeps the area from turning inside out.
        area.y1 = std::max(area.y0, area.y1);
        if (const FrameId view = FrameGetChild(m_frameId, 0))
            FrameMarginsPlace(view, FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_FILL_HEIGHT, &area, nullptr);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        if (hdr.msgId != STORE_SKILLS_MSG_SHOW)
            return false;
        auto * l = static_cast<SkillListInstance *>(UiCtlInstance::Ptr(hdr));
        // Here the message carries a product number in place of a pointer. The same message sent
        // to a row carries two entries, so the two must not be mixed up.
        const StoreSkillCounts counts = l->Fill((uint32_t) reinterpret_cast<uintptr_t>(msg));
        // The caller may pass no result if it does not need the counts.
        if (result)
            *static_cast<StoreSkillCounts *>(result) = counts;
        return true;
    }
};

class SkillGroupInstance : public UiCtlInstance {
public:
    // Held by the header from OnCreate to OnDestroy; null if the material could not be made, and
    // then the picture child gets no image.
    HGrMaterial m_material = nullptr;

    void OnCreate (void * param) override {
        const unsigned profession = (unsigned)reinterpret_cast<uintptr_t>(param);
        if (const FrameId name = FrameCreate(m_frameId, 0x300, 0, CtlTextProc, const_cast<wchar_t *>(TextEncode(ProfessionNameText(profession))), nullptr))
            FrameSetTextStyle(name, 8);
        if (const FrameId picture = FrameCreate(m_frameId, 0x300, 1, CtlImgProc, nullptr, nullptr)) {
            m_material = StoreMaterialFromFile(UiArtPath(ART_GROUP).chars, false);
            if (m_material)
                CtlImgSetImage(picture, m_material, { 16, 16 }, { 1, 1 }, { 0, 0 });
        }
    }
    void OnDestroy () override {
        HandleCloseSafe(m_material);
        m_material = nullptr;
    }
    void OnLayout (const FrameMsgLayout & m) override {
        const float h = FrameGetTextHeight(m_frameId) / 2;
        MathRect area = { 0, 0, m.width, m.height };
        FrameMarginsConsume(2 * h, FRAME_MARGINS_BOTTOM, &area);
        area.y1 = std::max(area.y0, area.y1);
        if (const FrameId name = FrameGetChild(m_frameId, 0))
            FrameMarginsPlace(name, 274, &area, nullptr);
        // Starts again from the full frame, so the picture spans the width less half a text line
        // on either side, whatever room the name takes.
        MathRect sides = { 0, 0, m.width, m.height };
        FrameMarginsConsume(h, FRAME_MARGINS_LEFT, &sides);
        FrameMarginsConsume(h, FRAME_MARGINS_RIGHT, &sides);
        sides.x1 = std::max(sides.x0, sides.x1);
        if (const FrameId picture = FrameGetChild(m_frameId, 1))
            FrameMarginsPlace(picture, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH, &sides, nullptr);
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        const float h = FrameGetTextHeight(m_frameId) / 2;
        MathVec2 name = {};
        if (const FrameId n = FrameGetChild(m_frameId, 0))
            FrameMeasure(&name, n, { m.width, m.height });
        // Adds one text line and 16 to the name's height: a text height of 20 and a name 20 high
        // give 56. Without a name child, the name counts as 0.
        if (m.size)
            *m.size = { m.width, name.y + 2 * h + 16 };
    }
};

// The overlays every skill row draws over its pictures.
HFrameImageList s_overlaysSkills;
// Counts the live rows that share s_overlaysSkills: the first one created makes the list and the
// last one destroyed closes it, so OnCreate and OnDestroy must stay paired.
unsigned s_rowUsers;

// A slot moves through three states: Show sets its skill, Request marks it loaded once the icon
// file is there, and the next paint writes the image and draws it. The text children 0 and 1
// belong to the slots of the same index.
class SkillRowInstance : public UiCtlInstance {
public:
    // 0 stands for an empty slot, which is neither requested nor painted.
    uint32_t m_skill[2] = {};
    bool m_loaded[2] = {};
    // Saves writing the same icon on each paint; Show clears it because the slot's image list is
    // reused for the next skill.
    bool m_written[2] = {};
    // Each slot's framed icon image: the picture under the overlays.
    HFrameImageList m_images[2] = {};

    void OnCreate (void *) override {
        if (!s_rowUsers++) {
            ASSERT(!s_overlaysSkills && "!s_overlaysSkills");
            s_overlaysSkills = FrameImageListCreate(17, ART_OP, 18, { 56, 56 }, { 256, 128 }, UiArtPath(ART_OVERLAYS).chars, OVERLAYS);
        }
        for (int32_t i = 0; i < 2; ++i) {
            m_images[i] = UiIconCreateImageList(1, UI_ICON_FRAMED);
            if (const FrameId name = FrameCreate(m_frameId, 0x300, i, CtlTextProc, nullptr, nullptr))
                CtlTextSetColor(name, NAME_COLOR);
        }
        // OnTick is where icons that were not ready at Show are asked for again.
        FrameSubscribe(m_frameId, FRAME_MSG_TICK);
    }
    void OnDestroy () override {
        for (HFrameImageList & list : m_images) {
            HandleCloseSafe(list);
            list = nullptr;
        }
        if (!--s_rowUsers) {
            HandleCloseSafe(s_overlaysSkills);
            s_overlaysSkills = nullptr;
        }
    }
    bool Request (unsigned i) {
        const uint32_t file = UiGetSkillIconFileId(m_skill[i]);
        // Any answer but 1 leaves the slot unloaded, so the next tick tries once more.
        if (!file || StoreFileRequestClose(file) != 1)
            return false;
        m_loaded[i] = true;
        FrameInvalidate(m_frameId);
        return true;
    }
    void Show (const StoreSkillEntry pair[2]) {
        for (unsigned i = 0; i < 2; ++i) {
            m_skill[i] = pair[i].skillId;
            // Both marks must fall with the old skill, or its picture would be painted beside the
            // new name.
            m_loaded[i] = false;
            m_written[i] = false;
            // Tried at once, so an icon that is ready need not wait for a tick.
            if (m_skill[i])
                Request(i);
            const FrameId name = FrameGetChild(m_frameId, (int32_t)i);
            if (!name)
                continue;
            CtlTextSetText(name, m_skill[i] ? pair[i].name : L"");
            // Set for both slots each time, as the child may still have the elite color from the
            // skill it showed before.
            CtlTextSetColor(name, ConstSkillGetData(m_skill[i]).Flags() & SKILLFLAG_ELITE ? NAME_COLOR_ELITE : NAME_COLOR);
        }
        // Request repaints only when an icon is ready; this call also clears the picture of a slot
        // that has become empty or is still waiting.
        FrameInvalidate(m_frameId);
    }
    void OnTick (const FrameMsgTick &) override {
        for (unsigned i = 0; i < 2; ++i) {
            if (m_skill[i] && !m_loaded[i])
                Request(i);
        }
    }
    void OnPaintLayers (const FrameMsgUpdateContent & m) override {
        if (!(m.invalidLayers & 2))
            return;
        const float half = FrameGetTextHeight(m_frameId) / 2;
        for (unsigned i = 0; i < 2; ++i) {
            if (!m_skill[i] || !m_loaded[i])
                continue;
            if (!m_images[i])
                continue;
            // If writing fails, the mark stays false and the next paint tries again; until then
            // only the overlays are drawn.
            if (!m_written[i])
                m_written[i] = UiIconSetSkillImage(m_images[i], 0, m_skill[i], 0);
            // The slots start at the left edge and the middle. In a row 400 wide from 0 with a
            // text height of 20, the pictures begin at 10 and 210.
            const float x = m.rect.x0 + i * (m.rect.x1 - m.rect.x0) / 2 + half;
            const float top = m.rect.y1 - half;
            const MathRect square = { x, top - PICTURE_SIDE, x + PICTURE_SIDE, top };
            if (m_written[i])
                FrameAddImageContent(m_frameId, square, m_images[i], 0, 1, nullptr);
            // Added after the picture so that it lies beneath. Image 0 goes over any loaded skill,
            // image 2 over elite ones as well.
            if (s_overlaysSkills) {
                FrameAddImageContent(m_frameId, square, s_overlaysSkills, 0, 1, nullptr);
                if (ConstSkillGetData(m_skill[i]).Flags() & SKILLFLAG_ELITE)
                    FrameAddImageContent(m_frameId, square, s_overlaysSkills, 2, 1, nullptr);
            }
        }
    }
    void OnLayout (const FrameMsgLayout & m) override {
        const float h = FrameGetTextHeight(m_frameId) / 2;
        MathRect area = { 0, 0, m.width, m.height };
        FrameMarginsConsume(h, FRAME_MARGINS_TOP, &area);
        for (int32_t i = 0; i < 2; ++i) {
            MathRect half = { area.x0 + i * m.width / 2, area.y0, area.x0 + (i + 1) * m.width / 2, std::max(area.y0, area.y1) };
            // Clears the space the picture takes in OnPaintLayers: in the same row 400 wide, the
            // names span 42 to 200 and 242 to 400.
            FrameMarginsConsume(h + PICTURE_SIDE, FRAME_MARGINS_LEFT, &half);
            half.x1 = std::max(half.x0, half.x1);
            if (const FrameId name = FrameGetChild(m_frameId, i))
                FrameMarginsPlace(name, 6, &half, nullptr);
        }
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        const float h = FrameGetTextHeight(m_frameId) / 2;
        float names = 0;
        for (int32_t i = 0; i < 2; ++i) {
            MathVec2 size = {};
            if (const FrameId name = FrameGetChild(m_frameId, i))
                FrameMeasure(&size, name, { m.width / 2, m.height });
            names = std::max(names, size.y);
        }
        // The taller of picture and names sets the height, with half a text line added below: a
        // text height of 20 and names 20 high give 42 + 10 = 52.
        if (m.size)
            *m.size = { m.width, std::max(h + PICTURE_SIDE, names) + h };
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * r = static_cast<SkillRowInstance *>(UiCtlInstance::Ptr(hdr));
        switch (hdr.msgId) {
            case STORE_SKILLS_MSG_SHOW:
                // A null pointer counts as handled and leaves the row as it was.
                if (msg)
                    r->Show(static_cast<const StoreSkillEntry *>(msg));
                return true;
            case STORE_SKILLROW_MSG_GET_SKILLS:
                if (result) {
                    // The result must have room for two ids; an empty slot reports 0.
                    auto * out = static_cast<uint32_t *>(result);
                    out[0] = r->m_skill[0];
                    out[1] = r->m_skill[1];
                }
                return true;
            default:
                return false;
        }
    }
};

} // namespace

// Expects STORE_SKILLS_MSG_SHOW after creation; until then the list has a title and a view but no
// rows.
int32_t StoreSkillListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<SkillListInstance>(hdr, msg, result);
}

int32_t StoreSkillGroupProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<SkillGroupInstance>(hdr, msg, result);
}

// Fill creates these rows without a parameter, so they stay blank until ShowRows sends them their
// pair.
int32_t StoreSkillRowProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<SkillRowInstance>(hdr, msg, result);
}
