// The network file: an HTTP/1.1 stream (with redirects, basic
// authorization from the URL, chunked bodies and ICY/ICE servers whose
// headers and in-stream titles become tags). It cannot seek backwards and
// its length is unknown unless the server sends one.
#pragma once
#include "Ovra/src/ovra_file.h"
#include "Ovra/src/ovra_metadata.h"
#include "Ovra/win32/src/ovra_net.h"

namespace ovra {

constexpr uint32_t OVRA_NET_HOST_CHARS = 255;
constexpr uint32_t OVRA_NET_PATH_CHARS = 255;
constexpr uint32_t OVRA_NET_AUTH_CHARS = 4096;
constexpr uint32_t OVRA_NET_LINE_CHARS = 8192;
constexpr uint32_t OVRA_NET_MAX_REDIRECTS = 16;
constexpr uint32_t OVRA_NET_METADATA_BYTES = 255 * 16 + 1;

struct NetUrl {
    char m_host[OVRA_NET_HOST_CHARS + 1];
    char m_path[OVRA_NET_PATH_CHARS + 1];
    char m_authorization[OVRA_NET_AUTH_CHARS];
    uint16_t m_port;
    bool m_mms;
    bool m_https;
};

// Splits an "http://", "https://" or "mms://" URL (a backslash also serves)
// into host, port (80 by default), path ("/" by default) and the base64 of
// any credentials before an '@'. 37 for a malformed URL.
[[nodiscard]] OvraResult NetUrlParse (const char * url, bool withCredentials, NetUrl * out);

class NetFile final : public File {
public:
    NetFile();
    OvraResult getTags (TagList ** outTags) override;
    OvraResult rawOpen (const void * name, uint32_t * outFileSize) override;
    OvraResult rawClose () override;
    OvraResult rawRead (void * buffer, uint32_t bytes, uint32_t * outRead) override;
    OvraResult rawSeek (uint32_t position) override;

    uint32_t status () const { return m_status; }
    int32_t headerKind () const { return m_headerKind; }
    uint32_t metadataStyle () const { return m_metadataStyle; }

private:
    OvraResult exchange (const char * url, uint32_t * outSize);
    OvraResult readHeaders (const char * url, uint32_t * outSize, char * line);
    OvraResult readChunkSize ();
    OvraResult readMetadataBlock (bool keep);
    void parseMetadata ();

    NetSocket m_socket = OVRA_NET_NO_SOCKET;
    int32_t m_headerKind = -1;
    uint32_t m_received = 0;
    uint32_t m_status = 0;
    uint32_t m_metaInterval = 0;
    uint32_t m_metaCountdown = 0;
    char * m_metadata = nullptr;
    uint32_t m_metadataStyle = 0;
    TagList m_tags;
    uint8_t m_chunked = 0;
    uint32_t m_chunkRemaining = 0;
};

} // namespace ovra
