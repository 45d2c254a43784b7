// Process entry.
#include "run.h"

int main(int argc, char** argv) { return ivrel::run(argc, argv); }
