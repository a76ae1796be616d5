// Record requests that an exception stops halfway, through a host whose copy runs out of memory:
// the host is told of the failure, and a request that hands everything, or nothing, succeeds.
#include <algorithm>
#include <functional>

#include "fake_data.h"
#include "service_fixture.h"

namespace
{
constexpr long long kDay = 1393977600; // 5 March 2014, 00:00 UTC
constexpr int kFailed = -9;

// The group with the most channels, the first one on a tie. The catalogue must not be empty, since
// the result of max_element is dereferenced.
const tavro_fake::Group& LargestGroup()
{
  const auto& groups = tavro_fake::BuiltInCatalogue();
  return *std::max_element(groups.begin(), groups.end(),
                           [](const auto& a, const auto& b)
                           { return a.channels.size() < b.channels.size(); });
}

struct Outcome
{
  int result;
  size_t records;
};

// Takes the records by reference and reads their count in here, after the request has returned.
// Passing records.size() as an argument beside the call could read it before the request filled
// the vector, as the order of arguments is unspecified.
template <typename Record> Outcome Of(int result, const std::vector<Record>& records)
{
  return {result, records.size()};
}

struct RecordRequest
{
  const char* name;
  std::function<Outcome(pvrhost::Host&)> run;
};

// Each request starts with an empty vector of its own, so the count in its Outcome belongs to that
// one run.
const RecordRequest kRequests[] = {
    {"channels",
     [](pvrhost::Host& host)
     {
       std::vector<pvrhost::ChannelRecord> records;
       return Of(host.Channels(false, records), records);
     }},
    {"groups",
     [](pvrhost::Host& host)
     {
       std::vector<pvrhost::GroupRecord> records;
       return Of(host.Groups(false, records), records);
     }},
    {"members",
     [](pvrhost::Host& host)
     {
       std::vector<pvrhost::MemberRecord> records;
       return Of(host.Members(LargestGroup().name, records), records);
     }},
    {"guide",
     [](pvrhost::Host& host)
     {
       std::vector<pvrhost::EpgRecord> records;
       const int channel = LargestGroup().channels.at(0).id;
       // Twelve hours, 06:00 to 18:00 UTC on kDay: 1393999200 to 1394042400.
       return Of(host.Guide(channel, kDay + 6 * 3600, kDay + 18 * 3600, records), records);
     }},
};

class TransferFailureTest : public AddonTest
{
protected:
  // The guide windows in these tests are counted from kDay, so the fake's guide is anchored to the
  // same day.
  void SetUp() override
  {
    AddonTest::SetUp();
    fake.SetGuideAnchor(kDay);
    CreateSignedIn();
  }
};

TEST_F(TransferFailureTest, AnExceptionHalfwayIsAFailureAndTheNextRequestIsWhole)
{
  for (const RecordRequest& request : kRequests)
  {
    SCOPED_TRACE(request.name);
    const Outcome whole = request.run(host);
    EXPECT_EQ(0, whole.result);
    // With fewer than two records, stopping after one would not be halfway.
    ASSERT_GE(whole.records, 2u);

    // The number is how many records pass before the copy throws: 1 lets one through, 0 stops at
    // the first, and -1 turns the throwing off.
    host.ThrowOnTransferAfter(1);
    const Outcome halfway = request.run(host);
    EXPECT_EQ(kFailed, halfway.result);
    EXPECT_EQ(1u, halfway.records);
    host.ThrowOnTransferAfter(0);
    EXPECT_EQ(kFailed, request.run(host).result) << "stopped at the first record";

    // Also needed by the next turn of the loop, whose first run must be undisturbed.
    host.ThrowOnTransferAfter(-1);
    const Outcome again = request.run(host);
    EXPECT_EQ(0, again.result);
    EXPECT_EQ(whole.records, again.records);
  }
  EXPECT_TRUE(host.HandlesMatched());
}

TEST_F(TransferFailureTest, RequestsThatHandNothingSucceed)
{
  // Any record handed over would now fail its request, so a result of 0 shows that none was.
  host.ThrowOnTransferAfter(0);
  std::vector<pvrhost::GroupRecord> groups;
  EXPECT_EQ(0, host.Groups(true, groups)) << "radio groups: none";
  std::vector<pvrhost::MemberRecord> members;
  EXPECT_EQ(0, host.Members("no such group", members));
  std::vector<pvrhost::EpgRecord> guide;
  EXPECT_EQ(0, host.Guide(LargestGroup().channels.at(0).id, kDay - 30 * 24 * 3600,
                          kDay - 29 * 24 * 3600, guide))
      << "a day without a guide";
  EXPECT_TRUE(groups.empty() && members.empty() && guide.empty());
}
} // namespace
