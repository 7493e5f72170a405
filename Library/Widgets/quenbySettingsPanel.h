#pragma once
// TqbSettingsPanel: a panel that keeps the values of the input controls placed on it in the
// current user's settings (TqbUserSettings of CompanyName and ProductName), so that a dialog's
// options survive the program. It is configured by names only: the form's object name, the
// panel's and the controls' object names make up where each value is kept.
//
//   "<form>/Saved"                                         true once a snapshot was taken
//   "Settings for <form>.<panel>.<child>...<control>/<value>"  one section per control
//
// The path steps are the object names from the panel down to the control; an unnamed
// container gives an empty step. Pages of a tab widget or stacked widget and the widget of a
// scroll area count as direct children; Qt's own inner widgets do not take part. Values by
// control:
//   QCheckBox                                   Checked   (boolean)
//   QLineEdit, QPlainTextEdit, QTextEdit        Text      (text; plain text for the editors)
//   QLabel                                      Caption   (text)
//   QComboBox                                   ItemIndex (integer, -1 none)
//   QGroupBox whose own children include radio buttons (a radio group)
//                                               ItemIndex (the checked one among them, -1 none)
// Other widgets store nothing; the panel descends into them.
//
// Restore runs once by itself when the panel is first shown, unless the form has called it
// before (the usual place is the end of the form's constructor, after the controls exist).

#include <QFrame>
#include <QString>
#include <memory>

class TqbUserSettings;

class TqbSettingsPanel : public QFrame {
  Q_OBJECT
  Q_PROPERTY(QString CompanyName READ CompanyName WRITE SetCompanyName)
  Q_PROPERTY(QString ProductName READ ProductName WRITE SetProductName)

public:
  explicit TqbSettingsPanel(QWidget* parent = nullptr);

  QString CompanyName() const { return FCompanyName; }
  void SetCompanyName(const QString& name) { FCompanyName = name; }
  QString ProductName() const { return FProductName; }
  void SetProductName(const QString& name) { FProductName = name; }

  // When a snapshot was taken before, every control gets its stored value (a missing or
  // unreadable one leaves the control as it is); otherwise a Snapshot is taken, so the values
  // the form was built with become the stored ones. The panel must sit on a form (a window).
  void Restore();
  // Stores "Saved" and the value of every control; false when they could not be written.
  bool Snapshot();
  // Where the values are kept (QSettings::fileName of the store).
  QString StoreFileName() const;
  // Whether Restore has run since the panel was created.
  bool Restored() const { return FRestored; }

  // The form the panel serves: the nearest window among its parents; nullptr when none.
  QWidget* Form() const;
  // "Settings for <form>.<path>" of a control on the panel (the panel itself included).
  QString SectionFor(const QWidget* control) const;
  // The value name a control is kept under ("Checked", "Text", "Caption", "ItemIndex"); empty
  // when the control keeps nothing.
  static QString ValueNameOf(const QWidget* control);

protected:
  void showEvent(QShowEvent* event) override;

private:
  // The store; reports an empty product name. Null when nothing can be opened.
  std::unique_ptr<TqbUserSettings> OpenStore() const;
  template <class F>
  void ForEachControl(QWidget* widget, const QString& path, const F& visit);
  void RestoreControl(TqbUserSettings& store, const QString& section, QWidget* control);
  void StoreControl(TqbUserSettings& store, const QString& section, QWidget* control);
  bool SavedFlag(TqbUserSettings& store, const QWidget* form);

  QString FCompanyName;
  QString FProductName;
  bool FRestored = false;
};
