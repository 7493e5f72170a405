#pragma once
// The recent-files list of the File menu's "Reopen" submenu: project file names, most recent
// first, kept in the user settings under "Software/Rowvane", value "MRU Items" (QSettings with
// the organisation "Rowvane" and no application name). Every change is written at once and
// told through OnChanged.

#include <QString>
#include <QStringList>
#include <functional>

class TRecentFiles {
public:
  static constexpr int DefaultMaxCount = 9;
  static QString SettingsKey() { return QStringLiteral("MRU Items"); }

  // Reads the stored list.
  TRecentFiles();

  QStringList Files() const { return FFiles; }
  int MaxCount() const { return FMaxCount; }
  // Shortens the list when it holds more.
  void SetMaxCount(int count);

  // Puts fileName at the top as a clean absolute path; an entry for the same file further down
  // goes ("a/../b.RVP" and "b.RVP" are one file). The oldest entries beyond MaxCount go.
  void Add(const QString& fileName);
  void Remove(const QString& fileName);
  // "&Clear List".
  void Clear();
  // "&Remove Obsolete": drops the entries whose file no longer exists; returns how many.
  int RemoveObsolete();
  // Reads the stored list again.
  void Load();

  std::function<void(const QStringList&)> OnChanged;

private:
  void Store();
  int IndexOf(const QString& fileName) const;

  QStringList FFiles;
  int FMaxCount = DefaultMaxCount;
};
