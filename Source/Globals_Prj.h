#pragma once
// Program-wide file locations and the clipboard format. The locations are worked out when asked
// for, from the environment of the running program (see TqbEssentials for the folders).

#include <QString>

// The per-user data folder: $APPDATA (or the XDG data home) followed by "Rowvane/".
QString PrjUserDataFolder();
// Saved default contents of the merge setup item table and of the alias row.
QString DefaultTablesFileName();  // <user data folder>DefaultTables.txt
QString DefaultDBSetupFileName();  // <user data folder>DefaultDBSetup.txt
// The job log beside the program: <program folder>/JobLog.txt
QString JobLogFileName();

// The clipboard format of copied project items, and the MIME type that carries it.
inline constexpr const char* ClipboardFormatName = "Rowvane Nodes";
inline constexpr const char* ClipboardMimeType = "application/x-rowvane-nodes";
