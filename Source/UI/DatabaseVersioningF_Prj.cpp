/*
 * Supplies the database versioning guide window: the constructor only hands TGuideForm its object
 * name and a fixed HTML text on what a version table is, why it helps change scripts, and the
 * fields it holds.
 */
#include "Source/UI/DatabaseVersioningF_Prj.h"

TDatabaseVersioningForm::TDatabaseVersioningForm(QWidget* parent)
    : TGuideForm(QStringLiteral("DatabaseVersioningForm"), QStringLiteral(R"(<p>_Yes_ Add DataBase Version Table</p>
<h3>What</h3>
<p>A table that names the versions of the database's structure and configuration, one row per version,
with the dates each version was in force.</p>
<h3>Why</h3>
<p>Once every database knows its version, a change script can be written for the step from one version to
the next, and the configuration rows that belong to a version can be told apart from the rest.</p>
<h3>How</h3>
<pre>DataBaseVersion
  DataBaseVersionID
  DisplayText
  VersionStartDate
  VersionEndDate
  DocID</pre>
)"),
                 parent) {}
