// The program as a whole: what main runs.
#pragma once

namespace tunewright {

// Single-instance check, "data.txt", settings, the main window run modally;
// returns the exit code.
int run_tunewright(int argc, char** argv);

}  // namespace tunewright
