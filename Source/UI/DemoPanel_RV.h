#pragma once
// The demonstration panel above the tabs: a drawn background, the guidance text and three
// buttons (close the panel, the introduction, continue with the demo). It shows the guided
// demonstration's texts one step after the other: a text offered for any other step than the
// next one is ignored; a text that is not immediate appears after a short delay (10 ms the first
// time, a second later on) and fades in from grey to white; when the welcome text has reached
// full white the introduction and continue buttons appear.

#include <QFrame>

class QLabel;
class QTimer;
class QToolButton;
class TActionMirror;

class TDemoPanel : public QFrame {
  Q_OBJECT

public:
  TDemoPanel(TActionMirror& actions, QWidget* parent = nullptr);

  // Shows the text when step is the next one (the step counter then advances).
  void ShowStep(int step, const QString& text, bool immediate);
  int Step() const { return FStep; }
  int Brightness() const { return FBrightness; }
  void SetButtonsVisible(bool visible);

  QLabel* Label() const { return FLabel; }
  QToolButton* CloseButton() const { return FClose; }
  QToolButton* IntroButton() const { return FIntro; }
  QToolButton* ContinueButton() const { return FContinue; }

Q_SIGNALS:
  // A text was taken for its step (after the step counter advanced); immediate: it shows at once
  // rather than fading in.
  void StepShown(int step, const QString& text, bool immediate);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void SetBrightness(int brightness);
  void DelayElapsed();
  void FadeStep();

  QLabel* FLabel;
  QToolButton* FClose;
  QToolButton* FIntro;
  QToolButton* FContinue;
  QTimer* FDelay;
  QTimer* FFade;
  int FStep = 0;
  int FBrightness = 0;
  bool FDelayFirst = true;
};
