#pragma once
// TPrjIniFileSaver: the project file writer, a visitor over the document. BeginVisit writes the
// project part ("Settings", "Div", "Nodes"), each item its node section (and a merge setup item
// its objects), EndVisit adds the integrity value and writes the file. The file on disk is
// replaced only when the whole document was written: a failure on the way leaves the previous
// file as it was.
//
// The steps Open, WriteNodeCount, WriteItem and FlushAndClose also serve on their own for a
// single-item file (".rvn" files) and for the copied items of the clipboard, which stay in memory.

#include "Source/Entities/PrjVisitorU_RV.h"

#include <QString>
#include <memory>

class TFastMemIniFile;

class TPrjIniFileSaver : public TPrjVisitor {
public:
  // The fixed 16-bit mask of the integrity value.
  static constexpr int IntegrityMask = 0x5A3C;
  static QString InfoText();
  static QString ImportantText();
  // "%11d" of (size XOR IntegrityMask).
  static QString IntegrityValue(qint64 fileSize);

  // project may be null when only the single steps are used.
  TPrjIniFileSaver(const QString& fileName, TPrjData* project);
  ~TPrjIniFileSaver() override;

  // "Nodes" and the node number ("Nodes0" for -1).
  static QString SectionName(int node);
  void WriteNodeInteger(const QString& key, int node, int value);
  // A cleared INI object for the file name (nothing of an existing file is kept).
  void Open();
  void WriteNodeCount(int count);
  // Writes one item as node: Kind, the values, and for a merge setup item ObjectCount and the
  // objects. A MediaFilePath in the project file's own folder is written as the bare file name.
  void WriteItem(TMergeItemBase& item, int node);
  // Writes the file and releases the INI object.
  void FlushAndClose();
  TFastMemIniFile* Ini() const { return FIni.get(); }

  void BeginVisit() override;
  void VisitMergeSetupItem(TMergeSetupItem& item) override;
  void VisitPossibleMergeItem(TMergeItemBase& item) override;
  void EndVisit() override;

  // Writes the whole project to fileName; afterwards it is clean (TPrjData::SaveWith). The
  // previous file is replaced only by a complete new one; a failure propagates and leaves the
  // project modified.
  static void SaveProject(TPrjData& project, const QString& fileName);
  // Writes item alone as a single-item file: Nodes/Count=1 and the item as Nodes0.
  static void SaveSingleItem(TMergeItemBase& item, const QString& fileName);

private:
  std::unique_ptr<TFastMemIniFile> FIni;
  QString FFileName;
};
