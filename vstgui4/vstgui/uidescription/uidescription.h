//------------------------------------------------------------------------
// A UI description file (VSTGUI's JSON format): bitmaps, fonts, colours,
// gradients, control tags and templates, and the views built from them.
//------------------------------------------------------------------------
#pragma once

#include "icontroller.h"
#include "iuidescription.h"
#include <map>
#include <memory>

namespace VSTGUI
{

class CView;
struct UINode;

class UIDescription : public IUIDescription
{
public:
	/** fileName is relative to the toolkit's resources folder, or an absolute path. */
	explicit UIDescription (const std::string& fileName);
	~UIDescription () override;

	/** Reads and checks the whole file; false (with a message on stderr) when it is
	    missing, malformed, or names a resource that does not exist. */
	bool parse ();
	/** Parses text instead of the file (tests, fuzzing). */
	bool parseText (const std::string& text);
	/** The last failure, empty after a success. */
	const std::string& getError () const { return error; }

	/** Builds the template's views; null (with a message) on an unknown class, a bad
	    attribute value or a missing template. The caller owns the returned view. */
	CView* createView (const std::string& templateName, IController* controller) const;
	bool hasTemplate (const std::string& name) const;
	/** The template's size attribute. */
	bool getTemplateSize (const std::string& name, CPoint& size) const;
	/** Another point attribute of the template ("minSize", "maxSize"). */
	bool getTemplatePoint (const std::string& name, const std::string& attribute, CPoint& point) const;
	/** A named set of settings of the "custom" section (as "FocusDrawing"),
	    or null. */
	const UIAttributes* getCustomAttributes (const std::string& name) const;
	/** The attributes the view's creators write back. */
	bool getViewAttributes (CView* view, UIAttributes& attributes) const;

	CBitmap* getBitmap (const std::string& name) const override;
	CFontRef getFont (const std::string& name) const override;
	bool getColor (const std::string& name, CColor& color) const override;
	CGradient* getGradient (const std::string& name) const override;
	int32_t getTagForName (const std::string& name) const override;
	bool lookupBitmapName (const CBitmap* bitmap, std::string& name) const override;
	bool lookupFontName (const CFontRef font, std::string& name) const override;
	bool lookupColorName (const CColor& color, std::string& name) const override;
	bool lookupGradientName (const CGradient* gradient, std::string& name) const override;
	bool lookupControlTagName (int32_t tag, std::string& name) const override;

private:
	bool fail (const std::string& message) const;
	bool readResources (const UINode& root);
	CView* createViewFromNode (const std::string& className, const UINode& node, IController* controller,
	                           int depth) const;

	std::string fileName;
	mutable std::string error;
	std::unique_ptr<UINode> root;
	std::map<std::string, SharedPointer<CBitmap>> bitmaps;
	std::map<std::string, SharedPointer<CFontDesc>> fonts;
	std::map<std::string, CColor> colors;
	std::map<std::string, SharedPointer<CGradient>> gradients;
	std::map<std::string, int32_t> controlTags;
	std::map<std::string, const UINode*> templates;
	std::map<std::string, UIAttributes> custom;
};

} // namespace VSTGUI
