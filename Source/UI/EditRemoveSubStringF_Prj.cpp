/*
 * Edits one row of the replace-parameters table through data-aware controls: two text edits, five
 * check boxes in the main layout and one in the Scope group. The controls all share FParams, which
 * the form owns, so the destructor unbinds each of them before the table is freed. The Clear and
 * Copy buttons write ReplaceWith straight into the row. done posts any pending edit on every
 * close, and Execute turns the row into TReplaceSubStringParams only after OK.
 */
#include "Source/UI/EditRemoveSubStringF_Prj.h"

#include "Library/Widgets/quenbyFlexGroupBox.h"
#include "Source/Components/DBCheckBox_Prj.h"
#include "Source/Components/DBEdit_Prj.h"
#include "Source/Components/GuardedCall_Prj.h"
#include "Source/Data/MemData_RV.h"
#include "Source/Logic/TextStyleCommands_Prj.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TEditRemoveSubStringForm::TEditRemoveSubStringForm(const QString& title, QWidget* parent)
    : TqbEditPopup(parent), FParams(TTextStyleCommands::CreateReplaceParamsTable()) {
  setObjectName(QStringLiteral("EditRemoveSubStringForm"));
  setWindowTitle(title);
  setModal(true);
  QVBoxLayout* layout = ClientLayout();

  // The two texts, each under its label; the buttons beside the replacement.
  auto* texts = new QGridLayout;
  texts->setVerticalSpacing(3);
  auto* findLabel = new QLabel(QStringLiteral("Text to find"), this);
  FSubStringEdit = new TrvDBEdit(this);
  FSubStringEdit->setObjectName(QStringLiteral("SubStringEdit"));
  FSubStringEdit->SetDataSource(FParams.get());
  FSubStringEdit->SetDataField(QStringLiteral("SubString"));
  FSubStringEdit->setMinimumWidth(300);
  findLabel->setBuddy(FSubStringEdit);
  auto* withLabel = new QLabel(QStringLiteral("Replace with"), this);
  FReplaceWithEdit = new TrvDBEdit(this);
  FReplaceWithEdit->setObjectName(QStringLiteral("ReplaceWithEdit"));
  FReplaceWithEdit->SetDataSource(FParams.get());
  FReplaceWithEdit->SetDataField(QStringLiteral("ReplaceWith"));
  withLabel->setBuddy(FReplaceWithEdit);
  FClearButton = new QPushButton(QStringLiteral("Clear"), this);
  FClearButton->setObjectName(QStringLiteral("ClearButton"));
  // Not auto-default, so pressing Enter in an edit does not press this button.
  FClearButton->setAutoDefault(false);
  FClearButton->setToolTip(QStringLiteral("Empty the replacement text"));
  FCopyButton = new QPushButton(QStringLiteral("Copy from above"), this);
  FCopyButton->setObjectName(QStringLiteral("CopyFromAboveButton"));
  FCopyButton->setAutoDefault(false);
  FCopyButton->setToolTip(QStringLiteral("Start the replacement text from the text to find"));
  // RunGuarded wraps the table writes because they run inside Qt's signal delivery.
  connect(FClearButton, &QPushButton::clicked, this, [this] { RunGuarded([this] { SetReplaceWith(QString()); }); });
  connect(FCopyButton, &QPushButton::clicked, this,
          [this] { RunGuarded([this] { SetReplaceWith(FParams->FieldByName(QStringLiteral("SubString")).AsString()); }); });
  texts->addWidget(findLabel, 0, 0);
  texts->addWidget(FSubStringEdit, 1, 0);
  texts->addWidget(withLabel, 2, 0);
  texts->addWidget(FReplaceWithEdit, 3, 0);
  texts->addWidget(FClearButton, 3, 1);
  texts->addWidget(FCopyButton, 3, 2);
  texts->setColumnStretch(0, 1);
  layout->addLayout(texts);
  layout->addSpacing(8);

  AddCheckBox(this, QStringLiteral("Only if at beginning of text"), QStringLiteral("OnlyIfBeginning"));
  AddCheckBox(this, QStringLiteral("Only if at end of text"), QStringLiteral("OnlyIfEnd"));
  AddCheckBox(this, QStringLiteral("Only if not beginning and not end of text"), QStringLiteral("OnlyIfMiddle"));
  // Kept in the row, not offered: the replacement always compares with case and never asks.
  AddCheckBox(this, QStringLiteral("Case sensitive"), QStringLiteral("CaseSensitive"))->hide();
  AddCheckBox(this, QStringLiteral("Prompt on replace"), QStringLiteral("PromptOnReplace"))->hide();
  // This loop runs before the Scope box gets its check box, so only the first five boxes land in
  // the main layout.
  for (TrvDBCheckBox* box : FCheckBoxes) layout->addWidget(box);
  layout->addSpacing(8);

  FScope = new TqbFlexGroupBox(QStringLiteral("Scope"), this);
  FScope->setObjectName(QStringLiteral("ScopeGroupBox"));
  auto* scopeLayout = new QVBoxLayout(FScope);
  // AddCheckBox also records this box in FCheckBoxes, so CheckBox() and the destructor find it
  // like the others.
  scopeLayout->addWidget(AddCheckBox(FScope, QStringLiteral("Only from cursor"), QStringLiteral("OnlyFromCursor")));
  layout->addWidget(FScope);
  layout->addStretch(1);

  FSubStringEdit->setFocus();
}

