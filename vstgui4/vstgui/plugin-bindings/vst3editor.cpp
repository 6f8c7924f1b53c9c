#include "vst3editor.h"
#include "../lib/controls/ccontrol.h"
#include "../lib/controls/ctextedit.h"
#include "../lib/cviewcontainer.h"
#include "base/source/updatehandler.h"
#include "x11runloop.h"
#include <algorithm>
#include <cmath>

namespace VSTGUI
{

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

#if defined(_WIN32)
constexpr PlatformType kNativeType = PlatformType::kHWND;
const char* const kNativeTypeName = kPlatformTypeHWND;
#else
constexpr PlatformType kNativeType = PlatformType::kX11EmbedWindowID;
const char* const kNativeTypeName = kPlatformTypeX11EmbedWindowID;
#endif

// Whatever size a host gives, the window stays within this many pixels a
// side: no screen is larger, and its image in memory would run to gigabytes.
constexpr int32 kMaxWindowPixels = 8192;

std::string toUtf8 (const char16* text, size_t maxLength)
{
	std::string out;
	for (size_t i = 0; i < maxLength && text[i]; ++i)
	{
		uint32_t c = static_cast<uint16_t> (text[i]);
		if (c >= 0xD800 && c <= 0xDBFF && i + 1 < maxLength && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
			c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t> (text[++i]) - 0xDC00);
		else if (c >= 0xD800 && c <= 0xDFFF)
			c = 0xFFFD;
		if (c < 0x80)
			out += static_cast<char> (c);
		else if (c < 0x800)
		{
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

/** UTF-8 to the SDK's UTF-16, at most 127 units; false on malformed text. */
bool toUtf16 (const char* text, String128 out)
{
	size_t n = 0;
	const auto* s = reinterpret_cast<const unsigned char*> (text);
	while (*s)
	{
		uint32_t c = *s++;
		int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
		if (extra < 0)
			return false;
		if (extra)
			c &= (0x3F >> extra);
		for (int i = 0; i < extra; ++i)
		{
			if ((*s & 0xC0) != 0x80)
				return false;
			c = (c << 6) | (*s++ & 0x3F);
		}
		if (c >= 0x10000)
		{
			if (n + 2 >= 128)
				return false;
			c -= 0x10000;
			out[n++] = static_cast<char16> (0xD800 + (c >> 10));
			out[n++] = static_cast<char16> (0xDC00 + (c & 0x3FF));
		}
		else
		{
			if (n + 1 >= 128)
				return false;
			out[n++] = static_cast<char16> (c);
		}
	}
	out[n] = 0;
	return true;
}

} // namespace

VST3Editor::VST3Editor (EditController* controller, UTF8StringPtr templateName, UTF8StringPtr xmlFile)
    : EditorView (controller), description (std::make_unique<UIDescription> (xmlFile ? xmlFile : "")),
      templateName (templateName ? templateName : "")
{
	// Host-side parameter changes reach the editor through the SDK's dependency
	// mechanism, which needs the update handler.
	UpdateHandler::instance ();
	delegate = dynamic_cast<VST3EditorDelegate*> (controller);
	if (!description->parse ())
		return;
	if (!description->getTemplateSize (this->templateName, templateSize) || templateSize.x < 1 ||
	    templateSize.y < 1 || templateSize.x > 8192 || templateSize.y > 8192)
	{
		std::fprintf (stderr, "vstgui: template \"%s\" is missing or has no usable size\n",
		              this->templateName.c_str ());
		return;
	}
	// A dry build without a controller finds unknown classes and bad values now,
	// so that a broken description never reaches a host's window.
	if (CView* probe = description->createView (this->templateName, nullptr))
	{
		probe->forget ();
		valid = true;
	}
	// The sizes the user may give the editor, as factors of the template's.
	CPoint minSize, maxSize;
	if (description->getTemplatePoint (this->templateName, "minSize", minSize) &&
	    description->getTemplatePoint (this->templateName, "maxSize", maxSize) && minSize.x > 0 &&
	    minSize.y > 0)
	{
		minZoom = std::min (1., std::max (minSize.x / templateSize.x, minSize.y / templateSize.y));
		maxZoom = std::max (1., std::min (maxSize.x / templateSize.x, maxSize.y / templateSize.y));
	}
	hostRect = rect = rectFor (zoom);
}

VST3Editor::~VST3Editor ()
{
	close ();
}

int32 VST3Editor::heightForWidth (int32 width) const
{
	return static_cast<int32> (std::lround (width * templateSize.y / templateSize.x));
}

ViewRect VST3Editor::rectFor (double zoomFactor) const
{
	const auto width = static_cast<int32> (std::lround (templateSize.x * contentScale * zoomFactor));
	return ViewRect (0, 0, width, heightForWidth (width));
}

double VST3Editor::clampZoom (double factor) const
{
	if (!(factor > 0.))
		return zoom;
	return std::clamp (factor, minZoom, maxZoom);
}

double VST3Editor::zoomFitting (int32 width, int32 height) const
{
	// Sizes are whole pixels, and a panel w pixels wide is heightForWidth (w)
	// high: the fit is the widest within the bounds whose height fits too, so
	// a size fitted once fits to itself and hosts that constrain again settle.
	const double perZoom = templateSize.x * contentScale;
	const double widest = std::floor (perZoom * maxZoom + 1e-6);
	const double narrowest = std::min (widest, std::ceil (perZoom * minZoom - 1e-6));
	const double byHeight = std::floor ((height + 0.5) * templateSize.x / templateSize.y) + 1.;
	auto w = static_cast<int32> (
	    std::clamp (std::min ({static_cast<double> (width), widest, byHeight}), narrowest, widest));
	while (w > narrowest && heightForWidth (w) > height)
		--w;
	return std::clamp (w / perZoom, minZoom, maxZoom);
}

void VST3Editor::changeZoom (double factor)
{
	if (factor == zoom)
		return;
	zoom = factor;
	if (delegate)
		delegate->onZoomChanged (this, zoom);
}

void VST3Editor::takeHostSize (int32 width, int32 height)
{
	hostRect = ViewRect (0, 0, width, height);
	changeZoom (zoomFitting (width, height));
	layoutFrame ();
}

void VST3Editor::layoutFrame ()
{
	// The window covers the host's size, or the panel where the host's is
	// smaller than the smallest panel; the panel sits in the middle on whole
	// pixels, so it draws exactly as on its own.
	const ViewRect panelSize = rectFor (zoom);
	const int32 width =
	    std::clamp (std::max (hostRect.getWidth (), panelSize.getWidth ()), int32 (1), kMaxWindowPixels);
	const int32 height =
	    std::clamp (std::max (hostRect.getHeight (), panelSize.getHeight ()), int32 (1), kMaxWindowPixels);
	rect = ViewRect (0, 0, width, height);
	if (!frame)
		return;
	frame->setScaleFactor (contentScale * zoom);
	frame->setWindowLayout (width, height, std::max (0, (width - panelSize.getWidth ()) / 2),
	                        std::max (0, (height - panelSize.getHeight ()) / 2));
}

bool VST3Editor::setZoomFactor (double factor)
{
	const double z = clampZoom (factor);
	if (z != factor)
		return false;
	// The editor's own choice (no host asked): the window takes the panel's size.
	changeZoom (z);
	hostRect = rectFor (zoom);
	layoutFrame ();
	return true;
}

bool VST3Editor::askHost (ViewRect size)
{
	// One question at a time: a host that answers by changing something else
	// (a content scale) while it is being asked gets no second question.
	if (!plugFrame || askingHost)
		return false;
	askingHost = true;
	hostAnswered = false;
	const tresult result = plugFrame->resizeView (this, &size);
	askingHost = false;
	if (result != kResultTrue)
		return false;
	// Hosts confirm through onSize, with the size asked or another of their
	// choosing; some only resize their window, and then it is the size asked.
	if (!hostAnswered)
		takeHostSize (size.getWidth (), size.getHeight ());
	return true;
}

bool VST3Editor::requestZoomFactor (double factor)
{
	const double z = clampZoom (factor);
	if (z == zoom && hostRect.getWidth () == rectFor (z).getWidth () &&
	    hostRect.getHeight () == rectFor (z).getHeight ())
		return true;
	if (!plugFrame)
		return setZoomFactor (z);
	return askHost (rectFor (z));
}

void VST3Editor::applyFocusDrawing ()
{
	// VSTGUI's own setting: custom "FocusDrawing" with enabled, color (a
	// colour or its name) and width.
	const UIAttributes* focus = description->getCustomAttributes ("FocusDrawing");
	if (!focus)
		return;
	bool enabled = false;
	if (const auto* v = focus->getAttributeValue ("enabled"))
		UIAttributes::stringToBool (*v, enabled);
	if (const auto* v = focus->getAttributeValue ("color"))
	{
		CColor c;
		if (description->getColor (*v, c))
			frame->setFocusColor (c);
	}
	double width = 0.;
	if (const auto* v = focus->getAttributeValue ("width");
	    v && UIAttributes::stringToDouble (*v, width) && width > 0.)
		frame->setFocusWidth (width);
	frame->setFocusDrawingEnabled (enabled);
}

bool VST3Editor::open (void* parent, const PlatformType& type)
{
	if (!valid || frame)
		return false;
	frame = new CFrame (CRect (0, 0, templateSize.x, templateSize.y), this);
	frame->setScaleFactor (contentScale * zoom);
	CView* view = description->createView (templateName, this);
	if (!view)
	{
		frame->close ();
		frame = nullptr;
		return false;
	}
	frame->addView (view);
	// Where the host's window is not the panel's shape, the panel's own
	// background shows around it.
	if (auto* container = dynamic_cast<CViewContainer*> (view))
		frame->setBackgroundColor (container->getBackgroundColor ());
	applyFocusDrawing ();

	std::unique_ptr<IPlatformFrameConfig> config;
#if !defined(_WIN32)
	if (parent && type == PlatformType::kX11EmbedWindowID)
	{
		config = X11::makeFrameConfig (plugFrame);
		if (!config)
		{
			std::fprintf (stderr, "vstgui: the host gave no run loop; the editor cannot open\n");
			frame->close ();
			frame = nullptr;
			return false;
		}
	}
#endif
	layoutFrame ();
	if (!frame->open (parent, type, config.get ()))
	{
		frame->close ();
		frame = nullptr;
		return false;
	}
	bindControls (view);
	if (delegate)
		delegate->didOpen (this);
	return true;
}

void VST3Editor::close ()
{
	if (!frame)
		return;
	if (delegate)
		delegate->willClose (this);
	CFrame* f = frame;
	frame = nullptr;
	// Closing cancels a drag in progress; the control's cancel must still
	// reach the host (its endEdit), so the bindings go only afterwards.
	f->close ();
	unbindControls ();
}

void VST3Editor::bindControls (CView* root)
{
	forEachView (
	    root,
	    [this] (CView* view)
	    {
		    auto* control = dynamic_cast<CControl*> (view);
		    if (!control || control->getTag () < 0)
			    return;
		    Parameter* parameter =
		        getController ()->getParameterObject (static_cast<ParamID> (control->getTag ()));
		    if (!parameter || (delegate && delegate->isPrivateParameter (parameter->getInfo ().id)))
			    return;
		    auto& binding = bindings[parameter->getInfo ().id];
		    if (!binding.parameter)
		    {
			    binding.parameter = parameter;
			    parameter->addDependent (this);
		    }
		    binding.controls.push_back (control);
		    control->setDefaultValue (static_cast<float> (
		        control->getMin () + parameter->getInfo ().defaultNormalizedValue * control->getRange ()));

		    // The parameter's own text with its unit, and its reading of typed
		    // text: for the value fields, and for assistive technology.
		    const auto toText = [parameter, control] (float value)
		    {
			    const float range = control->getRange ();
			    const ParamValue normalized = range == 0.f ? 0. : (value - control->getMin ()) / range;
			    String128 text = {};
			    parameter->toString (normalized, text);
			    std::string result = toUtf8 (text, 128);
			    const std::string units = toUtf8 (parameter->getInfo ().units, 128);
			    if (!units.empty () && !result.empty ())
				    result += " " + units;
			    return result;
		    };
		    const auto fromText = [parameter, control] (const std::string& text, float& result)
		    {
			    String128 utf16 = {};
			    ParamValue normalized = 0;
			    if (!toUtf16 (text.c_str (), utf16) || !parameter->fromString (utf16, normalized) ||
			        !std::isfinite (normalized))
				    return false;
			    result = static_cast<float> (control->getMin () + normalized * control->getRange ());
			    return true;
		    };
		    control->setAccessibleName (toUtf8 (parameter->getInfo ().title, 128));
		    control->setAccessibleTextFunctions (toText, fromText);
		    if (auto* display = dynamic_cast<CParamDisplay*> (control))
			    display->setValueToStringFunction (
			        [toText] (float value, std::string& result, CParamDisplay*)
			        {
				        result = toText (value);
				        return true;
			        });
		    if (auto* edit = dynamic_cast<CTextEdit*> (control))
			    edit->setStringToValueFunction ([fromText] (UTF8StringPtr text, float& result, CTextEdit*)
			                                    { return text && fromText (text, result); });
		    updateControl (control, parameter);
	    });
}

void VST3Editor::unbindControls ()
{
	for (auto& [id, binding] : bindings)
		if (binding.parameter)
			binding.parameter->removeDependent (this);
	bindings.clear ();
}

Parameter* VST3Editor::parameterFor (CControl* control) const
{
	if (!control || control->getTag () < 0)
		return nullptr;
	auto it = bindings.find (static_cast<ParamID> (control->getTag ()));
	if (it == bindings.end ())
		return nullptr;
	for (CControl* c : it->second.controls)
		if (c == control)
			return it->second.parameter;
	return nullptr;
}

void VST3Editor::updateControl (CControl* control, Parameter* parameter)
{
	const float value =
	    static_cast<float> (control->getMin () + parameter->getNormalized () * control->getRange ());
	if (auto* edit = dynamic_cast<CTextEdit*> (control))
	{
		edit->setValue (value);
		edit->invalid ();
		return;
	}
	const float before = control->getValue ();
	control->setValue (value);
	if (control->getValue () != before || dynamic_cast<CParamDisplay*> (control))
		control->invalid ();
}

void PLUGIN_API VST3Editor::update (FUnknown* changedUnknown, int32 message)
{
	if (message != IDependent::kChanged || !frame)
	{
		EditorView::update (changedUnknown, message);
		return;
	}
	for (auto& [id, binding] : bindings)
	{
		if (changedUnknown != binding.parameter->unknownCast () &&
		    FCast<Parameter> (changedUnknown) != binding.parameter)
			continue;
		for (CControl* control : binding.controls)
			updateControl (control, binding.parameter);
		return;
	}
}

void VST3Editor::valueChanged (CControl* control)
{
	Parameter* parameter = parameterFor (control);
	if (!parameter)
		return;
	const float range = control->getRange ();
	const ParamValue normalized = range == 0.f ? 0. : (control->getValue () - control->getMin ()) / range;
	const ParamID id = parameter->getInfo ().id;
	getController ()->setParamNormalized (id, normalized);
	getController ()->performEdit (id, parameter->getNormalized ());
}

void VST3Editor::controlBeginEdit (CControl* control)
{
	if (Parameter* parameter = parameterFor (control))
		getController ()->beginEdit (parameter->getInfo ().id);
}

void VST3Editor::controlEndEdit (CControl* control)
{
	if (Parameter* parameter = parameterFor (control))
		getController ()->endEdit (parameter->getInfo ().id);
}

CView* VST3Editor::createView (const UIAttributes& attributes, const IUIDescription* desc)
{
	const std::string* name = attributes.getAttributeValue ("custom-view-name");
	return delegate && name ? delegate->createCustomView (name->c_str (), attributes, desc, this) : nullptr;
}

CView* VST3Editor::verifyView (CView* view, const UIAttributes& attributes, const IUIDescription* desc)
{
	return delegate ? delegate->verifyView (view, attributes, desc, this) : view;
}

IController* VST3Editor::createSubController (UTF8StringPtr name, const IUIDescription* desc)
{
	return delegate ? delegate->createSubController (name, desc, this) : nullptr;
}

tresult PLUGIN_API VST3Editor::isPlatformTypeSupported (FIDString type)
{
	return type && std::string (type) == kNativeTypeName ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VST3Editor::attached (void* parent, FIDString type)
{
	if (!parent || isPlatformTypeSupported (type) != kResultTrue || frame)
		return kResultFalse;
	if (!open (parent, kNativeType))
		return kResultFalse;
	const tresult result = EditorView::attached (parent, type);
	// A host that sends no content scale leaves it to the window's DPI.
	if (!hostGaveScale && frame && frame->getPlatformFrame ())
		followSystemScale (frame->getPlatformFrame ()->getSystemScaleFactor ());
	return result;
}

tresult PLUGIN_API VST3Editor::removed ()
{
	close ();
	return EditorView::removed ();
}

tresult PLUGIN_API VST3Editor::getSize (ViewRect* size)
{
	if (!size || !valid)
		return kInvalidArgument;
	*size = rect;
	return kResultTrue;
}

tresult PLUGIN_API VST3Editor::onSize (ViewRect* newSize)
{
	if (!newSize)
		return kInvalidArgument;
	const int32 width = newSize->getWidth (), height = newSize->getHeight ();
	if (width <= 0 || height <= 0)
		return kResultFalse;
	// A fixed-size editor refuses any other size.
	if (maxZoom == minZoom && (width != rect.getWidth () || height != rect.getHeight ()))
		return kResultFalse;
	// The host's size wins: the panel takes the largest of its aspect that
	// fits, and the window covers the rest with the panel's background.
	hostAnswered = true;
	takeHostSize (width, height);
	return kResultTrue;
}

tresult PLUGIN_API VST3Editor::checkSizeConstraint (ViewRect* r)
{
	if (!r)
		return kInvalidArgument;
	// The aspect stays, and the zoom within its bounds.
	const ViewRect fitted = rectFor (zoomFitting (r->getWidth (), r->getHeight ()));
	r->right = r->left + fitted.getWidth ();
	r->bottom = r->top + fitted.getHeight ();
	return kResultTrue;
}

bool VST3Editor::onWindowResized (int width, int height)
{
	// The window that embeds ours sized it (a GtkSocket, suil's wrapper): that
	// is the host's size, as if it came through onSize.
	if (width > 0 && height > 0 && (width != rect.getWidth () || height != rect.getHeight ()))
		takeHostSize (width, height);
	return true;
}

void VST3Editor::rescale (double scale)
{
	contentScale = scale;
	const ViewRect wanted = rectFor (zoom);
	// Not yet in a window (the host reads the new size from getSize), or no
	// host to ask: the window takes the panel's new size.
	if (!frame || !plugFrame)
	{
		hostRect = wanted;
		layoutFrame ();
		return;
	}
	// Refused, or asked while the host was busy asking us: the window keeps
	// the host's size and the panel fits it at the new scale.
	if (!askHost (wanted))
		takeHostSize (hostRect.getWidth (), hostRect.getHeight ());
}

void VST3Editor::followSystemScale (double scale)
{
	if (!(scale >= 0.5 && scale <= 4.) || scale == contentScale)
		return;
	rescale (scale);
}

bool VST3Editor::onSystemScaleFactorChanged (double newScaleFactor)
{
	// The host's content scale, once given, is what the host wants.
	if (!hostGaveScale)
		followSystemScale (newScaleFactor);
	return true;
}

tresult PLUGIN_API VST3Editor::setContentScaleFactor (ScaleFactor factor)
{
	if (!(factor >= 0.5f && factor <= 4.f))
		return kResultFalse;
	hostGaveScale = true;
	if (contentScale != factor)
		rescale (factor);
	return kResultTrue;
}

tresult PLUGIN_API VST3Editor::findParameter (int32 xPos, int32 yPos, ParamID& resultTag)
{
	if (!frame)
		return kResultFalse;
	const CPoint where (xPos / (contentScale * zoom), yPos / (contentScale * zoom));
	if (delegate && delegate->findParameter (where, resultTag, this))
		return kResultTrue;
	for (CView* view = frame->getViewAt (where, true); view && view != frame; view = view->getParentView ())
		if (Parameter* parameter = parameterFor (dynamic_cast<CControl*> (view)))
		{
			resultTag = parameter->getInfo ().id;
			return kResultTrue;
		}
	return kResultFalse;
}

} // namespace VSTGUI
