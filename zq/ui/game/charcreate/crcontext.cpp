// The creation context: the choices of the character being created and
// the throttled requests that dress the creation character.
#include "zq/ui/game/charcreate/crcontext.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/rand.h"
#include "base/rtl/time.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charbuild.h"
#include "zq/composite/composite.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/pref/pref.h"

namespace {

// The music state of the profession page and each profession's parameter.
constexpr int32_t MUSIC_STATE_PROFESSION = 4;
// Indexed by profession number. Row 0 only fills the place of "no profession"; MusicForProfession
// skips it.
const uint32_t s_professionMusic[CR_PROFESSIONS] = {
    0,
    0xBD8403A2,
    0xBFC032E8,
    0x84342CB6,
    0x4362D1C8,
    0xC7B94686,
    0x57339EEC,
    0xA068CDB1,
    0xD22A5138,
    0xBD6A64DC,
    0xBEC4444D,
};

// The item client's equipment slot of each context slot (9: none).
const unsigned s_equipSlot[EQUIPMENT_SLOTS] = { 4, 2, 3, 6, 5, 0, 1, ITEM_EQUIP_SLOTS, ITEM_EQUIP_SLOTS };

// The equipment-set check boxes a new character starts with.
constexpr unsigned PREF_FLAG_EQUIP_SET_1 = 13;
// The constructor leaves this one alone; SetPveMode and SetPvpMode write it together with
// CR_FLAG_PVP.
constexpr unsigned PREF_FLAG_EQUIP_SET_PVP = 14;
constexpr unsigned PREF_FLAG_EQUIP_SET_3 = 15;
constexpr unsigned PREF_FLAG_EQUIP_SET_4 = 16;

// Properties whose values run through each race's list in turn.
bool IsListed (unsigned property) {
    // For these four a choice's index and its stored value differ from race 1 on; for other
    // properties they are the same number.
    return property == CHAR_APPEARANCE_FACE || property == CHAR_APPEARANCE_HAIR_COLOR || property == CHAR_APPEARANCE_HAIR_STYLE || property == CHAR_APPEARANCE_SKIN_COLOR;
}

// The values of the races before race.
int32_t RaceBase (unsigned property, unsigned race, unsigned sex, unsigned profession) {
    int32_t base = 0;
    // With 10 and 12 values for races 0 and 1, race 2 starts at 22 and race 0 at 0.
    for (unsigned r = 0; r < race && r < CR_CHAPTERS; ++r)
        base += (int32_t)ConstCharGetAppearanceCount(property, r, profession, sex);
    return base;
}

// A random appearance's colours of a property: the indices of the race's
// colour list whose entries are flagged for it, among the property's
// choices (the two tables bound each other), at most RANDOM_COLORS_MAX.
constexpr unsigned RANDOM_COLORS_MAX = 64;
using FColorList = const ConstAppearanceColor * (*)(unsigned raceRow, unsigned sex, unsigned profession, unsigned * count);
// Returns how many indices it wrote to out; 0 means there is nothing to draw from. With 20 colours
// in the list and 15 choices, only indices 0 to 14 are looked at.
unsigned RandomColors (FColorList list, uint32_t (*flags)(unsigned index), unsigned property, unsigned race, unsigned sex, unsigned profession, int32_t out[RANDOM_COLORS_MAX]) {
    unsigned count = 0;
    (void)list(race, sex, profession, &count);
    const unsigned choices = ConstCharGetAppearanceCount(property, race, profession, sex);
    unsigned n = 0;
    for (unsigned i = 0; i < count && i < choices && n < RANDOM_COLORS_MAX; ++i) {
        if (flags(i) & CONST_COLOR_FLAG_RANDOM)
            out[n++] = (int32_t)i;
    }
    return n;
}

// Receivers get a pointer to this call's own copy of value, so they must read it during the
// broadcast and not keep the pointer.
void Broadcast (uint32_t msgId, uint32_t value) {
    FrameBroadcast(msgId, &value, nullptr);
}

} // namespace

