/*
 * Describes typed properties and resolves their values. A TPropDescrList owns its descriptions in
 * order and finds them by case-folded name, and each TPropValue reaches its description through
 * its owner list and its own index. Reading a value goes through EffectiveRaw. It takes the
 * parent's value when the group switch is on, then the value's own content, then the description's
 * default, then the parent's again. The typed getters and setters check the kind first; setters
 * raise the owner's Modified flag, and MarkSet keeps a group's switch and its other values
 * consistent. The text functions turn multi-line text into one quoted, comma-separated line and
 * back.
 */
#include "Source/System/Impl/PersistentProperty_Prj.h"

#include "Source/System/Impl/PersistentPropertyList_Prj.h"

void RaiseAssertionMsg(const QString& message, const char* file, int line) {
  // Message and unit name fill %1 and %2 in one call; the line number is filled by a separate arg
  // afterwards.
  throw EAssertionFailed(QStringLiteral("%1 (%2, line %3)").arg(message, AssertionUnitName(file)).arg(line));
}

// ---------------------------------------------------------------- TPropDescr

TPropDescr::TPropDescr(const QString& name, quint8 kind, bool explicitDefault, const QString& keyName, TPropDescr* groupSwitch)
    : Name(name),
      KeyName(keyName.isEmpty() ? name : keyName),
      Kind(kind),
      ExplicitDefault(explicitDefault),
      GroupSwitch(groupSwitch) {
  // Without an explicit default the zero value of the kind is the default; a switch has none.
  if (!explicitDefault && kind != PropKind::GroupSwitch) DefaultSet = true;
}

// Each default setter asserts the kind first, so a default of the wrong kind fails with the
// property's name. It then sets DefaultSet, which lifts the CheckDefault failure for an
// ExplicitDefault description.
void TPropDescr::SetDefaultText(const QString& value) {
  PRJ_ASSERT_MSG(Kind == PropKind::Text, Name);
  DefaultText = value;
  DefaultSet = true;
}

void TPropDescr::SetDefaultInteger(qint32 value) {
  PRJ_ASSERT_MSG(Kind == PropKind::Integer, Name);
  DefaultInteger = value;
  DefaultSet = true;
}

void TPropDescr::SetDefaultBoolean(bool value) {
  // Switches and plain booleans share DefaultBoolean. This is the only way a switch gets a
  // default, since the constructor leaves a switch's DefaultSet false.
  PRJ_ASSERT_MSG(Kind == PropKind::GroupSwitch || Kind == PropKind::Boolean, Name);
  DefaultBoolean = value;
  DefaultSet = true;
}

void TPropDescr::SetDefaultInteger2(qint32 value) {
  PRJ_ASSERT_MSG(Kind == PropKind::Integer2, Name);
  DefaultInteger2 = value;
  DefaultSet = true;
}

// Fails for an ExplicitDefault description or a switch that was never given a default.
void TPropDescr::CheckDefault() const {
  PRJ_ASSERT_MSG(DefaultSet, QStringLiteral("Property description \"%1\". No default value set").arg(Name));
}

QString TPropDescr::GetDefaultText() const {
  CheckDefault();
  return DefaultText;
}

qint32 TPropDescr::GetDefaultInteger() const {
  CheckDefault();
  return DefaultInteger;
}

bool TPropDescr::GetDefaultBoolean() const {
  CheckDefault();
  return DefaultBoolean;
}

qint32 TPropDescr::GetDefaultInteger2() const {
  CheckDefault();
  return DefaultInteger2;
}

// Produces the pair a value stores. Both halves are cleared first, so the unused half is empty or
// zero.
void TPropDescr::GetDefaultRaw(QString& text, qint32& number) const {
  CheckDefault();
  text.clear();
  number = 0;
  switch (Kind) {
    case PropKind::Text: text = DefaultText; break;
    case PropKind::Integer: number = DefaultInteger; break;
    case PropKind::Integer2: number = DefaultInteger2; break;
    // Covers GroupSwitch and Boolean, mapping true to 1 and false to 0.
    default: number = DefaultBoolean ? 1 : 0; break;
  }
}

