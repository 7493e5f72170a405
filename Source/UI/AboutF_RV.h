#pragma once
// The About box: the program's icon, name and version (the one the build sets), what it does, its
// maker, and the libraries it runs on with their versions and licences (Qt, SQLite, unixODBC).
// Modal; Close ends it, "About Qt" shows Qt's own box.

#include <QDialog>

class QLabel;
class QTextBrowser;

class TAboutForm : public QDialog {
  Q_OBJECT

public:
  TAboutForm(const QString& version, QWidget* parent = nullptr);

  // Creates, shows modally and frees the box.
  static void Execute(QWidget* parent, const QString& version);

  QLabel* VersionLabel() const { return FVersion; }
  QTextBrowser* LicenceView() const { return FLicences; }
  // The licence notices as the box shows them.
  static QString LicenceText();

private:
  QLabel* FVersion;
  QTextBrowser* FLicences;
};
