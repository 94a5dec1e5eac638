// Seconds of audio read per second through the file layer and the WAV
// codec: each file given on the command line from disk, then the first one
// from a loopback HTTP server of the benchmark's own. Each figure is the
// best of three runs of at least a second.
//   ovra_bench.exe file.wav...
#include "Ovra/bench/ovra_bench_server.h"
#include "Ovra/src/ovra_file_net.h"
#include "Ovra/src/ovra_pluginfactory.h"
#include <winsock2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

using namespace ovra;

namespace {

// Three rounds of a second, one of a third of a second with --quick.
int s_rounds = 3;
double s_seconds = 1.0;

double Now () {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return (double)c.QuadPart / (double)f.QuadPart;
}

// Reads the whole sound once; answers its seconds of audio, 0 on failure.
double ReadOnce (PluginFactory * factory, File * file, const char * name, std::vector<uint8_t> * buffer) {
    if (file->open(name, 0, false, nullptr) != ResultOk) {
        OvraDelete(file);
        return 0;
    }
    Codec * codec = nullptr;
    if (CodecProbe(factory, file, 0, nullptr, &codec) != ResultOk) {
        file->close();
        OvraDelete(file);
        return 0;
    }
    CodecWaveFormat format = {};
    (void)codec->getWaveFormat(0, &format);
    // A stream is read as sound creation reads one: double-buffered by its
    // file thread.
    if (!(file->flags() & OVRA_FILE_SEEKABLE) && file->enableAsync(65536, nullptr) != ResultOk)
        return 0;
    uint64_t total = 0;
    for (;;) {
        uint32_t got = 0;
        OvraResult result = codec->read(buffer->data(), (uint32_t)buffer->size(), &got);
        total += got;
        if (result != ResultOk || got == 0)
            break;
    }
    codec->release();
    codec->~Codec();
    OVRA_FREE(codec);
    uint32_t bytesPerSample = format.m_format == FormatPcm8 ? 1 : format.m_format == FormatPcm24 ? 3
        : format.m_format >= FormatPcm32                                                         ? 4
                                                                                                 : 2;
    if (!format.m_frequency || !format.m_channels)
        return 0;
    return (double)total / bytesPerSample / format.m_channels / format.m_frequency;
}

template <class TMake>
double Rate (PluginFactory * factory, const char * name, TMake make) {
    std::vector<uint8_t> buffer(16384);
    double best = 0;
    for (int round = 0; round < s_rounds; ++round) {
        double audio = 0, start = Now();
        do {
            double seconds = ReadOnce(factory, make(), name, &buffer);
            if (seconds == 0)
                return 0;
            audio += seconds;
        } while (Now() - start < s_seconds);
        double rate = audio / (Now() - start);
        if (rate > best)
            best = rate;
    }
    return best;
}

} // namespace

int main (int argc, char ** argv) {
    if (argc > 1 && !strcmp(argv[1], "--quick")) {
        s_rounds = 1;
        s_seconds = 0.3;
        --argc;
        ++argv;
    }
    if (argc < 2) {
        fprintf(stderr, "usage: ovra_bench [--quick] file.wav...\n");
        return 2;
    }
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    PluginFactory factory;
    if (factory.registerBuiltinCodecs(nullptr) != ResultOk)
        return 1;
    for (int i = 1; i < argc; ++i) {
        const char * name = strrchr(argv[i], '/') ? strrchr(argv[i], '/') + 1 : argv[i];
        double rate = Rate(&factory, argv[i], [] { return (File *)OvraNew<DiskFile>(); });
        printf("%-20s Ovra disk      %10.1f s of audio per second\n", name, rate);
    }
    LoopbackServer server(ReadFileBytes(argv[1]));
    std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/stream.wav";
    double rate = Rate(&factory, url.c_str(), [] { return (File *)OvraNew<NetFile>(); });
    const char * name = strrchr(argv[1], '/') ? strrchr(argv[1], '/') + 1 : argv[1];
    printf("%-20s Ovra loopback  %10.1f s of audio per second\n", name, rate);
    FileLayerShutdown();
    return 0;
}
