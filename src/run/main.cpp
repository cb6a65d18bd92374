// QEV: converts the TAG lists and indexes of the search system between their
// text and binary forms, and line numbers into file pointers and back.
#include "run/run_driver.h"

int main(int argc, char** argv) { return qev::runQev(argc, argv); }
