// The socket layer and the network file against a loopback server of the
// tests that answers each connection from a script.
#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_file_net.h"
#include "Ovra/src/ovra_systemi.h"
#include "base/rtl/testmutate.h"
#include <gtest/gtest.h>
#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

using namespace ovra;

namespace {

struct Step {
    std::string bytes;
    int stallMs = 0;
};
using Script = std::vector<Step>; // one connection's answer; the end closes it

// Serves connections on 127.0.0.1 one after another, the n-th from the
// n-th script (the last one repeats), until stopped or 16 connections more
// than it has scripts.
class ScriptServer {
public:
    explicit ScriptServer(std::vector<Script> scripts)
        : m_scripts(std::move(scripts)) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, (sockaddr *)&at, sizeof(at));
        int length = sizeof(at);
        getsockname(m_listen, (sockaddr *)&at, &length);
        m_port = ntohs(at.sin_port);
        listen(m_listen, 8);
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptServer() {
        m_stop = true;
        closesocket(m_listen);
        m_thread.join();
    }
    uint16_t port () const { return m_port; }
    std::string url (const std::string & path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    std::vector<std::string> requests () {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void serve () {
        for (size_t n = 0; n < m_scripts.size() + 16 && !m_stop; ++n) {
            SOCKET client = accept(m_listen, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                return;
            DWORD timeout = 5000;
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, (const char *)&timeout, sizeof(timeout));
            std::string request;
            char c;
            while (request.size() < 65536 && request.find("\r\n\r\n") == std::string::npos && recv(client, &c, 1, 0) == 1)
                request += c;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
            }
            const Script & script = m_scripts[n < m_scripts.size() ? n : m_scripts.size() - 1];
            for (const Step & step : script) {
                if (step.stallMs)
                    Sleep(step.stallMs);
                if (!step.bytes.empty())
                    send(client, step.bytes.data(), (int)step.bytes.size(), 0);
            }
            shutdown(client, SD_SEND);
            closesocket(client);
        }
    }

    std::vector<Script> m_scripts;
    SOCKET m_listen;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{ false };
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

std::string Body (size_t bytes) {
    std::string body(bytes, 0);
    for (size_t i = 0; i < bytes; ++i)
        body[i] = (char)('a' + i % 23);
    return body;
}

Script Ok (const std::string & headers, const std::string & body) {
    return { { "HTTP/1.1 200 OK\r\n" + headers + "\r\n" + body } };
}

std::string ReadAll (File * file, uint32_t piece, OvraResult * outLast = nullptr) {
    std::string out;
    std::vector<char> buffer(piece);
    OvraResult result = ResultOk;
    for (int guard = 0; guard < 100000 && result == ResultOk; ++guard) {
        uint32_t got = 0;
        result = file->read(buffer.data(), 1, piece, &got);
        out.append(buffer.data(), got);
    }
    if (outLast)
        *outLast = result;
    return out;
}

std::string TagText (NetFile * file, const char * name) {
    TagList * tags = nullptr;
    TagInfo info = {};
    if (file->getTags(&tags) != ResultOk || tags->get(name, 0, &info) != ResultOk)
        return "<none>";
    return (const char *)info.m_data;
}

} // namespace

TEST(OvraNet, ParsesUrls) {
    static const struct {
        const char * url;
        OvraResult result;
        const char * host;
        uint16_t port;
        const char * path;
        const char * authorization;
    } s_cases[] = {
        { "http://example.test", ResultOk, "example.test", 80, "/", "" },
        { "HTTP://example.test:8000/radio.mp3  ", ResultOk, "example.test", 8000, "/radio.mp3", "" },
        { "http:\\\\host/a", ResultOk, "host", 80, "/a", "" },
        { "http://user:pass@host:81/p", ResultOk, "host", 81, "/p", "dXNlcjpwYXNz" },
        { "http://@host/p", ResultOk, "host", 80, "/p", "" },
        { "http://a@b/c@d", ResultOk, "b", 80, "/c@d", "YQ==" },
        { "https://secure/x", ResultOk, "secure", 80, "/x", "" },
        { "mms://media/x", ResultOk, "media", 80, "/x", "" },
        { "ftp://host/x", ResultInvalidParameter, "", 0, "", "" },
        { "host/x", ResultInvalidParameter, "", 0, "", "" },
    };
    for (const auto & c : s_cases) {
        SCOPED_TRACE(c.url);
        NetUrl url;
        ASSERT_EQ(NetUrlParse(c.url, true, &url), c.result);
        if (c.result != ResultOk)
            continue;
        EXPECT_STREQ(url.m_host, c.host);
        EXPECT_EQ(url.m_port, c.port);
        EXPECT_STREQ(url.m_path, c.path);
        EXPECT_STREQ(url.m_authorization, c.authorization);
    }
    NetUrl url;
    std::string longHost = "http://" + std::string(255, 'h') + "/";
    EXPECT_EQ(NetUrlParse(longHost.c_str(), true, &url), ResultInvalidParameter);
    std::string longPath = "http://h/" + std::string(300, 'p');
    EXPECT_EQ(NetUrlParse(longPath.c_str(), true, &url), ResultInvalidParameter);
}

TEST(OvraNet, SocketsReadLinesAndBytes) {
    ASSERT_EQ(NetSocketInit(), ResultOk);
    ScriptServer server({ { { "line one\r\nabcdef\npartial" } }, { { "abcd" } } });
    NetSocket s = OVRA_NET_NO_SOCKET;
    ASSERT_EQ(NetConnect("127.0.0.1", server.port(), &s), ResultOk);
    ASSERT_EQ(NetWrite(s, "GET / HTTP/1.1\r\n\r\n", 18, nullptr), ResultOk);
    char line[64];
    ASSERT_EQ(NetReadLine(s, line, sizeof(line)), ResultOk);
    EXPECT_STREQ(line, "line one");
    ASSERT_EQ(NetReadLine(s, line, 4), ResultOk);
    EXPECT_STREQ(line, "abc"); // the fourth letter is consumed, the rest stays
    ASSERT_EQ(NetReadLine(s, line, sizeof(line)), ResultOk);
    EXPECT_STREQ(line, "ef");
    ASSERT_EQ(NetReadLine(s, line, sizeof(line)), ResultOk); // closed during the line
    EXPECT_STREQ(line, "partial");
    EXPECT_EQ(NetReadLine(s, nullptr, 4), ResultInvalidParameter);
    NetCloseSocket(s);

    ASSERT_EQ(NetConnect("127.0.0.1", server.port(), &s), ResultOk);
    ASSERT_EQ(NetWrite(s, "GET / HTTP/1.1\r\n\r\n", 18, nullptr), ResultOk);
    char bytes[10];
    uint32_t got = 0;
    EXPECT_EQ(NetRead(s, bytes, 10, &got), ResultEndOfData);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(NetRead(s, nullptr, 10, &got), ResultInvalidParameter);
    NetCloseSocket(s);
    EXPECT_EQ(NetRead(OVRA_NET_NO_SOCKET, bytes, 1, &got), ResultNetSocket);
    EXPECT_EQ(NetWrite(OVRA_NET_NO_SOCKET, bytes, 1, &got), ResultNetSocket);

    // NetListen binds every interface, which the tests leave alone.
    NetSocket accepted = OVRA_NET_NO_SOCKET;
    EXPECT_EQ(NetAccept(OVRA_NET_NO_SOCKET, &accepted), ResultNetSocket);
}

// A line is taken out of the socket up to its end and no further, however
// the peer's writes cut it: what follows stays for the next read.
TEST(OvraNet, LinesLeaveWhatFollowsThemInTheSocket) {
    ASSERT_EQ(NetSocketInit(), ResultOk);
    const std::string longLine(1500, 'x'); // longer than one look at the socket
    ScriptServer server({ { { "first li" }, { "ne\r", 20 }, { "\nsecond\r\n" + longLine + "\nBODY", 20 }, { "TAIL" } } });
    NetSocket s = OVRA_NET_NO_SOCKET;
    ASSERT_EQ(NetConnect("127.0.0.1", server.port(), &s), ResultOk);
    ASSERT_EQ(NetWrite(s, "GET / HTTP/1.1\r\n\r\n", 18, nullptr), ResultOk);
    std::vector<char> line(2048);
    ASSERT_EQ(NetReadLine(s, line.data(), (uint32_t)line.size()), ResultOk);
    EXPECT_STREQ(line.data(), "first line"); // the CR and the LF came apart
    ASSERT_EQ(NetReadLine(s, line.data(), (uint32_t)line.size()), ResultOk);
    EXPECT_STREQ(line.data(), "second");
    ASSERT_EQ(NetReadLine(s, line.data(), (uint32_t)line.size()), ResultOk);
    EXPECT_EQ(std::string(line.data()), longLine);
    char bytes[9] = {};
    uint32_t got = 0;
    EXPECT_EQ(NetRead(s, bytes, 8, &got), ResultOk);
    EXPECT_STREQ(bytes, "BODYTAIL");
    NetCloseSocket(s);
}

// A read of what has arrived takes at most what was asked, never waits for
// more once a byte is there, and answers 22 once the peer has closed.
TEST(OvraNet, ReadingWhatHasArrived) {
    ASSERT_EQ(NetSocketInit(), ResultOk);
    ScriptServer server({ { { "abc" }, { "defgh", 20 } } });
    NetSocket s = OVRA_NET_NO_SOCKET;
    ASSERT_EQ(NetConnect("127.0.0.1", server.port(), &s), ResultOk);
    ASSERT_EQ(NetWrite(s, "GET / HTTP/1.1\r\n\r\n", 18, nullptr), ResultOk);
    std::string came;
    char piece[4];
    uint32_t got = 0;
    OvraResult result = ResultOk;
    for (int guard = 0; guard < 100 && (result = NetReadSome(s, piece, sizeof(piece), &got)) == ResultOk; ++guard) {
        EXPECT_GE(got, 1u);
        EXPECT_LE(got, sizeof(piece));
        came.append(piece, got);
    }
    EXPECT_EQ(result, ResultEndOfData);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(came, "abcdefgh");
    EXPECT_EQ(NetReadSome(s, nullptr, 4, &got), ResultInvalidParameter);
    NetCloseSocket(s);
    EXPECT_EQ(NetReadSome(OVRA_NET_NO_SOCKET, piece, 4, &got), ResultNetSocket);
}

// A refused connect is reported by the socket's error, not taken for a
// connection because select answered.
TEST(OvraNet, AClosedPortAndAnUnknownNameFail) {
    ASSERT_EQ(NetSocketInit(), ResultOk);
    NetSocket s = OVRA_NET_NO_SOCKET;
    SOCKET probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, (sockaddr *)&at, sizeof(at));
    int length = sizeof(at);
    getsockname(probe, (sockaddr *)&at, &length);
    closesocket(probe); // a port nothing listens on
    DWORD start = GetTickCount();
    EXPECT_EQ(NetConnect("127.0.0.1", ntohs(at.sin_port), &s), ResultNetConnect);
    EXPECT_EQ(s, OVRA_NET_NO_SOCKET);
    EXPECT_LT(GetTickCount() - start, 4000u);

