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

// The mails in flight. A cancelled mail is stopped by its own thread:
// the cancel raises the mail's stop flag and shuts its socket down, which
// ends any wait on it, and the thread leaves at its next step. Killing
// the thread instead could leave a lock of the heap or of the sockets
// held for ever.
constexpr unsigned MAIL_SLOTS = 4;
// Waits on the socket are cut into slices this long.
constexpr DWORD CONNECT_SLICE_MS = 50;
// How long a cancel waits for the thread to leave (a host look-up cannot
// be interrupted); a thread that does not leave is left running with its
// slot kept, so its record is never given to another mail.
constexpr DWORD STOP_WAIT_MS = 10000;

struct MailSlot {
    HANDLE m_thread;
    const ErrMailRecord * m_record;
    volatile LONG m_stop;
    SOCKET m_socket;
    bool m_used;
};
MailSlot s_slots[MAIL_SLOTS];
SRWLOCK s_slotLock = SRWLOCK_INIT;

bool Stopped (const MailSlot * slot) {
    return InterlockedCompareExchange(const_cast<volatile LONG *>(&slot->m_stop), 0, 0) != 0;
}

// Makes s the mail's socket, unless the mail was cancelled already.
bool PublishSocket (MailSlot * slot, SOCKET s) {
    AcquireSRWLockExclusive(&s_slotLock);
    bool stopped = Stopped(slot);
    if (!stopped)
        slot->m_socket = s;
    ReleaseSRWLockExclusive(&s_slotLock);
    return !stopped;
}

void CloseMailSocket (MailSlot * slot, SOCKET s) {
    AcquireSRWLockExclusive(&s_slotLock);
    slot->m_socket = INVALID_SOCKET;
    ReleaseSRWLockExclusive(&s_slotLock);
    closesocket(s);
}

// One SMTP connection: the socket and the reply buffer.
struct Smtp {
    SOCKET m_socket;
    char m_reply[REPLY_BYTES + 1];
    unsigned m_have;
    // Whether the next data byte starts a line (for dot-stuffing).
    bool m_lineStart;
    const MailSlot * m_slot;
    unsigned m_timeoutMs;
};

// Waits until the socket has data (or was closed by the peer), in short
// waits so that a cancel is seen; false on a cancel, an error or when the
// time-out passed.
bool WaitReadable (const Smtp * smtp) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (Stopped(smtp->m_slot))
            return false;
        const DWORD spent = GetTickCount() - start;
        if (spent >= smtp->m_timeoutMs)
            return false;
        const DWORD wait = smtp->m_timeoutMs - spent < CONNECT_SLICE_MS ? smtp->m_timeoutMs - spent : CONNECT_SLICE_MS;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(smtp->m_socket, &readable);
        timeval limit = { 0, (long)wait * 1000 };
        int ready = select(0, &readable, nullptr, nullptr, &limit);
        if (ready < 0)
            return false;
        if (ready > 0)
            return true;
    }
}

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
        if (!WaitReadable(smtp))
            return REPLY_CLOSED;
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

// Connects within the time-out, in short waits so that a cancel is seen;
// true when connected.
bool ConnectWithin (const MailSlot * slot, SOCKET s, const sockaddr_in & address, unsigned timeoutMs) {
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking))
        return false;
    bool connected = !connect(s, (const sockaddr *)&address, sizeof(address));
    if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set writable, failed;
        const DWORD start = GetTickCount();
        for (;;) {
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            const DWORD spent = GetTickCount() - start;
            if (spent >= timeoutMs || Stopped(slot))
                break;
            const DWORD wait = timeoutMs - spent < CONNECT_SLICE_MS ? timeoutMs - spent : CONNECT_SLICE_MS;
            timeval limit = { 0, (long)wait * 1000 };
            int ready = select(0, nullptr, &writable, &failed, &limit);
            if (ready < 0)
                break;
            if (ready == 0)
                continue;
            if (FD_ISSET(s, &writable)) {
                int error = 0;
                int bytes = sizeof(error);
                connected = !getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &bytes) && !error;
            }
            break;
        }
    }
    u_long blocking = 0;
    return connected && !ioctlsocket(s, FIONBIO, &blocking);
}

