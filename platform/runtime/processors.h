// How much work the program may hand to threads of its own at once.
//
// Threads: may be called from several threads at once.
#pragma once

namespace plat {

// The processors this process may run on now (its affinity, as `taskset`
// sets it, not every processor of the machine); at least 1.
int processorsAvailable();

}  // namespace plat
