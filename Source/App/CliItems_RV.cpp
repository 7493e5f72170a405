/*
 * Prints the merge setup items of a project file as tab-separated lines. ItemLine builds one line
 * from an item's fields and flattens any tabs and line breaks inside them. RunItemsCommand opens
 * the project through a job, collects all lines as UTF-8 and writes them to standard output in one
 * write.
 */
#include "Source/App/CliItems_RV.h"

#include "Source/App/CliCommon_RV.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"

#include <QFile>
#include <cstdio>

namespace {

// Tabs, LF and CR become single spaces one for one, so the value keeps its length but cannot split
// a field or a line.
QString OneLineValue(QString value) {
  for (QChar& c : value)
    if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
  return value;
}

}  // namespace

QString ItemLine(int position, bool possible, const QString& name, const QString& keySpec, const QString& table, bool hidden) {
  // For example, ItemLine(3, true, "Orders", "ID", "orders", false) gives
  // "3\tPossible\tOrders\tID\torders\tvisible".
  return QStringList{QString::number(position), possible ? QStringLiteral("Possible") : QStringLiteral("Real"),
                     OneLineValue(name),        OneLineValue(keySpec),
                     OneLineValue(table),       hidden ? QStringLiteral("hidden") : QStringLiteral("visible")}
      .join(QLatin1Char('\t'));
}

namespace {

struct TItemsCommand : TCliCommand {
  TItemsCommand()
      : TCliCommand(QStringLiteral("items"), QStringLiteral("PROJECT.RVP"),
                    QStringLiteral("Lists the merge setup items of the project in project order, one per line, the fields\n"
                                   "separated by tabs:\n"
                                   "  position (from 1), kind (Real or Possible), name, key fields (separated by \";\"),\n"
                                   "  target table, hidden or visible"),
                    QStringLiteral("Exit status: 0 when the list was written, 2 on an error (one line on standard error).\n")) {
    AddPositional(QStringLiteral("PROJECT.RVP"), QStringLiteral("The project file."));
  }
};

}  // namespace

QString ItemsHelp() { return TItemsCommand().Help(); }

int RunItemsCommand(const QStringList& args) {
  TItemsCommand a;
  if (!a.Parse(args)) return csNothing;
  if (a.Positional().size() != 1) throw ECliError(QStringLiteral("items needs exactly one project file (see --help)"));
  TCliJob job;
  const TPrjData& project = job.OpenProject(a.Positional().first());
  QByteArray text;
  for (int i = 0; i < project.Count(); ++i) {
    const TMergeItemBase* item = project.GetItem(i);
    // The position is the item's index plus one, so the first item prints as 1. Any kind other
    // than PossibleMergeItem prints as "Real".
    text += ItemLine(i + 1, item->GetKind() == NodeKind::PossibleMergeItem, item->Name(), item->PrimaryKeySpec(),
                     item->DestTableName(), item->Hidden())
                .toUtf8();
    text += '\n';
  }
  QFile out;
  // The text is written in a single call, and a short write counts as a failure. A project with no
  // items writes nothing and still succeeds.
  if (!out.open(stdout, QIODevice::WriteOnly) || out.write(text) != text.size())
    throw ECliError(QStringLiteral("cannot write to standard output"));
  out.flush();
  return csNothing;
}
