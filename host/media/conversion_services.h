// The platform side of media conversion: a thread for each converter run, the
// hand-back of a run's end to the user-interface thread, and pictures loaded
// and drawn at the size the screen shows them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// A picture drawn into a bottom-up 24-bit bitmap: rows of blue, green, red,
// each padded to a multiple of 4 bytes, the last row the top of the picture.
class RenderedPicture {
 public:
  virtual ~RenderedPicture() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual const uint8_t* Pixels() const = 0;
};

class ConversionServices {
 public:
  virtual ~ConversionServices() = default;

  // Runs work on a thread of its own; false (work dropped) when no thread
  // could be started.
  virtual bool StartWorker(std::function<void()> work) = 0;
  // Called on a worker: hands runId and the converter's exit code to the
  // user-interface thread, where the window gives them to
  // HostBridge::OnConverterEnded. Never waits for that thread.
  virtual void HandBack(int runId, int exitCode) = 0;

  // The picture at path, sized from its extent in 0.01 mm through the
  // screen's pixels per inch, drawn over white. Null when it cannot be loaded
  // or drawn.
  virtual std::unique_ptr<RenderedPicture> RenderPicture(const std::string& path) = 0;
};
