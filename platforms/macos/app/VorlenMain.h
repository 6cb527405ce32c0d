// The process entry as a function, so that tests run it against a stand-in platform; the
// program's `main` installs the real platform and calls it.
#pragma once

// Reads the connection name and bundle identifier from the bundle, creates the input-method
// server and runs the application loop. Returns 1 when start-up fails, else the loop's status.
int VorlenMain(int argc, char** argv);
