/*
 * Shows the guided demonstration's texts one step at a time in a panel with a drawn blue gradient
 * and three tool buttons driven by named actions. ShowStep takes a text only for the next step,
 * advances the step counter and either shows it at once or hides it and starts FDelay. When FDelay
 * elapses, DelayElapsed shows the label and starts FFade, whose ticks raise the text's grey level
 * until it reaches white. SetButtonsVisible hides the introduction and continue buttons for every
 * later step; FadeStep shows them again only when the first text finishes fading.
 */
#include "Source/UI/DemoPanel_RV.h"

#include "Source/UI/ActionMirror_RV.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TDemoPanel::TDemoPanel(TActionMirror& actions, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("FirstTimeHelpPanel"));
  setFixedHeight(106);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 3, 8, 3);
  FLabel = new QLabel(this);
  FLabel->setObjectName(QStringLiteral("DemoLabel"));
  FLabel->setWordWrap(true);
  FLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont f = FLabel->font();
  f.setBold(true);
  f.setPixelSize(13);
  FLabel->setFont(f);
  layout->addWidget(FLabel, 1);
  auto* buttons = new QVBoxLayout;
  // Each button looks up its action by name in the mirror and shows only that action's text.
  const auto button = [&](const char* name, const char* action) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setDefaultAction(actions.Get(QLatin1String(action)));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return b;
  };
  FClose = button("CloseDemoButton", "CloseDemoAction");
  FIntro = button("IntroButton", "ShowBasicTextAction");
  FContinue = button("ContinueDemoButton", "ContinueWithDemoAction");
  buttons->addWidget(FClose, 0, Qt::AlignRight);
  buttons->addStretch(1);
  buttons->addWidget(FIntro);
  buttons->addWidget(FContinue);
  layout->addLayout(buttons);

  // FDelay is started with its interval set by ShowStep; FFade ticks every 100 ms.
  FDelay = new QTimer(this);
  connect(FDelay, &QTimer::timeout, this, &TDemoPanel::DelayElapsed);
  FFade = new QTimer(this);
  FFade->setInterval(100);
  connect(FFade, &QTimer::timeout, this, &TDemoPanel::FadeStep);
}

void TDemoPanel::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  QLinearGradient g(rect().topLeft(), rect().bottomRight());
  g.setColorAt(0, QColor(18, 42, 86));
  g.setColorAt(1, QColor(40, 92, 150));
  p.fillRect(rect(), g);
  QFrame::paintEvent(event);
}

void TDemoPanel::SetBrightness(int brightness) {
  FBrightness = brightness;
  QPalette p = FLabel->palette();
  p.setColor(QPalette::WindowText, QColor(brightness, brightness, brightness));
  FLabel->setPalette(p);
}

void TDemoPanel::ShowStep(int step, const QString& text, bool immediate) {
  if (step != FStep) return;
  FFade->stop();
  // A delayed text starts at grey 100 and fades up; an immediate one is white at once.
  SetBrightness(immediate ? 255 : 100);
  FDelay->stop();
  if (!immediate) {
    // Only the first delayed text waits 10 ms; DelayElapsed clears FDelayFirst, so later texts
    // wait a full second.
    FDelay->setInterval(FDelayFirst ? 10 : 1000);
    FDelay->start();
  }
  FLabel->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  // After the first step the buttons are hidden; for the first step they stay as they are until
  // its fade ends.
  if (FStep != 0) SetButtonsVisible(false);
  ++FStep;
  // A delayed text stays hidden until DelayElapsed shows it.
  FLabel->setVisible(immediate);
  Q_EMIT StepShown(step, text, immediate);
}

void TDemoPanel::SetButtonsVisible(bool visible) {
  FIntro->setVisible(visible);
  FContinue->setVisible(visible);
}

void TDemoPanel::DelayElapsed() {
  FDelay->stop();
  FDelayFirst = false;
  FFade->start();
  FLabel->show();
}

void TDemoPanel::FadeStep() {
  // Each tick adds 11, capped at 255: from 100 it takes 15 ticks (100 + 14 × 11 = 254, then 255),
  // about 1.5 s.
  SetBrightness(qMin(255, FBrightness + 11));
  FLabel->update();
  if (FBrightness >= 255) {
    // FStep is 1 only while the first text is the latest one shown, so a fade that finishes after
    // a later step has started does not bring the buttons back.
    if (FStep == 1) SetButtonsVisible(true);
    FFade->stop();
  }
}
