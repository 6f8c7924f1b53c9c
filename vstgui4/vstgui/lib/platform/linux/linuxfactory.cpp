#include "../iplatformfactory.h"
#include "cairodrawcontext.h"
#include "pangofonts.h"
#include "x11platform.h"
#include <cstdint>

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
	static const LinuxFactory factory;
	return factory;
}

void initPlatform () {}
void exitPlatform () {}

} // namespace VSTGUI
