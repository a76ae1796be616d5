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

const std::vector<size_t>& TavroTV::GetGroupMembers(const std::string& groupName)
{
  static const std::vector<size_t> none;
  if (m_groupMembers.empty() && !m_channelList.empty())
  {
    // Built aside and moved in whole, so a failure halfway never leaves a partial index.
    std::map<std::string, std::vector<size_t>> index;
    for (size_t position = 0; position < m_channelList.size(); ++position)
      index[m_channelList[position].GroupName].push_back(position);
    m_groupMembers = std::move(index);
  }
  const auto members = m_groupMembers.find(groupName);
  return members != m_groupMembers.end() ? members->second : none;
}
