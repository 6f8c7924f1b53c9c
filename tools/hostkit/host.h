//------------------------------------------------------------------------
// A small VST 3 host: creates a module's processor and controller, connects
// them, keeps their parameters in step and drives stereo blocks through
// process(), the way a host application does.
//------------------------------------------------------------------------
#pragma once

#include "hostkit/module.h"
#include "hostkit/paramchanges.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostkit
{

/** UTF-16 text of the VST 3 interfaces to UTF-8, and back. */
std::string toUtf8 (const Steinberg::Vst::TChar* text);
std::u16string toUtf16 (std::string_view text);

/** The host's side of the controller's edits: each performEdit goes to the
    processor with the next block, as in a host's automation path. */
class ComponentHandler : public Steinberg::Vst::IComponentHandler
{
public:
	explicit ComponentHandler (ParamChanges& toProcessor);
	virtual ~ComponentHandler () = default;

	Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id,
	                                           Steinberg::Vst::ParamValue valueNormalized) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) SMTG_OVERRIDE;

	/** Flags of every restartComponent call so far. */
	Steinberg::int32 restartFlags () const { return restarts; }
	void detach () { changes = nullptr; }

	DECLARE_FUNKNOWN_METHODS

private:
	ParamChanges* changes;
	Steinberg::int32 restarts{0};
};

/** Stands between processor and controller so that neither holds the
    other directly; the host can cut the link at any time. */
class ConnectionProxy : public Steinberg::Vst::IConnectionPoint
{
public:
	explicit ConnectionProxy (Steinberg::Vst::IConnectionPoint* source);
	virtual ~ConnectionProxy () = default;

	Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API disconnect (Steinberg::Vst::IConnectionPoint* other) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) SMTG_OVERRIDE;

	/** Disconnects both ends if still connected. */
	void close ();

	DECLARE_FUNKNOWN_METHODS

private:
	Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> source;
	Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> destination;
};

/** One plug-in instance as a host holds it: processor, controller, the
    connection between them, and stereo processing. */
class Host
{
public:
	Host ();
	~Host ();
	Host (const Host&) = delete;
	Host& operator= (const Host&) = delete;

	/** Loads the module and creates the first audio effect class with its
	    controller; on failure returns false and error() says why. */
	bool open (const std::string& bundleOrBinaryPath);
	/** The same with a factory the caller keeps alive, on a closed Host. */
	bool open (Steinberg::IPluginFactory* factory);
	/** Deactivates, disconnects and terminates everything. */
	void close ();
	const std::string& error () const { return lastError; }

	Steinberg::Vst::IComponent* component () const { return componentPtr.get (); }
	Steinberg::Vst::IAudioProcessor* processor () const { return processorPtr.get (); }
	Steinberg::Vst::IEditController* controller () const { return controllerPtr.get (); }
	Module& module () { return mod; }
	/** The processor's class id, which presets carry, and its name. */
	const Steinberg::FUID& classId () const { return effectClassId; }
	const std::string& className () const { return effectName; }
	ComponentHandler& handler () { return *componentHandler; }

	//--- processing set-up ---
	/** setupProcessing; the symbolic size is kSample32 or kSample64. */
	bool setup (double sampleRate, Steinberg::int32 maxBlockSize, Steinberg::int32 symbolicSampleSize,
	            Steinberg::int32 processMode = Steinberg::Vst::kRealtime);
	/** setActive and setProcessing together, in the order hosts use. */
	bool setActive (bool state);
	bool isActive () const { return active; }
	double sampleRate () const { return processSetup.sampleRate; }
	Steinberg::int32 sampleSize () const { return processSetup.symbolicSampleSize; }
	Steinberg::uint32 tailSamples () const;

	//--- parameters ---
	Steinberg::int32 parameterCount () const;
	bool parameterInfo (Steinberg::int32 index, Steinberg::Vst::ParameterInfo& info) const;
	/** A parameter by its title (ignoring case) or by its decimal id. */
	std::optional<Steinberg::Vst::ParameterInfo> findParameter (std::string_view titleOrId) const;
	/** Sets the controller's value and queues it for the processor's next
	    block at the given sample offset. */
	void setParameter (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue normalized,
	                   Steinberg::int32 sampleOffset = 0);
	/** What the next process() call hands to the processor. */
	ParamChanges& pendingChanges () { return toProcessor; }
	/** The controller's display string for a normalized value, in UTF-8. */
	std::string displayString (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue normalized) const;
	/** The controller's parsing of a text in plain units, to a normalized value. */
	std::optional<Steinberg::Vst::ParamValue> parseValue (Steinberg::Vst::ParamID id,
	                                                      std::string_view text) const;

	//--- processing: one stereo bus in, one out ---
	Steinberg::tresult process (float* const* in, float* const* out, Steinberg::int32 frames);
	Steinberg::tresult process (double* const* in, double* const* out, Steinberg::int32 frames);
	/** A call without audio that only delivers the pending parameter changes. */
	Steinberg::tresult flushParameters ();

	//--- state ---
	/** The processor's state stream. */
	bool getState (std::vector<char>& bytes) const;
	/** Restores the processor and hands the same bytes to the controller. */
	bool setState (const std::vector<char>& bytes);

private:
	template <typename Sample>
	Steinberg::tresult processBlock (Sample* const* in, Sample* const* out, Steinberg::int32 frames);
	bool fail (std::string message);

	Module mod;
	Steinberg::Vst::HostApplication hostApp;
	ParamChanges toProcessor;
	ParamChanges fromProcessor;
	Steinberg::IPtr<ComponentHandler> componentHandler;
	Steinberg::IPtr<Steinberg::Vst::IComponent> componentPtr;
	Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processorPtr;
	Steinberg::IPtr<Steinberg::Vst::IEditController> controllerPtr;
	Steinberg::IPtr<ConnectionProxy> componentProxy;
	Steinberg::IPtr<ConnectionProxy> controllerProxy;
	Steinberg::FUID effectClassId;
	std::string effectName;
	bool controllerInitialized{false};
	bool separateController{false};
	Steinberg::Vst::ProcessSetup processSetup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 1024,
	                                          44100.0};
	Steinberg::Vst::ProcessContext context{};
	bool active{false};
	std::string lastError;
};

} // namespace hostkit
