// What one call of the API brought the client's readers: inside the client only.
#pragma once

#include <string>

#include <json/value.h>

#include "TavroTV.h"

struct TavroTV::Answer
{
  std::string text;
  // The text parsed into root: the readers read it, whatever the failure says of the exchange.
  bool parsed = false;
  Json::Value root;
  tavro::Failure failure = tavro::Failure::None;
};
