/*
 * Keeps one lazily created preferences object for the whole program and maps each option to a
 * QSettings key built from the form name, a control path and "Checked" or "Text". The "Saved" flag
 * decides the direction of Restore: without it the current field values are written out; with it
 * each stored value is read into its field. Instance, FreeInstance and the constructor share the
 * holder, so a fresh object after FreeInstance restores from the store again.
 */
#include "Source/System/ExtraObjects/Preferences_RV.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <memory>

#include "Library/quenbyEssentials.h"

namespace {

// A function-local static keeps the pointer, so Instance and FreeInstance reach the same slot
// without a global.
std::unique_ptr<TPreferences>& Holder() {
  static std::unique_ptr<TPreferences> instance;
  return instance;
}

QString GeneralPanel() { return QStringLiteral("SavedPanel.PageControl.GeneralTabSheet.GeneralPanel."); }

// For example, CheckedKey(LoadLastPrjAtStartupPath()) gives "Settings for
// OptionsForm.SavedPanel.PageControl.GeneralTabSheet.GeneralPanel.qbFlexGroupBox2.LoadLastPrjAtStartupCheckBox/Checked".
QString CheckedKey(const QString& path) { return TPreferences::SectionFor(path) + QStringLiteral("/Checked"); }
QString TextKey(const QString& path) { return TPreferences::SectionFor(path) + QStringLiteral("/Text"); }
QString SavedKey() { return TPreferences::FormName() + QStringLiteral("/Saved"); }

}  // namespace

QString TPreferences::LoadLastPrjAtStartupPath() {
  return GeneralPanel() + QStringLiteral("qbFlexGroupBox2.LoadLastPrjAtStartupCheckBox");
}
QString TPreferences::AutoCreateEmptyPrjAtStartupPath() {
  return GeneralPanel() + QStringLiteral("qbFlexGroupBox2.AutoCreateEmptyPrjAtStartupCheckBox");
}
QString TPreferences::ShowDemoPanelAtStartupPath() {
  return GeneralPanel() + QStringLiteral("qbFlexGroupBox2.ShowDemoPanelAtStartupCheckBox");
}
QString TPreferences::AutoLogSQLFileNamePath() {
  return GeneralPanel() + QStringLiteral("qbFlexGroupBox1.AutoLogSQLFileNameEdit");
}
QString TPreferences::LastPrjPath() { return GeneralPanel() + QStringLiteral("LastPrjEdit"); }

QString TPreferences::SectionFor(const QString& controlPath) {
  return QStringLiteral("Settings for ") + FormName() + QLatin1Char('.') + controlPath;
}

QString TPreferences::DefaultAutoLogFileName() {
  // The desktop's standard place is named also on systems that have no such folder; a log in a
  // folder that does not exist could never be written.
  QString folder = TqbEssentials::DesktopFolder();
  // The home path gets its "/" here so that appending the file name still yields a path inside
  // that folder.
  if (!QFileInfo(folder).isDir()) folder = QDir::homePath() + QLatin1Char('/');
  return folder + QStringLiteral("ExecutedSQL.txt");
}

TPreferences::TPreferences() { Restore(); }

TPreferences& TPreferences::Instance() {
  auto& instance = Holder();
  if (!instance) instance = std::make_unique<TPreferences>();
  return *instance;
}

void TPreferences::FreeInstance() { Holder().reset(); }

bool TPreferences::Saved() const {
  const QSettings settings(CompanyName(), ProductName());
  return settings.value(SavedKey(), false).toBool();
}

void TPreferences::Restore() {
  // Restore called when nothing was ever stored writes the current values, including ones set
  // since construction, instead of reading anything back.
  if (!Saved()) {
    Snapshot();
  } else {
    const QSettings settings(CompanyName(), ProductName());
    // Each read passes the field itself as the default, so a key absent from the store leaves that
    // field unchanged.
    FLoadLastPrjAtStartup = settings.value(CheckedKey(LoadLastPrjAtStartupPath()), FLoadLastPrjAtStartup).toBool();
    FAutoCreateEmptyPrjAtStartup =
        settings.value(CheckedKey(AutoCreateEmptyPrjAtStartupPath()), FAutoCreateEmptyPrjAtStartup).toBool();
    FShowDemoPanelAtStartup = settings.value(CheckedKey(ShowDemoPanelAtStartupPath()), FShowDemoPanelAtStartup).toBool();
    FAutoLogFileName = settings.value(TextKey(AutoLogSQLFileNamePath()), FAutoLogFileName).toString();
    FLastProject = settings.value(TextKey(LastPrjPath()), FLastProject).toString();
  }
  // The log file has a name also when none was ever stored.
  if (FAutoLogFileName.isEmpty()) FAutoLogFileName = DefaultAutoLogFileName();
}

void TPreferences::Snapshot() {
  QSettings settings(CompanyName(), ProductName());
  settings.setValue(SavedKey(), true);
  settings.setValue(CheckedKey(LoadLastPrjAtStartupPath()), FLoadLastPrjAtStartup);
  settings.setValue(CheckedKey(AutoCreateEmptyPrjAtStartupPath()), FAutoCreateEmptyPrjAtStartup);
  settings.setValue(CheckedKey(ShowDemoPanelAtStartupPath()), FShowDemoPanelAtStartup);
  settings.setValue(TextKey(AutoLogSQLFileNamePath()), FAutoLogFileName);
  settings.setValue(TextKey(LastPrjPath()), FLastProject);
  // The write is flushed here, so another QSettings object opened afterwards sees the values and
  // the "Saved" flag.
  settings.sync();
}