// ---------------------------------------------------------------- TPropDescrList

TPropDescrList::TPropDescrList(const TPropDescrList& other) {
  for (const auto& source : other.FItems) {
    // Each copy is built with no switch; the assignment on the next line then copies every field,
    // including the old list's switch pointer.
    TPropDescr* copy = Add(source->Name, source->Kind, source->ExplicitDefault, source->KeyName, nullptr);
    const TPropDescr* switchDescr = source->GroupSwitch;
    *copy = *source;
    // The old pointer is replaced by the description of the same name in the new list. This works
    // because Add requires a switch to be in the list before any description it governs, so the
    // switch has already been copied. FindDescr fails unless the name matches exactly.
    copy->GroupSwitch = switchDescr ? FindDescr(switchDescr->Name) : nullptr;
  }
}

TPropDescr* TPropDescrList::Add(const QString& name, quint8 kind, bool explicitDefault, const QString& keyName,
                                TPropDescr* groupSwitch) {
  // A switch must be a GroupSwitch description already held by this list, which keeps switches
  // ahead of the values they govern.
  QB_ASSERT(!groupSwitch || (groupSwitch->Kind == PropKind::GroupSwitch && IndexOf(groupSwitch) >= 0));
  FItems.push_back(std::make_unique<TPropDescr>(name, kind, explicitDefault, keyName, groupSwitch));
  const QString folded = name.toCaseFolded();
  // Only the first description of a folded name is indexed. A later "Size" after "size" is still
  // stored and counted, but IndexOf by name never returns it.
  if (!FIndex.contains(folded)) FIndex.insert(folded, int(FItems.size()) - 1);
  return FItems.back().get();
}

TPropDescr* TPropDescrList::AddString(const QString& name, bool explicitDefault, const QString& keyName,
                                      TPropDescr* groupSwitch) {
  return Add(name, PropKind::Text, explicitDefault, keyName, groupSwitch);
}

TPropDescr* TPropDescrList::AddInteger(const QString& name, bool explicitDefault, const QString& keyName,
                                       TPropDescr* groupSwitch) {
  return Add(name, PropKind::Integer, explicitDefault, keyName, groupSwitch);
}

TPropDescr* TPropDescrList::AddBoolean(const QString& name, bool explicitDefault, const QString& keyName,
                                       TPropDescr* groupSwitch) {
  return Add(name, PropKind::Boolean, explicitDefault, keyName, groupSwitch);
}

// Case folding makes "Path" and "PATH" the same key; an unknown name gives -1.
int TPropDescrList::IndexOf(const QString& name) const { return FIndex.value(name.toCaseFolded(), -1); }

int TPropDescrList::IndexOf(const TPropDescr* descr) const {
  // Linear search by identity, used to locate a switch description.
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == descr) return int(i);
  return -1;
}

TPropDescr* TPropDescrList::Items(int index) const {
  QB_ASSERT(index >= 0 && index < Count());
  return FItems[size_t(index)].get();
}

TPropDescr* TPropDescrList::FindDescr(const QString& name) const {
  const int index = IndexOf(name);
  PRJ_ASSERT_MSG(index >= 0, QStringLiteral("PropDescr \"%1\" not found").arg(name));
  TPropDescr* descr = FItems[size_t(index)].get();
  // The index matches regardless of case, so an exact comparison is made here: asking for "path"
  // when "Path" is stored finds it, yet fails.
  PRJ_ASSERT_MSG(descr->Name == name,
                 QStringLiteral("PropDescr \"%1\" found as \"%2\": the letter case differs").arg(name, descr->Name));
  return descr;
}

// ---------------------------------------------------------------- TPropValue

