// The channel catalogue: one "channel_list" request until it holds a channel, then memory only.
#include "TavroTV.h"
#include "tavro_answers.h"

#include <json/value.h>

const ChannelList& TavroTV::GetChannelList()
{
  Json::Value root;
  if (m_channelList.empty() && CallApiFunction("channel_list", ParamList(), root))
    m_channelList = tavro::ReadChannelList(root);
  return m_channelList;
}

GroupList TavroTV::GetGroupList()
{
  GroupList groups;
  for (const TavroChannel& channel : GetChannelList())
    groups.insert(channel.GroupName);
  return groups;
}
