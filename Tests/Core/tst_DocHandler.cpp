// Document handling: New, Open, OpenFile, Save, Save As, Close and the question before a
// modified project is dropped, through the real main data module, project view controller and
// comparison module, with scripted answers.

#include "Common/MainStack.h"
#include "Common/TestEnvironment.h"
#include "Library/quenbyEditorDocHandler.h"
#include "Library/quenbyEssentials.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Library/quenbyUtils.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Entities/UndoHandler_Prj.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/FrameSeam_RV.h"
#include "Source/System/ExtraObjects/PrjIniFileSaver_Prj.h"
#include "Source/System/MainDM_RV.h"
#include "Source/System/PrjViewController_RV.h"
#include "Source/System/RecentFiles_RV.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Exercises the document handler's New, Open, OpenFile, Save, Save As and Close through a
// TMainStack, whose scripted dialogs supply each answer in turn and record every message and file
// prompt. Each case builds a fresh stack and drives handler calls. It then checks the controller,
// whether the main module has a project open, the status and caption texts, the recent files list
// and the bytes left on disk. initTestCase sets the program folder once. init and cleanup give
// every case and data row its own temporary folder. The last case drives a bare
// TqbEditorDocHandler through its callback hooks alone.
void WriteText(const QString& path, const QByteArray& text) {
  QFile file(path);
  // QVERIFY returns from this void helper when the open fails, so the failure is recorded and
  // nothing is written; the caller carries on.
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
}

// Yields an empty array when the file cannot be opened, so a file never written compares equal to
// an empty one, as in closeModified's unnamed rows.
QByteArray ReadText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The new merge setup item is read back at Count() - 1 and gets the same text as name and
// destination table name; hidden marks it so the open path's filtering can be tested.
void AddItem(TPrjData& project, const QString& name, bool hidden = false) {
  project.Add(TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, &project.Values(), &project));
  TMergeItemBase* item = project.GetItem(project.Count() - 1);
  item->SetName(name);
  item->SetDestTableName(name);
  if (hidden) item->SetHidden(true);
}

// Returns an empty string when no message was recorded, so a comparison fails cleanly instead of
// reading from an empty list.
QString LastMessage(const TqbScriptedDialogs& dialogs) {
  return dialogs.Messages().isEmpty() ? QString() : dialogs.Messages().constLast().Request.Text;
}

}  // namespace

// Each _data slot supplies rows that QFETCH reads in the slot of the same name, which then runs
// once per row with init and cleanup around each run.
class TestDocHandler : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();

  void newGivesUnnamedCleanProject();
  void closeCleanAsksNothing();
  void closeModified_data();
  void closeModified();
  void saveAsOntoExistingFile_data();
  void saveAsOntoExistingFile();
  void openMissingFileKeepsProject();
  void openEmptyNameIsPrecondition();
  void newWithModifiedAnsweredNo();
  void openedFileIsClean_data();
  void openedFileIsClean();
  void openFillsItemTableAndFiltersHidden();
  void openFailureLeavesNoDocument_data();
  void openFailureLeavesNoDocument();
  void saveFailureKeepsNameAndModified();
  void saveFailureAbandonsClose();
  void bareHandlerEvents();

private:
  // Valid only between init and cleanup, while FDir holds the current case's folder.
  QString Path(const QString& name) const { return FDir->filePath(name); }
  // Recreated for every case and row so files never carry over; resetting it in cleanup removes
  // the folder and its contents.
  std::unique_ptr<QTemporaryDir> FDir;
  QString FProgramFolder;
};

void TestDocHandler::initTestCase() {
  // The main data module wants its manual beside the program.
  FProgramFolder = TestHome() + QStringLiteral("/program");
  // mkpath also creates any missing parents of the program folder; this runs once, before any
  // TMainStack is built.
  QDir().mkpath(FProgramFolder);
  TqbEssentials::SetProgramFolderForTests(FProgramFolder);
  WriteText(FProgramFolder + QStringLiteral("/Rowvane Help.html"), "<html></html>");
}

void TestDocHandler::init() { FDir = std::make_unique<QTemporaryDir>(); }

void TestDocHandler::cleanup() { FDir.reset(); }

