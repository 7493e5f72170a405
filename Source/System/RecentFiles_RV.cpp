/*
 * Keeps a most-recent-first list of file names in the user settings. Each change edits the
 * in-memory list, trims it to FMaxCount, then Store writes it at once and calls OnChanged. Lookups
 * compare cleaned absolute paths, so two spellings of one file count as one entry.
 */
#include "Source/System/RecentFiles_RV.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace {


// Resolves against the current directory, then drops "." and ".." parts: "a/../b.RVP" becomes the
// current directory plus "/b.RVP".
QString Canonical(const QString& fileName) { return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()); }

}  // namespace

TRecentFiles::TRecentFiles() { Load(); }

void TRecentFiles::Load() {
  QSettings settings(QStringLiteral("Rowvane"), QString());
  QStringList files = settings.value(SettingsKey()).toStringList();
  // The constructor calls Load before OnChanged can be set, so only a later Load notifies.
  files.removeAll(QString());
  while (files.size() > FMaxCount) files.removeLast();
  FFiles = files;
  if (OnChanged) OnChanged(FFiles);
}

void TRecentFiles::Store() {
  QSettings settings(QStringLiteral("Rowvane"), QString());
  settings.setValue(SettingsKey(), FFiles);
  settings.sync();
  if (OnChanged) OnChanged(FFiles);
}

int TRecentFiles::IndexOf(const QString& fileName) const {
  const QString wanted = Canonical(fileName);
  for (int i = 0; i < FFiles.size(); ++i)
    if (Canonical(FFiles[i]) == wanted) return i;
  return -1;
}

void TRecentFiles::SetMaxCount(int count) {
  // A count of zero or less becomes 1.
  FMaxCount = qMax(1, count);
  // No entry is dropped, so nothing is written.
  if (FFiles.size() <= FMaxCount) return;
  while (FFiles.size() > FMaxCount) FFiles.removeLast();
  Store();
}

void TRecentFiles::Add(const QString& fileName) {
  if (fileName.isEmpty()) return;
  const int at = IndexOf(fileName);
  // Removing before prepending moves an existing file to the top: re-adding the fifth of nine
  // entries keeps nine and drops none.
  if (at >= 0) FFiles.removeAt(at);
  FFiles.prepend(Canonical(fileName));
  while (FFiles.size() > FMaxCount) FFiles.removeLast();
  Store();
}

void TRecentFiles::Remove(const QString& fileName) {
  const int at = IndexOf(fileName);
  if (at < 0) return;
  FFiles.removeAt(at);
  Store();
}

void TRecentFiles::Clear() {
  FFiles.clear();
  Store();
}

int TRecentFiles::RemoveObsolete() {
  const int before = int(FFiles.size());
  // isFile is false for missing files and for directories; relative entries are tested against the
  // current directory.
  FFiles.erase(std::remove_if(FFiles.begin(), FFiles.end(), [](const QString& f) { return !QFileInfo(f).isFile(); }),
               FFiles.end());
  const int removed = before - int(FFiles.size());
  if (removed > 0) Store();
  return removed;
}
