#include "Source/System/ExtraObjects/SQLGen_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Library/quenbyJobProgress.h"
#include "Source/Data/MemColumn_RV.h"
#include "Source/Data/MemLocator_RV.h"
#include "Source/Data/TextBytes_RV.h"
#include "Source/Data/Errors_RV.h"
#include "Library/quenbyUtils.h"
#include "Source/Engine/CompareEngine_RV.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <tuple>

namespace {

[[noreturn]] void Stop(TStatementProblem::TKind kind, const QString& text, int row = -1) {
  throw TStatementStop{{kind, text, row}};
}

// "A;B": the key field names, blanks kept; an empty specification has none.
QStringList KeyNames(const QString& spec) {
  QStringList names;
  const int count = KeyFieldCount(spec);
  for (int i = 0; i < count; ++i) names << KeyFieldName(spec, i);
  return names;
}

}  // namespace

// ---------------------------------------------------------------- one row

namespace {

struct TKeyPart {
  QString Name;  // as the target writes it
  int Field;
};

std::vector<TKeyPart> ResolveKey(const TMemData& table, const QString& keySpec, const TSqlDialect& dialect) {
  const QStringList keys = KeyNames(keySpec);
  if (keys.isEmpty())
    Stop(TStatementProblem::pkNoKeyFields,
         QStringLiteral("Cannot make a statement that changes one row because the merge setup item has no key fields"));
  std::vector<TKeyPart> parts;
  for (const QString& key : keys) {
    const TField* f = table.FindField(key);
    if (!f) Stop(TStatementProblem::pkKeyFieldMissing, QStringLiteral("Key field \"%1\" not found").arg(key));
    parts.push_back({dialect.Name(f->FieldName), f->Index()});
  }
  return parts;
}

void AppendKeyCondition(QString& out, const TMemData& table, int row, const std::vector<TKeyPart>& parts,
                        const TSqlDialect& dialect) {
  bool first = true;
  for (const TKeyPart& p : parts) {
    if (!first) out += QLatin1String(" AND ");
    first = false;
    out += p.Name;
    if (table.IsNullAt(row, p.Field)) {
      out += QLatin1String(" IS NULL");
    } else {
      out += QLatin1String(" = ");
      AppendValue(out, dialect, table, row, p.Field);
    }
  }
}

QString KeyConditionOf(const TMemData& table, int row, const std::vector<TKeyPart>& parts, const TSqlDialect& dialect) {
  QString out;
  AppendKeyCondition(out, table, row, parts, dialect);
  return out;
}

}  // namespace

TKeyCondition KeyCondition(const TMemData& table, int row, const QString& keySpec, const TSqlDialect& dialect) {
  TKeyCondition condition;
  try {
    condition.Text = KeyConditionOf(table, row, ResolveKey(table, keySpec, dialect), dialect);
  } catch (const TStatementStop& stop) {
    condition.Problems.append(stop.Problem);
  }
  return condition;
}

namespace {

// "INSERT INTO <table> (<columns>) VALUES (": the start of every INSERT, its columns those of
// `columns` (each a name as written) for which `take` holds.
template <typename Columns, typename Take, typename Name>
void AppendInsertHead(QString& out, const QString& table, const Columns& columns, Take take, Name name) {
  out += QLatin1String("INSERT INTO ");
  out += table;
  out += QLatin1String(" (");
  bool first = true;
  for (const auto& c : columns) {
    if (!take(c)) continue;
    if (!first) out += QLatin1String(", ");
    first = false;
    out += name(c);
  }
  out += QLatin1String(") VALUES (");
}

// The end of an INSERT after its values.
void AppendInsertEnd(QString& out) { out += QLatin1String(");"); }

}  // namespace

QString InsertStatement(const QString& table, const QStringList& columns, const QStringList& values) {
  QString out;
  AppendInsertHead(
      out, table, columns, [](const QString&) { return true; }, [](const QString& c) { return c; });
  out += values.join(QLatin1String(", "));
  AppendInsertEnd(out);
  return out;
}

// ---------------------------------------------------------------- the statements of an item

namespace {

void Emit(const TStatementInput& in, TStatementOutput& out, QString&& line) {
  if (in.LineSink) in.LineSink(std::move(line));
  else out.Lines.append(std::move(line));
}

class TGenerator {
public:
  TGenerator(const TStatementInput& in, TStatementOutput& out) : In(in), Out(out), T(*in.Target), O(*in.Orig) {}

