// Running scripts on the target: cutting into statements, comment-only pieces, transactions and
// auto-commit, the execution log with its alias header lines, select-next and delete-executed,
// and passwords kept out of everything printed. Database behaviour on real databases.
#include "Common/DbBackends.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/System/ExtraObjects/ScriptExec_Prj.h"
#include "Source/Utils/AliasText_Prj.h"

#include <QFile>
#include <QtTest>

namespace {

QByteArray FileBytes(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& name, const QByteArray& bytes) {
  QFile f(name);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A run context on the scratch area's connection, logging into the scratch folder.
TScriptRunContext Context(TDbScratch& s, const QString& logName = QStringLiteral("exec.log")) {
  TScriptRunContext c;
  c.Target = &s.Db();
  c.LogFileName = logName.isEmpty() ? QString() : s.TempPath() + QLatin1Char('/') + logName;
  c.TargetAlias = s.Alias();
  return c;
}

}  // namespace

class TScriptExecTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void findStatementEnd_data();
  void findStatementEnd();
  void removeComments_data();
  void removeComments();
  void splitScript_data();
  void splitScript();
  void maskPasswords_data();
  void maskPasswords();

  void literalsWithSemicolonAndQuotes_data() { AddDbBackendRows(); }
  void literalsWithSemicolonAndQuotes();
  void noFinalSemicolon_data() { AddDbBackendRows(); }
  void noFinalSemicolon();
  void commentOnlyPiece_data() { AddDbBackendRows(); }
  void commentOnlyPiece();
  void failureUnderTransaction_data() { AddDbBackendRows(); }
  void failureUnderTransaction();
  void failureUnderAutoCommit_data() { AddDbBackendRows(); }
  void failureUnderAutoCommit();
  void selectNextAndDeleteExecuted_data() { AddDbBackendRows(); }
  void selectNextAndDeleteExecuted();
  void selectNextWithoutSelection();
  void emptyLogName_data();
  void emptyLogName();
  void aliasHeaderLines();
  void unwritableLogFileRunsNothing();
  void connectionFailureEndsSilently();
};

// ---------------------------------------------------------------- pure text

void TScriptExecTest::findStatementEnd_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("end");
  QTest::newRow("empty") << "" << 0;
  QTest::newRow("no semicolon") << "SELECT 1" << 0;
  QTest::newRow("first semicolon") << "a;b;" << 2;
  QTest::newRow("inside literal skipped") << "x 'a;b';" << 8;
  QTest::newRow("doubled quote inside literal") << "'it''s;';" << 9;
  QTest::newRow("doubled quote outside literal") << "''; x" << 3;
  QTest::newRow("unclosed literal") << "'a;b" << 0;
  QTest::newRow("double quotes not recognised") << "\"a;b\"" << 3;
  QTest::newRow("comment not recognised") << "/* a; */" << 5;
}

void TScriptExecTest::findStatementEnd() {
  QFETCH(QString, text);
  QFETCH(int, end);
  QCOMPARE(int(FindStatementEnd(text)), end);
}

void TScriptExecTest::removeComments_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("result");
  // The six known answers, then more.
  QTest::newRow("empty") << "" << "";
  QTest::newRow("empty comment") << "/**/" << "";
  QTest::newRow("inner comment") << "a/*z*/b" << "ab";
  QTest::newRow("two comments") << "a/*z*/b/**/" << "ab";
  QTest::newRow("leading comment") << "/*z*/b/**/1" << "b1";
  QTest::newRow("nested comment") << "/*z*/0/*/*w*/*/1" << "01";
  QTest::newRow("unclosed comment runs to the end") << "a/* b" << "a";
  QTest::newRow("closer before opener leaves the text") << "a*/b/*c*/" << "a*/b/*c*/";
  QTest::newRow("no comment") << "SELECT 1" << "SELECT 1";
  QTest::newRow("comment inside a long text") << QString(50000, 'x') + "/*c*/y" << QString(50000, 'x') + "y";
}

void TScriptExecTest::removeComments() {
  QFETCH(QString, text);
  QFETCH(QString, result);
  QCOMPARE(RemoveComments(text), result);
  CheckRemoveComments();
}

