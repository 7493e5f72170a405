#pragma once
// The information window: a rich-text view of one document (links open in the desktop's browser)
// with a Close button, modal.

#include <QString>

class QWidget;

class TInfoForm {
public:
  static void Execute(QWidget* parent, const QString& title, int width, int height, const QString& documentFile);
};
