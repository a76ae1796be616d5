// Shared fixtures: a fake service on loopback that the add-on reaches through http_proxy, and a
// host with the real add-on loaded.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "fake_service.h"
#include "host.h"

// Starts the fake service and points libcurl at it, for this process and the processes it starts.
class ServiceTest : public ::testing::Test
{
protected:
  void SetUp() override;
  tavro_fake::FakeService m_service;
};

// A host with the add-on loaded and the default account's credentials set.
class HostTest : public ServiceTest
{
protected:
  void SetUp() override;
  pvrhost::Host m_host;
};

// The same, created and signed in.
class CreatedHostTest : public HostTest
{
protected:
  void SetUp() override;
};

// A finished process: exit status and what it wrote.
using ProcessResult = test_support::Finished;
using test_support::Lines;

// Runs pvr-host with these arguments, waiting for it to end.
ProcessResult RunPvrHost(const std::vector<std::string>& args);
// The arguments with the shipped library's --addon in front.
std::vector<std::string> WithAddon(std::vector<std::string> args);
// One line of pvr-host's --json output.
Json::Value Parse(const std::string& line);