// Draws a word for each race, sex and profession up front. Changing one of the three later only
// selects another word, and going back finds the earlier edits still there.
CrContext::CrContext(FrameId pregameFrame)
    : m_pregameFrame(pregameFrame) {
    PrefSetFlag(PREF_FLAG_EQUIP_SET_1, 1);
    PrefSetFlag(PREF_FLAG_EQUIP_SET_3, 0);
    PrefSetFlag(PREF_FLAG_EQUIP_SET_4, 0);
    m_sex = RandomU32() & 1;
    TextSetGender(m_sex);
    for (unsigned r = 0; r < CR_CHAPTERS; ++r)
        for (unsigned s = 0; s < CR_SEXES; ++s)
            for (unsigned p = 0; p < CR_PROFESSIONS; ++p)
                m_appearance[r][s][p] = RandomAppearance(r, p, s);
    unsigned colors = 0;
    // The list ends at the first zero colour, so its length is found by walking it.
    while (ConstItemGetCreationColor(colors))
        ++colors;
    // An empty list gives colour 0 and avoids a remainder by zero. All slots start with the one
    // colour drawn.
    const uint32_t color = colors ? ConstItemGetCreationColor(RandomU32() % colors) : 0;
    for (SlotColor & c : m_slotColor)
        c = { color, 0 };
}

// Faces and hair styles are counted from the composite's parts, the rest from the constants. Those
// calls take profession before sex, this one sex before profession; all are plain unsigned, so the
// compiler won't notice a swap.
unsigned CrContext::ChoiceCount(unsigned property, unsigned race, unsigned sex, unsigned profession) {
    unsigned count = 0;
    if (property == CHAR_APPEARANCE_FACE)
        CompositeGetPartCount(sex ? COMPOSITE_PART_FACE_SEX1 : COMPOSITE_PART_FACE_SEX0, race, profession, &count);
    else if (property == CHAR_APPEARANCE_HAIR_STYLE)
        CompositeGetPartCount(sex ? COMPOSITE_PART_HAIR_SEX1 : COMPOSITE_PART_HAIR_SEX0, race, profession, &count);
    else
        count = ConstCharGetAppearanceCount(property, race, profession, sex);
    return count;
}

// Takes profession before sex, unlike ChoiceCount and ChoiceToValue.
uint32_t CrContext::RandomAppearance(unsigned race, unsigned profession, unsigned sex) {
    const unsigned faces = ChoiceCount(CHAR_APPEARANCE_FACE, race, sex, profession);
    const unsigned styles = ChoiceCount(CHAR_APPEARANCE_HAIR_STYLE, race, sex, profession);
    // The colours drawn from: the entries of the race's lists flagged for
    // a random appearance.
    int32_t hairColors[RANDOM_COLORS_MAX], skins[RANDOM_COLORS_MAX];
    const unsigned hairCount = RandomColors(ConstColorHairGet, ConstColorHairGetFlags, CHAR_APPEARANCE_HAIR_COLOR, race, sex, profession, hairColors);
    const unsigned skinCount = RandomColors(ConstColorSkinGet, ConstColorSkinGetFlags, CHAR_APPEARANCE_SKIN_COLOR, race, sex, profession, skins);
    // Without a list the word still names the combination: a character
    // made from it keeps its profession, sex and race.
    const uint32_t who = CharCliAppearancePack(CHAR_APPEARANCE_RACE, (int32_t)race) | CharCliAppearancePack(CHAR_APPEARANCE_PROFESSION, (int32_t)profession) | CharCliAppearancePack(CHAR_APPEARANCE_SEX, (int32_t)sex);
    // Each count is a divisor below, so one empty list is enough to stop here.
    if (!faces || !styles || !hairCount || !skinCount)
        return who;
    const int32_t face = ChoiceToValue(CHAR_APPEARANCE_FACE, (int32_t)(RandomU32() % faces), race, sex, profession);
    const int32_t style = ChoiceToValue(CHAR_APPEARANCE_HAIR_STYLE, (int32_t)(RandomU32() % styles), race, sex, profession);
    const int32_t hair = ChoiceToValue(CHAR_APPEARANCE_HAIR_COLOR, hairColors[RandomU32() % hairCount], race, sex, profession);
    const int32_t skin = ChoiceToValue(CHAR_APPEARANCE_SKIN_COLOR, skins[RandomU32() % skinCount], race, sex, profession);
    // The low four bits give 0 to 15, shifted to -8 to 7, the height slider's range: 13 becomes 5.
    const int32_t height = (int32_t)(RandomU32() & 15) - 8;
    return CharCliAppearancePack(CHAR_APPEARANCE_HEIGHT, height) | CharCliAppearancePack(CHAR_APPEARANCE_SKIN_COLOR, skin) | CharCliAppearancePack(CHAR_APPEARANCE_HAIR_COLOR, hair) | CharCliAppearancePack(CHAR_APPEARANCE_HAIR_STYLE, style) | CharCliAppearancePack(CHAR_APPEARANCE_FACE, face) | who;
}

