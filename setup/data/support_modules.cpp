// Binding the support modules' entry points (the decompressor module's for
// the setup's compression method, the decryption module's) and switching the
// decompressors and the extractor over to them.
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
  if (method_ == kCompressZlib) SetActiveZlibFunctions(nullptr);
  if (method_ == kCompressBzip2) SetActiveBZip2Functions(nullptr);
}

TCryptModule::TCryptModule(const TExportLookup& exports) {
  if (!BindArcFourFunctions(functions_, exports)) throw ESetupError(kCryptBindFailedText);
  SetActiveArcFourFunctions(&functions_);
}

TCryptModule::~TCryptModule() { SetActiveArcFourFunctions(nullptr); }