  void Run();
  // The undo statements of a whole-table delete: an INSERT of every row as loaded.
  void UndoDeleteAll();

private:
  struct TColumn {
    QString Name;  // as the query reports it
    QString Written;  // as the statements write it
    int TargetField;  // in the target row table
    int OrigField;  // in OrigMemData, -1 when missing
    bool IsKeySpec;  // the name is the whole key specification
    const TField* Lookup;  // the target row table's lookup field for it, or nullptr
  };
  // What a DELETE comment shows of one field of the table it reads.
  struct TCommentField {
    int Field;
    QString Label;  // "\"name\" = "
    const TField* Lookup;
    int OrigField;
  };
  const std::vector<TKeyPart>& Key() {
    if (!FKeyResolved) {
      FKey = ResolveKey(T, In.KeySpec, In.Dialect);
      FKeyResolved = true;
    }
    return FKey;
  }
  const std::vector<TCommentField>& CommentFields(const TMemData& from);

  // The partner of target row `row`; `found` is what a search made ahead found for it (-2: none
  // made).
  int Partner(int row, int found);
  void PreparePartner();
  [[noreturn]] void StopAtNullKey(int row) const;
  bool Differ(int row, int targetField, int origRow, int origField) const;
  void Update(int row, int partner);
  void Insert(int row);
  void Delete(int row);
  // The key condition of target row `row` meets more than one row of the target as loaded
  // (OrigMemData, what the database holds): no UPDATE or DELETE may be written for it, as it
  // would change every one of them. A comment line takes the statement's place.
  bool KeyMatchesSeveral(int row);
  bool SkippedForRepeatedKey(int row, const char* statement);
  // The line buffer, emptied; it keeps its capacity from line to line unless the last line was
  // kept by the sink.
  QString& StartLine();
  void EmitLine();
  // Reads the Boolean field `field` (-1: none, read as false) of count rows from first on:
  // -1 NULL, 0 false, 1 true.
  void Marks(int field, int first, int count, qint8* out) const;
  void PrepareInsert();
  void PrepareColumns();
  // The field of column c in from (O or DestCopy), -1 when it has none.
  int FieldIn(const TMemData& from, const TColumn& c) const;
  // A column that is part of the key (written by the key condition, never by a guard).
  bool IsKeyField(const TColumn& c) {
    return c.IsKeySpec || std::any_of(Key().begin(), Key().end(), [&](const TKeyPart& p) { return p.Field == c.TargetField; });
  }
  // " AND <column> = <value>" (" IS NULL" for a NULL) for every compared column but the key,
  // the value of column c read by value(c) as (table, row, field); field < 0 leaves c out.
  template <typename Value>
  void AppendGuard(QString& out, Value value);
  QString GuardKeyText(int row);
  // Appends an undo line (or, gap, a comment that stands for one).
  void Undo(QString&& line, bool gap = false);
  void UndoInsertOf(const TMemData& from, int fromRow);
  void FinishUndo();

