#include "Source/App/CliStream_RV.h"

#include "Library/quenbyJobProgress.h"
#include "Source/App/CliScriptOutput_RV.h"
#include "Source/Engine/KeySpec_RV.h"
#include "Source/Entities/MergeSetupItem_RV.h"
#include "Source/Entities/RVObject_RV.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace {

// Rows of a side are read a block at a time and go to parts of about one block. The first block is
// small; its size per row then sets the rows of the blocks after it, so that a block takes about
// BlockBytes however wide the rows are (a side holds a few blocks at a time: read ahead, waiting,
// and the part being compared).
constexpr int FirstBlockRows = 256;
constexpr int MinBlockRows = 16;
constexpr int MaxBlockRows = 16384;
constexpr size_t BlockBytes = size_t(2) << 20;

// Why the item is not streamed after all.
struct TNotStreamed {
  QString Why;
};

// Texts in the order of their code points (UTF-8 byte order): an order many databases read
// texts in, and one whose equality is the exact equality the key search uses.
int CompareText(QAnyStringView a, QAnyStringView b) {
  // Latin-1 on both sides, or UTF-8 on both (the usual cases): byte for byte, which in either
  // form is the order of the code points.
  const std::optional<int> latin1 = a.visit([&](auto va) {
    return b.visit([&](auto vb) -> std::optional<int> {
      using A = decltype(va);
      if constexpr (std::is_same_v<A, decltype(vb)> && !std::is_same_v<A, QStringView>) {
        const auto* p = reinterpret_cast<const unsigned char*>(va.data());
        const auto* q = reinterpret_cast<const unsigned char*>(vb.data());
        const qsizetype n = std::min(va.size(), vb.size());
        for (qsizetype i = 0; i < n; ++i)
          if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
        return va.size() == vb.size() ? 0 : va.size() < vb.size() ? -1 : 1;
      } else {
        return std::nullopt;
      }
    });
  });
  if (latin1) return *latin1;
  const QString x = a.toString(), y = b.toString();
  // UTF-16 units in code point order: surrogates (above the basic plane) after U+E000..U+FFFF.
  auto rank = [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF ? c + 0x2000 : c >= 0xE000 ? c - 0x800 : int(c); };
  const qsizetype n = std::min(x.size(), y.size());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = x.at(i).unicode(), d = y.at(i).unicode();
    if (c != d) return rank(c) < rank(d) ? -1 : 1;
  }
  return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
}

// The key fields of a side's rows and how two keys compare.
struct TKeyOrder {
  std::vector<TStorageKind> Kinds;

  int Compare(const TMemData& a, int ra, const std::vector<int>& fa, const TMemData& b, int rb,
              const std::vector<int>& fb) const {
    for (size_t i = 0; i < Kinds.size(); ++i) {
      int c = 0;
      if (Kinds[i] == skInt64) {
        const qint64 x = a.Int64At(ra, fa[i]), y = b.Int64At(rb, fb[i]);
        c = x < y ? -1 : x > y ? 1 : 0;
      } else {
        c = CompareText(a.TextAt(ra, fa[i]), b.TextAt(rb, fb[i]));
      }
      if (c != 0) return c;
    }
    return 0;
  }
};

// One side read a block at a time: the blocks not yet handed to a part, each row checked
// against the one before it as it arrives.
class TSideReader {
public:
  TSideReader(std::unique_ptr<TRowStream> stream, const QString& sideName) : FStream(std::move(stream)), FSide(sideName) {
    Read();
    FTemplate = FBlocks.empty() ? FEmpty : FBlocks.front();
  }

  const TMemData& Template() const { return *FTemplate; }
  bool Ended() const { return FEnded; }
  int Buffered() const { return FBuffered; }
  std::vector<int>& KeyFields() { return FKeys; }

  // Sets the key fields and checks the rows read so far.
  void SetKey(const std::vector<int>& fields, const TKeyOrder* order) {
    FKeys = fields;
    FOrder = order;
    for (const auto& block : FBlocks) Check(block);
  }

