#pragma once
// The guide window on change tracking: a fixed explanatory text; OK and Cancel both just close it.

#include "Source/UI/GuideForm_RV.h"

class TChangeTrackingForm : public TGuideForm {
  Q_OBJECT

public:
  explicit TChangeTrackingForm(QWidget* parent = nullptr);
};