  const TStatementInput& In;
  TStatementOutput& Out;
  const TMemData& T;
  const TMemData& O;
  QString Table;
  std::vector<TColumn> Columns;
  std::vector<TKeyPart> FKey;
  bool FKeyResolved = false;
  std::vector<TCommentField> FCommentFields[2];  // of O, of DestCopy
  bool FCommentFieldsMade[2] = {false, false};
  bool FPartnerPrepared = false;
  std::unique_ptr<TMemLocator> FPartnerLocator;  // the partner search over integer and text keys
  std::vector<int> FPartnerFields;  // its key fields in the target row table
  // KeyMatchesSeveral: the key fields in T and in O, O searched by T's key, and the number of
  // rows of O per key with a NULL part (written "IS NULL", which meets every such row).
  bool FRepeatPrepared = false;
  std::vector<int> FRepeatT, FRepeatO;
  std::unique_ptr<TMemLocator> FRepeatLocator;
  QHash<QString, int> FNullKeyRows;
  bool FNullKeyRowsMade = false;
  QString FLine;
  // "INSERT INTO t (<columns>) VALUES (": with every column, and without the columns named like
  // the whole key specification (left out when null).
  QString FInsertAll, FInsertWithoutKey;
  bool FHasKeySpecColumn = false;
  std::vector<QString> FUndo;  // the undo lines in the order of the statements they undo
};

QString& TGenerator::StartLine() {
  if (FLine.isDetached()) {
    FLine.resize(0);
  } else {
    FLine = QString();
    FLine.reserve(256);
  }
  return FLine;
}

void TGenerator::EmitLine() {
  if (In.LineSink) {
    In.LineSink(QString(FLine));  // shares the buffer until the sink lets it go
  } else {
    Out.Lines.append(QString(FLine.constData(), FLine.size()));  // no spare capacity kept per line
  }
}

void TGenerator::Marks(int field, int first, int count, qint8* out) const {
  if (field < 0) std::fill(out, out + count, qint8(0));
  else T.BoolsAt(field, first, count, out);
}

const std::vector<TGenerator::TCommentField>& TGenerator::CommentFields(const TMemData& from) {
  const int which = &from == &O ? 0 : 1;
  if (!FCommentFieldsMade[which]) {
    for (int f = 1; f < from.FieldCount(); ++f) {
      const TField& field = from.Fields(f);
      if (field.Tag == StatusFieldTag || field.FieldKind == fkLookup) continue;
      const TField* of = O.FindField(field.FieldName);
      FCommentFields[which].push_back({f, QStringLiteral("\"%1\" = ").arg(CommentSafe(QuotesPaired(field.FieldName))),
                                       LookupFieldFor(&T, field.FieldName), of ? of->Index() : -1});
    }
    FCommentFieldsMade[which] = true;
  }
  return FCommentFields[which];
}

void TGenerator::PrepareColumns() {
  // DestTableName is SQL text (see SQLGen_Prj.h): written as it is, blanks around it aside.
  Table = In.TableName.trimmed();
  // The columns statements name: the query's fields that have a data field in the row table.
  for (const QString& name : In.QueryFields) {
    if (!In.IdentityFieldName.isEmpty() && name == In.IdentityFieldName) continue;
    const TField* f = T.FindField(name);
    if (!f || f->Tag == StatusFieldTag || f->FieldKind != fkData || f->Index() == 0) continue;
    const TField* of = O.FindField(name);
    Columns.push_back({f->FieldName, In.Dialect.Name(f->FieldName), f->Index(), of ? of->Index() : -1,
                       f->FieldName.compare(In.KeySpec, Qt::CaseInsensitive) == 0, LookupFieldFor(&T, f->FieldName)});
  }
}

void TGenerator::Run() {
  PrepareColumns();
  // The marks by their status fields: a user's column may carry one of their names.
  const TField* upd = T.FindStatusField(QStringLiteral("UpdateField"));
  const TField* ins = T.FindStatusField(QStringLiteral("NewField"));
  const TField* del = T.FindStatusField(QStringLiteral("Del"));
  const int updField = upd ? upd->Index() : -1;
  const int insField = ins ? ins->Index() : -1;
  const int delField = del ? del->Index() : -1;
  PrepareInsert();
  // The marks are read in blocks; making statements changes none of them.
  constexpr int Block = 4096;
  const int rows = T.RecordCount();
  std::vector<qint8> marks(Block), news(Block);
  // An UPDATE needs the row's partner when some column is not the key specification; with the
  // prepared search, the partners of a block are looked up together.
  const bool partners =
      !In.FindPartner && std::any_of(Columns.begin(), Columns.end(), [](const TColumn& c) { return !c.IsKeySpec; });
  std::vector<int> updates, found;
  updates.reserve(Block);
  // Each pass tells the job's progress between its blocks; a stop leaves the statements unmade.
  const QString pass[3] = {QStringLiteral("making the updates"), QStringLiteral("making the inserts"),
                           QStringLiteral("making the deletes")};
  if (In.GroupStarts) In.GroupStarts(sgUpdates);
  for (int first = 0; first < rows; first += Block) {
    ReportJobProgress(pass[0], first, rows);
    const int count = std::min(Block, rows - first);
    Marks(updField, first, count, marks.data());
    Marks(insField, first, count, news.data());
    updates.clear();
    for (int i = 0; i < count; ++i)
      if (marks[size_t(i)] == 1 && news[size_t(i)] != 1) updates.push_back(first + i);
    found.assign(updates.size(), -2);
    if (partners && !updates.empty()) {
      if (!FPartnerPrepared) PreparePartner();
      if (FPartnerLocator) FPartnerLocator->FindMany(updates.data(), int(updates.size()), found.data());
    }
    for (size_t i = 0; i < updates.size(); ++i) Update(updates[i], found[i]);
  }
  if (In.GroupStarts) In.GroupStarts(sgInserts);
  for (int first = 0; first < rows; first += Block) {
    ReportJobProgress(pass[1], first, rows);
    const int count = std::min(Block, rows - first);
    Marks(insField, first, count, news.data());
    for (int i = 0; i < count; ++i)
      if (news[size_t(i)] == 1) Insert(first + i);
  }
  if (In.GroupStarts) In.GroupStarts(sgDeletes);
  if (del && del->Visible)
    for (int first = 0; first < rows; first += Block) {
      ReportJobProgress(pass[2], first, rows);
      const int count = std::min(Block, rows - first);
      Marks(delField, first, count, marks.data());
      for (int i = 0; i < count; ++i)
        if (marks[size_t(i)] == 1) Delete(first + i);
    }
  FinishUndo();
}

void TGenerator::UndoDeleteAll() {
  PrepareColumns();
  for (int row = 0; row < O.RecordCount(); ++row) UndoInsertOf(O, row);
  FinishUndo();
}

int TGenerator::FieldIn(const TMemData& from, const TColumn& c) const {
  if (&from == &O) return c.OrigField;
  const TField* f = from.FindField(c.Name);
  return f && f->FieldKind == fkData && f->Tag != StatusFieldTag ? f->Index() : -1;
}

template <typename Value>
void TGenerator::AppendGuard(QString& out, Value value) {
  for (const TColumn& c : Columns) {
    if (IsKeyField(c) || In.UncomparedFields.contains(c.Name, Qt::CaseInsensitive)) continue;
    const auto [table, row, field] = value(c);
    if (field < 0) continue;
    out += QLatin1String(" AND ");
    out += c.Written;
    // The old value is known: NULL is asked for with IS NULL (an "= NULL" meets no row), any other
    // value with "=" and its literal as the statements write it, which every dialect reads.
    const qsizetype at = out.size();
    out += QLatin1String(" = ");
    if (table->IsNullAt(row, field)) {
      out.truncate(at);
      out += QLatin1String(" IS NULL");
      continue;
    }
    const qsizetype literal = out.size();
    AppendValue(out, In.Dialect, *table, row, field);
    if (QStringView(out).mid(literal) == QLatin1String("NULL")) {  // a value the target keeps as NULL
      out.truncate(at);
      out += QLatin1String(" IS NULL");
    }
  }
}

QString TGenerator::GuardKeyText(int row) {
  QString condition;
  AppendKeyCondition(condition, T, row, Key(), In.Dialect);
  return condition;
}

void TGenerator::Undo(QString&& line, bool gap) {
  FUndo.push_back(std::move(line));
  if (gap) ++Out.UndoGaps;
}

void TGenerator::UndoInsertOf(const TMemData& from, int fromRow) {
  QString line;
  AppendInsertHead(
      line, Table, Columns, [&](const TColumn& c) { return FieldIn(from, c) >= 0; },
      [](const TColumn& c) -> const QString& { return c.Written; });
  bool first = true;
  for (const TColumn& c : Columns) {
    const int field = FieldIn(from, c);
    if (field < 0) continue;
    if (!first) line += QLatin1String(", ");
    first = false;
    AppendValue(line, In.Dialect, from, fromRow, field);
  }
  AppendInsertEnd(line);
  Undo(std::move(line));
}

void TGenerator::FinishUndo() {
  if (!In.MakeUndo) return;
  Out.UndoLines.reserve(qsizetype(FUndo.size()) + 1);
  Out.UndoLines.append(QStringLiteral("/* Undo of the statements for %1 \"%2\" */")
                           .arg(QStringLiteral("Merge Setup Item"), CommentSafe(QuotesPaired(In.ItemName))));
  for (auto it = FUndo.rbegin(); it != FUndo.rend(); ++it) Out.UndoLines.append(std::move(*it));
  FUndo.clear();
}

void TGenerator::PrepareInsert() {
  const auto written = [](const TColumn& c) -> const QString& { return c.Written; };
  AppendInsertHead(
      FInsertAll, Table, Columns, [](const TColumn&) { return true; }, written);
  AppendInsertHead(
      FInsertWithoutKey, Table, Columns, [](const TColumn& c) { return !c.IsKeySpec; }, written);
  FHasKeySpecColumn = std::any_of(Columns.begin(), Columns.end(), [](const TColumn& c) { return c.IsKeySpec; });
}

void TGenerator::PreparePartner() {
  FPartnerPrepared = true;
  // Keys of integers and texts on both sides: a prepared search finds what the locate of the key
  // values finds (the first row with equal values), without converting them row by row.
  std::vector<int> tFields, oFields;
  for (const QString& key : KeyNames(In.KeySpec)) {
    const TField* tf = T.FindField(key);
    const TField* of = O.FindField(key);
    if (!tf || !of || tf->StorageKind() != of->StorageKind() || (tf->StorageKind() != skInt64 && tf->StorageKind() != skText))
      return;
    tFields.push_back(tf->Index());
    oFields.push_back(of->Index());
  }
  if (tFields.empty()) return;
  auto locator = std::make_unique<TMemLocator>(O, oFields, T, tFields);
  if (!locator->Usable()) return;
  FPartnerLocator = std::move(locator);
  FPartnerFields = tFields;
}

int TGenerator::Partner(int row, int found) {
  if (In.FindPartner) return In.FindPartner(row);
  if (!FPartnerPrepared) PreparePartner();
  if (FPartnerLocator) {
    for (int f : FPartnerFields)
      if (T.IsNullAt(row, f)) StopAtNullKey(row);
    return found != -2 ? found : FPartnerLocator->Find(row);
  }
  const QStringList keys = KeyNames(In.KeySpec);
  if (keys.isEmpty()) return -1;
  QVariantList values;
  QStringList names;
  for (const QString& key : keys) {
    const TField* f = T.FindField(key);
    if (!f || !O.FindField(key))
      Stop(TStatementProblem::pkKeyFieldMissing, QStringLiteral("Key field \"%1\" not found").arg(key));
    if (T.IsNullAt(row, f->Index())) StopAtNullKey(row);
    values << T.ValueAt(row, f->Index());
    names << f->FieldName;
  }
  if (keys.size() == 1) return O.LocateRow(names.first(), values.first());
  return O.LocateRow(names.join(QLatin1Char(';')), values);
}

void TGenerator::StopAtNullKey(int row) const {
  Stop(TStatementProblem::pkNullKey,
       QStringLiteral("Key field \"%1\" contained a null value. Primary key fields should not be allowed to contain null")
           .arg(In.KeySpec),
       row);
}

bool TGenerator::Differ(int row, int targetField, int origRow, int origField) const {
  if (In.ValuesDiffer) return In.ValuesDiffer(T, row, targetField, O, origRow, origField);
  return ValuesDiffer(T, row, targetField, O, origRow, origField);
}

namespace {

// The key of a row with a NULL part as one text: each part's text, or a mark for NULL.
QString NullKeyText(const TMemData& table, int row, const std::vector<int>& fields) {
  QString text;
  for (int f : fields) {
    if (table.IsNullAt(row, f)) text += QChar(0x2400);
    else text += QLatin1Char('=') + table.DisplayTextAt(row, f);
    text += QChar(0);
  }
  return text;
}

}  // namespace

bool TGenerator::KeyMatchesSeveral(int row) {
  if (!FRepeatPrepared) {
    FRepeatPrepared = true;
    for (const TKeyPart& p : Key()) {
      const TField* of = O.FindField(T.Fields(p.Field).FieldName);
      if (!of) {
        FRepeatT.clear();
        FRepeatO.clear();
        break;
      }
      FRepeatT.push_back(p.Field);
      FRepeatO.push_back(of->Index());
    }
    if (!FRepeatT.empty()) {
      auto locator = std::make_unique<TMemLocator>(O, FRepeatO, T, FRepeatT);
      if (locator->Usable()) FRepeatLocator = std::move(locator);
    }
  }
  if (FRepeatT.empty() || !O.Active()) return false;
  bool null = false;
  for (int f : FRepeatT) null = null || T.IsNullAt(row, f);
  // O is made from T's fields, so the search is usable for every key of data fields.
  if (!null) return !In.OrigKeysUnique && FRepeatLocator && FRepeatLocator->Repeated(row);
  if (!FNullKeyRowsMade) {
    FNullKeyRowsMade = true;
    for (int r = 0; r < O.RecordCount(); ++r) {
      bool anyNull = false;
      for (int f : FRepeatO) anyNull = anyNull || O.IsNullAt(r, f);
      if (anyNull) ++FNullKeyRows[NullKeyText(O, r, FRepeatO)];
    }
  }
  return FNullKeyRows.value(NullKeyText(T, row, FRepeatT)) > 1;
}

bool TGenerator::SkippedForRepeatedKey(int row, const char* statement) {
  if (!KeyMatchesSeveral(row)) return false;
  QString& line = StartLine();
  line += QLatin1String("/* No ");
  line += QLatin1String(statement);
  line += QLatin1String(" written for the row where ");
  QString condition;
  AppendKeyCondition(condition, T, row, Key(), In.Dialect);
  line += CommentSafe(QuotesPaired(condition));
  line += QLatin1String(": more than one row of the target has this key */");
  EmitLine();
  return true;
}

void TGenerator::Update(int row, int partner) {
  // "UPDATE t SET a = v/* Was: w */, ... WHERE key = k;" written into one string.
  if (SkippedForRepeatedKey(row, "UPDATE")) return;
  QString& line = StartLine();
  if (In.Guard) line += GuardComment(GuardKeyText(row));
  int origRow = -2;  // -2: not looked for yet
  bool any = false;
  QString undo;  // "UPDATE t SET a = w, ..." back to the old values
  std::vector<quint8> changed;  // per column, with MakeUndo and Guard: this UPDATE sets it
  if (In.MakeUndo && In.Guard) changed.assign(Columns.size(), 0);
  for (const TColumn& c : Columns) {
    if (c.IsKeySpec) continue;
    if (origRow == -2) {
      origRow = Partner(row, partner);
      if (origRow < 0) {
        Out.Problems.append({TStatementProblem::pkNoPartner,
                             QStringLiteral("Was unable to locate matching record within datasets while processing. This is "
                                            "probably because you have altered the primary key field for a record. You have "
                                            "to use another primary key while altering the field"),
                             row});
        return;
      }
    }
    if (c.OrigField < 0) continue;
    if (!Differ(row, c.TargetField, origRow, c.OrigField)) continue;
    if (!any) {
      line += QLatin1String("UPDATE ");
      line += Table;
      line += QLatin1String(" SET ");
      any = true;
    } else {
      line += QLatin1String(", ");
    }
    const TCommentLookup lookup{&T, row, &O, origRow};
    line += c.Written;
    line += QLatin1String(" = ");
    AppendValue(line, In.Dialect, T, row, c.TargetField);
    line += QLatin1String("/* ");
    AppendFieldComment(line, O, origRow, c.OrigField, false, lookup, c.Lookup, c.OrigField);
    line += QLatin1String(" */");
    if (In.MakeUndo) {
      undo += undo.isEmpty() ? QLatin1String("UPDATE ") + Table + QLatin1String(" SET ") : QStringLiteral(", ");
      undo += c.Written;
      undo += QLatin1String(" = ");
      AppendValue(undo, In.Dialect, O, origRow, c.OrigField);
      if (!changed.empty()) changed[size_t(&c - Columns.data())] = 1;
    }
  }
  if (!any) return;
  const QString key = In.MakeUndo ? GuardKeyText(row) : QString();
  line += QLatin1String(" WHERE ");
  AppendKeyCondition(line, T, row, Key(), In.Dialect);
  // The row must still hold every compared value it was loaded with.
  if (In.Guard)
    AppendGuard(line, [&](const TColumn& c) { return std::tuple<const TMemData*, int, int>(&O, origRow, c.OrigField); });
  line += QLatin1Char(';');
  if (In.MakeUndo) {
    // Back to the old values, by the key as the UPDATE left it; guarded by the values it wrote
    // and the compared values it left as they were.
    QString u = In.Guard ? GuardComment(key) : QString();
    u += undo;
    u += QLatin1String(" WHERE ");
    u += key;
    if (In.Guard)
      AppendGuard(u, [&](const TColumn& c) {
        const size_t i = size_t(&c - Columns.data());
        return changed[i] ? std::tuple<const TMemData*, int, int>(&T, row, c.TargetField)
                          : std::tuple<const TMemData*, int, int>(&O, origRow, c.OrigField);
      });
    u += QLatin1Char(';');
    Undo(std::move(u));
  }
  EmitLine();
  ++Out.Updates;
}

void TGenerator::Insert(int row) {
  // "INSERT INTO t (a, b) VALUES (v, w);"
  QString& line = StartLine();
  // The column names: prepared unless the columns named like the key specification are null in
  // some rows and not in others.
  bool allKeySpecNull = true, anyKeySpecNull = false;
  if (FHasKeySpecColumn)
    for (const TColumn& c : Columns)
      if (c.IsKeySpec) {
        const bool null = T.IsNullAt(row, c.TargetField);
        allKeySpecNull = allKeySpecNull && null;
        anyKeySpecNull = anyKeySpecNull || null;
      }
  if (!anyKeySpecNull) {
    line += FInsertAll;
  } else if (allKeySpecNull) {
    line += FInsertWithoutKey;
  } else {
    AppendInsertHead(
        line, Table, Columns, [&](const TColumn& c) { return !(c.IsKeySpec && T.IsNullAt(row, c.TargetField)); },
        [](const TColumn& c) -> const QString& { return c.Written; });
  }
  bool first = true;
  for (const TColumn& c : Columns) {
    if (c.IsKeySpec && T.IsNullAt(row, c.TargetField)) continue;
    if (!first) line += QLatin1String(", ");
    first = false;
    AppendValue(line, In.Dialect, T, row, c.TargetField);
  }
  AppendInsertEnd(line);
  EmitLine();
  ++Out.Inserts;
  if (!In.MakeUndo) return;
  // The inserted row goes again by its key; a NULL key part would meet other rows as well, and
  // without key fields nothing tells the row apart.
  bool nullKey = false;
  try {
    for (const TKeyPart& p : Key()) nullKey = nullKey || T.IsNullAt(row, p.Field);
  } catch (const TStatementStop&) {
    nullKey = true;
  }
  QString u;
  if (nullKey) {
    u = QStringLiteral("/* The row inserted with ");
    QString values;
    for (const TColumn& c : Columns) {
      if (!values.isEmpty()) values += QLatin1String(", ");
      values += c.Written + QLatin1String(" = ") + SQLValue(T, row, c.TargetField, true);
    }
    u += CommentSafe(QuotesPaired(PrintableText(values)));
    u += QLatin1String(" cannot be told apart by its key and is not removed: remove it by hand */");
    Undo(std::move(u), true);
    return;
  }
  const QString key = GuardKeyText(row);
  if (In.Guard) u += GuardComment(key);
  u += QLatin1String("DELETE FROM ");
  u += Table;
  u += QLatin1String(" WHERE ");
  u += key;
  if (In.Guard) AppendGuard(u, [&](const TColumn& c) { return std::tuple<const TMemData*, int, int>(&T, row, c.TargetField); });
  u += QLatin1Char(';');
  Undo(std::move(u));
}

// The row of a snapshot with this RecId: the snapshots number their rows like the target, so it is
// usually the row recId - 1.
int RowOfRecId(const TMemData& table, int recId) {
  const int guess = recId - 1;
  if (guess >= 0 && guess < table.RecordCount() && table.RecIdAt(guess) == recId) return guess;
  return table.LocateRow(QStringLiteral("RecId"), recId);
}

void TGenerator::Delete(int row) {
  // "DELETE FROM t WHERE key = k /* Record contents: "a" = v, ... */;"
  if (SkippedForRepeatedKey(row, "DELETE")) return;
  const int recId = T.RecIdAt(row);
  const TMemData* from = &O;
  int fromRow = RowOfRecId(O, recId);
  if (fromRow < 0 && In.DestCopy) {
    from = In.DestCopy;
    fromRow = RowOfRecId(*In.DestCopy, recId);
  }
  if (fromRow < 0 && In.Guard) {
    // A guarded DELETE needs the row as loaded; without it the row could have changed unseen.
    QString& line = StartLine();
    line += QLatin1String("/* No DELETE written for the row where ");
    line += CommentSafe(QuotesPaired(GuardKeyText(row)));
    line += QLatin1String(": its contents as loaded are unknown, so the guard cannot check them */");
    EmitLine();
    return;
  }
  QString& line = StartLine();
  if (In.Guard) line += GuardComment(GuardKeyText(row));
  line += QLatin1String("DELETE FROM ");
  line += Table;
  line += QLatin1String(" WHERE ");
  AppendKeyCondition(line, T, row, Key(), In.Dialect);
  if (In.Guard)
    AppendGuard(line, [&](const TColumn& c) { return std::tuple<const TMemData*, int, int>(from, fromRow, FieldIn(*from, c)); });
  if (In.MakeUndo) {
    if (fromRow >= 0) {
      UndoInsertOf(*from, fromRow);
    } else {
      Undo(QStringLiteral("/* The deleted row where %1 is not restored: its contents as loaded are unknown */")
               .arg(CommentSafe(QuotesPaired(GuardKeyText(row)))),
           true);
    }
  }
  if (fromRow < 0) {
    line += QLatin1String(" /* Unable to make comment about previous record contents */");
  } else {
    line += QLatin1String(" /* Record contents: ");
    const TCommentLookup lookup{&T, row, from == &O ? &O : nullptr, from == &O ? fromRow : -1};
    bool first = true;
    for (const TCommentField& c : CommentFields(*from)) {
      if (!first) line += QLatin1String(", ");
      first = false;
      line += c.Label;
      AppendFieldComment(line, *from, fromRow, c.Field, true, lookup, c.Lookup, c.OrigField);
    }
    line += QLatin1String(" */");
  }
  line += QLatin1Char(';');
  EmitLine();
  ++Out.Deletes;
}

}  // namespace

