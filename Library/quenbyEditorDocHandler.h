#pragma once
// TqbEditorDocHandler: the life cycle of the one document an editor shows (New, Open, Save,
// Save As, Close and the question whether unsaved changes may be dropped). It knows nothing of
// the document itself: its owner answers the events, and every question goes through the dialog
// seam. The handler owns the current controller.
//
//   no document --New--> unnamed document --SaveAs--> named document
//   no document --OpenFile--> named document;  any --Close--> no document

#include "Library/quenbyAbstractPrj.h"

#include <QString>
#include <functional>
#include <memory>

class TqbEditorDocHandler {
public:
  TqbEditorDocHandler();
  ~TqbEditorDocHandler();
  TqbEditorDocHandler(const TqbEditorDocHandler&) = delete;
  TqbEditorDocHandler& operator=(const TqbEditorDocHandler&) = delete;

  // ---- Events. The query events supply a file name; false means the user cancelled.
  std::function<bool(TqbEditorDocHandler&, QString& fileName)> OnQueryOpen;
  std::function<bool(TqbEditorDocHandler&, QString& fileName)> OnQuerySave;
  // OnPrjNew makes the new controller current (SetController).
  std::function<void(TqbEditorDocHandler&)> OnPrjNew;
  // The controller's FileName is already set when OnPrjOpen fires.
  std::function<void(TqbEditorDocHandler&, const QString& fileName)> OnPrjOpen;
  // Fires after the controller has been freed.
  std::function<void(TqbEditorDocHandler&)> OnPrjClose;
  std::function<void(TqbEditorDocHandler&)> OnPrjSave;
  // Declared for owners that want it; no step fires it.
  std::function<bool(TqbEditorDocHandler&)> OnPrjCloseQuery;
  // Whether the document has unsaved changes; without a handler it counts as clean.
  std::function<bool(TqbEditorDocHandler&)> OnTestDirty;

  // The word for the document in prompts; "project" when empty.
  QString PrjTypeText() const;
  void SetPrjTypeText(const QString& text) { FPrjTypeText = text; }

  TqbAbstractPrj* Controller() const { return FController.get(); }
  // Makes controller current; a previous controller is freed (the handler forgets it first).
  void SetController(std::unique_ptr<TqbAbstractPrj> controller);

  // ---- Operations; each returns whether it went ahead.
  // CloseQuery, then the current document is closed and OnPrjNew fires.
  bool New();
  // CloseQuery, then OnQueryOpen, then OpenFile.
  bool Open();
  // An empty name is a precondition violation at "PrjOpen". A missing file only informs the
  // user ("The file %s does not exist.") and changes nothing. Otherwise the current document is
  // closed, OnPrjNew fires, the new controller gets the file name and OnPrjOpen fires; a failure
  // there closes the half-opened document again (no document is left open) and propagates.
  bool OpenFile(const QString& fileName);
  // OnPrjSave under the controller's file name; SaveAs for an unnamed document.
  bool Save();
  // OnQuerySave; an existing file is replaced only when the user answers OK. A failing save
  // propagates and leaves the file name the document had.
  bool SaveAs();
  // CloseQuery, then the controller is freed and OnPrjClose fires.
  bool Close();
  // True without a document or when it is clean; otherwise "Save changes to the current %s?"
  // with Yes (save; its result counts), No (true) and Cancel (false).
  bool CloseQuery();
  bool TestDirty();
  // Frees the controller (forgotten first) and fires OnPrjClose; nothing without a controller.
  // For an owner that has asked CloseQuery itself (a window about to close).
  void CloseDocument();

private:
  QString FPrjTypeText;
  std::unique_ptr<TqbAbstractPrj> FController;
};
