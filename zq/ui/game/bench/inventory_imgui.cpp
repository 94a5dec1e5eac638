// The native reference of the all-bags benchmark: Dear ImGui drawing as
// many item cells (a filled square, a border and a count) in a scrolled
// window of 665 × 765, under four bag headers, 16 cells a row, rows
// outside the view skipped. Build and run:
// bash zq/ui/game/bench/inventoryimgui.sh
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Only ImGui's requests are counted, as totals over the whole run; each slot count reports the
// difference over its 200 measured frames.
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

constexpr unsigned BAGS = 4, ACROSS = 16;
// The pitch is the cell plus a gap of 2 each way; 16 columns span 656 of the window's 665.
constexpr float CELL_W = 39, CELL_H = 48, PITCH_X = 41, PITCH_Y = 50;

void Frame (unsigned slots) {
    ImGuiIO & io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(665, 765));
    ImGui::Begin("All bags", nullptr, ImGuiWindowFlags_NoCollapse);
    char text[8];
    const unsigned perBag = slots / BAGS;
    // Rounded up, so a part-filled last row counts. 40 slots give 10 a bag and 1 row; 4,000 give
    // 1,000 a bag and 63 rows, the last with 8 cells. The slot counts must divide by BAGS, or the
    // remainder is not drawn.
    const unsigned rows = (perBag + ACROSS - 1) / ACROSS;
    for (unsigned b = 0; b < BAGS; ++b) {
        ImGui::Text("Bag %u", b + 1);
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        ImDrawList * draw = ImGui::GetWindowDrawList();
        const ImVec2 clipMin = draw->GetClipRectMin(), clipMax = draw->GetClipRectMax();
        for (unsigned r = 0; r < rows; ++r) {
            const float y = origin.y + (float)r * PITCH_Y;
            // Row positions and the clip rectangle are both in screen coordinates, so scrolling is
            // already included. Rows above the view must be passed over without ending the loop,
            // since visible ones may follow.
            if (y + CELL_H < clipMin.y || y > clipMax.y)
                continue;
            for (unsigned c = 0; c < ACROSS && r * ACROSS + c < perBag; ++c) {
                // Numbers the cells across all bags: with 1,000 a bag, bag 1, row 1, column 2 is
                // 1018. Colour and count then do not depend on which rows are visible.
                const unsigned i = b * perBag + r * ACROSS + c;
                const ImVec2 a(origin.x + (float)c * PITCH_X, y);
                const ImVec2 z(a.x + CELL_W, a.y + CELL_H);
                draw->AddRectFilled(a, z, 0xFF000000u | (i * 2654435761u & 0xFFFFFF));
                draw->AddRect(a, z, 0xFFFFFFFF);
                // Counts run from 1 to 250, as for the items in inventory_bench.cpp: cell 1018
                // shows 19. Three digits and the terminator fit the buffer.
                std::snprintf(text, sizeof(text), "%u", 1 + i % 250);
                draw->AddText(ImVec2(a.x + 2, z.y - 14), 0xFFFFFFFF, text);
            }
        }
        // Draw list calls do not move the layout cursor. This reserves the height of all rows,
        // skipped ones included (63 rows take 3,150), so that the next header falls below them and
        // the scroll range is whole.
        ImGui::Dummy(ImVec2(PITCH_X * ACROSS, PITCH_Y * (float)rows));
    }
    ImGui::End();
    ImGui::Render();
}

} // namespace

int main () {
    // Has to precede CreateContext, or the context would be allocated by one pair and freed by
    // another.
    ImGui::SetAllocatorFunctions(Alloc, Free, nullptr);
    ImGui::CreateContext();
    ImGuiIO & io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1024, 768);
    unsigned char * pixels = nullptr;
    int w = 0, h = 0;
    // NewFrame needs a built font atlas, and no renderer backend is here to ask for it.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    for (unsigned slots : { 40u, 400u, 4000u }) {
        for (unsigned i = 0; i < 30; ++i)
            Frame(slots);
        constexpr unsigned FRAMES = 200;
        const unsigned before = s_allocations;
        const auto start = Clock::now();
        for (unsigned i = 0; i < FRAMES; ++i)
            Frame(slots);
        std::printf("all bags %5u cells: %.4f ms a frame (each frame draws anew), %.1f allocations a frame\n", slots, MsSince(start) / FRAMES, (double)(s_allocations - before) / FRAMES);
    }
    ImGui::DestroyContext();
    return 0;
}
