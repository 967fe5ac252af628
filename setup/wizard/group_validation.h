// The check of the Start menu folder the user typed on the wizard's group
// page: normalised, then refused with the message the user reads, or
// accepted.
#pragma once

#include <string_view>

#include "setup/foundation/path_text.h"
#include "setup/wizard/dir_validation.h"

// With noIconsChecked (the user chose no shortcuts) the text is accepted
// unseen and unchanged.
TEditCheck ValidateGroupEdit(std::string_view editText, bool noIconsChecked, const TLeadBytes& leadBytes);
