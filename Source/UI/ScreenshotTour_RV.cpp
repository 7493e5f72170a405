#include "Source/UI/ScreenshotTour_RV.h"

#include "Source/UI/QueryF_Prj.h"
#include "Source/UI/QueryFr_Prj.h"

#include "Library/Widgets/quenbyQtDialogs.h"
#include "Library/quenbyDialogs.h"
#include "Library/quenbyJobProgress.h"
#include "Library/quenbyUtils.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"
#include "Source/Logic/AddItemsFromDatabases_Prj.h"
#include "Source/Logic/FindLookups_Prj.h"
#include "Source/Logic/TextStyleCommands_Prj.h"
#include "Source/UI/AddLookupF_Prj.h"
#include "Source/UI/AutoAddLookupsF_Prj.h"
#include "Source/UI/EditLookupsF_Prj.h"
#include "Source/UI/EditRemoveSubStringF_Prj.h"
#include "Source/UI/EditTextStylesF_Prj.h"
#include "Source/Components/DBEdit_Prj.h"
#include "Source/Components/DBLookupEdit_Prj.h"
#include "Source/Data/MemData_RV.h"

#include "Source/Components/Grid_Prj.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/MainDM_RV.h"
#include "Source/UI/AboutF_RV.h"
#include "Source/UI/GuideForm_RV.h"
#include "Source/UI/MainF_RV.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct TTour {
  TMainForm& Form;
  QString Folder;
  std::function<QWidget*()> ShowPreferences;
  std::vector<std::function<void()>> Steps;
  size_t Next = 0;
  bool Failed = false;
  // Tables the tour's own windows are bound to; they live as long as the tour.
  std::vector<std::shared_ptr<TMemData>> Tables;

  void Save(QWidget* widget, const QString& name) {
    const QString file = QDir(Folder).filePath(name);
    if (widget->grab().save(file)) {
      std::printf("%s\n", qPrintable(QDir::toNativeSeparators(file)));
    } else {
      std::fprintf(stderr, "rowvane: the screenshot %s could not be written\n", qPrintable(file));
      Failed = true;
    }
    std::fflush(stdout);
  }
  void Trigger(const char* action) { Form.ActionNamed(QLatin1String(action))->trigger(); }
  // Shows a window of the tour's own, saves it once it has painted, closes it and goes on.
  void ShowAndSave(QWidget* window, const QString& name) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QTimer::singleShot(300, &Form, [this, window, name] {
      Save(window, name);
      window->close();
      RunNext(100);
    });
  }
  // Runs what shows a modal box, saves the box once it shows and closes it (its Cancel).
  void SaveModal(const QString& name, const std::function<void()>& run) {
    QTimer timer;
    timer.setSingleShot(true);
    bool saved = false;
    QObject::connect(&timer, &QTimer::timeout, &Form, [&] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        Save(box, name);
        saved = true;
        box->close();
      }
    });
    timer.start(300);
    run();
    if (!saved) {
      std::fprintf(stderr, "rowvane: the window of %s did not show\n", qPrintable(name));
      Failed = true;
    }
  }
  // Each step runs after the window has painted what the one before changed.
  void RunNext(int pauseMs) {
    QTimer::singleShot(pauseMs, &Form, [this] {
      if (Next >= Steps.size()) {
        QCoreApplication::exit(Failed ? 1 : 0);
        return;
      }
      Steps[Next++]();
    });
  }
};

