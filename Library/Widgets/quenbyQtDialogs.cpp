/*
 * Serves the dialog interface with Qt widgets. Each request is turned into a QMessageBox,
 * QInputDialog, QFileDialog or a built QDialog, which runs modally on the active modal widget or
 * the active window. Its outcome is then copied back into the answer or the output argument.
 * Mapping helpers translate the library's message types, button sets and modal results to
 * QMessageBox icons and buttons and back. The override cursor is kept to a single entry on Qt's
 * stack.
 */
#include "Library/Widgets/quenbyQtDialogs.h"

#include "Library/quenbyEssentials.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

namespace {

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: return QMessageBox::NoIcon;
  }
  // A value outside the enum falls through the switch to no icon.
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(TMsgDlgButtons buttons) {
  switch (buttons) {
    case mbOK: return QMessageBox::Ok;
    case mbYesNo: return QMessageBox::Yes | QMessageBox::No;
    case mbYesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case mbOKCancel: return QMessageBox::Ok | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

QMessageBox::StandardButton ButtonOf(TModalResult result) {
  switch (result) {
    case mrOk: return QMessageBox::Ok;
    case mrCancel: return QMessageBox::Cancel;
    case mrAbort: return QMessageBox::Abort;
    case mrRetry: return QMessageBox::Retry;
    case mrIgnore: return QMessageBox::Ignore;
    case mrYes: return QMessageBox::Yes;
    case mrNo: return QMessageBox::No;
    // mrNone, like any value outside the enum, maps to NoButton, which no box contains, so
    // ShowMessage then sets no default button.
    case mrNone: break;
  }
  return QMessageBox::NoButton;
}

TModalResult ResultOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Cancel: return mrCancel;
    case QMessageBox::Abort: return mrAbort;
    case QMessageBox::Retry: return mrRetry;
    case QMessageBox::Ignore: return mrIgnore;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    // Any other button, such as NoButton, reads as Cancel.
    default: return mrCancel;
  }
}

// The button that closing the box (Escape, the window's close button) stands for.
QMessageBox::StandardButton EscapeOf(TMsgDlgButtons buttons) {
  switch (buttons) {
    case mbOK: return QMessageBox::Ok;
    // Yes/No boxes have no Cancel button, so closing such a box counts as No.
    case mbYesNo: return QMessageBox::No;
    case mbYesNoCancel:
    case mbOKCancel: return QMessageBox::Cancel;
  }
  return QMessageBox::Cancel;
}

QString DisplayText(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text;
}

// A message box whose top is at half the screen height minus half its own height (horizontally
// centred as well). The box settles its final size only while it is being shown.
class TCentredMessageBox : public QMessageBox {
public:
  using QMessageBox::QMessageBox;

protected:
  void showEvent(QShowEvent* event) override {
    // The base showEvent runs first so that frameGeometry has the final size; e.g. a 1080-high
    // screen and a 200-high box put the top at 440.
    QMessageBox::showEvent(event);
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const QSize size = frameGeometry().size();
    move(area.left() + (area.width() - size.width()) / 2, area.top() + area.height() / 2 - size.height() / 2);
  }
};

}  // namespace

QWidget* TqbQtDialogs::DialogParent() {
  QWidget* parent = QApplication::activeModalWidget();
  if (!parent) parent = QApplication::activeWindow();
  return parent;
}

TMessageAnswer TqbQtDialogs::ShowMessage(const TMessageRequest& request) {
  TCentredMessageBox box(DialogParent());
  box.setWindowTitle(request.Title.isEmpty() ? TqbEssentials::ApplicationTitle() : request.Title);
  box.setIcon(IconOf(request.Type));
  box.setTextFormat(Qt::PlainText);
  box.setText(DisplayText(request.Text));
  box.setStandardButtons(ButtonsOf(request.Buttons));
  const QMessageBox::StandardButton defaultButton = ButtonOf(request.DefaultResult);
  // The default is set only when the requested result is one of the shown buttons; e.g. mrNo on an
  // OK box leaves the choice to Qt.
  if (box.standardButtons() & defaultButton) box.setDefaultButton(defaultButton);
  box.setEscapeButton(EscapeOf(request.Buttons));
  QCheckBox* dontShow = nullptr;
  if (request.ShowDontShowCheckBox) {
    // Parented to the box, the check box is destroyed with it when ShowMessage returns.
    dontShow = new QCheckBox(QString::fromUtf8(DontShowCheckBoxCaption), &box);
    dontShow->setObjectName(QString::fromLatin1(DontShowCheckBoxName));
    box.setCheckBox(dontShow);
  }
  box.exec();

  TMessageAnswer answer;
  QAbstractButton* clicked = box.clickedButton();
  // With no clicked button, the result is what the escape button stands for, e.g. Cancel for an
  // OK/Cancel box.
  answer.Result = clicked ? ResultOf(box.standardButton(clicked)) : ResultOf(EscapeOf(request.Buttons));
  // The check box state is reported whichever way the box was closed.
  answer.DontShowChecked = dontShow && dontShow->isChecked();
  return answer;
}

bool TqbQtDialogs::InputQuery(const TInputRequest& request, QString& value) {
  QInputDialog dialog(DialogParent());
  dialog.setWindowTitle(request.Caption.isEmpty() ? TqbEssentials::ApplicationTitle() : request.Caption);
  dialog.setLabelText(request.Prompt);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextValue(request.Value);
  // Room for a name of some length, whatever the prompt's own width.
  if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMinimumWidth(dialog.fontMetrics().averageCharWidth() * 48);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The value is written only on OK; Cancel leaves the caller's string untouched.
  value = dialog.textValue();
  return true;
}

