#include "Source/Utils/ReplaceFile_Prj.h"

#include "Library/quenbyExceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

TReplaceFile::TReplaceFile(const QString& fileName) : FFileName(fileName) {
  const QFileInfo info(fileName);
  QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
  temp.setAutoRemove(false);
  if (!temp.open()) throw Exception(QStringLiteral("cannot write the file \"%1\": %2").arg(fileName, temp.errorString()));
  FTemp = temp.fileName();  // created with mode 0600
}

TReplaceFile::~TReplaceFile() {
  if (!FCommitted && !FTemp.isEmpty()) QFile::remove(FTemp);
}

void TReplaceFile::Commit(bool ownerOnly) {
  const QByteArray target = QFile::encodeName(FFileName), temp = QFile::encodeName(FTemp);
  mode_t mode = 0600;
  if (!ownerOnly) {
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0) {
      mode = existing.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
  }
  if (::chmod(temp.constData(), mode) != 0 || std::rename(temp.constData(), target.constData()) != 0)
    throw Exception(QStringLiteral("cannot write the file \"%1\": %2").arg(FFileName, SystemError()));
  FCommitted = true;
}