TPropValue::TPropValue(TPropValueList* owner, int index) : FOwner(owner), FIndex(index) {}

// A value holds no description of its own. Its position in the owner's value list is the same
// position in the owner's description list.
TPropDescr& TPropValue::Descr() const { return *FOwner->Descriptions().Items(FIndex); }

void TPropValue::CheckKind(bool ok) const {
  PRJ_ASSERT_MSG(ok, QStringLiteral("Property \"%1\" is used as another kind").arg(Descr().Name));
}

// Gives nullptr when there is no switch; otherwise the value at the switch's position in the same
// owner list.
TPropValue* TPropValue::SwitchValue() const {
  const TPropDescr* switchDescr = Descr().GroupSwitch;
  if (!switchDescr) return nullptr;
  return FOwner->ValueAt(FOwner->Descriptions().IndexOf(switchDescr));
}

// A value with no switch is never inherited. A switch has no GroupSwitch of its own, so it is
// never inherited either.
bool TPropValue::IsInherited() const {
  const TPropValue* switchValue = SwitchValue();
  return switchValue && switchValue->GetBoolean();
}

TPropValue* TPropValue::ParentValue() const {
  QB_ASSERT(FOwner);
  QB_ASSERT(FOwner->Parent());
  // Needs an owner with a parent list; the parent's value is found by this description's Name.
  return FOwner->Parent()->FindValue(Descr().Name, false);
}

void TPropValue::EffectiveRaw(QString& text, qint32& number) const {
  const TPropDescr& descr = Descr();
  // While the switch is on, resolution recurses upward through each parent whose own switch is
  // also on.
  if (IsInherited()) {
    ParentValue()->EffectiveRaw(text, number);
  } else if (FIsSet) {
    text = FText;
    number = FNumber;
  } else if (descr.DefaultSet || (descr.ExplicitDefault && !descr.GroupSwitch)) {
    descr.GetDefaultRaw(text, number);  // "No default value set" when none was given
  } else if (descr.GroupSwitch) {
    ParentValue()->EffectiveRaw(text, number);
  } else {
    // Reached by an unset switch that was given no default: its DefaultSet starts false and it has
    // no GroupSwitch.
    PRJ_ASSERT_MSG(false, QStringLiteral("There was a problem with property \"%1\"").arg(descr.Name));
  }
}

// Each getter asserts the kind, resolves through EffectiveRaw and keeps only its half of the pair.
QString TPropValue::GetText() const {
  CheckKind(Descr().Kind == PropKind::Text);
  QString text;
  qint32 number = 0;
  EffectiveRaw(text, number);
  return text;
}

qint32 TPropValue::GetInteger() const {
  CheckKind(Descr().Kind == PropKind::Integer);
  QString text;
  qint32 number = 0;
  EffectiveRaw(text, number);
  return number;
}

bool TPropValue::GetBoolean() const {
  CheckKind(Descr().Kind == PropKind::Boolean || Descr().Kind == PropKind::GroupSwitch);
  QString text;
  qint32 number = 0;
  EffectiveRaw(text, number);
  // Any non-zero stored number reads as true.
  return number != 0;
}

qint32 TPropValue::GetInteger2() const {
  CheckKind(Descr().Kind == PropKind::Integer2);
  QString text;
  qint32 number = 0;
  EffectiveRaw(text, number);
  return number;
}

void TPropValue::SetText(const QString& value) {
  CheckKind(Descr().Kind == PropKind::Text);
  // An unset value always raises Modified, even when the new content equals its inherited or
  // default value; a set value raises it only on a change.
  if (!FIsSet || value != FText) FOwner->SetModified(true);
  FText = value;
  MarkSet(true);
}

void TPropValue::SetInteger(qint32 value) {
  CheckKind(Descr().Kind == PropKind::Integer);
  if (!FIsSet || value != FNumber) FOwner->SetModified(true);
  FNumber = value;
  MarkSet(true);
}