    start = GetTickCount();
    EXPECT_EQ(NetConnect("no-such-host.invalid", 80, &s), ResultNetHostLookup);
    DWORD passed = GetTickCount() - start;
    EXPECT_GE(passed, 4900u);
    EXPECT_LT(passed, 8000u);
    EXPECT_EQ(NetConnectTimeout("no-such-host.invalid", 80, 100, &s), ResultNetHostLookup);

    ScriptServer server({ Ok("", ""), { { "late", 1500 } } });
    EXPECT_EQ(NetConnect("localhost", server.port(), &s), ResultOk); // a name that resolves
    NetCloseSocket(s);

    // A peer that stalls past the time-out fails the read instead of
    // holding it.
    ASSERT_EQ(NetConnectTimeout("127.0.0.1", server.port(), 200, &s), ResultOk);
    ASSERT_EQ(NetWrite(s, "GET / HTTP/1.1\r\n\r\n", 18, nullptr), ResultOk);
    char byte;
    uint32_t got = 0;
    start = GetTickCount();
    EXPECT_EQ(NetRead(s, &byte, 1, &got), ResultNetSocket);
    EXPECT_LT(GetTickCount() - start, 1400u);
    NetCloseSocket(s);
}

TEST(OvraNetFile, SendsItsRequestAndReadsASizedBody) {
    std::string body = Body(10000);
    ScriptServer server({ Ok("Content-Length: 10000\r\nicy-name: Radio Test\r\nice-genre: jazz\r\nX-Other: 1\r\n", body) });
    NetFile file;
    std::string url = "http://us:pw@127.0.0.1:" + std::to_string(server.port()) + "/stream/a.mp3";
    ASSERT_EQ(file.open(url.c_str(), 0, false, nullptr), ResultOk);
    uint32_t size = 0;
    file.getSize(&size);
    EXPECT_EQ(size, 10000u);
    EXPECT_EQ(file.status(), 200u);
    EXPECT_EQ(file.headerKind(), 1);
    EXPECT_EQ(TagText(&file, "icy-name"), "Radio Test");
    EXPECT_EQ(TagText(&file, "ice-genre"), "jazz");
    OvraResult last = ResultOk;
    EXPECT_EQ(ReadAll(&file, 3000, &last), body);
    EXPECT_EQ(last, ResultEndOfData);
    file.close();
    std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], "GET /stream/a.mp3 HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Ovra/22.2\r\nIcy-MetaData:1\r\nAuthorization: Basic dXM6cHc=\r\nConnection: close\r\n\r\n");
}

