// The in-memory table: numbering, fields, cursor, bookmarks, editing and events, Locate,
// sorting, copies sharing storage, observers, lookup and calculated fields, filtering.

#include "Source/Data/MemLocator_RV.h"
#include "Source/Data/MemData_RV.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/System/Errors_RV.h"

#include <QTemporaryDir>
#include <QtTest>
#include <thread>

namespace {

// Records what a table tells its views.
class TRecorder : public TMemDataObserver {
public:
  // Each notification the table sends is kept as one short text in arrival order, so a test can
  // compare the whole sequence with one QStringList. observersHearPreciseChanges shows that the
  // row numbers passed are zero-based positions in the visible order: a cursor on the second row
  // reads "cursor 1".
  QStringList Calls;
  void DataSetChanged() override { Calls << QStringLiteral("changed"); }
  // The first row and the count are both recorded, so one call that covers two rows ("inserted 2
  // 2") can be told apart from two calls that cover one row each.
  void RowsInserted(int first, int count) override { Calls << QStringLiteral("inserted %1 %2").arg(first).arg(count); }
  void RowsRemoved(int first, int count) override { Calls << QStringLiteral("removed %1 %2").arg(first).arg(count); }
  void RowChanged(int row) override { Calls << QStringLiteral("row %1").arg(row); }
  void CursorMoved(int row) override { Calls << QStringLiteral("cursor %1").arg(row); }
};

// A table with Id (integer) and Name (string), rows appended through the edit buffer.
std::unique_ptr<TMemData> MakeTable(const QList<QPair<int, QString>>& rows = {}) {
  // The table name "T" appears in error texts that tests match, such as "read-only table T".
  // AddField puts each field after the automatic RecId field at index 0, so Id is field 1 and Name
  // is field 2 in every table built here.
  auto t = std::make_unique<TMemData>(QStringLiteral("T"));
  t->AddField(QStringLiteral("Id"), ftInteger);
  t->AddField(QStringLiteral("Name"), ftString, 30);
  t->Open();
  for (const auto& [id, name] : rows) {
    t->Append();
    t->FieldByName(QStringLiteral("Id")).SetValue(id);
    // A null QString leaves Name unset, so a pair such as {5, QString()} stores NULL, and Column
    // shows it as "<null>" instead of an empty text.
    if (!name.isNull()) t->FieldByName(QStringLiteral("Name")).SetValue(name);
    t->Post();
  }
  return t;
}

// RecIdAt is read over the visible rows in view order. A sort or a filter therefore changes this
// list even though the RecIds themselves stay the same.
QList<int> RecIds(const TMemData& t) {
  QList<int> ids;
  for (int r = 0; r < t.RecordCount(); ++r) ids << t.RecIdAt(r);
  return ids;
}

// The field index is looked up once. NULL cells are mapped to "<null>" so that a NULL and an empty
// text give different strings when lists are compared.
QStringList Column(const TMemData& t, const QString& field) {
  QStringList values;
  const int f = t.FieldByName(field).Index();
  for (int r = 0; r < t.RecordCount(); ++r) values << (t.IsNullAt(r, f) ? QStringLiteral("<null>") : t.DisplayTextAt(r, f));
  return values;
}

// Returns the message of an Exception thrown by the call, or an empty string when the call returns
// normally. An empty result therefore means the call succeeded. Exceptions of other types are not
// caught and still propagate out.
template <typename F>
QString ErrorOf(F call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QString();
}

}  // namespace

