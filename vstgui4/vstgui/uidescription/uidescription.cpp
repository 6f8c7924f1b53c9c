/*
 * Loads a UI description file into tables of named resources and builds view trees from its
 * templates. parse reads the file and registers the bundled fonts, then parseText builds the node
 * tree and readResources fills the tables from it. createView walks a template's nodes
 * recursively, asking the controller for custom views, tags and listeners and the view factory for
 * the rest. The templates table points into the node tree, so the tree must live as long as the
 * table is used. Failures go through fail, which records and prints the message.
 */
#include "uidescription.h"
#include "../lib/controls/ccontrol.h"
#include "../lib/cviewcontainer.h"
#include "../lib/platform/iplatformfactory.h"
#include "../lib/vstguiinit.h"
#include "uinode.h"
#include "uiviewfactory.h"
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace VSTGUI
{

namespace
{

// Larger files than this are not UI descriptions.
constexpr std::uintmax_t kMaxFileSize = 8 * 1024 * 1024;
// Views nested deeper than this are refused.
constexpr int kMaxViewDepth = 32;

// Going through u8string makes the path read the bytes as UTF-8; a plain narrow string would be
// taken in the platform's own encoding, which may differ.
std::filesystem::path pathFromUtf8 (const std::string& s)
{
	return std::filesystem::path (std::u8string (s.begin (), s.end ()));
}

struct NamedColor
{
	const char* name;
	CColor color;
};
// Built-in names that getColor and lookupColorName try only after the file's own colours.
constexpr NamedColor kStandardColors[] = {
    {"~ BlackCColor", kBlackCColor},     {"~ WhiteCColor", kWhiteCColor},
    {"~ GreyCColor", kGreyCColor},       {"~ RedCColor", kRedCColor},
    {"~ GreenCColor", kGreenCColor},     {"~ BlueCColor", kBlueCColor},
    {"~ YellowCColor", kYellowCColor},   {"~ CyanCColor", kCyanCColor},
    {"~ MagentaCColor", kMagentaCColor}, {"~ TransparentCColor", kTransparentCColor},
};

/** The font files in the resources folder, registered privately (the back end
    takes each file once). */
void registerBundleFonts ()
{
	const std::string& folder = getResourceFolder ();
	if (folder.empty ())
		return;
	std::error_code ec;
	std::vector<std::filesystem::path> files;
	// With the error code, a folder that cannot be opened gives an empty loop instead of an
	// exception.
	for (const auto& entry : std::filesystem::directory_iterator (pathFromUtf8 (folder), ec))
	{
		const auto ext = entry.path ().extension ().string ();
		if (ext == ".ttf" || ext == ".otf")
			files.push_back (entry.path ());
	}
	// Directory order is unspecified; sorting makes the registration order the same on each run.
	std::sort (files.begin (), files.end ());
	for (const auto& f : files)
	{
		const auto u8 = f.u8string ();
		getPlatformFactory ().registerFontFile (std::string (u8.begin (), u8.end ()));
	}
}

UIAttributes attributesOf (const UINode& node)
{
	UIAttributes attributes;
	if (const UINode* a = node.find ("attributes"); a && a->isObject ())
		for (const UINode& value : a->members)
			attributes.setAttribute (value.key, value.text);
	return attributes;
}

} // namespace

UIDescription::UIDescription (const std::string& fileName) : fileName (fileName) {}

UIDescription::~UIDescription () = default;

// Returns false so that a bool method can end with "return fail (...)"; the view builders ignore
// the result and return null themselves.
bool UIDescription::fail (const std::string& message) const
{
	error = message;
	std::fprintf (stderr, "vstgui: %s: %s\n", fileName.c_str (), message.c_str ());
	return false;
}

bool UIDescription::parse ()
{
	std::filesystem::path path = pathFromUtf8 (fileName);
	// A relative name is taken from the resource folder when one is set, otherwise from the
	// current directory; an absolute path is used as it is.
	if (path.is_relative () && !getResourceFolder ().empty ())
		path = pathFromUtf8 (getResourceFolder ()) / path;
	std::error_code ec;
	// The size is checked before reading, so a file above 8 MiB (8388608 bytes) is never loaded
	// into memory.
	const auto size = std::filesystem::file_size (path, ec);
	if (ec)
		return fail ("cannot read the file");
	if (size > kMaxFileSize)
		return fail ("the file is too large");
	std::ifstream in (path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf ();
	if (!in.good () && !in.eof ())
		return fail ("cannot read the file");
	// Done before the text is parsed, so that the font files are registered by the time the
	// description's fonts are created.
	registerBundleFonts ();
	return parseText (text.str ());
}

bool UIDescription::parseText (const std::string& text)
{
	error.clear ();
	bitmaps.clear ();
	fonts.clear ();
	colors.clear ();
	gradients.clear ();
	controlTags.clear ();
	// These entries point into the old tree, so they must go before root is replaced below.
	templates.clear ();
	auto node = std::make_unique<UINode> ();
	std::string parseError;
	if (!UINode::parse (text, *node, parseError))
		return fail (parseError);
	root = std::move (node);
	const UINode* description = root->find ("vstgui-ui-description");
	if (!description || !description->isObject ())
		return fail ("no \"vstgui-ui-description\" object");
	if (!readResources (*description))
	{
		// Dropping the tree leaves no dangling template pointers: readResources fills templates
		// last, after its final point of failure.
		root.reset ();
		return false;
	}
	return true;
}

// Each section is optional, but one bad bitmap, colour, font, gradient or tag fails the whole
// description. The order matters: gradients look up colours, and templates must stay last.
bool UIDescription::readResources (const UINode& d)
{
	if (const UINode* section = d.find ("bitmaps"); section && section->isObject ())
		for (const UINode& entry : section->members)
		{
			const std::string& name = entry.key;
			const UINode* path = entry.find ("path");
			if (!path || !path->isString ())
				return fail ("bitmap \"" + name + "\" has no path");
			auto bitmap = owned (new CBitmap (CResourceDescription (path->text.c_str ())));
			// Bitmaps load here rather than on first use, so a missing image is reported while
			// parsing.
			if (!bitmap->isLoaded ())
				return fail ("bitmap \"" + name + "\": cannot load " + path->text);
			bitmaps[name] = bitmap;
		}

	if (const UINode* section = d.find ("colors"); section && section->isObject ())
	{
		// Colours may name other colours; resolve in file order after the literal ones.
		std::vector<std::pair<std::string, std::string>> byName;
		for (const UINode& entry : section->members)
		{
			const std::string& name = entry.key;
			CColor c;
			if (CColor::fromString (entry.text, c))
				colors[name] = c;
			else
				byName.emplace_back (name, entry.text);
		}
		for (const auto& [name, other] : byName)
		{
			CColor c;
			// If "a" names "b" and "b" is a literal, their order is free. If "b" itself names "c",
			// then "b" must stand before "a", or it is not yet in the table here.
			if (!getColor (other, c))
				return fail ("colour \"" + name + "\" has a bad value \"" + other + "\"");
			colors[name] = c;
		}
	}

	// Editor settings: each entry holds its values under "attributes".
	if (const UINode* section = d.find ("custom"); section && section->isObject ())
		for (const UINode& entry : section->members)
			if (const UINode* attributes = entry.find ("attributes"); attributes && attributes->isObject ())
			{
				UIAttributes& a = custom[entry.key];
				for (const UINode& value : attributes->members)
					if (value.isString ())
						a.setAttribute (value.key, value.text);
			}

	if (const UINode* section = d.find ("fonts"); section && section->isObject ())
		for (const UINode& entry : section->members)
		{
			const std::string& name = entry.key;
			const UINode* family = entry.find ("font-name");
			const UINode* sizeNode = entry.find ("size");
			// Stays 12 when the entry gives no size; a size of "0", "-3" or "big" is refused.
			double size = 12;
			if (!family || (sizeNode && (!UIAttributes::stringToDouble (sizeNode->text, size) || size <= 0)))
				return fail ("font \"" + name + "\" needs a font-name and a positive size");
			int32_t style = kNormalFace;
			auto flag = [&] (const char* key, int32_t bit)
			{
				if (const UINode* n = entry.find (key); n && n->text == "true")
					style |= bit;
			};
			flag ("bold", kBoldFace);
			flag ("italic", kItalicFace);
			flag ("underline", kUnderlineFace);
			flag ("strike-through", kStrikethroughFace);
			fonts[name] = owned (new CFontDesc (family->text, size, style));
		}

	if (const UINode* section = d.find ("gradients"); section && section->isObject ())
		for (const UINode& entry : section->members)
		{
			const std::string& name = entry.key;
			auto gradient = owned (new CGradient);
			for (const UINode& stop : entry.members)
			{
				const UINode* rgba = stop.find ("rgba");
				const UINode* start = stop.find ("start");
				CColor c;
				double s = 0;
				// A stop's colour may be a literal or a name, since getColor takes both; the key
				// of the stop is not used.
				if (!rgba || !start || !getColor (rgba->text, c) ||
				    !UIAttributes::stringToDouble (start->text, s))
					return fail ("gradient \"" + name + "\" has a bad colour stop");
				gradient->addColorStop (s, c);
			}
			gradients[name] = gradient;
		}

	if (const UINode* section = d.find ("control-tags"); section && section->isObject ())
		for (const UINode& entry : section->members)
		{
			const std::string& name = entry.key;
			int32_t tag = 0;
			if (!UIAttributes::stringToInteger (entry.text, tag))
				return fail ("control tag \"" + name + "\" is not a number");
			controlTags[name] = tag;
		}

	if (const UINode* section = d.find ("templates"); section && section->isObject ())
		for (const UINode& entry : section->members)
			templates[entry.key] = &entry;
	// The templates are kept as pointers and not checked here, so a fault inside one shows only
	// when createView builds it.
	return true;
}

bool UIDescription::hasTemplate (const std::string& name) const
{
	return templates.count (name) != 0;
}

bool UIDescription::getTemplateSize (const std::string& name, CPoint& size) const
{
	return getTemplatePoint (name, "size", size);
}

// False for an unknown template, a missing attribute or malformed text; point then keeps its
// value.
bool UIDescription::getTemplatePoint (const std::string& name, const std::string& attribute,
                                      CPoint& point) const
{
	auto it = templates.find (name);
	if (it == templates.end ())
		return false;
	const UIAttributes attributes = attributesOf (*it->second);
	const std::string* s = attributes.getAttributeValue (attribute);
	return s && UIAttributes::stringToPoint (*s, point);
}

CView* UIDescription::createView (const std::string& templateName, IController* controller) const
{
	auto it = templates.find (templateName);
	if (it == templates.end ())
	{
		fail ("no template \"" + templateName + "\"");
		return nullptr;
	}
	const UIAttributes attributes = attributesOf (*it->second);
	const std::string* className = attributes.getAttributeValue ("class");
	return createViewFromNode (className ? *className : "CViewContainer", *it->second, controller, 0);
}

// Builds one view and, by recursion, its children. Until the end the sub-controller belongs to
// this call, so the failure paths after its creation must delete it.
CView* UIDescription::createViewFromNode (const std::string& className, const UINode& node,
                                          IController* controller, int depth) const
{
	// The template itself is depth 0, so a view at depth 32 is still built and one at 33 is
	// refused.
	if (depth > kMaxViewDepth)
	{
		fail ("views nested too deeply");
		return nullptr;
	}
	if (!node.isObject ())
	{
		fail ("view \"" + className + "\" is not an object");
		return nullptr;
	}
	UIAttributes attributes = attributesOf (node);
	// The class comes from the caller: for a child it is the node's key, which replaces any
	// "class" among its own attributes.
	attributes.setAttribute ("class", className);

	// A sub-controller takes over for this view and everything below it.
	IController* subController = nullptr;
	// The enclosing controller is asked; if it returns null, it stays in charge of this part of
	// the tree.
	if (const std::string* name = attributes.getAttributeValue ("sub-controller"); name && controller)
		subController = controller->createSubController (name->c_str (), this);
	IController* scope = subController ? subController : controller;

	CView* view = nullptr;
	// Code gets the first chance at a custom view. If it declines with null, the factory builds
	// the view from its class below.
	if (attributes.hasAttribute ("custom-view-name") && scope)
		view = scope->createView (attributes, this);
	if (!view)
	{
		std::string why;
		view = UIViewFactory::instance ().createView (attributes, this, why);
		if (!view)
		{
			delete subController;
			fail (why);
			return nullptr;
		}
	}

	if (auto* control = dynamic_cast<CControl*> (view))
	{
		const std::string* tagName = attributes.getAttributeValue ("control-tag");
		// The control's present tag goes along as the fallback, which the default IController
		// returns unchanged.
		if (tagName && scope)
			control->setTag (scope->getTagForName (tagName->c_str (), control->getTag ()));
		// The listener is set even without a tag name; the controller then receives an empty
		// string.
		if (scope)
			control->setListener (scope->getControlListener (tagName ? tagName->c_str () : ""));
	}

	if (const UINode* children = node.find ("children"); children && children->isObject ())
	{
		auto* container = dynamic_cast<CViewContainer*> (view);
		// An empty "children" object is accepted on any view; only actual children require a
		// container.
		if (!container && !children->members.empty ())
		{
			view->forget ();
			delete subController;
			fail ("view \"" + className + "\" cannot hold children");
			return nullptr;
		}
		for (const UINode& childNode : children->members)
		{
			const std::string& childClass = childNode.key;
			// Children receive scope, not controller, so a sub-controller reaches everything below
			// this view.
			CView* child = createViewFromNode (childClass, childNode, scope, depth + 1);
			if (!child)
			{
				// One failed child abandons the whole tree. The view goes before the
				// sub-controller, because controls below it may still have that as their listener.
				view->forget ();
				delete subController;
				return nullptr;
			}
			container->addView (child);
		}
	}

	if (scope)
		view = scope->verifyView (view, attributes, this);
	// Attached only now, because verifyView may have returned a different view from the one built
	// above.
	if (subController && view)
		view->setAttribute (kCViewControllerAttribute, static_cast<IController*> (subController));
	return view;
}

bool UIDescription::getViewAttributes (CView* view, UIAttributes& attributes) const
{
	return UIViewFactory::instance ().getAttributesForView (view, this, attributes);
}

CBitmap* UIDescription::getBitmap (const std::string& name) const
{
	auto it = bitmaps.find (name);
	return it == bitmaps.end () ? nullptr : it->second.get ();
}

CFontRef UIDescription::getFont (const std::string& name) const
{
	// The file's fonts come first, so a description can redefine the two built-in names below.
	auto it = fonts.find (name);
	if (it != fonts.end ())
		return it->second;
	if (name == "~ SystemFont")
		return getSystemFont ();
	if (name == "~ NormalFont")
		return getNormalFont ();
	return nullptr;
}

const UIAttributes* UIDescription::getCustomAttributes (const std::string& name) const
{
	auto it = custom.find (name);
	return it == custom.end () ? nullptr : &it->second;
}

bool UIDescription::getColor (const std::string& name, CColor& color) const
{
	// Literals are tried first, so any attribute that takes a colour name also takes a colour
	// value. Then come the file's colours, which can override a standard one of the same name.
	if (CColor::fromString (name, color))
		return true;
	auto it = colors.find (name);
	if (it != colors.end ())
	{
		color = it->second;
		return true;
	}
	for (const auto& c : kStandardColors)
		if (name == c.name)
		{
			color = c.color;
			return true;
		}
	return false;
}

CGradient* UIDescription::getGradient (const std::string& name) const
{
	auto it = gradients.find (name);
	return it == gradients.end () ? nullptr : it->second.get ();
}

int32_t UIDescription::getTagForName (const std::string& name) const
{
	auto it = controlTags.find (name);
	if (it != controlTags.end ())
		return it->second;
	// A name that is not in the table may be the number itself: "42" gives 42, while an unknown
	// word gives -1.
	int32_t tag = -1;
	return UIAttributes::stringToInteger (name, tag) ? tag : -1;
}

bool UIDescription::lookupBitmapName (const CBitmap* bitmap, std::string& name) const
{
	// Bitmaps match by identity: another object loaded from the same image is not found.
	for (const auto& [n, b] : bitmaps)
		if (b.get () == bitmap)
		{
			name = n;
			return true;
		}
	return false;
}

bool UIDescription::lookupFontName (const CFontRef font, std::string& name) const
{
	for (const auto& [n, f] : fonts)
		if (f.get () == font || (font && *f == *font))
		{
			name = n;
			return true;
		}
	return false;
}

bool UIDescription::lookupColorName (const CColor& color, std::string& name) const
{
	// Compared by value, so when two names share a colour the first one met is returned, which may
	// not be the name the view was written with.
	for (const auto& [n, c] : colors)
		if (c == color)
		{
			name = n;
			return true;
		}
	for (const auto& c : kStandardColors)
		if (c.color == color)
		{
			name = c.name;
			return true;
		}
	return false;
}

bool UIDescription::lookupGradientName (const CGradient* gradient, std::string& name) const
{
	for (const auto& [n, g] : gradients)
		if (g.get () == gradient)
		{
			name = n;
			return true;
		}
	return false;
}

bool UIDescription::lookupControlTagName (int32_t tag, std::string& name) const
{
	// As with colours, tags shared by several names give the first match.
	for (const auto& [n, t] : controlTags)
		if (t == tag)
		{
			name = n;
			return true;
		}
	return false;
}

} // namespace VSTGUI
