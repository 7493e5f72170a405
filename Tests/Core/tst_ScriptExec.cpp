// Running scripts on the target: cutting into statements, comment-only pieces, transactions and
// auto-commit, the execution log with its alias header lines, select-next and delete-executed,
// and passwords kept out of everything printed. Database behaviour on real databases.
#include "Common/DbBackends.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/System/ExtraObjects/SQLGen_Prj.h"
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
  void statementCode_data();
  void statementCode();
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
  void generatedScriptOfAwkwardValuesRuns_data() { AddDbBackendRows(); }
  void generatedScriptOfAwkwardValuesRuns();
  void lockedTargetSaysWhatIsLocked_data() { AddDbBackendRows(); }
  void lockedTargetSaysWhatIsLocked();
  void runSummary_data();
  void runSummary();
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
  QTest::addColumn<QString>("dbms");  // the driver's name of the database; empty: the common rules
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("end");
  QTest::newRow("empty") << ""
                         << "" << 0;
  QTest::newRow("no semicolon") << ""
                                << "SELECT 1" << 0;
  QTest::newRow("first semicolon") << ""
                                   << "a;b;" << 2;
  QTest::newRow("inside literal skipped") << ""
                                          << "x 'a;b';" << 8;
  QTest::newRow("doubled quote inside literal") << ""
                                                << "'it''s;';" << 9;
  QTest::newRow("doubled quote outside literal") << ""
                                                 << "''; x" << 3;
  QTest::newRow("unclosed literal") << ""
                                    << "'a;b" << 0;
  QTest::newRow("double quote inside literal") << ""
                                               << "'a\"b;';" << 7;
  QTest::newRow("semicolon inside a double-quoted name") << ""
                                                         << "\"a;b\"" << 0;
  QTest::newRow("quote inside a double-quoted name") << ""
                                                     << "UPDATE \"it's\" SET a = 1;" << 24;
  QTest::newRow("doubled double quote inside a name") << ""
                                                      << "\"a\"\";\";" << 7;
  QTest::newRow("semicolon inside a block comment") << ""
                                                    << "/* a; */" << 0;
  QTest::newRow("quote inside a block comment") << ""
                                                << "/* it's */;" << 11;
  QTest::newRow("semicolon inside a line comment") << ""
                                                   << "-- a;b\nX;" << 9;
  QTest::newRow("quote inside a line comment") << ""
                                               << "X -- it's\r\n;" << 12;
  QTest::newRow("line comment ends at the line break") << ""
                                                       << "-- x\n;" << 6;
  QTest::newRow("comment markers inside a literal") << ""
                                                    << "'/* -- ';" << 9;
  QTest::newRow("unclosed block comment") << ""
                                          << "/* a;" << 0;
  QTest::newRow("block comments do not nest") << ""
                                              << "/* /* */ ; */" << 10;
  QTest::newRow("nested block comment, PostgreSQL") << "PostgreSQL"
                                                    << "/* /* */ ; */;" << 14;
  QTest::newRow("backticks are plain, common rules") << ""
                                                     << "`a;b`;" << 3;
  QTest::newRow("backtick-quoted name, MariaDB") << "MariaDB"
                                                 << "`a;b`;" << 6;
  QTest::newRow("backtick-quoted name, SQLite") << "SQLite"
                                                << "`a'b`;" << 6;
  QTest::newRow("bracket-quoted name, SQLite") << "SQLite"
                                               << "[a;b];" << 6;
  QTest::newRow("brackets are plain, PostgreSQL") << "PostgreSQL"
                                                  << "[a;b];" << 3;
  QTest::newRow("backslash escapes a quote, MySQL") << "MySQL"
                                                    << "'a\\';b';" << 8;
  QTest::newRow("backslash is plain, PostgreSQL") << "PostgreSQL"
                                                  << "'a\\';b';" << 5;
  QTest::newRow("escape string, PostgreSQL") << "PostgreSQL"
                                             << "E'a\\';b';" << 9;
  QTest::newRow("dollar-quoted literal, PostgreSQL") << "PostgreSQL"
                                                     << "$$a;b$$;" << 8;
  QTest::newRow("tagged dollar quote, PostgreSQL") << "PostgreSQL"
                                                   << "$f$a;$$;$f$;" << 12;
  QTest::newRow("positional parameter, PostgreSQL") << "PostgreSQL"
                                                    << "$1;$$" << 3;
  QTest::newRow("hash comment, MariaDB") << "MariaDB"
                                         << "# a;\nX;" << 7;
  QTest::newRow("hash is plain, PostgreSQL") << "PostgreSQL"
                                             << "# a;\nX;" << 4;
  QTest::newRow("two dashes without a blank, MySQL") << "MySQL"
                                                     << "SELECT 1--1;" << 12;
  QTest::newRow("two dashes without a blank, common rules") << ""
                                                            << "SELECT 1--1;" << 0;
  QTest::newRow("unicode around") << ""
                                  << "'東京;𝄞' /* ¿Qué?; */;" << 21;
}

