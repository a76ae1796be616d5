// Copying texts into the fixed-size text fields of the host's records.
#include "host_text.h"

#include <cstring>

namespace
{
bool IsContinuationByte(char byte)
{
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The longest prefix of at most limit bytes that does not split a UTF-8 character. A
// character has at most three continuation bytes, so a text that is no UTF-8 loses at most
// three bytes more than the limit asks.
size_t CutLength(const std::string& text, size_t limit)
{
  if (text.size() <= limit)
    return text.size();
  size_t length = limit;
  for (int back = 0; back < 3 && length > 0 && IsContinuationByte(text[length]); ++back)
    --length;
  // Still inside a run of continuation bytes: no UTF-8 here, so cut where the limit says.
  return IsContinuationByte(text[length]) ? limit : length;
}
} // namespace

void CopyToField(char* field, size_t fieldSize, const std::string& text)
{
  const size_t length = CutLength(text, fieldSize - 1);
  memcpy(field, text.data(), length);
  memset(field + length, 0, fieldSize - length);
}
