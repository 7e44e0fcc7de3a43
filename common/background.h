#pragma once
// Long work (reading a big file) off the GUI thread while its windows go on
// painting and answering.

#include <functional>

// Runs `work` on a thread of its own and handles the calling thread's events
// until it is done, then returns.  Callers disable whatever could start the
// same work again meanwhile.  Off the GUI thread, or without an application
// object, the work simply runs on the calling thread.
void RunWhileResponsive(const std::function<void()> &work);
