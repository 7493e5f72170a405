#pragma once
#include <QString>

// The temporary folder that holds this test program's APPDATA ("appdata"), XDG config home
// ("config"), XDG data home ("data") and desktop ("desktop"). Removed when the program ends.
QString TestHome();
