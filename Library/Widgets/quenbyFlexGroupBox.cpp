/*
 * Paints a group box without the style's own frame: background, an optional etched frame, a bold
 * caption and an etched heading line. The contents margins follow the bold line height, so child
 * widgets start below the caption. Font and layout-direction changes recompute those margins.
 */
#include "Library/Widgets/quenbyFlexGroupBox.h"

#include <QEvent>
#include <QPainter>

TqbFlexGroupBox::TqbFlexGroupBox(QWidget* parent) : TqbFlexGroupBox(QString(), parent) {}

TqbFlexGroupBox::TqbFlexGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) { UpdateMargins(); }

void TqbFlexGroupBox::SetBorder(bool border) {
  if (FBorder == border) return;
  FBorder = border;
  update();
}

QFont TqbFlexGroupBox::BoldFont() const {
  QFont f = font();
  f.setBold(true);
  return f;
}

// With a 16-pixel bold line, m is 8, the row of the shadow-coloured heading line.
int TqbFlexGroupBox::HeadingMiddle() const { return QFontMetrics(BoldFont()).height() / 2; }

QRect TqbFlexGroupBox::CaptionRect() const {
  const QString text = title();
  if (text.isEmpty()) return QRect();
  const QFontMetrics fm(BoldFont());
  const int w = fm.horizontalAdvance(text), h = fm.height();
  // In right-to-left layout the caption ends 4 pixels before the right edge; e.g. width 200 and an
  // advance of 60 give x = 136.
  const int x = layoutDirection() == Qt::RightToLeft ? width() - 4 - w : 4;
  return QRect(x, 0, w, h);
}

void TqbFlexGroupBox::UpdateMargins() {
  const int h = QFontMetrics(BoldFont()).height();
  setContentsMargins(4, h + 2, 4, 4);
}

void TqbFlexGroupBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) UpdateMargins();
  QGroupBox::changeEvent(event);
}

void TqbFlexGroupBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QColor shadow = pal.color(QPalette::Dark), light = pal.color(QPalette::Light);
  p.fillRect(rect(), pal.color(QPalette::Window));
  const int m = HeadingMiddle();
  // A stroked QRect covers one pixel more than its size: this one covers 0 .. width - 2 and
  // m - 1 .. height - 2; the highlight one, a pixel right and down, reaches the far edges.
  const QRect frame(0, m - 1, width() - 2, height() - m - 1);
  if (FBorder) {
    p.setPen(light);
    p.drawRect(frame.translated(1, 1));
    p.setPen(shadow);
    p.drawRect(frame);
  }
  const QRect caption = CaptionRect();
  if (caption.isNull()) return;
  p.fillRect(caption, pal.color(QPalette::Window));
  p.setFont(BoldFont());
  p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.drawText(caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, title());
  int from, to;
  // Right-to-left runs the line from the left edge to 2 pixels before the caption; otherwise it
  // runs from 2 pixels after the caption to the right edge.
  if (layoutDirection() == Qt::RightToLeft) {
    from = 0;
    to = caption.left() - 2;
  } else {
    from = caption.right() + 2;
    to = width() - 1;
  }
  // A caption about as wide as the box leaves no room, so no line is drawn.
  if (to < from) return;
  p.setPen(shadow);
  p.drawLine(from, m, to, m);
  p.setPen(light);
  p.drawLine(from, m + 1, to, m + 1);
}