// Turns a choice within the race's own list into the value stored in the word. If race 0 has 10
// hair styles, choice 3 of race 1 is stored as 13.
int32_t CrContext::ChoiceToValue(unsigned property, int32_t index, unsigned race, unsigned sex, unsigned profession) {
    if (race == 0 || !IsListed(property))
        return index;
    return index + RaceBase(property, race, sex, profession);
}

// The inverse of ChoiceToValue: with 10 values before the race, 13 gives choice 3. A face is
// returned without the range check, so its result can be negative.
int32_t CrContext::ValueToChoice(unsigned property, int32_t value, unsigned race, unsigned sex, unsigned profession) {
    if (race == 0 || !IsListed(property))
        return value;
    const int32_t index = value - RaceBase(property, race, sex, profession);
    if (property == CHAR_APPEARANCE_FACE)
        return index;
    // A value outside the race's list maps to itself.
    const int32_t count = (int32_t)ConstCharGetAppearanceCount(property, race, profession, sex);
    return index >= 0 && index < count ? index : value;
}

// Wraps a change to anything CanCreate reads and broadcasts only if its answer flipped. A direct
// write to one of those members would leave listeners with the old answer.
template <class T>
void CrContext::Watch(T change) {
    const bool before = CanCreate();
    change();
    if (before != CanCreate())
        FrameBroadcast(CR_MSG_CAN_CREATE_CHANGED, nullptr, nullptr);
}

// A colour already sent counts through m_netRequestPending; m_sentSlots is not asked.
bool CrContext::CanCreate() const {
    return m_nameValid && !m_netRequestPending && !m_queuedSlots && m_queuedProfession == CR_PROFESSION_NONE;
}

// The flag changes before the state, so whoever handles the state change already reads the new
// mode.
void CrContext::SetPveMode() {
    ClearFlags(CR_FLAG_PVP);
    PrefSetFlag(PREF_FLAG_EQUIP_SET_PVP, 0);
    SetState(CR_STATE_CHAPTER);
}

void CrContext::SetPvpMode() {
    SetFlags(CR_FLAG_PVP);
    PrefSetFlag(PREF_FLAG_EQUIP_SET_PVP, 1);
    SetState(CR_STATE_CHAPTER);
}

// Profession 0 or one out of range leaves the music as it is.
void CrContext::MusicForProfession() const {
    if (m_profession >= 1 && m_profession < CR_PROFESSIONS)
        SndSetMusicState(MUSIC_STATE_PROFESSION, (int32_t)s_professionMusic[m_profession]);
}

void CrContext::SetState(unsigned state) {
    ASSERT(state < CREATE_STATES);
    if (state == m_state)
        return;
    // Stored before the broadcast, so receivers that ask for the state get the new one.
    m_state = state;
    FrameBroadcast(CR_MSG_STATE_CHANGED, nullptr, nullptr);
    if (state == CR_STATE_PROFESSION)
        MusicForProfession();
}

void CrContext::SetSex(unsigned sex) {
    ASSERT(sex < CR_SEXES);
    if (sex == m_sex)
        return;
    // This selects another word for the same race and profession, so any property may differ at
    // once; the one sex message stands for them all.
    m_sex = sex;
    TextSetGender(sex == 1 ? 1 : 0);
    FrameBroadcast(CR_MSG_SEX_CHANGED, nullptr, nullptr);
}

