// Binding the decompressor module's entry points for the setup's compression
// method and switching the decompressors over to them.
#include "setup/data/support_modules.h"

#include "setup/data/compress.h"

TDecompressorModule::TDecompressorModule(const TExportLookup& exports, int method) : method_(method) {
  switch (method) {
    case kCompressZlib:
      if (!BindZlibFunctions(zlib_, exports)) throw ESetupError(kZlibBindFailedText);
      SetActiveZlibFunctions(&zlib_);
      break;
    case kCompressBzip2:
      if (!BindBZip2Functions(bzip2_, exports)) throw ESetupError(kBZip2BindFailedText);
      SetActiveBZip2Functions(&bzip2_);
      break;
    default:
      throw ECompressInternalError("No decompressor module for compression method " + std::to_string(method));
  }
}

TDecompressorModule::~TDecompressorModule() {
  if (method_ == kCompressZlib && &ActiveZlibFunctions() == &zlib_) SetActiveZlibFunctions(nullptr);
  if (method_ == kCompressBzip2 && &ActiveBZip2Functions() == &bzip2_) SetActiveBZip2Functions(nullptr);
}