void TPropValue::SetBoolean(bool value) {
  CheckKind(Descr().Kind == PropKind::Boolean || Descr().Kind == PropKind::GroupSwitch);
  const qint32 number = value ? 1 : 0;
  // Compared as 0 or 1, so setting true on a stored 1 is no change.
  if (!FIsSet || number != FNumber) FOwner->SetModified(true);
  FNumber = number;
  MarkSet(true);
}

void TPropValue::SetInteger2(qint32 value) {
  CheckKind(Descr().Kind == PropKind::Integer2);
  if (!FIsSet || value != FNumber) FOwner->SetModified(true);
  FNumber = value;
  MarkSet(true);
}

void TPropValue::SetRaw(bool isSet, const QString& text, qint32 number) {
  // Skips the kind check, the Modified flag and MarkSet's group handling.
  FIsSet = isSet;
  FText = text;
  FNumber = number;
}

void TPropValue::MarkSet(bool flag) {
  // FIsSet is stored first so that the loop below skips this value. Unsetting, an ungoverned value
  // or a load in progress stops right after this.
  FIsSet = flag;
  const TPropDescr* switchDescr = Descr().GroupSwitch;
  if (!flag || !switchDescr || FOwner->Loading()) return;
  // Setting a governed value turns its switch off. The switch has no GroupSwitch of its own, so
  // its own MarkSet returns at once.
  SwitchValue()->SetBoolean(false);
  // Only a list with a parent materialises the other values of the group.
  if (!FOwner->Parent()) return;
  // The other unset values of the switch stop following the parent: each takes its present
  // effective value as its own.
  const TPropDescrList& descriptions = FOwner->Descriptions();
  for (int i = 0; i < descriptions.Count(); ++i) {
    if (i == FIndex || descriptions.Items(i)->GroupSwitch != switchDescr) continue;
    TPropValue* other = FOwner->ValueAt(i);
    // The switch is already off here, so each unset sibling reads its default if it has one, else
    // its parent's value, and stores it through its setter. That setter's MarkSet repeats this
    // loop, which ends because every value it touches becomes set.
    if (other->IsSet()) continue;
    switch (other->Descr().Kind) {
      case PropKind::Text: other->SetText(other->GetText()); break;
      case PropKind::Integer: other->SetInteger(other->GetInteger()); break;
      case PropKind::Integer2: other->SetInteger2(other->GetInteger2()); break;
      default: other->SetBoolean(other->GetBoolean()); break;
    }
  }
}

void TPropValue::RevertToParent(bool silent) {
  const TPropDescr& descr = Descr();
  if (descr.Kind == PropKind::GroupSwitch) {
    // Turning the switch on makes every value it governs inherited, whatever content those values
    // hold.
    SetBoolean(true);
  } else if (descr.GroupSwitch) {
    SwitchValue()->RevertToParent(silent);
    // The content stays, but it is not read while the switch is on.
    FIsSet = false;
  } else {
    // A value with no switch has nothing to revert to; with silent true this does nothing.
    PRJ_ASSERT_MSG(silent, QStringLiteral("Property \"%1\" has no parent value").arg(descr.Name));
  }
}

void TPropValue::Assign(const TPropValue& source) {
  // An inherited source leaves this value unchanged instead of copying the parent's value.
  if (source.IsInherited()) return;
  switch (Descr().Kind) {
    case PropKind::Text: SetText(source.GetText()); break;
    case PropKind::Integer: SetInteger(source.GetInteger()); break;
    case PropKind::Integer2: SetInteger2(source.GetInteger2()); break;
    case PropKind::GroupSwitch:
    case PropKind::Boolean: SetBoolean(source.GetBoolean()); break;
    default: PRJ_ASSERT_MSG(false, Descr().Name);
  }
}

// ---------------------------------------------------------------- text encoding

namespace {

// Any code point up to the space character, so blanks and control characters alike.
bool IsBlankOrControl(QChar c) { return c.unicode() <= ' '; }

}  // namespace

