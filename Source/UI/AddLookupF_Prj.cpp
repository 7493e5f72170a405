/*
 * A modal edit popup over one row of a params table. The lookup edits, the name edit and the query
 * memo are bound to the fields of FParams, so editing writes into that row. The field, item and
 * table lists are built once here from the target table and the project; the key and display lists
 * start empty and are read from the target whenever their drop-down is about to open. accept
 * commits typed text, checks the required fields, posts the row and closes. The form owns none of
 * params, project or dm; they must outlive it.
 */
#include "Source/UI/AddLookupF_Prj.h"

#include "Source/Components/DBEdit_Prj.h"
#include "Source/Components/DBLookupEdit_Prj.h"
#include "Source/Components/DBMemo_Prj.h"
#include "Source/Components/GuardedCall_Prj.h"
#include "Source/Data/MemData_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Logic/FindLookups_Prj.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each editor sits 3 pixels below its label, at the label's left edge, 300 pixels wide.
constexpr int EditorGap = 3;
// Every editor but the memo gets this fixed width, so the column of edits lines up.
constexpr int EditorWidth = 300;
// Space between one label-and-editor pair and the next.
constexpr int PairGap = 8;

// Adds the label and then the EditorGap, so whatever is added next sits 3 pixels below the label.
QLabel* AddLabel(QVBoxLayout* layout, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  layout->addWidget(label);
  layout->addSpacing(EditorGap);
  return label;
}

}  // namespace

