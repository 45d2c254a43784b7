// Process entry.
#include "run.h"

int main() { return ivrel::run(); }
