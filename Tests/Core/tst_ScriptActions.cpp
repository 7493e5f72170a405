// The script commands over a comparison module on real SQLite files: Create Script
// Automatically (the item choice, the notes, the statements of the chosen items in project
// order), the statements of the current item with the armed whole-table delete, Execute Script
// with the module's flags, and the script file commands (new, open, save as with its
// extension and overwrite rules, make script).
#include "Common/CompareFixture.h"

#include "Library/quenbyExceptions.h"
#include "Source/System/ExtraObjects/DMScript_Prj.h"
#include "Source/System/ExtraObjects/ScriptActions_RV.h"

#include <QDir>
#include <QFile>

namespace {

// Exercises TScriptActions and GenerateStatements on a TCompareFixture backed by SQLite source and
// target files, with a TMemScriptPage as the page the commands write into. Each slot builds its
// own TScriptSetup, so the tables, project, page and dialog answers are fresh for every test.
// Dialog answers are queued in advance on fx.dialogs. Commands are triggered by action name
// through fx.actions.Execute or called directly. Results are read from the recorded prompts and
// messages, the editor text and page counters, the log files in fx.dir, and target rows queried
// back through OpenTargetQuery.
QString ReadAll(const QString& fileName) {
  QFile f(fileName);
  // A missing file reads as "<missing>", so a failed comparison shows that text instead of an
  // empty string.
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
  return QString::fromUtf8(f.readAll());
}

// Writes the bytes unchanged, so tests can plant CRLF endings and raw UTF-8 that the commands must
// read.
void WriteAll(const QString& fileName, const QByteArray& bytes) {
  QFile f(fileName);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Three items on tables t1, t2, t3; t3 hidden. Each target lacks one source row.
struct TScriptSetup {
  // Members are initialised in declaration order, so fx exists before page and script take
  // references to fx.dm and fx.actions.
  TCompareFixture fx{cbSqliteEngine};
  TMemScriptPage page{fx.dm};
  TScriptActions script{fx.dm, fx.actions, page};

  TScriptSetup() {
    // Every source table gets rows 1 and 2 and every target only row 1, so comparing each item
    // leaves exactly source row 2 to insert, giving the expected "VALUES (2, 'b')" statements.
    for (int i = 1; i <= 3; ++i) {
      const QString t = QStringLiteral("t%1").arg(i);
      fx.RunSource(
          QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO %1 VALUES (1, 'a'), (2, 'b')").arg(t));
      fx.RunTarget(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO %1 VALUES (1, 'a')").arg(t));
      TMergeItemBase& item = fx.AddItem(QStringLiteral("Item %1").arg(i), QStringLiteral("SELECT * FROM ") + t,
                                        QStringLiteral("SELECT * FROM ") + t, QStringLiteral("id"));
      item.SetDestTableName(t);
      // Only item 3 is hidden; the chooser test expects it listed but unchecked.
      item.SetHidden(i == 3);
    }
    fx.dm.HiddenItemsVisible = true;
    fx.dm.SetProject(&fx.project);
    // Makes item 0 ("Item 1") the current item, whose statements GenerateStatements makes.
    fx.LoadProject(0);
    // A callable, so the path is computed when a run writes its log; executed.log and the
    // executed-undo-*.sql copies end up in fx.dir.
    script.LogFileName = [this] { return fx.dir.filePath(QStringLiteral("executed.log")); };
  }
};

}  // namespace

class TestScriptActions : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void actionsRegistered();
  void createScriptChosenItems();
  void createScriptNotesWhenAsked();
  void createScriptCancelled();
  void deleteAllArmedOnce();
  void statementProblemsTold_data();
  void statementProblemsTold();
  void executeScriptConnectsAndLogsHeader();
  void undoScriptSavedAndKeptBesideLog();
  void saveAsRules_data();
  void saveAsRules();
  void saveAsAsksBeforeOverwriting();
  void openAndNew();
  void makeScript();
};

void TestScriptActions::actionsRegistered() {
  TScriptSetup s;
  // The Execute Script action must be registered with its caption and F9 shortcut, the save action
  // hidden, and the close action without a handler.
  const TAction& exec = s.fx.actions.Action(QStringLiteral("ExecuteScriptAction"));
  QCOMPARE(exec.Caption(), QStringLiteral("&Execute Script"));
  QCOMPARE(exec.ShortCut(), QStringLiteral("F9"));
  QVERIFY(!s.fx.actions.Action(QStringLiteral("ScriptSaveAction")).Visible());
  QVERIFY(!s.fx.actions.Action(QStringLiteral("ScriptCloseAction")).HasHandler());
  QCOMPARE(s.fx.actions.Action(QStringLiteral("ScriptOpenAction")).Hint(), QStringLiteral("Open an existing script"));
}

void TestScriptActions::createScriptChosenItems() {
  TScriptSetup s;
  s.page.SetScriptText(QStringLiteral("old text"));
  // Indices 0 and 2 choose Item 1 and the hidden Item 3; a hidden item that is chosen is still
  // scripted.
  s.fx.dialogs.AnswerChoose({0, 2});
  s.fx.actions.Execute(QStringLiteral("CreateScriptAction"));
  QCOMPARE(s.fx.dialogs.UnexpectedCount(), 0);
  // The chooser must be the only prompt, since notes are not asked for in this run.
  QCOMPARE(s.fx.dialogs.Prompts().size(), 1);
  const TChooseRequest& req = s.fx.dialogs.Prompts().first().Choose;
  QCOMPARE(req.Title, QStringLiteral("Create Script Automatically"));
  QCOMPARE(req.Text, QStringLiteral("Select the merge setup items (target tables), you want to update (script)."));
  QCOMPARE(req.GroupTitle, QStringLiteral("Merge Setup Items"));
  QCOMPARE(req.OptionCaption, QStringLiteral("Visualize on screen while making script"));
  QCOMPARE(req.Checked, QList<bool>({true, true, false}));  // hidden items start unchecked
  // Each chooser row is an empty first cell, the item name and its target table.
  QCOMPARE(req.Rows.at(1), QStringList({QString(), QStringLiteral("Item 2"), QStringLiteral("t2")}));
  const QString text = s.page.MemEditor.Text();
  // Statements follow project order for the chosen items only, joined by '\n' with no trailing
  // newline; the old editor text is replaced.
  QCOMPARE(text, QStringLiteral("/* Statements for Merge Setup Item \"Item 1\" */\n"
                                "INSERT INTO t1 (id, v) VALUES (2, 'b');\n"
                                "/* Statements for Merge Setup Item \"Item 3\" */\n"
                                "INSERT INTO t3 (id, v) VALUES (2, 'b');"));
  QVERIFY(s.fx.dialogs.Messages().isEmpty());  // notes only when asked
  QVERIFY(s.page.HandlerAttached);
  QCOMPARE(s.page.HandlerChanges, 2);
  QCOMPARE(s.page.ActivePage(), TScriptPage::pgMerge);
}

void TestScriptActions::createScriptNotesWhenAsked() {
  TScriptSetup s;
  // The true argument ticks the chooser option, which makes the run show four notes; each one
  // needs one mrOk answer queued below.
  s.fx.dialogs.AnswerChoose({1}, true);
  for (int i = 0; i < 4; ++i) s.fx.dialogs.AnswerMessage(mrOk);
  s.fx.actions.Execute(QStringLiteral("CreateScriptAction"));
  QCOMPARE(s.fx.MessageTexts(), QStringList({QStringLiteral("Opened Source"), QStringLiteral("Opened Dest"),
                                             QStringLiteral("Analyzed"), QStringLiteral("Produced script to update table")}));
  QVERIFY(s.page.MemEditor.Text().contains(QStringLiteral("INSERT INTO t2 (id, v) VALUES (2, 'b');")));
}

void TestScriptActions::createScriptCancelled() {
  TScriptSetup s;
  s.page.SetScriptText(QStringLiteral("kept"));
  // Cancelling the chooser must leave the editor text and the page handler untouched.
  s.fx.dialogs.CancelChoose();
  s.fx.actions.Execute(QStringLiteral("CreateScriptAction"));
  QCOMPARE(s.page.MemEditor.Text(), QStringLiteral("kept"));
  QCOMPARE(s.page.HandlerChanges, 0);
}

void TestScriptActions::deleteAllArmedOnce() {
  TScriptSetup s;
  s.fx.OpenSource();
  s.fx.OpenTarget();
  TAction& armed = s.fx.actions.Action(QStringLiteral("DeleteAllRecordsViaDeleteAllFromDestinationAction"));
  // Checking the action makes the next generation write a whole-table DELETE for the current item
  // and uncheck the action, so the delete happens only once.
  armed.SetChecked(true);
  GenerateStatements(s.fx.dm, s.fx.actions, s.page, true);
  QCOMPARE(s.page.MemEditor.Text(), QStringLiteral("/* Statements for Merge Setup Item \"Item 1\" */\nDELETE FROM t1;"));
  QVERIFY(!armed.Checked());
  GenerateStatements(s.fx.dm, s.fx.actions, s.page, true);
  // On the second run, with the action no longer checked, only the item's header comment is
  // written.
  QCOMPARE(s.page.MemEditor.Text(), QStringLiteral("/* Statements for Merge Setup Item \"Item 1\" */"));
}

// What keeps the statements of the current item from being made is told as it always was: the
// message of each problem, of its type, and the silent abort after the lines made before it.
void TestScriptActions::statementProblemsTold_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("script");
  QTest::addColumn<bool>("aborts");
  const QString header = QStringLiteral("/* Statements for Merge Setup Item \"Item 1\" */");
  const QString noTable =
      QStringLiteral("Cannot make script because no table name has been entered, in the \"Target Table Name\" edit");
  // The missing table name is shown as an information message ending in a period, and the same
  // text without the period goes into the script as a comment.
  QTest::newRow("no table name") << "table" << int(mtInformation) << noTable + "."
                                 << "/* " + noTable + " */" << false;
  QTest::newRow("key changed after the load")
      << "key" << int(mtError)
      << "Was unable to locate matching record within datasets while processing. This is probably because you have altered "
         "the primary key field for a record. You have to use another primary key while altering the field."
      << header << false;
  // A null key shows its message and then raises EAbort after the header line has been written.
  QTest::newRow("null key") << "null key" << int(mtInformation)
                            << "Key field \"id\" contained a null value. Primary key fields should not be allowed to contain "
                               "null."
                            << header << true;
}

void TestScriptActions::statementProblemsTold() {
  QFETCH(QString, change);
  QFETCH(int, type);
  QFETCH(QString, message);
  QFETCH(QString, script);
  QFETCH(bool, aborts);
  TScriptSetup s;
  if (change == QLatin1String("table")) {
    // Clearing the target table name only takes effect once the item is loaded again, before the
    // sources are opened.
    s.fx.project.GetItem(0)->SetDestTableName(QString());
    s.fx.LoadProject(0);
  }
  s.fx.OpenSource();
  s.fx.OpenTarget();
  if (change != QLatin1String("table")) {
    // Target row 1 gets a changed or cleared key, a new v and UpdateField set, so the generator
    // tries to script it and meets the problem.
    TMemData& target = s.fx.dm.TargetTable();
    QVERIFY(target.Locate(QStringLiteral("id"), 1));
    target.Edit();
    if (change == QLatin1String("key")) target.FieldByName(QStringLiteral("id")).SetValue(7);
    else target.FieldByName(QStringLiteral("id")).Clear();
    target.FieldByName(QStringLiteral("v")).SetValue(QStringLiteral("changed"));
    target.FieldByName(QStringLiteral("UpdateField")).SetValue(true);
    target.Post();
  }
  // Exactly one message is expected, so one OK answer is queued.
  s.fx.dialogs.AnswerMessage(mrOk);
  bool aborted = false;
  try {
    GenerateStatements(s.fx.dm, s.fx.actions, s.page, true);
  } catch (const EAbort&) {
    aborted = true;
  }
  QCOMPARE(aborted, aborts);
  QCOMPARE(s.fx.dialogs.UnexpectedCount(), 0);
  QCOMPARE(s.fx.MessageTexts(), QStringList{message});
  QCOMPARE(int(s.fx.dialogs.Messages().first().Request.Type), type);
  QCOMPARE(s.page.MemEditor.Text(), script);
}

void TestScriptActions::executeScriptConnectsAndLogsHeader() {
  TScriptSetup s;
  // With the flag set, the first run writes the target alias header into the log and then clears
  // the flag.
  s.fx.dm.LogAliasHeaderPending = true;
  QVERIFY(!s.fx.dm.TargetConnected());
  // The ';' inside the quoted 'x;y' must not split a statement, and the last statement has no ';'.
  // Together they give exactly two executed statements.
  s.page.SetScriptText(QStringLiteral("INSERT INTO t1 VALUES (5, 'x;y');\nUPDATE t1 SET v = 'z' WHERE id = 1"));
  // The target is not connected yet; executing the script opens the connection itself.
  const TScriptRunResult r = s.script.ExecuteScript();
  QCOMPARE(r.Outcome, roSucceeded);
  QCOMPARE(r.Executed, 2);
  QVERIFY(s.fx.dm.TargetConnected());
  QVERIFY(!s.fx.dm.LogAliasHeaderPending);
  QVERIFY(!s.page.TargetReloadPending());  // the target was not loaded
  QCOMPARE(s.page.RunsFinished, 1);
  const QString log = ReadAll(s.fx.dir.filePath(QStringLiteral("executed.log")));
  // The header is a comment with the alias, a trailing space and two CRLFs before the statements.
  QVERIFY2(log.startsWith(QStringLiteral("/* Target ODBC alias \"%1\" */ \r\n\r\n").arg(s.fx.targetAlias)), qPrintable(log));
  // Loaded target: the run asks for a reload; the header is not written again.
  s.fx.OpenTarget();
  s.page.SetScriptText(QStringLiteral("DELETE FROM t1 WHERE id = 5;"));
  QCOMPARE(s.script.ExecuteScript().Outcome, roSucceeded);
  QVERIFY(s.page.TargetReloadPending());
  // A second run appends to the same log without writing the header again.
  QCOMPARE(ReadAll(s.fx.dir.filePath(QStringLiteral("executed.log"))).count(QStringLiteral("Target ODBC alias")), 1);
  std::unique_ptr<TMemData> q = s.fx.dm.OpenTargetQuery(QStringLiteral("SELECT v FROM t1 ORDER BY id"));
  // Row 5 was deleted and row 1 updated to 'z', so only 'z' remains.
  QCOMPARE(TCompareFixture::Rows(*q, {QStringLiteral("v")}), QStringList({QStringLiteral("z")}));
}

// The undo script of the statements made for the Script tab: saved by its command (the items in
// the reverse order of the script), kept beside the log by a run of exactly that script, and
// undoing it when run; once the script is changed there is none.
void TestScriptActions::undoScriptSavedAndKeptBesideLog() {
  TScriptSetup s;
  // Choosing items 0 and 1 scripts the insert of row 2 into t1 and t2; the undo script deletes
  // them item by item in reverse order.
  s.fx.dialogs.AnswerChoose({0, 1});
  s.fx.actions.Execute(QStringLiteral("CreateScriptAction"));
  const QString expected = QStringLiteral(
      "/* Undo of the statements for Merge Setup Item \"Item 2\" */\r\nDELETE FROM t2 WHERE id = 2;\r\n"
      "/* Undo of the statements for Merge Setup Item \"Item 1\" */\r\nDELETE FROM t1 WHERE id = 2;\r\n");
  const QString saved = s.fx.dir.filePath(QStringLiteral("undo.SQL"));
  s.fx.dialogs.AnswerFile(saved);
  s.fx.actions.Execute(QStringLiteral("SaveUndoScriptAction"));
  QCOMPARE(s.fx.dialogs.UnexpectedCount(), 0);
  // The saved undo file uses CRLF line endings, each statement followed by CRLF.
  QCOMPARE(ReadAll(saved), expected);

  // Running the unchanged generated script inserts the rows and leaves one executed-undo-*.sql
  // copy beside the log.
  QCOMPARE(s.script.ExecuteScript().Outcome, roSucceeded);
  const QStringList beside = QDir(s.fx.dir.path()).entryList({QStringLiteral("executed-undo-*.sql")}, QDir::Files, QDir::Name);
  QCOMPARE(beside.size(), 1);
  QCOMPARE(ReadAll(s.fx.dir.filePath(beside.first())), expected);
  std::unique_ptr<TMemData> q = s.fx.dm.OpenTargetQuery(QStringLiteral("SELECT COUNT(*) AS n FROM t1"));
  // t1 now has rows 1 and 2.
  QCOMPARE(TCompareFixture::Rows(*q, {QStringLiteral("n")}), QStringList({QStringLiteral("2")}));

  // The undo script run as a script puts the targets back; a script that is not the generated
  // one keeps no undo script beside the log, and has none to save.
  s.page.SetScriptText(ReadAll(saved));
  QCOMPARE(s.script.ExecuteScript().Outcome, roSucceeded);
  // Running the undo script does not count as the generated script, so no second undo copy
  // appears.
  QCOMPARE(QDir(s.fx.dir.path()).entryList({QStringLiteral("executed-undo-*.sql")}, QDir::Files).size(), 1);
  for (const char* table : {"t1", "t2"}) {
    q = s.fx.dm.OpenTargetQuery(QStringLiteral("SELECT COUNT(*) AS n FROM ") + QLatin1String(table));
    QCOMPARE(TCompareFixture::Rows(*q, {QStringLiteral("n")}), QStringList({QStringLiteral("1")}));
  }
  s.fx.dialogs.AnswerMessage(mrOk);
  // With the editor holding a script other than the generated one, the command shows one message
  // and returns false.
  QVERIFY(!s.script.SaveUndoScript());
  QCOMPARE(s.fx.MessageTexts().size(), 1);
  QVERIFY(s.fx.MessageTexts().first().startsWith(QStringLiteral("There is no undo script for this script")));
  QCOMPARE(s.fx.dialogs.UnexpectedCount(), 0);
}

void TestScriptActions::saveAsRules_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("written");
  // .SQL is added only when the file name itself has no extension; a dot in a folder name does not
  // count.
  QTest::newRow("no extension gets .SQL") << "script"
                                          << "script.SQL";
  QTest::newRow("own extension kept") << "script.txt"
                                      << "script.txt";
  QTest::newRow("dot in the folder only") << "dir.d/script"
                                          << "dir.d/script.SQL";
}

