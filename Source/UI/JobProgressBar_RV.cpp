#include "Source/UI/JobProgressBar_RV.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <algorithm>

TJobProgressBar::TJobProgressBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("JobProgressBar"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  FText = new QLabel(this);
  FText->setObjectName(QStringLiteral("JobProgressText"));
  FBar = new QProgressBar(this);
  FBar->setObjectName(QStringLiteral("JobProgress"));
  FBar->setTextVisible(false);
  FBar->setFixedWidth(180);
  FBar->setMaximumHeight(FText->sizeHint().height());
  FCancel = new QPushButton(QStringLiteral("Cancel"), this);
  FCancel->setObjectName(QStringLiteral("JobCancelButton"));
  FCancel->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(FText);
  layout->addWidget(FBar);
  layout->addWidget(FCancel);
  connect(FCancel, &QPushButton::clicked, this, &TJobProgressBar::Cancel);
  hide();
}

TJobProgressBar::~TJobProgressBar() {
  if (FRunning) JobEnds();
}

void TJobProgressBar::JobBegins() {
  FCancelled = false;
  {
    const std::lock_guard<std::mutex> lock(FFiguresLock);
    FWhat.clear();
    FDone = FTotal = 0;
  }
  FSincePump.invalidate();
  FCancel->setEnabled(true);
  FModalBefore = QApplication::activeModalWidget();
  FProgressBefore = SetJobProgress(this);
  qApp->installEventFilter(this);
  FRunning = true;
}

void TJobProgressBar::JobEnds() {
  if (!FRunning) return;
  FRunning = false;
  qApp->removeEventFilter(this);
  // Returns once no other thread is still in this one's Step.
  SetJobProgress(FProgressBefore);
  FProgressBefore = nullptr;
  hide();
}

void TJobProgressBar::Cancel() {
  if (!FRunning || FCancelled) return;
  FCancelled = true;
  FCancel->setEnabled(false);
  FText->setText(QStringLiteral("Cancelling..."));
}

bool TJobProgressBar::Step(const QString& what, qint64 done, qint64 total) {
  {
    const std::lock_guard<std::mutex> lock(FFiguresLock);
    FWhat = what;
    FDone = done;
    FTotal = total;
  }
  // Another thread, or a step from inside the events this one lets through: figures only.
  if (QThread::currentThread() != thread() || FInStep || !FRunning) return !FCancelled;
  if (FSincePump.isValid() && FSincePump.elapsed() < PumpInterval) return !FCancelled;
  FInStep = true;
  struct TLeave {
    bool& InStep;
    ~TLeave() { InStep = false; }
  } leave{FInStep};
  if (!FCancelled) ShowFigures();
  if (isHidden()) show();
  QCoreApplication::processEvents();
  FSincePump.start();
  return !FCancelled;
}

void TJobProgressBar::ShowFigures() {
  QString what;
  qint64 done = 0, total = 0;
  {
    const std::lock_guard<std::mutex> lock(FFiguresLock);
    what = FWhat;
    done = FDone;
    total = FTotal;
  }
  const QLocale locale;
  // Steps are named in lower case (the command line puts them after its name); here they begin a line.
  QString text = what;
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  if (done > 0 || total > 0) {
    text += QStringLiteral(": ") + locale.toString(done);
    if (total > 0) text += QStringLiteral(" of ") + locale.toString(total);
  }
  FText->setText(text);
  if (total > 0) {
    // The bar counts in thousandths, whatever the total.
    FBar->setRange(0, 1000);
    FBar->setValue(int(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
  } else {
    FBar->setRange(0, 0);  // a busy indicator
  }
}

bool TJobProgressBar::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Shortcut:
      // A shortcut triggers its action whoever has the focus.
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close: break;
    default: return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  // Input reaches a window before its widget: the widget's turn decides.
  if (!widget) return false;
  if (widget == FCancel) return false;
  if (event->type() == QEvent::Close && widget != window()) return false;
  // A dialog the job opened (a question, an error) is answered as usual.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != FModalBefore && (widget == modal || modal->isAncestorOf(widget))) return false;
  // A close event arrives accepted: the window would go.
  event->ignore();
  return true;
}
