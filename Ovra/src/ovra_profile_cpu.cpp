// The profiler's CPU module: the system's DSP, stream and update CPU usage
// in one packet a service.
#include "Ovra/src/ovra_profile.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstring>

namespace ovra {

namespace {

#pragma pack(push, 1)
struct CpuPacket {
    ProfilePacket m_header;
    float m_dsp;
    float m_stream;
    float m_update;
};
#pragma pack(pop)
static_assert(sizeof(CpuPacket) == 24);

class CProfileCpu : public ProfileModule {
public:
    OvraResult update (SystemI * system, uint32_t) override {
        CpuPacket packet = {};
        packet.m_header.m_size = sizeof(packet);
        packet.m_header.m_type = OVRA_PROFILE_TYPE_CPU;
        OvraResult result = system->getCPUUsage(&packet.m_dsp, &packet.m_stream, &packet.m_update, nullptr);
        if (result != ResultOk)
            return result;
        result = ProfileServerSend(&packet.m_header);
        return result == ResultNetWouldBlock ? ResultOk : result;
    }
};

} // namespace

ProfileModule * ProfileCpuModuleCreate () {
    return OvraNew<CProfileCpu>();
}

} // namespace ovra
