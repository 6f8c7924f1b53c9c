//------------------------------------------------------------------------
// PlugAboutController: shows the version line in the about area's label
// while the about button is on.
//------------------------------------------------------------------------
#pragma once

#include "vstgui/lib/controls/cbuttons.h"
#include "vstgui/lib/controls/ctextlabel.h"
#include "vstgui/lib/iviewlistener.h"
#include "vstgui/uidescription/icontroller.h"
#include <cmath>
#include <string>

namespace NQ
{

/** The folder name of the module's architecture, which the version line names. */
#if defined(_WIN32)
inline constexpr const char* kAboutPlatformText = "x86_64-win";
#else
inline constexpr const char* kAboutPlatformText = "x86_64-linux";
#endif

// Listens for the deletion of both views as well as for the button's value, so neither pointer is
// used after its view is gone.
template <class ControllerType>
class PlugAboutController : public VSTGUI::IController, public VSTGUI::ViewListenerAdapter
{
public:
	PlugAboutController () = default;
	PlugAboutController (const PlugAboutController&) = delete;
	PlugAboutController& operator= (const PlugAboutController&) = delete;

	// Views still alive here would go on calling a deleted listener, so each is let go through the
	// same path as a view that is deleted first.
	~PlugAboutController () override
	{
		if (label)
			viewWillDelete (label);
		if (button)
			viewWillDelete (button);
	}

	//--- IControlListener
	void valueChanged (VSTGUI::CControl* control) override
	{
		if (!button || control != button)
			return;
		// A value that is not a number counts as off.
		const float value = button->getValue ();
		std::string line;
		// With the button off, line stays empty, and setting it below clears the label.
		if (!std::isnan (value) && value != 0.f)
			line = versionText + ", " + formatText + " " + platformText;
		if (label)
			label->setText (VSTGUI::UTF8String (line));
	}

	//--- IController
	VSTGUI::CView* verifyView (VSTGUI::CView* view, const VSTGUI::UIAttributes& /*attributes*/,
	                           const VSTGUI::IUIDescription* /*description*/) override
	{
		if (auto* l = dynamic_cast<VSTGUI::CTextLabel*> (view))
		{
			label = l;
			label->registerViewListener (this);
			label->setText ("");
		}
		if (auto* b = dynamic_cast<VSTGUI::COnOffButton*> (view))
		{
			button = b;
			button->registerControlListener (this);
			button->registerViewListener (this);
			// Brings the label in line with the button's starting value. The button pointer must
			// be set by now, since valueChanged ignores other controls; a label not met yet is
			// skipped.
			valueChanged (button);
		}
		return view;
	}

	//--- IViewListener
	void viewWillDelete (VSTGUI::CView* view) override
	{
		if (label && view == label)
		{
			label->unregisterViewListener (this);
			label = nullptr;
		}
		// Both registrations made in verifyView are undone before the pointer is cleared, so a
		// second call for the same view does nothing.
		if (button && view == button)
		{
			button->unregisterControlListener (this);
			button->unregisterViewListener (this);
			button = nullptr;
		}
	}

private:
	// Neither view is owned: both pointers are null until verifyView meets the view, and again
	// once it is deleted.
	VSTGUI::COnOffButton* button{nullptr};
	VSTGUI::CTextLabel* label{nullptr};
	const std::string versionText{"1.0.0"};
	const std::string formatText{"VST3"};
	const std::string platformText{kAboutPlatformText};
};

} // namespace NQ
