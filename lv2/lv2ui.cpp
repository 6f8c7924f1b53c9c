//------------------------------------------------------------------------
// The LV2 editor: our controller and its editor in the host's X11 window.
// The controller of its own gives the display strings and the typed-value
// parsing; edits become port writes (with touch), port events move the
// controls. The editor's window runs on the host's idle calls.
//------------------------------------------------------------------------
#include "lv2ports.h"
#include "lv2values.h"

#include "plugcontroller.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/platform/iplatformframe.h"
#include "vstgui/lib/vstguiinit.h"
#include "vstgui/plugin-bindings/vst3editor.h"

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace NQ::Lv2
{
namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;

//------------------------------------------------------------------------
/** The editor's window as the host's child: the frame it sizes itself
    through, and a run loop that does its work when the host calls idle. */
class IdleHost : public IPlugFrame, public Linux::IRunLoop
{
public:
	explicit IdleHost (LV2UI_Resize* resize) : resize (resize) {}
	virtual ~IdleHost () = default;

	/** One idle call: the descriptors that have something to read, then the
	    timers that are due. Returns at once; nothing waits. */
	void idle ()
	{
		// Handlers may unregister themselves or others while called: work on
		// copies and call only what is still registered.
		const auto fdsNow = fds;
		std::vector<pollfd> polled;
		for (const Fd& f : fdsNow)
			polled.push_back ({f.fd, POLLIN, 0});
		if (!polled.empty ())
			::poll (polled.data (), polled.size (), 0);
		for (size_t i = 0; i < fdsNow.size (); ++i)
			if ((polled[i].revents & (POLLIN | POLLHUP | POLLERR)) && registered (fdsNow[i].handler))
				fdsNow[i].handler->onFDIsSet (fdsNow[i].fd);

		const auto now = Clock::now ();
		const auto timersNow = timers;
		for (const Timer& t : timersNow)
		{
			auto it = std::find_if (timers.begin (), timers.end (),
			                        [&] (const Timer& x) { return x.handler == t.handler; });
			if (it == timers.end () || it->due > now)
				continue;
			it->due = now + it->interval;
			t.handler->onTimer ();
		}
	}

	//--- IPlugFrame
	/** The panel asks for a size, larger or smaller. A host with the resize
	    feature resizes its window as far as it can and then gives the editor
	    that size, through the UI's resize interface or by sizing the editor's
	    window; until then the panel stays as it is, so a host that keeps its
	    size keeps the panel whole. Without the feature the editor sizes itself. */
	tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
	{
		if (!view || !newSize)
			return kInvalidArgument;
		if (!resize)
			return kResultTrue;
		if (resize->ui_resize (resize->handle, newSize->getWidth (), newSize->getHeight ()) != 0)
			return kResultFalse;
		ViewRect now;
		if (view->getSize (&now) == kResultTrue)
			view->onSize (&now);
		return kResultTrue;
	}

	//--- Linux::IRunLoop
	tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
	{
		if (!handler || fd < 0 || registered (handler))
			return kInvalidArgument;
		fds.push_back ({handler, fd});
		return kResultOk;
	}
	tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
	{
		const auto before = fds.size ();
		std::erase_if (fds, [&] (const Fd& f) { return f.handler == handler; });
		return fds.size () < before ? kResultOk : kInvalidArgument;
	}
	tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler,
	                                  Linux::TimerInterval milliseconds) override
	{
		if (!handler || milliseconds == 0 ||
		    std::any_of (timers.begin (), timers.end (),
		                 [&] (const Timer& t) { return t.handler == handler; }))
			return kInvalidArgument;
		const std::chrono::milliseconds interval (milliseconds);
		timers.push_back ({handler, interval, Clock::now () + interval});
		return kResultOk;
	}
	tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
	{
		const auto before = timers.size ();
		std::erase_if (timers, [&] (const Timer& t) { return t.handler == handler; });
		return timers.size () < before ? kResultOk : kInvalidArgument;
	}

	tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
	{
		QUERY_INTERFACE (iid, obj, FUnknown::iid, IPlugFrame)
		QUERY_INTERFACE (iid, obj, IPlugFrame::iid, IPlugFrame)
		QUERY_INTERFACE (iid, obj, Linux::IRunLoop::iid, Linux::IRunLoop)
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 PLUGIN_API addRef () override { return ++refCount; }
	uint32 PLUGIN_API release () override
	{
		if (--refCount == 0)
		{
			delete this;
			return 0;
		}
		return refCount;
	}

private:
	using Clock = std::chrono::steady_clock;
	struct Fd
	{
		IPtr<Linux::IEventHandler> handler;
		int fd;
	};
	struct Timer
	{
		IPtr<Linux::ITimerHandler> handler;
		std::chrono::milliseconds interval;
		Clock::time_point due;
	};
	bool registered (Linux::IEventHandler* handler) const
	{
		return std::any_of (fds.begin (), fds.end (), [&] (const Fd& f) { return f.handler == handler; });
	}

	LV2UI_Resize* resize;
	std::vector<Fd> fds;
	std::vector<Timer> timers;
	uint32 refCount{1};
};

//------------------------------------------------------------------------
/** The controller's edits, written to the plug-in's ports. */
class PortWriter : public IComponentHandler
{
public:
	PortWriter (LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Touch* touch)
	    : write (write), controller (controller), touch (touch)
	{
	}

	tresult PLUGIN_API beginEdit (ParamID id) override
	{
		if (id >= kNumParams)
			return kInvalidArgument;
		if (touch)
			touch->touch (touch->handle, id, true);
		return kResultOk;
	}
	tresult PLUGIN_API performEdit (ParamID id, ParamValue normalized) override
	{
		if (id >= kNumParams)
			return kInvalidArgument;
		const float value = values.normalizedToPort (id, normalized);
		write (controller, id, sizeof value, 0, &value);
		return kResultOk;
	}
	tresult PLUGIN_API endEdit (ParamID id) override
	{
		if (id >= kNumParams)
			return kInvalidArgument;
		if (touch)
			touch->touch (touch->handle, id, false);
		return kResultOk;
	}
	tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

	// Lives inside the UI instance, which outlives the controller's use of it.
	tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
	{
		QUERY_INTERFACE (iid, obj, FUnknown::iid, IComponentHandler)
		QUERY_INTERFACE (iid, obj, IComponentHandler::iid, IComponentHandler)
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 PLUGIN_API addRef () override { return 1; }
	uint32 PLUGIN_API release () override { return 1; }

	const PortValues values;

private:
	LV2UI_Write_Function write;
	LV2UI_Controller controller;
	LV2UI_Touch* touch;
};

// The toolkit is set up once for all open editors and given back with the last.
int openEditors = 0;

struct Editor
{
	Editor (LV2UI_Write_Function write, LV2UI_Controller host, LV2UI_Touch* touch, LV2UI_Resize* resize)
	    : writer (write, host, touch), frame (Steinberg::owned (new IdleHost (resize)))
	{
	}

	PortWriter writer;
	IPtr<IdleHost> frame;
	IPtr<PlugController> controller;
	IPtr<IPlugView> view;

	void close ()
	{
		if (view)
		{
			view->removed ();
			view->setFrame (nullptr);
			view = nullptr;
		}
		if (controller)
		{
			controller->setComponentHandler (nullptr);
			controller->terminate ();
			controller = nullptr;
		}
	}
};

LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                          LV2UI_Write_Function write, LV2UI_Controller host, LV2UI_Widget* widget,
                          const LV2_Feature* const* features)
{
	if (!pluginUri || std::strcmp (pluginUri, kPluginUri) != 0 || !bundlePath || !write || !widget)
		return nullptr;
	void* parent = nullptr;
	LV2UI_Resize* resize = nullptr;
	LV2UI_Touch* touch = nullptr;
	for (int i = 0; features && features[i]; ++i)
	{
		if (!std::strcmp (features[i]->URI, LV2_UI__parent))
			parent = features[i]->data;
		else if (!std::strcmp (features[i]->URI, LV2_UI__resize))
			resize = static_cast<LV2UI_Resize*> (features[i]->data);
		else if (!std::strcmp (features[i]->URI, LV2_UI__touch))
			touch = static_cast<LV2UI_Touch*> (features[i]->data);
	}
	// The editor is a child window of the host's: nothing to show without one.
	if (!parent)
		return nullptr;

	if (openEditors++ == 0)
		VSTGUI::init (nullptr);
	std::string resources (bundlePath);
	if (!resources.empty () && resources.back () != '/')
		resources += '/';
	VSTGUI::setResourceFolder (resources + kResourcesFolder);

	auto* self = new (std::nothrow) Editor (write, host, touch, resize);
	const auto fail = [&self] () -> LV2UI_Handle
	{
		if (self)
			self->close ();
		delete self;
		if (--openEditors == 0)
			VSTGUI::exit ();
		return nullptr;
	};
	if (!self)
		return fail ();
	self->controller = Steinberg::owned (new (std::nothrow) PlugController);
	if (!self->controller || self->controller->initialize (nullptr) != kResultOk)
		return fail ();
	// Presets saved from this panel go where LV2 hosts list them.
	self->controller->setEdition (PlugController::Edition::Lv2);
	self->controller->setComponentHandler (&self->writer);
	self->view = owned (self->controller->createView (ViewType::kEditor));
	if (!self->view || self->view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
		return fail ();
	self->view->setFrame (self->frame);
	if (self->view->attached (parent, kPlatformTypeX11EmbedWindowID) != kResultOk)
		return fail ();

	// The widget is the editor's own window, the host's window its parent.
	auto* editor = dynamic_cast<VSTGUI::VST3Editor*> (self->view.get ());
	VSTGUI::CFrame* cframe = editor ? editor->getFrame () : nullptr;
	if (!cframe || !cframe->getPlatformFrame ())
		return fail ();
	*widget = cframe->getPlatformFrame ()->getPlatformRepresentation ();

	ViewRect size{};
	if (resize && self->view->getSize (&size) == kResultOk)
		resize->ui_resize (resize->handle, size.getWidth (), size.getHeight ());
	return self;
}

void cleanup (LV2UI_Handle handle)
{
	auto* self = static_cast<Editor*> (handle);
	self->close ();
	delete self;
	if (--openEditors == 0)
		VSTGUI::exit ();
}

void portEvent (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	auto* self = static_cast<Editor*> (handle);
	// Control ports only: plain values as floats.
	if (port >= kNumParams || format != 0 || size != sizeof (float) || !buffer || !self->controller)
		return;
	float value = 0.f;
	std::memcpy (&value, buffer, sizeof value);
	double normalized = 0.0;
	if (self->writer.values.portToNormalized (port, value, normalized))
		self->controller->setParamNormalized (port, normalized);
}

int idle (LV2UI_Handle handle)
{
	static_cast<Editor*> (handle)->frame->idle ();
	return 0;
}

/** The host's window has a new size: the panel fits it, as in a VST 3 host. */
int hostResized (LV2UI_Feature_Handle handle, int width, int height)
{
	auto* self = static_cast<Editor*> (handle);
	ViewRect size (0, 0, width, height);
	return self && self->view && self->view->onSize (&size) == kResultTrue ? 0 : 1;
}

const void* extensionData (const char* uri)
{
	static const LV2UI_Idle_Interface idleInterface{idle};
	static const LV2UI_Resize resizeInterface{nullptr, hostResized};
	if (!std::strcmp (uri, LV2_UI__idleInterface))
		return &idleInterface;
	if (!std::strcmp (uri, LV2_UI__resize))
		return &resizeInterface;
	return nullptr;
}

const LV2UI_Descriptor descriptor{kUiUri, instantiate, cleanup, portEvent, extensionData};

} // namespace
} // namespace NQ::Lv2

#ifdef NQ_LV2_GTK3_UI
#include "lv2gtk3ui.h"
#else
LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
	return index == 0 ? &NQ::Lv2::descriptor : nullptr;
}
#endif