DWORD WINAPI ErrMailThreadProc (void * param) {
    MailSlot * slot = static_cast<MailSlot *>(param);
    const ErrMailRecord * record = slot->m_record;
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(1, 1), &wsa))
        return 1;
    DWORD result = 1;
    if (wsa.wVersion == MAKEWORD(1, 1)) {
        hostent * entry = gethostbyname(record->m_host);
        if (entry && entry->h_addrtype == AF_INET && entry->h_length == 4) {
            Smtp smtp;
            smtp.m_socket = INVALID_SOCKET;
            for (char ** a = entry->h_addr_list; *a && !Stopped(slot); ++a) {
                SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
                if (s == INVALID_SOCKET)
                    break;
                if (!PublishSocket(slot, s)) {
                    closesocket(s);
                    break;
                }
                sockaddr_in address = {};
                address.sin_family = AF_INET;
                address.sin_port = htons((u_short)record->m_port);
                memcpy(&address.sin_addr, *a, 4);
                if (ConnectWithin(slot, s, address, s_timeoutMs)) {
                    ApplyTimeout(s, s_timeoutMs);
                    smtp.m_socket = s;
                    break;
                }
                CloseMailSocket(slot, s);
            }
            if (smtp.m_socket != INVALID_SOCKET) {
                smtp.m_have = 0;
                smtp.m_lineStart = false;
                smtp.m_slot = slot;
                smtp.m_timeoutMs = s_timeoutMs ? s_timeoutMs : 1;
                bool lead = true;
                if (record->m_port != SMTP_PORT) {
                    const char byte = 8;
                    lead = SendBytes(&smtp, &byte, 1);
                }
                // A cancelled mail counts as not sent, whatever the
                // server answered last.
                if (lead && Exchange(&smtp, record) && !Stopped(slot))
                    result = 0;
                CloseMailSocket(slot, smtp.m_socket);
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

    MailSlot * slot = nullptr;
    AcquireSRWLockExclusive(&s_slotLock);
    for (MailSlot & candidate : s_slots) {
        if (!candidate.m_used) {
            slot = &candidate;
            slot->m_used = true;
            break;
        }
    }
    ReleaseSRWLockExclusive(&s_slotLock);
    // Every slot holds a mail that would not stop: no further mail.
    if (!slot)
        return nullptr;
    slot->m_record = record;
    slot->m_stop = 0;
    slot->m_socket = INVALID_SOCKET;
    slot->m_thread = CreateThread(nullptr, 0, ErrMailThreadProc, slot, CREATE_SUSPENDED, nullptr);
    if (!slot->m_thread) {
        AcquireSRWLockExclusive(&s_slotLock);
        slot->m_used = false;
        ReleaseSRWLockExclusive(&s_slotLock);
        return nullptr;
    }
    ResumeThread(slot->m_thread);
    return slot->m_thread;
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
    MailSlot * slot = nullptr;
    AcquireSRWLockExclusive(&s_slotLock);
    for (MailSlot & candidate : s_slots) {
        if (candidate.m_used && candidate.m_thread == (HANDLE)thread)
            slot = &candidate;
    }
    if (slot) {
        InterlockedExchange(&slot->m_stop, 1);
        if (slot->m_socket != INVALID_SOCKET)
            shutdown(slot->m_socket, SD_BOTH);
    }
    ReleaseSRWLockExclusive(&s_slotLock);
    if (!slot)
        return;
    if (WaitForSingleObject(slot->m_thread, STOP_WAIT_MS) != WAIT_OBJECT_0)
        return;
    CloseHandle(slot->m_thread);
    AcquireSRWLockExclusive(&s_slotLock);
    slot->m_thread = nullptr;
    slot->m_used = false;
    ReleaseSRWLockExclusive(&s_slotLock);
}
