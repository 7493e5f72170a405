#pragma once
// TqbFormViewController: keeps a form's position, size and window state in the current user's
// settings (TqbUserSettings of CompanyName and ProductName), and switches the form to full
// screen and back. Created with the form as its parent; configured by names only.
//
//   "Form state for <form's object name>"
//     WindowState   0 normal, 1 minimised, 2 maximised
//     Left, Top     the position of the window's frame
//     Width, Height the size of its client area; these four are not written while maximised
//
// Full screen is the form maximised, without frame and without its menu bar; leaving it brings
// back, in this order, the size, position, menu bar, frame and window state it had before.

#include <QObject>
#include <QRect>
#include <QString>

class QWidget;

class TqbFormViewController : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString CompanyName READ CompanyName WRITE SetCompanyName)
  Q_PROPERTY(QString ProductName READ ProductName WRITE SetProductName)
  Q_PROPERTY(bool FullScreen READ FullScreen WRITE SetFullScreen)

public:
  // The form to serve is the parent.
  explicit TqbFormViewController(QObject* parent = nullptr);

  QString CompanyName() const { return FCompanyName; }
  void SetCompanyName(const QString& name) { FCompanyName = name; }
  QString ProductName() const { return FProductName; }
  void SetProductName(const QString& name) { FProductName = name; }

  // Sets the stored window state (missing: the present one); unless that is maximised, also the
  // stored size and position (missing: the present ones). Bounds that do not fit the screen
  // they belong to (or the form's screen, when they lie on none) are made to fit it.
  void Restore();
  // Writes WindowState, and the bounds when the form is not maximised.
  void Snapshot();

  bool FullScreen() const { return FFullScreen; }
  // Until the form is first shown only the flag is kept, and applied when it is shown.
  void SetFullScreen(bool on);

  // The form: the parent when it is a window, else nullptr.
  QWidget* Form() const;
  // "Form state for " + the form's object name.
  QString SectionName() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void GoFullScreen();
  void BackToWindow();
  bool Loading() const;

  QString FCompanyName;
  QString FProductName;
  bool FFullScreen = false;
  bool FShown = false;
  // The form as it was before going full screen.
  struct TWindowFields {
    Qt::WindowStates WindowState;
    Qt::WindowFlags Flags;  // frame and its buttons
    bool MenuVisible = false;
    int Width = 0, Height = 0, Left = 0, Top = 0;
  } FSaved;
};
