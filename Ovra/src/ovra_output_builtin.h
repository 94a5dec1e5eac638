// The descriptions of the built-in output plug-ins of this build, in the
// registration order's names.
#pragma once
#include "Ovra/src/ovra_output.h"

namespace ovra {

// "Ovra WASAPI Output": the shared-mode audio client driven by the output
// timer.
const OutputDescription * OutputWasapiDescription ();

} // namespace ovra
