/*
 * Paints the program icon at seven sizes, from 16 to 256 pixels, each on its own transparent
 * pixmap, and collects them in one QIcon.
 */
#include "Source/UI/ProgramIcon_RV.h"

#include <QPainter>
#include <QPixmap>

QIcon RowvaneProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // u is a sixteenth of the side, so all coordinates sit on a 16-unit grid. At 32 px, u is 2 and
    // the back table spans 2 to 18 across. Pen widths never fall below 1 px.
    const qreal u = size / 16.0;
    // Two tables, the source behind, the target in front, and the arrow between them.
    p.setPen(QPen(QColor(30, 60, 110), qMax<qreal>(1, u * 0.6)));
    p.setBrush(QColor(120, 170, 230));
    p.drawRoundedRect(QRectF(u * 1, u * 1, u * 8, u * 9), u, u);
    p.setBrush(QColor(250, 220, 90));
    p.drawRoundedRect(QRectF(u * 7, u * 6, u * 8, u * 9), u, u);
    p.setPen(QPen(QColor(30, 60, 110), qMax<qreal>(1, u * 0.5)));
    // Rows 1 and 2 draw divider lines at heights 4 and 7 on the back table and 9 and 12 on the
    // front one.
    for (int row = 1; row < 3; ++row) {
      p.drawLine(QPointF(u * 1, u * (1 + row * 3)), QPointF(u * 9, u * (1 + row * 3)));
      p.drawLine(QPointF(u * 7, u * (6 + row * 3)), QPointF(u * 15, u * (6 + row * 3)));
    }
    p.setPen(QPen(QColor(200, 30, 30), qMax<qreal>(1, u * 1.2), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(u * 4, u * 12.5), QPointF(u * 6, u * 12.5));
    // The painter is ended before the pixmap is handed to the icon.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
