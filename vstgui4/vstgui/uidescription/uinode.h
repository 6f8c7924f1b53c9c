//------------------------------------------------------------------------
// A JSON document as a tree that keeps members in file order, duplicate
// names included (a template's children are keyed by their class names).
//------------------------------------------------------------------------
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace VSTGUI
{

struct UINode
{
	enum class Type
	{
		kNull,
		kString,
		kNumber,
		kBool,
		kObject,
		kArray
	};
	Type type{Type::kNull};
	/** The member's name in its object (empty for array items and the root). */
	std::string key;
	/** Strings and the text of numbers and booleans. */
	std::string text;
	/** Objects: members in order; arrays: items. */
	std::vector<UINode> members;

	const UINode* find (const std::string& name) const
	{
		for (const UINode& m : members)
			if (m.key == name)
				return &m;
		return nullptr;
	}
	bool isObject () const { return type == Type::kObject; }
	bool isString () const { return type == Type::kString; }

	/** Parses JSON text; false with a message on malformed or too deeply nested input. */
	static bool parse (const std::string& json, UINode& result, std::string& error);
};

} // namespace VSTGUI
