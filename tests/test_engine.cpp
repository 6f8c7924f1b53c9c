// The engine's figures: rate-derived values, mapping, coefficients, fade timing.
#include "engine/engine_constants.h"
#include "engine/hadamard.h"
#include "engine_probe.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace nqtest;

namespace
{

// Pins the numbers inside a reverb engine by reading and writing its fields through a probe, then
// comparing them with fixed figures. Control runs from plugState.normValue through mapParameters
// to targets in real units, and through updateCoefficients to poles, gains and delay lengths,
// which renderSample and the single stages then use. Fields set by hand must be written before the
// call that reads them, and after any mapParameters call that would overwrite them. New predelay
// and size values take a longer way: their delay lengths are installed only after a fade-out and a
// silent hold, unless the last argument of those two calls is true.
struct RateFigures
{
	double rate;
	int32 delayLength, holdLength, ap1, ap2;
	double fadeOutSamples, fadeInSamples;
	double smootherPole, midPole, midGain, sidePole, sideGain;
};

TEST (EngineSetup, RateDerivedValues)
{
	const RateFigures table[] = {
	    {44100, 11036, 11025, 210, 159, 6615, 2205, 0.9990027651431992, 0.9971545350291265,
	     0.9985772675145632, 0.9914877802977778, 0.9957438901488889},
	    {48000, 12012, 12000, 229, 173, 7200, 2400, 0.9990837533438759, 0.9973854270966023,
	     0.9986927135483011, 0.992176700177507, 0.9960883500887535},
	};
	for (const auto& f : table)
	{
		SCOPED_TRACE (f.rate);
		ProbeHolder p (f.rate);
		EXPECT_EQ (p->samplesPerMs, f.rate * 0.001);
		EXPECT_EQ (p->delayLength, f.delayLength);
		EXPECT_EQ (p->holdLength, f.holdLength);
		EXPECT_EQ (p->earlyApDelay1, f.ap1);
		EXPECT_EQ (p->earlyApDelay2, f.ap2);
		// The fade steps are gain per sample, so their reciprocals are lengths: 6615 samples is
		// 150 ms at 44100 Hz and 2205 is 50 ms. The division rounds, hence the tolerance here
		// while the poles are compared exactly.
		EXPECT_NEAR (1.0 / p->fadeOutStep, f.fadeOutSamples, 1e-9);
		EXPECT_NEAR (1.0 / p->fadeInStep, f.fadeInSamples, 1e-9);
		EXPECT_EQ (p->smootherPole, f.smootherPole);
		EXPECT_EQ (p->smootherFeed, 1.0 - f.smootherPole);
		EXPECT_EQ (p->midHpPole, f.midPole);
		// Both high-pass gains in the table equal (1 + pole) / 2, which gives a one-pole high-pass
		// unity gain at half the sample rate: (1 + 0.99715453) / 2 = 0.99857727.
		EXPECT_EQ (p->midHpGain, f.midGain);
		EXPECT_EQ (p->sideHpPole, f.sidePole);
		EXPECT_EQ (p->sideHpGain, f.sideGain);
	}
}

TEST (EngineSetup, EarlyDelaysAtCommonRates)
{
	const struct
	{
		double rate;
		int32 ap1, ap2;
	} table[] = {
	    {44100, 210, 159}, {48000, 229, 173}, {88200, 421, 317}, {96000, 458, 345}, {192000, 916, 690}};
	for (const auto& f : table)
	{
		ProbeHolder p (f.rate);
		EXPECT_EQ (p->earlyApDelay1, f.ap1) << f.rate;
		EXPECT_EQ (p->earlyApDelay2, f.ap2) << f.rate;
	}
}

// Every delay any stage can ask for stays inside the rings, at any rate a host can set.
TEST (EngineSetup, EveryDelayFitsItsRingAtAnyRate)
{
	for (double rate : {1.0, 100.0, 1234.5678, 4000.0, 7999.0, 8000.0, 22050.0, 44100.0, 384000.0, 768000.0})
	{
		SCOPED_TRACE (rate);
		ProbeHolder p (rate);
		ASSERT_NE (p->delayMemory, nullptr);
		// The extreme settings: longest predelay, largest room.
		for (double x : {0.0, 1.0})
		{
			// Index 2 is the predelay and index 4 the room size. Passing true installs the new
			// lengths at once, so the checks below see them without rendering a fade. At 44100 Hz
			// the longest predelay, 250 ms, is 11025 samples and just fits the ring of 11036.
			p->plugState.normValue[2] = x;
			p->plugState.normValue[4] = x;
			p->mapParameters (true);
			EXPECT_GE (p->predelaySamples, 0);
			EXPECT_LT (p->predelaySamples, p->delayLength);
			EXPECT_LT (p->earlyApDelay1, p->delayLength);
			EXPECT_LT (p->earlyApDelay2, p->delayLength);
			for (int i = 0; i < 16; ++i)
			{
				EXPECT_GE (p->lateDelay[i], 0);
				EXPECT_LT (p->lateDelay[i], p->delayLength);
			}
		}
		// And the engine runs through a fade cycle there.
		double l, r;
		for (int k = 0; k < 3000; ++k)
			p->renderSample (k == 0 ? 1.0 : 0.0, 0.0, l, r);
		EXPECT_TRUE (std::isfinite (l) && std::isfinite (r));
	}
}

TEST (EngineSetup, RatesTheEngineCannotHoldAreRefused)
{
	// NaN fails every ordered comparison, so a plain test for rate <= 0 would let it through. At
	// 1e12 Hz a quarter of a second is 2.5e11 samples, far more than the int32 delayLength can
	// count.
	for (double rate : {0.0, -44100.0, std::nan (""), 1e12})
	{
		ProbeHolder p (rate, false);
		EXPECT_NE (p->setActive (true), kResultOk) << rate;
		EXPECT_EQ (p->delayMemory, nullptr);
		// Processing without memory gives silence and touches no ring.
		StereoBlock<double> block (64);
		std::fill (block.inL.begin (), block.inL.end (), 0.5);
		// The output starts at 9.0 and the input at 0.5, so a zero afterwards proves that the
		// block was written and that the dry signal was not passed on.
		std::fill (block.outL.begin (), block.outL.end (), 9.0);
		EXPECT_EQ (block.run (p.p), kResultOk);
		EXPECT_EQ (block.outL[10], 0.0);
	}
}

TEST (EngineSetup, ActivationClearsSignalStateButKeepsOutputHighPassMemories)
{
	ProbeHolder p (44100);
	double l, r;
	// 30000 samples go round the 11036-sample rings more than twice, so there is old signal
	// everywhere for the next activation to clear.
	for (int k = 0; k < 30000; ++k)
		p->renderSample (std::sin (k * 0.01), std::cos (k * 0.013), l, r);
	const double midIn = p->midHpPrevIn, midOut = p->midHpOut;
	// Were this memory still zero, the comparison after reactivation could not tell a kept value
	// from a cleared one.
	ASSERT_NE (midOut, 0.0);

	p->setActive (true); // again, without deactivating
	EXPECT_EQ (p->writePos, 0);
	EXPECT_EQ (p->inputLpPrevIn, 0.0);
	EXPECT_EQ (p->inputLpOut, 0.0);
	for (double s : p->lateDampState)
		EXPECT_EQ (s, 0.0);
	for (int i = 0; i < EngineProbe::kNumRings; ++i)
		for (int32 k = 0; k < p->delayLength; ++k)
			ASSERT_EQ (p->ring (i)[k], 0.0) << "ring " << i << " index " << k;
	EXPECT_EQ (p->midHpPrevIn, midIn);
	EXPECT_EQ (p->midHpOut, midOut);
	// The rings are empty: the delays are in place and the wet path open at once.
	EXPECT_FALSE (p->structuralChangePending);
	EXPECT_FALSE (p->fadeInActive);
	EXPECT_EQ (p->fadeGain, 1.0);

	p->setActive (false);
	EXPECT_EQ (p->delayMemory, nullptr);
	p->setActive (false); // deactivating twice changes nothing
	EXPECT_EQ (p->delayMemory, nullptr);
}

TEST (EngineSetup, NewRateTakesEffectOnlyOnActivation)
{
	ProbeHolder p (44100, true);
	p->setActive (false);
	ProcessSetup setup{kRealtime, kSample64, 512, 48000};
	p->setupProcessing (setup);
	// Deactivating frees the memory but leaves the derived figures, and setupProcessing does not
	// recompute them. They describe the old rate until setActive (true), so nothing should read
	// them as the new rate's in between.
	EXPECT_EQ (p->delayLength, 11036);
	EXPECT_EQ (p->earlyApDelay1, 210);
	p->setActive (true);
	EXPECT_EQ (p->delayLength, 12012);
	EXPECT_EQ (p->earlyApDelay1, 229);
	EXPECT_EQ (p->smootherPole, 0.9990837533438759);
}

TEST (EngineMapping, StartValuesAndEnds)
{
	ProbeHolder p (44100);
	// The level comes out of a power function, so 0 dB lands two rounding steps above 1 and is
	// compared as such. The tolerances below are relative: 5e-6 of 10000 m3 is 0.05 m3.
	EXPECT_EQ (p->levelTarget, 1.0000000000000004);
	EXPECT_EQ (p->mixTarget, 0.5);
	EXPECT_NEAR (p->predelayMs, 20.0, 20.0 * 5e-6);
	EXPECT_NEAR (p->rvbTimeMs, 1600.0, 1600.0 * 5e-6);
	EXPECT_NEAR (p->sizeM3, 10000.0, 10000.0 * 5e-6);
	EXPECT_EQ (p->diffusionTarget, 1.0);
	EXPECT_NEAR (p->hfDamp, 0.705, 1e-12);
	EXPECT_NEAR (p->lpCutHz, 2500.0, 2500.0 * 5e-6);
	// No glide right after activation.
	EXPECT_EQ (p->levelSmoothed, p->levelTarget);
	EXPECT_EQ (p->mixSmoothed, p->mixTarget);
	EXPECT_EQ (p->diffusionSmoothed, p->diffusionTarget);

	// Passes false, the path taken for changes while running. Values stay in the record between
	// calls, so a later mapping also sees the earlier edits.
	auto mapWith = [&] (int index, double x)
	{
		p->plugState.normValue[index] = x;
		p->mapParameters (false);
	};
	mapWith (0, 0.0);
	// The two ends of the level range are -36 dB and +12 dB: 10^(-36/20) = 0.01585 and 10^(12/20)
	// = 3.981.
	EXPECT_EQ (p->levelTarget, 0.015848931924611134);
	mapWith (0, 1.0);
	EXPECT_EQ (p->levelTarget, 3.9810717055349754);
	mapWith (2, 0.0);
	EXPECT_EQ (p->predelayMs, 0.0);
	// Zero is a separate "off" value and not the end of a continuous range: the smallest step
	// above it jumps to at least 1 ms. Diffusion below does the same, from 0 to at least 0.1.
	mapWith (2, 1e-12);
	EXPECT_GE (p->predelayMs, 1.0);
	mapWith (5, 0.0);
	EXPECT_EQ (p->diffusionTarget, 0.0);
	mapWith (5, 1e-12);
	EXPECT_GE (p->diffusionTarget, 0.1);
}

// Values outside [0, 1] or not numbers map as their clamp or the start value,
// while the stored record keeps them as given.
TEST (EngineMapping, OutOfRangeAndNaNValuesMapSafely)
{
	ProbeHolder p (44100);
	p->plugState.normValue[2] = 7.0;
	p->plugState.normValue[4] = -3.0;
	// A clamp built on comparisons cannot catch NaN, so this value has to be replaced by the start
	// value, 1600 ms, and not by an end of the range.
	p->plugState.normValue[3] = std::nan ("");
	p->mapParameters (false);
	EXPECT_EQ (p->plugState.normValue[2], 7.0);
	EXPECT_NEAR (p->predelayMs, 250.0, 1e-9);
	EXPECT_NEAR (p->sizeM3, 1000.0, 1e-9);
	EXPECT_NEAR (p->rvbTimeMs, 1600.0, 1600.0 * 5e-6);
}

TEST (EngineSmoothing, LevelStepAfterOneSample)
{
	ProbeHolder p (44100);
	p->plugState.normValue[0] = 0.0;
	p->mapParameters (true);
	// Set after mapParameters, which writes the level target itself. One sample then moves the
	// level from 0 by feed * (1 - 0), so the expected figure is 1 - 0.9990027651431992.
	p->levelSmoothed = 0.0;
	p->levelTarget = 1.0;
	double l, r;
	p->renderSample (0.0, 0.0, l, r);
	EXPECT_EQ (p->levelSmoothed, 0.0009972348568008105);
}

// Line 0 and line 15 at Rvb Time 1600 ms, HFDamp 0.705, 10000 m3, 44100 Hz.
TEST (EngineCoefficients, LateLinesAtTheDefaultHall)
{
	ProbeHolder p (44100);
	p->rvbTimeMs = 1600.0;
	p->hfDamp = 0.705;
	p->sizeM3 = 10000.0;
	// The second argument is 1 - hfDamp, here 0.295; 1.0 means no damping. The last argument,
	// true, lets the delay lengths change as well.
	p->updateCoefficients (NQ::effectiveDecayMs (1600.0), 1.0 - 0.705, true);
	EXPECT_NEAR (NQ::effectiveDecayMs (1600.0), 1784.780622, 1e-9);

	const struct
	{
		int line;
		int32 delay;
		double g, a, b, w;
	} table[] = {
	    {0, 8291, 0.483047899267, 0.701103475342, 0.144381338334, 0.111046921826},
	    {15, 1850, 0.850138048004, 0.191604508741, 0.687247764954, 0.040590714710},
	};
	for (const auto& f : table)
	{
		SCOPED_TRACE (f.line);
		EXPECT_EQ (p->lateDelay[f.line], f.delay);
		EXPECT_NEAR (p->lateDampB[f.line] / (1.0 - p->lateDampA[f.line]), f.g, 5e-13);
		EXPECT_NEAR (p->lateDampA[f.line], f.a, 5e-13);
		EXPECT_NEAR (p->lateDampB[f.line], f.b, 5e-13);
		EXPECT_NEAR (p->lateInjectWeight[f.line], f.w, 5e-13);
	}
	double sum = 0.0;
	for (double w : p->lateInjectWeight)
	{
		EXPECT_GT (w, 0.0);
		sum += w;
	}
	EXPECT_NEAR (sum, 1.0, 1e-15);
}

TEST (EngineCoefficients, NoHighFrequencyDampingMeansPlainGains)
{
	ProbeHolder p (44100);
	p->updateCoefficients (NQ::effectiveDecayMs (p->rvbTimeMs), 1.0, true);
	for (int i = 0; i < 16; ++i)
	{
		EXPECT_EQ (p->lateDampA[i], 0.0);
		// The delay in ms is the base delay times the room scale. The order of the operations here
		// and in the next line matters, because the result is compared to the last bit.
		const double D = NQ::kLateBaseDelayMs[i] * (NQ::mathPow (p->sizeM3 * 10.0, 0.3333333333333333) * 0.1);
		EXPECT_EQ (p->lateDampB[i], NQ::mathExp10 (D * -3.0 * (1.0 / NQ::effectiveDecayMs (p->rvbTimeMs))));
	}
}

TEST (EngineCoefficients, RoomScaleAndLongestDelay)
{
	ProbeHolder p (44100);
	const double scales[][2] = {
	    {1000, 2.1544346900318834}, {10000, 4.641588833612778}, {20000, 5.848035476425731}};
	for (const auto& s : scales)
		EXPECT_EQ (NQ::mathPow (s[0] * 10.0, 0.3333333333333333) * 0.1, s[1]);
	p->plugState.normValue[4] = 1.0;
	p->mapParameters (true);
	EXPECT_NEAR (p->sizeM3, 20000.0, 1e-9);
	// Dividing by 44.1 turns samples into ms. Rounding to whole samples can shift the delay by 0.5
	// / 44.1 = 0.011 ms, which the tolerance of 0.02 covers.
	EXPECT_NEAR (p->lateDelay[0] / 44.1, 236.869, 0.02);
	EXPECT_LT (p->lateDelay[0], p->delayLength);
}

TEST (EngineCoefficients, EarlyGainsAndGroupWeight)
{
	ProbeHolder p (44100);
	const struct
	{
		double diffusion, g1, g2, groupB;
	} table[] = {
	    {1.0, 0.802749419161635, 0.8474225179233051, 1.0},
	    {0.1, 0.11112198737687348, 0.1909853258566238, 1.27},
	    {0.0, 0.0, 0.0, 1.3},
	};
	for (const auto& f : table)
	{
		SCOPED_TRACE (f.diffusion);
		p->diffusionSmoothed = f.diffusion;
		p->updateCoefficients (NQ::effectiveDecayMs (p->rvbTimeMs), 1.0 - p->hfDamp, false);
		EXPECT_EQ (p->earlyApGain1, f.g1);
		EXPECT_EQ (p->earlyApGain2, f.g2);
		// The group weight is 1.3 - 0.3 * diffusion, so diffusion 0.1 gives 1.27; less diffusion
		// makes the second group of lines louder.
		EXPECT_NEAR (p->lateGroupBGain, f.groupB, 1e-15);
	}
}

TEST (EngineCoefficients, InputLowPassAndDryGain)
{
	ProbeHolder p (44100);
	p->lpCutHz = 2500.0;
	p->mixSmoothed = 0.0;
	p->updateCoefficients (NQ::effectiveDecayMs (p->rvbTimeMs), 1.0 - p->hfDamp, false);
	// The pole is (1 - t) / (1 + t) with t = tan (pi * cutoff / rate). For 2500 Hz t is 0.1800 and
	// the pole 0.6949; for 16000 Hz t is 2.175 and the pole turns negative. The gain is 0.025 * (1
	// - pole).
	EXPECT_EQ (p->inputLpPole, 0.6949124613322027);
	EXPECT_EQ (p->inputLpGain, 0.007627188466694932);
	EXPECT_EQ (p->dryGain, 1.0);
	p->lpCutHz = 16000.0;
	p->mixSmoothed = 1.0;
	p->updateCoefficients (NQ::effectiveDecayMs (p->rvbTimeMs), 1.0 - p->hfDamp, false);
	EXPECT_EQ (p->inputLpPole, -0.3700327156967752);
	EXPECT_EQ (p->dryGain, 0.0);
}

// Below 32 kHz the top of the LPCut range would put the input low-pass's pole
// on or outside the unit circle.
TEST (EngineCoefficients, InputLowPassStaysStableAtLowRates)
{
	for (double rate : {22050.0, 32000.0, 8000.0})
	{
		ProbeHolder p (rate);
		p->plugState.normValue[7] = 1.0;
		p->mapParameters (false);
		EXPECT_LT (std::fabs (p->inputLpPole), 1.0) << rate;
		double l = 0, r = 0;
		// Alternating signs make a tone at half the sample rate, where a pole close to -1 rings
		// hardest. A NaN output would fail the check below too, since it is not less than 100.
		for (int k = 0; k < 200000; ++k)
			p->renderSample ((k & 1) ? 1.0 : -1.0, 0.0, l, r);
		EXPECT_LT (std::fabs (l), 100.0) << rate;
	}
}

TEST (EngineCoefficients, DelayLengthsWaitForTheHold)
{
	ProbeHolder p (44100);
	const int32 before15 = p->lateDelay[15];
	const int32 beforePre = p->predelaySamples;
	const double beforeA = p->lateDampA[0];
	p->structuralChangePending = true;
	p->sizeM3 = 20000.0;
	p->predelayMs = 100.0;
	p->updateCoefficients (NQ::effectiveDecayMs (p->rvbTimeMs), 1.0 - p->hfDamp, false);
	EXPECT_EQ (p->lateDelay[15], before15);
	EXPECT_EQ (p->predelaySamples, beforePre);
	// The filters follow the new size at once while the lengths wait, so during the fade-out the
	// two belong to different rooms.
	EXPECT_NE (p->lateDampA[0], beforeA);
	p->updateCoefficients (NQ::effectiveDecayMs (p->rvbTimeMs), 1.0 - p->hfDamp, true);
	EXPECT_NE (p->lateDelay[15], before15);
	EXPECT_EQ (p->predelaySamples, 4410);
}

// The fields count rendered samples from 1, starting with the first one after the change.
struct FadeTiming
{
	double rate;
	int firstSilent, installed, backToOne;
};

void PrintTo (const FadeTiming& c, std::ostream* os)
{
	*os << c.rate << " Hz";
}

class EngineFade : public testing::TestWithParam<FadeTiming>
{
};

// After a Predelay change in steady state: fade out, hold, install, fade in.
TEST_P (EngineFade, PredelayChangeTiming)
{
	const FadeTiming f = GetParam ();
	ProbeHolder p (f.rate);
	double l, r;
	for (int k = 0; k < 40000; ++k)
		p->renderSample (0.0, 0.0, l, r);
	ASSERT_FALSE (p->structuralChangePending);
	ASSERT_EQ (p->fadeGain, 1.0);

	const int32 oldPredelay = p->predelaySamples;
	p->plugState.normValue[2] = 0.8;
	p->mapParameters (false);
	int firstSilent = 0, installed = 0, backToOne = 0;
	// The bound ends the loop if the fade never completes; the figures then stay 0 and fail the
	// comparison.
	for (int n = 1; n <= 30000 && !backToOne; ++n)
	{
		p->renderSample (0.0, 0.0, l, r);
		if (!firstSilent && p->fadeGain == 0.0)
			firstSilent = n;
		if (!installed && p->predelaySamples != oldPredelay)
			installed = n;
		// The gain is also 1 before the fade-out, so a return to 1 counts only once the new length
		// is in place.
		if (installed && !backToOne && p->fadeGain == 1.0)
			backToOne = n;
	}
	EXPECT_EQ (firstSilent, f.firstSilent);
	EXPECT_EQ (installed, f.installed);
	EXPECT_EQ (backToOne, f.backToOne);
}

// The first silent sample is already part of the hold: 6616 + 11025 - 1 = 17640 and 7200 + 12000 -
// 1 = 19199. The fades may take one sample more than their nominal length, as 6616 against 6615
// shows, because the gain is a running sum of rounded steps.
INSTANTIATE_TEST_SUITE_P (Rates, EngineFade,
                          testing::Values (FadeTiming{44100, 6616, 17640, 19845},
                                           FadeTiming{48000, 7200, 19199, 21600}));

TEST (EngineFadeRules, WhichChangesStartAFade)
{
	for (int index = 0; index < 8; ++index)
	{
		SCOPED_TRACE (index);
		// A new engine for each index, so that a change still pending from one parameter cannot be
		// mistaken for the effect of the next.
		ProbeHolder p (44100);
		double l, r;
		for (int k = 0; k < 25000; ++k)
			p->renderSample (0.0, 0.0, l, r);
		ASSERT_FALSE (p->structuralChangePending);
		// The same value again never starts one.
		p->mapParameters (false);
		EXPECT_FALSE (p->structuralChangePending);
		// Gives a different value within [0, 1] for any start value in that range except 0.2,
		// which would map to itself.
		p->plugState.normValue[index] = p->plugState.normValue[index] * 0.5 + 0.1;
		p->mapParameters (false);
		const bool structural = index == 2 || index == 4;
		EXPECT_EQ (p->structuralChangePending, structural);
	}
}

TEST (EngineFadeRules, SizeChangeDuringHoldDoesNotExtendIt)
{
	ProbeHolder p (44100);
	double l, r;
	for (int k = 0; k < 25000; ++k)
		p->renderSample (0.0, 0.0, l, r);
	const int32 old15 = p->lateDelay[15];
	p->plugState.normValue[4] = 0.2;
	p->mapParameters (false);
	int n = 0;
	// 8000 samples lie inside the hold, which runs from sample 6616 to 17640.
	for (; n < 8000; ++n)
		p->renderSample (0.0, 0.0, l, r);
	ASSERT_EQ (p->fadeGain, 0.0); // holding
	p->plugState.normValue[4] = 0.9;
	p->mapParameters (false);
	int installed = 0;
	// Goes on counting from the first change. A hold restarted by the second one would end near
	// 8000 + 11025 = 19025 instead of 17640.
	for (int k = n + 1; k <= 30000 && !installed; ++k)
	{
		p->renderSample (0.0, 0.0, l, r);
		if (p->lateDelay[15] != old15)
			installed = k;
	}
	EXPECT_EQ (installed, 17640);
	const double D15 = NQ::kLateBaseDelayMs[15] * (NQ::mathPow (p->sizeM3 * 10.0, 0.3333333333333333) * 0.1);
	// The single installation uses the size set last, 0.9, and not the one that began the fade.
	// Adding 0.5 before the cast rounds to the nearest sample.
	EXPECT_EQ (p->lateDelay[15], static_cast<int32> (D15 * 44.1 + 0.5));
}

TEST (EngineStages, EarlyDiffusionImpulseAndPureDelay)
{
	ProbeHolder p (44100);
	const double g1 = p->earlyApGain1, g2 = p->earlyApGain2;
	double x = 1.0;
	p->processEarlyDiffusion (x);
	// With empty rings an impulse leaves the first all-pass as -g1, which is stored and fed to the
	// second, and comes out as (-g1) * (-g2).
	EXPECT_EQ (x, g1 * g2);
	EXPECT_EQ (p->earlyApOut1[0], -g1);
	EXPECT_EQ (p->earlyApIn2[0], p->earlyApOut1[0]);

	// Diffusion 0: a pure delay of 210 + 159 samples.
	ProbeHolder q (44100);
	q->diffusionSmoothed = 0.0;
	q->updateCoefficients (NQ::effectiveDecayMs (q->rvbTimeMs), 1.0 - q->hfDamp, false);
	int arrival = -1;
	for (int n = 0; n < 600; ++n)
	{
		double s = n == 0 ? 1.0 : 0.0;
		q->processEarlyDiffusion (s);
		if (s != 0.0 && arrival < 0)
			arrival = n;
		// The stage does not advance the shared write position, so the test does it and wraps it
		// at the ring's end.
		if (++q->writePos == q->delayLength)
			q->writePos = 0;
	}
	EXPECT_EQ (arrival, 369);
}

TEST (EngineStages, HadamardIsOrthonormalAndItsOwnInverse)
{
	double ones[16];
	std::fill (ones, ones + 16, 1.0);
	NQ::hadamard16 (ones);
	EXPECT_EQ (ones[0], 4.0);
	for (int i = 1; i < 16; ++i)
		EXPECT_EQ (ones[i], 0.0);

	for (int k = 0; k < 16; ++k)
	{
		double v[16] = {};
		v[k] = 1.0;
		NQ::hadamard16 (v);
		// The sign depends on the parity of the bits that row and column share: j = 3, k = 1 share
		// one bit and give -0.25, while j = 3, k = 3 share two and give 0.25. The size 0.25 is 1 /
		// sqrt (16), which keeps the energy unchanged.
		for (int j = 0; j < 16; ++j)
			EXPECT_EQ (v[j], (__builtin_popcount (j & k) & 1) ? -0.25 : 0.25) << j << "," << k;
	}

	double v[16], orig[16];
	double energy = 0.0;
	for (int i = 0; i < 16; ++i)
	{
		orig[i] = v[i] = std::sin (i * 1.7) * (i + 1);
		energy += v[i] * v[i];
	}
	NQ::hadamard16 (v);
	double after = 0.0;
	for (double x : v)
		after += x * x;
	EXPECT_NEAR (after, energy, 1e-12 * energy);
	NQ::hadamard16 (v);
	for (int i = 0; i < 16; ++i)
		EXPECT_NEAR (v[i], orig[i], 1e-14);
}

TEST (EngineStages, LateNetworkFirstSampleAndSignPattern)
{
	ProbeHolder p (44100);
	double left = 1, right = 1;
	// The fade gain scales what enters the lines, not what leaves them: 2.0 * 0.5 puts 1.0 into
	// all sixteen. The outputs start at 1 to show that they are overwritten.
	p->fadeGain = 0.5;
	p->processLateNetwork (2.0, left, right);
	EXPECT_EQ (left, 0.0);
	EXPECT_EQ (right, 0.0);
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ (p->lateLine[i][0], 1.0);

	// Line i's copy reaches the outputs after lateDelay[i] samples, with its
	// tap sign and group weight: even lines only in L+R, odd lines only in L-R.
	ProbeHolder q (44100);
	q->diffusionSmoothed = 0.7;
	q->lateGroupBGain = 1.3 - 0.7 * 0.3;
	for (int line = 0; line < 16; ++line)
	{
		// The call in the previous round wrote into the rings, so they are emptied to leave a
		// single impulse.
		for (int i = 0; i < 16; ++i)
			std::fill (q->lateLine[i], q->lateLine[i] + q->delayLength, 0.0);
		// Adding the length first keeps the index from going negative, as % keeps the sign in C++:
		// with writePos 0 and a delay of 1850 the slot is 11036 - 1850 = 9186.
		const int32 r = (q->writePos - q->lateDelay[line] + q->delayLength) % q->delayLength;
		q->lateLine[line][r] = 1.0;
		for (double& s : q->lateDampState)
			s = 0.0;
		double L, R;
		q->processLateNetwork (0.0, L, R);
		const double w = line < 8 ? q->diffusionSmoothed : q->lateGroupBGain;
		EXPECT_EQ (L, NQ::kLateTapLeft[line] * w) << line;
		EXPECT_EQ (R, NQ::kLateTapRight[line] * w) << line;
		if (line % 2 == 0)
			EXPECT_EQ (L - R, 0.0);
		else
			EXPECT_EQ (L + R, 0.0);
	}
}

TEST (EngineStages, SilenceFromSilenceIsExactlyZeroWet)
{
	ProbeHolder p (44100);
	// With any dry signal left in the mix, the tiny input itself would reach the output and the
	// exact comparison with zero would fail.
	p->plugState.normValue[1] = 1.0; // wet only
	p->mapParameters (true);
	double l, r;
	// 50000 samples pass through the rings more than four times, long enough for a residue in the
	// feedback to come round and show.
	for (int k = 0; k < 50000; ++k)
	{
		p->renderSample (-1e-18, -1e-18, l, r);
		ASSERT_EQ (l, 0.0) << k;
		ASSERT_EQ (r, 0.0) << k;
	}
}

} // namespace
