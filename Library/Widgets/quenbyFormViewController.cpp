/*
 * Keeps a top-level form's window state and bounds in per-user settings, and switches the form to
 * a frameless, maximised full screen without menu bar and back. The controller filters its
 * parent's events. Until the first Show it counts as loading, so SetFullScreen only records the
 * flag, and the filter applies it after the show. Restore and Snapshot each open a fresh store
 * under a section named after the form's object name, and stop when that store is not valid.
 * GoFullScreen records the form in FSaved, which BackToWindow puts back.
 */
#include "Library/Widgets/quenbyFormViewController.h"

#include "Library/quenbyError.h"
#include "Library/quenbyUserSettings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace {

// These numbers are what is written as WindowState; Restore leaves the form's state alone for any
// other stored number.
enum TStoredWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

const QString ValueWindowState = QStringLiteral("WindowState");
const QString ValueLeft = QStringLiteral("Left");
const QString ValueTop = QStringLiteral("Top");
const QString ValueWidth = QStringLiteral("Width");
const QString ValueHeight = QStringLiteral("Height");

// A form in full screen counts as maximised: its bounds are the screen's, not its own.
bool CoversScreen(const QWidget* form) { return form->isMaximized() || form->isFullScreen(); }

int StoredStateOf(const QWidget* form) {
  if (form->isMinimized()) return wsMinimized;
  if (CoversScreen(form)) return wsMaximized;
  return wsNormal;
}

QMenuBar* MenuBarOf(QWidget* form) { return form->findChild<QMenuBar*>(); }

// A blank product name fails the precondition; a store whose Valid() is false yields nullptr,
// which both callers treat as nothing to do.
std::unique_ptr<TqbUserSettings> OpenStore(const QString& company, const QString& product) {
  TqbError::Precondition(!product.isEmpty(), QStringLiteral("no productname"),
                         QStringLiteral("TqbFormViewController.GetIniLocation"));
  auto store = std::make_unique<TqbUserSettings>(company, product);
  if (!store->Valid()) return nullptr;
  return store;
}

// The frame the window system puts around the form: known once the form is on screen; before
// that a frame with a title bar is assumed (none for a form without frame).
QMargins FrameOf(const QWidget* form) {
  const QRect frame = form->frameGeometry();
  const QRect inner = form->geometry();
  // Once the window system has framed the form, the margins are the edge differences; e.g. frame
  // (100,70)-(900,700) and inner (108,100)-(892,692) give 8, 30, 8, 8.
  if (frame != inner)
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
  // Equal rectangles on a visible or frameless form mean there is no frame at all; only a hidden
  // framed form gets the guess below.
  if (form->isVisible() || (form->windowFlags() & Qt::FramelessWindowHint)) return QMargins();
  const int border = 8;
  return QMargins(border, border + form->style()->pixelMetric(QStyle::PM_TitleBarHeight), border, border);
}

// Bounds that fit the available area of the screen they lie on (the form's own screen when they
// lie on none), frame included.
QRect FitToScreen(const QWidget* form, QRect bounds) {
  QScreen* screen = QGuiApplication::screenAt(bounds.center());
  if (!screen) screen = form->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return bounds;
  const QRect area = screen->availableGeometry();
  const QMargins frame = FrameOf(form);
  const int frameWidth = frame.left() + frame.right();
  const int frameHeight = frame.top() + frame.bottom();
  // The client width is capped at the area minus the frame, never below 1; e.g. an area 1920 wide
  // with 16 pixels of frame caps a stored 2500 at 1904.
  bounds.setWidth(std::max(1, std::min(bounds.width(), area.width() - frameWidth)));
  bounds.setHeight(std::max(1, std::min(bounds.height(), area.height() - frameHeight)));
  const int outerWidth = bounds.width() + frameWidth;
  const int outerHeight = bounds.height() + frameHeight;
  // Left and Top are the frame's position.
  bounds.moveLeft(std::max(area.left(), std::min(bounds.left(), area.left() + area.width() - outerWidth)));
  bounds.moveTop(std::max(area.top(), std::min(bounds.top(), area.top() + area.height() - outerHeight)));
  return bounds;
}

}  // namespace

TqbFormViewController::TqbFormViewController(QObject* parent) : QObject(parent) {
  if (QWidget* form = Form()) {
    FShown = form->isVisible();
    form->installEventFilter(this);
  }
}

QWidget* TqbFormViewController::Form() const {
  auto* widget = qobject_cast<QWidget*>(parent());
  // A parent that is not a window, such as an embedded widget, yields nullptr, so Restore and
  // Snapshot stop at their precondition.
  return widget && widget->isWindow() ? widget : nullptr;
}

QString TqbFormViewController::SectionName() const {
  const QWidget* form = Form();
  return QStringLiteral("Form state for ") + (form ? form->objectName() : QString());
}

bool TqbFormViewController::Loading() const { return !FShown; }

