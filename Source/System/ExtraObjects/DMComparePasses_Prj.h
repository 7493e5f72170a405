#pragma once
// The comparison passes of TDM: each target row against its partner in the source, each source
// row for a partner in the target, a row at a time after a post or in blocks (on two threads when
// the key search allows) after loading and marking. The methods are declared in DM_Prj.h.

#include "Source/System/ExtraObjects/DM_Prj.h"