void TScriptExecTest::findStatementEnd() {
  QFETCH(QString, dbms);
  QFETCH(QString, text);
  QFETCH(int, end);
  QCOMPARE(int(FindStatementEnd(text, TScriptSyntax::ForDbms(dbms))), end);
}

void TScriptExecTest::statementCode_data() {
  QTest::addColumn<QString>("dbms");
  QTest::addColumn<QString>("piece");
  QTest::addColumn<QString>("code");
  QTest::newRow("no comment") << ""
                              << "UPDATE t SET a = 1"
                              << "UPDATE t SET a = 1";
  QTest::newRow("old value with a question mark") << ""
                                                  << "UPDATE t SET v = 'x'/*  Was: ¿Qué? */ WHERE id = 1"
                                                  << "UPDATE t SET v = 'x' WHERE id = 1";
  QTest::newRow("comment between two words stands for a blank") << ""
                                                                << "a/*c*/b"
                                                                << "a b";
  QTest::newRow("header comment line") << ""
                                       << "/* Statements for \"x\" */\r\nINSERT INTO t VALUES (1)"
                                       << "INSERT INTO t VALUES (1)";
  QTest::newRow("line comment keeps its line break") << ""
                                                     << "UPDATE t -- why?\r\nSET a = 1"
                                                     << "UPDATE t \r\nSET a = 1";
  QTest::newRow("comment markers inside literal and name stay") << ""
                                                                << "INSERT INTO \"/*?*/\" VALUES ('-- ? /* */')"
                                                                << "INSERT INTO \"/*?*/\" VALUES ('-- ? /* */')";
  QTest::newRow("only comments and blanks") << ""
                                            << " /* a */ -- b\r\n"
                                            << "";
  QTest::newRow("closed and reopened comments of a generated value") << ""
                                                                     << "DELETE FROM t WHERE id = 1 /* Was: a *//* b */"
                                                                     << "DELETE FROM t WHERE id = 1";
  QTest::newRow("code comment kept, MariaDB") << "MariaDB"
                                              << "/*!40101 SET x = 1 */"
                                              << "/*!40101 SET x = 1 */";
  QTest::newRow("hash comment, MariaDB") << "MariaDB"
                                         << "SELECT 1 # ?\n"
                                         << "SELECT 1";
  QTest::newRow("nested comment, PostgreSQL") << "PostgreSQL"
                                              << "a /* x /* y */ ? */ b"
                                              << "a  b";
  QTest::newRow("dollar-quoted text stays, PostgreSQL") << "PostgreSQL"
                                                        << "SELECT $$ /* ? */ $$"
                                                        << "SELECT $$ /* ? */ $$";
}

void TScriptExecTest::statementCode() {
  QFETCH(QString, dbms);
  QFETCH(QString, piece);
  QFETCH(QString, code);
  QCOMPARE(StatementCode(piece, TScriptSyntax::ForDbms(dbms)), code);
}

