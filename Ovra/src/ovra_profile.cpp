/*
 * Runs a single profiling server that streams packets from its modules to connected clients.
 * ProfileServerUpdate drives it: at each service it accepts a connection, lets the due modules
 * update, reads the clients' subscription requests and writes out what is buffered.
 * ProfileServerSend stamps a packet and copies it into the buffer of each live client subscribed
 * to its type and subtype. Failing clients are only marked dead and are freed at the end of a
 * service. All of it works on s_server, so ProfileServerCreate must come first, and the client
 * list is shared under m_lock.
 */
#include "Ovra/src/ovra_profile.h"
#include "Ovra/src/ovra_memory.h"
#include <cstring>
#include <new>

namespace ovra {

namespace {

struct Subscription {
    uint8_t m_type; // 255: free
    uint8_t m_subtype;
    uint32_t m_interval;
    uint32_t m_lastSent;
};

constexpr uint8_t FREE_SLOT = 255;

// m_node must stay first, as list nodes are cast to clients. The bytes from m_read up to m_write
// are queued but not yet sent, and m_write never passes m_capacity.
struct ProfileClient {
    ListNode m_node;
    bool m_dead;
    NetSocket m_socket;
    uint8_t * m_buffer;
    uint32_t m_write;
    uint32_t m_read;
    uint32_t m_capacity;
    Subscription m_subscriptions[OVRA_PROFILE_SUBSCRIPTIONS];
};

struct ProfileServer {
    NetSocket m_listening;
    ListNode m_clients;
    ListNode m_modules;
    OsCriticalSection * m_lock;
    uint32_t m_accumulated;
    uint32_t m_start;
    int32_t m_clientCount;
    bool m_netStarted;
};

ProfileServer * s_server = nullptr;
OvraResult (*s_clock)(uint32_t * outMs) = OsClockMs;

// The clock's result is ignored: one that fails without writing a time reads as 0.
uint32_t Now () {
    uint32_t ms = 0;
    s_clock(&ms);
    return ms;
}

// Drops unsent bytes with the client and leaves m_clientCount to the caller.
void FreeClient (ProfileClient * client) {
    ListRemove(&client->m_node);
    NetCloseSocket(client->m_socket);
    if (client->m_buffer)
        OVRA_FREE(client->m_buffer);
    OVRA_FREE(client);
}

// Writes the queued bytes piece by piece. When the socket would block, m_read stays behind the
// last byte taken, so the next call resumes there; the offsets return to 0 only once everything is
// out.
OvraResult Flush (ProfileClient * client) {
    while (client->m_read < client->m_write) {
        uint32_t piece = client->m_write - client->m_read;
        if (piece > OVRA_PROFILE_BUFFER_STEP)
            piece = OVRA_PROFILE_BUFFER_STEP;
        uint32_t written = 0;
        OvraResult result = NetWrite(client->m_socket, client->m_buffer + client->m_read, piece, &written);
        client->m_read += written;
        if (result != ResultOk)
            return result;
    }
    client->m_read = client->m_write = 0;
    return ResultOk;
}

// Reads size bytes, waiting 1 ms at a time while the socket would block;
// a peer that stalls past the tries fails.
OvraResult ReadWhole (NetSocket socket, uint8_t * buffer, uint32_t size) {
    uint32_t done = 0;
    // Each read counts as a try even if it made progress, so the wait is at most
    // OVRA_PROFILE_READ_TRIES sleeps of 1 ms.
    for (int tries = 0; done < size; ++tries) {
        uint32_t got = 0;
        OvraResult result = NetRead(socket, buffer + done, size - done, &got);
        done += got;
        if (result == ResultOk)
            return ResultOk;
        if (result != ResultNetWouldBlock || tries >= OVRA_PROFILE_READ_TRIES)
            return result == ResultNetWouldBlock ? ResultNetSocket : result;
        OsSleep(1);
    }
    return ResultOk;
}

// A pair already in the table gets the new interval, or is freed by interval 0, which keeps each
// pair to one slot. A new pair is dropped without an error when no slot is free.
void Subscribe (ProfileClient * client, uint8_t type, uint8_t subtype, uint32_t interval) {
    Subscription * free = nullptr;
    for (Subscription & s : client->m_subscriptions) {
        if (s.m_type == type && s.m_subtype == subtype) {
            if (interval == 0)
                s.m_type = FREE_SLOT;
            else
                s.m_interval = interval;
            return;
        }
        if (!free && s.m_type == FREE_SLOT)
            free = &s;
    }
    if (free)
        *free = { type, subtype, interval, 0 };
}

// The client's requests: a header's size is checked before its body is
// read, so a wrong size cannot overrun and a stalled body drops its client;
// a client that keeps sending is read on at the next service.
void ReadRequests (ProfileClient * client) {
    for (int request = 0; request < OVRA_PROFILE_REQUESTS_PER_SERVICE; ++request) {
        uint8_t packet[OVRA_PROFILE_REQUEST_BYTES] = {};
        uint32_t got = 0;
        OvraResult result = NetRead(client->m_socket, packet, OVRA_PROFILE_HEADER_BYTES, &got);
        // Would-block with no bytes means no request is waiting; with some bytes a header has
        // begun, and its rest must be read to keep the stream aligned.
        if (result == ResultNetWouldBlock && got == 0)
            return;
        if (result == ResultNetWouldBlock)
            result = ReadWhole(client->m_socket, packet + got, OVRA_PROFILE_HEADER_BYTES - got);
        if (result != ResultOk) {
            client->m_dead = true;
            return;
        }
        ProfilePacket header;
        std::memcpy(&header, packet, sizeof(header));
        if (header.m_size != OVRA_PROFILE_REQUEST_BYTES || ReadWhole(client->m_socket, packet + OVRA_PROFILE_HEADER_BYTES, OVRA_PROFILE_REQUEST_BYTES - OVRA_PROFILE_HEADER_BYTES) != ResultOk) {
            client->m_dead = true;
            return;
        }
        // Tested only after the whole packet is read, so an unknown request is skipped and the
        // next read starts at a header.
        if (header.m_type != OVRA_PROFILE_TYPE_REQUEST || header.m_subtype != 0)
            continue;
        uint32_t interval = 0;
        // The body holds the type at byte 12, the subtype at 13 and the interval at 14 to 17,
        // taken in the host's byte order and copied because offset 14 is not aligned for 32 bits.
        std::memcpy(&interval, packet + 14, 4);
        Subscribe(client, packet[12], packet[13], interval);
    }
}

OvraResult Accept (ProfileServer * server) {
    NetSocket socket = OVRA_NET_NO_SOCKET;
    // Takes at most one connection a service; a failed accept is treated as nobody waiting.
    if (NetAccept(server->m_listening, &socket) != ResultOk)
        return ResultOk;
    if (server->m_clientCount >= OVRA_PROFILE_MAX_CLIENTS) {
        NetCloseSocket(socket);
        return ResultOk;
    }
    auto * client = static_cast<ProfileClient *>(OVRA_ALLOC(sizeof(ProfileClient)));
    uint8_t * buffer = static_cast<uint8_t *>(OVRA_ALLOC(OVRA_PROFILE_BUFFER_STEP));
    if (!client || !buffer) {
        if (client)
            OVRA_FREE(client);
        if (buffer)
            OVRA_FREE(buffer);
        NetCloseSocket(socket);
        return ResultOutOfMemory;
    }
    std::memset(client, 0, sizeof(*client));
    client->m_socket = socket;
    client->m_buffer = buffer;
    client->m_capacity = OVRA_PROFILE_BUFFER_STEP;
    // The zeroed slots would otherwise read as subscriptions to type 0.
    for (Subscription & s : client->m_subscriptions)
        s.m_type = FREE_SLOT;
    OsCriticalSectionEnter(server->m_lock);
    ListInsertBefore(&server->m_clients, &client->m_node);
    ++server->m_clientCount;
    OsCriticalSectionLeave(server->m_lock);
    return ResultOk;
}

OvraResult Queue (ProfileClient * client, Subscription * s, const ProfilePacket * packet) {
    if (packet->m_size > client->m_capacity) {
        // Rounds up to whole steps and always adds one: a packet of exactly two steps gets a
        // buffer of three.
        uint32_t capacity = (packet->m_size / OVRA_PROFILE_BUFFER_STEP + 1) * OVRA_PROFILE_BUFFER_STEP;
        auto * grown = static_cast<uint8_t *>(OVRA_ALLOC(capacity));
        if (!grown)
            return ResultOutOfMemory;
        // Only the unsent bytes move, to the front of the new buffer, so the offsets must shift
        // with them.
        std::memcpy(grown, client->m_buffer + client->m_read, client->m_write - client->m_read);
        client->m_write -= client->m_read;
        client->m_read = 0;
        OVRA_FREE(client->m_buffer);
        client->m_buffer = grown;
        client->m_capacity = capacity;
    }
    if (client->m_capacity - client->m_write < packet->m_size) {
        OvraResult result = Flush(client);
        if (result == ResultNetWouldBlock)
            return result;
        // A broken connection is no error for the sender: the client is marked here and freed at
        // the next service.
        if (result != ResultOk) {
            client->m_dead = true;
            return ResultOk;
        }
    }
    s->m_lastSent = packet->m_stamp;
    std::memcpy(client->m_buffer + client->m_write, packet, packet->m_size);
    client->m_write += packet->m_size;
    return ResultOk;
}

} // namespace

OvraResult ProfileServerCreate (uint16_t port) {
    if (s_server)
        return ResultOk;
    auto * server = static_cast<ProfileServer *>(OVRA_ALLOC(sizeof(ProfileServer)));
    if (!server)
        return ResultOutOfMemory;
    std::memset(server, 0, sizeof(*server));
    server->m_listening = OVRA_NET_NO_SOCKET;
    ListInit(&server->m_clients);
    ListInit(&server->m_modules);
    // Starts full, so the first update services at once.
    server->m_accumulated = OVRA_PROFILE_SERVICE_MS;
    // Published before the setup is done because adding modules and the release on failure both
    // work through s_server.
    s_server = server;
    OvraResult result = NetSocketInit();
    server->m_netStarted = result == ResultOk;
    if (result == ResultOk)
        result = NetListen(port ? port : OVRA_PROFILE_DEFAULT_PORT, &server->m_listening);
    if (result == ResultOk)
        result = OsCriticalSectionCreate(&server->m_lock, false);
    server->m_start = Now();
    ProfileModule * modules[] = { result == ResultOk ? ProfileCpuModuleCreate() : nullptr, result == ResultOk ? ProfileDspModuleCreate() : nullptr };
    for (ProfileModule * module : modules) {
        if (result != ResultOk)
            break;
        if (!module)
            result = ResultOutOfMemory;
        else if ((result = module->create()) == ResultOk)
            ProfileServerAddModule(module);
        else
            OvraDelete(module);
    }
    if (result != ResultOk)
        ProfileServerRelease();
    return result;
}

// Also takes down a half-built server, hence the tests of the lock and of m_netStarted. It holds
// no lock and destroys the one the others use, so no thread may be in an update or a send
// meanwhile.
OvraResult ProfileServerRelease () {
    ProfileServer * server = s_server;
    if (!server)
        return ResultOk;
    NetCloseSocket(server->m_listening);
    while (!ListEmpty(&server->m_clients))
        FreeClient(reinterpret_cast<ProfileClient *>(server->m_clients.m_next));
    while (!ListEmpty(&server->m_modules)) {
        ProfileModule * module = reinterpret_cast<ProfileModuleLink *>(server->m_modules.m_next)->m_module;
        ListRemove(&module->m_link.m_node);
        module->release();
        OvraDelete(module);
    }
    if (server->m_lock)
        OsCriticalSectionDestroy(server->m_lock);
    if (server->m_netStarted)
        NetSocketShutdown();
    OVRA_FREE(server);
    s_server = nullptr;
    return ResultOk;
}

bool ProfileServerRunning () {
    return s_server != nullptr;
}

OvraResult ProfileServerUpdate (SystemI * system, uint32_t elapsedMs) {
    ProfileServer * server = s_server;
    if (!server)
        return ResultNotInitialised;
    server->m_accumulated += elapsedMs;
    if (server->m_accumulated < OVRA_PROFILE_SERVICE_MS)
        return ResultOk;
    const uint32_t a = server->m_accumulated;
    server->m_accumulated = 0;
    OvraResult result = Accept(server);
    if (result != ResultOk)
        return result;
    for (ListNode * node = server->m_modules.m_next; node != &server->m_modules; node = node->m_next) {
        ProfileModule * module = reinterpret_cast<ProfileModuleLink *>(node)->m_module;
        module->m_elapsed += a;
        // Interval 0 runs at every service; otherwise the elapsed time must exceed the interval.
        // With interval 100 and services 50 ms apart, the module is passed over at 50 and 100 and
        // runs at 150, receiving 150.
        if (module->m_interval != 0 && module->m_elapsed <= module->m_interval)
            continue;
        // Runs before the lock is taken, since a module that sends from its update enters the lock
        // through ProfileServerSend.
        result = module->update(system, module->m_elapsed);
        module->m_elapsed = 0;
        if (result != ResultOk)
            return result;
    }
    OsCriticalSectionEnter(server->m_lock);
    for (ListNode * node = server->m_clients.m_next; node != &server->m_clients; node = node->m_next) {
        auto * client = reinterpret_cast<ProfileClient *>(node);
        if (client->m_dead)
            continue;
        ReadRequests(client);
        if (!client->m_dead) {
            OvraResult flushed = Flush(client);
            if (flushed != ResultOk && flushed != ResultNetWouldBlock)
                client->m_dead = true;
        }
    }
    for (ListNode * node = server->m_clients.m_next; node != &server->m_clients;) {
        auto * client = reinterpret_cast<ProfileClient *>(node);
        // Steps on before the client is freed, as its links go with it. This pass also collects
        // clients that a send marked dead.
        node = node->m_next;
        if (client->m_dead) {
            FreeClient(client);
            --server->m_clientCount;
        }
    }
    OsCriticalSectionLeave(server->m_lock);
    return ResultOk;
}

OvraResult ProfileServerSend (ProfilePacket * packet) {
    ProfileServer * server = s_server;
    if (!server)
        return ResultNotInitialised;
    if (!packet || packet->m_size < OVRA_PROFILE_HEADER_BYTES)
        return ResultInvalidParameter;
    OsCriticalSectionEnter(server->m_lock);
    packet->m_stamp = Now() - server->m_start;
    // A client whose buffer cannot take the packet misses it; the others
    // still get it, and the send answers 53.
    OvraResult result = ResultOk;
    for (ListNode * node = server->m_clients.m_next; node != &server->m_clients; node = node->m_next) {
        auto * client = reinterpret_cast<ProfileClient *>(node);
        if (client->m_dead)
            continue;
        for (Subscription & s : client->m_subscriptions) {
            if (s.m_type != packet->m_type || s.m_subtype != packet->m_subtype)
                continue;
            // A new subscription has m_lastSent 0, so with interval 500 a packet stamped 2000 goes
            // out at once. After that one stamped 2500 is held back, as 500 is not below 500, and
            // one stamped 2501 passes.
            OvraResult queued = s.m_interval < packet->m_stamp - s.m_lastSent ? Queue(client, &s, packet) : ResultOk;
            // The first failure is kept, except that running out of memory replaces a would-block.
            if (queued != ResultOk && (result == ResultOk || queued == ResultOutOfMemory))
                result = queued;
            break;
        }
    }
    OsCriticalSectionLeave(server->m_lock);
    return result;
}

// The server owns the module from here on, and its release deletes it. Without a server nothing is
// linked, and the module stays with the caller.
void ProfileServerAddModule (ProfileModule * module) {
    if (s_server && module)
        ListInsertBefore(&s_server->m_modules, &module->m_link.m_node);
}

void ProfileServerRemoveModule (ProfileModule * module) {
    // Only unlinks; the module is neither released nor deleted and belongs to the caller again.
    if (module)
        ListRemove(&module->m_link.m_node);
}

int ProfileServerClientCount () {
    return s_server ? s_server->m_clientCount : 0;
}

NetSocket ProfileServerSocket () {
    return s_server ? s_server->m_listening : OVRA_NET_NO_SOCKET;
}

// Null brings back the system clock. Stamps are measured from the m_start taken at creation, so a
// clock set later must continue the same time base.
void ProfileServerSetClock (OvraResult (*clock)(uint32_t * outMs)) {
    s_clock = clock ? clock : OsClockMs;
}

} // namespace ovra