// ---- The authoring dialogs: the catalogue-scan question and the item prompts, the lookup
// windows over the demo's Payment item, the text style and the replacement dialogs.
void AddAuthoringDialogSteps(TTour* t) {
  auto dm = [t]() -> TDM& { return t->Form.Modules().DM(); };
  t->Steps.push_back([t] {
    // The desktop's own boxes for a moment, each closed as soon as it has been saved: the scan
    // question, the name of a new item, the table of Smart Fill, the items of a script.
    TqbQtDialogs qt;
    TqbDialogs* previous = SetDialogs(&qt);
    t->SaveModal(QStringLiteral("scan-question.png"), [] { TPrjMsgViewer::Instance().AskYesNo(TItemAuthoring::ScanQuestion()); });
    t->SaveModal(QStringLiteral("add-item-name.png"), [t] { t->Trigger("AddTableSetupAction"); });
    t->SaveModal(QStringLiteral("smart-fill.png"), [t] { t->Trigger("QuickFillTableSetupAction"); });
    t->SaveModal(QStringLiteral("create-script-items.png"), [t] { t->Trigger("CreateScriptAction"); });
    SetDialogs(previous);
    // The demo's Payment item with its target open: the lookup windows read its columns.
    t->Form.ShowMergeTab();
    if (TPrjData* project = t->Form.Modules().DM().Project())
      for (int i = 0; i < project->Count(); ++i)
        if (project->GetItem(i)->Name() == QLatin1String("Payment")) t->Form.MakeCurrentItem(i);
    t->Trigger("OpenTargetAction");
    t->RunNext(1500);
  });
  t->Steps.push_back([t, dm] {
    TPrjData* project = dm().Project();
    if (!project) {
      t->RunNext(0);
      return;
    }
    auto params = std::shared_ptr<TMemData>(TFindLookup::CreateParamsTable().release());
    auto* form = new TAddLookupForm(QStringLiteral("Add Lookup"), *params, *project, dm().TargetTable(), &dm(), &t->Form);
    t->Tables.push_back(params);
    params->Edit();
    params->FieldByName(QStringLiteral("FieldName")).SetValue(QStringLiteral("StatusId"));
    params->FieldByName(QStringLiteral("LookupName")).SetValue(QStringLiteral("PaymentStatus"));
    params->Post();
    form->LookupNameEdit()->OnChange();
    t->ShowAndSave(form, QStringLiteral("add-lookup.png"));
  });
  t->Steps.push_back([t, dm] {
    TPrjData* project = dm().Project();
    if (!project) {
      t->RunNext(0);
      return;
    }
    auto params = std::shared_ptr<TMemData>(TFindLookup::CreateParamsTable().release());
    params->Edit();
    params->FieldByName(QStringLiteral("FieldName")).SetValue(QStringLiteral("PaymentMethodId"));
    params->FieldByName(QStringLiteral("LookupName")).SetValue(QStringLiteral("PaymentMethod"));
    params->FieldByName(QStringLiteral("LookupTableName")).SetValue(QStringLiteral("PaymentMethod"));
    params->FieldByName(QStringLiteral("LookupKeyFieldName")).SetValue(QStringLiteral("Id"));
    params->FieldByName(QStringLiteral("LookupDisplayFieldName")).SetValue(QStringLiteral("DisplayText"));
    params->FieldByName(QStringLiteral("CustomLookupSQLQuery"))
        .SetValue(QStringLiteral("SELECT Id, DisplayText FROM PaymentMethod WHERE Enabled"));
    params->Post();
    auto* form = new TAddLookupForm(QStringLiteral("Edit Lookup"), *params, *project, dm().TargetTable(), &dm(), &t->Form);
    t->Tables.push_back(params);
    t->ShowAndSave(form, QStringLiteral("edit-lookup-advanced.png"));
  });
  t->Steps.push_back([t] {
    auto* form = new TEditLookupsForm(QStringLiteral("Edit Lookup"),
                                      {QStringLiteral("PaymentMethodId -> PaymentMethod.Id: DisplayText"),
                                       QStringLiteral("StatusId -> PaymentStatus.StatusId: StatusName")},
                                      &t->Form);
    t->ShowAndSave(form, QStringLiteral("choose-lookup.png"));
  });
  t->Steps.push_back([t, dm] {
    if (!dm().Project()) {
      t->RunNext(0);
      return;
    }
    auto proposals = std::shared_ptr<TMemData>(TFindLookup::CreateProposalTable().release());
    try {
      TFindLookup(dm()).DiscoverProject(*proposals, {});
    } catch (const std::exception& e) {
      std::fprintf(stderr, "rowvane: the lookups of the demo could not be discovered: %s\n", e.what());
      t->Failed = true;
    }
    auto* form =
        new TAutoAddLookupsForm(QStringLiteral("Auto create lookup definitions for project"), *proposals, false, &t->Form);
    t->Tables.push_back(proposals);
    t->ShowAndSave(form, QStringLiteral("auto-lookups.png"));
  });
  t->Steps.push_back([t] {
    auto* form = new TEditTextStylesForm(QStringLiteral("Apply a Text Style (for current column).."), &t->Form);
    form->Params().FieldByName(QStringLiteral("StyleID")).SetValue(5);
    form->Params().Post();
    t->ShowAndSave(form, QStringLiteral("text-style.png"));
  });
  t->Steps.push_back([t] {
    auto* form = new TEditRemoveSubStringForm(QStringLiteral("Replace Sub Strings (for current column)"), &t->Form);
    form->Params().FieldByName(QStringLiteral("SubString")).SetValue(QStringLiteral("Ltd."));
    form->Params().FieldByName(QStringLiteral("ReplaceWith")).SetValue(QStringLiteral("Limited"));
    form->Params().FieldByName(QStringLiteral("OnlyIfEnd")).SetValue(true);
    form->Params().Post();
    t->ShowAndSave(form, QStringLiteral("replace-substrings.png"));
  });
}

}  // namespace