void TScriptExecTest::removeComments_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("result");
  // The six known answers, then more.
  QTest::newRow("empty") << ""
                         << "";
  QTest::newRow("empty comment") << "/**/"
                                 << "";
  QTest::newRow("inner comment") << "a/*z*/b"
                                 << "ab";
  QTest::newRow("two comments") << "a/*z*/b/**/"
                                << "ab";
  QTest::newRow("leading comment") << "/*z*/b/**/1"
                                   << "b1";
  QTest::newRow("nested comment") << "/*z*/0/*/*w*/*/1"
                                  << "01";
  QTest::newRow("unclosed comment runs to the end") << "a/* b"
                                                    << "a";
  QTest::newRow("closer before opener leaves the text") << "a*/b/*c*/"
                                                        << "a*/b/*c*/";
  QTest::newRow("no comment") << "SELECT 1"
                              << "SELECT 1";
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
  QTest::newRow("a comment is a blank between a slash and a star") << "//*x*/*;a/*x*/" << QStringList({"+//*x*/*", "+a/*x*/"});
  QTest::newRow("semicolon inside a comment") << "/* a; b */ X;" << QStringList({"+/* a; b */ X"});
  QTest::newRow("semicolon and quote inside a line comment")
      << "A -- it's; done\r\n;B" << QStringList({"+A -- it's; done\r\n", "+B"});
  QTest::newRow("line comment only") << "-- note;\r\nA;" << QStringList({"+-- note;\r\nA"});
  QTest::newRow("piece of a line comment only") << "A;\r\n-- the end\r\n" << QStringList({"+A", "--- the end\r\n"});
  QTest::newRow("semicolon and quote inside a quoted name")
      << "UPDATE \"a;'b\" SET x = 1;B" << QStringList({"+UPDATE \"a;'b\" SET x = 1", "+B"});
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
  QTest::newRow("data source name") << "MyDSN"
                                    << "MyDSN";
  QTest::newRow("sqlite path") << "sqlite:/data/pwd=x.db"
                               << "sqlite:/data/pwd=x.db";
  QTest::newRow("PWD") << "DRIVER=PostgreSQL Unicode;Server=h;Uid=u;PWD=secret;"
                       << "DRIVER=PostgreSQL Unicode;Server=h;Uid=u;PWD=***;";
  QTest::newRow("lower case, last, no semicolon") << "DSN=a;pwd=secret"
                                                  << "DSN=a;pwd=***";
  QTest::newRow("Password") << "Server=h;Password=s3;Database=d"
                            << "Server=h;Password=***;Database=d";
  QTest::newRow("PASSWORD with blanks") << "Server=h; PASSWORD = s3 ;Database=d"
                                        << "Server=h; PASSWORD =***;Database=d";
  QTest::newRow("braced with semicolon") << "Uid=u;Pwd={a;b}}c};Db=d"
                                         << "Uid=u;Pwd=***;Db=d";
  QTest::newRow("braced value of another key holds PWD=") << "Opt={x;PWD=y};Pwd=z"
                                                          << "Opt={x;PWD=***};Pwd=***";
  QTest::newRow("braced options with a password, blank-separated")
      << "Driver=PostgreSQL Unicode;pqopt={sslmode=require password=s3cr;et application_name=rv};Db=d"
      << "Driver=PostgreSQL Unicode;pqopt={sslmode=require password=*** application_name=rv};Db=d";
  QTest::newRow("braced options with a quoted password") << "pqopt={password='a b\\'c' sslmode=require}"
                                                         << "pqopt={password=*** sslmode=require}";
  QTest::newRow("braced options, password with a blank") << "Opt={x;PWD=a b;Db=c};Uid=u"
                                                         << "Opt={x;PWD=***;Db=c};Uid=u";
  QTest::newRow("braced options without a secret") << "pqopt={sslmode=require};Uid=u"
                                                   << "pqopt={sslmode=require};Uid=u";
  QTest::newRow("secret, token and key words") << "ClientSecret=a;AuthToken=b;ApiKey=c;SSLPassword=d;Uid=u"
                                               << "ClientSecret=***;AuthToken=***;ApiKey=***;SSLPassword=***;Uid=u";
  QTest::newRow("connection string inside a message") << "cannot connect with \"Server=h;token = t0k\": refused"
                                                      << "cannot connect with \"Server=h;token =***";
  QTest::newRow("unclosed brace") << "Pwd={abc;Db=d"
                                  << "Pwd=***";
  QTest::newRow("empty password") << "Uid=u;Pwd=;Db=d"
                                  << "Uid=u;Pwd=***;Db=d";
  QTest::newRow("two passwords") << "Pwd=a;Password=b"
                                 << "Pwd=***;Password=***";
  // Over-masking is the safe side: a key that merely mentions a password is hidden too.
  QTest::newRow("key merely containing pwd") << "OldPwd=a;PwdHint=b"
                                             << "OldPwd=***;PwdHint=***";
  QTest::newRow("keys without a secret word") << "Server=h;Uid=u;Database=keyring"
                                              << "Server=h;Uid=u;Database=keyring";
  QTest::newRow("part without equals sign") << "junk;Pwd=a"
                                            << "junk;Pwd=***";
  QTest::newRow("URI with a password") << "postgresql://me:s3cr%40t@db.example:5432/shop"
                                       << "postgresql://me:***@db.example:5432/shop";
  QTest::newRow("URI without a password") << "postgres://me@db/shop?sslmode=require"
                                          << "postgres://me@db/shop?sslmode=require";
  QTest::newRow("URI with a password parameter") << "postgresql://db/shop?sslmode=require&password=s3&user=me"
                                                 << "postgresql://db/shop?sslmode=require&password=***&user=me";
  QTest::newRow("URI inside a message") << "cannot reach \"postgresql://u:pw@h/d\": refused"
                                        << "cannot reach \"postgresql://u:***@h/d\": refused";
  QTest::newRow("service name") << "postgres:shop"
                                << "postgres:shop";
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
  QCOMPARE(r.RowsChanged, 2);
  QVERIFY(r.Committed);
  QCOMPARE(ScriptRunSummary(r), QString("2 statements run, 2 rows changed, committed."));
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
  TMemScriptEditor editor(
      "/**/;\r\n/* Statements for Merge Setup Item \"x\" */\r\nINSERT INTO co VALUES (1);\r\n/* only a note */; \r\n");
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
  QCOMPARE(r.FailedStatement, 2);
  QVERIFY(!r.Committed);
  QVERIFY2(ScriptRunSummary(r).endsWith("; rolled back, nothing committed"), qPrintable(ScriptRunSummary(r)));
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
  QCOMPARE(r.FailedStatement, 2);
  QCOMPARE(r.FailedLine, QString("INSERT INTO fa VALUES (1)"));
  QVERIFY(r.Committed);
  const QString summary = ScriptRunSummary(r);
  QVERIFY2(summary.startsWith("statement 2 failed (INSERT INTO fa VALUES (1)): "), qPrintable(summary));
  QVERIFY2(summary.endsWith("; 1 statement before it committed (1 row changed)"), qPrintable(summary));
  // The statement before the failing one stays committed, and so it is in the log; the one
  // after is never sent.
  QCOMPARE(QueryRows(*s.NewConnection(), "SELECT id FROM fa"), QStringList{"1"});
  QCOMPARE(FileBytes(c.LogFileName), QByteArray("\r\nINSERT INTO fa VALUES (1);\r\n\r\n"));
}

