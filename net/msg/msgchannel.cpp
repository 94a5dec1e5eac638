// Channel registration, and packing and parsing by field codes.
#include "net/msg/msglocal.h"

#include "base/os/win32/oscritsect.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

#include <cstdio>

namespace {

struct Direction {
    TArray<MsgEntry *> byCode{ 64 };
};

struct Protocol {
    Direction send;
    Direction recv;
};

struct Channels {
    CritSect lock;
    Protocol protocols[MSG_PROTOCOLS];
    Channels() { CritSectInit(&lock); }
    // The registry is emptied at shutdown; entries left at exit are a
    // channel that was never unregistered.
    ~Channels() {
        for (Protocol & p : protocols) {
            for (Direction * d : { &p.send, &p.recv }) {
                for (MsgEntry * e : d->byCode)
                    ASSERT(!e);
            }
        }
    }
};

Channels & C () {
    static Channels s_channels;
    return s_channels;
}

unsigned NormalType (uint32_t field) {
    unsigned type = MsgFieldType(field);
    switch (type) {
        case MSG_FIELD_VALUE_ALT:
            return MSG_FIELD_VALUE;
        case MSG_FIELD_INT_ALT:
            return MSG_FIELD_INT;
        case MSG_FIELD_BLOCK_ALT:
            return MSG_FIELD_BLOCK;
        case MSG_FIELD_VARBLOCK_ALT:
            return MSG_FIELD_VARBLOCK;
        default:
            return type;
    }
}

// The most elements a struct array field holds.
unsigned ArrayMax (uint32_t field) {
    unsigned count = MsgFieldCount(field);
    return count < MSG_ARRAY_MAX ? count : MSG_ARRAY_MAX;
}

// The record slot and the largest wire form of fields first..last-1 (an
// array's elements at their maximum). Asserts on a format that cannot be
// packed.
void Measure (const uint32_t * fields, unsigned first, unsigned last, bool inArray, unsigned * slotBytes, unsigned * wireBytes) {
    unsigned slot = 0;
    unsigned wire = 0;
    unsigned prevType = MSG_FIELD_TYPES;
    unsigned pendingMax = 0;
    for (unsigned i = first; i < last; ++i) {
        uint32_t f = fields[i];
        unsigned type = NormalType(f);
        unsigned count = MsgFieldCount(f);
        switch (type) {
            case MSG_FIELD_VALUE:
                slot += 4, wire += 4;
                break;
            case MSG_FIELD_VALUE2:
                slot += 8, wire += 8;
                break;
            case MSG_FIELD_VALUE3:
                slot += 12, wire += 12;
                break;
            case MSG_FIELD_INT:
                ASSERT(count >= 1 && count <= 4);
                slot += 4, wire += count;
                break;
            case MSG_FIELD_BLOCK:
                slot += count, wire += count;
                break;
            case MSG_FIELD_VARBLOCK:
                ASSERT(prevType == MSG_FIELD_COUNT);
                slot += pendingMax, wire += pendingMax;
                break;
            case MSG_FIELD_STRING:
                ASSERT(count >= 1);
                slot += 2 * count, wire += 2 + 2 * (count - 1);
                break;
            case MSG_FIELD_COUNT:
                pendingMax = count << MsgFieldSizeLog2(f);
                slot += 4, wire += 2;
                break;
            case MSG_FIELD_ARRAY: {
                ASSERT(!inArray);
                ASSERT(count >= 1);
                unsigned elemSlot, elemWire;
                Measure(fields, i + 1, last, true, &elemSlot, &elemWire);
                slot += 4 + ArrayMax(f) * elemSlot;
                wire += 1 + ArrayMax(f) * elemWire;
                i = last;
                break;
            }
            default:
                FATAL("No valid case for switch variable 'type'");
        }
        prevType = type;
    }
    *slotBytes = slot;
    *wireBytes = wire;
}

MsgEntry * MakeEntry (const uint32_t * fields, unsigned count, FMsgHandler handler, void * owner) {
    ASSERT(fields && count >= 1);
    ASSERT(fields[0] < MSG_CODES);
    unsigned slot, wire;
    Measure(fields, 1, count, false, &slot, &wire);
    ASSERT(2 + wire <= MSG_MAX_PACKED_BYTES);
    auto * e = static_cast<MsgEntry *>(MemAlloc(sizeof(MsgEntry), MEM_FLAG_ZERO, __FILE__, __LINE__));
    e->fields = fields;
    e->count = count;
    e->handler = handler;
    e->owner = owner;
    e->recordBytes = 4 + slot;
    return e;
}

void Insert (Direction * d, MsgEntry * e) {
    unsigned code = e->fields[0];
    if (code >= d->byCode.Count()) {
        unsigned old = d->byCode.Count();
        d->byCode.ArraySetCount(code + 1);
        for (unsigned i = old; i <= code; ++i)
            d->byCode[i] = nullptr;
    }
    ASSERT(!d->byCode[code]);
    d->byCode[code] = e;
}

const MsgEntry * Find (const Direction & d, unsigned code) {
    return code < d.byCode.Count() ? d.byCode[code] : nullptr;
}

void Empty (Direction * d, void * owner, bool all) {
    for (MsgEntry *& e : d->byCode) {
        if (e && (all || e->owner == owner)) {
            MemFree(e);
            e = nullptr;
        }
    }
    if (all)
        d->byCode.ArraySetCount(0);
}

// Little-endian reads and writes.
void Put16 (uint8_t * p, unsigned v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
unsigned Get16 (const uint8_t * p) {
    return p[0] | (p[1] << 8);
}
uint32_t GetSlot (const uint8_t * p) {
    uint32_t v;
    MemCopy(&v, p, 4);
    return v;
}

// Packing.
struct Packer {
    const uint8_t * record;
    unsigned bytes;
    unsigned pos;
    uint8_t * out;
    unsigned outPos;

    const uint8_t * Slot (unsigned n) {
        ASSERT(pos + n <= bytes);
        const uint8_t * p = record + pos;
        pos += n;
        return p;
    }
    void Put (const void * data, unsigned n) {
        ASSERT(outPos + n <= MSG_MAX_PACKED_BYTES);
        MemCopy(out + outPos, data, n);
        outPos += n;
    }

    void Fields (const uint32_t * fields, unsigned first, unsigned last) {
        unsigned pendingBytes = 0;
        unsigned pendingMax = 0;
        for (unsigned i = first; i < last; ++i) {
            uint32_t f = fields[i];
            unsigned type = NormalType(f);
            unsigned count = MsgFieldCount(f);
            switch (type) {
                case MSG_FIELD_VALUE:
                    Put(Slot(4), 4);
                    break;
                case MSG_FIELD_VALUE2:
                    Put(Slot(8), 8);
                    break;
                case MSG_FIELD_VALUE3:
                    Put(Slot(12), 12);
                    break;
                case MSG_FIELD_INT:
                    Put(Slot(4), count);
                    break;
                case MSG_FIELD_BLOCK:
                    Put(Slot(count), count);
                    break;
                case MSG_FIELD_VARBLOCK:
                    Put(Slot(pendingMax), pendingBytes);
                    break;
                case MSG_FIELD_STRING: {
                    const uint8_t * s = Slot(2 * count);
                    unsigned len = 0;
                    while (len < count && Get16(s + 2 * len))
                        ++len;
                    ASSERT(len < count);
                    uint8_t n[2];
                    Put16(n, len);
                    Put(n, 2);
                    Put(s, 2 * len);
                    break;
                }
                case MSG_FIELD_COUNT: {
                    uint32_t n = GetSlot(Slot(4));
                    ASSERT(n <= count);
                    pendingBytes = n << MsgFieldSizeLog2(f);
                    pendingMax = count << MsgFieldSizeLog2(f);
                    uint8_t w[2];
                    Put16(w, n);
                    Put(w, 2);
                    break;
                }
                case MSG_FIELD_ARRAY: {
                    uint32_t n = GetSlot(Slot(4));
                    ASSERT(n <= ArrayMax(f));
                    uint8_t w = (uint8_t)n;
                    Put(&w, 1);
                    for (uint32_t k = 0; k < n; ++k)
                        Fields(fields, i + 1, last);
                    i = last;
                    break;
                }
                default:
                    FATAL("No valid case for switch variable 'type'");
            }
        }
    }
};

// Parsing.
struct Parser {
    const uint8_t * data;
    unsigned bytes;
    unsigned pos;
    uint8_t * record;
    unsigned recPos;
    unsigned code;
    MsgParseResult * result;

    // False when the stream does not hold n more bytes yet.
    bool Have (unsigned n) const { return pos + n <= bytes; }

    bool Fail (const char format[], unsigned a, unsigned b) {
        result->status = MSG_PARSE_ERROR;
        char text[96];
        snprintf(text, sizeof(text), format, a, b);
        snprintf(result->error, sizeof(result->error), "message 0x%x: %s", code, text);
        return false;
    }
    bool More (unsigned n) {
        result->status = MSG_PARSE_MORE;
        result->needBytes = pos + n;
        return false;
    }
    bool Copy (unsigned wire, unsigned slot) {
        if (!Have(wire))
            return More(wire);
        MemCopy(record + recPos, data + pos, wire);
        pos += wire;
        recPos += slot;
        return true;
    }

    bool Fields (const uint32_t * fields, unsigned first, unsigned last) {
        unsigned pendingBytes = 0;
        unsigned pendingMax = 0;
        for (unsigned i = first; i < last; ++i) {
            uint32_t f = fields[i];
            unsigned type = NormalType(f);
            unsigned count = MsgFieldCount(f);
            switch (type) {
                case MSG_FIELD_VALUE:
                    if (!Copy(4, 4))
                        return false;
                    break;
                case MSG_FIELD_VALUE2:
                    if (!Copy(8, 8))
                        return false;
                    break;
                case MSG_FIELD_VALUE3:
                    if (!Copy(12, 12))
                        return false;
                    break;
                case MSG_FIELD_INT:
                    if (!Copy(count, 4))
                        return false;
                    break;
                case MSG_FIELD_BLOCK:
                    if (!Copy(count, count))
                        return false;
                    break;
                case MSG_FIELD_VARBLOCK:
                    if (!Have(pendingBytes))
                        return More(pendingBytes);
                    MemCopy(record + recPos, data + pos, pendingBytes);
                    pos += pendingBytes;
                    recPos += pendingMax;
                    break;
                case MSG_FIELD_STRING: {
                    if (!Have(2))
                        return More(2);
                    unsigned len = Get16(data + pos);
                    if (len >= count)
                        return Fail("string of %u characters for a field of %u", len, count);
                    if (!Have(2 + 2 * len))
                        return More(2 + 2 * len);
                    MemCopy(record + recPos, data + pos + 2, 2 * len);
                    // The terminator: the slot was zero-filled.
                    pos += 2 + 2 * len;
                    recPos += 2 * count;
                    break;
                }
                case MSG_FIELD_COUNT: {
                    if (!Have(2))
                        return More(2);
                    unsigned n = Get16(data + pos);
                    if (n > count)
                        return Fail("count of %u for a field of at most %u", n, count);
                    pos += 2;
                    uint32_t slot = n;
                    MemCopy(record + recPos, &slot, 4);
                    recPos += 4;
                    pendingBytes = n << MsgFieldSizeLog2(f);
                    pendingMax = count << MsgFieldSizeLog2(f);
                    break;
                }
                case MSG_FIELD_ARRAY: {
                    if (!Have(1))
                        return More(1);
                    unsigned n = data[pos];
                    if (n > ArrayMax(f))
                        return Fail("array of %u elements for a field of at most %u", n, ArrayMax(f));
                    ++pos;
                    uint32_t slot = n;
                    MemCopy(record + recPos, &slot, 4);
                    recPos += 4;
                    for (unsigned k = 0; k < n; ++k) {
                        if (!Fields(fields, i + 1, last))
                            return false;
                    }
                    i = last;
                    break;
                }
                default:
                    FATAL("No valid case for switch variable 'type'");
            }
        }
        return true;
    }
};

} // namespace

void MsgChannelRegister (unsigned protocol, void * owner, const MsgSendFormat sendTable[], unsigned sendCount, const MsgRecvFormat recvTable[], unsigned recvCount) {
    ASSERT(protocol < MSG_PROTOCOLS);
    ASSERT(sendTable || !sendCount);
    ASSERT(recvTable || !recvCount);
    CCritSectLock lock(&C().lock);
    Protocol & p = C().protocols[protocol];
    for (unsigned i = 0; i < sendCount; ++i) {
        ASSERT(sendTable[i].fields && !Find(p.send, sendTable[i].fields[0]));
        Insert(&p.send, MakeEntry(sendTable[i].fields, sendTable[i].count, nullptr, owner));
    }
    for (unsigned i = 0; i < recvCount; ++i) {
        ASSERT(recvTable[i].handler);
        ASSERT(recvTable[i].fields && !Find(p.recv, recvTable[i].fields[0]));
        Insert(&p.recv, MakeEntry(recvTable[i].fields, recvTable[i].count, recvTable[i].handler, owner));
    }
}

void MsgChannelUnregister (unsigned protocol, void * owner) {
    ASSERT(protocol < MSG_PROTOCOLS);
    CCritSectLock lock(&C().lock);
    Empty(&C().protocols[protocol].send, owner, false);
    Empty(&C().protocols[protocol].recv, owner, false);
}

void MsgChannelDestroyAll () {
    CCritSectLock lock(&C().lock);
    for (Protocol & p : C().protocols) {
        Empty(&p.send, nullptr, true);
        Empty(&p.recv, nullptr, true);
    }
}

const MsgEntry * IMsgFindSend (unsigned protocol, unsigned code) {
    ASSERT(protocol < MSG_PROTOCOLS);
    CCritSectLock lock(&C().lock);
    return Find(C().protocols[protocol].send, code);
}

const MsgEntry * IMsgFindRecv (unsigned protocol, unsigned code) {
    ASSERT(protocol < MSG_PROTOCOLS);
    CCritSectLock lock(&C().lock);
    return Find(C().protocols[protocol].recv, code);
}

const uint32_t * MsgRecvFormatFields (unsigned protocol, unsigned code, unsigned * count) {
    const MsgEntry * e = IMsgFindRecv(protocol, code);
    *count = e ? e->count : 0;
    return e ? e->fields : nullptr;
}

unsigned MsgRecvRecordBytes (unsigned protocol, unsigned code, bool mirrored) {
    const MsgEntry * e = mirrored ? IMsgFindSend(protocol, code) : IMsgFindRecv(protocol, code);
    return e ? e->recordBytes : 0;
}

unsigned IMsgPack (const MsgEntry & entry, const uint8_t * record, unsigned bytes, uint8_t * out) {
    ASSERT(bytes >= 4);
    ASSERT(GetSlot(record) == entry.fields[0]);
    Packer packer = { record, bytes, 4, out, 0 };
    uint8_t id[2];
    Put16(id, entry.fields[0] | 0x8000);
    packer.Put(id, 2);
    packer.Fields(entry.fields, 1, entry.count);
    return packer.outPos;
}

unsigned IMsgPackCode (unsigned protocol, bool mirrored, const uint8_t * record, unsigned bytes, uint8_t * out) {
    ASSERT(protocol < MSG_PROTOCOLS);
    ASSERT(bytes >= 4);
    uint32_t code;
    MemCopy(&code, record, 4);
    CCritSectLock lock(&C().lock);
    const Protocol & p = C().protocols[protocol];
    const MsgEntry * entry = Find(mirrored ? p.recv : p.send, code);
    return entry ? IMsgPack(*entry, record, bytes, out) : 0;
}

void IMsgParse (unsigned protocol, bool mirrored, const uint8_t * data, unsigned bytes, TArray<uint8_t, ArrayWiping> * record, MsgParseResult * result) {
    result->status = MSG_PARSE_MORE;
    result->consumed = 0;
    result->recordBytes = 0;
    result->needBytes = 2;
    result->code = 0;
    result->handler = nullptr;
    result->owner = nullptr;
    result->error[0] = 0;
    if (bytes < 2)
        return;
    // The entry is read under the lock: another thread may unregister its
    // channel meanwhile.
    CCritSectLock lock(&C().lock);
    unsigned id = Get16(data);
    unsigned code = id & 0x7FFF;
    if (!(id & 0x8000)) {
        result->status = MSG_PARSE_ERROR;
        snprintf(result->error, sizeof(result->error), "message id 0x%04x without its top bit", id);
        return;
    }
    const MsgEntry * entry = mirrored ? IMsgFindSend(protocol, code) : IMsgFindRecv(protocol, code);
    if (!entry) {
        result->status = MSG_PARSE_ERROR;
        snprintf(result->error, sizeof(result->error), "unknown message 0x%x", code);
        return;
    }
    record->ArraySetCount(entry->recordBytes);
    MemZero(record->Ptr(), entry->recordBytes);
    uint32_t code32 = code;
    MemCopy(record->Ptr(), &code32, 4);
    Parser parser = { data, bytes, 2, record->Ptr(), 4, code, result };
    if (!parser.Fields(entry->fields, 1, entry->count))
        return;
    result->status = MSG_PARSE_OK;
    result->consumed = parser.pos;
    result->recordBytes = parser.recPos;
    result->code = entry->fields[0];
    result->handler = entry->handler;
    result->owner = entry->owner;
}
