#pragma once
// TPossibleMergeItem: a suggested item (node kind 7). It adds no properties; its values follow
// the project's values as their Parent.

#include "Source/Entities/MergeItemBase_RV.h"

class TPossibleMergeItem : public TMergeItemBase {
public:
  TPossibleMergeItem(TPropValueList* projectValues, bool fromFactory);
  QString ClassName() const override { return QStringLiteral("TPossibleMergeItem"); }
  int ClassKind() const override { return NodeKind::PossibleMergeItem; }
};
