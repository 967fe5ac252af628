// Natively the host's names are taken as single-byte text.
#include "host/core/path_text.h"

const LeadBytes& AnsiLeadBytes() {
  static const LeadBytes kNone;
  return kNone;
}
