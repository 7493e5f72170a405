#include "Source/Entities/PrjData_RV.h"

#include "Library/quenbyError.h"
#include "Library/quenbyMemIniFile.h"
#include "Source/Data/Errors_RV.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjIsDirtyVisitor_Prj.h"
#include "Source/Entities/PrjVisitorU_RV.h"
#include "Source/System/Impl/GlobalPrjProperties_Prj.h"
#include "Source/System/Impl/ProjectNotify_Prj.h"

#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Sets a flag for the life of the object, and clears it again on every exit path.
class TFlagScope {
public:
  explicit TFlagScope(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }

private:
  bool& FFlag;
};

[[noreturn]] void RaiseDamaged(const QString& sourceName, const QString& what) {
  throw ERVNonFatalError(QStringLiteral("The project file \"%1\" is damaged: %2.").arg(sourceName, what));
}

// The node (and object) number of a node or object section as the writer names them ("Nodes3",
// "Nodes3 Object0"); false for any other section, which the reader never looks at.
bool ParseNodeSection(const QString& section, int& node, int& object) {
  static const QRegularExpression pattern(QStringLiteral("^nodes(\\d+)(?: object(\\d+))?$"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = pattern.match(section);
  if (!match.hasMatch()) return false;
  bool ok = false;
  node = match.captured(1).toInt(&ok);
  if (!ok || QString::number(node) != match.captured(1)) return false;
  object = -1;
  if (match.hasCaptured(2)) {
    object = match.captured(2).toInt(&ok);
    if (!ok || QString::number(object) != match.captured(2)) return false;
  }
  return true;
}

// The number of objects node i declares: ObjectCount of its section, 0 when absent. A count that
// is present but no number of 0 or more is damage.
int DeclaredObjects(const TFastMemIniFile& ini, const QString& section, const QString& sourceName) {
  const QString key = QStringLiteral("ObjectCount");
  if (!ini.ValueExists(section, key)) return 0;
  const int count = ini.ReadInteger(section, key, -1);
  if (count < 0) RaiseDamaged(sourceName, QStringLiteral("the key %1 of [%2] is not a number").arg(key, section));
  return count;
}

}  // namespace

// The counts a project file declares must agree with the sections that follow: [Nodes] with a
// Count of 0 or more, no node section at or beyond Count, and for each node as many object
// sections as its ObjectCount, no more and no fewer. A node section that is missing is found by
// the reader (its kind is missing). Returns Count.
int TPrjData::CheckLayout(const TFastMemIniFile& ini, const QString& sourceName) {
  const QString nodes = QStringLiteral("Nodes");
  if (!ini.SectionExists(nodes)) RaiseDamaged(sourceName, QStringLiteral("the section [Nodes] is missing"));
  const int count = ini.ReadInteger(nodes, QStringLiteral("Count"), -1);
  if (count < 0) RaiseDamaged(sourceName, QStringLiteral("the key Count of [Nodes] is missing or not a number"));
  QHash<int, int> objectsOf;  // node -> declared objects, for the nodes met so far
  for (const QString& section : ini.ReadSections()) {
    int node = -1;
    int object = -1;
    if (!ParseNodeSection(section, node, object)) continue;
    if (node >= count)
      RaiseDamaged(sourceName, QStringLiteral("[Nodes] declares %1 items, but the section [%2] follows").arg(count).arg(section));
    const QString nodeSection = TPrjData::NodeSection(node);
    auto declared = objectsOf.find(node);
    if (declared == objectsOf.end()) {
      const int objects = DeclaredObjects(ini, nodeSection, sourceName);
      declared = objectsOf.insert(node, objects);
      // Every declared object has its section; the first one missing is named.
      for (int j = 0; j < objects; ++j) {
        const QString objectSection = nodeSection + QStringLiteral(" Object") + QString::number(j);
        if (!ini.SectionExists(objectSection))
          RaiseDamaged(sourceName, QStringLiteral("the section [%1] is missing").arg(objectSection));
      }
    }
    if (object >= declared.value())
      RaiseDamaged(sourceName, QStringLiteral("[%1] declares %2 objects, but the section [%3] follows")
                                   .arg(nodeSection)
                                   .arg(declared.value())
                                   .arg(section));
  }
  return count;
}

const TPropDescrList& TPrjData::ProjectDescriptions() {
  static const TPropDescrList descriptions = [] {
    TPropDescrList list;
    const QString settings = QStringLiteral("Settings");
    TPropDescr* version = list.AddInteger(QStringLiteral("Version"), true);
    version->AlwaysWrite = true;
    list.AddInteger(QStringLiteral("SWD"));
    TPropDescr* randSeed = list.AddInteger(QStringLiteral("RandSeed"), true);
    randSeed->AlwaysWrite = true;
    randSeed->SetDefaultInteger(qint32(QRandomGenerator::global()->generate()));
    for (const char* alias : {"SourceDBAlias", "DestDBAlias"}) {
      TPropDescr* descr = list.AddString(QString::fromLatin1(alias), true);
      descr->AlwaysWrite = true;
      descr->SetDefaultText(QString());
    }
    for (int i = 0; i < list.Count(); ++i) list.Items(i)->Section = settings;
    return list;
  }();
  return descriptions;
}

TPrjData::TPrjData() : FValues(std::make_unique<TPropValueList>(&ProjectDescriptions(), &TGlobalPrjProperties::Instance())) {
  SetVersion(0);
  SetModified(false);
}

TPrjData::~TPrjData() { Clear(); }

void TPrjData::SetIsViewProject(bool on) {
  FIsViewProject = on;
  FValues->SetNotifyOnChange(on);
  for (const auto& item : FItems) item->SetProject(this);
}

// ---------------------------------------------------------------- items

void TPrjData::Renumber(int from) {
  for (size_t i = size_t(std::max(from, 0)); i < FItems.size(); ++i) FItems[i]->SetIndex(int(i));
}

void TPrjData::Attach(TMergeItemBase& item) { item.SetProject(this); }

void TPrjData::Insert(int index, std::unique_ptr<TMergeItemBase> item) {
  QB_ASSERT(item);
  QB_ASSERT(index >= 0 && index <= Count());
  Attach(*item);
  FItems.insert(FItems.begin() + index, std::move(item));
  Renumber(index);
  SetModified(true);
}

void TPrjData::Delete(int index) {
  QB_ASSERT(index >= 0 && index < Count());
  FItems.erase(FItems.begin() + index);
  Renumber(index);
  SetModified(true);
}

void TPrjData::Move(int from, int to) {
  QB_ASSERT(from >= 0 && from < Count() && to >= 0 && to < Count());
  std::unique_ptr<TMergeItemBase> item = std::move(FItems[size_t(from)]);
  FItems.erase(FItems.begin() + from);
  FItems.insert(FItems.begin() + to, std::move(item));
  Renumber(std::min(from, to));
  SetModified(true);
}

void TPrjData::Replace(int index, std::unique_ptr<TMergeItemBase> item) {
  QB_ASSERT(item);
  QB_ASSERT(index >= 0 && index < Count());
  QB_ASSERT(!item->Project() || item->Project() == this);
  Attach(*item);
  item->SetIndex(index);
  FItems[size_t(index)] = std::move(item);
  SetModified(true);
}

TMergeItemBase* TPrjData::GetItem(int index) const {
  TqbError::Precondition(index < MaxItems, QStringLiteral("Item index %1 is out of range").arg(index),
                         QStringLiteral("TPrjData.GetItem"));
  QB_ASSERT(index >= 0 && index < Count());
  return FItems[size_t(index)].get();
}

int TPrjData::GetItemIndex(const TMergeItemBase* item) const {
  // Every item knows its position; the search is the fallback.
  if (item && item->Index() >= 0 && item->Index() < Count() && FItems[size_t(item->Index())].get() == item) return item->Index();
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == item) return int(i);
  TqbError::ProgramError(QStringLiteral("Can't find item"), QStringLiteral("TPrjData.GetItemIndex"));
}