// Each chunk's data ends with its own line end before the next size.
TEST(OvraNetFile, ReadsAChunkedBody) {
    std::string body = Body(5000);
    std::string chunked = "7d0\r\n" + body.substr(0, 2000) + "\r\n" + "1\r\n" + body.substr(2000, 1) + "\r\n" + "bb7;ext=1\r\n" + body.substr(2001) + "\r\n0\r\n\r\n";
    ScriptServer server({ Ok("Transfer-Encoding: chunked\r\n", chunked) });
    NetFile file;
    ASSERT_EQ(file.open(server.url("/c").c_str(), 0, false, nullptr), ResultOk);
    OvraResult last = ResultOk;
    EXPECT_EQ(ReadAll(&file, 700, &last), body);
    EXPECT_EQ(last, ResultEndOfData);
    uint32_t size = 0;
    file.getSize(&size);
    EXPECT_EQ(size, 5000u); // learned at the end
    file.close();
}

TEST(OvraNetFile, CutsMetadataOutOfTheAudio) {
    std::string audio = Body(1000);
    std::string meta1 = "StreamTitle='Some Artist - Some Song';StreamUrl='http://x.test/';";
    meta1.resize(((meta1.size() + 15) / 16) * 16, '\0');
    std::string meta2 = "StreamTitle='';";
    meta2.resize(16, '\0');
    std::string stream;
    stream += audio.substr(0, 300) + (char)(meta1.size() / 16) + meta1;
    stream += audio.substr(300, 300) + '\0';
    stream += audio.substr(600, 300) + (char)1 + meta2;
    stream += audio.substr(900, 100);
    ScriptServer server({ { { "ICY 200 OK\r\nicy-metaint:300\r\nicy-br:128\r\n\r\n" + stream } } });
    NetFile file;
    ASSERT_EQ(file.open(server.url("/").c_str(), 0, false, nullptr), ResultOk);
    EXPECT_EQ(file.headerKind(), 2);
    EXPECT_EQ(TagText(&file, "icy-br"), "128");
    std::vector<char> buffer(250);
    uint32_t got = 0;
    ASSERT_EQ(file.rawRead(buffer.data(), 250, &got), ResultOk); // unbuffered: before the first block
    ASSERT_EQ(file.rawRead(buffer.data() + 50, 200, &got), ResultOk);
    EXPECT_EQ(got, 50u); // cut at the block
    ASSERT_EQ(file.rawRead(buffer.data(), 10, &got), ResultOk);
    EXPECT_EQ(std::string(buffer.data(), got), audio.substr(300, 10));
    EXPECT_EQ(TagText(&file, "ARTIST"), "Some Artist");
    EXPECT_EQ(TagText(&file, "TITLE"), "Some Song");
    EXPECT_EQ(TagText(&file, "StreamUrl"), "http://x.test/");
    std::string rest;
    for (int guard = 0; guard < 1000; ++guard) {
        if (file.rawRead(buffer.data(), 128, &got) != ResultOk && got == 0)
            break;
        rest.append(buffer.data(), got);
    }
    EXPECT_EQ(rest, audio.substr(310));
    TagList * tags = nullptr;
    file.getTags(&tags);
    TagInfo info = {};
    ASSERT_EQ(tags->get("ARTIST", 0, &info), ResultOk);
    EXPECT_STREQ((const char *)info.m_data, ""); // an empty title is empty
    EXPECT_EQ(info.m_dataLength, 1u);
    file.close();
}

