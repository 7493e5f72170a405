#pragma once
// "rowvane-cli lookups PROJECT.RVP [--item NAME] [--apply]": runs the automatic lookup discovery
// on the project's target database for every item (or the one named) and lists the proposals;
// with --apply adds them all as lookup definitions and saves the project.

#include <QStringList>
#include <QTextStream>

// args: the arguments after the command word (a leading "lookups" is skipped). Exit codes: 0
// done, 1 a failure (project not readable, target not reachable, an item that could not be
// analysed, saving failed), 2 wrong arguments.
int RunLookupsCommand(const QStringList& args, QTextStream& out, QTextStream& err);