TAddLookupForm::TAddLookupForm(const QString& title, TMemData& params, const TPrjData& project, const TMemData& targetTable,
                               TDM* dm, QWidget* parent)
    : TqbEditPopup(parent),
      FParams(params),
      FProject(project),
      FDM(dm),
      FFieldList(TrvDBLookupEdit::CreateTextList(TFindLookup::TargetFieldChoices(targetTable))),
      FItemList(TrvDBLookupEdit::CreateTextList(TFindLookup::ItemNameChoices(project))),
      FTableList(TrvDBLookupEdit::CreateTextList(TFindLookup::TableNameChoices(project))),
      FKeyList(TrvDBLookupEdit::CreateTextList({})),
      FDisplayList(TrvDBLookupEdit::CreateTextList({})) {
  setObjectName(QStringLiteral("AddLookupForm"));
  setWindowTitle(title);
  setModal(true);
  // The form edits the row First moves to.
  FParams.First();

  QVBoxLayout* layout = ClientLayout();
  // Zero spacing: all vertical gaps come from the explicit addSpacing calls.
  layout->setSpacing(0);

  FFieldNameEdit = AddLookupEdit(layout, QStringLiteral("FieldName"), FFieldList.get());
  FLookupNameEdit = AddLookupEdit(layout, QStringLiteral("LookupName"), FItemList.get());
  // Each change of the reference may update the suggestion label.
  FLookupNameEdit->OnChange = [this] { LookupReferenceChanged(); };

  // The lookup table's edit with the suggestion from the reference beside it.
  auto* suggestionRow = new QWidget(this);
  auto* suggestionLayout = new QHBoxLayout(suggestionRow);
  suggestionLayout->setContentsMargins(0, 0, 0, 0);
  FUseButton = new QPushButton(QStringLiteral("<< Use"), suggestionRow);
  FUseButton->setObjectName(QStringLiteral("UseButton"));
  FUseButton->setAutoDefault(false);
  FUseButton->setToolTip(QStringLiteral("Use the suggested table as the lookup table"));
  FSuggestion = new QLabel(NoSuggestion(), suggestionRow);
  FSuggestion->setObjectName(QStringLiteral("Suggestion"));
  FSuggestion->setToolTip(QStringLiteral("The target table of the merge setup item named as the lookup reference"));
  suggestionLayout->addWidget(FUseButton);
  suggestionLayout->addWidget(FSuggestion, 1);
  // Runs through RunGuarded, as accept does.
  connect(FUseButton, &QPushButton::clicked, this, [this] { RunGuarded([this] { UseSuggestion(); }); });
  // The suggestion row sits right of the table edit and takes the rest of that line.
  FLookupTableNameEdit = AddLookupEdit(layout, QStringLiteral("LookupTableName"), FTableList.get(), suggestionRow);

  FLookupKeyFieldNameEdit = AddLookupEdit(layout, QStringLiteral("LookupKeyFieldName"), FKeyList.get());
  // Read when the drop-down is about to fill, so the columns follow the table name the row holds
  // at that moment.
  FLookupKeyFieldNameEdit->OnChanceToPopulateDropDown = [this] { FillColumnsOfLookupTable(*FKeyList); };
  FLookupDisplayFieldNameEdit = AddLookupEdit(layout, QStringLiteral("LookupDisplayFieldName"), FDisplayList.get());
  FLookupDisplayFieldNameEdit->OnChanceToPopulateDropDown = [this] { FillColumnsOfLookupTable(*FDisplayList); };

  AddLabel(layout, FParams.FieldByName(QStringLiteral("Name")).DisplayName(), this);
  FNameEdit = new TrvDBEdit(this);
  FNameEdit->setObjectName(QStringLiteral("NameEdit"));
  FNameEdit->setFixedWidth(EditorWidth);
  FNameEdit->SetDataSource(&FParams);
  FNameEdit->SetDataField(QStringLiteral("Name"));
  layout->addWidget(FNameEdit);
  layout->addSpacing(PairGap);

  // The custom query waits behind "Advanced >>" unless the row holds one already.
  FAdvancedButton = new QPushButton(QStringLiteral("Advanced >>"), this);
  FAdvancedButton->setObjectName(QStringLiteral("AdvancedButton"));
  FAdvancedButton->setAutoDefault(false);
  auto* advancedRow = new QHBoxLayout;
  advancedRow->addWidget(FAdvancedButton);
  advancedRow->addStretch(1);
  layout->addLayout(advancedRow);
  FAdvancedPanel = new QWidget(this);
  FAdvancedPanel->setObjectName(QStringLiteral("AdvancedPanel"));
  auto* advancedLayout = new QVBoxLayout(FAdvancedPanel);
  advancedLayout->setContentsMargins(0, 0, 0, 0);
  advancedLayout->setSpacing(0);
  AddLabel(advancedLayout, FParams.FieldByName(QStringLiteral("CustomLookupSQLQuery")).DisplayName(), FAdvancedPanel);
  FCustomMemo = new TrvDBTextEdit(FAdvancedPanel);
  FCustomMemo->setObjectName(QStringLiteral("CustomLookupSQLQueryMemo"));
  FCustomMemo->setMinimumHeight(80);
  FCustomMemo->SetDataSource(&FParams);
  FCustomMemo->SetDataField(QStringLiteral("CustomLookupSQLQuery"));
  advancedLayout->addWidget(FCustomMemo);
  layout->addWidget(FAdvancedPanel, 1);
  connect(FAdvancedButton, &QPushButton::clicked, this, [this] { ShowAdvanced(); });
  // A row that already holds a custom query shows the panel from the start, with the button
  // hidden.
  if (FParams.FieldByName(QStringLiteral("CustomLookupSQLQuery")).AsString().isEmpty()) FAdvancedPanel->hide();
  else ShowAdvanced();

  layout->addSpacing(PairGap);
  layout->addStretch(0);
  // SetMinimumSize keeps the dialog at least as large as its contents, so it grows when the
  // advanced panel appears.
  this->layout()->setSizeConstraint(QLayout::SetMinimumSize);
  FFieldNameEdit->setFocus();
}

TAddLookupForm::~TAddLookupForm() = default;