// A fresh stack has no project; New must create the project view controller unnamed and clean,
// show the slide show panel and point undo's revert target at it, all without one message.
void TestDocHandler::newGivesUnnamedCleanProject() {
  TMainStack s;
  QVERIFY(!s.Main.ProjectOpen());
  QVERIFY(s.Handler().New());
  QVERIFY(s.Main.ProjectOpen());
  QCOMPARE(s.Controller()->Name(), QStringLiteral("PrjView"));
  QVERIFY(s.Project().IsViewProject());
  QCOMPARE(s.Controller()->FileName(), QString());
  QVERIFY(!s.Handler().TestDirty());
  QVERIFY(s.Frame.SlideShowPanelVisible);
  // The cast gives both sides one pointer type for QCOMPARE.
  QCOMPARE(TUndoHandler::Instance().RevertTarget(), static_cast<TUndoRevertTarget*>(s.Controller()));
  QVERIFY(s.Dialogs.Messages().isEmpty());
}

// A project TestDirty reports clean is closed without a question, and everything New set up is
// taken down again.
void TestDocHandler::closeCleanAsksNothing() {
  TMainStack s;
  s.Handler().New();
  QVERIFY(s.Handler().Close());
  QVERIFY(!s.Main.ProjectOpen());
  QVERIFY(s.Dialogs.Messages().isEmpty());
  QVERIFY(!s.Frame.SlideShowPanelVisible);
  QVERIFY(!s.Frame.PrjSplitterVisible);
  // After Close, undo must not point at the closed controller.
  QCOMPARE(TUndoHandler::Instance().RevertTarget(), nullptr);
  // The item tables are open again, empty but for the one new row being inserted.
  QVERIFY(s.DM.TablesMemData.Active());
  QCOMPARE(s.DM.TablesMemData.State(), dsInsert);
  QCOMPARE(s.DM.TablesMemData.FieldByName(QStringLiteral("SourceQuerySQL")).AsString(), QStringLiteral("SELECT * FROM "));
  QCOMPARE(s.DM.Project(), nullptr);
}

// Rows pair the answer to the yes/no/cancel question with whether the project had a name. mrNone,
// a dismissed box, must act like cancel. For an unnamed project, yes leads to a file prompt, and
// promptAnswered says whether that prompt gets a file or is cancelled.
void TestDocHandler::closeModified_data() {
  QTest::addColumn<bool>("named");
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("promptAnswered");  // the save prompt of an unnamed project
  QTest::addColumn<bool>("closed");
  QTest::addColumn<bool>("saved");
  QTest::newRow("cancel keeps it open and modified") << true << int(mrCancel) << false << false << false;
  QTest::newRow("closing the box keeps it open and modified") << true << int(mrNone) << false << false << false;
  QTest::newRow("no drops the changes") << true << int(mrNo) << false << true << false;
  QTest::newRow("yes saves a named project") << true << int(mrYes) << false << true << true;
  QTest::newRow("yes on an unnamed project, prompt cancelled") << false << int(mrYes) << false << false << false;
  QTest::newRow("yes on an unnamed project, name given") << false << int(mrYes) << true << true << true;
}

