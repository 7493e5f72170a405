// The Preferences dialog driven through its own controls: every control with its caption,
// hint and first value; OK keeping the choices past a restart of the program (a second process
// over the same config home); OK and Cancel through the Preferences command of the program's
// modules; the question about the demo panel; and a layout where no text is cut off. With
// ROWVANE_SCREENSHOT_DIR set, the dialog is also saved there as preferences.png.

#include "Common/TestEnvironment.h"

#include "Library/Widgets/quenbySettingsPanel.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/FrameSeam_RV.h"
#include "Source/System/ExtraObjects/MainView_RV.h"
#include "Source/System/ExtraObjects/Preferences_RV.h"
#include "Source/UI/Prefs_Prj.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <functional>

namespace {

// Opens the settings under the preferences' company and product names, where the dialog and
// TPreferences keep their values, as the tests below check.
QSettings Store() { return QSettings(TPreferences::CompanyName(), TPreferences::ProductName()); }

// Types text the way a keyboard does; characters beyond ASCII arrive as key events carrying
// their text, as from an input method.
void TypeText(QWidget* widget, const QString& text) {
  // A non-ASCII letter such as é cannot go through keyClick's char overload, so it takes the
  // second branch.
  for (const QChar c : text) {
    if (c.unicode() < 128) QTest::keyClick(widget, char(c.unicode()));
    else QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// sync writes the cleared store at once, so that a later read, even by another process, sees it
// empty. FreeInstance lets the next Instance() start from that empty store.
void ClearStore() {
  QSettings settings = Store();
  settings.clear();
  settings.sync();
  TPreferences::FreeInstance();
}

// Calls act with the open Preferences dialog once it is shown (looking for up to 10 s).
void WhenShown(std::function<void(TOptionsForm*)> act, int triesLeft = 1000) {
  // Retries every 10 ms, 1000 times, for about 10 s. It must be scheduled before the blocking
  // Execute or ShowModal call, because the timer fires inside that call's own event loop. Each
  // retry is a new timer, so the stack does not grow. On giving up, it closes whatever modal
  // widget is open so that the blocking call returns and the test fails instead of hanging.
  QTimer::singleShot(10, qApp, [act, triesLeft] {
    if (auto* dialog = qobject_cast<TOptionsForm*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
      act(dialog);
      return;
    }
    if (triesLeft > 0) {
      WhenShown(act, triesLeft - 1);
    } else if (QWidget* other = QApplication::activeModalWidget()) {
      qWarning("an unexpected dialog is open: %s", other->metaObject()->className());
      other->close();
    }
  });
}

template <class W>
W* Control(QWidget* dialog, const char* name) {
  // Looks the control up by object name and only warns when it is missing; callers then use the
  // pointer directly.
  W* control = dialog->findChild<W*>(QLatin1String(name));
  if (!control) qWarning("no control %s", name);
  return control;
}

void Click(QWidget* dialog, const char* name) {
  auto* box = Control<QCheckBox>(dialog, name);
  // Clicks 8 pixels from the left edge at half the height, where the box itself sits, so the click
  // toggles it.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

void TypeLogFile(QWidget* dialog, const QString& text) {
  auto* edit = Control<QLineEdit>(dialog, "AutoLogSQLFileNameEdit");
  edit->setFocus();
  // Select-all then Delete empties the edit, so the typed text replaces the value shown rather
  // than adding to it.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  TypeText(edit, text);
}

void Press(QWidget* dialog, QDialogButtonBox::StandardButton which) {
  // findChild takes the first button box under the dialog.
  QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
}

// The values as the program and the dialog see them, one "name=value" line each.
QStringList Describe(const TPreferences& prefs, const TOptionsForm& form) {
  // Control takes a non-const widget, hence the const_cast. Each result reads "name=true" or
  // "name=false".
  auto checked = [&form](const char* name) {
    return QLatin1String(name) + QLatin1Char('=') +
           (Control<QCheckBox>(const_cast<TOptionsForm*>(&form), name)->isChecked() ? "true" : "false");
  };
  auto text = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
  // Five lines come from the program's preferences and five from the dialog, in a fixed order that
  // choicesSurviveRestart compares line by line.
  return {QStringLiteral("LoadLastPrjAtStartup=") + text(prefs.LoadLastPrjAtStartup()),
          QStringLiteral("AutoCreateEmptyPrjAtStartup=") + text(prefs.AutoCreateEmptyPrjAtStartup()),
          QStringLiteral("ShowDemoPanelAtStartup=") + text(prefs.ShowDemoPanelAtStartup()),
          QStringLiteral("AutoLogFileName=") + prefs.AutoLogFileName(),
          QStringLiteral("LastProject=") + prefs.LastProject(),
          checked("LoadLastPrjAtStartupCheckBox"),
          checked("AutoCreateEmptyPrjAtStartupCheckBox"),
          checked("ShowDemoPanelAtStartupCheckBox"),
          QStringLiteral("AutoLogSQLFileNameEdit=") + form.AutoLogFileName(),
          QStringLiteral("LastPrjEdit=") + form.LastProject()};
}

// A program start over the config home given: prints what the preferences and a new dialog hold.
int PrintPreferences(int argc, char** argv) {
  // main only gets here when argc > 2, so argv[2] exists. The config home is set before
  // QApplication and the settings are created, so this process reads the store the parent process
  // wrote.
  qputenv("XDG_CONFIG_HOME", QByteArray(argv[2]));
  QApplication app(argc, argv);
  TOptionsForm form;
  const QStringList lines = Describe(TPreferences::Instance(), form);
  // No trailing newline is written, so the parent's split on '\n' yields exactly ten entries.
  std::fputs(lines.join(QLatin1Char('\n')).toUtf8().constData(), stdout);
  return 0;
}

// The main window's part in the Preferences command: the real dialog.
class TDialogFrame : public THeadlessFrame {
public:
  bool ShowPreferencesDialog() override {
    // Counts the calls so that a test can tell the command reached the frame; the dialog's result
    // is passed back to the caller.
    ++PreferencesShown;
    return TOptionsForm::Execute(nullptr);
  }
};

// Holds scripted dialogs, a headless view and the frame for the program's modules. The constructor
// attaches the window and the destructor body detaches it while all members still exist. The
// members are then destroyed in reverse order, Modules first.
struct TModules {
  TqbScopedScriptedDialogs Dialogs;
  THeadlessMainView View;
  TDialogFrame Frame;
  TAppModules Modules;
  TModules() { Modules.AttachWindow(&View, &Frame); }
  ~TModules() { Modules.AttachWindow(nullptr, nullptr); }
  TAction& Action(const char* name) { return Modules.Actions().Action(QLatin1String(name)); }
};

}  // namespace

class TestPreferencesDialog : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { UseTestProgramFolder(); }
  // Runs before every test function and every data row, so each one starts as a first start with
  // an empty store.
  void init() { ClearStore(); }
  void cleanupTestCase() { ClearStore(); }

  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QVariant>("initial");
    QTest::addColumn<bool>("visible");
    // Rows hold the object name, caption, tooltip, first value and visibility. The caption is
    // compared only for check boxes and labels, and the first value only for check boxes and line
    // edits.
    QTest::newRow("load last project") << "LoadLastPrjAtStartupCheckBox"
                                       << "Automatically &load last project at startup."
                                       << "If set, when you exit Rowvane it will automatically remember what project was "
                                          "open and then open it the next time you start the program, automatically"
                                       << QVariant(true) << true;
    QTest::newRow("create a new project") << "AutoCreateEmptyPrjAtStartupCheckBox"
                                          << "Auto &create a new project at startup."
                                          << "If set, Rowvane will automatically create a new project each time you start it up"
                                          << QVariant(false) << true;
    QTest::newRow("demo panel") << "ShowDemoPanelAtStartupCheckBox"
                                << "Show Demo Panel at startup."
                                << "If set, the demo panel will be initially visible" << QVariant(true) << true;
    QTest::newRow("log file") << "AutoLogSQLFileNameEdit"
                              << ""
                              << "This it the file where all successfully executed SQL statements will be logged"
                              << QVariant(TPreferences::DefaultAutoLogFileName()) << true;
    QTest::newRow("log file label") << "AutoLogSQLFileNameLabel"
                                    << "Auto log sql file"
                                    << "" << QVariant() << true;
    // The last-project edit exists, is empty at first and is not visible.
    QTest::newRow("last project, hidden") << "LastPrjEdit"
                                          << ""
                                          << "" << QVariant(QString()) << false;
  }

  // A first start: every control with its caption, hint and first value.
  void controls() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(QVariant, initial);
    QFETCH(bool, visible);
    TOptionsForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Preferences"));
    auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("PageControl"));
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("&General"));
    auto* buttons = form.findChild<QDialogButtonBox*>();
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    auto* control = form.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->isVisible(), visible);
    QCOMPARE(control->toolTip(), hint);
    // Every control sits on the settings panel.
    QVERIFY(form.SavedPanel()->isAncestorOf(control));
    // The label row's empty QVariant is never read, because labels take the third branch.
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
      QCOMPARE(box->text(), caption);
      QCOMPARE(box->isChecked(), initial.toBool());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      QCOMPARE(edit->text(), initial.toString());
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
      QCOMPARE(label->text(), caption);
      // The label's buddy is the log file edit.
      QCOMPARE(label->buddy(), form.findChild<QLineEdit*>(QStringLiteral("AutoLogSQLFileNameEdit")));
    }
  }

  // The first start stores the first values where the program's preferences read them.
  void firstStartStoresWhereThePreferencesRead() {
    { TOptionsForm form; }
    // Constructing and destroying a form is enough to write the store. The key for a control is
    // built from the chain of object names from the form down to it.
    const QSettings settings = Store();
    QCOMPARE(settings.value(QStringLiteral("OptionsForm/Saved")).toBool(), true);
    QCOMPARE(settings
                 .value(QStringLiteral("Settings for OptionsForm.SavedPanel.PageControl.GeneralTabSheet.GeneralPanel."
                                       "qbFlexGroupBox2.LoadLastPrjAtStartupCheckBox/Checked"))
                 .toBool(),
             true);
    // TPreferences::SectionFor turns each control path into its settings section: check boxes
    // store under "/Checked" and line edits under "/Text".
    for (const QString& path : {TPreferences::LoadLastPrjAtStartupPath(), TPreferences::AutoCreateEmptyPrjAtStartupPath(),
                                TPreferences::ShowDemoPanelAtStartupPath()})
      QVERIFY2(settings.contains(TPreferences::SectionFor(path) + QStringLiteral("/Checked")), qPrintable(path));
    for (const QString& path : {TPreferences::AutoLogSQLFileNamePath(), TPreferences::LastPrjPath()})
      QVERIFY2(settings.contains(TPreferences::SectionFor(path) + QStringLiteral("/Text")), qPrintable(path));
  }

  // OK, the program ends, it starts again: the dialog and the program's preferences hold the
  // choices.
  void choicesSurviveRestart() {
    // Spaces, a comma and non-ASCII letters test both typing and the settings round trip.
    const QString logFile = QStringLiteral("/home/Zoë/Mes Données/executed, all.sql");
    const QString lastProject = QStringLiteral("/home/u/Projects/Sales 2026.RVP");
    // The last project is set through the preferences, because its edit is hidden; the restarted
    // process must still show it in the dialog.
    TPreferences::Instance().SetLastProject(lastProject);
    WhenShown([&](TOptionsForm* dialog) {
      // The three clicks flip the first values true/false/true to false/true/false, which is what
      // the expected lines hold.
      Click(dialog, "LoadLastPrjAtStartupCheckBox");
      Click(dialog, "AutoCreateEmptyPrjAtStartupCheckBox");
      Click(dialog, "ShowDemoPanelAtStartupCheckBox");
      TypeLogFile(dialog, logFile);
      Press(dialog, QDialogButtonBox::Ok);
    });
    QVERIFY(TOptionsForm::Execute(nullptr));
    // Drops this process's preferences instance before the second process reads the store.
    TPreferences::FreeInstance();

    QProcess restart;
    // Starts this same test program with --print-preferences, which main sends to
    // PrintPreferences, over this test's config home. It allows up to 60 s for that process to
    // finish.
    restart.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--print-preferences"), TestHome() + QStringLiteral("/config")});
    QVERIFY(restart.waitForFinished(60000));
    QCOMPARE(restart.exitCode(), 0);
    const QStringList seen = QString::fromUtf8(restart.readAllStandardOutput()).split(QLatin1Char('\n'));
    const QStringList expected = {QStringLiteral("LoadLastPrjAtStartup=false"),
                                  QStringLiteral("AutoCreateEmptyPrjAtStartup=true"),
                                  QStringLiteral("ShowDemoPanelAtStartup=false"),
                                  QStringLiteral("AutoLogFileName=") + logFile,
                                  QStringLiteral("LastProject=") + lastProject,
                                  QStringLiteral("LoadLastPrjAtStartupCheckBox=false"),
                                  QStringLiteral("AutoCreateEmptyPrjAtStartupCheckBox=true"),
                                  QStringLiteral("ShowDemoPanelAtStartupCheckBox=false"),
                                  QStringLiteral("AutoLogSQLFileNameEdit=") + logFile,
                                  QStringLiteral("LastPrjEdit=") + lastProject};
    QCOMPARE(seen, expected);
  }

  void okOrCancelThroughTheCommand_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK keeps the edits") << true;
    QTest::newRow("Cancel drops the edits") << false;
  }

  // The Preferences command of the program with the real dialog: OK stores the edits, Cancel
  // leaves the program's preferences, the store and the next opening of the dialog as they were.
  void okOrCancelThroughTheCommand() {
    QFETCH(bool, ok);
    TModules m;
    const QString before = TPreferences::Instance().AutoLogFileName();
    const QString typed = QStringLiteral("/var/log/rowvane/typed.sql");
    WhenShown([&](TOptionsForm* dialog) {
      Click(dialog, "LoadLastPrjAtStartupCheckBox");
      Click(dialog, "ShowDemoPanelAtStartupCheckBox");
      TypeLogFile(dialog, typed);
      // Checked here, inside the dialog's event loop; the click turned off a box that starts
      // checked.
      QVERIFY(!Control<QCheckBox>(dialog, "LoadLastPrjAtStartupCheckBox")->isChecked());
      Press(dialog, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    });
    m.Action("PreferencesAction").Execute();
    QCOMPARE(m.Frame.PreferencesShown, 1);
    QCOMPARE(m.Dialogs.Messages().size(), 0);  // the demo panel was switched off: no question

    const TPreferences& prefs = TPreferences::Instance();
    // The two boxes start checked: OK stores false, and Cancel keeps true, hence !ok.
    QCOMPARE(prefs.LoadLastPrjAtStartup(), !ok);
    QCOMPARE(prefs.ShowDemoPanelAtStartup(), !ok);
    QCOMPARE(prefs.AutoLogFileName(), ok ? typed : before);
    const QSettings settings = Store();
    // init cleared the store, so after Cancel the log text key reads back as an empty string.
    QCOMPARE(settings.value(TPreferences::SectionFor(TPreferences::LoadLastPrjAtStartupPath()) + "/Checked").toBool(), !ok);
    QCOMPARE(settings.value(TPreferences::SectionFor(TPreferences::AutoLogSQLFileNamePath()) + "/Text").toString(),
             ok ? typed : QString());

    // The next time the dialog opens.
    bool loadLast = ok;
    QString logShown;
    WhenShown([&](TOptionsForm* dialog) {
      loadLast = Control<QCheckBox>(dialog, "LoadLastPrjAtStartupCheckBox")->isChecked();
      logShown = dialog->AutoLogFileName();
      Press(dialog, QDialogButtonBox::Cancel);
    });
    m.Action("PreferencesAction").Execute();
    QCOMPARE(loadLast, !ok);
    QCOMPARE(logShown, ok ? typed : before);
  }

  // The same dialog object opened twice: Cancel puts its controls back to what is stored.
  void cancelRestoresTheControls() {
    TOptionsForm form;
    WhenShown([&](TOptionsForm* dialog) {
      Click(dialog, "AutoCreateEmptyPrjAtStartupCheckBox");
      TypeLogFile(dialog, QStringLiteral("/tmp/dropped.sql"));
      Press(dialog, QDialogButtonBox::Cancel);
    });
    // Cancel makes ShowModal return false. Before that, the click turned on a box that starts
    // unchecked and the edit was given new text.
    QVERIFY(!form.ShowModal());
    QVERIFY(!Control<QCheckBox>(&form, "AutoCreateEmptyPrjAtStartupCheckBox")->isChecked());
    QCOMPARE(form.AutoLogFileName(), TPreferences::DefaultAutoLogFileName());
    QCOMPARE(TPreferences::Instance().AutoCreateEmptyPrjAtStartup(), false);
  }

  // Switching the demo panel on for the next start while it is hidden offers to show it now.
  void demoPanelQuestion_data() {
    QTest::addColumn<int>("answer");
    // The answer is kept as an int in the data table and turned back into a TModalResult when
    // scripted.
    QTest::newRow("Yes shows the panel") << int(mrYes);
    QTest::newRow("No leaves it hidden") << int(mrNo);
  }
  void demoPanelQuestion() {
    QFETCH(int, answer);
    // Stores the preference as off, so that the box starts unchecked in the dialog.
    TPreferences::Instance().SetShowDemoPanelAtStartup(false);
    TPreferences::Instance().Snapshot();
    TModules m;
    // The demo panel is hidden now; together with the box being switched on, this is the case that
    // asks the question.
    m.Action("ViewDemoPanelAction").SetChecked(false);
    // Scripts the reply to exactly this message text. AllAnswersUsed then shows that the question
    // was asked.
    m.Dialogs.AnswerMessage(TModalResult(answer), false,
                            QStringLiteral("You enabled the demo area for next time, do you also want it to be displayed now?"));
    WhenShown([&](TOptionsForm* dialog) {
      QVERIFY(!Control<QCheckBox>(dialog, "ShowDemoPanelAtStartupCheckBox")->isChecked());
      Click(dialog, "ShowDemoPanelAtStartupCheckBox");
      Press(dialog, QDialogButtonBox::Ok);
    });
    m.Action("PreferencesAction").Execute();
    QVERIFY(m.Dialogs.AllAnswersUsed());
    QVERIFY(TPreferences::Instance().ShowDemoPanelAtStartup());
    // Yes checks the view action for the demo panel; No leaves it unchecked.
    QCOMPARE(m.Action("ViewDemoPanelAction").Checked(), answer == mrYes);
  }

  // Every text is shown whole, no two controls overlap, and the dialog fits the screen.
  void layoutShowsEverything() {
    TOptionsForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect area = form.screen()->availableGeometry();
    // Measures the frame, title bar included, against the screen's available area.
    QVERIFY(form.frameGeometry().width() <= area.width() && form.frameGeometry().height() <= area.height());
    const QList<QWidget*> widgets = form.findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
      if (!widget->isVisible()) continue;
      // For check boxes, labels and buttons, a size at least the size hint means their text is not
      // cut off.
      if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QLabel*>(widget) || qobject_cast<QPushButton*>(widget)) {
        const QSize hint = widget->sizeHint();
        QVERIFY2(widget->width() >= hint.width() && widget->height() >= hint.height(), qPrintable(widget->objectName()));
      }
      for (QWidget* other : widgets) {
        // Only visible siblings are compared, since widgets with different parents use different
        // coordinate systems.
        if (other == widget || !other->isVisible() || other->parentWidget() != widget->parentWidget()) continue;
        if (widget->objectName().startsWith(QLatin1String("qt_")) || other->objectName().startsWith(QLatin1String("qt_")))
          continue;  // a tab widget's own bar and page stack
        QVERIFY2(!widget->geometry().intersects(other->geometry()),
                 qPrintable(widget->objectName() + QStringLiteral(" overlaps ") + other->objectName()));
      }
    }
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("AutoLogSQLFileNameEdit"));
    // The edit must be wide enough for the default log file path in its own font.
    QVERIFY(edit->width() >= edit->fontMetrics().horizontalAdvance(TPreferences::DefaultAutoLogFileName()));

    const QString folder = qEnvironmentVariable("ROWVANE_SCREENSHOT_DIR");
    // The screenshot is taken only when the variable is set and not empty; mkpath creates the
    // folder if needed.
    if (!folder.isEmpty()) {
      QDir().mkpath(folder);
      QVERIFY(form.grab().save(QDir(folder).filePath(QStringLiteral("preferences.png"))));
    }
  }
};

int main(int argc, char** argv) {
  // The child mode is checked before any QApplication exists, so that PrintPreferences can set the
  // config home first and build its own application.
  if (argc > 2 && qstrcmp(argv[1], "--print-preferences") == 0) return PrintPreferences(argc, argv);
  QApplication app(argc, argv);
  TestPreferencesDialog test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "tst_PreferencesDialog.moc"
