// The fault matrix's two axes: the API functions as the host reaches them, and the faults.
#pragma once

#include <string>
#include <vector>

#include "fake_service.h"
#include "guide_days.h"

// The service functions, each reached through the host operation that asks for it.
enum class Call
{
  Login,       // ADDON_Create
  ChannelList, // GetChannelsAmount
  Epg,         // GetEPGForChannel for a window within one day
  GetUrl,      // GetLiveStreamURL
  Logout       // ADDON_Destroy
};
std::string FunctionName(Call call);

// One way of answering badly, injected for one function.
struct FaultCase
{
  const char* name;
  void (*inject)(tavro_fake::FakeService& fake, const std::string& function);
  int requests;        // requests of the function that the call makes
  bool renews = false; // code 11: every function but "login" signs in again and repeats itself once
  bool full = false; // the host still gets its full result (a redirect followed, a session renewed)
  // The renewal's sign-in is refused: the call is not repeated, and the add-on signs in no more
  // until it is created anew.
  bool refusesRenewal = false;
};
const std::vector<FaultCase>& FaultCases();

// The functions of the requests that the call makes, in order.
std::vector<std::string> ExpectedTrail(const FaultCase& fault, Call call);
bool ExpectedFullResult(const FaultCase& fault, Call call);

// The guide day that the fake is anchored at, a date from today on, and a window and channel on
// it with programmes.
inline const long long kGuideDay = test_support::MidnightAfterToday();
inline const long long kWindowStart = kGuideDay + 6 * 3600;
inline const long long kWindowEnd = kGuideDay + 18 * 3600;
int GuideChannel();
