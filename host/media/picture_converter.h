// "Convert JPG": any picture the system can load, drawn at its screen size
// over white and written as a JPEG at quality 90.
#pragma once

#include <string>

#include "host/core/host_files.h"
#include "host/media/conversion_services.h"

class CPictureConverter {
 public:
  CPictureConverter(ConversionServices& services, HostFiles& files) : services_(services), files_(files) {}

  // True when target holds the whole JPEG. An existing target is replaced; a
  // target left half written is removed.
  bool ConvertToJpeg(const std::string& source, const std::string& target);

 private:
  ConversionServices& services_;
  HostFiles& files_;
};
