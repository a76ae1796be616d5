// How much of an answer the client reads, and the count of values that enforces it.
#include "answer_bounds.h"

#include <cstring>

namespace tavro
{
namespace
{
constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

// A catalogue of 50,000 channels is about 5 MiB and 250,000 values (five a channel); these let
// through some 90,000 channels. A parse at both bounds peaks near 100 MiB on x86-64.
constexpr AnswerBounds kCatalogue{8 * kMiB, 512 * kKiB, 32};
// A guide day of five-minute programmes is some 40 KiB and 3,000 values.
constexpr AnswerBounds kGuideDay{1 * kMiB, 64 * kKiB, 32};
// A sign-in, a sign-out, a stream address and the service's error objects are a few members.
constexpr AnswerBounds kSmall{64 * kKiB, 4 * kKiB, 32};

// The end of the string whose opening quote stands just before `from`: the position of its
// closing quote, or the text's last character when there is none.
const char* StringEnd(const char* from, const char* end)
{
  for (;;)
  {
    const char* quote =
        static_cast<const char*>(std::memchr(from, '"', static_cast<std::size_t>(end - from)));
    if (quote == nullptr)
      return end - 1;
    const char* escape = quote;
    while (escape > from && escape[-1] == '\\')
      --escape;
    if ((quote - escape) % 2 == 0) // an even run of backslashes escapes only itself
      return quote;
    from = quote + 1;
  }
}

// The last character of the comment whose slash stands at `at`, as the reader skips it: /* to
// the next */, // to the line's end. A lone slash is no comment, and the text does not parse.
const char* CommentEnd(const char* at, const char* end)
{
  if (end - at < 2)
    return at;
  if (at[1] == '*')
  {
    for (const char* star = at + 2; end - star >= 2; ++star)
      if (star[0] == '*' && star[1] == '/')
        return star + 1;
    return end - 1;
  }
  if (at[1] != '/')
    return at;
  const char* line = at + 2;
  while (line < end && *line != '\n' && *line != '\r')
    ++line;
  return line - 1;
}
} // namespace

const AnswerBounds& BoundsOf(std::string_view function)
{
  if (function == "channel_list")
    return kCatalogue;
  if (function == "epg")
    return kGuideDay;
  return kSmall;
}

bool WithinBounds(std::string_view text, const AnswerBounds& bounds)
{
  if (text.size() > bounds.bytes)
    return false;
  std::size_t values = 1; // the top level
  std::size_t depth = 0;
  const char* const end = text.data() + text.size();
  for (const char* at = text.data(); at < end; ++at)
  {
    switch (*at)
    {
    case '"':
      at = StringEnd(at + 1, end);
      break;
    case '/': // a quote or bracket inside a comment is none: the reader skips comments whole
      at = CommentEnd(at, end);
      break;
    case '[':
    case '{':
      if (++depth > bounds.depth)
        return false;
      [[fallthrough]];
    case ',':
      if (++values > bounds.values)
        return false;
      break;
    case ']':
    case '}':
      if (depth > 0)
        --depth;
      break;
    default:
      break;
    }
  }
  return true;
}
} // namespace tavro
