#pragma once
// The marking side of TDM: the target's row events (a new row, a post, an edited cell), the
// statuses and the copy of a posted row brought up to date, the counts of the marks, and the
// checks a marking command makes first. The methods are declared in DM_Prj.h.

#include "Source/System/ExtraObjects/DM_Prj.h"
