#pragma once
// The embedded engine of the demonstration databases: SQLite files, listed by name in a small
// catalogue kept in the engine's configuration folder.

#include "Source/Data/SqliteConnection_RV.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// One database of the engine.
struct TEngineDatabase {
  QString Name;
  QString Path;  // the database file
  QString Description;
};

class TSqliteEngine {
public:
  // The configuration folder is created when missing; the catalogue file in it likewise.
  explicit TSqliteEngine(const QString& configPath);
  ~TSqliteEngine();
  TSqliteEngine(const TSqliteEngine&) = delete;
  TSqliteEngine& operator=(const TSqliteEngine&) = delete;

  QString ConfigPath() const { return FConfigPath; }
  // The catalogue file: "Catalog.sqlite" in the configuration folder.
  QString CatalogPath() const;

  // Registers a database and creates its file (and folder) when missing. Raises EDatabaseError
  // when the name is taken (names are compared without regard to case).
  void AddDatabase(const QString& name, const QString& path, const QString& description);
  // Takes a database off the catalogue; its file is deleted only when asked. False when the name
  // is not in the catalogue.
  bool RemoveDatabase(const QString& name, bool deleteFile = false);
  std::optional<TEngineDatabase> FindDatabase(const QString& name) const;
  QList<TEngineDatabase> Databases() const;

  // A connection (not yet connected) on a database of the catalogue; raises EDatabaseError for
  // a name the catalogue does not have. The file must exist when it is connected.
  std::unique_ptr<TSqliteConnection> OpenDatabase(const QString& name, TDbAccess access = daReadWrite) const;

private:
  QString FConfigPath;
  std::unique_ptr<TSqliteConnection> FCatalog;
};
