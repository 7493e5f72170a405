#pragma once
// "rowvane-cli demo [--apply]": resets and creates the two demo databases in the per-user data
// folder, starts a project on the two demo aliases with the catalogue scan (one "Possible" item
// per demo table), compares every item, marks every change that makes the target equal the
// source, prints the script and a summary line per item; with --apply runs the script on the
// demo target and compares again.
// "rowvane-cli init --source ALIAS --target ALIAS --output PROJECT.RVP [--force]": a new project
// on the two aliases, populated by the catalogue scan, saved; an existing file is replaced only
// with --force.

#include <QStringList>

// args: the arguments after the command word. Exit status 0 when done (demo --apply: the
// second comparison found no differences; a demonstration shows differences, it is no diff),
// 2 on an error, its messages on standard error behind "rowvane-cli: ".
int RunDemoCommand(const QStringList& args);
int RunInitCommand(const QStringList& args);
