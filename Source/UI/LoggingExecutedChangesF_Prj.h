#pragma once
// The guide window on table for logging executed changes: a fixed explanatory text; OK and Cancel both just close it.

#include "Source/UI/GuideForm_RV.h"

class TLoggingExecutedChangesForm : public TGuideForm {
  Q_OBJECT

public:
  explicit TLoggingExecutedChangesForm(QWidget* parent = nullptr);
};
