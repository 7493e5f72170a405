/*
 * Runs the open, save and close steps of one document and leaves the content to its event
 * handlers. Each operation that may drop the document asks CloseQuery first. CloseDocument frees
 * the owned controller and then fires OnPrjClose. OpenFile and SaveAs undo their own state change
 * when the handler they fire throws.
 */
#include "Library/quenbyEditorDocHandler.h"

#include "Library/quenbyDialogs.h"
#include "Library/quenbyError.h"

#include <QFileInfo>

TqbEditorDocHandler::TqbEditorDocHandler() = default;

// The controller is moved into a local first, so Controller() is already null while it is
// destroyed.
TqbEditorDocHandler::~TqbEditorDocHandler() { std::unique_ptr<TqbAbstractPrj> controller = std::move(FController); }

QString TqbEditorDocHandler::PrjTypeText() const { return FPrjTypeText.isEmpty() ? QStringLiteral("project") : FPrjTypeText; }

void TqbEditorDocHandler::SetController(std::unique_ptr<TqbAbstractPrj> controller) {
  std::unique_ptr<TqbAbstractPrj> old = std::move(FController);
  FController = std::move(controller);
}

void TqbEditorDocHandler::CloseDocument() {
  if (!FController) return;
  { std::unique_ptr<TqbAbstractPrj> old = std::move(FController); }
  if (OnPrjClose) OnPrjClose(*this);
}

bool TqbEditorDocHandler::New() {
  if (!CloseQuery()) return false;
  CloseDocument();
  if (OnPrjNew) OnPrjNew(*this);
  return true;
}

bool TqbEditorDocHandler::Open() {
  if (!CloseQuery()) return false;
  QString fileName;
  // Without an OnQueryOpen handler, Open always returns false.
  if (!OnQueryOpen || !OnQueryOpen(*this, fileName)) return false;
  return OpenFile(fileName);
}

bool TqbEditorDocHandler::OpenFile(const QString& fileName) {
  if (fileName.isEmpty()) {
    TqbError::Precondition(false, QStringLiteral("No file name given"), QStringLiteral("PrjOpen"));
    return false;
  }
  if (!QFileInfo(fileName).isFile()) {
    MessageDlg(QStringLiteral("The file %1 does not exist.").arg(fileName), mtInformation, mbOK, mrOk);
    return false;
  }
  CloseDocument();
  if (OnPrjNew) OnPrjNew(*this);
  // InvalidState throws, so the line after it never runs without a controller.
  if (!FController) TqbError::InvalidState(QStringLiteral("no document was created"), QStringLiteral("PrjOpen"));
  FController->SetFileName(fileName);
  try {
    if (OnPrjOpen) OnPrjOpen(*this, fileName);
  } catch (...) {
    // A half-read document must not stay open under the file's name: a later Save would write
    // the items read so far over the file. The failure is what the caller hears of.
    try {
      CloseDocument();
    } catch (...) {}
    throw;
  }
  return true;
}

bool TqbEditorDocHandler::Save() {
  if (!FController) return false;
  // For an unnamed document this becomes SaveAs, which can still be cancelled.
  if (FController->FileName().isEmpty()) return SaveAs();
  // Without an OnPrjSave handler, Save reports success without writing.
  if (OnPrjSave) OnPrjSave(*this);
  return true;
}

bool TqbEditorDocHandler::SaveAs() {
  if (!FController) return false;
  QString fileName;
  // An empty name counts as a cancel.
  if (!OnQuerySave || !OnQuerySave(*this, fileName) || fileName.isEmpty()) return false;
  if (QFileInfo::exists(fileName) &&
      MessageDlg(QStringLiteral("The file \"%1\" already exists. Do you want to replace it?").arg(fileName), mtConfirmation,
                 mbOKCancel, mrOk) != mrOk)
    return false;
  const QString previous = FController->FileName();
  FController->SetFileName(fileName);
  try {
    if (OnPrjSave) OnPrjSave(*this);
  } catch (...) {
    // The document was not written under the new name: it keeps the name it had.
    if (FController) FController->SetFileName(previous);
    throw;
  }
  return true;
}

bool TqbEditorDocHandler::Close() {
  if (!CloseQuery()) return false;
  CloseDocument();
  return true;
}

bool TqbEditorDocHandler::CloseQuery() {
  if (!FController || !TestDirty()) return true;
  switch (
      MessageDlg(QStringLiteral("Save changes to the current %1?").arg(PrjTypeText()), mtConfirmation, mbYesNoCancel, mrYes)) {
    // If the save is cancelled (say, in SaveAs), the result is false and the close stops.
    case mrYes: return Save();
    case mrNo: return true;
    // Cancel and any other result keep the document.
    default: return false;
  }
}

bool TqbEditorDocHandler::TestDirty() { return OnTestDirty ? OnTestDirty(*this) : false; }
