// The back end's entry: the table of device contexts, the render-thread
// rule and the walk over a buffer of commands.
#include "engine/gr/dx9/dx9local.h"
#include "engine/gr/dx9/dx9shadercache.h"

#include "base/os/win32/osinput.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <windows.h>

namespace {

std::vector<DxContext *> s_contexts;
uint32_t s_threadId;

void TrimContexts () {
    while (!s_contexts.empty() && !s_contexts.back())
        s_contexts.pop_back();
    if (s_contexts.empty())
        s_threadId = 0;
}

int CreateContext (uint32_t slot, const DdiCmdCreateContext & cmd) {
    if (cmd.callbacks)
        IDxCoreReceive(*cmd.callbacks);
    auto * context = new DxContext{};
    s_contexts[slot] = context;
    context->deviceSlot = slot;
    return IDxDeviceCreate(context, cmd.adapter);
}

int DestroyContext (uint32_t slot, DxContext * context) {
    int result = DDI_OK;
    if (context) {
        result = IDxDeviceDestroy(context);
        delete context;
    }
    s_contexts[slot] = nullptr;
    TrimContexts();
    return result;
}

} // namespace

DxContext * IDxContextGet (uint32_t slot) {
    return slot < s_contexts.size() ? s_contexts[slot] : nullptr;
}

int IDx9DdiExecuteCommand (uint32_t slot, DxContext * context, const GrDdiCommand * cmd, uint32_t * advance) {
    *advance = cmd->byteSize;
    // A batch's own size field says where the walk goes on; the draw
    // records nested in it are skipped.
    if (cmd->type == DDI_CMD_DRAW_BATCH && cmd->byteSize >= 16)
        *advance = reinterpret_cast<const uint32_t *>(cmd)[3];
    // Every command but those that make a context or need none reads the
    // slot's context.
    switch (cmd->type) {
        case DDI_CMD_CREATE_CONTEXT:
            return CreateContext(slot, *static_cast<const DdiCmdCreateContext *>(cmd));
        case DDI_CMD_ENUM_ADAPTER: {
            int result = IDxEnumGetAdapter(*static_cast<const DdiCmdEnumAdapter *>(cmd));
            TrimContexts();
            return result;
        }
        case DDI_CMD_ENUM_MODE:
            return IDxEnumGetMode(*static_cast<const DdiCmdEnumMode *>(cmd));
        default:
            break;
    }
    if (cmd->type > DDI_CMD_SET_PRESENT_RECT || cmd->type == 19 || cmd->type == DDI_CMD_SET_SHADER || cmd->type == 31)
        return DDI_ERROR;
    if (!context) {
        LogMsg(2, "Command %u for device slot %u, which holds no context", cmd->type, slot);
        return DDI_NO_DEVICE;
    }
    switch (cmd->type) {
        case DDI_CMD_CLEAR:
            return IDxCmdClear(context, *static_cast<const DdiCmdClear *>(cmd));
        case DDI_CMD_SET_CLIP_PLANES:
            return IDxCmdSetClipPlanes(context, *static_cast<const DdiCmdSetClipPlanes *>(cmd));
        case DDI_CMD_DESTROY_WINDOW:
            return IDxCmdDestroyWindow(context);
        case DDI_CMD_COPY_TO_TEXTURE:
            return IDxCmdCopyToTexture(context, *static_cast<const DdiCmdTextureId *>(cmd));
        case DDI_CMD_SET_CURSOR:
            return IDxCmdSetCursor(context, *static_cast<const DdiCmdSetCursor *>(cmd));
        case DDI_CMD_DESTROY_CONTEXT:
            return DestroyContext(slot, context);
        case DDI_CMD_DISABLE_CAPS:
            return IDxCmdDisableCaps(context, *static_cast<const DdiCmdWord *>(cmd));
        case DDI_CMD_GET_DEVICE_INFO:
            return IDxCmdGetDeviceInfo(context, *cmd);
        case DDI_CMD_GET_WINDOW:
            return IDxCmdGetWindow(context, *static_cast<const DdiCmdGetWindow *>(cmd));
        case DDI_CMD_SET_FOG:
            return IDxCmdSetFog(context, *static_cast<const DdiCmdSetFog *>(cmd));
        case DDI_CMD_SET_HAZE:
            return IDxCmdSetHaze(context, *static_cast<const DdiCmdSetHaze *>(cmd));
        case DDI_CMD_WINDOW_COMMAND:
            return IDxCmdWindowCommand(context, *static_cast<const DdiCmdWindowCommand *>(cmd));
        case DDI_CMD_RESET:
            return IDxCmdReset(context);
        case DDI_CMD_PERF_HUD:
            return IDxCmdPerfHud(context, *static_cast<const DdiCmdWord *>(cmd));
        case DDI_CMD_PRESENT:
            return IDxCmdPresent(context, *static_cast<const DdiCmdWord *>(cmd));
        case DDI_CMD_CAPTURE:
            return IDxCmdCapture(context, *static_cast<const DdiCmdCapture *>(cmd));
        case DDI_CMD_APPLY_STATE:
            return IDxCmdApplyState(context, *static_cast<const DdiCmdWord *>(cmd));
        case DDI_CMD_SET_RENDER_TARGET:
            return IDxCmdSetRenderTarget(context, *static_cast<const DdiCmdSetRenderTarget *>(cmd));
        case DDI_CMD_SET_VIEWPORT:
            return IDxCmdSetViewport(context, *static_cast<const DdiCmdSetViewport *>(cmd));
        case DDI_CMD_SET_PRESENT_RECT:
            if (cmd->byteSize < sizeof(DdiCmdSetPresentRect))
                return DDI_ERROR;
            return IDxCmdSetPresentRect(context, *static_cast<const DdiCmdSetPresentRect *>(cmd));
        case DDI_CMD_DRAW_BATCH:
            if (cmd->byteSize < 16)
                return DDI_ERROR;
            if ((context->devLost || context->needsReset) && context->inScene)
                return DDI_OK;
            return IDxDrawBatch(context, reinterpret_cast<const uint32_t *>(cmd));
        case DDI_CMD_SET_COLLAGE:
        case DDI_CMD_DRAW_DYNAMIC:
        case DDI_CMD_DRAW_GEOSET:
            FATAL("Encountered draw command outside of draw batch");
        case DDI_CMD_FREE_ID: {
            auto & free = *static_cast<const DdiCmdFreeId *>(cmd);
            if (free.kind != DDI_ID_GEOSET && free.kind != DDI_ID_PERF_GRAPH && free.kind != DDI_ID_SHADER && free.kind != DDI_ID_TEXTURE)
                FATAL("No valid case for switch variable 'cmd.type'");
            if (free.kind == DDI_ID_TEXTURE)
                IDxTextureFree(context, free.id);
            else if (free.kind == DDI_ID_GEOSET)
                IDxBufferFreeGeoset(context, free.id);
            else if (free.kind == DDI_ID_SHADER)
                IDxShaderFree(context, free.id);
            else if (free.kind == DDI_ID_PERF_GRAPH)
                IDxPerfGraphFree(context, free.id);
            return DDI_OK;
        }
        case DDI_CMD_SET_LIGHT:
            return IDxLightSet(context, *static_cast<const DdiCmdSetLight *>(cmd));
        case DDI_CMD_PERF_GRAPH:
            return IDxPerfGraphAddSamples(context, *static_cast<const DdiCmdPerfGraph *>(cmd));
        case DDI_CMD_VALIDATE_MATERIAL:
            if (!context->device)
                return DDI_NO_DEVICE;
            return context->devLost ? DDI_DEVICE_LOST : IDxShaderValidate(context, *static_cast<const DdiCmdWord *>(cmd));
        case DDI_CMD_TEXTURE_UPDATE:
            IDxTextureMarkUsed(context, *static_cast<const DdiCmdTextureUpdate *>(cmd));
            return DDI_OK;
        case DDI_CMD_TEXTURE_SYNC:
            IDxTextureUpdate(context, *static_cast<const DdiCmdTextureSync *>(cmd));
            return DDI_OK;
        default:
            return DDI_ERROR;
    }
}

