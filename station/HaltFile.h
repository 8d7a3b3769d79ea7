#pragma once
// The end-of-run halt of an automated run: the station creates (or empties) "HaltOnError.dbg" in
// the program folder and waits, with its windows responsive, for as long as the file exists and
// `closing` is false; an outside controller deletes it to let the station go on, a close of the
// window ends the wait too. When the file cannot be created the station does not halt.

#include <functional>

void WaitWhileHaltOnErrorFile(const std::function<bool()>& closing);