// Trace of the last row: unnamed, so before is empty; Close asks, gets yes, prompts, receives the
// file, saves and closes. Close returns true and reread finds one item named Orders.
void TestDocHandler::closeModified() {
  QFETCH(bool, named);
  QFETCH(int, answer);
  QFETCH(bool, promptAnswered);
  QFETCH(bool, closed);
  QFETCH(bool, saved);
  TMainStack s;
  const QString file = Path(QStringLiteral("Project.RVP"));
  s.Handler().New();
  if (named) {
    // Naming the project first lets a yes answer save straight to this file with no second prompt.
    s.Dialogs.AnswerFile(file);
    QVERIFY(s.Handler().SaveAs());
  }
  // For unnamed rows nothing was written yet, so before is empty and an unsaved row must leave the
  // file absent.
  const QByteArray before = ReadText(file);
  AddItem(s.Project(), QStringLiteral("Orders"));
  QVERIFY(s.Handler().TestDirty());
  // Status text 3 must follow the dirty flag both before Close and after it.
  QCOMPARE(s.Frame.StatusTexts[3], QStringLiteral("Modified"));

  // Clearing here makes the close question the first recorded message checked below.
  s.Dialogs.Clear();
  s.Dialogs.AnswerMessage(TModalResult(answer), false, QStringLiteral("Save changes to the current project?"));
  // An unnamed project can only be saved through a file prompt, so each unnamed row scripts that
  // prompt: a file to save under, or a cancel that must abort the close.
  if (!named) {
    if (promptAnswered) s.Dialogs.AnswerFile(file);
    else s.Dialogs.CancelFile();
  }
  QCOMPARE(s.Handler().Close(), closed);
  // Every scripted answer must be consumed, proving the question and, for unnamed rows, the prompt
  // were really asked.
  QVERIFY(s.Dialogs.AllAnswersUsed());
  QCOMPARE(s.Dialogs.Messages().first().Request.Buttons, mbYesNoCancel);
  QCOMPARE(s.Main.ProjectOpen(), !closed);
  if (!closed) {
    QVERIFY(s.Handler().TestDirty());
    QCOMPARE(s.Project().Count(), 1);
    QCOMPARE(s.Frame.StatusTexts[3], QStringLiteral("Modified"));
  } else {
    QCOMPARE(s.Frame.StatusTexts[3], QString());
  }
  // Rereading with a fresh TPrjData proves the save wrote the added item rather than merely
  // clearing the flag.
  if (saved) {
    TPrjData reread;
    reread.LoadFromIniFile(file);
    QCOMPARE(reread.Count(), 1);
    QCOMPARE(reread.GetItem(0)->Name(), QStringLiteral("Orders"));
  } else {
    // Without a save the bytes on disk match those taken before the item was added.
    QCOMPARE(ReadText(file), before);
  }
}

// Only OK replaces; any other answer to the replace question must leave both files and the project
// name untouched.
void TestDocHandler::saveAsOntoExistingFile_data() {
  QTest::addColumn<int>("answer");
  QTest::newRow("cancel saves nothing") << int(mrCancel);
  QTest::newRow("ok replaces the file") << int(mrOk);
}

void TestDocHandler::saveAsOntoExistingFile() {
  QFETCH(int, answer);
  TMainStack s;
  const QString first = Path(QStringLiteral("First.RVP"));
  const QString other = Path(QStringLiteral("Other.RVP"));
  // An existing Other.RVP is what makes Save As onto it ask the replace question with OK and
  // Cancel.
  WriteText(other, "[Nodes]\r\nCount=0\r\n");
  s.Handler().New();
  s.Dialogs.AnswerFile(first);
  // The first save names the project First.RVP; the item added next makes it dirty, so a refused
  // replace can be seen to keep it modified.
  QVERIFY(s.Handler().SaveAs());
  AddItem(s.Project(), QStringLiteral("Orders"));

  s.Dialogs.Clear();
  s.Dialogs.AnswerFile(other);
  s.Dialogs.AnswerMessage(TModalResult(answer), false,
                          QStringLiteral("The file \"%1\" already exists. Do you want to replace it?").arg(other));
  // replaced drives every expectation below: file name, dirty flag, file contents, caption and
  // recent files.
  const bool replaced = answer == mrOk;
  QCOMPARE(s.Handler().SaveAs(), replaced);
  QVERIFY(s.Dialogs.AllAnswersUsed());
  QCOMPARE(s.Dialogs.Messages().first().Request.Buttons, mbOKCancel);
  QCOMPARE(s.Controller()->FileName(), replaced ? other : first);
  QCOMPARE(s.Handler().TestDirty(), !replaced);
  if (replaced) {
    QVERIFY(ReadText(other).contains("Orders"));
    // The caption shows only the file name in quotes after the title, not the full path.
    QCOMPARE(s.Main.CaptionText(), QStringLiteral("Rowvane - \"Other.RVP\""));
    QCOMPARE(s.Main.RecentFiles().Files().first(), other);
  } else {
    QCOMPARE(ReadText(other), QByteArray("[Nodes]\r\nCount=0\r\n"));
    // A refused replace saves nowhere, so First.RVP must not get the item either.
    QVERIFY(!ReadText(first).contains("Orders"));
  }
}

