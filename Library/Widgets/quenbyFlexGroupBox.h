#pragma once
// A titled container that reads as a section heading: the caption in bold at the top left (top
// right for right-to-left text), followed by an etched line to the right edge; a frame around
// the whole box only when Border is set.
//
// Geometry, with h the height of the bold font's line and m = h / 2: the frame runs from m - 1
// to the bottom over the full width, drawn etched (a highlight-coloured frame one pixel right and
// down, then a shadow-coloured frame in place); the caption starts 4 pixels from the edge on the
// box's background; the heading line runs from 2 pixels after the caption to the far edge, in
// the shadow colour at m and in the highlight colour at m + 1.

#include <QGroupBox>

class TqbFlexGroupBox : public QGroupBox {
  Q_OBJECT

public:
  explicit TqbFlexGroupBox(QWidget* parent = nullptr);
  explicit TqbFlexGroupBox(const QString& title, QWidget* parent = nullptr);

  bool Border() const { return FBorder; }
  void SetBorder(bool border);

  // The heading's half height m and the caption's rectangle (empty without caption).
  int HeadingMiddle() const;
  QRect CaptionRect() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void UpdateMargins();
  QFont BoldFont() const;

  bool FBorder = false;
};
