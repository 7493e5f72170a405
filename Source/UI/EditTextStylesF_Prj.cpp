/*
 * Chooses one text style from a drop-down lookup. The lookup lists the rows of FStyles and writes
 * the chosen StyleID into the one-row FParams. The form owns both tables, and the destructor
 * unbinds the edit from them first. accept checks the required fields, posts the row and closes.
 * Execute reads StyleID only after an accepted close.
 */
#include "Source/UI/EditTextStylesF_Prj.h"

#include "Source/Components/DBLookupEdit_Prj.h"
#include "Source/Components/GuardedCall_Prj.h"
#include "Source/Data/MemData_RV.h"
#include "Source/Logic/TextStyleCommands_Prj.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"
#include "Source/Utils/TextStyle_Prj.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TEditTextStylesForm::TEditTextStylesForm(const QString& title, QWidget* parent)
    : TqbEditPopup(parent),
      FStyles(std::make_unique<TMemData>(QStringLiteral("Styles"))),
      FParams(TTextStyleCommands::CreateStyleParamsTable()) {
  setObjectName(QStringLiteral("EditTextStylesForm"));
  setWindowTitle(title);
  setModal(true);
  // The list table is filled before the edit is bound to it, so the drop-down has its entries from
  // the start.
  TTextStyleConverter::FillStylesTable(*FStyles);

  QVBoxLayout* layout = ClientLayout();
  layout->setSpacing(0);
  // The label takes the field's display name, so it follows the table's definition of StyleID.
  const TField& style = FParams->FieldByName(QStringLiteral("StyleID"));
  FStyleLabel = new QLabel(style.DisplayName(), this);
  FStyleLabel->setObjectName(QStringLiteral("StyleLabel"));
  layout->addWidget(FStyleLabel);
  layout->addSpacing(3);
  FStyleEdit = new TrvDBLookupEdit(this);
  FStyleEdit->setObjectName(QStringLiteral("StyleEdit"));
  FStyleEdit->setFixedWidth(StyleEditWidth);
  FStyleEdit->SetKeyFieldName(QStringLiteral("StyleID"));
  FStyleEdit->SetListFieldName(QStringLiteral("DisplayText"));
  FStyleEdit->SetListSource(FStyles.get());
  FStyleEdit->SetDataSource(FParams.get());
  FStyleEdit->SetDataField(QStringLiteral("StyleID"));
  FStyleLabel->setBuddy(FStyleEdit);
  layout->addWidget(FStyleEdit);
  layout->addSpacing(12);
  layout->addStretch(1);

  // The window keeps the size its layout asks for and cannot be resized.
  this->layout()->setSizeConstraint(QLayout::SetFixedSize);
  FStyleEdit->setFocus();
}

TEditTextStylesForm::~TEditTextStylesForm() {
  // The edit lets go of the tables before they go.
  FStyleEdit->SetDataSource(nullptr);
  FStyleEdit->SetListSource(nullptr);
}

int TEditTextStylesForm::StyleID() const {
  const TField& style = FParams->FieldByName(QStringLiteral("StyleID"));
  // A null field, meaning no style has been chosen, gives 0.
  return style.IsNull() ? 0 : int(style.AsLargeInt());
}

void TEditTextStylesForm::accept() {
  RunGuarded([this] {
    // The first empty required field is reported and the dialog stays open.
    if (const TField* missing = FParams->FirstMissingRequired()) {
      TPrjMsgViewer::Instance().ShowError(TMemData::RequiredFieldMessage(*missing));
      return;
    }
    // Accept runs inside the guard after the post, so a failing post leaves the dialog open.
    if (FParams->State() != dsBrowse) FParams->Post();
    QDialog::accept();
  });
}

bool TEditTextStylesForm::Execute(const QString& title, int& styleId, QWidget* parent) {
  TEditTextStylesForm form(title, parent);
  if (form.exec() != QDialog::Accepted) return false;
  styleId = form.StyleID();
  return true;
}