// OpenFile on a missing file shows an information message with the full path and returns false.
// The very same controller object keeps its file name.
void TestDocHandler::openMissingFileKeepsProject() {
  TMainStack s;
  const QString file = Path(QStringLiteral("Kept.RVP"));
  s.Handler().New();
  s.Dialogs.AnswerFile(file);
  s.Handler().SaveAs();
  TProjectViewController* before = s.Controller();
  const QString missing = Path(QStringLiteral("Missing.RVP"));
  s.Dialogs.Clear();
  // One OK answers the information message.
  s.Dialogs.AnswerMessage(mrOk);
  QVERIFY(!s.Handler().OpenFile(missing));
  QCOMPARE(LastMessage(s.Dialogs), QStringLiteral("The file %1 does not exist.").arg(missing));
  QCOMPARE(s.Dialogs.Messages().first().Request.Type, mtInformation);
  QCOMPARE(s.Controller(), before);
  QCOMPARE(s.Controller()->FileName(), file);
}

// An empty name is a precondition violation: a yes to the continue question lets OpenFile return
// false with nothing opened, while a no raises EProgError.
void TestDocHandler::openEmptyNameIsPrecondition() {
  TMainStack s;
  s.Dialogs.AnswerMessage(mrYes, false, QStringLiteral("PrjOpen"));
  QVERIFY(!s.Handler().OpenFile(QString()));
  QVERIFY(!s.Main.ProjectOpen());
  s.Dialogs.AnswerMessage(mrNo, false, QStringLiteral("Precondition violated"));
  QVERIFY_THROWS_EXCEPTION(EProgError, s.Handler().OpenFile(QString()));
}

// New on a modified named project asks to save. No drops the item, leaves the saved file byte for
// byte, and gives an unnamed clean project with the unnamed caption.
void TestDocHandler::newWithModifiedAnsweredNo() {
  TMainStack s;
  const QString file = Path(QStringLiteral("Dropped.RVP"));
  s.Handler().New();
  s.Dialogs.AnswerFile(file);
  s.Handler().SaveAs();
  const QByteArray saved = ReadText(file);
  AddItem(s.Project(), QStringLiteral("Orders"));
  s.Dialogs.Clear();
  s.Dialogs.AnswerMessage(mrNo, false, QStringLiteral("Save changes to the current project?"));
  QVERIFY(s.Handler().New());
  QVERIFY(s.Dialogs.AllAnswersUsed());
  QCOMPARE(s.Project().Count(), 0);
  QCOMPARE(s.Controller()->FileName(), QString());
  QVERIFY(!s.Handler().TestDirty());
  QCOMPARE(ReadText(file), saved);
  QCOMPARE(s.Main.CaptionText(), QStringLiteral("Rowvane - (unnamed project)"));
}

// Each row appends a different Settings section, or none, after the same two nodes; whatever the
// version line, the opened project must be clean.
void TestDocHandler::openedFileIsClean_data() {
  QTest::addColumn<QByteArray>("settings");
  QTest::newRow("Version=1") << QByteArray("[Settings]\r\nVersion=1\r\nSourceDBAlias=\"Src\"\r\n");
  QTest::newRow("no Version") << QByteArray("[Settings]\r\nSourceDBAlias=\"Src\"\r\n");
  QTest::newRow("Version=0") << QByteArray("[Settings]\r\nVersion=0\r\n");
  QTest::newRow("no Settings section") << QByteArray();
}

void TestDocHandler::openedFileIsClean() {
  QFETCH(QByteArray, settings);
  TMainStack s;
  const QString file = Path(QStringLiteral("Plain.RVP"));
  WriteText(file,
            "[Nodes]\r\nCount=2\r\n\r\n[Nodes0]\r\nKind=6\r\nName=\"A\"\r\nDestTableName=\"A\"\r\n\r\n"
            "[Nodes1]\r\nKind=7\r\nName=\"B\"\r\n\r\n" +
                settings);
  // OpenFile takes the name directly, so no file prompt is scripted and no message may appear.
  QVERIFY(s.Handler().OpenFile(file));
  QVERIFY(s.Dialogs.Messages().isEmpty());
  QCOMPARE(s.Project().Count(), 2);
  QVERIFY(!s.Handler().TestDirty());
  QVERIFY(!s.Controller()->GetModified());
  QCOMPARE(s.Frame.StatusTexts[3], QString());
  // Loading a view project sends "Modified" on the way; the last word is the clean one.
  QVERIFY(!s.Frame.ModifiedPanelHistory.isEmpty());
  QCOMPARE(s.Frame.ModifiedPanelHistory.constLast(), QString());
  QCOMPARE(s.Controller()->FileName(), file);
  QCOMPARE(s.Main.CaptionText(), QStringLiteral("Rowvane - \"Plain.RVP\""));
  // Opening must end with the opening flag down and every busy level undone.
  QVERIFY(!s.Main.Opening());
  QCOMPARE(TqbUtils::BusyDepth(), 0);
  QVERIFY(s.DM.LogAliasHeaderPending);
  // Closing it asks nothing.
  QVERIFY(s.Handler().Close());
  QVERIFY(s.Dialogs.Messages().isEmpty());
}

