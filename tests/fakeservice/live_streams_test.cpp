// The fake's live streams: the clips' clock, and what each kind of stream address answers.
#include "fake_fixture.h"
#include "live_streams.h"

#include <stdexcept>

namespace tavro_fake_test
{
namespace
{
const std::string kStreams = TAVRO_STREAMS_FIXTURE_DIR;

std::string StreamUrl(int cid, const std::string& host = "stream.tavro.tv:8080")
{
  return "http://" + host + "/live/" + std::to_string(cid) + "/index.ts";
}

tavro_fake::TsClip Clip(const std::string& file)
{
  tavro_fake::TsClip clip;
  std::string error;
  EXPECT_TRUE(tavro_fake::LoadClip(kStreams + "/" + file, clip, error)) << error;
  return clip;
}

bool WholePackets(const std::string& body)
{
  if (body.empty() || body.size() % 188 != 0)
    return false;
  for (std::size_t at = 0; at < body.size(); at += 188)
    if (body[at] != '\x47')
      return false;
  return true;
}
} // namespace

// Each clip's clock gives the rate that it was muxed at, and a client joins it at a packet's
// start where the clock stands, the clip looping from the epoch on.
TEST(LiveClipTest, TheClockGivesTheMuxRateAndTheJoinLoops)
{
  for (const auto& [file, bitsPerSecond] : {std::pair<const char*, double>{"tv-mpeg2.ts", 450000},
                                            {"tv-h264.ts", 450000},
                                            {"radio-mp2.ts", 128000},
                                            {"radio-aac.ts", 128000}})
  {
    SCOPED_TRACE(file);
    const tavro_fake::TsClip clip = Clip(file);
    EXPECT_NEAR(clip.bytesPerSecond * 8, bitsPerSecond, bitsPerSecond * 0.05);
    EXPECT_NEAR(clip.Seconds(), 40, 0.5);
    const double now = 1767225600.25;
    const std::size_t at = tavro_fake::JoinOffset(clip, now);
    EXPECT_EQ(at % 188, 0u);
    EXPECT_LT(at, clip.bytes.size());
    EXPECT_NEAR(static_cast<double>(tavro_fake::JoinOffset(clip, now + clip.Seconds())), at, 188);
    const double second = static_cast<double>(tavro_fake::JoinOffset(clip, now + 1.0)) - at;
    EXPECT_NEAR(second < 0 ? second + clip.bytes.size() : second, clip.bytesPerSecond, 188);
  }
  tavro_fake::TsClip clip;
  std::string error;
  EXPECT_FALSE(tavro_fake::LoadClip(kStreams + "/make.sh", clip, error));
  EXPECT_NE(error.find("no transport stream"), std::string::npos) << error;
  EXPECT_FALSE(tavro_fake::LoadClip(kStreams + "/none.ts", clip, error));
}

// A stream that ends: whole packets, a slice of the clip, paced at its rate for its 4 s rather
// than the whole clip at once.
TEST_F(FakeServiceTest, AnEndingStreamIsTheClipAtItsRateUntilItEnds)
{
  fake.SetStream(101, tavro_fake::StreamKind::Ends, kStreams + "/tv-h264.ts");
  GetOptions options;
  options.proxy = fake.ProxyUrl();
  const Reply reply = Get(StreamUrl(101), options);
  ASSERT_EQ(reply.code, CURLE_OK);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.contentType, "video/mp2t");
  EXPECT_TRUE(WholePackets(reply.body));
  const tavro_fake::TsClip clip = Clip("tv-h264.ts");
  EXPECT_NE(clip.bytes.find(reply.body.substr(0, 188 * 8)), std::string::npos);
  EXPECT_GT(reply.body.size(), 3 * clip.bytesPerSecond);
  EXPECT_LT(reply.body.size(), 5 * clip.bytesPerSecond);
}

// The stream addresses of the kinds that serve no picture, and a channel with none set.
TEST_F(FakeServiceTest, RefusedMissingAndUnsetStreamsAnswerAsSet)
{
  fake.SetStream(101, tavro_fake::StreamKind::Refused);
  fake.SetStream(102, tavro_fake::StreamKind::Missing);
  EXPECT_THROW(fake.SetStream(103, tavro_fake::StreamKind::Live, kStreams + "/make.sh"),
               std::runtime_error);
  const std::string cookie = SignIn();
  const std::string refused =
      ParseJson(Call("get_url?cid=101", cookie.c_str()).body)["url"].asString();
  const std::string prefix = "http/ts://127.0.0.1:";
  ASSERT_EQ(refused.rfind(prefix, 0), 0u) << refused;
  const std::string host = refused.substr(10, refused.find('/', prefix.size()) - 10);
  EXPECT_EQ(Get(StreamUrl(101, host), GetOptions{}).code, CURLE_COULDNT_CONNECT);
  GetOptions proxied;
  proxied.proxy = fake.ProxyUrl();
  EXPECT_EQ(Get(StreamUrl(101), proxied).status, 502);
  EXPECT_EQ(Get(StreamUrl(102), proxied).status, 404);
  const Reply unset = Get(StreamUrl(103), proxied);
  EXPECT_EQ(unset.status, 200);
  EXPECT_TRUE(WholePackets(unset.body));
  EXPECT_EQ(unset.body.substr(0, 4), std::string("\x47\x1f\xff\x10", 4)); // null packets
}

} // namespace tavro_fake_test
