/*
 * Builds the program's file paths afresh on each call: two default files in the per-user data
 * folder, and the job log beside the program.
 */
#include "Source/Globals_Prj.h"

#include "Library/quenbyEssentials.h"

QString PrjUserDataFolder() { return TqbEssentials::AppDataFolder(); }

QString DefaultTablesFileName() { return PrjUserDataFolder() + QStringLiteral("DefaultTables.txt"); }

QString DefaultDBSetupFileName() { return PrjUserDataFolder() + QStringLiteral("DefaultDBSetup.txt"); }

QString JobLogFileName() { return TqbEssentials::ProgramFolderWithSlash() + QStringLiteral("JobLog.txt"); }
