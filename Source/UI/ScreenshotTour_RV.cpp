#include "Source/UI/ScreenshotTour_RV.h"

#include "Source/UI/QueryF_Prj.h"
#include "Source/UI/QueryFr_Prj.h"

#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/UI/MainF_RV.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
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

}  // namespace

void StartScreenshotTour(TMainForm& form, const QString& folder, std::function<QWidget*()> showPreferences) {
  auto tour = std::make_shared<TTour>(TTour{form, folder, std::move(showPreferences), {}, 0, false});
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
  t->RunNext(200);
}
