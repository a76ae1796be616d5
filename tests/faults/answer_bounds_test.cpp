// Answers at and past the bounds of what the add-on reads, through the shipped library in the test
// host: a hostile body that the bounds let through reads to the empty result, a real answer padded
// to the bounds is read whole, either is dropped one value or one byte past them, and the next
// call works. A real catalogue of 50,000 channels lists whole.
#include <string>
#include <vector>

#include <json/json.h>

#include "answer_bounds.h"
#include "answer_targets.h"
#include "call_fixture.h"
#include "fake_data.h"
#include "hostile_answers.h"

namespace
{
using tavro::AnswerBounds;
using tavro_fake::HostileShape;

// The JSON values of the text, as a reader that keeps them all holds them.
size_t ValueCount(const std::string& text)
{
  Json::Value root;
  EXPECT_TRUE(Json::Reader().parse(text, root)) << text.substr(0, 200);
  return tavro_fuzz::ValueCount(root);
}

// A real answer (an object) with a member of zeros and spaces added, to `values` and `bytes`.
std::string Padded(const std::string& answer, size_t values, size_t bytes)
{
  const size_t zeros = values - ValueCount(answer) - 1; // beside the padding's own array
  std::string body = answer.substr(0, answer.rfind('}')) + R"(,"padding":[)";
  for (size_t i = 0; i < zeros; ++i)
    body += i == 0 ? "0" : ",0";
  body += ']';
  body.append(bytes > body.size() + 1 ? bytes - body.size() - 1 : 0, ' ');
  return body + '}';
}

std::string RealAnswer(Call call, const tavro_fake::FakeService& fake)
{
  switch (call)
  {
  case Call::Login:
    return R"({"sid":"s0bound","sid_name":"TAVROSID"})";
  case Call::ChannelList:
    return tavro_fake::BuiltInCatalogueJson();
  case Call::Epg:
    return tavro_fake::GuideJson(fake.GuideDay(GuideChannel(), kGuideDay));
  default:
    return R"({"url":"http/ts://stream.example/live/101/index.m3u8 :cache=1"})";
  }
}

// The bounds that the shipped library keeps, as the maintainers' guide gives them: the test's own
// copy, so that a change to the library's table shows here.
AnswerBounds ExpectedBounds(Call call)
{
  switch (call)
  {
  case Call::ChannelList:
    return {8 * 1024 * 1024, 524288, 120};
  case Call::Epg:
    return {1024 * 1024, 65536, 120};
  default:
    return {64 * 1024, 4096, 30};
  }
}

struct BoundsCase
{
  const char* name;
  bool hostile;      // the fake's tiny values, else a real answer padded
  size_t moreValues; // beyond the function's bound of values
  size_t moreBytes;  // beyond its bound of bytes
};

const BoundsCase kCases[] = {
    {"hostile_at_the_bounds", true, 0, 0}, {"hostile_one_value_past", true, 1, 0},
    {"hostile_one_byte_past", true, 0, 1}, {"real_at_the_bounds", false, 0, 0},
    {"real_one_value_past", false, 1, 0},  {"real_one_byte_past", false, 0, 1},
};

class AnswerBoundsTest : public CallTest
{
protected:
  const BoundsCase& boundsCase() const { return kCases[caseIndex()]; }

