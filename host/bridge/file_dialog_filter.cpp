// Converting "|"-separated filters for the file dialogs.
#include "host/bridge/file_dialog_filter.h"

std::string NulSeparatedFilter(std::string_view filter) {
  std::string out(filter);
  for (char& c : out)
    if (c == '|') c = '\0';
  while (out.size() < 2 || out[out.size() - 1] != '\0' || out[out.size() - 2] != '\0')
    out.push_back('\0');
  return out;
}
