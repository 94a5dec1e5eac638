// Shared by tools/dataset/dsui*.cpp: the interface's writers.
#pragma once

#include "base/rtl/exe/file.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Writes the bytes as the folder's file of the id (eight hexadecimal
// digits); false, with a line on stderr, when it cannot.
[[nodiscard]] bool DsWriteFile (const wchar_t folder[], FileId id, const void * data, size_t bytes);
[[nodiscard]] inline bool DsWriteFile (const wchar_t folder[], FileId id, const std::vector<uint8_t> & data) {
    return DsWriteFile(folder, id, data.data(), data.size());
}
[[nodiscard]] inline bool DsWriteFile (const wchar_t folder[], FileId id, const std::string & data) {
    return DsWriteFile(folder, id, data.data(), data.size());
}

// The interface's art: the controls' skins, bullets and the highlight,
// each file handed to the sink, which says whether it was kept.
using FDsArtSink = std::function<bool(FileId id, const std::vector<uint8_t> & data)>;
[[nodiscard]] bool DsWriteArt (const FDsArtSink & sink);
// The item cells' art (slot backgrounds, the item image's sheets, the
// placeholder icon), part of DsWriteArt.
[[nodiscard]] bool DsWriteItemArt (const FDsArtSink & sink);
// The book window's art, part of DsWriteArt.
[[nodiscard]] bool DsWriteBookArt (const FDsArtSink & sink);

// The HUD's bars' art (stat, action and mission progress bars, the skill
// bar's backdrops), part of DsWriteArt.
[[nodiscard]] bool DsWriteHudArt (const FDsArtSink & sink);

// The world map's location icons' image lists, part of DsWriteArt.
[[nodiscard]] bool DsWriteMapIconArt (const FDsArtSink & sink);

// The guild cape's art (swatches, emblem cells, arrows, patterns and
// emblems) and the coins, part of DsWriteArt.
[[nodiscard]] bool DsWriteGuildArt (const FDsArtSink & sink);

// The store's backdrop models and their pictures.
[[nodiscard]] bool DsWriteStoreBackdrops (const FDsArtSink & sink);
// The store's product files (each product's picture, other files and
// preview), served for the store to fetch as it shows them.
[[nodiscard]] bool DsWriteStoreProducts (const FDsArtSink & sink);

// The pre-game stage's ground and platform models and their pictures.
[[nodiscard]] bool DsWritePregameStage (const FDsArtSink & sink);