  // Reads blocks until at least a block's rows wait or the rows have ended.
  void Fill() {
    while (!FEnded && FBuffered < FBlockRows) Read();
  }

  // The last row waiting (there must be one).
  std::pair<const TMemData*, int> LastRow() const { return {FBlocks.back().get(), FBlocks.back()->RecordCount() - 1}; }

  // Takes the waiting rows whose key is at most the key of row r of t (every row when t is null)
  // into a new table with the side's fields.
  std::unique_ptr<TMemData> Take(const TMemData* t, int r, const std::vector<int>& tKeys) {
    // A part that is exactly the one block waiting is handed over as it is.
    if (FBlocks.size() == 1 && FFirst == 0 &&
        (!t || FOrder->Compare(*FBlocks.front(), FBlocks.front()->RecordCount() - 1, FKeys, *t, r, tKeys) <= 0)) {
      std::unique_ptr<TMemData> whole = FBlocks.front()->Clone(QString(), true);
      FBlocks.clear();
      FBuffered = 0;
      return whole;
    }
    std::unique_ptr<TMemData> part = FTemplate->Clone(QString(), false);
    part->Open();
    TMemDataWriter writer(*part);
    const int fields = FTemplate->FieldCount();
    while (!FBlocks.empty()) {
      const TMemData& block = *FBlocks.front();
      const int n = block.RecordCount();
      int row = FFirst;
      for (; row < n; ++row) {
        if (t && FOrder->Compare(block, row, FKeys, *t, r, tKeys) > 0) break;
        writer.BeginRow();
        for (int f = 1; f < fields; ++f) writer.CopyValue(f, block, row, f);
        writer.EndRow();
      }
      FBuffered -= row - FFirst;
      if (row < n) {
        FFirst = row;
        break;
      }
      FBlocks.pop_front();
      FFirst = 0;
    }
    return part;
  }

private:
  void Read() {
    std::shared_ptr<TMemData> block = FStream->Next(FBlockRows);
    if (block->RecordCount() == 0) {
      FEnded = true;
      if (!FEmpty) FEmpty = std::move(block);
      return;
    }
    if (!FSized) {
      FSized = true;
      const size_t perRow = std::max<size_t>(block->MemoryBytes() / size_t(block->RecordCount()), 1);
      FBlockRows = int(std::clamp<size_t>(BlockBytes / perRow, MinBlockRows, MaxBlockRows));
    }
    if (FOrder) Check(block);
    FBuffered += block->RecordCount();
    FBlocks.push_back(std::move(block));
  }

  // Every key is there and greater than the one before it.
  void Check(const std::shared_ptr<TMemData>& checked) {
    const TMemData& block = *checked;
    for (int row = 0; row < block.RecordCount(); ++row) {
      for (int f : FKeys)
        if (block.IsNullAt(row, f)) throw TNotStreamed{FSide + QStringLiteral(" has a row with a NULL key")};
      if (FLast) {
        const int c = FOrder->Compare(*FLast, FLastRow, FKeys, block, row, FKeys);
        if (c == 0) throw TNotStreamed{FSide + QStringLiteral(" has rows with the same key")};
        if (c > 0) throw TNotStreamed{FSide + QStringLiteral(" does not come in key order")};
      }
      FLastRow = row;
      if (FLast != checked) FLast = checked;
    }
  }

  std::unique_ptr<TRowStream> FStream;
  QString FSide;
  std::deque<std::shared_ptr<TMemData>> FBlocks;
  std::shared_ptr<TMemData> FTemplate, FEmpty;
  int FFirst = 0;  // the first row of the front block not yet taken
  int FBlockRows = FirstBlockRows;
  bool FSized = false;  // whether FBlockRows follows the size of the rows read
  int FBuffered = 0;
  bool FEnded = false;
  std::vector<int> FKeys;
  const TKeyOrder* FOrder = nullptr;
  std::shared_ptr<TMemData> FLast;  // the block of the row checked last
  int FLastRow = -1;
};