TEST(OvraNetFile, MapsStatuses) {
    static const struct {
        const char * status;
        OvraResult result;
    } s_cases[] = {
        { "HTTP/1.1 404 Not Found", ResultFileNotFound },
        { "HTTP/1.0 401 No", ResultHttpAccess },
        { "HTTP/1.1 403 No", ResultHttpAccess },
        { "HTTP/1.1 407 Proxy", ResultHttpProxyAuth },
        { "HTTP/1.1 408 Late", ResultHttpTimeout },
        { "HTTP/1.1 503 Busy", ResultHttpServer },
        { "HTTP/1.1 418 Teapot", ResultHttp },
        { "HTTP/2 200 OK", ResultInvalidParameter },
        { "garbage", ResultInvalidParameter },
        { "HTTP/1.1 301 Moved", ResultHttp }, // no Location
    };
    for (const auto & c : s_cases) {
        SCOPED_TRACE(c.status);
        ScriptServer server({ { { std::string(c.status) + "\r\nServer: test\r\n\r\n" } } });
        NetFile file;
        EXPECT_EQ(file.open(server.url("/").c_str(), 0, false, nullptr), c.result);
    }
    NetFile secure, mms;
    EXPECT_EQ(secure.open("https://127.0.0.1/x", 0, false, nullptr), ResultNotSupported);
    EXPECT_EQ(mms.open("mms://127.0.0.1/x", 0, false, nullptr), ResultNotSupported);
}

