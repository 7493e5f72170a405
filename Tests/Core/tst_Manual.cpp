// The manual ("Rowvane Help.html") and the introduction ("Intro.html") as documents: well-formed
// XHTML that needs nothing outside itself, every internal link landing on an anchor, a table of
// contents that reaches every chapter, command captions that are the program's own, and a
// command-line chapter that describes every command rowvane-cli lists, with its usage line, its
// options and its exit statuses in the words of the program's own help.
#include "Common/CliRun.h"
#include "Library/quenbyUtils.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QtTest>

#ifndef ROWVANE_CLI
#error "ROWVANE_CLI must name the rowvane-cli program"
#endif

namespace {

QString ManualPath() { return QStringLiteral(ROWVANE_SOURCE_DIR "/Doc/Rowvane Help.html"); }
QString IntroPath() { return QStringLiteral(ROWVANE_SOURCE_DIR "/Doc/Intro.html"); }

// What the checks need of a document, gathered in one pass of the XML reader.
struct TDocument {
  QString Error;  // the reader's error with its line; empty when the document is well-formed
  QString Title;
  QStringList Ids;  // every id attribute, in document order (duplicates kept)
  QStringList Hrefs;
  QStringList TocHrefs;  // the links inside the element with the id "toc"
  QStringList ChapterIds;  // the ids of the h2 headings
  QStringList Outside;  // what would load something from outside: src attributes, link/script/img/... elements
  QStringList ActionCaptions;  // the texts of <span class="action">
  int Styles = 0;
  // The text of each chapter (h2 with an id, up to the next h2) and section (h3 with an id, up to
  // the next h2 or h3), its white space simplified.
  QHash<QString, QString> SectionText;
};

TDocument ReadDocument(const QString& path) {
  TDocument doc;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    doc.Error = QStringLiteral("cannot open %1").arg(path);
    return doc;
  }
  QXmlStreamReader xml(&file);
  struct TOpen {
    QString Name;
    bool Toc = false;
    bool Action = false;
    QString Text;
  };
  QList<TOpen> open;
  QString chapter, section;
  QHash<QString, QString> raw;
  const QSet<QString> loaders{QStringLiteral("link"),   QStringLiteral("script"), QStringLiteral("img"),
                              QStringLiteral("iframe"), QStringLiteral("object"), QStringLiteral("embed"),
                              QStringLiteral("audio"),  QStringLiteral("video"),  QStringLiteral("base")};
  const auto addText = [&](const QString& text) {
    for (TOpen& o : open) o.Text += text;
    if (!chapter.isEmpty()) raw[chapter] += text;
    if (!section.isEmpty()) raw[section] += text;
  };
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const QString name = xml.name().toString();
      const QXmlStreamAttributes a = xml.attributes();
      const QString id = a.value(QLatin1String("id")).toString();
      if (!id.isEmpty()) doc.Ids << id;
      if (a.hasAttribute(QLatin1String("src"))) doc.Outside << QStringLiteral("src=\"%1\"").arg(a.value(QLatin1String("src")));
      if (loaders.contains(name)) doc.Outside << QStringLiteral("<%1>").arg(name);
      if (name == QLatin1String("style")) ++doc.Styles;
      const bool inToc = std::any_of(open.begin(), open.end(), [](const TOpen& o) { return o.Toc; });
      if (a.hasAttribute(QLatin1String("href"))) {
        doc.Hrefs << a.value(QLatin1String("href")).toString();
        if (inToc) doc.TocHrefs << doc.Hrefs.last();
      }
      if (name == QLatin1String("h2")) {
        chapter = id;
        section.clear();
        if (!id.isEmpty()) doc.ChapterIds << id;
      } else if (name == QLatin1String("h3")) {
        section = id;
      }
      addText(QStringLiteral(" "));  // element edges separate words
      open.append({name, id == QLatin1String("toc"),
                   name == QLatin1String("span") && a.value(QLatin1String("class")) == QLatin1String("action"), QString()});
    } else if (xml.isEndElement()) {
      const TOpen closed = open.takeLast();
      if (closed.Name == QLatin1String("title")) doc.Title = closed.Text.simplified();
      if (closed.Action) doc.ActionCaptions << closed.Text.simplified();
      addText(QStringLiteral(" "));
    } else if (xml.isCharacters()) {
      addText(xml.text().toString());
    }
  }
  if (xml.hasError())
    doc.Error = QStringLiteral("%1 at line %2, column %3").arg(xml.errorString()).arg(xml.lineNumber()).arg(xml.columnNumber());
  for (auto it = raw.cbegin(); it != raw.cend(); ++it) doc.SectionText.insert(it.key(), it.value().simplified());
  return doc;
}

