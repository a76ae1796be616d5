// Reading the service's answers, without HTTP: the shapes the service sends and those it should
// not.
#include <gtest/gtest.h>

#include "answer_text.h"
#include "channel_print.h"

using namespace tavro;

namespace
{
// Builds valid JSON of empty arrays inside each other: depth 2 gives [[]]. At a depth of 100000
// the text is only 200000 bytes, yet a parser that recurses without a limit could run out of stack
// on it.
std::string Nested(int depth)
{
  return std::string(depth, '[') + std::string(depth, ']');
}

// The session id may arrive as text or as a number; both must end up as the cookie's text.
TEST(LoginAnswer, TakesTheCookieFromStringOrIntegerMembers)
{
  const auto cookie = ReadLoginAnswer(R"({"sid":"abc123","sid_name":"TAVROSID"})");
  ASSERT_TRUE(cookie);
  EXPECT_EQ("TAVROSID", cookie->name);
  EXPECT_EQ("abc123", cookie->value);
  // An integer id becomes its decimal digits, so 4711 is compared as a string.
  const auto numeric = ReadLoginAnswer(R"({"sid":4711,"sid_name":"S"})");
  ASSERT_TRUE(numeric);
  EXPECT_EQ("4711", numeric->value);
}

TEST(LoginAnswer, RefusesEverythingThatIsNoSafeCookie)
{
  // The cases run from text that is no JSON, through other top-level types and missing, empty or
  // null members, to values with characters a cookie can't carry. In the plain string literals the
  // doubled backslash leaves the escape for the JSON parser, so the control character appears only
  // after decoding.
  const char* const refused[] = {
      "",
      "<html>Bad gateway</html>",
      "[1,2]",
      "\"text\"",
      R"({"error":{"code":12,"message":"Wrong login or password"}})",
      R"({"sid":"abc"})",
      R"({"sid_name":"S"})",
      R"({"sid":"","sid_name":"S"})",
      R"({"sid":"abc","sid_name":null})",
      R"({"sid":["abc"],"sid_name":"S"})",
      R"({"sid":"abc","sid_name":{"a":1}})",
      // Would become part of the Cookie header as it stands: another header, or a second cookie.
      "{\"sid\":\"abc\\r\\nX-Injected: 1\",\"sid_name\":\"S\"}",
      R"({"sid":"abc; admin=1","sid_name":"S"})",
      R"({"sid":"abc def","sid_name":"S"})",
      R"({"sid":"abc","sid_name":"S=T"})",
      "{\"sid\":\"abc\\u0000\",\"sid_name\":\"S\"}",
      "{\"sid\":\"abc\\u007f\",\"sid_name\":\"S\"}",
  };
  for (const char* answer : refused)
    EXPECT_FALSE(ReadLoginAnswer(answer)) << answer;
}

// Both readers must return normally with a negative result; a stack overflow would end the whole
// test program, not just fail this case.
TEST(LoginAnswer, DeepNestingIsNoAnswer)
{
  EXPECT_FALSE(ReadLoginAnswer(Nested(100000)));
  EXPECT_FALSE(IsSessionExpiredAnswer(Nested(100000)));
}

TEST(SessionExpired, OnlyTheErrorObjectWithTheNumberEleven)
{
  // The code is compared as a number: 11.0 counts as 11, but 11.5 must not be cut down to it, and
  // the text "11" doesn't count. 1e300 fits no integer type, so converting it before checking its
  // range would be undefined behaviour.
  const std::pair<const char*, bool> cases[] = {
      {R"({"error":{"code":11,"message":"Session expired"}})", true},
      {R"({"error":{"code":11.0}})", true},
      {R"({"error":{"code":12}})", false},
      {R"({"error":{"code":"11"}})", false},
      {R"({"error":{"code":11.5}})", false},
      {R"({"error":{"code":1e300}})", false},
      {R"({"error":{"code":true}})", false},
      {R"({"error":{}})", false},
      {R"({"error":11})", false},
      {R"({"error":[{"code":11}]})", false},
      {R"([{"error":{"code":11}}])", false},
      {R"({"code":11})", false},
      {"<html>11</html>", false},
      {"", false},
  };
  for (const auto& [answer, expired] : cases)
    EXPECT_EQ(expired, IsSessionExpiredAnswer(answer)) << answer;
}

TEST(ChannelList, KeepsAnswerOrderAndEveryListing)
{
  // Channel 7 is listed in two groups and must give two entries that differ only in the group. The
  // fourth field is the reverse of is_video: 1 and true give false, 0 gives true.
  const ChannelList channels = ReadChannelList(R"({"groups":[
    {"name":"Sport","channels":[{"id":"7","name":"Arena","icon":"/i/7.gif","is_video":1}]},
    {"name":"HD","channels":[{"id":"7","name":"Arena","icon":"/i/7.gif","is_video":true},
                             {"id":"9","name":"Радио","icon":"","is_video":0}]}]})");
  const std::vector<TavroChannel> expected{{7, "Arena", "/i/7.gif", false, "Sport"},
                                           {7, "Arena", "/i/7.gif", false, "HD"},
                                           {9, "Радио", "", true, "HD"}};
  // Copied into a vector so that the channels compare one by one, in order, with the expected
  // ones.
  EXPECT_EQ(expected, std::vector<TavroChannel>(channels.begin(), channels.end()));
}

