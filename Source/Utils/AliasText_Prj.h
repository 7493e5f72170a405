#pragma once
// Alias texts as the program prints them. An alias can be a whole ODBC connection string, and a
// connection string can hold a password: every place that shows or writes an alias (execution
// log, alias header lines, messages, command-line output) prints it through MaskAliasPasswords.

#include <QString>

// The text with the value of every "PWD=" or "Password=" part replaced by "***". The key is the
// last word before the "=", compared without regard to case (so a connection string quoted in
// an error message is masked too). An alias "sqlite:PATH" is a file path and stays as it is. A braced value "{...}" (where "}}" stands for
// one "}") is replaced as a whole, braces included; an unbraced value runs to the next ";".
// Braced values of other keys are skipped whole, so a ";" or "PWD=" inside them is not taken
// for a part of its own. Texts without such a part are returned unchanged.
QString MaskAliasPasswords(const QString& alias);
