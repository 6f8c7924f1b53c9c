/*
 * Reads and writes LV2 presets as bundles, folders that hold a manifest and Turtle files. Reading
 * needs serd: scanFolder passes each candidate folder to readBundle, which gathers the statements
 * of the manifest and of the files it names in one Graph, then takes each preset's state from its
 * state stream or else from its port values. Without serd, reading finds nothing, while writing
 * still works because it builds the Turtle text itself. write puts the same state into a preset
 * both ways, as stream and as ports, and swaps the finished folder into place by renaming.
 */
#include "lv2presetfile.h"
#include "presetlibrary.h"
#include "utf8text.h"

#include "lv2ports.h"
#include "lv2values.h"
#include "plugparamtable.h"

#include "public.sdk/source/common/memorystream.h"

#if NQ_HAVE_SERD
#include <serd/serd.h>
#endif

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace NQ::Lv2Presets
{

using namespace Steinberg;
namespace fs = std::filesystem;

namespace
{

// Macros rather than constants, so that the literals below can be joined at compile time.
#define NQ_LV2_NS "http://lv2plug.in/ns/lv2core#"
#define NQ_PSET_NS "http://lv2plug.in/ns/ext/presets#"
#define NQ_RDFS_NS "http://www.w3.org/2000/01/rdf-schema#"
// Full addresses, because Graph holds expanded ones: a file may then use whatever prefixes it
// likes and still match.
constexpr const char* kRdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
constexpr const char* kPsetPreset = NQ_PSET_NS "Preset";
constexpr const char* kPsetValue = NQ_PSET_NS "value";
constexpr const char* kAppliesTo = NQ_LV2_NS "appliesTo";
constexpr const char* kPort = NQ_LV2_NS "port";
constexpr const char* kSymbol = NQ_LV2_NS "symbol";
constexpr const char* kLabel = NQ_RDFS_NS "label";
constexpr const char* kSeeAlso = NQ_RDFS_NS "seeAlso";
constexpr const char* kStateState = "http://lv2plug.in/ns/ext/state#state";
constexpr const char* kBase64Type = "http://www.w3.org/2001/XMLSchema#base64Binary";
constexpr const char* kChunkType = "http://lv2plug.in/ns/ext/atom#Chunk";

// readBundle also cuts this suffix off when it has to name a preset after its folder.
constexpr const char* kBundleSuffix = ".preset.lv2";
constexpr const char* kBundlePrefix = "nq-velaro-hall_";
// Larger Turtle files are no presets of ours; they are not read.
constexpr std::uintmax_t kMaxTurtleBytes = 1 << 20;
// A manifest that sends the reader to more files is no preset bundle of ours.
constexpr size_t kMaxFilesPerBundle = 16;

// Goes at the head of both written documents; every short name used in write needs its prefix
// declared here.
const char* kPrefixes = "@prefix lv2: <" NQ_LV2_NS "> .\n"
                        "@prefix pset: <" NQ_PSET_NS "> .\n"
                        "@prefix rdfs: <" NQ_RDFS_NS "> .\n"
                        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                        "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

/** The name's letters and digits for a file name; anything else as _, and a
    short hash of the whole name where that loses something, so that
    different names never share a bundle. */
std::string slugOf (const std::string& name)
{
	// For example, "Big Hall" becomes Big_Hall_ and eight hex digits, while "Big_Hall" stays as it
	// is. The hash is what keeps these two apart.
	std::string slug;
	bool lossy = name.empty ();
	for (char c : name)
	{
		const auto u = static_cast<unsigned char> (c);
		// The second test keeps the result ASCII in any locale; the bytes of a UTF-8 letter fall
		// through to the underscore.
		if (std::isalnum (u) && u < 0x80)
			slug += c;
		else if (c == '-' || c == '_')
			slug += c;
		else
		{
			lossy = true;
			// A run of replaced characters gives one underscore: "A & B" starts as A_B.
			if (slug.empty () || slug.back () != '_')
				slug += '_';
		}
	}
	if (lossy)
	{
		uint32_t hash = 2166136261u; // FNV-1a
		for (char c : name)
			hash = (hash ^ static_cast<unsigned char> (c)) * 16777619u;
		char hex[16];
		std::snprintf (hex, sizeof hex, "%08x", hash);
		if (!slug.empty () && slug.back () != '_')
			slug += '_';
		slug += hex;
	}
	return slug;
}

//------------------------------------------------------------------------
#if NQ_HAVE_SERD

bool readText (const fs::path& path, std::string& text)
{
	std::error_code ec;
	if (!fs::is_regular_file (path, ec))
		return false;
	// The size is checked before anything is read, so an oversized file costs no memory.
	const auto bytes = fs::file_size (path, ec);
	if (ec || bytes > kMaxTurtleBytes)
		return false;
	std::ifstream file (path, std::ios::binary);
	text.assign (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char> ());
	// A file that could not be opened has its fail bit set and ends here as false.
	return file.good () || file.eof ();
}

// One subject, predicate and object. literal tells quoted text from an address with the same
// characters; datatype stays empty where the file gives none.
struct Statement
{
	std::string subject, predicate, object, datatype;
	bool literal{false};
};

/** The statements of some Turtle documents, with every address absolute. */
struct Graph
{
	std::vector<Statement> statements;

	// The pointers refer into statements and are valid only until more statements are added.
	std::vector<const Statement*> all (const std::string& subject, const char* predicate) const
	{
		std::vector<const Statement*> found;
		for (const Statement& s : statements)
			if (s.subject == subject && s.predicate == predicate)
				found.push_back (&s);
		return found;
	}
	const Statement* first (const std::string& subject, const char* predicate) const
	{
		const auto found = all (subject, predicate);
		return found.empty () ? nullptr : found.front ();
	}
	bool has (const std::string& subject, const char* predicate, const char* object) const
	{
		for (const Statement* s : all (subject, predicate))
			if (!s->literal && s->object == object)
				return true;
		return false;
	}
};

// What the serd callbacks get as their handle for the length of one readTurtle call.
struct ReadContext
{
	SerdEnv* env{nullptr};
	Graph* graph{nullptr};
	int errors{0};
};

// Turns a node into the text that Graph compares. Addresses and prefixed names become absolute
// through env, and blank nodes get a leading "_:" so that they cannot be taken for addresses. It
// returns false for a missing node, an unresolvable one or another type.
bool expand (SerdEnv* env, const SerdNode* node, std::string& out)
{
	if (!node || !node->buf)
		return false;
	switch (node->type)
	{
		case SERD_URI:
		case SERD_CURIE:
		{
			SerdNode full = serd_env_expand_node (env, node);
			if (!full.buf)
				return false;
			out.assign (reinterpret_cast<const char*> (full.buf), full.n_bytes);
			// The expanded node is a fresh allocation, unlike the nodes the reader passes in, so
			// it is freed here.
			serd_node_free (&full);
			return true;
		}
		case SERD_BLANK:
			out = "_:" + std::string (reinterpret_cast<const char*> (node->buf), node->n_bytes);
			return true;
		case SERD_LITERAL:
			out.assign (reinterpret_cast<const char*> (node->buf), node->n_bytes);
			return true;
		default:
			return false;
	}
}

SerdStatus onBase (void* handle, const SerdNode* uri)
{
	// Bases and prefixes go into env as the reader meets them, so expand resolves a statement with
	// the declarations that precede it.
	return serd_env_set_base_uri (static_cast<ReadContext*> (handle)->env, uri);
}

SerdStatus onPrefix (void* handle, const SerdNode* name, const SerdNode* uri)
{
	return serd_env_set_prefix (static_cast<ReadContext*> (handle)->env, name, uri);
}

SerdStatus onStatement (void* handle, SerdStatementFlags, const SerdNode*, const SerdNode* subject,
                        const SerdNode* predicate, const SerdNode* object, const SerdNode* datatype,
                        const SerdNode*)
{
	auto* context = static_cast<ReadContext*> (handle);
	Statement s;
	s.literal = object && object->type == SERD_LITERAL;
	// A statement with an address that does not resolve (an unknown prefix) says nothing.
	if (!expand (context->env, subject, s.subject) || !expand (context->env, predicate, s.predicate) ||
	    !expand (context->env, object, s.object) ||
	    (datatype && datatype->buf && !expand (context->env, datatype, s.datatype)))
		return SERD_SUCCESS;
	// Reporting success for a skipped statement above lets the reader go on with the rest of the
	// document.
	context->graph->statements.push_back (std::move (s));
	return SERD_SUCCESS;
}

SerdStatus onError (void* handle, const SerdError*)
{
	// Counted, not printed: a damaged file is left out without a word on the host's console.
	++static_cast<ReadContext*> (handle)->errors;
	return SERD_SUCCESS;
}

/** The file's address, as serd resolves relative addresses against it. */
std::string fileUri (const fs::path& path)
{
	const std::string p = utf8Of (path);
	// The last argument asks for escaping, so a space in the path becomes %20.
	SerdNode node =
	    serd_node_new_file_uri (reinterpret_cast<const uint8_t*> (p.c_str ()), nullptr, nullptr, true);
	std::string uri = node.buf ? std::string (reinterpret_cast<const char*> (node.buf), node.n_bytes) : "";
	serd_node_free (&node);
	return uri;
}

/** The path of a file: address, or empty for any other address. */
fs::path pathOfUri (const std::string& uri)
{
	if (uri.rfind ("file:", 0) != 0)
		return {};
	uint8_t* host = nullptr;
	uint8_t* path = serd_file_uri_parse (reinterpret_cast<const uint8_t*> (uri.c_str ()), &host);
	// A file on another machine is not read.
	const bool remote = host && *host;
	fs::path out = path && !remote ? pathOf (reinterpret_cast<const char*> (path)) : fs::path ();
	// Both strings were allocated by serd; out already has its own copy of the path.
	serd_free (path);
	serd_free (host);
	return out;
}

/** Reads a Turtle document into graph; false when it is not all well-formed. */
bool readTurtle (const std::string& text, const std::string& baseUri, const std::string& blankPrefix,
                 Graph& graph)
{
	// The reader gets a C string and would stop at an embedded zero, accepting the first part as
	// the whole document.
	if (text.find ('\0') != std::string::npos)
		return false;
	SerdNode base = serd_node_from_string (SERD_URI, reinterpret_cast<const uint8_t*> (baseUri.c_str ()));
	ReadContext context;
	context.env = serd_env_new (&base);
	// Statements collect here first and reach the caller's graph only if the whole document was
	// read, so a damaged one leaves nothing behind.
	Graph read;
	context.graph = &read;
	SerdReader* reader =
	    serd_reader_new (SERD_TURTLE, &context, nullptr, onBase, onPrefix, onStatement, nullptr);
	serd_reader_set_error_sink (reader, onError, &context);
	// Two files may both call a blank node b1. A different prefix per document keeps their ports
	// and states from merging in the shared graph.
	serd_reader_add_blank_prefix (reader, reinterpret_cast<const uint8_t*> (blankPrefix.c_str ()));
	const SerdStatus status =
	    serd_reader_read_string (reader, reinterpret_cast<const uint8_t*> (text.c_str ()));
	serd_reader_free (reader);
	serd_env_free (context.env);
	if (status != SERD_SUCCESS || context.errors > 0)
		return false;
	graph.statements.insert (graph.statements.end (), std::make_move_iterator (read.statements.begin ()),
	                         std::make_move_iterator (read.statements.end ()));
	return true;
}

// Compares whole path elements after resolving dots in the text, without touching the disk. For
// the folder /a/b, /a/b/x.ttl is inside, while /a/bc/x.ttl, /a/b/../x.ttl and the folder itself
// are not.
bool insideOf (const fs::path& folder, const fs::path& file)
{
	const fs::path root = folder.lexically_normal ();
	const fs::path candidate = file.lexically_normal ();
	auto [a, b] = std::mismatch (root.begin (), root.end (), candidate.begin (), candidate.end ());
	// A trailing separator leaves an empty last element in the folder's path.
	return (a == root.end () || (std::next (a) == root.end () && a->empty ())) && b != candidate.end ();
}

// Accepts the text only if all of it is a number, so "1.5x" and an empty text fail. from_chars
// ignores the locale but takes no leading plus, which Turtle allows, hence the skip.
bool numberOf (const std::string& text, double& value)
{
	const char* begin = text.data ();
	const char* end = begin + text.size ();
	if (begin != end && *begin == '+')
		++begin;
	const auto [rest, error] = std::from_chars (begin, end, value);
	return error == std::errc () && rest == end;
}

/** The state stream a preset carries, read as the processor reads it. */
bool stateOf (const Graph& graph, const std::string& preset, PlugState& state)
{
	// Two steps: the preset points to a state node, and that node holds the chunk under the
	// plug-in's key. The first chunk that decodes and reads wins; state is untouched if none does.
	for (const Statement* s : graph.all (preset, kStateState))
	{
		for (const Statement* chunk : graph.all (s->object, Lv2::kStateKey))
		{
			if (!chunk->literal || (chunk->datatype != kBase64Type && chunk->datatype != kChunkType))
				continue;
			size_t size = 0;
			void* bytes = serd_base64_decode (reinterpret_cast<const uint8_t*> (chunk->object.data ()),
			                                  chunk->object.size (), &size);
			bool ok = false;
			if (bytes && size == Lv2::kStateSize)
			{
				// The stream works on bytes without owning them. It ends with this block, before
				// serd_free releases the memory.
				IPtr<MemoryStream> stream = owned (new MemoryStream (bytes, static_cast<TSize> (size)));
				PlugState read;
				ok = readState (stream, read) == kResultOk;
				if (ok)
					state = read;
			}
			serd_free (bytes);
			if (ok)
				return true;
		}
	}
	return false;
}

/** The state the preset's port values give, for a preset without a state
    stream: every sound parameter must have one. */
bool portsOf (const Graph& graph, const std::string& preset, PlugState& state)
{
	const Lv2::PortValues ports;
	PlugState read = PlugState::startValues ();
	bool given[kNumParams]{};
	for (const Statement* port : graph.all (preset, kPort))
	{
		const Statement* symbol = graph.first (port->object, kSymbol);
		const Statement* value = graph.first (port->object, kPsetValue);
		double number = 0.0;
		// A port without a symbol or a readable number is passed over; if it was a sound
		// parameter, the check at the end rejects the preset.
		if (!symbol || !value || !value->literal || !numberOf (value->object, number))
			continue;
		for (uint32_t id = 0; id < kNumParams; ++id)
		{
			double normalized = 0.0;
			if (symbol->object == Lv2::kParamSymbols[id] &&
			    ports.portToNormalized (id, static_cast<float> (number), normalized))
			{
				// Bypass is taken if present but not demanded, since the final check starts at
				// kLevelId.
				if (id == kBypassId)
					read.bypass = normalized > 0.5;
				else
					read.normValue[id - kLevelId] = normalized;
				given[id] = true;
			}
		}
	}
	for (uint32_t id = kLevelId; id < kNumParams; ++id)
		if (!given[id])
			return false;
	state = read;
	return true;
}

#endif // NQ_HAVE_SERD

} // namespace

//------------------------------------------------------------------------
bool canRead ()
{
	return NQ_HAVE_SERD != 0;
}

// Empty where there is no such folder to offer, on Windows or without HOME; scanFolder takes an
// empty name as nothing to scan.
std::string userFolder ()
{
#if defined(_WIN32)
	return {};
#else
	const char* home = std::getenv ("HOME");
	if (!home || !*home)
		return {};
	return std::string (home) + "/.lv2";
#endif
}

// Returns the bundle's presets for this plug-in, in the manifest's order. An unreadable manifest,
// too many files or one damaged file gives an empty list; a preset that lacks a usable state is
// left out alone.
std::vector<Found> readBundle (const std::string& bundle)
{
	std::vector<Found> found;
#if NQ_HAVE_SERD
	const fs::path folder = pathOf (bundle);
	const fs::path manifest = folder / "manifest.ttl";
	std::string text;
	Graph graph;
	if (!readText (manifest, text) || !readTurtle (text, fileUri (manifest), "m", graph))
		return found;

	std::vector<std::string> presets;
	// The manifest must both type the subject as a preset and apply it to this plug-in. The search
	// through presets drops a subject whose type is stated twice.
	for (const Statement& s : graph.statements)
		if (s.predicate == kRdfType && !s.literal && s.object == kPsetPreset &&
		    graph.has (s.subject, kAppliesTo, Lv2::kPluginUri) &&
		    std::find (presets.begin (), presets.end (), s.subject) == presets.end ())
			presets.push_back (s.subject);
	if (presets.empty ())
		return found;

	// The files the manifest points to for them, inside the bundle only.
	std::set<std::string> files;
	// A set, so a file that several presets share is read once. The addresses are copied, as
	// reading more files moves the statements.
	for (const std::string& preset : presets)
		for (const Statement* s : graph.all (preset, kSeeAlso))
			if (!s->literal)
				files.insert (s->object);
	if (files.size () > kMaxFilesPerBundle)
		return found;
	int index = 0;
	for (const std::string& uri : files)
	{
		const fs::path file = pathOfUri (uri);
		// The manifest is already in the graph; reading it again would double its statements.
		if (file.empty () || !insideOf (folder, file) || file == manifest)
			continue;
		// A file that is damaged, being written or missing: its presets are left out.
		if (!readText (file, text) || !readTurtle (text, uri, "f" + std::to_string (index++), graph))
			return {};
	}

	for (const std::string& preset : presets)
	{
		Found f;
		f.bundle = bundle;
		f.uri = preset;
		// The state stream comes first; the ports, which pass through float, serve only presets
		// without a usable stream.
		if (!stateOf (graph, preset, f.state) && !portsOf (graph, preset, f.state))
			continue;
		const Statement* label = graph.first (preset, kLabel);
		f.name = label && label->literal ? nameForDisplay (label->object) : std::string ();
		if (f.name.empty ())
		{
			// No usable label: the folder's name stands in, so Hall.preset.lv2 shows as Hall. A
			// name that is nothing but the suffix is not cut.
			f.name = utf8Of (folder.filename ());
			if (f.name.size () > std::strlen (kBundleSuffix) &&
			    f.name.compare (f.name.size () - std::strlen (kBundleSuffix), std::string::npos,
			                    kBundleSuffix) == 0)
				f.name.resize (f.name.size () - std::strlen (kBundleSuffix));
			f.name = nameForDisplay (f.name);
		}
		found.push_back (std::move (f));
	}
#else
	(void)bundle;
#endif
	return found;
}

// Gathers the presets of every bundle directly in folder, in the order the file system lists them.
// Errors go to ec instead of throwing, so a missing folder simply gives an empty list.
std::vector<Found> scanFolder (const std::string& folder)
{
	std::vector<Found> found;
	if (!canRead () || folder.empty ())
		return found;
	std::error_code ec;
	for (fs::directory_iterator it (pathOf (folder), ec), end; !ec && it != end; it.increment (ec))
	{
		// The length is tested before the comparison because size () - 4 would wrap round for a
		// shorter name.
		const std::string name = utf8Of (it->path ().filename ());
		// A bundle being written (ours are made beside, under a dotted name) is not read.
		if (name.empty () || name.front () == '.' || name.size () < 4 ||
		    name.compare (name.size () - 4, 4, ".lv2") != 0 || !it->is_directory (ec))
			continue;
		auto presets = readBundle (utf8Of (it->path ()));
		found.insert (found.end (), std::make_move_iterator (presets.begin ()),
		              std::make_move_iterator (presets.end ()));
	}
	return found;
}

//------------------------------------------------------------------------
std::string bundleName (const std::string& name)
{
	// The same name always gives the same folder, which is how write finds the bundle it has to
	// replace.
	return kBundlePrefix + slugOf (name) + kBundleSuffix;
}

// On success bundle receives the path of the finished folder; on failure why receives a short
// reason. An existing bundle of the same name is replaced.
bool write (const std::string& folder, const std::string& name, const PlugState& state, std::string& bundle,
            std::string& why)
{
	fs::path dir;
	if (!PresetLibrary::makeFolder (folder, "LV2 folder", dir, why))
		return false;
	std::error_code ec;

	IPtr<MemoryStream> stream = owned (new MemoryStream);
	// stateOf accepts a chunk of exactly this size, so any other length would make a preset that
	// cannot be read back.
	if (writeState (stream, state) != kResultOk || stream->getSize () != Lv2::kStateSize)
	{
		why = "cannot build the preset";
		return false;
	}
	// Points into stream, which has to live until the bytes are encoded below.
	const auto* bytes = reinterpret_cast<const uint8_t*> (stream->getData ());
	const std::string slug = slugOf (name);
	const std::string file = slug + ".ttl";

	std::string manifest = kPrefixes;
	// The file name is relative and resolves against the manifest's own address. A slug holds only
	// ASCII letters, digits, - and _, so it needs no escaping between the angle brackets.
	manifest += "<" + file + ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" + Lv2::kPluginUri +
	            "> ;\n\trdfs:label " + turtleString (name) + " ;\n\trdfs:seeAlso <" + file + "> .\n";

	// The ports show the state's values, so a host that sets the ports after
	// restoring the state changes nothing.
	const Lv2::PortValues ports;
	std::string preset = kPrefixes;
	// The empty address means the document itself. It resolves to the address the manifest gives
	// this file, and that joins the statements of both into one preset.
	preset += "<>\n\ta pset:Preset ;\n\tlv2:appliesTo <" + std::string (Lv2::kPluginUri) +
	          "> ;\n\trdfs:label " + turtleString (name) + " ;\n\tlv2:port ";
	for (uint32_t id = 0; id < kNumParams; ++id)
	{
		double normalized = id == kBypassId ? (state.bypass ? 1.0 : 0.0) : state.normValue[id - kLevelId];
		// Tested before the clamp, because std::clamp hands a NaN straight through.
		if (!std::isfinite (normalized))
			normalized = kParamTable[id].startNorm;
		// All ports are objects of one lv2:port, separated by commas; the first has none before
		// it.
		preset += std::string (id ? " , " : "") + "[\n\t\tlv2:symbol " +
		          turtleString (Lv2::kParamSymbols[id]) + " ;\n\t\tpset:value " +
		          turtleNumber (ports.normalizedToPort (id, std::clamp (normalized, 0.0, 1.0))) + "\n\t]";
	}
	preset += " ;\n\tstate:state [\n\t\t<" + std::string (Lv2::kStateKey) + "> \"" +
	          base64 (std::vector<uint8_t> (bytes, bytes + Lv2::kStateSize)) +
	          "\"^^xsd:base64Binary\n\t] .\n";

	// Made beside under a dotted name and renamed, so hosts and the panel
	// never list half a bundle.
	const std::string folderName = bundleName (name);
	const fs::path target = dir / pathOf (folderName);
	const fs::path part = dir / pathOf ("." + folderName + ".part");
	const fs::path old = dir / pathOf ("." + folderName + ".old");
	// Removes the partial folder and sets the reason. It overwrites ec, so callers test ec before
	// they call it.
	const auto failed = [&] (const char* reason)
	{
		fs::remove_all (part, ec);
		why = reason;
		return false;
	};
	// Clears what an interrupted write may have left; create_directory returns false for a folder
	// that already exists.
	fs::remove_all (part, ec);
	if (!fs::create_directory (part, ec))
		return failed ("cannot write to the LV2 folder");
	for (const auto& [fileName, text] :
	     {std::pair{std::string ("manifest.ttl"), manifest}, std::pair{file, preset}})
	{
		std::ofstream out (part / pathOf (fileName), std::ios::binary | std::ios::trunc);
		out << text;
		// Closing flushes the buffer, so a full disk may show only now; the stream is checked
		// after it.
		out.close ();
		if (!out)
			return failed ("cannot write to the LV2 folder");
	}
	fs::remove_all (old, ec);
	const bool replacing = fs::exists (target, ec);
	if (replacing)
	{
		// A rename cannot replace a folder that has files in it, so the existing bundle is moved
		// aside first, and any leftover under the .old name had to go before that.
		fs::rename (target, old, ec);
		if (ec)
			return failed ("cannot replace the preset of that name");
	}
	fs::rename (part, target, ec);
	if (ec)
	{
		// Puts the previous bundle back, so a failed replacement does not cost the user the old
		// preset.
		if (replacing)
			fs::rename (old, target, ec);
		return failed ("cannot write to the LV2 folder");
	}
	// Deleted only once the new bundle is in place. A failure here is ignored, and scanFolder
	// skips the dotted name.
	fs::remove_all (old, ec);
	bundle = utf8Of (target);
	return true;
}

//------------------------------------------------------------------------
std::string turtleString (const std::string& text)
{
	// Quotes text as a Turtle string on one line: quotes, backslashes and control characters are
	// escaped, everything else is copied.
	std::string out = "\"";
	for (char c : text)
	{
		switch (c)
		{
			case '"':
				out += "\\\"";
				break;
			case '\\':
				out += "\\\\";
				break;
			case '\n':
				out += "\\n";
				break;
			case '\r':
				out += "\\r";
				break;
			case '\t':
				out += "\\t";
				break;
			default:
				// Compared as unsigned: where char is signed, the bytes of UTF-8 letters are
				// negative and would be taken for control characters.
				if (static_cast<unsigned char> (c) < 0x20)
				{
					char escaped[8];
					std::snprintf (escaped, sizeof escaped, "\\u%04X", static_cast<unsigned> (c));
					out += escaped;
				}
				else
					out += c;
		}
	}
	return out + "\"";
}

// Finds the shortest plain decimal that reads back as the same float: 0.1f fails as "0" and
// succeeds as "0.1", where nine digits would give 0.100000001.
std::string turtleNumber (float value)
{
	char text[64];
	// The fallback when twelve decimals are not enough, as for very small values; nine significant
	// digits identify any float.
	std::snprintf (text, sizeof text, "%.9g", static_cast<double> (value));
	for (int decimals = 0; decimals <= 12; ++decimals)
	{
		char fixed[64];
		std::snprintf (fixed, sizeof fixed, "%.*f", decimals, static_cast<double> (value));
		if (std::strtof (fixed, nullptr) == value)
		{
			std::snprintf (text, sizeof text, "%s", fixed);
			break;
		}
	}
	std::string s (text);
	// One type for every value: Turtle reads 5 as an integer, 5.0 as a decimal.
	if (s.find_first_of (".eEn") == std::string::npos)
		s += ".0";
	return s;
}

std::string base64 (const std::vector<uint8_t>& data)
{
	static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string out;
	for (size_t i = 0; i < data.size (); i += 3)
	{
		// Three bytes make 24 bits, read out as four groups of six; missing bytes count as zero
		// and their characters become =. The single byte 77 gives groups 19 and 16, so "TQ=="; the
		// bytes 77, 97, 110 give "TWFu".
		const uint32_t n = (data[i] << 16) | (i + 1 < data.size () ? data[i + 1] << 8 : 0) |
		                   (i + 2 < data.size () ? data[i + 2] : 0);
		out += alphabet[(n >> 18) & 63];
		out += alphabet[(n >> 12) & 63];
		out += i + 1 < data.size () ? alphabet[(n >> 6) & 63] : '=';
		out += i + 2 < data.size () ? alphabet[n & 63] : '=';
	}
	return out;
}

} // namespace NQ::Lv2Presets
