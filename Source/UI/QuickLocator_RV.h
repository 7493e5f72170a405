#pragma once
// The quick locator's behaviour: when the list gets the focus it is filled with the project's item
// names in alphabetical order (the text shown before stays when it is still a name); choosing a
// name stores pending edits and makes that item the current one.

#include <QObject>
#include <functional>

class QComboBox;
class TAppModules;

class TQuickLocator : public QObject {
  Q_OBJECT

public:
  // run executes a piece of handling and reports what it raised; refresh brings the window's
  // state up to date.
  TQuickLocator(QComboBox& list, TAppModules& modules, std::function<void(const std::function<void()>&)> run,
                std::function<void()> refresh, QObject* parent = nullptr);

  // True while the locator fills its list or moves the current item.
  bool Busy() const { return FBusy; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Focused();
  void Chosen(int index);

  QComboBox& FList;
  TAppModules& FModules;
  std::function<void(const std::function<void()>&)> FRun;
  std::function<void()> FRefresh;
  bool FBusy = false;
};