// Three items are saved with the middle one hidden. Hidden items are made visible before opening
// through the file prompt. Opening must switch that off, so the item table shows 2 rows while the
// status still counts all 3.
void TestDocHandler::openFillsItemTableAndFiltersHidden() {
  const QString file = Path(QStringLiteral("Hidden.RVP"));
  {
    TPrjData project;
    AddItem(project, QStringLiteral("Shown"));
    AddItem(project, QStringLiteral("Secret"), true);
    AddItem(project, QStringLiteral("Also shown"));
    TPrjIniFileSaver::SaveProject(project, file);
  }
  TMainStack s;
  s.DM.HiddenItemsVisible = true;
  // A cancelled first prompt makes the second Open's prompt the last one recorded.
  s.Dialogs.CancelFile();
  QVERIFY(!s.Handler().Open());  // a cancelled prompt opens nothing
  s.Dialogs.AnswerFile(file);
  QVERIFY(s.Handler().Open());
  // The prompt text is the filter, description and pattern joined by a bar.
  QCOMPARE(s.Dialogs.Prompts().last().Prompt, QStringLiteral("Rowvane Project (RVP)|*.RVP"));
  QCOMPARE(s.DM.Project(), &s.Project());
  QVERIFY(!s.DM.HiddenItemsVisible);
  QCOMPARE(s.DM.TablesMemData.RecordCount(), 2);
  QCOMPARE(s.Main.RecentFiles().Files().first(), file);
  QCOMPARE(s.Frame.StatusTexts[2], QStringLiteral(" 3 merge setup items in project."));
}

// Each row is damaged input that must make OpenFile raise.
void TestDocHandler::openFailureLeavesNoDocument_data() {
  QTest::addColumn<QByteArray>("text");
  // The second node has no kind: reading stops after the first item.
  QTest::newRow("node without kind") << QByteArray(
      "[Nodes]\r\nCount=2\r\n\r\n[Nodes0]\r\nKind=6\r\nName=\"A\"\r\n\r\n[Nodes1]\r\nName=\"B\"\r\n");
  QTest::newRow("no project at all") << QByteArray("[Settings]\r\nVersion=1\r\nSourceDBAlias=\"Src\"\r\n");
  QTest::newRow("empty file") << QByteArray();
}

// Starting from a New project, a failed open must raise and leave no controller, no open project,
// a clean state, busy depth back at zero and no recent files entry for the file.
void TestDocHandler::openFailureLeavesNoDocument() {
  QFETCH(QByteArray, text);
  TMainStack s;
  const QString file = Path(QStringLiteral("Damaged.RVP"));
  WriteText(file, text);
  s.Handler().New();
  // Any Exception counts, since the rows fail in different ways.
  bool failed = false;
  try {
    s.Handler().OpenFile(file);
  } catch (const Exception&) {
    failed = true;
  }
  QVERIFY(failed);
  QVERIFY(!s.Controller());
  QVERIFY(!s.Main.ProjectOpen());
  QVERIFY(!s.Handler().TestDirty());
  QCOMPARE(TqbUtils::BusyDepth(), 0);
  QVERIFY(!s.Main.Opening());
  QCOMPARE(s.DM.Project(), nullptr);
  QVERIFY(!s.Main.RecentFiles().Files().contains(file));
  // Nothing is left that Save or a closing question could write over the file.
  QVERIFY(!s.Handler().Save());
  QVERIFY(s.Handler().Close());
  QCOMPARE(ReadText(file), text);
  QVERIFY(s.Dialogs.Messages().isEmpty());
  // The next open works as usual.
  TPrjData good;
  AddItem(good, QStringLiteral("A"));
  const QString goodFile = Path(QStringLiteral("Good.RVP"));
  TPrjIniFileSaver::SaveProject(good, goodFile);
  QVERIFY(s.Handler().OpenFile(goodFile));
  QCOMPARE(s.Project().Count(), 1);
  QVERIFY(!s.Handler().TestDirty());
}

