/*
 * Builds the modal About dialog. A grid head holds the icon, the enlarged program name, the
 * version and a description naming the maker; below it an HTML view shows the licence notices, and
 * a button box closes the dialog or opens Qt's own box. Execute builds the form on the stack, so
 * it is freed when exec returns.
 */
#include "Source/UI/AboutF_RV.h"

#include "Source/Data/LibraryVersions_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/UI/ProgramIcon_RV.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

TAboutForm::TAboutForm(const QString& version, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(QStringLiteral("About Rowvane"));
  auto* layout = new QVBoxLayout(this);
  auto* head = new QGridLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(RowvaneProgramIcon().pixmap(64, 64));
  // The icon spans rows 0 to 2 of column 0; the text sits in column 1, which takes the spare width
  // (column stretch below).
  head->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
  auto* name = new QLabel(QStringLiteral("Rowvane"), this);
  name->setObjectName(QStringLiteral("ProgramNameLabel"));
  QFont nameFont = name->font();
  // 1.8 times the default size: a 10-point font becomes 18 points.
  nameFont.setPointSizeF(nameFont.pointSizeF() * 1.8);
  nameFont.setBold(true);
  name->setFont(nameFont);
  head->addWidget(name, 0, 1);
  FVersion = new QLabel(QStringLiteral("Version %1").arg(version), this);
  FVersion->setObjectName(QStringLiteral("VersionLabel"));
  // Selectable so the version can be copied.
  FVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
  head->addWidget(FVersion, 1, 1);
  auto* what = new QLabel(QStringLiteral("Compares the rows of two databases and makes the target match the source.\n"
                                         "Made by %1.")
                              .arg(TActionsDM::MakerName()),
                          this);
  what->setWordWrap(true);
  head->addWidget(what, 2, 1);
  head->setColumnStretch(1, 1);
  head->setHorizontalSpacing(16);
  layout->addLayout(head);

  FLicences = new QTextBrowser(this);
  FLicences->setObjectName(QStringLiteral("LicenceView"));
  // Links open in the system's browser instead of replacing the licence text in the view.
  FLicences->setOpenExternalLinks(true);
  FLicences->setHtml(LicenceText());
  // Stretch 1 gives the licence view every extra pixel of height when the dialog grows.
  layout->addWidget(FLicences, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // A HelpRole button emits helpRequested rather than accepted or rejected, so clicking it leaves
  // this dialog open.
  QPushButton* aboutQt = buttons->addButton(QStringLiteral("About &Qt"), QDialogButtonBox::HelpRole);
  aboutQt->setObjectName(QStringLiteral("AboutQtButton"));
  connect(aboutQt, &QPushButton::clicked, this, [this] { QApplication::aboutQt(); });
  // Close has the RejectRole, so it ends the dialog through reject.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(560, 440);
}

QString TAboutForm::LicenceText() {
  // An empty version adds nothing; a version v adds a space and v, HTML-escaped so it cannot break
  // the markup.
  const auto version = [](const QString& v) { return v.isEmpty() ? QString() : QStringLiteral(" ") + v.toHtmlEscaped(); };
  // %1, %2 and %3 take the Qt, SQLite and unixODBC versions in that order.
  return QStringLiteral(
             "<p>Rowvane is built on these libraries, each used under its own licence:</p>"
             "<p><b>Qt%1</b> (Core, Gui, Widgets, Xml) &#8212; The Qt Company Ltd and other contributors. Used under the "
             "GNU Lesser General Public License version 3 (LGPL-3.0); you may replace the Qt libraries the program runs "
             "with. Licence: <a href=\"https://www.gnu.org/licenses/lgpl-3.0.html\">gnu.org/licenses/lgpl-3.0</a>; "
             "sources: <a href=\"https://download.qt.io/\">download.qt.io</a>.</p>"
             "<p><b>SQLite%2</b> &#8212; the embedded engine of the demo databases and of <code>sqlite:</code> aliases. "
             "Its authors have dedicated it to the public domain; no licence is needed to use it. "
             "<a href=\"https://www.sqlite.org/copyright.html\">sqlite.org/copyright</a>.</p>"
             "<p><b>unixODBC%3</b> &#8212; the ODBC driver manager through which the program reaches databases. Used "
             "under the GNU Lesser General Public License version 2.1 (LGPL-2.1). Licence: "
             "<a href=\"https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html\">gnu.org/licenses/lgpl-2.1</a>; "
             "sources: <a href=\"https://www.unixodbc.org/\">unixodbc.org</a>.</p>"
             "<p>The ODBC drivers are separate programs with their own licences.</p>")
      .arg(version(TLibraryVersions::Qt()), version(TLibraryVersions::Sqlite()), version(TLibraryVersions::UnixOdbc()));
}

void TAboutForm::Execute(QWidget* parent, const QString& version) {
  // exec blocks until the dialog is closed; the form is destroyed on return.
  TAboutForm form(version, parent);
  form.exec();
}
