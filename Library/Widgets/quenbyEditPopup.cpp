/*
 * Builds an OK/Cancel dialog: a client widget with a zero-margin layout sits above a button box
 * whose OK accepts and whose Cancel rejects.
 */
#include "Library/Widgets/quenbyEditPopup.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

TqbEditPopup::TqbEditPopup(QWidget* parent) : QDialog(parent) {
  auto* layout = new QVBoxLayout(this);
  FClient = new QWidget(this);
  FClient->setObjectName(QStringLiteral("ClientArea"));
  FClientLayout = new QVBoxLayout(FClient);
  FClientLayout->setContentsMargins(0, 0, 0, 0);
  // Stretch factor 1 gives any extra dialog height to the client area, so the buttons keep their
  // natural height at the bottom.
  layout->addWidget(FClient, 1);
  FButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  FButtons->setObjectName(QStringLiteral("ButtonBox"));
  OkButton()->setDefault(true);
  connect(FButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(FButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(FButtons);
}

QPushButton* TqbEditPopup::OkButton() const { return FButtons->button(QDialogButtonBox::Ok); }

QPushButton* TqbEditPopup::CancelButton() const { return FButtons->button(QDialogButtonBox::Cancel); }
