// "Pack": the program, HTML and SCORM packages of the open lecture, built by
// the lecture module from the window's program and player paths.
#include "host/bridge/host_bridge.h"
#include "host/lecture/package_builder.h"

void HostBridge::Pack(const std::string& argument) {
  BuildPackage(movie_, system_, system_, system_, {programFolder_, playerBasePath_}, argument);
}
