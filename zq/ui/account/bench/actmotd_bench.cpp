// The message of the day's costs: reading a data file of 10, 100 and 1,000
// sections as a profile and filling the announcements from it (the flag
// tokens parsed, the masks compared, the windows and rotations added).
// The same files are read by python3's configparser in
// motd_configparser.py beside this file. Not a test.
//   actmotd_bench [--quick]
#include "zq/ui/account/act.h"

#include "base/rtl/handle.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

double Seconds () {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

// Sections alternate between the flag sets a real file holds.
std::string MotdFile (unsigned sections) {
    static const char * const s_exact[] = { "", "LangGerman LocEurope", "LangEnglish", "LocAmerica" };
    static const char * const s_partial[] = { "", "LangFrench LangGerman", "", "LangEnglish LangSpanish" };
    std::string text = "[ChatFilter]\r\nword=Censor\r\n";
    for (unsigned i = 0; i < sections; ++i) {
        text += "[Announcement" + std::to_string(i) + "]\r\n";
        text += std::string("exact=") + s_exact[i % 4] + "\r\n";
        text += std::string("partial=") + s_partial[i % 4] + "\r\n";
        text += "header=News number " + std::to_string(i) + "\r\n";
        text += "text=<a=https://example.test/news/" + std::to_string(i) + ">Read more</a> about the week's events\r\n";
    }
    return text;
}

} // namespace

int main (int argc, char ** argv) {
    const bool quick = argc > 1 && !strcmp(argv[1], "--quick");
    const unsigned rounds = quick ? 3 : 50;
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    printf("sections  read+fill ms  listed\n");
    for (const unsigned sections : { 10u, 100u, 1000u }) {
        const std::string path = std::string(folder) + "zq-motd-" + std::to_string(sections) + ".ini";
        const std::string text = MotdFile(sections);
        FILE * file = fopen(path.c_str(), "wb");
        if (!file || fwrite(text.data(), 1, text.size(), file) != text.size()) {
            printf("cannot write %s\n", path.c_str());
            return 1;
        }
        fclose(file);
        std::wstring wide(path.begin(), path.end());
        const uint32_t mask = ActMotdMask(2, 3);
        std::vector<ActMotdItem> items;
        const double start = Seconds();
        for (unsigned r = 0; r < rounds; ++r) {
            HProfile profile = ProfileCreate();
            if (!ProfileAddFile(profile, wide.c_str())) {
                printf("cannot read %s\n", path.c_str());
                return 1;
            }
            ActMotdCollect(profile, mask, 0, 24, 28, &items);
            HandleClose(profile);
        }
        const double ms = (Seconds() - start) * 1000 / rounds;
        printf("%8u  %12.3f  %6u\n", sections, ms, (unsigned)items.size());
    }
    return 0;
}
