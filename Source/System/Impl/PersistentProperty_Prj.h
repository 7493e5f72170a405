#pragma once
// Property descriptions and property values.
//
// A description list (TPropDescrList, one per class, built once and kept for the program's
// lifetime) names each property, its kind, its INI key, flags and a default. A value
// (TPropValue) belongs to a value list (TPropValueList, PersistentPropertyList_Prj); its
// description is the one at the same position in the owner's description list.

#include "Library/quenbyExceptions.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// An assertion failure that carries a text: "<message> (<unit>, line <n>)".
[[noreturn]] void RaiseAssertionMsg(const QString& message, const char* file, int line);

#define PRJ_ASSERT_MSG(condition, message)                              \
  do {                                                                  \
    if (!(condition)) RaiseAssertionMsg((message), __FILE__, __LINE__); \
  } while (false)

// Property kinds; the code is kept in the description and never stored in a file.
namespace PropKind {
constexpr quint8 GroupSwitch = 0;  // boolean, written "1"/"0"
constexpr quint8 Text = 1;  // text, written encoded
constexpr quint8 Integer = 2;  // signed 32 bits, decimal
constexpr quint8 Boolean = 3;  // boolean, written "1"/"0"
constexpr quint8 Integer2 = 4;  // second integer, decimal
}  // namespace PropKind

class TPropValueList;

// One property description. The creator may set the flags directly after Add.
class TPropDescr {
public:
  TPropDescr(const QString& name, quint8 kind, bool explicitDefault, const QString& keyName, TPropDescr* groupSwitch);

  QString Name;
  QString KeyName;  // the INI key; Name unless given
  quint8 Kind = PropKind::Text;
  bool ExplicitDefault = false;  // no default until the creator sets one
  QString Section;  // INI section when stored at project level
  bool NotStored = false;
  bool AlwaysWrite = false;
  bool NotCopied = false;
  TPropDescr* GroupSwitch = nullptr;  // a kind-0 description of the same list
  bool DefaultSet = false;
  QString DefaultText;
  qint32 DefaultInteger = 0;
  bool DefaultBoolean = false;
  qint32 DefaultInteger2 = 0;

  void SetDefaultText(const QString& value);  // kind 1
  void SetDefaultInteger(qint32 value);  // kind 2
  void SetDefaultBoolean(bool value);  // kinds 0 and 3
  void SetDefaultInteger2(qint32 value);  // kind 4

  // The default; an ExplicitDefault description without one is an assertion failure
  // "Property description "<name>". No default value set".
  QString GetDefaultText() const;
  qint32 GetDefaultInteger() const;
  bool GetDefaultBoolean() const;
  qint32 GetDefaultInteger2() const;
  // The default as stored in a value: text for kind 1, the number (booleans 0 or 1) otherwise.
  void GetDefaultRaw(QString& text, qint32& number) const;

private:
  void CheckDefault() const;
};

// The ordered description list of one class; owns its descriptions.
class TPropDescrList {
public:
  TPropDescrList() = default;
  // A new description for each one of other, all fields copied, in the same order; a copied
  // GroupSwitch is looked up again by name in the new list.
  TPropDescrList(const TPropDescrList& other);
  TPropDescrList& operator=(const TPropDescrList&) = delete;

  // An empty keyName means the key is name.
  TPropDescr* Add(const QString& name, quint8 kind, bool explicitDefault = false, const QString& keyName = QString(),
                  TPropDescr* groupSwitch = nullptr);
  TPropDescr* AddString(const QString& name, bool explicitDefault = false, const QString& keyName = QString(),
                        TPropDescr* groupSwitch = nullptr);
  TPropDescr* AddInteger(const QString& name, bool explicitDefault = false, const QString& keyName = QString(),
                         TPropDescr* groupSwitch = nullptr);
  TPropDescr* AddBoolean(const QString& name, bool explicitDefault = false, const QString& keyName = QString(),
                         TPropDescr* groupSwitch = nullptr);

  // Position of the first description of that name (any letter case), or -1.
  int IndexOf(const QString& name) const;
  int IndexOf(const TPropDescr* descr) const;
  int Count() const { return int(FItems.size()); }
  TPropDescr* Items(int index) const;
  // The description; a missing name, or a match in another letter case, is an assertion failure.
  TPropDescr* FindDescr(const QString& name) const;

private:
  std::vector<std::unique_ptr<TPropDescr>> FItems;
  QHash<QString, int> FIndex;  // folded name -> first position
};

// The empty base class of persistent property values.
class TSuperPersistentProperty {
public:
  virtual ~TSuperPersistentProperty() = default;
};

// One property value of a value list.
class TPropValue : public TSuperPersistentProperty {
public:
  TPropValue(TPropValueList* owner, int index);

  bool IsSet() const { return FIsSet; }
  TPropValueList* Owner() const { return FOwner; }
  int Index() const { return FIndex; }
  TPropDescr& Descr() const;

  // The effective value: inherited -> the parent's; set -> the raw value; a default -> it;
  // governed by a group switch -> the parent's; otherwise an assertion failure.
  QString GetText() const;  // kind 1
  qint32 GetInteger() const;  // kind 2
  bool GetBoolean() const;  // kinds 0 and 3
  qint32 GetInteger2() const;  // kind 4

  // Raises the owner's Modified when the value was not set or changes; marks the value set.
  void SetText(const QString& value);
  void SetInteger(qint32 value);
  void SetBoolean(bool value);
  void SetInteger2(qint32 value);

  // Sets IsSet. Marking set a value governed by a group switch (outside loading) turns the
  // switch off and materialises the switch's other unset values.
  void MarkSet(bool flag);
  // A switch is turned on; a governed value reverts its switch and becomes unset; any other
  // value is an assertion failure unless silent.
  void RevertToParent(bool silent);
  // The value follows its parent: it has a group switch and the switch is on.
  bool IsInherited() const;
  // The value of the same name in the owner's parent list.
  TPropValue* ParentValue() const;
  // Takes the effective value of source through this value's setter; nothing when source is
  // inherited.
  void Assign(const TPropValue& source);

  // The stored content, without any rule applied.
  QString RawText() const { return FText; }
  qint32 RawNumber() const { return FNumber; }
  // Stores content and set state as they are (copying, loading defaults); no notification.
  void SetRaw(bool isSet, const QString& text, qint32 number);

private:
  void EffectiveRaw(QString& text, qint32& number) const;
  TPropValue* SwitchValue() const;
  void CheckKind(bool ok) const;

  bool FIsSet = false;
  QString FText;
  qint32 FNumber = 0;
  TPropValueList* FOwner;
  int FIndex;
};

// The text form of a text value in a file (an empty value gives an empty text).
QString EncodePropText(const QString& value);
// The value of a stored text; lines are joined with CR LF.
QString DecodePropText(const QString& stored);
// The lines of a text as the encoder splits them (CR LF, CR or LF; a break at the end starts no
// further line; an empty text has no lines).
QStringList SplitPropLines(const QString& value);
