// The network file over the socket layer.
#include "Ovra/src/ovra_file_net.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ovra {

namespace {

// A receive costs a round through the platform's socket layer whatever its
// size: a read takes what has arrived, up to 64 KiB, in one receive. The
// fill of a block reads until the block is whole, and sees a cancel between
// receives however slowly the stream comes.
constexpr uint32_t NET_READ_MAX = 65536;
// Upper bound of the scratch block that rawSeek reads into and throws away, so a long skip costs
// many small reads and not one large allocation.
constexpr uint32_t NET_SKIP_MAX = 16384;
constexpr uint32_t NET_CHUNK_LINE_CHARS = 256;
// Values of m_metadataStyle, chosen once in readHeaders. Only NET_STYLE_ICY makes rawRead and
// rawSeek take metadata blocks out of the stream.
constexpr uint32_t NET_STYLE_NONE = 0;
constexpr uint32_t NET_STYLE_OGG = 3;
constexpr uint32_t NET_STYLE_ICY = 4;

bool IsBlank (char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Encodes length bytes of text, which need no terminator, and ends the result with a zero. Returns
// false before writing anything when out is too small.
bool Base64 (const char * text, size_t length, char * out, size_t capacity) {
    static const char s_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Each started group of three bytes gives four characters, plus one for the terminator: 7
    // bytes need 9 / 3 * 4 + 1 = 13.
    size_t needed = (length + 2) / 3 * 4 + 1;
    if (needed > capacity)
        return false;
    size_t o = 0;
    for (size_t i = 0; i < length; i += 3) {
        // The cast to uint8_t keeps a character above 0x7F from being sign-extended into the bits
        // of its neighbours.
        uint32_t v = (uint8_t)text[i] << 16;
        if (i + 1 < length)
            v |= (uint8_t)text[i + 1] << 8;
        if (i + 2 < length)
            v |= (uint8_t)text[i + 2];
        out[o++] = s_alphabet[(v >> 18) & 63];
        out[o++] = s_alphabet[(v >> 12) & 63];
        // Missing input bytes become '=': a last group of one byte ends in "==", one of two bytes
        // in a single '='.
        out[o++] = i + 1 < length ? s_alphabet[(v >> 6) & 63] : '=';
        out[o++] = i + 2 < length ? s_alphabet[v & 63] : '=';
    }
    out[o] = 0;
    return true;
}

// A response header that is passed on as a tag. m_key is matched as a prefix of the line, so the
// blank that ends some keys must be present in the line too. m_kind becomes m_headerKind if this
// is the first recognised header.
struct HeaderTag {
    const char * m_key;
    uint32_t m_tagType;
    int32_t m_kind;
};

// Kind 2 leads to NET_STYLE_ICY whatever the URL, while kind 3 leaves the style to the URL's
// extension; see the end of readHeaders.
const HeaderTag s_headerTags[] = {
    { "icy-br:", OVRA_TAG_ICY, 2 },
    { "icy-pub:", OVRA_TAG_ICY, 2 },
    { "icy-notice1:", OVRA_TAG_ICY, 2 },
    { "icy-notice2:", OVRA_TAG_ICY, 2 },
    { "icy-name:", OVRA_TAG_ICY, 2 },
    { "icy-genre:", OVRA_TAG_ICY, 2 },
    { "icy-url:", OVRA_TAG_ICY, 2 },
    { "icy-irc:", OVRA_TAG_ICY, 2 },
    { "icy-icq:", OVRA_TAG_ICY, 2 },
    { "icy-aim:", OVRA_TAG_ICY, 2 },
    { "ice-bitrate: ", OVRA_TAG_ICE, 3 },
    { "ice-description: ", OVRA_TAG_ICE, 3 },
    { "ice-public: ", OVRA_TAG_ICE, 3 },
    { "ice-name: ", OVRA_TAG_ICE, 3 },
    { "ice-genre: ", OVRA_TAG_ICE, 3 },
    { "ice-url: ", OVRA_TAG_ICE, 3 },
    { "ice-irc: ", OVRA_TAG_ICE, 3 },
    { "ice-icq: ", OVRA_TAG_ICE, 3 },
    { "ice-aim: ", OVRA_TAG_ICE, 3 },
    { "ice-audio-info: ", OVRA_TAG_ICE, 3 },
    { "ice-private: ", OVRA_TAG_ICE, 3 },
};

bool StartsWith (const char * text, const char * prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// The text must be longer than four characters, so a bare ".mp3" does not count as a name with
// that extension.
bool EndsWithNoCase (const char * text, const char * suffix) {
    size_t length = strlen(text), suffixLength = strlen(suffix);
    return length > 4 && length >= suffixLength && StrICmpN(text + length - suffixLength, suffix, suffixLength) == 0;
}

} // namespace

OvraResult NetUrlParse (const char * url, bool withCredentials, NetUrl * out) {
    // The zeroed structure also terminates the strings: host and path are copied below without a
    // terminator, after a check that each is shorter than its array.
    memset(out, 0, sizeof(*out));
    if (!url)
        return ResultInvalidParameter;
    const char * p;
    if (StrICmpN(url, "http://", 7) == 0 || StrICmpN(url, "http:\\\\", 7) == 0) {
        p = url + 7;
    } else if (StrICmpN(url, "https://", 8) == 0 || StrICmpN(url, "https:\\\\", 8) == 0) {
        p = url + 8;
        out->m_https = true;
    } else if (StrICmpN(url, "mms://", 6) == 0 || StrICmpN(url, "mms:\\\\", 6) == 0) {
        p = url + 6;
        out->m_mms = true;
    } else {
        return ResultInvalidParameter;
    }
    const char * credentials = nullptr;
    size_t credentialsLength = 0;
    // Credentials are looked for only before the first '/', so an '@' in the path stays part of
    // the path. Moving p past the '@' must come before the host is measured, as the ':' between
    // user and password would otherwise end the host.
    for (const char * q = p; *q && *q != '/'; ++q) {
        if (*q == '@') {
            credentials = p;
            credentialsLength = (size_t)(q - p);
            p = q + 1;
            break;
        }
    }
    size_t hostLength = strcspn(p, ":/");
    if (hostLength >= OVRA_NET_HOST_CHARS)
        return ResultInvalidParameter;
    memcpy(out->m_host, p, hostLength);
    p += hostLength;
    out->m_port = 80;
    if (*p == ':') {
        ++p;
        uint32_t port = 0;
        // The mask keeps the running value within 24 bits, so a long row of digits cannot overflow
        // the multiplication.
        for (int digits = 0; digits < 256 && *p >= '0' && *p <= '9'; ++digits, ++p)
            port = (port * 10 + (uint32_t)(*p - '0')) & 0xFFFFFF;
        out->m_port = (uint16_t)port;
    }
    if (*p == 0 || IsBlank(*p)) {
        strcpy(out->m_path, "/");
    } else {
        size_t pathLength = strlen(p);
        if (pathLength >= OVRA_NET_PATH_CHARS)
            return ResultInvalidParameter;
        // Blanks at the end would otherwise land inside the request line, between the path and
        // "HTTP/1.1". They still count towards the length limit checked above.
        while (pathLength > 0 && IsBlank(p[pathLength - 1]))
            --pathLength;
        memcpy(out->m_path, p, pathLength);
    }
    // When credentials are not wanted they are still skipped in front of the host, but
    // m_authorization stays empty.
    if (withCredentials && credentials && credentialsLength > 0) {
        if (!Base64(credentials, credentialsLength, out->m_authorization, sizeof(out->m_authorization)))
            return ResultInvalidParameter;
    }
    return ResultOk;
}

// The base class starts each file as seekable. A stream can only move forward, so the flag is
// cleared before the file is opened.
NetFile::NetFile() {
    m_flags &= ~OVRA_FILE_SEEKABLE;
}

// The list belongs to this file and goes away with it. readHeaders fills it during open, and
// parseMetadata adds to it while the stream is being read.
OvraResult NetFile::getTags(TagList ** outTags) {
    if (!outTags)
        return ResultInvalidParameter;
    *outTags = &m_tags;
    return ResultOk;
}

// The size is set to unknown before the exchange, because a live stream may send no
// Content-Length; readHeaders overwrites it when one arrives.
OvraResult NetFile::rawOpen(const void * name, uint32_t * outFileSize) {
    OvraResult result = NetSocketInit();
    if (result != ResultOk)
        return result;
    *outFileSize = OVRA_FILE_LENGTH_UNKNOWN;
    return exchange((const char *)name, outFileSize);
}

// Connects, sends the request and follows redirects until a reply of 200, whose headers
// readHeaders takes in. On success m_socket stays open, placed at the first byte of the body; on
// failure the socket and the metadata buffer are released here.
OvraResult NetFile::exchange(const char * url, uint32_t * outSize) {
    auto * parsed = (NetUrl *)OVRA_ALLOC(sizeof(NetUrl));
    // One allocation with three uses: it holds the request, then each reply line in its first
    // OVRA_NET_LINE_CHARS characters, and the target of a redirect in the 512 behind them.
    auto * line = (char *)OVRA_ALLOC(OVRA_NET_LINE_CHARS + 512);
    OvraResult result = parsed && line ? NetUrlParse(url, true, parsed) : ResultOutOfMemory;
    // Streams over TLS and "mms" are not spoken here.
    if (result == ResultOk && (parsed->m_mms || parsed->m_https))
        result = ResultNotSupported;
    // One pass for each server asked. Only a redirect comes round again; success leaves by break,
    // and any other status sets an error that ends the loop.
    for (uint32_t redirects = 0; result == ResultOk;) {
        result = NetConnect(parsed->m_host, parsed->m_port, &m_socket);
        if (result != ResultOk)
            break;
        // The whole request goes out in one write: the host and path are
        // under 256 characters each and the authorization under 4096, so it
        // fits the line buffer.
        const char * authorization = parsed->m_authorization;
        // Without credentials the three strings around the authorization are empty, so that header
        // disappears from the request entirely. "Icy-MetaData:1" asks the server to mix title
        // blocks into the audio, which rawRead then has to take out again.
        int length = snprintf(line, OVRA_NET_LINE_CHARS + 512, "GET %s HTTP/1.1\r\nHost: %s\r\nUser-Agent: Ovra/%d.%d\r\nIcy-MetaData:1\r\n%s%s%sConnection: close\r\n\r\n", parsed->m_path, parsed->m_host, 22, 2, authorization[0] ? "Authorization: Basic " : "", authorization, authorization[0] ? "\r\n" : "");
        result = length > 0 && length < (int)(OVRA_NET_LINE_CHARS + 512) ? NetWrite(m_socket, line, (uint32_t)length, nullptr) : ResultInvalidParameter;
        if (result == ResultOk)
            result = NetReadLine(m_socket, line, OVRA_NET_LINE_CHARS);
        if (result != ResultOk)
            break;
        // The text before the first blank is the protocol and the number after it the status: "ICY
        // 200 OK" passes as "ICY" with status 200.
        char * space = strchr(line, ' ');
        if (!space) {
            result = ResultInvalidParameter;
            break;
        }
        *space = 0;
        if (strcmp(line, "HTTP/1.0") != 0 && strcmp(line, "HTTP/1.1") != 0 && strcmp(line, "ICY") != 0) {
            result = ResultInvalidParameter;
            break;
        }
        char * digits = space + 1;
        if (*digits < '0' || *digits > '9') {
            result = ResultInvalidParameter;
            break;
        }
        m_status = (uint32_t)strtoul(digits, nullptr, 10);
        if (m_status == 200) {
            result = readHeaders(url, outSize, line);
            break;
        }
        if (m_status == 301 || m_status == 302 || m_status == 303 || m_status == 305 || m_status == 307) {
            // The count is compared before it is raised, so exactly OVRA_NET_MAX_REDIRECTS
            // redirects are followed and the next one fails.
            if (redirects++ == OVRA_NET_MAX_REDIRECTS) {
                result = ResultHttp;
                break;
            }
            bool found = false;
            // Headers are skipped up to the location. An empty line or a failed read ends the
            // search with nothing found. What follows the location is left unread, as this socket
            // is closed before the next pass.
            while (NetReadLine(m_socket, line, OVRA_NET_LINE_CHARS) == ResultOk && line[0]) {
                if (strncmp(line, "Location: ", 10) == 0) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                result = ResultHttp;
                break;
            }
            const char * location = line + 10;
            char * target = line + OVRA_NET_LINE_CHARS; // 512 characters behind the line
            if (StrICmpN(location, "http://", 7) != 0 && StrICmpN(location, "http:\\\\", 7) != 0 && StrICmpN(location, "https://", 8) != 0) {
                snprintf(target, 512, "http://%s", location);
            } else {
                snprintf(target, 512, "%s", location);
            }
            NetUrl next;
            // Credentials written in a location are not taken over. Those of the first URL, once
            // dropped for a different host, stay dropped for all later redirects.
            result = NetUrlParse(target, false, &next);
            if (result != ResultOk)
                break;
            if (next.m_https) {
                result = ResultNotSupported;
                break;
            }
            // The credentials of the URL go to its own host only.
            if (next.m_host[0] && StrICmp(next.m_host, parsed->m_host) != 0)
                parsed->m_authorization[0] = 0;
            if (next.m_host[0])
                strcpy(parsed->m_host, next.m_host);
            if (next.m_path[0])
                strcpy(parsed->m_path, next.m_path);
            // A location with a host and no port is on port 80; a location
            // of a path alone stays on the host and port it came from.
            if (next.m_host[0] && next.m_port)
                parsed->m_port = next.m_port;
            // The old connection must be closed and the member reset before the next pass, since
            // NetConnect stores the new socket in the same member.
            NetCloseSocket(m_socket);
            m_socket = OVRA_NET_NO_SOCKET;
            continue;
        }
        if (m_status == 401 || m_status == 403)
            result = ResultHttpAccess;
        else if (m_status == 404)
            result = ResultFileNotFound;
        else if (m_status == 407)
            result = ResultHttpProxyAuth;
        else if (m_status == 408)
            result = ResultHttpTimeout;
        else if (m_status >= 500 && m_status <= 505)
            result = ResultHttpServer;
        else
            result = ResultHttp;
    }
    // Shared exit for all failures, including an allocation failure in readHeaders. Resetting both
    // members lets a later rawClose run without releasing them twice.
    if (result != ResultOk && m_socket != OVRA_NET_NO_SOCKET) {
        NetCloseSocket(m_socket);
        m_socket = OVRA_NET_NO_SOCKET;
    }
    if (result != ResultOk && m_metadata) {
        OVRA_FREE(m_metadata);
        m_metadata = nullptr;
    }
    if (parsed)
        OVRA_FREE(parsed);
    if (line)
        OVRA_FREE(line);
    return result;
}

// Reads header lines up to the empty one, or until a read fails, and then settles the metadata
// style. line is the caller's buffer and is overwritten by each header.
OvraResult NetFile::readHeaders(const char * url, uint32_t * outSize, char * line) {
    while (NetReadLine(m_socket, line, OVRA_NET_LINE_CHARS) == ResultOk && line[0]) {
        if (StartsWith(line, "Content-Length:")) {
            *outSize = (uint32_t)strtoul(StrSkipWhite(line + 15), nullptr, 10);
            // The first recognised header alone decides m_headerKind; later ones still have their
            // values stored but leave the kind as it is.
            if (m_headerKind == -1)
                m_headerKind = 1;
        } else if (StartsWith(line, "Transfer-Encoding: chunked")) {
            m_chunked = 1;
            if (m_headerKind == -1)
                m_headerKind = 1;
        } else if (StartsWith(line, "icy-metaint:")) {
            m_metaInterval = (uint32_t)strtoul(StrSkipWhite(line + 12), nullptr, 10);
            if (m_headerKind == -1)
                m_headerKind = 2;
        } else {
            for (const HeaderTag & header : s_headerTags) {
                if (!StartsWith(line, header.m_key))
                    continue;
                char name[32];
                // The name stops at the colon, so the key "ice-name: " gives the tag "ice-name".
                // Any key added to the table must keep this part under 32 characters.
                size_t nameLength = strcspn(header.m_key, ":");
                memcpy(name, header.m_key, nameLength);
                name[nameLength] = 0;
                const char * value = StrSkipWhite(line + strlen(header.m_key));
                OvraResult result = m_tags.add(header.m_tagType, name, value, (uint32_t)strlen(value) + 1, OVRA_TAGDATA_STRING, false);
                if (result != ResultOk)
                    return result;
                if (m_headerKind == -1)
                    m_headerKind = header.m_kind;
                break;
            }
        }
    }
    // Kinds 1 and 3 do not tell the style by themselves, so the extension of the URL passed to
    // open decides, even after a redirect. Kind 2, or no recognised header at all, means ICY.
    if (m_headerKind == 1 || m_headerKind == 3)
        m_metadataStyle = EndsWithNoCase(url, ".ogg") ? NET_STYLE_OGG : EndsWithNoCase(url, ".mp3") ? NET_STYLE_ICY
                                                                                                    : NET_STYLE_NONE;
    else
        m_metadataStyle = NET_STYLE_ICY;
    // The interval counts audio bytes between metadata blocks: with 16000, a block is due after
    // every 16000 bytes. The buffer exists only for streams that announce an interval.
    if (m_metaInterval) {
        m_metaCountdown = m_metaInterval;
        m_metadata = (char *)OVRA_ALLOC(OVRA_NET_METADATA_BYTES);
        if (!m_metadata)
            return ResultOutOfMemory;
    }
    return ResultOk;
}

OvraResult NetFile::rawClose() {
    OvraResult result = ResultOk;
    if (m_socket != OVRA_NET_NO_SOCKET) {
        result = NetCloseSocket(m_socket);
        m_socket = OVRA_NET_NO_SOCKET;
    }
    if (m_metadata) {
        OVRA_FREE(m_metadata);
        m_metadata = nullptr;
    }
    return result;
}

// Each chunk's data is followed by its own line end: an empty line before
// the size is that end, not a size.
OvraResult NetFile::readChunkSize() {
    char line[NET_CHUNK_LINE_CHARS];
    for (int lines = 0; lines < 2; ++lines) {
        OvraResult result = NetReadLine(m_socket, line, sizeof(line));
        if (result != ResultOk)
            return result;
        if (line[0])
            break;
    }
    // The size is hexadecimal, so "1a" means 26 bytes, and parsing stops at anything that follows
    // the digits. A line without digits is taken as the end of the data.
    char * end = nullptr;
    unsigned long size = strtoul(line, &end, 16);
    if (end == line)
        return ResultEndOfData;
    // A size of zero is stored like any other; rawRead recognises it as the last chunk.
    m_chunkRemaining = size > 0x7FFFFFFFul ? 0x7FFFFFFFu : (uint32_t)size;
    return ResultOk;
}

// Takes one metadata block off the stream: a length byte, then that many times 16 bytes. With keep
// false, as in a seek, the text is read but no tags are made from it.
OvraResult NetFile::readMetadataBlock(bool keep) {
    uint8_t length = 0;
    uint32_t got = 0;
    OvraResult result = NetRead(m_socket, &length, 1, &got);
    // An end of data here falls between audio bytes and their metadata, so it is reported as a
    // socket error and not as a normal end.
    if (result != ResultOk && got == 0)
        return result == ResultEndOfData ? ResultNetSocket : result;
    // The zeros terminate the text for the string searches of parseMetadata. The largest block is
    // 255 * 16 = 4080 bytes, so the buffer has to stay longer than that.
    memset(m_metadata, 0, OVRA_NET_METADATA_BYTES);
    // A length of zero means nothing has changed since the last block, and the tags stay as they
    // are.
    if (length) {
        result = NetRead(m_socket, m_metadata, length * 16u, &got);
        if (result != ResultOk)
            return keep ? result : ResultFileNoSeek;
        if (keep)
            parseMetadata();
    }
    return ResultOk;
}

// Turns "StreamTitle='Foo - Bar';" into the tags ARTIST "Foo" and TITLE "Bar". Needs
// zero-terminated text in m_metadata.
void NetFile::parseMetadata() {
    struct Field {
        const char * m_key;
        bool m_title;
    };
    static const Field s_fields[] = { { "StreamTitle='", true }, { "StreamUrl='", false } };
    for (const Field & field : s_fields) {
        const char * start = StrStr(m_metadata, field.m_key);
        if (!start)
            continue;
        start += strlen(field.m_key);
        const char * end = strchr(start, ';');
        size_t length = end ? (size_t)(end - start) : strlen(start);
        // The closing quote before the ';' is not part of the value; an
        // empty value is empty.
        if (length > 0 && start[length - 1] == '\'')
            --length;
        // As large as m_metadata itself, so any value found there fits with its terminator.
        char value[OVRA_NET_METADATA_BYTES];
        memcpy(value, start, length);
        value[length] = 0;
        if (!field.m_title) {
            (void)m_tags.add(OVRA_TAG_ICY, "StreamUrl", value, (uint32_t)length + 1, OVRA_TAGDATA_STRING, true);
            continue;
        }
        // The separator is three characters long, hence dash + 3; cutting the string at the dash
        // leaves the artist in value.
        if (char * dash = strstr(value, " - ")) {
            *dash = 0;
            (void)m_tags.add(OVRA_TAG_ICY, "ARTIST", value, (uint32_t)strlen(value) + 1, OVRA_TAGDATA_STRING, true);
            (void)m_tags.add(OVRA_TAG_ICY, "TITLE", dash + 3, (uint32_t)strlen(dash + 3) + 1, OVRA_TAGDATA_STRING, true);
        } else {
            (void)m_tags.add(OVRA_TAG_ICY, "ARTIST", value, (uint32_t)length + 1, OVRA_TAGDATA_STRING, true);
        }
    }
}

// Delivers audio bytes only, in one receive that may return fewer than asked. The request is cut
// in turn to the chunk, the metadata interval, the file length and NET_READ_MAX, so that no
// receive runs across a boundary where something other than audio follows.
OvraResult NetFile::rawRead(void * buffer, uint32_t bytes, uint32_t * outRead) {
    *outRead = 0;
    for (;;) {
        if (m_chunked && m_chunkRemaining == 0) {
            OvraResult result = readChunkSize();
            if (result != ResultOk)
                return result;
            if (m_chunkRemaining == 0)
                return ResultEndOfData; // the last chunk
        }
        if (bytes == 0)
            return ResultEndOfData;
        if (m_chunked && bytes > m_chunkRemaining)
            bytes = m_chunkRemaining;
        if (m_metaInterval && m_metaCountdown == 0) {
            if (m_metadataStyle == NET_STYLE_ICY) {
                OvraResult result = readMetadataBlock(true);
                if (result != ResultOk)
                    return result;
            } else if (m_metadataStyle != NET_STYLE_NONE && m_metadataStyle != NET_STYLE_OGG) {
                return ResultInvalidParameter;
            }
            // The countdown restarts for every style, but only the ICY style has taken a block
            // from the stream before it.
            m_metaCountdown = m_metaInterval;
            continue;
        }
        break;
    }
    if (m_metaInterval && bytes > m_metaCountdown)
        bytes = m_metaCountdown;
    // Ends the file from the count alone, without another receive that might wait on a silent
    // connection. With a length of 1000 and 900 received, a request for 2048 is cut to 100.
    if (m_length != OVRA_FILE_LENGTH_UNKNOWN && m_received >= m_length)
        return ResultEndOfData;
    if (m_length != OVRA_FILE_LENGTH_UNKNOWN && bytes > m_length - m_received)
        bytes = m_length - m_received;
    if (bytes > NET_READ_MAX)
        bytes = NET_READ_MAX;
    uint32_t got = 0;
    OvraResult result = NetReadSome(m_socket, buffer, bytes, &got);
    // The counters move by what really arrived, and do so before the result is returned, so bytes
    // delivered along with an error are counted as well.
    m_received += got;
    if (m_metaInterval)
        m_metaCountdown -= got;
    if (m_chunked)
        m_chunkRemaining -= got;
    *outRead = got;
    return result;
}

// Moves forward by reading and discarding; a position already passed fails with ResultFileNoSeek.
// From 10000 to 50000 the distance is 40000, read without metadata as pieces of at most 16384,
// 16384 and 7232 bytes.
OvraResult NetFile::rawSeek(uint32_t position) {
    if (position < m_received)
        return ResultFileNoSeek;
    uint32_t distance = position - m_received;
    if (distance == 0)
        return ResultOk;
    uint32_t scratchBytes = distance < NET_SKIP_MAX ? distance : NET_SKIP_MAX;
    auto * scratch = (uint8_t *)OVRA_ALLOC_RAW(scratchBytes);
    if (!scratch)
        return ResultOutOfMemory;
    OvraResult result = ResultOk;
    while (distance > 0) {
        if (m_metaInterval && m_metaCountdown == 0) {
            if (m_metadataStyle == NET_STYLE_ICY) {
                result = readMetadataBlock(false);
                if (result != ResultOk)
                    break;
            }
            // Without the restart the next piece would be cut to zero bytes, and the seek would
            // fail on an empty read.
            m_metaCountdown = m_metaInterval;
        }
        uint32_t piece = distance < scratchBytes ? distance : scratchBytes;
        if (m_metaInterval && piece > m_metaCountdown)
            piece = m_metaCountdown;
        uint32_t got = 0;
        // An empty read counts as failure too, since the distance would no longer shrink and the
        // loop would not end. The bytes skipped before it remain counted in m_received.
        if (NetRead(m_socket, scratch, piece, &got) != ResultOk || got == 0) {
            result = ResultFileNoSeek;
            break;
        }
        m_received += got;
        if (m_metaInterval)
            m_metaCountdown -= got;
        distance -= got;
    }
    OVRA_FREE(scratch);
    return result;
}

} // namespace ovra
