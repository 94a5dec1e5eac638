// The native reference of the credits benchmark: Dear ImGui drawing
// chapter 3's 85 categories (a title, a subtitle, twelve names in two
// columns) in a window of 800 x 600 that scrolls by 16 units a second,
// rows outside the view clipped by ImGui. Build and run:
// bash zq/ui/game/credits/bench/creditsimgui.sh
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs ImGui without a window or renderer and reports the processor time and allocations of
// building the credits. Names are prepared first, then the counting allocator is installed, the
// context created and the fonts built; one first frame, 30 warm-up frames and 200 measured frames
// follow. The counter covers only what ImGui requests through Alloc, not the program's own
// strings.
unsigned s_allocations;

// Frees are not subtracted, so a block released and requested again counts twice.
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

constexpr unsigned CATEGORIES = 85, NAMES = 12;
std::vector<std::string> s_names;

void Frame (float scroll) {
    ImGuiIO & io = ImGui::GetIO();
    // A fixed step keeps the simulated time independent of how fast the loop runs.
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(800, 600));
    ImGui::Begin("Credits", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::SetScrollY(scroll);
    for (unsigned c = 0; c < CATEGORIES; ++c) {
        ImGui::Text("Category %u", c);
        ImGui::Text("Subtitle %u", c);
        ImGui::Columns(2, nullptr, false);
        for (unsigned n = 0; n < NAMES; ++n) {
            ImGui::TextUnformatted(s_names[c * NAMES + n].c_str());
            if (n % 2)
                ImGui::NextColumn();
        }
        // Back to one column, so the next category's title spans the window again.
        ImGui::Columns(1);
    }
    ImGui::End();
    // Ends the frame and builds the draw lists; nothing is sent to a graphics device.
    ImGui::Render();
}

} // namespace

int main () {
    // Frame reads c * NAMES + n, at most 84 * 12 + 11 = 1019, the last of these 1020 entries.
    for (unsigned i = 0; i < CATEGORIES * NAMES; ++i)
        s_names.push_back("Name " + std::to_string(i));
    // Must come before CreateContext, so that every block ImGui frees through Free was also
    // obtained through Alloc.
    ImGui::SetAllocatorFunctions(Alloc, Free, nullptr);
    ImGui::CreateContext();
    ImGuiIO & io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1024, 768);
    unsigned char * pixels = nullptr;
    int w = 0, h = 0;
    // Called for its side effect of building the font atlas, which no backend does here; the
    // pixels are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    float scroll = 0;
    const Clock::time_point first = Clock::now();
    // Timed apart, because it includes the set-up of the window that later frames reuse.
    Frame(scroll);
    const double firstMs = MsSince(first);
    // Each frame advances by 16 / 60, about 0.27 units, which makes 16 units in 60 frames.
    for (unsigned i = 0; i < 30; ++i)
        Frame(scroll += 16.0f / 60.0f);
    constexpr unsigned FRAMES = 200;
    const unsigned before = s_allocations;
    const Clock::time_point start = Clock::now();
    for (unsigned i = 0; i < FRAMES; ++i)
        Frame(scroll += 16.0f / 60.0f);
    std::printf("imgui credits chapter 3 (85 categories, %u names each): first frame %.3f ms, frame %.3f ms, %.1f allocations a frame\n", NAMES, firstMs, MsSince(start) / FRAMES, (double)(s_allocations - before) / FRAMES);
    ImGui::DestroyContext();
    return 0;
}