TEditRemoveSubStringForm::~TEditRemoveSubStringForm() {
  // The controls let go of the row before it goes.
  FSubStringEdit->SetDataSource(nullptr);
  FReplaceWithEdit->SetDataSource(nullptr);
  for (TrvDBCheckBox* box : FCheckBoxes) box->SetDataSource(nullptr);
}

// Every box made here binds to FParams and is recorded in FCheckBoxes; its object name is the
// field name plus "CheckBox".
TrvDBCheckBox* TEditRemoveSubStringForm::AddCheckBox(QWidget* parent, const QString& caption, const QString& fieldName) {
  auto* box = new TrvDBCheckBox(caption, parent);
  box->setObjectName(fieldName + QStringLiteral("CheckBox"));
  box->SetDataSource(FParams.get());
  box->SetDataField(fieldName);
  FCheckBoxes << box;
  return box;
}

// Finds a box by its bound field; nullptr when no box is bound to fieldName.
TrvDBCheckBox* TEditRemoveSubStringForm::CheckBox(const QString& fieldName) const {
  for (TrvDBCheckBox* box : FCheckBoxes)
    if (box->DataField() == fieldName) return box;
  return nullptr;
}

void TEditRemoveSubStringForm::SetReplaceWith(const QString& text) {
  // A row in browse state is opened for the write and posted at once; a row already being edited
  // or inserted is left open for done() to post.
  const bool browsing = FParams->State() == dsBrowse;
  if (browsing) FParams->Edit();
  FParams->FieldByName(QStringLiteral("ReplaceWith")).SetValue(text);
  if (browsing) FParams->Post();
  // A row being inserted tells its controls only when it is posted.
  FReplaceWithEdit->setText(text);
}

// Converts the current field values of the row; it does not post first.
TReplaceSubStringParams TEditRemoveSubStringForm::Choices() const { return TTextStyleCommands::ReplaceParamsFromRow(*FParams); }

void TEditRemoveSubStringForm::done(int result) {
  // Runs for OK, Cancel and closing alike, so pending edits are posted even when the dialog is
  // cancelled.
  RunGuarded([this] {
    if (FParams->State() != dsBrowse) FParams->Post();
  });
  // Called outside the guard, so a failed post does not keep the dialog open.
  QDialog::done(result);
}

bool TEditRemoveSubStringForm::Execute(const QString& title, TReplaceSubStringParams& params, QWidget* parent) {
  TEditRemoveSubStringForm form(title, parent);
  if (form.exec() != QDialog::Accepted) return false;
  // The form still exists here, so the choices are read from the posted row.
  params = form.Choices();
  return true;
}