void TScriptExecTest::splitScript_data() {
  QTest::addColumn<QString>("script");
  QTest::addColumn<QStringList>("pieces");  // "+" executed, "-" only logged
  QTest::newRow("empty script") << "" << QStringList();
  QTest::newRow("two statements") << "A;\r\nB;" << QStringList({"+A", "+B"});
  QTest::newRow("no final semicolon") << "A;\r\nB" << QStringList({"+A", "+B"});
  QTest::newRow("unix line ends") << "A;\nB;\n" << QStringList({"+A", "+B"});
  QTest::newRow("only line breaks after the last") << "A;\r\n\r\n" << QStringList({"+A"});
  QTest::newRow("blank and line break after the last") << "A; \r\n" << QStringList({"+A", "- \r\n"});
  QTest::newRow("comment-only piece") << "/**/;A" << QStringList({"-/**/", "+A"});
  QTest::newRow("header comment and statement") << "/* h */\r\nA;" << QStringList({"+/* h */\r\nA"});
  QTest::newRow("slash joining a comment's star") << "//*x*/*;a/*x*/" << QStringList({"-//*x*/*", "+a/*x*/"});
  QTest::newRow("semicolon inside a comment") << "/* a; b */ X;" << QStringList({"-/* a", "+ b */ X"});
  QTest::newRow("semicolon inside literals") << "I 'a;b';I 'it''s'" << QStringList({"+I 'a;b'", "+I 'it''s'"});
  QTest::newRow("inner line breaks kept") << "UPDATE t\r\nSET a = 1;" << QStringList({"+UPDATE t\r\nSET a = 1"});
}

void TScriptExecTest::splitScript() {
  QFETCH(QString, script);
  QFETCH(QStringList, pieces);
  QStringList got;
  for (const TScriptPiece& p : SplitScript(script)) got << (p.Execute ? "+" : "-") + p.Text;
  QCOMPARE(got, pieces);
}

void TScriptExecTest::maskPasswords_data() {
  QTest::addColumn<QString>("alias");
  QTest::addColumn<QString>("masked");
  QTest::newRow("data source name") << "MyDSN" << "MyDSN";
  QTest::newRow("sqlite path") << "sqlite:/data/pwd=x.db" << "sqlite:/data/pwd=x.db";
  QTest::newRow("PWD") << "DRIVER=PostgreSQL Unicode;Server=h;Uid=u;PWD=secret;" << "DRIVER=PostgreSQL Unicode;Server=h;Uid=u;PWD=***;";
  QTest::newRow("lower case, last, no semicolon") << "DSN=a;pwd=secret" << "DSN=a;pwd=***";
  QTest::newRow("Password") << "Server=h;Password=s3;Database=d" << "Server=h;Password=***;Database=d";
  QTest::newRow("PASSWORD with blanks") << "Server=h; PASSWORD = s3 ;Database=d" << "Server=h; PASSWORD =***;Database=d";
  QTest::newRow("braced with semicolon") << "Uid=u;Pwd={a;b}}c};Db=d" << "Uid=u;Pwd=***;Db=d";
  QTest::newRow("braced value of another key holds PWD=") << "Opt={x;PWD=y};Pwd=z" << "Opt={x;PWD=y};Pwd=***";
  QTest::newRow("unclosed brace") << "Pwd={abc;Db=d" << "Pwd=***";
  QTest::newRow("empty password") << "Uid=u;Pwd=;Db=d" << "Uid=u;Pwd=***;Db=d";
  QTest::newRow("two passwords") << "Pwd=a;Password=b" << "Pwd=***;Password=***";
  QTest::newRow("key merely containing pwd") << "OldPwd=a;PwdHint=b" << "OldPwd=a;PwdHint=b";
  QTest::newRow("part without equals sign") << "junk;Pwd=a" << "junk;Pwd=***";
}

void TScriptExecTest::maskPasswords() {
  QFETCH(QString, alias);
  QFETCH(QString, masked);
  QCOMPARE(MaskAliasPasswords(alias), masked);
}

// ---------------------------------------------------------------- runs on real databases