// Every script the generator writes runs through every driver: old values in comments hold
// question marks (a parameter marker to some drivers), quotes, semicolons, comment markers,
// backslashes and characters outside ASCII.
void TScriptExecTest::generatedScriptOfAwkwardValuesRuns() {
  DB_SCRATCH(s);
  TqbScopedScriptedDialogs dialogs;
  const QStringList awkward{"¿Qué?",         "it's",   "a;b",    "-- dash ?",      "/* c? */",
                            "back\\slash\\", "東京 𝄞", "?",      ":name @p $1 $$", "{fn UCASE(x)} {d '2026-01-01'}",
                            "*/ ? /*",       "'; --",  "\"q?\"", "line\r\nbreak?"};
  const int n = int(awkward.size());
  s.Db().ExecSQL("CREATE TABLE aw (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(60))");
  // MariaDB reads escapes in literals: the fixture's backslashes are doubled there.
  const auto literal = [&s](QString v) {
    if (s.IsMariaDB()) v.replace("\\", "\\\\");
    return "'" + v.replace("'", "''") + "'";
  };
  for (int i = 0; i < n; ++i) s.Db().ExecSQL(QString("INSERT INTO aw VALUES (%1, %2)").arg(i + 1).arg(literal(awkward[i])));

  // The target rows as loaded, and their marks: row i + 1 takes the value of row i + 2, the last
  // two rows go, two new rows come.
  std::unique_ptr<TMemData> query = s.Db().OpenQuery("SELECT id, v FROM aw ORDER BY id");
  TMemData target("DestMemData");
  for (const char* name : {"OnlyInDest", "Difference", "NewField", "UpdateField", "Del"})
    target.AddField(QString::fromLatin1(name), ftBoolean).Tag = StatusFieldTag;
  for (int f = 1; f < query->FieldCount(); ++f)
    target.AddField(query->Fields(f).FieldName, query->Fields(f).DataType, query->Fields(f).Size);
  target.Open();
  target.CopyFromDataSet(*query);
  std::unique_ptr<TMemData> orig = target.Clone("OrigMemData", true);
  QStringList expected;
  for (int i = 0; i < n; ++i) {
    QVERIFY(target.Locate("id", i + 1));
    target.Edit();
    if (i >= n - 2) {
      target.FieldByName("Del").SetValue(true);
    } else {
      target.FieldByName("v").SetValue(awkward[i + 1]);
      target.FieldByName("UpdateField").SetValue(true);
      expected << QString("%1|%2").arg(i + 1).arg(awkward[i + 1]);
    }
    target.Post();
  }
  for (int i : {0, 5}) {
    target.Append();
    target.FieldByName("id").SetValue(101 + i);
    target.FieldByName("v").SetValue(awkward[i]);
    target.FieldByName("NewField").SetValue(true);
    target.Post();
    expected << QString("%1|%2").arg(101 + i).arg(awkward[i]);
  }
  TStatementInput in;
  in.Target = &target;
  in.Orig = orig.get();
  in.QueryFields = QStringList{"id", "v"};
  in.TableName = "aw";
  in.ItemName = "Awkward ¿? item";
  in.KeySpec = "id";
  in.TableNameCaption = "&Dest. Table...";
  in.Dialect = TSqlDialect::Of(s.Db());
  const TStatementOutput out = GenerateStatements(in);
  QCOMPARE(out.Updates, n - 2);
  QCOMPARE(out.Inserts, 2);
  QCOMPARE(out.Deletes, 2);
  const QString script = out.Lines.join("\r\n") + "\r\n";
  QVERIFY2(script.contains("Was: ¿Qué?"), qPrintable(script));

  TMemScriptEditor editor(script);
  TScriptRunContext c = Context(s);
  const TScriptRunResult r = ExecuteScript(editor, c);
  QVERIFY2(r.Outcome == roSucceeded, qPrintable(r.ErrorMessage));
  QCOMPARE(r.Executed, n + 2);
  QCOMPARE(r.RowsChanged, n + 2);
  QCOMPARE(dialogs.Messages().size(), 0);
  QCOMPARE(QueryRows(*s.NewConnection(), "SELECT id, v FROM aw ORDER BY id"), expected);
  // The log keeps the statements as written, comments and all.
  const QString log = QString::fromUtf8(FileBytes(c.LogFileName));
  QVERIFY2(log.contains("Was: ¿Qué?"), qPrintable(log));
  QVERIFY(log.contains("/* Statements for Merge Setup Item"));
}

