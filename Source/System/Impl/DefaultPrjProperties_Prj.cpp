/*
 * Ends the default chain with an empty description list and no Parent. Both the list and the one
 * instance are function statics created on first use.
 */
#include "Source/System/Impl/DefaultPrjProperties_Prj.h"

const TPropDescrList& TDefaultPrjProperties::DescriptionList() {
  static const TPropDescrList descriptions;
  return descriptions;
}

TDefaultPrjProperties::TDefaultPrjProperties() : TPropValueList(&DescriptionList(), nullptr) {}

TDefaultPrjProperties& TDefaultPrjProperties::Instance() {
  static TDefaultPrjProperties instance;
  return instance;
}
