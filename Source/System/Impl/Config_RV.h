#pragma once
// The installation settings of the program, read from "Config.dat" beside the program. The file
// is never written; a missing file or key gives the default.
//
//   [Settings] LogLevel      job log level threshold            0
//   [Files]    HelpFilename  the manual                         <program folder>/Rowvane Help.html
//   [Div]      SaveAllProps  fill empty value slots on saving   0 (non-zero is true)
//   [Dirs]     Doc           documentation folder (read on demand, relative to the program
//                            folder unless absolute)            Doc

#include "Library/quenbyConfig.h"

class TPrjConfig : public TConfig {
public:
  // Reads the file at once.
  TPrjConfig();
  // The program's configuration, created on first use.
  static TPrjConfig& Instance();

  QString ConfigFileName() const override;
  void Load() override;

  unsigned LogLevel() const { return FLogLevel; }
  QString HelpFileName() const { return FHelpFileName; }
  bool SaveAllProps() const { return FSaveAllProps; }
  // The documentation folder, read from the file each time, with a trailing "/".
  QString DocFolder() const;

private:
  unsigned FLogLevel = 0;
  QString FHelpFileName;
  bool FSaveAllProps = false;
};
