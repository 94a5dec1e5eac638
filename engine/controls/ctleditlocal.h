// Shared by the edit box's sources only: the single-line record, whose
// virtual operations the multi-line record replaces.
#pragma once

#include "engine/controls/ctllocal.h"

#include "engine/frame/frame.h"

#include <algorithm>
#include <cstdint>

struct Clause {
    uint32_t min;
    uint32_t max;
    uint32_t attribute;
};

// What a paint keeps in view and draws.
struct VisualFocus {
    unsigned primary;
    unsigned secondary;
    unsigned cursor;
    unsigned anchor;
    bool blinkSelection;
    bool showCaret;
};

class CEditBox {
public:
    FrameId m_frame = 0;
    uint32_t m_cursorIndex = 0;
    uint32_t m_selectionIndex = 0;
    TArray<Clause> m_clauses{ 21 };
    bool m_composing = false;
    bool m_imeStarted = false;
    bool m_imeSelectMode = false;
    uint32_t m_imeLanguage = 0;
    uint32_t m_imeMode = 0;
    MathVec2 m_imeCaretPos = {};
    float m_scrollX = 0;
    uint32_t m_maxCharCount = 0xffff;
    bool m_readOnly = false;
    bool m_secret = false; // CTL_EDIT_MSG_SET_SECRET
    // Every block and slot the text gives up is zeroed: a box may hold a
    // password or payment data, and editing moves the text often.
    TArray<wchar_t, ArrayWiping> m_text{ 128 };
    CCtlText m_prompt;
    TArray<uint32_t> m_marks{ 64 };
    MathVec2 m_mouseDownPos = {};

    CEditBox() { m_text.ArrayAdd(0); }
    virtual ~CEditBox() = default;
    CEditBox(const CEditBox &) = delete;
    CEditBox & operator= (const CEditBox &) = delete;

    virtual void PointToCursor (const MathVec2 & point);
    virtual void SetText (const wchar_t text[]);
    // A password box, or one made secret: its keys stay out of recordings,
    // its text is never copied and its buffers are zeroed as they go.
    bool IsSecret () const;
    // Zeroes a secret box's whole text buffer.
    void WipeSecret ();
    // Empties the box, its whole text buffer zeroed.
    void Wipe ();
    virtual void Paint (const FrameMsgUpdateContent & update);
    virtual void OnCreated () { FrameSetScrollOffset(m_frame, { 0, 0 }); }
    virtual void OnKey (const FrameMsgKey & key);
    virtual void OnMouseDown (const FrameMsgMouse & mouse);
    virtual void OnWheel (const FrameMsgMouse &) {}
    virtual void OnChildNotify (const FrameNotify &) {}

    void TypeChar (wchar_t c);
    void StartIme ();
    void EndIme (bool notify);
    void CompleteComposition () const;
    void OnImeStatus (const FrameMsgImeStatus & status);
    void OnImeSelection (const FrameMsgImeSelection & selection);
    void OnImeComposition (const FrameMsgImeComposition & composition);
    void OnImeCandidates (const FrameMsgImeCandidates & candidates, bool open);
    void OnImeReading (const FrameMsgImeReading & reading);
    void CloseImeWindow (int32_t childId);
    FrameId ImeWindow (int32_t childId);
    void PlaceImeWindows (float width);
    void OnMouseMove (const FrameMsgMouse & mouse);
    void OnFocus (bool gained);
    void OnLayout (const FrameMsgLayout & layout);
    void Measure (FrameMsgMeasure & measure);
    void SetMarks (const CtlEditMarks & marks);
    void SetMaxChars (uint32_t count);
    void SetSelection (const CtlEditSelection & selection);
    void SetPrompt (const wchar_t coded[]);
    void PromptDecoded (const wchar_t text[]);
    void GetText (unsigned size, wchar_t out[]) const;
    unsigned TextLength () const;

    uint32_t Style () const { return FrameTestStyles(m_frame, 0xFFFFFFFF); }
    unsigned Len () const { return m_text.Count() - 1; }
    unsigned SelMin () const { return std::min(m_cursorIndex, m_selectionIndex); }
    unsigned SelMax () const { return std::max(m_cursorIndex, m_selectionIndex); }
    unsigned SelLength () const { return SelMax() - SelMin(); }
    bool IsImeBox () const;
    bool PromptShown () const { return !(Style() & CTL_EDIT_STYLE_PASSWORD) && Len() == 0 && !m_composing && m_prompt.Shown(); }

    void Redraw () const {
        FrameInvalidate(m_frame);
        FrameInvalidateLayout(m_frame);
    }
    void Follow (bool shift) {
        if (!shift)
            m_selectionIndex = m_cursorIndex;
    }
    void ImeSelection () const;
    void DeleteSelection () {
        const unsigned min = SelMin();
        m_text.ArrayRemoveRange(min, SelLength());
        m_cursorIndex = m_selectionIndex = min;
    }
    void Normalize (bool refilter, bool ime);
    unsigned Room () const;
    bool Copy () const;
    bool Paste ();
    void CapsWarning (bool on);
    void FadeOutCapsWarning () const;
    unsigned NextWordStart (unsigned i) const;
    unsigned PrevWordStart (unsigned i) const;

    // The shown text: stars for a password, the prompt, or the text.
    const wchar_t * DisplayText (TArray<wchar_t> * scratch) const;
    float Width (const wchar_t display[], unsigned chars) const;
    VisualFocus Focus () const;
    void Scroll (const wchar_t display[], unsigned displayLen, const VisualFocus & focus, float width, float reserve);
};

// The multi-line record, for a box created with CTL_EDIT_STYLE_MULTILINE.
CEditBox * CtlEditNewMultiLine ();
