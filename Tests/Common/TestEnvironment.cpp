// Linked into every test program: before main runs, the per-user folders of the program
// (APPDATA, XDG config and data homes) are pointed into a fresh temporary folder, so that
// no test reads or writes the real user's settings.
#include "TestEnvironment.h"

#include "Library/quenbyEssentials.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

struct TTestHome {
  QTemporaryDir Dir{QDir::tempPath() + "/rowvane-test-XXXXXX"};
  TTestHome() {
    const QString root = Dir.path();
    for (const char* sub : {"appdata", "config", "data", "cache", "desktop"}) QDir(root).mkpath(sub);
    setenv("APPDATA", QFile::encodeName(root + "/appdata").constData(), 1);
    setenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", QFile::encodeName(root + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", QFile::encodeName(root + "/cache").constData(), 1);
    setenv("XDG_DESKTOP_DIR", QFile::encodeName(root + "/desktop").constData(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
};

TTestHome& Home() {
  static TTestHome home;
  return home;
}

// Runs before main, so before any QCoreApplication exists.
const bool HomeReady = (Home(), true);

}  // namespace

QString TestHome() { return Home().Dir.path(); }

QString UseTestProgramFolder() {
  const QString program = TestHome() + QStringLiteral("/program");
  QDir().mkpath(program);
  TqbEssentials::SetProgramFolderForTests(program);
  QFile manual(program + QStringLiteral("/Rowvane Help.html"));
  if (manual.open(QIODevice::WriteOnly | QIODevice::Truncate)) manual.write("<html></html>");
  QDir().mkpath(TestHome() + QStringLiteral("/tmp"));
  qputenv("TMPDIR", QFile::encodeName(TestHome() + QStringLiteral("/tmp")));
  return program;
}
