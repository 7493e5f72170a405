#include "Source/UI/SidePanel_RV.h"

#include "Source/Components/Grid_Prj.h"
#include "Source/UI/ActionMirror_RV.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

QLabel* TSidePanel::NewTitleLabel(const QString& caption, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setAutoFillBackground(true);
  QPalette p = label->palette();
  p.setColor(QPalette::Window, QColor(143, 143, 143));
  p.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(p);
  QFont f(QStringLiteral("Arial"));
  f.setBold(true);
  f.setItalic(true);
  label->setFont(f);
  label->setContentsMargins(6, 3, 6, 3);
  return label;
}

QTableView* TSidePanel::Grid() const { return FHandler->View(); }

TMemDataModel* TSidePanel::Model() const { return FHandler->Model(); }

TSidePanel::TSidePanel(TSide side, TActionMirror& actions, QWidget* parent) : QWidget(parent) {
  const bool source = side == sdSource;
  setObjectName(source ? QStringLiteral("SourcePanel") : QStringLiteral("TargetPanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* title = new QWidget(this);
  title->setAutoFillBackground(true);
  QPalette p = title->palette();
  p.setColor(QPalette::Window, QColor(143, 143, 143));
  title->setPalette(p);
  auto* titleLayout = new QHBoxLayout(title);
  titleLayout->setContentsMargins(0, 0, 6, 0);
  const QString caption = source ? QStringLiteral("Merge From Source") : QStringLiteral("Target");
  FTitle = NewTitleLabel(caption, title);
  FTitle->setObjectName(source ? QStringLiteral("SourceTitlePanel") : QStringLiteral("TargetTitlePanel"));
  FTitle->setToolTip(source ? QStringLiteral("The \"%1\" is the records you want to compare with.").arg(caption)
                            : QStringLiteral("The \"%1\" (or destination) is the place where changes go.").arg(caption));
  FCount = new QLabel(QStringLiteral("Not open"), title);
  FCount->setObjectName(source ? QStringLiteral("SourceCountLabel") : QStringLiteral("TargetCountLabel"));
  QPalette white = FCount->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  FCount->setPalette(white);
  titleLayout->addWidget(FTitle, 1);
  titleLayout->addWidget(FCount);
  layout->addWidget(title);

  FHandler = new TGridHandler(this, source ? QStringLiteral("SourceGrid") : QStringLiteral("TargetGrid"));
  FHandler->Attach(nullptr, nullptr, QStringLiteral("RecId"));
  layout->addWidget(FHandler->Widget(), 1);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(source ? QStringLiteral("Source SQL Query") : QStringLiteral("Target SQL Query"), this));
  bottom->addStretch(1);
  auto* open = new QPushButton(this);
  open->setObjectName(source ? QStringLiteral("OpenSourceButton") : QStringLiteral("OpenTargetButton"));
  QAction* action = actions.Get(source ? QStringLiteral("OpenSourceAction") : QStringLiteral("OpenTargetAction"));
  const auto follow = [open, action] {
    open->setText(QStringLiteral("%1 (%2)").arg(action->text(), action->shortcut().toString(QKeySequence::NativeText)));
    open->setEnabled(action->isEnabled());
    open->setToolTip(action->toolTip());
  };
  follow();
  connect(action, &QAction::changed, open, follow);
  connect(open, &QPushButton::clicked, action, &QAction::trigger);
  bottom->addWidget(open);
  layout->addLayout(bottom);
  FSql = new QPlainTextEdit(this);
  FSql->setObjectName(source ? QStringLiteral("SourceSqlEdit") : QStringLiteral("TargetSqlEdit"));
  FSql->setFixedHeight(FSql->fontMetrics().height() * 4 + 12);
  layout->addWidget(FSql);
}
