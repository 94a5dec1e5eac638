// The report mail: the deployment's addresses, the mail record inside the
// report buffer, and the mail thread that speaks SMTP to the report server.
#include "base/os/win32/exe/errdump/errlocal.h"

#include "base/os/win32/osstr.h"

#include <windows.h>
#include <winsock2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned FIELD_BYTES = 128;
constexpr unsigned SUBJECT_BYTES = 512;
constexpr unsigned NOTES_BYTES = 1554;
constexpr unsigned REPLY_BYTES = 1460;
constexpr unsigned SMTP_PORT = 25;

struct ErrMailRecord {
    const char * m_report;
    uint32_t m_port;
    char m_host[FIELD_BYTES];
    char m_sender[FIELD_BYTES];
    char m_subject[SUBJECT_BYTES];
    char m_notes[NOTES_BYTES];
};
static_assert(sizeof(ErrMailRecord) <= ERR_MAIL_RECORD_BYTES);

// The deployment's values (copies) and the user's sender.
char s_server[FIELD_BYTES];
unsigned s_timeoutMs;
char s_recipients[FIELD_BYTES];
char s_defaultSender[FIELD_BYTES];
char s_mailDomain[FIELD_BYTES];
char s_sender[FIELD_BYTES];
ErrMailDeployment s_deployment;

const ErrMailDeployment BUILT_IN_DEPLOYMENT = {
    "crashreport.halvorik.com:6112",
    60000,
    "crashreport@halvorik.com",
    "noreply@halvorik.com",
    "halvorik.com",
};

// Copies text cut to the field's 127 bytes.
void CopyField (char dst[FIELD_BYTES], const char src[]) {
    unsigned i = 0;
    for (; src && src[i] && i < FIELD_BYTES - 1; ++i)
        dst[i] = src[i];
    dst[i] = 0;
}

void SetDeployment (const ErrMailDeployment & d) {
    CopyField(s_server, d.server);
    s_timeoutMs = d.timeoutMs;
    CopyField(s_recipients, d.recipients);
    CopyField(s_defaultSender, d.defaultSender);
    CopyField(s_mailDomain, d.mailDomain);
    CopyField(s_sender, s_defaultSender);
    s_deployment = { s_server, s_timeoutMs, s_recipients, s_defaultSender, s_mailDomain };
}

struct InitDeployment {
    InitDeployment() { SetDeployment(BUILT_IN_DEPLOYMENT); }
} s_initDeployment;

// One SMTP connection: the socket and the reply buffer.
struct Smtp {
    SOCKET m_socket;
    char m_reply[REPLY_BYTES + 1];
    unsigned m_have;
    // Whether the next data byte starts a line (for dot-stuffing).
    bool m_lineStart;
};

bool SendBytes (Smtp * smtp, const char * bytes, unsigned count) {
    while (count) {
        int sent = send(smtp->m_socket, bytes, (int)count, 0);
        if (sent <= 0)
            return false;
        bytes += sent;
        count -= (unsigned)sent;
    }
    return true;
}

bool SendText (Smtp * smtp, const char text[]) {
    return SendBytes(smtp, text, (unsigned)strlen(text));
}

// Message text: a dot that starts a line is doubled, so that no line of
// the report or the notes can end the data early.
bool SendData (Smtp * smtp, const char text[]) {
    const char * run = text;
    for (const char * p = text; *p; ++p) {
        if (smtp->m_lineStart && *p == '.') {
            if (!SendBytes(smtp, run, (unsigned)(p - run)) || !SendBytes(smtp, ".", 1))
                return false;
            run = p;
        }
        smtp->m_lineStart = *p == '\n';
    }
    return SendBytes(smtp, run, (unsigned)strlen(run));
}

bool StartsWith (const char * line, unsigned chars, const char pattern[]) {
    unsigned i = 0;
    for (; pattern[i]; ++i) {
        if (i >= chars || (pattern[i] != '?' && pattern[i] != line[i]))
            return false;
    }
    return true;
}

enum EReply {
    REPLY_MATCHED,
    REPLY_ERROR,
    REPLY_CLOSED
};

