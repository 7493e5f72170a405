#pragma once
// The dialog seam: every message box, question, input box, file prompt, cursor change and
// shell hand-off of the program goes through one TqbDialogs object. The desktop program installs
// a Qt implementation (Library/Widgets/quenbyQtDialogs); tests and the command line install
// TqbScriptedDialogs, which answers from prepared answers and records what was shown.
// Logic never includes a Qt Widgets header.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <Qt>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The button sets the program uses.
enum TMsgDlgButtons { mbOK, mbYesNo, mbYesNoCancel, mbOKCancel };

// Results keep the ordinals of the classic modal results.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

QString MsgDlgTypeName(TMsgDlgType type);
QString ModalResultName(TModalResult result);

struct TMessageRequest {
  QString Text;  // the finished text, shown as it stands
  QString Title;  // empty: the application title
  TMsgDlgType Type = mtInformation;
  TMsgDlgButtons Buttons = mbOK;
  TModalResult DefaultResult = mrOk;
  bool ShowDontShowCheckBox = false;  // adds the "&Don't show this message again" box
  int HelpContext = 0;
};

struct TMessageAnswer {
  TModalResult Result = mrNone;
  bool DontShowChecked = false;  // the state of the don't-show-again box, when there was one
};

struct TInputRequest {
  QString Caption;
  QString Prompt;
  QString Value;  // initial text
};

struct TFileRequest {
  QString Title;
  QString Filter;  // classic form: "Description|*.EXT|Other|*.A;*.B"
  QString DefaultExt;  // without the dot
  QString InitialDir;
  QString FileName;  // initial file name
  bool OverwritePrompt = false;  // save prompts: ask before replacing an existing file
};

// A list of rows, each with a check box, to choose from (the item selection of automatic script
// creation), with an optional extra check box below the list.
struct TChooseRequest {
  QString Title;
  QString Text;  // the explanation above the list
  QString GroupTitle;  // the caption of the list's group
  QStringList Columns;  // column captions of the rows
  QList<QStringList> Rows;  // one entry per row: its cells, in column order
  QList<bool> Checked;  // initial check state per row
  QString OptionCaption;  // the extra check box (empty: none)
  bool OptionChecked = false;
};

struct TChooseAnswer {
  QList<int> Chosen;  // checked rows, in list order
  bool OptionChecked = false;
};

class TqbDialogs {
public:
  virtual ~TqbDialogs() = default;

  virtual TMessageAnswer ShowMessage(const TMessageRequest& request) = 0;
  // True and the entered text on OK; false on Cancel.
  virtual bool InputQuery(const TInputRequest& request, QString& value) = 0;
  // True and the chosen file name when the user confirms.
  virtual bool PromptOpenFile(const TFileRequest& request, QString& fileName) = 0;
  virtual bool PromptSaveFile(const TFileRequest& request, QString& fileName) = 0;
  // True and the checked rows when the user confirms; false on Cancel.
  virtual bool ChooseItems(const TChooseRequest& request, TChooseAnswer& answer) = 0;

  // The screen cursor; the busy cursor of the program is built on these two.
  virtual Qt::CursorShape CurrentCursor() const = 0;
  virtual void SetCursor(Qt::CursorShape shape) = 0;

  // Hands an address (web page, mail, document) to the desktop; true on success.
  virtual bool OpenUrl(const QUrl& url) = 0;
};

// The installed seam. Until one is installed, a scripted seam with no prepared answers serves,
// so that any dialog shown by mistake fails loudly instead of blocking.
TqbDialogs& Dialogs();
// Installs a seam (not owned; nullptr restores the built-in scripted one). Returns the previous one.
TqbDialogs* SetDialogs(TqbDialogs* dialogs);

// A plain message box through the installed seam: the text as it stands, the application title.
TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, TModalResult defaultResult);
