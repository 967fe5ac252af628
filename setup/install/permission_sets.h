// The setup's permission sets as the access-control calls take them.
#pragma once

#include <cstdint>
#include <vector>

#include "setup/data/setup_data.h"
#include "setup/foundation/helper64.h"

// The entries of set `index` (an entry's PermissionsEntry); empty for -1 and
// for an index past the list, which the reader has already refused. Bytes
// after the last whole 20-byte record are not an entry.
std::vector<TPermissionEntry> PermissionSetEntries(const TSetupData& data, int32_t index);
