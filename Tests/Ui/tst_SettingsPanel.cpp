// The settings panel on real widgets: every kind of control it keeps, round-tripped through
// the user settings; the first restore storing the values the form was built with; the
// section paths (tab pages, scroll areas, unnamed containers); values that are missing or
// unreadable; where the store is; and the preconditions.

#include "Common/TestEnvironment.h"

#include "Library/Widgets/quenbySettingsPanel.h"
#include "Library/quenbyExceptions.h"
#include "Library/quenbyScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// Company and Product name the store that every test but storeLocation uses; init clears it, so
// each test starts with nothing stored.
const QString Company = QStringLiteral("TestCompany");
const QString Product = QStringLiteral("TestProduct");

// A new QSettings is opened at each call, so a check sees what the panel wrote under the same
// names; the scoped blocks elsewhere close their own QSettings before the panel reads.
QSettings Store() { return QSettings(Company, Product); }

// Types text the way a keyboard does; characters beyond ASCII arrive as key events carrying
// their text, as from an input method.
void TypeText(QWidget* widget, const QString& text) {
  // Each QChar is one UTF-16 unit: below 128 it is clicked as a key, otherwise a key event carries
  // it as text, so for "Zoë" Z and o are keys and ë arrives as text.
  for (const QChar c : text) {
    if (c.unicode() < 128) QTest::keyClick(widget, char(c.unicode()));
    else QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// A form "TestForm" with the panel "Panel" and, below it, the group box "Inner" holding the tab
// widget "Pages" whose page "Page1" holds the control "Ctl" of the kind asked for.
struct TForm {
  // The form owns the whole widget tree, so ending a TForm's scope destroys panel and control with
  // it; roundTrip relies on this to finish the first form before building the second.
  std::unique_ptr<QWidget> Form = std::make_unique<QWidget>();
  // Panel and Control are owned by Form through Qt parenting; these pointers only look at them.
  TqbSettingsPanel* Panel = nullptr;
  QWidget* Control = nullptr;

  // designValue is the value the control is built with, which a first restore is expected to store
  // unchanged.
  explicit TForm(const QString& kind, const QVariant& designValue) {
    Form->setObjectName(QStringLiteral("TestForm"));
    Panel = new TqbSettingsPanel(Form.get());
    Panel->setObjectName(QStringLiteral("Panel"));
    // Company and product are set before any restore or snapshot, since the panel needs them to
    // find its store.
    Panel->SetCompanyName(Company);
    Panel->SetProductName(Product);
    auto* inner = new QGroupBox(Panel);
    inner->setObjectName(QStringLiteral("Inner"));
    auto* pages = new QTabWidget(inner);
    pages->setObjectName(QStringLiteral("Pages"));
    // Created without a parent, the page is reparented by addTab; the expected section still runs
    // straight from Pages to Page1.
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("Page1"));
    pages->addTab(page, QStringLiteral("One"));
    // Each container gets a layout, so the control has a visible size when Enter shows the form
    // and can take clicks and keys.
    new QVBoxLayout(Form.get());
    Form->layout()->addWidget(Panel);
    (new QVBoxLayout(Panel))->addWidget(inner);
    (new QVBoxLayout(inner))->addWidget(pages);
    auto* layout = new QVBoxLayout(page);
    // The control's parent is the page, and its name Ctl is the last step of CtlSection.
    Control = MakeControl(kind, page, designValue);
    layout->addWidget(Control);
  }

  // value is a bool for the check box, text for the three editors and the label, and an index for
  // the combo box and the radio group.
  static QWidget* MakeControl(const QString& kind, QWidget* parent, const QVariant& value) {
    QWidget* control = nullptr;
    if (kind == QLatin1String("check box")) {
      auto* box = new QCheckBox(QStringLiteral("&Option"), parent);
      box->setChecked(value.toBool());
      control = box;
    } else if (kind == QLatin1String("line edit")) {
      control = new QLineEdit(value.toString(), parent);
    } else if (kind == QLatin1String("plain text edit")) {
      control = new QPlainTextEdit(value.toString(), parent);
    } else if (kind == QLatin1String("text edit")) {
      auto* edit = new QTextEdit(parent);
      edit->setPlainText(value.toString());
      control = edit;
    } else if (kind == QLatin1String("label")) {
      control = new QLabel(value.toString(), parent);
    } else if (kind == QLatin1String("combo box")) {
      auto* combo = new QComboBox(parent);
      combo->addItems({QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two")});
      // The combo box holds three items, so indexes 0 to 2 select one and the rows beyond that
      // test what cannot be selected.
      combo->setCurrentIndex(value.toInt());
      control = combo;
    } else if (kind == QLatin1String("radio group")) {
      auto* group = new QGroupBox(QStringLiteral("Choice"), parent);
      auto* layout = new QVBoxLayout(group);
      for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(QStringLiteral("Choice %1").arg(i), group);
        // A button is checked only when its index equals value, so a value of -1 leaves the group
        // with no choice, as the row "radio group without a choice" needs.
        button->setChecked(i == value.toInt());
        layout->addWidget(button);
      }
      control = group;
    }
    // Every kind gets the same name, so one CtlSection fits every data row.
    control->setObjectName(QStringLiteral("Ctl"));
    return control;
  }

  // Returns the value in the type the data rows use (bool, QString or int), so QCOMPARE against a
  // row's QVariant works; a radio group falls through to the index of its checked button, or -1
  // when none is checked.
  QVariant Value() const {
    if (auto* box = qobject_cast<QCheckBox*>(Control)) return box->isChecked();
    if (auto* edit = qobject_cast<QLineEdit*>(Control)) return edit->text();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(Control)) return edit->toPlainText();
    if (auto* edit = qobject_cast<QTextEdit*>(Control)) return edit->toPlainText();
    if (auto* label = qobject_cast<QLabel*>(Control)) return label->text();
    if (auto* combo = qobject_cast<QComboBox*>(Control)) return combo->currentIndex();
    // Enter clicks into this same list, so the index read back matches the index clicked.
    const QList<QRadioButton*> buttons = Control->findChildren<QRadioButton*>();
    for (int i = 0; i < buttons.size(); ++i)
      if (buttons[i]->isChecked()) return i;
    return -1;
  }

  // Changes the value the way a user does, where a user can.
  void Enter(const QVariant& value) {
    // The form must be shown and exposed before mouse clicks and key events reach its widgets.
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    if (auto* box = qobject_cast<QCheckBox*>(Control)) {
      // A click toggles the box, so it is clicked only when the state differs.
      if (box->isChecked() != value.toBool()) QTest::mouseClick(box, Qt::LeftButton);
    } else if (qobject_cast<QLineEdit*>(Control) || qobject_cast<QPlainTextEdit*>(Control) || qobject_cast<QTextEdit*>(Control)) {
      Control->setFocus();
      // Ctrl+A and Delete clear the design text first; for an empty value the split yields one
      // empty line, nothing is typed and the editor stays empty.
      QTest::keyClick(Control, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(Control, Qt::Key_Delete);
      // Typed line by line: Return starts the next line of a multi-line editor.
      const QStringList lines = value.toString().split(QLatin1Char('\n'));
      for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) QTest::keyClick(Control, Qt::Key_Return);
        TypeText(Control, lines[i]);
      }
    } else if (auto* label = qobject_cast<QLabel*>(Control)) {
      label->setText(value.toString());  // the program changes a caption, the user cannot
    } else if (auto* combo = qobject_cast<QComboBox*>(Control)) {
      combo->setFocus();
      while (combo->currentIndex() < value.toInt()) QTest::keyClick(combo, Qt::Key_Down);
      while (combo->currentIndex() > value.toInt()) QTest::keyClick(combo, Qt::Key_Up);
    } else {
      // Clicks the button at the value's index; only indexes 0 to 2 are entered.
      QTest::mouseClick(Control->findChildren<QRadioButton*>().at(value.toInt()), Qt::LeftButton);
    }
    // Confirms the input really arrived before the test takes its snapshot.
    QCOMPARE(Value(), value);
  }
};

