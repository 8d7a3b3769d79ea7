#pragma once
// The end-of-run halt of an automated run: the station creates (or empties) "HaltOnError.dbg" in
// the program folder and waits, with its windows responsive, for as long as the file exists; an
// outside controller deletes it to let the station go on. When the file cannot be created the
// station does not halt.

void WaitWhileHaltOnErrorFile();
