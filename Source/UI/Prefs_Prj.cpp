/*
 * Builds the Preferences dialog on a settings panel and moves values between its controls and the
 * program's preferences object. The constructor creates the controls with their initial values,
 * lets the panel restore what it stored, then fills an empty log file name with its default.
 * ShowModal copies TPreferences::Instance() into the controls and runs the dialog. OK copies the
 * controls back with SaveTo and has the panel write them with Snapshot. Cancel makes the panel
 * restore the stored values again. LoadFrom and SaveTo mirror each other field by field, so a new
 * preference needs a line in both and a control with a fixed object name.
 */
#include "Source/UI/Prefs_Prj.h"

#include "Library/Widgets/quenbySettingsPanel.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"
#include "Source/System/ExtraObjects/Preferences_RV.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Creates a check box under parent and appends it to layout. The same hint serves as both tooltip
// and status-bar text. The checked state given here is the value the panel starts from when
// nothing was stored before. The box is returned so the caller can keep it in a member.
QCheckBox* NewCheckBox(QWidget* parent, QLayout* layout, const char* name, const QString& caption, const QString& hint,
                       bool checked) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QLatin1String(name));
  box->setToolTip(hint);
  box->setStatusTip(hint);
  box->setChecked(checked);
  layout->addWidget(box);
  return box;
}

}  // namespace

// Each hint is used twice on its control, as tooltip and as status tip, so a change here shows in
// both places.
QString TOptionsForm::LoadLastPrjHint() {
  return QStringLiteral(
      "If set, when you exit Rowvane it will automatically remember what project was open and then open it the next time "
      "you start the program, automatically");
}

QString TOptionsForm::AutoCreateEmptyPrjHint() {
  return QStringLiteral("If set, Rowvane will automatically create a new project each time you start it up");
}

QString TOptionsForm::ShowDemoPanelHint() { return QStringLiteral("If set, the demo panel will be initially visible"); }

QString TOptionsForm::AutoLogSQLFileNameHint() {
  return QStringLiteral("This it the file where all successfully executed SQL statements will be logged");
}

