// The yardstick of a second launch: a C++ program that only starts and exits.

#include <string>

int main(int argc, char**) { return std::string(argc > 99 ? "x" : "").size() > 0 ? 1 : 0; }
