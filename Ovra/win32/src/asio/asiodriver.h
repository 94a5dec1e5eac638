// The interface an ASIO driver's COM object offers, in its published slot
// order, and the records its calls take. Every record is 32-bit aligned
// and little-endian on this platform.
#pragma once
#include <cstdint>
#include <windows.h>

#include <unknwn.h>

namespace ovra {

using AsioBool = long;
using AsioError = long;
using AsioSampleRate = double;

constexpr AsioError ASIO_OK = 0;
// A success value that is not zero: a result compared with ASIO_OK alone would take it for a
// failure.
constexpr AsioError ASIO_SUCCESS = 0x3f4847a0;
constexpr AsioError ASIO_NOT_PRESENT = -1000;
constexpr AsioError ASIO_INVALID_PARAMETER = -998;
// This code and the two below come from AsioDriverList itself, for a null name buffer, a second
// open of the same entry and an unknown id.
constexpr AsioError ASIO_NULL_ARGUMENT = -5001;
constexpr AsioError ASIO_ALREADY_OPEN = -5002;
constexpr AsioError ASIO_NO_SUCH_DRIVER = -5003;

// A 64-bit count in two 32-bit halves.
struct AsioSamples {
    // The high half comes first, so on this little-endian platform the record cannot be read as
    // one uint64_t. The value is high * 2^32 + low: halves 1 and 5 make 4294967301.
    uint32_t m_high;
    uint32_t m_low;
};

struct AsioDriverInfo {
    long m_asioVersion;
    long m_driverVersion;
    char m_name[32];
    char m_errorMessage[124];
    // Set by the caller before asioInit, which hands it to the driver's init.
    void * m_systemReference;
};
// The pointer changes the size, so only 32-bit builds check it: 4 + 4 + 32 + 124 + 4 = 168.
static_assert(sizeof(void *) != 4 || sizeof(AsioDriverInfo) == 168);

// The caller sets the channel number and the direction to choose a channel; the driver fills in
// the rest.
struct AsioChannelInfo {
    long m_channel;
    AsioBool m_isInput;
    AsioBool m_isActive;
    long m_channelGroup;
    long m_sampleType;
    char m_name[32];
};
// No pointer inside, so this holds for both pointer sizes: five 4-byte fields and 32 characters.
static_assert(sizeof(AsioChannelInfo) == 52);

struct AsioBufferInfo {
    AsioBool m_isInput;
    long m_channel;
    // The two halves of a double buffer; the index given to a buffer switch says which one the
    // host handles now.
    void * m_buffers[2];
};
static_assert(sizeof(void *) != 4 || sizeof(AsioBufferInfo) == 16);

// The host's time record: the position and clock of a buffer switch.
struct AsioTimeInfo {
    double m_speed;
    AsioSamples m_systemTime;
    AsioSamples m_samplePosition;
    AsioSampleRate m_sampleRate;
    uint32_t m_flags;
    char m_reserved[12];
};

// None of these functions receives a user pointer, so the host has to reach its own state some
// other way, such as through a static.
struct AsioCallbacks {
    void (*m_bufferSwitch)(long index, AsioBool processNow);
    void (*m_sampleRateChanged)(AsioSampleRate rate);
    long (*m_message)(long selector, long value, void * message, double * opt);
    AsioTimeInfo * (*m_bufferSwitchTimeInfo)(AsioTimeInfo * params, long index, AsioBool processNow);
};

// Sample types: big-endian 0-11 as their little-endian 16-27.
constexpr long ASIO_INT16 = 16;
constexpr long ASIO_INT24 = 17;
constexpr long ASIO_INT32 = 18;
constexpr long ASIO_FLOAT32 = 19;
constexpr long ASIO_FLOAT64 = 20;
// This type and the next use 32-bit containers with 16 and 24 valid bits, so the step between
// samples stays 4 bytes.
constexpr long ASIO_INT32_16 = 24;
constexpr long ASIO_INT32_24 = 27;

// The order of the methods is the binary contract: they follow the three slots of IUnknown, and
// moving, adding or removing one makes calls land in the wrong driver function. They carry no
// calling convention keyword, because 32-bit drivers expect the plain member call.
class IAsioDriver : public IUnknown {
public:
    // Answers a truth value, not an AsioError: nonzero is success here, while 0 is success for
    // start.
    virtual AsioBool init (void * systemReference) = 0;
    // No size is passed, so the caller must bring enough room; asioInit gives 128 bytes.
    virtual void getDriverName (char * name) = 0;
    virtual long getDriverVersion () = 0;
    virtual void getErrorMessage (char * message) = 0;
    virtual AsioError start () = 0;
    virtual AsioError stop () = 0;
    virtual AsioError getChannels (long * inputs, long * outputs) = 0;
    virtual AsioError getLatencies (long * input, long * output) = 0;
    virtual AsioError getBufferSize (long * minimum, long * maximum, long * preferred, long * granularity) = 0;
    virtual AsioError canSampleRate (AsioSampleRate rate) = 0;
    virtual AsioError getSampleRate (AsioSampleRate * rate) = 0;
    virtual AsioError setSampleRate (AsioSampleRate rate) = 0;
    virtual AsioError getClockSources (void * clocks, long * count) = 0;
    virtual AsioError setClockSource (long reference) = 0;
    virtual AsioError getSamplePosition (AsioSamples * position, AsioSamples * systemTime) = 0;
    virtual AsioError getChannelInfo (AsioChannelInfo * info) = 0;
    virtual AsioError createBuffers (AsioBufferInfo * infos, long count, long size, AsioCallbacks * callbacks) = 0;
    virtual AsioError disposeBuffers () = 0;
    virtual AsioError controlPanel () = 0;
    virtual AsioError future (long selector, void * options) = 0;
    virtual AsioError outputReady () = 0;
};

} // namespace ovra
