/*
 * Builds the guide window on layering configuration data. The constructor only gives the base
 * guide form its object name and a fixed explanatory text, and the base form does the rest.
 */
#include "Source/UI/LayeringF_Prj.h"

// The text is written as HTML (paragraphs, a bulleted list of example layers, bold table and
// column names). The raw string literal lets it span many lines without escapes.
TLayeringForm::TLayeringForm(QWidget* parent)
    : TGuideForm(QStringLiteral("LayeringForm"),
                 QStringLiteral(
                     R"(<p>Configuration rows are not all alike. Some are <i>hard-coded</i>: their id is used in the program or in
database code, so they must be the same in every database. Others are not, and a customer may change
them freely. Marking each configuration row as hard-coded or not is the first step.</p>
<p>A finer division uses layers, for example:</p>
<ul>
<li><b>KernelHardCodedInExes</b></li>
<li><b>KernelHardCodedInDatabaseCode</b></li>
<li><b>CustomHardCodedInExes</b></li>
<li><b>CustomHardCodedInDatabaseCode</b></li>
<li><b>Custom</b></li>
<li><b>User</b></li>
</ul>
<p>With the layer known, the standard configuration can be merged into customer databases without
touching what belongs to the customer or the user.</p>
<p>Each configuration table gets a field <b>LayerID</b> that points to a table
Level (ID, DisplayText, IncludeInDDXML).</p>
<p>The XML database definition writes the rows marked with these Boolean columns:</p>
<p><b>Fundamental</b><br/><b>Example</b></p>
)"),
                 parent) {}
