// For tests: an SMTP server on loopback that answers from a script and
// records what it received. It speaks the real exchange: a greeting, reply
// lines (multi-line where the script says so), the data phase that ends
// at a line of one dot, and the unstuffing of leading dots.
#pragma once

#include <windows.h>
#include <winsock2.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

class CSmtpStandIn {
public:
    // Replies by step: "greeting", "helo", "mail", "rcpt", "data", "end",
    // "quit". A reply is sent as it stands (it may hold several lines); an
    // absent step gets a positive reply ("354 go ahead" for data, "221
    // bye" for quit, "250 ok" otherwise); "close" closes the connection
    // instead; "hang" waits until the stand-in is destroyed.
    std::map<std::string, std::string> m_replies;

    bool m_leadByte = false;
    std::vector<std::string> m_commands;
    std::string m_data; // the message as sent, leading dots unstuffed
    std::string m_rawData; // the message as received, stuffed
    bool m_dataEnded = false;

    // Listens on the given loopback port; 0 takes a free one.
    explicit CSmtpStandIn(unsigned short port = 0) {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        m_listening = !bind(m_listener, (sockaddr *)&address, sizeof(address));
        int bytes = sizeof(address);
        getsockname(m_listener, (sockaddr *)&address, &bytes);
        m_port = ntohs(address.sin_port);
        m_listening = m_listening && !listen(m_listener, 1);
    }
    ~CSmtpStandIn() {
        SetEvent(m_stop);
        closesocket(m_listener);
        if (m_thread.joinable())
            m_thread.join();
        CloseHandle(m_stop);
        WSACleanup();
    }

    // Starts serving one connection.
    void Start () {
        m_thread = std::thread([this] { Serve(); });
    }
    // Waits until the connection was served.
    void Join () {
        if (m_thread.joinable())
            m_thread.join();
    }

    std::string Server () const { return "127.0.0.1:" + std::to_string(m_port); }
    // False when the port could not be taken.
    bool Listening () const { return m_listening; }

private:
    SOCKET m_listener;
    HANDLE m_stop;
    unsigned short m_port = 0;
    bool m_listening = false;
    std::thread m_thread;

    std::string ReplyFor (const std::string & step) const {
        auto it = m_replies.find(step);
        if (it != m_replies.end())
            return it->second;
        if (step == "data")
            return "354 go ahead\r\n";
        if (step == "quit")
            return "221 bye\r\n";
        return "250 ok\r\n";
    }

    // Sends the step's reply; false when the connection is to close.
    bool Reply (SOCKET s, const std::string & step) {
        std::string reply = ReplyFor(step);
        if (reply == "close")
            return false;
        if (reply == "hang") {
            WaitForSingleObject(m_stop, INFINITE);
            return false;
        }
        send(s, reply.data(), (int)reply.size(), 0);
        return true;
    }

    static std::string Unstuff (const std::string & raw) {
        std::string out;
        bool lineStart = true;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (lineStart && raw[i] == '.') {
                lineStart = false;
                continue;
            }
            out += raw[i];
            lineStart = raw[i] == '\n';
        }
        return out;
    }

    void Serve () {
        SOCKET s = accept(m_listener, nullptr, nullptr);
        if (s == INVALID_SOCKET)
            return;
        std::string pending;
        bool first = true;
        bool inData = false;
        bool open = Reply(s, "greeting");
        char buf[4096];
        while (open) {
            int got = recv(s, buf, sizeof(buf), 0);
            if (got <= 0)
                break;
            pending.append(buf, got);
            if (first) {
                first = false;
                if (pending[0] == 8) {
                    m_leadByte = true;
                    pending.erase(0, 1);
                }
            }
            for (;;) {
                if (inData) {
                    // "\r\n.\r\n" ends the data; the first line may be the
                    // dot itself.
                    size_t end = pending.find("\r\n.\r\n");
                    if (end == std::string::npos)
                        break;
                    m_rawData = pending.substr(0, end + 2);
                    m_data = Unstuff(m_rawData);
                    m_dataEnded = true;
                    pending.erase(0, end + 5);
                    inData = false;
                    if (!(open = Reply(s, "end")))
                        break;
                    continue;
                }
                size_t eol = pending.find("\r\n");
                if (eol == std::string::npos)
                    break;
                std::string line = pending.substr(0, eol);
                pending.erase(0, eol + 2);
                m_commands.push_back(line);
                std::string verb = line.substr(0, line.find_first_of(" :"));
                for (char & c : verb)
                    c = (char)tolower((unsigned char)c);
                if (!(open = Reply(s, verb)))
                    break;
                if (verb == "data" && ReplyFor("data").rfind("354", 0) == 0)
                    inData = true;
                if (verb == "quit" && ReplyFor("quit").rfind("2", 0) == 0) {
                    open = false;
                    break;
                }
            }
        }
        closesocket(s);
    }
};
