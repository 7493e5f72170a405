#pragma once
// A file written whole or not at all: the new content goes to a temporary file in the same
// folder, which takes the file's name in one rename when it is complete. The file that was
// there stays untouched until then (never truncated first), and stays as it was on failure.

#include <QString>

class TReplaceFile {
public:
  // Makes the temporary file beside fileName; Exception when the folder cannot take it.
  explicit TReplaceFile(const QString& fileName);
  // Removes the temporary file unless it was committed.
  ~TReplaceFile();
  TReplaceFile(const TReplaceFile&) = delete;
  TReplaceFile& operator=(const TReplaceFile&) = delete;

  // Where the content is to be written.
  QString TempName() const { return FTemp; }
  // Gives the temporary file its mode and renames it to the file's name. The mode: 0600 when
  // ownerOnly (the content holds a secret), else that of the file it replaces, or 0666 less
  // the process's umask for a new file. Exception when it cannot be done.
  void Commit(bool ownerOnly);

private:
  QString FFileName, FTemp;
  bool FCommitted = false;
};
