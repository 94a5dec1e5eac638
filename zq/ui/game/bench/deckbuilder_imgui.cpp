// The native reference of the deck builder benchmark: the same refills
// (10, 100 and 3,432 skills grouped by a key and sorted) and a frame that
// lists as many rows, each a selectable line, by Dear ImGui.
// Build and run: bash zq/ui/game/bench/deckimgui.sh
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double MsSince (Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The name is stored rather than built in each frame, which keeps string formatting in the
// refill's time.
struct Row {
    unsigned group;
    unsigned skill;
    std::string name;
};

// Builds and sorts the whole list afresh. Groups run from 0 to 10: skill 10 falls in group 10 and
// skill 11 in group 0.
std::vector<Row> Refill (unsigned skills) {
    std::vector<Row> rows;
    rows.reserve(skills);
    for (unsigned i = 0; i < skills; ++i)
        rows.push_back({ (1 + i) % 11, 1 + i, "Skill " + std::to_string(1 + i) });
    // Names compare as text, so "Skill 12" comes before "Skill 2". They are unique, so the result
    // is fixed although std::sort is not stable.
    std::sort(rows.begin(), rows.end(), [] (const Row & a, const Row & b) { return a.group != b.group ? a.group < b.group : a.name < b.name; });
    return rows;
}

void Frame (const std::vector<Row> & rows, unsigned * selected) {
    ImGuiIO & io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(500, 600));
    ImGui::Begin("Deck", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::BeginChild("list");
    // No group has this value, so the first row always prints a heading. Later headings rely on
    // the rows being sorted by group.
    unsigned group = ~0u;
    for (const Row & r : rows) {
        if (r.group != group) {
            group = r.group;
            ImGui::Text("Group %u", group);
        }
        // Dear ImGui derives the item's identity from its label, so the names must differ within
        // the list.
        if (ImGui::Selectable(r.name.c_str(), *selected == r.skill))
            *selected = r.skill;
    }
    ImGui::EndChild();
    ImGui::End();
    // Render ends the frame and builds the draw lists; no back end draws them, so the time holds
    // no GPU work.
    ImGui::Render();
}

} // namespace

int main () {
    ImGui::CreateContext();
    ImGuiIO & io = ImGui::GetIO();
    io.DisplaySize = ImVec2(792, 536);
    unsigned char * pixels = nullptr;
    int w = 0, h = 0;
    // Fetching the pixels builds the font atlas, which NewFrame needs and no renderer back end
    // provides here.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    for (unsigned skills : { 10u, 100u, 3432u }) {
        constexpr unsigned ROUNDS = 5, FRAMES = 20;
        double refill = 0;
        std::vector<Row> rows;
        for (unsigned r = 0; r < ROUNDS; ++r) {
            const auto start = Clock::now();
            // From the second round on, the assignment also frees the previous rows inside the
            // timed span.
            rows = Refill(skills);
            refill += MsSince(start);
        }
        // Skills start at 1, so 0 leaves no row selected.
        unsigned selected = 0;
        // An unmeasured first frame lets Dear ImGui create its windows.
        Frame(rows, &selected);
        const auto start = Clock::now();
        for (unsigned f = 0; f < FRAMES; ++f)
            Frame(rows, &selected);
        std::printf("imgui deck with %4u skills: %.3f ms a refill, %.3f ms a frame\n", skills, refill / ROUNDS, MsSince(start) / FRAMES);
    }
    ImGui::DestroyContext();
    return 0;
}
