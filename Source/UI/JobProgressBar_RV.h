#pragma once
// The status bar's part for a running job: the step's text, a bar (a busy indicator while the
// total is not known) and a "Cancel" button. It is the desktop's job host: the outermost busy
// period (TqbUtils::MakeBusy) installs it as the job's progress and, for as long, an application
// event filter that swallows user input to everything but its Cancel button (and dialogs the job
// itself opens), so that nothing else starts while the job runs. It shows itself at the job's
// first step and goes when the job ends, whichever way it ends.
//
// A step on the window's thread shows the figures and lets the window repaint, at most every
// ~50 ms; a step on another thread only stores them. Cancel makes every later step answer false
// (the job raises EqbJobStopped).

#include "Library/quenbyJobProgress.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <mutex>

class QLabel;
class QProgressBar;
class QPushButton;

class TJobProgressBar : public QWidget, public TqbJobProgress, public TqbJobHost {
  Q_OBJECT

public:
  // Milliseconds between two repaints from steps on the window's thread.
  static constexpr int PumpInterval = 50;

  explicit TJobProgressBar(QWidget* parent = nullptr);
  ~TJobProgressBar() override;  // ends a job still running

  bool Step(const QString& what, qint64 done, qint64 total) override;
  void JobBegins() override;
  void JobEnds() override;

  bool JobRunning() const { return FRunning; }
  // What the Cancel button does: the next step answers false.
  void Cancel();
  bool Cancelled() const { return FCancelled; }

  QLabel* TextLabel() const { return FText; }
  QProgressBar* Bar() const { return FBar; }
  QPushButton* CancelButton() const { return FCancel; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Shows the figures last stored.
  void ShowFigures();

  QLabel* FText;
  QProgressBar* FBar;
  QPushButton* FCancel;

  bool FRunning = false;
  bool FInStep = false;
  std::atomic<bool> FCancelled{false};
  // The last step's figures, from any thread.
  std::mutex FFiguresLock;
  QString FWhat;
  qint64 FDone = 0, FTotal = 0;
  QElapsedTimer FSincePump;
  TqbJobProgress* FProgressBefore = nullptr;
  // The modal window that was up when the job began: its input is the job's starter's, and is
  // swallowed like the main window's; a window the job opens itself is answered.
  QPointer<QWidget> FModalBefore;
};
