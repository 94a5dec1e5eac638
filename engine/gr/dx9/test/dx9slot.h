// What the hooks of a device's method table share: the table slot of a
// method, and stubs that count each slot's calls before they go on to the
// table's own method.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The vtable slot of a method, from its pointer to member (the slot's byte
// offset plus one in this ABI).
template <class T>
unsigned Dx9Slot (T method) {
    struct {
        uintptr_t ptr;
        ptrdiff_t adj;
    } raw;
    static_assert(sizeof(method) == sizeof(raw));
    memcpy(&raw, &method, sizeof(raw));
    return unsigned((raw.ptr - 1) / sizeof(void *));
}

// 119 stubs, one a slot of the device's table: stub n adds one to
// COUNTS[n] and jumps to ORIG[n] with the caller's stack untouched; STUBS
// holds their addresses. COUNTS (uint32_t), ORIG and STUBS (void *) are
// declared extern "C" by the user, STUBS defined here.
#define DX9_COUNTING_STUBS(NAME, COUNTS, ORIG, STUBS) \
    asm(".text\n"                                     \
        ".macro " #NAME "_STUB n\n"                   \
        ".globl _" #NAME "\\n\n"                      \
        "_" #NAME "\\n:\n"                            \
        "incl _" #COUNTS "+4*\\n\n"                   \
        "jmp *_" #ORIG "+4*\\n\n"                     \
        ".endm\n"                                     \
        ".altmacro\n"                                 \
        ".set i, 0\n"                                 \
        ".rept 119\n" #NAME "_STUB %i\n"              \
        ".set i, i+1\n"                               \
        ".endr\n"                                     \
        ".data\n"                                     \
        ".globl _" #STUBS "\n"                        \
        ".balign 4\n"                                 \
        "_" #STUBS ":\n"                              \
        ".macro " #NAME "_ADDR n\n"                   \
        ".long _" #NAME "\\n\n"                       \
        ".endm\n"                                     \
        ".set i, 0\n"                                 \
        ".rept 119\n" #NAME "_ADDR %i\n"              \
        ".set i, i+1\n"                               \
        ".endr\n"                                     \
        ".noaltmacro\n"                               \
        ".text\n")
