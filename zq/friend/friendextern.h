// What the friends list calls of the log-in connection's authentication
// transactions. Each is declared here as its own module defines it; the
// program links their definitions.
#pragma once

#include <cstdint>

// Friend-add by name (zero GUID); category code 0..3. Answer: type 38.
void GcFriendAdd (const wchar_t characterName[], const wchar_t friendName[], unsigned categoryCode);
// Friend rename by GUID, new name of up to 19 characters. Answer: type 39.
void GcFriendRename (const uint32_t guid[4], const wchar_t newName[]);
// Friend update by GUID; category code 0 removes the friend. Answer: type 38.
void GcFriendUpdate (const uint32_t guid[4], const wchar_t friendName[], unsigned categoryCode);
// The player's online status to the authentication server, when connected.
void GcSetPlayerStatus (unsigned status);
