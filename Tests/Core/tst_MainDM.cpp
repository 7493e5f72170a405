// The main data module: creation (help file check, job log), the caption, the current project
// and merge item, undo through the project view controller, the exception display, the status
// bar texts, copying items to the clipboard and the recent-files list.

#include "Common/MainStack.h"
#include "Common/TestEnvironment.h"
#include "Library/quenbyEditorDocHandler.h"
#include "Library/quenbyEssentials.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/Data/Errors_RV.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Entities/UndoHandler_Prj.h"
#include "Source/Globals_Prj.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/Clipboard_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/FrameSeam_RV.h"
#include "Source/System/ExtraObjects/PrjIniFileSaver_Prj.h"
#include "Source/System/ExtraObjects/StatView_RV.h"
#include "Source/System/JobLog_Prj.h"
#include "Source/System/MainDM_RV.h"
#include "Source/System/PrjViewController_RV.h"
#include "Source/System/RecentFiles_RV.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

namespace {

// A failed open ends only this helper, not the calling test. The number of bytes written is not
// checked.
void WriteText(const QString& path, const QByteArray& text) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
}

// Returns an empty array when the file is missing, so a missing log simply fails a contains check.
QByteArray ReadText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A project file with the items named, in order.
void SaveProject(const QString& path, const QStringList& names) {
  // Each item is created with the project's values and the project as parent. Its destination
  // table is its name plus "Table", so item C gets CTable.
  TPrjData project;
  project.SetSourceDBAlias(QStringLiteral("Src"));
  for (const QString& name : names) {
    project.Add(TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, &project.Values(), &project));
    project.GetItem(project.Count() - 1)->SetName(name);
    project.GetItem(project.Count() - 1)->SetDestTableName(name + QStringLiteral("Table"));
  }
  TPrjIniFileSaver::SaveProject(project, path);
}

// Lists the items' names in project order, to compare contents after undo, paste or rereading a
// file.
QStringList Names(const TPrjData& project) {
  QStringList names;
  for (int i = 0; i < project.Count(); ++i) names << project.GetItem(i)->Name();
  return names;
}

}  // namespace

class TestMainDM : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();

  void missingHelpFileIsReportedAndCreationGoesOn();
  void creationStartsJobLogAndDocumentHandler();
  void captions_data();
  void captions();
  void currentMergeItem();
  void undoRevertsThroughController();
  void selectIndexAssertions();
  void closeDisconnectsBothSides();
  void exceptionDisplay_data();
  void exceptionDisplay();
  void itemCountText_data();
  void itemCountText();
  void hintAndActivation();
  void copyItemsToClipboard_data();
  void copyItemsToClipboard();
  void damagedClipboardText();
  void recentFiles();
  void modulesInEntryOrder();

private:
  // Resolves inside the temporary folder that init creates anew for each test.
  QString Path(const QString& name) const { return FDir->filePath(name); }
  // The help file sits in the program folder that initTestCase sets for TqbEssentials.
  QString HelpFile() const { return FProgramFolder + QStringLiteral("/Rowvane Help.html"); }
  std::unique_ptr<QTemporaryDir> FDir;
  QString FProgramFolder;
};

// Runs once before all tests. It fixes the program folder, points the temporary folder into
// TestHome, and writes the Config.dat from which the job log threshold is read.
void TestMainDM::initTestCase() {
  FProgramFolder = TestHome() + QStringLiteral("/program");
  QDir().mkpath(FProgramFolder);
  TqbEssentials::SetProgramFolderForTests(FProgramFolder);
  // The clipboard transfer file lives in the temporary folder: one of this program's own.
  QDir().mkpath(TestHome() + QStringLiteral("/tmp"));
  // TMPDIR is set before any module is created, so TempFolder later resolves under TestHome, as
  // copyItemsToClipboard checks.
  qputenv("TMPDIR", QFile::encodeName(TestHome() + QStringLiteral("/tmp")));
  // Job log entries of level 2 are written.
  WriteText(FProgramFolder + QStringLiteral("/Config.dat"), "[Settings]\r\nLogLevel=2\r\n");
}

