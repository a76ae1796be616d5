// The stream address: asked of the service at every tuning, never cached.
#include "TavroTV.h"
#include "api_answer.h"
#include "api_names.h"
#include "tavro_answers.h"

#include <json/value.h>

tavro::Outcome<std::string> TavroTV::GetUrl(int channelId)
{
  const ParamList params{{"cid", std::to_string(channelId)}};
  const Answer answer = CallApi(tavro::api::kGetUrl, params);
  if (!answer.parsed)
    return {std::string(), answer.failure};
  std::string url = tavro::RewriteStreamUrl(tavro::ReadStreamUrl(answer.root));
  const tavro::Failure failure = url.empty() ? answer.failure : tavro::Failure::None;
  return {std::move(url), failure};
}
