#pragma once
// Messages with a "Don't show this message again" box, and the store of those choices.
//
// A message is known by its identifier: its text reduced to the ASCII letters and digits in it
// ("Done!" and "Done" are both "Done"). The choices are kept in QSettings, in place of the
// registry key "Software\<title>\DSADialogs\<identifier>" with the value DontShow:
//   storage ""                          -> QSettings("Rowvane", "DSADialogs"), group <identifier>
//   storage "Software\Org\App\Sub\..."  -> QSettings("Org", "App"), group "Sub/.../<identifier>"
// (a leading "Software" is dropped; "\" and "/" both separate; an organisation alone is also
// the application name).

#include "Library/quenbyDialogs.h"

// The storage an empty storage specifier stands for.
inline constexpr const char* DSADefaultStorage = "Software\\Rowvane\\DSADialogs";

// The identifier of a message text: its ASCII letters and digits.
QString DSAIdentifier(const QString& text);

// True when the message should be shown: the key does not exist, its value cannot be read, or
// DontShow is false. A blank storage or identifier raises "DSAIdentsGetState storage specifier
// blank".
bool DSAIdentsGetState(const QString& storage, const QString& identifier);
// Stores DontShow = !show (creating the key); write errors are ignored. A blank storage or
// identifier raises "DSAIdentsSetState storage specifier blank".
void DSAIdentsSetState(const QString& storage, const QString& identifier, bool show);

// Shows text (as it stands) unless the user asked not to see it again, in which case
// defaultResult is returned at once. The box offers "Don't show this message again"; its state
// is stored as DontShow. A text without letters or digits has no identifier: it is shown
// without the box.
TModalResult DSAMessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, TModalResult defaultResult,
                           int helpContext = 0);
