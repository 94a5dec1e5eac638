// Shared by the network client's files only.
#pragma once

// The authentication connection's part of GcStartup, GcShutdown and
// GcTransCancel.
void GcAuthStartup ();
void GcAuthShutdown ();
void GcAuthTransCancel (unsigned kind);