// The help file is written again on every run because one test deletes it. Clearing the settings
// gives each test an empty recent-files list.
void TestMainDM::init() {
  FDir = std::make_unique<QTemporaryDir>();
  WriteText(HelpFile(), "<html></html>");
  QSettings(QStringLiteral("Rowvane"), QString()).clear();
}

// Dropping the temporary folder deletes every project file the test saved.
void TestMainDM::cleanup() { FDir.reset(); }

// Without the help file, creation shows one error message but carries on: the help path is still
// set and the document handler can make a new project.
void TestMainDM::missingHelpFileIsReportedAndCreationGoesOn() {
  QFile::remove(HelpFile());
  TqbScopedScriptedDialogs dialogs;
  // One OK answer is queued for the single error message that creation shows.
  dialogs.AnswerMessage(mrOk);
  TDM dm;
  {
    TMainDM main;
    main.SetDM(&dm);
    QCOMPARE(dialogs.Messages().size(), 1);
    QCOMPARE(dialogs.Messages().first().Request.Type, mtError);
    QCOMPARE(dialogs.Messages().first().Request.Text, QStringLiteral("Assertion failure (Source/System/MainDM_RV, line 186)"));
    QCOMPARE(main.HelpFile(), HelpFile());
    // Everything after the check is in place.
    QCOMPARE(main.DocHandler().PrjTypeText(), QStringLiteral("project"));
    QVERIFY(main.DocHandler().New());
    QVERIFY(main.ProjectOpen());
  }
}

// TMainStack builds the whole module stack and shows no message while doing so. The shared job log
// then writes to the program folder with threshold 2 from Config.dat, so the level-2 start entry
// is in the file.
void TestMainDM::creationStartsJobLogAndDocumentHandler() {
  TMainStack s;
  QVERIFY(s.Dialogs.Messages().isEmpty());
  TPrjJobLog& log = TPrjJobLog::Instance();
  QCOMPARE(log.FileName(), FProgramFolder + QStringLiteral("/JobLog.txt"));
  QCOMPARE(log.LevelThreshold(), 2u);
  QVERIFY(ReadText(log.FileName()).contains("Action: Program started"));
  QVERIFY(s.Main.StatView().Texts().size() == 5);
  QCOMPARE(s.Main.OpenDialog.Filter, QStringLiteral("Rowvane Project (RVP)|*.RVP"));
  QCOMPARE(s.Main.SaveDialog.DefaultExt, QStringLiteral("RVP"));
  QVERIFY(!s.Main.ProjectOpen());
  QCOMPARE(s.Main.CurrentProject(), nullptr);
  // The manual opens in the browser.
  s.Dialogs.AnswerUrl(true);
  QVERIFY(s.Main.ShowHelp());
  QCOMPARE(s.Dialogs.OpenedUrls().first(), QUrl::fromLocalFile(HelpFile()));
}

// state 0 opens nothing, 1 makes a new project, 2 opens the saved file, and 3 opens it and then
// closes it.
void TestMainDM::captions_data() {
  QTest::addColumn<int>("state");
  QTest::addColumn<QString>("caption");
  QTest::newRow("no project") << 0 << "Rowvane";
  QTest::newRow("new unsaved project") << 1 << "Rowvane - (unnamed project)";
  QTest::newRow("project from a file") << 2 << "Rowvane - \"Sales 2024.RVP\"";
  QTest::newRow("project closed again") << 3 << "Rowvane";
}

// The file is saved in a subfolder whose name has a space, so the expected caption shows that only
// the file name and extension appear, in quotes.
void TestMainDM::captions() {
  QFETCH(int, state);
  QFETCH(QString, caption);
  TMainStack s;
  QDir().mkpath(Path(QStringLiteral("Sub Folder")));
  const QString file = Path(QStringLiteral("Sub Folder/Sales 2024.RVP"));
  SaveProject(file, {QStringLiteral("A")});
  if (state == 1) s.Handler().New();
  if (state >= 2) QVERIFY(s.Handler().OpenFile(file));
  if (state == 3) s.Handler().Close();
  QCOMPARE(s.Main.CaptionText(), caption);
}