// "a\r\nb\rc\n" gives a, b, c: CR LF counts as one break, and a final break adds no empty line. ""
// gives no lines, and "\n" gives one empty line.
QStringList SplitPropLines(const QString& value) {
  QStringList lines;
  const qsizetype n = value.size();
  qsizetype start = 0;
  while (start < n) {
    qsizetype end = start;
    while (end < n && value.at(end) != QLatin1Char('\r') && value.at(end) != QLatin1Char('\n')) ++end;
    lines.append(value.mid(start, end - start));
    if (end >= n) start = n;
    else if (value.at(end) == QLatin1Char('\r') && end + 1 < n && value.at(end + 1) == QLatin1Char('\n')) start = end + 2;
    else start = end + 1;
  }
  return lines;
}

// A line is quoted, with its quotes doubled, when it holds a blank, control character, comma or
// quote; the list then gets one more pair of quotes. The two lines ab and c d give "ab,"c d"" with
// outer quotes added.
QString EncodePropText(const QString& value) {
  const QStringList lines = SplitPropLines(value);
  QString list;
  // A lone empty line, from input "\n", is written as an empty quoted item, giving """" rather
  // than an empty text.
  if (lines.size() == 1 && lines.first().isEmpty()) {
    list = QStringLiteral("\"\"");
  } else {
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QString& line = lines.at(i);
      bool quote = false;
      for (const QChar c : line)
        if (IsBlankOrControl(c) || c == QLatin1Char(',') || c == QLatin1Char('"')) {
          quote = true;
          break;
        }
      if (i > 0) list += QLatin1Char(',');
      if (quote) {
        QString doubled = line;
        doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
        list += QLatin1Char('"') + doubled + QLatin1Char('"');
      } else {
        list += line;
      }
    }
  }
  // The list is empty only for an empty input, which stays empty instead of becoming a pair of
  // quotes.
  return list.isEmpty() ? QString() : QLatin1Char('"') + list + QLatin1Char('"');
}

// Each item is either quoted, with "" standing for one quote, or bare up to a blank, control
// character or comma; the items are joined with CR LF.
QString DecodePropText(const QString& stored) {
  if (stored.isEmpty()) return QString();
  QString list;
  // A text typed without a leading quote is wrapped whole, so abc becomes "abc" and decodes to
  // abc.
  if (stored.front() != QLatin1Char('"')) list = QLatin1Char('"') + stored + QLatin1Char('"');  // typed by hand: one quoted item
  else if (stored.size() >= 2 && stored.back() == QLatin1Char('"'))
    list = stored.mid(1, stored.size() - 2);  // the pair the writer added
  else list = stored;

  QStringList items;
  const qsizetype n = list.size();
  qsizetype p = 0;
  while (p < n && IsBlankOrControl(list.at(p))) ++p;
  while (p < n) {
    QString item;
    if (list.at(p) == QLatin1Char('"')) {
      ++p;
      while (p < n) {
        if (list.at(p) == QLatin1Char('"')) {
          if (p + 1 < n && list.at(p + 1) == QLatin1Char('"')) {
            item += QLatin1Char('"');
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += list.at(p++);
      }
    } else {
      const qsizetype start = p;
      while (p < n && !IsBlankOrControl(list.at(p)) && list.at(p) != QLatin1Char(',')) ++p;
      item = list.mid(start, p - start);
    }
    items.append(item);
    while (p < n && IsBlankOrControl(list.at(p))) ++p;
    if (p < n && list.at(p) == QLatin1Char(',')) {
      // A comma at the very end adds the empty item after it, so a stored "a," decodes to a
      // followed by an empty line.
      if (p + 1 == n) items.append(QString());
      ++p;
      while (p < n && IsBlankOrControl(list.at(p))) ++p;
    }
  }
  return items.join(QLatin1String("\r\n"));
}
