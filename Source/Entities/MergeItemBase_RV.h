#pragma once
// TMergeItemBase: one item of a project. Its data are property values; the description order
// is also the order of the keys in the file. Items are made only by the item factory
// (CreateItem), which maps a node kind to a class: 6 TMergeSetupItem, 7 TPossibleMergeItem.

#include "Source/System/Impl/PersistentPropertyList_Prj.h"

#include <QString>
#include <memory>

class TFastMemIniFile;
class TPrjData;
class TPrjVisitor;

// Node kinds of the project file.
namespace NodeKind {
constexpr int MergeSetupItem = 6;
constexpr int PossibleMergeItem = 7;
}  // namespace NodeKind

class TMergeItemBase {
public:
  // Positions of the item properties.
  enum {
    piKind,
    piShortCut,
    piMediaFilePath,
    piDescription,
    piHideInMenu,
    piName,
    piSourceQuerySQL,
    piDestQuerySQL,
    piPrimaryKeySpec,
    piSourceTableName,
    piDestTableName,
    piIndentityFieldName,
    piSourcePrimaryKeyFieldName,
    piDestPrimaryKeyFieldName,
    piDisplayOrder,
    piScriptOn,
    piScriptTableChanged,
    piHidden,
    piBigFieldName,
    piBaseCount
  };

  // fromFactory must be true: only CreateItem makes items.
  TMergeItemBase(TPropValueList* projectValues, bool fromFactory);
  virtual ~TMergeItemBase();
  TMergeItemBase(const TMergeItemBase&) = delete;
  TMergeItemBase& operator=(const TMergeItemBase&) = delete;

  // The item factory. Kind 0 is a program error "464356 - Uninitialised", kinds 1 to 3
  // "6786586- Can't convert node kind", any other unknown kind "Unknown node kind <n>".
  static std::unique_ptr<TMergeItemBase> CreateItem(int kind, TPropValueList* projectValues, TPrjData* project);
  // An item of the class of item, assigned from it.
  static std::unique_ptr<TMergeItemBase> Clone(const TMergeItemBase& item, TPropValueList* projectValues, TPrjData* project);
  static const TPropDescrList& BaseDescriptions();

  virtual QString ClassName() const { return QStringLiteral("TRVNodeData"); }
  // The node kind of the class (0 for the base class).
  virtual int ClassKind() const { return 0; }

  TPropValueList& Values() { return *FValues; }
  const TPropValueList& Values() const { return *FValues; }
  TPropValueList* ProjectValues() const { return FProjectValues; }
  TPrjData* Project() const { return FProject; }
  // Also copies the project's IsViewProject into NotifyOnChange of the values.
  virtual void SetProject(TPrjData* project);
  int Index() const { return FIndex; }
  void SetIndex(int index) { FIndex = index; }
  QString FileName() const { return FFileName; }
  void SetFileName(const QString& fileName) { FFileName = fileName; }
  bool StructureModified() const { return FStructureModified; }

