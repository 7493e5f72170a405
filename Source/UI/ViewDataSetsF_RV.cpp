#include "Source/UI/ViewDataSetsF_RV.h"

#include "Source/Components/MemDataModel_Prj.h"
#include "Source/System/ExtraObjects/DM_Prj.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

void TViewDataSetsForm::Show(TDM& dm, QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("ViewDataSetsForm"));
  auto* grid = new QGridLayout(dialog);
  const std::pair<const char*, TMemData*> quarters[] = {{"Source Mem Data", &dm.SourceTable()},
                                                        {"Dest Mem Data", &dm.TargetTable()},
                                                        {"Dest Mem Data Orig", &dm.OrigMemData},
                                                        {"Dest Mem Data Copy", &dm.DestMemDataCopy}};
  for (int i = 0; i < 4; ++i) {
    auto* box = new QVBoxLayout;
    box->addWidget(new QLabel(QLatin1String(quarters[i].first), dialog));
    auto* view = new QTableView(dialog);
    view->setModel(new TMemDataModel(quarters[i].second, view));
    box->addWidget(view);
    grid->addLayout(box, i / 2, i % 2);
  }
  dialog->resize(900, 600);
  dialog->show();
}
