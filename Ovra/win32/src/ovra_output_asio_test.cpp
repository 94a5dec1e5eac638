#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_dspi.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/win32/src/asio/asiolist.h"
#include "Ovra/win32/test/asio_standin.h"
#include <windows.h>

#include <objbase.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ovra;

namespace {

const char * const STANDIN_KEY = "SOFTWARE\\ASIO\\Ovra Stand-in";
const char * const GHOST_KEY = "SOFTWARE\\ASIO\\Ovra Ghost";
const char * const GHOST_CLSID = "{6B1D3E52-4F0A-4C7B-9E21-0A5D7C3B9F12}";

std::string ClsidText () {
    wchar_t * wide = nullptr;
    StringFromCLSID(OVRA_STANDIN_CLSID, &wide);
    char text[64] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof(text), nullptr, nullptr);
    CoTaskMemFree(wide);
    return text;
}

void SetString (HKEY root, const std::string & path, const char * value, const std::string & data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS) << path;
    RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()), (DWORD)data.size() + 1);
    RegCloseKey(key);
}

// The stand-in registered in the test prefix as a user's driver would be,
// beside an announced driver whose class is not installed; both go again
// at the end, leaving the prefix without drivers.
class AsioOutput : public ::testing::Test {
protected:
    void SetUp () override {
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string dll = path;
        dll = dll.substr(0, dll.find_last_of("\\/") + 1) + "ovra_asio_standin.dll";
        m_module = LoadLibraryA(dll.c_str());
        ASSERT_NE(m_module, nullptr) << dll;
        m_configure = reinterpret_cast<StandinConfigureFn>(reinterpret_cast<void *>(GetProcAddress(m_module, "StandinConfigure")));
        m_state = reinterpret_cast<StandinStateFn>(reinterpret_cast<void *>(GetProcAddress(m_module, "StandinGetState")));
        m_switch = reinterpret_cast<StandinSwitchFn>(reinterpret_cast<void *>(GetProcAddress(m_module, "StandinSwitch")));
        ASSERT_TRUE(m_configure && m_state && m_switch);
        // Any apartment: earlier tests leave this thread in the
        // multithreaded one.
        SetString(HKEY_CLASSES_ROOT, "CLSID\\" + ClsidText() + "\\InprocServer32", nullptr, dll);
        SetString(HKEY_CLASSES_ROOT, "CLSID\\" + ClsidText() + "\\InprocServer32", "ThreadingModel", "Both");
        SetString(HKEY_LOCAL_MACHINE, GHOST_KEY, "clsid", GHOST_CLSID);
        registerStandin("Ovra Stand-in");
        m_config = { "Ovra Stand-in", 2, 8, {}, 256, 48000.0, false, false, false, true, false };
        for (long & type : m_config.m_types)
            type = ASIO_INT16;
    }
    void TearDown () override {
        if (m_system) {
            EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
        }
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, STANDIN_KEY);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, GHOST_KEY);
        RegDeleteKeyA(HKEY_CLASSES_ROOT, ("CLSID\\" + ClsidText() + "\\InprocServer32").c_str());
        RegDeleteKeyA(HKEY_CLASSES_ROOT, ("CLSID\\" + ClsidText()).c_str());
    }
    void registerStandin (const std::string & description) {
        SetString(HKEY_LOCAL_MACHINE, STANDIN_KEY, "clsid", ClsidText());
        SetString(HKEY_LOCAL_MACHINE, STANDIN_KEY, "description", description);
    }
    OvraResult init () {
        m_configure(&m_config);
        EXPECT_EQ(OvraSystemCreate(&m_system), ResultOk);
        EXPECT_EQ(OvraSystemSetOutput(m_system, 10), ResultOk);
        return OvraSystemInit(m_system, 4, 0, nullptr);
    }
    void release () {
        EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
        m_system = nullptr;
    }
    const StandinState & state () { return *m_state(); }
    // The output k's half of the buffer the driver gave the host.
    template <class T>
    const T * outputHalf (int k, int half) {
        return static_cast<const T *>(state().m_buffers[m_config.m_inputs + k][half]);
    }
    HMODULE m_module = nullptr;
    StandinConfigureFn m_configure = nullptr;
    StandinStateFn m_state = nullptr;
    StandinSwitchFn m_switch = nullptr;
    StandinConfig m_config = {};
    OvraSystemHandle m_system = nullptr;
};

