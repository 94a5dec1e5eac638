// The text a control holds, and the flat default elements.
#include "engine/controls/ctllocal.h"

#include "engine/gr/grbuild.h"

#include "base/rtl/str.h"

#include <cwchar>

// Keeps a control's text in one buffer: the source with its terminator first, and for coded text
// the decoded form behind it. m_decoded is -1 while there is no decoded form, 0 for plain text,
// and otherwise the offset of the decoded part.
void CCtlText::SetCoded(FrameId frameId, const wchar_t coded[], uint32_t code) {
    ASSERT(coded);
    m_buffer.ArrayAssign(coded, (unsigned)wcslen(coded) + 1);
    m_decoded = -1;
    FrameDecodeText(frameId, m_buffer.Ptr(), code);
}

void CCtlText::SetPlain(const wchar_t text[]) {
    ASSERT(text);
    m_buffer.ArrayAssign(text, (unsigned)wcslen(text) + 1);
    m_decoded = 0;
}

void CCtlText::Clear() {
    m_buffer.ArraySetCount(0);
    m_decoded = -1;
}

bool CCtlText::Decoded(const wchar_t text[]) {
    if (m_decoded != -1 || IsEmpty() || !text)
        return false;
    // The coded source "abc" takes 4 characters with its terminator, so its decoded text starts at
    // offset 4.
    m_decoded = (int32_t)m_buffer.Count();
    m_buffer.ArrayAppend(text, (unsigned)wcslen(text) + 1);
    return true;
}

bool CCtlText::Redecode(FrameId frameId, uint32_t code) {
    if (IsEmpty() || m_decoded == 0)
        return false;
    if (m_decoded > 0) {
        // Cutting at the offset leaves just the coded source, ready to be decoded again.
        m_buffer.ArrayTruncate((unsigned)m_decoded);
        m_decoded = -1;
    }
    FrameDecodeText(frameId, m_buffer.Ptr(), code);
    return true;
}

void CtlAddSolid (FrameId frameId, const MathRect & rect, uint32_t color, uint32_t layer, HGrModel * model) {
    HGrMaterial material = GrMaterialCreateSolidEx(&color, 0x3e0, 0);
    FrameAddMaterialContent(frameId, rect, material, { 1, 1 }, { 0, 0 }, layer, model);
    HandleClose(material);
}