void StartScreenshotTour(TMainForm& form, const QString& folder, std::function<QWidget*()> showPreferences) {
  auto tour = std::make_shared<TTour>(TTour{form, folder, std::move(showPreferences), {}, 0, false, {}});
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "rowvane: the folder %s cannot be made\n", qPrintable(folder));
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
    return;
  }
  TTour* t = tour.get();
  // Keeps the tour alive as long as the window.
  QObject::connect(&form, &QObject::destroyed, [tour] {});
  // Without a window manager a maximised window keeps its size: give it the screen's.
  form.showNormal();
  form.setGeometry(0, 0, 1440, 900);
  t->Steps = {
      [t] {
        // The welcome text fades in first.
        if (t->Form.DemoBrightness() < 255) {
          --t->Next;
          t->RunNext(100);
          return;
        }
        t->Save(&t->Form, QStringLiteral("main-empty.png"));
        t->RunNext(50);
      },
      [t] {
        // As a new user: continue with the demo, then the demo databases.
        t->Trigger("ContinueWithDemoAction");
        t->Trigger("InitializeDemoDatabasesAction");
        t->Trigger("OpenTargetAction");
        t->Trigger("OpenSourceAction");
        t->RunNext(3000);
      },
      [t] {
        // A job under way, as the status bar shows it: the demo's tables are too small for
        // one, so a step is reported by hand within a busy period.
        TqbUtils::MakeBusy();
        try {
          ReportJobProgress(QStringLiteral("target rows compared"), 24576, 50000);
        } catch (const EqbJobStopped&) {}
        t->Save(&t->Form, QStringLiteral("progress.png"));
        TqbUtils::MakeIdle();
        t->RunNext(300);
      },
      [t] {
        t->Save(&t->Form, QStringLiteral("demo-paymentmethod.png"));
        t->Trigger("CopySourceOnlyRecordsToDestAction");
        // As the user changes the tab: the script is made for the current item.
        t->Form.Tabs()->setCurrentIndex(TMainForm::tbScript);
        t->RunNext(3000);
      },
      [t] {
        t->Save(&t->Form, QStringLiteral("demo-script.png"));
        // The demo's PaymentStatus item on both sides, its differing row made equal to the source.
        t->Form.ShowMergeTab();
        if (TPrjData* project = t->Form.Modules().DM().Project())
          for (int i = 0; i < project->Count(); ++i)
            if (project->GetItem(i)->Name() == QLatin1String("PaymentStatus")) t->Form.MakeCurrentItem(i);
        t->Trigger("OpenTargetAction");
        t->Trigger("OpenSourceAction");
        t->Trigger("ChangeRecsWithDifferencesToEqualSourceAction");
        t->RunNext(1500);
      },
      [t] {
        t->Save(&t->Form, QStringLiteral("demo-paymentstatus-changed.png"));
        // The compare rules of a column, from its header's context menu in the target grid.
        TGridHandler* grid = t->Form.GridHandler(sdTarget);
        QHeaderView* header = grid->View()->horizontalHeader();
        int column = -1;
        for (int visual = 0; visual < header->count() && column < 0; ++visual)
          if (const int c = header->logicalIndex(visual); !header->isSectionHidden(c)) {
            const int field = grid->Model()->FieldOfColumn(c);
            if (field >= 0 && grid->GetDataSet()->Fields(field).Tag != TField::StatusTag) column = c;
          }
        if (column >= 0) {
          const QPoint pos(header->sectionViewportPosition(column) + 8, header->height() / 2);
          QContextMenuEvent event(QContextMenuEvent::Mouse, pos, header->viewport()->mapToGlobal(pos));
          QApplication::sendEvent(header->viewport(), &event);
        }
        t->RunNext(300);
      },
      [t] {
        // A pop-up is a window of its own: it is drawn onto the main window's picture where it
        // stands.
        QPixmap picture = t->Form.grab();
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
          QPainter painter(&picture);
          painter.drawPixmap(t->Form.mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab());
          painter.end();
          menu->close();
        }
        const QString file = QDir(t->Folder).filePath(QStringLiteral("rules-menu.png"));
        if (picture.save(file)) std::printf("%s\n", qPrintable(QDir::toNativeSeparators(file)));
        else {
          std::fprintf(stderr, "rowvane: the screenshot %s could not be written\n", qPrintable(file));
          t->Failed = true;
        }
        std::fflush(stdout);
        t->Form.Tabs()->setCurrentIndex(TMainForm::tbDatabase);
        t->RunNext(300);
      },
      [t] {
        t->Save(&t->Form, QStringLiteral("database.png"));
        // The Query tab with a query of the source opened.
        t->Form.Tabs()->setCurrentIndex(TMainForm::tbQuery);
        TQueryFrame* frame = t->Form.QueryForm()->Frame();
        frame->UseSourceRadioButton->setChecked(true);
        frame->SQLMemo->setPlainText(QStringLiteral("SELECT * FROM PaymentStatus ORDER BY StatusId"));
        t->Trigger("QueryOpenAction");
        t->RunNext(500);
      },
      [t] {
        t->Save(&t->Form, QStringLiteral("query.png"));
        QWidget* preferences = t->ShowPreferences ? t->ShowPreferences() : nullptr;
        if (!preferences) {
          t->RunNext(0);
          return;
        }
        QTimer::singleShot(300, &t->Form, [t, preferences] {
          t->Save(preferences, QStringLiteral("preferences.png"));
          preferences->close();
          t->RunNext(100);
        });
      },
  };
  AddAuthoringDialogSteps(t);

  // ---- The guide windows and the About box, each shown on its own, pictured and closed.
  const auto addWindow = [t](const QString& picture, std::function<QDialog*()> make) {
    t->Steps.push_back([t, picture, make] {
      QDialog* window = make();
      window->setAttribute(Qt::WA_DeleteOnClose);
      window->show();
      QTimer::singleShot(300, &t->Form, [t, window, picture] {
        t->Save(window, picture);
        window->close();
        t->RunNext(100);
      });
    });
  };
  const std::pair<TFrameSeam::TGuide, const char*> guides[] = {{TFrameSeam::gdSystemKey, "guide-systemkey.png"},
                                                               {TFrameSeam::gdLogging, "guide-logging.png"},
                                                               {TFrameSeam::gdDescriptionTables, "guide-descriptiontables.png"},
                                                               {TFrameSeam::gdDatabaseVersioning, "guide-databaseversioning.png"},
                                                               {TFrameSeam::gdLayering, "guide-layering.png"},
                                                               {TFrameSeam::gdChangeTracking, "guide-changetracking.png"}};
  for (const auto& [guide, picture] : guides)
    addWindow(QLatin1String(picture), [t, guide = guide] { return TGuideForm::Create(guide, &t->Form).release(); });
  addWindow(QStringLiteral("about.png"), [t] { return new TAboutForm(t->Form.Modules().MainDM().Version(), &t->Form); });

  t->RunNext(200);
}
