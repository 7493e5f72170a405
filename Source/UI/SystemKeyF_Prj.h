#pragma once
// The guide window on system keys: a fixed explanatory text; OK and Cancel both just close it.

#include "Source/UI/GuideForm_RV.h"

class TSystemKeyForm : public TGuideForm {
  Q_OBJECT

public:
  explicit TSystemKeyForm(QWidget* parent = nullptr);
};
