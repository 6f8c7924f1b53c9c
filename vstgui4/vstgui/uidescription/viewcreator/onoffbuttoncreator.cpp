/*
 * Creates COnOffButton objects with an empty rectangle and adds no attributes of its own, leaving
 * those to the CControl base.
 */
#include "onoffbuttoncreator.h"
#include "../../lib/controls/cbuttons.h"

namespace VSTGUI
{
namespace UIViewCreator
{

OnOffButtonCreator::OnOffButtonCreator () : TableCreator ("COnOffButton", "CControl", {}) {}

CView* OnOffButtonCreator::create (const UIAttributes&, const IUIDescription*) const
{
	return new COnOffButton (CRect ());
}

} // namespace UIViewCreator
} // namespace VSTGUI
