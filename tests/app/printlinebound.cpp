// Prints the engine's bound on a line's length, so that the converter test
// sizes its inputs by the bound as it is built.

#include "engine/tableconverter.h"

#include <iostream>

int main()
{
    std::cout << cellwright::engine::kMaxLineBytes << '\n';
}