void CrContext::SetChapter(unsigned chapter) {
    ASSERT(chapter <= CR_CHAPTERS);
    // Chapter 0 only drops a waiting profession; the chapter and the word stay.
    if (!chapter) {
        Watch([&] { m_queuedProfession = CR_PROFESSION_NONE; });
        return;
    }
    // m_chapter counts from 1 and goes out with the preview; m_chapterIndex counts from 0 and
    // serves as race and as index into m_appearance.
    m_chapter = chapter;
    m_chapterIndex = chapter - 1;
    uint32_t & word = Word();
    // Packing -1 yields the property's whole bit field, used here as a mask to clear the old race
    // before the new one is put in.
    word = (word & ~CharCliAppearancePack(CHAR_APPEARANCE_RACE, -1)) | CharCliAppearancePack(CHAR_APPEARANCE_RACE, (int32_t)m_chapterIndex);
    // A profession of every chapter, or of this one, stays; another falls
    // back to the first.
    const unsigned introduced = ConstCharGetProfessionChapter(m_profession);
    // With chapter 2 chosen, a profession introduced in chapter 3 becomes 1, while one introduced
    // in chapter 2 or marked 0 stays.
    const unsigned preview = introduced == 0 || introduced == chapter ? m_profession : 1;
    // Unlike RequestProfession this doesn't wait for the interval: if nothing blocks it, the
    // preview goes out at once, even for an unchanged profession, because the chapter is part of
    // it.
    if (m_locked || m_netRequestPending)
        Watch([&] {
            m_queuedProfession = preview;
            m_lastProfessionMs = TimeGetMs();
        });
    else
        SendProfession(preview);
    Broadcast(CR_MSG_CHAPTER_CHANGED, m_chapterIndex);
}

void CrContext::SetProfession(unsigned profession) {
    if (!profession || profession >= CR_PROFESSIONS) {
        LogMsg(1, "Creation: the server confirmed profession %u, which is none of the ten: refused", profession);
        // A refused answer still ends the request; otherwise the pending flag would hold back all
        // later ones.
        EndRequest();
        return;
    }
    // Both broadcasts run while the request still counts as pending, so a profession or colour
    // asked for in response is queued and not sent in the middle of this confirmation.
    m_profession = profession;
    FrameBroadcast(CR_MSG_PROFESSION_CHANGED, nullptr, nullptr);
    Broadcast(CR_MSG_APPEARANCE_CHANGED, CHAR_APPEARANCE_PROFESSION);
    EndRequest();
    if (m_state == CR_STATE_PROFESSION)
        MusicForProfession();
}

void CrContext::RequestProfession(unsigned profession) {
    if (!profession || profession >= CR_PROFESSIONS) {
        LogMsg(1, "Creation: profession %u is none of the ten", profession);
        return;
    }
    const unsigned now = TimeGetMs();
    // The unsigned difference stays right when the millisecond clock wraps: 0x10 - 0xFFFFFFF0 is
    // 32.
    if (!m_locked && !m_netRequestPending && now - m_lastProfessionMs >= CR_PROFESSION_INTERVAL_MS)
        SendProfession(profession);
    else
        Watch([&] {
            // The newest pick replaces the waiting one and restarts the interval, so quick
            // clicking sends nothing until it pauses; Tick then sends the last pick.
            m_queuedProfession = profession;
            m_lastProfessionMs = now;
        });
}

// Professions and colours share this one pending flag, so callers check it first and only one
// request is under way at a time.
void CrContext::BeginRequest() {
    ASSERT(!m_netRequestPending);
    Watch([&] { m_netRequestPending = true; });
}

// Harmless with nothing pending, as Watch then sees no change.
void CrContext::EndRequest() {
    Watch([&] { m_netRequestPending = false; });
}

