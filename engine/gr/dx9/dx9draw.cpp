// Draw batches: the draws of one call of the core's model renderer,
// ordered by vertex format within each group and drawn run by run, pass
// by pass, with the draw state cache keeping device calls few.
#include "engine/gr/dx9/dx9local.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <algorithm>
#include <cstring>

void IDxDrawResetSelected (DxContext * context) {
    DxSelected & s = context->selected;
    s = DxSelected{};
    s.eye[3] = 1;
    s.colorWriteEnable = 0xFFFFFFFF;
    s.textureFactor = 0xFFFFFFFF;
    s.depthBias = 0;
    s.depthFunc = D3DCMP_LESSEQUAL;
    s.depthWrite = 1;
    s.depthTest = 1;
    s.viewId = 0xFFFFFFFF;
    std::fill(std::begin(s.regs), std::end(s.regs), 0xFFFFFFFFu);
    context->selectedVertexBuffer = nullptr;
    context->selectedIndexBuffer = nullptr;
    context->selectedStride = 0;
    context->pixelShaderSet = nullptr;
}

void IDxDrawForgetVertexFormat (DxContext * context) {
    context->selected.fvf = 0;
}
