#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/win32/src/ovra_output_wasapi.h"
#include <cstring>
#include <gtest/gtest.h>
#include <windows.h>

using namespace ovra;

namespace {

TEST(Wasapi, TheDriverGuidIsReadFromAnEndpointIdOfItsForm) {
    GUID guid = {};
    ASSERT_TRUE(WasapiGuidFromEndpointId(L"{0.0.0.00000000}.{B6C3E384-6B00-4574-8772-F5DFBDE80F98}", &guid));
    EXPECT_EQ(guid.Data1, 0xB6C3E384u);
    EXPECT_EQ(guid.Data2, 0x6B00);
    EXPECT_EQ(guid.Data3, 0x4574);
    const uint8_t tail[] = { 0x87, 0x72, 0xF5, 0xDF, 0xBD, 0xE8, 0x0F, 0x98 };
    EXPECT_EQ(memcmp(guid.Data4, tail, 8), 0);
    const wchar_t * refused[] = {
        L"{0.0.0.00000000}.{B6C3E384-6B00-4574-8772}",
        L"{0.0.0.00000000}",
        L"",
        L"{0.0.0.00000000}.{B6C3E384-6B00-4574-8772-F5DFBDE80FZ8}",
        L"{0.0.0.00000000}.[B6C3E384-6B00-4574-8772-F5DFBDE80F98]",
        L"{0.0.0.0000000}.{B6C3E384-6B00-4574-8772-F5DFBDE80F98}x",
    };
    for (const wchar_t * id : refused) {
        GUID untouched = { 7, 7, 7, {} };
        EXPECT_FALSE(WasapiGuidFromEndpointId(id, &untouched)) << (const void *)id;
        EXPECT_EQ(untouched.Data1, 7u);
    }
    EXPECT_FALSE(WasapiGuidFromEndpointId(nullptr, &guid));
    EXPECT_EQ(WasapiBufferDuration(1024, 4, 48000), 853333);
}

// The machine's render endpoint: under the tests' ALSA null sink, one.
class WasapiDevice : public ::testing::Test {
protected:
    void SetUp () override {
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(m_system, 9), ResultOk);
    }
    void TearDown () override { EXPECT_EQ(OvraSystemRelease(m_system), ResultOk); }
    OvraSystemHandle m_system = nullptr;
};

TEST_F(WasapiDevice, ListsItsEndpointsWithTheirCaps) {
    EXPECT_STREQ(m_system->m_output->m_description.m_name, "Ovra WASAPI Output");
    int count = 0;
    ASSERT_EQ(m_system->getNumDrivers(&count), ResultOk);
    ASSERT_GE(count, 1);
    char name[256] = {};
    GUID guid = {};
    ASSERT_EQ(m_system->getDriverInfo(0, name, sizeof(name), &guid), ResultOk);
    EXPECT_NE(strchr(name, '('), nullptr) << name;
    EXPECT_NE(guid.Data1, 0u);
    EXPECT_EQ(m_system->getDriverInfo(count, name, sizeof(name), &guid), ResultInvalidParameter);
    uint32_t caps = 0;
    int low = 0, high = 0, mode = 0;
    ASSERT_EQ(m_system->getDriverCaps(0, &caps, &low, &high, &mode), ResultOk);
    EXPECT_EQ(low, high);
    EXPECT_GT(low, 0);
    EXPECT_TRUE(caps == 248 || caps == 252);
}

TEST_F(WasapiDevice, TheTimerMixesIntoTheDeviceForEachRingSize) {
    for (int blocks : { 4, 6, 8 }) {
        SCOPED_TRACE(blocks);
        ASSERT_EQ(OvraSystemSetDSPBufferSize(m_system, 1024, blocks), ResultOk);
        ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
        EXPECT_EQ(m_system->m_outputChannels, 2);
        for (int i = 0; i < 200 && m_system->m_sampleClock < 4096; ++i)
            Sleep(10);
        EXPECT_GE(m_system->m_sampleClock, 4096u);
        ASSERT_EQ(m_system->close(), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(m_system, 9), ResultOk);
    }
}

} // namespace
