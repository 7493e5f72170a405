/*
 * Keeps the global project defaults in a lazily created instance held by a unique_ptr. This lets
 * FreeInstance destroy it before program exit, while HasInstance reports whether it exists. The
 * constructor loads the file and FreeInstance saves it.
 */
#include "Source/System/Impl/GlobalPrjProperties_Prj.h"

#include "Library/quenbyEssentials.h"
#include "Library/quenbyMemIniFile.h"
#include "Source/System/Impl/DefaultPrjProperties_Prj.h"

#include <QDir>
#include <memory>

namespace {
std::unique_ptr<TGlobalPrjProperties>& Holder() {
  static std::unique_ptr<TGlobalPrjProperties> instance;
  return instance;
}
}  // namespace

const TPropDescrList& TGlobalPrjProperties::DescriptionList() {
  static const TPropDescrList descriptions = [] {
    TPropDescrList list;
    // Two integer properties, added in this order to match piWipeGroupIdx 0 and piWipeIdx 1.
    // AlwaysWrite keeps them in the file even when they equal their default.
    for (const char* name : {"WipeGroupIdx", "WipeIdx"}) {
      TPropDescr* descr = list.AddInteger(QString::fromLatin1(name));
      descr->AlwaysWrite = true;
      descr->Section = QStringLiteral("Settings");
    }
    return list;
  }();
  return descriptions;
}

TGlobalPrjProperties::TGlobalPrjProperties() : TPropValueList(&DescriptionList(), &TDefaultPrjProperties::Instance()) {
  try {
    const TFastMemIniFile ini(FileName());
    LoadFromIni(ini, -1, -1);
  } catch (const EInOutError&) {
    // An unreadable file counts as a missing one.
    LoadFromIni(TFastMemIniFile(QString()), -1, -1);
  }
  // Loading counts as no change, so the list starts unmodified.
  SetModified(false);
}

TGlobalPrjProperties& TGlobalPrjProperties::Instance() {
  auto& instance = Holder();
  if (!instance) instance = std::make_unique<TGlobalPrjProperties>();
  return *instance;
}

bool TGlobalPrjProperties::HasInstance() { return Holder() != nullptr; }

void TGlobalPrjProperties::FreeInstance() {
  // The holder is emptied before Save, so the instance is freed and HasInstance turns false even
  // when Save throws.
  std::unique_ptr<TGlobalPrjProperties> instance = std::move(Holder());
  if (instance) instance->Save();
}

QString TGlobalPrjProperties::FileName() { return TqbEssentials::AppDataFolder() + QStringLiteral("GlobalDefaults.dat"); }

void TGlobalPrjProperties::Save() const {
  const QString folder = TqbEssentials::AppDataFolder();
  if (!QDir().mkpath(folder))
    throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(QDir::toNativeSeparators(folder)));
  TFastMemIniFile ini(FileName(), false);
  // Clear drops every section, so keys from earlier saves that are not written now disappear from
  // the file.
  ini.Clear();
  try {
    SaveToIni(ini, -1, -1);
  } catch (...) {
    // The file is updated with whatever was written so far before the error propagates.
    ini.UpdateFile();
    throw;
  }
  ini.UpdateFile();
}
