#pragma once
// The guide window on configuration data layering: a fixed explanatory text; OK and Cancel both just close it.

#include "Source/UI/GuideForm_RV.h"

class TLayeringForm : public TGuideForm {
  Q_OBJECT

public:
  explicit TLayeringForm(QWidget* parent = nullptr);
};
