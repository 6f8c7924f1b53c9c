/*
 * Reports what happens to a view (size, attachment, focus, deletion) through callbacks that are
 * handed the view. IViewListener leaves all six to the implementer.
 */
#pragma once

#include "crect.h"

namespace VSTGUI
{

class CView;

class IViewListener
{
public:
	// Lets a listener be deleted through a pointer to this interface.
	virtual ~IViewListener () = default;
	virtual void viewSizeChanged (CView* view, const CRect& oldSize) = 0;
	virtual void viewAttached (CView* view) = 0;
	virtual void viewRemoved (CView* view) = 0;
	virtual void viewLostFocus (CView* view) = 0;
	virtual void viewTookFocus (CView* view) = 0;
	virtual void viewWillDelete (CView* view) = 0;
};

/** Does nothing; derive and override what you need. */
class ViewListenerAdapter : public IViewListener
{
public:
	void viewSizeChanged (CView*, const CRect&) override {}
	void viewAttached (CView*) override {}
	void viewRemoved (CView*) override {}
	void viewLostFocus (CView*) override {}
	void viewTookFocus (CView*) override {}
	void viewWillDelete (CView*) override {}
};

} // namespace VSTGUI
