// How many cells wide the report may be: COLUMNS when it is set, else the terminal's width, or 80
// when stdout is no terminal.
#include "terminal_width.h"

#include <cerrno>
#include <cstdlib>
#include <sys/ioctl.h>
#include <unistd.h>

namespace pvrhost_cli
{
namespace
{
constexpr int kDefaultCells = 80;

int ColumnsVariable()
{
  const char* text = std::getenv("COLUMNS");
  if (text == nullptr || *text == '\0')
    return 0;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return errno == 0 && *end == '\0' && value > 0 && value <= 10000 ? static_cast<int>(value) : 0;
}
} // namespace

int OutputCells()
{
  // A width asked for holds for a pipe or a file too, as with ls.
  if (const int columns = ColumnsVariable())
    return columns;
  if (isatty(STDOUT_FILENO) != 1)
    return kDefaultCells;
  struct winsize size = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    return size.ws_col;
  return kDefaultCells;
}
} // namespace pvrhost_cli
