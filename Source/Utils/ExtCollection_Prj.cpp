#include "Source/Utils/ExtCollection_Prj.h"

#include "Source/Data/MemData_RV.h"

#include <QStringList>

namespace {

enum { fShort = 1, fDisplayText, fNative, fImage, fSameAsNext };

}  // namespace

TExtCollection::TExtCollection() : FFormats(std::make_unique<TMemData>(QStringLiteral("ExtMemData"))) {
  TMemData& t = *FFormats;
  t.AddField(QStringLiteral("Short"), ftString, 20);
  t.AddField(QStringLiteral("DisplayText"), ftString, 30);
  t.AddField(QStringLiteral("RowvaneNativeFormatBoolean"), ftBoolean);
  t.AddField(QStringLiteral("ImageFormatBoolean"), ftBoolean);
  t.AddField(QStringLiteral("SameAsNext"), ftBoolean);
  t.Open();
  struct TRow {
    const char* Short;
    const char* Text;
    bool Image;
  };
  for (const TRow& row :
       {TRow{"SQL", "SQL text files", true}, TRow{"TXT", "Text files", true}, TRow{"XML", "XML files", false}}) {
    t.Append();
    t.Fields(fShort).SetValue(QString::fromLatin1(row.Short));
    t.Fields(fDisplayText).SetValue(QString::fromLatin1(row.Text));
    t.Fields(fNative).SetValue(false);
    t.Fields(fImage).SetValue(row.Image);
    t.Fields(fSameAsNext).SetValue(false);
    t.Post();
  }
  t.First();
}

TExtCollection::~TExtCollection() = default;

TExtCollection& TExtCollection::Instance() {
  static TExtCollection instance;
  return instance;
}

QString TExtCollection::FilterList(bool imageFormatsOnly, bool allFormatsEntry) const {
  const TMemData& t = *FFormats;
  QStringList entries;
  QString allPatterns;
  QString text;  // of the entry being gathered
  QStringList patterns;
  for (int row = 0; row < t.RecordCount(); ++row) {
    if (imageFormatsOnly && !(!t.IsNullAt(row, fImage) && t.BoolAt(row, fImage))) continue;
    const QString pattern = QStringLiteral("*.") + t.DisplayTextAt(row, fShort);
    if (patterns.isEmpty()) text = t.DisplayTextAt(row, fDisplayText);
    patterns << pattern;
    allPatterns += pattern + QLatin1Char(';');
    if (!t.IsNullAt(row, fSameAsNext) && t.BoolAt(row, fSameAsNext)) continue;
    const QString joined = patterns.join(QLatin1Char(';'));
    entries << QStringLiteral("%1 (%2)|%3").arg(text, joined, joined);
    patterns.clear();
  }
  if (!patterns.isEmpty()) {  // the last format taken asked to share the entry of none
    const QString joined = patterns.join(QLatin1Char(';'));
    entries << QStringLiteral("%1 (%2)|%3").arg(text, joined, joined);
  }
  if (allFormatsEntry) entries.prepend(QStringLiteral("All Formats|") + allPatterns);
  return entries.join(QLatin1Char('|'));
}

QString TExtCollection::XMLFilter() {
  return QStringLiteral("%1 (%2)|%3").arg(QStringLiteral("XML files"), QStringLiteral("XML"), QStringLiteral("*.XML"));
}

QString TExtCollection::FilterEntryExtension(const QString& filter, int entry) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  const int index = 2 * entry - 1;
  if (entry < 1 || index >= parts.size()) return QString();
  const QString pattern = parts[index].section(QLatin1Char(';'), 0, 0).trimmed();
  const int dot = pattern.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : pattern.mid(dot);
}
