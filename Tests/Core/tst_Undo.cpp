// Undo of whole projects: recording, captions, reverting through the controller's interface.

#include "Source/Entities/MergeSetupItem_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Entities/UndoHandler_Prj.h"

#include <QtTest>

namespace {

// Stands in for the project view controller.
struct TController : TUndoRevertTarget {
  // Records what Undo hands over: the replaced project and the selected index, where -1 means
  // nothing was selected.
  std::unique_ptr<TPrjData> Project = std::make_unique<TPrjData>();
  int Selected = -1;
  void ReplaceProject(std::unique_ptr<TPrjData> project) override { Project = std::move(project); }
  void SelectIndex(int index) override { Selected = index; }
};

void AddNamed(TPrjData& project, const QString& name) {
  project.Add(TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, &project.Values(), &project));
  project.GetItem(project.Count() - 1)->SetName(name);
}

QStringList Names(const TPrjData& project) {
  QStringList names;
  for (int i = 0; i < project.Count(); ++i) names << project.GetItem(i)->Name();
  return names;
}

}  // namespace

class TestUndo : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The handler is a single shared instance, so its history is cleared before each test to keep
  // recordings from leaking into the next test.
  void init() { TUndoHandler::Instance().Clear(); }
  void captions_data();
  void captions();
  void undoOfTwoRecordings();
  void clearDisablesUndo();
  void baseStepCannotRevert();
};

void TestUndo::captions_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<bool>("thumbnail");
  QTest::addColumn<QString>("stored");
  QTest::addColumn<QString>("undoCaption");
  // The stored caption gets a "Project -> " or "Thumbnail -> " prefix, drops a trailing "...",
  // removes single '&' and turns "&&" into "&". UndoCaption wraps it in single quotes. For
  // example, "&Save && Close" becomes "'Project -> Save & Close'".
  QTest::newRow("paste") << "Paste" << false << "Project -> Paste"
                         << "'Project -> Paste'";
  QTest::newRow("ellipsis removed") << "Add New Merge Setup Item..." << false << "Project -> Add New Merge Setup Item"
                                    << "'Project -> Add New Merge Setup Item'";
  QTest::newRow("accelerators") << "&Save && Close" << false << "Project -> Save & Close"
                                << "'Project -> Save & Close'";
  QTest::newRow("thumbnail prefix") << "&Delete Selected" << true << "Thumbnail -> Delete Selected"
                                    << "'Thumbnail -> Delete Selected'";
}

void TestUndo::captions() {
  QFETCH(QString, command);
  QFETCH(bool, thumbnail);
  QFETCH(QString, stored);
  QFETCH(QString, undoCaption);
  TUndoHandler& handler = TUndoHandler::Instance();
  // Empty while nothing has been recorded.
  QCOMPARE(handler.UndoCaption(), QString());
  TPrjData project;
  if (thumbnail) handler.RecordThumbnailChange(command, project, 0);
  else handler.RecordProjectChange(command, project, 0);
  QCOMPARE(handler.Latest()->GetCaption(), stored);
  QCOMPARE(handler.UndoCaption(), undoCaption);
  QCOMPARE(QStringLiteral("&Undo %1").arg(handler.UndoCaption()), QStringLiteral("&Undo ") + undoCaption);
}

void TestUndo::undoOfTwoRecordings() {
  TController controller;
  TUndoHandler& handler = TUndoHandler::Instance();
  handler.SetRevertTarget(&controller);
  TPrjData& project = *controller.Project;
  AddNamed(project, QStringLiteral("A"));
  project.SetSourceDBAlias(QStringLiteral("Src"));
  handler.RecordProjectChange(QStringLiteral("Paste"), project, 0);
  AddNamed(project, QStringLiteral("B"));
  // The second recording holds items A and B with index 1, which is what one Undo restores.
  handler.RecordProjectChange(QStringLiteral("Paste"), project, 1);
  QVERIFY(handler.Previous() != nullptr);
  AddNamed(project, QStringLiteral("C"));
  // Changing the live project does not touch the recorded copies.
  project.GetItem(0)->SetName(QStringLiteral("A2"));
  QVERIFY(handler.CanUndo());
  handler.Undo();
  // Even though the live project had C added and A renamed, the restored names are A and B, so the
  // recordings hold copies.
  QCOMPARE(Names(*controller.Project), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
  QCOMPARE(controller.Project->SourceDBAlias(), QStringLiteral("Src"));
  QCOMPARE(controller.Selected, 1);
  // The restored project comes back flagged as modified.
  QVERIFY(controller.Project->IsModified());
  // After one Undo of two recordings, nothing is left to undo.
  QVERIFY(!handler.CanUndo());
  QVERIFY(handler.Previous() == nullptr);
  QCOMPARE(handler.UndoCaption(), QString());
  // The controller is a local object, and the shared handler must not keep a pointer to it after
  // the test.
  handler.SetRevertTarget(nullptr);
}

void TestUndo::clearDisablesUndo() {
  TUndoHandler& handler = TUndoHandler::Instance();
  TPrjData project;
  handler.RecordProjectChange(QStringLiteral("Paste"), project, 0);
  handler.RecordProjectChange(QStringLiteral("Paste"), project, 0);
  // Clear after two recordings leaves nothing to undo.
  handler.Clear();
  QVERIFY(!handler.CanUndo());
  QVERIFY(handler.Previous() == nullptr);
}

void TestUndo::baseStepCannotRevert() {
  TUndoItem step;
  TController controller;
  // The base undo step cannot revert and raises an assertion.
  QVERIFY_THROWS_EXCEPTION(EAssertionFailed, step.Revert(&controller));
  // Without a controller nothing is reverted and the step is still dropped.
  TUndoHandler& handler = TUndoHandler::Instance();
  // The step is recorded from the local controller's project, but this test gives the handler no
  // revert target.
  handler.RecordProjectChange(QStringLiteral("Paste"), *controller.Project, 0);
  QVERIFY_THROWS_EXCEPTION(EAssertionFailed, handler.Undo());
  QVERIFY(!handler.CanUndo());
}

QTEST_GUILESS_MAIN(TestUndo)
#include "tst_Undo.moc"
