/*
 * Supplies the backend list for data-driven tests, plus TDbScratch, which gives each test row its
 * own area. The two SQLite backends use a file in a temporary folder, the PostgreSQL backends a
 * uniquely named schema, and MariaDB a uniquely named database. The constructor chooses the alias,
 * creates the connection, connects and points it at the scratch area. An Exception during set-up
 * marks the row unavailable and must-fail, while a missing server variable marks it unavailable
 * and must-fail only when the matching REQUIRE variable is "1". The destructor rolls back open
 * work and drops the schema or database. NewConnection and ScratchAlias give further connections
 * into the same area.
 */
#include "DbBackends.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <atomic>

const QList<TDbBackend>& AllDbBackends() {
  // This order is the row order that AddDbBackendRows produces.
  static const QList<TDbBackend> all{dbSqliteEngine, dbOdbcSqlite, dbOdbcPostgres, dbOdbcMariaDB, dbPgNative};
  return all;
}

QString DbBackendName(TDbBackend backend) {
  switch (backend) {
    case dbSqliteEngine: return QStringLiteral("sqlite-engine");
    case dbOdbcSqlite: return QStringLiteral("odbc-sqlite3");
    case dbOdbcPostgres: return QStringLiteral("odbc-postgresql");
    case dbOdbcMariaDB: return QStringLiteral("odbc-mariadb");
    case dbPgNative: return QStringLiteral("pg-native");
  }
  // Reached only for a value outside the enum.
  return QString();
}

void AddDbBackendColumn() { QTest::addColumn<TDbBackend>("backend"); }

void AddDbBackendRows() {
  AddDbBackendColumn();
  for (TDbBackend b : AllDbBackends()) QTest::newRow(qPrintable(DbBackendName(b))) << b;
}

namespace {

// A schema name no other test program or run uses at the same time.
QString UniqueSchemaName() {
  // The counter is shared by every call in the process. Together with the program name and process
  // id it keeps names distinct across runs that use the same server.
  static std::atomic<int> counter{0};
  QString program = QFileInfo(QCoreApplication::applicationFilePath()).baseName().toLower();
  // Any character other than a lowercase letter, digit or underscore becomes "_", and the name is
  // cut to 24 characters. This keeps the result usable as an unquoted identifier. For example, a
  // program "tst_DataLayer" with pid 4242 gives "rv_tst_datalayer_4242_1" on its first call.
  program.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
  return QStringLiteral("rv_%1_%2_%3").arg(program.left(24)).arg(QCoreApplication::applicationPid()).arg(++counter);
}

// The connection string with its Database= (or DB=) attribute replaced by `database`, or the
// attribute added when there is none.
QString WithDatabase(const QString& connectionString, const QString& database) {
  // SkipEmptyParts means a trailing ";" leaves no empty entry behind.
  QStringList parts = connectionString.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  // Every Database= or DB= part is removed, whatever its case. For example,
  // "Driver=X;Server=h;DB=old;" with "rv_x" gives "Driver=X;Server=h;Database=rv_x;".
  parts.removeIf([](const QString& part) {
    const QString key = part.section(QLatin1Char('='), 0, 0).trimmed();
    return key.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("DB"), Qt::CaseInsensitive) == 0;
  });
  parts << QStringLiteral("Database=") + database;
  return parts.join(QLatin1Char(';')) + QLatin1Char(';');
}

}  // namespace

QString PgUriOfOdbcString(const QString& connectionString) {
  QString server, port, database, user, password;
  // Keys are lowercased. The value is everything after the first "=", so a password that contains
  // "=" stays whole. A key that appears again overwrites the earlier value.
  for (const QString& part : connectionString.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString key = part.section(QLatin1Char('='), 0, 0).trimmed().toLower();
    const QString value = part.section(QLatin1Char('='), 1).trimmed();
    if (key == QLatin1String("server") || key == QLatin1String("servername")) server = value;
    else if (key == QLatin1String("port")) port = value;
    else if (key == QLatin1String("database")) database = value;
    else if (key == QLatin1String("uid") || key == QLatin1String("username")) user = value;
    else if (key == QLatin1String("pwd") || key == QLatin1String("password")) password = value;
  }
  // With no server the result is empty, and the constructor then treats the row as unset.
  if (server.isEmpty()) return QString();
  auto enc = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
  QString uri = QStringLiteral("postgresql://");
  if (!user.isEmpty()) uri += enc(user) + (password.isEmpty() ? QString() : QLatin1Char(':') + enc(password)) + QLatin1Char('@');
  uri += enc(server);
  if (!port.isEmpty()) uri += QLatin1Char(':') + port;
  uri += QLatin1Char('/') + enc(database);
  return uri;
}