// Waits for a reply line that starts with pattern ("?" matches any
// character). A final reply line of class 4 or 5 is an error.
EReply WaitReply (Smtp * smtp, const char pattern[]) {
    for (;;) {
        unsigned pos = 0;
        while (pos < smtp->m_have) {
            const char * line = smtp->m_reply + pos;
            unsigned chars = smtp->m_have - pos;
            const char * feed = (const char *)memchr(line, '\n', chars);
            if (StartsWith(line, chars, pattern)) {
                unsigned drop = pos + (unsigned)strlen(pattern);
                memmove(smtp->m_reply, smtp->m_reply + drop, smtp->m_have - drop);
                smtp->m_have -= drop;
                return REPLY_MATCHED;
            }
            if (StartsWith(line, chars, "4?? ") || StartsWith(line, chars, "5?? "))
                return REPLY_ERROR;
            if (!feed)
                break;
            pos += (unsigned)(feed - line) + 1;
        }
        // Scanned lines go; a last line without a line feed stays.
        memmove(smtp->m_reply, smtp->m_reply + pos, smtp->m_have - pos);
        smtp->m_have -= pos;
        if (smtp->m_have >= REPLY_BYTES)
            smtp->m_have = 0;
        int got = recv(smtp->m_socket, smtp->m_reply + smtp->m_have, (int)(REPLY_BYTES - smtp->m_have), 0);
        if (got <= 0)
            return REPLY_CLOSED;
        smtp->m_have += (unsigned)got;
    }
}

// The exchange on a connected socket; true when the server accepted the
// message data.
bool Exchange (Smtp * smtp, const ErrMailRecord * record) {
    char line[2 * FIELD_BYTES];
    if (WaitReply(smtp, "2?? ") != REPLY_MATCHED)
        return false;
    _snprintf(line, sizeof(line), "helo %s\r\n", s_mailDomain);
    line[sizeof(line) - 1] = 0;
    if (!SendText(smtp, line) || WaitReply(smtp, "2?? ") != REPLY_MATCHED)
        return false;
    _snprintf(line, sizeof(line), "mail from:<%s>\r\n", s_defaultSender);
    line[sizeof(line) - 1] = 0;
    if (!SendText(smtp, line) || WaitReply(smtp, "2?? ") != REPLY_MATCHED)
        return false;

    // One recipient command per address; spaces before an address are
    // skipped.
    const char * cursor = s_recipients;
    for (;;) {
        while (*cursor == ' ')
            ++cursor;
        const char * semicolon = strchr(cursor, ';');
        unsigned chars = semicolon ? (unsigned)(semicolon - cursor) : (unsigned)strlen(cursor);
        _snprintf(line, sizeof(line), "rcpt to:<%.*s>\r\n", (int)chars, cursor);
        line[sizeof(line) - 1] = 0;
        if (!SendText(smtp, line) || WaitReply(smtp, "2?? ") != REPLY_MATCHED)
            return false;
        if (!semicolon)
            break;
        cursor = semicolon + 1;
    }

    if (!SendText(smtp, "data\r\n") || WaitReply(smtp, "354 ") != REPLY_MATCHED)
        return false;
    smtp->m_lineStart = true;
    const char * pieces[] = {
        "From: ",
        s_defaultSender,
        " <",
        s_defaultSender,
        ">\r\nTo: ",
        s_recipients,
        "\r\nSubject: ",
        record->m_subject,
        "\r\nContent-Type: text/plain; charset=\"utf-8\"",
        "\r\n\r\n",
        record->m_report,
        "\r\n*--> Email from <--*\r\n",
        record->m_sender,
        "\r\n\r\n",
        record->m_notes,
    };
    for (const char * piece : pieces) {
        if (!SendData(smtp, piece))
            return false;
    }
    if (!SendText(smtp, "\r\n.\r\n"))
        return false;
    // Sent only when the server answers the end of the data positively.
    if (WaitReply(smtp, "2?? ") != REPLY_MATCHED)
        return false;
    // Every further positive reply gets another quit, until the peer
    // closes.
    for (;;) {
        if (!SendText(smtp, "quit\r\n") || WaitReply(smtp, "2?? ") != REPLY_MATCHED)
            return true;
    }
}

// Every wait of the mail on its socket ends after the deployment's
// time-out, so that a server that never answers ends the mail as failed.
void ApplyTimeout (SOCKET s, unsigned timeoutMs) {
    const DWORD ms = timeoutMs ? timeoutMs : 1;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&ms), sizeof(ms));
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&ms), sizeof(ms));
}

// Connects within the time-out; true when connected.
bool ConnectWithin (SOCKET s, const sockaddr_in & address, unsigned timeoutMs) {
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking))
        return false;
    bool connected = !connect(s, (const sockaddr *)&address, sizeof(address));
    if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        timeval limit = { (long)(timeoutMs / 1000), (long)(timeoutMs % 1000) * 1000 };
        if (select(0, nullptr, &writable, &failed, &limit) == 1 && FD_ISSET(s, &writable)) {
            int error = 0;
            int bytes = sizeof(error);
            connected = !getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &bytes) && !error;
        }
    }
    u_long blocking = 0;
    return connected && !ioctlsocket(s, FIONBIO, &blocking);
}

