// The preferences: built-in values stored on first use, values kept in the user settings under
// the dialog's control paths, snapshot and restore.

#include "Library/quenbyEssentials.h"
#include "Source/System/ExtraObjects/Preferences_RV.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QtTest>

namespace {

// Opens the user settings under the company and product names that TPreferences reports, so the
// tests read and write the same store that the class fills (firstUseStoresBuiltInValues checks
// this store after one construction).
QSettings Store() { return QSettings(TPreferences::CompanyName(), TPreferences::ProductName()); }

}  // namespace

class TestPreferences : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs before every test. It empties the store so each test starts without the
  // "OptionsForm/Saved" flag; firstUseStoresBuiltInValues asserts that state on its first line.
  void init() {
    QSettings settings(TPreferences::CompanyName(), TPreferences::ProductName());
    settings.clear();
    settings.sync();
  }
  void firstUseStoresBuiltInValues();
  void keyPathOfFirstCheckBox();
  void snapshotRoundTrip_data();
  void snapshotRoundTrip();
  void restoreUndoesUnsavedEdits();
  void storedValuesWinOverBuiltIn();
  void storedValuesWithoutSavedFlagAreReplaced();
  void emptyStoredLogNameGetsDefault();
  void singletonFollowsStore();
};

void TestPreferences::firstUseStoresBuiltInValues() {
  QVERIFY(!Store().value(QStringLiteral("OptionsForm/Saved")).isValid());
  TPreferences prefs;
  QCOMPARE(prefs.LoadLastPrjAtStartup(), true);
  QCOMPARE(prefs.AutoCreateEmptyPrjAtStartup(), false);
  QCOMPARE(prefs.ShowDemoPanelAtStartup(), true);
  QCOMPARE(prefs.LastProject(), QString());
  QCOMPARE(QFileInfo(prefs.AutoLogFileName()).fileName(), QStringLiteral("ExecutedSQL.txt"));
  // The log goes into a folder that exists: the desktop, or the home folder without one.
  const QString folder = QFileInfo(prefs.AutoLogFileName()).absolutePath();
  QVERIFY(QFileInfo(folder).isDir());
  QVERIFY(folder == QDir::homePath() || QDir(folder) == QDir(TqbEssentials::DesktopFolder()));

  // One construction is enough to set the Saved flag and write every built-in value to the store.
  QVERIFY(prefs.Saved());
  const QSettings settings = Store();
  QCOMPARE(settings.value(QStringLiteral("OptionsForm/Saved")).toBool(), true);
  // SectionFor turns a dialog control path into a settings group. Check boxes keep their state
  // under "/Checked" and the log file name under "/Text".
  QCOMPARE(settings.value(TPreferences::SectionFor(TPreferences::LoadLastPrjAtStartupPath()) + "/Checked").toBool(), true);
  QCOMPARE(settings.value(TPreferences::SectionFor(TPreferences::AutoCreateEmptyPrjAtStartupPath()) + "/Checked").toBool(),
           false);
  QCOMPARE(settings.value(TPreferences::SectionFor(TPreferences::ShowDemoPanelAtStartupPath()) + "/Checked").toBool(), true);
  // The snapshot holds the dialog's own values: the log file name was still empty.
  QCOMPARE(settings.value(TPreferences::SectionFor(TPreferences::AutoLogSQLFileNamePath()) + "/Text").toString(), QString());
}

// The group name is "Settings for " followed by the dotted control path, with each control in its
// own top-level group.
void TestPreferences::keyPathOfFirstCheckBox() {
  TPreferences prefs;
  prefs.SetLoadLastPrjAtStartup(false);
  // Snapshot writes the current in-memory values into the store; without it the group checked
  // below would hold the built-in value.
  prefs.Snapshot();
  const QString group = QStringLiteral(
      "Settings for OptionsForm.SavedPanel.PageControl.GeneralTabSheet.GeneralPanel.qbFlexGroupBox2."
      "LoadLastPrjAtStartupCheckBox");
  QSettings settings = Store();
  QVERIFY(settings.childGroups().contains(group));
  QCOMPARE(settings.value(group + QStringLiteral("/Checked")).toBool(), false);
  // Every control has a group of its own below the form's name.
  int controlGroups = 0;
  for (const QString& name : settings.childGroups())
    if (name.startsWith(QStringLiteral("Settings for OptionsForm.SavedPanel."))) ++controlGroups;
  // The count fixes how many controls the dialog stores, so adding or removing a stored control
  // changes this number.
  QCOMPARE(controlGroups, 5);
}

