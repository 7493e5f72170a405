/*
 * Builds the modal review of proposed lookups. The constructor binds an editable grid to the
 * caller's proposal table, shows the columns GridColumns picks, and keeps OK enabled only while
 * the grid's model has rows. accept posts any row still being edited before the dialog closes, so
 * a caller that gets true from Execute finds the ticks and changed names in the table. The
 * destructor detaches the grid because the table belongs to the caller and lives on.
 */
#include "Source/UI/AutoAddLookupsF_Prj.h"

#include "Library/Widgets/quenbyFlexGroupBox.h"
#include "Source/Components/Grid_Prj.h"
#include "Source/Components/GuardedCall_Prj.h"

#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

TAutoAddLookupsForm::TAutoAddLookupsForm(const QString& title, TMemData& proposals, bool singleItem, QWidget* parent)
    : TqbEditPopup(parent), FProposals(proposals) {
  setObjectName(QStringLiteral("AutoAddLookupsForm"));
  setWindowTitle(title);
  setModal(true);
  QVBoxLayout* layout = ClientLayout();

  auto* gridBox = new TqbFlexGroupBox(this);
  gridBox->setObjectName(QStringLiteral("GridGroupBox"));
  gridBox->setLayout(new QVBoxLayout);
  gridBox->layout()->setContentsMargins(0, 0, 0, 0);
  FGrid = new TGridHandler(gridBox, QStringLiteral("NewLookupsGrid"));
  FGrid->Attach(gridBox, &FProposals, QString());
  // The columns are cleared first so that the grid shows only the names GridColumns returns, in
  // that order.
  FGrid->ClearColumns();
  for (const QString& column : GridColumns(singleItem)) FGrid->AddColumn(column);
  // The ticks (and the proposed names) may be changed in the grid.
  FGrid->SetReadOnly(false);
  FGrid->Guard = [](const std::function<void()>& body) { RunGuarded(body); };
  FGrid->BestFit();
  layout->addWidget(gridBox, 1);


  // OK follows the grid's row count.
  QAbstractItemModel* model = FGrid->View()->model();
  // Inserting, removing, resetting or re-laying out rows can all change the count UpdateOkButton
  // reads; the call after the connections sets the state for the rows already present.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model, signal, this, [this] { UpdateOkButton(); });
  connect(model, &QAbstractItemModel::modelReset, this, [this] { UpdateOkButton(); });
  connect(model, &QAbstractItemModel::layoutChanged, this, [this] { UpdateOkButton(); });
  UpdateOkButton();
  // Wide enough for the fitted columns, as far as the screen allows.
  QTableView* view = FGrid->View();
  // Wanted width is the row header, every fitted column, both frame edges, a vertical scroll bar,
  // the layout's side margins and 8 spare pixels, e.g. 40 + 700 + 2*1 + 16 + 9 + 9 + 8 = 784.
  const int wanted = view->verticalHeader()->width() + view->horizontalHeader()->length() + 2 * view->frameWidth() +
                     view->verticalScrollBar()->sizeHint().width() + layout->contentsMargins().left() +
                     layout->contentsMargins().right() + 8;
  const QScreen* screen = this->screen();
  // The upper bound is 90% of the screen's free width: on a 1920-wide screen it is 1728, so 784
  // stays 784 and 2000 becomes 1728. std::max keeps that bound at 480 or more so clamp's range
  // stays valid on a narrow screen; with no screen the bound is the wanted width itself.
  const int most = screen ? screen->availableGeometry().width() * 9 / 10 : wanted;
  resize(std::clamp(wanted, 480, std::max(480, most)), 360);
}

TAutoAddLookupsForm::~TAutoAddLookupsForm() {
  // The table outlives the dialog: the grid lets go of it first.
  FGrid->SetDataSource(nullptr);
}

QStringList TAutoAddLookupsForm::GridColumns(bool singleItem) {
  QStringList columns{QStringLiteral("Enabled")};
  if (!singleItem) columns << QStringLiteral("TableSetupDisplayText");
  columns << QStringLiteral("TableRefSetupName") << QStringLiteral("FieldName") << QStringLiteral("LookupName")
          << QStringLiteral("LookupTableName") << QStringLiteral("LookupKeyFieldName")
          << QStringLiteral("LookupDisplayFieldName");
  return columns;
}

// The count is of the model's top-level rows, so an empty proposal table leaves OK disabled.
void TAutoAddLookupsForm::UpdateOkButton() { OkButton()->setEnabled(FGrid->View()->model()->rowCount() > 0); }

void TAutoAddLookupsForm::accept() {
  // accept can be reached other than through the button, so the disabled state is checked here as
  // well.
  if (!OkButton()->isEnabled()) return;
  RunGuarded([this] {
    // Post comes before QDialog::accept in the same guarded body, so the dialog closes only after
    // the pending row has been posted.
    if (FProposals.State() != dsBrowse) FProposals.Post();
    QDialog::accept();
  });
}

bool TAutoAddLookupsForm::Execute(const QString& title, TMemData& proposals, bool singleItem, QWidget* parent) {
  // The form is a local: it is destroyed when Execute returns, which lets the grid go of the
  // proposal table.
  TAutoAddLookupsForm form(title, proposals, singleItem, parent);
  return form.exec() == QDialog::Accepted;
}
