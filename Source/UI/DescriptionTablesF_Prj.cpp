/*
 * Gives TGuideForm the name DescriptionTablesForm as its title and object name.
 */
#include "Source/UI/DescriptionTablesF_Prj.h"

TDescriptionTablesForm::TDescriptionTablesForm(QWidget* parent)
    : TGuideForm(QStringLiteral("DescriptionTablesForm"), QString(), parent) {}
