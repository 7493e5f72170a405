#include "Source/System/ExtraObjects/PrjIniFileSaver_Prj.h"

#include "Library/quenbyMemIniFile.h"
#include "Source/Entities/MergeSetupItem_RV.h"
#include "Source/Entities/PrjData_RV.h"

namespace {

const QString SupportMail = QStringLiteral("support@quenbix.example");
const QString SupportWeb = QStringLiteral("www.quenbix.example");

// The folder part of a path, with its trailing "/" ("" for a bare file name).
QString FolderPart(const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('/')) + 1); }

}  // namespace

QString TPrjIniFileSaver::InfoText() {
  return QStringLiteral("Saved from Rowvane by Quenbix. E-mail: ") + SupportMail + QStringLiteral(" WWW: ") + SupportWeb;
}

QString TPrjIniFileSaver::ImportantText() {
  return QStringLiteral(
      "This project file can not be edited outside the Rowvane editor. If you do so Rowvane will not be able "
      "load it again.");
}

QString TPrjIniFileSaver::IntegrityValue(qint64 fileSize) {
  return QStringLiteral("%1").arg(fileSize ^ IntegrityMask, 11, 10, QLatin1Char(' '));
}

TPrjIniFileSaver::TPrjIniFileSaver(const QString& fileName, TPrjData* project) : TPrjVisitor(project), FFileName(fileName) {}

TPrjIniFileSaver::~TPrjIniFileSaver() = default;

QString TPrjIniFileSaver::SectionName(int node) { return TPrjData::NodeSection(node); }

void TPrjIniFileSaver::SaveProject(TPrjData& project, const QString& fileName) {
  TPrjIniFileSaver saver(fileName, &project);
  project.SaveWith(saver);
}

void TPrjIniFileSaver::WriteNodeInteger(const QString& key, int node, int value) {
  FIni->WriteInteger(SectionName(node), key, value);
}

void TPrjIniFileSaver::Open() {
  FIni = std::make_unique<TFastMemIniFile>(FFileName, false);
  FIni->Clear();
}

void TPrjIniFileSaver::WriteNodeCount(int count) { FIni->WriteInteger(QStringLiteral("Nodes"), QStringLiteral("Count"), count); }

void TPrjIniFileSaver::FlushAndClose() {
  std::unique_ptr<TFastMemIniFile> ini = std::move(FIni);
  if (ini) ini->UpdateFile();
}

void TPrjIniFileSaver::WriteItem(TMergeItemBase& item, int node) {
  item.SetKind(item.GetKind());
  item.Values().SaveToIni(*FIni, node, -1);
  // A single-item file in the project's own folder is named without the folder, so that the
  // project and its item files can move together.
  const QString mediaPath = item.MediaFilePath();
  const QString folder = FolderPart(mediaPath);
  const QString section = SectionName(node);
  const QString key = item.Values().Descriptions().Items(TMergeItemBase::piMediaFilePath)->KeyName;
  if (FProject && !folder.isEmpty() && folder == FolderPart(FFileName) && FIni->ValueExists(section, key))
    FIni->WriteString(section, key, EncodePropText(mediaPath.mid(folder.size())));
  if (auto* setupItem = dynamic_cast<TMergeSetupItem*>(&item)) setupItem->SaveObjectsToIni(*FIni, node);
}

void TPrjIniFileSaver::BeginVisit() {
  FProject->SetFileName(FFileName);
  Open();
  FProject->Values().SaveToIni(*FIni, -1, -1);
  FIni->WriteString(QStringLiteral("Div"), QStringLiteral("Info"), InfoText());
  FIni->WriteString(QStringLiteral("Div"), QStringLiteral("IMPORTANT"), ImportantText());
  WriteNodeCount(FProject->Count());
}

void TPrjIniFileSaver::VisitMergeSetupItem(TMergeSetupItem& item) { WriteItem(item, FCurrentIndex); }

void TPrjIniFileSaver::VisitPossibleMergeItem(TMergeItemBase& item) { WriteItem(item, FCurrentIndex); }

void TPrjIniFileSaver::EndVisit() {
  if (!FIni) return;
  if (!FFinished) {
    // Something failed while the items were written: the previous file stays as it was.
    FIni.reset();
    return;
  }
  // The integrity value is the size of the file holding it, masked; the field has a fixed width,
  // so writing the value does not change the size.
  const QString key = QStringLiteral("QUIMMABACHZAHN");
  FIni->WriteString(QStringLiteral("Div"), key, QStringLiteral("%1").arg(0, 11));
  FIni->WriteString(QStringLiteral("Div"), key, IntegrityValue(FIni->ToBytes().size()));
  FlushAndClose();
}

void TPrjIniFileSaver::SaveSingleItem(TMergeItemBase& item, const QString& fileName) {
  TPrjIniFileSaver saver(fileName, nullptr);
  saver.Open();
  saver.WriteNodeCount(1);
  saver.WriteItem(item, 0);
  saver.FlushAndClose();
}
