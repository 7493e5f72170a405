/*
 * Builds the Database tab. Each side has a label, a connected check box and an editable alias
 * combo bound to the connection settings row, and a button mirrors the demo-database action. A key
 * press in an alias disconnects that side, a name picked from the opened list moves to the top,
 * and a click on a box connects or disconnects. WithEventLock sets the view's UI event lock for
 * the length of a body and then puts back the earlier value, so ConnectedClicked, which checks
 * that lock, undoes clicks that arrive while a body runs.
 */
#include "Source/UI/DatabaseTab_RV.h"

#include "Library/quenbyEssentials.h"
#include "Library/quenbyUtils.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/UI/ActionMirror_RV.h"
#include "Source/UI/ItemEditors_RV.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextStream>

TDatabaseTab::TDatabaseTab(TDM& dm, TMainViewSeam& view, TItemEditors& editors, TActionMirror& actions,
                           std::function<void(const std::function<void()>&)> run, std::function<void()> refresh, QWidget* parent)
    : QWidget(parent), FDM(dm), FView(view), FRun(std::move(run)), FRefresh(std::move(refresh)) {
  setObjectName(QStringLiteral("DatabaseTab"));
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  // These arrays are indexed by side, so the code relies on sdSource and sdTarget being 0 and 1.
  const char* captions[2] = {"Merge From Alias", "Target Alias"};
  const char* boxes[2] = {"&Connected", "Co&nnected"};
  const char* fields[2] = {"SourceDBAlias", "DestDBAlias"};
  for (TSide side : {sdSource, sdTarget}) {
    const int row = side == sdSource ? 0 : 2;
    auto* label = new QLabel(QLatin1String(captions[side]), this);
    FConnected[side] = new QCheckBox(QLatin1String(boxes[side]), this);
    FConnected[side]->setObjectName(side == sdSource ? QStringLiteral("SourceDatabaseConnectedCheckBox")
                                                     : QStringLiteral("DestDatabaseConnectedCheckBox"));
    FAlias[side] = new QComboBox(this);
    FAlias[side]->setObjectName(side == sdSource ? QStringLiteral("SourceAliasEdit") : QStringLiteral("DestAliasEdit"));
    FAlias[side]->setEditable(true);
    // Enter does not add the typed name to the list; SaveLists adds it when the lists are written.
    FAlias[side]->setInsertPolicy(QComboBox::NoInsert);
    FAlias[side]->setMinimumWidth(300);
    FAlias[side]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    label->setBuddy(FAlias[side]);
    layout->addWidget(label, row, 0);
    layout->addWidget(FConnected[side], row, 1, Qt::AlignRight);
    layout->addWidget(FAlias[side], row + 1, 0, 1, 2);
    editors.Bind(dm.DBSetupMemData, QLatin1String(fields[side]), FAlias[side]);
    // Key presses reach the combo box first (it hands them to its line edit directly).
    FAlias[side]->installEventFilter(this);
    FAlias[side]->lineEdit()->installEventFilter(this);
    // The popup's Show event marks the list as opened, so TextChanged reorders only after a pick
    // from the list, not while typing.
    FAlias[side]->view()->installEventFilter(this);
    connect(FAlias[side], &QComboBox::currentTextChanged, this, [this, side] { TextChanged(side); });
    connect(FConnected[side], &QCheckBox::clicked, this, [this, side](bool checked) { ConnectedClicked(side, checked); });
  }
  auto* demo = new QPushButton(this);
  demo->setObjectName(QStringLiteral("InitializeDemoDatabasesButton"));
  QAction* action = actions.Get(QStringLiteral("InitializeDemoDatabasesAction"));
  // The button copies the action's text, enabled and visible state and tool tip now and again on
  // each changed signal; a click triggers the action.
  const auto follow = [demo, action] {
    demo->setText(action->text());
    demo->setEnabled(action->isEnabled());
    demo->setVisible(action->isVisible());
    demo->setToolTip(action->toolTip());
  };
  follow();
  connect(action, &QAction::changed, demo, follow);
  connect(demo, &QPushButton::clicked, action, &QAction::trigger);
  layout->addWidget(demo, 4, 0, Qt::AlignLeft);
  layout->setRowMinimumHeight(2, 32);
  layout->setColumnMinimumWidth(0, 300);
  layout->setColumnStretch(2, 1);
  layout->setRowStretch(5, 1);
}

