#pragma once
// Alias texts as the program prints them. An alias can be a whole ODBC connection string, and a
// connection string can hold a password or another secret: every place that shows or writes an
// alias (execution log, alias header lines, messages, command-line output) prints it through
// MaskAliasPasswords.

#include <QString>

// True for a connection-string key that names a secret: one that contains "pass", "pwd",
// "secret", "token" or "key", in any letter case (PWD, Password, SSLPassword, AuthToken, ApiKey).
bool IsSecretConnectionKey(QStringView key);

// The text with the value of every part whose key names a secret replaced by "***". The key is
// the last word before the "=" (so a connection string quoted in an error message is masked
// too). An alias "sqlite:PATH" is a file path and stays as it is. A braced value "{...}" (where
// "}}" stands for one "}") is replaced as a whole, braces included; an unbraced value runs to
// the next ";". A braced value of another key is kept, but the secrets inside it are masked
// too: it may carry options of its own ("pqopt={password=x sslmode=require}", "Opt={a;PWD=b}");
// inside, a value runs to the next ";" or blank that is followed by another "key=", and a value
// in single quotes runs to its closing quote. A libpq connection URI ("postgresql://user:pw@host/db?
// password=pw") has its password after the user name and its secret query parameters masked.
// Texts without such a part are returned unchanged.
QString MaskAliasPasswords(const QString& alias);

// A connection string (or alias) that holds a secret MaskAliasPasswords would hide.
bool AliasHoldsSecret(const QString& alias);
