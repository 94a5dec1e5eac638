// The loopback file server: the files of a folder, named by their ids in
// eight hexadecimal digits, sent packed with their checksums in answer to
// each request, in order.
#include "zq/net/cli/win32/gcsrvlocal.h"

#include "net/filecli/filecli.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <cstdio>
#include <vector>

namespace {

// The file's bytes, or false when the folder has no such file (or it is
// larger than the client takes).
bool ReadFile (const std::wstring & folder, uint32_t fileId, std::vector<uint8_t> * bytes) {
    wchar_t name[16];
    swprintf(name, 16, L"%08x", fileId);
    FILE * file = _wfopen((folder + L"\\" + name).c_str(), L"rb");
    if (!file)
        return false;
    uint8_t buffer[4096];
    size_t n;
    bool fits = true;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0 && fits) {
        bytes->insert(bytes->end(), buffer, buffer + n);
        fits = bytes->size() <= FILE_CLI_MAX_FILE_BYTES;
    }
    fclose(file);
    return fits;
}

} // namespace

unsigned GcSrvFileOnMessage (void * owner, MsgConn * conn, const void * record, unsigned bytes) {
    auto * client = static_cast<GcSrvClient *>(owner);
    GcSrv * srv = client->srv;
    if (bytes < sizeof(FileCliMsgRequest))
        return 0;
    FileCliMsgRequest request;
    MemCopy(&request, record, sizeof(request));
    if (request.code != FILE_CLI_MSG_REQUEST)
        return 1;
    std::wstring folder;
    {
        CCritSectLock lock(&srv->lock);
        const auto * b = static_cast<const uint8_t *>(record);
        srv->messages.emplace_back(b, b + bytes);
        folder = srv->files;
    }
    std::vector<uint8_t> data;
    FileCliMsgHeader header = { FILE_CLI_MSG_HEADER, request.fileId, FILE_CLI_RESULT_MISSING, 0, 0, 0 };
    if (folder.empty() || !ReadFile(folder, request.fileId, &data)) {
        MsgConnSend(conn, sizeof(header), &header);
        MsgConnFlush(conn);
        return 1;
    }
    std::vector<uint8_t> packed(data.size() + 1);
    FileCliPack(data.data(), (unsigned)data.size(), &header, packed.data());
    header.fileId = request.fileId;
    MsgConnSend(conn, sizeof(header), &header);
    // A silent server sends the header alone: a transfer that stalls.
    if (srv->mode == GC_SRV_SILENT) {
        MsgConnFlush(conn);
        return 1;
    }
    auto * piece = new FileCliMsgData{};
    for (uint32_t offset = 0; offset < header.packedBytes;) {
        piece->code = FILE_CLI_MSG_DATA;
        piece->fileId = request.fileId;
        piece->offset = offset;
        piece->count = header.packedBytes - offset < FILE_CLI_PIECE_BYTES ? header.packedBytes - offset : FILE_CLI_PIECE_BYTES;
        MemCopy(piece->data, packed.data() + offset, piece->count);
        MsgConnSend(conn, sizeof(*piece), piece);
        offset += piece->count;
    }
    delete piece;
    MsgConnFlush(conn);
    return 1;
}

GcSrv * GcSrvStartFiles (unsigned port, const wchar_t folder[]) {
    FileCliRegister();
    GcSrv * srv = GcSrvListen(MSG_PROTOCOL_FILE, port, GC_SRV_ANSWER, 0);
    if (!srv)
        return nullptr;
    CCritSectLock lock(&srv->lock);
    srv->files = folder ? folder : L"";
    return srv;
}