void TqbFormViewController::Restore() {
  QWidget* form = Form();
  TqbError::Precondition(form != nullptr, QStringLiteral("owner is not a form"), QStringLiteral("TqbFormViewController.Restore"));
  if (!form) return;
  std::unique_ptr<TqbUserSettings> store = OpenStore(FCompanyName, FProductName);
  if (!store) return;
  const QString section = SectionName();

  // The stored state defaults to the form's present one, so a missing value puts back the state
  // the form already has.
  const int state = store->ReadInteger(section, ValueWindowState, StoredStateOf(form));
  Qt::WindowStates states = form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
  switch (state) {
    case wsMinimized: form->setWindowState(states | Qt::WindowMinimized); break;
    case wsMaximized: form->setWindowState(states | Qt::WindowMaximized); break;
    case wsNormal: form->setWindowState(states); break;
    default: break;  // not a state: the form keeps its own
  }
  // A maximised or full-screen form keeps the screen's bounds, so the stored bounds are neither
  // read nor applied.
  if (CoversScreen(form)) return;

  QRect bounds(store->ReadInteger(section, ValueLeft, form->x()), store->ReadInteger(section, ValueTop, form->y()),
               store->ReadInteger(section, ValueWidth, form->width()), store->ReadInteger(section, ValueHeight, form->height()));
  if (bounds.width() < 1) bounds.setWidth(form->width());
  if (bounds.height() < 1) bounds.setHeight(form->height());
  bounds = FitToScreen(form, bounds);
  form->resize(bounds.size());
  form->move(bounds.topLeft());
}

void TqbFormViewController::Snapshot() {
  QWidget* form = Form();
  TqbError::Precondition(form != nullptr, QStringLiteral("owner is not a form"),
                         QStringLiteral("TqbFormViewController.Snapshot"));
  if (!form) return;
  std::unique_ptr<TqbUserSettings> store = OpenStore(FCompanyName, FProductName);
  if (!store) return;
  const QString section = SectionName();
  // Maximised bounds are the screen's, so writing them would replace the last normal bounds.
  if (!CoversScreen(form)) {
    store->WriteInteger(section, ValueLeft, form->x());
    store->WriteInteger(section, ValueTop, form->y());
    store->WriteInteger(section, ValueWidth, form->width());
    store->WriteInteger(section, ValueHeight, form->height());
  }
  store->WriteInteger(section, ValueWindowState, StoredStateOf(form));
  store->Flush();
}

void TqbFormViewController::SetFullScreen(bool on) {
  if (on == FFullScreen) return;
  // Before the first show, or without a form, only the flag changes; the event filter applies it
  // once the form is shown.
  if (Loading() || !Form()) {
    FFullScreen = on;
    return;
  }
  if (on) {
    GoFullScreen();
  } else {
    BackToWindow();
  }
  // The flag is set only after the switch, because BackToWindow requires it to still be set.
  FFullScreen = on;
}

void TqbFormViewController::GoFullScreen() {
  QWidget* form = Form();
  // Visibility is read first because changing window flags hides a widget; the form is shown again
  // at the end.
  const bool visible = form->isVisible();
  QMenuBar* menu = MenuBarOf(form);
  FSaved.WindowState = form->windowState();
  FSaved.Flags = form->windowFlags();
  FSaved.MenuVisible = menu && !menu->isHidden();
  FSaved.Width = form->width();
  FSaved.Height = form->height();
  FSaved.Left = form->x();
  FSaved.Top = form->y();

  form->setWindowFlags(FSaved.Flags | Qt::FramelessWindowHint);
  if (menu) menu->hide();
  // The minimised and full-screen bits are cleared, so the frameless form ends up only maximised.
  form->setWindowState((FSaved.WindowState & ~(Qt::WindowMinimized | Qt::WindowFullScreen)) | Qt::WindowMaximized);
  if (visible) form->show();
}

void TqbFormViewController::BackToWindow() {
  TqbError::Precondition(FFullScreen, QStringLiteral("not in full screen"), QStringLiteral("TqbFormViewController.BackToWindow"));
  QWidget* form = Form();
  const bool visible = form->isVisible();
  form->resize(FSaved.Width, FSaved.Height);
  form->move(FSaved.Left, FSaved.Top);
  if (QMenuBar* menu = MenuBarOf(form)) menu->setVisible(FSaved.MenuVisible);
  form->setWindowFlags(FSaved.Flags);
  form->setWindowState(FSaved.WindowState);
  // Leaving the maximised state may bring back the platform's own idea of the normal bounds.
  if (!(FSaved.WindowState & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
    form->resize(FSaved.Width, FSaved.Height);
    form->move(FSaved.Left, FSaved.Top);
  }
  if (visible) form->show();
}

bool TqbFormViewController::eventFilter(QObject* watched, QEvent* event) {
  // Only the parent's first Show counts; later shows and events of other objects pass through.
  if (watched == parent() && event->type() == QEvent::Show && !FShown) {
    FShown = true;
    // A full screen asked for before the form existed on screen is applied once it is shown,
    // after the show has finished.
    if (FFullScreen)
      QMetaObject::invokeMethod(
          this,
          [this] {
            // The queued call checks the flag and the form again, since either may have changed
            // before it runs.
            if (FFullScreen && Form()) GoFullScreen();
          },
          Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}
