// tunewright: the commissioning program.
#include "tunewright/ui/app.h"

int main(int argc, char** argv) { return tunewright::run_tunewright(argc, argv); }