void TScriptExecTest::literalsWithSemicolonAndQuotes() {
  DB_SCRATCH(s);
  TqbScopedScriptedDialogs dialogs;
  s.Db().ExecSQL("CREATE TABLE sq (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(40))");
  TMemScriptEditor editor("INSERT INTO sq VALUES (1, 'a;b');\r\nINSERT INTO sq VALUES (2, 'it''s');\r\n");
  TScriptRunContext c = Context(s);
  const TScriptRunResult r = ExecuteScript(editor, c);
  QCOMPARE(r.Outcome, roSucceeded);
  QCOMPARE(r.Executed, 2);
  QCOMPARE(r.Pieces, 2);
  QCOMPARE(QueryRows(s.Db(), "SELECT id, v FROM sq ORDER BY id"), QStringList({"1|a;b", "2|it's"}));
  QCOMPARE(FileBytes(c.LogFileName), QByteArray("\r\nINSERT INTO sq VALUES (1, 'a;b');\r\n\r\n"
                                                "INSERT INTO sq VALUES (2, 'it''s');\r\n\r\n"));
  QCOMPARE(dialogs.Messages().size(), 0);
  QCOMPARE(editor.Text(), QString("INSERT INTO sq VALUES (1, 'a;b');\r\nINSERT INTO sq VALUES (2, 'it''s');\r\n"));
  QVERIFY(!s.Db().InTransaction());
}

void TScriptExecTest::noFinalSemicolon() {
  DB_SCRATCH(s);
  TqbScopedScriptedDialogs dialogs;
  s.Db().ExecSQL("CREATE TABLE nf (id INTEGER)");
  TMemScriptEditor editor("INSERT INTO nf VALUES (1);\nINSERT INTO nf VALUES (2)");
  TScriptRunContext c = Context(s);
  c.TargetQueryOpen = true;
  const TScriptRunResult r = ExecuteScript(editor, c);
  QCOMPARE(r.Outcome, roSucceeded);
  QCOMPARE(QueryRows(s.Db(), "SELECT id FROM nf ORDER BY id"), QStringList({"1", "2"}));
  QVERIFY(c.TargetReloadPending);
  // A run appends to what the log held.
  TMemScriptEditor again("INSERT INTO nf VALUES (3)");
  QVERIFY(ExecuteScript(again, c).Outcome == roSucceeded);
  QCOMPARE(FileBytes(c.LogFileName), QByteArray("\r\nINSERT INTO nf VALUES (1);\r\n\r\nINSERT INTO nf VALUES (2);\r\n\r\n"
                                                "\r\nINSERT INTO nf VALUES (3);\r\n\r\n"));
}

void TScriptExecTest::commentOnlyPiece() {
  DB_SCRATCH(s);
  TqbScopedScriptedDialogs dialogs;
  s.Db().ExecSQL("CREATE TABLE co (id INTEGER)");
  TMemScriptEditor editor("/**/;\r\n/* Statements for Merge Setup Item \"x\" */\r\nINSERT INTO co VALUES (1);\r\n/* only a note */; \r\n");
  TScriptRunContext c = Context(s);
  const TScriptRunResult r = ExecuteScript(editor, c);
  QCOMPARE(r.Outcome, roSucceeded);
  QCOMPARE(r.Executed, 1);
  QCOMPARE(r.Pieces, 4);
  QCOMPARE(QueryRows(s.Db(), "SELECT id FROM co"), QStringList{"1"});
  QCOMPARE(FileBytes(c.LogFileName),
           QByteArray("\r\n/**/;\r\n\r\n/* Statements for Merge Setup Item \"x\" */\r\nINSERT INTO co VALUES (1);\r\n\r\n"
                      "/* only a note */;\r\n\r\n \r\n;\r\n\r\n"));
}

