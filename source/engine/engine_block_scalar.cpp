//------------------------------------------------------------------------
// The audio pass one sample at a time: the reference the wider paths are
// tested against, and the path of processors without SSE2.
//------------------------------------------------------------------------
#include "engine_block_kernel.h"

namespace NQ
{

RunKernels runKernelsScalar ()
{
	return kernelsOf<Lane1> ();
}

} // namespace NQ
