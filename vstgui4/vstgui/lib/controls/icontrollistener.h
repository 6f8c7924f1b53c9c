/*
 * Callback interface through which a control reports value changes, modifier clicks, edits and tag
 * changes. Only valueChanged must be implemented; the other callbacks do nothing by default, and
 * controlModifierClicked returns 0.
 */
#pragma once

#include "../cbuttonstate.h"

namespace VSTGUI
{

class CControl;

class IControlListener
{
public:
	virtual ~IControlListener () = default;
	virtual void valueChanged (CControl* control) = 0;
	virtual int32_t controlModifierClicked (CControl* /*control*/, CButtonState /*button*/) { return 0; }
	virtual void controlBeginEdit (CControl* /*control*/) {}
	virtual void controlEndEdit (CControl* /*control*/) {}
	virtual void controlTagWillChange (CControl* /*control*/) {}
	virtual void controlTagDidChange (CControl* /*control*/) {}
};

} // namespace VSTGUI
