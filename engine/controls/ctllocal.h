// Shared by the controls' sources only.
#pragma once

#include "engine/controls/ctl.h"

#include "engine/frame/frtext.h"

#include "base/rtl/array.h"

#include <cstdint>

// A text held by a control: a coded text with its decoded text after it
// ([coded, 0, decoded, 0], m_decoded the index of the decoded part, -1
// until it arrives), or a plain text alone (m_decoded 0). A decoded text is
// taken only while its coded text waits for it, so that a plain text set
// meanwhile is never overwritten by a late decode.
class CCtlText {
public:
    TArray<wchar_t> m_buffer{ 128 };
    int32_t m_decoded = -1;

    // Replaces the text by a coded one and asks the frame's decoding.
    void SetCoded (FrameId frameId, const wchar_t coded[], uint32_t code = 0);
    void SetPlain (const wchar_t text[]);
    void Clear ();
    // Takes a decoded text; false when no coded text waits for one.
    bool Decoded (const wchar_t text[]);
    // After a language change: a coded text is cut back to its coded part
    // and decoded again; false for a plain text or none.
    bool Redecode (FrameId frameId, uint32_t code = 0);

    bool IsEmpty () const { return m_buffer.Count() == 0; }
    bool IsPlain () const { return m_decoded == 0 && !IsEmpty(); }
    // The shown text, or null while there is none.
    const wchar_t * Shown () const { return m_decoded >= 0 && !IsEmpty() ? m_buffer.Ptr() + m_decoded : nullptr; }
    // The coded text, or null for a plain text or none.
    const wchar_t * Coded () const { return m_decoded != 0 && !IsEmpty() ? m_buffer.Ptr() : nullptr; }
};

inline FrameTextColor CtlTextColor (uint32_t argb) {
    return { (uint8_t)(argb >> 16), (uint8_t)(argb >> 8), (uint8_t)argb, (uint8_t)(argb >> 24) };
}

// A solid quad of the colour in the rect on a layer, as the engine's flat
// default elements are drawn.
void CtlAddSolid (FrameId frameId, const MathRect & rect, uint32_t color, uint32_t layer, struct HGrModel__ ** model);

// The mouse notifications of the picture and the image-list control for
// messages 34, 35 and 36.
void ICtlNotifyMouse (FrameId frameId, uint32_t msgId, void * msg);

// The paged control's width cap for its tabs: the cap at which one row of
// the widths (each followed by gap) fits in room.
float ICtlPageWidthCap (const float widths[], unsigned count, float room, float gap);

template <class T>
T * CtlNewRecord () {
    return new (ALLOCZERO(sizeof(T))) T();
}
template <class T>
void CtlDeleteRecord (T * record) {
    if (record) {
        record->~T();
        FREE(record);
    }
}

constexpr uint32_t CTL_LAYER_MASK_ALL = (1u << FRAME_CONTENT_LAYERS) - 1;