TEST(ChannelList, ReadsMembersAsTheServiceMaySendThem)
{
  struct Case
  {
    const char* channel;
    TavroChannel expected;
  };
  // Ids given as text are read as decimal: "0123" is 123, " -12x" skips the blank and stops at the
  // x, "abc" gives 0, and "99999999999" is held at the largest 32-bit value. A missing is_video
  // counts as no video, so the fourth field becomes true.
  const Case cases[] = {
      {R"({"id":"0123","name":"A","icon":"/a","is_video":1})", {123, "A", "/a", false, "G"}},
      {R"({"id":77,"name":5,"icon":true,"is_video":2})", {77, "5", "true", false, "G"}},
      {R"({"id":" -12x","is_video":false})", {-12, "", "", true, "G"}},
      {R"({"id":"abc","is_video":0})", {0, "", "", true, "G"}},
      {R"({"id":"99999999999"})", {2147483647, "", "", true, "G"}},
      {"null", {0, "", "", true, "G"}},
      {"{}", {0, "", "", true, "G"}},
      // Types the service does not send read as missing.
      {R"({"id":[1],"name":{"x":1},"icon":[],"is_video":"yes"})", {0, "", "", true, "G"}},
  };
  for (const Case& c : cases)
  {
    // Each case supplies only the channel; the surrounding group "G" is the same for all, which is
    // why every expected entry ends with it.
    const std::string answer =
        std::string(R"({"groups":[{"name":"G","channels":[)") + c.channel + "]}]}";
    const ChannelList channels = ReadChannelList(answer);
    // Has to stop the test on a wrong count, because the next line reads element 0.
    ASSERT_EQ(1u, channels.size()) << c.channel;
    EXPECT_EQ(c.expected, channels[0]) << c.channel;
  }
}

TEST(ChannelList, OddShapesGiveWhatCanBeRead)
{
  // One odd element must not cost its neighbours. In the case that expects 2, the object and the
  // null each count as a channel, while 7 and "y" are dropped; groups that are null, a number, a
  // text or an array add nothing.
  const std::pair<const char*, size_t> cases[] = {
      {"", 0},
      {"<html>500</html>", 0},
      {R"({"error":{"code":3}})", 0},
      {R"({"groups":[]})", 0},
      {R"({"groups":{"name":"G"}})", 0},
      {R"([{"groups":[]}])", 0},
      {R"("groups")", 0},
      {R"({"groups":[null,{"channels":[{"id":"1"}]}]})", 1},
      {R"({"groups":[5,"x",[],{"name":"G","channels":[{"id":"1"},7,"y",null]}]})", 2},
      {R"({"groups":[{"name":"G","channels":{"id":"1"}}]})", 0},
  };
  for (const auto& [answer, count] : cases)
    EXPECT_EQ(count, ReadChannelList(answer).size()) << answer;
  EXPECT_TRUE(ReadChannelList(Nested(100000)).empty());
  // A group without a name still keeps its channels, under an empty group name.
  const ChannelList unnamed = ReadChannelList(R"({"groups":[{"channels":[{"id":"1"}]}]})");
  ASSERT_EQ(1u, unnamed.size());
  EXPECT_EQ("", unnamed[0].GroupName);
}

TEST(EpgDay, ReadsProgrammesInAnswerOrder)
{
  // Fractions are cut toward zero, so 1000.7 becomes 1000 and -1.5 becomes -1; true and false read
  // as 1 and 0. A null still yields an empty entry, both ends of the 32-bit range are accepted,
  // and member names match by exact case in any order, so progNAME is ignored.
  const EpgEntryList day = ReadEpgDay(R"({"epg":[
    {"progname":"News","ut_start":1000,"ut_end":2000},
    {"progname":"Film","ut_start":1000.7,"ut_end":-1.5},
    {"ut_start":true,"ut_end":false},
    null,
    {"progname":42,"ut_start":-2147483648,"ut_end":2147483647},
    {"extra":1,"ut_end":4,"progNAME":"no","progname":"Late","ut_start":3,"zz":[]}]})");
  const EpgEntryList expected{{"News", 1000, 2000},
                              {"Film", 1000, -1},
                              {"", 1, 0},
                              {"", 0, 0},
                              {"42", -2147483648, 2147483647},
                              {"Late", 3, 4}};
  EXPECT_EQ(expected, day);
}