// A Save As into a folder that does not exist raises; the project keeps its old name, stays
// modified, and the old file stays first in recent files.
void TestDocHandler::saveFailureKeepsNameAndModified() {
  TMainStack s;
  const QString good = Path(QStringLiteral("Good.RVP"));
  s.Handler().New();
  s.Dialogs.AnswerFile(good);
  s.Handler().SaveAs();
  AddItem(s.Project(), QStringLiteral("Orders"));
  s.Dialogs.AnswerFile(Path(QStringLiteral("no such folder/Bad.RVP")));
  QVERIFY_THROWS_EXCEPTION(Exception, s.Handler().SaveAs());
  QCOMPARE(s.Controller()->FileName(), good);
  QVERIFY(s.Handler().TestDirty());
  QCOMPARE(s.Main.RecentFiles().Files().first(), good);
}

// When the save chosen during Close fails, the exception leaves Close and the project stays open,
// modified and unnamed.
void TestDocHandler::saveFailureAbandonsClose() {
  TMainStack s;
  s.Handler().New();
  AddItem(s.Project(), QStringLiteral("Orders"));
  s.Dialogs.AnswerMessage(mrYes);
  s.Dialogs.AnswerFile(Path(QStringLiteral("no such folder/Bad.RVP")));
  QVERIFY_THROWS_EXCEPTION(Exception, s.Handler().Close());
  QVERIFY(s.Main.ProjectOpen());
  QVERIFY(s.Handler().TestDirty());
  QCOMPARE(s.Controller()->FileName(), QString());
}

// A TqbEditorDocHandler without the main stack: callbacks record events, OnPrjNew supplies the
// controller, and the checks inside OnPrjClose and OnPrjOpen pin when the controller is dropped
// and when it is named.
void TestDocHandler::bareHandlerEvents() {
  TqbScopedScriptedDialogs dialogs;
  TqbEditorDocHandler handler;
  QStringList events;
  QCOMPARE(handler.PrjTypeText(), QStringLiteral("project"));
  handler.OnPrjNew = [&](TqbEditorDocHandler& h) {
    events << "new";
    h.SetController(std::make_unique<TqbAbstractPrj>());
  };
  handler.OnPrjClose = [&](TqbEditorDocHandler& h) {
    // By the time OnPrjClose runs, the handler has released its controller.
    QCOMPARE(h.Controller(), nullptr);
    events << "close";
  };
  handler.OnPrjOpen = [&](TqbEditorDocHandler& h, const QString& name) {
    // OnPrjOpen runs after the controller has taken the opened name.
    QCOMPARE(h.Controller()->FileName(), name);
    events << "open " + QFileInfo(name).fileName();
  };
  handler.OnPrjSave = [&](TqbEditorDocHandler& h) { events << "save " + QFileInfo(h.Controller()->FileName()).fileName(); };
  handler.OnPrjCloseQuery = [&](TqbEditorDocHandler&) {
    events << "closequery";
    return true;
  };
  // Without OnTestDirty a document counts as clean.
  QVERIFY(handler.New());
  QVERIFY(!handler.TestDirty());
  // The flag is set, yet with no OnTestDirty Close must neither ask nor show anything.
  handler.Controller()->SetModified(true);
  QVERIFY(handler.Close());
  QCOMPARE(dialogs.Messages().size(), 0);

  handler.SetPrjTypeText(QStringLiteral("drawing"));
  // From here dirtiness follows the controller's own modified flag.
  handler.OnTestDirty = [](TqbEditorDocHandler& h) { return h.Controller()->GetModified(); };
  const QString file = Path(QStringLiteral("Doc.RVP"));
  WriteText(file, "x");
  events.clear();
  handler.New();
  handler.Controller()->SetModified(true);
  QVERIFY(handler.OpenFile(file));  // OpenFile itself does not ask
  QCOMPARE(dialogs.Messages().size(), 0);
  dialogs.Clear();
  QVERIFY(handler.Save());
  // The list shows OpenFile closing the modified document without a question or OnPrjCloseQuery,
  // building a controller through OnPrjNew before OnPrjOpen, and Save handing OnPrjSave the opened
  // name.
  QCOMPARE(events, QStringList({"new", "close", "new", "open Doc.RVP", "save Doc.RVP"}));
}

// Builds a main that runs every slot with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestDocHandler)
#include "tst_DocHandler.moc"
