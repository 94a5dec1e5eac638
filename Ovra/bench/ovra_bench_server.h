// The benchmarks' loopback HTTP server: serves one file's bytes over
// HTTP/1.1 on 127.0.0.1 to every connection until stopped; a request for
// "/quit" is answered and marks the server as asked to stop.
#pragma once
#include <winsock2.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace ovra {

class LoopbackServer {
public:
    explicit LoopbackServer(std::vector<char> body)
        : m_body(std::move(body)) {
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
    ~LoopbackServer() {
        closesocket(m_listen);
        m_thread.join();
    }
    uint16_t port () const { return m_port; }
    bool quitAsked () const { return m_quit; }

private:
    void serve () {
        for (;;) {
            SOCKET client = accept(m_listen, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                return;
            // The request is taken as it comes, not a byte a receive: each
            // receive is a round through Wine that the client would wait for.
            std::string request;
            char piece[4096];
            int got;
            while (request.size() < 65536 && request.find("\r\n\r\n") == std::string::npos && (got = recv(client, piece, (int)sizeof(piece), 0)) > 0)
                request.append(piece, (size_t)got);
            if (request.compare(0, 10, "GET /quit ") == 0) {
                static const char s_bye[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
                send(client, s_bye, (int)sizeof(s_bye) - 1, 0);
                closesocket(client);
                m_quit = true;
                continue;
            }
            std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(m_body.size()) + "\r\n\r\n";
            send(client, head.data(), (int)head.size(), 0);
            for (size_t sent = 0; sent < m_body.size();) {
                int n = send(client, m_body.data() + sent, (int)(m_body.size() - sent), 0);
                if (n <= 0)
                    break;
                sent += (size_t)n;
            }
            closesocket(client);
        }
    }
    std::vector<char> m_body;
    SOCKET m_listen;
    uint16_t m_port = 0;
    std::atomic<bool> m_quit{ false };
    std::thread m_thread;
};

inline std::vector<char> ReadFileBytes (const char * path) {
    std::vector<char> bytes;
    FILE * f = fopen(path, "rb");
    if (!f)
        return bytes;
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    return bytes;
}

} // namespace ovra
