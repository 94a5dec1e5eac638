#include "net/filecli/filecli.h"

#include "base/compress/cmp.h"
#include "base/rtl/crc.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <mutex>
#include <vector>

struct FileCli {
    MsgConn * conn;
    FFileCliDone done;
    FFileCliEnded ended;
    void * param;
    bool isEnded;
    // The files asked for, in the order the server answers them.
    std::deque<uint32_t> pending;
    // The file being received: its header and the packed bytes so far.
    bool receiving;
    FileCliMsgHeader header;
    std::vector<uint8_t> packed;
    // Answers and pieces taken so far.
    uint32_t progress;
    // The packed block of the file being handed over, during its callback.
    const std::vector<uint8_t> * handing;
};

namespace {

constexpr uint32_t VALUE = 0x404;
constexpr uint32_t DATA_COUNT = MsgField(MSG_FIELD_COUNT, 0, FILE_CLI_PIECE_BYTES);
constexpr uint32_t DATA = MsgField(MSG_FIELD_VARBLOCK, 0, FILE_CLI_PIECE_BYTES);
const uint32_t s_request[] = { FILE_CLI_MSG_REQUEST, VALUE };
const uint32_t s_header[] = { FILE_CLI_MSG_HEADER, VALUE, VALUE, VALUE, VALUE, VALUE };
const uint32_t s_data[] = { FILE_CLI_MSG_DATA, VALUE, VALUE, DATA_COUNT, DATA };

// Expanded sizes up to this many times the packed size are taken without
// a check of the block first.
constexpr unsigned EXPANSION_TAKEN_AT_ONCE = 8;

// The live clients, for the channel's handlers to find by connection.
std::vector<FileCli *> s_clients;
int s_owner;

FileCli * Find (MsgConn * conn) {
    for (FileCli * c : s_clients)
        if (c->conn == conn)
            return c;
    return nullptr;
}

void Finish (FileCli * c, uint32_t fileId, bool ok, const void * data, unsigned bytes) {
    if (c->done)
        c->done(c->param, fileId, ok, data, bytes);
}

// Every file still asked for ends as not done.
void FailPending (FileCli * c) {
    c->receiving = false;
    c->packed.clear();
    while (!c->pending.empty()) {
        const uint32_t id = c->pending.front();
        c->pending.pop_front();
        Finish(c, id, false, nullptr, 0);
    }
}

// The packed bytes are all in: expanded and checked.
void Complete (FileCli * c) {
    const FileCliMsgHeader h = c->header;
    c->receiving = false;
    c->pending.pop_front();
    std::vector<uint8_t> packed;
    packed.swap(c->packed);
    if (h.packedBytes == h.bytes) {
        if (Crc32(0, packed.data(), h.bytes) != h.crc) {
            LogMsg(2, "FileCli: file %08x fails its checksum", h.fileId);
            Finish(c, h.fileId, false, nullptr, 0);
            return;
        }
        Finish(c, h.fileId, true, packed.data(), h.bytes);
        return;
    }
    // The size comes from the server: a block that claims much more than
    // it carries has to bear the size out before its memory is taken. One
    // that claims a few times its own size is expanded at once (the
    // expansion checks it all the same).
    const bool claimsLittle = h.bytes / EXPANSION_TAKEN_AT_ONCE <= h.packedBytes;
    if (!claimsLittle && !CmpCheckExpands(h.bytes, packed.data(), h.packedBytes, 0)) {
        LogMsg(2, "FileCli: file %08x does not expand to its size", h.fileId);
        Finish(c, h.fileId, false, nullptr, 0);
        return;
    }
    std::vector<uint8_t> bytes(h.bytes ? h.bytes : 1);
    if (!CmpDecompress(bytes.data(), h.bytes, packed.data(), h.packedBytes, nullptr, 0) || Crc32(0, bytes.data(), h.bytes) != h.crc) {
        LogMsg(2, "FileCli: file %08x fails its checksum", h.fileId);
        Finish(c, h.fileId, false, nullptr, 0);
        return;
    }
    c->handing = &packed;
    Finish(c, h.fileId, true, bytes.data(), h.bytes);
    c->handing = nullptr;
}

unsigned OnHeader (void *, MsgConn * conn, const void * record, unsigned bytes) {
    FileCli * c = Find(conn);
    if (!c || bytes < sizeof(FileCliMsgHeader))
        return 0;
    FileCliMsgHeader h;
    MemCopy(&h, record, sizeof(h));
    if (c->receiving || c->pending.empty() || c->pending.front() != h.fileId) {
        LogMsg(2, "FileCli: the server sent file %08x, which was not asked for next", h.fileId);
        return 0;
    }
    if (h.result != FILE_CLI_RESULT_OK) {
        LogMsg(1, "FileCli: the server has no file %08x (result %u)", h.fileId, h.result);
        ++c->progress;
        c->pending.pop_front();
        Finish(c, h.fileId, false, nullptr, 0);
        return 1;
    }
    if (h.bytes > FILE_CLI_MAX_FILE_BYTES || h.packedBytes > FILE_CLI_MAX_FILE_BYTES || h.packedBytes > h.bytes) {
        LogMsg(2, "FileCli: file %08x claims %u bytes packed in %u, past what is taken", h.fileId, h.bytes, h.packedBytes);
        return 0;
    }
    // The buffer grows as the pieces come: a header alone claims nothing.
    c->header = h;
    c->receiving = true;
    c->packed.clear();
    ++c->progress;
    if (!h.packedBytes)
        Complete(c);
    return 1;
}

unsigned OnData (void *, MsgConn * conn, const void * record, unsigned bytes) {
    FileCli * c = Find(conn);
    if (!c || bytes < offsetof(FileCliMsgData, data))
        return 0;
    const auto * d = static_cast<const FileCliMsgData *>(record);
    const FileCliMsgHeader & h = c->header;
    if (!c->receiving || d->fileId != h.fileId || d->offset != c->packed.size() || d->count > FILE_CLI_PIECE_BYTES || d->count > h.packedBytes - c->packed.size() || bytes < offsetof(FileCliMsgData, data) + d->count) {
        LogMsg(2, "FileCli: a piece of file %08x at %u does not follow what came before", d->fileId, d->offset);
        return 0;
    }
    c->packed.insert(c->packed.end(), d->data, d->data + d->count);
    ++c->progress;
    if (c->packed.size() == h.packedBytes)
        Complete(c);
    return 1;
}

void Established (MsgConn *, void *) {
}

void Ended (MsgConn *, void * param, unsigned reason) {
    auto * c = static_cast<FileCli *>(param);
    c->isEnded = true;
    FailPending(c);
    if (c->ended)
        c->ended(c->param, reason);
}

} // namespace

