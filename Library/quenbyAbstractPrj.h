#pragma once
// TqbAbstractPrj: the base of a document controller as the document handler sees it: a modified
// flag behind a virtual getter and setter, and the document's file name (empty for an unnamed
// document).

#include <QString>

class TqbAbstractPrj {
public:
  TqbAbstractPrj() = default;
  virtual ~TqbAbstractPrj();
  TqbAbstractPrj(const TqbAbstractPrj&) = delete;
  TqbAbstractPrj& operator=(const TqbAbstractPrj&) = delete;

  virtual bool GetModified() const { return FModified; }
  virtual void SetModified(bool modified) { FModified = modified; }

  QString FileName() const { return FFileName; }
  virtual void SetFileName(const QString& fileName) { FFileName = fileName; }

  // The component name ("PrjView" for the project view controller).
  QString Name() const { return FName; }
  void SetName(const QString& name) { FName = name; }

private:
  bool FModified = false;
  QString FFileName;
  QString FName;
};
