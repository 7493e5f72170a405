#pragma once
// Where the command line writes a script: a file replaced only when the command succeeds, or
// standard output; and spools, temporary files that hold lines until they are copied into a
// script. Lines are written as UTF-8, each followed by a line break, collected into blocks so
// that a large script is written in few calls.

#include <QByteArray>
#include <QString>
#include <memory>

class QFile;
class QIODevice;
class QSaveFile;
class QTemporaryFile;

// Lines into a device, a block at a time.
class TLineBlocks {
public:
  TLineBlocks();
  void Line(QString&& line);
  void Bytes(QByteArrayView bytes);
  // The bytes written so far, the block not yet written included.
  qint64 Position() const { return FWritten + FBuffer.size(); }

protected:
  void Flush();
  void SetDevice(QIODevice* device) { FDevice = device; }
  QIODevice* FDevice = nullptr;
  QByteArray FBuffer;
  qint64 FWritten = 0;  // bytes handed to the device

private:
  static constexpr qsizetype BlockBytes = qsizetype(1) << 20;
};

// The script: standard output for an empty name or "-", else the file, replaced when Commit is
// called and left as it was otherwise.
class TScriptOutput : public TLineBlocks {
public:
  explicit TScriptOutput(const QString& fileName);
  ~TScriptOutput();
  // Whether Rewind can go back past what is still in the block (a file).
  bool CanRewind() const { return FFile != nullptr; }
  // Drops everything written after position (a Position() taken before): for a file always, for
  // standard output while it is still in the block (ECliError otherwise).
  void Rewind(qint64 position);
  void Commit();

private:
  std::unique_ptr<QFile> FStdout;
  std::unique_ptr<QSaveFile> FFile;
};

// Lines kept in a temporary file (removed when the spool goes) until they are copied into a
// script.
class TLineSpool : public TLineBlocks {
public:
  TLineSpool();
  ~TLineSpool();
  // Appends every line spooled so far to out, and empties the spool.
  void MoveTo(TLineBlocks& out);
  // Empties the spool.
  void Clear();

private:
  std::unique_ptr<QTemporaryFile> FFile;
};