// Opening a file makes the first item current. SelectIndex and SelectItem move the controller and
// the TablesMemData cursor together, as the Name field shows.
void TestMainDM::currentMergeItem() {
  TMainStack s;
  QCOMPARE(s.Main.CurrentMergeItem(), nullptr);
  QVERIFY(s.Main.NoCurrentMergeItem());
  s.Handler().New();
  QCOMPARE(s.Main.CurrentProject(), &s.Project());
  QVERIFY(s.Main.NoCurrentMergeItem());

  const QString file = Path(QStringLiteral("Three.RVP"));
  SaveProject(file, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
  s.Handler().OpenFile(file);
  QCOMPARE(s.Main.CurrentMergeItem(), s.Project().GetItem(0));
  s.Controller()->SelectIndex(2);
  QCOMPARE(s.Controller()->CurrentItemIndex(), 2);
  QCOMPARE(s.Main.CurrentMergeItem()->Name(), QStringLiteral("C"));
  QCOMPARE(s.DM.TablesMemData.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("C"));
  s.Controller()->SelectItem(s.Project().GetItem(1));
  QCOMPARE(s.Main.CurrentMergeItem()->Name(), QStringLiteral("B"));
  QVERIFY(!s.Main.NoCurrentMergeItem());
  // Selecting the current item again leaves the table alone.
  s.DM.TablesMemData.DisableControls();
  s.Controller()->SelectIndex(1);
  s.DM.TablesMemData.EnableControls();
}

// The change is recorded before the items are deleted, so the undo step holds all three items and
// index 2. The caption drops the ampersand and adds the "Project -> " prefix inside quotes.
void TestMainDM::undoRevertsThroughController() {
  TMainStack s;
  const QString file = Path(QStringLiteral("Undo.RVP"));
  SaveProject(file, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
  s.Handler().OpenFile(file);
  QVERIFY(!s.Handler().TestDirty());
  TUndoHandler& undo = TUndoHandler::Instance();
  QCOMPARE(undo.RevertTarget(), static_cast<TUndoRevertTarget*>(s.Controller()));

  // A command that deletes the first two items, recorded first.
  s.Controller()->SelectIndex(2);
  undo.RecordProjectChange(QStringLiteral("&Delete Selected"), s.Project(), s.Controller()->CurrentItemIndex());
  s.Project().Delete(0);
  s.Project().Delete(0);
  s.DM.LoadProjectIntoTables(&s.Project());
  QCOMPARE(s.DM.TablesMemData.RecordCount(), 1);
  QCOMPARE(undo.UndoCaption(), QStringLiteral("'Project -> Delete Selected'"));

  // Slot 3 is cleared first, so the "Modified" checked later can only come from the undo.
  s.Frame.StatusTexts[3].clear();
  undo.Undo();
  QVERIFY(!undo.CanUndo());
  QCOMPARE(Names(s.Project()), QStringList({"A", "B", "C"}));
  QVERIFY(s.Project().IsViewProject());
  QCOMPARE(s.Project().FileName(), file);
  QCOMPARE(s.DM.Project(), &s.Project());
  QCOMPARE(s.DM.TablesMemData.RecordCount(), 3);
  QCOMPARE(s.Controller()->CurrentItemIndex(), 2);
  QCOMPARE(s.Main.CurrentMergeItem()->Name(), QStringLiteral("C"));
  // The restored project differs from what was shown: it must be saved to keep it.
  QVERIFY(s.Handler().TestDirty());
  QCOMPARE(s.Frame.StatusTexts[3], QStringLiteral("Modified"));
  // The Yes answer goes to the save prompt that Close shows for the dirty project. Rereading the
  // file proves that the restored three items were saved.
  s.Dialogs.AnswerMessage(mrYes, false, QStringLiteral("Save changes"));
  QVERIFY(s.Handler().Close());
  TPrjData reread;
  reread.LoadFromIniFile(file);
  QCOMPARE(Names(reread), QStringList({"A", "B", "C"}));
}

// With two items, index 5 throws EAssertionFailed and leaves controls enabled. Disabled controls
// make even a valid move throw, and the current index stays 0.
void TestMainDM::selectIndexAssertions() {
  TMainStack s;
  const QString file = Path(QStringLiteral("Two.RVP"));
  SaveProject(file, {QStringLiteral("A"), QStringLiteral("B")});
  s.Handler().OpenFile(file);
  QVERIFY_THROWS_EXCEPTION(EAssertionFailed, s.Controller()->SelectIndex(5));
  QVERIFY(!s.DM.TablesMemData.ControlsDisabled());
  s.DM.TablesMemData.DisableControls();
  QVERIFY_THROWS_EXCEPTION(EAssertionFailed, s.Controller()->SelectIndex(1));
  s.DM.TablesMemData.EnableControls();
  QCOMPARE(s.Controller()->CurrentItemIndex(), 0);
}

// The undo entry recorded beforehand must be gone after Close. The view records source and then
// target losing their connections, and the setup table stays active.
void TestMainDM::closeDisconnectsBothSides() {
  TMainStack s;
  s.Handler().New();
  TUndoHandler::Instance().RecordProjectChange(QStringLiteral("Paste"), s.Project(), 0);
  auto* view = dynamic_cast<THeadlessMainView*>(&s.DM.View());
  QVERIFY(view);
  view->GoneConnections.clear();
  s.Handler().Close();
  QCOMPARE(view->GoneConnections, QList<TSide>({sdSource, sdTarget}));
  QVERIFY(!TUndoHandler::Instance().CanUndo());
  QVERIFY(s.DM.DBSetupMemData.Active());
}

// kind picks the exception: 0 non-fatal error, 1 query error, 2 program error, 3
// std::runtime_error, 4 a message already ending in '?', and anything else a silent EAbort.
void TestMainDM::exceptionDisplay_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("shown");
  QTest::newRow("non-fatal error") << 0 << "Error: x.";
  QTest::newRow("error below the non-fatal one") << 1 << "Error: x.";
  QTest::newRow("other exception") << 2 << "x.";
  QTest::newRow("standard exception") << 3 << "x.";
  QTest::newRow("message ending in a question mark") << 4 << "Why?";
  QTest::newRow("silent abort") << 5 << "";
}

// The shown text gains a full stop unless it already ends in a question mark. Errors of the
// non-fatal family also get an "Error: " prefix.
void TestMainDM::exceptionDisplay() {
  QFETCH(int, kind);
  QFETCH(QString, shown);
  TMainStack s;
  // An answer is queued only when a message is expected. For EAbort, the check below requires that
  // no message was shown at all.
  if (!shown.isEmpty()) s.Dialogs.AnswerMessage(mrOk);
  switch (kind) {
    case 0: s.Main.ApplicationEventsException(ERVNonFatalError(QStringLiteral("x"))); break;
    case 1: s.Main.ApplicationEventsException(EOpenQueryError(QStringLiteral("x"))); break;
    case 2: s.Main.ApplicationEventsException(EProgError(QStringLiteral("x"))); break;
    case 3: s.Main.ApplicationEventsException(std::runtime_error("x")); break;
    case 4: s.Main.ApplicationEventsException(Exception(QStringLiteral("Why?"))); break;
    default: s.Main.ApplicationEventsException(EAbort()); break;
  }
  if (shown.isEmpty()) {
    QVERIFY(s.Dialogs.Messages().isEmpty());
  } else {
    QCOMPARE(s.Dialogs.Messages().size(), 1);
    QCOMPARE(s.Dialogs.Messages().first().Request.Text, shown);
    QCOMPARE(s.Dialogs.Messages().first().Request.Type, mtError);
    QCOMPARE(s.Dialogs.Messages().first().Request.Buttons, mbOK);
  }
}

// -1 opens no project and expects an empty text. Otherwise the text starts with a space, says "No"
// for zero, and uses the singular only for one item.
void TestMainDM::itemCountText_data() {
  QTest::addColumn<int>("items");
  QTest::addColumn<QString>("text");
  QTest::newRow("no project") << -1 << "";
  QTest::newRow("no items") << 0 << " No merge setup items in project.";
  QTest::newRow("one item") << 1 << " 1 merge setup item in project.";
  QTest::newRow("three items") << 3 << " 3 merge setup items in project.";
}

void TestMainDM::itemCountText() {
  QFETCH(int, items);
  QFETCH(QString, text);
  TMainStack s;
  if (items >= 0) {
    QStringList names;
    for (int i = 0; i < items; ++i) names << QStringLiteral("Item%1").arg(i);
    SaveProject(Path(QStringLiteral("Count.RVP")), names);
    s.Handler().OpenFile(Path(QStringLiteral("Count.RVP")));
  }
  QCOMPARE(s.Main.ItemCountText(), text);
  // The same text is written to status slot 2.
  QCOMPARE(s.Frame.StatusTexts[2], text);
}

// Activation before SetFrame must not fail and refreshes nothing. Once a frame is set, each
// activation refreshes it once, and hints go to status slot 0.
void TestMainDM::hintAndActivation() {
  TqbScopedScriptedDialogs dialogs;
  TDM dm;
  TMainDM main;
  main.SetDM(&dm);
  // Without a window nothing is refreshed.
  main.ApplicationEventsActivate();
  THeadlessFrame frame;
  main.SetFrame(&frame);
  main.ApplicationEventsActivate();
  QCOMPARE(frame.StateRefreshes, 1);
  main.AppEventsHint(QStringLiteral("Open a project file"));
  QCOMPARE(frame.StatusTexts[0], QStringLiteral("Open a project file"));
}

void TestMainDM::copyItemsToClipboard_data() {
  QTest::addColumn<bool>("symlink");  // what waits at the name older versions wrote to
  QTest::newRow("a file of someone else") << false;
  QTest::newRow("a symbolic link to a file of the user") << true;
}

// A file or link is placed at the old fixed clipboard name, holding an empty project. If Copy or
// Paste went through that name, the pasted names or the victim's text would change.
void TestMainDM::copyItemsToClipboard() {
  QFETCH(bool, symlink);
  TMainStack s;
  const QString file = Path(QStringLiteral("Copy.RVP"));
  SaveProject(file, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
  s.Handler().OpenFile(file);
  // Copy and Paste go through no file: whatever sits at the old fixed name in the shared
  // temporary folder is neither written, nor followed, nor read.
  const QString planted = TqbEssentials::TempFolder() + QStringLiteral("Rowvane Clipboard Helper File.rvn");
  // The path lies under TestHome because initTestCase redirected TMPDIR.
  QVERIFY(planted.startsWith(TestHome()));
  const QString victim = Path(QStringLiteral("victim.txt"));
  const QByteArray victimText = "[Nodes]\r\nCount=0\r\n";
  WriteText(victim, victimText);
  QFile::remove(planted);
  if (symlink) QVERIFY(QFile::link(victim, planted));
  else WriteText(planted, victimText);
  s.Main.CopyItemsToClipboard({s.Project().GetItem(0), s.Project().GetItem(2)});
  const QByteArray bytes = Clipboard().Data(QString::fromLatin1(ClipboardMimeType));
  // Two copied items give a count of 2 in the clipboard data under the program's own type.
  QVERIFY(bytes.contains("Count=2"));

  // The clipboard text reads back as a project holding the copied items.
  std::unique_ptr<TPrjData> pasted = s.Main.ClipboardProject();
  QVERIFY(pasted);
  QCOMPARE(Names(*pasted), QStringList({"A", "C"}));
  QCOMPARE(pasted->GetItem(1)->DestTableName(), QStringLiteral("CTable"));
  QCOMPARE(pasted->GetItem(0)->GetKind(), NodeKind::MergeSetupItem);
  QCOMPARE(ReadText(victim), victimText);
  QCOMPARE(QFileInfo(planted).isSymLink(), symlink);
  QCOMPARE(ReadText(planted), victimText);
  QFile::remove(planted);
  // Without copied items on the clipboard there is nothing to paste.
  Clipboard().SetData(QStringLiteral("text/plain"), "[Nodes]\r\nCount=1\r\n");
  QCOMPARE(s.Main.ClipboardProject(), nullptr);
  // Copying removes nothing and changes nothing.
  QCOMPARE(s.Project().Count(), 3);
  QVERIFY(!s.Handler().TestDirty());
}

// Under the program's type, a header whose count names a missing node throws ERuntimeError, and
// text that is no project at all throws ERVNonFatalError.
void TestMainDM::damagedClipboardText() {
  TMainStack s;
  Clipboard().SetData(QString::fromLatin1(ClipboardMimeType), "[Nodes]\r\nCount=1\r\n");
  QVERIFY_THROWS_EXCEPTION(ERuntimeError, s.Main.ClipboardProject());
  Clipboard().SetData(QString::fromLatin1(ClipboardMimeType), "no project");
  QVERIFY_THROWS_EXCEPTION(ERVNonFatalError, s.Main.ClipboardProject());
}

// Opening a, b and then a again keeps one entry per file, newest first. The list survives the
// stack and is read back from the "MRU Items" setting.
void TestMainDM::recentFiles() {
  const QString a = Path(QStringLiteral("A.RVP"));
  const QString b = Path(QStringLiteral("B.RVP"));
  SaveProject(a, {QStringLiteral("X")});
  SaveProject(b, {QStringLiteral("Y")});
  {
    TMainStack s;
    s.Handler().OpenFile(a);
    s.Handler().OpenFile(b);
    s.Handler().OpenFile(a);
    QCOMPARE(s.Main.RecentFiles().Files(), QStringList({a, b}));
    QCOMPARE(s.Frame.RecentMenu, QStringList({a, b}));
  }
  TRecentFiles list;  // read back from the settings
  QCOMPARE(list.Files(), QStringList({a, b}));
  QCOMPARE(QSettings(QStringLiteral("Rowvane"), QString()).value(QStringLiteral("MRU Items")).toStringList(),
           QStringList({a, b}));
  // The path through sub/.. resolves to b, so b moves to the front instead of being added twice.
  list.Add(QDir(FDir->path()).filePath(QStringLiteral("sub/../B.RVP")));  // the same file as b
  QCOMPARE(list.Files(), QStringList({b, a}));
  QFile::remove(a);
  // Deleting a lets RemoveObsolete drop it and return the number of entries removed.
  QCOMPARE(list.RemoveObsolete(), 1);
  QCOMPARE(list.Files().size(), 1);
  // With a maximum of 3, only the last three of five additions remain, newest first, and b is
  // pushed out.
  list.SetMaxCount(3);
  for (int i = 0; i < 5; ++i) list.Add(Path(QStringLiteral("N%1.RVP").arg(i)));
  QCOMPARE(list.Files(), QStringList({Path("N4.RVP"), Path("N3.RVP"), Path("N2.RVP")}));
  // Clear also empties the stored setting: a freshly built list reads nothing.
  list.Clear();
  QCOMPARE(TRecentFiles().Files(), QStringList());
}

// TAppModules wires MainDM to the same DM and Actions it owns. After AttachWindow, opening a file
// updates the frame's status and the view's item list.
void TestMainDM::modulesInEntryOrder() {
  TqbScopedScriptedDialogs dialogs;
  const QString file = Path(QStringLiteral("Modules.RVP"));
  SaveProject(file, {QStringLiteral("A"), QStringLiteral("B")});
  auto modules = std::make_unique<TAppModules>();
  QCOMPARE(modules->MainDM().DM(), &modules->DM());
  QCOMPARE(modules->MainDM().Actions(), &modules->Actions());
  QCOMPARE(&modules->Actions().DM(), &modules->DM());
  THeadlessMainView view;
  THeadlessFrame frame;
  modules->AttachWindow(&view, &frame);
  QVERIFY(modules->MainDM().DocHandler().OpenFile(file));
  QCOMPARE(frame.StatusTexts[2], QStringLiteral(" 2 merge setup items in project."));
  QVERIFY(view.ItemListRefreshes > 0);
  // The statistics view writes into the window's strip.
  modules->MainDM().StatView().ShowCounts(1, 2, 3, 4, 5);
  QVERIFY(!view.StatLabels.first().isEmpty());
  QCOMPARE(view.StatLabels, TStatView::CountTexts(1, 2, 3, 4, 5));
  // Teardown with a modified project open asks nothing and leaves no dangling project behind.
  modules->MainDM().CurrentProject()->GetItem(0)->SetName(QStringLiteral("Changed"));
  modules.reset();
  QVERIFY(dialogs.Messages().isEmpty());
}

QTEST_GUILESS_MAIN(TestMainDM)
#include "tst_MainDM.moc"
