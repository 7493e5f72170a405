#pragma once
#include <QString>

// The temporary folder that holds this test program's APPDATA ("appdata"), XDG config home
// ("config"), XDG data home ("data") and desktop ("desktop"). Removed when the program ends.
QString TestHome();

// Makes "<TestHome>/program" the program folder, with a manual in it (the main data module
// reports a missing one at start-up), and TMPDIR a folder of the test home. Returns the folder.
QString UseTestProgramFolder();
