// The shipped library's symbol table, read through nm.
#include "symbol_table.h"

#include <cstdio>

namespace symbol_table
{
std::vector<std::string> SymbolNames(const std::string& options, const std::string& library)
{
  std::vector<std::string> names;
  const std::string command = "nm " + options + " '" + library + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return names;
  char buffer[8192];
  std::string line;
  while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
  {
    line += buffer;
    if (line.back() != '\n')
      continue; // a long name comes in more than one piece
    line.pop_back();
    // "address type name"
    const size_t name = line.find(' ', line.find(' ') + 1);
    if (name != std::string::npos)
      names.push_back(line.substr(name + 1));
    line.clear();
  }
  pclose(pipe);
  return names;
}
} // namespace symbol_table
