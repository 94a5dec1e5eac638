// The native reference of the HUD benchmark: Dear ImGui drawing as many
// effect icon cells (a filled square, a border and a count) in one
// window. Build and run: bash zq/ui/game/bench/hudimgui.sh
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// A running total of ImGui's requests, not of live blocks: Free leaves it alone. The report
// subtracts a reading taken after the warm-up.
unsigned s_allocations;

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

// Cells go straight to the window's draw list, past ImGui's item layout, so the cost is that of
// the shapes and text. The window has the place and size of the effects window in hud_bench.cpp.
void Frame (unsigned count, float cell) {
    ImGuiIO & io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 100));
    ImGui::SetNextWindowSize(ImVec2(1000, 600));
    ImGui::Begin("Effects", nullptr, ImGuiWindowFlags_NoDecoration);
    ImDrawList * draw = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // Whole cells in 1000 units: 19 at a size of 52, 50 at a size of 20. Cell 20 at size 52 thus
    // lands in column 1 of row 1.
    const unsigned across = (unsigned)(1000 / cell);
    char text[8];
    for (unsigned i = 0; i < count; ++i) {
        const ImVec2 a(origin.x + (float)(i % across) * cell, origin.y + (float)(i / across) * cell);
        // One unit short of the pitch, which leaves a gap between neighbours.
        const ImVec2 b(a.x + cell - 1, a.y + cell - 1);
        // The low 24 bits of the product give each index its own fixed colour under a full alpha
        // byte: i = 0 is black, i = 1 gives 0xFF3779B1.
        draw->AddRectFilled(a, b, 0xFF000000u | (i * 2654435761u & 0xFFFFFF));
        draw->AddRect(a, b, 0xFFFFFFFF);
        // One digit and the terminator. The buffer can be reused for each cell because AddText
        // turns the text into vertices at once.
        std::snprintf(text, sizeof(text), "%u", i % 10);
        draw->AddText(ImVec2(a.x + 2, a.y + 2), 0xFFFFFFFF, text);
    }
    ImGui::End();
    ImGui::Render();
}

} // namespace

int main () {
    // Set before the context exists, so that its own memory passes through the counter and is
    // released by the matching Free.
    ImGui::SetAllocatorFunctions(Alloc, Free, nullptr);
    ImGui::CreateContext();
    ImGuiIO & io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1024, 768);
    unsigned char * pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    for (unsigned count : { 10u, 100u, 1000u }) {
        // The same switch of size as in hud_bench.cpp, so both draw equal cells at each count.
        const float cell = count > 100 ? 20.0f : 52.0f;
        for (unsigned i = 0; i < 30; ++i)
            Frame(count, cell);
        constexpr unsigned FRAMES = 200;
        const unsigned before = s_allocations;
        const auto start = Clock::now();
        for (unsigned i = 0; i < FRAMES; ++i)
            Frame(count, cell);
        std::printf("%4u icon cells: %.3f ms a frame, %.1f allocations a frame\n", count, MsSince(start) / FRAMES, (double)(s_allocations - before) / FRAMES);
    }
    ImGui::DestroyContext();
    return 0;
}
