/*
 * Keeps the values of the input controls on the panel in the user's settings and puts them back.
 * ForEachControl walks the widget tree from the panel down, using ChildControls for the children
 * and stopping at any control for which ValueNameOf names a value. For each control it visits,
 * RestoreControl or StoreControl reads or writes one section named after the form and the
 * object-name path. Restore runs once, either from the form or from the first showEvent. It fills
 * the controls when the form's "Saved" flag is set and otherwise calls Snapshot, which writes that
 * flag and every value and then flushes.
 */
#include "Library/Widgets/quenbySettingsPanel.h"

#include "Library/quenbyError.h"
#include "Library/quenbyUserSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

namespace {

const QString ValueChecked = QStringLiteral("Checked");
const QString ValueText = QStringLiteral("Text");
const QString ValueCaption = QStringLiteral("Caption");
const QString ValueItemIndex = QStringLiteral("ItemIndex");

// Qt names the widgets it creates inside its own controls "qt_...".
bool IsQtInternal(const QWidget* widget) { return widget->objectName().startsWith(QLatin1String("qt_")); }

// The radio buttons among the direct children of a group box, in creation order.
QList<QRadioButton*> RadioButtonsOf(const QWidget* widget) {
  // Stays empty for anything that is not a QGroupBox, so other containers never count as radio
  // groups.
  QList<QRadioButton*> buttons;
  if (!qobject_cast<const QGroupBox*>(widget)) return buttons;
  // Only direct children count, so radio buttons nested in an inner widget of the box do not
  // belong to this group.
  for (QObject* child : widget->children())
    if (auto* button = qobject_cast<QRadioButton*>(child)) buttons.append(button);
  return buttons;
}

// The controls directly below a widget as the panel sees them.
QList<QWidget*> ChildControls(QWidget* widget) {
  QList<QWidget*> controls;
  // Tab and stack pages are taken in index order, which skips the container's own inner widgets.
  if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
    for (int i = 0; i < tabs->count(); ++i) controls.append(tabs->widget(i));
    return controls;
  }
  if (auto* stack = qobject_cast<QStackedWidget*>(widget)) {
    for (int i = 0; i < stack->count(); ++i) controls.append(stack->widget(i));
    return controls;
  }
  // Only the scrolled widget is returned; the viewport and scroll bars are left out.
  if (auto* scroll = qobject_cast<QScrollArea*>(widget)) {
    if (scroll->widget()) controls.append(scroll->widget());
    return controls;
  }
  for (QObject* child : widget->children()) {
    auto* control = qobject_cast<QWidget*>(child);
    // Windows parented here, such as dialogs, and Qt's own inner widgets are left out.
    if (control && !control->isWindow() && !IsQtInternal(control)) controls.append(control);
  }
  return controls;
}

}  // namespace

TqbSettingsPanel::TqbSettingsPanel(QWidget* parent) : QFrame(parent) {}

QWidget* TqbSettingsPanel::Form() const {
  // The search starts at the parent, so the panel never counts as its own form.
  for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
    if (widget->isWindow()) return widget;
  return nullptr;
}

QString TqbSettingsPanel::ValueNameOf(const QWidget* control) {
  // The checks run in the same order as in RestoreControl and StoreControl, so the value name
  // always matches what they read and write.
  if (qobject_cast<const QCheckBox*>(control)) return ValueChecked;
  if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QPlainTextEdit*>(control) ||
      qobject_cast<const QTextEdit*>(control))
    return ValueText;
  if (qobject_cast<const QLabel*>(control)) return ValueCaption;
  if (qobject_cast<const QComboBox*>(control)) return ValueItemIndex;
  // A group box with no radio buttons gets no name, so ForEachControl descends into it.
  if (!RadioButtonsOf(control).isEmpty()) return ValueItemIndex;
  return QString();
}

QString TqbSettingsPanel::SectionFor(const QWidget* control) const {
  const QWidget* form = Form();
  QStringList steps;
  const QWidget* widget = control;
  // Steps named qt_... are skipped, as ChildControls never visits such widgets; this keeps the
  // section equal to the path ForEachControl builds. For control "Name" in box "Box" on panel
  // "Panel" of form "Dlg", the result is "Settings for Dlg.Panel.Box.Name".
  for (; widget && widget != this; widget = widget->parentWidget())
    if (!IsQtInternal(widget)) steps.prepend(widget->objectName());
  // The walk reached null without passing the panel, so the control is not on it.
  if (widget != this || !form) return QString();
  steps.prepend(objectName());
  return QStringLiteral("Settings for ") + form->objectName() + QLatin1Char('.') + steps.join(QLatin1Char('.'));
}

std::unique_ptr<TqbUserSettings> TqbSettingsPanel::OpenStore() const {
  // If the user lets the violation pass, a store is still built with the empty product name.
  TqbError::Precondition(!FProductName.isEmpty(), QStringLiteral("no productname"),
                         QStringLiteral("TqbSettingsPanel.GetIniLocation"));
  auto store = std::make_unique<TqbUserSettings>(FCompanyName, FProductName);
  if (!store->Valid()) return nullptr;
  return store;
}

template <class F>
void TqbSettingsPanel::ForEachControl(QWidget* widget, const QString& path, const F& visit) {
  // Containers are visited too, with their own paths; RestoreControl and StoreControl ignore them.
  visit(widget, path);
  // A control that keeps a value is a leaf: what lies inside it is its own business.
  if (!ValueNameOf(widget).isEmpty()) return;
  // Each step adds the child's object name, so an unnamed child gives an empty step, as in
  // "Panel..Edit".
  for (QWidget* child : ChildControls(widget)) ForEachControl(child, path + QLatin1Char('.') + child->objectName(), visit);
}

