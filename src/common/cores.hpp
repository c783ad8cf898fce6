// How many cores the process may run on.
#pragma once

namespace okikae {

// The cores this process may run on: those its affinity allows (taskset, a container's
// cpuset, Windows' start /affinity), where the system tells them, else every core of the
// machine; at least 1. A thread per core more than that only takes turns with the others.
unsigned usable_cores();

}  // namespace okikae
