// How long a seeded session of the soak lasts: what a caller chooses beside the seed.
#pragma once

namespace sim::soak {

struct SessionOptions {
  // The virtual seconds a session lasts.
  double seconds = 60;
};

}  // namespace sim::soak
