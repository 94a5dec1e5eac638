// The native reference of the chat log benchmark: the same script shown
// by Dear ImGui in a scrolled child window of coloured, wrapped lines.
// Build and run: bash zq/ui/game/bench/chatimgui.sh
#include "chatscript.h"

#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

namespace {

// Counts only what ImGui asks for through Alloc: the deque and strings of this file allocate
// elsewhere and never show here. The count is never reset, so a stage takes the difference of two
// readings.
unsigned s_allocations;

// ImGui's allocator signature; the second parameter is the user data, null here and ignored.
void * Alloc (size_t bytes, void *) {
    ++s_allocations;
    return std::malloc(bytes);
}
void Free (void * block, void *) {
    std::free(block);
}

using Clock = std::chrono::steady_clock;
double MsSince (Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Line {
    unsigned channel;
    std::string text; // UTF-8, links shown as "[name]"
};

// Packed as 0xAARRGGBB, which Frame takes apart by shifts, dropping the top byte. Channel 12, for
// example, is red 255, green 196, blue 192; a channel without a case is white.
unsigned Color (unsigned channel) {
    switch (channel) {
        case 0:
            return 0xFFE0E0E0;
        case 9:
            return 0xFFE0E0E0;
        case 11:
            return 0xFFE0E0E0;
        case 12:
            return 0xFFFFC4C0;
        default:
            return 0xFFFFFFFF;
    }
}

// The script's text as the log shows it: UTF-8, each link as its name in
// brackets (channels 3 and 12 keep the text literal).
std::string Shown (unsigned channel, const std::wstring & text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t ch = text[i];
        // A link's bracket and name were already copied as ordinary characters when its semicolon
        // is met. The rest up to the closing bracket is dropped: "[Sword;abc]" becomes "[Sword]".
        // With i set to the bracket, the loop's own step moves past it. Without a closing bracket
        // the semicolon is kept as text.
        if (ch == L';' && channel != 3 && channel != 12) {
            const size_t close = text.find(L']', i);
            if (close != std::wstring::npos) {
                out += ']';
                i = close;
                continue;
            }
        }
        if (ch < 0x80)
            out += (char)ch;
        else {
            // The two-byte UTF-8 form, which holds 0x80 to 0x7FF: 0xE9 gives 0xC3 (0xC0 | 3) and
            // 0xA9 (0x80 | 0x29).
            out += (char)(0xC0 | (ch >> 6));
            out += (char)(0x80 | (ch & 0x3F));
        }
    }
    return out;
}

// Lays out every line on each call, with no culling of its own. Render only builds the draw lists
// and nothing here submits them, so the time is processor work alone.
void Frame (const std::deque<Line> & log) {
    ImGuiIO & io = ImGui::GetIO();
    // A fixed step keeps ImGui's own clock independent of how fast the benchmark runs.
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 300));
    ImGui::Begin("Chat", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::BeginChild("Log");
    ImGui::PushTextWrapPos(0.0f);
    for (const Line & line : log) {
        const unsigned c = Color(line.channel);
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4((float)((c >> 16) & 0xFF) / 255, (float)((c >> 8) & 0xFF) / 255, (float)(c & 0xFF) / 255, 1));
        // Passing the end pointer spares a length scan, and the unformatted call shows a percent
        // sign in a chat line as it is.
        ImGui::TextUnformatted(line.text.c_str(), line.text.c_str() + line.text.size());
        ImGui::PopStyleColor();
    }
    ImGui::PopTextWrapPos();
    // Called after the last line, while the child is still current, so the newest line sits at the
    // bottom of the view.
    ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    ImGui::End();
    ImGui::Render();
}

// n selects both the channel and the words, so they stay paired. A full log loses its oldest line
// first and keeps its size.
void Add (std::deque<Line> & log, unsigned n) {
    if (log.size() == chatscript::LOG_LINES)
        log.pop_front();
    log.push_back({ chatscript::Channel(n), Shown(chatscript::Channel(n), chatscript::Line(n)) });
}

} // namespace

int main () {
    // Must come before CreateContext, so that the context is allocated and freed by the same pair.
    ImGui::SetAllocatorFunctions(Alloc, Free, nullptr);
    ImGui::CreateContext();
    ImGuiIO & io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1024, 768);
    unsigned char * pixels = nullptr;
    int w = 0, h = 0;
    // Builds the font atlas that a renderer backend would otherwise ask for; the pixels themselves
    // go unused.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    for (unsigned size : { 10u, 100u, chatscript::LOG_LINES }) {
        std::deque<Line> log;
        for (unsigned n = 0; n < size; ++n)
            Add(log, n);
        Frame(log);
        constexpr unsigned ADDS = 200;
        double ms = 0;
        for (unsigned n = 0; n < ADDS; ++n) {
            const auto start = Clock::now();
            Add(log, size + n);
            Frame(log);
            ms += MsSince(start);
            // Outside the timed span, the new line is taken off again: a log of 10 goes to 11 and
            // back to 10. At LOG_LINES, Add has already dropped a line, so nothing is removed
            // here.
            if (size < chatscript::LOG_LINES)
                log.pop_back();
        }
        std::printf("line added to a log of %u lines (with its frame): %.3f ms\n", size, ms / ADDS);
    }
    std::deque<Line> log;
    for (unsigned n = 0; n < chatscript::LOG_LINES; ++n)
        Add(log, n);
    auto start = Clock::now();
    for (Line & line : log)
        line.text = Shown(line.channel, chatscript::Line((unsigned)(&line - &log.front())));
    std::printf("512 lines made again: %.3f ms\n", MsSince(start));
    // Untimed frames let ImGui's buffers reach their size before the steady frames are counted.
    for (unsigned i = 0; i < 10; ++i)
        Frame(log);
    const unsigned before = s_allocations;
    start = Clock::now();
    constexpr unsigned FRAMES = 100;
    for (unsigned i = 0; i < FRAMES; ++i)
        Frame(log);
    std::printf("frame of the full log: %.3f ms, %.1f allocations\n", MsSince(start) / FRAMES, (double)(s_allocations - before) / FRAMES);
    ImGui::DestroyContext();
    return 0;
}
