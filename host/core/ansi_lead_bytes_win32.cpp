// The lead bytes of the ANSI code page, as the system lists them: up to six
// ranges of bytes, ended by a pair of zeros.
#include <windows.h>

#include "host/core/path_text.h"

namespace {

LeadBytes SystemLeadBytes() {
  LeadBytes lead;
  CPINFO info{};
  if (!GetCPInfo(CP_ACP, &info)) return lead;
  for (size_t i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2)
    lead.Add({info.LeadByte[i], info.LeadByte[i + 1]});
  return lead;
}

}  // namespace

const LeadBytes& AnsiLeadBytes() {
  static const LeadBytes kSystem = SystemLeadBytes();
  return kSystem;
}
