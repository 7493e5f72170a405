/*
 * Supplies the change tracking guide window: the constructor only hands TGuideForm its object name
 * and a fixed HTML text on the change trigger, the secondary table with DataBaseVersionID and
 * ChangeID, and the ChangeID field on each configuration table.
 */
#include "Source/UI/ChangeTrackingF_Prj.h"

TChangeTrackingForm::TChangeTrackingForm(QWidget* parent)
    : TGuideForm(
          QStringLiteral("ChangeTrackingForm"),
          QStringLiteral(R"(<p>Put a trigger on every configuration table that writes each change into a secondary table. The
secondary table holds, beside the changed values:</p>
<ul>
<li><b>DataBaseVersionID</b>, pointing to the database version table, so every change is tied to the
version it belongs to;</li>
<li><b>ChangeID</b>, numbering the changes.</li>
</ul>
<p>Every configuration table gets a <b>ChangeID</b> field as well, so that a row shows the last change
made to it and the changes since a given version can be found and carried to other databases.</p>
)"),
          parent) {}