QString TqbQtDialogs::QtFilter(const QString& classicFilter) {
  const QStringList parts = classicFilter.split(QLatin1Char('|'));
  QStringList filters;
  // Parts are taken as description/pattern pairs; a trailing part without patterns is dropped, so
  // "A|*.x|B" gives only the A filter.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& raw : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString pattern = raw.trimmed();
      // Each pattern is followed by its upper- and lower-case forms, each added once: "*.Txt"
      // gives "*.Txt *.TXT *.txt", and "*.txt" gives "*.txt *.TXT".
      for (const QString& variant : {pattern, pattern.toUpper(), pattern.toLower()})
        if (!variant.isEmpty() && !patterns.contains(variant)) patterns.append(variant);
    }
    filters.append(QStringLiteral("%1 (%2)").arg(parts.at(i).trimmed(), patterns.join(QLatin1Char(' '))));
  }
  // The filters are joined with ";;", which QFileDialog splits into separate entries; input with
  // fewer than two parts yields an empty string.
  return filters.join(QStringLiteral(";;"));
}

bool TqbQtDialogs::PromptFile(bool save, const TFileRequest& request, QString& fileName) {
  QFileDialog dialog(DialogParent(), request.Title);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving accepts any name; opening accepts only an existing file.
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.Filter.isEmpty()) dialog.setNameFilter(QtFilter(request.Filter));
  if (!request.DefaultExt.isEmpty()) dialog.setDefaultSuffix(request.DefaultExt);
  // Overwrite is confirmed only when saving with OverwritePrompt set; opening never asks.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(save && request.OverwritePrompt));
  if (!request.InitialDir.isEmpty()) dialog.setDirectory(request.InitialDir);
  if (!request.FileName.isEmpty()) dialog.selectFile(request.FileName);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  // An accepted dialog with no selected file also counts as cancelled.
  if (chosen.isEmpty()) return false;
  fileName = chosen.first();
  return true;
}

bool TqbQtDialogs::PromptOpenFile(const TFileRequest& request, QString& fileName) { return PromptFile(false, request, fileName); }

bool TqbQtDialogs::PromptSaveFile(const TFileRequest& request, QString& fileName) { return PromptFile(true, request, fileName); }

bool TqbQtDialogs::ChooseItems(const TChooseRequest& request, TChooseAnswer& answer) {
  QDialog dialog(DialogParent());
  dialog.setWindowTitle(request.Title);
  auto* layout = new QVBoxLayout(&dialog);
  if (!request.Text.isEmpty()) {
    auto* label = new QLabel(request.Text, &dialog);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  auto* group = new QGroupBox(request.GroupTitle, &dialog);
  auto* groupLayout = new QVBoxLayout(group);
  auto* list = new QTreeWidget(group);
  list->setRootIsDecorated(false);
  // There is at least one column even without headings, so the rows still show; the header is
  // hidden in that case.
  list->setColumnCount(int(qMax<qsizetype>(1, request.Columns.size())));
  list->setHeaderLabels(request.Columns);
  list->setHeaderHidden(request.Columns.isEmpty());
  for (qsizetype i = 0; i < request.Rows.size(); ++i) {
    auto* row = new QTreeWidgetItem(list, request.Rows.at(i));
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    // Checked may be shorter than Rows; rows beyond its end start unchecked.
    row->setCheckState(0, i < request.Checked.size() && request.Checked.at(i) ? Qt::Checked : Qt::Unchecked);
  }
  for (int c = 0; c < list->columnCount(); ++c) list->resizeColumnToContents(c);
  // No row looks chosen before the user picks one; the list is wide enough for its columns, as far
  // as the screen allows.
  list->setCurrentItem(nullptr);
  int columnsWidth = 0;
  for (int c = 0; c < list->columnCount(); ++c) columnsWidth += list->columnWidth(c);
  const QScreen* screen = dialog.screen();
  const int most = screen ? screen->availableGeometry().width() * 9 / 10 : columnsWidth;
  // The columns plus frame, scroll bar and 4 pixels, capped at nine tenths of the screen minus 60
  // but never below 200; e.g. a 1920-wide screen gives a cap of 1668. Without a screen, the cap is
  // the columns' width minus 60, again at least 200.
  list->setMinimumWidth(std::min(columnsWidth + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width() + 4,
                                 std::max(200, most - 60)));
  groupLayout->addWidget(list);
  layout->addWidget(group);
  QCheckBox* option = nullptr;
  if (!request.OptionCaption.isEmpty()) {
    option = new QCheckBox(request.OptionCaption, &dialog);
    option->setChecked(request.OptionChecked);
    layout->addWidget(option);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Chosen is cleared only after OK and then holds the indices of the checked rows in order;
  // Cancel leaves the answer untouched.
  answer.Chosen.clear();
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->checkState(0) == Qt::Checked) answer.Chosen.append(i);
  answer.OptionChecked = option && option->isChecked();
  return true;
}

Qt::CursorShape TqbQtDialogs::CurrentCursor() const {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor ? cursor->shape() : Qt::ArrowCursor;
}

void TqbQtDialogs::SetCursor(Qt::CursorShape shape) {
  // At most one override cursor of ours is on Qt's stack; the arrow means none.
  if (shape == Qt::ArrowCursor) {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  } else if (QGuiApplication::overrideCursor()) {
    // An existing override is replaced in place, so repeated calls do not deepen the stack.
    QGuiApplication::changeOverrideCursor(QCursor(shape));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(shape));
  }
}

bool TqbQtDialogs::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }
