#pragma once
// TActionsDM, the action catalogue: every command is an action, kept as data (name, action list,
// caption, short cut, hint, image, enabled, checked, visible) with one execute handler. The
// catalogue declares every action once; the units that do the work attach their handlers to the
// declared actions (Action(name).SetHandler). The window makes one QAction per action and keeps
// it in step through OnChanged; the command line executes actions by name.
//
// UpdateActions applies the enabling rules; SetRunTimeHints gives the hints that name captions
// of the window.
//
// The catalogue sits below the command units and the main data module: the units above attach
// their handlers and their own enabling rules (AddRule), and the main data module answers the
// catalogue's questions about the program through TActionsHost. The composition root wires them.

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TChangeMarking;
class TDM;
class TFrameSeam;
class THeadlessFrame;
class TPrjData;

class TAction {
public:
  TAction(const QString& name, const QString& category) : FName(name), FCategory(category) {}

  QString Name() const { return FName; }
  QString Category() const { return FCategory; }  // the action list it belongs to
  QString Caption() const { return FCaption; }
  QString ShortCut() const { return FShortCut; }  // key sequence text: "F3", "Ctrl+O"
  QString Hint() const { return FHint; }
  int ImageIndex() const { return FImageIndex; }
  bool Enabled() const { return FEnabled; }
  bool Checked() const { return FChecked; }
  bool Visible() const { return FVisible; }

  TAction& SetCaption(const QString& caption) { return Set(FCaption, caption); }
  TAction& SetShortCut(const QString& shortCut) { return Set(FShortCut, shortCut); }
  TAction& SetHint(const QString& hint) { return Set(FHint, hint); }
  // The one hint given at start-up; a second one is an assertion failure naming the action.
  TAction& SetRunTimeHint(const QString& hint);
  TAction& SetImageIndex(int index) { return Set(FImageIndex, index); }
  TAction& SetEnabled(bool enabled) { return Set(FEnabled, enabled); }
  TAction& SetChecked(bool checked) { return Set(FChecked, checked); }
  TAction& SetVisible(bool visible) { return Set(FVisible, visible); }
  // Flips the check mark; answers the new state.
  bool ToggleChecked() {
    SetChecked(!FChecked);
    return FChecked;
  }
  TAction& SetHandler(std::function<void()> handler) {
    FHandler = std::move(handler);
    return *this;
  }
  bool HasHandler() const { return bool(FHandler); }

  // Brings the enabled state up to date (OnUpdate), then runs the handler when the action is
  // enabled; a disabled action, or one without a handler, does nothing and answers false. A
  // silent abort ends the handler quietly; every other exception goes to the caller.
  bool Execute();

  // Asked by Execute before it looks at Enabled; the catalogue applies its enabling rules here.
  std::function<void(TAction&)> OnUpdate;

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

// One action as the catalogue declares it.
struct TActionDefinition {
  const char* Name;
  const char* List;
  QString Caption;
  const char* ShortCut = "";
  int ImageIndex = -1;
  QString Hint;
  bool Checked = false;
  bool Enabled = true;
  bool Visible = true;
};

// The file name accepted by a save dialog: with ".<ext>" of the first filter entry appended when
// it has no extension.
QString WithDefaultExtension(const QString& fileName, const QString& ext);
// The question asked before an existing file is replaced.
QString OverwriteQuestion(const QString& fileName);
// The extension (without the dot) of the first pattern of a "Description|*.EXT|..." filter.
QString FirstFilterExtension(const QString& filter);

// What the catalogue asks of the program's main data module.
class TActionsHost {
public:
  virtual ~TActionsHost() = default;
  // The main window's frame.
  virtual TFrameSeam& Frame() const = 0;
  virtual bool ProjectOpen() const = 0;
  // The open project; nullptr without one.
  virtual TPrjData* CurrentProject() const = 0;
};

class TActionsDM {
public:
  // The places in UpdateActions where the rules of the command units run: after the item
  // rules (the lookup commands) and after the target rules (the column transformations).
  enum TRulePlace { rpAfterItemRules, rpAfterTargetRules };

  explicit TActionsDM(TDM& dm);
  ~TActionsDM();
  TActionsDM(const TActionsDM&) = delete;
  TActionsDM& operator=(const TActionsDM&) = delete;

  // Every action of the program, list by list, as declared.
  static const QList<TActionDefinition>& Definitions();
  // The maker, its support mailbox and its pages (Config.dat [Web] overrides the built-in ones).
  static QString MakerName() { return QStringLiteral("Harnlow"); }
  static QString SupportMailAddress();
  static QString ProductPageAddress();
  static QString MakerPageAddress();
  static QString MailCaption();

  TDM& DM() const { return FDM; }
  // The main data module (not owned); the command line and the tests work without one.
  void SetHost(TActionsHost* host) { FHost = host; }
  TActionsHost* Host() const { return FHost; }
  // The main window's frame: the host's, or one of the catalogue's own.
  TFrameSeam& Frame() const;

  TAction* FindAction(const QString& name) const;
  TAction& Action(const QString& name) const;  // assertion failure when missing
  const std::vector<std::unique_ptr<TAction>>& Actions() const { return FActions; }
  QList<TAction*> ActionsOfList(const QString& list) const;
  bool Execute(const QString& name) { return Action(name).Execute(); }

  // The states the rules use.
  bool ProjectOpen() const;
  bool ItemsExist() const;
  bool SourceOpen() const;
  bool TargetOpen() const;
  // PasteAction's rule: the clipboard holds copied items or a picture.
  static bool ClipboardHasPasteData();

  // The enabling rules, in their order.
  void UpdateActions();
  // A command unit's own enabling rule, run by every UpdateActions at place (in the order added).
  void AddRule(TRulePlace place, std::function<void()> rule);
  // The hints that name captions of the window; once per program run.
  void SetRunTimeHints();

  // The open project; an assertion failure without one.
  TPrjData& CurrentProject() const;
  // The save dialog for filter: the extension of the first entry is added to a name without
  // one, an existing file is replaced only after Yes (No shows the dialog again). The accepted
  // name, or empty when the dialog was cancelled.
  QString AskSaveFileName(const QString& filter) const;
  // The same for the target contents as XML ("XML files (XML)|*.XML").
  QString AskSaveXMLFileName() const;
  static QString XMLSaveFilter();

  // The change-marking commands behind the marking actions.
  TChangeMarking& Marking() const { return *FMarking; }

private:
  void DeclareActions();
  void AttachMarkingHandlers();
  void SetEnabled(std::initializer_list<const char*> names, bool enabled);
  void UpdateProjectSplitter();
  void RunRules(TRulePlace place);

  TDM& FDM;
  TActionsHost* FHost = nullptr;
  std::vector<std::function<void()>> FRules[2];  // by TRulePlace
  std::unique_ptr<THeadlessFrame> FOwnFrame;
  std::unique_ptr<TChangeMarking> FMarking;
  std::vector<std::unique_ptr<TAction>> FActions;
  QHash<QString, TAction*> FIndex;  // by lower-case name
};
