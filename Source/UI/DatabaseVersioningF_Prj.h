#pragma once
// The guide window on database versioning: a fixed explanatory text; OK and Cancel both just close it.

#include "Source/UI/GuideForm_RV.h"

class TDatabaseVersioningForm : public TGuideForm {
  Q_OBJECT

public:
  explicit TDatabaseVersioningForm(QWidget* parent = nullptr);
};
