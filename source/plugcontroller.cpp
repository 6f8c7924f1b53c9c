#include "plugcontroller.h"
#include "plugstate.h"
#include <new>

namespace NQ
{

using namespace Steinberg;

FUnknown* PlugController::createInstance (void*)
{
	auto* c = new (std::nothrow) PlugController;
	return c ? static_cast<Vst::IEditController*> (c) : nullptr;
}

tresult PLUGIN_API PlugController::initialize (FUnknown* context)
{
	EditController::initialize (context);
	return kResultOk;
}

tresult PLUGIN_API PlugController::setComponentState (IBStream* stream)
{
	PlugState record;
	return readState (stream, record);
}

} // namespace NQ
