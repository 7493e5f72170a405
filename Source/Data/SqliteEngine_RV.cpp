/*
 * Keeps a registry of named SQLite database files in a catalogue database, Catalog.sqlite, inside
 * the configuration folder. The constructor creates the folder and the Databases table.
 * AddDatabase creates a file and records it; FindDatabase, Databases and OpenDatabase read the
 * registry; RemoveDatabase drops an entry and optionally its files. Each catalogue access goes
 * through TCatalogStatement, which binds names as parameters and finalizes the statement when
 * destroyed.
 */
#include "Source/Data/SqliteEngine_RV.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

// A statement on the catalogue with its text parameters bound (never spliced into the SQL).
class TCatalogStatement {
public:
  TCatalogStatement(sqlite3* db, const char* sql, const QStringList& args) : FDb(db) {
    const int rc = sqlite3_prepare_v2(db, sql, -1, &FStmt, nullptr);
    if (rc != SQLITE_OK) RaiseSqliteError(db, rc);
    for (int i = 0; i < args.size(); ++i) {
      const QByteArray value = args[i].toUtf8();
      // SQLITE_TRANSIENT makes SQLite copy each value, because the QByteArray is destroyed after
      // each iteration.
      sqlite3_bind_text(FStmt, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
  }
  ~TCatalogStatement() { sqlite3_finalize(FStmt); }
  bool Step() {
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // A failed step, such as an insert that breaks the key, raises EDatabaseError.
    RaiseSqliteError(FDb, rc);
  }
  QString Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(FStmt, column)) : QString();
  }
  // Expects the columns Name, Path and Description, in that order.
  TEngineDatabase Database() const { return {Text(0), Text(1), Text(2)}; }

private:
  sqlite3* FDb;
  sqlite3_stmt* FStmt = nullptr;
};

}  // namespace

TSqliteEngine::TSqliteEngine(const QString& configPath) : FConfigPath(QDir::cleanPath(configPath)) {
  if (!QDir().mkpath(FConfigPath)) throw EDatabaseError(QStringLiteral("The folder \"%1\" cannot be created").arg(FConfigPath));
  FCatalog = std::make_unique<TSqliteConnection>(CatalogPath(), TSqliteConnection::omCreate);
  FCatalog->Connect();
  FCatalog->ExecSQL(
      QStringLiteral("CREATE TABLE IF NOT EXISTS Databases (Name VARCHAR(128) NOT NULL COLLATE NOCASE PRIMARY KEY, "
                     "Path VARCHAR(1024) NOT NULL, Description VARCHAR(1024))"));
}

TSqliteEngine::~TSqliteEngine() = default;

QString TSqliteEngine::CatalogPath() const { return FConfigPath + QStringLiteral("/Catalog.sqlite"); }

void TSqliteEngine::AddDatabase(const QString& name, const QString& path, const QString& description) {
  if (name.trimmed().isEmpty()) throw EDatabaseError(QStringLiteral("A database needs a name"));
  if (FindDatabase(name)) throw EDatabaseError(QStringLiteral("The database \"%1\" already exists").arg(name));
  const QString file = QDir::cleanPath(path);
  if (!QDir().mkpath(QFileInfo(file).absolutePath()))
    throw EDatabaseError(QStringLiteral("The folder of \"%1\" cannot be created").arg(file));
  {
    // Opening with omCreate makes the empty file now and proves it opens before it is registered.
    TSqliteConnection create(file, TSqliteConnection::omCreate);
    create.Connect();
  }
  TCatalogStatement insert(FCatalog->Handle(), "INSERT INTO Databases (Name, Path, Description) VALUES (?1, ?2, ?3)",
                           {name, file, description});
  insert.Step();
}

bool TSqliteEngine::RemoveDatabase(const QString& name, bool deleteFile) {
  const std::optional<TEngineDatabase> db = FindDatabase(name);
  if (!db) return false;
  TCatalogStatement remove(FCatalog->Handle(), "DELETE FROM Databases WHERE Name = ?1", {name});
  remove.Step();
  if (deleteFile) {
    // The journal, WAL and shared-memory side files are removed along with the database; the
    // result of each removal is not checked.
    for (const QString& suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
      QFile::remove(db->Path + suffix);
  }
  return true;
}

std::optional<TEngineDatabase> TSqliteEngine::FindDatabase(const QString& name) const {
  TCatalogStatement find(FCatalog->Handle(), "SELECT Name, Path, Description FROM Databases WHERE Name = ?1", {name});
  if (!find.Step()) return std::nullopt;
  return find.Database();
}

QList<TEngineDatabase> TSqliteEngine::Databases() const {
  TCatalogStatement all(FCatalog->Handle(), "SELECT Name, Path, Description FROM Databases ORDER BY Name", {});
  QList<TEngineDatabase> result;
  while (all.Step()) result << all.Database();
  return result;
}

std::unique_ptr<TSqliteConnection> TSqliteEngine::OpenDatabase(const QString& name, TDbAccess access) const {
  const std::optional<TEngineDatabase> db = FindDatabase(name);
  if (!db) throw EDatabaseError(QStringLiteral("The database \"%1\" does not exist").arg(name));
  // The connection is returned unconnected; with omExisting, Connect fails if the file has gone.
  return std::make_unique<TSqliteConnection>(db->Path, TSqliteConnection::omExisting, access);
}