  // The stored Kind if not 0, else the class's kind.
  int GetKind() const;
  void SetKind(int kind) { FValues->SetInteger(piKind, kind); }
  bool ShortCut() const { return FValues->GetBoolean(piShortCut); }
  void SetShortCut(bool value) { FValues->SetBoolean(piShortCut, value); }
  QString MediaFilePath() const { return FValues->GetText(piMediaFilePath); }
  // Also stores the path as FileName.
  void SetMediaFilePath(const QString& path);
  QString Description() const { return FValues->GetText(piDescription); }
  void SetDescription(const QString& value) { FValues->SetText(piDescription, value); }
  bool HideInMenu() const { return FValues->GetBoolean(piHideInMenu); }
  void SetHideInMenu(bool value) { FValues->SetBoolean(piHideInMenu, value); }
  QString Name() const { return FValues->GetText(piName); }
  void SetName(const QString& value) { FValues->SetText(piName, value); }
  QString SourceQuerySQL() const { return FValues->GetText(piSourceQuerySQL); }
  void SetSourceQuerySQL(const QString& value) { FValues->SetText(piSourceQuerySQL, value); }
  QString DestQuerySQL() const { return FValues->GetText(piDestQuerySQL); }
  void SetDestQuerySQL(const QString& value) { FValues->SetText(piDestQuerySQL, value); }
  QString PrimaryKeySpec() const { return FValues->GetText(piPrimaryKeySpec); }
  void SetPrimaryKeySpec(const QString& value) { FValues->SetText(piPrimaryKeySpec, value); }
  QString SourceTableName() const { return FValues->GetText(piSourceTableName); }
  void SetSourceTableName(const QString& value) { FValues->SetText(piSourceTableName, value); }
  QString DestTableName() const { return FValues->GetText(piDestTableName); }
  void SetDestTableName(const QString& value) { FValues->SetText(piDestTableName, value); }
  QString IndentityFieldName() const { return FValues->GetText(piIndentityFieldName); }
  void SetIndentityFieldName(const QString& value) { FValues->SetText(piIndentityFieldName, value); }
  QString SourcePrimaryKeyFieldName() const { return FValues->GetText(piSourcePrimaryKeyFieldName); }
  void SetSourcePrimaryKeyFieldName(const QString& value) { FValues->SetText(piSourcePrimaryKeyFieldName, value); }
  QString DestPrimaryKeyFieldName() const { return FValues->GetText(piDestPrimaryKeyFieldName); }
  void SetDestPrimaryKeyFieldName(const QString& value) { FValues->SetText(piDestPrimaryKeyFieldName, value); }
  qint32 DisplayOrder() const { return FValues->GetInteger(piDisplayOrder); }
  void SetDisplayOrder(qint32 value) { FValues->SetInteger(piDisplayOrder, value); }
  bool ScriptOn() const { return FValues->GetBoolean(piScriptOn); }
  void SetScriptOn(bool value) { FValues->SetBoolean(piScriptOn, value); }
  bool ScriptTableChanged() const { return FValues->GetBoolean(piScriptTableChanged); }
  void SetScriptTableChanged(bool value) { FValues->SetBoolean(piScriptTableChanged, value); }
  bool Hidden() const { return FValues->GetBoolean(piHidden); }
  void SetHidden(bool value) { FValues->SetBoolean(piHidden, value); }
  QString BigFieldName() const { return FValues->GetText(piBigFieldName); }
  void SetBigFieldName(const QString& value) { FValues->SetText(piBigFieldName, value); }

  // The table named after the first "FROM" (case-sensitive) of the query, when that text is a
  // single word; empty otherwise.
  QString SourceTableFromQuery() const;
  QString DestTableFromQuery() const;
  // Fills an empty PrimaryKeySpec from the key field names.
  void FillKeySpec();
  // Both queries are "SELECT * FROM" and every table, key and field name is blank.
  bool IsEmpty() const;

  virtual bool HasLookupFor(const QString& fieldName) const { return false; }
  // Reads the item's values from the node's section (the flag is not used).
  virtual void LoadFromIni(const TFastMemIniFile& ini, int node, bool flag, int object);
  // Copies the values of item (Kind excluded).
  virtual void Assign(const TMergeItemBase& item);
  // Kind 7 calls VisitPossibleMergeItem; any other is an invalid state "Can't accept TRVNodeData".
  virtual void Accept(TPrjVisitor& visitor);
  virtual bool IsModified() const;
  virtual void SetModified(bool flag);

protected:
  TMergeItemBase(const TPropDescrList& descriptions, TPropValueList* projectValues, bool fromFactory);
  static QString TableFromQuery(const QString& query);

  std::unique_ptr<TPropValueList> FValues;
  TPropValueList* FProjectValues;
  bool FStructureModified = false;
  QString FFileName;
  TPrjData* FProject = nullptr;
  int FIndex = -1;
};

// A single-item file (extension ".rvn", section Nodes0): the item it holds, made for the project.
// Another extension is an assertion failure; a missing file a precondition violation "File not
// found" (code "323543"); a node without a kind an invalid state "Illegal nodekind".
std::unique_ptr<TMergeItemBase> LoadItemFromFile(const QString& fileName, TPropValueList* projectValues, TPrjData* project);
