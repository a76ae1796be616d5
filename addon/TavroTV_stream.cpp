// The stream address: asked of the service at every tuning, never cached.
#include "TavroTV.h"
#include "tavro_answers.h"

#include <json/value.h>

std::string TavroTV::GetUrl(int channelId)
{
  const ParamList params{{"cid", std::to_string(channelId)}};
  Json::Value root;
  if (!CallApiFunction("get_url", params, root))
    return std::string();
  return tavro::RewriteStreamUrl(tavro::ReadStreamUrl(root));
}