void TPrjData::Clear() {
  while (!FItems.empty()) FItems.pop_back();
}

TMergeItemBase* TPrjData::FindByName(const QString& name, bool silent) const {
  for (const auto& item : FItems) {
    const QString itemName = item->Name();
    if (!itemName.isEmpty() && itemName == name) return item.get();
  }
  PRJ_ASSERT_MSG(silent, QStringLiteral("\"%1\" not found").arg(name));
  return nullptr;
}

TMergeItemBase* TPrjData::FindItemByDestTable(const QString& name) const {
  for (const auto& item : FItems)
    if (item->DestTableName().compare(name, Qt::CaseInsensitive) == 0) return item.get();
  return nullptr;
}

TMergeItemBase* TPrjData::FindItemBySourceTable(const QString& name) const {
  for (const auto& item : FItems)
    if (item->SourceTableName().compare(name, Qt::CaseInsensitive) == 0) return item.get();
  return nullptr;
}

TMergeItemBase* TPrjData::FindByDestTable(const QString& name) const {
  TMergeItemBase* item = FindItemByDestTable(name);
  PRJ_ASSERT_MSG(item, QStringLiteral("No item for the target table \"%1\"").arg(name));
  return item;
}

TMergeItemBase* TPrjData::FindBySourceTable(const QString& name) const {
  TMergeItemBase* item = FindItemBySourceTable(name);
  PRJ_ASSERT_MSG(item, QStringLiteral("No item for the source table \"%1\"").arg(name));
  return item;
}

