// Where a text is cut to fit a media center's fixed-size text field.
#include "field_cut.h"

namespace tavro_frontend
{
namespace
{
bool IsContinuationByte(char byte)
{
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}
} // namespace

std::string_view FieldCut(std::string_view text, size_t fieldSize)
{
  const size_t limit = fieldSize - 1;
  if (text.size() <= limit)
    return text;
  size_t length = limit;
  for (size_t back = 0; back < kMostCutBack && length > 0 && IsContinuationByte(text[length]);
       ++back)
    --length;
  // Still inside a run of continuation bytes: no UTF-8 here, so cut where the field ends.
  return text.substr(0, IsContinuationByte(text[length]) ? limit : length);
}
} // namespace tavro_frontend