void TScriptExecTest::failureUnderTransaction() {
  DB_SCRATCH(s);
  TqbScopedScriptedDialogs dialogs;
  s.Db().ExecSQL("CREATE TABLE ft (id INTEGER NOT NULL PRIMARY KEY)");
  TScriptRunContext c = Context(s);
  WriteFile(c.LogFileName, "earlier line\r\n");
  c.TargetQueryOpen = true;
  c.LogAliasHeaderPending = true;
  bool afterRun = false;
  c.AfterRun = [&] { afterRun = true; };
  const QString script = "INSERT INTO ft VALUES (1);\r\nINSERT INTO no_such_table VALUES (2);\r\nINSERT INTO ft VALUES (3);";
  TMemScriptEditor editor(script);
  editor.SetSelection(0, int(script.size()));
  editor.SetOptions({true, true, false, false});
  dialogs.AnswerMessage(mrOk, false, "no_such_table");
  const TScriptRunResult r = ExecuteScript(editor, c);
  QCOMPARE(r.Outcome, roFailed);
  QVERIFY2(r.ErrorMessage.contains("no_such_table"), qPrintable(r.ErrorMessage));
  QCOMPARE(dialogs.Messages().size(), 1);
  QCOMPARE(dialogs.Messages().at(0).Request.Text, r.ErrorMessage);
  QCOMPARE(dialogs.Messages().at(0).Request.Type, mtCustom);
  QVERIFY(!s.Db().InTransaction());
  // Nothing stays, and another connection sees nothing either.
  QCOMPARE(QueryRows(s.Db(), "SELECT id FROM ft"), QStringList());
  QCOMPARE(QueryRows(*s.NewConnection(), "SELECT id FROM ft"), QStringList());
  // The log file is only the rewrite before the first statement; the script and its
  // selection are as they were; no reload; the header lines wait for the next run.
  QCOMPARE(FileBytes(c.LogFileName), QByteArray("earlier line\r\n"));
  QCOMPARE(editor.Text(), script);
  QCOMPARE(editor.SelStart(), 0);
  QCOMPARE(editor.SelLength(), int(script.size()));
  QVERIFY(!c.TargetReloadPending);
  QVERIFY(c.LogAliasHeaderPending);
  QVERIFY(afterRun);
}

void TScriptExecTest::failureUnderAutoCommit() {
  DB_SCRATCH(s);
  TqbScopedScriptedDialogs dialogs;
  s.Db().ExecSQL("CREATE TABLE fa (id INTEGER NOT NULL PRIMARY KEY)");
  TScriptRunContext c = Context(s);
  TMemScriptEditor editor("INSERT INTO fa VALUES (1);INSERT INTO fa VALUES (1);INSERT INTO fa VALUES (3);");
  editor.SetOptions({false, false, false, true});
  dialogs.AnswerMessage(mrOk);
  const TScriptRunResult r = ExecuteScript(editor, c);
  QCOMPARE(r.Outcome, roFailed);
  QCOMPARE(r.Executed, 1);
  // The statement before the failing one stays committed; the one after is never sent.
  QCOMPARE(QueryRows(*s.NewConnection(), "SELECT id FROM fa"), QStringList{"1"});
  QCOMPARE(FileBytes(c.LogFileName), QByteArray(""));
}

void TScriptExecTest::selectNextAndDeleteExecuted() {
  DB_SCRATCH(s);
  TqbScopedScriptedDialogs dialogs;
  s.Db().ExecSQL("CREATE TABLE sn (id INTEGER)");
  TScriptRunContext c = Context(s);
  TMemScriptEditor editor("INSERT INTO sn VALUES (1);\r\nINSERT INTO sn VALUES (2);\r\nINSERT INTO sn VALUES (3);");
  editor.SetOptions({true, true, false, false});
  editor.SetSelection(0, int(QString("INSERT INTO sn VALUES (1);").size()));

  QCOMPARE(ExecuteScript(editor, c).Outcome, roSucceeded);
  QCOMPARE(editor.Text(), QString("\r\nINSERT INTO sn VALUES (2);\r\nINSERT INTO sn VALUES (3);"));
  QCOMPARE(editor.SelectedText(), QString("\r\nINSERT INTO sn VALUES (2);"));
  QVERIFY(editor.FocusCount() > 0);

  // F9 again runs the selected statement; the last statement ends the text and is selected too.
  QCOMPARE(ExecuteScript(editor, c).Outcome, roSucceeded);
  QCOMPARE(editor.Text(), QString("\r\nINSERT INTO sn VALUES (3);"));
  QCOMPARE(editor.SelectedText(), QString("\r\nINSERT INTO sn VALUES (3);"));

  QCOMPARE(ExecuteScript(editor, c).Outcome, roSucceeded);
  QCOMPARE(editor.Text(), QString());
  QCOMPARE(editor.SelLength(), 0);
  QCOMPARE(QueryRows(s.Db(), "SELECT id FROM sn ORDER BY id"), QStringList({"1", "2", "3"}));

  // Select-next without deleting: the caret moves past the executed text.
  TMemScriptEditor keep("INSERT INTO sn VALUES (4);\nINSERT INTO sn VALUES (5);\n");
  keep.SetOptions({true, false, false, false});
  keep.SetSelection(0, 26);
  QCOMPARE(ExecuteScript(keep, c).Outcome, roSucceeded);
  QCOMPARE(keep.SelStart(), 26);
  QCOMPARE(keep.SelectedText(), QString("\nINSERT INTO sn VALUES (5);"));
}

