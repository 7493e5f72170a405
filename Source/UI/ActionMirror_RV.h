#pragma once
// One QAction per action of the catalogue, kept in step with it: caption, short cut, hint,
// enabled, checked and visible follow the catalogue's action whenever it changes; triggering the
// QAction executes the catalogue's action through the runner the window gives (which shows what
// an action raised). The QActions carry no command logic of their own.

#include <QHash>
#include <QIcon>
#include <QObject>
#include <functional>

class QAction;
class TAction;
class TActionsDM;

class TActionMirror : public QObject {
  Q_OBJECT

public:
  // run executes an action and handles what it raises; it is called on the GUI thread.
  TActionMirror(TActionsDM& actions, std::function<void(TAction&)> run, QObject* parent = nullptr);
  ~TActionMirror() override;

  // The QAction of a catalogue action (assertion failure when the catalogue has none).
  QAction* Get(const QString& name) const;
  QAction* Find(const QString& name) const;
  // Brings every QAction up to date with its action (after the catalogue changed many at once).
  void SyncAll();

  // The icon of an action: a freedesktop theme icon with a fallback that always paints; a null
  // icon for actions that have no picture.
  static QIcon IconFor(const QString& actionName);

private:
  void Sync(TAction& action);

  TActionsDM& FActions;
  std::function<void(TAction&)> FRun;
  QHash<QString, QAction*> FByName;  // by lower-case name
  QHash<const TAction*, QAction*> FQt;
};
