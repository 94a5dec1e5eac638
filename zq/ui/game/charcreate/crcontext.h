// The character being created: every choice the creation pages make, a
// packed appearance word for each chapter, sex and profession, the colour
// of each equipment slot, the creation state, and the throttled requests
// that make the game server dress the creation character. Every change is
// broadcast with one of the private messages below. Runs on the game's
// event context.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// Private broadcasts (a record where given).
constexpr uint32_t CR_MSG_APPEARANCE_CHANGED = 0x20000000; // {property}
constexpr uint32_t CR_MSG_SEX_CHANGED = 0x20000001;
constexpr uint32_t CR_MSG_CHAPTER_CHANGED = 0x20000002; // {chapter index}
constexpr uint32_t CR_MSG_CAN_CREATE_CHANGED = 0x20000003;
constexpr uint32_t CR_MSG_SLOT_ITEM_CHANGED = 0x20000004; // {context slot}
constexpr uint32_t CR_MSG_FLAGS_CHANGED = 0x20000005;
constexpr uint32_t CR_MSG_PROFESSION_CHANGED = 0x20000006;
constexpr uint32_t CR_MSG_STATE_CHANGED = 0x20000008;

constexpr unsigned CREATE_STATES = 6;
constexpr unsigned CR_STATE_CHAPTER = 0;
constexpr unsigned CR_STATE_PROFESSION = 1;
constexpr unsigned CR_STATE_SEX = 2;
constexpr unsigned CR_STATE_APPEARANCE = 3;
constexpr unsigned CR_STATE_BODY = 4;
constexpr unsigned CR_STATE_NAME = 5;
constexpr unsigned CR_STATE_NONE = 6; // before the first mode is set

constexpr unsigned CR_CHAPTERS = 3;
constexpr unsigned CR_SEXES = 2;
constexpr unsigned CR_PROFESSIONS = 11; // 1..10; 0 none
constexpr unsigned CR_PROFESSION_NONE = 11; // nothing queued
constexpr unsigned EQUIPMENT_SLOTS = 9;

constexpr uint32_t CR_FLAG_SHOW_HEAD = 1;
constexpr uint32_t CR_FLAG_PVP = 2;

// Requests leave at most this often.
constexpr unsigned CR_PROFESSION_INTERVAL_MS = 50;
constexpr unsigned CR_COLOR_INTERVAL_MS = 500;

class CrContext {
public:
    explicit CrContext(FrameId pregameFrame);

    void SetPveMode ();
    void SetPvpMode ();

    unsigned GetState () const { return m_state; }
    void SetState (unsigned state);

    unsigned GetSex () const { return m_sex; }
    void SetSex (unsigned sex);

    unsigned GetChapter () const { return m_chapter; } // 1..3, 0 none yet
    unsigned GetChapterIndex () const { return m_chapterIndex; }
    void SetChapter (unsigned chapter);

    unsigned GetProfession () const { return m_profession; }
    // The server confirmed the profession (1..10; any other is refused,
    // logged, and only ends the request).
    void SetProfession (unsigned profession);
    // The player picked a profession: sent now or queued.
    void RequestProfession (unsigned profession);
    unsigned GetQueuedProfession () const { return m_queuedProfession; }

    uint32_t GetAppearance () const;
    uint32_t GetAppearanceForSex (unsigned sex) const;
    int32_t GetProperty (unsigned property) const;
    // property: face, hair colour, hair style, height or skin; index: the
    // choice in the current race's list (the height is its own value).
    void SetProperty (unsigned property, int32_t index);
    // The choice index of the current word's property (the inverse of
    // SetProperty's conversion).
    int32_t GetPropertyIndex (unsigned property) const;

    uint32_t GetFlags (uint32_t mask) const { return m_flags & mask; }
    void SetFlags (uint32_t bits);
    void ClearFlags (uint32_t bits);

    bool GetNameValid () const { return m_nameValid; }
    void SetNameValid (bool valid);

    void Lock () { m_locked = true; }
    bool IsLocked () const { return m_locked; }
    bool IsRequestPending () const { return m_netRequestPending; }
    FrameId GetPregameFrame () const { return m_pregameFrame; }

    static unsigned GetEquipSlot (unsigned slot);
    unsigned GetSlotItem (unsigned slot) const;
    unsigned GetSlotColor (unsigned slot) const;
    bool IsSlotBusy (unsigned slot) const;
    void SetSlotColor (unsigned slot, unsigned color);
    uint32_t GetQueuedSlots () const { return m_queuedSlots; }

    void OnItemAdded (unsigned itemId);
    void OnItemRemoved (unsigned itemId);
    // Every frame.
    void Tick ();

    bool CanCreate () const;

    // A value of a property from a choice index, and back (an unknown
    // value maps to itself).
    static int32_t ChoiceToValue (unsigned property, int32_t index, unsigned race, unsigned sex, unsigned profession);
    static int32_t ValueToChoice (unsigned property, int32_t value, unsigned race, unsigned sex, unsigned profession);
    // The number of choices of a property: faces and hair styles are the
    // composite appearance's parts, the colours and the rest the constant
    // tables'.
    static unsigned ChoiceCount (unsigned property, unsigned race, unsigned sex, unsigned profession);
    // A random appearance word of the combination; when a list is empty
    // its looks are 0 and it holds the race, profession and sex alone.
    static uint32_t RandomAppearance (unsigned race, unsigned profession, unsigned sex);

private:
    struct SlotColor {
        uint32_t color;
        uint32_t flags; // bit 0: changed since the last request
    };

    uint32_t & Word () { return m_appearance[m_chapterIndex][m_sex][m_profession]; }
    void BeginRequest ();
    void EndRequest ();
    void SendProfession (unsigned profession);
    void RequestColor (unsigned slot);
    void SendColor (unsigned slot);
    void MusicForProfession () const;
    // Runs a change and broadcasts CR_MSG_CAN_CREATE_CHANGED when it
    // changed whether the character can be created.
    template <class T>
    void Watch (T change);

    uint32_t m_appearance[CR_CHAPTERS][CR_SEXES][CR_PROFESSIONS] = {};
    bool m_nameValid = false;
    bool m_locked = false;
    bool m_netRequestPending = false;
    uint32_t m_flags = 0;
    unsigned m_chapterIndex = 0;
    FrameId m_pregameFrame = 0;
    unsigned m_sex = 0;
    unsigned m_state = CR_STATE_NONE;
    unsigned m_slotItem[EQUIPMENT_SLOTS] = {};
    SlotColor m_slotColor[EQUIPMENT_SLOTS] = {};
    uint32_t m_sentSlots = 0;
    uint32_t m_queuedSlots = 0;
    unsigned m_lastColorMs = 0;
    unsigned m_chapter = 0;
    unsigned m_profession = 1;
    unsigned m_lastProfessionMs = 0;
    unsigned m_queuedProfession = CR_PROFESSION_NONE;
};
