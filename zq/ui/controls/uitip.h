// The interface's tooltips: a plain text tooltip, and a tooltip whose text
// comes from a source object that a factory makes and that says when the
// text must be built again.
#pragma once

#include "base/rtl/arrayfwd.h"
#include "engine/frame/frame.h"

#include <cstdint>

// Tooltip styles that set the text's width limit (else UI_TIP_WIDTH).
constexpr uint32_t UI_TIP_STYLE_NARROW = 0x1000;
constexpr uint32_t UI_TIP_STYLE_WIDE = 0x2000;
constexpr int16_t UI_TIP_WIDTH_NARROW = 200;
constexpr int16_t UI_TIP_WIDTH = 400;
constexpr int16_t UI_TIP_WIDTH_WIDE = 600;
// The tooltip's marked-up text child.
constexpr int32_t UI_TIP_CHILD_TEXT = 0;
// The broadcasts a factory tooltip follows.
constexpr unsigned UI_TIP_MESSAGES_MAX = 32;

// The plain text tooltip: its create parameter is a coded text (copied by
// FrameSetTooltip with its byte count).
int32_t UiTipProc (const FrameMsgHdr & hdr, void * msg, void * result);

// A factory tooltip's content.
class UiTipSource {
public:
    // Ends the source; the tooltip calls it once, when it goes.
    virtual void Destroy (uint32_t flags) = 0;
    // The text to show (coded text, valid until the next call).
    virtual const wchar_t * GetText () = 0;
    // True when a followed broadcast makes the text stale.
    virtual bool IsStale (const FrameMsgHdr & hdr, const void * payload) = 0;
    // Appends the broadcast ids the tooltip follows while shown.
    virtual void GetMessages (TArray<uint32_t> * messages) = 0;

protected:
    ~UiTipSource() = default;
};

using FUiTipFactory = UiTipSource * (*)(void * argument);
struct UiTipFactoryParam {
    FUiTipFactory factory;
    void * argument;
};
// The factory tooltip: its create parameter is a UiTipFactoryParam.
int32_t UiTipFactoryProc (const FrameMsgHdr & hdr, void * msg, void * result);