  std::string Body() const
  {
    const BoundsCase& c = boundsCase();
    const AnswerBounds bounds = ExpectedBounds(call());
    const size_t values = bounds.values + c.moreValues, bytes = bounds.bytes + c.moreBytes;
    std::string body = c.hostile
                           ? tavro_fake::HostileAnswer(FunctionName(call()),
                                                       HostileShape::TinyValues, bytes, values)
                           : Padded(RealAnswer(call(), fake), values, bytes);
    EXPECT_EQ(values, ValueCount(body));
    EXPECT_EQ(bytes, body.size());
    return body;
  }
};

TEST_P(AnswerBoundsTest, ReadsWithinTheBoundsAndDropsPastThem)
{
  const BoundsCase& c = boundsCase();
  fake.Script(FunctionName(call()), Body());
  const bool withinBounds = c.moreValues == 0 && c.moreBytes == 0;
  const bool readWhole = !c.hostile && withinBounds;
  EXPECT_EQ(readWhole, RunCall());
  // A guide day read whole without a programme may leave the one on air under the date before.
  const size_t requests = call() == Call::Epg && c.hostile && withinBounds ? 2 : 1;
  EXPECT_EQ(std::vector<std::string>(requests, FunctionName(call())), Functions(fake));

  fake.ClearRequests();
  host.ClearNotifications();
  if (call() == Call::Login)
    host.Destroy();
  EXPECT_TRUE(RunCall()) << "the next call, answered normally";
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, AnswerBoundsTest,
    ::testing::Combine(::testing::Values(Call::Login, Call::ChannelList, Call::Epg, Call::GetUrl),
                       ::testing::Range(0, static_cast<int>(std::size(kCases)))),
    [](const auto& info)
    { return FunctionName(std::get<0>(info.param)) + "_" + kCases[std::get<1>(info.param)].name; });

// The count before the parse sees what the reader sees: commas and brackets inside strings and
// comments start no value, and a quote inside a comment hides none that follow.
TEST(AnswerBoundsCount, CountsTheValuesThatTheReaderFinds)
{
  const AnswerBounds bounds{64, 4, 0};
  const struct
  {
    const char* text;
    bool within;
  } cases[] = {
      {"[0,0,0]", true},
      {"[0,0,0,0]", false},
      {R"(["a,b,[c,{d"])", true},
      {R"(["\",\",\",\",\""])", true},
      {R"(["\\",0,0,0])", false}, // the backslash is escaped, not the quote
      {"[0/*,[,{,*/]", true},
      {R"([0/*"*/,0,0,0/*"*/])", false},
      {"[0//\"\n,0,0,0//\"\n]", false},
      {"[[0,0]]", true},
      {"[[[0,0]]]", false},
      {"[0,0,\"unended", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.within, tavro::WithinBounds(c.text, bounds)) << c.text;
  EXPECT_FALSE(tavro::WithinBounds(std::string(65, ' '), bounds));
}

// A large real catalogue: 50,000 channels in 500 groups, about a tenth radio, names in two scripts.
std::vector<tavro_fake::Group> LargeCatalogue()
{
  std::vector<tavro_fake::Group> groups(500);
  for (size_t g = 0; g < groups.size(); ++g)
    groups[g].name = (g % 3 == 0 ? "Кино " : "Sport ") + std::to_string(g + 1);
  for (int i = 0; i < 50000; ++i)
  {
    tavro_fake::Channel channel;
    channel.id = 100000 + i;
    channel.name = (i % 2 == 0 ? "Первый канал " : "Channel ") + std::to_string(i) + " HD";
    channel.icon = "/img/ico/" + std::to_string(channel.id) + ".gif";
    channel.isVideo = i % 10 != 0;
    groups[static_cast<size_t>(i / 100)].channels.push_back(channel);
  }
  return groups;
}

TEST_F(AddonTest, ARealCatalogueOf50000ChannelsListsWhole)
{
  const std::string answer = tavro_fake::CatalogueJson(LargeCatalogue());
  EXPECT_GT(answer.size(), 4u << 20);
  fake.SetCatalogue(answer);
  CreateSignedIn();
  std::vector<pvrhost::ChannelRecord> tv, radio;
  EXPECT_EQ(0, host.Channels(false, tv));
  EXPECT_EQ(0, host.Channels(true, radio));
  EXPECT_EQ(45000u, tv.size());
  EXPECT_EQ(5000u, radio.size());
  EXPECT_EQ(50000, host.ChannelsAmount());
  EXPECT_EQ(500, host.GroupsAmount());
}
} // namespace