TrvDBLookupEdit* TAddLookupForm::AddLookupEdit(QVBoxLayout* layout, const QString& fieldName, TMemData* list, QWidget* beside) {
  AddLabel(layout, FParams.FieldByName(fieldName).DisplayName(), this);
  auto* edit = new TrvDBLookupEdit(this);
  edit->setObjectName(fieldName + QStringLiteral("Edit"));
  edit->setFixedWidth(EditorWidth);
  edit->SetAssisting(true);
  // Key and list field are the same single text column, so the picked text itself is the stored
  // value.
  edit->SetKeyFieldName(QString::fromLatin1(TrvDBLookupEdit::TextListField));
  edit->SetListFieldName(QString::fromLatin1(TrvDBLookupEdit::TextListField));
  edit->SetListSource(list);
  edit->SetDataSource(&FParams);
  edit->SetDataField(fieldName);
  // With a beside widget the edit and that widget share one row, the widget stretched; otherwise
  // the edit alone is left-aligned.
  if (beside) {
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(beside, 1);
    layout->addLayout(row);
  } else {
    layout->addWidget(edit, 0, Qt::AlignLeft);
  }
  layout->addSpacing(PairGap);
  return edit;
}

void TAddLookupForm::LookupReferenceChanged() {
  const QString reference = FParams.FieldByName(QStringLiteral("LookupName")).AsString();
  // An empty reference leaves the previous suggestion on the label.
  if (reference.isEmpty()) return;
  QString suggestion, notice;
  // Success with an empty suggestion also keeps the label; failure shows the notice and keeps it
  // too.
  if (TFindLookup::SuggestTable(FProject, reference, suggestion, notice)) {
    if (!suggestion.isEmpty()) FSuggestion->setText(suggestion);
  } else {
    TPrjMsgViewer::Instance().ShowInfo(notice);
  }
}

void TAddLookupForm::UseSuggestion() {
  const QString suggestion = FSuggestion->text();
  // Nothing has been suggested: a beep and no change to the row.
  if (suggestion == NoSuggestion()) {
    QApplication::beep();
    return;
  }
  TField& table = FParams.FieldByName(QStringLiteral("LookupTableName"));
  // A browsing row is put into edit and posted again; a row already being edited keeps the value
  // pending until accept posts it.
  const bool browsing = FParams.State() == dsBrowse;
  if (browsing) FParams.Edit();
  table.SetValue(suggestion);
  if (browsing) FParams.Post();
}

void TAddLookupForm::ShowAdvanced() {
  FAdvancedPanel->show();
  FAdvancedButton->hide();
}

void TAddLookupForm::FillColumnsOfLookupTable(TMemData& list) {
  // Without a module the key and display lists stay as they are.
  if (!FDM) return;
  QStringList columns;
  // A table that cannot be read leaves the list as it was.
  if (TFindLookup::LookupTableColumns(*FDM, FParams.FieldByName(QStringLiteral("LookupTableName")).AsString(), columns))
    TrvDBLookupEdit::SetTextList(list, columns);
}

void TAddLookupForm::accept() {
  RunGuarded([this] {
    for (TrvDBLookupEdit* edit :
         {FFieldNameEdit, FLookupNameEdit, FLookupTableNameEdit, FLookupKeyFieldNameEdit, FLookupDisplayFieldNameEdit})
      edit->CommitTyping();
    // The first empty required field is named and the dialog stays open.
    if (const TField* missing = FParams.FirstMissingRequired()) {
      TPrjMsgViewer::Instance().ShowError(TMemData::RequiredFieldMessage(*missing));
      return;
    }
    // Posted only while the row is in edit or insert; a browsing row has nothing pending.
    if (FParams.State() != dsBrowse) FParams.Post();
    QDialog::accept();
  });
}

bool TAddLookupForm::Execute(const QString& title, TMemData& params, const TPrjData& project, const TMemData& targetTable,
                             TDM* dm, QWidget* parent) {
  TAddLookupForm form(title, params, project, targetTable, dm, parent);
  // True only when accept got to QDialog::accept; Close or Escape gives false.
  return form.exec() == QDialog::Accepted;
}