void TScriptExecTest::selectNextWithoutSelection() {
  TDbScratch s(dbSqliteEngine);
  QVERIFY2(s.Available(), qPrintable(s.Unavailable()));
  TqbScopedScriptedDialogs dialogs;
  s.Db().ExecSQL("CREATE TABLE ns (id INTEGER)");
  TScriptRunContext c = Context(s);
  TMemScriptEditor editor("INSERT INTO ns VALUES (1);INSERT INTO ns VALUES (2);");
  editor.SetOptions({true, false, false, false});
  editor.SetSelection(5, 0);
  QCOMPARE(ExecuteScript(editor, c).Outcome, roSucceeded);
  QCOMPARE(editor.SelLength(), 0);
  QCOMPARE(editor.SelStart(), 5);
  QCOMPARE(QueryRows(s.Db(), "SELECT id FROM ns ORDER BY id"), QStringList({"1", "2"}));
  // Delete-executed without a selection empties the script.
  editor.SetOptions({false, true, false, false});
  s.Db().ExecSQL("DELETE FROM ns");
  QCOMPARE(ExecuteScript(editor, c).Outcome, roSucceeded);
  QCOMPARE(editor.Text(), QString());
}

void TScriptExecTest::emptyLogName_data() {
  QTest::addColumn<bool>("disableLogging");
  QTest::addColumn<bool>("proceed");
  QTest::newRow("declined") << false << false;
  QTest::newRow("declined, logging disabled") << true << false;
  QTest::newRow("accepted") << false << true;
}

void TScriptExecTest::emptyLogName() {
  QFETCH(bool, disableLogging);
  QFETCH(bool, proceed);
  TDbScratch s(dbSqliteEngine);
  QVERIFY2(s.Available(), qPrintable(s.Unavailable()));
  TqbScopedScriptedDialogs dialogs;
  s.Db().ExecSQL("CREATE TABLE el (id INTEGER)");
  TScriptRunContext c = Context(s, QString());
  bool connectAsked = false;
  c.EnsureTargetConnection = [&] { connectAsked = true; return true; };
  TMemScriptEditor editor("INSERT INTO el VALUES (1)");
  editor.SetOptions({false, false, disableLogging, false});
  dialogs.AnswerMessage(proceed ? mrYes : mrNo, false, "\"Auto log sql file\" file name is empty");
  const TScriptRunResult r = ExecuteScript(editor, c);
  QCOMPARE(dialogs.Messages().at(0).Request.Text, EmptyLogNameQuestion());
  QCOMPARE(r.Outcome, proceed ? roSucceeded : roDeclined);
  QCOMPARE(connectAsked, proceed);
  QCOMPARE(QueryRows(s.Db(), "SELECT id FROM el"), proceed ? QStringList{"1"} : QStringList());
  QCOMPARE(QDir(s.TempPath()).entryList(QStringList{"*.log"}), QStringList());
}

