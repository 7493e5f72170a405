#pragma once
// Folder and text essentials of the maker's library. Folders are answered with "/" as the
// separator; those that name a folder to put a file name after end in "/".

#include <QByteArray>
#include <QString>

class TqbEssentials {
public:
  // The title the program shows: QCoreApplication::applicationName() once the program has set
  // one, otherwise "Rowvane" (Qt's own default, the executable's name, does not count).
  static QString ApplicationTitle();

  // The folder of the running program without a trailing "/", with levelsUp trailing folders
  // removed.
  static QString ProgramFolder(int levelsUp = 0);
  static QString ProgramFolderWithSlash();
  // Tests only: makes ProgramFolder answer folder instead of the executable's folder (tests
  // cannot rely on writing beside the test binary). An empty folder ends the override.
  static void SetProgramFolderForTests(const QString& folder);

  // $APPDATA when it is set, otherwise the XDG data home; then "Rowvane/".
  static QString AppDataFolder();
  // The system's temporary folder, ending in "/".
  static QString TempFolder();
  // $LOCALAPPDATA when it is set, otherwise the XDG data home; ending in "/".
  static QString LocalAppDataFolder();
  // The user's desktop folder, or the home folder when there is none; ending in "/".
  static QString DesktopFolder();

  // A path that is absolute is returned unchanged. Otherwise every "../" (or "..\") in path
  // removes one trailing folder from base, and the result is base, "/", and what follows the
  // last of them in path.
  static QString ResolveRelativePath(const QString& base, const QString& path);

  // The text is empty after trimming.
  static bool IsBlank(const QString& text);

  // Text of a file: UTF-8, or Windows-1252 when the bytes are not valid UTF-8 (files made on
  // Windows). A UTF-8 byte order mark is dropped.
  static QString DecodeText(const QByteArray& bytes);
};
