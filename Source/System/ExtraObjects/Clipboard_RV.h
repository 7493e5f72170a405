#pragma once
// The clipboard seam: copied project items travel as bytes under a MIME type. The desktop
// program installs an implementation over the system clipboard; until then (tests, the command
// line) a clipboard of the process's own serves.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

class TClipboardSeam {
public:
  virtual ~TClipboardSeam() = default;
  // Replaces the whole clipboard contents by data under mimeType.
  virtual void SetData(const QString& mimeType, const QByteArray& data) = 0;
  // The bytes under mimeType, empty when the clipboard holds none.
  virtual QByteArray Data(const QString& mimeType) const = 0;
  virtual bool HasFormat(const QString& mimeType) const = 0;
};

// A clipboard in memory.
class THeadlessClipboard : public TClipboardSeam {
public:
  void SetData(const QString& mimeType, const QByteArray& data) override;
  QByteArray Data(const QString& mimeType) const override { return FData.value(mimeType); }
  bool HasFormat(const QString& mimeType) const override { return FData.contains(mimeType); }
  QStringList Formats() const { return FData.keys(); }
  void Clear() { FData.clear(); }

private:
  QMap<QString, QByteArray> FData;
};

// The installed clipboard; the built-in one in memory until another is installed.
TClipboardSeam& Clipboard();
// Installs a clipboard (not owned; nullptr restores the built-in one). Returns the previous one.
TClipboardSeam* SetClipboard(TClipboardSeam* clipboard);
