#pragma once
// "Save Target Contents as XML...": the rows and columns the target grid shows go to an XML file
// (format in Source/Utils/TableXml_RV.h), without the comparison's status columns and without
// the id columns that lookup columns stand for when the user says so. The grid itself is left
// as it is: the columns left out are simply not written.

#include "Source/System/ExtraObjects/MainView_RV.h"

#include <vector>

class TActionsDM;
class TMemData;

// The fields of the target table to write, in the grid's order: the grid's visible columns,
// less its preview row's field, the status fields when hideInfoFields, and, when hideLookupIds,
// the key fields of every visible lookup column.
std::vector<int> TargetXmlFields(const TMemData& target, const TGridShown& shown, bool hideInfoFields, bool hideLookupIds);

// The command: the two questions, the save dialog, the file. Raises ERVNonFatalError when the
// target is not open or the file cannot be written.
void SaveTargetContentsAsXML(TActionsDM& actions);

// Attaches the command to SaveTargetGridAsXMLAction.
void RegisterTargetXmlAction(TActionsDM& actions);
