// The channel catalogue: one "channel_list" request until it holds a channel, then memory only.
#include "TavroTV.h"
#include "tavro_answers.h"

const ChannelList& TavroTV::GetChannelList()
{
  if (m_channelList.empty())
    m_channelList = tavro::ReadChannelList(CallApiFunction("channel_list", ParamList()));
  return m_channelList;
}

GroupList TavroTV::GetGroupList()
{
  GroupList groups;
  for (const TavroChannel& channel : GetChannelList())
    groups.insert(channel.GroupName);
  return groups;
}
