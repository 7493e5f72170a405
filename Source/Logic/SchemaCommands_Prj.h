#pragma once
// The schema commands of the action catalogue: Save Rowvane XML Database Definition (the
// project's definition written to a file), Upgrade via Rowvane XML Database Definition (the
// DDL that brings the target up to a definition, appended to the Script tab) and Delete
// Records in Target Automatically From (the multi-table delete). The two definition commands
// ask for the file, offering "slet.xml" in the per-user data folder.

#include <QString>

class TActionsDM;
class TDM;
class TScriptPage;

class TSchemaCommands {
public:
  // Attaches the handlers; the destructor detaches them. dm, actions and page must outlive it.
  TSchemaCommands(TDM& dm, TActionsDM& actions, TScriptPage& page);
  ~TSchemaCommands();
  TSchemaCommands(const TSchemaCommands&) = delete;
  TSchemaCommands& operator=(const TSchemaCommands&) = delete;

  // The file the definition commands offer.
  static QString DefaultDefinitionFile();

  void SaveDefinition();
  void UpgradeFromDefinition();
  void DeleteFromMultipleTables();

private:
  TDM& FDM;
  TActionsDM& FActions;
  TScriptPage& FPage;
};