TEST(OvraNetFile, FollowsSixteenRedirectsAndRefusesTheSeventeenth) {
    std::string body = Body(100);
    for (int redirects : { 16, 17 }) {
        SCOPED_TRACE(redirects);
        std::vector<Script> scripts;
        for (int i = 0; i < redirects; ++i)
            scripts.push_back({ { "HTTP/1.1 302 Found\r\nLocation: /hop" + std::to_string(i) + "\r\n\r\n" } });
        scripts.push_back(Ok("Content-Length: 100\r\n", body));
        ScriptServer server(scripts);
        NetFile file;
        std::string url = "http://u:p@127.0.0.1:" + std::to_string(server.port()) + "/start";
        OvraResult result = file.open(url.c_str(), 0, false, nullptr);
        if (redirects == 16) {
            ASSERT_EQ(result, ResultOk);
            EXPECT_EQ(ReadAll(&file, 64), body);
            std::vector<std::string> requests = server.requests();
            ASSERT_EQ(requests.size(), 17u);
            EXPECT_NE(requests[16].find("GET /hop15 HTTP/1.1"), std::string::npos);
            EXPECT_NE(requests[16].find("Authorization: Basic dTpw"), std::string::npos); // the same host
            file.close();
        } else {
            EXPECT_EQ(result, ResultHttp);
        }
    }
}

