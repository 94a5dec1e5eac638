// The recording back end of the graphics core's tests.
#include "engine/gr/grtest/grrecord.h"

#include "engine/gr/grdev.h"

#include <cstring>

namespace {

std::vector<GrRecordedCall> s_calls;
bool s_keepCalls = true;
std::vector<int> s_script;
uint32_t s_failType = 0xffffffff;
int s_failCode;
int s_adapterResult;
uint32_t s_adapterCaps;
std::function<void(uint32_t, const GrDdiCommand *)> s_hook;
std::function<int(uint32_t, const GrDdiCommand *)> s_answer;
const void * s_captureBits;
uint32_t s_captureFormat;
GrDims s_captureDims;
unsigned s_capturePitch;
const IGrDdiCallbacks * s_callbacks;
std::vector<std::vector<float>> s_graphSamples;
unsigned s_sizeErrors;

// The size the command table gives the record.
unsigned ExpectedSize (const GrDdiCommand * cmd) {
    const auto * words = reinterpret_cast<const uint32_t *>(cmd);
    switch (cmd->type) {
        case DDI_CMD_CLEAR:
            return 16;
        case DDI_CMD_SET_CLIP_PLANES:
            return 16 + 16 * words[3];
        case DDI_CMD_COPY_TO_TEXTURE:
            return 12;
        case DDI_CMD_SET_CURSOR:
            return 20;
        case DDI_CMD_DESTROY_CONTEXT:
            return 8;
        case DDI_CMD_DISABLE_CAPS:
        case DDI_CMD_GET_WINDOW:
            return 12;
        case DDI_CMD_SET_FOG:
            return 24;
        case DDI_CMD_SET_HAZE:
        case DDI_CMD_WINDOW_COMMAND:
            return 20;
        case DDI_CMD_CREATE_CONTEXT:
        case DDI_CMD_DRAW_BATCH:
        case DDI_CMD_SET_COLLAGE:
        case DDI_CMD_SET_SHADER:
            return 16;
        case DDI_CMD_RESET:
            return 8;
        case DDI_CMD_PERF_HUD:
        case DDI_CMD_PRESENT:
            return 12;
        case DDI_CMD_CAPTURE:
            return 28;
        case DDI_CMD_APPLY_STATE:
            return 12;
        case DDI_CMD_SET_RENDER_TARGET:
            return 16;
        case DDI_CMD_SET_VIEWPORT:
        case DDI_CMD_ENUM_ADAPTER:
            return 28;
        case DDI_CMD_ENUM_MODE:
            return 32;
        case DDI_CMD_DRAW_DYNAMIC:
        case DDI_CMD_DRAW_GEOSET:
            return 48;
        case DDI_CMD_FREE_ID:
        case DDI_CMD_PERF_GRAPH:
            return 16;
        case DDI_CMD_SET_LIGHT:
            return 60;
        case DDI_CMD_VALIDATE_MATERIAL:
            return 12;
        case DDI_CMD_TEXTURE_UPDATE:
            return 12 + 4 * words[2];
        case DDI_CMD_TEXTURE_SYNC:
            return 28;
        case DDI_CMD_SET_PRESENT_RECT:
            return 24;
        default:
            return 0;
    }
}

int RunCommand (uint32_t deviceId, const GrDdiCommand * cmd) {
    if (s_hook)
        s_hook(deviceId, cmd);
    if (s_answer)
        if (const int code = s_answer(deviceId, cmd))
            return code;
    switch (cmd->type) {
        case DDI_CMD_CREATE_CONTEXT:
            s_callbacks = static_cast<const DdiCmdCreateContext *>(cmd)->callbacks;
            break;
        case DDI_CMD_ENUM_ADAPTER: {
            const auto * enumCmd = static_cast<const DdiCmdEnumAdapter *>(cmd);
            if (enumCmd->outCaps)
                *enumCmd->outCaps = s_adapterCaps;
            return s_adapterResult;
        }
        case DDI_CMD_CAPTURE: {
            const auto * capture = static_cast<const DdiCmdCapture *>(cmd);
            GrDims dest{ capture->width, capture->height };
            capture->capture(capture->bits, capture->format, &dest, s_captureBits, s_captureFormat, &s_captureDims, s_capturePitch);
            break;
        }
        case DDI_CMD_PERF_GRAPH: {
            const auto * graph = static_cast<const DdiCmdPerfGraph *>(cmd);
            unsigned series = 0;
            if (s_callbacks) {
                const wchar_t * title;
                const wchar_t * const * names;
                const uint32_t * colors;
                const float * range;
                unsigned toggleCount;
                const wchar_t * const * toggleNames;
                uint32_t toggles;
                s_callbacks->DdiPerfGraphGetData(graph->graphId, &title, &series, &names, &colors, &range, &toggleCount, &toggleNames, &toggles);
            }
            if (s_keepCalls)
                s_graphSamples.emplace_back(graph->samples, graph->samples + series);
            break;
        }
        default:
            break;
    }
    return 0;
}

} // namespace