// A statement waiting for a lock that another session holds gives up after the lock wait, and
// the message names the side and what is locked.
void TScriptExecTest::lockedTargetSaysWhatIsLocked() {
  DB_SCRATCH(s);
  TqbScopedScriptedDialogs dialogs;
  s.Db().ExecSQL("CREATE TABLE lk (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(10))");
  s.Db().ExecSQL("INSERT INTO lk VALUES (1, 'a')");
  std::unique_ptr<TDbConnection> holder = s.NewConnection();
  holder->BeginTrans();
  holder->ExecSQL(s.IsPostgres() ? "LOCK TABLE lk IN ACCESS EXCLUSIVE MODE" : "UPDATE lk SET v = 'b'");
  // The target connection as the comparison module makes it: its lock wait set, then connected.
  std::unique_ptr<TDbConnection> target = CreateConnectionForAlias(s.Alias());
  target->SetLockWait(1, "target");
  target->Connect();
  s.UseScratchArea(*target);
  TScriptRunContext c = Context(s);
  c.Target = target.get();
  TMemScriptEditor editor("INSERT INTO lk VALUES (2, 'x');\r\nUPDATE lk SET v = 'c' WHERE id = 1;");
  editor.SetOptions({false, false, false, true});
  dialogs.AnswerMessage(mrOk);
  const TScriptRunResult r = ExecuteScript(editor, c);
  QCOMPARE(r.Outcome, roFailed);
  QCOMPARE(r.FailedStatement, 1);
  const QString expected =
      s.IsPostgres() || s.IsMariaDB()  // the servers name the table
          ? QString("target: the table \"lk\" is locked by another session (waited 1 s)")
          : QString("target: the database \"%1/scratch.sqlite\" is locked by another session (waited 1 s)").arg(s.TempPath());
  QCOMPARE(r.ErrorMessage, expected);
  holder->RollbackTrans();
  QCOMPARE(QueryRows(s.Db(), "SELECT id, v FROM lk"), QStringList{"1|a"});
}

