/*
 * Reads the installation settings through TConfig's readers once, when the single instance is
 * first used. DocFolder is the exception: it is read from the file again on every call.
 */
#include "Source/System/Impl/Config_RV.h"

#include "Library/quenbyEssentials.h"

TPrjConfig::TPrjConfig() { Load(); }

TPrjConfig& TPrjConfig::Instance() {
  static TPrjConfig config;
  return config;
}

QString TPrjConfig::ConfigFileName() const { return TqbEssentials::ProgramFolderWithSlash() + QStringLiteral("Config.dat"); }

void TPrjConfig::Load() {
  const int level = ReadInteger(QStringLiteral("Settings"), QStringLiteral("LogLevel"), 0);
  // The field is unsigned, so a negative level in the file becomes 0; for example, -3 gives 0.
  FLogLevel = level < 0 ? 0u : unsigned(level);
  FHelpFileName = ReadString(QStringLiteral("Files"), QStringLiteral("HelpFilename"),
                             TqbEssentials::ProgramFolderWithSlash() + QStringLiteral("Rowvane Help.html"));
  FSaveAllProps = ReadBool(QStringLiteral("Div"), QStringLiteral("SaveAllProps"), false);
}

QString TPrjConfig::DocFolder() const {
  const QString doc = ReadString(QStringLiteral("Dirs"), QStringLiteral("Doc"), QStringLiteral("Doc"));
  QString folder = TqbEssentials::ResolveRelativePath(TqbEssentials::ProgramFolder(), doc);
  // A trailing slash is added only when missing, so callers can append a file name directly.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}
