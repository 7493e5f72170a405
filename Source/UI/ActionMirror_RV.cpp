/*
 * Mirrors the catalogue of TActionsDM as QActions owned by the mirror. The constructor makes one
 * QAction per catalogue action, indexes it by lower-case name and by action pointer, copies the
 * action's state in through Sync and installs the action's OnChanged so later changes reach the
 * QAction. Triggering flows the other way, through the runner. The destructor clears every
 * OnChanged so the catalogue never calls a freed mirror; the catalogue must outlive the mirror.
 */
#include "Source/UI/ActionMirror_RV.h"

#include "Library/quenbyExceptions.h"
#include "Source/System/ExtraObjects/Actions_RV.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QStyle>

namespace {

// Actions whose check mark means something: the view toggles and the panel switches.
bool IsCheckable(const TAction& action) {
  // True for every action of the "ViewActionList" category and for the demo panel action.
  return action.Category() == QLatin1String("ViewActionList") || action.Name() == QLatin1String("ViewDemoPanelAction");
}

struct TIconChoice {
  const char* Action;
  const char* Theme;
  QStyle::StandardPixmap Fallback;
};

// Action name, freedesktop theme icon name and the style pixmap used when the theme lacks that
// icon; names not listed get no icon.
const TIconChoice IconChoices[] = {
    {"PrjNewAction", "document-new", QStyle::SP_FileIcon},
    {"PrjOpenAction", "document-open", QStyle::SP_DialogOpenButton},
    {"PrjSaveAction", "document-save", QStyle::SP_DialogSaveButton},
    {"PrjSaveAsAction", "document-save-as", QStyle::SP_DialogSaveButton},
    {"PrjCloseAction", "document-close", QStyle::SP_DialogCloseButton},
    {"ExitAction", "application-exit", QStyle::SP_DialogCloseButton},
    {"ExecuteScriptAction", "media-playback-start", QStyle::SP_MediaPlay},
    {"CreateScriptAction", "document-properties", QStyle::SP_FileDialogDetailedView},
    {"ScriptNewAction", "document-new", QStyle::SP_FileIcon},
    {"ScriptOpenAction", "document-open", QStyle::SP_DialogOpenButton},
    {"ScriptSaveAction", "document-save", QStyle::SP_DialogSaveButton},
    {"ScriptSaveAsAction", "document-save-as", QStyle::SP_DialogSaveButton},
    {"UndoAction", "edit-undo", QStyle::SP_ArrowBack},
    {"CutAction", "edit-cut", QStyle::SP_DialogDiscardButton},
    {"CopyAction", "edit-copy", QStyle::SP_FileDialogContentsView},
    {"PasteAction", "edit-paste", QStyle::SP_DialogApplyButton},
    {"PasteShortcutAction", "edit-paste", QStyle::SP_DialogApplyButton},
    {"SelectAllAction", "edit-select-all", QStyle::SP_DialogYesButton},
    {"DelSlideAction", "edit-delete", QStyle::SP_TrashIcon},
    {"RefreshAction", "view-refresh", QStyle::SP_BrowserReload},
    {"PopulateAction", "view-refresh", QStyle::SP_BrowserReload},
    {"HelpContentsAction", "help-contents", QStyle::SP_DialogHelpButton},
    {"AboutAction", "help-about", QStyle::SP_MessageBoxInformation},
    {"PreferencesAction", "preferences-system", QStyle::SP_FileDialogInfoView},
    {"EditPrjSettingsAction", "document-properties", QStyle::SP_FileDialogInfoView},
    {"MoveUpAction", "go-up", QStyle::SP_ArrowUp},
    {"MoveDownAction", "go-down", QStyle::SP_ArrowDown},
    {"OpenSourceAction", "go-next", QStyle::SP_ArrowRight},
    {"OpenTargetAction", "go-next", QStyle::SP_ArrowRight},
    {"OpenBothSourceAndTargetAction", "go-jump", QStyle::SP_ArrowRight},
    {"WWWProductAction", "applications-internet", QStyle::SP_DriveNetIcon},
    {"WWWQuenbyAction", "applications-internet", QStyle::SP_DriveNetIcon},
    {"MailAction", "mail-send", QStyle::SP_DriveNetIcon},
};

}  // namespace

QIcon TActionMirror::IconFor(const QString& actionName) {
  // Linear search with a case-sensitive match, unlike Find, which ignores case.
  for (const TIconChoice& c : IconChoices)
    if (actionName == QLatin1String(c.Action)) {
      const QIcon fallback = QApplication::style()->standardIcon(c.Fallback);
      // fromTheme returns the fallback when the current icon theme has no such icon.
      return QIcon::fromTheme(QLatin1String(c.Theme), fallback);
    }
  return QIcon();
}

TActionMirror::TActionMirror(TActionsDM& actions, std::function<void(TAction&)> run, QObject* parent)
    : QObject(parent), FActions(actions), FRun(std::move(run)) {
  for (const std::unique_ptr<TAction>& a : actions.Actions()) {
    TAction* action = a.get();
    auto* q = new QAction(this);
    q->setObjectName(action->Name());
    // Set before Sync, because Sync copies the checked state only into checkable QActions.
    q->setCheckable(IsCheckable(*action));
    q->setIcon(IconFor(action->Name()));
    // The key is lower case, so Find("prjopenaction") finds PrjOpenAction; two names that differ
    // only in case would leave only the later one here.
    FByName.insert(action->Name().toLower(), q);
    FQt.insert(action, q);
    Sync(*action);
    connect(q, &QAction::triggered, this, [this, action] {
      FRun(*action);
      // The catalogue decides the check mark; QAction flipped its own before triggering.
      if (QAction* qa = FQt.value(action)) qa->setChecked(action->Checked());
    });
    // Replaces any handler the action had before.
    action->OnChanged = [this](TAction& changed) { Sync(changed); };
  }
}

TActionMirror::~TActionMirror() {
  // Without this the catalogue's actions would keep lambdas capturing a destroyed this.
  for (const std::unique_ptr<TAction>& a : FActions.Actions()) a->OnChanged = nullptr;
}

// An unknown name gives nullptr.
QAction* TActionMirror::Find(const QString& name) const { return FByName.value(name.toLower()); }

QAction* TActionMirror::Get(const QString& name) const {
  QAction* q = Find(name);
  QB_ASSERT(q != nullptr);
  return q;
}

void TActionMirror::SyncAll() {
  for (const std::unique_ptr<TAction>& a : FActions.Actions()) Sync(*a);
}

void TActionMirror::Sync(TAction& action) {
  QAction* q = FQt.value(&action);
  if (!q) return;
  q->setText(action.Caption());
  q->setShortcut(QKeySequence(action.ShortCut()));
  // Without a hint the tooltip is the caption with its '&' accelerator marks removed: "&Open"
  // shows as "Open".
  q->setToolTip(action.Hint().isEmpty() ? QString(action.Caption()).remove(QLatin1Char('&')) : action.Hint());
  q->setStatusTip(action.Hint());
  q->setEnabled(action.Enabled());
  q->setVisible(action.Visible());
  // Non-checkable QActions are left unchecked.
  if (q->isCheckable()) q->setChecked(action.Checked());
}
