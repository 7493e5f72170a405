#pragma once
// Work started by a control's own event (a key, a click, a list about to open) runs through
// RunGuarded, so that no exception travels back into the event loop: a silent abort ends the
// work quietly, any other error is shown by the message viewer. True when the work ran through.

#include <functional>

bool RunGuarded(const std::function<void()>& body);
