#pragma once
// The "execute" command of rowvane-cli: runs a script on a target as Execute Script does, with
// no selection.

#include <QStringList>

int RunExecuteCommand(const QStringList& args);
QString ExecuteHelp();
