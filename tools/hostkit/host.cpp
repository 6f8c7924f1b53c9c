/*
 * Hosts one VST 3 plug-in: open() finds the effect class, creates processor and controller, links
 * them through two proxies and copies the processor's state to the controller. After setup() and
 * setActive(true), each process() call hands over the changes queued in toProcessor and passes
 * what comes back in fromProcessor on to the controller. Edits made in the plug-in's editor enter
 * the same toProcessor queue through ComponentHandler. close() undoes it all in reverse, with the
 * module unloaded last. Failures in the bool methods of Host mostly go through fail(), which
 * stores the text for error().
 */
#include "hostkit/host.h"

#include "public.sdk/source/common/memorystream.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <type_traits>

namespace hostkit
{

using namespace Steinberg;
using namespace Steinberg::Vst;

//------------------------------------------------------------------------
std::string toUtf8 (const TChar* text)
{
	std::string out;
	if (!text)
		return out;
	for (size_t i = 0; text[i] != 0; ++i)
	{
		uint32 c = static_cast<char16_t> (text[i]);
		// Reading text[i + 1] stays in bounds: text[i] is not the terminator, and a terminator in
		// the next place fails the range test.
		if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
		{
			// Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
			// The extra increment skips the second half.
			c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t> (text[i + 1]) - 0xDC00);
			++i;
		}
		if (c < 0x80)
			out += static_cast<char> (c);
		else if (c < 0x800)
		{
			// The lead byte holds the top five bits and the second byte the low six: U+00B0, the
			// degree sign, becomes C2 B0.
			out += static_cast<char> (0xC0 | (c >> 6));
			out += static_cast<char> (0x80 | (c & 0x3F));
		}
		else if (c < 0x10000)
		{
			out += static_cast<char> (0xE0 | (c >> 12));
			out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
			out += static_cast<char> (0x80 | (c & 0x3F));
		}
		else
		{
			out += static_cast<char> (0xF0 | (c >> 18));
			out += static_cast<char> (0x80 | ((c >> 12) & 0x3F));
			out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
			out += static_cast<char> (0x80 | (c & 0x3F));
		}
	}
	return out;
}

std::u16string toUtf16 (std::string_view text)
{
	std::u16string out;
	for (size_t i = 0; i < text.size ();)
	{
		const auto b = static_cast<unsigned char> (text[i]);
		uint32 c = b;
		size_t extra = 0;
		// The lead byte tells how many continuation bytes follow and supplies the top bits. For E2
		// 82 AC, c starts at 2 with two to come, then goes to 0x82 and 0x20AC.
		if (b >= 0xF0)
			c = b & 0x07, extra = 3;
		else if (b >= 0xE0)
			c = b & 0x0F, extra = 2;
		else if (b >= 0xC0)
			c = b & 0x1F, extra = 1;
		++i;
		// The bounds test ends a sequence cut off by the end of the text without reading past it.
		for (size_t k = 0; k < extra && i < text.size (); ++k, ++i)
			c = (c << 6) | (static_cast<unsigned char> (text[i]) & 0x3F);
		if (c >= 0x10000)
		{
			// The reverse of the pairing in toUtf8(): 0x1F600 less 0x10000 is 0xF600, whose top
			// ten bits 0x3D give D83D and low ten bits 0x200 give DE00.
			c -= 0x10000;
			out += static_cast<char16_t> (0xD800 + (c >> 10));
			out += static_cast<char16_t> (0xDC00 + (c & 0x3FF));
		}
		else
			out += static_cast<char16_t> (c);
	}
	return out;
}

//------------------------------------------------------------------------
IMPLEMENT_FUNKNOWN_METHODS (ComponentHandler, IComponentHandler, IComponentHandler::iid)

