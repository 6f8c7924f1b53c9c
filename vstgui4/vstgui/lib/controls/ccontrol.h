//------------------------------------------------------------------------
// A view with a value: a tag that binds it, a range, a default, and
// listeners told of edits.
//------------------------------------------------------------------------
#pragma once

#include "../cview.h"
#include "icontrollistener.h"
#include <functional>
#include <string>

namespace VSTGUI
{

class CVSTGUITimer;

class CControl : public CView
{
public:
	CControl (const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1,
	          CBitmap* background = nullptr);
	/** A copy takes the value, range, tag and listener; no additional listeners, no gesture. */
	CControl (const CControl& other);
	~CControl () noexcept override;

	virtual void setValue (float val);
	float getValue () const { return value; }
	virtual void setValueNormalized (float val);
	float getValueNormalized () const;
	virtual void setMin (float val) { vmin = val; }
	float getMin () const { return vmin; }
	virtual void setMax (float val) { vmax = val; }
	float getMax () const { return vmax; }
	float getRange () const { return vmax - vmin; }
	void setDefaultValue (float val) { defaultValue = val; }
	float getDefaultValue () const { return defaultValue; }
	void setWheelInc (float val) { wheelInc = val; }
	float getWheelInc () const { return wheelInc; }
	/** Keeps the value inside [min, max]. */
	virtual void bounceValue ();

	virtual void setTag (int32_t val);
	int32_t getTag () const { return tag; }
	void setListener (IControlListener* l) { listener = l; }
	IControlListener* getListener () const { return listener; }
	/** Additional listeners, told after the main one. */
	void registerControlListener (IControlListener* l);
	void unregisterControlListener (IControlListener* l);

	/** An edit gesture: begin, any number of value changes, end. Nested calls count. */
	virtual void beginEdit ();
	virtual void endEdit ();
	bool isEditing () const { return editing > 0; }
	/** Tells the listeners that the value changed. */
	virtual void valueChanged ();
	/** The default-value gesture: returns true (and sets the default) when buttons ask for it. */
	virtual bool checkDefaultValue (CButtonState button);

	bool isDirty () const override;
	void setDirty (bool val = true) override;

	bool removed (CView* parent) override;

	//--- what assistive technology reads and sets
	/** The value as text, and text as a value: the editor binding gives the
	    parameter's (its display string with unit, and its parsing). */
	using ValueToTextFunction = std::function<std::string (float value)>;
	using TextToValueFunction = std::function<bool (const std::string& text, float& value)>;
	void setAccessibleTextFunctions (ValueToTextFunction toText, TextToValueFunction fromText);
	/** The value as the user reads it; without a function, in per cent of the range. */
	std::string getValueText () const;
	std::string getValueText (float value) const;
	/** Takes text as a value field takes typed text: one edit (begin, the new
	    value, end) when the text reads; nothing changes when it does not. */
	virtual bool setValueFromText (const std::string& text);
	bool doAccessibleAction (int32_t part, AccessibleAction action, const std::string& text) override;

protected:
	/** Fills what every control shares: name, value, focus. */
	void describeControl (AccessibleRole role, AccessibleInfo& info) const;

	template <class F> void forEachListener (F f)
	{
		remember ();
		if (listener)
			f (listener);
		auto copy = subListeners;
		for (auto* l : copy)
			if (std::find (subListeners.begin (), subListeners.end (), l) != subListeners.end ())
				f (l);
		forget ();
	}

	IControlListener* listener;
	std::vector<IControlListener*> subListeners;
	int32_t tag;
	float value{0.f};
	float oldValue{1.f};
	float vmin{0.f};
	float vmax{1.f};
	float defaultValue{0.5f};
	float wheelInc{0.1f};
	int32_t editing{0};
	ValueToTextFunction valueToText;
	TextToValueFunction textToValue;
};

/** Wheel turns as one edit gesture: begun at the first step, ended after a pause. */
class CMouseWheelEditingSupport
{
public:
	virtual ~CMouseWheelEditingSupport () noexcept;

protected:
	void onMouseWheelEditing (CControl* control);
	void invalidMouseWheelEditTimer (CControl* control);

private:
	SharedPointer<CVSTGUITimer> wheelEditTimer;
	CControl* wheelEditControl{nullptr};
};

} // namespace VSTGUI