bool TqbSettingsPanel::SavedFlag(TqbUserSettings& store, const QWidget* form) {
  // The flag lives in the section named by the form alone, apart from the control sections.
  return store.ReadBool(form->objectName(), QStringLiteral("Saved"), false);
}

void TqbSettingsPanel::RestoreControl(TqbUserSettings& store, const QString& section, QWidget* control) {
  // Each read uses the control's current value as its default, so a missing key leaves the control
  // unchanged.
  if (auto* check = qobject_cast<QCheckBox*>(control)) {
    check->setChecked(store.ReadBool(section, ValueChecked, check->isChecked()));
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(store.ReadString(section, ValueText, edit->text()));
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    const QString text = store.ReadString(section, ValueText, plain->toPlainText());
    // The text is set only when it differs, which keeps the editor's cursor and undo history when
    // nothing changed.
    if (text != plain->toPlainText()) plain->setPlainText(text);
  } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
    const QString text = store.ReadString(section, ValueText, rich->toPlainText());
    // The stored text is plain, so any formatting is lost when rich text is restored.
    if (text != rich->toPlainText()) rich->setPlainText(text);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(store.ReadString(section, ValueCaption, label->text()));
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    const int index = store.ReadInteger(section, ValueItemIndex, combo->currentIndex());
    // An index the list no longer has leaves the choice as it is.
    if (index >= -1 && index < combo->count()) combo->setCurrentIndex(index);
  } else if (const QList<QRadioButton*> buttons = RadioButtonsOf(control); !buttons.isEmpty()) {
    int current = -1;
    for (int i = 0; i < buttons.size(); ++i)
      if (buttons[i]->isChecked()) current = i;
    const int index = store.ReadInteger(section, ValueItemIndex, current);
    if (index < -1 || index >= buttons.size() || index == current) return;
    if (index >= 0) {
      // Auto-exclusivity unchecks the sibling that was checked. For example, with the second
      // button checked and 2 stored, the third becomes checked and the second is cleared.
      buttons[index]->setChecked(true);
    } else {
      // Exclusive buttons refuse to be unchecked one by one.
      for (QRadioButton* button : buttons) {
        const bool exclusive = button->autoExclusive();
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(exclusive);
      }
    }
  }
}

void TqbSettingsPanel::StoreControl(TqbUserSettings& store, const QString& section, QWidget* control) {
  if (auto* check = qobject_cast<QCheckBox*>(control)) {
    store.WriteBool(section, ValueChecked, check->isChecked());
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    store.WriteString(section, ValueText, edit->text());
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    store.WriteString(section, ValueText, plain->toPlainText());
  } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
    store.WriteString(section, ValueText, rich->toPlainText());
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    store.WriteString(section, ValueCaption, label->text());
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // -1 is written when nothing is selected.
    store.WriteInteger(section, ValueItemIndex, combo->currentIndex());
  } else if (const QList<QRadioButton*> buttons = RadioButtonsOf(control); !buttons.isEmpty()) {
    int current = -1;
    for (int i = 0; i < buttons.size(); ++i)
      if (buttons[i]->isChecked()) current = i;
    store.WriteInteger(section, ValueItemIndex, current);
  }
}

void TqbSettingsPanel::Restore() {
  // The flag is set first, so a Restore that fails or returns early is not tried again on show.
  FRestored = true;
  QWidget* form = Form();
  TqbError::Precondition(form != nullptr, QStringLiteral("owner is not a form"), QStringLiteral("TqbSettingsPanel.Restore"));
  // Precondition may let the program continue, so a missing form still has to be guarded here.
  if (!form) return;
  bool saved = false;
  {
    std::unique_ptr<TqbUserSettings> store = OpenStore();
    // Without a store there is neither restore nor snapshot.
    if (!store) return;
    saved = SavedFlag(*store, form);
    if (saved) {
      // The prefix plus the walk path gives the same sections as SectionFor.
      const QString prefix = QStringLiteral("Settings for ") + form->objectName() + QLatin1Char('.');
      ForEachControl(this, objectName(),
                     [&](QWidget* control, const QString& path) { RestoreControl(*store, prefix + path, control); });
    }
  }
  // Shown for the first time: the values the form was built with become the stored ones.
  if (!saved) Snapshot();
}

bool TqbSettingsPanel::Snapshot() {
  QWidget* form = Form();
  TqbError::Precondition(form != nullptr, QStringLiteral("owner is not a form"), QStringLiteral("TqbSettingsPanel.Snapshot"));
  if (!form) return false;
  std::unique_ptr<TqbUserSettings> store = OpenStore();
  if (!store) return false;
  // "Saved" is written before the controls, but nothing reaches the file before Flush.
  store->WriteBool(form->objectName(), QStringLiteral("Saved"), true);
  const QString prefix = QStringLiteral("Settings for ") + form->objectName() + QLatin1Char('.');
  ForEachControl(this, objectName(),
                 [&](QWidget* control, const QString& path) { StoreControl(*store, prefix + path, control); });
  return store->Flush();
}

void TqbSettingsPanel::showEvent(QShowEvent* event) {
  // Restore runs after the base handling, on the first show only.
  QFrame::showEvent(event);
  if (!FRestored) Restore();
}

QString TqbSettingsPanel::StoreFileName() const {
  const TqbUserSettings store(FCompanyName, FProductName);
  // The store is built only to learn its file name; an invalid store gives an empty name.
  return store.Valid() ? store.Settings().fileName() : QString();
}
