//------------------------------------------------------------------------
// Loads a VST 3 module (a bundle folder or the binary inside it) the way a
// host does, through its exported entry points only.
//------------------------------------------------------------------------
#pragma once

#include "pluginterfaces/base/ipluginbase.h"
#include <string>

namespace hostkit
{

class Module
{
public:
	Module () = default;
	~Module () { unload (); }
	Module (const Module&) = delete;
	Module& operator= (const Module&) = delete;

	/** Loads the module; on failure returns false and error() says why. */
	bool load (const std::string& bundleOrBinaryPath);
	void unload ();

	/** The factory, with one reference that the Module releases on unload. */
	Steinberg::IPluginFactory* factory () const { return factoryPtr; }
	/** Resolves an exported symbol of the loaded module. */
	void* symbol (const char* name) const;
	const std::string& error () const { return lastError; }
	const std::string& binaryPath () const { return binary; }

	/** The binary inside a bundle folder for this platform. */
	static std::string binaryInBundle (const std::string& bundlePath);

private:
	void* handle{nullptr};
	Steinberg::IPluginFactory* factoryPtr{nullptr};
	bool entered{false};
	std::string binary;
	std::string lastError;
};

} // namespace hostkit
