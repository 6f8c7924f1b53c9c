//------------------------------------------------------------------------
// PlugProcessor: the audio processor component. It owns the stored
// parameter record and the whole hall reverb engine, whose state is the
// engine members below and whose operations live in engine/.
//------------------------------------------------------------------------
#pragma once

#include "engine/engine_block.h"
#include "plugids.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "plugstate.h"
#include "public.sdk/source/vst/vstaudioeffect.h"
#include "statemailbox.h"

#include <atomic>
#include <cstdint>
#include <limits>

namespace NQ
{

class PlugProcessor : public Steinberg::Vst::AudioEffect
{
public:
	using tresult = Steinberg::tresult;
	using int32 = Steinberg::int32;
	using uint32 = Steinberg::uint32;

	static constexpr int kNumLateLines = 16;
	static constexpr int kNumRings = 5 + kNumLateLines;
	static constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN ();

	PlugProcessor ();
	~PlugProcessor () override;

	static Steinberg::FUnknown* createInstance (void* /*context*/);

	//---IPluginBase / IComponent------------------------------------------
	tresult PLUGIN_API initialize (Steinberg::FUnknown* context) SMTG_OVERRIDE;
	tresult PLUGIN_API setActive (Steinberg::TBool state) SMTG_OVERRIDE;
	tresult PLUGIN_API setState (Steinberg::IBStream* stream) SMTG_OVERRIDE;
	tresult PLUGIN_API getState (Steinberg::IBStream* stream) SMTG_OVERRIDE;

	//---IAudioProcessor----------------------------------------------------
	tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs, int32 numIns,
	                                       Steinberg::Vst::SpeakerArrangement* outputs,
	                                       int32 numOuts) SMTG_OVERRIDE;
	tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) SMTG_OVERRIDE;
	uint32 PLUGIN_API getLatencySamples () SMTG_OVERRIDE { return 0; }
	uint32 PLUGIN_API getTailSamples () SMTG_OVERRIDE;
	tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup& setup) SMTG_OVERRIDE;
	tresult PLUGIN_API process (Steinberg::Vst::ProcessData& data) SMTG_OVERRIDE;

	/** Parameter values that hold from the activation on, as a state restored
	    before it does: no glide, no fade. For a format whose host hands its
	    values over only when processing starts. Taken only between activation
	    and the first block (on the thread that processes, or while nothing
	    does); false, with nothing changed, at any other time. */
	bool setStartValues (Steinberg::Vst::IParameterChanges* changes);

