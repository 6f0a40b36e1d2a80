// The processor's vector registers as the program's own SSE code meets
// them.
//
// On a processor with AVX, code elsewhere in the process (the toolkit, the C
// library) can leave the upper halves of the wide registers in use, and they
// stay so until someone releases them: every SSE instruction then waits on
// what they hold. The stock file's table took two and a half times as long to
// read in that state.
//
// Threads: each call concerns the calling thread's registers alone, and may
// be made from several threads at once.
#pragma once

namespace plat {

// Releases the upper halves of the wide vector registers, so that the SSE
// code after it runs unhindered; does nothing on a processor without AVX.
// Costs a few cycles: call it before a long stretch of such code, such as
// reading a whole file, not once a line.
void releaseWideRegisters();

}  // namespace plat