TEST_F(AsioOutput, TheListHoldsInstalledDriversWithConsecutiveIdsAndCutNames) {
    AsioDriverList list;
    ASSERT_EQ(list.getCount(), 1); // the ghost's class is not installed
    char name[64] = {};
    ASSERT_EQ(list.getName(0, name, sizeof(name)), ASIO_OK);
    EXPECT_STREQ(name, "Ovra Stand-in");
    EXPECT_EQ(list.getName(1, name, sizeof(name)), ASIO_NO_SUCH_DRIVER);
    EXPECT_EQ(list.getName(0, nullptr, 8), ASIO_NULL_ARGUMENT);
    struct Case {
        int size;
        const char * name;
    };
    for (Case c : { Case{ 14, "Ovra Stand-in" }, Case{ 13, "Ovra Stan..." }, Case{ 8, "Ovra..." }, Case{ 3, "Ov" }, Case{ 1, "" } }) {
        char cut[16];
        std::memset(cut, 'x', sizeof(cut));
        ASSERT_EQ(list.getName(0, cut, c.size), ASIO_OK);
        EXPECT_STREQ(cut, c.name) << c.size;
        EXPECT_EQ(cut[c.size], 'x') << c.size; // nothing past the buffer
    }
    // The host functions answer "not present" with no driver open.
    AsioDriverInfo info = {};
    EXPECT_EQ(asioInit(&info), ASIO_NOT_PRESENT);
    EXPECT_STREQ(info.m_name, "No ASIO Driver");
    EXPECT_EQ(asioStart(), ASIO_NOT_PRESENT);
    long inputs = 5, outputs = 5;
    EXPECT_EQ(asioGetChannels(&inputs, &outputs), ASIO_NOT_PRESENT);
    EXPECT_EQ(inputs + outputs, 0);
    EXPECT_FALSE(list.open("Ovra Ghost"));
    ASSERT_TRUE(list.open("Ovra Stand-in"));
    EXPECT_EQ(list.current(), 0);
    EXPECT_EQ(asioInit(&info), ASIO_OK);
    EXPECT_EQ(info.m_driverVersion, 7);
    list.closeCurrent();
    EXPECT_EQ(state().m_instances, 0);
}

// A driver whose name does not fit 32 characters still opens by its whole
// name.
TEST_F(AsioOutput, ADriverWithALongNameOpens) {
    const std::string longName = "Ovra Stand-in with a name longer than thirty-two";
    registerStandin(longName);
    AsioDriverList list;
    EXPECT_TRUE(list.open(longName.c_str()));
    EXPECT_FALSE(list.open(longName.substr(0, 31).c_str()));
    list.release();
}