void TScriptExecTest::runSummary_data() {
  QTest::addColumn<int>("outcome");
  QTest::addColumn<bool>("autoCommit");
  QTest::addColumn<int>("executed");
  QTest::addColumn<qint64>("rows");
  QTest::addColumn<bool>("uncounted");
  QTest::addColumn<int>("failed");
  QTest::addColumn<QString>("summary");
  QTest::newRow("one statement, one row") << int(roSucceeded) << false << 1 << qint64(1) << false << 0
                                          << "1 statement run, 1 row changed, committed.";
  QTest::newRow("auto-commit, a driver without counts")
      << int(roSucceeded) << true << 3 << qint64(2) << true << 0 << "3 statements run, at least 2 rows changed, each committed.";
  QTest::newRow("nothing to run") << int(roSucceeded) << false << 0 << qint64(0) << false << 0
                                  << "No statement to run: nothing changed.";
  QTest::newRow("failure in one transaction") << int(roFailed) << false << 0 << qint64(0) << false << 3
                                              << "statement 3 failed (UPDATE t SET a = 1): boom; rolled back, nothing committed";
  QTest::newRow("first statement fails under auto-commit")
      << int(roFailed) << true << 0 << qint64(0) << false << 1
      << "statement 1 failed (UPDATE t SET a = 1): boom; no statement before it was committed";
  QTest::newRow("commit fails") << int(roFailed) << false << 0 << qint64(0) << false << 0
                                << "the commit failed: boom; rolled back, nothing committed";
}

void TScriptExecTest::runSummary() {
  QFETCH(int, outcome);
  QFETCH(bool, autoCommit);
  QFETCH(int, executed);
  QFETCH(qint64, rows);
  QFETCH(bool, uncounted);
  QFETCH(int, failed);
  QFETCH(QString, summary);
  TScriptRunResult r;
  r.Outcome = TScriptRunOutcome(outcome);
  r.AutoCommit = autoCommit;
  r.Executed = executed;
  r.RowsChanged = rows;
  r.RowsUncounted = uncounted;
  r.FailedStatement = failed;
  r.FailedLine = failed ? "UPDATE t SET a = 1" : "";
  r.ErrorMessage = "boom";
  QCOMPARE(ScriptRunSummary(r), summary);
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
  c.EnsureTargetConnection = [&] {
    connectAsked = true;
    return true;
  };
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
