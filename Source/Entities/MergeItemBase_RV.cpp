/*
 * Builds, loads and copies merge items whose data sit in a property value list laid out by a fixed
 * description list. Items come only from CreateItem, which picks the class from the node kind,
 * fills a zero Kind with the class kind and attaches the project. LoadItemFromFile and Clone go
 * through CreateItem and then fill the values from a file section or from another item. The
 * modified state is the values' own flag or'ed with a structure flag; SetModified notifies the
 * project only for a view project.
 */
#include "Source/Entities/MergeItemBase_RV.h"

#include "Library/quenbyError.h"
#include "Library/quenbyMemIniFile.h"
#include "Source/Entities/MergeSetupItem_RV.h"
#include "Source/Entities/PossibleMergeItem_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Entities/PrjVisitorU_RV.h"
#include "Source/System/Impl/ProjectNotify_Prj.h"

#include <QFileInfo>

// Built once on first call. The order of the Add calls must match the pi enum, since each getter
// reads its value by position (Kind at 0, BigFieldName at 18), and subclasses append from
// piBaseCount.
const TPropDescrList& TMergeItemBase::BaseDescriptions() {
  static const TPropDescrList descriptions = [] {
    TPropDescrList list;
    // NotCopied keeps Kind out of Assign, so a clone keeps the kind CreateItem gave it.
    list.AddInteger(QStringLiteral("Kind"))->NotCopied = true;
    list.AddBoolean(QStringLiteral("ShortCut"), true)->SetDefaultBoolean(true);
    list.AddString(QStringLiteral("MediaFilePath"), false, QStringLiteral("FilePath"));
    list.AddString(QStringLiteral("Description"));
    list.AddBoolean(QStringLiteral("HideInMenu"));
    list.AddString(QStringLiteral("Name"));
    list.AddString(QStringLiteral("SourceQuerySQL"));
    list.AddString(QStringLiteral("DestQuerySQL"));
    list.AddString(QStringLiteral("PrimaryKeySpec"));
    list.AddString(QStringLiteral("SourceTableName"));
    list.AddString(QStringLiteral("DestTableName"));
    list.AddString(QStringLiteral("IndentityFieldName"));
    list.AddString(QStringLiteral("SourcePrimaryKeyFieldName"));
    list.AddString(QStringLiteral("DestPrimaryKeyFieldName"));
    list.AddInteger(QStringLiteral("DisplayOrder"))->AlwaysWrite = true;
    list.AddBoolean(QStringLiteral("ScriptOn"));
    list.AddBoolean(QStringLiteral("ScriptTableChanged"));
    list.AddBoolean(QStringLiteral("Hidden"));
    list.AddString(QStringLiteral("BigFieldName"));
    return list;
  }();
  return descriptions;
}

TMergeItemBase::TMergeItemBase(TPropValueList* projectValues, bool fromFactory)
    : TMergeItemBase(BaseDescriptions(), projectValues, fromFactory) {}

// The value list gets the address of descriptions; every caller passes a function-static list,
// which lives until program end.
TMergeItemBase::TMergeItemBase(const TPropDescrList& descriptions, TPropValueList* projectValues, bool fromFactory)
    : FValues(std::make_unique<TPropValueList>(&descriptions)), FProjectValues(projectValues) {
  PRJ_ASSERT_MSG(fromFactory, QStringLiteral("Items are made by TMergeItemBase.CreateItem only"));
}

TMergeItemBase::~TMergeItemBase() = default;

// Kinds 6 and 7 make the two classes; every other kind ends in a program error before item is
// used. A Kind still 0 is then set to the class kind.
std::unique_ptr<TMergeItemBase> TMergeItemBase::CreateItem(int kind, TPropValueList* projectValues, TPrjData* project) {
  std::unique_ptr<TMergeItemBase> item;
  switch (kind) {
    case NodeKind::MergeSetupItem: item = std::make_unique<TMergeSetupItem>(projectValues, true); break;
    case NodeKind::PossibleMergeItem: item = std::make_unique<TPossibleMergeItem>(projectValues, true); break;
    case 0: TqbError::ProgramError(QStringLiteral("464356 - Uninitialised"), QStringLiteral("TMergeItemBase.CreateItem"));
    case 1:
    case 2:
    case 3:
      TqbError::ProgramError(QStringLiteral("6786586- Can't convert node kind"), QStringLiteral("TMergeItemBase.CreateItem"));
    default:
      TqbError::ProgramError(QStringLiteral("Unknown node kind %1").arg(kind), QStringLiteral("TMergeItemBase.CreateItem"));
  }
  if (item->FValues->GetInteger(piKind) == 0) item->SetKind(item->ClassKind());
  item->SetProject(project);
  return item;
}

std::unique_ptr<TMergeItemBase> TMergeItemBase::Clone(const TMergeItemBase& item, TPropValueList* projectValues,
                                                      TPrjData* project) {
  // The class follows the source's ClassKind, not its stored Kind; Assign is virtual, so a setup
  // item also copies its objects.
  std::unique_ptr<TMergeItemBase> copy = CreateItem(item.ClassKind(), projectValues, project);
  copy->Assign(item);
  return copy;
}

void TMergeItemBase::SetProject(TPrjData* project) {
  FProject = project;
  // A null project or one that is no view project turns change notification off.
  FValues->SetNotifyOnChange(project && project->IsViewProject());
}

