// Walks a DLGTEMPLATEEX: a header with menu, class, title and font, then
// DWORD-aligned items, each with class, title and creation data.
#include "host/window/dialog_template_win32.h"

#include <cstring>

namespace {

class Reader {
 public:
  Reader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

  size_t position() const { return position_; }
  void Align4() { position_ = (position_ + 3) & ~size_t{3}; }

  void Need(size_t count) const {
    if (count > size_ || position_ > size_ - count)
      throw DialogTemplateError("The dialog template ends inside a field.");
  }
  uint16_t Word() {
    Need(2);
    uint16_t value;
    std::memcpy(&value, bytes_ + position_, 2);
    position_ += 2;
    return value;
  }
  uint32_t Dword() {
    Need(4);
    uint32_t value;
    std::memcpy(&value, bytes_ + position_, 4);
    position_ += 4;
    return value;
  }
  void Skip(size_t count) {
    Need(count);
    position_ += count;
  }
  // A NUL-terminated UTF-16 text.
  std::u16string Text() {
    std::u16string text;
    for (uint16_t c = Word(); c != 0; c = Word()) text += static_cast<char16_t>(c);
    return text;
  }
  // 0x0000 (none), 0xFFFF and an ordinal, or a text.
  std::u16string TextOrOrdinal() {
    Need(2);
    uint16_t first;
    std::memcpy(&first, bytes_ + position_, 2);
    if (first == 0xFFFF) {
      Skip(4);
      return {};
    }
    return Text();
  }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t position_ = 0;
};

constexpr uint32_t kSetFont = 0x40;     // DS_SETFONT
constexpr uint32_t kShellFont = 0x48;   // DS_SHELLFONT
constexpr size_t kItemCountOffset = 16;  // dlgVer, signature, helpID, exStyle, style

}  // namespace

SplitTemplate TakeItemOut(const uint8_t* bytes, size_t size, uint32_t itemId) {
  Reader reader(bytes, size);
  if (reader.Word() != 1 || reader.Word() != 0xFFFF)
    throw DialogTemplateError("The dialog template is not an extended template.");
  reader.Dword();  // help id
  reader.Dword();  // extended style
  uint32_t style = reader.Dword();
  uint16_t itemCount = reader.Word();
  reader.Skip(8);  // x, y, cx, cy
  reader.TextOrOrdinal();  // menu
  reader.TextOrOrdinal();  // class
  reader.Text();           // title
  if ((style & kSetFont) != 0 || (style & kShellFont) == kShellFont) {
    reader.Skip(6);  // point size, weight, italic, character set
    reader.Text();   // face name
  }

  SplitTemplate split;
  split.rest.assign(bytes, bytes + reader.position());
  bool found = false;
  for (uint16_t i = 0; i < itemCount; ++i) {
    reader.Align4();
    size_t start = reader.position();
    DialogItem item;
    reader.Dword();  // help id
    reader.Dword();  // extended style
    item.style = reader.Dword();
    item.x = static_cast<int16_t>(reader.Word());
    item.y = static_cast<int16_t>(reader.Word());
    item.cx = static_cast<int16_t>(reader.Word());
    item.cy = static_cast<int16_t>(reader.Word());
    item.id = reader.Dword();
    item.className = reader.TextOrOrdinal();
    reader.TextOrOrdinal();  // title
    reader.Skip(reader.Word());  // creation data
    if (item.id == itemId && !found) {
      split.item = item;
      found = true;
      continue;
    }
    while (split.rest.size() % 4 != 0) split.rest.push_back(0);
    split.rest.insert(split.rest.end(), bytes + start, bytes + reader.position());
  }
  if (!found) throw DialogTemplateError("The dialog template has no item " + std::to_string(itemId) + ".");
  uint16_t remaining = static_cast<uint16_t>(itemCount - 1);
  std::memcpy(split.rest.data() + kItemCountOffset, &remaining, 2);
  // The dialog manager reads whole DWORDs at the end of an item.
  while (split.rest.size() % 4 != 0) split.rest.push_back(0);
  return split;
}
