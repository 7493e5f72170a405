#pragma once
// The end of the default chain: a value list without descriptions, the Parent of the global
// project defaults.

#include "Source/System/Impl/PersistentPropertyList_Prj.h"

class TDefaultPrjProperties : public TPropValueList {
public:
  TDefaultPrjProperties();
  // The one instance, created on first use and kept until the program ends.
  static TDefaultPrjProperties& Instance();

private:
  static const TPropDescrList& DescriptionList();
};
