// The ASIO drivers the registry announces, the one the process has open,
// and the host functions that forward to it (-1000 while none is open).
#pragma once
#include "Ovra/win32/src/asio/asiodriver.h"
#include <cstdint>

namespace ovra {

constexpr int ASIO_NAME_CHARS = 128;

struct AsioDriverEntry {
    int32_t m_id;
    CLSID m_clsid;
    char m_name[ASIO_NAME_CHARS];
    IAsioDriver * m_driver;
    AsioDriverEntry * m_next;
};

class AsioDriverList {
public:
    // Built from the registry's announced drivers whose class is installed
    // with a server file that exists; ids are their consecutive positions.
    AsioDriverList();
    ~AsioDriverList();
    AsioDriverList(const AsioDriverList &) = delete;
    AsioDriverList & operator= (const AsioDriverList &) = delete;

    int getCount () const { return m_count; }
    // The name, cut to size - 4 characters and "..." when it does not fit;
    // only what fits is written to a buffer under 4.
    AsioError getName (int id, char * buffer, int size) const;
    // Opens the driver of that whole name as the current one, closing the
    // one before; when it fails, the one before is opened again.
    bool open (const char * name);
    void closeCurrent ();
    void release ();
    int current () const { return m_current; }

private:
    AsioDriverEntry * find (int id) const;
    AsioError openId (int id);

    AsioDriverEntry * m_first = nullptr;
    int32_t m_count = 0;
    int32_t m_current = -1;
    bool m_comInitialised = false;
};

// The host layer over the current driver.
AsioError asioInit (AsioDriverInfo * info);
AsioError asioExit ();
AsioError asioStart ();
AsioError asioStop ();
AsioError asioGetChannels (long * inputs, long * outputs);
AsioError asioGetBufferSize (long * minimum, long * maximum, long * preferred, long * granularity);
AsioError asioGetSampleRate (AsioSampleRate * rate);
AsioError asioGetSamplePosition (AsioSamples * position, AsioSamples * systemTime);
AsioError asioGetChannelInfo (AsioChannelInfo * info);
AsioError asioCreateBuffers (AsioBufferInfo * infos, long count, long size, AsioCallbacks * callbacks);
AsioError asioDisposeBuffers ();
AsioError asioOutputReady ();

} // namespace ovra
