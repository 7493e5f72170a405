/*
 * Makes a kind 7 merge item whose values take the project's values as their parent.
 */
#include "Source/Entities/PossibleMergeItem_RV.h"

TPossibleMergeItem::TPossibleMergeItem(TPropValueList* projectValues, bool fromFactory)
    : TMergeItemBase(BaseDescriptions(), projectValues, fromFactory) {
  FValues->SetParent(projectValues);
}