int IDx9DdiExecute (uint32_t deviceId, uint32_t byteCount, const void * commands) {
    const auto * bytes = static_cast<const uint8_t *>(commands);
    int result = 0;
    bool failType = false;
    for (unsigned at = 0; at + sizeof(GrDdiCommand) <= byteCount;) {
        const auto * cmd = reinterpret_cast<const GrDdiCommand *>(bytes + at);
        if (ExpectedSize(cmd) != cmd->byteSize)
            ++s_sizeErrors;
        if (cmd->type == s_failType)
            failType = true;
        int code = RunCommand(deviceId, cmd);
        if (code)
            result = code;
        if (!cmd->byteSize)
            break;
        at += cmd->byteSize;
    }
    if (!s_script.empty()) {
        result = s_script.front();
        s_script.erase(s_script.begin());
    }
    if (failType)
        result = s_failCode;
    if (s_keepCalls)
        s_calls.push_back({ deviceId, std::vector<uint8_t>(bytes, bytes + byteCount), result });
    return result;
}

void GrRecordReset () {
    s_calls.clear();
    s_keepCalls = true;
    s_script.clear();
    s_failType = 0xffffffff;
    s_failCode = 0;
    s_adapterResult = 0;
    s_adapterCaps = 0;
    s_hook = nullptr;
    s_answer = nullptr;
    s_captureBits = nullptr;
    s_graphSamples.clear();
    s_sizeErrors = 0;
}

void GrRecordClearCalls () {
    s_calls.clear();
}

void GrRecordKeepCalls (bool keep) {
    s_keepCalls = keep;
}

const std::vector<GrRecordedCall> & GrRecordCalls () {
    return s_calls;
}

std::vector<GrRecordedCmd> GrRecordCommands () {
    std::vector<GrRecordedCmd> out;
    for (const GrRecordedCall & call : s_calls) {
        for (size_t at = 0; at + 8 <= call.bytes.size();) {
            uint32_t words[2];
            std::memcpy(words, call.bytes.data() + at, 8);
            GrRecordedCmd cmd{ words[1], {} };
            unsigned size = words[0] ? words[0] : 8;
            for (size_t w = at + 8; w + 4 <= at + size && w + 4 <= call.bytes.size(); w += 4) {
                uint32_t word;
                std::memcpy(&word, call.bytes.data() + w, 4);
                cmd.payload.push_back(word);
            }
            out.push_back(std::move(cmd));
            at += size;
        }
    }
    return out;
}

std::vector<uint32_t> GrRecordTypes () {
    std::vector<uint32_t> types;
    for (const GrRecordedCmd & cmd : GrRecordCommands())
        types.push_back(cmd.type);
    return types;
}

unsigned GrRecordSizeErrors () {
    return s_sizeErrors;
}

void GrRecordScriptResults (std::vector<int> codes) {
    s_script = std::move(codes);
}

void GrRecordFailType (uint32_t type, int code) {
    s_failType = code ? type : 0xffffffff;
    s_failCode = code;
}

void GrRecordSetAdapter (int result, uint32_t caps) {
    s_adapterResult = result;
    s_adapterCaps = caps;
}

void GrRecordSetHook (std::function<void(uint32_t deviceId, const GrDdiCommand * cmd)> hook) {
    s_hook = std::move(hook);
}

void GrRecordSetAnswer (std::function<int(uint32_t deviceId, const GrDdiCommand * cmd)> answer) {
    s_answer = std::move(answer);
}

void GrRecordSetCaptureSource (const void * bits, uint32_t format, GrDims dims, unsigned pitch) {
    s_captureBits = bits;
    s_captureFormat = format;
    s_captureDims = dims;
    s_capturePitch = pitch;
}

const IGrDdiCallbacks * GrRecordCallbacks () {
    return s_callbacks;
}

const std::vector<std::vector<float>> & GrRecordGraphSamples () {
    return s_graphSamples;
}
