//------------------------------------------------------------------------
// One sample's step of the structural-change fade, shared by the per-sample
// control step and the block path's control pass.
//------------------------------------------------------------------------
#pragma once

#include "../plugprocessor.h"

namespace NQ
{

inline bool PlugProcessor::stepFade ()
{
	// Out over 150 ms, hold silent for 250 ms (longer than the longest late
	// line, so every line has emptied), install the new delays, back in over 50 ms.
	bool holdEnded = false;
	if (structuralChangePending)
	{
		fadeLevel = fadeLevel - fadeOutStep;
		fadeInActive = false;
		if (!(fadeLevel > 0.0))
		{
			fadeLevel = 0.0;
			holdCounter = holdCounter - 1;
			if (holdCounter == 0)
			{
				holdCounter = holdLength;
				structuralChangePending = false;
				fadeInActive = true;
				holdEnded = true;
			}
		}
	}
	else if (fadeInActive)
	{
		fadeLevel = fadeLevel + fadeInStep;
		if (fadeLevel > 1.0)
		{
			fadeLevel = 1.0;
			fadeInActive = false;
		}
	}
	fadeGain = fadeLevel;
	return holdEnded;
}

} // namespace NQ
