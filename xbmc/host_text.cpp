// Copying texts into the fixed-size text fields of the host's records.
#include "host_text.h"

#include <cstring>

void CopyToField(char* field, size_t fieldSize, std::string_view text)
{
  const std::string_view cut = tavro_frontend::FieldCut(text, fieldSize);
  if (!cut.empty()) // an empty text may have no data at all, which memcpy must not be given
    memcpy(field, cut.data(), cut.size());
}
