// The local data set's writers. Each writes its files into a file server's
// folder, each named by its file id in eight hexadecimal digits, and
// returns false, with a line on stderr, when one cannot be made or written.
#pragma once

// The world: maps, models, the composite appearance's data, textures,
// sounds and music.
[[nodiscard]] bool DsWriteWorld (const wchar_t folder[]);

// The interface: string files, the form file and the interface's art.
[[nodiscard]] bool DsWriteInterface (const wchar_t folder[]);

// Stores in the program's archive what an installed game's archive holds
// from the start: the interface's art (the screens draw their skins from
// the archive and fetch no art), the characters' models and textures
// (the character selection's portraits and the creation pages' previews
// show them before any map is fetched), the characters' round shadow
// (drawn on every map, whatever its manifest lists) and the model effects
// file (loaded when the program starts). Not the composite appearance's data
// file, which the program fetches at start. Replaces files stored earlier.
[[nodiscard]] bool DsStoreInstalledFiles (const wchar_t archive[]);
