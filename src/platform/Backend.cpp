#include "platform/Backend.h"

#include <atomic>

namespace {
// Read from background jobs too (labels measure their text wherever they are made).
std::atomic<PlatformBackend*> gBackend{nullptr};
}  // namespace

void RegisterPlatformBackend(PlatformBackend* backend) {
  gBackend.store(backend);
}

PlatformBackend* RegisteredPlatformBackend() {
  return gBackend.load();
}