// A redirect to another host takes no credentials along; one without a
// scheme or a port is read as "http://" on port 80's place of the old port.
TEST(OvraNetFile, RedirectsKeepCredentialsToTheirHost) {
    std::string body = Body(50);
    ScriptServer target({ Ok("Content-Length: 50\r\n", body) });
    ScriptServer first({ { { "HTTP/1.1 301 Moved\r\nX: y\r\nLocation: localhost:" + std::to_string(target.port()) + "/moved\r\n\r\n" } } });
    NetFile file;
    std::string url = "http://user:secret@127.0.0.1:" + std::to_string(first.port()) + "/";
    ASSERT_EQ(file.open(url.c_str(), 0, false, nullptr), ResultOk);
    EXPECT_EQ(ReadAll(&file, 64), body);
    file.close();
    ASSERT_EQ(first.requests().size(), 1u);
    EXPECT_NE(first.requests()[0].find("Authorization: Basic"), std::string::npos);
    ASSERT_EQ(target.requests().size(), 1u);
    EXPECT_NE(target.requests()[0].find("GET /moved HTTP/1.1\r\nHost: localhost\r\n"), std::string::npos);
    EXPECT_EQ(target.requests()[0].find("Authorization"), std::string::npos);
}

TEST(OvraNetFile, StallsEarlyClosesAndSeeks) {
    std::string body = Body(9000);
    ScriptServer stall({ { { "HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\n" + body.substr(0, 3000) }, { body.substr(3000), 300 } } });
    NetFile slow;
    ASSERT_EQ(slow.open(stall.url("/").c_str(), 0, false, nullptr), ResultOk);
    EXPECT_EQ(ReadAll(&slow, 1000), body);
    slow.close();

    ScriptServer early({ Ok("Content-Length: 9000\r\n", body.substr(0, 5000)) });
    NetFile cut;
    ASSERT_EQ(cut.open(early.url("/").c_str(), 0, false, nullptr), ResultOk);
    OvraResult last = ResultOk;
    EXPECT_EQ(ReadAll(&cut, 1000, &last), body.substr(0, 5000));
    EXPECT_EQ(last, ResultEndOfData);
    cut.close();

    ScriptServer seeking({ Ok("", body) });
    NetFile skip;
    ASSERT_EQ(skip.open(seeking.url("/").c_str(), 0, false, nullptr), ResultOk);
    EXPECT_EQ(skip.rawSeek(5000), ResultOk);
    EXPECT_EQ(skip.rawSeek(4000), ResultFileNoSeek);
    char buffer[10];
    uint32_t got = 0;
    EXPECT_EQ(skip.rawRead(buffer, 10, &got), ResultOk);
    EXPECT_EQ(std::string(buffer, got), body.substr(5000, 10));
    skip.close();
}

// A stream of unknown length on its own file thread: it ends with 22 and
// then reports the bytes received as its length.
TEST(OvraNetFile, AStreamOfUnknownLengthOnItsOwnThread) {
    std::string body = Body(50000);
    ScriptServer server({ Ok("icy-metaint:0\r\n", body) });
    auto * file = OvraNew<NetFile>();
    alignas(32) static uint8_t lent[16384];
    file->lendBuffer(lent);
    ASSERT_EQ(file->open(server.url("/live").c_str(), 0, false, nullptr), ResultOk);
    uint32_t size = 0;
    file->getSize(&size);
    EXPECT_EQ(size, OVRA_FILE_LENGTH_UNKNOWN);
    char head[100];
    uint32_t got = 0;
    ASSERT_EQ(file->read(head, 1, sizeof(head), &got), ResultOk);
    uint32_t threads = FileLayerThreadCount();
    ASSERT_EQ(file->enableAsync(16384, lent), ResultOk);
    EXPECT_EQ(FileLayerThreadCount(), threads + 1); // a private thread
    OvraResult last = ResultOk;
    std::string rest = ReadAll(file, 4000, &last);
    EXPECT_EQ(std::string(head, 100) + rest, body);
    EXPECT_EQ(last, ResultEndOfData);
    file->getSize(&size);
    EXPECT_EQ(size, 50000u);
    EXPECT_EQ(file->close(), ResultOk);
    EXPECT_EQ(FileLayerThreadCount(), threads);
    OvraDelete(file);
}

