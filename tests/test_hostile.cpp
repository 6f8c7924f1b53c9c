// What hosts and users may throw at the plug-in: typed text that is not what
// Bypass expects, and samples that are not numbers, through the built bundle.
#include "hostkit/module.h"
#include "plugcontroller.h"
#include "plugids.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

// Typed text reaches Bypass from the host's parameter field. Malformed UTF-16
// once threw out of the controller (a crash of the host), and numbers outside
// [0, 1], or "nan", came back as normalized values.
TEST (HostileText, BypassReadsANumberClampedAndNeverThrows)
{
	struct Case
	{
		std::u16string text;
		bool accepted;
		double normalized;
	};
	const Case cases[] = {
	    {u"0", true, 0.0},
	    {u"1", true, 1.0},
	    {u"0.7", true, 0.7},
	    {u"50", true, 1.0},
	    {u"-3", true, 0.0},
	    {u"1e308", true, 1.0},
	    {u"-inf", true, 0.0},
	    {u"nan", false, 0.0},
	    {u"On", false, 0.0},
	    {std::u16string (u"12") + char16_t (0xDC00), true, 1.0},
	    {std::u16string (1, char16_t (0xD800)) + u"1", false, 0.0},
	    {std::u16string (1, char16_t (0xDC00)), false, 0.0},
	};
	auto controller = Steinberg::owned (new NQ::PlugController);
	ASSERT_EQ (controller->initialize (nullptr), kResultOk);
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << "case " << (&c - cases));
		std::u16string text = c.text;
		ParamValue value = 0.123;
		tresult result = kResultFalse;
		EXPECT_NO_THROW (result = controller->getParamValueByString (
		                     NQ::kBypassId, reinterpret_cast<TChar*> (text.data ()), value));
		EXPECT_EQ (result, c.accepted ? kResultTrue : kResultFalse);
		EXPECT_EQ (value, c.accepted ? c.normalized : 0.123);
	}
	controller->terminate ();
}

/** One processor of the built bundle, set up and active as a host has it. */
class BundleProcessor
{
public:
	BundleProcessor (IPluginFactory* factory, int32 sampleSize)
	{
		IComponent* created = nullptr;
		EXPECT_EQ (factory->createInstance (NQ::kPlugProcessorUID.toTUID (), IComponent::iid,
		                                    reinterpret_cast<void**> (&created)),
		           kResultOk);
		component = owned (created);
		processor = FUnknownPtr<IAudioProcessor> (component);
		EXPECT_EQ (component->initialize (nullptr), kResultOk);
		ProcessSetup setup{kRealtime, sampleSize, 512, 44100.0};
		EXPECT_EQ (processor->setupProcessing (setup), kResultOk);
		EXPECT_EQ (component->setActive (true), kResultOk);
		processor->setProcessing (true);
	}
	~BundleProcessor ()
	{
		processor->setProcessing (false);
		component->setActive (false);
		component->terminate ();
	}

	/** One block of stereo frames; the output replaces `out`. */
	template <typename Sample>
	void run (std::vector<Sample>& inL, std::vector<Sample>& inR, std::vector<Sample>& outL,
	          std::vector<Sample>& outR)
	{
		Sample* in[2] = {inL.data (), inR.data ()};
		Sample* out[2] = {outL.data (), outR.data ()};
		AudioBusBuffers inBus{}, outBus{};
		inBus.numChannels = outBus.numChannels = 2;
		if constexpr (sizeof (Sample) == 8)
		{
			inBus.channelBuffers64 = in;
			outBus.channelBuffers64 = out;
		}
		else
		{
			inBus.channelBuffers32 = in;
			outBus.channelBuffers32 = out;
		}
		ProcessData data{};
		data.symbolicSampleSize = sizeof (Sample) == 8 ? kSample64 : kSample32;
		data.numSamples = static_cast<int32> (inL.size ());
		data.numInputs = data.numOutputs = 1;
		data.inputs = &inBus;
		data.outputs = &outBus;
		EXPECT_EQ (processor->process (data), kResultOk);
	}

private:
	IPtr<IComponent> component;
	IPtr<IAudioProcessor> processor;
};

