#include "Source/UI/SystemKeyF_Prj.h"

TSystemKeyForm::TSystemKeyForm(QWidget* parent)
    : TGuideForm(QStringLiteral("SystemKeyForm"), QStringLiteral(R"(<h3>What:</h3>
<p>Every record of a table needs an identification number of its own, usually kept in a field such as
<b>ID</b> or <b>CustomerID</b>. A <i>system key</i> is such a number that your own system generates, for
example from a table of counters, instead of leaving it to the auto-increment or identity columns of the
database.</p>
<h3>Why:</h3>
<ul>
<li>Values that the database generates are cumbersome to read back in programs after a row has been
inserted.</li>
<li>Tracking becomes simpler: a row keeps the same key in every database, so its copies can be found,
compared and merged.</li>
<li>Some databases have no identity columns at all.</li>
</ul>
<h3>How:</h3>
)"),
                 parent) {}
