// The shipped library's symbol table as nm lists it.
#pragma once

#include <string>
#include <vector>

namespace symbol_table
{
// The name of every symbol that `nm OPTIONS LIBRARY` lists (the rest of each line after its
// address and type; a demangled name may hold spaces). Empty when nm cannot run.
std::vector<std::string> SymbolNames(const std::string& options, const std::string& library);
} // namespace symbol_table
