#pragma once
// The comparing commands of rowvane-cli: "compare" (the items of a project file) and "diff"
// (one item given on the command line). Both write a script of the statements that make the
// target match the source under the chosen marking mode.

#include <QStringList>

int RunCompareCommand(const QStringList& args);
int RunDiffCommand(const QStringList& args);
QString CompareHelp();
QString DiffHelp();
