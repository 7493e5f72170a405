/*
 * Builds a two-database comparison set-up for tests. The constructor creates source and target
 * SQLite files in a temporary folder and works out the alias that the chosen backend will connect
 * with. Tests then seed data with RunSource and RunTarget and add merge setup items with AddItem.
 * LoadProject copies the project and both aliases into the comparison module's item table; only
 * after that are the sides opened. SourceStatus, TargetStatus and Rows read the comparison
 * module's in-memory tables back as text, and MessageTexts returns what the scripted dialogs were
 * asked to show.
 */
#include "CompareFixture.h"

#include "Source/Data/SqliteConnection_RV.h"

void AddCompareBackendColumn() { QTest::addColumn<TCompareBackend>("backend"); }

QString CompareBackendName(TCompareBackend backend) {
  // Only cbSqliteEngine is named "sqlite-engine"; every other value, cbOdbcSqlite included,
  // becomes "odbc-sqlite3". These names are the QTest row tags.
  return backend == cbSqliteEngine ? QStringLiteral("sqlite-engine") : QStringLiteral("odbc-sqlite3");
}

void AddCompareBackendRows() {
  AddCompareBackendColumn();
  // Adds one row per backend, tagged with its name, with the enum value in the "backend" column.
  for (TCompareBackend b : {cbSqliteEngine, cbOdbcSqlite}) QTest::newRow(qPrintable(CompareBackendName(b))) << b;
}

// Each call opens and closes its own connection, so every script is finished on the file before
// the comparison module reads it. omCreate lets the first call make the file.
static void RunOn(const QString& path, const QString& sql) {
  TSqliteConnection db(path, TSqliteConnection::omCreate);
  db.Connect();
  db.ExecSQL(sql);
  db.Disconnect();
}

TCompareFixture::TCompareFixture(TCompareBackend backend) {
  sourcePath = dir.filePath(QStringLiteral("source.db"));
  targetPath = dir.filePath(QStringLiteral("target.db"));
  RunOn(sourcePath, QStringLiteral("PRAGMA user_version = 1"));
  RunOn(targetPath, QStringLiteral("PRAGMA user_version = 1"));
  // The embedded engine takes the path behind a "sqlite:" prefix. ODBC gets a DRIVER=SQLite3
  // connection string with the same path.
  if (backend == cbSqliteEngine) {
    sourceAlias = QStringLiteral("sqlite:") + sourcePath;
    targetAlias = QStringLiteral("sqlite:") + targetPath;
  } else {
    sourceAlias = QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(sourcePath);
    targetAlias = QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(targetPath);
  }
  // The view is wired to the comparison module's item table before OpenItemTables fills it.
  view.ItemTable = &dm.TablesMemData;
  // The engine configuration is placed under the temporary folder, so it is removed with that
  // folder.
  dm.SetEngineConfigPath(dir.filePath(QStringLiteral("Engine")));
  dm.OpenItemTables(false);
}

TCompareFixture::~TCompareFixture() {
  // The destructor body runs before any member is destroyed, so the comparison module lets go of
  // both sides and of the project while they still exist.
  dm.CloseBoth();
  dm.SetProject(nullptr);
}

void TCompareFixture::RunSource(const QString& sql) { RunOn(sourcePath, sql); }
void TCompareFixture::RunTarget(const QString& sql) { RunOn(targetPath, sql); }

TMergeItemBase& TCompareFixture::AddItem(const QString& name, const QString& sourceSql, const QString& targetSql,
                                         const QString& keySpec, int kind) {
  // The item starts out in a unique pointer. The reference is taken before std::move hands it to
  // the project, and the project then keeps the object alive for as long as the fixture lives.
  auto item = TMergeItemBase::CreateItem(kind, &project.Values(), &project);
  item->SetName(name);
  item->SetSourceQuerySQL(sourceSql);
  item->SetDestQuerySQL(targetSql);
  item->SetPrimaryKeySpec(keySpec);
  TMergeItemBase& result = *item;
  project.Add(std::move(item));
  return result;
}

void TCompareFixture::LoadProject(int index) {
  // The aliases are read here rather than in the constructor, so a test may change sourceAlias or
  // targetAlias before loading.
  project.SetSourceDBAlias(sourceAlias);
  project.SetDestDBAlias(targetAlias);
  dm.LoadProjectIntoTables(&project);
  // Item rows carry a RecId that counts from 1, so index 0 selects RecId 1.
  dm.TablesMemData.Locate(QStringLiteral("RecId"), index + 1);
}

static QString StatusOf(const TMemData& table, const QString& keyField, const QString& key, const QString& status) {
  // The key column is resolved once. Its value is compared as display text, so the key 1 is passed
  // as "1".
  const int kf = table.FieldByName(keyField).Index();
  // The status field, also where a data column carries its name.
  const TField* statusField = table.FindStatusField(status);
  // If the named status field does not exist, the function falls back to an ordinary column with
  // that name.
  const int sf = statusField ? statusField->Index() : table.FieldByName(status).Index();
  // A linear scan in which the first row whose non-null key matches wins. A null status gives "",
  // and otherwise the boolean becomes "1" or "0".
  for (int row = 0; row < table.RecordCount(); ++row)
    if (!table.IsNullAt(row, kf) && table.DisplayTextAt(row, kf) == key)
      return table.IsNullAt(row, sf) ? QString() : (table.BoolAt(row, sf) ? QStringLiteral("1") : QStringLiteral("0"));
  // Returning "<no row>" keeps a missing row apart from a row whose status is null.
  return QStringLiteral("<no row>");
}

QString TCompareFixture::SourceStatus(const QString& keyField, const QString& key, const QString& status) {
  return StatusOf(dm.SourceTable(), keyField, key, status);
}

QString TCompareFixture::TargetStatus(const QString& keyField, const QString& key, const QString& status) {
  return StatusOf(dm.TargetTable(), keyField, key, status);
}

// Field indices are resolved once, before the row loop. A name that is not in the table fails in
// FieldByName.
QStringList TCompareFixture::Rows(const TMemData& table, const QStringList& fields) {
  QStringList rows;
  std::vector<int> index;
  for (const QString& f : fields) index.push_back(table.FieldByName(f).Index());
  for (int row = 0; row < table.RecordCount(); ++row) {
    QStringList cells;
    // Null cells print as "<null>". For example, with fields {id, v}, the row (1, NULL) gives
    // "1|<null>".
    for (int f : index) cells << (table.IsNullAt(row, f) ? QStringLiteral("<null>") : table.DisplayTextAt(row, f));
    rows << cells.join(QLatin1Char('|'));
  }
  return rows;
}

QStringList TCompareFixture::MessageTexts() const {
  QStringList texts;
  // Texts are returned in the order the dialogs received them.
  for (const TShownMessage& m : dialogs.Messages()) texts << m.Request.Text;
  return texts;
}
