#pragma once

namespace bench {

// Resident memory of a process in kB (VmRSS); 0 when it cannot be read.
long residentKilobytes(int pid);

}  // namespace bench
