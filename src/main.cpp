/*
 * Starts the program by handing control to plumoki::run; main then returns 0.
 */
#include "run.hpp"

int main() { plumoki::run(); }