void TScriptExecTest::aliasHeaderLines() {
  TDbScratch s(dbSqliteEngine);
  QVERIFY2(s.Available(), qPrintable(s.Unavailable()));
  TqbScopedScriptedDialogs dialogs;
  s.Db().ExecSQL("CREATE TABLE ah (id INTEGER)");
  TScriptRunContext c = Context(s);
  c.SourceAlias = "DRIVER=PostgreSQL Unicode;Server=h;Uid=u;Pwd={se;cret};";
  c.TargetAlias = "DSN=target;Password=hunter2";
  c.SourceConnected = true;
  c.LogAliasHeaderPending = true;
  TMemScriptEditor editor("INSERT INTO ah VALUES (1);");
  QCOMPARE(ExecuteScript(editor, c).Outcome, roSucceeded);
  QVERIFY(!c.LogAliasHeaderPending);
  const QByteArray log = FileBytes(c.LogFileName);
  QCOMPARE(log, QByteArray("/* Merge from ODBC alias \"DRIVER=PostgreSQL Unicode;Server=h;Uid=u;Pwd=***;\" */ \r\n"
                           "/* Target ODBC alias \"DSN=target;Password=***\" */ \r\n\r\n"
                           "INSERT INTO ah VALUES (1);\r\n\r\n"));
  QVERIFY(!log.contains("cret") && !log.contains("hunter2"));

  // Without a source connection only the target line; with the flag cleared none.
  c.SourceConnected = false;
  c.LogAliasHeaderPending = true;
  c.LogFileName = s.TempPath() + "/second.log";
  QCOMPARE(ExecuteScript(editor, c).Outcome, roSucceeded);
  QCOMPARE(FileBytes(c.LogFileName), QByteArray("/* Target ODBC alias \"DSN=target;Password=***\" */ \r\n\r\n"
                                                "INSERT INTO ah VALUES (1);\r\n\r\n"));
  QCOMPARE(ExecuteScript(editor, c).Outcome, roSucceeded);
  QVERIFY(!FileBytes(c.LogFileName).mid(60).contains("alias"));

  // Logging disabled: the header is consumed all the same, and no file is written.
  c.LogAliasHeaderPending = true;
  c.LogFileName = s.TempPath() + "/third.log";
  editor.SetOptions({false, false, true, false});
  QCOMPARE(ExecuteScript(editor, c).Outcome, roSucceeded);
  QVERIFY(!c.LogAliasHeaderPending);
  QVERIFY(!QFile::exists(c.LogFileName));

  // A failing statement whose message would carry the password shows it masked.
  editor.SetOptions({});
  editor.SetText("SELECT * FROM \"Pwd=topsecret;\"");
  dialogs.AnswerMessage(mrOk);
  const TScriptRunResult r = ExecuteScript(editor, c);
  QCOMPARE(r.Outcome, roFailed);
  QVERIFY2(!r.ErrorMessage.contains("topsecret"), qPrintable(r.ErrorMessage));
}

void TScriptExecTest::unwritableLogFileRunsNothing() {
  TDbScratch s(dbSqliteEngine);
  QVERIFY2(s.Available(), qPrintable(s.Unavailable()));
  TqbScopedScriptedDialogs dialogs;
  s.Db().ExecSQL("CREATE TABLE ul (id INTEGER)");
  TScriptRunContext c = Context(s, "no/such/folder/x.log");
  TMemScriptEditor editor("INSERT INTO ul VALUES (1);");
  QVERIFY_THROWS_EXCEPTION(EInOutError, ExecuteScript(editor, c));
  QCOMPARE(QueryRows(s.Db(), "SELECT id FROM ul"), QStringList());
  QVERIFY(!s.Db().InTransaction());
}

void TScriptExecTest::connectionFailureEndsSilently() {
  TDbScratch s(dbSqliteEngine);
  QVERIFY2(s.Available(), qPrintable(s.Unavailable()));
  TqbScopedScriptedDialogs dialogs;
  s.Db().ExecSQL("CREATE TABLE cf (id INTEGER)");
  TScriptRunContext c = Context(s);
  c.EnsureTargetConnection = [] { return false; };
  c.LogAliasHeaderPending = true;
  bool afterRun = false;
  c.AfterRun = [&] { afterRun = true; };
  TMemScriptEditor editor("INSERT INTO cf VALUES (1);");
  QCOMPARE(ExecuteScript(editor, c).Outcome, roNoConnection);
  QCOMPARE(QueryRows(s.Db(), "SELECT id FROM cf"), QStringList());
  QCOMPARE(dialogs.Messages().size(), 0);
  QVERIFY(!QFile::exists(c.LogFileName));
  QVERIFY(c.LogAliasHeaderPending);
  QVERIFY(!afterRun);
  QCOMPARE(dialogs.CursorChanges().size(), 2);  // busy, then back
}

QTEST_GUILESS_MAIN(TScriptExecTest)
#include "tst_ScriptExec.moc"