QString TDatabaseTab::ListFile(TSide side) {
  return TqbEssentials::AppDataFolder() + (side == sdSource ? QStringLiteral("Source") : QStringLiteral("Dest")) +
         QStringLiteral("AliasMRUList.DAT");
}

void TDatabaseTab::WithEventLock(const std::function<void()>& body) {
  // The earlier value is restored rather than cleared, so a body run while the lock is already set
  // leaves it set.
  const bool lock = FView.UIEventLock();
  FView.SetUIEventLock(true);
  FRun(body);
  FView.SetUIEventLock(lock);
}

void TDatabaseTab::LoadLists() {
  for (TSide side : {sdSource, sdTarget}) {
    QFile file(ListFile(side));
    // A missing or unreadable file leaves that side's list as it was.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
    QStringList names;
    QTextStream in(&file);
    while (!in.atEnd()) {
      const QString line = in.readLine();
      // Empty lines and repeated names are dropped, keeping the first occurrence's order.
      if (!line.isEmpty() && !names.contains(line)) names << line;
    }
    // clear() changes the current text, so it is taken before and put back after, with the lock
    // held while the combo box's signals fire.
    WithEventLock([&] {
      const QString current = FAlias[side]->currentText();
      FAlias[side]->clear();
      FAlias[side]->addItems(names);
      FAlias[side]->setCurrentText(current);
    });
  }
}

void TDatabaseTab::SaveLists() {
  for (TSide side : {sdSource, sdTarget}) {
    QComboBox* edit = FAlias[side];
    const QString text = edit->currentText();
    // A name with no exact, case-sensitive match goes to the top: list {A, B} with text "C" is
    // written as C, A, B.
    if (!text.isEmpty() && edit->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) edit->insertItem(0, text);
    QDir().mkpath(TqbEssentials::AppDataFolder());
    QSaveFile file(ListFile(side));
    // When the file cannot be opened that side is skipped and the other side is still written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) continue;
    QTextStream out(&file);
    for (int i = 0; i < edit->count(); ++i) out << edit->itemText(i) << '\n';
    out.flush();
    file.commit();
  }
}

bool TDatabaseTab::eventFilter(QObject* watched, QEvent* event) {
  for (TSide side : {sdSource, sdTarget}) {
    // Any key press counts as the start of an edit, including keys that do not change the text;
    // the event is not consumed and still reaches the widget.
    if ((watched == FAlias[side] || watched == FAlias[side]->lineEdit()) && event->type() == QEvent::KeyPress) EditStarted(side);
    if (watched == FAlias[side]->view() && event->type() == QEvent::Show) FListOpened[side] = true;
  }
  return QWidget::eventFilter(watched, event);
}

void TDatabaseTab::EditStarted(TSide side) {
  // A side that is not connected is left alone.
  if (!FDM.IsConnected(side)) return;
  WithEventLock([&] { FDM.Disconnect(side); });
}

void TDatabaseTab::TextChanged(TSide side) {
  // Only the first text change after the list was shown counts as a pick, so the flag is cleared
  // at once.
  if (!FListOpened[side]) return;
  FListOpened[side] = false;
  QComboBox* edit = FAlias[side];
  const QString text = edit->currentText();
  const int at = edit->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  // -1 means the name is not in the list and 0 that it is already at the top. Picking C from {A,
  // B, C} gives at = 2, and the list becomes {C, A, B} with C current.
  if (at <= 0) return;
  WithEventLock([&] {
    edit->removeItem(at);
    edit->insertItem(0, text);
    edit->setCurrentIndex(0);
  });
}

void TDatabaseTab::ConnectedClicked(TSide side, bool checked) {
  // A click that comes in while a handler holds the lock is undone by flipping the box back.
  if (FView.UIEventLock()) {
    FConnected[side]->setChecked(!checked);
    return;
  }
  WithEventLock([&] {
    if (checked) {
      TqbUtils::MakeBusy();
      // TIdle's destructor restores the idle state even when Connect throws.
      struct TIdle {
        ~TIdle() { TqbUtils::MakeIdle(); }
      } idle;
      if (side == sdSource) FDM.CommitPendingEdits(false);
      FDM.Connect(side, false, true, false);
    } else {
      FDM.Disconnect(side);
    }
  });
  // The box is set from the real connection state, so a connect that fails leaves it unchecked;
  // then the window is refreshed.
  FConnected[side]->setChecked(FDM.IsConnected(side));
  FRefresh();
}
