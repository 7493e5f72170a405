#pragma once
// The streaming path of compare and diff: both sides are read a block at a time and cut into
// parts at the same key on both sides, and each part goes through the whole job (load, compare,
// marking, statements) as if it were the whole table. The script is the one the whole job makes,
// byte for byte, as long as both sides come in ascending key order: each group of statements
// (UPDATEs, INSERTs, DELETEs) is the parts' groups one after the other, and the rows of a group
// keep their order. Memory holds a few blocks, whatever the row count.

#include "Source/App/CliCommon_RV.h"

class TScriptOutput;

// --stream: auto (stream when the item allows it, else read the sides whole), off (read them
// whole), require (stream or end the command).
enum TCliStreamMode { smAuto, smOff, smRequire };
// "auto", "off", "require"; others: ECliError.
TCliStreamMode ParseCliStreamMode(const QString& text);

// Runs the current item of job by streaming and appends its statements to out. True with the
// item's summary when it did. False when the item cannot be streamed, with the reason in whyNot:
// out is then as it was before the call, both sides are closed and no question or message of the
// attempt is left in the job's dialogs, so the item can be run whole from the start.
// Streamed: an item without lookup fields and without an undo script, whose key fields are in
// both sides' columns as whole numbers or texts of the same kind, and whose sides both come in
// strictly ascending key order (whole numbers by value, texts by code point), with no NULL key,
// as the connections read them.
bool RunItemStreamed(TCliJob& job, TCliMode mode, TScriptOutput& out, const TCliItemOptions& options, TCliItemSummary& summary,
                     QString& whyNot);
