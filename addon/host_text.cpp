// Copying texts into the fixed-size text fields of the host's records.
#include "host_text.h"

#include <cstring>

namespace
{
// Two pieces read as one text, so that the site address and an icon path need no joined copy.
struct Joined
{
  std::string_view first, second;

  size_t size() const { return first.size() + second.size(); }
  char operator[](size_t at) const
  {
    return at < first.size() ? first[at] : second[at - first.size()];
  }
};

bool IsContinuationByte(char byte)
{
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The longest prefix of at most limit bytes that does not split a UTF-8 character. A
// character has at most three continuation bytes, so a text that is no UTF-8 loses at most
// three bytes more than the limit asks.
size_t CutLength(const Joined& text, size_t limit)
{
  if (text.size() <= limit)
    return text.size();
  size_t length = limit;
  for (int back = 0; back < 3 && length > 0 && IsContinuationByte(text[length]); ++back)
    --length;
  // Still inside a run of continuation bytes: no UTF-8 here, so cut where the limit says.
  return IsContinuationByte(text[length]) ? limit : length;
}

// An empty piece may have no data at all, which memcpy must not be given.
void CopyBytes(char* to, const char* from, size_t count)
{
  if (count > 0)
    memcpy(to, from, count);
}

void CopyPrefix(char* field, const Joined& text, size_t length)
{
  const size_t fromFirst = length < text.first.size() ? length : text.first.size();
  CopyBytes(field, text.first.data(), fromFirst);
  CopyBytes(field + fromFirst, text.second.data(), length - fromFirst);
}
} // namespace

void RewriteField(char* field, size_t fieldSize, size_t& used, std::string_view first,
                  std::string_view second)
{
  const Joined text{first, second};
  const size_t length = CutLength(text, fieldSize - 1);
  CopyPrefix(field, text, length);
  if (used > length)
    memset(field + length, 0, used - length);
  used = length;
}

void CopyToField(char* field, size_t fieldSize, std::string_view text)
{
  size_t used = fieldSize; // nothing is known to be zero
  RewriteField(field, fieldSize, used, text);
}

std::string_view FieldCut(std::string_view text, size_t fieldSize)
{
  return text.substr(0, CutLength(Joined{text, std::string_view()}, fieldSize - 1));
}
