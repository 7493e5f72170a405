#pragma once
// The schema commands of rowvane-cli: "definition" writes the XML database definition of a
// project, "upgrade" writes the DDL that brings a target up to a definition, "delete-all"
// writes the script that empties the tables of a project's items in foreign-key order.

#include <QString>
#include <QStringList>

int RunDefinitionCommand(const QStringList& args);
int RunUpgradeCommand(const QStringList& args);
int RunDeleteAllCommand(const QStringList& args);
QString DefinitionHelp();
QString UpgradeHelp();
QString DeleteAllHelp();
