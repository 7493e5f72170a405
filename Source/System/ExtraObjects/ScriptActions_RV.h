#pragma once
// The script commands of the action catalogue: Execute Script (F9), Create Script
// Automatically, and the script file commands (new, open, save as, make script for the current
// merge tab; the hidden save and close have no handler). Their handlers are attached to the
// actions TActionsDM declares and work on the comparison module and on the Script tab through
// TScriptPage.

#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DMScript_Prj.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class TDM;
class TActionsDM;

// One format of script files: its extension (without the dot) and its description.
struct TScriptFileFormat {
  QString Ext;
  QString Description;
};
// The script file formats, in filter order: SQL text files, then text files.
const QList<TScriptFileFormat>& ScriptFileFormats();
// "SQL text files (*.SQL)|*.SQL|Text files (*.TXT)|*.TXT": the save dialog's filter.
QString ScriptSaveFilter();
// The open dialog's filter: "SQL text files|*.SQL|Text Files|*.TXT".
QString ScriptOpenFilter();
// WithDefaultExtension and OverwriteQuestion of the save dialog: Actions_RV.h.

// Reads a script file (UTF-8, or 8-bit text when it is not valid UTF-8) as lines.
QStringList ReadScriptLines(const QString& fileName);
// Writes lines with CR LF line ends as UTF-8; the old file is replaced only by a complete new one.
void WriteScriptLines(const QString& fileName, const QStringList& lines);

class TScriptActions {
public:
  // Attaches the script handlers to the actions of the catalogue; the destructor detaches them.
  // page, dm and actions must outlive this object.
  TScriptActions(TDM& dm, TActionsDM& actions, TScriptPage& page);
  ~TScriptActions();
  TScriptActions(const TScriptActions&) = delete;
  TScriptActions& operator=(const TScriptActions&) = delete;

  // The preference "Auto log sql file" as the run reads it (unset: the program's preferences).
  std::function<QString()> LogFileName;

  // ExecuteScriptAction: the script (or its selection) run on the target of the current item.
  TScriptRunResult ExecuteScript();
  // CreateScriptAction: the item selection, then for every chosen item in project order: make
  // it current, open source and target, mark copy/change/delete, append its statements.
  void CreateScript();
  // ScriptNewAction: empties the script at once.
  void NewScript();
  // ScriptOpenAction: the open dialog; on confirmation the Script tab, and the file's lines.
  void OpenScript();
  // ScriptSaveAsAction: the catalogue's save dialog (extension and overwrite rules); false when
  // cancelled.
  bool SaveScriptAs();
  // MakeScriptAction: the Script tab when the target is open, otherwise the refusal message.
  void MakeScript();
  // SaveUndoScriptAction: the undo script of the statements made for the Script tab (TDM::UndoScript)
  // through the catalogue's save dialog; a message instead when the script is not (or no longer)
  // what they made. False when nothing was saved.
  bool SaveUndoScript();

  // The file beside the execution log that keeps the undo script of a run that began at the
  // given time: "<log name>-undo-<yyyyMMdd-hhmmss>.sql" in the log's folder (a number added
  // while the name is taken).
  static QString UndoFileBesideLog(const QString& logFileName, const QDateTime& time);

private:
  void Note(bool visualize, const QString& text);

  TDM& FDM;
  TActionsDM& FActions;
  TScriptPage& FPage;
};