bool HasLookups(TMergeItemBase* item) {
  auto* setup = dynamic_cast<TMergeSetupItem*>(item);
  if (!setup) return false;
  for (int i = 0; i < setup->ObjectCount(); ++i)
    if (setup->GetObject(i)->ObjectType() == RVObjectType::Lookup) return true;
  return false;
}

// Where the lines of one part go: the header (of the first part only) and the UPDATEs to the
// script or its spool, the INSERTs and DELETEs to their own spools, to follow at the end.
struct TPartRouting {
  TLineBlocks* Head = nullptr;
  TLineSpool* Inserts = nullptr;
  TLineSpool* Deletes = nullptr;
  int Group = -1;
  bool First = true;

  void Line(QString&& line) {
    switch (Group) {
      case -1:
        if (First) Head->Line(std::move(line));
        break;
      case sgUpdates: Head->Line(std::move(line)); break;
      case sgInserts: Inserts->Line(std::move(line)); break;
      default: Deletes->Line(std::move(line)); break;
    }
  }
};

}  // namespace

TCliStreamMode ParseCliStreamMode(const QString& text) {
  if (text == QLatin1String("auto")) return smAuto;
  if (text == QLatin1String("off")) return smOff;
  if (text == QLatin1String("require")) return smRequire;
  throw ECliError(QStringLiteral("unknown --stream \"%1\" (auto, off, require)").arg(text));
}

