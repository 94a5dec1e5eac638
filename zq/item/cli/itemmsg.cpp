/*
 * Registers the item messages of the game channel at start-up and holds the functions that build
 * the outgoing ones and take incoming ones. An outgoing message has a descriptor listed in s_send
 * and a function that lays out a matching record and passes it to Send. An incoming code is routed
 * by s_recv to its handler. Of the handlers defined here, only ItemCliOnMsg160 reads its message,
 * handing an equipment template to ItemCliSetEquipTemplate; the others return 1 and change
 * nothing. No message is kept between calls, so a send without a connection is dropped, not
 * queued.
 */
#include "zq/item/cli/itemcli.h"

#include "zq/net/cli/gc.h"

#include "base/rtl/log.h"

#include <cstring>
#include <iterator>

namespace {

// The common end of the senders below. The record must hold at least its code, since record[0]
// names the message in the log. The connection is looked up anew for each message, so none is held
// across a disconnect.
bool Send (const uint32_t * record, unsigned bytes) {
    MsgConn * conn = GcGetGameConn();
    if (!conn) {
        LogMsg(1, "Item: message 0x%x not sent: no game connection", record[0]);
        return false;
    }
    MsgConnSend(conn, bytes, record);
    // True says that the record was handed to the connection, not that the server got or accepted
    // it.
    return true;
}

// True means refuse. The senders with a variable number of values call it before they copy
// anything, because their records are fixed arrays on the stack. A count equal to the limit is
// accepted.
bool TooMany (uint32_t code, unsigned count, unsigned limit) {
    if (count <= limit)
        return false;
    LogMsg(1, "Item: message 0x%x not sent: %u values, at most %u", code, count, limit);
    return true;
}

// Accepted and ignored.
unsigned OnMsg140 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

// Descriptors of the outgoing messages: the code comes first, then words that describe the fields.
// A descriptor and the record built by the sender of the same code have to change together, as
// nothing at compile time ties them.
const uint32_t c0[] = { 0x6c, 0x404 };
const uint32_t c1[] = { 0x6d, 0x404, 0x404, 0x104 };
const uint32_t c2[] = { 0x6e, 0x404, 0x104, 0x204, 0x104 };
const uint32_t c3[] = { 0x6f, 0x204 };
const uint32_t c4[] = { 0x70, 0x404 };
// Four words here, but ItemCliSendMsg71 builds a record of seven: the count and its values are not
// described word for word. The length of a descriptor therefore says nothing about the size of a
// record.
const uint32_t c5[] = { 0x71, 0x404, 0x42b, 0x6 };
const uint32_t c6[] = { 0x72, 0x404, 0x104 };
const uint32_t c7[] = { 0x73, 0x404, 0x404 };
const uint32_t c8[] = { 0x74, 0x404, 0x404 };
const uint32_t c9[] = { 0x75, 0x404, 0x404 };
const uint32_t c10[] = { 0x76, 0x404, 0x404 };
const uint32_t c11[] = { 0x77, 0x404 };
// The record varies in length; the last two words describe the two fields of one element, which
// the record repeats count times.
const uint32_t c12[] = { 0x78, 0x104, 0x60c, 0x104, 0x404 };
const uint32_t c13[] = { 0x79, 0x404, 0x204, 0x104 };
const uint32_t c14[] = { 0x7a, 0x204 };
const uint32_t c15[] = { 0x7b, 0x104, 0x104 };
const uint32_t c16[] = { 0x7c, 0x404, 0x404, 0x204, 0x104 };
const uint32_t c17[] = { 0x7e, 0x204, 0x404, 0x404 };
// A descriptor of one word belongs to a message that is nothing but its code.
const uint32_t c18[] = { 0x7f };
const uint32_t c19[] = { 0x80 };
const uint32_t c20[] = { 0x81 };
const uint32_t c21[] = { 0x82, 0x104 };
const uint32_t c22[] = { 0x83, 0x404, 0x404 };
const uint32_t c23[] = { 0x86, 0x104, 0x404 };
const uint32_t c24[] = { 0x87, 0x204, 0x404 };
const uint32_t c25[] = { 0x88 };
const uint32_t c26[] = { 0x89 };
const uint32_t c27[] = { 0x8a, 0x104 };
const uint32_t c28[] = { 0x84, 0x404, 0x204, 0x104 };
const uint32_t c29[] = { 0x85, 0x404 };
const uint32_t c30[] = { 0x8b, 0x104, 0x104 };
const uint32_t c31[] = { 0x8c, 0x204 };
// Eight words for the nine that ItemCliSendMsg8d sends, where the 16-bit values share two words of
// the record.
const uint32_t c32[] = { 0x8d, 0x204, 0x204, 0x41b, 0x6, 0x104, 0x104, 0x104 };
const uint32_t c33[] = { 0x8e, 0x104, 0x104, 0x104 };
// The number beside each descriptor is its length in words, code included: c0 is { 0x6c, 0x404 },
// hence 2. It is written by hand, so adding or removing a field means changing it here too; one
// too large would let a reader run past the array. The rows need not follow the codes: 0x84 and
// 0x85 come after 0x8a.
const MsgSendFormat s_send[] = {
    { c0, 2 },
    { c1, 4 },
    { c2, 5 },
    { c3, 2 },
    { c4, 2 },
    { c5, 4 },
    { c6, 3 },
    { c7, 3 },
    { c8, 3 },
    { c9, 3 },
    { c10, 3 },
    { c11, 2 },
    { c12, 5 },
    { c13, 4 },
    { c14, 2 },
    { c15, 3 },
    { c16, 5 },
    { c17, 4 },
    { c18, 1 },
    { c19, 1 },
    { c20, 1 },
    { c21, 2 },
    { c22, 3 },
    { c23, 3 },
    { c24, 3 },
    { c25, 1 },
    { c26, 1 },
    { c27, 2 },
    { c28, 4 },
    { c29, 2 },
    { c30, 3 },
    { c31, 2 },
    { c32, 8 },
    { c33, 4 },
};
// Descriptors of the incoming messages, built like the outgoing ones. The index in a name is just
// the position in the list and cannot be turned into a code by adding 0x138: 0x14d and 0x156 have
// no entry, and 0x161 stands before 0x160.
const uint32_t s0[] = { 0x138, 0x404, 0x204, 0x404 };
const uint32_t s1[] = { 0x139, 0x404 };
const uint32_t s2[] = { 0x13a, 0x404, 0x404 };
const uint32_t s3[] = { 0x13b, 0x404, 0x104, 0x817, 0x817, 0x817, 0x817 };
const uint32_t s4[] = { 0x13c, 0x404, 0x404 };
const uint32_t s5[] = { 0x13d, 0x404, 0x2017 };
const uint32_t s6[] = { 0x13e, 0x404, 0x404 };
const uint32_t s7[] = { 0x13f, 0x104, 0x404 };
const uint32_t s8[] = { 0x140, 0x404, 0x204, 0x104 };
const uint32_t s9[] = { 0x141, 0x204, 0x404, 0x204, 0x104 };
const uint32_t s10[] = { 0x142, 0x204, 0x104, 0x104, 0x204, 0x104, 0x404 };
const uint32_t s11[] = { 0x143, 0x204, 0x404 };
const uint32_t s12[] = { 0x144, 0x204, 0x404 };
const uint32_t s13[] = { 0x145, 0x204 };
const uint32_t s14[] = { 0x146, 0x204, 0x204 };
const uint32_t s15[] = { 0x147, 0x204, 0x104 };
const uint32_t s16[] = { 0x148, 0x204 };
const uint32_t s17[] = { 0x149, 0x204, 0x104, 0x204, 0x104, 0x404 };
const uint32_t s18[] = { 0x14a, 0x204, 0x104, 0x404, 0x404 };
const uint32_t s19[] = { 0x14b, 0x204, 0x104 };
const uint32_t s20[] = { 0x14c, 0x204, 0x204, 0x104 };
const uint32_t s21[] = { 0x14e, 0x204, 0x404, 0x204, 0x104 };
const uint32_t s22[] = { 0x14f, 0x204, 0x104, 0x104 };
const uint32_t s23[] = { 0x150, 0x204, 0x404 };
const uint32_t s24[] = { 0x151, 0x204, 0x204 };
const uint32_t s25[] = { 0x152, 0x204, 0x404 };
const uint32_t s26[] = { 0x153, 0x204, 0x404 };
const uint32_t s27[] = { 0x154, 0x204, 0x404 };
const uint32_t s28[] = { 0x155, 0x204, 0x404, 0x404 };
const uint32_t s29[] = { 0x157, 0x204, 0x404, 0x204, 0x104 };
const uint32_t s30[] = { 0x158, 0x404, 0x104, 0x104 };
const uint32_t s31[] = { 0x159, 0x404, 0x404 };
const uint32_t s32[] = { 0x15a, 0x404 };
const uint32_t s33[] = { 0x15b, 0x404, 0x404, 0x404, 0x404 };
const uint32_t s34[] = { 0x15c, 0x104, 0x104 };
const uint32_t s35[] = { 0x15d, 0x404, 0x204 };
const uint32_t s36[] = { 0x15e, 0x404, 0x104 };
const uint32_t s37[] = { 0x15f, 0x404, 0x404 };
const uint32_t s38[] = { 0x161, 0x404, 0x404 };
// The seven words after 0x70c describe the seven words of a single entry, not seven entries.
// ItemCliOnMsg160 depends on this layout: the inventory, the count, then the entries one after
// another.
const uint32_t s39[] = { 0x160, 0x204, 0x70c, 0x104, 0x204, 0x104, 0x204, 0x204, 0x204, 0x204 };
const uint32_t s40[] = { 0x162, 0x404, 0x404, 0x104, 0x104, 0x204, 0x204, 0x104, 0x404, 0x404 };
const uint32_t s41[] = { 0x163, 0x404, 0x404, 0x104, 0x104, 0x204, 0x204, 0x104, 0x404, 0x404 };
const uint32_t s42[] = { 0x164, 0x404, 0x404, 0x404, 0x4017, 0x400c, 0x404 };
// The nine field words of 0x162 followed by those of 0x164 without its first, which makes 15 with
// the code. 0x166 has the same layout.
const uint32_t s43[] = { 0x165, 0x404, 0x404, 0x104, 0x104, 0x204, 0x204, 0x104, 0x404, 0x404, 0x404, 0x404, 0x4017, 0x400c, 0x404 };
const uint32_t s44[] = { 0x166, 0x404, 0x404, 0x104, 0x104, 0x204, 0x204, 0x104, 0x404, 0x404, 0x404, 0x404, 0x4017, 0x400c, 0x404 };
const uint32_t s45[] = { 0x167, 0x204, 0x404, 0x32b, 0x6 };
const uint32_t s46[] = { 0x168 };
const uint32_t s47[] = { 0x169 };
const uint32_t s48[] = { 0x16a };
const uint32_t s49[] = { 0x16b, 0x104 };
const uint32_t s50[] = { 0x16c, 0x204, 0x204 };
const uint32_t s51[] = { 0x16d, 0x104, 0x404 };
const uint32_t s52[] = { 0x16e, 0x204, 0x404, 0x32b, 0x6 };
const uint32_t s53[] = { 0x16f };
const uint32_t s54[] = { 0x170 };
const uint32_t s55[] = { 0x171, 0x104 };
// From here on the codes come from named constants, which the handlers' names echo.
const uint32_t s56[] = { ITEM_MSG_WORN, 0x404, 0x104, 0x404, 0x404, 0x104, 0x104, 0x404 };
const uint32_t s57[] = { ITEM_MSG_GONE, 0x404 };
// The last word puts the name's limit above the low byte, so it follows ITEM_MSG_NAME_CHARS
// without an edit here. A limit of 32 (0x20) would give 0x2017. The shift binds tighter than the
// |, so no parentheses are needed.
const uint32_t s58[] = { ITEM_MSG_CARRIED, 0x404, 0x404, 0x404, 0x104, 0x404, 0x404, 0x204, 0x104, 0x104, 0x17 | ITEM_MSG_NAME_CHARS << 8 };
const uint32_t s59[] = { ITEM_MSG_GOLD, 0x404, 0x404 };
const uint32_t s60[] = { ITEM_MSG_BAG, 0x104, 0x404, 0x404, 0x104 };
const uint32_t s61[] = { ITEM_MSG_BOOK, 0x404, 0x404, 0x404 };
// Ties each descriptor to its length and its handler. A row that pairs a descriptor with the wrong
// handler still compiles, since the handlers share one signature, so check the code in the
// descriptor against the handler's name.
const MsgRecvFormat s_recv[] = {
    { s0, 4, ItemCliOnMsg138 },
    { s1, 2, ItemCliOnMsg139 },
    { s2, 3, ItemCliOnMsg13a },
    { s3, 7, ItemCliOnMsg13b },
    { s4, 3, ItemCliOnMsg13c },
    { s5, 3, ItemCliOnMsg13d },
    { s6, 3, ItemCliOnMsg13e },
    { s7, 3, ItemCliOnMsg13f },
    { s8, 4, OnMsg140 },
    { s9, 5, ItemCliOnMsg141 },
    { s10, 7, ItemCliOnMsg142 },
    { s11, 3, ItemCliOnMsg143 },
    { s12, 3, ItemCliOnMsg144 },
    { s13, 2, ItemCliOnMsg145 },
    { s14, 3, ItemCliOnMsg146 },
    { s15, 3, ItemCliOnMsg147 },
    { s16, 2, ItemCliOnMsg148 },
    { s17, 6, ItemCliOnMsg149 },
    { s18, 5, ItemCliOnMsg14a },
    { s19, 3, ItemCliOnMsg14b },
    { s20, 4, ItemCliOnMsg14c },
    { s21, 5, ItemCliOnMsg14e },
    { s22, 4, ItemCliOnMsg14f },
    { s23, 3, ItemCliOnMsg150 },
    { s24, 3, ItemCliOnMsg151 },
    { s25, 3, ItemCliOnMsg152 },
    { s26, 3, ItemCliOnMsg153 },
    { s27, 3, ItemCliOnMsg154 },
    { s28, 4, ItemCliOnMsg155 },
    { s29, 5, ItemCliOnMsg157 },
    { s30, 4, ItemCliOnMsg158 },
    { s31, 3, ItemCliOnMsg159 },
    { s32, 2, ItemCliOnMsg15a },
    { s33, 5, ItemCliOnMsg15b },
    { s34, 3, ItemCliOnMsg15c },
    { s35, 3, ItemCliOnMsg15d },
    { s36, 3, ItemCliOnMsg15e },
    { s37, 3, ItemCliOnMsg15f },
    { s38, 3, ItemCliOnMsg161 },
    { s39, 10, ItemCliOnMsg160 },
    { s40, 10, ItemCliOnMsg162 },
    { s41, 10, ItemCliOnMsg163 },
    { s42, 7, ItemCliOnMsg164 },
    { s43, 15, ItemCliOnMsg165 },
    { s44, 15, ItemCliOnMsg166 },
    { s45, 5, ItemCliOnMsg167 },
    { s46, 1, ItemCliOnMsg168 },
    { s47, 1, ItemCliOnMsg169 },
    { s48, 1, ItemCliOnMsg16a },
    { s49, 2, ItemCliOnMsg16b },
    { s50, 3, ItemCliOnMsg16c },
    { s51, 3, ItemCliOnMsg16d },
    { s52, 5, ItemCliOnMsg16e },
    { s53, 1, ItemCliOnMsg16f },
    { s54, 1, ItemCliOnMsg170 },
    { s55, 2, ItemCliOnMsg171 },
    { s56, 8, ItemCliOnWorn },
    { s57, 2, ItemCliOnGone },
    { s58, 11, ItemCliOnCarried },
    { s59, 3, ItemCliOnGold },
    { s60, 5, ItemCliOnBag },
    { s61, 4, ItemCliOnBook },
};

// The constructor does the registering, so it happens during static initialization, before main in
// an ordinary program. The tables hold constants and function addresses and are ready by then.
// itemdrop.cpp registers its own message for the same protocol, and the order between the two
// files is not fixed.
struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), s_recv, (unsigned)std::size(s_recv)); }
};
// Never read; it exists for the effect of its constructor, and one instance means one
// registration.
const Registration s_registration;

} // namespace