void CrContext::SendProfession(unsigned profession) {
    // Emptied first, or Tick would send the same profession again after the answer.
    Watch([&] { m_queuedProfession = CR_PROFESSION_NONE; });
    m_lastProfessionMs = TimeGetMs();
    BeginRequest();
    (void)CharCliPreviewProfession(m_flags & CR_FLAG_PVP ? 0 : m_chapter, profession);
    // The slot colours are sent again along with the new profession. Slots 7 and 8 have no
    // equipment slot and are skipped.
    for (unsigned slot = 0; slot < EQUIPMENT_SLOTS; ++slot)
        if (s_equipSlot[slot] < ITEM_EQUIP_SLOTS)
            (void)ItemCliSetEquipColor(s_equipSlot[slot], m_slotColor[slot].color);
}

// Uses the confirmed profession; one that is queued or under way doesn't show here until
// SetProfession.
uint32_t CrContext::GetAppearance() const {
    return m_appearance[m_chapterIndex][m_sex][m_profession];
}

uint32_t CrContext::GetAppearanceForSex(unsigned sex) const {
    ASSERT(sex < CR_SEXES);
    return m_appearance[m_chapterIndex][sex][m_profession];
}

int32_t CrContext::GetProperty(unsigned property) const {
    ASSERT(property < CHAR_APPEARANCE_PROPERTIES);
    return CharCliAppearanceUnpack(property, GetAppearance());
}

int32_t CrContext::GetPropertyIndex(unsigned property) const {
    return ValueToChoice(property, GetProperty(property), m_chapterIndex, m_sex, m_profession);
}

void CrContext::SetProperty(unsigned property, int32_t index) {
    // Profession, sex and race also select the word inside m_appearance, so they change only
    // through their own setters.
    ASSERT(property < CHAR_APPEARANCE_PROPERTIES && property != CHAR_APPEARANCE_PROFESSION && property != CHAR_APPEARANCE_SEX && property != CHAR_APPEARANCE_RACE);
    const int32_t value = ChoiceToValue(property, index, m_chapterIndex, m_sex, m_profession);
    uint32_t & word = Word();
    const uint32_t next = (word & ~CharCliAppearancePack(property, -1)) | CharCliAppearancePack(property, value);
    // An unchanged word ends here without a broadcast, so a control that writes back the value it
    // was just told starts no loop.
    if (next == word)
        return;
    word = next;
    Broadcast(CR_MSG_APPEARANCE_CHANGED, property);
}

void CrContext::SetFlags(uint32_t bits) {
    if ((m_flags | bits) == m_flags)
        return;
    m_flags |= bits;
    FrameBroadcast(CR_MSG_FLAGS_CHANGED, nullptr, nullptr);
}

void CrContext::ClearFlags(uint32_t bits) {
    if ((m_flags & ~bits) == m_flags)
        return;
    m_flags &= ~bits;
    FrameBroadcast(CR_MSG_FLAGS_CHANGED, nullptr, nullptr);
}

void CrContext::SetNameValid(bool valid) {
    Watch([&] { m_nameValid = valid; });
}

// ITEM_EQUIP_SLOTS as the result means the slot has no counterpart in the item client; compare
// before using it there.
unsigned CrContext::GetEquipSlot(unsigned slot) {
    ASSERT(slot < EQUIPMENT_SLOTS);
    return s_equipSlot[slot];
}

// Gives 0 without an inventory, for a slot with no counterpart, and for an item that is equipped
// but not in effect.
unsigned CrContext::GetSlotItem(unsigned slot) const {
    const unsigned equipSlot = GetEquipSlot(slot);
    const unsigned inventory = ItemCliGetInventory();
    if (!inventory || equipSlot >= ITEM_EQUIP_SLOTS)
        return 0;
    uint32_t inEffect = 0;
    const unsigned item = ItemCliGetEquippedItem(inventory, equipSlot, &inEffect);
    return inEffect ? item : 0;
}

unsigned CrContext::GetSlotColor(unsigned slot) const {
    ASSERT(slot < EQUIPMENT_SLOTS);
    return m_slotColor[slot].color;
}

// A slot is busy from queueing until OnItemAdded or OnItemRemoved clears its sent bit.
bool CrContext::IsSlotBusy(unsigned slot) const {
    ASSERT(slot < EQUIPMENT_SLOTS);
    return ((m_queuedSlots | m_sentSlots) >> slot) & 1;
}

