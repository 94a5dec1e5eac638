// "Ovra WinMM Output": the multimedia wave-out device playing one looping
// header over the whole ring of DSP blocks, which the mixer thread fills
// behind the play cursor; and wave-in recording into a ring of 100 blocks
// of 5 ms, re-queued by the "Ovra Record thread".
#include "Ovra/win32/src/ovra_output_winmm.h"
#include "Ovra/src/ovra_format.h"
#include "Ovra/src/ovra_output_builtin.h"
#include "Ovra/src/ovra_sound_sample.h"
#include "Ovra/src/ovra_systemi.h"
#include <windows.h>

#include <mmreg.h>
#include <mmsystem.h>
#include <objbase.h>

#include <cstring>
#include <new>

namespace ovra {

namespace {

// 100 blocks of 5 ms make a ring of half a second. Block numbers are running counts taken modulo
// this.
constexpr int WINMM_RECORD_BLOCKS = 100;
constexpr uint32_t WINMM_RECORD_BLOCK_MS = 5;

// A wave header with the memory it describes. The driver holds on to a queued header's address, so
// headers live in the output's state and must not move or be cleared while queued.
struct WinmmHeader {
    WAVEHDR m_header;
    void * m_data;
};

// The output's own state after the output base: zero is its state before
// anything ran.
struct OutputWinMM {
    // Whether this output owes a CoUninitialize, and on which thread; COM counts its
    // initialisations per thread.
    bool m_comInitialised;
    DWORD m_comThread;
    HWAVEOUT m_waveOut;
    uint32_t m_playing;
    uint8_t * m_ring;
    uint32_t m_ringBytes;
    uint32_t m_frameBytes;
    // 0 until the ring is allocated, then 1. UnprepareHeaders and Start loop by it, so a device
    // whose opening failed early has no header touched.
    int32_t m_headerCount;
    WinmmHeader m_headers[1];
    // The device's byte count widened across its 32-bit wrap.
    uint32_t m_lastBytes;
    uint64_t m_playedBytes;
    // Recording.
    HWAVEIN m_waveIn;
    Thread * m_recordThread;
    // Read by the driver's callback without the lock, hence volatile and changed with
    // InterlockedExchange.
    volatile LONG m_recording;
    // Running count of filled blocks the record thread has dealt with; it follows m_completed and
    // never passes it.
    uint32_t m_requeued;
    // Running count of blocks the device has filled since the start, raised by the callback alone.
    // The record position is derived from it.
    volatile LONG m_completed;
    WinmmHeader m_recordHeaders[WINMM_RECORD_BLOCKS];
    uint8_t * m_recordRing;
    uint32_t m_recordBlockBytes;
    uint32_t m_recordBlockAlign;
    uint32_t m_recordRingFrames;
    // Held while headers are queued or the device is reset and closed.
    bool m_recordLockMade;
    CRITICAL_SECTION m_recordLock;
};

OutputWinMM * State (OutputState * state) {
    return static_cast<OutputWinMM *>(OutputPluginState(state));
}

// The first field is the plain wave format tag, 1 for PCM and 3 for IEEE float; the remaining
// fields are the same in both.
const GUID s_subtypePcm = { 0x00000001, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };
const GUID s_subtypeFloat = { 0x00000003, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };

// Bits per sample of a format number from 1 to 5. Any other number gives 0, which OpenDevice and
// RecordStart take as a format they cannot use.
int BitsOf (int format) {
    static const int s_bits[] = { 0, 8, 16, 24, 32, 32 };
    return format >= 1 && format <= 5 ? s_bits[format] : 0;
}

} // namespace

WAVEFORMATEXTENSIBLE WinmmWaveFormat (int format, int channels, int rate, bool extensible) {
    WAVEFORMATEXTENSIBLE wave = {};
    const int bits = BitsOf(format);
    // The plain header is kept for 8 and 16 bits in mono or stereo. Wider samples or more channels
    // need the extensible form whatever the caller asked for.
    extensible = extensible || bits > 16 || channels > 2;
    wave.Format.wFormatTag = extensible ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
    wave.Format.nChannels = (WORD)channels;
    wave.Format.nSamplesPerSec = (DWORD)rate;
    wave.Format.wBitsPerSample = (WORD)bits;
    // Bytes in one frame over all channels: 24 bits in stereo give 24 * 2 / 8 = 6.
    wave.Format.nBlockAlign = (WORD)(bits * channels / 8);
    wave.Format.nAvgBytesPerSec = wave.Format.nBlockAlign * (DWORD)rate;
    if (extensible) {
        // The bytes that WAVEFORMATEXTENSIBLE adds after its WAVEFORMATEX part; drivers read the
        // extra fields only if this says they are there.
        wave.Format.cbSize = 22;
        wave.Samples.wValidBitsPerSample = (WORD)bits;
        wave.dwChannelMask = 0;
        wave.SubFormat = format == FormatPcmFloat ? s_subtypeFloat : s_subtypePcm;
    }
    return wave;
}

// Widens the device's 32-bit byte count by adding the unsigned difference since the last call.
// From 0xFFFFFF00 to 0x100 the difference is 0x200, so 512 bytes are added across the wrap, 128
// frames of 4 bytes. It must be called at least once in every 2^32 bytes played, about 6.7 hours
// of 16-bit stereo at 44.1 kHz, or a whole turn is lost.
uint32_t WinmmFramesPlayed (uint32_t * ioLastBytes, uint64_t * ioPlayedBytes, uint32_t bytes, uint32_t frameBytes, uint32_t ringFrames) {
    *ioPlayedBytes += (uint32_t)(bytes - *ioLastBytes);
    *ioLastBytes = bytes;
    if (frameBytes == 0 || ringFrames == 0)
        return 0;
    const uint64_t frames = *ioPlayedBytes / frameBytes;
    // The result wraps at a multiple of the ring's length, so the position modulo the ring runs on
    // without a jump. For a ring of 3000 frames the span is 4294965000 and not 2^32, which would
    // leave a remainder of 2296.
    const uint64_t span = 0x100000000ull / ringFrames * ringFrames;
    return (uint32_t)(frames % span);
}

// Gives a stretch of the ring as one piece, or as two if it runs past the end. In a ring of 1000
// bytes, offset 900 and length 200 give 100 bytes at 900 and 100 at the start. The second pair of
// outputs is optional, and a caller that leaves it out is not told of the wrapped part.
OvraResult WinmmRecordSplit (uint8_t * ring, uint32_t ringBytes, uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    if (!outPtr1 || !outLen1)
        return ResultInvalidParameter;
    *outPtr1 = nullptr;
    *outLen1 = 0;
    if (outPtr2)
        *outPtr2 = nullptr;
    if (outLen2)
        *outLen2 = 0;
    // The outputs are cleared before this test, so a refused call leaves no old pointer with the
    // caller. A null ring means no recording is set up.
    if (!ring || offset >= ringBytes)
        return ResultInvalidParameter;
    // A request longer than the ring is cut to one full turn, so the two pieces never overlap.
    if (length > ringBytes)
        length = ringBytes;
    *outPtr1 = ring + offset;
    if (offset + length <= ringBytes) {
        *outLen1 = length;
        return ResultOk;
    }
    *outLen1 = ringBytes - offset;
    if (outPtr2)
        *outPtr2 = ring;
    if (outLen2)
        *outLen2 = offset + length - ringBytes;
    return ResultOk;
}

namespace {

OvraResult GetNumDrivers (OutputState *, int * outCount) {
    if (!outCount)
        return ResultInvalidParameter;
    *outCount = (int)waveOutGetNumDevs();
    return ResultOk;
}

// With no room for a name it returns ResultOk before the index is looked at; otherwise an index
// the system does not know is refused.
OvraResult GetDriverName (OutputState *, int index, char * name, int nameLength) {
    if (!name || nameLength <= 0)
        return ResultOk;
    WAVEOUTCAPSA caps = {};
    if (waveOutGetDevCapsA((UINT_PTR)index, &caps, sizeof(caps)) != MMSYSERR_NOERROR)
        return ResultInvalidParameter;
    OutputCopyDriverName(caps.szPname, name, nameLength);
    return ResultOk;
}

// The formats the device opens with at 44.1 kHz, each its caps bit.
OvraResult GetDriverCaps (OutputState *, int index, uint32_t * outCaps) {
    if (!outCaps)
        return ResultInvalidParameter;
    struct Trial {
        int format, channels;
        uint32_t bit;
    };
    static const Trial s_trials[] = { { FormatPcm16, 8, 0x4 }, { FormatPcm8, 2, 0x8 }, { FormatPcm16, 2, 0x10 }, { FormatPcm24, 2, 0x20 }, { FormatPcm32, 2, 0x40 }, { FormatPcmFloat, 2, 0x80 } };
    // Each format is tried by really opening the device and closing it at once, so a device that
    // cannot be opened now adds no bits. The bits are ORed in, and what the caller had in *outCaps
    // stays.
    for (const Trial & t : s_trials) {
        WAVEFORMATEXTENSIBLE wave = WinmmWaveFormat(t.format, t.channels, 44100, false);
        HWAVEOUT device = nullptr;
        if (waveOutOpen(&device, (UINT)index, &wave.Format, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR) {
            waveOutClose(device);
            *outCaps |= t.bit;
        }
    }
    return ResultOk;
}

// Needs the device still open and already reset, since a header still in the queue cannot be
// unprepared. Clearing the flag and the loop count leaves nothing for a second call to do.
void UnprepareHeaders (OutputWinMM * s) {
    for (int i = 0; i < s->m_headerCount; ++i) {
        WAVEHDR & h = s->m_headers[i].m_header;
        if (s->m_waveOut && (h.dwFlags & WHDR_PREPARED))
            waveOutUnprepareHeader(s->m_waveOut, &h, sizeof(h));
        h.dwFlags &= ~WHDR_PREPARED;
        h.dwLoops = 0;
    }
}

// The order matters: the reset takes the looping header back from the device, then the header is
// unprepared, then the ring it pointed to is freed, and the device is closed last. Each step
// checks for its object, so this also cleans up after an OpenDevice that stopped halfway.
OvraResult Close (OutputState * state) {
    OutputWinMM * s = State(state);
    if (s->m_waveOut)
        waveOutReset(s->m_waveOut);
    UnprepareHeaders(s);
    s->m_headerCount = 0;
    if (s->m_ring)
        OVRA_FREE(s->m_ring);
    s->m_ring = nullptr;
    s->m_ringBytes = 0;
    if (s->m_waveOut)
        waveOutClose(s->m_waveOut);
    s->m_waveOut = nullptr;
    s->m_playing = 0;
    // COM is left as it was on the thread that initialised it.
    if (s->m_comInitialised && s->m_comThread == GetCurrentThreadId()) {
        CoUninitialize();
        s->m_comInitialised = false;
    }
    return ResultOk;
}

// Opens the device and prepares one header over the whole ring, but plays nothing until Start. On
// an error it returns with whatever it had made so far, and Init passes that on to Close.
OvraResult OpenDevice (OutputState * state, int driver, int * ioRate, int outputChannels, int * ioFormat, int dspBufferLength, int dspBufferCount) {
    OutputWinMM * s = State(state);
    if (!ioRate || !ioFormat || BitsOf(*ioFormat) == 0 || outputChannels <= 0 || dspBufferLength <= 0 || dspBufferCount <= 0)
        return ResultInvalidParameter;
    if (!s->m_comInitialised) {
        HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // S_FALSE means COM was already initialised on this thread, but the call still counts and
        // needs its own CoUninitialize. Other results, such as a different threading model, add
        // nothing to undo.
        s->m_comInitialised = hr == S_OK || hr == S_FALSE;
        s->m_comThread = GetCurrentThreadId();
    }
    WAVEFORMATEXTENSIBLE wave = WinmmWaveFormat(*ioFormat, outputChannels, *ioRate, false);
    MMRESULT opened = waveOutOpen(&s->m_waveOut, driver < 0 ? WAVE_MAPPER : (UINT)driver, &wave.Format, 0, 0, CALLBACK_NULL);
    if (opened != MMSYSERR_NOERROR) {
        s->m_waveOut = nullptr;
        return opened == WAVERR_BADFORMAT ? ResultFormat : opened == MMSYSERR_ALLOCATED ? ResultOutputAllocated
                                                                                        : ResultOutputInit;
    }
    uint32_t bytes = 0;
    OvraResult result = FormatSamplesToBytes((uint32_t)*ioFormat, (uint32_t)outputChannels, (uint32_t)dspBufferLength * (uint32_t)dspBufferCount, &bytes);
    // The product above is taken in 32 bits, so it is checked again in 64: 65536 * 65537 frames
    // would wrap to 65536 and get a ring far too small.
    if (result == ResultOk && ((uint64_t)dspBufferLength * (uint64_t)dspBufferCount > 0xFFFFFFFFull || bytes == 0))
        result = ResultInvalidParameter;
    if (result != ResultOk)
        return result;
    s->m_ring = static_cast<uint8_t *>(OVRA_ALLOC(bytes));
    if (!s->m_ring)
        return ResultOutOfMemory;
    std::memset(s->m_ring, 0, bytes);
    s->m_ringBytes = bytes;
    s->m_frameBytes = wave.Format.nBlockAlign;
    s->m_lastBytes = 0;
    s->m_playedBytes = 0;
    s->m_headerCount = 1;
    WinmmHeader & header = s->m_headers[0];
    header = {};
    header.m_data = s->m_ring;
    header.m_header.lpData = reinterpret_cast<LPSTR>(s->m_ring);
    header.m_header.dwBufferLength = bytes;
    // Both loop flags on one header make the device repeat this buffer by itself, so it is written
    // once in Start and never queued again.
    header.m_header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    header.m_header.dwLoops = 0xFFFFFFFFu;
    if (waveOutPrepareHeader(s->m_waveOut, &header.m_header, sizeof(header.m_header)) != MMSYSERR_NOERROR) {
        s->m_playing = 0;
        return ResultOutputCreateBuffer;
    }
    return ResultOk;
}

// A refused init leaves nothing open: the system closes only an output
// whose init succeeded.
OvraResult Init (OutputState * state, int driver, uint32_t, int * ioRate, int outputChannels, int * ioFormat, int dspBufferLength, int dspBufferCount, void *) {
    OvraResult result = OpenDevice(state, driver, ioRate, outputChannels, ioFormat, dspBufferLength, dspBufferCount);
    if (result != ResultOk)
        Close(state);
    return result;
}

OvraResult GetHandle (OutputState * state, void ** outHandle) {
    if (!outHandle)
        return ResultInvalidParameter;
    *outHandle = State(state)->m_waveOut;
    return ResultOk;
}

// The frames played, from the device's byte count widened to 64 bits so
// that neither its 32-bit wrap nor a product of it makes the mixer's block
// jump; handed out modulo the largest multiple of the ring that fits.
OvraResult GetPosition (OutputState * state, uint32_t * outPosition) {
    if (!outPosition)
        return ResultInvalidParameter;
    OutputWinMM * s = State(state);
    *outPosition = 0;
    // With no open device the position is 0 and not an error.
    if (!s->m_waveOut || !s->m_frameBytes)
        return ResultOk;
    MMTIME time = {};
    time.wType = TIME_BYTES;
    if (waveOutGetPosition(s->m_waveOut, &time, sizeof(time)) != MMSYSERR_NOERROR)
        return ResultOutputDriverCall;
    uint32_t bytes = time.u.cb;
    // A driver may answer in another unit than the one asked for and says so in wType. Sample
    // counts are turned into bytes; if the product wraps at 32 bits, WinmmFramesPlayed takes that
    // like the wrap of a byte count.
    if (time.wType == TIME_SAMPLES)
        bytes = time.u.sample * s->m_frameBytes;
    *outPosition = WinmmFramesPlayed(&s->m_lastBytes, &s->m_playedBytes, bytes, s->m_frameBytes, s->m_ringBytes / s->m_frameBytes);
    return ResultOk;
}

OvraResult Lock (OutputState * state, uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    if (!outPtr1 || !outLen1)
        return ResultInvalidParameter;
    OutputWinMM * s = State(state);
    return OutputSplitRing(s->m_ring, s->m_ringBytes, offset, length, outPtr1, outPtr2, outLen1, outLen2);
}

// Starts the mixer thread, then hands the prepared header to the device, whose loop count keeps it
// going round the ring.
OvraResult Start (OutputState * state) {
    OutputWinMM * s = State(state);
    if (!s->m_waveOut)
        return ResultNotInitialised;
    OvraResult result = OutputStartMixerThread(OutputFromState(state));
    if (result != ResultOk)
        return result;
    s->m_playing = 1;
    for (int i = 0; i < s->m_headerCount; ++i) {
        if (waveOutWrite(s->m_waveOut, &s->m_headers[i].m_header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            s->m_playing = 0;
            return ResultOutputDriverCall;
        }
    }
    return ResultOk;
}

OvraResult Stop (OutputState * state) {
    OutputWinMM * s = State(state);
    // The mixer thread ends first, so it is not following the play cursor when the reset takes the
    // device's position back to zero. The header stays prepared, and the ring stays allocated
    // until Close.
    OutputStopMixerThread(OutputFromState(state));
    s->m_playing = 0;
    if (s->m_waveOut)
        waveOutReset(s->m_waveOut);
    return ResultOk;
}

OvraResult GetRecordNumDrivers (OutputState *, int * outCount) {
    if (!outCount)
        return ResultInvalidParameter;
    *outCount = (int)waveInGetNumDevs();
    return ResultOk;
}

// The last parameter, an identifier in other outputs, is ignored and nothing is written to it.
OvraResult GetRecordDriverInfo (OutputState *, int index, char * name, int nameLength, void *) {
    if (!name || nameLength <= 0)
        return ResultOk;
    WAVEINCAPSA caps = {};
    if (waveInGetDevCapsA((UINT_PTR)index, &caps, sizeof(caps)) != MMSYSERR_NOERROR)
        return ResultInvalidParameter;
    OutputCopyDriverName(caps.szPname, name, nameLength);
    return ResultOk;
}

// Counts a filled block and wakes the record thread; nothing once the
// recording is being stopped.
void CALLBACK RecordCallback (HWAVEIN, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
    auto * s = reinterpret_cast<OutputWinMM *>(instance);
    // Takes no lock on purpose: RecordStop holds it during waveInReset, which hands back the
    // queued buffers through this callback, and waiting here could block both. Those buffers are
    // not counted, because m_recording is already 0.
    if (message != WIM_DATA || !s || !s->m_recording)
        return;
    // Counted before the wake, so the thread finds the new block when it looks.
    InterlockedIncrement(&s->m_completed);
    if (s->m_recordThread)
        s->m_recordThread->wake();
}

// Keeps 99 blocks queued: each block filled goes back into the queue once
// the next one has been filled.
void RecordBody (void * user) {
    auto * s = static_cast<OutputWinMM *>(user);
    EnterCriticalSection(&s->m_recordLock);
    // Loops because one wake may stand for several filled blocks. The recording flag and device
    // are tested under the lock, so no header is queued on a device that RecordStop has closed.
    while (s->m_recording && s->m_waveIn && s->m_requeued < (uint32_t)s->m_completed) {
        const int block = (int)(s->m_requeued % WINMM_RECORD_BLOCKS);
        WAVEHDR & filled = s->m_recordHeaders[block].m_header;
        waveInUnprepareHeader(s->m_waveIn, &filled, sizeof(WAVEHDR));
        // The block before the filled one goes back, so the newest filled block stays out of the
        // queue for a reader. At the start block 99 is the one left out: when block 0 fills, 99 is
        // queued, and when block 1 fills, 0 is queued.
        WAVEHDR & before = s->m_recordHeaders[block == 0 ? WINMM_RECORD_BLOCKS - 1 : block - 1].m_header;
        before.dwFlags = 0;
        if (waveInPrepareHeader(s->m_waveIn, &before, sizeof(WAVEHDR)) == MMSYSERR_NOERROR)
            waveInAddBuffer(s->m_waveIn, &before, sizeof(WAVEHDR));
        ++s->m_requeued;
    }
    LeaveCriticalSection(&s->m_recordLock);
}

// The device is reset and closed before the record thread stops: the
// device's callback may wake the thread until the close returns.
OvraResult RecordStop (OutputState * state) {
    OutputWinMM * s = State(state);
    // The lock is made by the first RecordStart, so without it nothing was ever recorded and there
    // is nothing to stop.
    if (!s->m_recordLockMade)
        return ResultOk;
    EnterCriticalSection(&s->m_recordLock);
    // Cleared before the reset, so that the callback ignores the buffers the reset returns and
    // RecordBody stops queuing.
    InterlockedExchange(&s->m_recording, 0);
    if (s->m_waveIn) {
        waveInReset(s->m_waveIn);
        for (WinmmHeader & h : s->m_recordHeaders)
            if (h.m_header.dwFlags & WHDR_PREPARED)
                waveInUnprepareHeader(s->m_waveIn, &h.m_header, sizeof(WAVEHDR));
        waveInClose(s->m_waveIn);
        s->m_waveIn = nullptr;
    }
    LeaveCriticalSection(&s->m_recordLock);
    // Done outside the lock, because RecordBody takes it and a stop that waits for the body would
    // never return.
    if (s->m_recordThread) {
        s->m_recordThread->stop();
        OvraDelete(s->m_recordThread);
        s->m_recordThread = nullptr;
    }
    // Only now are the headers and the ring out of use, with the device closed and the thread
    // gone.
    for (WinmmHeader & h : s->m_recordHeaders)
        h = {};
    if (s->m_recordRing)
        OVRA_FREE(s->m_recordRing);
    s->m_recordRing = nullptr;
    return ResultOk;
}

// Records in the format, channels and rate of the target sound, which must be a SoundSample with
// its sample present. The captured data goes into the output's own ring, to be read through
// RecordLock. After the device is opened, every failure goes through RecordStop, which undoes
// whatever part was set up.
OvraResult RecordStart (OutputState * state, int index, void * target, int) {
    auto * sound = static_cast<SoundI *>(target);
    auto * sample = dynamic_cast<SoundSample *>(sound);
    if (!sound || !sample || !sample->m_sample)
        return ResultInvalidParameter;
    const int format = (int)sound->m_format;
    const int channels = sound->m_channels;
    const int rate = (int)sound->m_defaultFrequency;
    if (BitsOf(format) == 0 || channels < 1 || rate <= 0)
        return ResultFormat;
    OutputWinMM * s = State(state);
    if (!s->m_recordLockMade) {
        InitializeCriticalSection(&s->m_recordLock);
        s->m_recordLockMade = true;
    }
    // A recording already running is ended first, since the headers, the ring and the counters
    // below are used anew.
    RecordStop(state);
    WAVEFORMATEXTENSIBLE wave = WinmmWaveFormat(format, channels, rate, true);
    // Whole frames only: 44100 Hz gives 220 frames a block and 22000 in the ring. A rate below 200
    // Hz gives 0 frames and is refused below.
    const uint32_t blockFrames = (uint32_t)rate * WINMM_RECORD_BLOCK_MS / 1000;
    s->m_recordBlockAlign = wave.Format.nBlockAlign;
    s->m_recordBlockBytes = blockFrames * s->m_recordBlockAlign;
    s->m_recordRingFrames = blockFrames * WINMM_RECORD_BLOCKS;
    if (s->m_recordBlockBytes == 0)
        return ResultFormat;
    MMRESULT opened = waveInOpen(&s->m_waveIn, index < 0 ? WAVE_MAPPER : (UINT)index, &wave.Format, reinterpret_cast<DWORD_PTR>(&RecordCallback), reinterpret_cast<DWORD_PTR>(s), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        s->m_waveIn = nullptr;
        return opened == MMSYSERR_ALLOCATED ? ResultOutputAllocated : opened == WAVERR_BADFORMAT ? ResultOutputFormat
                                                                                                 : ResultOutputCreateBuffer;
    }
    const uint32_t ringBytes = s->m_recordBlockBytes * WINMM_RECORD_BLOCKS;
    s->m_recordRing = static_cast<uint8_t *>(OVRA_ALLOC(ringBytes));
    if (!s->m_recordRing) {
        RecordStop(state);
        return ResultOutOfMemory;
    }
    std::memset(s->m_recordRing, 0, ringBytes);
    for (int i = 0; i < WINMM_RECORD_BLOCKS; ++i) {
        WinmmHeader & h = s->m_recordHeaders[i];
        h = {};
        h.m_data = s->m_recordRing + (size_t)i * s->m_recordBlockBytes;
        h.m_header.lpData = static_cast<LPSTR>(h.m_data);
        h.m_header.dwBufferLength = s->m_recordBlockBytes;
        h.m_header.dwUser = (DWORD_PTR)i;
    }
    s->m_requeued = 0;
    s->m_completed = 0;
    // One block fewer than the ring holds is queued; RecordBody queues the last one when the first
    // fills.
    for (int i = 0; i < WINMM_RECORD_BLOCKS - 1; ++i) {
        WAVEHDR & h = s->m_recordHeaders[i].m_header;
        if (waveInPrepareHeader(s->m_waveIn, &h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR || waveInAddBuffer(s->m_waveIn, &h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            RecordStop(state);
            return ResultOutputCreateBuffer;
        }
    }
    // The thread exists before the device starts, so the first filled block has something to wake.
    s->m_recordThread = OvraNew<Thread>();
    OvraResult result = s->m_recordThread ? s->m_recordThread->start("Ovra Record thread", RecordBody, s, 3, 0, true, 0) : ResultOutOfMemory;
    if (result != ResultOk) {
        RecordStop(state);
        return result;
    }
    // Set before waveInStart: a block filled while this is 0 would not be counted, and the
    // position would lag behind the device from then on.
    InterlockedExchange(&s->m_recording, 1);
    if (waveInStart(s->m_waveIn) != MMSYSERR_NOERROR) {
        RecordStop(state);
        return ResultRecordStart;
    }
    return ResultOk;
}

// The frame after the last block filled, moving in whole blocks: with 250 blocks of 220 frames
// done, 250 % 100 * 220 = 11000. Before any recording the frame size is 0, which is refused here
// rather than divided by.
OvraResult GetRecordPosition (OutputState * state, uint32_t * outPosition) {
    if (!outPosition)
        return ResultInvalidParameter;
    OutputWinMM * s = State(state);
    if (!s->m_recordBlockAlign)
        return ResultInternal;
    *outPosition = ((uint32_t)s->m_completed % WINMM_RECORD_BLOCKS) * s->m_recordBlockBytes / s->m_recordBlockAlign;
    return ResultOk;
}

OvraResult RecordLock (OutputState * state, uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    OutputWinMM * s = State(state);
    // Offsets and lengths are in bytes here, while GetRecordPosition counts frames. With no
    // recording the ring is null and the split refuses the call.
    return WinmmRecordSplit(s->m_recordRing, s->m_recordBlockBytes * WINMM_RECORD_BLOCKS, offset, length, outPtr1, outPtr2, outLen1, outLen2);
}

// Recording ends with the output.
OvraResult CloseAll (OutputState * state) {
    OutputWinMM * s = State(state);
    // Runs before the lock is deleted, because it enters it. With m_recordLockMade cleared
    // afterwards, a later RecordStop returns at once and a later RecordStart makes a new lock.
    RecordStop(state);
    if (s->m_recordLockMade)
        DeleteCriticalSection(&s->m_recordLock);
    s->m_recordLockMade = false;
    return Close(state);
}

OutputDescription MakeDescription () {
    OutputDescription d = {};
    d.m_name = "Ovra WinMM Output";
    d.m_version = OVRA_OUTPUT_VERSION;
    d.m_polling = 1;
    d.m_type = 7;
    // The size covers the output base and the OutputWinMM behind it, which State finds again from
    // the OutputState.
    d.m_size = (uint32_t)(OVRA_OUTPUT_PLUGIN_OFFSET + sizeof(OutputWinMM));
    d.m_getNumDrivers = GetNumDrivers;
    d.m_getDriverName = GetDriverName;
    d.m_getDriverCaps = GetDriverCaps;
    d.m_init = Init;
    d.m_close = CloseAll;
    d.m_getHandle = GetHandle;
    d.m_getPosition = GetPosition;
    d.m_lock = Lock;
    d.m_start = Start;
    d.m_stop = Stop;
    d.m_getRecordNumDrivers = GetRecordNumDrivers;
    d.m_getRecordDriverInfo = GetRecordDriverInfo;
    d.m_recordStart = RecordStart;
    d.m_recordStop = RecordStop;
    d.m_getRecordPosition = GetRecordPosition;
    d.m_recordLock = RecordLock;
    return d;
}

// Filled during static initialisation, so a static initialiser in another source could see it
// still zeroed.
const OutputDescription s_description = MakeDescription();

} // namespace

const OutputDescription * OutputWinmmDescription () {
    return &s_description;
}

// Frames in the record ring as the latest RecordStart set them; the value stays after the
// recording stops.
uint32_t OutputWinmmRecordRingFrames (Output * output) {
    // Init is private to this source, so its address marks an output of this kind. For any other,
    // State would read foreign memory as an OutputWinMM.
    if (!output || output->m_description.m_init != Init)
        return 0;
    return State(&output->m_state)->m_recordRingFrames;
}

} // namespace ovra
