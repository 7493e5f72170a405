#pragma once
// The guide window on description tables: a fixed explanatory text; OK and Cancel both just close it.

#include "Source/UI/GuideForm_RV.h"

class TDescriptionTablesForm : public TGuideForm {
  Q_OBJECT

public:
  explicit TDescriptionTablesForm(QWidget* parent = nullptr);
};