// A caption as a menu shows it: accelerator ampersands dropped, "&&" shown as "&".
QString Shown(const QString& caption) {
  QString result;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption.at(i) != QLatin1Char('&')) result += caption.at(i);
    else if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) result += caption.at(++i);
  }
  return result;
}

TCliRun Cli(const QStringList& args) { return RunProgram(QStringLiteral(ROWVANE_CLI), args); }

// The commands of "rowvane-cli --help": the first word of each line of the "Commands:" block.
QStringList CommandsOf(const QString& help) {
  QStringList commands;
  bool inBlock = false;
  for (const QString& line : help.split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1String("Commands:"))) {
      inBlock = true;
    } else if (inBlock) {
      if (line.trimmed().isEmpty()) break;
      commands << line.trimmed().section(QLatin1Char(' '), 0, 0);
    }
  }
  return commands;
}

// The paragraph that begins with a line starting with prefix: that line and the ones after it,
// up to an empty line, or with continuationsIndented up to the first line that is not indented.
QString ParagraphOf(const QString& help, const QString& prefix, bool continuationsIndented) {
  const QStringList lines = help.split(QLatin1Char('\n'));
  QStringList taken;
  for (const QString& line : lines) {
    if (taken.isEmpty()) {
      if (line.startsWith(prefix)) taken << line;
      continue;
    }
    if (line.trimmed().isEmpty()) break;
    if (continuationsIndented && !line.startsWith(QLatin1Char(' '))) break;
    taken << line;
  }
  return taken.join(QLatin1Char(' ')).simplified();
}

// The long option names of the "Options:" block, each as it starts its line.
QStringList OptionsOf(const QString& help) {
  static const QRegularExpression optionLine(QStringLiteral("^\\s+(?:-\\w, )?(--[a-z][a-z-]*)"));
  QStringList options;
  bool inBlock = false;
  for (const QString& line : help.split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1String("Options:"))) {
      inBlock = true;
    } else if (inBlock) {
      if (line.trimmed().isEmpty()) break;
      const QRegularExpressionMatch m = optionLine.match(line);
      if (m.hasMatch()) options << m.captured(1);
    }
  }
  return options;
}

}  // namespace

class TestManual : public QObject {
  Q_OBJECT

private:
  TDocument FManual;
  QString FHelp;
  QStringList FCommands;

private Q_SLOTS:
  void initTestCase() {
    FManual = ReadDocument(ManualPath());
    const TCliRun help = Cli({QStringLiteral("--help")});
    QCOMPARE(help.Status, 0);
    FHelp = help.Out;
    FCommands = CommandsOf(FHelp);
    QVERIFY2(FCommands.size() >= 2, qPrintable(FHelp));
  }