class TestMemData : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // RecIds come from a counter kept by the table. Three appended rows get 1, 2 and 3. Deleting
  // RecId 2 and appending gives 4, not 2. The writer's row then takes 5. After Close and Open the
  // first new row starts again at 1.
  void recIdNumbersRowsInAppendOrder() {
    auto t = MakeTable({{10, "a"}, {20, "b"}, {30, "c"}});
    QCOMPARE(RecIds(*t), QList<int>({1, 2, 3}));
    t->SetRecNo(2);
    t->Delete();
    t->Append();
    t->Post();
    QCOMPARE(RecIds(*t), QList<int>({1, 3, 4}));  // numbers are never reused
    {
      // A TMemDataWriter draws from the same counter as Append. Its row lands at position 3, after
      // RecIds 1, 3 and 4, and gets RecId 5. The writer is scoped so that its rows are in place
      // before the next check.
      TMemDataWriter writer(*t);
      writer.BeginRow();
      writer.EndRow();
    }
    QCOMPARE(t->RecIdAt(3), 5);
    // A value written to the RecId field, field 0, is refused with EDatabaseError.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->Fields(0).SetValue(99));
    // Close drops every row. In recIdNumbersRowsInAppendOrder only the row appended after Open is
    // left, and its RecId is 1.
    t->Close();
    t->Open();
    t->Append();
    t->Post();
    QCOMPARE(RecIds(*t), QList<int>({1}));
  }

  // Rows copied in by CopyFromDataSet are numbered afresh. The three survivors of RecIds 2, 3 and
  // 4 become 1, 2 and 3 in the copy. A clone made with rows keeps 2, 3 and 4, and its next append
  // takes 5.
  void copiesNumberTheirOwnRowsClonesKeepThem() {
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}});
    t->First();
    t->Delete();  // RecIds 2, 3, 4 remain
    // With false the clone gets the fields but no rows. It is opened here before CopyFromDataSet
    // appends the source's visible rows.
    auto copy = t->Clone(QStringLiteral("Copy"), false);
    copy->Open();
    copy->CopyFromDataSet(*t);
    QCOMPARE(RecIds(*copy), QList<int>({1, 2, 3}));
    QCOMPARE(Column(*copy, "Name"), QStringList({"b", "c", "d"}));
    // With true the clone already holds the rows and their RecIds, so it is read without calling
    // Open.
    auto clone = t->Clone(QStringLiteral("Snapshot"), true);
    QCOMPARE(RecIds(*clone), QList<int>({2, 3, 4}));
    QCOMPARE(Column(*clone, "Name"), QStringList({"b", "c", "d"}));
    clone->Append();
    clone->Post();
    QCOMPARE(clone->RecIdAt(3), 5);
  }

  void fieldTypes_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    // Each row holds a field type, its name as FieldTypeName must write it, and the storage kind
    // it maps to. skNone marks a type the table cannot store. The size check against
    // FieldTypeCount keeps this list and that count in step.
    const QList<std::tuple<int, const char*, int>> rows = {
        {ftUnknown, "ftUnknown", skNone},
        {ftString, "ftString", skText},
        {ftSmallint, "ftSmallint", skInt64},
        {ftInteger, "ftInteger", skInt64},
        {ftWord, "ftWord", skInt64},
        {ftBoolean, "ftBoolean", skBool},
        {ftFloat, "ftFloat", skDouble},
        {ftCurrency, "ftCurrency", skDouble},
        {ftBCD, "ftBCD", skDecimal},
        {ftDate, "ftDate", skTimeStamp},
        {ftTime, "ftTime", skTimeStamp},
        {ftDateTime, "ftDateTime", skTimeStamp},
        {ftBytes, "ftBytes", skBlob},
        {ftVarBytes, "ftVarBytes", skBlob},
        {ftAutoInc, "ftAutoInc", skInt64},
        {ftBlob, "ftBlob", skBlob},
        {ftMemo, "ftMemo", skText},
        {ftGraphic, "ftGraphic", skBlob},
        {ftFmtMemo, "ftFmtMemo", skText},
        {ftParadoxOle, "ftParadoxOle", skBlob},
        {ftDBaseOle, "ftDBaseOle", skBlob},
        {ftTypedBinary, "ftTypedBinary", skBlob},
        {ftCursor, "ftCursor", skNone},
        {ftFixedChar, "ftFixedChar", skText},
        {ftWideString, "ftWideString", skText},
        {ftLargeint, "ftLargeint", skInt64},
        {ftADT, "ftADT", skNone},
        {ftArray, "ftArray", skNone},
        {ftReference, "ftReference", skNone},
        {ftDataSet, "ftDataSet", skNone},
        {ftOraBlob, "ftOraBlob", skNone},
        {ftOraClob, "ftOraClob", skNone},
        {ftVariant, "ftVariant", skNone},
        {ftInterface, "ftInterface", skNone},
        {ftIDispatch, "ftIDispatch", skNone},
        {ftGuid, "ftGuid", skText},
        {ftTimeStamp, "ftTimeStamp", skTimeStamp},
        {ftFMTBcd, "ftFMTBcd", skDecimal},
        {ftFixedWideChar, "ftFixedWideChar", skText},
        {ftWideMemo, "ftWideMemo", skText},
    };
    QCOMPARE(rows.size(), FieldTypeCount);
    for (const auto& [type, name, kind] : rows) QTest::newRow(name) << type << QString::fromLatin1(name) << kind;
  }

  // The predicates are checked against the storage kind. CanStore must hold for every kind except
  // skNone. IsTextFieldType must hold only for skText. IsNumericFieldType must hold for skInt64,
  // skDouble and skDecimal. A storable type must also make a working field whose row, posted with
  // nothing set, reads NULL.
  void fieldTypes() {
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(int, kind);
    const TFieldType t = TFieldType(type);
    QCOMPARE(FieldTypeName(t), name);
    QCOMPARE(int(StorageKindOf(t)), kind);
    QCOMPARE(TMemData::CanStore(t), kind != skNone);
    QCOMPARE(IsTextFieldType(t), kind == skText);
    QCOMPARE(IsNumericFieldType(t), kind == skInt64 || kind == skDouble || kind == skDecimal);
    TMemData table(QStringLiteral("Types"));
    if (kind == skNone) {
      // AddField raises for a type of kind skNone, and the message has to contain the type's name,
      // for example "ftCursor".
      QVERIFY(ErrorOf([&] { table.AddField(QStringLiteral("F"), t); }).contains(name));
      return;
    }
    table.AddField(QStringLiteral("F"), t);
    table.Open();
    table.Append();
    table.Post();
    // Index 1 is the new field, because RecId takes index 0 even in a table built without
    // MakeTable.
    QVERIFY(table.IsNullAt(0, 1));
  }

  // MakeTable adds two fields but the count is 3, because of the read-only RecId at index 0.
  // Look-ups ignore case, so "NAME" finds Name. Name is the table name followed by the field name:
  // "T" plus "Name" gives "TName". Adding "name" again clashes, and RecId cannot be removed.
  void fieldsAreFoundByNameWithoutCase() {
    auto t = MakeTable();
    QCOMPARE(t->FieldCount(), 3);
    QCOMPARE(t->Fields(0).FieldName, QStringLiteral("RecId"));
    QVERIFY(t->Fields(0).ReadOnly);
    QCOMPARE(t->FindField(QStringLiteral("NAME")), &t->Fields(2));
    QCOMPARE(t->Fields(2).Name, QStringLiteral("TName"));
    QCOMPARE(t->FindField(QStringLiteral("Nope")), nullptr);
    QVERIFY(ErrorOf([&] { t->FieldByName(QStringLiteral("Nope")); }).contains(QStringLiteral("'Nope' not found")));
    QVERIFY(!ErrorOf([&] { t->AddField(QStringLiteral("name"), ftString); }).isEmpty());
    QVERIFY(!ErrorOf([&] { t->RemoveField(QStringLiteral("RecId")); }).isEmpty());
  }

  // A status field and a field that is none may share a name: name look-ups give the other field,
  // FindStatusField the status field; a copy fills each from its own kind, and only data fields
  // can clash with each other.
  void statusAndDataFieldOfOneName() {
    TMemData source(QStringLiteral("S"));
    TField& status = source.AddField(QStringLiteral("Del"), ftBoolean);
    // StatusTag marks this field as a status field. That mark is what lets the next field, "del",
    // take the same name without a clash.
    status.Tag = TField::StatusTag;
    TField& data = source.AddField(QStringLiteral("del"), ftInteger);
    QCOMPARE(source.FindField(QStringLiteral("DEL")), &data);
    QCOMPARE(&source.FieldByName(QStringLiteral("Del")), &data);
    QCOMPARE(source.FindStatusField(QStringLiteral("del")), &status);
    QCOMPARE(source.FindStatusField(QStringLiteral("Other")), nullptr);
    // A second data field of the same name ignoring case clashes with "del", even though the
    // status field "Del" did not.
    QVERIFY(!ErrorOf([&] { source.AddField(QStringLiteral("DEL"), ftString); }).isEmpty());
    source.Open();
    source.Append();
    status.SetValue(true);
    data.SetValue(7);
    source.Post();

    TMemData copy(QStringLiteral("C"));
    copy.AddField(QStringLiteral("Del"), ftBoolean).Tag = TField::StatusTag;
    copy.AddField(QStringLiteral("Del"), ftInteger);
    // The copy pairs status with status and data with data by name. The status value true lands in
    // field 1 and the data value 7 in field 2.
    copy.CopyFromDataSet(source);
    QCOMPARE(copy.BoolAt(0, 1), true);
    QCOMPARE(copy.Int64At(0, 2), 7);
    TMemData withoutStatus(QStringLiteral("W"));
    withoutStatus.AddField(QStringLiteral("Del"), ftBoolean).Tag = TField::StatusTag;
    withoutStatus.AddField(QStringLiteral("Del"), ftInteger);
    // The second argument lists names to leave out; it is empty here
    // (copyMatchesFieldsByNameAndConverts passes one name). The third argument true leaves the
    // status field unfilled, so column 1 reads NULL while the data field is still copied.
    withoutStatus.CopyFromDataSet(source, {}, true);
    QVERIFY(withoutStatus.IsNullAt(0, 1));
    QCOMPARE(withoutStatus.Int64At(0, 2), 7);
    // A status field never takes a data column of its name (a query's columns, say).
    TMemData query(QStringLiteral("Q"));
    query.AddField(QStringLiteral("DEL"), ftBoolean);
    query.Open();
    query.Append();
    query.Fields(1).SetValue(true);
    query.Post();
    TMemData rows(QStringLiteral("R"));
    rows.AddField(QStringLiteral("Del"), ftBoolean).Tag = TField::StatusTag;
    // The query's "DEL" is a data field, so the status field "Del" of rows receives nothing and
    // stays NULL.
    rows.CopyFromDataSet(query);
    QVERIFY(rows.IsNullAt(0, 1));
    // Removing by position takes exactly that field.
    copy.Close();
    // Position 1 is the status field. Once it is removed, the data field moves to index 1 with Tag
    // 0, and no status field of that name remains.
    copy.RemoveFieldAt(1);
    QCOMPARE(copy.FieldCount(), 2);
    QCOMPARE(copy.Fields(1).Tag, 0);
    QCOMPARE(copy.FindStatusField(QStringLiteral("Del")), nullptr);
  }

  // A field added to an open table reads NULL in the rows that already exist. Removing Id shifts
  // Extra from index 3 to 2. The TField reference stays usable, and its Index() follows the new
  // position, which the final DoubleAt(1, 2) relies on.
  void fieldsAddedAndRemovedOnAnOpenTable() {
    auto t = MakeTable({{1, "a"}, {2, "b"}});
    TField& extra = t->AddField(QStringLiteral("Extra"), ftFloat);
    QVERIFY(t->IsNullAt(1, extra.Index()));
    t->RemoveField(QStringLiteral("Id"));
    QCOMPARE(extra.Index(), 2);
    QCOMPARE(Column(*t, "Name"), QStringList({"a", "b"}));
    t->Last();
    t->Edit();
    extra.SetValue(2.5);
    t->Post();
    QCOMPARE(t->DoubleAt(1, 2), 2.5);
  }

  // RecNo is 1-based, and it is 0 on an empty table, where Bof and Eof both hold. MoveBy clamps at
  // the ends. From row 2, moving by -5 sets Bof on row 1, and moving by 10 sets Eof on row 3. Last
  // also sets Eof on a non-empty table.
  void cursorMovesLikeADataSet() {
    auto t = MakeTable();
    QVERIFY(t->Bof() && t->Eof() && t->IsEmpty());
    QCOMPARE(t->RecNo(), 0);
    t->Next();
    QVERIFY(t->Eof());
    t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
    QStringList seen;
    // The loop ends on the third row with Eof set, so RecNo is still 3 and not one past the last
    // row.
    for (t->First(); !t->Eof(); t->Next()) seen << t->FieldByName(QStringLiteral("Name")).AsString();
    QCOMPARE(seen, QStringList({"a", "b", "c"}));
    QCOMPARE(t->RecNo(), 3);
    t->Prior();
    QCOMPARE(t->RecNo(), 2);
    QVERIFY(!t->Bof() && !t->Eof());
    t->MoveBy(-5);
    QVERIFY(t->Bof());
    QCOMPARE(t->RecNo(), 1);
    t->MoveBy(10);
    QVERIFY(t->Eof());
    QCOMPARE(t->RecNo(), 3);
    t->SetRecNo(2);
    QCOMPARE(t->FieldByName(QStringLiteral("Id")).AsLargeInt(), 2);
    t->Last();
    QVERIFY(t->Eof() && !t->Bof());
  }

  // A bookmark is a QString that stays tied to one row. Taken on RecNo 2 (Id 1, "a"), it still
  // finds "a" after a sort by Id and an insert in front of it. Deleting that row invalidates it,
  // and GotoBookmark on it then raises EDatabaseError.
  void bookmarksSurviveSortsInsertsAndDeletes() {
    auto t = MakeTable({{3, "c"}, {1, "a"}, {2, "b"}});
    t->SetRecNo(2);
    const QString mark = t->Bookmark();
    t->SetSortedField(QStringLiteral("Id"));
    t->First();
    t->Insert();
    t->FieldByName(QStringLiteral("Id")).SetValue(0);
    t->Post();
    QVERIFY(t->BookmarkValid(mark));
    t->GotoBookmark(mark);
    QCOMPARE(t->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("a"));
    t->Delete();
    QVERIFY(!t->BookmarkValid(mark));
    QVERIFY(!t->BookmarkValid(QStringLiteral("junk")));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->GotoBookmark(mark));
  }

  // AfterScroll is assigned after Append's own move, and it is the only scroll event seen until
  // Post. Post fires AfterPost but not AfterScroll. The second half shows that Edit fires no
  // insert events, and that First's scroll comes before AfterEdit.
  void appendPostFiresEventsInOrder() {
    auto t = MakeTable({{1, "a"}});
    QStringList events;
    t->BeforeInsert = [&](TMemData&) { events << "BeforeInsert"; };
    // OnNewRecord may write fields of the new buffer. The Name it sets is visible before Post,
    // while Id, which it does not set, stays NULL.
    t->OnNewRecord = [&](TMemData& d) {
      events << "OnNewRecord";
      d.FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("new"));
    };
    t->AfterInsert = [&](TMemData&) { events << "AfterInsert"; };
    t->AfterEdit = [&](TMemData&) { events << "AfterEdit"; };
    t->AfterPost = [&](TMemData& d) { events << QStringLiteral("AfterPost %1").arg(d.RecNo()); };
    t->AfterScroll = [&](TMemData&) { events << "AfterScroll"; };
    t->Append();
    QCOMPARE(t->State(), dsInsert);
    QCOMPARE(t->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("new"));
    QVERIFY(t->FieldByName(QStringLiteral("Id")).IsNull());
    // The text "7" is converted to the integer field's type, so Int64At reads 7 after Post.
    t->FieldByName(QStringLiteral("Id")).SetValue(QStringLiteral("7"));
    t->Post();
    QCOMPARE(events, QStringList({"BeforeInsert", "OnNewRecord", "AfterInsert", "AfterScroll", "AfterPost 2"}));
    QCOMPARE(t->State(), dsBrowse);
    // Cell readers take a zero-based row and a field index. Row 1 is the appended row, and field 1
    // is Id.
    QCOMPARE(t->Int64At(1, 1), 7);
    QCOMPARE(t->RecIdAt(1), 2);
    events.clear();
    t->First();
    t->Edit();
    t->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("edited"));
    QCOMPARE(t->DisplayTextAt(0, 2), QStringLiteral("a"));  // not stored before Post
    t->Post();
    QCOMPARE(events, QStringList({"AfterScroll", "AfterEdit", "AfterPost 1"}));
    QCOMPARE(Column(*t, "Name"), QStringList({"edited", "new"}));
  }

  // Insert puts the new row before the cursor row. It takes position 2 and RecId 4. Sorting by
  // RecId moves "x" to the end. An empty field name removes the sort and brings back the stored
  // order a, x, b, c, not RecId order.
  void insertGoesBeforeTheCurrentRow() {
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
    t->SetRecNo(2);
    t->Insert();
    t->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("x"));
    t->Post();
    QCOMPARE(Column(*t, "Name"), QStringList({"a", "x", "b", "c"}));
    QCOMPARE(t->RecNo(), 2);
    QCOMPARE(RecIds(*t), QList<int>({1, 4, 2, 3}));
    t->SetSortedField(QStringLiteral("RecId"));
    QCOMPARE(Column(*t, "Name"), QStringList({"a", "b", "c", "x"}));
    t->SetSortedField(QString());
    QCOMPARE(Column(*t, "Name"), QStringList({"a", "x", "b", "c"}));
  }

  void cancelAndMovingAwayFromTheBuffer() {
    auto t = MakeTable({{1, "a"}, {2, "b"}});
    t->Append();
    t->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("dropped"));
    // Cancel drops the appended row entirely, so the count stays 2.
    t->Cancel();
    QCOMPARE(t->RecordCount(), 2);
    t->First();
    t->Edit();
    t->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("zz"));
    t->Cancel();
    QCOMPARE(t->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("a"));
    // Moving the cursor posts a modified buffer and drops an untouched one.
    t->Edit();
    t->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("posted"));
    t->Next();
    QCOMPARE(t->State(), dsBrowse);
    QCOMPARE(Column(*t, "Name"), QStringList({"posted", "b"}));
    // Nothing was set in the appended buffer, so moving away with First drops it instead of
    // posting an empty row.
    t->Append();
    t->First();
    QCOMPARE(t->RecordCount(), 2);
  }

  // The AfterScroll counter is reset after SetRecNo, which scrolls by itself, so that only the
  // scroll caused by Delete is counted: exactly one. After the delete the cursor rests on the
  // following row, "c".
  void deleteRemovesTheRowAndKeepsTheCursorNear() {
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
    int scrolls = 0;
    t->AfterScroll = [&](TMemData&) { ++scrolls; };
    t->SetRecNo(2);
    scrolls = 0;
    t->Delete();
    QCOMPARE(scrolls, 1);
    QCOMPARE(Column(*t, "Name"), QStringList({"a", "c"}));
    QCOMPARE(t->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("c"));
    t->Delete();  // the last row: the cursor goes to the new last row and Eof is set
    QVERIFY(t->Eof());
    QCOMPARE(t->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("a"));
    t->Delete();
    QVERIFY(t->IsEmpty());
    QVERIFY(t->FieldByName(QStringLiteral("Name")).IsNull());
    // Delete on an empty table raises a message containing "empty" instead of doing nothing.
    QVERIFY(ErrorOf([&] { t->Delete(); }).contains(QStringLiteral("empty")));
  }

  // The writer fills 5000 rows with Id i and RecId i + 1. The loop keeps every fifth row, and it
  // calls Next only when it keeps one, because Delete already moves the cursor to the following
  // row. Deleting the last row sets Eof, which ends the loop.
  void deletingInALoopVisitsEveryRow() {
    auto t = MakeTable();
    {
      TMemDataWriter writer(*t);
      for (int i = 0; i < 5000; ++i) {
        writer.BeginRow();
        writer.SetInt64(1, i);
        writer.EndRow();
      }
    }
    // Deletes enough rows to make the table drop the dead ones from its storage.
    t->First();
    while (!t->Eof()) {
      if (t->FieldByName(QStringLiteral("Id")).AsLargeInt() % 5 != 0) t->Delete();
      else t->Next();
    }
    // 1000 rows remain: Ids 0, 5, and so on up to 4995. The last has RecId 4995 + 1 = 4996. Id
    // 2500 is the 500th kept row after Id 0, so Locate puts the cursor on RecNo 501.
    QCOMPARE(t->RecordCount(), 1000);
    QCOMPARE(t->Int64At(999, 1), 4995);
    QCOMPARE(t->RecIdAt(999), 4996);
    QVERIFY(t->Locate(QStringLiteral("Id"), 2500));
    QCOMPARE(t->RecNo(), 501);
    QVERIFY(!t->Locate(QStringLiteral("Id"), 2501));
    t->SetRecNo(10);
    // The bookmark is taken after the many deletes and is used after an append. A bookmark has to
    // survive however the table rearranges its stored rows.
    const QString mark = t->Bookmark();
    t->Append();
    t->Post();
    t->GotoBookmark(mark);
    QCOMPARE(t->RecNo(), 10);
  }

  void readOnlyTableRefusesEdits() {
    auto t = MakeTable({{1, "a"}});
    t->SetReadOnly(true);
    // Each entry point is called through a member-function pointer, and each must raise with the
    // table's name. State() must stay dsBrowse, so no refused call leaves an edit buffer open.
    for (auto edit : {&TMemData::Append, &TMemData::Insert, &TMemData::Edit, &TMemData::Delete})
      QVERIFY(ErrorOf([&] { (t.get()->*edit)(); }).contains(QStringLiteral("read-only table T")));
    QCOMPARE(t->State(), dsBrowse);
    t->SetReadOnly(false);
    // A read-only field is a matter for views: the program still writes it.
    t->FieldByName(QStringLiteral("Name")).ReadOnly = true;
    t->Edit();
    t->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("set"));
    t->Post();
    QCOMPARE(t->DisplayTextAt(0, 2), QStringLiteral("set"));
    // The table is back in browse state after Post, so SetValue raises "not in edit" even though
    // the value is a valid one.
    QVERIFY(ErrorOf([&] { t->FieldByName(QStringLiteral("Name")).SetValue(1); }).contains(QStringLiteral("not in edit")));
    t->Edit();
    QVERIFY(
        ErrorOf([&] { t->FieldByName(QStringLiteral("Id")).SetValue(QStringLiteral("abc")); }).contains(QStringLiteral("'Id'")));
  }

  // Fields 1 to 7 follow the order they were added after RecId. Each SetValue gives a value of a
  // different type from the field's, so every row of checks below is a conversion.
  void valuesConvertToTheFieldType() {
    TMemData t(QStringLiteral("V"));
    t.AddField(QStringLiteral("I"), ftLargeint);
    t.AddField(QStringLiteral("D"), ftFloat);
    t.AddField(QStringLiteral("B"), ftBoolean);
    t.AddField(QStringLiteral("S"), ftString);
    t.AddField(QStringLiteral("N"), ftBCD);
    t.AddField(QStringLiteral("T"), ftDateTime);
    t.AddField(QStringLiteral("X"), ftBlob);
    t.Open();
    t.Append();
    // The spaces around the text are ignored. 9000000000 does not fit in 32 bits and must still
    // read back as a qlonglong.
    t.FieldByName("I").SetValue(QStringLiteral(" 9000000000 "));
    t.FieldByName("D").SetValue(3);
    t.FieldByName("B").SetValue(QStringLiteral("True"));
    t.FieldByName("S").SetValue(2.5);
    t.FieldByName("N").SetValue(QStringLiteral("-0012.3400"));
    // TimeStampAt keeps all nine fraction digits, 123456789 nanoseconds. The QDateTime view drops
    // what lies below a millisecond, so it reads 123 ms.
    t.FieldByName("T").SetValue(QStringLiteral("2026-03-01 13:45:00.123456789"));
    t.FieldByName("X").SetValue(QByteArray("\0\1", 2));
    t.Post();
    QCOMPARE(t.Int64At(0, 1), 9000000000LL);
    QCOMPARE(t.ValueAt(0, 1).metaType().id(), int(QMetaType::LongLong));
    QCOMPARE(t.DoubleAt(0, 2), 3.0);
    QCOMPARE(t.BoolAt(0, 3), true);
    QCOMPARE(t.DisplayTextAt(0, 3), QStringLiteral("True"));
    QCOMPARE(t.TextAt(0, 4).toString(), QStringLiteral("2.5"));
    QCOMPARE(t.TextAt(0, 5).toString(), QStringLiteral("-0012.3400"));  // decimals keep their text
    QCOMPARE(t.TimeStampAt(0, 6).Fraction, 123456789u);
    QCOMPARE(t.ValueAt(0, 6).toDateTime(), QDateTime(QDate(2026, 3, 1), QTime(13, 45, 0, 123)));
    QCOMPARE(t.BytesAt(0, 7), QByteArray("\0\1", 2));
    t.Edit();
    // Every non-text field refuses "abc". S is left out of the list because a text field accepts
    // it.
    for (const char* bad : {"I", "D", "B", "N", "T"})
      QVERIFY2(!ErrorOf([&] { t.FieldByName(bad).SetValue(QStringLiteral("abc")); }).isEmpty(), bad);
    t.FieldByName("I").SetValue(QString());  // empty text clears a number
    t.FieldByName("S").SetValue(QString());  // but is an empty text in a text field
    t.Post();
    QVERIFY(t.IsNullAt(0, 1));
    QVERIFY(!t.IsNullAt(0, 4));
  }

  // recNo is the 1-based row the search must land on, or 0 when nothing matches. Composite keys
  // pass their field names joined by ";" and their values as a QVariantList in the same order.
  void locate_data() {
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QVariant>("values");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<int>("recNo");  // 0: not found
    QTest::newRow("integer") << "Id" << QVariant(3) << false << 3;
    QTest::newRow("integer given as text") << "Id" << QVariant(QStringLiteral("3")) << false << 3;
    QTest::newRow("integer given as double") << "Id" << QVariant(3.0) << false << 3;
    QTest::newRow("not a number") << "Id" << QVariant(QStringLiteral("x3")) << false << 0;
    QTest::newRow("text exact") << "Name" << QVariant(QStringLiteral("Beta")) << false << 2;
    QTest::newRow("text exact other case") << "Name" << QVariant(QStringLiteral("beta")) << false << 0;
    QTest::newRow("text case-insensitive") << "Name" << QVariant(QStringLiteral("bETA")) << true << 2;
    QTest::newRow("non-ASCII case-insensitive") << "Name" << QVariant(QStringLiteral("ÄRGER")) << true << 4;
    // Code is a text field holding "12" in row 1 and "012" in row 2. The number 12 matches only
    // row 1, so the number is compared as its text, not as a numeric value.
    QTest::newRow("text field by number") << "Code" << QVariant(12) << false << 1;
    // Decimal cells compare by value, not by their stored text. "12.5" finds the stored "12.50",
    // and -0.25 finds "-.250".
    QTest::newRow("decimal by value") << "Amount" << QVariant(QStringLiteral("12.5")) << false << 1;
    QTest::newRow("decimal by double") << "Amount" << QVariant(-0.25) << false << 3;
    QTest::newRow("date") << "Day" << QVariant(QDate(2026, 3, 1)) << false << 2;
    QTest::newRow("date as text") << "Day" << QVariant(QStringLiteral("2026-03-01")) << false << 2;
    QTest::newRow("composite") << "Id;Name" << QVariant(QVariantList{4, QStringLiteral("Ärger")}) << false << 4;
    QTest::newRow("composite one differs") << "Id;Name" << QVariant(QVariantList{3, QStringLiteral("Ärger")}) << false << 0;
    QTest::newRow("composite case-insensitive") << "Name;Id" << QVariant(QVariantList{QStringLiteral("ALPHA"), 1}) << true << 1;
    // A NULL search value matches nothing, even though row 5 holds NULL in Name and in every field
    // after Id.
    QTest::newRow("NULL never matches a NULL") << "Name" << QVariant() << false << 0;
    QTest::newRow("NULL in a composite key") << "Id;Name" << QVariant(QVariantList{5, QVariant()}) << false << 0;
    QTest::newRow("row with NULL found by its other field") << "Id" << QVariant(5) << false << 5;
    // RecIds equal the append order here, so the text "4" finds RecNo 4. RecId 9 is past the five
    // rows and finds nothing.
    QTest::newRow("RecId") << "RecId" << QVariant(QStringLiteral("4")) << false << 4;
    QTest::newRow("RecId beyond the last") << "RecId" << QVariant(9) << false << 0;
    QTest::newRow("RecId with another field") << "RecId;Id" << QVariant(QVariantList{2, 2}) << false << 2;
  }

  void locate() {
    QFETCH(QString, fields);
    QFETCH(QVariant, values);
    QFETCH(bool, caseInsensitive);
    QFETCH(int, recNo);
    TMemData t(QStringLiteral("L"));
    t.AddField(QStringLiteral("Id"), ftInteger);
    t.AddField(QStringLiteral("Name"), ftWideString);
    t.AddField(QStringLiteral("Code"), ftString);
    t.AddField(QStringLiteral("Amount"), ftBCD);
    t.AddField(QStringLiteral("Day"), ftDate);
    t.Open();
    // Row 5 has every field but Id NULL, and row 4 leaves Code, Amount and Day NULL, which gives
    // the NULL cases above their rows. Fields(f + 1) skips RecId.
    const QList<QVariantList> rows = {
        {1, QStringLiteral("Alpha"), QStringLiteral("12"), QStringLiteral("12.50"), QDate(2026, 1, 1)},
        {2, QStringLiteral("Beta"), QStringLiteral("012"), QStringLiteral("3"), QDate(2026, 3, 1)},
        {3, QStringLiteral("Gamma"), QStringLiteral("x"), QStringLiteral("-.250"), QVariant()},
        {4, QStringLiteral("Ärger"), QVariant(), QVariant(), QVariant()},
        {5, QVariant(), QVariant(), QVariant(), QVariant()},
    };
    for (const QVariantList& row : rows) {
      t.Append();
      for (int f = 0; f < row.size(); ++f) t.Fields(f + 1).SetValue(row[f]);
      t.Post();
    }
    // The cursor starts on row 5, which no expected match uses, so a failed search can be told
    // apart from a success that happens to stay put.
    t.SetRecNo(5);
    // TLocateOptions is built from its first member only, the case-insensitive flag.
    const bool found = t.Locate(fields, values, TLocateOptions{caseInsensitive});
    QCOMPARE(found, recNo > 0);
    QCOMPARE(t.RecNo(), recNo > 0 ? recNo : 5);  // a failed search leaves the cursor alone
    // The same again after the first search built its index, and without moving the cursor.
    QCOMPARE(t.LocateRow(fields, values, TLocateOptions{caseInsensitive}), recNo - 1);
  }

  // With equal keys the first row in the current view wins. Unsorted, "a" is first met on RecNo 2.
  // After sorting by Name the order is 2, 4, 1, 3, which keeps stored order among equal names, so
  // "b" now finds Id 1.
  void locateFindsTheFirstVisibleOfEqualRows() {
    auto t = MakeTable({{1, "b"}, {2, "a"}, {3, "b"}, {4, "a"}});
    QVERIFY(t->Locate(QStringLiteral("Name"), QStringLiteral("a")));
    QCOMPARE(t->RecNo(), 2);
    t->SetSortedField(QStringLiteral("Name"));
    QCOMPARE(Column(*t, "Id"), QStringList({"2", "4", "1", "3"}));
    QVERIFY(t->Locate(QStringLiteral("Name"), QStringLiteral("b")));
    QCOMPARE(t->FieldByName(QStringLiteral("Id")).AsLargeInt(), 1);
  }

  void locateFollowsWrites() {
    auto t = MakeTable({{1, "a"}, {2, "b"}});
    // An explicit index on Id and the index Locate builds for Name must both follow the edit
    // below, where Name changes from b to c and Id from 2 to 20 in one Post.
    t->AddIndex(QStringLiteral("Id"));
    QVERIFY(t->Locate(QStringLiteral("Name"), QStringLiteral("b")));
    t->Edit();
    t->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("c"));
    t->FieldByName(QStringLiteral("Id")).SetValue(20);
    t->Post();
    QVERIFY(!t->Locate(QStringLiteral("Name"), QStringLiteral("b")));
    QVERIFY(t->Locate(QStringLiteral("Name"), QStringLiteral("c")));
    QVERIFY(!t->Locate(QStringLiteral("Id"), 2));
    QVERIFY(t->Locate(QStringLiteral("Id"), 20));
    {
      TMemDataWriter writer(*t);
      for (int i = 100; i < 2100; ++i) {
        writer.BeginRow();
        writer.SetInt64(1, i);
        writer.SetText(2, QString::number(i));
        writer.EndRow();
      }
    }
    // Two rows come before the writer's rows, so Id i sits at zero-based position i - 100 + 2 = i
    // - 98. For example, Id 100 is at row 2.
    for (int i = 100; i < 2100; ++i)
      QCOMPARE(t->LocateRow(QStringLiteral("Id;Name"), QVariantList{i, QString::number(i)}), i - 98);
    t->First();
    t->Delete();
    QVERIFY(!t->Locate(QStringLiteral("Name"), QStringLiteral("a")));
    // Deleting the first row, "a", moves every later row up by one, so Id 100 is now at row 1.
    QCOMPARE(t->LocateRow(QStringLiteral("Id"), 100), 1);
  }

  // Sorting puts a posted row by its key and keeps the cursor on it. Appending Id 4 lands it on
  // RecNo 4. Editing Id 1 to 9 moves that row to RecNo 5. With the sort removed, the stored order
  // shows again: 3, 9, 2, 5, 4.
  void sortedFieldKeepsRowsInOrder() {
    auto t = MakeTable({{3, "c"}, {1, "a"}, {2, "b"}, {5, QString()}});
    t->SetSortedField(QStringLiteral("Id"));
    QCOMPARE(Column(*t, "Id"), QStringList({"1", "2", "3", "5"}));
    t->Append();
    t->FieldByName(QStringLiteral("Id")).SetValue(4);
    t->Post();
    QCOMPARE(Column(*t, "Id"), QStringList({"1", "2", "3", "4", "5"}));
    QCOMPARE(t->RecNo(), 4);  // the cursor stays on the posted row
    t->First();
    t->Edit();
    t->FieldByName(QStringLiteral("Id")).SetValue(9);
    t->Post();
    QCOMPARE(Column(*t, "Id"), QStringList({"2", "3", "4", "5", "9"}));
    QCOMPARE(t->RecNo(), 5);
    t->SetSortedField(QStringLiteral("Name"));  // NULL first, then by text
    QCOMPARE(Column(*t, "Name"), QStringList({"<null>", "<null>", "a", "b", "c"}));
    t->SetSortedField(QString());
    QCOMPARE(Column(*t, "Id"), QStringList({"3", "9", "2", "5", "4"}));
    QVERIFY(ErrorOf([&] { t->SetSortedField(QStringLiteral("Missing")); }).contains(QStringLiteral("Missing")));
  }

  // Both the copy filled by CopyFromDataSet and the clone start by sharing the column storage of
  // fields 1 and 2 with the original. The checks that follow show that a write unshares only the
  // column it touches, and only in the table that writes it.
  void copiesShareStorageUntilWritten() {
    auto t = MakeTable({{1, "a"}, {2, QString()}, {3, "c"}});
    auto copy = t->Clone(QStringLiteral("Copy"), false);
    copy->Open();
    copy->CopyFromDataSet(*t);
    auto clone = t->Clone(QStringLiteral("Clone"), true);
    for (int f = 1; f < 3; ++f) {
      QVERIFY(copy->SharesStorage(f, *t, f));
      QVERIFY(clone->SharesStorage(f, *t, f));
    }
    copy->SetRecNo(2);
    copy->Edit();
    copy->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("copy"));
    copy->Post();
    // The copy wrote Name (field 2), so only that column stops being shared. Id (field 1) is still
    // shared, and the original and the clone still see NULL in row 2.
    QVERIFY(!copy->SharesStorage(2, *t, 2));
    QVERIFY(copy->SharesStorage(1, *t, 1));
    QCOMPARE(Column(*copy, "Name"), QStringList({"a", "copy", "c"}));
    QCOMPARE(Column(*t, "Name"), QStringList({"a", "<null>", "c"}));
    QCOMPARE(Column(*clone, "Name"), QStringList({"a", "<null>", "c"}));
    // And the other way: the original writes, the copies keep their values.
    t->First();
    t->Edit();
    t->FieldByName(QStringLiteral("Id")).SetValue(QVariant());
    t->Post();
    t->Append();
    t->Post();
    // The original set Id to NULL and appended a row, yet the copy and the clone still read 1, 2,
    // 3. A write through either side leaves the other's values as they were.
    QCOMPARE(Column(*t, "Id"), QStringList({"<null>", "2", "3", "<null>"}));
    QCOMPARE(Column(*copy, "Id"), QStringList({"1", "2", "3"}));
    QCOMPARE(Column(*clone, "Id"), QStringList({"1", "2", "3"}));
    auto second = t->Clone(QStringLiteral("Second"), true);
    second->Last();
    second->Delete();  // deleting writes no column
    QVERIFY(second->SharesStorage(2, *t, 2));
    QCOMPARE(t->RecordCount(), 4);
    QCOMPARE(second->RecordCount(), 3);
  }

  // The target already holds one row, so the two copied rows come after it, giving three rows with
  // RecIds 1 to 3. The source is sorted by Id, so the copied order is "7" and then "x".
  void copyMatchesFieldsByNameAndConverts() {
    TMemData source(QStringLiteral("S"));
    source.AddField(QStringLiteral("Id"), ftString);
    source.AddField(QStringLiteral("Status"), ftBoolean).Tag = 555;
    source.AddField(QStringLiteral("Only"), ftInteger);
    source.Open();
    for (const char* id : {"7", "x"}) {
      source.Append();
      source.FieldByName("Id").SetValue(QString::fromLatin1(id));
      source.FieldByName("Status").SetValue(true);
      source.Post();
    }
    source.SetSortedField(QStringLiteral("Id"));
    TMemData target(QStringLiteral("T"));
    target.AddField(QStringLiteral("ID"), ftInteger);
    target.AddField(QStringLiteral("Status"), ftBoolean);
    target.AddField(QStringLiteral("Own"), ftString);
    target.Open();
    target.Append();
    target.Post();
    // The exclusion list matches names without case, so "status" keeps Status out and the target's
    // Status stays NULL. Target ID receives source Id by name ignoring case. Own has no source
    // field, and Only has no target field.
    target.CopyFromDataSet(source, {QStringLiteral("status")});
    QCOMPARE(target.RecordCount(), 3);
    QCOMPARE(RecIds(target), QList<int>({1, 2, 3}));
    // A value that will not convert becomes NULL in the copy instead of raising, as "x" does here
    // for the integer field ID.
    QCOMPARE(Column(target, "ID"), QStringList({"<null>", "7", "<null>"}));  // "x" is no integer
    QCOMPARE(Column(target, "Status"), QStringList({"<null>", "<null>", "<null>"}));
    QCOMPARE(Column(target, "Own"), QStringList({"<null>", "<null>", "<null>"}));
  }

  // The calls, in order: Last gives "cursor 1"; the posted append gives "inserted 2 1" and "cursor
  // 2"; SetRecNo(2) gives "cursor 1"; the posted edit gives "row 1" and "cursor 1"; Delete gives
  // "removed 1 1" and "cursor 1". The writer's two rows come as one "inserted 2 2", with no cursor
  // call.
  void observersHearPreciseChanges() {
    auto t = MakeTable({{1, "a"}, {2, "b"}});
    TRecorder rec;
    t->AddObserver(&rec);
    t->Last();
    t->Append();
    t->Post();
    t->SetRecNo(2);
    t->Edit();
    t->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("B"));
    t->Post();
    t->Delete();
    {
      TMemDataWriter writer(*t);
      writer.BeginRow();
      writer.EndRow();
      writer.BeginRow();
      writer.EndRow();
    }
    QCOMPARE(rec.Calls, QStringList({"cursor 1", "inserted 2 1", "cursor 2", "cursor 1", "row 1", "cursor 1", "removed 1 1",
                                     "cursor 1", "inserted 2 2"}));
    // After RemoveObserver the recorder hears nothing more, not even a cursor move.
    t->RemoveObserver(&rec);
    rec.Calls.clear();
    t->First();
    QVERIFY(rec.Calls.isEmpty());
  }

  // DisableControls counts its calls, so two calls need two EnableControls. While suspended no
  // observer call is made. When rows changed, the final EnableControls sends one DataSetChanged
  // instead of replaying each change.
  void disableControlsNests() {
    auto t = MakeTable({{1, "a"}, {2, "b"}});
    TRecorder rec;
    t->AddObserver(&rec);
    t->DisableControls();
    t->DisableControls();
    t->Append();
    t->Post();
    t->First();
    t->EnableControls();
    QVERIFY(t->ControlsDisabled());
    t->Delete();
    QVERIFY(rec.Calls.isEmpty());
    t->EnableControls();
    QVERIFY(!t->ControlsDisabled());
    QCOMPARE(rec.Calls, QStringList({"changed"}));
    // Only the cursor moved while suspended: the views hear of the cursor, once.
    rec.Calls.clear();
    t->DisableControls();
    // After the earlier delete, two rows remain with the cursor on row 0. Two Next calls end on
    // row 1, the last, so the single notification on resume is "cursor 1".
    t->Next();
    t->Next();
    t->EnableControls();
    QCOMPARE(rec.Calls, QStringList({"cursor 1"}));
    rec.Calls.clear();
    // The count does not go below zero or stay unbalanced: the third EnableControls sends nothing,
    // and the table remains enabled.
    t->EnableControls();  // one too many changes nothing
    QVERIFY(rec.Calls.isEmpty());
  }

  void lookupFieldsShowTheOtherTablesValue() {
    TMemData kinds(QStringLiteral("Kinds"));
    kinds.AddField(QStringLiteral("KindID"), ftInteger);
    kinds.AddField(QStringLiteral("Group"), ftString);
    kinds.AddField(QStringLiteral("DisplayText"), ftString);
    kinds.Open();
    // KindID 6 occurs twice, in groups "g" and "h". A lookup on Kind alone takes the first match,
    // "Real", while a lookup on Kind;Grp with 6 and "h" reaches "Other".
    for (const auto& [id, group, text] :
         QList<std::tuple<int, QString, QString>>{{7, "g", "Possible"}, {6, "g", "Real"}, {6, "h", "Other"}}) {
      kinds.Append();
      kinds.FieldByName("KindID").SetValue(id);
      kinds.FieldByName("Group").SetValue(group);
      kinds.FieldByName("DisplayText").SetValue(text);
      kinds.Post();
    }
    // The lookup table's cursor is put on its last row so that the later check can show that
    // lookups leave it at RecNo 3.
    kinds.Last();
    TMemData items(QStringLiteral("Items"));
    items.AddField(QStringLiteral("Kind"), ftInteger);
    items.AddField(QStringLiteral("Grp"), ftString);
    TField& lookup = items.AddField(QStringLiteral("KindLookup"), ftString, 25);
    lookup.FieldKind = fkLookup;
    lookup.KeyFields = QStringLiteral("Kind");
    lookup.LookupDataSet = &kinds;
    lookup.LookupKeyFields = QStringLiteral("KindID");
    lookup.LookupResultField = QStringLiteral("DisplayText");
    TField& both = items.AddField(QStringLiteral("ByBoth"), ftString);
    both.FieldKind = fkLookup;
    both.KeyFields = QStringLiteral("Kind;Grp");
    both.LookupDataSet = &kinds;
    both.LookupKeyFields = QStringLiteral("KindID;Group");
    both.LookupResultField = QStringLiteral("DisplayText");
    both.LookupCache = true;
    items.Open();
    for (const QVariantList& row : QList<QVariantList>{{6, "h"}, {7, "g"}, {8, "g"}, {QVariant(), "g"}}) {
      items.Append();
      items.FieldByName("Kind").SetValue(row[0]);
      items.FieldByName("Grp").SetValue(row[1]);
      // The lookup is computed over the edit buffer before Post. Kind 8 and a NULL Kind find no
      // key row and give an invalid QVariant, which Column later shows as "<null>".
      QCOMPARE(lookup.Value(), row[0] == 7   ? QVariant(QStringLiteral("Possible"))
                               : row[0] == 6 ? QVariant(QStringLiteral("Real"))
                                             : QVariant());
      items.Post();
    }
    QCOMPARE(Column(items, "KindLookup"), QStringList({"Real", "Possible", "<null>", "<null>"}));
    QCOMPARE(Column(items, "ByBoth"), QStringList({"Other", "Possible", "<null>", "<null>"}));
    QCOMPARE(kinds.RecNo(), 3);  // the lookup table's cursor did not move
    // Writing a lookup field raises with "lookup" in the message. Cancel then leaves the Edit
    // buffer so the table is back in browse state.
    QVERIFY(ErrorOf([&] {
              items.Edit();
              lookup.SetValue(QStringLiteral("x"));
            }).contains(QStringLiteral("lookup")));
    items.Cancel();
    // Locate searches the looked-up values: "Possible" is shown for Kind 7 in row 2.
    QVERIFY(items.Locate(QStringLiteral("KindLookup"), QStringLiteral("Possible")));
    QCOMPARE(items.RecNo(), 2);
  }

  // Close drops the two rows made by MakeTable, so after Open the table holds only the row
  // appended here. That is why Column yields the single value "42".
  void calculatedFieldsAreComputedWhenRead() {
    auto t = MakeTable({{2, "a"}, {5, "b"}});
    TField& twice = t->AddField(QStringLiteral("Twice"), ftInteger);
    twice.FieldKind = fkCalculated;
    int calls = 0;
    int factor = 2;
    t->OnCalcFields = [&](TMemData& d) {
      ++calls;
      const QVariant id = d.FieldByName(QStringLiteral("Id")).Value();
      if (id.isValid()) d.FieldByName(QStringLiteral("Twice")).SetValue(id.toLongLong() * factor);
    };
    t->Close();
    t->Open();
    t->Append();
    t->FieldByName(QStringLiteral("Id")).SetValue(21);
    // OnCalcFields runs over the edit buffer, so 21 * 2 = 42 is visible before Post.
    QCOMPARE(twice.Value().toInt(), 42);  // computed over the edit buffer
    t->Post();
    QCOMPARE(Column(*t, "Twice"), QStringList({"42"}));
    calls = 0;
    t->First();
    QCOMPARE(twice.AsLargeInt(), 42);
    QCOMPARE(twice.AsLargeInt(), 42);
    // Reading the field twice after one fetch calls the handler once. Fetching the row again with
    // First runs it anew, so the changed factor gives 21 * 3 = 63.
    QCOMPARE(calls, 1);  // once per row fetched
    factor = 3;
    t->First();  // fetched again: calculated again
    QCOMPARE(twice.AsLargeInt(), 63);
    // Outside OnCalcFields a calculated field refuses writes, with "calculated" in the message.
    QVERIFY(ErrorOf([&] {
              t->Edit();
              twice.SetValue(1);
            }).contains(QStringLiteral("calculated")));
    t->Cancel();
  }

  // Filtering starts only with SetFiltered(true). RecordCount, RecNo and LocateRow then see only
  // accepted rows, so Id 2 gives -1. A posted edit or append is filtered at once. Switching the
  // filter off shows all four rows in stored order.
  void filterShowsOnlyAcceptedRows() {
    auto t = MakeTable({{1, "keep"}, {2, "hide"}, {3, "keep"}});
    t->OnFilterRecord = [](TMemData& d) { return d.FieldByName(QStringLiteral("Name")).AsString() != u"hide"; };
    QCOMPARE(t->RecordCount(), 3);  // not filtered until switched on
    t->SetFiltered(true);
    QCOMPARE(Column(*t, "Id"), QStringList({"1", "3"}));
    QCOMPARE(t->RecNo(), 1);
    QCOMPARE(t->LocateRow(QStringLiteral("Id"), 2), -1);
    t->Last();
    t->Edit();
    t->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("hide"));
    t->Post();
    QCOMPARE(Column(*t, "Id"), QStringList({"1"}));
    t->Append();
    t->FieldByName(QStringLiteral("Id")).SetValue(4);
    t->Post();
    QCOMPARE(Column(*t, "Id"), QStringList({"1", "4"}));
    t->SetFiltered(false);
    QCOMPARE(Column(*t, "Id"), QStringList({"1", "2", "3", "4"}));
  }

  void writerDropsAnUnfinishedRow() {
    auto t = MakeTable({{1, "a"}});
    // The writer is destroyed while the exception leaves the try block. The finished row (Id 2,
    // Name NULL) stays, and the half-written row holding "half" is dropped.
    try {
      TMemDataWriter writer(*t);
      writer.BeginRow();
      writer.SetInt64(1, 2);
      writer.EndRow();
      writer.BeginRow();
      writer.SetText(2, u"half");
      // SetValue converts like a field does, so text in the integer Id raises EDatabaseError
      // naming 'Id'. The QFAIL line is reached only if no exception is raised.
      writer.SetValue(1, QStringLiteral("not a number"));
      QFAIL("the writer accepted text in an integer field");
    } catch (const EDatabaseError& e) {
      QVERIFY(e.Message().contains(QStringLiteral("'Id'")));
    }
    QCOMPARE(Column(*t, "Name"), QStringList({"a", "<null>"}));
    QCOMPARE(Column(*t, "Id"), QStringList({"1", "2"}));
    // The table is still usable after the failed row: an ordinary Append and Post add the third
    // row.
    t->Append();
    t->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("next"));
    t->Post();
    QCOMPARE(Column(*t, "Name"), QStringList({"a", "<null>", "next"}));
  }

  void nullMaskAppearsWithTheFirstNull() {
    TMemData t(QStringLiteral("N"));
    t.AddField(QStringLiteral("V"), ftFloat);
    t.Open();
    {
      // The second argument matches the 200 rows written. NULLs fall where i % 67 == 66, which is
      // rows 66 and 133. The 66 rows before the first NULL must still read as not NULL afterwards.
      TMemDataWriter writer(t, 200);
      for (int i = 0; i < 200; ++i) {
        writer.BeginRow();
        if (i % 67 == 66) writer.SetNull(1);
        else writer.SetDouble(1, i);
        writer.EndRow();
      }
    }
    for (int i = 0; i < 200; ++i) {
      QCOMPARE(t.IsNullAt(i, 1), i % 67 == 66);
      if (i % 67 != 66) QCOMPARE(t.DoubleAt(i, 1), double(i));
    }
  }

  void timeStampText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    // An empty "written" means FromIsoText must reject the text. Otherwise it is the text
    // ToIsoText must give for that field type: a date field drops the time, a time field drops the
    // date, and trailing fraction zeros are dropped.
    QTest::addColumn<QString>("written");  // empty: not a time stamp
    QTest::newRow("date") << "2026-03-01" << int(ftDate) << "2026-03-01";
    QTest::newRow("time") << "13:45:00" << int(ftTime) << "13:45:00";
    QTest::newRow("date-time with T") << "2026-03-01T13:45:00.125" << int(ftDateTime) << "2026-03-01 13:45:00.125";
    QTest::newRow("nanoseconds") << "2026-03-01 00:00:01.000000001" << int(ftTimeStamp) << "2026-03-01 00:00:01.000000001";
    QTest::newRow("trailing zeros trimmed") << "2026-03-01 00:00:01.500000" << int(ftTimeStamp) << "2026-03-01 00:00:01.5";
    // A fraction is at most nine digits (nanoseconds), so the tenth digit makes the text invalid
    // even though it is zero.
    QTest::newRow("ten fraction digits") << "2026-03-01 00:00:01.0000000001" << int(ftTimeStamp) << "";
    QTest::newRow("month 13") << "2026-13-01" << int(ftDate) << "";
    QTest::newRow("garbage") << "yesterday" << int(ftDate) << "";
    QTest::newRow("date-time of a date field") << "0987-06-05 04:03:02.01" << int(ftDate) << "0987-06-05";
    // ".000100" keeps its significant digits and loses only the trailing zeros, giving ".0001".
    QTest::newRow("time of a date-time field") << "04:03:02.000100" << int(ftTime) << "04:03:02.0001";
    QTest::newRow("first year, no fraction") << "0001-01-01 00:00:00" << int(ftDateTime) << "0001-01-01 00:00:00";
  }

  // The text of values outside what the parser accepts: a year before zero or past 9999, a fraction
  // of a whole second or more.
  void timeStampTextOfStoredValues() {
    TTimeStamp ts;
    // Year -44 is written with a minus sign and padded to four digits: "-0044".
    ts.Year = -44;
    ts.Month = 3;
    ts.Day = 15;
    QCOMPARE(ts.ToIsoText(ftDate), QString("-0044-03-15"));
    ts.Year = 12345;
    ts.Hour = 7;
    // A fraction of 4000000000 is written as ".4". A five-digit year such as 12345 is written in
    // full.
    ts.Fraction = 4000000000u;
    QCOMPARE(ts.ToIsoText(ftDateTime), QString("12345-03-15 07:00:00.4"));
    // Fraction counts nanoseconds: 1 is written with all nine digits, ".000000001".
    ts.Fraction = 1;
    QCOMPARE(ts.ToIsoText(ftTime), QString("07:00:00.000000001"));
  }

  void timeStampText() {
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(QString, written);
    TTimeStamp ts;
    // FromIsoText's result must agree with whether a written text is expected. ts is formatted
    // only when parsing succeeded.
    QCOMPARE(TTimeStamp::FromIsoText(text, ts), !written.isEmpty());
    if (!written.isEmpty()) QCOMPARE(ts.ToIsoText(TFieldType(type)), written);
  }

  // Columns are stored in blocks of rows: a write or an append copies the block it lands in and
  // no other, and every row reads back right on both sides of block boundaries.
  void largeCopiesShareUntouchedBlocks() {
    const int n = 40000;
    // The writer is given the row count, 40000. Every thousandth row (i % 1000 == 999) gets a NULL
    // Name, and expect rebuilds each original cell from i alone.
    auto t = MakeTable();
    {
      TMemDataWriter writer(*t, n);
      for (int i = 0; i < n; ++i) {
        writer.BeginRow();
        writer.SetInt64(1, i);
        if (i % 1000 == 999) writer.SetNull(2);
        else writer.SetText(2, QStringLiteral("name %1").arg(i));
        writer.EndRow();
      }
    }
    auto clone = t->Clone(QStringLiteral("Clone"), true);
    auto expect = [](int i) { return i % 1000 == 999 ? QStringLiteral("<null>") : QStringLiteral("name %1").arg(i); };
    // Rows on both sides of the first block boundaries, rewritten longer, shorter and NULL.
    const QList<QPair<int, QVariant>> edits = {{16383, QStringLiteral("a much longer text than before")},
                                               {16384, QStringLiteral("s")},
                                               {32767, QVariant()},
                                               {20999, QStringLiteral("was null")}};
    for (const auto& [row, value] : edits) {
      clone->SetRecNo(row + 1);
      clone->Edit();
      clone->FieldByName(QStringLiteral("Name")).SetValue(value);
      clone->Post();
    }
    clone->Append();
    clone->FieldByName(QStringLiteral("Id")).SetValue(-1);
    clone->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("appended"));
    clone->Post();
    const int name = 2;
    // The original must still read every value it was written with, after the clone's edits and
    // append.
    for (int i = 0; i < n; ++i) {
      const QString original = t->IsNullAt(i, name) ? QStringLiteral("<null>") : t->TextAt(i, name).toString();
      QCOMPARE(original, expect(i));
      QCOMPARE(t->Int64At(i, 1), qint64(i));
    }
    QCOMPARE(t->RecordCount(), n);
    QCOMPARE(clone->RecordCount(), n + 1);
    for (int i = 0; i < n; ++i) {
      QString want = expect(i);
      for (const auto& [row, value] : edits)
        if (row == i) want = value.isValid() ? value.toString() : QStringLiteral("<null>");
      const QString got = clone->IsNullAt(i, name) ? QStringLiteral("<null>") : clone->TextAt(i, name).toString();
      QCOMPARE(got, want);
    }
    QCOMPARE(clone->TextAt(n, name).toString(), QStringLiteral("appended"));
    // The appended row is the clone's 40001st, so its RecId is n + 1 = 40001.
    QCOMPARE(clone->RecIdAt(n), n + 1);
    // Still shared: the Id column was never written, the Name column only in a few blocks.
    QVERIFY(clone->SharesStorage(1, *t, 1) == false);  // the append wrote Id
    // A new clone of the original shares the Id column, because the original itself never wrote Id
    // after the writer filled it.
    auto again = t->Clone(QStringLiteral("Again"), true);
    QVERIFY(again->SharesStorage(1, *t, 1));
  }

  // A table sorted or filtered before it is opened places rows appended afterwards at once.
  void openAppliesSortAndFilter() {
    TMemData t(QStringLiteral("S"));
    t.AddField(QStringLiteral("Id"), ftInteger);
    // The sort field, the filter handler and the filter switch are all set before Open. Rows
    // appended afterwards, through Append and through a writer alike, are sorted at once and Id 5
    // is hidden, which leaves 0, 1, 2, 3.
    t.SetSortedField(QStringLiteral("Id"));
    t.OnFilterRecord = [](TMemData& table) { return table.FieldByName(QStringLiteral("Id")).AsLargeInt() != 5; };
    t.SetFiltered(true);
    t.Open();
    for (int id : {3, 1, 5, 2}) {
      t.Append();
      t.FieldByName(QStringLiteral("Id")).SetValue(id);
      t.Post();
    }
    {
      TMemDataWriter writer(t);
      writer.BeginRow();
      writer.SetInt64(1, 0);
      writer.EndRow();
    }
    QCOMPARE(Column(t, "Id"), QStringList({"0", "1", "2", "3"}));
  }

  // Repeated tells whether a key is carried by more than one visible row, whatever the rows'
  // order; a NULL key is carried by none.
  void locatorTellsRepeatedKeys() {
    // After the edit, the search table's Ids are 5, 1, 5, 2, NULL, and the third row is named
    // "hide".
    auto search = MakeTable({{5, "a"}, {1, "b"}, {5, "hide"}, {2, "c"}, {0, "d"}});
    search->SetRecNo(5);
    search->Edit();
    search->FieldByName(QStringLiteral("Id")).Clear();
    search->Post();
    auto keys = MakeTable({{1, "x"}, {5, "y"}, {2, "z"}, {9, "w"}});
    const int id = search->FieldByName(QStringLiteral("Id")).Index();
    // The locator compares the search table's fields at the given indexes with the key table's
    // fields at the given indexes. Repeated(k) asks about key row k. Of the key Ids 1, 5, 2 and 9,
    // only 5 is held by two visible search rows, and 9 is held by none.
    TMemLocator locator(*search, {id}, *keys, {keys->FieldByName(QStringLiteral("Id")).Index()});
    QVERIFY(locator.Usable());
    QCOMPARE(locator.Repeated(0), false);
    QCOMPARE(locator.Repeated(1), true);
    QCOMPARE(locator.Repeated(2), false);
    QCOMPARE(locator.Repeated(3), false);
    // A locator may search a table for its own rows. Row 4 has a NULL Id, which counts as carried
    // by no row, while row 2's Id 5 is carried twice.
    TMemLocator self(*search, {id}, *search, {id});
    QCOMPARE(self.Repeated(4), false);  // NULL
    QCOMPARE(self.Repeated(2), true);
    // A row the filter hides does not count.
    search->OnFilterRecord = [](TMemData& d) { return d.FieldByName(QStringLiteral("Name")).AsString() != u"hide"; };
    search->SetFiltered(true);
    // The locator was built before the filter, yet it follows it. With the second 5 hidden, key 5
    // is no longer repeated.
    QCOMPARE(locator.Repeated(1), false);
  }

  void locatorFindsTheKeyOfAnotherTable_data() {
    QTest::addColumn<QString>("fields");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<QList<int>>("expected");  // per key row: the row found, -1 none
    // The key rows are (2, "b"), (7, "x"), (1, "ABC") and (NULL, NULL), and the search rows are
    // (1, "abc"), (2, "b"), (1, "second"). Key Id 1 finds the first search row with Id 1, row 0.
    // "ABC" finds "abc" only without case, and the pair (1, "ABC") never matches exactly.
    QTest::newRow("integer key") << "Id" << false << QList<int>({1, -1, 0, -1});
    QTest::newRow("text key exact") << "Name" << false << QList<int>({1, -1, -1, -1});
    QTest::newRow("text key without case") << "Name" << true << QList<int>({1, -1, 0, -1});
    QTest::newRow("integer and text") << "Id;Name" << false << QList<int>({1, -1, -1, -1});
  }

  void locatorFindsTheKeyOfAnotherTable() {
    QFETCH(QString, fields);
    QFETCH(bool, caseInsensitive);
    QFETCH(QList<int>, expected);
    auto search = MakeTable({{1, "abc"}, {2, "b"}, {1, "second"}});
    auto keys = MakeTable({{2, "b"}, {7, "x"}, {1, "ABC"}, {0, QString()}});
    keys->SetRecNo(4);
    keys->Edit();
    keys->FieldByName(QStringLiteral("Id")).Clear();  // a NULL key matches nothing
    keys->Post();
    std::vector<int> searchFields, keyFields;
    for (const QString& name : fields.split(QLatin1Char(';'))) {
      searchFields.push_back(search->FieldByName(name).Index());
      keyFields.push_back(keys->FieldByName(name).Index());
    }
    // The search fields and the key fields are paired by position. Find returns a zero-based
    // search row, or -1.
    TMemLocator locator(*search, searchFields, *keys, keyFields, TLocateOptions{caseInsensitive});
    QVERIFY(locator.Usable());
    for (int row = 0; row < keys->RecordCount(); ++row) QCOMPARE(locator.Find(row), expected[row]);
    // Writes after the first search are followed: a key changed, a row appended, the index dropped.
    search->SetRecNo(2);
    search->Edit();
    search->FieldByName(QStringLiteral("Id")).SetValue(7);
    search->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("x"));
    search->Post();
    // Search row 1 became (7, "x"), so key row 1 now finds it under every key choice, while key
    // row 0, (2, "b"), loses its only match.
    QCOMPARE(locator.Find(1), 1);
    QCOMPARE(locator.Find(0), -1);
    search->AddField(QStringLiteral("Extra"), ftInteger);  // drops the indexes
    search->Append();
    search->FieldByName(QStringLiteral("Id")).SetValue(2);
    search->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("b"));
    search->Post();
    // The appended (2, "b") is search row 3, found although the indexes were dropped and rebuilt
    // around it.
    QCOMPARE(locator.Find(0), 3);
    // Fields of different kinds cannot be prepared.
    TMemLocator mixed(*search, {search->FieldByName(QStringLiteral("Id")).Index()}, *keys,
                      {keys->FieldByName(QStringLiteral("Name")).Index()});
    // An integer field paired with a text field makes the locator unusable instead of comparing
    // them.
    QVERIFY(!mixed.Usable());
  }

  // A frozen table refuses every change and every cursor move, and its readers build nothing: a
  // search that needs an index not built before raises. Nothing of the table changed; after Thaw
  // (as often as Freeze) the same call works.
  void frozenTableRefusesChanges_data() {
    QTest::addColumn<QString>("call");
    // Each name chooses one branch of the run lambda in frozenTableRefusesChanges. A name without
    // a branch reaches QFAIL there.
    for (const char* call : {"Append", "Edit", "Delete", "Next", "First", "SetRecNo", "Locate", "SetSortedField", "SetFiltered",
                             "Close", "AddField", "SetBoolAt", "SetBoolsAt", "Writer", "AddIndex", "SetReadOnly",
                             "LocateRow needing an index", "TextAt of a number", "calculated value"})
      QTest::newRow(call) << QString::fromLatin1(call);
  }

  void frozenTableRefusesChanges() {
    QFETCH(QString, call);
    auto t = MakeTable({{3, "c"}, {1, "a"}, {2, "b"}});
    t->AddField(QStringLiteral("Flag"), ftBoolean);  // closed fields may be added to an open table with no values yet
    t->AddField(QStringLiteral("Calc"), ftInteger).FieldKind = fkCalculated;
    t->OnCalcFields = [](TMemData& table) {
      table.FieldByName(QStringLiteral("Calc")).SetValue(table.FieldByName(QStringLiteral("Id")).AsLargeInt() * 10);
    };
    // Sorted by Id the rows read 1, 2, 3, so the checks inside run expect "c" at row 2, the text
    // "1" in row 0 and Calc 2 * 10 = 20 in row 1.
    t->SetSortedField(QStringLiteral("Id"));  // a view of its own: the map to visible rows is built by Freeze
    t->SetRecNo(2);
    const int flag = t->FieldByName(QStringLiteral("Flag")).Index();
    // Three set flags for SetBoolsAt, one per row starting at row 0.
    const qint8 values[] = {1, 1, 1};
    auto run = [&] {
      if (call == "Append") t->Append();
      else if (call == "Edit") t->Edit();
      else if (call == "Delete") t->Delete();
      else if (call == "Next") t->Next();
      else if (call == "First") t->First();
      else if (call == "SetRecNo") t->SetRecNo(3);
      else if (call == "Locate") t->Locate(QStringLiteral("Id"), 3);
      else if (call == "SetSortedField") t->SetSortedField(QStringLiteral("Name"));
      else if (call == "SetFiltered") t->SetFiltered(true);
      else if (call == "Close") t->Close();
      else if (call == "AddField") t->AddField(QStringLiteral("More"), ftInteger);
      else if (call == "SetBoolAt") t->SetBoolAt(0, flag, true);
      else if (call == "SetBoolsAt") t->SetBoolsAt(flag, 0, values, 3);
      else if (call == "Writer") TMemDataWriter writer(*t);
      else if (call == "AddIndex") t->AddIndex(QStringLiteral("Name"));
      else if (call == "SetReadOnly") t->SetReadOnly(true);
      else if (call == "LocateRow needing an index") QCOMPARE(t->LocateRow(QStringLiteral("Name"), QStringLiteral("c")), 2);
      else if (call == "TextAt of a number")
        QCOMPARE(t->TextAt(0, t->FieldByName(QStringLiteral("Id")).Index()).toString(), QString("1"));
      else if (call == "calculated value") QCOMPARE(t->ValueAt(1, t->FieldByName(QStringLiteral("Calc")).Index()).toInt(), 20);
      else QFAIL("unknown call");
    };
    // The three columns are read before freezing, so the comparison after the thaws can show that
    // the refused call changed no data.
    const QStringList before = Column(*t, "Id") + Column(*t, "Name") + Column(*t, "Flag");
    // Freeze is counted: after two calls, one Thaw leaves the table frozen and the call still
    // fails, and only the second Thaw lets it work.
    t->Freeze();
    t->Freeze();
    QVERIFY(t->Frozen());
    const QString error = ErrorOf(run);
    QVERIFY2(error.contains(QStringLiteral("being read by several threads")), qPrintable(error));
    // The refused call must leave the table open, on RecNo 2, in browse state.
    QVERIFY(t->Active());
    QCOMPARE(t->RecNo(), 2);
    QCOMPARE(t->State(), dsBrowse);
    t->Thaw();
    QVERIFY(t->Frozen());
    QVERIFY(!ErrorOf(run).isEmpty());
    t->Thaw();
    QVERIFY(!t->Frozen());
    QCOMPARE(Column(*t, "Id") + Column(*t, "Name") + Column(*t, "Flag"), before);
    QCOMPARE(ErrorOf(run), QString());
  }

  // While frozen, the readers that need nothing built work: cells, a search on an index built
  // before, a search by RecId, and a prepared locator, also from two threads at once.
  void frozenTablesAreReadOnSeveralThreads() {
    auto search = MakeTable();
    auto keys = MakeTable();
    for (auto* t : {search.get(), keys.get()}) {
      TMemDataWriter writer(*t);
      for (int i = 0; i < 20000; ++i) {
        writer.BeginRow();
        // The search table holds Ids 19999 - i, and the keys hold 2i. Key row k is therefore found
        // exactly when 2k <= 19999, that is for k up to 9999.
        writer.SetInt64(1, t == search.get() ? 19999 - i : i * 2);  // the search table in the opposite order
        writer.SetText(2, QString::number(i));
        writer.EndRow();
      }
    }
    search->SetSortedField(QStringLiteral("Name"));  // visible rows that are not the stored ones
    const int id = search->FieldByName(QStringLiteral("Id")).Index();
    TMemLocator locator(*search, {id}, *keys, {keys->FieldByName(QStringLiteral("Id")).Index()});
    QVERIFY(locator.Usable());
    // Prepare builds what the locator needs before any freeze. The serial FindMany pass gives the
    // results that the two threads must reproduce.
    locator.Prepare();
    std::vector<int> rows(20000), serial(rows.size());
    for (int i = 0; i < int(rows.size()); ++i) rows[size_t(i)] = i;
    locator.FindMany(rows.data(), int(rows.size()), serial.data());
    {
      // The search table is listed twice. After the scope ends it is not frozen, so each listed
      // freeze is undone on destruction.
      const TFrozenTables frozen{search.get(), keys.get(), search.get()};
      QVERIFY(search->Frozen() && keys->Frozen());
      std::vector<int> parallel(rows.size(), -2);
      // The two threads split the 20000 key rows into halves and write to separate parts of
      // parallel, which starts at -2, so a row left unwritten would show.
      std::thread other([&] { locator.FindMany(rows.data(), 10000, parallel.data()); });
      locator.FindMany(rows.data() + 10000, 10000, parallel.data() + 10000);
      other.join();
      QVERIFY(parallel == serial);
      QVERIFY(serial[4] >= 0);
      QCOMPARE(search->LocateRow(QStringLiteral("Id"), 8), serial[4]);  // keys' row 4 has Id 8; the index built before
      // Sorted by Name, "0" comes first, and it is the row with RecId 1, so the search by RecId
      // gives row 0.
      QCOMPARE(search->LocateRow(QStringLiteral("RecId"), 1), 0);  // by RecId (no index): Name "0" comes first
      QCOMPARE(search->TextAt(0, 2).toString(), QString("0"));
    }
    QVERIFY(!search->Frozen() && !keys->Frozen());
    // A locator not prepared before does not build its index while frozen.
    TMemLocator late(*keys, {keys->FieldByName(QStringLiteral("Name")).Index()}, *search,
                     {search->FieldByName(QStringLiteral("Name")).Index()});
    // The late locator searches keys for rows of search. Its first Find would build an index on a
    // frozen table, so it raises instead.
    const TFrozenTables frozen{keys.get()};
    QVERIFY(ErrorOf([&] { late.Find(0); }).contains(QStringLiteral("being read by several threads")));
  }

  // A row being edited cannot be frozen; a table that failed to freeze is not frozen.
  void editedTableIsNotFrozen() {
    auto t = MakeTable({{1, "a"}});
    auto other = MakeTable({{2, "b"}});
    t->Edit();
    QVERIFY(!ErrorOf([&] { t->Freeze(); }).isEmpty());
    QVERIFY(!t->Frozen());
    // Freezing other succeeds before t fails. The failure must leave other unfrozen as well, so a
    // failed TFrozenTables undoes the freezes it had already made.
    QVERIFY(!ErrorOf([&] { const TFrozenTables frozen{other.get(), t.get()}; }).isEmpty());
    QVERIFY(!other->Frozen());
    t->Post();
  }

  void setBoolAtWritesInPlace() {
    TMemData t(QStringLiteral("B"));
    t.AddField(QStringLiteral("Id"), ftInteger);
    t.AddField(QStringLiteral("Flag"), ftBoolean);
    t.Open();
    for (int id : {1, 2, 3}) {
      t.Append();
      t.FieldByName(QStringLiteral("Id")).SetValue(id);
      t.Post();
    }
    int posts = 0;
    t.AfterPost = [&](TMemData&) { ++posts; };
    TRecorder recorder;
    t.AddObserver(&recorder);
    // SetBoolAt takes a zero-based row, a field index and the value. It writes without Edit and
    // Post, so AfterPost never fires, and it sends a single RowChanged ("row 1") to observers.
    t.SetBoolAt(1, 2, true);
    QCOMPARE(recorder.Calls, QStringList({"row 1"}));
    QCOMPARE(Column(t, "Flag"), QStringList({"<null>", "True", "<null>"}));
    QCOMPARE(t.LocateRow(QStringLiteral("Flag"), true), 1);
    // The index on Flag was built by the LocateRow just before, and it follows the in-place write:
    // true is no longer found.
    t.SetBoolAt(1, 2, false);  // followed by the index Locate built
    QCOMPARE(t.LocateRow(QStringLiteral("Flag"), true), -1);
    // Sorted by the flag: the row moves and the cursor stays on it.
    t.SetSortedField(QStringLiteral("Flag"));
    // Sorted by Flag the rows are NULL, NULL, false. Setting the first row true moves it to the
    // end, and the cursor moves with it to the last position.
    t.SetRecNo(1);
    const int recId = t.RecIdAt(0);
    t.SetBoolAt(0, 2, true);
    QCOMPARE(t.RecIdAt(t.RecordCount() - 1), recId);
    QCOMPARE(t.RecIdAt(t.RecNo() - 1), recId);
    QCOMPARE(posts, 0);
    t.RemoveObserver(&recorder);
    t.SetReadOnly(true);
    QVERIFY(!ErrorOf([&] { t.SetBoolAt(0, 2, true); }).isEmpty());
    t.SetReadOnly(false);
    // Field 1 is the integer Id, and SetBoolAt refuses it as not Boolean, just as it refuses a
    // read-only table.
    QVERIFY(!ErrorOf([&] { t.SetBoolAt(0, 1, true); }).isEmpty());  // no Boolean field
  }

  // BoolsAt and RecIdsAt read what IsNullAt, BoolAt and RecIdAt read, also through a sorted or
  // filtered view and across blocks of rows.
  void boolsAtMatchesRowByRow_data() {
    QTest::addColumn<QString>("setup");
    QTest::newRow("append order") << "";
    QTest::newRow("sorted by the flag") << "sorted";
    QTest::newRow("filtered") << "filtered";
  }

  void boolsAtMatchesRowByRow() {
    QFETCH(QString, setup);
    TMemData t;
    t.AddField(QStringLiteral("Flag"), ftBoolean);
    t.AddField(QStringLiteral("N"), ftInteger);
    t.Open();
    {
      // The writer fills 40000 rows: Flag is NULL where i % 7 == 3, true where i % 3 == 0, and
      // false otherwise. N holds i, which the filter variant uses to hide rows with N % 5 == 1.
      TMemDataWriter w(t, 40000);
      for (int i = 0; i < 40000; ++i) {
        w.BeginRow();
        if (i % 7 == 3) w.SetNull(1);
        else w.SetBool(1, i % 3 == 0);
        w.SetInt64(2, i);
        w.EndRow();
      }
    }
    if (setup == "sorted") t.SetSortedField(QStringLiteral("Flag"));
    if (setup == "filtered") {
      t.OnFilterRecord = [](TMemData& d) { return d.FieldByName(QStringLiteral("N")).AsLargeInt() % 5 != 1; };
      t.SetFiltered(true);
    }
    const int n = t.RecordCount();
    // The range starts at row 17 and stops short of the end (n - 30 rows), so both bounds fall
    // inside the view and the reads cross block boundaries.
    const int first = 17, count = n - 30;
    std::vector<qint8> flags(static_cast<size_t>(count));
    std::vector<int> recIds(static_cast<size_t>(count));
    // BoolsAt fills one qint8 per row: -1 for NULL, and 0 or 1 otherwise. RecIdsAt fills the
    // RecIds of the same visible rows.
    t.BoolsAt(1, first, count, flags.data());
    t.RecIdsAt(first, count, recIds.data());
    for (int i = 0; i < count; ++i) {
      const int row = first + i;
      QCOMPARE(flags[size_t(i)], t.IsNullAt(row, 1) ? qint8(-1) : qint8(t.BoolAt(row, 1)));
      QCOMPARE(recIds[size_t(i)], t.RecIdAt(row));
    }
    // A field that stores no Booleans reads through the conversion.
    t.BoolsAt(2, 0, 3, flags.data());
    for (int i = 0; i < 3; ++i) QCOMPARE(flags[size_t(i)], t.IsNullAt(i, 2) ? qint8(-1) : qint8(t.BoolAt(i, 2)));
  }

  void setBoolsAtMatchesRowByRow_data() {
    QTest::addColumn<QString>("setup");
    QTest::newRow("plain, controls disabled") << "disabled";
    QTest::newRow("controls enabled: views hear every row") << "enabled";
    QTest::newRow("sorted by the flag") << "sorted";
    QTest::newRow("indexed by the flag") << "indexed";
  }

  void setBoolsAtMatchesRowByRow() {
    QFETCH(QString, setup);
    auto make = [&] {
      auto t = std::make_unique<TMemData>(QStringLiteral("B"));
      t->AddField(QStringLiteral("Id"), ftInteger);
      t->AddField(QStringLiteral("Flag"), ftBoolean);
      t->Open();
      for (int id = 1; id <= 9; ++id) {
        t->Append();
        t->FieldByName(QStringLiteral("Id")).SetValue(id);
        // Ids 3, 6 and 9 are left NULL. The others get true when even and false when odd.
        if (id % 3) t->FieldByName(QStringLiteral("Flag")).SetValue(id % 2 == 0);
        t->Post();
      }
      if (setup == "sorted") t->SetSortedField(QStringLiteral("Flag"));
      if (setup == "indexed") t->LocateRow(QStringLiteral("Flag"), true);
      return t;
    };
    auto bulk = make(), single = make();
    // A -1 entry leaves the cell as it is. single skips those rows, and bulk must give the same
    // columns, so SetBoolsAt treats -1 as "unchanged" rather than as NULL.
    const std::vector<qint8> values = {1, -1, 0, 0, 1, -1, 1, 0, 1};
    TRecorder bulkCalls, singleCalls;
    bulk->AddObserver(&bulkCalls);
    single->AddObserver(&singleCalls);
    if (setup != "enabled") {
      bulk->DisableControls();
      single->DisableControls();
    }
    // Seven values starting at values[2] are written to rows 2 to 8. The sorted and indexed
    // variants check that rows move and the index follows just as with SetBoolAt one row at a
    // time.
    bulk->SetBoolsAt(2, 2, values.data() + 2, 7);
    for (int row = 2; row < 9; ++row)
      if (values[size_t(row)] >= 0) single->SetBoolAt(row, 2, values[size_t(row)] != 0);
    if (setup != "enabled") {
      bulk->EnableControls();
      single->EnableControls();
    }
    QCOMPARE(Column(*bulk, "Flag"), Column(*single, "Flag"));
    QCOMPARE(Column(*bulk, "Id"), Column(*single, "Id"));
    // Observers must hear from the bulk write exactly what the one-row writes make them hear,
    // whether controls were disabled or not.
    QCOMPARE(bulkCalls.Calls, singleCalls.Calls);
    QCOMPARE(bulk->LocateRow(QStringLiteral("Flag"), true), single->LocateRow(QStringLiteral("Flag"), true));
    // Rows 8 and 9 are asked for, but the table has nine rows (0 to 8), so the call raises.
    QVERIFY(!ErrorOf([&] { bulk->SetBoolsAt(2, 8, values.data(), 2); }).isEmpty());  // past the last row
  }

  // A result longer than the rows read on one thread goes through the two-thread pipeline: it
  // must give the cells that short reads of the same rows give, and report a value that does not
  // fit with the same message.
  void sqliteLongResultMatchesShortReads() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.db"));
    TSqliteConnection db(path, TSqliteConnection::omCreate);
    db.Connect();
    // Row k of the generated table mixes types within each column by k modulo a small number.
    // Column I, for example, gets 8.0 for k = 8 and "  9" for k = 9; both read without error in
    // the whole query below.
    db.ExecSQL(QStringLiteral(
        "CREATE TABLE T (I INTEGER, R REAL, S VARCHAR(20), D DECIMAL(10,2), W TIMESTAMP, B BLOB, X TEXT);"
        "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 10000) "
        "INSERT INTO T SELECT CASE k % 7 WHEN 0 THEN NULL WHEN 1 THEN k * 1.0 WHEN 2 THEN '  ' || k ELSE k END, "
        "CASE k % 5 WHEN 0 THEN NULL WHEN 1 THEN k ELSE k / 3.0 END, "
        "CASE k % 6 WHEN 0 THEN NULL WHEN 1 THEN '' WHEN 2 THEN 'é' || k WHEN 3 THEN k * 2 WHEN 4 THEN k / 4.0 ELSE 'row ' || k END, "
        "CASE k % 4 WHEN 0 THEN k || '.50' WHEN 1 THEN k / 8.0 WHEN 2 THEN k ELSE '1e' || (k % 5) END, "
        "CASE k % 3 WHEN 0 THEN '2026-03-' || printf('%02d', k % 28 + 1) || ' 10:20:30.5' WHEN 1 THEN 2460000.25 + k ELSE 1700000000 + k END, "
        "CASE k % 4 WHEN 0 THEN x'00ff10' WHEN 1 THEN zeroblob(0) WHEN 2 THEN 'text ' || k ELSE k END, "
        "CASE WHEN k % 9 = 0 THEN NULL ELSE printf('%.*c', k % 50, 'x') END "
        "FROM n;"));
    const auto whole = db.OpenQuery(QStringLiteral("SELECT * FROM T"));
    QCOMPARE(whole->RecordCount(), 10000);
    // Numbers in a text and a blob column read as SQLite's text of them (k = 5000, 5001, 5003).
    QCOMPARE(whole->ValueAt(4999, 3).toString(), QStringLiteral("é5000"));
    QCOMPARE(whole->ValueAt(5000, 3).toString(), QStringLiteral("10002"));
    QCOMPARE(whole->BytesAt(5002, 6), QByteArray("5003"));
    QCOMPARE(whole->ValueAt(5002, 1).toLongLong(), 5003);
    for (int first = 1; first <= 10000; first += 1000) {
      // Row w of the whole result is rowid w + 1, so each 1000-row slice compares against rows
      // first - 1 onward, cell by cell and across every field but RecId.
      const auto part = db.OpenQuery(QStringLiteral("SELECT * FROM T WHERE rowid BETWEEN %1 AND %2").arg(first).arg(first + 999));
      QCOMPARE(part->RecordCount(), 1000);
      for (int r = 0; r < 1000; ++r)
        for (int f = 1; f < whole->FieldCount(); ++f) {
          const int w = first - 1 + r;
          QCOMPARE(whole->IsNullAt(w, f), part->IsNullAt(r, f));
          QCOMPARE(whole->ValueAt(w, f), part->ValueAt(r, f));
          // For BLOB columns nullness of the bytes is compared too, since ValueAt alone would not
          // tell a NULL from a zero-length blob made by zeroblob(0).
          if (whole->Fields(f).StorageKind() == skBlob) QCOMPARE(whole->BytesAt(w, f).isNull(), part->BytesAt(r, f).isNull());
        }
    }
    db.ExecSQL(QStringLiteral("UPDATE T SET I = 'abc' WHERE rowid = 9000"));
    const QString error = ErrorOf([&] { db.OpenQuery(QStringLiteral("SELECT * FROM T")); });
    QCOMPARE(error, QStringLiteral("The value \"abc\" of the column \"I\" does not fit its declared type"));
    db.ExecSQL(QStringLiteral("UPDATE T SET I = 2.5 WHERE rowid = 9000"));
    QVERIFY(ErrorOf([&] { db.OpenQuery(QStringLiteral("SELECT * FROM T")); }).contains(QStringLiteral("\"2.5\"")));
  }

  void timeStampConversions() {
    const QDateTime dt(QDate(2024, 2, 29), QTime(23, 59, 58, 7));
    const TTimeStamp ts = TTimeStamp::FromDateTime(dt);
    // Fraction counts nanoseconds: 7 ms is 7000000. Converting back gives the same QDateTime.
    QCOMPARE(ts.Fraction, 7000000u);
    QCOMPARE(ts.ToDateTime(), dt);
    QCOMPARE(TTimeStamp::FromDate(dt.date()).ToDate(), dt.date());
    const TTimeStamp time = TTimeStamp::FromTime(dt.time());
    // A time-only stamp leaves Year at 0, and it still converts back to the same time.
    QCOMPARE(time.Year, qint16(0));
    QCOMPARE(time.ToTime(), dt.time());
    // A stamp built from the date alone has a zero time, so it compares below the same date at
    // 23:59:58.
    QVERIFY(TTimeStamp::FromDate(dt.date()) < ts);
  }
};

QTEST_GUILESS_MAIN(TestMemData)
#include "tst_MemData.moc"
