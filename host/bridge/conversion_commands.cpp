// "Convert FLV", "Convert JPG" and "Cancel Convert": media conversion. A video
// runs in the background and reports through convert_command when it ends;
// a picture is converted on the spot.
#include "host/bridge/host_bridge.h"
#include "host/core/program_folders.h"
#include "host/media/media_names.h"
#include "host/media/picture_converter.h"

void HostBridge::ConvertFlv(const std::string& source) {
  std::string target = mediaNames_.NewFileName("video", MediaSourceName(source), "flv");
  // The ".flv" extension of the target picks the output format. The program
  // path is quoted like the others: under "Program Files" an unquoted one
  // hands the converter stray arguments, or runs "C:\Program.exe" instead.
  std::string commandLine =
      "\"" + ConverterPath(programFolder_) + "\" -i \"" + source + "\" -ar 44100 \"" + target + "\"";
  if (!converterRuns_ && services_.conversion != nullptr)
    converterRuns_ = std::make_unique<ConverterRuns>(system_, system_, *services_.conversion);
  int run = converterRuns_ ? converterRuns_->Start(commandLine, target) : 0;
  movie_.SetVariable("externalFile", target);
  // Without a worker no end will ever be handed back.
  if (run == 0) movie_.SetVariable("convert_command", "Convert Error");
}

void HostBridge::OnConverterEnded(int runId, int exitCode) {
  if (!converterRuns_) return;
  if (std::optional<std::string> status = converterRuns_->Ended(runId, exitCode))
    movie_.SetVariable("convert_command", *status);
}

void HostBridge::CancelConvert() {
  if (converterRuns_) converterRuns_->CancelNewest();
  movie_.SetVariable("convert_command", "Convert Cancel");
}

void HostBridge::ConvertJpg(const std::string& source) {
  std::string target = mediaNames_.NewFileName("image", MediaSourceName(source), "jpg");
  bool converted =
      services_.conversion != nullptr && CPictureConverter(*services_.conversion, system_).ConvertToJpeg(source, target);
  if (converted) {
    movie_.SetVariable("externalFile", target);
    movie_.SetVariable("convert_command", "Convert OK");
  } else {
    movie_.SetVariable("convert_command", "Convert Error");
  }
}
