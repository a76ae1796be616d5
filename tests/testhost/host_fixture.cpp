// Shared fixtures: a fake service on loopback that the add-on reaches through http_proxy, and a
// host with the real add-on loaded.
#include "host_fixture.h"

#include "proxy_route.h"

#include <cstdlib>

void ServiceTest::SetUp()
{
  m_service.Start();
  test_support::RouteRequestsTo(m_service.ProxyUrl());
}

void HostTest::SetUp()
{
  ServiceTest::SetUp();
  m_host.SetCallbackRoot(CALLBACK_ROOT);
  std::string error;
  ASSERT_TRUE(m_host.Load(TAVRO_ADDON_PATH, error)) << error;
  m_host.SetSetting("login", "demo");
  m_host.SetSetting("password", "demo");
}

void CreatedHostTest::SetUp()
{
  HostTest::SetUp();
  ASSERT_EQ(m_host.Create(), 0);
}

ProcessResult RunPvrHost(const std::vector<std::string>& args)
{
  return test_support::RunToEnd(PVR_HOST_PATH, args);
}

std::vector<std::string> WithAddon(std::vector<std::string> args)
{
  args.insert(args.begin(), {"--addon", TAVRO_ADDON_PATH});
  return args;
}

Json::Value Parse(const std::string& line)
{
  Json::Value value;
  Json::Reader reader;
  EXPECT_TRUE(reader.parse(line, value)) << line;
  return value;
}