  void documentIsSelfContainedXhtml_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("manual") << ManualPath();
    QTest::newRow("introduction") << IntroPath();
  }

  // Parses as XML (so no unbalanced or stray tags), has a title and its own style sheet, loads
  // nothing from outside, and every link is internal and lands on exactly one anchor.
  void documentIsSelfContainedXhtml() {
    QFETCH(QString, path);
    const TDocument doc = ReadDocument(path);
    QVERIFY2(doc.Error.isEmpty(), qPrintable(doc.Error));
    QVERIFY(!doc.Title.isEmpty());
    QCOMPARE(doc.Styles, 1);
    QVERIFY2(doc.Outside.isEmpty(), qPrintable(doc.Outside.join(QLatin1String(", "))));
    QSet<QString> ids;
    for (const QString& id : doc.Ids) {
      QVERIFY2(!ids.contains(id), qPrintable(QStringLiteral("id \"%1\" twice").arg(id)));
      ids << id;
    }
    for (const QString& href : doc.Hrefs) {
      QVERIFY2(href.startsWith(QLatin1Char('#')), qPrintable(QStringLiteral("link outside the document: %1").arg(href)));
      QVERIFY2(ids.contains(href.mid(1)), qPrintable(QStringLiteral("no anchor for %1").arg(href)));
    }
  }

  void contentsReachEveryChapter() {
    QVERIFY2(FManual.Error.isEmpty(), qPrintable(FManual.Error));
    QVERIFY(FManual.ChapterIds.size() > 5);
    for (const QString& id : FManual.ChapterIds) {
      if (id == QLatin1String("contents")) continue;
      QVERIFY2(FManual.TocHrefs.contains(QLatin1Char('#') + id),
               qPrintable(QStringLiteral("chapter %1 not in the contents").arg(id)));
    }
    for (const QString& command : FCommands)
      QVERIFY2(FManual.TocHrefs.contains(QStringLiteral("#cli-") + command), qPrintable(command));
  }

  // Every caption the manual marks as a command is, letter for letter, the caption of one of the
  // program's actions as its menu shows it.
  void actionCaptionsAreTheProgramsOwn() {
    QSet<QString> captions;
    for (const TActionDefinition& d : TActionsDM::Definitions()) captions << Shown(d.Caption);
    QVERIFY(FManual.ActionCaptions.size() > 20);
    for (const QString& quoted : FManual.ActionCaptions)
      QVERIFY2(captions.contains(quoted), qPrintable(QStringLiteral("\"%1\" is no command's caption").arg(quoted)));
    // The introduction's title is the caption of the command that shows it.
    const TDocument intro = ReadDocument(IntroPath());
    const auto basic =
        std::find_if(TActionsDM::Definitions().begin(), TActionsDM::Definitions().end(),
                     [](const TActionDefinition& d) { return QLatin1String(d.Name) == QLatin1String("ShowBasicTextAction"); });
    QVERIFY(basic != TActionsDM::Definitions().end());
    QCOMPARE(intro.Title, TqbUtils::StripAccelerators(basic->Caption));
  }

  void aliasesNameTheDemoDatabases() {
    const QString aliases = FManual.SectionText.value(QStringLiteral("aliases"));
    QVERIFY(aliases.contains(TDM::SourceDemoAlias()));
    QVERIFY(aliases.contains(TDM::TargetDemoAlias()));
  }

  void commandLineChapterQuotesTheExitStatuses() {
    const QString chapter = FManual.SectionText.value(QStringLiteral("command-line"));
    const QString exit = ParagraphOf(FHelp, QStringLiteral("Exit status:"), false);
    QVERIFY(exit.contains(QLatin1String("0")) && exit.contains(QLatin1String("2")));
    QVERIFY2(chapter.contains(exit), qPrintable(exit));
  }

  void commandIsDescribed_data() {
    QTest::addColumn<QString>("command");
    for (const QString& command : FCommands) QTest::newRow(qPrintable(command)) << command;
  }

  // The command's section holds its usage line and its exit statuses as the help words them, and
  // names each of its options.
  void commandIsDescribed() {
    QFETCH(QString, command);
    const QString id = QStringLiteral("cli-") + command;
    QVERIFY2(FManual.SectionText.contains(id), qPrintable(QStringLiteral("no section %1").arg(id)));
    const QString text = FManual.SectionText.value(id);
    const TCliRun help = Cli({command, QStringLiteral("--help")});
    QCOMPARE(help.Status, 0);
    const QString usage = ParagraphOf(help.Out, QStringLiteral("Usage:"), true);
    QVERIFY(usage.startsWith(QStringLiteral("Usage: rowvane-cli ") + command));
    QVERIFY2(text.contains(usage), qPrintable(usage));
    const QString exit = ParagraphOf(help.Out, QStringLiteral("Exit status:"), false);
    QVERIFY(!exit.isEmpty());
    QVERIFY2(text.contains(exit), qPrintable(exit));
    const QStringList options = OptionsOf(help.Out);
    QVERIFY(options.contains(QLatin1String("--help")));
    for (const QString& option : options)
      QVERIFY2(text.contains(option), qPrintable(QStringLiteral("%1 of %2 not described").arg(option, command)));
  }
};

QTEST_GUILESS_MAIN(TestManual)
#include "tst_Manual.moc"
