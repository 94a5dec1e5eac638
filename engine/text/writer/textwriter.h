// The string file writer (the data set's string files and the text tests'):
// the records of a string file, plain UTF-16 or packed, enciphered with
// the file's key when it has one.
#pragma once

#include "base/crypt/crypt.h"
#include "base/rtl/array.h"
#include "base/rtl/handle.h"

#include <cstdint>
#include <string>
#include <vector>

// The RC4 stream of a string key, as the string files use it.
inline std::string TextWriterEncipher (const std::string & data, uint64_t key) {
    if (!key || data.empty())
        return data;
    uint8_t keyBytes[8];
    for (unsigned i = 0; i < 8; ++i)
        keyBytes[i] = (uint8_t)(key >> (8 * i));
    TArray<uint8_t> material;
    CryptKeyDerive(CRYPT_ALGORITHM_RC4, 0, 8, keyBytes, &material);
    HCryptKey cipher = CryptKeyCreate(CRYPT_ALGORITHM_RC4, material.Count(), material.Ptr());
    TArray<uint8_t> out;
    CryptApply(cipher, &out, (unsigned)data.size(), data.data());
    HandleClose(cipher);
    return std::string(reinterpret_cast<const char *>(out.Ptr()), out.Count());
}

// A record of data: its length, the packing base and bits, then the data.
inline std::string TextWriterRecord (uint16_t base, uint8_t bits, const std::string & data) {
    std::string record(6, '\0');
    const unsigned bytes = (unsigned)data.size() + 6;
    record[0] = (char)(bytes & 0xFF);
    record[1] = (char)(bytes >> 8);
    record[2] = (char)(base & 0xFF);
    record[3] = (char)(base >> 8);
    record[4] = (char)bits;
    return record + data;
}

// A plain UTF-16 record, enciphered with key when it is not 0.
inline std::string TextWriterPlain (const std::wstring & text, uint64_t key = 0) {
    std::string data;
    for (wchar_t ch : text) {
        data.push_back((char)(ch & 0xFF));
        data.push_back((char)((uint16_t)ch >> 8));
    }
    return TextWriterRecord(0, 16, TextWriterEncipher(data, key));
}

// A packed record: each character as an index of bits bits (the packing
// table's characters by their index, the others from base), least
// significant bit first, ended by index 0.
inline std::string TextWriterPacked (const std::wstring & text, uint16_t base, uint8_t bits, uint64_t key = 0) {
    static const wchar_t s_table[] = L"\0"
                                     L"0123456strnum()[]<>%#/:-'\" ,.!\n";
    std::vector<unsigned> indices;
    for (wchar_t ch : text) {
        unsigned index = 0;
        for (unsigned i = 1; i < 32; ++i)
            if (s_table[i] == ch)
                index = i;
        if (!index)
            index = (unsigned)(uint16_t)(ch - base) + 32;
        indices.push_back(index);
    }
    indices.push_back(0);
    std::string data;
    uint32_t acc = 0;
    unsigned held = 0;
    for (unsigned index : indices) {
        acc |= index << held;
        held += bits;
        while (held >= 8) {
            data.push_back((char)(acc & 0xFF));
            acc >>= 8;
            held -= 8;
        }
    }
    if (held)
        data.push_back((char)(acc & 0xFF));
    return TextWriterRecord(base, bits, TextWriterEncipher(data, key));
}