TDbScratch::TDbScratch(TDbBackend backend) : FBackend(backend), FDir(QDir::tempPath() + "/rowvane-db-XXXXXX") {
  // A set-up failure always fails the row, whatever the REQUIRE variables say. Resetting FDb also
  // makes the destructor skip its cleanup.
  auto fail = [this](const QString& why) {
    FAvailable = false;
    FMustFail = true;
    FUnavailable = why;
    FDb.reset();
  };
  if (!FDir.isValid()) {
    fail(QStringLiteral("no temporary folder for the scratch database"));
    return;
  }
  const QString file = FDir.filePath(QStringLiteral("scratch.sqlite"));
  try {
    switch (backend) {
      case dbSqliteEngine:
        // The engine keeps its data folder inside the temporary folder.
        FEngine = std::make_unique<TSqliteEngine>(FDir.filePath(QStringLiteral("DemoDataBases/Data")));
        FEngine->AddDatabase(QStringLiteral("Scratch"), file, QStringLiteral("test scratch database"));
        FDb = FEngine->OpenDatabase(QStringLiteral("Scratch"));
        FAlias = QStringLiteral("sqlite:") + file;
        break;
      case dbOdbcSqlite:
        FAlias = QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(file);
        FDb = CreateConnectionForAlias(FAlias);
        break;
      case dbOdbcPostgres:
      case dbPgNative:
        // The native path reaches the same server through a libpq URI made of the ODBC string.
        FAlias = qEnvironmentVariable("ROWVANE_TEST_PG");
        // If the ODBC string names no server, the URI is empty, and the row is then handled as if
        // the variable were unset.
        if (FBackend == dbPgNative) FAlias = PgUriOfOdbcString(FAlias);
        if (FAlias.isEmpty()) {
          FAvailable = false;
          // The row fails only when the variable is exactly "1"; otherwise it is skipped.
          FMustFail = qEnvironmentVariable("ROWVANE_REQUIRE_PG") == QLatin1String("1");
          FUnavailable = QStringLiteral("ROWVANE_TEST_PG is not set: no PostgreSQL server for this test");
          return;
        }
        // Only the PostgreSQL backends set FSchema. The schema itself is created once FDb is
        // connected.
        FSchema = UniqueSchemaName();
        FDb = CreateConnectionForAlias(FAlias);
        break;
      case dbOdbcMariaDB: {
        const QString server = qEnvironmentVariable("ROWVANE_TEST_MARIADB");
        if (server.isEmpty()) {
          FAvailable = false;
          FMustFail = qEnvironmentVariable("ROWVANE_REQUIRE_MARIADB") == QLatin1String("1");
          FUnavailable = QStringLiteral("ROWVANE_TEST_MARIADB is not set: no MariaDB server for this test");
          return;
        }
        // The database is made on a connection to the server's own database first; every later
        // connection (the alias) starts in the scratch database.
        FDatabase = UniqueSchemaName();
        // The admin connection uses the server string unchanged. It is local to this case and
        // closes when the block ends. The binary utf8mb4 collation makes text comparisons case-
        // and accent-sensitive.
        std::unique_ptr<TDbConnection> admin = CreateConnectionForAlias(server);
        admin->Connect();
        admin->ExecSQL(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_bin").arg(FDatabase));
        FAlias = WithDatabase(server, FDatabase);
        FDb = CreateConnectionForAlias(FAlias);
        break;
      }
    }
    // Every backend that did not return early reaches this point with FDb created but not yet
    // connected.
    FDb->Connect();
    // The schema must exist before UseScratchArea sets it as the search path.
    if (!FSchema.isEmpty()) FDb->ExecSQL(QStringLiteral("CREATE SCHEMA %1").arg(FSchema));
    UseScratchArea(*FDb);
  } catch (const Exception& e) {
    fail(QStringLiteral("the %1 scratch database cannot be set up: %2").arg(DbBackendName(backend), e.Message()));
  }
}

TDbScratch::~TDbScratch() {
  // Nothing was created when set-up failed or returned early.
  if (!FDb) return;
  try {
    // Open work is rolled back first, so the drops do not run inside a transaction the test left
    // unfinished.
    if (FDb->InTransaction()) FDb->RollbackTrans();
    if (!FSchema.isEmpty()) FDb->ExecSQL(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(FSchema));
    if (!FDatabase.isEmpty()) FDb->ExecSQL(QStringLiteral("DROP DATABASE %1").arg(FDatabase));
  } catch (const Exception& e) {
    // Errors are only warned about, so the destructor never throws.
    qWarning("cleaning the scratch area failed: %s", qPrintable(e.Message()));
  }
  // FDb is released before FEngine because, for the embedded backend, the connection came from
  // that engine.
  FDb.reset();
  FEngine.reset();
}

void TDbScratch::UseScratchArea(TDbConnection& db) const {
  // The search path is set per connection, so every new connection has to be pointed at the area
  // again.
  if (!FSchema.isEmpty()) db.ExecSQL(QStringLiteral("SET search_path TO %1").arg(FSchema));
  if (!FDatabase.isEmpty()) db.ExecSQL(QStringLiteral("USE %1").arg(FDatabase));
}

QString TDbScratch::ScratchAlias() const {
  // The SQLite aliases and the MariaDB alias already reach the area; the MariaDB alias does so
  // through its Database= part.
  if (FSchema.isEmpty()) return FAlias;
  if (FBackend == dbPgNative)
    return FAlias + (FAlias.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
           QStringLiteral("options=-csearch_path%3D") + FSchema;
  QString alias = FAlias;
  if (!alias.endsWith(QLatin1Char(';'))) alias += QLatin1Char(';');
  // The ODBC form appends a pqopt attribute, adding a separating ";" first when the alias lacks
  // one.
  return alias + QStringLiteral("pqopt={options=-csearch_path=%1};").arg(FSchema);
}

std::unique_ptr<TDbConnection> TDbScratch::NewConnection() const {
  // This uses FAlias rather than ScratchAlias, so the UseScratchArea call that follows is what
  // puts the connection in the area.
  std::unique_ptr<TDbConnection> db = CreateConnectionForAlias(FAlias);
  db->Connect();
  UseScratchArea(*db);
  return db;
}

QStringList QueryRows(TDbConnection& db, const QString& sql) {
  std::unique_ptr<TMemData> t = db.OpenQuery(sql);
  QStringList out;
  for (int r = 0; r < t->RecordCount(); ++r) {
    QStringList cells;
    // Column 0 is skipped because it holds the RecId. For example, the row (RecId, 1, NULL) gives
    // "1|<null>".
    for (int f = 1; f < t->FieldCount(); ++f) cells << (t->IsNullAt(r, f) ? QStringLiteral("<null>") : t->DisplayTextAt(r, f));
    out << cells.join(QLatin1Char('|'));
  }
  return out;
}
