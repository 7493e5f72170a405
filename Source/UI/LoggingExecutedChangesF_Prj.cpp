/*
 * Builds the guide window on logging executed changes. The constructor gives the base guide form
 * its object name and a fixed HTML text.
 */
#include "Source/UI/LoggingExecutedChangesF_Prj.h"

// The text explains the change-log table and quotes its CREATE TABLE statement inside a pre block,
// so the column layout keeps its spaces and line breaks.
TLoggingExecutedChangesForm::TLoggingExecutedChangesForm(QWidget* parent)
    : TGuideForm(
          QStringLiteral("LoggingExecutedChangesForm"),
          QStringLiteral(R"(<p>Every statement that is tried on a database can be written to a table first. The table then shows
which changes were attempted; a statement that failed can be corrected and run again, and a date records
when each one was completed.</p>
<p>An application that upgrades a database should add its statements to this table and then execute them
one by one, setting the failure flag and its message when a statement fails, and the execution date when
it succeeds.</p>
<p>TableName: DBChangeLog</p>
<p>Its definition for SQL Server:</p>
<pre>CREATE TABLE DBChangeLog (
  DBChangeNumber     int          NOT NULL,
  SQLStatements      text         NOT NULL,
  DBVersion          varchar(20)  NULL,
  Failed             bit          NOT NULL DEFAULT 0,
  FailedErrorMessage text         NULL,
  ExecutedDate       datetime     NULL,
  ExecutedByUserID   int          NULL,
  ID                 int          NOT NULL PRIMARY KEY
)
GO</pre>
)"),
          parent) {}
