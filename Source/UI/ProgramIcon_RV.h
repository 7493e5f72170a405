#pragma once
// The program's icon, drawn in code so that it paints at every size without an icon theme.

#include <QIcon>

QIcon RowvaneProgramIcon();
