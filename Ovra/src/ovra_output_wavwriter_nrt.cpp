// "Ovra WavWriter Output - Non real-time": one DSP block mixed on every
// system update and appended to a WAV file, whose header start writes and
// stop rewrites with the final sizes.
#include "Ovra/src/ovra_format.h"
#include "Ovra/src/ovra_output_builtin.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstdio>
#include <cstring>

namespace ovra {

namespace {

// The header keeps one length: 12 bytes of RIFF and WAVE, 8 + 40 for the fmt chunk and 8 to open
// the data chunk make 68, so stop can overwrite it in place.
constexpr uint32_t WAV_HEADER_BYTES = 68;
constexpr uint32_t WAV_NAME_CHARS = 256;
// The RIFF size field holds the file length - 8 in 32 bits.
constexpr uint64_t WAV_RIFF_LIMIT = 0xFFFFFFFFull;

// Lives in the room that m_size reserves past OVRA_OUTPUT_PLUGIN_OFFSET. m_file is set by Start
// and nulled by Stop, and the other callbacks test it to tell whether a file is open.
struct OutputWavWriterNRT {
    OutputBlock m_block;
    int32_t m_channels;
    int32_t m_rate;
    int32_t m_bits;
    uint32_t m_dataBytes;
    int32_t m_format;
    FILE * m_file;
    char m_fileName[WAV_NAME_CHARS];
};

OutputWavWriterNRT * State (OutputState * state) {
    return static_cast<OutputWavWriterNRT *>(OutputPluginState(state));
}

void Put16 (uint8_t * at, uint32_t value) {
    at[0] = (uint8_t)value;
    at[1] = (uint8_t)(value >> 8);
}

void Put32 (uint8_t * at, uint32_t value) {
    Put16(at, value);
    Put16(at + 2, value >> 16);
}

// The header at the start of the file; 57 when it cannot be written.
OvraResult WriteHeader (OutputWavWriterNRT * s) {
    if (!s->m_file)
        return ResultInvalidParameter;
    uint8_t header[WAV_HEADER_BYTES] = {};
    // Six float channels give tag 0xFFFE and the extension below; stereo float gives 3 and any
    // other format 1, with the extension bytes left zero.
    const bool extensible = s->m_format == FormatPcmFloat && s->m_channels > 2;
    const uint32_t tag = extensible ? 0xFFFE : (s->m_format == FormatPcmFloat ? 3 : 1);
    const uint32_t channels = (uint32_t)s->m_channels;
    const uint32_t bits = (uint32_t)s->m_bits;
    memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own tag and size field: 1000 data bytes give 1060, the other 60
    // being the rest of the header.
    Put32(header + 4, s->m_dataBytes + (WAV_HEADER_BYTES - 8));
    memcpy(header + 8, "WAVE", 4);
    memcpy(header + 12, "fmt ", 4);
    Put32(header + 16, 40);
    Put16(header + 20, tag);
    Put16(header + 22, channels);
    Put32(header + 24, (uint32_t)s->m_rate);
    // For 16-bit stereo at 48000 Hz this is 16 * 48000 * 2 / 8 = 192000 bytes a second, and the
    // frame size below is 4.
    Put32(header + 28, bits * (uint32_t)s->m_rate * channels / 8);
    Put16(header + 32, bits * channels / 8);
    Put16(header + 34, bits);
    if (extensible) {
        static const uint8_t s_float[16] = { 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
        Put16(header + 36, 22);
        Put16(header + 38, bits);
        memcpy(header + 44, s_float, 16);
    }
    memcpy(header + 60, "data", 4);
    Put32(header + 64, s->m_dataBytes);
    if (fseek(s->m_file, 0, SEEK_SET) != 0 || fwrite(header, 1, WAV_HEADER_BYTES, s->m_file) != WAV_HEADER_BYTES)
        return ResultOutputDriverCall;
    // Back to the end, so that the next block is appended and not written over the first samples.
    return fseek(s->m_file, 0, SEEK_END) == 0 ? ResultOk : ResultOutputDriverCall;
}

OvraResult GetDriverName (OutputState *, int, char * name, int nameLength) {
    OutputCopyDriverName("ovraoutput.wav", name, nameLength);
    return ResultOk;
}

OvraResult Init (OutputState * state, int, uint32_t, int *, int, int *, int dspBufferLength, int, void * extraDriverData) {
    OutputWavWriterNRT * s = State(state);
    OvraResult result = OutputBlockOpen(state, dspBufferLength, &s->m_block, &s->m_rate, &s->m_format, &s->m_channels, &s->m_bits);
    if (result != ResultOk)
        return result;
    s->m_dataBytes = 0;
    s->m_file = nullptr;
    const char * name = extraDriverData ? static_cast<const char *>(extraDriverData) : "ovraoutput.wav";
    // A longer name is cut to 255 characters to leave room for the terminator. The copy lets Start
    // open the file without going back to extraDriverData.
    size_t length = strnlen(name, WAV_NAME_CHARS - 1);
    memcpy(s->m_fileName, name, length);
    s->m_fileName[length] = 0;
    return ResultOk;
}

OvraResult Start (OutputState * state) {
    OutputWavWriterNRT * s = State(state);
    // Mode "wb" empties an existing file, so each start begins a new recording and the byte count
    // below restarts with it.
    s->m_file = fopen(s->m_fileName, "wb");
    if (!s->m_file)
        return ResultFileNotFound;
    s->m_dataBytes = 0;
    return WriteHeader(s);
}

// A block that would take the file past the RIFF size field's limit, or
// that the file does not take whole, answers 57; the sizes count only what
// the file holds.
OvraResult Update (OutputState * state) {
    OutputWavWriterNRT * s = State(state);
    if (!s->m_file || !OutputBlockMix(state, &s->m_block))
        return ResultOk;
    const OutputBlock & block = s->m_block;
    // Summed in 64 bits so that the test itself cannot wrap; 4294967235 data bytes plus the 60
    // counted header bytes is the most that passes.
    if ((uint64_t)s->m_dataBytes + block.m_bytes + (WAV_HEADER_BYTES - 8) > WAV_RIFF_LIMIT)
        return ResultOutputDriverCall;
    size_t written = fwrite(block.m_data, 1, block.m_bytes, s->m_file);
    s->m_dataBytes += (uint32_t)written;
    return written == block.m_bytes ? ResultOk : ResultOutputDriverCall;
}

OvraResult Stop (OutputState * state) {
    OutputWavWriterNRT * s = State(state);
    if (!s->m_file)
        return ResultOk;
    OvraResult result = WriteHeader(s);
    // Closing flushes buffered samples and can fail on its own; that failure is answered unless
    // the header write has already failed.
    if (fclose(s->m_file) != 0 && result == ResultOk)
        result = ResultOutputDriverCall;
    s->m_file = nullptr;
    return result;
}

OvraResult Close (OutputState * state) {
    OutputWavWriterNRT * s = State(state);
    // A file still open goes through Stop, so its header gets the final sizes before the mix block
    // is released.
    if (s->m_file)
        Stop(state);
    OutputBlockClose(&s->m_block);
    return ResultOk;
}

OvraResult GetHandle (OutputState * state, void ** outHandle) {
    if (!outHandle)
        return ResultInvalidParameter;
    *outHandle = State(state)->m_file;
    return ResultOk;
}

OutputDescription MakeDescription () {
    OutputDescription d = {};
    d.m_name = "Ovra WavWriter Output - Non real-time";
    d.m_version = OVRA_OUTPUT_VERSION;
    d.m_polling = 0;
    d.m_type = 5;
    d.m_size = (uint32_t)(OVRA_OUTPUT_PLUGIN_OFFSET + sizeof(OutputWavWriterNRT));
    d.m_getNumDrivers = OutputOneDriver;
    d.m_getDriverName = GetDriverName;
    d.m_getDriverCaps = OutputSoftwareFormatCaps;
    d.m_init = Init;
    d.m_close = Close;
    d.m_update = Update;
    d.m_getHandle = GetHandle;
    d.m_start = Start;
    d.m_stop = Stop;
    return d;
}

const OutputDescription s_description = MakeDescription();

} // namespace

const OutputDescription * OutputWavWriterNrtDescription () {
    return &s_description;
}

// The m_init address tells whether the output is of this kind; for another one State would read
// foreign memory as this struct. The new count reaches the file with the next header write, and
// Update goes on adding to it.
void OutputWavWriterSetDataBytes (Output * output, uint32_t dataBytes) {
    if (!output || output->m_description.m_init != Init)
        return;
    State(&output->m_state)->m_dataBytes = dataBytes;
}

} // namespace ovra
