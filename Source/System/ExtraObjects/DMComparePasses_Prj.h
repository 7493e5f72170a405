#pragma once
// The comparison side of TDM: the item's key, the passes that give each row of a side its
// statuses (the comparison engine computes them; they are written here, in place or through the
// row events, and a problem that stops a pass is shown), and finding the current row's partner
// in the other side. The methods are declared in DM_Prj.h.

#include "Source/System/ExtraObjects/DM_Prj.h"
