#pragma once
// The two notifications the project model sends to the window that shows the project: *project
// modified* (a value of the shown project changed; the window shows its "Modified" mark) and
// *project clean* (the shown project was just cleared; the mark goes away). Both are synchronous
// calls. The main window implements TProjectStateListener and installs itself; without a
// listener the notifications go nowhere.

class TProjectStateListener {
public:
  virtual ~TProjectStateListener() = default;
  virtual void ProjectModified() = 0;
  virtual void ProjectClean() = 0;
};

// Installs the listener (not owned; nullptr removes it). Returns the previous one.
TProjectStateListener* SetProjectStateListener(TProjectStateListener* listener);
TProjectStateListener* ProjectStateListener();

// Sends *project modified*. A guard flag is set while the listener handles it, so a change
// made by the listener itself does not send it again.
void NotifyProjectModified();
// Sends *project clean*.
void NotifyProjectClean();
