// A started fake service and the requests that tests send to it through libcurl.
#pragma once

#include "fake_service.h"
#include "http_get.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <sstream>

namespace tavro_fake_test
{

inline Json::Value ParseJson(const std::string& text)
{
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::istringstream in(text);
  std::string errors;
  if (!Json::parseFromStream(builder, in, &root, &errors))
    ADD_FAILURE() << "not JSON: " << text.substr(0, 200);
  return root;
}

inline int ErrorCode(const std::string& body)
{
  const Json::Value root = ParseJson(body);
  return root.isObject() && root["error"].isObject() ? root["error"]["code"].asInt() : 0;
}

class FakeServiceTest : public ::testing::Test
{
protected:
  void SetUp() override { fake.Start(); }

  // A GET in the add-on's form: absolute target through the fake as proxy.
  Reply Call(const std::string& functionAndQuery, const char* cookie = nullptr)
  {
    GetOptions options;
    options.proxy = fake.ProxyUrl();
    options.cookie = cookie;
    return Get(ApiUrl(functionAndQuery), options);
  }

  // Signs in and returns the Cookie header value for the new session.
  std::string SignIn(const std::string& login = "demo", const std::string& pass = "demo")
  {
    return SignInRaw("login=" + login + "&pass=" + pass);
  }

  std::string SignInRaw(const std::string& query)
  {
    const Json::Value answer = ParseJson(Call("login?" + query).body);
    EXPECT_TRUE(answer["sid"].isString());
    return answer["sid_name"].asString() + "=" + answer["sid"].asString();
  }

  tavro_fake::FakeService fake;
};

} // namespace tavro_fake_test
