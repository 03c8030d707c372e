#pragma once

namespace bench {

// Resident memory of a process in kB (VmRSS); 0 when it cannot be read.
long residentKilobytes(int pid);

// CPU time a process has used so far, user and system, in seconds; 0 when
// it cannot be read.
double cpuSeconds(int pid);

}  // namespace bench
