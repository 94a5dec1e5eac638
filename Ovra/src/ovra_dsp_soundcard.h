// The root of the DSP graph: mixes everything below it in float and
// converts the block to the output's sample format.
#pragma once
#include "Ovra/src/ovra_dspi.h"

namespace ovra {

class DSPSoundCard : public DSPI {
public:
    ~DSPSoundCard() override;
    [[nodiscard]] OvraResult initCard (SystemI * system, const DspDescription * description);
    // One block of length frames of the graph into buffer, in the unit's
    // format; the frames made are written back through length.
    OvraResult readCard (void * buffer, uint32_t * length, int channels, int speakerMode);

private:
    void * m_conversionRaw = nullptr;
    float * m_conversion = nullptr;
};

// Float samples to a PCM format with gain 1, clipped; 25 for a format that
// is not PCM.
OvraResult ConvertFromFloat (void * out, const float * in, uint32_t samples, uint32_t format);

} // namespace ovra
