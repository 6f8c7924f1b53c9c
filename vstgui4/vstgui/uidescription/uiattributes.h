//------------------------------------------------------------------------
// The attributes of one view in a UI description: names and text values,
// in file order, with parsers for the value types.
//------------------------------------------------------------------------
#pragma once

#include "../lib/crect.h"
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace VSTGUI
{

// A linear list rather than a map, because file order matters and lookups simply scan it. Names
// are unique, since setAttribute is the only way to add one.
class UIAttributes
{
public:
	bool hasAttribute (const std::string& name) const { return getAttributeValue (name) != nullptr; }
	// Null when the name is absent, which differs from an attribute with empty text. The pointer
	// leads into the list, so do not keep it across setAttribute or removeAttribute.
	const std::string* getAttributeValue (const std::string& name) const;
	void setAttribute (const std::string& name, const std::string& value);
	void removeAttribute (const std::string& name);
	const std::vector<std::pair<std::string, std::string>>& all () const { return values; }

	// The parsers leave their output argument untouched when they return false.
	static bool stringToPoint (const std::string& text, CPoint& p);
	static std::string pointToString (const CPoint& p);
	static bool stringToDouble (const std::string& text, double& d);
	static std::string doubleToString (double d);
	static bool stringToBool (const std::string& text, bool& b);
	static bool stringToInteger (const std::string& text, int32_t& i);

private:
	std::vector<std::pair<std::string, std::string>> values;
};

using StringList = std::vector<std::string>;
using ConstStringPtrList = std::vector<const std::string*>;

} // namespace VSTGUI