bool TPrjData::AnyHidden() const {
  for (const auto& item : FItems)
    if (item->Hidden()) return true;
  return false;
}

bool TPrjData::IsSingleEmptyItem() const { return FItems.size() == 1 && FItems.front()->IsEmpty(); }

// ---------------------------------------------------------------- modified state

bool TPrjData::IsModified() {
  if (FValues->Modified() || FStructureModified) return true;
  TPrjIsDirtyVisitor visitor(this, TPrjIsDirtyVisitor::dmTest);
  visitor.Execute();
  return visitor.Dirty();
}

void TPrjData::SetModified(bool flag) {
  if (flag) {
    FStructureModified = true;
    if (FIsViewProject) NotifyProjectModified();
    return;
  }
  FValues->SetModified(false);
  FStructureModified = false;
  TPrjIsDirtyVisitor visitor(this, TPrjIsDirtyVisitor::dmClear);
  visitor.Execute();
  if (FIsViewProject) NotifyProjectClean();
}

// ---------------------------------------------------------------- copying, files

void TPrjData::Assign(const TPrjData& other) {
  TFlagScope loading(FLoading);
  Clear();
  FValues = std::make_unique<TPropValueList>(*other.FValues);
  FValues->SetNotifyOnChange(FIsViewProject);
  FFileName = other.FFileName;
  for (int i = 0; i < other.Count(); ++i) Insert(i, TMergeItemBase::Clone(*other.FItems[size_t(i)], FValues.get(), this));
}

void TPrjData::LoadFromIniFile(const QString& fileName, bool flag) {
  FFileName = fileName;
  if (!QFileInfo(fileName).isFile())
    throw ERVNonFatalError(QStringLiteral("The project file \"%1\" does not exist.").arg(fileName));
  const TFastMemIniFile ini(fileName);
  LoadFromIni(ini, fileName, flag);
}

void TPrjData::LoadFromIni(const TFastMemIniFile& ini, const QString& sourceName, bool flag) {
  TFlagScope loading(FLoading);
  Clear();
  // Until the whole file is read the document is not clean, whatever stops the reading.
  SetModified(true);
  // Nothing of a file that is no project, or whose counts disagree with its sections, is read.
  const int count = CheckLayout(ini, sourceName);
  FValues->LoadFromIni(ini, -1, -1);
  for (int i = 0; i < count; ++i) {
    const int kind = ini.ReadInteger(NodeSection(i), QStringLiteral("Kind"), -1);
    if (kind == -1)
      TqbError::InvalidState(QStringLiteral("Illegal nodekind"),
                             TqbError::QualifiedName(ClassName(), QStringLiteral("LoadFromIniFile")));
    std::unique_ptr<TMergeItemBase> item = TMergeItemBase::CreateItem(kind & 0xFF, FValues.get(), this);
    TMergeItemBase* added = item.get();
    Insert(i, std::move(item));
    added->LoadFromIni(ini, i, flag, -1);
    // The item's class was chosen by the low eight bits of the kind; a larger stored kind
    // (263 is a possible merge item too) would leave an item that no visitor accepts.
    if (added->GetKind() != (kind & 0xFF)) added->SetKind(kind & 0xFF);
  }
  if (Version() == 1) SetModified(false);
}

void TPrjData::SaveWith(TPrjVisitor& writer) {
  SetVersion(1);
  if (OnBeforeSave) OnBeforeSave(*this);
  writer.Execute();
  SetModified(false);
}

QString TPrjData::NodeSection(int node) { return QStringLiteral("Nodes") + QString::number(node == -1 ? 0 : node); }
