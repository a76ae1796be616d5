// The count of an answer's values that enforces its bounds.
#include "answer_bounds.h"

namespace tavro
{
namespace
{
// The end of the string whose opening quote stands just before `from`: the position of its
// closing quote, or the text's last character when there is none.
const char* StringEnd(const char* from, const char* end)
{
  // A backslash escapes the one character after it, as the reader reads it.
  for (const char* at = from; at < end; ++at)
    if (*at == '"')
      return at;
    else if (*at == '\\' && end - at > 1)
      ++at; // the escaped character, a quote included, is text
  return end - 1;
}

// The last character of the comment whose slash stands at `at`, as the reader skips it: /* to
// the next */, // to the line's end. A slash before any other character is a comment that the
// reader fails to read, having taken that character too; between an object's members it goes on
// after it all the same, so the two are skipped together like a comment.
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
    return at + 1;
  const char* line = at + 2;
  while (line < end && *line != '\n' && *line != '\r')
    ++line;
  return line - 1;
}
} // namespace

bool WithinBounds(std::string_view text, const AnswerBounds& bounds)
{
  if (text.size() > bounds.bytes)
    return false;
  // Every value but the top level takes two bytes at least, its own and the comma or bracket
  // before it: a shorter text cannot hold too many, and is not counted. (A text that does not
  // parse can leave one more value per open bracket, within the reader's nesting limit of 1,000:
  // some kilobytes.) Skipping the count there keeps the first-fetch row of 2,000 channels at its
  // floor.
  if (text.size() <= 2 * bounds.values - 1)
    return true;
  std::size_t values = 1; // the top level
  const char* const end = text.data() + text.size();
  for (const char* at = text.data(); at < end; ++at)
  {
    switch (*at)
    {
    case '"':
      at = StringEnd(at + 1, end);
      break;
    case '/':
    {
      // A quote or bracket inside a comment is none: the reader skips comments whole. Between
      // an object's members it takes a comment for the comma, so a comment counts as one.
      const char* const comment = at;
      at = CommentEnd(at, end);
      if (at != comment && ++values > bounds.values)
        return false;
      break;
    }
    case '[':
    case '{':
    case ',':
      if (++values > bounds.values)
        return false;
      break;
    default:
      break;
    }
  }
  return true;
}
} // namespace tavro