ComponentHandler::ComponentHandler (ParamChanges& toProcessor)
    : changes (&toProcessor){FUNKNOWN_CTOR}

      tresult PLUGIN_API ComponentHandler::beginEdit (ParamID)
{
	// Edit gestures are accepted but not tracked; each performEdit() is queued by itself.
	return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit (ParamID id, ParamValue valueNormalized)
{
	// After detach() there is no queue to write to, and the edit is refused.
	if (!changes)
		return kResultFalse;
	changes->add (id, valueNormalized);
	return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit (ParamID)
{
	return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent (int32 flags)
{
	// Flags accumulate over calls and nothing is restarted here; the caller reads them from
	// restartFlags().
	restarts |= flags;
	return kResultOk;
}

//------------------------------------------------------------------------
IMPLEMENT_FUNKNOWN_METHODS (ConnectionProxy, IConnectionPoint, IConnectionPoint::iid)

ConnectionProxy::ConnectionProxy (IConnectionPoint* src)
    : source (src){FUNKNOWN_CTOR}

      tresult PLUGIN_API ConnectionProxy::connect (IConnectionPoint * other)
{
	if (!other || !source)
		return kInvalidArgument;
	// A proxy serves one destination at a time; a second connect() needs a disconnect() first.
	if (destination)
		return kResultFalse;
	// Set before the source is told, because the source may send a message from within its
	// connect() and notify() needs somewhere to pass it. A refusal takes it back.
	destination = other;
	// The source sees this proxy as its peer and never the other object.
	const tresult r = source->connect (this);
	if (r != kResultOk)
		destination = nullptr;
	return r;
}

tresult PLUGIN_API ConnectionProxy::disconnect (IConnectionPoint* other)
{
	// Only the current destination can be disconnected; any other pointer leaves the link as it
	// is.
	if (!other || other != destination)
		return kInvalidArgument;
	if (source)
		source->disconnect (this);
	destination = nullptr;
	return kResultOk;
}

tresult PLUGIN_API ConnectionProxy::notify (IMessage* message)
{
	return destination ? destination->notify (message) : kResultFalse;
}

void ConnectionProxy::close ()
{
	if (destination)
		disconnect (destination);
	// The source held this proxy as its peer; dropping it here breaks the cycle.
	source = nullptr;
}

//------------------------------------------------------------------------
Host::Host () : componentHandler (owned (new ComponentHandler (toProcessor))) {}

Host::~Host ()
{
	close ();
}

bool Host::fail (std::string message)
{
	// Returns false so that callers can write "return fail (...)".
	lastError = std::move (message);
	return false;
}

bool Host::open (const std::string& bundleOrBinaryPath)
{
	// Closing first lets the same Host be opened again with another bundle.
	close ();
	if (!mod.load (bundleOrBinaryPath))
		return fail (mod.error ());
	if (!open (mod.factory ()))
	{
		// The reason is kept while close() takes down whatever the failed open had already built,
		// then stored again for error().
		const std::string why = lastError;
		close ();
		return fail (why);
	}
	return true;
}

bool Host::open (IPluginFactory* factory)
{
	if (!factory)
		return fail ("no factory");
	if (componentPtr || controllerPtr)
		return fail ("already open");
	PClassInfo ci{};
	bool found = false;
	// The loop stops at the first match, so ci still describes that class afterwards. Entries
	// whose info cannot be read are passed over.
	for (int32 i = 0; i < factory->countClasses () && !found; ++i)
		found = factory->getClassInfo (i, &ci) == kResultOk &&
		        std::strcmp (ci.category, kVstAudioEffectClass) == 0;
	if (!found)
		return fail ("the module has no audio effect class");
	effectClassId = FUID::fromTUID (ci.cid);
	effectName = ci.name;

	IComponent* comp = nullptr;
	if (factory->createInstance (ci.cid, IComponent::iid, reinterpret_cast<void**> (&comp)) != kResultOk ||
	    !comp)
		return fail ("the factory did not create the processor");
	componentPtr = owned (comp);
	if (componentPtr->initialize (&hostApp) != kResultOk)
	{
		// Dropped at once so that close() does not call terminate() on a component that never
		// initialized.
		componentPtr = nullptr;
		return fail ("the processor did not initialize");
	}
	processorPtr = FUnknownPtr<IAudioProcessor> (componentPtr);
	if (!processorPtr)
		return fail ("the component is no audio processor");

	// A single-component plug-in is its own controller; otherwise create the
	// class the processor names.
	FUnknownPtr<IEditController> single (componentPtr);
	// Here both pointers lead to one object. separateController and controllerInitialized stay
	// false, so no proxies are made and close() terminates the object once, as the component.
	if (single)
		controllerPtr = single;
	else
	{
		TUID controllerCid;
		IEditController* ctrl = nullptr;
		// The order of the tests matters: controllerCid is filled in by the first call and used by
		// the second. If any test fails, controllerPtr stays null and the check after this block
		// reports it.
		if (componentPtr->getControllerClassId (controllerCid) == kResultOk &&
		    factory->createInstance (controllerCid, IEditController::iid, reinterpret_cast<void**> (&ctrl)) ==
		        kResultOk &&
		    ctrl)
		{
			controllerPtr = owned (ctrl);
			separateController = true;
			if (controllerPtr->initialize (&hostApp) != kResultOk)
			{
				controllerPtr = nullptr;
				separateController = false;
				return fail ("the controller did not initialize");
			}
			// Set only after initialize() succeeded; close() relies on it to decide whether the
			// controller needs its own terminate().
			controllerInitialized = true;
		}
	}
	if (!controllerPtr)
		return fail ("the plug-in has no edit controller");
	controllerPtr->setComponentHandler (componentHandler);

	if (separateController)
	{
		FUnknownPtr<IConnectionPoint> componentCP (componentPtr);
		FUnknownPtr<IConnectionPoint> controllerCP (controllerPtr);
		// Messaging is optional: if either side lacks a connection point, the plug-in runs without
		// the link.
		if (componentCP && controllerCP)
		{
			componentProxy = owned (new ConnectionProxy (componentCP));
			controllerProxy = owned (new ConnectionProxy (controllerCP));
			// Each proxy carries one direction: this one takes the component's messages to the
			// controller, the next one the controller's messages to the component.
			componentProxy->connect (controllerCP);
			controllerProxy->connect (componentCP);
		}
	}

	// The controller starts from the processor's state, as after loading a project.
	std::vector<char> state;
	if (getState (state))
	{
		// The stream works directly on the bytes of state, which is declared earlier and therefore
		// outlives it.
		IPtr<MemoryStream> stream =
		    owned (new MemoryStream (state.data (), static_cast<TSize> (state.size ())));
		controllerPtr->setComponentState (stream);
	}

	// Asks for the stereo layout that processBlock() assumes with its two channels each way. The
	// host also has to switch on the buses it uses.
	SpeakerArrangement stereo = SpeakerArr::kStereo;
	processorPtr->setBusArrangements (&stereo, 1, &stereo, 1);
	componentPtr->activateBus (kAudio, kInput, 0, true);
	componentPtr->activateBus (kAudio, kOutput, 0, true);
	return true;
}

void Host::close ()
{
	// Every step tests what exists, so close() also works on a Host that is half open or already
	// closed. Processing stops first, then the links are cut, so no message arrives at an object
	// being terminated.
	if (active)
		setActive (false);
	if (componentProxy)
		componentProxy->close ();
	if (controllerProxy)
		controllerProxy->close ();
	componentProxy = nullptr;
	controllerProxy = nullptr;
	if (controllerPtr)
	{
		// Makes the controller let go of the handler before it is terminated.
		controllerPtr->setComponentHandler (nullptr);
		if (controllerInitialized)
			controllerPtr->terminate ();
	}
	controllerPtr = nullptr;
	controllerInitialized = false;
	separateController = false;
	// This is another interface of the component, so its reference is given up before the
	// component is terminated and released.
	processorPtr = nullptr;
	if (componentPtr)
		componentPtr->terminate ();
	componentPtr = nullptr;
	// Changes still queued for this plug-in must not reach the next one opened.
	toProcessor.clear ();
	fromProcessor.clear ();
	// Every object of the module is gone; only now may it be unloaded.
	mod.unload ();
}

//------------------------------------------------------------------------
bool Host::setup (double rate, int32 maxBlockSize, int32 symbolicSampleSize, int32 processMode)
{
	if (!processorPtr)
		return fail ("no plug-in");
	// VST 3 allows setupProcessing() only while the component is inactive.
	if (active)
		return fail ("processing cannot be set up while active");
	if (processorPtr->canProcessSampleSize (symbolicSampleSize) != kResultTrue)
		return fail (symbolicSampleSize == kSample64 ? "the plug-in does not process 64-bit samples"
		                                             : "the plug-in does not process 32-bit samples");
	ProcessSetup s{processMode, symbolicSampleSize, maxBlockSize, rate};
	if (processorPtr->setupProcessing (s) != kResultOk)
		return fail ("the plug-in refused the processing set-up");
	// Stored only once the plug-in has accepted it, so a refused set-up leaves the previous values
	// in force for processBlock().
	processSetup = s;
	// Clearing the context also puts the project time back to sample 0.
	context = {};
	context.sampleRate = rate;
	context.state = ProcessContext::kPlaying;
	return true;
}

bool Host::setActive (bool state)
{
	if (!componentPtr)
		return fail ("no plug-in");
	// Asking for the current state succeeds without calling the plug-in again.
	if (state == active)
		return true;
	if (state)
	{
		if (componentPtr->setActive (true) != kResultOk)
			return fail ("the plug-in could not be activated");
		// Many plug-ins answer kNotImplemented here; that is fine.
		processorPtr->setProcessing (true);
		active = true;
	}
	else
	{
		// Switching off mirrors switching on: processing stops before the component is
		// deactivated.
		processorPtr->setProcessing (false);
		componentPtr->setActive (false);
		active = false;
	}
	return true;
}

uint32 Host::tailSamples () const
{
	return processorPtr ? processorPtr->getTailSamples () : 0;
}

//------------------------------------------------------------------------
int32 Host::parameterCount () const
{
	return controllerPtr ? controllerPtr->getParameterCount () : 0;
}

bool Host::parameterInfo (int32 index, ParameterInfo& info) const
{
	return controllerPtr && controllerPtr->getParameterInfo (index, info) == kResultOk;
}

std::optional<ParameterInfo> Host::findParameter (std::string_view name) const
{
	// Surrounding spaces are trimmed from the view, so "Gain " from "Gain =-6" still matches. The
	// casts keep bytes above 127 from becoming negative arguments to isspace().
	while (!name.empty () && std::isspace (static_cast<unsigned char> (name.front ())))
		name.remove_prefix (1);
	while (!name.empty () && std::isspace (static_cast<unsigned char> (name.back ())))
		name.remove_suffix (1);
	if (name.empty ())
		return std::nullopt;

	uint32 id = 0;
	const auto [end, ec] = std::from_chars (name.data (), name.data () + name.size (), id);
	// The name counts as an id only if the number uses up all of it: "12" is looked up as id 12,
	// while "12 dB" is compared with titles. A number too large for 32 bits also falls back to
	// titles.
	const bool byId = ec == std::errc () && end == name.data () + name.size ();

	auto sameTitle = [name] (const std::string& title)
	{
		if (title.size () != name.size ())
			return false;
		for (size_t i = 0; i < title.size (); ++i)
			if (std::tolower (static_cast<unsigned char> (title[i])) !=
			    std::tolower (static_cast<unsigned char> (name[i])))
				return false;
		return true;
	};
	for (int32 i = 0; i < parameterCount (); ++i)
	{
		ParameterInfo info{};
		if (!parameterInfo (i, info))
			continue;
		if (byId ? info.id == id : sameTitle (toUtf8 (info.title)))
			return info;
	}
	return std::nullopt;
}

void Host::setParameter (ParamID id, ParamValue normalized, int32 sampleOffset)
{
	// The controller changes at once, the processor only when the queue is delivered by the next
	// process() or flushParameters().
	if (controllerPtr)
		controllerPtr->setParamNormalized (id, normalized);
	toProcessor.add (id, normalized, sampleOffset);
}

std::string Host::displayString (ParamID id, ParamValue normalized) const
{
	String128 text{};
	if (!controllerPtr || controllerPtr->getParamStringByValue (id, normalized, text) != kResultOk)
		return {};
	return toUtf8 (text);
}

std::optional<ParamValue> Host::parseValue (ParamID id, std::string_view text) const
{
	if (!controllerPtr)
		return std::nullopt;
	std::u16string wide = toUtf16 (text);
	// The controller expects a writable, zero-terminated string, and a string_view promises
	// neither, hence this copy with a zero added.
	std::vector<TChar> buffer (wide.begin (), wide.end ());
	buffer.push_back (0);
	ParamValue value = 0.0;
	if (controllerPtr->getParamValueByString (id, buffer.data (), value) != kResultOk)
		return std::nullopt;
	return value;
}

//------------------------------------------------------------------------
template <typename Sample> tresult Host::processBlock (Sample* const* in, Sample* const* out, int32 frames)
{
	if (!processorPtr || !active)
		return kNotInitialized;
	constexpr int32 size = std::is_same_v<Sample, Sample64> ? kSample64 : kSample32;
	// The sample type must match the accepted set-up: float buffers after a kSample64 set-up are
	// refused before the plug-in sees them.
	if (processSetup.symbolicSampleSize != size)
		return kInvalidArgument;

	AudioBusBuffers inBus{};
	AudioBusBuffers outBus{};
	// The caller must supply two channel pointers each way, each with room for frames samples, and
	// keep frames within the maxBlockSize given to setup().
	inBus.numChannels = 2;
	outBus.numChannels = 2;
	if constexpr (size == kSample64)
	{
		// The cast drops only the const of the pointer array, which the VST 3 structure does not
		// have.
		inBus.channelBuffers64 = const_cast<Sample64**> (in);
		outBus.channelBuffers64 = const_cast<Sample64**> (out);
	}
	else
	{
		inBus.channelBuffers32 = const_cast<Sample32**> (in);
		outBus.channelBuffers32 = const_cast<Sample32**> (out);
	}

	ProcessData data{};
	data.processMode = processSetup.processMode;
	data.symbolicSampleSize = size;
	data.numSamples = frames;
	data.numInputs = 1;
	data.numOutputs = 1;
	data.inputs = &inBus;
	data.outputs = &outBus;
	data.inputParameterChanges = &toProcessor;
	data.outputParameterChanges = &fromProcessor;
	data.processContext = &context;

	// Emptied before the call so that only this block's reports are forwarded below.
	fromProcessor.clear ();
	const tresult r = processorPtr->process (data);
	// Cleared whatever process() returned, so no change is delivered twice.
	toProcessor.clear ();
	// Moves the project time on by the block: with 512 frames, successive calls see 0, 512 and
	// 1024.
	context.projectTimeSamples += frames;

	// What the processor reports goes to the controller, as a host does.
	for (int32 i = 0; i < fromProcessor.getParameterCount (); ++i)
	{
		IParamValueQueue* q = fromProcessor.getParameterData (i);
		int32 offset = 0;
		ParamValue value = 0.0;
		// Only the last point of a queue is used, as it is the value at the end of the block: of
		// three points, index 2.
		if (q && q->getPointCount () > 0 && q->getPoint (q->getPointCount () - 1, offset, value) == kResultOk)
			controllerPtr->setParamNormalized (q->getParameterId (), value);
	}
	return r;
}

tresult Host::process (float* const* in, float* const* out, int32 frames)
{
	return processBlock<Sample32> (in, out, frames);
}

tresult Host::process (double* const* in, double* const* out, int32 frames)
{
	return processBlock<Sample64> (in, out, frames);
}

tresult Host::flushParameters ()
{
	if (!processorPtr || !active)
		return kNotInitialized;
	// Value-initialization leaves numSamples and both bus counts at zero, which VST 3 treats as a
	// parameter flush. The project time does not move.
	ProcessData data{};
	data.processMode = processSetup.processMode;
	data.symbolicSampleSize = processSetup.symbolicSampleSize;
	data.inputParameterChanges = &toProcessor;
	data.outputParameterChanges = &fromProcessor;
	data.processContext = &context;
	fromProcessor.clear ();
	const tresult r = processorPtr->process (data);
	toProcessor.clear ();
	return r;
}

//------------------------------------------------------------------------
bool Host::getState (std::vector<char>& bytes) const
{
	if (!componentPtr)
		return false;
	IPtr<MemoryStream> stream = owned (new MemoryStream);
	if (componentPtr->getState (stream) != kResultOk)
		return false;
	// bytes is written only on success; after a failure the caller's old content is still there.
	bytes.assign (stream->getData (), stream->getData () + stream->getSize ());
	return true;
}

bool Host::setState (const std::vector<char>& bytes)
{
	if (!componentPtr)
		return fail ("no plug-in");
	// MemoryStream takes non-const memory, so it is given a copy of the caller's bytes.
	std::vector<char> copy (bytes);
	IPtr<MemoryStream> stream = owned (new MemoryStream (copy.data (), static_cast<TSize> (copy.size ())));
	if (componentPtr->setState (stream) != kResultOk)
		return fail ("the processor refused the state");
	// The processor's reading moved the stream position; without the rewind the controller would
	// start where the processor stopped.
	stream->seek (0, IBStream::kIBSeekSet, nullptr);
	// When the controller refuses, the processor has already taken the new state and keeps it.
	if (controllerPtr && controllerPtr->setComponentState (stream) != kResultOk)
		return fail ("the controller refused the state");
	return true;
}

} // namespace hostkit
