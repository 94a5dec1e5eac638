// The world's part of the data set: every file of DsWorldFiles named by
// its id, maps.txt for the loopback server, and the sounds' signals as
// WAVE files in the folder's "signals" folder with "signals.txt" (a line
// "<id in eight hexadecimal digits> <encoder options>" each), which
// tools/dataset/mkdataset.sh encodes to MP3 files named by their ids.
#include "tools/dataset/dataset.h"
#include "tools/dataset/dsfiles.h"

#include <cstdio>
#include <string>

namespace {

bool WriteFile (const std::wstring & path, const void * data, size_t bytes) {
    FILE * f = _wfopen(path.c_str(), L"wb");
    bool written = false;
    if (f) {
        written = fwrite(data, 1, bytes, f) == bytes;
        written = !fclose(f) && written;
    }
    if (!written)
        fwprintf(stderr, L"dataset: cannot write %ls\n", path.c_str());
    return written;
}

std::wstring IdName (FileId id) {
    wchar_t name[16];
    swprintf(name, 16, L"%08x", (unsigned)id);
    return name;
}

} // namespace

bool DsWriteWorld (const wchar_t folder[]) {
    const std::wstring dir = std::wstring(folder) + L"\\";
    for (const DsFile & f : DsWorldFiles()) {
        if (f.bytes.empty()) {
            fwprintf(stderr, L"dataset: file %ls was not made\n", IdName(f.id).c_str());
            return false;
        }
        if (!WriteFile(dir + IdName(f.id), f.bytes.data(), f.bytes.size()))
            return false;
    }
    const std::string maps = DsMapsText(DsWorldMaps());
    if (!WriteFile(dir + L"maps.txt", maps.data(), maps.size()))
        return false;
    const std::wstring signals = dir + L"signals";
    _wmkdir(signals.c_str());
    std::string list;
    for (const DsSignal & s : DsWorldSignals()) {
        const std::vector<uint8_t> wave = DsWaveFile(s);
        if (!WriteFile(signals + L"\\" + IdName(s.id) + L".wav", wave.data(), wave.size()))
            return false;
        char line[128];
        snprintf(line, sizeof line, "%08x %s\n", (unsigned)s.id, s.options);
        list += line;
    }
    return WriteFile(signals + L"\\signals.txt", list.data(), list.size());
}