DWORD WINAPI ErrMailThreadProc (void * param) {
    const ErrMailRecord * record = static_cast<const ErrMailRecord *>(param);
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(1, 1), &wsa))
        return 1;
    DWORD result = 1;
    if (wsa.wVersion == MAKEWORD(1, 1)) {
        hostent * entry = gethostbyname(record->m_host);
        if (entry && entry->h_addrtype == AF_INET && entry->h_length == 4) {
            Smtp smtp;
            smtp.m_socket = INVALID_SOCKET;
            for (char ** a = entry->h_addr_list; *a; ++a) {
                SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
                if (s == INVALID_SOCKET)
                    break;
                sockaddr_in address = {};
                address.sin_family = AF_INET;
                address.sin_port = htons((u_short)record->m_port);
                memcpy(&address.sin_addr, *a, 4);
                if (ConnectWithin(s, address, s_timeoutMs)) {
                    ApplyTimeout(s, s_timeoutMs);
                    smtp.m_socket = s;
                    break;
                }
                closesocket(s);
            }
            if (smtp.m_socket != INVALID_SOCKET) {
                smtp.m_have = 0;
                smtp.m_lineStart = false;
                bool lead = true;
                if (record->m_port != SMTP_PORT) {
                    const char byte = 8;
                    lead = SendBytes(&smtp, &byte, 1);
                }
                if (lead && Exchange(&smtp, record))
                    result = 0;
                closesocket(smtp.m_socket);
            }
        }
    }
    WSACleanup();
    return result;
}

} // namespace

void ErrMailSetDeployment (const ErrMailDeployment * deployment) {
    SetDeployment(deployment ? *deployment : BUILT_IN_DEPLOYMENT);
}

const ErrMailDeployment & ErrMailGetDeployment () {
    return s_deployment;
}

const char * ErrMailGetSender () {
    return s_sender;
}

void ErrSetReportSender (const wchar_t address[]) {
    OsStrToAnsi(s_sender, address ? address : L"", FIELD_BYTES);
}

void * ErrMailSend (const char caption[], const char server[], const char kind[], const char path[], int line, const char notes[], unsigned room, char report[], bool includeSender) {
    uintptr_t start = ((uintptr_t)report + room - ERR_MAIL_RECORD_BYTES) & ~(uintptr_t)7;
    ErrMailRecord * record = reinterpret_cast<ErrMailRecord *>(start);
    ((char *)start)[-1] = 0;
    record->m_report = report;

    CopyField(record->m_host, server);
    record->m_port = SMTP_PORT;
    if (char * colon = strchr(record->m_host, ':')) {
        *colon = 0;
        record->m_port = (uint32_t)strtoul(colon + 1, nullptr, 0);
    }

    CopyField(record->m_sender, includeSender ? s_sender : s_defaultSender);

    const char * file = path ? path : "";
    if (const char * slash = strrchr(file, '\\'))
        file = slash + 1;
    bool hasNotes = notes && notes[0];
    _snprintf(record->m_subject, SUBJECT_BYTES, "Error:%s %s (%s:%u)%s", kind, caption, file, (unsigned)line, hasNotes ? " (notes)" : "");
    record->m_subject[SUBJECT_BYTES - 1] = 0;
    if (hasNotes) {
        _snprintf(record->m_notes, NOTES_BYTES, "User notes:\r\n%s\r\n", notes);
        record->m_notes[NOTES_BYTES - 1] = 0;
    } else {
        record->m_notes[0] = 0;
    }
    return CreateThread(nullptr, 0, ErrMailThreadProc, record, 0, nullptr);
}

bool ErrMailPoll (void * thread, uint32_t * exitCode) {
    // No mail thread ran: nothing was sent.
    if (!thread) {
        *exitCode = 1;
        return true;
    }
    DWORD code = ERR_MAIL_STILL_ACTIVE;
    if (WaitForSingleObject((HANDLE)thread, 0) != WAIT_OBJECT_0) {
        *exitCode = ERR_MAIL_STILL_ACTIVE;
        return false;
    }
    GetExitCodeThread((HANDLE)thread, &code);
    *exitCode = code;
    return true;
}

void ErrMailAbort (void * thread) {
    if (!thread)
        return;
    TerminateThread((HANDLE)thread, 1);
    CloseHandle((HANDLE)thread);
}
