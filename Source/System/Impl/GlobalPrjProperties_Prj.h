#pragma once
// The global project defaults, kept in "GlobalDefaults.dat" in the per-user data folder: the
// Parent list of every project's values. Read when first used, written back at program end.
//
//   [Settings] WipeGroupIdx, WipeIdx   integers, always written

#include "Source/System/Impl/PersistentPropertyList_Prj.h"

#include <QString>

class TGlobalPrjProperties : public TPropValueList {
public:
  // Reads FileName(); a missing or unreadable file leaves the values at 0.
  TGlobalPrjProperties();

  // The one instance, created on first use.
  static TGlobalPrjProperties& Instance();
  static bool HasInstance();
  // Program end: writes the file (Save) and frees the instance, also when writing fails; the
  // failure then propagates.
  static void FreeInstance();

  // <per-user data folder>GlobalDefaults.dat
  static QString FileName();
  // Creates the folder when missing and rewrites the file: all sections dropped, the values
  // written with node and object -1. Raises EInOutError when the file cannot be written.
  void Save() const;

  static const TPropDescrList& DescriptionList();
  enum { piWipeGroupIdx = 0, piWipeIdx = 1 };
  qint32 WipeGroupIdx() const { return GetInteger(piWipeGroupIdx); }
  qint32 WipeIdx() const { return GetInteger(piWipeIdx); }
};
