#include "../../modulestatic.h"
#include "../iplatformfactory.h"
#include "cairodrawcontext.h"
#include "pangofonts.h"
#include "x11platform.h"
#include <cstdint>
#include <dlfcn.h>
#include <initializer_list>

namespace VSTGUI
{

namespace
{

class LinuxFactory : public IPlatformFactory
{
public:
	SharedPointer<IPlatformBitmap> createBitmapFromPath (const UTF8String& path) const override
	{
		cairo_surface_t* image = cairo_image_surface_create_from_png (path.data ());
		if (cairo_surface_status (image) != CAIRO_STATUS_SUCCESS)
		{
			cairo_surface_destroy (image);
			return {};
		}
		return owned<IPlatformBitmap> (new CairoBitmap (image));
	}

	SharedPointer<COffscreenContext> createOffscreenContext (const CPoint& size,
	                                                         double scaleFactor) const override
	{
		return CairoDrawContext::createImage (size, scaleFactor);
	}

	SharedPointer<IPlatformFrame> createFrame (IPlatformFrameCallback* frame, const CRect& size, void* parent,
	                                           PlatformType parentType,
	                                           IPlatformFrameConfig* config) const override
	{
		auto* x11Config = dynamic_cast<X11::FrameConfig*> (config);
		if (parentType != PlatformType::kX11EmbedWindowID || !x11Config)
			return {};
		return X11::createFrame (frame, size, static_cast<uint32_t> (reinterpret_cast<uintptr_t> (parent)),
		                         x11Config);
	}

	SharedPointer<IPlatformTimer> createTimer (IPlatformTimerCallback* callback) const override
	{
		return X11::createTimer (callback);
	}

	bool registerFontFile (const UTF8String& path) const override { return Pango::registerFontFile (path); }
};

} // namespace

const IPlatformFactory& getPlatformFactory ()
{
	static NeverDestroyed<LinuxFactory> factory;
	return factory.get ();
}

void initPlatform ()
{
	// Libraries that register types with GLib's type system cannot be unloaded and
	// loaded again in one process; once this module has brought them in, they stay,
	// even when the host unloads the module.
	for (const char* library :
	     {"libgobject-2.0.so.0", "libglib-2.0.so.0", "libpango-1.0.so.0", "libpangocairo-1.0.so.0",
	      "libpangoft2-1.0.so.0", "libharfbuzz.so.0", "libfontconfig.so.1", "libfreetype.so.6",
	      "libcairo.so.2", "libpixman-1.so.0"})
		dlopen (library, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

void exitPlatform ()
{
	// The module may be unloaded next: its private fonts go with it.
	Pango::releaseFonts ();
}

} // namespace VSTGUI
