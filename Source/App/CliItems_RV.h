#pragma once
// The "items" command of rowvane-cli: lists the merge setup items of a project file, one per
// line, with the fields a script or a person needs to pick items for "compare --item".

#include <QString>
#include <QStringList>

int RunItemsCommand(const QStringList& args);
QString ItemsHelp();
// One line of the list: position (1-based), kind ("Real" or "Possible"), name, key
// specification, target table and "hidden" or "visible", separated by tabs. Tabs and line
// breaks inside a value become blanks so that every item stays on one line.
QString ItemLine(int position, bool possible, const QString& name, const QString& keySpec, const QString& table, bool hidden);
