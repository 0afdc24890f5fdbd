// Quillmarch Studio: takes no options; a second launch hands over to the running one.

#include "main/startup.hpp"

int main() { return quillmarch::start_program(); }
