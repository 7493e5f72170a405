// The message viewer, the don't-show-again store and the scripted dialog seam.
#include "Library/DSAMsg.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/Data/Errors_RV.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"

#include <QSettings>
#include <QtTest>

// Every test goes through the shared viewer instance. Answers are queued on a scoped
// scripted-dialog object, which records each message and prompt it is asked for.
class TestMessageViewer : public QObject {
  Q_OBJECT

  TPrjMsgViewer& Viewer() { return TPrjMsgViewer::Instance(); }

private Q_SLOTS:
  // Runs before each test function and clears both settings stores, so a remembered choice from
  // one test cannot hide a dialog in the next.
  void init() {
    QSettings(QStringLiteral("Rowvane"), QStringLiteral("DSADialogs")).clear();
    QSettings(QStringLiteral("Quenbix"), QStringLiteral("Rowvane")).clear();
  }

  // A message gets a full stop unless it already ends in !, ), . or ?. A closing quote gets no
  // exception, and an empty text becomes just ".".
  void FullStopRule_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter gets a full stop") << "Done"
                                             << "Done.";
    QTest::newRow("exclamation mark") << "Done!"
                                      << "Done!";
    QTest::newRow("closing parenthesis") << "Saved (3 items)"
                                         << "Saved (3 items)";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("question mark") << "Save now?"
                                   << "Save now?";
    QTest::newRow("closing quote is no exception") << "Opened \"a.rvp\""
                                                   << "Opened \"a.rvp\".";
    QTest::newRow("empty") << ""
                           << ".";
  }
  // The same text goes through all three kinds of box. The answers are used in queue order: OK,
  // OK, then Yes for the question. Each box must show the text changed in the same way.
  void FullStopRule() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk);
    dialogs.AnswerMessage(mrOk);
    dialogs.AnswerMessage(mrYes);
    Viewer().ShowInfo(text);
    Viewer().ShowError(text);
    QVERIFY(Viewer().AskYesNo(text));
    QCOMPARE(dialogs.Messages().size(), 3);
    for (const TShownMessage& message : dialogs.Messages()) QCOMPARE(message.Request.Text, shown);
  }

  // With no don't-show flag passed, no box offers the checkbox. AskYesNo returns false when the
  // answer is No.
  void BoxKinds() {
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk);
    dialogs.AnswerMessage(mrOk);
    dialogs.AnswerMessage(mrNo);
    Viewer().ShowInfo(QStringLiteral("i"));
    Viewer().ShowError(QStringLiteral("e"));
    QVERIFY(!Viewer().AskYesNo(QStringLiteral("q")));
    const QList<TShownMessage>& shown = dialogs.Messages();
    QCOMPARE(shown[0].Request.Type, mtInformation);
    QCOMPARE(shown[0].Request.Buttons, mbOK);
    QCOMPARE(shown[1].Request.Type, mtError);
    QCOMPARE(shown[1].Request.Buttons, mbOK);
    QCOMPARE(shown[2].Request.Type, mtConfirmation);
    QCOMPARE(shown[2].Request.Buttons, mbYesNo);
    for (const TShownMessage& message : shown) QVERIFY(!message.Request.ShowDontShowCheckBox);
  }

  // Only ASCII letters and digits are kept. Spaces, punctuation and non-ASCII characters such as ü
  // and € are dropped, and "?!" leaves nothing.
  void Identifiers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("identifier");
    QTest::newRow("punctuation removed") << "Done!"
                                         << "Done";
    QTest::newRow("full stop removed") << "Done."
                                       << "Done";
    QTest::newRow("spaces and digits") << "Copy 12 rows?"
                                       << "Copy12rows";
    QTest::newRow("non-ASCII letters removed") << "Zürich 5€"
                                               << "Zrich5";
    QTest::newRow("nothing left") << "?!"
                                  << "";
  }
  void Identifiers() {
    QFETCH(QString, text);
    QTEST(DSAIdentifier(text), "identifier");
  }

  // "Done" and "Done!" both reduce to the identifier Done. OK with the box ticked stores Done as
  // not to be shown, so the second call shows nothing. A state of false means don't show, and an
  // empty storage string means the default store.
  void DoneAndDoneWithExclamationShareOneChoice() {
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, true);
    Viewer().ShowInfo(QStringLiteral("Done"), true);
    QVERIFY(dialogs.Messages().first().Request.ShowDontShowCheckBox);
    Viewer().ShowInfo(QStringLiteral("Done!"), true);  // not shown: no answer is needed
    QCOMPARE(dialogs.Messages().size(), 1);
    QVERIFY(!DSAIdentsGetState(QString(), QStringLiteral("Done")));
  }

  // The second argument offers the checkbox. Yes with the box ticked is remembered, and the later
  // call returns true without a dialog.
  void YesWithBoxTickedIsNotAskedAgain() {
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrYes, true);
    QVERIFY(Viewer().AskYesNo(QStringLiteral("Reload the target"), true, true));
    QVERIFY(Viewer().AskYesNo(QStringLiteral("Reload the target"), true, true));  // the default, Yes
    QCOMPARE(dialogs.Messages().size(), 1);
    QCOMPARE(dialogs.Messages().first().Request.DefaultResult, mrYes);
  }

  // With the third argument true, a No with the box ticked is not stored. The state for the
  // identifier stays show. The next answer expects the shown text "Connect now.", with its added
  // full stop, and must be used.
  void ForgetNoAsksAgain() {
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrNo, true);
    QVERIFY(!Viewer().AskYesNo(QStringLiteral("Connect now"), true, true));
    QVERIFY(DSAIdentsGetState(QString(), QStringLiteral("Connect now.")));
    dialogs.AnswerMessage(mrYes, false, QStringLiteral("Connect now."));
    QVERIFY(Viewer().AskYesNo(QStringLiteral("Connect now"), true, true));
    QCOMPARE(dialogs.Messages().size(), 2);
    QVERIFY(dialogs.AllAnswersUsed());
  }

  // With the third argument false, the ticked No is stored. Only "don't show" is kept, not the
  // answer: the later call returns true although No was chosen.
  void NoWithoutForgetNoIsRemembered() {
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrNo, true);
    QVERIFY(!Viewer().AskYesNo(QStringLiteral("Delete rows"), true, false));
    // From now on the box is not shown and the default result stands.
    QVERIFY(Viewer().AskYesNo(QStringLiteral("Delete rows"), true, false));
    QCOMPARE(dialogs.Messages().size(), 1);
  }

  // Without the tick nothing is stored, so each call shows the box and uses one answer.
  void UntickedBoxKeepsShowing() {
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, false);
    dialogs.AnswerMessage(mrOk, false);
    Viewer().ShowInfo(QStringLiteral("Loaded"), true);
    Viewer().ShowInfo(QStringLiteral("Loaded"), true);
    QCOMPARE(dialogs.Messages().size(), 2);
  }

  void StoreIsKeptInSettings() {
    DSAIdentsSetState(QString(), QStringLiteral("Done!"), false);
    QSettings settings(QStringLiteral("Rowvane"), QStringLiteral("DSADialogs"));
    QCOMPARE(settings.value(QStringLiteral("Done/DontShow")).toBool(), true);

    DSAIdentsSetState(QStringLiteral("\\Software\\\\Quenbix\\Rowvane\\DSADialogs"), QStringLiteral("Done"), false);
    QSettings custom(QStringLiteral("Quenbix"), QStringLiteral("Rowvane"));
    QCOMPARE(custom.value(QStringLiteral("DSADialogs/Done/DontShow")).toBool(), true);
    QVERIFY(!DSAIdentsGetState(QStringLiteral("Software/Quenbix/Rowvane/DSADialogs"), QStringLiteral("Done")));
    DSAIdentsSetState(QStringLiteral("Software/Quenbix/Rowvane/DSADialogs"), QStringLiteral("Done"), true);
    QVERIFY(DSAIdentsGetState(QStringLiteral("Software/Quenbix/Rowvane/DSADialogs"), QStringLiteral("Done")));
  }

  // A missing key and a value that is not a boolean both read as show.
  void MissingOrUnreadableStateMeansShow() {
    QVERIFY(DSAIdentsGetState(QString(), QStringLiteral("Never stored")));
    QSettings settings(QStringLiteral("Rowvane"), QStringLiteral("DSADialogs"));
    settings.setValue(QStringLiteral("Garbled/DontShow"), QStringLiteral("maybe"));
    settings.sync();
    QVERIFY(DSAIdentsGetState(QString(), QStringLiteral("Garbled")));
  }

  // Blank, separator-only and Software-only storage all raise the same "storage specifier blank"
  // message. So does an identifier with no letters or digits, given with empty storage.
  void BlankStorageOrIdentifierRaises_data() {
    QTest::addColumn<QString>("storage");
    QTest::addColumn<QString>("identifier");
    QTest::newRow("blank storage") << "  "
                                   << "Done";
    QTest::newRow("only separators") << "\\\\"
                                     << "Done";
    QTest::newRow("Software alone") << "Software\\"
                                    << "Done";
    QTest::newRow("identifier without letters") << ""
                                                << "?!";
  }
  // Both the getter and the setter must raise. QFAIL only runs if a call returns normally.
  void BlankStorageOrIdentifierRaises() {
    QFETCH(QString, storage);
    QFETCH(QString, identifier);
    try {
      DSAIdentsGetState(storage, identifier);
      QFAIL("no exception");
    } catch (const Exception& e) {
      QCOMPARE(e.Message(), QStringLiteral("DSAIdentsGetState storage specifier blank"));
    }
    try {
      DSAIdentsSetState(storage, identifier, true);
      QFAIL("no exception");
    } catch (const Exception& e) {
      QCOMPARE(e.Message(), QStringLiteral("DSAIdentsSetState storage specifier blank"));
    }
  }

  // "?!" has no identifier, so the checkbox is left off even when asked for. The ticked answer is
  // ignored, and the second call is shown again.
  void MessageWithoutIdentifierIsShownWithoutTheBox() {
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, true);
    dialogs.AnswerMessage(mrOk);
    Viewer().ShowInfo(QStringLiteral("?!"), true);
    Viewer().ShowInfo(QStringLiteral("?!"), true);
    QCOMPARE(dialogs.Messages().size(), 2);
    QVERIFY(!dialogs.Messages().first().Request.ShowDontShowCheckBox);
  }

  // Non-fatal and open-query errors get an "Error: " prefix. Any other exception shows only its
  // text with a full stop. All of them use an error box.
  void ExceptionTexts_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("non-fatal error") << 0 << "Error: x.";
    QTest::newRow("open query error") << 1 << "Error: x.";
    QTest::newRow("any other exception") << 2 << "x.";
    QTest::newRow("standard exception") << 3 << "x.";
  }
  void ExceptionTexts() {
    QFETCH(int, kind);
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk);
    const ERVNonFatalError nonFatal(QStringLiteral("x"));
    const EOpenQueryError openQuery(QStringLiteral("x"));
    const EProgError other(QStringLiteral("x"));
    const std::runtime_error standard("x");
    // The kind column indexes this array, so row 0 shows the non-fatal error and row 3 the
    // standard one.
    const std::exception* e[] = {&nonFatal, &openQuery, &other, &standard};
    Viewer().ShowException(*e[kind]);
    QTEST(dialogs.Messages().first().Request.Text, "shown");
    QCOMPARE(dialogs.Messages().first().Request.Type, mtError);
  }

  // --- the scripted seam itself ---

  void ScriptedSeamFailsOnUnexpectedDialogs_data() {
    QTest::addColumn<int>("prepared");  // 0 nothing, 1 an input answer, 2 a message with other text
    QTest::newRow("no answer prepared") << 0;
    QTest::newRow("answer of another kind") << 1;
    QTest::newRow("message text not as expected") << 2;
  }
  // An unexpected dialog must raise EUnexpectedDialog past program code that catches Exception,
  // and name the dialog's text. A prepared answer of the wrong kind or with other text stays
  // unused, so AllAnswersUsed is true only when nothing was prepared.
  void ScriptedSeamFailsOnUnexpectedDialogs() {
    QFETCH(int, prepared);
    TqbScopedScriptedDialogs dialogs;
    if (prepared == 1) dialogs.AnswerInput(QStringLiteral("abc"));
    if (prepared == 2) dialogs.AnswerMessage(mrYes, false, QStringLiteral("Overwrite"));
    bool caughtByProgramCode = false;
    try {
      try {
        Viewer().AskYesNo(QStringLiteral("Delete 3 rows"));
      } catch (const Exception&) {
        caughtByProgramCode = true;
      }
      QFAIL("the dialog went unnoticed");
    } catch (const EUnexpectedDialog& e) {
      QVERIFY2(e.Message().contains(QStringLiteral("Delete 3 rows")), qPrintable(e.Message()));
    }
    QVERIFY(!caughtByProgramCode);
    QCOMPARE(dialogs.UnexpectedCount(), 1);
    QCOMPARE(dialogs.AllAnswersUsed(), prepared == 0);
  }

  // Answers are used in queue order. The input answer sets value, and the cancel returns false and
  // leaves value as it was. The file answer fills fileName for the open prompt, and the cancel
  // refuses the save prompt. All four prompts are recorded, with the first one's initial value.
  void ScriptedSeamAnswersPrompts() {
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerInput(QStringLiteral("Customers"));
    dialogs.CancelInput();
    dialogs.AnswerFile(QStringLiteral("/tmp/p.RVP"));
    dialogs.CancelFile();
    QString value = QStringLiteral("initial");
    QVERIFY(Dialogs().InputQuery({QStringLiteral("Rename"), QStringLiteral("Name:"), value}, value));
    QCOMPARE(value, QStringLiteral("Customers"));
    QVERIFY(!Dialogs().InputQuery({QStringLiteral("Rename"), QStringLiteral("Name:"), value}, value));
    QCOMPARE(value, QStringLiteral("Customers"));
    QString fileName;
    TFileRequest request;
    request.Filter = QStringLiteral("Rowvane Project (RVP)|*.RVP");
    QVERIFY(Dialogs().PromptOpenFile(request, fileName));
    QCOMPARE(fileName, QStringLiteral("/tmp/p.RVP"));
    QVERIFY(!Dialogs().PromptSaveFile(request, fileName));
    QCOMPARE(dialogs.Prompts().size(), 4);
    QCOMPARE(dialogs.Prompts()[0].InitialValue, QStringLiteral("initial"));
    QCOMPARE(dialogs.Prompts()[2].Kind, pkOpenFile);
    QCOMPARE(dialogs.Prompts()[3].Kind, pkSaveFile);
    QVERIFY(dialogs.AllAnswersUsed());
  }

  // With no answers queued, non-interactive mode takes each default without counting an unexpected
  // dialog. Yes is the default for the question, with the checkbox unticked. The input is refused,
  // and the URL is refused but still recorded. The echo receives the shown text with its full
  // stop.
  void NonInteractiveTakesDefaultsAndRecords() {
    TqbScopedScriptedDialogs dialogs;
    dialogs.SetNonInteractive(true);
    QStringList echoed;
    dialogs.SetMessageEcho([&](const TShownMessage& m) { echoed << m.Request.Text; });
    QVERIFY(Viewer().AskYesNo(QStringLiteral("Continue"), true));  // default Yes
    QString value;
    QVERIFY(!Dialogs().InputQuery({QStringLiteral("c"), QStringLiteral("p"), QString()}, value));
    QVERIFY(!Dialogs().OpenUrl(QUrl(QStringLiteral("https://example.org"))));
    QCOMPARE(dialogs.UnexpectedCount(), 0);
    QCOMPARE(echoed, QStringList{QStringLiteral("Continue.")});
    QCOMPARE(dialogs.Messages().first().Answer.Result, mrYes);
    QVERIFY(!dialogs.Messages().first().Answer.DontShowChecked);
    QCOMPARE(dialogs.Prompts().size(), 1);
    QCOMPARE(dialogs.OpenedUrls().size(), 1);
  }

  // Outside any scoped object the built-in seam answers nothing, so a plain message raises. Scoped
  // objects nest: the innermost one is current, and leaving its scope brings back the one before.
  void BuiltInSeamAnswersNothing() {
    QVERIFY(dynamic_cast<TqbScriptedDialogs*>(&Dialogs()));
    QVERIFY_THROWS_EXCEPTION(EUnexpectedDialog, Viewer().ShowInfo(QStringLiteral("Nobody is there")));
    {
      TqbScopedScriptedDialogs outer;
      {
        TqbScopedScriptedDialogs inner;
        QCOMPARE(&Dialogs(), &inner);
      }
      QCOMPARE(&Dialogs(), &outer);
    }
    QVERIFY(dynamic_cast<TqbScriptedDialogs*>(&Dialogs()));
  }

  void ResultNames() {
    QCOMPARE(ModalResultName(mrYes), QStringLiteral("Yes"));
    QCOMPARE(ModalResultName(mrOk), QStringLiteral("OK"));
    QCOMPARE(MsgDlgTypeName(mtConfirmation), QStringLiteral("Confirmation"));
  }
};

QTEST_GUILESS_MAIN(TestMessageViewer)
#include "tst_MessageViewer.moc"