bool RunItemStreamed(TCliJob& job, TCliMode mode, TScriptOutput& out, const TCliItemOptions& options, TCliItemSummary& summary,
                     QString& whyNot) {
  TDM& dm = job.DM;
  if (options.MakeUndo) {
    whyNot = QStringLiteral("an undo script is made from the whole item");
    return false;
  }
  if (HasLookups(dm.CurrentMergeItem())) {
    whyNot = QStringLiteral("the item has lookup fields");
    return false;
  }
  const qint64 start = out.Position();
  std::optional<TLineSpool> updates;
  std::optional<TLineSpool> inserts, deletes;
  std::unique_ptr<TSideReader> reader[2];
  try {
    const QString spec = dm.PrimaryKeySpec();
    if (KeyFieldCount(spec) == 0) throw TNotStreamed{QStringLiteral("the item has no key fields")};
    const QString sql[2] = {dm.SideSqlOf(sdSource), dm.SideSqlOf(sdTarget)};
    for (TSide side : {sdSource, sdTarget}) {
      const QString name = side == sdSource ? QStringLiteral("the source") : QStringLiteral("the target");
      if (!dm.IsConnected(side)) throw TNotStreamed{name + QStringLiteral(" is not connected")};
      // Each side is read ahead on a thread of its own while the parts are compared here.
      std::unique_ptr<TRowStream> stream = dm.StreamQuery(side, sql[side], FirstBlockRows);
      if (!stream) throw TNotStreamed{name + QStringLiteral("'s rows can only be read whole")};
      reader[side] = std::make_unique<TSideReader>(std::move(stream), name);
    }
    // The key fields, of one kind on both sides; the identity column is no column of the target's rows.
    const TField* identity = dm.TablesMemData.FindField(QStringLiteral("IndentityFieldName"));
    const QString identityName = identity && !identity->IsNull() ? identity->AsString() : QString();
    TKeyOrder order;
    std::vector<int> keys[2];
    for (int i = 0; i < KeyFieldCount(spec); ++i) {
      const QString name = KeyFieldName(spec, i);
      const TField* f[2];
      for (TSide side : {sdSource, sdTarget}) {
        f[side] = reader[side]->Template().FindField(name);
        if (!f[side] || f[side]->Index() == 0 || !TMemData::CanStore(f[side]->DataType) || f[side]->FieldName == identityName)
          throw TNotStreamed{QStringLiteral("the key field \"%1\" is not a column of both sides").arg(name)};
        keys[side].push_back(f[side]->Index());
      }
      const TStorageKind kind = f[sdSource]->StorageKind();
      if (kind != f[sdTarget]->StorageKind() || (kind != skInt64 && kind != skText))
        throw TNotStreamed{QStringLiteral("the key field \"%1\" is no whole number or text of one kind on both sides").arg(name)};
      order.Kinds.push_back(kind);
    }
    for (TSide side : {sdSource, sdTarget}) reader[side]->SetKey(keys[side], &order);

    TLineBlocks* head = &out;
    if (!out.CanRewind()) {
      updates.emplace();
      head = &*updates;
    }
    inserts.emplace();
    deletes.emplace();
    TPartRouting routing{head, &*inserts, &*deletes};
    summary = TCliItemSummary();
    TCliItemOptions partOptions = options;
    partOptions.AllowKeyProblems = false;
    qint64 rows = 0;
    for (;;) {
      reader[sdSource]->Fill();
      reader[sdTarget]->Fill();
      // The part ends at the smaller of the last keys read of the sides that have more to come.
      const TMemData* bound = nullptr;
      int boundRow = -1;
      const std::vector<int>* boundKeys = nullptr;
      for (TSide side : {sdSource, sdTarget}) {
        if (reader[side]->Ended()) continue;
        const auto [t, r] = reader[side]->LastRow();
        if (!bound || order.Compare(*t, r, keys[side], *bound, boundRow, *boundKeys) < 0) {
          bound = t;
          boundRow = r;
          boundKeys = &keys[side];
        }
      }
      const bool last = bound == nullptr;
      std::unique_ptr<TMemData> part[2];
      for (TSide side : {sdSource, sdTarget}) part[side] = reader[side]->Take(bound, boundRow, bound ? *boundKeys : keys[side]);
      const qint64 partRows = qint64(part[sdSource]->RecordCount()) + part[sdTarget]->RecordCount();
      dm.CloseBoth();
      job.View.DemoSteps.clear();
      dm.SupplyRows(sdSource, sql[sdSource], std::move(part[sdSource]));
      dm.SupplyRows(sdTarget, sql[sdTarget], std::move(part[sdTarget]));
      job.OpenSide(sdSource);
      job.OpenSide(sdTarget);
      routing.Group = -1;
      const TCliItemSummary s = job.RunLoadedItem(
          mode, [&routing](QString&& line) { routing.Line(std::move(line)); }, partOptions,
          [&routing](TStatementGroup group) { routing.Group = group; });
      if (routing.First) summary.Name = s.Name;
      routing.First = false;
      summary.Inserts += s.Inserts;
      summary.Updates += s.Updates;
      summary.Deletes += s.Deletes;
      summary.Different += s.Different;
      summary.TargetOnly += s.TargetOnly;
      rows += partRows;
      ReportJobProgress(summary.Name + QStringLiteral(": rows compared"), rows);
      if (last) break;
    }
    reader[sdSource].reset();
    reader[sdTarget].reset();
    if (updates) updates->MoveTo(out);
    inserts->MoveTo(out);
    deletes->MoveTo(out);
    dm.CloseBoth();
    return true;
  } catch (const TNotStreamed& e) {
    whyNot = e.Why;
  } catch (const EqbJobStopped&) {
    // Stopped on request: nothing of the item stays, and the command ends.
    reader[sdSource].reset();
    reader[sdTarget].reset();
    dm.CloseBoth();
    throw;
  } catch (const ECliError& e) {
    whyNot = e.Message();
  } catch (const std::exception& e) {
    whyNot = CliOneLine(QString::fromLocal8Bit(e.what()));
  }
  // Back to where the item began: nothing of it written, nothing of it held.
  reader[sdSource].reset();
  reader[sdTarget].reset();
  dm.CloseBoth();
  dm.SupplyRows(sdSource, QString(), nullptr);
  dm.SupplyRows(sdTarget, QString(), nullptr);
  out.Rewind(start);
  job.Scope.Dialogs.ClearUnanswered();
  job.Scope.Dialogs.ClearMessages();
  job.View.DemoSteps.clear();
  job.View.KeyProblemTexts.clear();
  return false;
}
