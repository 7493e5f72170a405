#pragma once
// The library's standard OK/Cancel dialog: a client area that a derived dialog fills, with the OK
// and Cancel buttons below it at the right. OK accepts, Cancel and Escape reject; OK is the
// default button.

#include <QDialog>

class QDialogButtonBox;
class QPushButton;
class QVBoxLayout;

class TqbEditPopup : public QDialog {
  Q_OBJECT

public:
  explicit TqbEditPopup(QWidget* parent = nullptr);

  // The area above the buttons and its layout, for the derived dialog's controls.
  QWidget* ClientArea() const { return FClient; }
  QVBoxLayout* ClientLayout() const { return FClientLayout; }
  QPushButton* OkButton() const;
  QPushButton* CancelButton() const;

private:
  QWidget* FClient;
  QVBoxLayout* FClientLayout;
  QDialogButtonBox* FButtons;
};