int TMergeItemBase::GetKind() const {
  const qint32 stored = FValues->GetInteger(piKind);
  return stored != 0 ? stored : ClassKind();
}

void TMergeItemBase::SetMediaFilePath(const QString& path) {
  FValues->SetText(piMediaFilePath, path);
  FFileName = path;
}

// Example: "SELECT * FROM Orders" gives "Orders"; "SELECT * FROM Orders o" gives empty because the
// rest holds a space; a lowercase "from" is not found.
QString TMergeItemBase::TableFromQuery(const QString& query) {
  const QString trimmed = query.trimmed();
  const qsizetype at = trimmed.indexOf(QLatin1String("FROM"), 0, Qt::CaseSensitive);
  if (at < 0) return QString();
  const QString rest = trimmed.mid(at + 4, 10000).trimmed();
  return rest.contains(QLatin1Char(' ')) ? QString() : rest;
}

QString TMergeItemBase::SourceTableFromQuery() const { return TableFromQuery(SourceQuerySQL()); }

QString TMergeItemBase::DestTableFromQuery() const { return TableFromQuery(DestQuerySQL()); }

// An existing spec is never overwritten. Source ID with empty dest gives ID; ID and ID gives ID;
// ID and CustID give nothing, as does a blank-only source with an empty dest.
void TMergeItemBase::FillKeySpec() {
  if (!PrimaryKeySpec().isEmpty()) return;
  const QString source = SourcePrimaryKeyFieldName();
  const QString dest = DestPrimaryKeyFieldName();
  QString key;
  if (dest.isEmpty() && !source.trimmed().isEmpty()) key = source;
  else if (source.isEmpty() && !dest.trimmed().isEmpty()) key = dest;
  else if (source == dest) key = dest;
  // An empty result leaves the (empty) key as it is, so the item does not count as changed.
  if (!key.isEmpty()) SetPrimaryKeySpec(key);
}

// Queries are compared trimmed and case-sensitive; names of only whitespace count as blank.
// Description, Name and the flags are not looked at.
bool TMergeItemBase::IsEmpty() const {
  static const QString emptyQuery = QStringLiteral("SELECT * FROM");
  auto blank = [](const QString& text) { return text.trimmed().isEmpty(); };
  return SourceQuerySQL().trimmed() == emptyQuery && DestQuerySQL().trimmed() == emptyQuery && blank(SourceTableName()) &&
         blank(DestTableName()) && blank(IndentityFieldName()) && blank(BigFieldName()) && blank(SourcePrimaryKeyFieldName()) &&
         blank(DestPrimaryKeyFieldName()) && blank(PrimaryKeySpec());
}

// The flag is ignored; node picks the section and object goes on to the value list.
void TMergeItemBase::LoadFromIni(const TFastMemIniFile& ini, int node, bool flag, int object) {
  FValues->LoadFromIni(ini, node, object);
}

void TMergeItemBase::Assign(const TMergeItemBase& item) { FValues->AssignValues(*item.FValues); }

void TMergeItemBase::Accept(TPrjVisitor& visitor) {
  // Goes by GetKind, so a base item whose stored kind is 7 is accepted; setup items override this.
  if (GetKind() == NodeKind::PossibleMergeItem) visitor.VisitPossibleMergeItem(*this);
  else TqbError::InvalidState(QStringLiteral("Can't accept TRVNodeData"), QStringLiteral("TRVNodeData.Accept"));
}

bool TMergeItemBase::IsModified() const { return FValues->Modified() || FStructureModified; }

// Setting true marks only the structure; clearing resets both flags, so IsModified is false until
// the next change.
void TMergeItemBase::SetModified(bool flag) {
  const bool view = FProject && FProject->IsViewProject();
  if (flag) {
    FStructureModified = true;
    if (view) NotifyProjectModified();
  } else {
    FValues->SetModified(false);
    FStructureModified = false;
    if (view) NotifyProjectClean();
  }
}

// The kind is masked to its low eight bits before CreateItem (263 becomes 7) and written back when
// the loaded Kind differs. ShortCut is set true whatever the file held.
std::unique_ptr<TMergeItemBase> LoadItemFromFile(const QString& fileName, TPropValueList* projectValues, TPrjData* project) {
  PRJ_ASSERT_MSG(QFileInfo(fileName).suffix().toLower() == QLatin1String("rvn"),
                 QStringLiteral("\"%1\" is no single-item file (.rvn)").arg(fileName));
  TqbError::Precondition(QFileInfo(fileName).isFile(), QStringLiteral("File not found"), QStringLiteral("323543"));
  const TFastMemIniFile ini(fileName);
  const int kind = ini.ReadInteger(QStringLiteral("Nodes0"), QStringLiteral("Kind"), -1);
  if (kind == -1) TqbError::InvalidState(QStringLiteral("Illegal nodekind"), QStringLiteral("LoadItemFromFile"));
  std::unique_ptr<TMergeItemBase> item = TMergeItemBase::CreateItem(kind & 0xFF, projectValues, project);
  item->LoadFromIni(ini, 0, false, -1);
  if (item->GetKind() != (kind & 0xFF)) item->SetKind(kind & 0xFF);
  item->SetFileName(fileName);
  item->SetShortCut(true);
  return item;
}
