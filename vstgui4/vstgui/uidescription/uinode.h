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
	/** Strings and the text of numbers and booleans. */
	std::string text;
	/** Objects: members in order; arrays: items with empty names. */
	std::vector<std::pair<std::string, UINode>> members;

	const UINode* find (const std::string& name) const
	{
		for (const auto& [n, v] : members)
			if (n == name)
				return &v;
		return nullptr;
	}
	bool isObject () const { return type == Type::kObject; }
	bool isString () const { return type == Type::kString; }

	/** Parses JSON text; false with a message on malformed or too deeply nested input. */
	static bool parse (const std::string& json, UINode& result, std::string& error);
};

} // namespace VSTGUI
