#pragma once
// TActionsDM, the action catalogue: every command is an action, kept as data (name, caption,
// short cut, hint, image, enabled, checked, visible) with one execute handler. The window makes
// one QAction per action and keeps it in step through OnChanged; the command line executes
// actions by name.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TChangeMarking;
class TDM;

class TAction {
public:
  TAction(const QString& name, const QString& category) : FName(name), FCategory(category) {}

  QString Name() const { return FName; }
  QString Category() const { return FCategory; }  // the action list it belongs to
  QString Caption() const { return FCaption; }
  QString ShortCut() const { return FShortCut; }   // key sequence text: "F3", "Ctrl+O"
  QString Hint() const { return FHint; }
  int ImageIndex() const { return FImageIndex; }
  bool Enabled() const { return FEnabled; }
  bool Checked() const { return FChecked; }
  bool Visible() const { return FVisible; }

  TAction& SetCaption(const QString& caption) { return Set(FCaption, caption); }
  TAction& SetShortCut(const QString& shortCut) { return Set(FShortCut, shortCut); }
  TAction& SetHint(const QString& hint) { return Set(FHint, hint); }
  // The one hint given at start-up; a second one is an assertion failure.
  TAction& SetRunTimeHint(const QString& hint);
  TAction& SetImageIndex(int index) { return Set(FImageIndex, index); }
  TAction& SetEnabled(bool enabled) { return Set(FEnabled, enabled); }
  TAction& SetChecked(bool checked) { return Set(FChecked, checked); }
  TAction& SetVisible(bool visible) { return Set(FVisible, visible); }
  TAction& SetHandler(std::function<void()> handler) {
    FHandler = std::move(handler);
    return *this;
  }
  bool HasHandler() const { return bool(FHandler); }

  // Runs the handler (an action without one does nothing). A silent abort ends it quietly;
  // every other exception goes to the caller.
  void Execute();

  // Told after any property changed (the window's QAction follows).
  std::function<void(TAction&)> OnChanged;

private:
  template <typename T>
  TAction& Set(T& member, const T& value) {
    if (member != value) {
      member = value;
      if (OnChanged) OnChanged(*this);
    }
    return *this;
  }

  QString FName, FCategory, FCaption, FShortCut, FHint;
  int FImageIndex = -1;
  bool FEnabled = true, FChecked = false, FVisible = true;
  bool FRunTimeHintSet = false;
  std::function<void()> FHandler;
};

class TActionsDM {
public:
  explicit TActionsDM(TDM& dm);
  ~TActionsDM();
  TActionsDM(const TActionsDM&) = delete;
  TActionsDM& operator=(const TActionsDM&) = delete;

  TDM& DM() const { return FDM; }
  // A new action; the name must be new.
  TAction& AddAction(const QString& name, const QString& category, const QString& caption);
  TAction* FindAction(const QString& name) const;
  TAction& Action(const QString& name) const;  // assertion failure when missing
  const std::vector<std::unique_ptr<TAction>>& Actions() const { return FActions; }
  void Execute(const QString& name) { Action(name).Execute(); }

  // The enabling rules of the change-marking commands: with the target open, resp. with both
  // sides open.
  void UpdateActions();

  // The change-marking commands behind the marking actions.
  TChangeMarking& Marking() const { return *FMarking; }

private:
  void CreateMarkingActions();

  TDM& FDM;
  std::unique_ptr<TChangeMarking> FMarking;
  std::vector<std::unique_ptr<TAction>> FActions;
};
