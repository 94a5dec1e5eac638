// The profiler server: a TCP server on the loopback interface, one per
// process, that a profiling tool connects to. Its modules (CPU usage and
// the DSP graph) make packets; a client subscribes to packet kinds with a
// minimum interval and gets them through its send buffer, flushed without
// blocking. Everything runs inside the system's update.
#pragma once
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_os.h"
#include "Ovra/win32/src/ovra_net.h"
#include <cstdint>

struct SystemI;

namespace ovra {

constexpr uint16_t OVRA_PROFILE_DEFAULT_PORT = 9264;
// The server works at most this often.
constexpr uint32_t OVRA_PROFILE_SERVICE_MS = 50;
constexpr uint32_t OVRA_PROFILE_HEADER_BYTES = 12;
constexpr uint32_t OVRA_PROFILE_REQUEST_BYTES = 18;
constexpr uint32_t OVRA_PROFILE_BUFFER_STEP = 16384;
constexpr int OVRA_PROFILE_SUBSCRIPTIONS = 32;
// Connections past this many are closed at once.
constexpr int OVRA_PROFILE_MAX_CLIENTS = 8;
// A request's body that has not come after this many 1 ms waits drops
// its client.
constexpr int OVRA_PROFILE_READ_TRIES = 50;
// Requests read from one client in one service at most.
constexpr int OVRA_PROFILE_REQUESTS_PER_SERVICE = 64;
constexpr uint8_t OVRA_PROFILE_TYPE_REQUEST = 0;
constexpr uint8_t OVRA_PROFILE_TYPE_DSP = 1;
constexpr uint8_t OVRA_PROFILE_TYPE_CPU = 3;
constexpr uint32_t OVRA_PROFILE_DSP_ENTRY_BYTES = 45;

#pragma pack(push, 1)
// Every packet starts with this header, little-endian.
struct ProfilePacket {
    uint32_t m_size; // header included
    uint32_t m_stamp; // ms since the server started, set when queued
    uint8_t m_type;
    uint8_t m_subtype;
    uint16_t m_zero;
};
struct ProfileDspEntry {
    uint32_t m_unit;
    char m_name[32];
    uint32_t m_inputs;
    uint8_t m_active;
    int32_t m_treeLevel;
};
#pragma pack(pop)
static_assert(sizeof(ProfilePacket) == OVRA_PROFILE_HEADER_BYTES);
static_assert(sizeof(ProfileDspEntry) == OVRA_PROFILE_DSP_ENTRY_BYTES);

class ProfileModule;
struct ProfileModuleLink {
    ListNode m_node;
    ProfileModule * m_module;
};

// A producer of packets, served in the server's update.
class ProfileModule {
public:
    ProfileModule() = default;
    ProfileModule(const ProfileModule &) = delete;
    ProfileModule & operator= (const ProfileModule &) = delete;
    virtual ~ProfileModule() = default;
    virtual OvraResult create () { return ResultOk; }
    virtual OvraResult release () { return ResultOk; }
    virtual OvraResult update (SystemI *, uint32_t) { return ResultOk; }

    ProfileModuleLink m_link = { { &m_link.m_node, &m_link.m_node }, this };
    uint32_t m_interval = 0; // ms; 0 every service
    uint32_t m_elapsed = 0;
};

// Starts the server on port (the default for 0) with its CPU and DSP
// modules; later calls while it runs do nothing.
[[nodiscard]] OvraResult ProfileServerCreate (uint16_t port);
// Closes the server, its clients and modules.
OvraResult ProfileServerRelease ();
bool ProfileServerRunning ();
// One service once OVRA_PROFILE_SERVICE_MS have added up: a connection
// taken, the modules run, requests read and send buffers flushed, dead
// clients freed. 77 without a server.
OvraResult ProfileServerUpdate (SystemI * system, uint32_t elapsedMs);
// Queues the packet, stamped now, for every client whose subscription to
// its kind is due.
OvraResult ProfileServerSend (ProfilePacket * packet);
void ProfileServerAddModule (ProfileModule * module);
void ProfileServerRemoveModule (ProfileModule * module);
// The clients connected; the listening socket; the millisecond clock the
// stamps follow (the OS clock unless another is set).
int ProfileServerClientCount ();
NetSocket ProfileServerSocket ();
void ProfileServerSetClock(OvraResult (*clock)(uint32_t * outMs));

// The modules, made and released with the server.
ProfileModule * ProfileCpuModuleCreate ();
ProfileModule * ProfileDspModuleCreate ();

} // namespace ovra
