// The file client: data files from a file server on the file protocol
// (net/PROTOCOL.md, "File connection"). A file comes as a header (its
// size, the size it travels in, the CRC-32 of its bytes) and the packed
// bytes in order; the client expands it, checks its checksum and hands the
// bytes to its owner. Everything runs on the thread of the connection's
// event context.
#pragma once

#include "net/msg/msg.h"

#include <cstdint>

constexpr unsigned MSG_PROTOCOL_FILE = 2;

// Client to server: one file asked for.
constexpr uint32_t FILE_CLI_MSG_REQUEST = 1;
// Server to client: the answer's header, then its packed bytes in pieces.
constexpr uint32_t FILE_CLI_MSG_HEADER = 2;
constexpr uint32_t FILE_CLI_MSG_DATA = 3;

constexpr uint32_t FILE_CLI_RESULT_OK = 0;
constexpr uint32_t FILE_CLI_RESULT_MISSING = 1;

// The bytes of one data message.
constexpr unsigned FILE_CLI_PIECE_BYTES = 4096;
// The largest file the client takes, expanded or packed.
constexpr unsigned FILE_CLI_MAX_FILE_BYTES = 64u << 20;
// The most requests waiting for their answers on one connection.
constexpr unsigned FILE_CLI_MAX_PENDING = 64;

struct FileCliMsgRequest {
    uint32_t code;
    uint32_t fileId;
};

struct FileCliMsgHeader {
    uint32_t code;
    uint32_t fileId;
    uint32_t result;
    uint32_t bytes; // expanded
    uint32_t packedBytes; // as it travels: equal to bytes when stored
    uint32_t crc; // CRC-32 of the expanded bytes
};

struct FileCliMsgData {
    uint32_t code;
    uint32_t fileId;
    uint32_t offset; // into the packed bytes
    uint32_t count;
    uint8_t data[FILE_CLI_PIECE_BYTES];
};

// Registers the file channel's tables once (both sides of a process use
// them: a loopback server speaks them mirrored).
void FileCliRegister ();

struct FileCli;

// A file's end: ok with its expanded bytes (valid during the call), or
// not (missing on the server, corrupt, or the connection ended first).
using FFileCliDone = void (*)(void * param, uint32_t fileId, bool ok, const void * data, unsigned bytes);
// Told when the connection ends; the client stays until destroyed.
using FFileCliEnded = void (*)(void * param, unsigned reason);

// A client with its connection, not connected yet: connect it with
// MsgConnConnectSocket (or pair it in memory) through FileCliConn.
[[nodiscard]] FileCli * FileCliCreate (FFileCliDone done, FFileCliEnded ended, void * param);
MsgConn * FileCliConn (FileCli * client);
// Closes the connection; files still asked for end as not done.
void FileCliDestroy (FileCli * client);
// Asks for a file; false (nothing sent) when FILE_CLI_MAX_PENDING requests
// wait or the connection has ended.
bool FileCliRequest (FileCli * client, uint32_t fileId);
// Requests sent and not answered yet.
unsigned FileCliPending (const FileCli * client);
bool FileCliIsEnded (const FileCli * client);
// A count that grows with every answer and piece the client takes: a
// caller that sees it stand still while files are asked for knows the
// transfer has stalled.
uint32_t FileCliProgress (const FileCli * client);
// During a done callback of a file that came packed: the block as it came
// (it expands to the file's bytes, checked), for a caller that stores the
// packed form; null otherwise.
const void * FileCliPacked (const FileCli * client, unsigned * packedBytes);

// Packs a file as a server sends it: the header's sizes and checksum and
// the packed bytes (stored when they do not shrink).
void FileCliPack (const void * data, unsigned bytes, FileCliMsgHeader * header, uint8_t * packed);
