/*
 * Holds the list of classes a plug-in module offers and serves it to the host through the VST 3
 * factory interfaces. Registration stores each class with its create function and with two
 * descriptions, one in 8-bit text and one in UTF-16, converting whichever the caller did not
 * supply. The host then counts the classes, reads their descriptions by index and creates
 * instances by class id. The factory is reference counted and deletes itself on the last release.
 */
#include "public.sdk/source/main/pluginfactory.h"
#include "pluginterfaces/base/funknown.h"
#include <cstring>

namespace Steinberg
{

// The destructor resets this when it points to the factory being destroyed, so it does not dangle.
CPluginFactory* gPluginFactory = nullptr;

CPluginFactory::CPluginFactory (const PFactoryInfo& info) : factoryInfo (info) {}

CPluginFactory::~CPluginFactory ()
{
	if (gPluginFactory == this)
		gPluginFactory = nullptr;
	// Gives back the reference taken in setHostContext.
	if (hostContext)
		hostContext->release ();
}

tresult PLUGIN_API CPluginFactory::queryInterface (const TUID _iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	// The factory interfaces extend one another in a single chain from FUnknown, so one pointer
	// serves all four ids. The caller receives its own reference and must release it.
	if (FUnknownPrivate::iidEqual (_iid, IPluginFactory::iid) ||
	    FUnknownPrivate::iidEqual (_iid, IPluginFactory2::iid) ||
	    FUnknownPrivate::iidEqual (_iid, IPluginFactory3::iid) ||
	    FUnknownPrivate::iidEqual (_iid, FUnknown::iid))
	{
		addRef ();
		*obj = static_cast<IPluginFactory3*> (this);
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef ()
{
	return static_cast<uint32> (++refCount);
}

uint32 PLUGIN_API CPluginFactory::release ()
{
	if (--refCount == 0)
	{
		// No member may be read after this, hence the literal 0 below.
		delete this;
		return 0;
	}
	return static_cast<uint32> (refCount);
}

// The SDK's PClassInfoW::fromAscii writes one past a full-length field; these
// copies always stop inside the destination.
static void copyAsciiToUtf16 (char16* dst, const char8* src, size_t capacity)
{
	// The bound i + 1 < capacity keeps room for the terminator: a field of 64 takes at most 63
	// characters. Going through unsigned char avoids sign extension, so byte 0xE9 becomes 0x00E9
	// and not 0xFFE9.
	size_t i = 0;
	for (; i + 1 < capacity && src[i]; ++i)
		dst[i] = static_cast<char16> (static_cast<unsigned char> (src[i]));
	dst[i] = 0;
}

static void copyUtf16ToAscii (char8* dst, const char16* src, size_t capacity)
{
	// Units from 0x80 upwards become '?', so a character stored as a surrogate pair yields two of
	// them. The terminator always fits, as above.
	size_t i = 0;
	for (; i + 1 < capacity && src[i]; ++i)
		dst[i] = src[i] < 0x80 ? static_cast<char8> (src[i]) : '?';
	dst[i] = 0;
}

bool CPluginFactory::addEntry (const PClassInfo2& info8, const PClassInfoW& info16, CreateFunction createFunc,
                               void* context)
{
	// Refusing a null function here lets createInstance call it unchecked. Class ids are not
	// compared with existing entries; with duplicates, createInstance uses the one registered
	// first.
	if (!createFunc)
		return false;
	Entry e;
	e.info8 = info8;
	e.info16 = info16;
	e.create = createFunc;
	e.context = context;
	entries.push_back (e);
	return true;
}

bool CPluginFactory::registerClass (const PClassInfo* info, CreateFunction createFunc, void* context)
{
	if (!info)
		return false;
	// The short form has no flags, subcategories, vendor or versions, so these stay zero or empty.
	// The local may be passed by address because the entry keeps a copy.
	PClassInfo2 info8 (info->cid, info->cardinality, info->category, info->name, 0, nullptr, nullptr, nullptr,
	                   nullptr);
	return registerClass (&info8, createFunc, context);
}

bool CPluginFactory::registerClass (const PClassInfo2* info, CreateFunction createFunc, void* context)
{
	if (!info)
		return false;
	// Id, category and subcategories are 8-bit in both structures and are copied as they are; only
	// name, vendor and the two versions need widening.
	PClassInfoW info16;
	std::memcpy (info16.cid, info->cid, sizeof (TUID));
	info16.cardinality = info->cardinality;
	std::memcpy (info16.category, info->category, sizeof (info16.category));
	copyAsciiToUtf16 (info16.name, info->name, PClassInfo::kNameSize);
	info16.classFlags = info->classFlags;
	std::memcpy (info16.subCategories, info->subCategories, sizeof (info16.subCategories));
	copyAsciiToUtf16 (info16.vendor, info->vendor, PClassInfoW::kVendorSize);
	copyAsciiToUtf16 (info16.version, info->version, PClassInfoW::kVersionSize);
	copyAsciiToUtf16 (info16.sdkVersion, info->sdkVersion, PClassInfoW::kVersionSize);
	return addEntry (*info, info16, createFunc, context);
}

bool CPluginFactory::registerClass (const PClassInfoW* info, CreateFunction createFunc, void* context)
{
	if (!info)
		return false;
	// The narrowing may lose characters, but only in this 8-bit description; the caller's UTF-16
	// one is stored unchanged for getClassInfoUnicode.
	PClassInfo2 info8;
	std::memcpy (info8.cid, info->cid, sizeof (TUID));
	info8.cardinality = info->cardinality;
	std::memcpy (info8.category, info->category, sizeof (info8.category));
	copyUtf16ToAscii (info8.name, info->name, PClassInfo::kNameSize);
	info8.classFlags = info->classFlags;
	std::memcpy (info8.subCategories, info->subCategories, sizeof (info8.subCategories));
	copyUtf16ToAscii (info8.vendor, info->vendor, PClassInfo2::kVendorSize);
	copyUtf16ToAscii (info8.version, info->version, PClassInfo2::kVersionSize);
	copyUtf16ToAscii (info8.sdkVersion, info->sdkVersion, PClassInfo2::kVersionSize);
	return addEntry (info8, *info, createFunc, context);
}

bool CPluginFactory::isClassRegistered (const FUID& cid) const
{
	// Checking the 8-bit description is enough, since both carry the same id.
	for (const auto& e : entries)
		if (FUnknownPrivate::iidEqual (e.info8.cid, cid.toTUID ()))
			return true;
	return false;
}

void CPluginFactory::removeAllClasses ()
{
	// From here on the index queries return kInvalidArgument and createInstance returns
	// kNoInterface, until a class is registered again.
	entries.clear ();
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo (PFactoryInfo* info)
{
	if (!info)
		return kInvalidArgument;
	std::memcpy (info, &factoryInfo, sizeof (PFactoryInfo));
	return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses ()
{
	return static_cast<int32> (entries.size ());
}

tresult PLUGIN_API CPluginFactory::getClassInfo (int32 index, PClassInfo* info)
{
	// Valid indexes run from 0 to the count less one: with two classes, 2 is refused.
	if (!info || index < 0 || index >= countClasses ())
		return kInvalidArgument;
	const PClassInfo2& src = entries[static_cast<size_t> (index)].info8;
	*info = PClassInfo{};
	// Copied field by field because PClassInfo is smaller than the stored structure.
	std::memcpy (info->cid, src.cid, sizeof (TUID));
	info->cardinality = src.cardinality;
	std::memcpy (info->category, src.category, sizeof (info->category));
	std::memcpy (info->name, src.name, sizeof (info->name));
	return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2 (int32 index, PClassInfo2* info)
{
	if (!info || index < 0 || index >= countClasses ())
		return kInvalidArgument;
	std::memcpy (info, &entries[static_cast<size_t> (index)].info8, sizeof (PClassInfo2));
	return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
	if (!info || index < 0 || index >= countClasses ())
		return kInvalidArgument;
	std::memcpy (info, &entries[static_cast<size_t> (index)].info16, sizeof (PClassInfoW));
	return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance (FIDString cid, FIDString _iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	*obj = nullptr;
	if (!cid || !_iid)
		return kInvalidArgument;
	for (const auto& e : entries)
	{
		if (!FUnknownPrivate::iidEqual (e.info8.cid, cid))
			continue;
		FUnknown* instance = e.create (e.context);
		// A null instance is reported as out of memory, which tells it apart from an unknown class
		// or a refused interface.
		if (!instance)
			return kOutOfMemory;
		// Hand out the interface the host asked for, with its own reference;
		// the creation reference goes.
		tresult result = instance->queryInterface (_iid, obj);
		// Must follow queryInterface: released earlier, the object could be gone before the host
		// has its reference.
		instance->release ();
		if (result != kResultOk)
			*obj = nullptr;
		return result == kResultOk ? kResultOk : kNoInterface;
	}
	return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext (FUnknown* context)
{
	// The new context is retained before the old one is released, so passing the same object again
	// cannot drop its last reference. Null just lets the old context go.
	if (context)
		context->addRef ();
	if (hostContext)
		hostContext->release ();
	hostContext = context;
	return kResultOk;
}

} // namespace Steinberg