int IDx9DdiExecute (uint32_t deviceSlot, uint32_t byteCount, const void * commands) {
    uint32_t threadId = GetCurrentThreadId();
    if (!s_threadId)
        s_threadId = threadId;
    ASSERT(s_threadId == threadId);
    if (s_contexts.size() < deviceSlot + 1)
        s_contexts.resize(deviceSlot + 1, nullptr);

    unsigned precision = OsFpuSetPrecision(0);
    int result = DDI_OK;
    auto * cmd = static_cast<const uint8_t *>(commands);
    uint32_t remaining = byteCount;
    while (remaining) {
        auto * record = reinterpret_cast<const GrDdiCommand *>(cmd);
        // A record that does not even hold its header, or claims less,
        // would never advance the walk.
        if (remaining < sizeof(GrDdiCommand) || record->byteSize < sizeof(GrDdiCommand)) {
            LogMsg(2, "Command record of %u bytes ends the buffer", remaining < sizeof(GrDdiCommand) ? remaining : record->byteSize);
            result = DDI_ERROR;
            break;
        }
        uint32_t advance = 0;
        // Contexts can be made and destroyed by the buffer itself.
        result = IDx9DdiExecuteCommand(deviceSlot, IDxContextGet(deviceSlot), record, &advance);
        if (result == DDI_DEVICE_LOST || result == DDI_DEVICE_RESET)
            result = DDI_OK;
        if (advance < sizeof(GrDdiCommand)) {
            LogMsg(2, "Draw batch of %u bytes ends the buffer", advance);
            result = DDI_ERROR;
            break;
        }
        cmd += advance;
        remaining -= advance < remaining ? advance : remaining;
    }
    OsFpuSetPrecision(precision);
    return result;
}

uint32_t IDxGetRenderThread () {
    return s_threadId;
}

size_t IDxGetContextCount () {
    return s_contexts.size();
}
