// Names of the setup data's enumerated values that the log shows.
#include "setup/data/setup_struct.h"

const char* ProcessorArchitectureName(TSetupProcessorArchitecture architecture) {
  switch (architecture) {
    case TSetupProcessorArchitecture::X86: return "x86";
    case TSetupProcessorArchitecture::X64: return "x64";
    case TSetupProcessorArchitecture::Itanium: return "Itanium";
    default: return "Unknown";
  }
}