// The steps must stay in this order: every control must exist and carry its object name before the
// panel's Restore runs at the end.
TOptionsForm::TOptionsForm(QWidget* parent) : QDialog(parent) {
  setObjectName(TPreferences::FormName());
  setWindowTitle(QStringLiteral("Preferences"));
  setModal(true);

  // The object names below are where the settings panel keeps each value: they must stay as
  // they are, or the stored preferences are lost.
  FSavedPanel = new TqbSettingsPanel(this);
  FSavedPanel->setObjectName(QStringLiteral("SavedPanel"));
  // The panel gets the same company and product names that TPreferences reports.
  FSavedPanel->SetCompanyName(TPreferences::CompanyName());
  FSavedPanel->SetProductName(TPreferences::ProductName());
  auto* panelLayout = new QVBoxLayout(FSavedPanel);
  panelLayout->setContentsMargins(0, 0, 0, 0);

  FPageControl = new QTabWidget(FSavedPanel);
  FPageControl->setObjectName(QStringLiteral("PageControl"));
  panelLayout->addWidget(FPageControl);

  // The page is created without a parent; addTab reparents it to the tab widget, which then owns
  // it.
  auto* generalTabSheet = new QWidget();
  generalTabSheet->setObjectName(QStringLiteral("GeneralTabSheet"));
  FPageControl->addTab(generalTabSheet, QStringLiteral("&General"));
  auto* sheetLayout = new QVBoxLayout(generalTabSheet);

  auto* generalPanel = new QWidget(generalTabSheet);
  generalPanel->setObjectName(QStringLiteral("GeneralPanel"));
  sheetLayout->addWidget(generalPanel);
  auto* generalLayout = new QVBoxLayout(generalPanel);
  generalLayout->setContentsMargins(0, 0, 0, 0);

  auto* startupBox = new QGroupBox(generalPanel);
  startupBox->setObjectName(QStringLiteral("qbFlexGroupBox2"));
  auto* startupLayout = new QVBoxLayout(startupBox);
  // The initial states (on, off, on) are the defaults a first run starts with.
  FLoadLastPrjAtStartupCheckBox =
      NewCheckBox(startupBox, startupLayout, "LoadLastPrjAtStartupCheckBox", LoadLastPrjCaption(), LoadLastPrjHint(), true);
  FAutoCreateEmptyPrjAtStartupCheckBox = NewCheckBox(startupBox, startupLayout, "AutoCreateEmptyPrjAtStartupCheckBox",
                                                     AutoCreateEmptyPrjCaption(), AutoCreateEmptyPrjHint(), false);
  FShowDemoPanelAtStartupCheckBox =
      NewCheckBox(startupBox, startupLayout, "ShowDemoPanelAtStartupCheckBox", ShowDemoPanelCaption(), ShowDemoPanelHint(), true);
  generalLayout->addWidget(startupBox);

  auto* logBox = new QGroupBox(generalPanel);
  logBox->setObjectName(QStringLiteral("qbFlexGroupBox1"));
  auto* logLayout = new QVBoxLayout(logBox);
  FAutoLogSQLFileNameLabel = new QLabel(AutoLogSQLFileNameCaption(), logBox);
  FAutoLogSQLFileNameLabel->setObjectName(QStringLiteral("AutoLogSQLFileNameLabel"));
  FAutoLogSQLFileNameEdit = new QLineEdit(logBox);
  FAutoLogSQLFileNameEdit->setObjectName(QStringLiteral("AutoLogSQLFileNameEdit"));
  FAutoLogSQLFileNameEdit->setToolTip(AutoLogSQLFileNameHint());
  FAutoLogSQLFileNameEdit->setStatusTip(AutoLogSQLFileNameHint());
  // The minimum width is derived from the font, about 48 average characters, so it scales with the
  // font size.
  FAutoLogSQLFileNameEdit->setMinimumWidth(FAutoLogSQLFileNameEdit->fontMetrics().averageCharWidth() * 48);
  FAutoLogSQLFileNameLabel->setBuddy(FAutoLogSQLFileNameEdit);
  logLayout->addWidget(FAutoLogSQLFileNameLabel);
  logLayout->addWidget(FAutoLogSQLFileNameEdit);
  generalLayout->addWidget(logBox);

  // The last project edit is never added to a layout and stays hidden. It exists only so the panel
  // keeps the last project under its object name along with the visible controls.
  FLastPrjEdit = new QLineEdit(generalPanel);
  FLastPrjEdit->setObjectName(QStringLiteral("LastPrjEdit"));
  FLastPrjEdit->setVisible(false);
  // The stretch keeps the group boxes at the top when the dialog is taller than they need.
  generalLayout->addStretch(1);

  FButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  FButtons->setObjectName(QStringLiteral("Buttons"));
  // exec in ShowModal returns Accepted only through this OK path.
  connect(FButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(FButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  // Stretch factor 1 gives any extra height to the panel, and the buttons keep their natural
  // height.
  layout->addWidget(FSavedPanel, 1);
  layout->addWidget(FButtons);

  // The controls exist: the panel puts back what was stored (or stores the values above when
  // nothing was), then the log file gets its default name when it still has none.
  FSavedPanel->Restore();
  FillDefaults();
}

// Only an empty name is replaced, so a stored name is never overwritten.
void TOptionsForm::FillDefaults() {
  if (FAutoLogSQLFileNameEdit->text().isEmpty()) FAutoLogSQLFileNameEdit->setText(TPreferences::DefaultAutoLogFileName());
}

// TPreferences is read through its getters and is not changed here.
void TOptionsForm::LoadFrom(const TPreferences& preferences) {
  FLoadLastPrjAtStartupCheckBox->setChecked(preferences.LoadLastPrjAtStartup());
  FAutoCreateEmptyPrjAtStartupCheckBox->setChecked(preferences.AutoCreateEmptyPrjAtStartup());
  FShowDemoPanelAtStartupCheckBox->setChecked(preferences.ShowDemoPanelAtStartup());
  FAutoLogSQLFileNameEdit->setText(preferences.AutoLogFileName());
  FLastPrjEdit->setText(preferences.LastProject());
}

void TOptionsForm::SaveTo(TPreferences& preferences) const {
  preferences.SetLoadLastPrjAtStartup(FLoadLastPrjAtStartupCheckBox->isChecked());
  preferences.SetAutoCreateEmptyPrjAtStartup(FAutoCreateEmptyPrjAtStartupCheckBox->isChecked());
  preferences.SetShowDemoPanelAtStartup(FShowDemoPanelAtStartupCheckBox->isChecked());
  preferences.SetAutoLogFileName(FAutoLogSQLFileNameEdit->text());
  preferences.SetLastProject(FLastPrjEdit->text());
}

QString TOptionsForm::AutoLogFileName() const { return FAutoLogSQLFileNameEdit->text(); }

QString TOptionsForm::LastProject() const { return FLastPrjEdit->text(); }

// Every call opens on the first page with focus on the first check box, whatever page was last
// shown.
bool TOptionsForm::ShowModal() {
  TPreferences& preferences = TPreferences::Instance();
  LoadFrom(preferences);
  FPageControl->setCurrentIndex(0);
  FLoadLastPrjAtStartupCheckBox->setFocus();
  if (exec() != QDialog::Accepted) {
    // The edits are dropped: the controls go back to what is stored.
    FSavedPanel->Restore();
    FillDefaults();
    return false;
  }
  // The preferences object is updated before Snapshot. If writing fails, only an error is shown,
  // and the result is still true because the in-memory preferences already hold the new values.
  SaveTo(preferences);
  if (!FSavedPanel->Snapshot())
    TPrjMsgViewer::Instance().ShowError(
        QStringLiteral("The preferences could not be written to \"%1\"").arg(FSavedPanel->StoreFileName()));
  return true;
}

// The form lives on the stack and is destroyed when the call returns; parent only places the modal
// dialog.
bool TOptionsForm::Execute(QWidget* parent) {
  TOptionsForm form(parent);
  return form.ShowModal();
}
