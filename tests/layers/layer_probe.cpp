// A source file of one layer of the shell that includes the header named by LAYER_PROBE_HEADER.
// The layer checks compile it with the include folders a source of that layer gets.
#include LAYER_PROBE_HEADER

int layer_probe_compiled = 1;