void TestScriptActions::saveAsRules() {
  QFETCH(QString, typed);
  QFETCH(QString, written);
  TScriptSetup s;
  // The folder must exist for the "dot in the folder only" path to be writable.
  QDir(s.fx.dir.path()).mkdir(QStringLiteral("dir.d"));
  s.page.SetScriptText(QStringLiteral("SELECT 1;\nSELECT 'ü';"));
  s.fx.dialogs.AnswerFile(s.fx.dir.filePath(typed));
  s.fx.actions.Execute(QStringLiteral("ScriptSaveAsAction"));
  QCOMPARE(s.fx.dialogs.UnexpectedCount(), 0);
  // The save dialog offers SQL and text file filters and starts with no file name.
  QCOMPARE(s.fx.dialogs.Prompts().first().Prompt, QStringLiteral("SQL text files (*.SQL)|*.SQL|Text files (*.TXT)|*.TXT"));
  QCOMPARE(s.fx.dialogs.Prompts().first().InitialValue, QString());
  // Saving turns '\n' into CRLF, adds a trailing CRLF and writes ü as UTF-8.
  QCOMPARE(ReadAll(s.fx.dir.filePath(written)), QStringLiteral("SELECT 1;\r\nSELECT 'ü';\r\n"));
}

void TestScriptActions::saveAsAsksBeforeOverwriting() {
  TScriptSetup s;
  const QString first = s.fx.dir.filePath(QStringLiteral("a.SQL")), second = s.fx.dir.filePath(QStringLiteral("b.SQL"));
  WriteAll(first, "old a");
  WriteAll(second, "old b");
  s.page.SetScriptText(QStringLiteral("new"));
  // No: the dialog again; Yes: written.
  s.fx.dialogs.AnswerFile(s.fx.dir.filePath(QStringLiteral("a")));
  s.fx.dialogs.AnswerMessage(mrNo, false,
                             QStringLiteral("The file \"%1\" already exists. Do you want to overwrite it?").arg(first));
  s.fx.dialogs.AnswerFile(second);
  s.fx.dialogs.AnswerMessage(mrYes);
  QVERIFY(s.script.SaveScriptAs());
  QCOMPARE(s.fx.dialogs.UnexpectedCount(), 0);
  QCOMPARE(ReadAll(first), QStringLiteral("old a"));
  QCOMPARE(ReadAll(second), QStringLiteral("new\r\n"));
  // Cancel ends the command without writing.
  s.fx.dialogs.CancelFile();
  QVERIFY(!s.script.SaveScriptAs());
}

