// tunewright: the commissioning program.
#include "tunewright/ui/program.h"

int main(int argc, char** argv) { return tunewright::run_tunewright(argc, argv); }
