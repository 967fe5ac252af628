// An extended dialog template taken apart so that one item, an ActiveX
// control named by its class id, can be created by the window itself: the
// dialog manager only knows registered window classes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class DialogTemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DialogItem {
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  uint32_t id = 0;
  std::u16string className;  // empty when the class is a predefined ordinal
};

struct SplitTemplate {
  std::vector<uint8_t> rest;  // the template without the item, aligned for the dialog manager
  DialogItem item;
};

// Takes item itemId out of a DLGTEMPLATEEX. Throws DialogTemplateError when
// the bytes are not such a template or the item is not in it.
SplitTemplate TakeItemOut(const uint8_t* bytes, size_t size, uint32_t itemId);
