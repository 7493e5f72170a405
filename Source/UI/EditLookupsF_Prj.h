#pragma once
// TEditLookupsForm: the chooser of one lookup definition of a merge setup item, listed by their
// display texts in their order. OK is enabled only while the list has entries; a double click
// chooses like OK; OK without a chosen entry says so and keeps the dialog open.

#include "Library/Widgets/quenbyEditPopup.h"
#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

class TEditLookupsForm : public TqbEditPopup {
  Q_OBJECT

public:
  TEditLookupsForm(const QString& title, const QStringList& displayTexts, QWidget* parent = nullptr);

  // Shows the chooser modally: the chosen position, or -1 on Cancel.
  static int Execute(const QString& title, const QStringList& displayTexts, QWidget* parent);

  static QString NothingChosenMessage() { return QStringLiteral("You must select a lookup definition"); }

  QListWidget* List() const { return FList; }
  // The chosen position (-1: none).
  int Chosen() const;

  void accept() override;

private:
  QListWidget* FList = nullptr;
};
