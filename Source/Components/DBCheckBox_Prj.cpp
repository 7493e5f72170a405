#include "Source/Components/DBCheckBox_Prj.h"

TrvDBCheckBox::TrvDBCheckBox(const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent), FLink([this](const QVariant& value) {
        const bool on = value.isValid() && value.toBool();
        if (isChecked() != on) setChecked(on);
      }) {
  // Only the user's clicks write: a value shown from the field does not go back to it.
  connect(this, &QCheckBox::clicked, this, [this](bool checked) {
    if (!FLink.Write(checked ? QStringLiteral("True") : QStringLiteral("False"))) FLink.Show();
  });
}
