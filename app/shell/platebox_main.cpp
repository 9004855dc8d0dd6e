// The platebox program.
#include "app/shell/startup.h"

int main(int argc, char** argv) { return app::runProgram(argc, argv); }