// Rates far below any audio rate once made the filters' poles not numbers, and
// the output with them: such a rate is refused, and processing anyway is silent.
TEST (HostileRate, RatesBelowOneHertzAreRefused)
{
	hostkit::Module module;
	ASSERT_TRUE (module.load (NQ_BUNDLE_PATH)) << module.error ();
	for (double rate : {5e-324, 3.2e-319, 1e-300, 0.5})
	{
		SCOPED_TRACE (rate);
		IComponent* created = nullptr;
		ASSERT_EQ (module.factory ()->createInstance (NQ::kPlugProcessorUID.toTUID (), IComponent::iid,
		                                              reinterpret_cast<void**> (&created)),
		           kResultOk);
		auto component = owned (created);
		FUnknownPtr<IAudioProcessor> processor (component);
		ASSERT_EQ (component->initialize (nullptr), kResultOk);
		ProcessSetup setup{kRealtime, kSample64, 64, rate};
		processor->setupProcessing (setup);
		EXPECT_NE (component->setActive (true), kResultOk);

		std::vector<double> in (64, 0.5), outL (64, 9.0), outR (64, 9.0);
		double* inPtr[2] = {in.data (), in.data ()};
		double* outPtr[2] = {outL.data (), outR.data ()};
		AudioBusBuffers inBus{}, outBus{};
		inBus.numChannels = outBus.numChannels = 2;
		inBus.channelBuffers64 = inPtr;
		outBus.channelBuffers64 = outPtr;
		ProcessData data{};
		data.symbolicSampleSize = kSample64;
		data.numSamples = 64;
		data.numInputs = data.numOutputs = 1;
		data.inputs = &inBus;
		data.outputs = &outBus;
		EXPECT_EQ (processor->process (data), kResultOk);
		EXPECT_EQ (outL, std::vector<double> (64, 0.0));
		EXPECT_EQ (outR, std::vector<double> (64, 0.0));
		component->setActive (false);
		component->terminate ();
	}
}

struct NonFiniteCase
{
	double bad;
	int32 sampleSize;
};

void PrintTo (const NonFiniteCase& c, std::ostream* os)
{
	*os << c.bad << (c.sampleSize == kSample64 ? " in 64-bit samples" : " in 32-bit samples");
}

class NonFiniteInput : public testing::TestWithParam<NonFiniteCase>
{
protected:
	void SetUp () override { ASSERT_TRUE (module.load (NQ_BUNDLE_PATH)) << module.error (); }
	hostkit::Module module;

	/** Noise until the reverb rings, one block with bad samples in the dirty run
	    (zeros in the clean one), then noise and silence: both runs must agree
	    sample for sample, and the dirty one must be finite throughout. */
	template <typename Sample> void compareRuns (double bad)
	{
		constexpr size_t kBlock = 512;
		constexpr int kBadBlock = 120; // about 1.4 s in: past the start-up fade
		constexpr int kBlocks = 400;
		const int32 size = sizeof (Sample) == 8 ? kSample64 : kSample32;
		BundleProcessor dirty (module.factory (), size), clean (module.factory (), size);
		std::mt19937 rng (17);
		std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
		std::vector<Sample> inL (kBlock), inR (kBlock), dirtyL (kBlock), dirtyR (kBlock), cleanL (kBlock),
		    cleanR (kBlock);
		double tailEnergy = 0.0;
		for (int b = 0; b < kBlocks; ++b)
		{
			const bool quiet = b > kBadBlock + 40;
			for (size_t k = 0; k < kBlock; ++k)
			{
				inL[k] = quiet ? Sample (0) : static_cast<Sample> (noise (rng));
				inR[k] = quiet ? Sample (0) : static_cast<Sample> (noise (rng));
			}
			std::vector<Sample> badL = inL, badR = inR;
			if (b == kBadBlock)
			{
				for (size_t k : {size_t (0), size_t (200), size_t (201), size_t (511)})
				{
					badL[k] = static_cast<Sample> (bad);
					inL[k] = 0;
				}
				badR[300] = static_cast<Sample> (bad);
				inR[300] = 0;
			}
			dirty.run (badL, badR, dirtyL, dirtyR);
			clean.run (inL, inR, cleanL, cleanR);
			for (size_t k = 0; k < kBlock; ++k)
			{
				ASSERT_TRUE (std::isfinite (dirtyL[k]) && std::isfinite (dirtyR[k]))
				    << "block " << b << ", frame " << k;
				ASSERT_EQ (dirtyL[k], cleanL[k]) << "block " << b << ", frame " << k;
				ASSERT_EQ (dirtyR[k], cleanR[k]) << "block " << b << ", frame " << k;
				if (quiet)
					tailEnergy += static_cast<double> (cleanL[k]) * cleanL[k];
			}
		}
		// The tail that both runs share is the reverb of everything before.
		EXPECT_GT (tailEnergy, 1e-3);
	}
};

TEST_P (NonFiniteInput, OutputIsFiniteAtOnceAndTheTailIsIntact)
{
	if (GetParam ().sampleSize == kSample64)
		compareRuns<double> (GetParam ().bad);
	else
		compareRuns<float> (GetParam ().bad);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN ();
constexpr double kInf = std::numeric_limits<double>::infinity ();

INSTANTIATE_TEST_SUITE_P (Bundle, NonFiniteInput,
                          testing::Values (NonFiniteCase{kNaN, kSample64}, NonFiniteCase{kInf, kSample64},
                                           NonFiniteCase{-kInf, kSample64}, NonFiniteCase{kNaN, kSample32},
                                           NonFiniteCase{kInf, kSample32}, NonFiniteCase{-kInf, kSample32}),
                          [] (const testing::TestParamInfo<NonFiniteCase>& info)
                          {
	                          const char* what = std::isnan (info.param.bad) ? "NaN"
	                                             : info.param.bad > 0        ? "PlusInf"
	                                                                         : "MinusInf";
	                          return std::string (what) + (info.param.sampleSize == kSample64 ? "64" : "32");
                          });

} // namespace
