#pragma once
// TPrjData: the project document, the in-memory form of a project file (".RVP"): the
// project-level values (section "Settings") and the ordered items.

#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/System/Impl/PersistentPropertyList_Prj.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TFastMemIniFile;
class TMergeItemBase;
class TPrjVisitor;

class TPrjData {
public:
  // At most this many items are addressable through GetItem.
  static constexpr int MaxItems = 10000;
  enum { piVersion, piSWD, piRandSeed, piSourceDBAlias, piDestDBAlias };

  // Empty: Version 0, Parent the global defaults, no items, clean.
  TPrjData();
  ~TPrjData();
  TPrjData(const TPrjData&) = delete;
  TPrjData& operator=(const TPrjData&) = delete;

  static const TPropDescrList& ProjectDescriptions();
  QString ClassName() const { return QStringLiteral("TPrjData"); }

  bool Loading() const { return FLoading; }
  TPropValueList& Values() { return *FValues; }
  const TPropValueList& Values() const { return *FValues; }
  QString FileName() const { return FFileName; }
  void SetFileName(const QString& fileName) { FFileName = fileName; }
  bool StructureModified() const { return FStructureModified; }
  bool IsViewProject() const { return FIsViewProject; }
  // The values, items and objects of a view project send the project notifications.
  void SetIsViewProject(bool on);

  qint32 Version() const { return FValues->GetInteger(piVersion); }
  void SetVersion(qint32 value) { FValues->SetInteger(piVersion, value); }
  QString SourceDBAlias() const { return FValues->GetText(piSourceDBAlias); }
  void SetSourceDBAlias(const QString& value) { FValues->SetText(piSourceDBAlias, value); }
  QString DestDBAlias() const { return FValues->GetText(piDestDBAlias); }
  void SetDestDBAlias(const QString& value) { FValues->SetText(piDestDBAlias, value); }

  // Replaces the contents by the file's. A missing file, and a file that is no project or whose
  // counts disagree with its sections, raise ERVNonFatalError naming the file and what is wrong.
  // Failures propagate; the document then keeps the new FileName, the values and the items read
  // so far, and is modified. The flag is passed to the item readers.
  void LoadFromIniFile(const QString& fileName, bool flag = false);
  // The same from text already read (the clipboard); sourceName names it in messages. FileName
  // is left as it is.
  void LoadFromIni(const TFastMemIniFile& ini, const QString& sourceName, bool flag = false);
  // Writes the whole document through writer (the project file writer, handed in by whoever
  // saves: the document does not know how its file is written); afterwards it is clean. A
  // failure of the writer propagates and leaves the document modified.
  void SaveWith(TPrjVisitor& writer);
  // Called by SaveWith after Version is set and before anything is written: the owner commits
  // pending edits of its tables into the document here.
  std::function<void(TPrjData&)> OnBeforeSave;
  // The section of the item at node in a project file: "Nodes" and the node number ("Nodes0"
  // for -1).
  static QString NodeSection(int node);

  // Items know their position (Index) after every structural change.
  // index 0 .. Count (assertion beyond); the item joins this project.
  void Insert(int index, std::unique_ptr<TMergeItemBase> item);
  void Add(std::unique_ptr<TMergeItemBase> item) { Insert(Count(), std::move(item)); }
  void Delete(int index);
  void Move(int from, int to);
  // Frees the old item; an item of another project is an assertion failure.
  void Replace(int index, std::unique_ptr<TMergeItemBase> item);
  int Count() const { return int(FItems.size()); }
  // An index of MaxItems or more is a precondition violation at "TPrjData.GetItem".
  TMergeItemBase* GetItem(int index) const;
  // An item not in the project is a program error "Can't find item".
  int GetItemIndex(const TMergeItemBase* item) const;
  void Clear();

  // The first item whose Name is not empty and equals name exactly; none: nullptr when silent,
  // otherwise an assertion failure ""<name>" not found".
  TMergeItemBase* FindByName(const QString& name, bool silent = false) const;
  // The first item whose DestTableName (SourceTableName) equals name ignoring letter case.
  bool HasDestTable(const QString& name) const { return FindItemByDestTable(name) != nullptr; }
  bool HasSourceTable(const QString& name) const { return FindItemBySourceTable(name) != nullptr; }
  // The must-find forms: a missing table is an assertion failure.
  TMergeItemBase* FindByDestTable(const QString& name) const;
  TMergeItemBase* FindBySourceTable(const QString& name) const;
  bool AnyHidden() const;
  bool IsSingleEmptyItem() const;

  // Dirty test: the values, the structure, or any item (values, structure, objects).
  bool IsModified();
  // true: StructureModified (and *project modified* for the view project). false: values,
  // structure and every item cleared, then *project clean* for the view project.
  void SetModified(bool flag);

  // Under Loading: this document becomes a copy of other (values, FileName, copies of the items).
  void Assign(const TPrjData& other);

private:
  // Checks that the file is a project whose counts agree with its sections (ERVNonFatalError
  // otherwise); returns the item count.
  static int CheckLayout(const TFastMemIniFile& ini, const QString& sourceName);
  TMergeItemBase* FindItemByDestTable(const QString& name) const;
  TMergeItemBase* FindItemBySourceTable(const QString& name) const;
  // Every item from position from on learns its position.
  void Renumber(int from);
  void Attach(TMergeItemBase& item);

  bool FLoading = false;
  std::unique_ptr<TPropValueList> FValues;
  QString FFileName;
  std::vector<std::unique_ptr<TMergeItemBase>> FItems;
  bool FStructureModified = false;
  bool FIsViewProject = false;
};