TEST_F(AsioOutput, BuffersAreMadeInputsFirstAndOutputsAreNamed) {
    ASSERT_EQ(init(), ResultOk);
    EXPECT_STREQ(m_system->m_output->m_description.m_name, "Ovra ASIO Output");
    EXPECT_EQ(m_system->m_outputRate, 48000);
    EXPECT_EQ(state().m_bufferCount, 10);
    EXPECT_EQ(state().m_bufferSize, 256);
    EXPECT_EQ(state().m_started, 1);
    ASSERT_EQ(m_system->m_asioNameCount, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(std::string(m_system->m_asioNames[i]), "Out " + std::to_string(i + 1));
    int count = 0;
    ASSERT_EQ(m_system->getNumDrivers(&count), ResultOk);
    EXPECT_EQ(count, 1);
    release();
    EXPECT_EQ(state().m_instances, 0);
    EXPECT_EQ(state().m_bufferCount, 0);
}

float s_level = 0.5f;
OvraResult LevelRead (DspState *, float *, float * out, uint32_t length, int, int channels) {
    for (uint32_t i = 0; i < length * (uint32_t)channels; ++i)
        out[i] = s_level;
    return ResultOk;
}

// Each output channel gets the mix in its own sample type; a speaker map
// entry of 8 silences its channel.
TEST_F(AsioOutput, EachSampleTypeGetsTheMixAndSpeakerEightIsSilent) {
    struct Case {
        long type;
        double expected; // of full scale
    };
    const Case cases[] = { { ASIO_INT16, 0.5 }, { ASIO_INT24, 0.5 }, { ASIO_INT32, 0.5 }, { ASIO_FLOAT32, 0.5 }, { ASIO_FLOAT64, 0.5 }, { ASIO_INT32_16, 0.0 }, { 2, 0.5 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.type);
        m_config.m_outputs = 2;
        m_config.m_inputs = 0;
        m_config.m_types[0] = m_config.m_types[1] = c.type;
        ASSERT_EQ(init(), ResultOk);
        m_system->m_asioSpeakerMap[1] = 8;
        DspDescription d = {};
        d.m_channels = 2;
        d.m_read = LevelRead;
        auto * source = OvraNew<DSPI>();
        ASSERT_EQ(source->init(m_system, &d), ResultOk);
        source->m_flags |= OVRA_DSP_ACTIVE;
        ASSERT_EQ(m_system->m_channelGroupTarget->addInput(source, nullptr), ResultOk);
        m_switch(1);
        auto value = [&] (int k, int f) -> double {
            long type = c.type < 16 ? c.type + 16 : c.type;
            switch (type) {
                case ASIO_INT16:
                    return outputHalf<int16_t>(k, 1)[f] / 32768.0;
                case ASIO_INT24: {
                    const uint8_t * b = outputHalf<uint8_t>(k, 1) + 3 * f;
                    int32_t v = (int32_t)((uint32_t)b[0] << 8 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 24) >> 8;
                    return v / 8388608.0;
                }
                case ASIO_FLOAT32:
                    return outputHalf<float>(k, 1)[f];
                case ASIO_FLOAT64:
                    return outputHalf<double>(k, 1)[f];
                default:
                    return outputHalf<int32_t>(k, 1)[f] / 2147483648.0;
            }
        };
        // Past the mixer's ramp, at the end of the period.
        EXPECT_NEAR(value(0, 255), c.expected, 1e-4);
        EXPECT_EQ(value(1, 255), 0.0);
        if (c.type == ASIO_FLOAT64) {
            EXPECT_EQ(value(0, 255), (double)s_level); // the float widened exactly
        }
        source->release(true);
        release();
    }
}

// Without looping a recording stops after the ring's two periods; the
// inputs arrive as float, each in its own channel.
TEST_F(AsioOutput, RecordingFillsTheRingAndStopsUnlessLooping) {
    m_config.m_inputs = 2;
    m_config.m_outputs = 2;
    ASSERT_EQ(init(), ResultOk);
    const OutputDescription & d = m_system->m_output->m_description;
    OutputState * s = &m_system->m_output->m_state;
    int count = 0;
    ASSERT_EQ(d.m_getRecordNumDrivers(s, &count), ResultOk);
    EXPECT_EQ(count, 1);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    EXPECT_EQ(d.m_recordLock(s, 0, 8, &p1, &p2, &l1, &l2), ResultInternal); // no target yet
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    info.length = 4096 * 8;
    info.channels = 2;
    info.defaultFrequency = 48000;
    info.format = FormatPcmFloat;
    std::vector<float> data(4096 * 2, 0.0f);
    OvraSoundHandle sound = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, data.data(), ModeOpenMemory | ModeOpenRaw | ModeSoftware | Mode2d, &info, &sound), ResultOk);
    for (int loop : { 0, 1 }) {
        SCOPED_TRACE(loop);
        ASSERT_EQ(d.m_recordStart(s, 0, sound, loop), ResultOk);
        for (int half = 0; half < 2; ++half)
            for (int input = 0; input < 2; ++input)
                for (int f = 0; f < 256; ++f)
                    static_cast<int16_t *>(state().m_buffers[input][half])[f] = (int16_t)((input ? -1 : 1) * (half * 256 + f) * 16);
        uint32_t position = 9;
        for (int period = 0; period < 3; ++period) {
            m_switch(period & 1);
            ASSERT_EQ(d.m_getRecordPosition(s, &position), ResultOk);
        }
        EXPECT_EQ(position, loop ? 256u : 512u);
        ASSERT_EQ(d.m_recordLock(s, 0, 512 * 2 * 4, &p1, &p2, &l1, &l2), ResultOk);
        ASSERT_EQ(l1, 4096u);
        const float * ring = static_cast<const float *>(p1);
        for (int f = 0; f < 512; ++f) {
            // Looping, the third period wrote the first half again alike.
            EXPECT_EQ(ring[2 * f], (float)(f * 16) / 32768.0f) << f;
            EXPECT_EQ(ring[2 * f + 1], -(float)(f * 16) / 32768.0f) << f;
        }
        EXPECT_EQ(d.m_recordLock(s, 4096, 8, &p1, &p2, &l1, &l2), ResultInvalidParameter);
        EXPECT_EQ(p1, nullptr);
    }
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(AsioOutput, DriverRefusalsAndNoDriverAreErrors) {
    struct Case {
        const char * name;
        bool failInit, failBuffers, failStart;
        OvraResult expected;
    };
    const Case cases[] = {
        { "init", true, false, false, ResultOutputInit },
        { "buffers", false, true, false, ResultOutputCreateBuffer },
        { "start", false, false, true, ResultOutputDriverCall },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        m_config.m_failInit = c.failInit;
        m_config.m_failCreateBuffers = c.failBuffers;
        m_config.m_failStart = c.failStart;
        EXPECT_EQ(init(), c.expected);
        release();
        EXPECT_EQ(state().m_instances, 0);
    }
    m_config = { "Ovra Stand-in", 2, 2, {}, 256, 48000.0, false, false, false, true, false };
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, STANDIN_KEY);
    EXPECT_EQ(init(), ResultOutputInit);
    uint32_t caps = 0;
    EXPECT_EQ(m_system->m_output->m_description.m_getDriverCaps(&m_system->m_output->m_state, 0, &caps), ResultOutputNoDrivers);
}

// Switching each period on its own thread, the driver keeps the system's
// mix moving in real time.
TEST_F(AsioOutput, TheDriversSwitchesMixInRealTime) {
    m_config.m_outputs = 2;
    m_config.m_autoSwitch = true;
    ASSERT_EQ(init(), ResultOk);
    for (int i = 0; i < 300 && m_system->m_sampleClock < 4096; ++i)
        Sleep(5);
    EXPECT_GE(m_system->m_sampleClock, 4096u);
    EXPECT_GT(state().m_switches, 0);
    EXPECT_GT(state().m_outputReadyCalls, 0);
    release();
    EXPECT_EQ(state().m_instances, 0);
}

} // namespace
