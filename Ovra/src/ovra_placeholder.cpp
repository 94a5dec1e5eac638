// The channel entry points of 3D settings: their handles are
// checked, and the operations behind them are not part of this build yet,
// so they answer 78.
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_systemi.h"

using namespace ovra;

namespace {

OvraResult ChannelNotSupported (OvraChannelHandle handle) {
    ChannelI * channel = nullptr;
    OvraResult result = ChannelFromHandle(handle, &channel);
    return result != ResultOk ? result : ResultNotSupported;
}

} // namespace

OvraResult OvraChannelSet3DAttributes (OvraChannelHandle channel, const OvraVector *, const OvraVector *) {
    return ChannelNotSupported(channel);
}

OvraResult OvraChannelSet3DMinMaxDistance (OvraChannelHandle channel, float, float) {
    return ChannelNotSupported(channel);
}