// First of the handlers that ignore their message: they leave their parameters unnamed, touch no
// state and return 1. The rows in s_recv already lead to them, so giving one a body is enough to
// make its message count.
unsigned ItemCliOnMsg138 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg13c (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg13d (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg13e (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg13f (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

// 0x140 has no function in this run; the file-local OnMsg140 takes it.
unsigned ItemCliOnMsg141 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg142 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg143 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg144 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg145 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg146 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg147 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg148 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg149 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg14a (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg14b (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg14c (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg14e (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg14f (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg150 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg151 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg152 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg153 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg154 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg155 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg157 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg158 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg159 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg15a (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg15b (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg15c (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg15d (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg15e (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg15f (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg161 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

// An inventory's equipment template: {inventory, count, seven entries of
// seven words}, the count at most seven (the message layer's bound).
unsigned ItemCliOnMsg160 (void *, MsgConn *, const void * record, unsigned bytes) {
    // HEAD counts the code, the inventory and the count; ENTRY is the number of words in one
    // entry.
    constexpr unsigned HEAD = 3, ENTRY = 7;
    // Room for the largest valid message: with seven entries, 3 + 7 * 7 = 52 words or 208 bytes.
    // Zero-filled, so words the message does not supply read as 0.
    uint32_t words[HEAD + ITEM_EQUIP_TEMPLATE_ENTRIES * ENTRY] = {};
    // Copies the smaller of the two sizes: a short message is not read past its end and a long one
    // does not overrun the array.
    std::memcpy(words, record, bytes < sizeof(words) ? bytes : sizeof(words));
    ItemEquipTemplate t = {};
    t.count = words[2];
    // The count is tested first, so the size is computed only from a small number. Two entries
    // need (3 + 14) * 4 = 68 bytes; with fewer the message is refused, not filled up with zeros. A
    // message under 12 bytes may show a count of 0, but fails the size test as well.
    if (t.count > ITEM_EQUIP_TEMPLATE_ENTRIES || bytes < (HEAD + t.count * ENTRY) * 4) {
        LogMsg(1, "Item: an equipment template of %u entries in %u bytes refused", t.count, bytes);
        return 1;
    }
    for (unsigned i = 0; i < t.count; ++i) {
        // Entry 0 starts at word 3, entry 1 at word 10.
        const uint32_t * w = words + HEAD + i * ENTRY;
        // Positional: words 3 to 5 of an entry fill the inner array, so reordering the members of
        // the entry type would silently misplace values.
        t.entry[i] = { w[0], w[1], w[2], { w[3], w[4], w[5] }, w[6] };
    }
    (void)ItemCliSetEquipTemplate(words[1], t);
    // Returned whether the template was stored or refused, so the caller cannot tell the
    // difference; the log can.
    return 1;
}

// Back to handlers that ignore their message, down to ItemCliOnMsg171.
unsigned ItemCliOnMsg162 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg163 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg164 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg165 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg166 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg167 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg168 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg169 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg16a (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg16b (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg16c (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg16d (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg16e (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg16f (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg170 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned ItemCliOnMsg171 (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

// Pattern of the plain senders: the code, then the arguments in order, one 32-bit word each.
// Values are not checked against the descriptor, so ranges are the caller's duty. The result is
// false only when there is no game connection.
bool ItemCliSendMsg6c (uint32_t a) {
    const uint32_t record[] = { 0x6c, a };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg6d (uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t record[] = { 0x6d, a, b, c };
    return Send(record, sizeof(record));
}

// The arguments are all of type uint32_t, so two swapped ones compile without a warning; their
// order is that of the fields in c2.
bool ItemCliSendMsg6e (uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint32_t record[] = { 0x6e, a, b, c, d };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg6f (uint32_t a) {
    const uint32_t record[] = { 0x6f, a };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg70 (uint32_t a) {
    const uint32_t record[] = { 0x70, a };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg72 (uint32_t a, uint32_t b) {
    const uint32_t record[] = { 0x72, a, b };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg73 (uint32_t a, uint32_t b) {
    const uint32_t record[] = { 0x73, a, b };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg74 (uint32_t a, uint32_t b) {
    const uint32_t record[] = { 0x74, a, b };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg75 (uint32_t a, uint32_t b) {
    const uint32_t record[] = { 0x75, a, b };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg76 (uint32_t a, uint32_t b) {
    const uint32_t record[] = { 0x76, a, b };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg77 (uint32_t a) {
    const uint32_t record[] = { 0x77, a };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg79 (uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t record[] = { 0x79, a, b, c };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg7a (uint32_t a) {
    const uint32_t record[] = { 0x7a, a };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg7b (uint32_t a, uint32_t b) {
    const uint32_t record[] = { 0x7b, a, b };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg7c (uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint32_t record[] = { 0x7c, a, b, c, d };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg7e (uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t record[] = { 0x7e, a, b, c };
    return Send(record, sizeof(record));
}

// Named by the decimal code: 127 is 0x7f. ItemCliSendRequest129 likewise sends 0x81.
bool ItemCliSendRequest127 () {
    const uint32_t record[] = { 0x7f };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg80 () {
    const uint32_t record[] = { 0x80 };
    return Send(record, sizeof(record));
}

bool ItemCliSendRequest129 () {
    const uint32_t record[] = { 0x81 };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg82 (uint32_t a) {
    const uint32_t record[] = { 0x82, a };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg83 (uint32_t a, uint32_t b) {
    const uint32_t record[] = { 0x83, a, b };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg86 (uint32_t a, uint32_t b) {
    const uint32_t record[] = { 0x86, a, b };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg87 (uint32_t a, uint32_t b) {
    const uint32_t record[] = { 0x87, a, b };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg88 () {
    const uint32_t record[] = { 0x88 };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg89 () {
    const uint32_t record[] = { 0x89 };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg8a (uint32_t a) {
    const uint32_t record[] = { 0x8a, a };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg84 (uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t record[] = { 0x84, a, b, c };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg85 (uint32_t a) {
    const uint32_t record[] = { 0x85, a };
    return Send(record, sizeof(record));
}

// ItemCliSetEquipColor calls this with the equipment slot and the colour, after checking both.
bool ItemCliSendMsg8b (uint32_t a, uint32_t b) {
    const uint32_t record[] = { 0x8b, a, b };
    return Send(record, sizeof(record));
}

// ItemCliClearEquipTemplate calls this, having made sure that the inventory is between 1 and
// 0xffff.
bool ItemCliSendMsg8c (uint32_t a) {
    const uint32_t record[] = { 0x8c, a };
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg8e (uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t record[] = { 0x8e, a, b, c };
    return Send(record, sizeof(record));
}

// Carries the dye request of ItemCliDyeItem: the item, the number of dyes and their ids.
bool ItemCliSendMsg71 (uint32_t a, unsigned count, const uint32_t values[]) {
    if (TooMany(0x71, count, ITEM_MSG_71_VALUES))
        return false;
    // Three leading words leave room for four values, so ITEM_MSG_71_VALUES must not exceed 4. The
    // whole array is sent whatever the count: two values give { 0x71, a, 2, v0, v1, 0, 0 }, 28
    // bytes.
    uint32_t record[7] = { 0x71, a, count };
    std::memcpy(record + 3, values, count * 4);
    return Send(record, sizeof(record));
}

bool ItemCliSendMsg78 (uint32_t a, unsigned count, const ItemMsg78Element elements[]) {
    if (TooMany(0x78, count, ITEM_MSG_78_ELEMENTS))
        return false;
    // Sized for the most elements allowed, two words each after the three leading ones.
    uint32_t record[3 + 2 * ITEM_MSG_78_ELEMENTS] = { 0x78, a, count };
    for (unsigned i = 0; i < count; ++i) {
        record[3 + 2 * i] = elements[i].a;
        record[4 + 2 * i] = elements[i].b;
    }
    // Unlike 0x71 and 0x8d, only the used part goes out: 12 bytes for the code, a and the count,
    // then 8 per element. Two elements make 28 bytes, none makes 12.
    return Send(record, 12 + 8 * count);
}

bool ItemCliSendMsg8d (uint32_t a, uint32_t b, unsigned count, const uint16_t values[], uint32_t c, uint32_t d, uint32_t e) {
    if (TooMany(0x8d, count, ITEM_MSG_8D_VALUES))
        return false;
    // c, d and e keep their places at words 6 to 8 however many values there are. The two zero
    // words before them hold at most four 16-bit values, so ITEM_MSG_8D_VALUES must not exceed 4,
    // or the copy would run over c.
    uint32_t record[9] = { 0x8d, a, b, count, 0, 0, c, d, e };
    // Packs two values to a word: on a little-endian machine { 1, 2, 3 } becomes 0x00020001 and
    // 0x00000003.
    std::memcpy(record + 4, values, count * 2);
    return Send(record, sizeof(record));
}

// Does nothing when run. A reference to it makes the linker take this object file out of a static
// library, and s_registration with it; otherwise the messages could stay unregistered if nothing
// else here were used.
void ItemCliMsgLink () {
}