// "Settings for" followed by the object names from the form down to the control, joined by dots.
const QString CtlSection = QStringLiteral("Settings for TestForm.Panel.Inner.Pages.Page1.Ctl");

}  // namespace

// Each private slot is one test; a slot named with _data supplies the rows for the slot of the
// same name, and init runs before every row.
class TestSettingsPanel : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs before each test function and each data row, so no Saved flag or value carries over
  // between rows.
  void init() {
    QSettings settings = Store();
    settings.clear();
    settings.sync();
  }

  // A row gives the kind of control, the value's name inside its section, the value the form is
  // built with and the value the user enters.
  void roundTrip_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("valueName");
    QTest::addColumn<QVariant>("designValue");
    QTest::addColumn<QVariant>("enteredValue");
    QTest::newRow("check box unchecked") << "check box"
                                         << "Checked" << QVariant(true) << QVariant(false);
    QTest::newRow("check box checked") << "check box"
                                       << "Checked" << QVariant(false) << QVariant(true);
    QTest::newRow("line edit, path with blanks and accents")
        << "line edit"
        << "Text" << QVariant(QStringLiteral("/tmp/a.txt")) << QVariant(QStringLiteral("/home/Zoë/Mes Données/exécuté.sql"));
    QTest::newRow("line edit, leading and trailing blanks")
        << "line edit"
        << "Text" << QVariant(QStringLiteral("x")) << QVariant(QStringLiteral("  padded  "));
    // Commas, semicolons, equals signs, quotes, backslashes, hashes and brackets have meaning in
    // settings files and must come back unchanged.
    QTest::newRow("line edit, separators and quotes")
        << "line edit"
        << "Text" << QVariant(QStringLiteral("x")) << QVariant(QStringLiteral("a,b;c=d \"q\" 'r' \\e\\ #h @at [s]"));
    // Emptied text must still be stored and restored as an empty string, not as a missing value.
    QTest::newRow("line edit emptied") << "line edit"
                                       << "Text" << QVariant(QStringLiteral("not empty")) << QVariant(QString());
    QTest::newRow("plain text edit, several lines")
        << "plain text edit"
        << "Text" << QVariant(QStringLiteral("one line")) << QVariant(QStringLiteral("first, line\n  second = 2\n\nlast"));
    QTest::newRow("text edit, several lines") << "text edit"
                                              << "Text" << QVariant(QString()) << QVariant(QStringLiteral("alpha\nbeta"));
    // The design caption keeps its '&' as plain text in the comparison; the new one is set by the
    // program, as Enter shows.
    QTest::newRow("label") << "label"
                           << "Caption" << QVariant(QStringLiteral("Caption &one"))
                           << QVariant(QStringLiteral("Caption, two: ✓"));
    QTest::newRow("combo box") << "combo box"
                               << "ItemIndex" << QVariant(0) << QVariant(2);
    QTest::newRow("combo box back to the first") << "combo box"
                                                 << "ItemIndex" << QVariant(2) << QVariant(0);
    QTest::newRow("radio group") << "radio group"
                                 << "ItemIndex" << QVariant(0) << QVariant(2);
    // A design value of -1 builds the group with no button checked.
    QTest::newRow("radio group without a choice") << "radio group"
                                                  << "ItemIndex" << QVariant(-1) << QVariant(1);
  }

  // The first restore stores the value the form was built with; a snapshot stores what the user
  // entered, under the control's section; a new form built the same way gets it back.
  void roundTrip() {
    QFETCH(QString, kind);
    QFETCH(QString, valueName);
    QFETCH(QVariant, designValue);
    QFETCH(QVariant, enteredValue);
    // For example "Settings for TestForm.Panel.Inner.Pages.Page1.Ctl/Checked".
    const QString key = CtlSection + QLatin1Char('/') + valueName;
    {
      // The scope destroys the first form before the stored value is read and before the second
      // form is built.
      TForm first(kind, designValue);
      first.Panel->Restore();
      QCOMPARE(first.Value(), designValue);
      // The first restore marks the form as saved under the form's own group.
      QCOMPARE(Store().value(QStringLiteral("TestForm/Saved")).toBool(), true);
      QVERIFY(Store().contains(key));
      first.Enter(enteredValue);
      QVERIFY(first.Panel->Snapshot());
    }
    // Compared as strings so one check serves every row: true reads as "true", 2 as "2".
    QCOMPARE(Store().value(key).toString(), enteredValue.toString());
    // Built with the design value again, so getting enteredValue back can only come from the
    // store.
    TForm second(kind, designValue);
    second.Panel->Restore();
    QCOMPARE(second.Value(), enteredValue);
  }

  // Shown for the first time without an explicit restore: the panel restores by itself, stores
  // what the form was built with and leaves the controls as they are.
  void firstShowStoresDesignValues() {
    {
      TForm form(QStringLiteral("line edit"), QStringLiteral("designed"));
      // Nothing is restored until the form is shown.
      QVERIFY(!form.Panel->Restored());
      form.Form->show();
      QVERIFY(QTest::qWaitForWindowExposed(form.Form.get()));
      // Showing the form alone triggered the restore.
      QVERIFY(form.Panel->Restored());
      QCOMPARE(form.Value(), QVariant(QStringLiteral("designed")));
      QCOMPARE(Store().value(CtlSection + QStringLiteral("/Text")).toString(), QStringLiteral("designed"));
    }
    // The next form built with other values restores the stored ones.
    TForm next(QStringLiteral("line edit"), QStringLiteral("other"));
    next.Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(next.Form.get()));
    QCOMPARE(next.Value(), QVariant(QStringLiteral("designed")));
    // Shown again: no second restore over what the user has done since.
    next.Form->hide();
    qobject_cast<QLineEdit*>(next.Control)->setText(QStringLiteral("typed"));
    next.Form->show();
    QCOMPARE(next.Value(), QVariant(QStringLiteral("typed")));
  }

  // Values stored without the form's Saved flag are not trusted: the form's values replace them.
  void valuesWithoutSavedFlagAreReplaced() {
    {
      // Writes a value without TestForm/Saved; the scope closes the QSettings before the panel
      // reads.
      QSettings settings = Store();
      settings.setValue(CtlSection + QStringLiteral("/Checked"), false);
    }
    // Built checked while the store says unchecked: the restore keeps true and overwrites the
    // stored false.
    TForm form(QStringLiteral("check box"), true);
    form.Panel->Restore();
    QCOMPARE(form.Value(), QVariant(true));
    QCOMPARE(Store().value(CtlSection + QStringLiteral("/Checked")).toBool(), true);
  }

  void unusableStoredValueKeepsControl_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariant>("designValue");
    QTest::addColumn<QString>("valueName");
    // An invalid QVariant means the key is never written.
    QTest::addColumn<QVariant>("stored");  // invalid: no value at all
    QTest::newRow("check box, no value") << "check box" << QVariant(true) << "Checked" << QVariant();
    QTest::newRow("check box, not a boolean") << "check box" << QVariant(true) << "Checked" << QVariant("maybe");
    QTest::newRow("line edit, no value") << "line edit" << QVariant("kept") << "Text" << QVariant();
    QTest::newRow("combo box, not a number") << "combo box" << QVariant(1) << "ItemIndex" << QVariant("two");
    // With three items, index 3 is one past the end; -2 lies below -1, the one negative that
    // counts.
    QTest::newRow("combo box, index beyond the list") << "combo box" << QVariant(1) << "ItemIndex" << QVariant(3);
    QTest::newRow("combo box, index below -1") << "combo box" << QVariant(1) << "ItemIndex" << QVariant(-2);
    QTest::newRow("radio group, index beyond the buttons") << "radio group" << QVariant(1) << "ItemIndex" << QVariant(5);
  }

  void unusableStoredValueKeepsControl() {
    QFETCH(QString, kind);
    QFETCH(QVariant, designValue);
    QFETCH(QString, valueName);
    QFETCH(QVariant, stored);
    {
      QSettings settings = Store();
      // The Saved flag is set so the stored value counts; only its content is unusable.
      settings.setValue(QStringLiteral("TestForm/Saved"), true);
      if (stored.isValid()) settings.setValue(CtlSection + QLatin1Char('/') + valueName, stored);
    }
    TForm form(kind, designValue);
    form.Panel->Restore();
    // In every row the control keeps the value it was built with.
    QCOMPARE(form.Value(), designValue);
  }

  // A stored -1 clears the choice of a combo box and of a radio group.
  void storedNoChoiceClearsChoice_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("combo box") << "combo box";
    QTest::newRow("radio group") << "radio group";
  }
  void storedNoChoiceClearsChoice() {
    QFETCH(QString, kind);
    {
      QSettings settings = Store();
      settings.setValue(QStringLiteral("TestForm/Saved"), true);
      settings.setValue(CtlSection + QStringLiteral("/ItemIndex"), -1);
    }
    // Built with choice 1; the stored -1 leaves the combo box with current index -1 and the radio
    // group with no button checked.
    TForm form(kind, 1);
    form.Panel->Restore();
    QCOMPARE(form.Value(), QVariant(-1));
  }

  // Each layout puts Ctl in a different place; the section lists the named steps from the form to
  // the control.
  void sectionPaths_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("section");
    QTest::newRow("directly on the panel") << "direct"
                                           << "Settings for TestForm.Panel.Ctl";
    // A container without an object name adds an empty string between dots, giving "Panel..Ctl".
    QTest::newRow("unnamed container gives an empty step") << "unnamed"
                                                           << "Settings for TestForm.Panel..Ctl";
    // Only Scroll and Content appear: nothing for any widget between them.
    QTest::newRow("the widget of a scroll area") << "scroll"
                                                 << "Settings for TestForm.Panel.Scroll.Content.Ctl";
    QTest::newRow("a page of a tab widget") << "tabs"
                                            << "Settings for TestForm.Panel.Tabs.Page.Ctl";
  }

  void sectionPaths() {
    QFETCH(QString, layout);
    QFETCH(QString, section);
    // The form lives on the stack and deletes the panel and its children when the test ends.
    QWidget form;
    form.setObjectName(QStringLiteral("TestForm"));
    auto* panel = new TqbSettingsPanel(&form);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->SetCompanyName(Company);
    panel->SetProductName(Product);
    QWidget* holder = panel;
    if (layout == QLatin1String("unnamed")) {
      holder = new QWidget(panel);
    } else if (layout == QLatin1String("scroll")) {
      auto* scroll = new QScrollArea(panel);
      scroll->setObjectName(QStringLiteral("Scroll"));
      // The parentless holder is reparented by setWidget or addTab, like the page in TForm.
      holder = new QWidget();
      holder->setObjectName(QStringLiteral("Content"));
      scroll->setWidget(holder);
    } else if (layout == QLatin1String("tabs")) {
      auto* tabs = new QTabWidget(panel);
      tabs->setObjectName(QStringLiteral("Tabs"));
      holder = new QWidget();
      holder->setObjectName(QStringLiteral("Page"));
      tabs->addTab(holder, QStringLiteral("Page"));
    }
    auto* edit = new QLineEdit(QStringLiteral("value"), holder);
    edit->setObjectName(QStringLiteral("Ctl"));
    // SectionFor names the section without writing; Snapshot then writes the edit's text there.
    QCOMPARE(panel->SectionFor(edit), section);
    QVERIFY(panel->Snapshot());
    QSettings settings = Store();
    QCOMPARE(settings.value(section + QStringLiteral("/Text")).toString(), QStringLiteral("value"));
    // Only the edit keeps a value: no section of Qt's own inner widgets and none for containers.
    QStringList sections = settings.childGroups();
    sections.removeAll(QStringLiteral("TestForm"));
    QCOMPARE(sections, QStringList{section});
  }

  void storeLocation_data() {
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("product");
    // The file path is relative to TestHome()/config.
    QTest::addColumn<QString>("file");  // below the config home
    QTest::addColumn<QString>("keyPrefix");
    QTest::newRow("company and product") << "Quenbix"
                                         << "Rowvane"
                                         << "Quenbix/Rowvane.conf"
                                         << "";
    QTest::newRow("runs of backslashes") << "\\\\Quenbix\\\\"
                                         << "\\Rowvane"
                                         << "Quenbix/Rowvane.conf"
                                         << "";
    // A backslash inside the product splits it: the part before it names the file, the rest
    // becomes the group "Options/" in front of every key.
    QTest::newRow("deeper key becomes a group") << "Quenbix"
                                                << "Rowvane\\Options"
                                                << "Quenbix/Rowvane.conf"
                                                << "Options/";
  }

  void storeLocation() {
    QFETCH(QString, company);
    QFETCH(QString, product);
    QFETCH(QString, file);
    QFETCH(QString, keyPrefix);
    QWidget form;
    form.setObjectName(QStringLiteral("LocForm"));
    auto* panel = new TqbSettingsPanel(&form);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->SetCompanyName(company);
    panel->SetProductName(product);
    auto* box = new QCheckBox(panel);
    box->setObjectName(QStringLiteral("Box"));
    box->setChecked(true);
    const QString expectedFile = QDir(TestHome() + QStringLiteral("/config")).filePath(file);
    QCOMPARE(panel->StoreFileName(), expectedFile);
    // Removed before and after, so the check reads only what this snapshot wrote and no file is
    // left behind.
    QFile::remove(expectedFile);
    QVERIFY(panel->Snapshot());
    // Opened directly as an INI file, independent of the panel's company and product.
    QSettings settings(expectedFile, QSettings::IniFormat);
    QCOMPARE(settings.value(keyPrefix + QStringLiteral("LocForm/Saved")).toBool(), true);
    QCOMPARE(settings.value(keyPrefix + QStringLiteral("Settings for LocForm.Panel.Box/Checked")).toBool(), true);
    QFile::remove(expectedFile);
  }

  void preconditions_data() {
    QTest::addColumn<bool>("onForm");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("where");
    // With onForm false the panel has no parent; the report names Restore as the place.
    QTest::newRow("panel on no form") << false << Product << "owner is not a form"
                                      << "TqbSettingsPanel.Restore";
    // With an empty product name the report names GetIniLocation as the place.
    QTest::newRow("empty product name") << true << ""
                                        << "no productname"
                                        << "TqbSettingsPanel.GetIniLocation";
  }

  // The report asks whether to go on: No ends the operation with an error and stores nothing.
  void preconditions() {
    QFETCH(bool, onForm);
    QFETCH(QString, product);
    QFETCH(QString, message);
    QFETCH(QString, where);
    TqbScopedScriptedDialogs dialogs;
    // Scripts No as the answer to the report carrying the given message text.
    dialogs.AnswerMessage(mrNo, false, QStringLiteral("Message: ") + message);
    QWidget form;
    form.setObjectName(QStringLiteral("TestForm"));
    // Without a form the panel has no parent, so orphan owns and deletes it; with a form, orphan
    // holds null and the form deletes the panel.
    auto* panel = new TqbSettingsPanel(onForm ? &form : nullptr);
    std::unique_ptr<TqbSettingsPanel> orphan(onForm ? nullptr : panel);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->SetCompanyName(Company);
    panel->SetProductName(product);
    // Answering No makes Restore end with an EProgError.
    QVERIFY_THROWS_EXCEPTION(EProgError, panel->Restore());
    QVERIFY(dialogs.AllAnswersUsed());
    // The report names where it happened, for example "(It happened at
    // TqbSettingsPanel.GetIniLocation)".
    QVERIFY(dialogs.Messages().first().Request.Text.contains(QStringLiteral("(It happened at ") + where + ")"));
    // The failed restore stored nothing, not even the Saved flag.
    QVERIFY(!Store().contains(QStringLiteral("TestForm/Saved")));
  }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each slot; the moc include
// supplies the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(TestSettingsPanel)
#include "tst_SettingsPanel.moc"
