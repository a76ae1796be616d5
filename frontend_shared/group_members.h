// The members of a group that the media center asks for by the name that its field kept.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "channel_list.h"

namespace tavro_frontend
{
// The list positions, in list order, of the channels of every group whose name, cut by FieldCut
// to a field of fieldSize bytes, is the asked name: the media center asks by the name as its
// record kept it, so long names that begin alike share one cut and its members. A name too short
// to be a cut is found in the list's index.
std::vector<size_t> MembersByCutName(const ChannelList& channels, std::string_view asked,
                                     size_t fieldSize);
} // namespace tavro_frontend
