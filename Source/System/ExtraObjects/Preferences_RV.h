#pragma once
// TPreferences: the user's options of the Preferences dialog, kept in the user settings of
// QSettings("Quenbix", "Rowvane") the way the dialog's settings panel keeps its controls: one
// group per control, "Settings for OptionsForm." followed by the control's path, holding
// "Checked" for a check box and "Text" for an edit, and the group "OptionsForm" holding "Saved"
// once a snapshot has been taken.
//
// Creating the object restores the stored values; when nothing was ever stored the built-in
// values are stored instead (a snapshot), so they are what later runs read. The log file name is
// then filled with its default when it is still empty. Snapshot writes the current values
// (the dialog's OK, program end); Restore reads them back (the dialog's Cancel).

#include <QString>

class TPreferences {
public:
  static QString CompanyName() { return QStringLiteral("Quenbix"); }
  static QString ProductName() { return QStringLiteral("Rowvane"); }
  static QString FormName() { return QStringLiteral("OptionsForm"); }
  // The paths of the dialog's controls below the form, from the settings panel down.
  static QString LoadLastPrjAtStartupPath();
  static QString AutoCreateEmptyPrjAtStartupPath();
  static QString ShowDemoPanelAtStartupPath();
  static QString AutoLogSQLFileNamePath();
  static QString LastPrjPath();
  // "Settings for OptionsForm." + path.
  static QString SectionFor(const QString& controlPath);
  // The desktop folder followed by "ExecutedSQL.txt"; the home folder when the system names no
  // desktop folder or the one it names does not exist.
  static QString DefaultAutoLogFileName();

  TPreferences();
  // The program's preferences, created on first use; FreeInstance at program end.
  static TPreferences& Instance();
  static void FreeInstance();

  // "Automatically &load last project at startup." (initially checked)
  bool LoadLastPrjAtStartup() const { return FLoadLastPrjAtStartup; }
  void SetLoadLastPrjAtStartup(bool on) { FLoadLastPrjAtStartup = on; }
  // "Auto &create a new project at startup." (initially unchecked)
  bool AutoCreateEmptyPrjAtStartup() const { return FAutoCreateEmptyPrjAtStartup; }
  void SetAutoCreateEmptyPrjAtStartup(bool on) { FAutoCreateEmptyPrjAtStartup = on; }
  // "Show Demo Panel at startup." (initially checked)
  bool ShowDemoPanelAtStartup() const { return FShowDemoPanelAtStartup; }
  void SetShowDemoPanelAtStartup(bool on) { FShowDemoPanelAtStartup = on; }
  // The file every successfully executed statement is appended to.
  QString AutoLogFileName() const { return FAutoLogFileName; }
  void SetAutoLogFileName(const QString& fileName) { FAutoLogFileName = fileName; }
  // The project that was open when the program last ended (empty: none).
  QString LastProject() const { return FLastProject; }
  void SetLastProject(const QString& fileName) { FLastProject = fileName; }

  // Whether a snapshot has been stored.
  bool Saved() const;
  // Saved: every value from the store (a missing one keeps the current value); otherwise a
  // Snapshot of the current values. Then an empty log file name gets its default.
  void Restore();
  // Stores "Saved" and every value.
  void Snapshot();

private:
  bool FLoadLastPrjAtStartup = true;
  bool FAutoCreateEmptyPrjAtStartup = false;
  bool FShowDemoPanelAtStartup = true;
  QString FAutoLogFileName;
  QString FLastProject;
};
