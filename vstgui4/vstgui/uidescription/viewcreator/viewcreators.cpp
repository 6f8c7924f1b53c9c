/*
 * Turns booleans, colours and bitmaps into attribute text and registers the standard creators with
 * a view factory.
 */
#include "viewcreators.h"
#include "../uiviewfactory.h"
#include "gradientviewcreator.h"
#include "onoffbuttoncreator.h"
#include "paramdisplaycreator.h"
#include "slidercreator.h"
#include "viewcontainercreator.h"
#include "viewcreator.h"
#include <initializer_list>

namespace VSTGUI
{
namespace UIViewCreator
{

std::string boolToString (bool b)
{
	return b ? "true" : "false";
}

// A name from the description wins over the raw value, so the text keeps pointing to the shared
// colour.
std::string colorToString (const CColor& c, const IUIDescription* d)
{
	std::string name;
	if (d && d->lookupColorName (c, name))
		return name;
	return c.toString ();
}

// A bitmap can be written only by name, so no bitmap, no description or no known name gives an
// empty string.
std::string bitmapToString (const CBitmap* b, const IUIDescription* d)
{
	std::string name;
	if (b && d && d->lookupBitmapName (b, name))
		return name;
	return {};
}

void registerStandardCreators (UIViewFactory& factory)
{
	// Static objects are built on the first call and last until the program ends, so the
	// references passed to the factory stay valid. A new creator needs an object here and an entry
	// in the list below.
	static const ViewCreator view;
	static const ViewContainerCreator container;
	static const ControlCreator control;
	static const ParamDisplayCreator paramDisplay;
	static const TextLabelCreator textLabel;
	static const TextEditCreator textEdit;
	static const OnOffButtonCreator onOffButton;
	static const SliderCreator slider;
	static const GradientViewCreator gradientView;
	for (const IViewCreator* c :
	     std::initializer_list<const IViewCreator*>{&view, &container, &control, &paramDisplay, &textLabel,
	                                                &textEdit, &onOffButton, &slider, &gradientView})
		factory.registerCreator (*c);
}

} // namespace UIViewCreator
} // namespace VSTGUI
