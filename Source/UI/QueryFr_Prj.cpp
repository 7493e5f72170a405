/*
 * Builds every control of the query page in its constructor and stacks them in one vertical
 * layout: banner, side choice, result header with the row count, result grid, then the SQL text
 * and its button. Only the grid panel gets a stretch factor, so window resizes change the grid's
 * height while the banner and SQL box keep fixed heights. Each control gets an object name through
 * Named and is stored in a public member, which TQueryForm reads to run queries and show results.
 */
#include "Source/UI/QueryFr_Prj.h"

#include "Source/Components/Grid_Prj.h"
#include "Source/Components/MemDataModel_Prj.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Sets the name and returns the same pointer with its exact type, so a widget can be created,
// named and assigned in one expression.
template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

TQueryFrame::TQueryFrame(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("QueryFrame"));
  auto* layout = new QVBoxLayout(this);
  // No margins, so the frame sits flush inside whatever container holds it.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  RichEdit1 = Named(new QTextEdit(this), "RichEdit1");
  RichEdit1->setReadOnly(true);
  RichEdit1->setFrameShape(QFrame::NoFrame);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  RichEdit1->setStyleSheet(QStringLiteral("QTextEdit { background: rgb(100, 139, 230); color: white; font-weight: bold; }"));
  RichEdit1->setPlainText(QStringLiteral("This tab is used for a quick ad-hoc query."));
  // The height is two lines of the current font and both scroll bars are off, so the banner never
  // scrolls and it scales with the font.
  RichEdit1->setFixedHeight(RichEdit1->fontMetrics().height() * 2);
  RichEdit1->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(RichEdit1);

  DBPanel = Named(new QWidget(this), "DBPanel");
  auto* db = new QHBoxLayout(DBPanel);
  db->setContentsMargins(4, 0, 4, 0);
  UseSourceRadioButton = Named(new QRadioButton(QStringLiteral("Use &Source Database"), DBPanel), "UseSourceRadioButton");
  UseTargetRadioButton = Named(new QRadioButton(QStringLiteral("Use &Target Database"), DBPanel), "UseTargetRadioButton");
  // The group belongs to DBPanel and keeps exactly one of the two sides checked.
  auto* sides = new QButtonGroup(DBPanel);
  sides->addButton(UseSourceRadioButton);
  sides->addButton(UseTargetRadioButton);
  // The target database is the chosen side until the user picks the source.
  UseTargetRadioButton->setChecked(true);
  db->addWidget(UseSourceRadioButton);
  db->addWidget(UseTargetRadioButton);
  db->addStretch(1);
  layout->addWidget(DBPanel);

  Panel15 = Named(new QWidget(this), "Panel15");
  auto* header = new QHBoxLayout(Panel15);
  header->setContentsMargins(4, 0, 4, 0);
  auto* result = Named(new QLabel(QStringLiteral("Result"), Panel15), "ResultLabel");
  QFont bold = result->font();
  bold.setBold(true);
  result->setFont(bold);
  RecCountLabel = Named(new QLabel(QStringLiteral("Not open"), Panel15), "RecCountLabel");
  header->addWidget(result);
  header->addStretch(1);
  header->addWidget(RecCountLabel);
  layout->addWidget(Panel15);

  Panel8 = Named(new QWidget(this), "Panel8");
  auto* grid = new QVBoxLayout(Panel8);
  grid->setContentsMargins(0, 0, 0, 0);
  // The handler is parented to Panel8. Its view and model are cached in Grid and Model, but the
  // handler's own widget is what goes into the layout.
  GridHandler = new TGridHandler(Panel8, QStringLiteral("QueryGrid"));
  GridHandler->SetReadOnly(true);
  GridHandler->SetMultiSelect(true);
  GridHandler->SetFiltering(true);
  Grid = GridHandler->View();
  Model = GridHandler->Model();
  grid->addWidget(GridHandler->Widget());
  // Stretch 1 is the only stretch in this layout, so the grid takes all spare height.
  layout->addWidget(Panel8, 1);

  Panel12 = Named(new QWidget(this), "Panel12");
  auto* bottom = new QVBoxLayout(Panel12);
  bottom->setContentsMargins(4, 0, 4, 4);
  SQLLabel = Named(new QLabel(QStringLiteral("SQL &Query"), Panel12), "SQLLabel");
  SQLMemo = Named(new QPlainTextEdit(Panel12), "SQLMemo");
  SQLMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  SQLMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SQLMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Fixed at seven lines of the current font. With wrapping off and both scroll bars always on,
  // long SQL scrolls sideways instead of growing the box.
  SQLMemo->setFixedHeight(SQLMemo->fontMetrics().height() * 7);
  // With the buddy set, the label's Alt+Q mnemonic moves the focus into the SQL box.
  SQLLabel->setBuddy(SQLMemo);
  // The button gets no text here.
  OpenQueryButton = Named(new QPushButton(Panel12), "OpenQueryButton");
  auto* row = new QHBoxLayout;
  row->addWidget(SQLMemo, 1);
  // Aligned to the top so the button keeps its own height beside the taller SQL box.
  row->addWidget(OpenQueryButton, 0, Qt::AlignTop);
  bottom->addWidget(SQLLabel);
  bottom->addLayout(row);
  layout->addWidget(Panel12);
}