// A 16-bit mono WAV file of frames samples.
std::string Wav (uint32_t frames) {
    std::string b;
    auto put = [&b] (uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b += (char)(v >> (8 * i));
    };
    b += "RIFF";
    put(36 + frames * 2, 4);
    b += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(48000, 4);
    put(96000, 4);
    put(2, 2);
    put(16, 2);
    b += "data";
    put(frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i)
        put(32 * (i % 509 + 1), 2);
    return b;
}

// A stream over the network cannot go back: once it has read, a new
// position is refused (20). (Double-buffered, its file would otherwise hand
// out what its ring held.) Its start, while the buffer still holds it as
// first filled and nothing has played, is where the channel already is.
TEST(OvraNetFile, AStreamThatHasReadRefusesANewPosition) {
    std::string wav = Wav(20000);
    ScriptServer server({ Ok("Content-Length: " + std::to_string(wav.size()) + "\r\n", wav) });
    OvraSystemHandle system = nullptr;
    ASSERT_EQ(OvraSystemCreate(&system), ResultOk);
    ASSERT_EQ(OvraSystemSetOutput(system, 4), ResultOk);
    ASSERT_EQ(OvraSystemInit(system, 4, 0, nullptr), ResultOk);
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    info.decodeBufferSize = 300;
    OvraSoundHandle sound = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(system, server.url("/a.wav").c_str(), ModeCreateStream | ModeSoftware | Mode2d | ModeLoopOff, &info, &sound), ResultOk);
    OvraChannelHandle handle = 0;
    ASSERT_EQ(OvraSystemPlaySound(system, -1, sound, 1, &handle), ResultOk);
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(handle, &channel), ResultOk);
    EXPECT_EQ(ChannelSetPosition(channel, 1000, TimeUnitPcm), ResultFileNoSeek);
    EXPECT_EQ(ChannelSetPosition(channel, 0, TimeUnitPcm), ResultOk);
    EXPECT_EQ(ChannelSetPosition(channel, 0, TimeUnitMs), ResultOk);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
    EXPECT_EQ(OvraSystemRelease(system), ResultOk);
}

// Seeded changes to responses (status lines, headers, chunk sizes, metadata
// lengths): every open and read ends, with no crash and nothing read past
// the data. (Redirects are left out: a changed location may name a host
// that takes the whole network time-out to refuse.)
TEST(OvraNetFile, SurvivesMutatedResponses) {
    std::string audio = Body(600);
    std::string meta = "StreamTitle='A - B';";
    meta.resize(32, '\0');
    std::vector<TestBytes> corpus;
    auto add = [&] (const std::string & text) { corpus.emplace_back(text.begin(), text.end()); };
    add("HTTP/1.1 200 OK\r\nContent-Length: 600\r\nicy-name: x\r\n\r\n" + audio);
    add("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100\r\n" + audio.substr(0, 256) + "\r\n158\r\n" + audio.substr(256) + "\r\n0\r\n\r\n");
    add("ICY 200 OK\r\nicy-metaint:200\r\n\r\n" + audio.substr(0, 200) + (char)2 + meta + audio.substr(200, 200) + '\0' + audio.substr(400));
    CTestMutator mutator(0x4E7);
    unsigned count = TestMutationCount(200);
    std::vector<Script> scripts;
    for (unsigned i = 0; i < count; ++i) {
        TestBytes input = corpus[mutator.Below((uint32_t)corpus.size())];
        mutator.Mutate(&input);
        scripts.push_back({ { std::string(input.begin(), input.end()) } });
    }
    ScriptServer server(scripts);
    for (unsigned i = 0; i < count; ++i) {
        NetFile file;
        if (file.open(server.url("/m").c_str(), 0, false, nullptr) != ResultOk)
            continue;
        std::string read = ReadAll(&file, 500);
        EXPECT_LE(read.size(), 2u * 65536u);
        file.close();
    }
}
