// The plug-in factory: three ordered lists of plug-in descriptions (outputs,
// codecs, DSP effects), the index of each registered description, and the
// creation of the objects that run them.
#pragma once
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_codec.h"
#include <cstdint>

struct SystemI;

namespace ovra {

constexpr uint32_t OVRA_PLUGIN_OUTPUT = 0;
constexpr uint32_t OVRA_PLUGIN_CODEC = 1;
constexpr uint32_t OVRA_PLUGIN_DSP = 2;
constexpr uint32_t OVRA_PLUGIN_PATH_CHARS = 256;

// The output and DSP records belong to the mixing layer; the factory keeps
// byte copies of them.
struct OutputDescription;
struct DspDescription;
class DSPI;
class Output;

class PluginFactory {
public:
    PluginFactory();
    ~PluginFactory();

    [[nodiscard]] OvraResult setPluginPath (const char * path);
    const char * pluginPath () const { return m_path; }

    [[nodiscard]] OvraResult registerCodec (const CodecDescription * description, uint32_t * outType, int * outIndex);
    [[nodiscard]] OvraResult registerDSP (const DspDescription * description, uint32_t bytes, uint32_t * outType, int * outIndex);
    [[nodiscard]] OvraResult registerOutput (const OutputDescription * description, uint32_t bytes, uint32_t * outType, int * outIndex);
    OvraResult getNumCodecs (int * outCount) const;
    OvraResult getNumDSPs (int * outCount) const;
    OvraResult getNumOutputs (int * outCount) const;
    // 66 for an index past the end.
    [[nodiscard]] OvraResult getCodec (int index, CodecDescription ** outDescription);
    [[nodiscard]] OvraResult getDSP (int index, const void ** outDescription);
    [[nodiscard]] OvraResult getOutput (int index, const void ** outDescription);
    OvraResult unregister (uint32_t pluginType, int index);

    // A zeroed object of the description's size (at least the base's), the
    // description copied into it.
    [[nodiscard]] OvraResult createCodec (const CodecDescription * description, Codec ** outCodec);
    // A unit of the class the description's category names (0 effect, 4
    // codec, 5 sound card, 6 wave table, 7 resampler; 1 to 3 give 25, others
    // 37), initialised with the description and its create callback run.
    // Without a unit given, one is made of at least the description's size.
    [[nodiscard]] OvraResult createDSP (SystemI * system, const DspDescription * description, DSPI ** inOutUnit);
    // The output object for a registered description: at least the base's
    // size (every output's own state lives behind the base), the
    // description copied, the mixer entry point and the system set.
    [[nodiscard]] OvraResult createOutput (SystemI * system, const OutputDescription * description, Output ** outOutput);

    // Registers the built-in codecs in their fixed order: tag reader, WAV
    // (its index is answered), raw, then the user reader.
    [[nodiscard]] OvraResult registerBuiltinCodecs (int * outWavIndex);

private:
    char m_path[OVRA_PLUGIN_PATH_CHARS] = {};
    ListNode m_codecs;
    ListNode m_dsps;
    ListNode m_outputs;
};

// Opens file with the registered codecs in registration order: 25 and 22
// move on to the next codec, any other failure ends the probe. The codec
// that accepts owns the file from then on; the others never close it.
// The tags the refusing codecs read go to the accepted one. With
// ModeOpenRaw only the raw codec is tried.
// Closes a codec made by the factory (its file with it) and frees it.
void CodecFree (Codec * codec);

[[nodiscard]] OvraResult CodecProbe (PluginFactory * factory, File * file, uint32_t mode, OvraCreateSoundInfo * info, Codec ** outCodec);

} // namespace ovra
