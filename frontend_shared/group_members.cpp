// The members of a group that the media center asks for by the name that its field kept.
#include "group_members.h"

#include "field_cut.h"

namespace tavro_frontend
{
std::vector<size_t> MembersByCutName(const ChannelList& channels, std::string_view asked,
                                     size_t fieldSize)
{
  if (!MayBeCut(asked.size(), fieldSize))
    return channels.MemberPositions(asked);
  std::vector<size_t> positions;
  for (size_t position = 0; position < channels.size(); ++position)
    if (FieldCut(channels[position].GroupName, fieldSize) == asked)
      positions.push_back(position);
  return positions;
}
} // namespace tavro_frontend
