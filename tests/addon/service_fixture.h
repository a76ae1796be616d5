// Fixtures that run the add-on against the fake service on loopback, through http_proxy.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fake_service.h"
#include "host.h"
#include "proxy_route.h"

// Points libcurl at the fake service, whatever proxy settings the tests run with.
inline void RouteRequestsTo(const tavro_fake::FakeService& fake)
{
  test_support::RouteRequestsTo(fake.ProxyUrl());
}

// The function names of the requests that the fake saw, in order.
inline std::vector<std::string> Functions(const tavro_fake::FakeService& fake)
{
  std::vector<std::string> names;
  for (const tavro_fake::Request& request : fake.Requests())
    names.push_back(request.function);
  return names;
}

class ServiceTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fake.Start();
    RouteRequestsTo(fake);
  }
  tavro_fake::FakeService fake;
};

// The shipped library in the test host, with the fake's default account in its settings.
class AddonTest : public ServiceTest
{
protected:
  void SetUp() override
  {
    ServiceTest::SetUp();
    std::string error;
    ASSERT_TRUE(host.Load(TAVRO_ADDON_PATH, error)) << error;
    host.SetSetting("login", "demo");
    host.SetSetting("password", "demo");
  }
  // Creates the add-on and forgets the sign-in request, so a test sees only its own.
  void CreateSignedIn()
  {
    ASSERT_EQ(0, host.Create());
    fake.ClearRequests();
  }
  // Declared after the fake: the host destroys the add-on, which signs out, before the fake goes.
  pvrhost::Host host;
};
