// The stream address: asked of the service at every tuning, never cached.
#include "TavroTV.h"
#include "api_answer.h"
#include "api_names.h"
#include "tavro_answers.h"

#include <json/value.h>

tavro::Outcome<StreamAddress> TavroTV::GetUrl(int channelId)
{
  const ParamList params{{"cid", std::to_string(channelId)}};
  const Answer answer = CallApi(tavro::api::kGetUrl, params);
  if (!answer.parsed)
    return {StreamAddress(), answer.failure};
  const std::string serviceUrl = tavro::ReadStreamUrl(answer.root);
  StreamAddress address{tavro::RewriteStreamUrl(serviceUrl), tavro::StreamKindOf(serviceUrl)};
  if (address.url.empty())
    return {StreamAddress(), answer.failure};
  return {std::move(address), tavro::Failure::None};
}
