/*
 * Gathers UTF-8 lines in a buffer that TLineBlocks hands to its device once it reaches BlockBytes.
 * TScriptOutput points that device at standard output or a QSaveFile, and adds Rewind and Commit.
 * TLineSpool points it at a temporary file whose content MoveTo appends to another writer.
 * FWritten counts the bytes already handed over, so Position and Rewind can tell whether a
 * position still lies in the buffer.
 */
#include "Source/App/CliScriptOutput_RV.h"

#include "Source/App/CliCommon_RV.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cstdio>

// ---- TLineBlocks

TLineBlocks::TLineBlocks() { FBuffer.reserve(BlockBytes + 4096); }

void TLineBlocks::Line(QString&& line) {
  // ASCII lines, the usual kind, are narrowed straight into the block.
  const ushort* p = line.utf16();
  const qsizetype n = line.size();
  ushort high = 0;
  // OR-ing every UTF-16 unit gives a value below 0x80 only when all of them are ASCII, e.g. "AB"
  // gives 0x41|0x42 = 0x43, so each unit becomes one byte.
  for (qsizetype i = 0; i < n; ++i) high |= p[i];
  if (high < 0x80) {
    const qsizetype at = FBuffer.size();
    FBuffer.resize(at + n + 1);
    char* out = FBuffer.data() + at;
    for (qsizetype i = 0; i < n; ++i) out[i] = char(p[i]);
    out[n] = '\n';
  } else {
    FBuffer += line.toUtf8();
    FBuffer += '\n';
  }
  // The buffer is flushed only once it reaches the block size, so a block may exceed BlockBytes by
  // up to one line.
  if (FBuffer.size() >= BlockBytes) Flush();
}

void TLineBlocks::Bytes(QByteArrayView bytes) {
  FBuffer.append(bytes);
  if (FBuffer.size() >= BlockBytes) Flush();
}

void TLineBlocks::Flush() {
  if (!FBuffer.isEmpty() && FDevice->write(FBuffer) != FBuffer.size())
    throw ECliError(QStringLiteral("cannot write the script: %1").arg(FDevice->errorString()));
  FWritten += FBuffer.size();
  // resize(0) keeps the buffer's capacity for the next block.
  FBuffer.resize(0);  // the block's room is kept for the next one
}

// ---- TScriptOutput

TScriptOutput::TScriptOutput(const QString& fileName) {
  if (fileName.isEmpty() || fileName == QLatin1String("-")) {
    FStdout = std::make_unique<QFile>();
    if (!FStdout->open(stdout, QIODevice::WriteOnly)) throw ECliError(QStringLiteral("cannot write to standard output"));
    SetDevice(FStdout.get());
  } else {
    FFile = std::make_unique<QSaveFile>(fileName);
    if (!FFile->open(QIODevice::WriteOnly))
      throw ECliError(QStringLiteral("cannot write the file \"%1\": %2").arg(fileName, FFile->errorString()));
    SetDevice(FFile.get());
  }
}

TScriptOutput::~TScriptOutput() = default;

void TScriptOutput::Rewind(qint64 position) {
  // A position still in the buffer only shortens the buffer; e.g. FWritten 1000 and position 1100
  // leave the buffer's first 100 bytes.
  if (position >= FWritten) {
    FBuffer.resize(position - FWritten);
    return;
  }
  // Bytes already handed to standard output cannot be taken back.
  if (!FFile) throw ECliError(QStringLiteral("standard output cannot be written again"));
  if (!FFile->seek(position) || !FFile->resize(position))
    throw ECliError(QStringLiteral("cannot write the file \"%1\": %2").arg(FFile->fileName(), FFile->errorString()));
  FWritten = position;
  FBuffer.resize(0);
}

void TScriptOutput::Commit() {
  Flush();
  if (FFile && !FFile->commit())
    throw ECliError(QStringLiteral("cannot write the file \"%1\": %2").arg(FFile->fileName(), FFile->errorString()));
  if (FStdout) FStdout->flush();
}

// ---- TLineSpool

TLineSpool::TLineSpool() : FFile(std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/rowvane-XXXXXX.spool"))) {
  if (!FFile->open()) throw ECliError(QStringLiteral("cannot make a temporary file: %1").arg(FFile->errorString()));
  SetDevice(FFile.get());
}

TLineSpool::~TLineSpool() = default;

void TLineSpool::MoveTo(TLineBlocks& out) {
  Flush();
  if (!FFile->seek(0)) throw ECliError(QStringLiteral("cannot read a temporary file: %1").arg(FFile->errorString()));
  // The spool is copied in 1 MiB pieces through Bytes, so out flushes its own blocks as they fill.
  QByteArray block(qsizetype(1) << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 n = FFile->read(block.data(), block.size());
    if (n < 0) throw ECliError(QStringLiteral("cannot read a temporary file: %1").arg(FFile->errorString()));
    if (n == 0) break;
    out.Bytes(QByteArrayView(block.constData(), n));
  }
  // After the copy the spool is emptied and can take new lines.
  Clear();
}

void TLineSpool::Clear() {
  FBuffer.resize(0);
  if (!FFile->seek(0) || !FFile->resize(0))
    throw ECliError(QStringLiteral("cannot write a temporary file: %1").arg(FFile->errorString()));
  FWritten = 0;
}
