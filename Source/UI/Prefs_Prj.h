#pragma once
// TOptionsForm: the Preferences dialog. One page "&General" with the start-up choices, the
// file every executed statement is logged to and, hidden, the last open project. The controls
// sit on the settings panel "SavedPanel", which keeps them in the user settings of
// QSettings("Quenbix", "Rowvane") under the same names TPreferences reads, so the program's
// preferences (TPreferences::Instance()) and the dialog always agree.
//
// The main window opens it with TOptionsForm::Execute(this) from its ShowPreferencesDialog;
// the Preferences command (TPrjCommands) stores or drops the edits after it.

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class TPreferences;
class TqbSettingsPanel;

class TOptionsForm : public QDialog {
  Q_OBJECT

public:
  // Builds the controls with their initial values and restores the stored ones; an empty log
  // file name then gets its default.
  explicit TOptionsForm(QWidget* parent = nullptr);

  // Shows a dialog modally over TPreferences::Instance(): the controls show the preferences;
  // OK copies the controls into them and stores the controls; Cancel drops the edits. True on OK.
  static bool Execute(QWidget* parent);
  // The same with this dialog.
  bool ShowModal();

  // The controls from the preferences, and back.
  void LoadFrom(const TPreferences& preferences);
  void SaveTo(TPreferences& preferences) const;

  // The texts of AutoLogSQLFileNameEdit and LastPrjEdit.
  QString AutoLogFileName() const;
  QString LastProject() const;

  TqbSettingsPanel* SavedPanel() const { return FSavedPanel; }

  // Captions and hints of the controls.
  static QString LoadLastPrjCaption() { return QStringLiteral("Automatically &load last project at startup."); }
  static QString AutoCreateEmptyPrjCaption() { return QStringLiteral("Auto &create a new project at startup."); }
  static QString ShowDemoPanelCaption() { return QStringLiteral("Show Demo Panel at startup."); }
  static QString AutoLogSQLFileNameCaption() { return QStringLiteral("Auto log sql file"); }
  static QString LoadLastPrjHint();
  static QString AutoCreateEmptyPrjHint();
  static QString ShowDemoPanelHint();
  static QString AutoLogSQLFileNameHint();

private:
  // An empty log file name gets its default.
  void FillDefaults();

  TqbSettingsPanel* FSavedPanel = nullptr;
  QTabWidget* FPageControl = nullptr;
  QCheckBox* FLoadLastPrjAtStartupCheckBox = nullptr;
  QCheckBox* FAutoCreateEmptyPrjAtStartupCheckBox = nullptr;
  QCheckBox* FShowDemoPanelAtStartupCheckBox = nullptr;
  QLabel* FAutoLogSQLFileNameLabel = nullptr;
  QLineEdit* FAutoLogSQLFileNameEdit = nullptr;
  QLineEdit* FLastPrjEdit = nullptr;
  QDialogButtonBox* FButtons = nullptr;
};
