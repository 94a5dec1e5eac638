/*
 * Writes small files into a test directory and loads them through AmetLoad, covering the limits of
 * the header check and a file that does not exist. Each case pairs raw bytes with the expected
 * result, and the output pointer is checked along with the return value.
 */
#include "engine/model/amet/amet.h"

#include "base/rtl/exe/filetestutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The total must be at least 12, since three 4-byte fields are written whatever its value; shorter
// cases build their strings directly.
std::string Header (const char signature[4], uint32_t version, uint32_t offset, size_t total) {
    std::string b(total, '\0');
    memcpy(b.data(), signature, 4);
    memcpy(b.data() + 4, &version, 4);
    memcpy(b.data() + 8, &offset, 4);
    return b;
}

TEST(Amet, HeaderChecks) {
    CFileTestDir dir{ L"amet" };
    // Each bad case breaks one rule: the twelve-byte file has offset 4, below its size, so only
    // the length can reject it.
    struct Case {
        const char * what;
        std::string bytes;
        bool loads;
    } cases[] = {
        { "valid", Header("AMET", 1, 12, 16), true },
        { "exactly twelve bytes", Header("AMET", 1, 4, 12), false },
        { "offset equal to the size", Header("AMET", 1, 16, 16), false },
        { "offset one below the size", Header("AMET", 1, 15, 16), true },
        { "offset far past the end", Header("AMET", 1, 0xffffffff, 16), false },
        { "wrong signature", Header("AMEX", 1, 12, 16), false },
        { "wrong version", Header("AMET", 2, 12, 16), false },
        { "short", std::string("AME"), false },
        { "empty", std::string(), false },
    };
    int n = 0;
    for (const Case & c : cases) {
        std::wstring name = L"t" + std::to_wstring(n++) + L".amet";
        std::wstring path = dir.Path(name.c_str());
        ASSERT_TRUE(TestWriteFile(path, c.bytes));
        TArray<uint8_t> buffer;
        // A non-null start value shows that a failed load really sets the pointer to null.
        const uint8_t * data = reinterpret_cast<const uint8_t *>(1);
        EXPECT_EQ(AmetLoad(path.c_str(), &buffer, &data), c.loads) << c.what;
        if (c.loads) {
            EXPECT_EQ(data, buffer.Ptr()) << c.what;
            EXPECT_EQ(buffer.Count(), c.bytes.size()) << c.what;
        } else {
            EXPECT_EQ(data, nullptr) << c.what;
        }
    }
}

TEST(Amet, MissingFile) {
    CFileTestDir dir{ L"amet" };
    TArray<uint8_t> buffer;
    const uint8_t * data = nullptr;
    EXPECT_FALSE(AmetLoad(dir.Path(L"none.amet").c_str(), &buffer, &data));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(buffer.Count(), 0u);
}

} // namespace