protected:
	//---block processing----------------------------------------------------
	void intakeParameterChanges (Steinberg::Vst::IParameterChanges* changes);
	/** Stores the last point of a queue for one of our parameters; false for any other. */
	bool storeLastPoint (Steinberg::Vst::IParamValueQueue* queue);
	/** One block through the engine, or zeros while it idles; sets or clears
	    the output's silence flags. */
	template <typename Sample>
	void processSamples (Steinberg::Vst::AudioBusBuffers& in, Steinberg::Vst::AudioBusBuffers& out,
	                     int32 numSamples);
	/** renderBlock, with channels the host flags as silent read as zeros. */
	template <typename Sample>
	void renderBlockOf (const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int32 frames);
	void copyBypassed (Steinberg::Vst::ProcessData& data);
	/** Audio thread: adopt a state that the main thread restored while active. */
	bool adoptRestoredState ();

	//---engine: set-up and delay memory (engine/engine_setup.cpp)------------
	bool prepareEngine ();
	bool allocateDelayLines (int32 length);
	void clearDelayLines (int32 length);
	void releaseDelayLines ();
	bool delayLinesHeld () const { return delayMemory != nullptr; }

	//---engine: mapping, smoothing, fade (engine/engine_control.cpp)---------
	void mapParameters (bool initial);
	/** The mapping's targets, change detectors and start values; the coefficient update is the caller's. */
	void mapTargets (bool initial);
	void renderSample (double inL, double inR, double& outL, double& outR);
	/** Smoothing, coefficient update and fade step of one sample. */
	void stepControls ();
	/** The fade step of one sample (engine/engine_fade.h); true when a hold
	    has just ended and the new delays are due. */
	inline bool stepFade ();

	//---engine: the block path (engine/engine_block.cpp)----------------------
	/** Renders frames through the engine, identical to renderSample per frame. */
	template <typename Sample>
	void renderBlock (const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int32 frames);
	/** Steps the controls of the next run and records them; returns the run's length. */
	int32 controlPass (int32 wanted);
	int32 runLength (int32 wanted) const;
	void recordControls (int32 k);
	/** stepControls within a run while the smoothers move (engine_block.cpp). */
	void stepGlide ();
	/** stepGlide and the records from frame from up to to while no fade runs,
	    in the instruction set's glide kernel; returns the first frame not stepped. */
	int32 stepGlidesOnly (int32 from, int32 to);
	/** Entries from..to-1 of every record but the fade's take the current values. */
	void fillControls (int32 from, int32 to);
	/** Whether the steady records hold the current values. */
	bool recordsHoldCurrentControls () const;
	bool nextStepInstallsDelays () const;
	/** Steps and records the fade alone, from frame from up to to, while the glides
	    and coefficients rest; returns the first frame not stepped. */
	int32 stepFadeOnly (int32 from, int32 to);
	/** Chooses the audio pass's instruction set; false if this processor lacks it. */
	bool useEngineIsa (EngineIsa isa);

	//---engine: going idle and waking (engine/engine_idle.cpp)------------------
	/** Whether every ring slot written from writePos `from` on, for `frames`
	    frames, lies below the idle bound. */
	bool ringWritesBelowIdleBound (int32 from, int32 frames) const;
	/** Whether the filters' memories lie below it, and no glide, fade or hold runs. */
	bool readyToIdle () const;
	/** Zeroes the filters' memories and starts zeroing the rings. */
	void enterIdle ();
	/** Zeroes up to `slots` more slots of every ring. */
	void clearIdleRings (int32 slots);
	/** Zeroes what is left of the rings: the engine resumes from silence. */
	void wakeFromIdle ();

	//---engine: coefficients (engine/engine_coefficients.cpp)----------------
	void updateCoefficients (double effectiveDecayMs, double hfDecayRatio, bool force);
	void invalidateCoefficientCache ();

	//---engine: signal stages, in signal-flow order---------------------------
	void processReverbSample (double l, double r, double& outL, double& outR); // engine_samplepath.cpp
	void processEarlyDiffusion (double& sample);                               // engine_early.cpp
	void processLateNetwork (double input, double& left, double& right);       // engine_late.cpp

	//---stored parameter record (audio thread while active)-------------------
	PlugState plugState;
	StateMailbox restoreBox;                  // main thread -> audio thread: restored states
	StateMailbox publishedBox;                // audio thread -> main thread: the record for getState
	PlugState pendingRestore;                 // main thread's copy of the last restore it posted
	std::atomic<uint64_t> appliedRestores{0}; // restoreBox writes the audio thread has adopted
	bool engineActive{false};                 // main thread only
	/** Activated, and no block processed since: the engine has made no sound
	    yet, so what arrives now is taken as start values (audio thread). */
	bool beforeFirstBlock{false};
	std::atomic<double> tailRvbTimeMs{0.0};

	//---rate-derived values----------------------------------------------------
	double sampleRate{0.0};
	double samplesPerMs{0.0};
	int32 delayLength{0};
	double earlyApTime1{0.0};
	double earlyApTime2{0.0};
	int32 earlyApDelay1{0};
	int32 earlyApDelay2{0};
	int32 holdLength{0};
	double fadeOutStep{0.0};
	double fadeInStep{0.0};
	double smootherPole{0.0};
	double smootherFeed{0.0};
	double midHpPole{0.0};
	double midHpGain{0.0};
	double sideHpPole{0.0};
	double sideHpGain{0.0};
	/** Highest input low-pass cut-off that keeps the filter stable at this rate. */
	double lpCutLimitHz{0.0};

	//---delay memory: 21 rings in one block, strided apart---------------------
	double* delayMemory{nullptr};
	double* predelayLine{nullptr};
	double* earlyApIn1{nullptr};
	double* earlyApOut1{nullptr};
	double* earlyApIn2{nullptr};
	double* earlyApOut2{nullptr};
	double* lateLine[kNumLateLines]{};
	int32 writePos{0};

	//---signal state outside the rings------------------------------------------
	double inputLpPrevIn{0.0};
	double inputLpOut{0.0};
	double lateDampState[kNumLateLines]{};
	double midHpPrevIn{0.0};
	double midHpOut{0.0};
	double sideHpPrevIn{0.0};
	double sideHpOut{0.0};

	//---control state: mapped targets, smoothed values, change detectors, fade--
	double mixTarget{0.0};
	double predelayMs{0.0};
	double rvbTimeMs{0.0};
	double sizeM3{0.0};
	double diffusionTarget{0.0};
	double hfDamp{0.0};
	double lpCutHz{0.0};
	double levelTarget{0.0};
	double mixSmoothed{0.0};
	double diffusionSmoothed{0.0};
	double levelSmoothed{0.0};
	double lastPredelayMs{0.0};
	double lastSizeM3{0.0};
	bool structuralChangePending{false};
	bool fadeInActive{false};
	double fadeLevel{0.0};
	double fadeGain{0.0};
	int32 holdCounter{0};
	uint64_t mappingRuns{0};
	/** The smoothers sit on their fixed points, the coefficients match their
	    inputs and no fade runs: the control step has nothing to do. */
	bool controlsSettled{false};
	bool smoothersSettled{false};
	bool coefficientsCurrent{false};

	//---idle: silent input and a reverb decayed below kIdleBound---------------
	/** The engine renders nothing and puts out zeros. */
	bool engineIdle{false};
	/** Frames in a row of silent input whose every ring write lay below the
	    bound (at most delayLength: then every slot of every ring does). */
	int32 quietFrames{0};
	/** Ring slots [0, idleCleared) are zero since the engine went idle. */
	int32 idleCleared{0};

	//---coefficients---------------------------------------------------------------
	double dryGain{0.0};
	double inputLpPole{0.0};
	double inputLpGain{0.0};
	int32 predelaySamples{0};
	double earlyApGain1{0.0};
	double earlyApGain2{0.0};
	int32 lateDelay[kNumLateLines]{};
	double lateDampA[kNumLateLines]{};
	double lateDampB[kNumLateLines]{};
	double lateInjectWeight[kNumLateLines]{};
	double lateGroupBGain{0.0};

	//---coefficient cache: the inputs each group of outputs was computed from----
	double cachedLpCutHz{0.0};
	double cachedDiffusion{0.0};
	double cachedSizeM3{0.0};
	double cachedDecayMs{0.0};
	double cachedHfRatio{0.0};
	double lateDelayMs[kNumLateLines]{};
	double installedPredelayMs{0.0};
	/** Set by stepGlide: the early gains of the run's Diffusion glide are left
	    to one wide pass over the run's records. */
	bool earlyGainsDeferred{false};
	double installedSizeM3{0.0};
	/** The normalized values the targets were last mapped from (not a number: none yet). */
	double mappedNorm[kNumEngineParams]{kNoValue, kNoValue, kNoValue, kNoValue,
	                                    kNoValue, kNoValue, kNoValue, kNoValue};

	//---block path: instruction set, per-sample controls of a run, scratch--------
	EngineIsa engineIsa{EngineIsa::scalar};
	RunKernels runKernels{runKernelsScalar ()};
	/** runControls holds the settled values in every entry. */
	bool runControlsSteady{false};
	RunControls runControls;
	RunScratch runScratch;

	/** Read in place of the channels the host flags as silent. */
	static constexpr int32 kZeroFrames = 512;
	alignas (64) double zeroInput64[kZeroFrames]{};
	alignas (64) float zeroInput32[kZeroFrames]{};
};

} // namespace NQ
