// A test-only build of the module: the plug-in's own entry code, plus exports
// that tell what the first InitDll handed the toolkit. The shipped module is
// built without this file and exports nothing of it.
#include "pluginterfaces/base/fplatform.h"
#include "vstgui/lib/vstguiinit.h"

extern "C"
{

	SMTG_EXPORT_SYMBOL const char* nqProbeResourceFolder ()
	{
		return VSTGUI::getResourceFolder ().c_str ();
	}

	SMTG_EXPORT_SYMBOL void* nqProbeInstance ()
	{
		return VSTGUI::getPlatformInstance ();
	}

	/** Forgets the toolkit set-up, so that the next one shows as a new run. */
	SMTG_EXPORT_SYMBOL void nqProbeForgetSetUp ()
	{
		VSTGUI::init (nullptr);
		VSTGUI::setResourceFolder ({});
	}

} // extern "C"
