// The network diagnostics: a modal window that checks the machine's
// network on a worker thread (Windows Sockets, the host's name and
// addresses, name look-up, a TCP round trip over the loopback) and shows
// each result as it comes, writing the same lines to a log file.
#pragma once

// The log's file name, to be put in the user-data folder.
constexpr wchar_t DIAG_LOG_FILE_NAME[] = L"NetworkDiag.log";
// The diagnostics window's class.
constexpr wchar_t DIAG_WINDOW_CLASS[] = L"ZqNetDiag";
// The last line of a finished run.
constexpr char DIAG_LINE_FINISHED[] = "Network diagnostics finished";

const wchar_t * DiagGetLogFileName ();

// Runs the checks with their window until the player closes it (or the
// window gets WM_CLOSE), the window above the active one, which is
// disabled meanwhile. True when the log was written whole; false (logged)
// when it could not be created or written, the window shown all the same.
bool DiagRunDialog (const wchar_t logPath[]);