void TestScriptActions::openAndNew() {
  TScriptSetup s;
  const QString file = s.fx.dir.filePath(QStringLiteral("in.SQL"));
  // The file holds CRLF endings and the UTF-8 bytes of ü; the editor must get '\n' endings, no
  // trailing newline and the decoded character.
  WriteAll(file, "INSERT INTO t1 VALUES (9, '\xc3\xbc');\r\nSELECT 2;\r\n");
  s.fx.dialogs.AnswerFile(file);
  s.fx.actions.Execute(QStringLiteral("ScriptOpenAction"));
  const TShownPrompt& p = s.fx.dialogs.Prompts().first();
  QCOMPARE(p.Caption, QStringLiteral("Select a SQL script file"));
  QCOMPARE(p.Prompt, QStringLiteral("SQL text files|*.SQL|Text Files|*.TXT"));
  QCOMPARE(s.page.ActivePage(), TScriptPage::pgScript);
  QCOMPARE(s.page.MemEditor.Text(), QStringLiteral("INSERT INTO t1 VALUES (9, 'ü');\nSELECT 2;"));
  s.fx.dialogs.CancelFile();
  s.fx.actions.Execute(QStringLiteral("ScriptOpenAction"));
  // A cancelled open does not switch to the script page again.
  QCOMPARE(s.page.PageActivations.size(), 1);
  s.fx.actions.Execute(QStringLiteral("ScriptNewAction"));
  QCOMPARE(s.page.MemEditor.Text(), QString());
  QVERIFY(s.fx.dialogs.Messages().isEmpty());
}

void TestScriptActions::makeScript() {
  TScriptSetup s;
  // Without open target data the command shows this exact message and does not switch pages.
  s.fx.dialogs.AnswerMessage(mrOk, false, QStringLiteral("Unable to script because there is no target data open to script from"));
  s.fx.actions.Execute(QStringLiteral("MakeScriptAction"));
  QCOMPARE(s.fx.dialogs.UnexpectedCount(), 0);
  QVERIFY(s.page.PageActivations.isEmpty());
  s.fx.OpenTarget();
  s.fx.actions.Execute(QStringLiteral("MakeScriptAction"));
  // Once the target is open, the command switches to the script page once.
  QCOMPARE(s.page.PageActivations, QList<TScriptPage::TPage>({TScriptPage::pgScript}));
}

QTEST_GUILESS_MAIN(TestScriptActions)
#include "tst_ScriptActions.moc"