void CrContext::SetSlotColor(unsigned slot, unsigned color) {
    ASSERT(slot < EQUIPMENT_SLOTS);
    if (m_slotColor[slot].color == color)
        return;
    // Bit 0 marks a colour that was chosen but not yet sent; SendColor clears it.
    m_slotColor[slot].flags |= 1;
    m_slotColor[slot].color = color;
    RequestColor(slot);
}

void CrContext::RequestColor(unsigned slot) {
    // In PvP an empty slot has nothing to colour, so a waiting request is dropped. The choice
    // stays in m_slotColor and goes out with the next SendProfession.
    if ((m_flags & CR_FLAG_PVP) && !m_slotItem[slot]) {
        Watch([&] { m_queuedSlots &= ~(1u << slot); });
        return;
    }
    const unsigned now = TimeGetMs();
    if (!m_locked && !m_netRequestPending && now - m_lastColorMs >= CR_COLOR_INTERVAL_MS)
        SendColor(slot);
    else
        Watch([&] {
            // One bit per slot: several slots can wait together, and a second colour for the same
            // slot just replaces the stored one. They share one interval, restarted by each queued
            // pick.
            m_queuedSlots |= 1u << slot;
            m_lastColorMs = now;
        });
}

void CrContext::SendColor(unsigned slot) {
    // Marked before BeginRequest, whose broadcast may lead a listener to ask IsSlotBusy.
    m_sentSlots |= 1u << slot;
    m_lastColorMs = TimeGetMs();
    BeginRequest();
    if (s_equipSlot[slot] < ITEM_EQUIP_SLOTS)
        (void)ItemCliSetEquipColor(s_equipSlot[slot], m_slotColor[slot].color);
    m_slotColor[slot].flags &= ~1u;
}

void CrContext::OnItemAdded(unsigned itemId) {
    const unsigned equipSlot = ItemCliGetEquippedSlot(itemId);
    for (unsigned slot = 0; slot < EQUIPMENT_SLOTS; ++slot) {
        // The second test keeps an item that isn't equipped from matching slots 7 and 8, which
        // hold ITEM_EQUIP_SLOTS themselves. Equipment slot 6 is found at context slot 3.
        if (s_equipSlot[slot] != equipSlot || equipSlot >= ITEM_EQUIP_SLOTS)
            continue;
        m_slotItem[slot] = itemId;
        m_sentSlots &= ~(1u << slot);
        Broadcast(CR_MSG_SLOT_ITEM_CHANGED, slot);
        break;
    }
    // Reached with or without a matching slot, so the arrival of an item frees the next request
    // either way.
    EndRequest();
}

void CrContext::OnItemRemoved(unsigned itemId) {
    for (unsigned slot = 0; slot < EQUIPMENT_SLOTS; ++slot) {
        // Empty slots hold 0, so an item id of 0 must not be compared or it would match the first
        // of them.
        if (!itemId || m_slotItem[slot] != itemId)
            continue;
        m_slotItem[slot] = 0;
        m_sentSlots &= ~(1u << slot);
        Broadcast(CR_MSG_SLOT_ITEM_CHANGED, slot);
        break;
    }
    EndRequest();
}

// Sends at most one waiting request per call, the profession before any colour; the pending flag
// then stops further calls until the answer.
void CrContext::Tick() {
    if (m_locked || m_netRequestPending)
        return;
    const unsigned now = TimeGetMs();
    if (m_queuedProfession != CR_PROFESSION_NONE && now - m_lastProfessionMs >= CR_PROFESSION_INTERVAL_MS) {
        SendProfession(m_queuedProfession);
        return;
    }
    if (m_queuedSlots && now - m_lastColorMs >= CR_COLOR_INTERVAL_MS) {
        // The lowest waiting slot goes first: with bits 2 and 4 set, slot 2 is sent now and slot 4
        // after the answer and another interval.
        for (unsigned slot = 0; slot < EQUIPMENT_SLOTS; ++slot) {
            if (!((m_queuedSlots >> slot) & 1))
                continue;
            Watch([&] { m_queuedSlots &= ~(1u << slot); });
            SendColor(slot);
            break;
        }
    }
}
