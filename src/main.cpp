// Process entry: hands over to the start-up routine, which never returns.
#include "lib/run.h"

int main() { brindlow::lib::run(); }
