#pragma once
// "rowvane-cli lookups PROJECT.RVP [--item NAME] [--apply]": runs the automatic lookup discovery
// on the project's target database for every item (or the one named) and lists the proposals;
// with --apply adds them all as lookup definitions and saves the project.

#include <QStringList>
#include <QTextStream>

// args: the arguments after the command word (a leading "lookups" is skipped). Exit status 0
// when done, 2 on wrong arguments or a failure (project not readable, target not reachable, an
// item that could not be analysed, saving failed); the other items are still listed and, with
// --apply, their proposals added.
int RunLookupsCommand(const QStringList& args, QTextStream& out, QTextStream& err);