TStatementOutput GenerateStatements(const TStatementInput& input) {
  TStatementOutput out;
  QB_ASSERT(input.Target && input.Orig);
  if (input.TableName.trimmed().isEmpty()) {
    const QString text = QStringLiteral("Cannot make script because no table name has been entered, in the \"%1\" edit")
                             .arg(TqbUtils::StripAccelerators(input.TableNameCaption));
    out.Problems.append({TStatementProblem::pkNoTableName, text});
    Emit(input, out, QString(QStringLiteral("/* ") + CommentSafe(QuotesPaired(text)) + QStringLiteral(" */")));
    return out;
  }
  Emit(input, out,
       QStringLiteral("/* Statements for %1 \"%2\" */")
           .arg(QStringLiteral("Merge Setup Item"), CommentSafe(QuotesPaired(input.ItemName))));
  if (input.DeleteAllArmed) {
    out.DeleteAllConsumed = true;
    Emit(input, out, QStringLiteral("DELETE FROM %1;").arg(input.TableName.trimmed()));
    if (input.MakeUndo) {
      try {
        TGenerator(input, out).UndoDeleteAll();
      } catch (const TStatementStop& stop) {
        out.Problems.append(stop.Problem);
        out.Aborted = true;
      }
    }
    return out;
  }
  try {
    TGenerator(input, out).Run();
  } catch (const TStatementStop& stop) {
    out.Problems.append(stop.Problem);
    out.Aborted = true;
  }
  return out;
}

QString GuardComment(const QString& keyCondition) {
  return QStringLiteral("/* Guard: the row where ") + CommentSafe(QuotesPaired(keyCondition)) + QStringLiteral(" */ ");
}

QString GuardOf(QStringView statement) {
  static const QLatin1String Head("/* Guard: the row where ");
  qsizetype i = 0;
  const qsizetype n = statement.size();
  while (i < n) {
    const QChar c = statement[i];
    if (c.isSpace()) {
      ++i;
    } else if (statement.mid(i).startsWith(QLatin1String("--"))) {
      const qsizetype end = statement.indexOf(QLatin1Char('\n'), i);
      i = end < 0 ? n : end + 1;
    } else if (statement.mid(i).startsWith(QLatin1String("/*"))) {
      const qsizetype end = statement.indexOf(QLatin1String("*/"), i + 2);
      if (end < 0) return QString();
      if (statement.mid(i).startsWith(Head)) {
        // The comment holds the condition with its quotes doubled (GuardComment): made single again.
        QString key = statement.mid(i + Head.size(), end - i - Head.size()).trimmed().toString();
        key.replace(QLatin1String("''"), QLatin1String("'"));
        return key;
      }
      i = end + 2;
    } else {
      return QString();
    }
  }
  return QString();
}