void FileCliRegister () {
    // Again after the tables were emptied (a test's shutdown).
    static std::mutex s_lock;
    std::lock_guard<std::mutex> lock(s_lock);
    if (MsgRecvRecordBytes(MSG_PROTOCOL_FILE, FILE_CLI_MSG_HEADER))
        return;
    const MsgSendFormat send[] = { { s_request, std::size(s_request) } };
    const MsgRecvFormat recv[] = { { s_header, std::size(s_header), OnHeader }, { s_data, std::size(s_data), OnData } };
    MsgChannelRegister(MSG_PROTOCOL_FILE, &s_owner, send, std::size(send), recv, std::size(recv));
}

FileCli * FileCliCreate (FFileCliDone done, FFileCliEnded ended, void * param) {
    FileCliRegister();
    auto * c = new FileCli{ nullptr, done, ended, param, false, {}, false, {}, {}, 0, nullptr };
    c->conn = MsgConnCreate(MSG_PROTOCOL_FILE, MSG_ROLE_CLIENT, 0, { Established, Ended }, c);
    if (!c->conn) {
        delete c;
        return nullptr;
    }
    s_clients.push_back(c);
    return c;
}

MsgConn * FileCliConn (FileCli * client) {
    ASSERT(client);
    return client->conn;
}

void FileCliDestroy (FileCli * client) {
    if (!client)
        return;
    s_clients.erase(std::remove(s_clients.begin(), s_clients.end(), client), s_clients.end());
    MsgConnClose(client->conn);
    client->conn = nullptr;
    FailPending(client);
    delete client;
}

bool FileCliRequest (FileCli * client, uint32_t fileId) {
    ASSERT(client);
    if (client->isEnded || MsgConnIsEnded(client->conn) || client->pending.size() >= FILE_CLI_MAX_PENDING)
        return false;
    const FileCliMsgRequest request = { FILE_CLI_MSG_REQUEST, fileId };
    client->pending.push_back(fileId);
    MsgConnSend(client->conn, sizeof(request), &request);
    return true;
}

unsigned FileCliPending (const FileCli * client) {
    return client ? (unsigned)client->pending.size() : 0;
}

bool FileCliIsEnded (const FileCli * client) {
    return !client || client->isEnded;
}

uint32_t FileCliProgress (const FileCli * client) {
    return client ? client->progress : 0;
}

const void * FileCliPacked (const FileCli * client, unsigned * packedBytes) {
    ASSERT(packedBytes);
    if (!client || !client->handing) {
        *packedBytes = 0;
        return nullptr;
    }
    *packedBytes = (unsigned)client->handing->size();
    return client->handing->data();
}

void FileCliPack (const void * data, unsigned bytes, FileCliMsgHeader * header, uint8_t * packed) {
    header->code = FILE_CLI_MSG_HEADER;
    header->result = FILE_CLI_RESULT_OK;
    header->bytes = bytes;
    header->crc = Crc32(0, data, bytes);
    unsigned packedBytes = bytes;
    if (bytes)
        CmpCompress(packed, &packedBytes, data, bytes, nullptr, 0, 0);
    header->packedBytes = packedBytes;
}
