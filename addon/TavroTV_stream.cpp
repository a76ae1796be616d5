// The stream address: asked of the service at every tuning, never cached.
#include "TavroTV.h"
#include "tavro_answers.h"

std::string TavroTV::GetUrl(int channelId)
{
  const ParamList params{{"cid", std::to_string(channelId)}};
  return tavro::RewriteStreamUrl(tavro::ReadStreamUrl(CallApiFunction("get_url", params)));
}
