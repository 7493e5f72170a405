#pragma once
// The snapshots and positions of TDM: the copies of the target (as loaded, as now) and of the
// source, the remembered rows of a side to come back to, and the large-text column choices
// that the copies offer. The methods are declared in DM_Prj.h.

#include "Source/System/ExtraObjects/DM_Prj.h"
