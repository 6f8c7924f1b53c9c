/*
 * Turns JSON text into a UINode tree by answering the parser's SAX events, without building the
 * library's own document. UINode::parse resets the result, gives it to a TreeBuilder as the root
 * and runs the parser. Value events fill leaf nodes, while open and close push and pop the stack
 * whose top receives the next member. An event that returns false stops the parse, and the partial
 * tree is then dropped.
 */
#include "uinode.h"
#include <nlohmann/json.hpp>

namespace VSTGUI
{

namespace
{

// Deeper nesting than any real description is refused: the tree's own
// destruction is recursive.
constexpr size_t kMaxDepth = 64;

// stack holds the containers still open, outermost first. Its raw pointers survive the growth of
// the members vectors because a node gains members only while it is on top, when its earlier
// children are already closed and popped.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json>
{
public:
	explicit TreeBuilder (UINode& root) : root (root) {}

	bool null () override { return value (UINode::Type::kNull, "null"); }
	bool boolean (bool b) override { return value (UINode::Type::kBool, b ? "true" : "false"); }
	bool number_integer (number_integer_t n) override
	{
		return value (UINode::Type::kNumber, std::to_string (n));
	}
	bool number_unsigned (number_unsigned_t n) override
	{
		return value (UINode::Type::kNumber, std::to_string (n));
	}
	// Keeps the number as the file spells it, so 0.10 stays "0.10" instead of passing through a
	// double.
	bool number_float (number_float_t, const string_t& s) override
	{
		return value (UINode::Type::kNumber, s);
	}
	bool string (string_t& s) override { return value (UINode::Type::kString, s); }
	bool binary (binary_t&) override { return false; }
	bool start_object (std::size_t) override { return open (UINode::Type::kObject); }
	bool end_object () override { return close (); }
	bool start_array (std::size_t) override { return open (UINode::Type::kArray); }
	bool end_array () override { return close (); }
	bool key (string_t& k) override
	{
		pendingKey = k;
		return true;
	}
	bool parse_error (std::size_t position, const std::string&,
	                  const nlohmann::detail::exception& ex) override
	{
		error = "malformed JSON at byte " + std::to_string (position) + ": " + ex.what ();
		return false;
	}

	std::string error;

private:
	UINode* place ()
	{
		if (stack.empty ())
		{
			if (rootSet)
				return nullptr;
			rootSet = true;
			return &root;
		}
		UINode* parent = stack.back ();
		parent->members.emplace_back ();
		// In {"a": [1, 2]} the array takes the key "a" and the two numbers get empty keys.
		parent->members.back ().key = parent->type == UINode::Type::kObject ? pendingKey : std::string ();
		pendingKey.clear ();
		return &parent->members.back ();
	}
	bool value (UINode::Type type, std::string text)
	{
		UINode* node = place ();
		if (!node)
			return false;
		node->type = type;
		node->text = std::move (text);
		return true;
	}
	bool open (UINode::Type type)
	{
		// Up to 64 containers may be open at once; the 65th is refused before a node is added for
		// it.
		if (stack.size () >= kMaxDepth)
		{
			error = "nesting deeper than " + std::to_string (kMaxDepth) + " levels";
			return false;
		}
		UINode* node = place ();
		if (!node)
			return false;
		node->type = type;
		stack.push_back (node);
		return true;
	}
	bool close ()
	{
		if (stack.empty ())
			return false;
		stack.pop_back ();
		return true;
	}

	UINode& root;
	std::vector<UINode*> stack;
	std::string pendingKey;
	bool rootSet{false};
};

} // namespace

bool UINode::parse (const std::string& json, UINode& result, std::string& error)
{
	result = UINode{};
	TreeBuilder builder (result);
	bool ok = false;
	try
	{
		ok = nlohmann::json::sax_parse (json, &builder);
	}
	catch (const std::exception& e)
	{
		builder.error = e.what ();
		ok = false;
	}
	if (!ok)
	{
		// An event may refuse without leaving a message, as binary does, so a general text covers
		// that case.
		error = builder.error.empty () ? "malformed JSON" : builder.error;
		result = UINode{};
	}
	return ok;
}

} // namespace VSTGUI
