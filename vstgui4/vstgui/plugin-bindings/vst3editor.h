//------------------------------------------------------------------------
// The VST 3 editor: a view tree from a UI description, bound to the edit
// controller's parameters, in the host's window.
//------------------------------------------------------------------------
#pragma once

#include "../lib/cframe.h"
#include "../uidescription/icontroller.h"
#include "../uidescription/uidescription.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstplugview.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include <map>
#include <memory>
#include <vector>

namespace VSTGUI
{

class VST3Editor;
class CControl;

/** What an edit controller may add to its editor; the editor finds it by testing the
    controller for this interface. */
class VST3EditorDelegate
{
public:
	virtual ~VST3EditorDelegate () = default;
	virtual CView* createCustomView (UTF8StringPtr /*name*/, const UIAttributes& /*attributes*/,
	                                 const IUIDescription* /*description*/, VST3Editor* /*editor*/)
	{
		return nullptr;
	}
	virtual CView* verifyView (CView* view, const UIAttributes& /*attributes*/,
	                           const IUIDescription* /*description*/, VST3Editor* /*editor*/)
	{
		return view;
	}
	virtual bool findParameter (const CPoint& /*pos*/, Steinberg::Vst::ParamID& /*paramID*/,
	                            VST3Editor* /*editor*/)
	{
		return false;
	}
	virtual bool isPrivateParameter (const Steinberg::Vst::ParamID /*paramID*/) { return false; }
	virtual void didOpen (VST3Editor* /*editor*/) {}
	virtual void willClose (VST3Editor* /*editor*/) {}
	virtual IController* createSubController (UTF8StringPtr /*name*/, const IUIDescription* /*description*/,
	                                          VST3Editor* /*editor*/)
	{
		return nullptr;
	}
	/** The editor took a new zoom factor (the host or the user resized it). */
	virtual void onZoomChanged (VST3Editor* /*editor*/, double /*zoomFactor*/) {}
};

class VST3Editor : public Steinberg::Vst::EditorView,
                   public VSTGUIEditorInterface,
                   public IController,
                   public Steinberg::IPlugViewContentScaleSupport,
                   public Steinberg::Vst::IParameterFinder
{
public:
	VST3Editor (Steinberg::Vst::EditController* controller, UTF8StringPtr templateName,
	            UTF8StringPtr xmlFile);

	/** The UI description loaded and its template builds: the editor can open. */
	bool isValid () const { return valid; }
	/** Builds the views and opens them in parent; with no parent, headless. */
	bool open (void* parent, const PlatformType& type = PlatformType::kDefaultNative);
	void close ();
	CFrame* getFrame () const override { return frame; }
	bool onSystemScaleFactorChanged (double newScaleFactor) override;
	const UIDescription* getUIDescription () const { return description.get (); }
	double getContentScaleFactor () const { return contentScale; }

	/** The size against the template's: 1 is its size at the content scale.
	    The template's "minSize" and "maxSize" bound it, with the aspect kept;
	    without them the editor has one size. */
	bool setZoomFactor (double factor);
	double getZoomFactor () const { return zoom; }
	double getMinZoomFactor () const { return minZoom; }
	double getMaxZoomFactor () const { return maxZoom; }
	/** Asks the host for the window size of factor (IPlugFrame::resizeView);
	    the editor takes the size the host then gives it through onSize (or
	    the one it asked for, when the host agrees without calling onSize). */
	bool requestZoomFactor (double factor);
	/** The panel in window pixels. The window itself has the host's size:
	    the panel is the largest of its aspect that fits, centred, with the
	    panel's background around it. */
	Steinberg::ViewRect getPanelSize () const { return rectFor (zoom); }

	//--- IPlugView
	Steinberg::tresult PLUGIN_API isPlatformTypeSupported (Steinberg::FIDString type) override;
	Steinberg::tresult PLUGIN_API attached (void* parent, Steinberg::FIDString type) override;
	Steinberg::tresult PLUGIN_API removed () override;
	Steinberg::tresult PLUGIN_API getSize (Steinberg::ViewRect* size) override;
	Steinberg::tresult PLUGIN_API onSize (Steinberg::ViewRect* newSize) override;
	Steinberg::tresult PLUGIN_API canResize () override
	{
		return maxZoom > minZoom ? Steinberg::kResultTrue : Steinberg::kResultFalse;
	}
	Steinberg::tresult PLUGIN_API checkSizeConstraint (Steinberg::ViewRect* rect) override;

	//--- IPlugViewContentScaleSupport
	Steinberg::tresult PLUGIN_API setContentScaleFactor (ScaleFactor factor) override;

	//--- VSTGUIEditorInterface: the embedding window resized the frame's window
	bool onWindowResized (int width, int height) override;

	//--- IParameterFinder: the parameter under a point of the window (pixels)
	Steinberg::tresult PLUGIN_API findParameter (Steinberg::int32 xPos, Steinberg::int32 yPos,
	                                             Steinberg::Vst::ParamID& resultTag) override;

	//--- IControlListener / IController
	void valueChanged (CControl* control) override;
	void controlBeginEdit (CControl* control) override;
	void controlEndEdit (CControl* control) override;
	CView* createView (const UIAttributes& attributes, const IUIDescription* description) override;
	CView* verifyView (CView* view, const UIAttributes& attributes,
	                   const IUIDescription* description) override;
	IController* createSubController (UTF8StringPtr name, const IUIDescription* description) override;

	//--- parameter changes from the host
	void PLUGIN_API update (Steinberg::FUnknown* changedUnknown, Steinberg::int32 message) override;

	OBJ_METHODS (VST3Editor, Steinberg::Vst::EditorView)
	DEFINE_INTERFACES
	DEF_INTERFACE (Steinberg::IPlugViewContentScaleSupport)
	DEF_INTERFACE (Steinberg::Vst::IParameterFinder)
	END_DEFINE_INTERFACES (Steinberg::Vst::EditorView)
	REFCOUNT_METHODS (Steinberg::Vst::EditorView)

protected:
	~VST3Editor () override;

private:
	void applyFocusDrawing ();
	struct Binding
	{
		Steinberg::Vst::Parameter* parameter;
		std::vector<CControl*> controls;
	};
	void bindControls (CView* view);
	void unbindControls ();
	void updateControl (CControl* control, Steinberg::Vst::Parameter* parameter);
	Steinberg::Vst::Parameter* parameterFor (CControl* control) const;
	Steinberg::ViewRect rectFor (double zoomFactor) const;
	Steinberg::int32 heightForWidth (Steinberg::int32 width) const;
	double clampZoom (double factor) const;
	/** The zoom whose size fits into width x height with the aspect kept. */
	double zoomFitting (Steinberg::int32 width, Steinberg::int32 height) const;
	void changeZoom (double factor);
	/** The host's window is width x height pixels: the panel fits it. */
	void takeHostSize (Steinberg::int32 width, Steinberg::int32 height);
	/** The window covers the host's size, the panel sits in its middle. */
	void layoutFrame ();
	/** The content scale changed: the host is asked for the panel's new size. */
	void rescale (double scale);
	/** Takes the system's scale for the window when the host gave none. */
	void followSystemScale (double scale);
	/** Asks the host for size; false when it refused or was already being asked. */
	bool askHost (Steinberg::ViewRect size);

	std::unique_ptr<UIDescription> description;
	std::string templateName;
	VST3EditorDelegate* delegate{nullptr};
	CFrame* frame{nullptr};
	CPoint templateSize;
	std::map<Steinberg::Vst::ParamID, Binding> bindings;
	double contentScale{1.};
	// Set once the host gave a content scale: from then on it rules, not the system.
	bool hostGaveScale{false};
	double zoom{1.};
	double minZoom{1.};
	double maxZoom{1.};
	// The window's size as the host last gave it (or the panel's own, before).
	Steinberg::ViewRect hostRect;
	// Inside IPlugFrame::resizeView, and whether the host called onSize there.
	bool askingHost{false};
	bool hostAnswered{false};
	bool valid{false};
};

} // namespace VSTGUI
