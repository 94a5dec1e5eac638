// The local data set's writers. Each writes its files into a file server's
// folder, each named by its file id in eight hexadecimal digits, and
// returns false, with a line on stderr, when one cannot be made or written.
#pragma once

// The world: maps, models, the composite appearance's data, textures,
// sounds and music.
[[nodiscard]] bool DsWriteWorld (const wchar_t folder[]);

// The interface: string files, the form file and the interface's art.
[[nodiscard]] bool DsWriteInterface (const wchar_t folder[]);

// Stores the interface's art in the program's archive, as an installed
// game's archive holds it from the start: the screens draw their skins from
// the archive and fetch no art. Replaces art stored earlier.
[[nodiscard]] bool DsStoreInterfaceArt (const wchar_t archive[]);