void TestPreferences::snapshotRoundTrip_data() {
  QTest::addColumn<int>("which");
  QTest::addColumn<QVariant>("value");
  QTest::newRow("load last project off") << 0 << QVariant(false);
  QTest::newRow("auto create on") << 1 << QVariant(true);
  QTest::newRow("demo panel off") << 2 << QVariant(false);
  // Blanks and non-ASCII letters check that the path survives the settings encoding unchanged.
  QTest::newRow("log file with blanks and non-ASCII") << 3 << QVariant(QStringLiteral("/tmp/Mein Lög/executed.sql"));
  QTest::newRow("last project") << 4 << QVariant(QStringLiteral("/home/u/Projects/Sales.RVP"));
}

void TestPreferences::snapshotRoundTrip() {
  QFETCH(int, which);
  QFETCH(QVariant, value);
  auto read = [which](const TPreferences& p) -> QVariant {
    switch (which) {
      case 0: return p.LoadLastPrjAtStartup();
      case 1: return p.AutoCreateEmptyPrjAtStartup();
      case 2: return p.ShowDemoPanelAtStartup();
      case 3: return p.AutoLogFileName();
      default: return p.LastProject();
    }
  };
  {
    // This object lives only in the inner block, so it is destroyed before "again" is built, and
    // "again" sees nothing but the store.
    TPreferences prefs;
    QVERIFY(read(prefs) != value);
    switch (which) {
      case 0: prefs.SetLoadLastPrjAtStartup(value.toBool()); break;
      case 1: prefs.SetAutoCreateEmptyPrjAtStartup(value.toBool()); break;
      case 2: prefs.SetShowDemoPanelAtStartup(value.toBool()); break;
      case 3: prefs.SetAutoLogFileName(value.toString()); break;
      default: prefs.SetLastProject(value.toString()); break;
    }
    prefs.Snapshot();
  }
  TPreferences again;
  QCOMPARE(read(again), value);
}

// Restore sets the in-memory values back to the stored ones. Because the edits were never
// snapshotted, both the live object and a new one read the built-in values.
void TestPreferences::restoreUndoesUnsavedEdits() {
  TPreferences prefs;
  prefs.SetLoadLastPrjAtStartup(false);
  prefs.SetAutoLogFileName(QStringLiteral("/tmp/other.txt"));
  prefs.Restore();  // Cancel
  QCOMPARE(prefs.LoadLastPrjAtStartup(), true);
  QCOMPARE(prefs.AutoLogFileName(), TPreferences::DefaultAutoLogFileName());
  TPreferences next;  // the next time the dialog opens
  QCOMPARE(next.LoadLastPrjAtStartup(), true);
}

// With the Saved flag present, stored values are loaded. Only the demo panel key is written here,
// so the other values show how missing keys behave.
void TestPreferences::storedValuesWinOverBuiltIn() {
  {
    QSettings settings = Store();
    settings.setValue(QStringLiteral("OptionsForm/Saved"), true);
    settings.setValue(TPreferences::SectionFor(TPreferences::ShowDemoPanelAtStartupPath()) + "/Checked", false);
  }
  TPreferences prefs;
  QCOMPARE(prefs.ShowDemoPanelAtStartup(), false);
  // Values missing from the store keep their built-in value.
  QCOMPARE(prefs.LoadLastPrjAtStartup(), true);
  QCOMPARE(prefs.AutoLogFileName(), TPreferences::DefaultAutoLogFileName());
}

// Without the Saved flag the store counts as never saved: construction writes the built-in true
// over the stored false.
void TestPreferences::storedValuesWithoutSavedFlagAreReplaced() {
  {
    QSettings settings = Store();
    settings.setValue(TPreferences::SectionFor(TPreferences::ShowDemoPanelAtStartupPath()) + "/Checked", false);
  }
  TPreferences prefs;
  QCOMPARE(prefs.ShowDemoPanelAtStartup(), true);
  QCOMPARE(Store().value(TPreferences::SectionFor(TPreferences::ShowDemoPanelAtStartupPath()) + "/Checked").toBool(), true);
}

// An empty stored log name is replaced by DefaultAutoLogFileName when the next object loads.
void TestPreferences::emptyStoredLogNameGetsDefault() {
  TPreferences prefs;
  prefs.SetAutoLogFileName(QString());
  prefs.Snapshot();
  TPreferences next;
  QCOMPARE(next.AutoLogFileName(), TPreferences::DefaultAutoLogFileName());
}

// FreeInstance drops the singleton, so the next Instance() builds a new object from the store, and
// the project name survives only because of Snapshot. The last call leaves no instance behind for
// later tests.
void TestPreferences::singletonFollowsStore() {
  TPreferences::FreeInstance();
  TPreferences::Instance().SetLastProject(QStringLiteral("/x/a.RVP"));
  TPreferences::Instance().Snapshot();
  TPreferences::FreeInstance();
  QCOMPARE(TPreferences::Instance().LastProject(), QStringLiteral("/x/a.RVP"));
  TPreferences::FreeInstance();
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_Preferences.moc"