TEST(EpgDay, WrongTypesReadAsMissingAndTimesBeyond32BitsDropTheProgramme)
{
  // A time of the wrong type reads as 0, even the text "1000", and the entry stays. A number
  // outside 32 bits removes the whole entry instead: 2147483648 and -2147483649 are each one step
  // too far. The bare 7, the text and the array give no entry either.
  const EpgEntryList day = ReadEpgDay(R"({"epg":[
    {"progname":["x"],"ut_start":"1000","ut_end":{"t":1}},
    {"progname":"Far","ut_start":2147483648,"ut_end":2147490000},
    {"progname":"Before","ut_start":-2147483649,"ut_end":0},
    {"progname":"Huge","ut_start":1e20,"ut_end":0},
    7, "text", [],
    {"progname":"Kept","ut_start":5,"ut_end":6}]})");
  const EpgEntryList expected{{"", 0, 0}, {"Kept", 5, 6}};
  EXPECT_EQ(expected, day);
  // An expired session also reads as an empty day, so a caller can't tell the two apart from this
  // result and has to ask IsSessionExpiredAnswer.
  for (const char* odd : {"", "<html/>", "[]", R"({"epg":{"a":1}})", R"({"error":{"code":11}})"})
    EXPECT_TRUE(ReadEpgDay(odd).empty()) << odd;
}

TEST(StreamUrl, RewritesTheSchemeAndDropsThePlayerOptions)
{
  // The first seven characters, the length of "http/ts", are replaced by "http" whatever they are.
  // That is why "ab cdef" works too and its blank doesn't end the URL. Shorter text becomes just
  // "http", while empty text stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"http/ts://stream.tavro.tv/live/7/index.ts", "http://stream.tavro.tv/live/7/index.ts"},
      {"http/ts://s.tv/7 :http-caching=1000 :no-reconnect", "http://s.tv/7"},
      {"ab cdef://s.tv/7 :x", "http://s.tv/7"},
      {"abc", "http"},
      {"abcdefg", "http"},
      {"", ""},
  };
  for (const auto& [service, player] : cases)
    EXPECT_EQ(player, RewriteStreamUrl(service)) << service;
}

TEST(StreamUrl, TheSchemeNamesATransportStreamOrNothing)
{
  const std::pair<const char*, StreamKind> cases[] = {
      {"http/ts://stream.tavro.tv:8080/live/7/index.ts :http-caching=1000",
       StreamKind::TransportStream},
      {"HTTP/TS://s.tv/7", StreamKind::TransportStream},
      {"http/ts://", StreamKind::TransportStream},
      {"http/ts:/s.tv/7", StreamKind::Unnamed},
      {"http://s.tv/7.ts", StreamKind::Unnamed},
      {"https://s.tv/7/index.m3u8", StreamKind::Unnamed},
      {"udp/ts://239.0.0.1:1234", StreamKind::Unnamed},
      {" http/ts://s.tv/7", StreamKind::Unnamed},
      {"http/ts", StreamKind::Unnamed},
      {"", StreamKind::Unnamed},
  };
  for (const auto& [service, kind] : cases)
    EXPECT_EQ(kind, StreamKindOf(service)) << service;
}

TEST(StreamUrl, ReadsOnlyATextUrl)
{
  // The URL is returned as sent, with its scheme and player options still in place for the later
  // steps. A number becomes its digits, arrays and objects give empty text, and so does an answer
  // whose closing brace is missing, although its url member is complete.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"url":"http/ts://s.tv/1 :o"})", "http/ts://s.tv/1 :o"},
      {R"({"url":12345678})", "12345678"},
      {R"({"url":["http/ts://s.tv/1"]})", ""},
      {R"({"url":{"a":1}})", ""},
      {R"({"error":{"code":404}})", ""},
      {R"(["url"])", ""},
      {R"({"url":"http/ts://s.tv/1")", ""},
      {"", ""},
  };
  for (const auto& [answer, url] : cases)
    EXPECT_EQ(url, ReadStreamUrl(answer)) << answer;
}
} // namespace
